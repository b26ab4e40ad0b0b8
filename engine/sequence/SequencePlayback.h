// Sequence playback: the per-step update of a sequence element (head
// movement, the wrap by playback mode, the element transform), the
// evaluation of the track tree into evaluation nodes, pausing, and the
// services playback asks of the audio library and of the track kinds.
// Invariants: every push on the evaluation stack is popped before an update
// returns; nodes are matched to tracks by position and never removed, so the
// k-th evaluated track of a list always owns the k-th node of its chain.
#pragma once

#include <cstdint>

#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceTrack.h"

struct LayerElement;
class CRoom;

// What one update evaluates against.
struct SequenceEvalContext {
  LayerElement* element;
  CSequence* sequence;
  CSequenceInstance* instance;
  float head;
  float lastHead;
  float direction;
};

// Services of the audio library and of the per-kind track steps. Those
// areas fill the table at start-up; tests put fakes in. Every entry may be
// null: a null audio entry does nothing (a creation gives none), a null
// step is skipped.
struct SequencePlaybackHooks {
  bool (*soundIsPaused)(int32_t sound);
  void (*soundPause)(int32_t sound);
  void (*soundResume)(int32_t sound);
  // A new emitter (its id; existence is asked through Sequence_Hooks).
  int32_t (*emitterCreate)();
  // The bus an emitter feeds, the main bus, detaching every emitter of a bus.
  ZqrObjectBase* (*emitterGetBus)(int32_t emitter);
  ZqrObjectBase* (*mainBus)();
  void (*busClearEmitters)(ZqrObjectBase* bus);
  // Buses and effects of audio tracks: a new bus, a new effect of a type,
  // the effect in slot 0-7 of a bus and storing one there.
  ZqrObjectBase* (*busCreate)();
  ZqrObjectBase* (*effectCreate)(int32_t effectType);
  ZqrObjectBase* (*busGetEffect)(ZqrObjectBase* bus, int32_t slot);
  void (*busSetEffect)(ZqrObjectBase* bus, int32_t slot, ZqrObjectBase* effect);
  // Current parameter values (at most `capacity`; returns how many) and
  // the setter of one (which clamps to the parameter's range).
  int32_t (*busGetParameters)(ZqrObjectBase* bus, double* values, int32_t capacity);
  void (*busSetParameter)(ZqrObjectBase* bus, int32_t index, double value);
  int32_t (*effectGetParameters)(ZqrObjectBase* effect, double* values, int32_t capacity);
  void (*effectSetParameter)(ZqrObjectBase* effect, int32_t index, double value);
  // Parameter `index` of an effect type (-1: the bus): its default and
  // whether it takes whole numbers; false when there is no such parameter.
  bool (*effectParameterInfo)(int32_t effectType, int32_t index, float* defaultValue, bool* integer);

  // The track kinds: instances and emitters made at an instance's first
  // update (the sequence is on the evaluation stack), and the two type
  // steps of the track-list evaluation (the second with the node's world
  // transform).
  void (*setupInstanceStates)(CSequenceInstance* instance, CSequenceBaseTrack* firstTrack, int32_t layerId);
  void (*setupAudioStates)(CSequenceInstance* instance, CSequenceBaseTrack* firstTrack);
  void (*firstTypeStep)(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                        bool reevaluated);
  void (*secondTypeStep)(const SequenceEvalContext& context, TrackEvalNode* node, CSequenceBaseTrack* track,
                         const float world[16], bool reevaluated);
  // Sounds on emitters: play (looping or not, at a priority; the sound's
  // id or -1), seek in seconds, and the emitter's bus, gain, pitch, falloff
  // and position.
  int32_t (*soundPlayOnEmitter)(int32_t sound, int32_t emitter, bool loop, double priority);
  void (*soundSetPosition)(int32_t sound, double seconds);
  void (*emitterSetBus)(int32_t emitter, ZqrObjectBase* bus);
  void (*emitterSetGain)(int32_t emitter, double gain);
  void (*emitterSetPitch)(int32_t emitter, double pitch);
  void (*emitterSetFalloff)(int32_t emitter, double reference, double maximum, double factor);
  void (*emitterSetPosition)(int32_t emitter, double x, double y, double z);
  // Particle systems of particle tracks: the system's transform, its
  // emitters' delays drawn afresh with bursts repeated (after a wrap of the
  // head), and one step of the simulation.
  void (*particleSystemSetMatrix)(int32_t system, const float matrix[16]);
  void (*particleSystemRestartBursts)(int32_t system);
  void (*particleSystemStep)(int32_t system);
  // Queues the message events and moments the head passed in this update.
  void (*queueEvents)(const SequenceEvalContext& context, double fps);
};
extern SequencePlaybackHooks SequencePlayback_Hooks;

// Applies the sequence's playback mode to a head that moved: `finished` is
// always written (false first), `wrapped` only when it becomes true.
void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction, bool* finished, bool* wrapped);

// The update of one sequence element; `drawing` true from element drawing.
void CSequenceManager_UpdateElement(LayerElement* element, bool drawing);
// A room record's legacy sequence list (an int32 count, then the indexes):
// a layer "Sequence" at depth 0 with an element, not started, per index
// that names a sequence.
void CSequenceManager_AddRoomSequenceLayer(CRoom* room, const uint8_t* list);
// Every sequence element of the room in list order (the per-step update).
void UpdateSequences(CRoom* room);

// Evaluates a list of sibling tracks into the node chain held by `slot`,
// whose owner (for the collector) is `parentObject`: the parent node, or
// the instance at the root. `world` is the parent's accumulated transform.
void EvaluateTrackList(const SequenceEvalContext& context, TrackEvalNode** slot, CSequenceBaseClass* parentObject,
                       const float world[16], CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* firstTrack,
                       bool force);

// Evaluates the parameter sub-tracks of a track at the head into its node;
// `permission` holds the parameters the node may take over (all at the
// root, else those its parent did not set or applied once).
void EvaluateParameterTracks(CSequenceBaseTrack* track, float head, float sequenceLength, TrackEvalNode* node,
                             uint32_t permission);

// Whether a track type is a parameter track, evaluated by its parent.
bool SequenceTrack_IsParameterType(int32_t type);

// The element's transform: the identity when nothing moves it.
void SequenceElement_Transform(const LayerElement* element, const CSequence* sequence, float out[16]);

// What the sequence area fills in other areas' hook tables for playback.
void SequencePlayback_InstallHooks();
