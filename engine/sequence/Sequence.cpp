// Sequences, sequence instances and evaluation nodes: construction with
// their defaults, what each marks, and what each gives up when it dies.
// Invariant: an instance stops every sound its audio tracks started before
// it is freed, whichever release path the collector takes.
#include "engine/sequence/Sequence.h"

#include "engine/room/Room.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sequence/properties/SequenceProperties.h"

// The three kinds of object built here are owned by the garbage collector and follow one pattern:
// the constructor sets the kind and applies a script class, GCMark reports what the object keeps
// alive, and ClearWeakRefs and the destructor drop it from SequenceManager. Sequences own the
// track list and keyframe stores, instances hold playback state per track, and evaluation nodes
// hold the values computed for a track. These names are the script variables that the sequence
// constructor starts at -1.
const char* const SequenceEventVariableNames[8] = {"event_create",       "event_destroy",          "event_clean_up",
                                                   "event_step",         "event_step_begin",       "event_step_end",
                                                   "event_async_system", "event_broadcast_message"};

namespace {

SequenceScriptClass g_sequenceClass = {"Sequence", "SequencePrototype", SequenceProperties_Sequence, 11, nullptr};
SequenceScriptClass g_instanceClass = {"SequenceInstance", "SequenceInstancePrototype", SequenceProperties_Instance, 11,
                                       nullptr};
SequenceScriptClass g_nodeClass = {"SequenceEvalNode", "SequenceEvalNodePrototype", SequenceProperties_Node, 52,
                                   nullptr};

}  // namespace

// ---- sequences ---------------------------------------------------------------------

CSequence::CSequence() {
  eventFunctions = IntMap_New(8);
  m_kind = OBJECT_KIND_SEQ_SEQUENCE;
  SequenceScriptClass_Apply(this, &g_sequenceClass);
  for (const char* name : SequenceEventVariableNames) SetNamedReal(name, -1.0, 0);
  messageEventKeyframes = new CKeyFrameStore(SEQ_KEY_MESSAGE);
  Adopt(messageEventKeyframes);
  momentKeyframes = new CKeyFrameStore(SEQ_KEY_MOMENT);
  Adopt(momentKeyframes);
}

CSequence::~CSequence() {
  // The manager is touched only on the main thread. ClearWeakRefs drops the sequence as well, so
  // ForgetSequence may be called twice for one object.
  if (GC_OnMainThread()) SequenceManager.ForgetSequence(this);
  Sequence_FreeText(&name);
  delete eventFunctions;
  eventFunctions = nullptr;
}

bool CSequence::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  // When the base call returns false, the children are not visited.
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  MarkChild(messageEventKeyframes);
  MarkChild(momentKeyframes);
  for (CSequenceBaseTrack* t = firstTrack; t; t = t->nextTrack) MarkChild(t);
  return true;
}

void CSequence::ClearWeakRefs() {
  SequenceManager.ForgetSequence(this);
  ZqrObjectBase::ClearWeakRefs();
}

// Tracks go in at the head: adding A and then B gives B, A, with lastTrack still A. The track must
// not be in another list, because its links are overwritten without telling its old neighbours.
void CSequence::AddTrack(CSequenceBaseTrack* track) {
  if (!track) return;
  track->parentTrack = nullptr;
  track->ownerSequence = this;
  GC_WriteBarrier(track, this);
  track->previousTrack = nullptr;
  track->nextTrack = firstTrack;
  // The old head must be linked back before firstTrack changes. Each new pointer between two
  // tracks gets a write barrier, so the collector learns of it.
  if (firstTrack) {
    firstTrack->previousTrack = track;
    GC_WriteBarrier(track, firstTrack);
    GC_WriteBarrier(firstTrack, track);
  } else {
    lastTrack = track;
  }
  firstTrack = track;
  Adopt(track);
}

// ---- instances ---------------------------------------------------------------------

CSequenceInstance::CSequenceInstance() {
  audioStates = PathMap_New();
  instanceStates = PathMap_New();
  particleSystems = IntMap_New(8);
  particleKeys = IntMap_New(8);
  m_kind = OBJECT_KIND_SEQ_INSTANCE;
  SequenceScriptClass_Apply(this, &g_instanceClass);
}

CSequenceInstance::~CSequenceInstance() {
  if (GC_OnMainThread()) SequenceManager.ForgetInstance(this);
  delete particleKeys;
  delete particleSystems;
  // The maps hold untyped pointers, so deleting a map alone would leak its states; the values go
  // first.
  InstanceStateMap_FreeValues(instanceStates);
  delete instanceStates;
  AudioStateMap_FreeValues(audioStates);
  delete audioStates;
}

bool CSequenceInstance::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  // The instance refers to its sequence by identifier, which the marker cannot follow, so it is
  // looked up and marked here.
  MarkChild(SequenceManager.GetSequence(sequence));
  MarkChild(activeTracks);
  // Room instances used by tracks are also known by id only. Marking them keeps them alive as long
  // as this object, and a negative id means there is none.
  for (uint32_t i = 0; instanceStates && i < instanceStates->Capacity(); ++i) {
    const OpenHashMapBucket& b = instanceStates->Bucket(i);
    if (b.hash == 0) continue;
    const int32_t id = static_cast<InstanceTrackState*>(b.value)->instanceId;
    if (id >= 0) MarkChild(reinterpret_cast<ZqrObjectBase*>(InstanceIdMap_Find(id)));
  }
  return true;
}

void CSequenceInstance::ClearWeakRefs() {
  for (uint32_t i = 0; audioStates && i < audioStates->Capacity(); ++i) {
    const OpenHashMapBucket& b = audioStates->Bucket(i);
    if (b.hash == 0) continue;
    auto* state = static_cast<AudioTrackState*>(b.value);
    // The sound is stopped before the emitter is freed, and both before the states go, because
    // only the states hold these handles. The emitter is checked first as it may already be gone.
    SequenceHooks_SoundStop(state->sound);
    if (SequenceHooks_EmitterExists(state->emitter)) SequenceHooks_EmitterFree(state->emitter);
  }
  // Only the states are freed. The map itself stays, because the destructor frees its values again
  // and then deletes it.
  AudioStateMap_FreeValues(audioStates);
  SequenceManager.ForgetInstance(this);
  ZqrObjectBase::ClearWeakRefs();
}

// ---- evaluation nodes --------------------------------------------------------------

TrackEvalNode::TrackEvalNode(CSequenceBaseClass* under) {
  InitValues();
  m_kind = OBJECT_KIND_SEQ_EVAL_NODE;
  SequenceScriptClass_Apply(this, &g_nodeClass);
  if (!under) return;
  GC_WriteBarrier(under, this);
  // The argument may be another kind of object, so the cast waits for the kind check. In that
  // case, or when it is null, this constructor sets no parent.
  if (under->m_kind == OBJECT_KIND_SEQ_EVAL_NODE) {
    parent = static_cast<TrackEvalNode*>(under);
    Adopt(parent);
  }
}

TrackEvalNode::~TrackEvalNode() {
  delete textEffects;
  textEffects = nullptr;
}

// Puts each value at its neutral start, with factors at 1 and offsets at 0, so an untouched
// parameter changes nothing. It can run again on a used node, as the old text effects are deleted
// before new ones are made. The nested sequence is only let go, since the collector owns it.
void TrackEvalNode::InitValues() {
  for (float& m : matrix) m = 0.0f;
  lastEvaluatedHead = -1.0f;
  overrideFlags = 0;
  appliedParameterMask = 0;
  setParameterMask = 0;
  posx = posy = rotation = 0.0f;
  scalex = scaley = 1.0f;
  for (float& c : colormultiply) c = 1.0f;
  for (float& c : coloradd) c = 0.0f;
  xorigin = yorigin = 0.0f;
  gain = pitch = 1.0f;
  falloffRef = 100.0f;
  falloffMax = 10000.0f;
  falloffFactor = 1.0f;
  imageindex = 0.0f;
  imagespeed = 1.0f;
  imageOffset = 0.0f;
  delete textEffects;
  textEffects = new TextEffects();
  nestedSequence = nullptr;
}

void TrackEvalNode::SetNestedSequence(CSequence* nested) {
  nestedSequence = nested;
  Adopt(nested);
}

bool TrackEvalNode::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  MarkChild(track);
  // The nested sequence is kept alive only while the track is a sequence track. With any other
  // track type, or no track, this node does not hold it.
  if (track && track->type == SEQ_TRACK_SEQUENCE) MarkChild(nestedSequence);
  MarkChild(nextNode);
  MarkChild(parent);
  MarkChild(activeTracks);
  return true;
}
