// Sequence records read in place from the game data file: the header, the
// message and moment keyframes, the track tree with its tags, owned curves
// and keyframe sections, and the event functions.
// The file is not trusted: every field goes through one cursor that checks
// it lies inside the image, counts are bounded by the bytes their records
// need, texts are checked to end inside the image, and nesting is capped. A
// bad field refuses the record (naming the chunk, the record and the
// sequence) and stops the read at once; what was built so far stays in the
// sequence and is freed with it.
#include "engine/sequence/SequenceLoad.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/GCHolders.h"

namespace {

// Set once Sequences_LoadChunk has gone through its records, refused ones included;
// Sequences_Prepare uses it as a bound.
int32_t g_loadedSequenceCount = 0;

// Five words of 4 bytes: frame, length, stretch flag, disabled flag and channel count. These sizes
// are the smallest a record can take and feed the limits in Count, so they must follow a change of
// layout.
constexpr uint32_t kKeyframeHeaderBytes = 20;
// The channel number and at least one word of key data.
constexpr uint32_t kChannelMinBytes = 8;
// Eight words: type name, track name, subType, traits, applyOnce and the three counts.
constexpr uint32_t kTrackHeaderBytes = 32;
// Name, type, iterations and point count; the points follow and are counted separately.
constexpr uint32_t kCurveChannelBytes = 16;
// Six floats: position, value and two handles of two coordinates.
constexpr uint32_t kCurvePointBytes = 24;

// The read position in the image and the record it belongs to.
class SeqRecordCursor {
 public:
  // pos_ moves with the reads while at_ stays at the start of the record, so a refusal names the
  // record's place however far the read got.
  SeqRecordCursor(DataFileChunk& chunk, uint32_t at, int64_t record) : c_(chunk), pos_(at), at_(at), record_(record) {}

  bool Ok() const { return ok_; }
  uint64_t Position() const { return pos_; }
  void SetSequenceName(const char* name) { name_ = name; }

  // Only the first failure is reported; what follows from it is silent. The format indexes are 2
  // and 3 because the implicit object counts as argument 1. Details longer than the buffer are cut
  // off.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok_) return;
    ok_ = false;
    char detail[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    const char* where = record_ < 0 ? " (embedded in a sprite)" : "";
    c_.RefuseRecord(record_, at_, "sequence \"%s\"%s: %s", name_ ? name_ : "", where, detail);
  }

  // A cursor that has failed refuses further reads, so callers may issue several reads in a row
  // and test Ok once at the end.
  bool Need(uint64_t bytes, const char* what) {
    if (!ok_) return false;
    if (c_.InImage(pos_, bytes)) return true;
    Fail("%s at %llu lies outside the file", what, static_cast<unsigned long long>(pos_));
    return false;
  }
  // On failure the output is left as it was, which is why callers start their variables at 0 or
  // -1.
  bool U32(uint32_t* out, const char* what) {
    if (!Need(4, what)) return false;
    *out = DataFile_GetU32(c_.Image() + pos_);
    pos_ += 4;
    return true;
  }
  bool I32(int32_t* out, const char* what) {
    uint32_t bits = 0;
    if (!U32(&bits, what)) return false;
    *out = static_cast<int32_t>(bits);
    return true;
  }
  bool F32(float* out, const char* what) {
    uint32_t bits = 0;
    if (!U32(&bits, what)) return false;
    // Copies the bits instead of casting the pointer, which would break the language's aliasing
    // rules.
    std::memcpy(out, &bits, sizeof bits);
    return true;
  }
  // A string reference: 0 gives null; others must name a text that ends
  // inside the image (charged to the pass's text budget: it is copied).
  bool Text(const char** out, const char* what) {
    uint32_t ref = 0;
    if (!U32(&ref, what)) return false;
    *out = nullptr;
    if (ref == 0) return true;
    // pos_ has already moved past the reference, so 4 is taken off to give the position it was
    // read from. A refusal clears ok_ directly instead of through Fail, so the cursor adds no
    // message of its own.
    if (!c_.Name(ref, out, static_cast<uint32_t>(pos_ - 4))) {
      ok_ = false;
      return false;
    }
    return true;
  }
  // A count of records of at least minBytes each: 0 or less gives 0; more
  // than the rest of the image could hold is refused.
  bool Count(int32_t* out, uint32_t minBytes, const char* what) {
    int32_t n = 0;
    if (!I32(&n, what)) return false;
    if (n <= 0) {
      *out = 0;
      return true;
    }
    // Align can move the position past the end, and the unsigned subtraction would then wrap to a
    // huge remainder; such a position counts as nothing left.
    const uint64_t left = pos_ <= c_.ImageSize() ? c_.ImageSize() - pos_ : 0;
    // Divides instead of multiplying, so a large count cannot overflow. With 100 bytes left and 24
    // per record, 4 passes and 5 is refused. This also bounds the arrays callers allocate from the
    // count.
    if (static_cast<uint64_t>(n) > left / minBytes) {
      Fail("%s %d does not fit the file", what, n);
      return false;
    }
    *out = n;
    return true;
  }
  // Rounds up to a multiple of 4 counted from the start of the file.
  void Align() { pos_ = (pos_ + 3) & ~static_cast<uint64_t>(3); }

 private:
  DataFileChunk& c_;
  uint64_t pos_;
  uint32_t at_;
  int64_t record_;
  const char* name_ = nullptr;
  bool ok_ = true;
};

// ---- curves ------------------------------------------------------------------------

// An embedded curve record: in the curve table (owned resources) or
// standalone (parameter keys). Null when refused.
CAnimCurve* ReadEmbeddedCurve(SeqRecordCursor& r, bool inTable) {
  // The first word of the record is read to move past it and is not used.
  uint32_t unused = 0;
  int32_t channelCount = 0;
  if (!r.U32(&unused, "curve record") || !r.Count(&channelCount, kCurveChannelBytes, "curve channel count")) {
    return nullptr;
  }
  // A table curve can be named by index; a standalone one is reachable only through the key that
  // takes it.
  CAnimCurve* curve = inTable ? AnimCurveTable::Add() : new CAnimCurve();
  if (!curve) {
    r.Fail("no slot for an embedded curve");
    return nullptr;
  }
  if (channelCount > 0) {
    curve->channels = static_cast<CAnimCurveChannel**>(MemoryManager_Allocate(
        static_cast<size_t>(channelCount) * sizeof(CAnimCurveChannel*), __FILE__, __LINE__, true));
  }
  curve->MarkChanged();
  for (int32_t k = 0; k < channelCount; ++k) {
    const char* name = nullptr;
    int32_t type = 0, iterations = 0, points = 0;
    if (!r.Text(&name, "curve channel name") || !r.I32(&type, "curve channel type") ||
        !r.I32(&iterations, "curve channel iterations") || !r.Count(&points, kCurvePointBytes, "curve point count")) {
      // From here a refusal returns the partly filled curve, not null, so callers must check the
      // cursor as well as the pointer.
      return curve;
    }
    auto* channel = new CAnimCurveChannel();
    curve->channels[k] = channel;
    // The count rises only after a channel is stored, so a curve abandoned halfway does not claim
    // slots that were not reached. The points below follow the same rule.
    curve->channelCount = k + 1;
    GC_WriteBarrier(curve, channel);
    channel->name = Sequence_CopyText(name);
    channel->type = type;
    channel->iterations = iterations;
    if (points > 0) {
      channel->points = static_cast<CCurvePoint**>(
          MemoryManager_Allocate(static_cast<size_t>(points) * sizeof(CCurvePoint*), __FILE__, __LINE__, true));
    }
    channel->MarkChanged();
    for (int32_t p = 0; p < points; ++p) {
      float w[6] = {};
      // The six reads are not tested one by one: after a failure the others do nothing, and the
      // check below catches it before a point is made.
      for (float& f : w) r.F32(&f, "curve point");
      if (!r.Ok()) return curve;
      auto* point = new CCurvePoint();
      point->posx = w[0];
      point->value = w[1];
      point->inHandleX = w[2];
      point->inHandleY = w[3];
      point->outHandleX = w[4];
      point->outHandleY = w[5];
      point->MarkChanged();
      channel->points[p] = point;
      channel->pointCount = p + 1;
      GC_WriteBarrier(channel, point);
    }
  }
  return curve;
}

// ---- keys and keyframes ------------------------------------------------------------

// Reads the curve fields of a real, colour or audio-effect key (after its value).
bool ReadCurveKeyTail(SeqRecordCursor& r, CCurveTrackKey* key) {
  int32_t embedded = 0, index = -1;
  if (!r.I32(&embedded, "curve flag") || !r.I32(&index, "curve index")) return false;
  key->curveIndex = index;
  if (embedded != 0) {
    CAnimCurve* curve = ReadEmbeddedCurve(r, false);
    if (!curve) return false;
    key->SetEmbeddedCurve(curve);
  }
  // Written after SetEmbeddedCurve, which would store 1, so the key keeps the flag exactly as the
  // file has it. curveIndex is kept too, though CurveInUse ignores it while the flag is set.
  key->curveEmbedded = embedded;
  return r.Ok();
}

// The key data of one channel record (after the channel number); null when refused.
CTrackKeyBase* ReadKeyData(SeqRecordCursor& r, SequenceKeyType type) {
  // The casts below are valid because SequenceKey_New picks the class from the same type number;
  // the two switches must agree.
  CTrackKeyBase* key = SequenceKey_New(type);
  bool ok = true;
  switch (type) {
    case SEQ_KEY_GRAPHIC:
      ok = r.I32(&static_cast<CGraphicTrackKey*>(key)->spriteIndex, "sprite index");
      break;
    case SEQ_KEY_AUDIO: {
      auto* k = static_cast<CAudioTrackKey*>(key);
      ok = r.I32(&k->soundIndex, "sound index") && r.I32(&k->emitterIndex, "emitter index") &&
           r.I32(&k->playbackMode, "playback mode");
      break;
    }
    case SEQ_KEY_REAL: {
      auto* k = static_cast<CRealTrackKey*>(key);
      ok = r.F32(&k->value, "real value") && ReadCurveKeyTail(r, k);
      break;
    }
    case SEQ_KEY_AUDIO_EFFECT: {
      auto* k = static_cast<CAudioEffectTrackKey*>(key);
      ok = r.F32(&k->value, "effect value") && ReadCurveKeyTail(r, k);
      break;
    }
    case SEQ_KEY_COLOUR: {
      auto* k = static_cast<CColorTrackKey*>(key);
      ok = r.U32(&k->colour, "colour") && ReadCurveKeyTail(r, k);
      break;
    }
    case SEQ_KEY_BOOL: {
      uint32_t word = 0;
      ok = r.U32(&word, "bool value");
      // Only the low byte decides: 1 gives true, 0x100 gives false.
      static_cast<CBoolTrackKey*>(key)->value = (word & 0xFFu) != 0;
      break;
    }
    case SEQ_KEY_STRING: {
      const char* text = nullptr;
      ok = r.Text(&text, "string value");
      static_cast<CStringTrackKey*>(key)->value = ok ? Sequence_CopyText(text) : nullptr;
      break;
    }
    case SEQ_KEY_SEQUENCE:
      ok = r.I32(&static_cast<CSequenceTrackKey*>(key)->sequence, "sequence index");
      break;
    case SEQ_KEY_SPRITE_FRAMES:
      ok = r.I32(&static_cast<CSpriteFramesTrackKey*>(key)->imageIndex, "image index");
      break;
    case SEQ_KEY_INSTANCE:
      ok = r.I32(&static_cast<CInstanceTrackKey*>(key)->objectIndex, "object index");
      break;
    case SEQ_KEY_PARTICLE:
      ok = r.I32(&static_cast<CParticleTrackKey*>(key)->particleSystemIndex, "particle system index");
      break;
    case SEQ_KEY_TEXT: {
      auto* k = static_cast<CTextTrackKey*>(key);
      const char* text = nullptr;
      int32_t wrap = 0;
      ok = r.Text(&text, "text") && r.I32(&wrap, "wrap") && r.I32(&k->alignment, "alignment") &&
           r.I32(&k->fontIndex, "font index");
      if (ok) k->text = Sequence_CopyText(text);
      // Exactly 1 turns wrapping on; other nonzero values do not, unlike the stretch and disabled
      // flags of a keyframe.
      k->wrap = wrap == 1;
      break;
    }
    case SEQ_KEY_MESSAGE: {
      auto* k = static_cast<CMessageEventKey*>(key);
      int32_t count = 0;
      ok = r.Count(&count, 4, "message count");
      if (ok && count > 0) {
        k->events = static_cast<char**>(
            MemoryManager_Allocate(static_cast<size_t>(count) * sizeof(char*), __FILE__, __LINE__, true));
        // The count covers the whole array before the texts are read. If one is refused, the
        // remaining slots must already be null, because the key's destructor frees eventCount
        // entries.
        k->eventCount = count;
        for (int32_t i = 0; ok && i < count; ++i) {
          const char* text = nullptr;
          ok = r.Text(&text, "message");
          if (ok) k->events[i] = Sequence_CopyText(text);
        }
      }
      break;
    }
    case SEQ_KEY_MOMENT: {
      int32_t n = 0;
      ok = r.I32(&n, "moment count");
      // A count of 0 carries no name, so eventName stays null and the key's "event" variable
      // remains -1 after preparation.
      if (ok && n > 0) {
        const char* text = nullptr;
        ok = r.Text(&text, "moment function");
        if (ok) static_cast<CMomentEventKey*>(key)->eventName = Sequence_CopyText(text);
      }
      break;
    }
    default:
      ok = false;
      break;
  }
  // A refused key is left to the collector: nothing references it.
  return ok && r.Ok() ? key : nullptr;
}

// Reads a keyframe block into the store. Message and moment keyframes
// (`events`) snap to the sequence's end and have no length.
bool ReadKeyframeBlock(SeqRecordCursor& r, CKeyFrameStore* store, SequenceKeyType type, bool events,
                       float sequenceLength) {
  int32_t count = 0;
  if (!r.Count(&count, kKeyframeHeaderBytes, "keyframe count")) return false;
  for (int32_t i = 0; i < count; ++i) {
    float frame = 0.0f, length = 0.0f;
    int32_t stretch = 0, disabled = 0, channels = 0;
    if (!r.F32(&frame, "keyframe") || !r.F32(&length, "keyframe length") || !r.I32(&stretch, "stretch flag") ||
        !r.I32(&disabled, "disabled flag") || !r.Count(&channels, kChannelMinBytes, "channel count")) {
      return false;
    }
    if (events) {
      // Pulls a keyframe that rounding left just short of the end onto it. With a length of 60, a
      // frame at 59.9999 becomes 60 while 59.999 stays; frames at or beyond the end are not moved.
      if (frame < sequenceLength && frame > sequenceLength - 0.0002f) frame = sequenceLength;
      length = 0.0f;
    }
    // The map is owned here until AddKeyframe accepts it. Each path on which the store does not
    // take it has to delete it.
    OpenHashMap* map = IntMap_New(1);
    for (int32_t k = 0; k < channels; ++k) {
      int32_t channel = 0;
      // The number is read first and the key data only if that worked; both failures arrive as a
      // null key and end the block.
      CTrackKeyBase* key = r.I32(&channel, "channel number") ? ReadKeyData(r, type) : nullptr;
      if (!key) {
        delete map;
        return false;
      }
      key->channel = channel;
      IntHashMap_Insert(map, channel, key);
    }
    // A keyframe the store declines is dropped without refusing the record. Its bytes have been
    // read in full, so the cursor stands at the next keyframe.
    if (!store->AddKeyframe(frame, length, stretch != 0, disabled != 0, map)) {
      delete map;
      continue;
    }
    if (type != SEQ_KEY_REAL) continue;
    // Table curves the keys name stay reachable from the store.
    for (uint32_t b = 0; b < map->Capacity(); ++b) {
      const OpenHashMapBucket& bucket = map->Bucket(b);
      if (bucket.hash == 0) continue;
      CAnimCurve* curve = AnimCurveTable::Get(static_cast<CRealTrackKey*>(bucket.value)->curveIndex);
      if (curve) GC_WriteBarrier(store, curve);
    }
  }
  return true;
}

// ---- tracks ------------------------------------------------------------------------

struct TrackTypeName {
  const char* name;
  int32_t type;
};
const TrackTypeName kTrackTypeNames[] = {
    {"RealTrack", SEQ_TRACK_REAL},
    {"GraphicTrack", SEQ_TRACK_GRAPHIC},
    {"InstanceTrack", SEQ_TRACK_INSTANCE},
    {"ParticleTrack", SEQ_TRACK_PARTICLE},
    {"ColourTrack", SEQ_TRACK_COLOUR},
    {"SpriteFramesTrack", SEQ_TRACK_SPRITE_FRAMES},
    {"SequenceTrack", SEQ_TRACK_SEQUENCE},
    {"AudioTrack", SEQ_TRACK_AUDIO},
    {"TextTrack", SEQ_TRACK_TEXT},
    {"GroupTrack", SEQ_TRACK_GROUP},
    {"ClipMaskTrack", SEQ_TRACK_CLIP_MASK},
    {"ClipMask_Mask", SEQ_TRACK_CLIP_MASK_MASK},
    {"ClipMask_Subject", SEQ_TRACK_CLIP_MASK_SUBJECT},
    {"StringTrack", SEQ_TRACK_STRING},
    {"BoolTrack", SEQ_TRACK_BOOL},
    {"AudioEffectTrack", SEQ_TRACK_AUDIO_EFFECT},
};
// Model names carry the engine's class prefix before the type name.
constexpr size_t kModelPrefixLength = 3;

// Skips the first three characters without checking them, so "abcRealTrack" gives SEQ_TRACK_REAL.
// The length test keeps the offset inside the text, and -1 makes ReadTrack refuse the record.
int32_t TrackTypeOfModel(const char* model) {
  if (!model || std::strlen(model) < kModelPrefixLength) return -1;
  for (const TrackTypeName& t : kTrackTypeNames) {
    if (std::strcmp(model + kModelPrefixLength, t.name) == 0) return t.type;
  }
  return -1;
}

// Declared ahead because ReadTrack and ReadTrackBody call each other, one level deeper for each
// generation of sub-tracks.
CSequenceBaseTrack* ReadTrack(SeqRecordCursor& r, int32_t depth);

// Tags, owned resources, sub-tracks and the keyframe section of a track
// whose header has been read.
bool ReadTrackBody(SeqRecordCursor& r, CSequenceBaseTrack* track, int32_t tags, int32_t resources, int32_t subTracks,
                   int32_t depth) {
  if (tags > 0 && !track->tags) track->tags = IntMap_New(8);
  for (int32_t i = 0; i < tags; ++i) {
    int32_t kind = 0;
    if (!r.I32(&kind, "tag")) return false;
    // Of the three kinds handled, the link alone is followed by an extra word, the linked track's
    // id. Another kind leaves no tag and takes just its own word.
    if (kind == TAG_LINK) {
      int32_t linked = 0;
      if (!r.I32(&linked, "linked track id")) return false;
      track->SetTag(new TagLink(linked));
    } else if (kind == TAG_INVISIBLE) {
      track->SetTag(new TagInvisible());
    } else if (kind == TAG_DISABLE) {
      track->SetTag(new TagDisable());
    }
  }
  for (int32_t i = 0; i < resources; ++i) {
    const char* type = nullptr;
    if (!r.Text(&type, "resource type")) return false;
    if (!type || std::strcmp(type, "KvgAnimCurve") != 0) continue;
    CAnimCurve* curve = ReadEmbeddedCurve(r, true);
    // A partly read curve is attached before the cursor is checked, so it stays with the track and
    // goes when the track goes. Sub-tracks below are treated alike.
    if (curve) track->AddEmbeddedCurve(curve);
    if (!r.Ok()) return false;
  }
  for (int32_t i = 0; i < subTracks; ++i) {
    CSequenceBaseTrack* sub = ReadTrack(r, depth + 1);
    if (sub) track->AddSubTrack(sub);
    if (!r.Ok()) return false;
  }
  CKeyFrameStore* own = track->GetKeyframeStore();
  // A track without a store has no keyframe section, so its record ends here, without alignment.
  if (!own) return true;
  // The section starts on a multiple of 4: position 1001 moves to 1004, while 1004 stays.
  r.Align();
  // A linked track adds its keyframes to the store of the track it is linked to. This works only
  // after the tags were read, since the link is one of them.
  CKeyFrameStore* target =
      CSequenceBaseTrack_GetLinkedTrack(track) ? CSequenceBaseTrack_GetLinkedKeyframeStore(track) : own;
  // Falls back to the track's own store when the link leads nowhere or to keys of another type:
  // keys are made by this track's type, and code using the other store would cast them to the
  // wrong class.
  if (!target || target->keyType != own->keyType) target = own;
  if (track->type == SEQ_TRACK_REAL || track->type == SEQ_TRACK_COLOUR || track->type == SEQ_TRACK_AUDIO_EFFECT) {
    // These three track types have one extra word ahead of the keyframe count; skipping it would
    // make the count read the wrong word. The cast is limited to the same types.
    if (!r.I32(&static_cast<CSequenceParameterTrack*>(track)->interpolation, "interpolation")) return false;
  }
  // With events false the frames are not snapped and keep their lengths, so the sequence length
  // given here is not used.
  return ReadKeyframeBlock(r, target, own->keyType, false, 0.0f);
}

// One track record; null when refused (what was made is left to the collector).
CSequenceBaseTrack* ReadTrack(SeqRecordCursor& r, int32_t depth) {
  // The nesting comes from the file, so this cap bounds the recursion. Top-level tracks start at
  // depth 1.
  if (depth > SEQUENCE_MAX_TRACK_DEPTH) {
    r.Fail("tracks nested deeper than %d", SEQUENCE_MAX_TRACK_DEPTH);
    return nullptr;
  }
  // Checks the fixed part as a whole, so a cut-off record is refused before a track is made.
  if (!r.Need(kTrackHeaderBytes, "track record")) return nullptr;
  const char* model = nullptr;
  const char* name = nullptr;
  if (!r.Text(&model, "track type name")) return nullptr;
  const int32_t type = TrackTypeOfModel(model);
  if (type < 0) {
    r.Fail("unknown track type \"%s\"", model ? model : "");
    return nullptr;
  }
  CSequenceBaseTrack* track = SequenceTrack_New(type);
  int32_t applyOnce = 0, tags = 0, resources = 0, subTracks = 0;
  // Results of these reads are ignored on purpose: the Ok test below catches a failure in one of
  // them before the counts are read.
  r.Text(&name, "track name");
  r.I32(&track->subType, "subType");
  r.I32(&track->traits, "traits");
  r.I32(&applyOnce, "applyOnce");
  if (!r.Ok() || !r.Count(&tags, 4, "tag count") || !r.Count(&resources, 4, "resource count") ||
      !r.Count(&subTracks, kTrackHeaderBytes, "sub-track count")) {
    // A track already made is returned even when refused, so the caller can attach it and then
    // stop on the cursor's state.
    return track;
  }
  track->name = Sequence_CopyText(name);
  track->applyOnce = applyOnce != 0;
  // The result can be dropped because a failure stays in the cursor, which the callers check after
  // taking the track.
  ReadTrackBody(r, track, tags, resources, subTracks, depth);
  return track;
}

// Event functions: counted when named; stored when the number names an
// event variable and the function is known (a later one replaces).
bool ReadEventFunctions(SeqRecordCursor& r, CSequence* s) {
  int32_t count = 0;
  if (!r.Count(&count, 8, "event function count")) return false;
  s->eventFunctionCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t event = 0;
    const char* function = nullptr;
    if (!r.I32(&event, "event number") || !r.Text(&function, "event function")) return false;
    if (!function || function[0] == '\0') continue;
    // Counts functions that are not stored as well. Of three entries, one unnamed, one for event 9
    // and one valid, the count becomes 2 and the map gets one.
    ++s->eventFunctionCount;
    int32_t id = -1;
    // Events 0 to 6 are the indexes Sequences_Prepare uses into SequenceEventVariableNames;
    // another number would read outside that table.
    if (event < 0 || event > 6 || !Function_Find(function, &id)) continue;
    IntIntHashMap_Insert(s->eventFunctions, event, id);
  }
  return true;
}

}  // namespace

// Reads in the order the record is laid out: header, message keyframes, tracks, event functions,
// moments. No part has an offset of its own, so none can be skipped or moved. The length must come
// before the two event blocks, which snap frames to it.
bool CSequence::LoadFromData(DataFileChunk& chunk, uint32_t at, int64_t record) {
  SeqRecordCursor r(chunk, at, record);
  const char* text = nullptr;
  int32_t xo = 0, yo = 0;
  if (!r.Text(&text, "sequence name")) return false;
  name = Sequence_CopyText(text);
  // From here refusals can name the sequence. The cursor keeps just the pointer, so the name must
  // stay allocated until the read ends.
  r.SetSequenceName(name);
  r.I32(&loopmode, "loop mode");
  r.F32(&playbackSpeed, "playback speed");
  r.I32(&playbackSpeedType, "playback speed type");
  r.F32(&length, "length");
  r.I32(&xo, "x origin");
  r.I32(&yo, "y origin");
  r.F32(&volume, "volume");
  if (!r.Ok()) return false;
  // The file stores the origins as whole numbers while the sequence holds floats, hence the detour
  // through integers.
  xorigin = static_cast<float>(xo);
  yorigin = static_cast<float>(yo);
  if (!ReadKeyframeBlock(r, messageEventKeyframes, SEQ_KEY_MESSAGE, true, length)) return false;
  int32_t trackCount = 0;
  if (!r.Count(&trackCount, kTrackHeaderBytes, "track count")) return false;
  for (int32_t i = 0; i < trackCount; ++i) {
    CSequenceBaseTrack* track = ReadTrack(r, 1);
    if (track) {
      // Attached before the cursor is checked, so a track refused halfway is released together
      // with the sequence.
      AddTrack(track);
      GC_WriteBarrier(this, track);
    }
    if (!r.Ok()) return false;
  }
  if (!ReadEventFunctions(r, this)) return false;
  return ReadKeyframeBlock(r, momentKeyframes, SEQ_KEY_MOMENT, true, length);
}

// ---- the chunk and the embedded records ---------------------------------------------

bool Sequences_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  int32_t count = 0;
  if (!c.I32(4, &count)) return false;
  // The sign is tested before the cast, since -1 would otherwise become 4294967295 offsets.
  if (count < 0 || !c.Table(8, static_cast<uint32_t>(count), "sequence offsets")) {
    if (count < 0) c.Refuse(c.Offset() + 4, "negative sequence count %d", count);
    return false;
  }
  // The chunk defines the table: sequences of an earlier load go.
  for (int32_t i = 0; i < SequenceManager.sequenceSlotCount; ++i) {
    // Clearing waits until the count and offset table have passed, so a chunk refused on those
    // leaves the earlier sequences in place.
    if (SequenceManager.sequences[i]) SequenceManager.RemoveSequence(SequenceManager.sequences[i]);
  }
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    c.U32(8 + 4 * static_cast<uint32_t>(i), &at);
    // Created even for offset 0 or a record that is then refused, so the following records keep
    // their numbers. Keys name nested sequences by index, and a gap would shift them.
    CSequence* sequence = SequenceManager.CreateSequence();
    if (!sequence) return false;
    // One refused record does not stop the others; it only makes the final result false, and its
    // partly filled sequence stays in the table.
    if (at != 0 && !sequence->LoadFromData(c, at, i)) ok = false;
    sequence->index = i;
    sequence->createdInIde = true;
  }
  g_loadedSequenceCount = count;
  return ok;
}

int32_t Sequences_LoadedCount() { return g_loadedSequenceCount; }

void* Sequence_LoadEmbedded(const uint8_t* record, uint32_t available, float* xOrigin, float* yOrigin) {
  uint32_t size = 0;
  uint8_t* image = GameData_WalkImage(&size);
  // The order matters: the record must be known to lie within the image before its offset is
  // subtracted from the size, or the difference could wrap.
  if (!image || !record || record < image || record > image + size || available > size - (record - image)) {
    return nullptr;
  }
  // The whole image is passed as the chunk, because the record lies inside a sprite's data instead
  // of a sequence chunk.
  DataFileChunk c(image, size, image);
  auto* sequence = new CSequence();
  // Held in the global container before loading starts, because no table slot refers to this
  // sequence. A refusal takes it out again, and on success Sequence_FreeEmbedded must do so.
  GlobalContainer_Add(sequence);
  // Record -1 makes the cursor mark its messages as belonging to a sprite.
  if (!sequence->LoadFromData(c, static_cast<uint32_t>(record - image), -1)) {
    ObjectContainer_Remove(sequence);
    return nullptr;
  }
  if (xOrigin) *xOrigin = sequence->xorigin;
  if (yOrigin) *yOrigin = sequence->yorigin;
  return sequence;
}

void Sequence_FreeEmbedded(void* sequence) {
  if (sequence) ObjectContainer_Remove(static_cast<CSequence*>(sequence));
}

// ---- game preparation ----------------------------------------------------------------

namespace {

// v := an unbound method of the function; false when none was made.
bool MakeEventMethod(RValue* v, int32_t functionId) {
  Method_MakeUnbound(v, functionId, nullptr, nullptr);
  // Checks the object's kind too, so a value that is not a method is not stored as an event.
  return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_kind == OBJECT_KIND_METHOD;
}

// Takes the first occupied bucket whatever its channel number, so a further key in the same
// keyframe would not be prepared.
CTrackKeyBase* FirstChannelKey(const Keyframe* keyframe) {
  if (!keyframe || !keyframe->channels) return nullptr;
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    if (b.hash != 0) return static_cast<CTrackKeyBase*>(b.value);
  }
  return nullptr;
}

}  // namespace

// Turns the function ids and names kept by loading into methods that scripts can read. It must run
// after the chunk is loaded and once functions can be found by name.
bool Sequences_Prepare() {
  // With 10 sequences loaded and 12 slots, only the first 10 are prepared; with fewer slots than
  // the loaded count, the loop stays inside the table.
  const int32_t count = g_loadedSequenceCount < SequenceManager.sequenceSlotCount ? g_loadedSequenceCount
                                                                                  : SequenceManager.sequenceSlotCount;
  for (int32_t i = 0; i < count; ++i) {
    CSequence* s = SequenceManager.sequences[i];
    if (!s) continue;
    OpenHashMap* events = s->eventFunctions;
    for (uint32_t b = 0; events && b < events->Capacity(); ++b) {
      const OpenHashMapBucket& bucket = events->Bucket(b);
      if (bucket.hash == 0) continue;
      const auto event = static_cast<int32_t>(bucket.key);
      if (event < 0 || event > 6) continue;
      RValue method;
      method.flags = 0;
      RValue_InitUndefined(&method);
      if (MakeEventMethod(&method, IntIntHashMap_Value(bucket))) {
        s->SetNamedValue(SequenceEventVariableNames[event], &method, 0);
      }
      // Releases this function's own value whether or not a method was made; the sequence's
      // variable is set before that.
      RValue_Free(&method);
    }
    CKeyFrameStore* moments = s->momentKeyframes;
    for (int32_t k = 0; moments && k < moments->keyframeCount; ++k) {
      CTrackKeyBase* key = FirstChannelKey(moments->keyframes[k]);
      // The type is checked before the cast, since CMomentEventKey is the class that holds
      // eventName.
      if (!key || key->keyType != SEQ_KEY_MOMENT) continue;
      auto* moment = static_cast<CMomentEventKey*>(key);
      int32_t id = -1;
      if (moment->eventName && Function_Find(moment->eventName, &id)) {
        RValue method;
        method.flags = 0;
        RValue_InitUndefined(&method);
        // Reset first, so that a method that cannot be made leaves -1 and not an older value.
        moment->SetNamedReal("event", -1.0, 0);
        if (MakeEventMethod(&method, id)) moment->SetNamedValue("event", &method, 0);
        RValue_Free(&method);
      }
      // The name serves only the lookup above, so it is released whether or not the function was
      // found.
      Sequence_FreeText(&moment->eventName);
    }
  }
  // An unknown function or a method that cannot be made is not an error here; the variable
  // concerned keeps its earlier value.
  return true;
}

// ---- lookups -------------------------------------------------------------------------

CSequence* CSequenceManager::FindSequenceByName(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < sequenceSlotCount; ++i) {
    const CSequence* s = sequences[i];
    if (s && s->name && std::strcmp(s->name, name) == 0) return sequences[i];
  }
  return nullptr;
}

const char* CSequenceManager::GetSequenceName(int32_t index) const {
  const CSequence* s = GetSequence(index);
  // Null has two meanings: the slot has no sequence, or the sequence has no name.
  return s ? s->name : nullptr;
}

// ---- start-up ------------------------------------------------------------------------

namespace {

int32_t FindSequenceIndex(const char* name) {
  const CSequence* s = SequenceManager.FindSequenceByName(name);
  // Answers with the index stored in the sequence, and -1 when no name matches or the name is
  // null.
  return s ? s->index : -1;
}

bool SequenceExists(int32_t index) { return SequenceManager.GetSequence(index) != nullptr; }

const char* SequenceName(int32_t index) { return SequenceManager.GetSequenceName(index); }

// Lists occupied slots in rising order: with slot 1 of three free, it appends 0 and 2. The list is
// passed by address because appending may have to enlarge it.
void ListSequenceIds(int32_t** list, int32_t* count, int32_t* capacity) {
  for (int32_t i = 0; i < SequenceManager.sequenceSlotCount; ++i) {
    if (SequenceManager.sequences[i]) AssetIdList_Append(list, count, capacity, i);
  }
}

}  // namespace

// Must run before the game data file is read: the chunk loader, the preparation step and the
// sprites' embedded sequences are reached through these tables.
void SequenceLoad_InstallHooks() {
  DataFile_SetChunkLoader(DataFile_Tag("SEQN"), &Sequences_LoadChunk);
  GameData_Hooks.sequencePrepare = &Sequences_Prepare;
  Sprite_Hooks.sequenceLoad = &Sequence_LoadEmbedded;
  Sprite_Hooks.sequenceFree = &Sequence_FreeEmbedded;
  SequenceSpriteInfo_InstallHooks();
  AssetKindHooks& kind = Asset_Hooks.kinds[ASSET_SEQUENCE];
  kind.find = &FindSequenceIndex;
  kind.exists = &SequenceExists;
  kind.name = &SequenceName;
  kind.collectIds = &ListSequenceIds;
  // A lambda without captures converts to a plain function pointer. It reads the manager at each
  // call, so callers see the current table and size; the pointer should not be kept across changes
  // to the table.
  Asset_Hooks.sequenceTable = [](int32_t* count) -> void* const* {
    *count = SequenceManager.sequenceSlotCount;
    // The table is handed out as untyped pointers and can contain null entries for free slots.
    return reinterpret_cast<void* const*>(SequenceManager.sequences);
  };
}
