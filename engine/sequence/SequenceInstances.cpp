// The passes that keep the game in step with a playing sequence: the
// instances instance keys drive (made, kept, overridden), the emitters audio
// keys play on, and the objects a sequence creates.
// Invariants: an instance-state or audio-state entry is keyed by the full
// path of its key (root sequence, tracks, keyframe, key, and the nesting
// through sequence keys), so one key used twice through nesting has two
// entries; a sequence already on the descent path is never entered again,
// so a sequence that contains itself ends the walk instead of recursing.
#include "engine/sequence/SequenceInstances.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/room/Room.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/value/Instance.h"

namespace {

// Whether the object is on the evaluation stack (a sequence being walked).
bool OnSequenceStack(const CSequenceBaseClass* object) {
  // The top is one past the last entry. The stack mixes tracks, keyframes, keys and sequences, so
  // the test compares addresses and needs no type check.
  for (int32_t i = 0; i < SequenceStack.top; ++i) {
    if (SequenceStack.items[i] == object) return true;
  }
  return false;
}

template <class Visit>
void ForEachKey(CKeyFrameStore* store, Visit visit) {
  // The null test sits in the loop condition, so a track without a keyframe store simply yields no
  // visits.
  for (int32_t k = 0; store && k < store->keyframeCount; ++k) {
    Keyframe* keyframe = store->keyframes[k];
    if (!keyframe || !keyframe->channels) continue;
    for (uint32_t b = 0; b < keyframe->channels->Capacity(); ++b) {
      // Hash 0 marks a free bucket. Visits within a keyframe follow bucket order, not channel
      // order, and the visitor must not insert into or remove from this map while the loop runs.
      const OpenHashMapBucket& bucket = keyframe->channels->Bucket(b);
      if (bucket.hash != 0 && bucket.value) visit(keyframe, static_cast<CTrackKeyBase*>(bucket.value));
    }
  }
}

CInstance* CreateDrivenInstance(CSequenceInstance* owner, int32_t objectIndex, int32_t layerId) {
  CInstance* made = layerId == -1 ? Instance_CreateDepth(objectIndex, 0.0f, 0.0f, 0.0f, owner, nullptr)
                                  : Instance_CreateOnLayerId(objectIndex, 0.0f, 0.0f, layerId, owner, nullptr);
  // Tells the collector that the owner now refers to the new instance; the state entries hold
  // nothing but its numeric id.
  if (made) GC_WriteBarrier(owner, made);
  return made;
}

struct InstancePass {
  CSequenceInstance* owner;
  int32_t filter;
  int32_t replacement;
  int32_t layerId;

  // Settles one key whose full path is on the evaluation stack. On the way out the path is either
  // handed to the map by an insert or freed here, never both, so a new exit must do one of the
  // two.
  void Key(CInstanceTrackKey* key) {
    TrackPath path;
    SequenceStack_GetPath(&path);
    InstanceTrackState* state = InstanceStateMap_Find(owner->instanceStates, &path);
    // Filter -1 matches nothing because Walk has already skipped keys whose object is -1.
    if (filter == -3 || filter == key->objectIndex) {
      if (state) {
        CInstance* old = state->instanceId >= 0 ? InstanceIdMap_Find(state->instanceId) : nullptr;
        // Bound instances belong to someone else and are left alone. The flag test keeps the
        // destroy from running twice on an instance that is already going.
        if (state->ownsInstance && old && !(old->m_instanceFlags & INSTANCE_DESTROYED)) Instance_RunDestroy(old);
        // Looked up after the destroy has run, so the slot number is current when the entry is
        // removed.
        const int32_t slot = OpenHashMap_FindSlot(owner->instanceStates, PathKey(&path));
        InstanceStateMap_RemoveSlot(owner->instanceStates, slot);
      }
      // The entry's middle fields are object and instance id. Replacement 100003 gives (-1,
      // 100003), not owned; replacement 5 gives (5, -1), owned, a pending entry that the next
      // plain pass turns into an instance. 9999 itself still counts as an object.
      const InstanceTrackState entry = replacement > 9999 ? InstanceTrackState{key, -1, replacement, false}
                                                          : InstanceTrackState{key, replacement, -1, true};
      InstanceStateMap_Insert(owner->instanceStates, &path, entry);
      return;
    }
    if (state) {
      // A pending replacement. If creation fails the id stays -1 and the next pass tries again;
      // once an id is stored no second instance is made, even after the first one is gone.
      if (state->objectIndex != -1 && state->instanceId == -1) {
        CInstance* made = CreateDrivenInstance(owner, state->objectIndex, layerId);
        if (made) state->instanceId = made->m_id;
      }
      PtrArray_Free(&path);
      return;
    }
    // The first time this path is met. A failed creation leaves no entry, so the next pass starts
    // afresh.
    CInstance* made = CreateDrivenInstance(owner, key->objectIndex, layerId);
    if (made) {
      InstanceStateMap_Insert(owner->instanceStates, &path, {key, -1, made->m_id, true});
    } else {
      PtrArray_Free(&path);
    }
  }

  void Walk(CSequenceBaseTrack* first) {
    for (CSequenceBaseTrack* t = first; t; t = t->nextTrack) {
      // The track stays pushed while its sub-tracks are walked, so their paths contain the parent.
      // Pushes and pops must stay paired, or later keys would be filed under wrong paths.
      SequenceStack_PushObject(t);
      if (t->type == SEQ_TRACK_INSTANCE) {
        ForEachKey(t->GetKeyframeStore(), [&](Keyframe* keyframe, CTrackKeyBase* key) {
          auto* k = static_cast<CInstanceTrackKey*>(key);
          if (k->objectIndex == -1) return;
          SequenceStack_PushObject(keyframe);
          SequenceStack_PushObject(k);
          Key(k);
          SequenceStack_Pop();
          SequenceStack_Pop();
        });
      } else if (t->type == SEQ_TRACK_SEQUENCE) {
        WalkNested(t);
      }
      Walk(t->firstSubTrack);
      SequenceStack_Pop();
    }
  }

  void WalkNested(CSequenceBaseTrack* t) {
    ForEachKey(t->GetKeyframeStore(), [&](Keyframe* keyframe, CTrackKeyBase* key) {
      auto* k = static_cast<CSequenceTrackKey*>(key);
      CSequence* nested = SequenceManager.GetSequence(k->sequence);
      // If A plays B and B plays A, the walk stops at B's key for A, as A is still on the stack.
      // The root is recognised only because the caller pushed it before the walk.
      if (!nested || OnSequenceStack(nested)) return;
      SequenceStack_PushObject(keyframe);
      SequenceStack_PushObject(k);
      SequenceStack_PushObject(nested);
      Walk(nested->firstTrack);
      SequenceStack_Pop();
      SequenceStack_Pop();
      SequenceStack_Pop();
    });
  }
};

// Takes the same route as InstancePass but only adds entries: a path that already has one keeps
// its emitter on later passes.
struct AudioPass {
  CSequenceInstance* owner;

  void Walk(CSequenceBaseTrack* first) {
    for (CSequenceBaseTrack* t = first; t; t = t->nextTrack) {
      SequenceStack_PushObject(t);
      if (t->type == SEQ_TRACK_AUDIO) {
        ForEachKey(t->GetKeyframeStore(), [&](Keyframe* keyframe, CTrackKeyBase* key) {
          auto* k = static_cast<CAudioTrackKey*>(key);
          if (k->soundIndex == -1) return;
          SequenceStack_PushObject(keyframe);
          SequenceStack_PushObject(k);
          TrackPath path;
          SequenceStack_GetPath(&path);
          if (!AudioStateMap_Find(owner->audioStates, &path) && SequencePlayback_Hooks.emitterCreate) {
            const int32_t emitter = SequencePlayback_Hooks.emitterCreate();
            // An emitter the audio side does not confirm is not stored, so the next pass asks for
            // a new one.
            if (SequenceHooks_EmitterExists(emitter)) {
              AudioStateMap_Insert(owner->audioStates, &path, {-1, 1, emitter, 0});
              // Emptied so that the PtrArray_Free below, which also serves the paths not inserted,
              // does not release the items the map now owns.
              path.items = nullptr;  // taken by the map
              path.count = 0;
            }
          }
          PtrArray_Free(&path);
          SequenceStack_Pop();
          SequenceStack_Pop();
        });
      } else if (t->type == SEQ_TRACK_SEQUENCE) {
        ForEachKey(t->GetKeyframeStore(), [&](Keyframe* keyframe, CTrackKeyBase* key) {
          CSequence* nested = SequenceManager.GetSequence(static_cast<CSequenceTrackKey*>(key)->sequence);
          if (!nested || OnSequenceStack(nested)) return;
          SequenceStack_PushObject(keyframe);
          SequenceStack_PushObject(key);
          SequenceStack_PushObject(nested);
          Walk(nested->firstTrack);
          SequenceStack_Pop();
          SequenceStack_Pop();
          SequenceStack_Pop();
        });
      }
      Walk(t->firstSubTrack);
      SequenceStack_Pop();
    }
  }
};

// Leaves the evaluation stack alone and keeps its own descent path. A nested sequence is refused
// only while it is being walked, so one used by two sibling keys is walked twice and the duplicate
// test drops its repeats.
void CollectFrom(CSequenceBaseTrack* first, std::vector<int32_t>* out, std::vector<const CSequence*>* path) {
  for (CSequenceBaseTrack* t = first; t; t = t->nextTrack) {
    if (t->type == SEQ_TRACK_INSTANCE) {
      ForEachKey(t->GetKeyframeStore(), [&](Keyframe*, CTrackKeyBase* key) {
        const int32_t object = static_cast<CInstanceTrackKey*>(key)->objectIndex;
        if (object == -1) return;
        // Keys for objects 4, 7, 4 give the list 4, 7.
        for (int32_t seen : *out) {
          if (seen == object) return;
        }
        out->push_back(object);
      });
    } else if (t->type == SEQ_TRACK_SEQUENCE) {
      ForEachKey(t->GetKeyframeStore(), [&](Keyframe*, CTrackKeyBase* key) {
        const CSequence* nested = SequenceManager.GetSequence(static_cast<CSequenceTrackKey*>(key)->sequence);
        if (!nested) return;
        for (const CSequence* walking : *path) {
          if (walking == nested) return;
        }
        path->push_back(nested);
        CollectFrom(nested->firstTrack, out, path);
        path->pop_back();
      });
    }
    CollectFrom(t->firstSubTrack, out, path);
  }
}

}  // namespace

void CSequenceInstance_SyncInstanceTracks(CSequenceInstance* instance, CSequenceBaseTrack* firstTrack, int32_t filter,
                                          int32_t replacement, int32_t layerId) {
  if (!instance) return;
  InstancePass pass{instance, filter, replacement, layerId};
  pass.Walk(firstTrack);
}

void CSequenceInstance_PrepareAudioEmitters(CSequenceInstance* instance, CSequenceBaseTrack* firstTrack) {
  if (!instance) return;
  AudioPass pass{instance};
  pass.Walk(firstTrack);
}

std::vector<int32_t> CSequence_CollectObjects(const CSequence* sequence) {
  std::vector<int32_t> objects;
  if (!sequence) return objects;
  // Seeded with the root so that a sequence nesting itself is stopped at its first key.
  std::vector<const CSequence*> path{sequence};
  CollectFrom(sequence->firstTrack, &objects, &path);
  return objects;
}
