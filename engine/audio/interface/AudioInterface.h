// The engine's one door into the audio library: guarded wrappers named
// Audio_ and the action. Invariants: with audio disabled ("-noaudio") no
// wrapper reaches the library and none says anything; before Audio_Init and
// after Audio_Quit every wrapper warns with its own name and returns its
// default; every library result passes through Audio_CheckResult; a wrapper
// whose library call leaves the out-value unwritten returns its default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/ZqrAL.h"

class AudioBusStruct;
class AudioEffectStruct;
class ZqrObjectBase;

// True at load; the options chunk sets it to the inverse of option bit 33,
// audio_throw_on_error later.
extern bool Audio_ThrowOnError;

// "-noaudio" was given: nothing of the library starts for the whole run.
bool Audio_IsDisabled();
bool Audio_IsInitialised();

void Audio_Init();
void Audio_Quit();
// Logs or raises a library result; returns it unchanged.
int32_t Audio_CheckResult(int32_t code);
// The guard every wrapper opens with: false (after the warning naming
// `wrapper` when the library is not started) when the call must not go on.
bool Audio_Guard(const char* wrapper);

// ---- sounds and voices ----------------------------------------------------------
// Plays a request; the voice id, or -1. A streamed sound's file is checked
// once, and a missing one raises a script error.
int32_t Audio_SoundPlay(const SoundPlayParams& params);
void Audio_SoundStop(int32_t id);
void Audio_SoundStopAll(int32_t flag);
void Audio_SoundPause(int32_t id);
void Audio_SoundResume(int32_t id);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
bool Audio_SoundExists(int32_t id);
float Audio_SoundGetDuration(int32_t id);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundSetGain(int32_t id, double gain, double milliseconds);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetPitch(int32_t id, double pitch);
float Audio_SoundGetPlaybackPosition(int32_t id);
void Audio_SoundSetPlaybackPosition(int32_t id, double seconds);
uint32_t Audio_SoundGetListenerMask(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
std::string Audio_SoundGetName(int32_t id);
int32_t Audio_SoundGetType(int32_t id);
int32_t Audio_SoundGetGroupId(int32_t id);
int32_t Audio_SoundGetIdFromVoice(int32_t id);
// Appends the sound ids; the list is left unchanged when the call fails.
void Audio_SoundList(std::vector<int32_t>* ids);
int32_t Audio_Find(const char* name);
double Audio_LoopGetStart(int32_t id);
double Audio_LoopGetEnd(int32_t id);
bool Audio_LoopGetState(int32_t id);
void Audio_LoopSetStart(int32_t id, double seconds);
void Audio_LoopSetEnd(int32_t id, double seconds);
void Audio_LoopSetState(int32_t id, bool loop);

// ---- emitters ----------------------------------------------------------------------
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t id);
bool Audio_EmitterExists(int32_t id);
float Audio_EmitterGetGain(int32_t id);
void Audio_EmitterSetGain(int32_t id, double gain);
float Audio_EmitterGetPitch(int32_t id);
void Audio_EmitterSetPitch(int32_t id, double pitch);
// (0, 0, 0) by default.
void Audio_EmitterGetPosition(int32_t id, float out[3]);
void Audio_EmitterGetVelocity(int32_t id, float out[3]);
void Audio_EmitterSetPosition(int32_t id, double x, double y, double z);
void Audio_EmitterSetVelocity(int32_t id, double x, double y, double z);
void Audio_EmitterSetFalloff(int32_t id, double reference, double maximum, double factor);
uint32_t Audio_EmitterGetListenerMask(int32_t id);
void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask);
AudioBusStruct* Audio_EmitterGetBus(int32_t id);
void Audio_EmitterSetBus(int32_t id, const AudioBusStruct* bus);

// ---- listeners ---------------------------------------------------------------------
int32_t Audio_ListenerGetCount();
// Index of a new ds_map, or -1.
int32_t Audio_ListenerGetInfo(int32_t index);
int32_t Audio_ListenerGetData(int32_t index);
float Audio_ListenerGetGain(int32_t index);
void Audio_ListenerSetGain(int32_t index, double gain);
uint32_t Audio_ListenerGetGlobalMask();
void Audio_ListenerSetGlobalMask(uint32_t mask);
void Audio_ListenerSetPosition(int32_t index, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t index, double x, double y, double z);
void Audio_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ);

// ---- buses and effects ---------------------------------------------------------------
// A new bus and its struct, or null.
AudioBusStruct* Audio_BusCreate();
// The library bus goes unless it is the main bus; the struct always leaves
// the bus map.
void Audio_BusDestroy(int32_t bus);
double Audio_BusGetParameter(int32_t bus, int32_t parameter);
void Audio_BusSetParameter(int32_t bus, int32_t parameter, double value);
// The ids of the bus's emitters in use.
std::vector<int32_t> Audio_BusGetEmitterIds(int32_t bus);
void Audio_BusClearEmitters(int32_t bus);
// A tracked effect struct of type 0 to 11 (parameters from a struct, or
// none), or null.
AudioEffectStruct* Audio_EffectStructCreate(int32_t type, ZqrObjectBase* parameters);

// ---- the engine -----------------------------------------------------------------------
double Audio_DbToLin(double decibels);
double Audio_LinToDb(double linear);
void Audio_EngineSetNumVoices(int32_t count);
void Audio_EngineSetFalloffModel(int32_t model);
bool Audio_EngineIsAvailable();
// Sets the debug-overlay flag word to exactly 0x40000010, or 0.
void Audio_EngineDebug(bool on);
// One record per renderer source; empty when there are none or a call fails.
std::vector<ZqrALSourceDebugInfo> Audio_EngineGetDebugInfo();
// The number of emitters in use; the highest live index (-1: none) and the
// table size through the outs.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* tableSize);
// The output rate, 48,000 when the library cannot tell.
int32_t Audio_EngineGetSampleRate();

// ---- audio groups -------------------------------------------------------------------------
bool Audio_GroupLoad(int32_t group);
bool Audio_GroupUnload(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
std::string Audio_GroupGetName(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, double gain, double milliseconds);
void Audio_GroupStopAll(int32_t group);
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);
// Puts a copy of a group file's bytes at the head of the pending list.
void Audio_GroupQueueFile(int32_t group, const char* fileName, const uint8_t* data, uint32_t size);
// Hands every read group file to the library (or refuses it).
void Audio_GroupProcessFiles();
// Group files read but not yet handed over (for tests).
int32_t Audio_GroupPendingFiles();

// ---- audio input ------------------------------------------------------------------------------
int32_t Audio_InputGetCount();
// The recorder's name, or "" when the call fails (then false).
bool Audio_InputGetName(int32_t index, std::string* name);
int32_t Audio_InputStart(int32_t index);
int32_t Audio_InputStop(int32_t channel);

// ---- buffer sounds, play queues and streams -------------------------------------------------
// Checks the script buffer (raising the named built-in's errors) and raises
// its use count while the sound exists; -1 on failure.
int32_t Audio_BufferSoundCreate(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
bool Audio_BufferSoundFree(int32_t sound);
int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels);
// Queues a range of a script buffer, raising its use count; the queue's
// voice id, or -1.
int32_t Audio_QueueBuffer(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
bool Audio_QueueFree(int32_t queue);
int32_t Audio_QueueGetNumBuffers(int32_t queue);
int32_t Audio_StreamCreate(const char* path);
int32_t Audio_StreamFree(int32_t id);
// Shutdown: forgets which streamed files were found.
void Audio_ForgetVerifiedStreams();

// ---- sync groups -----------------------------------------------------------------------------------
int32_t Audio_SyncGroupCreate(bool loop);
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound);
void Audio_SyncGroupFree(int32_t group);
void Audio_SyncGroupPlay(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
void Audio_SyncGroupStop(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);
float Audio_SyncGroupGetPlaybackPosition(int32_t group);

// ---- ticks and events ------------------------------------------------------------------------------
// Once per frame: the library tick, then every finished result as an
// asynchronous event. On the headless backend the manual output renders
// the frame's share of samples here.
void Audio_Tick();
// After each event group.
void Audio_SubTick();
// Events 74 for every finished or freed queue buffer, releasing the
// buffers' uses.
void Audio_GenerateQueueEvents();
// Event 75: "available" or "unavailable".
void Audio_SendSystemStatusEvent();

// ---- data-file chunks ----------------------------------------------------------------------------
// Each returns false at once with audio disabled; a bad record is refused
// naming the chunk and the record.
bool SOND_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
bool AUDO_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
bool AGRP_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
