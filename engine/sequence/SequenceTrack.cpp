// Tracks: construction by type, the registry, tags, links, marking and
// release.
// Invariants: a track leaves TrackRegistry when it is released or deleted
// (also when its construction fails part-way), and only an entry that still
// names it is removed; links are always looked up by id in the registry, so
// a link never reaches a freed track.
#include "engine/sequence/SequenceTrack.h"

#include "engine/sequence/Sequence.h"

#include "engine/sequence/properties/SequenceProperties.h"

// The base constructor takes the current value as the track's id and then steps it, so ids are not
// handed out again when tracks go away.
int32_t NextTrackId = 0;

namespace {

// Stays null until TrackRegistry_Get is first called, and is null again after TrackRegistry_Free,
// so the functions that read it directly test for null.
OpenHashMap* g_trackRegistry = nullptr;

// These records are shared by all tracks of a kind; SetupScriptClass picks one by track type.
// Real, colour and audio-effect tracks use the same property function but have separate records,
// so their class names differ.
SequenceScriptClass g_trackClass = {"SequenceTrack", "SequenceTrackPrototype", SequenceProperties_Track, 10, nullptr};
SequenceScriptClass g_realTrackClass = {"SequenceRealTrack", "SequenceRealTrackPrototype",
                                        SequenceProperties_ParameterTrack, 11, nullptr};
SequenceScriptClass g_colourTrackClass = {"SequenceColourTrack", "SequenceColourPrototype",
                                          SequenceProperties_ParameterTrack, 11, nullptr};
SequenceScriptClass g_audioEffectTrackClass = {"SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype",
                                               SequenceProperties_ParameterTrack, 11, nullptr};
SequenceScriptClass g_clipMaskTrackClass = {"SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                                            SequenceProperties_ClipMaskTrack, 12, nullptr};

// Both ClearWeakRefs and the destructor call this. Whichever comes second finds no entry for the
// track and does nothing.
void RegistryRemoveIfSelf(CSequenceBaseTrack* track) {
  if (!g_trackRegistry) return;
  if (IntHashMap_Find(g_trackRegistry, track->trackId) == track) g_trackRegistry->Remove(IntKey(track->trackId));
}

void DeleteTag(void* value, uintptr_t) { delete static_cast<TrackTag*>(value); }

}  // namespace

OpenHashMap* TrackRegistry_Get() {
  if (!g_trackRegistry) g_trackRegistry = IntMap_New(8);
  return g_trackRegistry;
}

// Unlike TrackRegistry_Get, a lookup does not create the registry; without one, every id is simply
// not found.
CSequenceBaseTrack* TrackRegistry_Find(int32_t trackId) {
  return g_trackRegistry ? static_cast<CSequenceBaseTrack*>(IntHashMap_Find(g_trackRegistry, trackId)) : nullptr;
}

// Tracks that outlive the registry can still be destroyed, since removal accepts a null map. A
// registry made later starts empty, so links to those older tracks resolve to null.
void TrackRegistry_Free() {
  delete g_trackRegistry;
  g_trackRegistry = nullptr;
}

// ---- the base part -----------------------------------------------------------------

CSequenceBaseTrack::CSequenceBaseTrack(int32_t trackType) : type(trackType) {
  m_kind = OBJECT_KIND_SEQ_TRACK;
  trackId = NextTrackId++;
  // Registration happens in the base part, before a derived constructor has made its keyframe
  // store, so a track found by id may briefly have none.
  IntHashMap_Insert(TrackRegistry_Get(), trackId, this);
}

CSequenceBaseTrack::~CSequenceBaseTrack() {
  // Off the main thread the destructor leaves the shared registry alone, as nothing here locks it.
  // ClearWeakRefs makes the same removal without a thread test.
  if (GC_OnMainThread()) RegistryRemoveIfSelf(this);
  // Frees the array of pointers, not the curves, which are objects of their own that
  // AddEmbeddedCurve adopted.
  Sequence_FreeArray(&embeddedCurves);
  embeddedCurveCount = 0;
  if (tags) {
    // The callback is set just before the clear so that clearing deletes the tags the track still
    // owns. RemoveTag deletes its tag itself.
    tags->callback = &DeleteTag;
    tags->Clear(true);
    delete tags;
    tags = nullptr;
  }
  Sequence_FreeText(&name);
}

void CSequenceBaseTrack::SetupScriptClass() {
  // Track types without a case below keep this general class. The type must already be set, which
  // the base constructor does before the derived ones call this.
  SequenceScriptClass* cls = &g_trackClass;
  switch (type) {
    case SEQ_TRACK_REAL:
      cls = &g_realTrackClass;
      break;
    case SEQ_TRACK_COLOUR:
      cls = &g_colourTrackClass;
      break;
    case SEQ_TRACK_AUDIO_EFFECT:
      cls = &g_audioEffectTrackClass;
      break;
    case SEQ_TRACK_CLIP_MASK:
      cls = &g_clipMaskTrackClass;
      break;
    default:
      break;
  }
  SequenceScriptClass_Apply(this, cls);
}

CKeyFrameStore* CSequenceBaseTrack::NewStore(SequenceKeyType keyType) {
  auto* store = new CKeyFrameStore(keyType);
  // Adoption ties the new store to this track for the collector; the caller still has to keep the
  // returned pointer, as CSequenceKeyedTrack does in keyframes.
  Adopt(store);
  return store;
}

bool CSequenceBaseTrack::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (int32_t i = 0; i < embeddedCurveCount; ++i) MarkChild(embeddedCurves[i]);
  // Marking goes upwards as well as down: a reachable sub-track keeps its parent, its owning
  // sequence and the siblings after it alive.
  MarkChild(parentTrack);
  MarkChild(ownerSequence);
  for (CSequenceBaseTrack* t = firstSubTrack; t; t = t->nextTrack) MarkChild(t);
  for (CSequenceBaseTrack* t = nextTrack; t; t = t->nextTrack) MarkChild(t);
  // The lookup goes through the registry again, so a target that has left it gives null here and
  // is not marked through an old pointer.
  CSequenceBaseTrack* linked = CSequenceBaseTrack_GetLinkedTrack(this);
  MarkChild(linked ? CSequenceBaseTrack_GetLinkedKeyframeStore(linked) : GetKeyframeStore());
  MarkChild(linked);
  MarkOwnChildren();
  return true;
}

void CSequenceBaseTrack::ClearWeakRefs() {
  // Embedded curves leave the curve table together with the track's registry entry, so neither can
  // be looked up by id while the track is being released.
  for (int32_t i = 0; i < embeddedCurveCount; ++i) AnimCurveTable::Remove(embeddedCurves[i]);
  RegistryRemoveIfSelf(this);
  ZqrObjectBase::ClearWeakRefs();
}

void CSequenceBaseTrack::SetTag(TrackTag* tag) {
  if (!tag) return;
  if (!tags) tags = IntMap_New(8);
  // The track owns the tag from here on. An earlier tag of the same type is deleted first, so the
  // caller must pass a new object and not the one already held.
  RemoveTag(tag->tagType);
  IntHashMap_Insert(tags, tag->tagType, tag);
}

TrackTag* CSequenceBaseTrack::FindTag(int32_t tagType) const {
  return tags ? static_cast<TrackTag*>(IntHashMap_Find(tags, tagType)) : nullptr;
}

void CSequenceBaseTrack::RemoveTag(int32_t tagType) {
  TrackTag* old = FindTag(tagType);
  if (!old) return;
  tags->Remove(IntKey(tagType));
  delete old;
}

void CSequenceBaseTrack::AddSubTrack(CSequenceBaseTrack* track) {
  if (!track) return;
  track->parentTrack = this;
  track->ownerSequence = nullptr;
  track->previousTrack = nullptr;
  // Tracks are put at the front, so adding A, B and C gives the order C, B, A, and lastSubTrack
  // stays at A. The track must not be in another list, because its old neighbours are not
  // relinked.
  track->nextTrack = firstSubTrack;
  if (firstSubTrack) {
    firstSubTrack->previousTrack = track;
    track->Adopt(firstSubTrack);
  } else {
    lastSubTrack = track;
  }
  firstSubTrack = track;
  // The Adopt calls match the pointers that GCMark follows: parent to child, child to parent and,
  // above, a track to its next sibling.
  Adopt(track);
  track->Adopt(this);
}

void CSequenceBaseTrack::AddEmbeddedCurve(CAnimCurve* curve) {
  if (embeddedCurveCount == embeddedCurveCapacity) Sequence_GrowArray(&embeddedCurves, &embeddedCurveCapacity);
  embeddedCurves[embeddedCurveCount++] = curve;
  Adopt(curve);
}

// ---- the classes -------------------------------------------------------------------

CSequenceKeyedTrack::CSequenceKeyedTrack(int32_t trackType, SequenceKeyType keyType) : CSequenceBaseTrack(trackType) {
  // The store is made before the script class is applied, so the class setup already finds a
  // complete keyed track.
  keyframes = NewStore(keyType);
  SetupScriptClass();
}

CSequenceStorelessTrack::CSequenceStorelessTrack(int32_t trackType) : CSequenceBaseTrack(trackType) {
  SetupScriptClass();
}

CSequenceParameterTrack::CSequenceParameterTrack(int32_t trackType, SequenceKeyType keyType)
    : CSequenceKeyedTrack(trackType, keyType) {}

CSequenceParameterTrack::~CSequenceParameterTrack() {
  // Each row is its own allocation and must be freed before the array that holds the row pointers.
  for (int32_t row = 0; row < sampleRowCount; ++row) Sequence_FreeArray(&sampleRows[row]);
  Sequence_FreeArray(&sampleRows);
  Sequence_FreeArray(&sampleRowSizes);
  Sequence_FreeArray(&sampleRowCapacities);
  sampleRowCount = 0;
}

void CSequenceParameterTrack::EnsureSampleRows(int32_t count) {
  if (count <= sampleRowCount) return;
  // Despite its name this is the number of rows; the element size is multiplied in at each call.
  // The three arrays are parallel and must grow together.
  const auto bytes = static_cast<size_t>(count);
  MemoryManager_ResizePointer(&sampleRows, bytes * sizeof(CurveSample*), __FILE__, __LINE__);
  MemoryManager_ResizePointer(&sampleRowSizes, bytes * sizeof(int32_t), __FILE__, __LINE__);
  MemoryManager_ResizePointer(&sampleRowCapacities, bytes * sizeof(int32_t), __FILE__, __LINE__);
  for (int32_t row = sampleRowCount; row < count; ++row) {
    sampleRows[row] = nullptr;
    // -1 marks a row that was never built. EvaluateChannelCached leaves such rows alone when it
    // rebuilds the others, so creating row 3 does not cause rows 0 to 2 to be sampled.
    sampleRowSizes[row] = -1;
    sampleRowCapacities[row] = 0;
  }
  sampleRowCount = count;
}

CurveSample* CSequenceParameterTrack::AddRowSample(int32_t row) {
  if (row < 0 || row >= sampleRowCount) return nullptr;
  if (sampleRowSizes[row] < 0) sampleRowSizes[row] = 0;
  if (sampleRowSizes[row] == sampleRowCapacities[row]) {
    Sequence_GrowArray(&sampleRows[row], &sampleRowCapacities[row]);
  }
  // The pointer is good until the next sample is added to the same row, as growing may move the
  // array.
  CurveSample* s = &sampleRows[row][sampleRowSizes[row]++];
  s->x = 0.0f;
  s->y = 0.0f;
  return s;
}

CSequenceBaseTrack* SequenceTrack_New(int32_t trackType) {
  switch (trackType) {
    case SEQ_TRACK_GRAPHIC:
      return new CSequenceGraphicTrack();
    case SEQ_TRACK_AUDIO:
      return new CSequenceAudioTrack();
    case SEQ_TRACK_REAL:
      return new CSequenceRealTrack();
    case SEQ_TRACK_COLOUR:
      return new CSequenceColorTrack();
    case SEQ_TRACK_BOOL:
      return new CSequenceBoolTrack();
    case SEQ_TRACK_STRING:
      return new CSequenceStringTrack();
    case SEQ_TRACK_SEQUENCE:
      return new CSequenceSequenceTrack();
    case SEQ_TRACK_CLIP_MASK:
    case SEQ_TRACK_CLIP_MASK_MASK:
    case SEQ_TRACK_CLIP_MASK_SUBJECT:
    case SEQ_TRACK_GROUP:
      // These four types have no keyframes and share one class, so the type is passed on to tell
      // them apart.
      return new CSequenceStorelessTrack(trackType);
    case SEQ_TRACK_SPRITE_FRAMES:
      return new CSequenceSpriteFramesTrack();
    case SEQ_TRACK_INSTANCE:
      return new CSequenceInstanceTrack();
    case SEQ_TRACK_TEXT:
      return new CSequenceTextTrack();
    case SEQ_TRACK_PARTICLE:
      return new CSequenceParticleTrack();
    case SEQ_TRACK_AUDIO_EFFECT:
      return new CSequenceAudioEffectTrack();
    default:
      return nullptr;
  }
}

int32_t SequenceTrack_KeyType(int32_t trackType) {
  switch (trackType) {
    case SEQ_TRACK_GRAPHIC:
      return SEQ_KEY_GRAPHIC;
    case SEQ_TRACK_AUDIO:
      return SEQ_KEY_AUDIO;
    case SEQ_TRACK_REAL:
      return SEQ_KEY_REAL;
    case SEQ_TRACK_COLOUR:
      return SEQ_KEY_COLOUR;
    case SEQ_TRACK_BOOL:
      return SEQ_KEY_BOOL;
    case SEQ_TRACK_STRING:
      return SEQ_KEY_STRING;
    case SEQ_TRACK_SEQUENCE:
      return SEQ_KEY_SEQUENCE;
    case SEQ_TRACK_SPRITE_FRAMES:
      return SEQ_KEY_SPRITE_FRAMES;
    case SEQ_TRACK_INSTANCE:
      return SEQ_KEY_INSTANCE;
    case SEQ_TRACK_TEXT:
      return SEQ_KEY_TEXT;
    case SEQ_TRACK_PARTICLE:
      return SEQ_KEY_PARTICLE;
    case SEQ_TRACK_AUDIO_EFFECT:
      return SEQ_KEY_AUDIO_EFFECT;
    default:
      // Returned for the clip-mask and group types, which have no keyframe store, and for unknown
      // types.
      return -1;
  }
}

// ---- links ---------------------------------------------------------------------------

CSequenceBaseTrack* CSequenceBaseTrack_GetLinkedTrack(CSequenceBaseTrack* track) {
  if (!track) return nullptr;
  auto* link = static_cast<TagLink*>(track->FindTag(TAG_LINK));
  if (!link) return nullptr;
  // Follows one link only. The cached pointer is refreshed from the id on every call and becomes
  // null once the target has left the registry.
  link->linkedTrack = TrackRegistry_Find(link->linkedTrackId);
  return link->linkedTrack;
}

CKeyFrameStore* CSequenceBaseTrack_GetLinkedKeyframeStore(CSequenceBaseTrack* track) {
  if (!track) return nullptr;
  // No chain is longer than the registry: a longer walk has met a loop.
  uint32_t steps = g_trackRegistry ? g_trackRegistry->Count() : 0;
  // Walks to the last track of the chain; a link whose target is gone ends the walk at the track
  // that holds it. If A and B link to each other and are the only tracks registered, two steps are
  // allowed and the walk stops back at A.
  for (CSequenceBaseTrack* next = CSequenceBaseTrack_GetLinkedTrack(track); next && steps > 0; --steps) {
    track = next;
    next = CSequenceBaseTrack_GetLinkedTrack(track);
  }
  return track->GetKeyframeStore();
}
