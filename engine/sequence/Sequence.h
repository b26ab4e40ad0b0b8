// The sequence asset, its playing instances and the evaluation nodes that
// hold what one instance's evaluation of a track produced.
// Invariants: a sequence's top-level tracks form a doubly linked chain with
// no parent; an instance's maps live as long as the instance (a torn-down
// instance keeps empty maps, never freed ones); nodes mirror the evaluated
// track tree: siblings through nextNode, children through activeTracks.
#pragma once

#include <cstdint>

#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/SequenceMaps.h"

class CSequenceBaseTrack;
class DataFileChunk;

class CSequence final : public CSequenceBaseClass {
 public:
  CSequence();
  ~CSequence() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Leaves the manager's table if it still holds the sequence.
  void ClearWeakRefs() override;
  // A new top-level track goes to the front of the chain.
  void AddTrack(CSequenceBaseTrack* track);
  // Reads the record at file offset `at` of the chunk's image into this
  // (empty) sequence; false, with the pass failed, when the record is bad.
  // `record` is its number in the refusal (-1: embedded in a sprite).
  bool LoadFromData(DataFileChunk& chunk, uint32_t at, int64_t record);

  int32_t index = 0;
  char* name = nullptr;
  int32_t loopmode = 0;  // 0 once, 1 loop, 2 ping-pong
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;  // 0 frames per second, else frames per game frame
  float length = 0.0f;
  float xorigin = 0.0f;
  float yorigin = 0.0f;
  float volume = 1.0f;
  bool createdInIde = false;
  CKeyFrameStore* messageEventKeyframes = nullptr;
  CKeyFrameStore* momentKeyframes = nullptr;
  CSequenceBaseTrack* firstTrack = nullptr;
  CSequenceBaseTrack* lastTrack = nullptr;
  int32_t eventFunctionCount = 0;
  OpenHashMap* eventFunctions = nullptr;  // event number to function id
};

class TrackEvalNode;

class CSequenceInstance final : public CSequenceBaseClass {
 public:
  CSequenceInstance();
  ~CSequenceInstance() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Stops the sounds its audio tracks started and frees their emitters;
  // leaves the manager's table if it still holds the instance.
  void ClearWeakRefs() override;
  // Pausing pauses its sounds and unlinks its driven instances; resuming
  // resumes the sounds. Each does nothing in the state it leads to.
  void Pause();
  void Resume();
  // Sets or clears the sequence link of every live driven instance.
  void SetInstancesLinked(bool linked);
  // Lets go of the driven instances: unlinked, destroyed when owned.
  void ReleaseTrackInstances();

  int32_t index = -1;
  TrackEvalNode* activeTracks = nullptr;
  int32_t sequence = -1;
  float headPosition = 0.0f;
  float lastHeadPosition = 0.0f;
  float headDirection = 1.0f;
  float speedScale = 1.0f;
  float volume = 1.0f;
  bool paused = false;
  bool finished = false;
  bool initialised = false;
  bool wrapped = false;
  int32_t elementID = -1;
  OpenHashMap* audioStates = nullptr;      // TrackPath to AudioTrackState
  OpenHashMap* instanceStates = nullptr;   // TrackPath to InstanceTrackState
  OpenHashMap* particleSystems = nullptr;  // track id to particle system id
  OpenHashMap* particleKeys = nullptr;     // track id to CParticleTrackKey
};

// The text-track effect values of a node.
struct TextEffects {
  bool enabled = false;
  float thickness = 0.0f;
  uint32_t coreColour = 0xFFFFFFFFu;
  float coreAlpha = 1.0f;
  bool glowEnabled = false;
  float glowStart = 0.0f;
  float glowEnd = 32.0f;
  uint32_t glowColour = 0xFFFFFFFFu;
  float glowAlpha = 1.0f;
  bool outlineEnabled = false;
  float outlineDistance = 1.0f;
  uint32_t outlineColour = 0xFF000000u;
  float outlineAlpha = 1.0f;
  bool shadowEnabled = false;
  float shadowSoftness = 0.0f;
  float shadowOffsetX = 0.0f;
  float shadowOffsetY = 0.0f;
  uint32_t shadowColour = 0xFF000000u;
  float shadowAlpha = 1.0f;
};

class TrackEvalNode final : public CSequenceBaseClass {
 public:
  // Made under an instance or a parent node (which becomes `parent`).
  explicit TrackEvalNode(CSequenceBaseClass* under);
  ~TrackEvalNode() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // The evaluated values at their defaults, with a fresh effects record.
  void InitValues();
  // Stores the nested sequence of a sequence track (per-type words 0-1).
  void SetNestedSequence(CSequence* nested);
  // matrix := matrix x T(-origin) x S(scale) x Rz(rotation) x T(pos); the
  // origin step only for a nonzero origin.
  static void ComposeMatrix(float matrix[16], float posx, float posy, float scalex, float scaley, float rotation,
                            float xorigin, float yorigin);
  // The text-layout values of a text track's node, kept in the per-type
  // words: 0 frameSizeX, 1 paragraphSpacing, 2 frameSizeY, 3
  // characterSpacing, 4 lineSpacing.
  float TextWord(int32_t word) const;
  void SetTextWord(int32_t word, float value);

  CSequenceBaseTrack* track = nullptr;
  float matrix[16] = {};
  float lastEvaluatedHead = -1.0f;
  uint8_t overrideFlags = 0;
  uint64_t appliedParameterMask = 0;
  uint64_t setParameterMask = 0;
  float posx = 0.0f;
  float posy = 0.0f;
  float rotation = 0.0f;
  float scalex = 1.0f;
  float scaley = 1.0f;
  float colormultiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float coloradd[4] = {};
  float xorigin = 0.0f;
  float yorigin = 0.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  float falloffRef = 100.0f;
  float falloffMax = 10000.0f;
  float falloffFactor = 1.0f;
  float imageindex = 0.0f;
  float imagespeed = 1.0f;
  float imageOffset = 0.0f;
  TextEffects* textEffects = nullptr;
  // Per-type values by track type: words 0-1 hold spriteIndex, emitterIndex,
  // instanceID, frameSizeX or (sequence tracks) the nested sequence; words
  // 2-4 soundIndex/frameSizeY, sequenceID/characterSpacing, lineSpacing and
  // paragraphSpacing.
  union {
    CSequence* nestedSequence = nullptr;
    int32_t typeWords01[2];
  };
  int32_t typeWords[3] = {};
  TrackEvalNode* nextNode = nullptr;
  TrackEvalNode* parent = nullptr;
  TrackEvalNode* activeTracks = nullptr;
};

// The names of the eight event variables a sequence carries.
extern const char* const SequenceEventVariableNames[8];
