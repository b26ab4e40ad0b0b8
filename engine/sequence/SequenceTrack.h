// Tracks and tags. A sequence's content is a tree of tracks; most tracks
// keep their values in a keyframe store; tags hide, disable or link a track.
// Invariants: every live track is in TrackRegistry under its id (ids come
// from NextTrackId and are never reused) and leaves it when released; a
// track owns its tags (at most one per type) and deletes them with itself;
// sub-track chains are doubly linked and a sub-track's parentTrack is the
// track whose chain holds it; a top-level track's ownerSequence is the
// sequence whose chain holds it (kept alive by the track, as a parent is).
#pragma once

#include <cstdint>

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/SequenceMaps.h"

enum SequenceTrackType : int32_t {
  SEQ_TRACK_GRAPHIC = 1,
  SEQ_TRACK_AUDIO = 2,
  SEQ_TRACK_REAL = 3,
  SEQ_TRACK_COLOUR = 4,
  SEQ_TRACK_BOOL = 5,
  SEQ_TRACK_STRING = 6,
  SEQ_TRACK_SEQUENCE = 7,
  SEQ_TRACK_CLIP_MASK = 8,
  SEQ_TRACK_CLIP_MASK_MASK = 9,
  SEQ_TRACK_CLIP_MASK_SUBJECT = 10,
  SEQ_TRACK_GROUP = 11,
  SEQ_TRACK_SPRITE_FRAMES = 13,
  SEQ_TRACK_INSTANCE = 14,
  SEQ_TRACK_TEXT = 17,
  SEQ_TRACK_PARTICLE = 18,
  SEQ_TRACK_AUDIO_EFFECT = 19,
};

// ---- tags ------------------------------------------------------------------------

enum TrackTagType : int32_t { TAG_LINK = 0, TAG_INVISIBLE = 1, TAG_DISABLE = 2 };

class TrackTag {
 public:
  explicit TrackTag(int32_t type) : tagType(type) {}
  virtual ~TrackTag() = default;
  TrackTag(const TrackTag&) = delete;
  TrackTag& operator=(const TrackTag&) = delete;
  const int32_t tagType;
};
class CSequenceBaseTrack;
// The track takes its keyframes from the track with that id.
class TagLink final : public TrackTag {
 public:
  explicit TagLink(int32_t trackId) : TrackTag(TAG_LINK), linkedTrackId(trackId) {}
  ~TagLink() override { linkedTrack = nullptr; }
  int32_t linkedTrackId;
  CSequenceBaseTrack* linkedTrack = nullptr;  // last lookup; never read without one
};
class TagInvisible final : public TrackTag {
 public:
  TagInvisible() : TrackTag(TAG_INVISIBLE) {}
};
class TagDisable final : public TrackTag {
 public:
  TagDisable() : TrackTag(TAG_DISABLE) {}
};

// ---- tracks ----------------------------------------------------------------------

class CSequenceBaseTrack : public CSequenceBaseClass {
 public:
  ~CSequenceBaseTrack() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Gives up the embedded curves' table slots and the registry entry.
  void ClearWeakRefs() override;

  // Gives the track the script class of its type.
  void SetupScriptClass();
  // The address of the track's `keyframes` field; null without a store.
  virtual CKeyFrameStore** GetKeyframeStoreField() { return nullptr; }
  CKeyFrameStore* GetKeyframeStore() {
    CKeyFrameStore** field = GetKeyframeStoreField();
    return field ? *field : nullptr;
  }
  // subType := the parameter number of `name` (0 for none).
  void DeriveSubType();
  bool IsVisible() const { return FindTag(TAG_INVISIBLE) == nullptr; }
  bool IsEnabled() const { return FindTag(TAG_DISABLE) == nullptr; }

  // Tags: at most one per type; a new tag replaces (and deletes) the old.
  void SetTag(TrackTag* tag);
  TrackTag* FindTag(int32_t tagType) const;
  void RemoveTag(int32_t tagType);

  // Sub-tracks: a new one goes to the front of the chain.
  void AddSubTrack(CSequenceBaseTrack* track);
  // Embedded curves (the curves read with the track).
  void AddEmbeddedCurve(CAnimCurve* curve);

  int32_t trackId = -1;
  int32_t type = 0;
  char* name = nullptr;
  int32_t subType = 0;
  int32_t traits = 0;
  bool applyOnce = false;
  int32_t embeddedCurveCount = 0;
  int32_t embeddedCurveCapacity = 0;
  CAnimCurve** embeddedCurves = nullptr;
  CSequenceBaseTrack* parentTrack = nullptr;
  CSequenceBaseTrack* firstSubTrack = nullptr;
  CSequenceBaseTrack* lastSubTrack = nullptr;
  OpenHashMap* tags = nullptr;  // tag type to TrackTag*, made with the first tag
  CSequenceBaseTrack* nextTrack = nullptr;
  CSequenceBaseTrack* previousTrack = nullptr;
  class CSequence* ownerSequence = nullptr;

 protected:
  // The base part: registered under a new id.
  explicit CSequenceBaseTrack(int32_t trackType);
  // Makes the track's store (recorded as its child).
  CKeyFrameStore* NewStore(SequenceKeyType keyType);
  // What a subclass marks after the base's children.
  virtual void MarkOwnChildren() {}
};

// Tracks whose keyframes are kept in a store of one key type.
class CSequenceKeyedTrack : public CSequenceBaseTrack {
 public:
  CSequenceKeyedTrack(int32_t trackType, SequenceKeyType keyType);
  CKeyFrameStore** GetKeyframeStoreField() override { return &keyframes; }
  CKeyFrameStore* keyframes = nullptr;
};

class CSequenceGraphicTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceGraphicTrack() : CSequenceKeyedTrack(SEQ_TRACK_GRAPHIC, SEQ_KEY_GRAPHIC) {}
};
class CSequenceInstanceTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceInstanceTrack() : CSequenceKeyedTrack(SEQ_TRACK_INSTANCE, SEQ_KEY_INSTANCE) {}
};
class CSequenceParticleTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceParticleTrack() : CSequenceKeyedTrack(SEQ_TRACK_PARTICLE, SEQ_KEY_PARTICLE) {}
};
class CSequenceSequenceTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceSequenceTrack() : CSequenceKeyedTrack(SEQ_TRACK_SEQUENCE, SEQ_KEY_SEQUENCE) {}
};
class CSequenceTextTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceTextTrack() : CSequenceKeyedTrack(SEQ_TRACK_TEXT, SEQ_KEY_TEXT) {}
};
class CSequenceSpriteFramesTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceSpriteFramesTrack() : CSequenceKeyedTrack(SEQ_TRACK_SPRITE_FRAMES, SEQ_KEY_SPRITE_FRAMES) {}
};
class CSequenceBoolTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceBoolTrack() : CSequenceKeyedTrack(SEQ_TRACK_BOOL, SEQ_KEY_BOOL) {}
};
class CSequenceStringTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceStringTrack() : CSequenceKeyedTrack(SEQ_TRACK_STRING, SEQ_KEY_STRING) {}
};
// `bus`: the audio bus struct its audio-effect sub-tracks feed (lazy).
class CSequenceAudioTrack final : public CSequenceKeyedTrack {
 public:
  CSequenceAudioTrack() : CSequenceKeyedTrack(SEQ_TRACK_AUDIO, SEQ_KEY_AUDIO) {}
  ZqrObjectBase* bus = nullptr;

 protected:
  void MarkOwnChildren() override { MarkChild(bus); }
};

// Tracks without a store.
class CSequenceStorelessTrack final : public CSequenceBaseTrack {
 public:
  explicit CSequenceStorelessTrack(int32_t trackType);
};

// Real, colour and audio-effect tracks: their channels are sampled into rows.
class CSequenceParameterTrack : public CSequenceKeyedTrack {
 public:
  CSequenceParameterTrack(int32_t trackType, SequenceKeyType keyType);
  ~CSequenceParameterTrack() override;
  // ChangedSince / changeStamp of the store; false / -1 without one.
  bool KeyframesChangedSince(int32_t stamp) {
    CKeyFrameStore* store = GetKeyframeStore();
    return store && store->ChangedSince(stamp);
  }
  int32_t KeyframesChangeStamp() {
    CKeyFrameStore* store = GetKeyframeStore();
    return store ? store->changeStamp : -1;
  }
  // Makes rows up to `count` (new rows: size -1, no samples).
  void EnsureSampleRows(int32_t count);
  // Appends a sample (0, 0) to an existing row (a row not built becomes
  // empty first); null for a row that does not exist.
  CurveSample* AddRowSample(int32_t row);

  // The keyframes the track plays: those of the last track of its link
  // chain when that is a track of the same kind, else its own.
  CKeyFrameStore* PlayedStore();
  // Fills one row from the played keyframes (curves sampled, constant keys
  // held over their span).
  void RebuildSampleRow(int32_t row, float sequenceLength);
  // The value of a row at a position from the sample rows, rebuilt first
  // when the keyframes changed since they were built; false without samples.
  bool EvaluateChannelCached(int32_t row, float position, float sequenceLength, float* out);
  // The channel's value, following the link chain first; false when the
  // track is disabled or has no keyframes. A colour track answers with the
  // packed colour (EvaluateColour) converted to a number.
  bool EvaluateChannel(int32_t channel, float position, float sequenceLength, float* out);
  // A colour track's four rows packed (red in the low byte, alpha high).
  bool EvaluateColour(float position, float sequenceLength, uint32_t* out);
  // The integral of a row from `from` to `to` (0 when to <= from, never
  // below 0); false when disabled, without keyframes or without samples.
  bool IntegrateRow(int32_t row, float from, float to, float sequenceLength, float* out);

  int32_t interpolation = 0;
  int32_t sampleRowCount = 0;
  int32_t* sampleRowSizes = nullptr;       // -1: row not built
  int32_t* sampleRowCapacities = nullptr;  // doubling from 1
  CurveSample** sampleRows = nullptr;      // one sample array per row
  int32_t samplesStamp = -1;               // newest keyframe stamp the rows were built from
  CKeyFrameStore* samplesStore = nullptr;  // the store they were built from (compared only)
};
class CSequenceRealTrack final : public CSequenceParameterTrack {
 public:
  CSequenceRealTrack() : CSequenceParameterTrack(SEQ_TRACK_REAL, SEQ_KEY_REAL) {}
};
class CSequenceColorTrack final : public CSequenceParameterTrack {
 public:
  CSequenceColorTrack() : CSequenceParameterTrack(SEQ_TRACK_COLOUR, SEQ_KEY_COLOUR) {}
};
// `effect`: the audio effect struct the track feeds (lazy).
class CSequenceAudioEffectTrack final : public CSequenceParameterTrack {
 public:
  CSequenceAudioEffectTrack() : CSequenceParameterTrack(SEQ_TRACK_AUDIO_EFFECT, SEQ_KEY_AUDIO_EFFECT) {}
  ZqrObjectBase* effect = nullptr;

 protected:
  void MarkOwnChildren() override { MarkChild(effect); }
};

// A new track of the type's class with its store, or null for a number that
// names no track type.
CSequenceBaseTrack* SequenceTrack_New(int32_t trackType);
// The key type of a track type's store; -1 for storeless or unknown types.
int32_t SequenceTrack_KeyType(int32_t trackType);

// ---- globals -----------------------------------------------------------------------

extern int32_t NextTrackId;
// Track id to track; made on first use (8 buckets).
OpenHashMap* TrackRegistry_Get();
CSequenceBaseTrack* TrackRegistry_Find(int32_t trackId);
// Program exit: frees the registry's buckets.
void TrackRegistry_Free();

// The track a TagLink names, looked up in the registry; null without a
// link tag or when the id is not registered.
CSequenceBaseTrack* CSequenceBaseTrack_GetLinkedTrack(CSequenceBaseTrack* track);
// The store of the last track of the link chain starting at the track (a
// chain that comes back on itself stops where it would loop).
CKeyFrameStore* CSequenceBaseTrack_GetLinkedKeyframeStore(CSequenceBaseTrack* track);
