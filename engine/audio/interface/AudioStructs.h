// The script face of buses and effects: collected structs whose member
// writes are clamped to their parameter rows and reach the library at once.
// Invariants: an effect struct holds the handle of every library instance
// made of it and nothing else, so a parameter change reaches exactly those;
// a bus struct's slots keep their effect structs alive for the collector;
// the main-bus struct is in the global container and never collected; the
// collector's thread never calls into the library (its releases are queued
// and run by the main thread's next audio call or tick).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/audio/effects/AudioEffectParams.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

constexpr int32_t OBJECT_KIND_AUDIO_BUS = 26;
constexpr int32_t OBJECT_KIND_AUDIO_EFFECT = 27;
constexpr int32_t kAudioBusSlots = 8;
constexpr int32_t kAudioEffectTypes = 12;

// The bus's parameter rows (an effect type's are AudioEffect_ParamTable's).
AudioEffectParamTable AudioBus_ParamTable();

class AudioEffectStruct : public ZqrObjectBase {
 public:
  explicit AudioEffectStruct(int32_t type);
  ~AudioEffectStruct() override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  // A new library instance with the current values (the EQ's eight
  // sub-effects attached to it); its handle, or -1.
  virtual int32_t CreateInstance();
  // Clamps (floors an integer row), stores and sends to every instance.
  virtual void SetParameter(int32_t row, double value);
  AudioEffectParamTable GetParameterTable() const { return AudioEffect_ParamTable(m_type); }
  // Frees one instance made of this struct.
  void FreeInstance(int32_t handle);

  int32_t m_type;
  std::vector<double> m_values;
  std::vector<int32_t> m_instances;
};

class EQEffectStruct final : public AudioEffectStruct {
 public:
  EQEffectStruct();
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  int32_t CreateInstance() override;

  // locut, loshelf, eq1..eq4, hishelf, hicut.
  AudioEffectStruct* m_sub[8] = {};
  // For each instance of this struct, the sub-effect instances attached to
  // it (-1 where none was made); they are freed with it.
  std::map<int32_t, std::vector<int32_t>> m_subInstances;
};

class AudioBusStruct final : public ZqrObjectBase {
 public:
  explicit AudioBusStruct(int32_t bus);
  ~AudioBusStruct() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  int32_t m_bus;
  std::vector<double> m_values;
  AudioEffectStruct* m_slots[kAudioBusSlots] = {};
};

// The factory: a type outside 0..11 gives null. The parameters come from a
// struct's members of the row names (EQ: sub-structs by member name).
AudioEffectStruct* AudioEffectStruct_Create(int32_t type, ZqrObjectBase* parameters);
// The same, entered in the live list.
AudioEffectStruct* AudioEffectStruct_CreateTracked(int32_t type, ZqrObjectBase* parameters);
int32_t AudioEffectStruct_LiveCount();

// A struct for a library bus that exists, entered in the bus map.
AudioBusStruct* AudioBusStruct_Create(int32_t bus);
// Builds the main bus's struct (bus 0) into the global container.
void AudioBus_CreateMain();
// The main bus's struct, or null before start-up.
AudioBusStruct* AudioBus_Main();
// The main bus's struct for index 0, else the map entry, else null.
AudioBusStruct* AudioBusMap_Find(int32_t bus);
void AudioBusMap_Erase(int32_t bus);
// Puts an effect (or none) in a slot 0..7; other slots are ignored.
void AudioBus_SetEffect(AudioBusStruct* bus, int32_t slot, AudioEffectStruct* effect);
void AudioBus_SetParameter(AudioBusStruct* bus, int32_t row, double value);

// Runs the library releases that the collector's thread queued.
void AudioStructs_RunQueuedReleases();
// Shutdown: forgets the main bus and the map (their structs stay with the
// collector, their library side is gone).
void AudioStructs_Forget();
