// Start-up, shutdown, the guard and the result check, and the wrappers that
// only forward one library call. Every wrapper is one line through
// AudioCall (or AudioCallNoResult): the guard, the out-value preset to the
// wrapper's default and the result check are that one code path, so no
// wrapper can forget any of them.
#include "engine/audio/interface/AudioInterface.h"

#include <cmath>
#include <limits>

#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/AudioInput.h"
#include "engine/audio/interface/AudioHostEngine.h"
#include "engine/audio/interface/AudioStructs.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

// Read by Audio_CheckResult alone in this unit. While true, a wrong id or value becomes a script
// error; while false, the same failure is only printed and the wrapper returns normally.
bool Audio_ThrowOnError = true;

namespace {

// Set by Audio_Init and cleared by Audio_Quit. It records that start-up has run, not that the
// library reported success.
bool g_audioInitialised = false;

// The call through the guard with the out-value preset: what every wrapper
// with a result is.
template <class Out, class Call>
Out AudioCall(const char* wrapper, Out fallback, Call call) {
  // Out is deduced from the fallback, so its literal must have exactly the type the library
  // writes: 0u for a uint32_t mask, 1.0f for a float pitch. A plain 1 there would make the
  // lambda's pointer type mismatch and fail to compile.
  if (!Audio_Guard(wrapper)) return fallback;
  // The code from the check is dropped, so a caller cannot tell a failure from a real value equal
  // to the fallback. Audio_SoundGetPitch, for example, gives 1.0 for a normal sound and also when
  // the guard refuses.
  Out out = fallback;
  Audio_CheckResult(call(&out));
  return out;
}

// The call is passed as a lambda so that it runs only after the guard has agreed; a plain argument
// would already have entered the library.
template <class Call>
void AudioCallNoResult(const char* wrapper, Call call) {
  if (!Audio_Guard(wrapper)) return;
  Audio_CheckResult(call());
}

// Pops one block at a time until the library answers anything but kAudioOk. It uses neither the
// guard nor the result check, because Audio_Quit calls it after clearing the initialised flag,
// when the guard would refuse.
void ReleaseReturnedGroupBlocks() {
  void* block = nullptr;
  while (ZqrAL_GroupPopUnloadedData(&block) == kAudioOk) MemoryManager_Release(block);
}

}  // namespace

bool Audio_IsDisabled() { return CommandLine_Options.noAudio; }
bool Audio_IsInitialised() { return g_audioInitialised; }

// Gives the two refusals different voices: audio switched off on the command line is a normal
// state and stays silent, while a call before Audio_Init or after Audio_Quit prints the wrapper's
// name.
bool Audio_Guard(const char* wrapper) {
  if (Audio_IsDisabled()) return false;
  if (!g_audioInitialised) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Warning: Prevented call into an uninitialised zqral from %s\n",
                           wrapper);
    return false;
  }
  // A passing guard also works off the queued struct releases before the wrapper's own library
  // call. A refused one leaves them queued.
  AudioStructs_RunQueuedReleases();
  return true;
}

// Sorts the library's codes into silent, printed and raised, and returns the code unchanged so
// callers can compare it with kAudioOk in the same expression.
int32_t Audio_CheckResult(int32_t code) {
  switch (code) {
    case kAudioOk:
    // Silent, yet still different from kAudioOk: a loop that pops events while the result is
    // kAudioOk ends on this code without printing an error.
    case kAudioNothingPending:
      break;
    // These codes are printed even when Audio_ThrowOnError is true, so a script keeps running
    // through them.
    case kAudioFailed:
    case kAudioNotInitialised:
    case kAudioMissingArgument:
    case kAudioNoSuchInstance:
      Platform_ConsolePrintf(PlatformConsole::Output, "Error: %s", ZqrAL_GetLastErrorText());
      break;
    case kAudioInvalidOperation:
    case kAudioNotFound:
    case kAudioInvalidValue:
      if (Audio_ThrowOnError) {
        // The raise may leave by a throw, so code after a checked call cannot count on being
        // reached. The text goes through "%s" because a percent sign in it must not be read as a
        // format.
        Error_Raise("%s", ZqrAL_GetLastErrorText());
      } else {
        Platform_ConsolePrintf(PlatformConsole::Output, "Error: %s", ZqrAL_GetLastErrorText());
      }
      break;
    // A code this switch does not list has no dependable library text, so a fixed message is used.
    // It follows the same throw-or-print choice as a wrong value.
    default: {
      const char* text = "Unknown zqral error - please report this as a bug!\n";
      if (Audio_ThrowOnError) {
        Error_Raise("%s", text);
      } else {
        Platform_ConsolePrintf(PlatformConsole::Output, "Error: %s", text);
      }
      break;
    }
  }
  return code;
}

// Installs the five host function sets first and only then starts the library, so that its
// start-up already allocates, logs, locks and makes threads through the engine. With audio
// disabled nothing is installed and the initialised flag stays false.
void Audio_Init() {
  if (Audio_IsDisabled()) return;
  const ZqrALAllocatorFunctions allocator = AudioHost_EngineAllocator();
  const ZqrALFileFunctions files = AudioHost_EngineFiles();
  const ZqrALLogFunctions log = AudioHost_EngineLog();
  const ZqrALMutexFunctions mutex = AudioHost_EngineMutex();
  const ZqrALThreadFunctions threads = AudioHost_EngineThreads();
  Audio_CheckResult(ZqrAL_SetAllocatorFunctions(&allocator));
  Audio_CheckResult(ZqrAL_SetFilesystemFunctions(&files));
  Audio_CheckResult(ZqrAL_SetLoggingFunction(&log));
  Audio_CheckResult(ZqrAL_SetMutexFunctions(&mutex));
  Audio_CheckResult(ZqrAL_SetThreadFunctions(&threads));
  Audio_CheckResult(ZqrAL_Init());
  // Whatever the init said: later calls fail inside the library and say so.
  g_audioInitialised = true;
  // Comes after the flag is set, since any guarded wrapper used while making the main bus would
  // otherwise be refused.
  AudioBus_CreateMain();
}

// Shuts the library down first, then collects what it gives back. A second call stops at the guard
// with the uninitialised warning, because the flag is already false.
void Audio_Quit() {
  if (!Audio_Guard("Audio_Quit")) return;
  Audio_CheckResult(ZqrAL_Quit());
  g_audioInitialised = false;
  // Group files the library still held come back with its shutdown.
  ReleaseReturnedGroupBlocks();
  // Called directly because Audio_Guard, which normally runs it, returns early once the flag is
  // cleared. This picks up releases still queued after the shutdown, before the struct bookkeeping
  // is forgotten.
  AudioStructs_RunQueuedReleases();
  AudioStructs_Forget();
  Audio_ForgetVerifiedStreams();
}

// ---- sounds ---------------------------------------------------------------------

void Audio_SoundStop(int32_t id) {
  AudioCallNoResult("Audio_SoundStop", [&] { return ZqrAL_AudioStop(id); });
}
// The script side passes a number; any non-zero value counts as true.
void Audio_SoundStopAll(int32_t flag) {
  AudioCallNoResult("Audio_SoundStopAll", [&] { return ZqrAL_AudioStopAll(flag != 0); });
}
void Audio_SoundPause(int32_t id) {
  AudioCallNoResult("Audio_SoundPause", [&] { return ZqrAL_AudioPause(id); });
}
void Audio_SoundResume(int32_t id) {
  AudioCallNoResult("Audio_SoundResume", [&] { return ZqrAL_AudioResume(id); });
}
void Audio_SoundPauseAll() {
  AudioCallNoResult("Audio_SoundPauseAll", [] { return ZqrAL_AudioPauseAll(); });
}
void Audio_SoundResumeAll() {
  AudioCallNoResult("Audio_SoundResumeAll", [] { return ZqrAL_AudioResumeAll(); });
}
// False covers a refused or failed call as well, so it does not prove that the sound is paused or
// even exists. The paused and exists queries below share this default.
bool Audio_SoundIsPlaying(int32_t id) {
  return AudioCall("Audio_SoundIsPlaying", false, [&](bool* out) { return ZqrAL_AudioIsPlaying(id, out); });
}
bool Audio_SoundIsPaused(int32_t id) {
  return AudioCall("Audio_SoundIsPaused", false, [&](bool* out) { return ZqrAL_AudioIsPaused(id, out); });
}
bool Audio_SoundExists(int32_t id) {
  return AudioCall("Audio_SoundExists", false, [&](bool* out) { return ZqrAL_AudioExists(id, out); });
}
// The fallback is -1 rather than 0, so a sound that could not be asked is not mistaken for one of
// zero length.
float Audio_SoundGetDuration(int32_t id) {
  return AudioCall("Audio_SoundGetDuration", -1.0f, [&](float* out) { return ZqrAL_AudioGetDuration(id, out); });
}
float Audio_SoundGetGain(int32_t id) {
  return AudioCall("Audio_SoundGetGain", 0.0f, [&](float* out) { return ZqrAL_AudioGetGain(id, out); });
}
void Audio_SoundSetGain(int32_t id, double gain, double milliseconds) {
  AudioCallNoResult("Audio_SoundSetGain", [&] { return ZqrAL_AudioSetGain(id, gain, milliseconds); });
}
// The fallback is 1, the neutral pitch factor, so a caller that multiplies by it changes nothing
// when the call fails. Gain falls back to 0 instead, which is silence.
float Audio_SoundGetPitch(int32_t id) {
  return AudioCall("Audio_SoundGetPitch", 1.0f, [&](float* out) { return ZqrAL_AudioGetPitch(id, out); });
}
void Audio_SoundSetPitch(int32_t id, double pitch) {
  AudioCallNoResult("Audio_SoundSetPitch", [&] { return ZqrAL_AudioSetPitch(id, pitch); });
}
float Audio_SoundGetPlaybackPosition(int32_t id) {
  return AudioCall("Audio_SoundGetPlaybackPosition", 0.0f,
                   [&](float* out) { return ZqrAL_AudioGetPlaybackPosition(id, out); });
}
void Audio_SoundSetPlaybackPosition(int32_t id, double seconds) {
  AudioCallNoResult("Audio_SoundSetPlaybackPosition", [&] { return ZqrAL_AudioSetPlaybackPosition(id, seconds); });
}
// The fallback has no bits set, so a failed call names no listener. The emitter getter below falls
// back to 1 instead.
uint32_t Audio_SoundGetListenerMask(int32_t id) {
  return AudioCall("Audio_SoundGetListenerMask", 0u,
                   [&](uint32_t* out) { return ZqrAL_AudioGetListenerMask(id, out); });
}
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask) {
  AudioCallNoResult("Audio_SoundSetListenerMask", [&] { return ZqrAL_AudioSetListenerMask(id, mask); });
}
// An empty string stands for three cases here: the guard refused, the call failed without writing
// a name, or the name really is empty. All three come out as "<undefined>", so the caller never
// gets an empty name.
std::string Audio_SoundGetName(int32_t id) {
  std::string name =
      AudioCall("Audio_SoundGetName", std::string(), [&](std::string* out) { return ZqrAL_AudioGetName(id, out); });
  return name.empty() ? "<undefined>" : name;
}
int32_t Audio_SoundGetType(int32_t id) {
  return AudioCall("Audio_SoundGetType", -1, [&](int32_t* out) { return ZqrAL_AudioGetType(id, out); });
}
int32_t Audio_SoundGetGroupId(int32_t id) {
  return AudioCall("Audio_SoundGetGroupId", -1, [&](int32_t* out) { return ZqrAL_AudioGetGroupId(id, out); });
}
int32_t Audio_SoundGetIdFromVoice(int32_t id) {
  return AudioCall("Audio_SoundGetIdFromVoice", -1,
                   [&](int32_t* out) { return ZqrAL_AudioGetIdFromVoice(id, out); });
}
// Appends to the caller's list and keeps what it already holds. The library fills a local vector
// first, so a refused or failed call leaves the caller's list as it was.
void Audio_SoundList(std::vector<int32_t>* ids) {
  if (!Audio_Guard("Audio_SoundList")) return;
  std::vector<int32_t> listed;
  if (Audio_CheckResult(ZqrAL_AudioList(&listed)) != kAudioOk) return;
  ids->insert(ids->end(), listed.begin(), listed.end());
}
// Only -1 means no asset; index 0 is a valid result, so callers must test for a negative number
// and not for zero.
int32_t Audio_Find(const char* name) {
  return AudioCall("Audio_Find", -1, [&](int32_t* out) { return ZqrAL_AudioFind(name, out); });
}
double Audio_LoopGetStart(int32_t id) {
  return AudioCall("Audio_LoopGetStart", 0.0, [&](double* out) { return ZqrAL_AudioGetLoopStart(id, out); });
}
double Audio_LoopGetEnd(int32_t id) {
  return AudioCall("Audio_LoopGetEnd", 0.0, [&](double* out) { return ZqrAL_AudioGetLoopEnd(id, out); });
}
bool Audio_LoopGetState(int32_t id) {
  return AudioCall("Audio_LoopGetState", false, [&](bool* out) { return ZqrAL_AudioGetLoopState(id, out); });
}
void Audio_LoopSetStart(int32_t id, double seconds) {
  AudioCallNoResult("Audio_LoopSetStart", [&] { return ZqrAL_AudioSetLoopStart(id, seconds); });
}
void Audio_LoopSetEnd(int32_t id, double seconds) {
  AudioCallNoResult("Audio_LoopSetEnd", [&] { return ZqrAL_AudioSetLoopEnd(id, seconds); });
}
void Audio_LoopSetState(int32_t id, bool loop) {
  AudioCallNoResult("Audio_LoopSetState", [&] { return ZqrAL_AudioSetLoopState(id, loop); });
}

// ---- emitters ----------------------------------------------------------------------

int32_t Audio_EmitterCreate() {
  return AudioCall("Audio_EmitterCreate", -1, [](int32_t* out) { return ZqrAL_EmitterCreate(out); });
}
void Audio_EmitterFree(int32_t id) {
  AudioCallNoResult("Audio_EmitterFree", [&] { return ZqrAL_EmitterFree(id); });
}
bool Audio_EmitterExists(int32_t id) {
  return AudioCall("Audio_EmitterExists", false, [&](bool* out) { return ZqrAL_EmitterExists(id, out); });
}
float Audio_EmitterGetGain(int32_t id) {
  return AudioCall("Audio_EmitterGetGain", 0.0f, [&](float* out) { return ZqrAL_EmitterGetGain(id, out); });
}
void Audio_EmitterSetGain(int32_t id, double gain) {
  AudioCallNoResult("Audio_EmitterSetGain", [&] { return ZqrAL_EmitterSetGain(id, gain); });
}
float Audio_EmitterGetPitch(int32_t id) {
  return AudioCall("Audio_EmitterGetPitch", 1.0f, [&](float* out) { return ZqrAL_EmitterGetPitch(id, out); });
}
void Audio_EmitterSetPitch(int32_t id, double pitch) {
  AudioCallNoResult("Audio_EmitterSetPitch", [&] { return ZqrAL_EmitterSetPitch(id, pitch); });
}
// Three separate out-values do not fit AudioCall, so the steps are written out. Zeroing comes
// before the guard, which means the caller's array holds defined numbers even when audio is off.
void Audio_EmitterGetPosition(int32_t id, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!Audio_Guard("Audio_EmitterGetPosition")) return;
  Audio_CheckResult(ZqrAL_EmitterGetPosition(id, &out[0], &out[1], &out[2]));
}
// Follows the position getter, including the zeroing before the guard; a refused call reads as an
// emitter at rest.
void Audio_EmitterGetVelocity(int32_t id, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!Audio_Guard("Audio_EmitterGetVelocity")) return;
  Audio_CheckResult(ZqrAL_EmitterGetVelocity(id, &out[0], &out[1], &out[2]));
}
void Audio_EmitterSetPosition(int32_t id, double x, double y, double z) {
  AudioCallNoResult("Audio_EmitterSetPosition", [&] { return ZqrAL_EmitterSetPosition(id, x, y, z); });
}
void Audio_EmitterSetVelocity(int32_t id, double x, double y, double z) {
  AudioCallNoResult("Audio_EmitterSetVelocity", [&] { return ZqrAL_EmitterSetVelocity(id, x, y, z); });
}
void Audio_EmitterSetFalloff(int32_t id, double reference, double maximum, double factor) {
  AudioCallNoResult("Audio_EmitterSetFalloff",
                    [&] { return ZqrAL_EmitterSetFalloff(id, reference, maximum, factor); });
}
// The fallback is 1, so only the lowest bit is set, unlike the 0 that the sound getter uses.
uint32_t Audio_EmitterGetListenerMask(int32_t id) {
  return AudioCall("Audio_EmitterGetListenerMask", 1u,
                   [&](uint32_t* out) { return ZqrAL_EmitterGetListenerMask(id, out); });
}
void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask) {
  AudioCallNoResult("Audio_EmitterSetListenerMask", [&] { return ZqrAL_EmitterSetListenerMask(id, mask); });
}
// The library knows buses by index, while scripts hold bus structs; the map turns one into the
// other. A negative index skips the lookup and gives null, whereas 0 is a real bus and is looked
// up.
AudioBusStruct* Audio_EmitterGetBus(int32_t id) {
  const int32_t bus = AudioCall("Audio_EmitterGetBus", -1, [&](int32_t* out) { return ZqrAL_EmitterGetBus(id, out); });
  return bus < 0 ? nullptr : AudioBusMap_Find(bus);
}
// A null struct sends the emitter to bus 0, the one bus that Audio_BusDestroy never destroys in
// the library, so the target is not missing.
void Audio_EmitterSetBus(int32_t id, const AudioBusStruct* bus) {
  AudioCallNoResult("Audio_EmitterSetBus", [&] { return ZqrAL_EmitterSetBus(id, bus ? bus->m_bus : 0); });
}

// ---- listeners ---------------------------------------------------------------------

int32_t Audio_ListenerGetCount() {
  return AudioCall("Audio_ListenerGetCount", 0, [](int32_t* out) { return ZqrAL_ListenerGetCount(out); });
}
// Returns the slot of a new ds map, or -1. The map is made only after the library call has
// succeeded, so a failure leaves no half-filled map behind. The 32-bit mask fits a double exactly.
int32_t Audio_ListenerGetInfo(int32_t index) {
  if (!Audio_Guard("Audio_ListenerGetInfo")) return -1;
  std::string name;
  uint32_t mask = 0;
  int32_t outIndex = -1;
  if (Audio_CheckResult(ZqrAL_ListenerGetInfo(index, &name, &mask, &outIndex)) != kAudioOk) return -1;
  const int32_t map = DsMap_AllocSlot(new CDS_Dictionary());
  DsMap_AddString(map, "name", name.c_str());
  DsMap_AddReal(map, "mask", double(mask));
  DsMap_AddReal(map, "index", double(outIndex));
  return map;
}
// Flattens four vectors of three floats into one map of twelve keys. As in the info getter, the
// map is created after the last step that can fail.
int32_t Audio_ListenerGetData(int32_t index) {
  if (!Audio_Guard("Audio_ListenerGetData")) return -1;
  ZqrALListenerData data{};
  if (Audio_CheckResult(ZqrAL_ListenerGetData(index, &data)) != kAudioOk) return -1;
  const int32_t map = DsMap_AllocSlot(new CDS_Dictionary());
  static const char* const kKeys[12] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                        "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
  // The rows must stand in the same order as the key groups above: position, velocity, look-at,
  // up. Swapping two rows would put right numbers under wrong names.
  const float* rows[4] = {data.position, data.velocity, data.at, data.up};
  // i / 3 picks the vector and i % 3 the component. For i = 7 that is rows[2][1], the second
  // number of data.at, stored under kKeys[7], "lookat_y".
  for (int32_t i = 0; i < 12; ++i) DsMap_AddReal(map, kKeys[i], double(rows[i / 3][i % 3]));
  return map;
}
float Audio_ListenerGetGain(int32_t index) {
  return AudioCall("Audio_ListenerGetGain", 0.0f, [&](float* out) { return ZqrAL_ListenerGetGain(index, out); });
}
void Audio_ListenerSetGain(int32_t index, double gain) {
  AudioCallNoResult("Audio_ListenerSetGain", [&] { return ZqrAL_ListenerSetGain(index, gain); });
}
uint32_t Audio_ListenerGetGlobalMask() {
  return AudioCall("Audio_ListenerGetGlobalMask", 0u, [](uint32_t* out) { return ZqrAL_ListenerGetGlobalMask(out); });
}
void Audio_ListenerSetGlobalMask(uint32_t mask) {
  AudioCallNoResult("Audio_ListenerSetGlobalMask", [&] { return ZqrAL_ListenerSetGlobalMask(mask); });
}
void Audio_ListenerSetPosition(int32_t index, double x, double y, double z) {
  AudioCallNoResult("Audio_ListenerSetPosition", [&] { return ZqrAL_ListenerSetPosition(index, x, y, z); });
}
void Audio_ListenerSetVelocity(int32_t index, double x, double y, double z) {
  AudioCallNoResult("Audio_ListenerSetVelocity", [&] { return ZqrAL_ListenerSetVelocity(index, x, y, z); });
}
void Audio_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ) {
  AudioCallNoResult("Audio_ListenerSetOrientation",
                    [&] { return ZqrAL_ListenerSetOrientation(index, atX, atY, atZ, upX, upY, upZ); });
}

// ---- buses -------------------------------------------------------------------------

AudioBusStruct* Audio_BusCreate() {
  const int32_t bus = AudioCall("Audio_BusCreate", -1, [](int32_t* out) { return ZqrAL_BusCreate(out); });
  return bus < 0 ? nullptr : AudioBusStruct_Create(bus);
}
// Bus 0 is never destroyed in the library, but its map entry is erased like the others. The erase
// also runs when the guard refuses, so an entry does not outlive a destroy request made after
// shutdown.
void Audio_BusDestroy(int32_t bus) {
  if (bus != 0) AudioCallNoResult("Audio_BusDestroy", [&] { return ZqrAL_BusDestroy(bus); });
  AudioBusMap_Erase(bus);
}
double Audio_BusGetParameter(int32_t bus, int32_t parameter) {
  return AudioCall("Audio_BusGetParameter", 0.0,
                   [&](double* out) { return ZqrAL_BusGetParameter(bus, parameter, out); });
}
void Audio_BusSetParameter(int32_t bus, int32_t parameter, double value) {
  AudioCallNoResult("Audio_BusSetParameter", [&] { return ZqrAL_BusSetParameter(bus, parameter, value); });
}
// Asks for the count first, so a bus without emitters returns an empty list without the second
// call. An empty result therefore means either no emitters or a failure.
std::vector<int32_t> Audio_BusGetEmitterIds(int32_t bus) {
  std::vector<int32_t> ids;
  if (!Audio_Guard("Audio_BusGetEmitterIds")) return ids;
  int32_t count = 0;
  if (Audio_CheckResult(ZqrAL_BusGetNumEmitters(bus, &count)) != kAudioOk || count <= 0) return ids;
  Audio_CheckResult(ZqrAL_BusGetEmitterIds(bus, &ids));
  return ids;
}
void Audio_BusClearEmitters(int32_t bus) {
  AudioCallNoResult("Audio_BusClearEmitters", [&] { return ZqrAL_BusClearEmitters(bus); });
}
// No library call is forwarded here; the guard only keeps effect structs from being made while
// audio is off or not started. Callers must expect null.
AudioEffectStruct* Audio_EffectStructCreate(int32_t type, ZqrObjectBase* parameters) {
  if (!Audio_Guard("Audio_EffectStructCreate")) return nullptr;
  return AudioEffectStruct_CreateTracked(type, parameters);
}

// ---- the engine -----------------------------------------------------------------------

double Audio_DbToLin(double decibels) {
  return AudioCall("Audio_DbToLin", 0.0, [&](double* out) { return ZqrAL_DbToLin(decibels, out); });
}
// The fallback is minus infinity, the decibel value of a linear gain of 0, since 20 * log10(0)
// tends there. It pairs with the 0.0 fallback of Audio_DbToLin: both mean silence.
double Audio_LinToDb(double linear) {
  return AudioCall("Audio_LinToDb", -std::numeric_limits<double>::infinity(),
                   [&](double* out) { return ZqrAL_LinToDb(linear, out); });
}
void Audio_EngineSetNumVoices(int32_t count) {
  AudioCallNoResult("Audio_EngineSetNumVoices", [&] { return ZqrAL_EngineSetNumVoices(count); });
}
void Audio_EngineSetFalloffModel(int32_t model) {
  AudioCallNoResult("Audio_EngineSetFalloffModel", [&] { return ZqrAL_EngineSetFalloffModel(model); });
}
// The library answers with an int32_t, so the fallback is the integer 0 and the comparison turns
// the result into a bool. Audio_SendSystemStatusEvent relies on this reading as unavailable when
// the guard refuses.
bool Audio_EngineIsAvailable() {
  return AudioCall("Audio_EngineIsAvailable", 0, [](int32_t* out) { return ZqrAL_EngineIsAvailable(out); }) != 0;
}
// Assigns the whole flag word, so other overlay windows that were on are switched off too, in both
// directions. It needs no library call and so has no guard.
void Audio_EngineDebug(bool on) { Debug_Overlay.flags = on ? DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_AUDIO : 0u; }
// The first call gives the number of records and the vector is sized to it, because the second
// call receives only a pointer and no room. A failed fill clears the vector, so callers never see
// default records as if they were real sources.
std::vector<ZqrALSourceDebugInfo> Audio_EngineGetDebugInfo() {
  std::vector<ZqrALSourceDebugInfo> records;
  const int32_t count = AudioCall("Audio_EngineGetDebugInfo", 0, [](int32_t* out) {
    return ZqrAL_EngineGetNumSources(out);
  });
  if (count <= 0) return records;
  records.resize(size_t(count));
  if (Audio_CheckResult(ZqrAL_EngineGetDebugInfo(records.data())) != kAudioOk) records.clear();
  return records;
}
// The two pointers are written before the guard, so a refused call leaves -1 for the highest id
// and 0 for the table size, which together describe an empty table. The emitters in use are the
// return value.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* tableSize) {
  *highest = -1;
  *tableSize = 0;
  int32_t inUse = 0;
  if (!Audio_Guard("Audio_EngineGetNumEmitters")) return 0;
  Audio_CheckResult(ZqrAL_EngineGetNumEmitters(highest, tableSize, &inUse));
  return inUse;
}
// Goes round both Audio_Guard and Audio_CheckResult, so it prints no warning, raises no script
// error and runs no queued releases. The tests short-circuit in order, so the library is not asked
// before start-up. On failure the literal is returned and not rate, which the call may have
// changed.
int32_t Audio_EngineGetSampleRate() {
  // Asked quietly: a library without an output still answers the usual rate.
  int32_t rate = 48000;
  if (Audio_IsDisabled() || !g_audioInitialised || ZqrAL_EngineGetSampleRate(&rate) != kAudioOk) return 48000;
  return rate;
}

// ---- groups -------------------------------------------------------------------------

bool Audio_GroupUnload(int32_t group) {
  if (!Audio_Guard("Audio_GroupUnload")) return false;
  return Audio_CheckResult(ZqrAL_GroupUnload(group)) == kAudioOk;
}
// Only the fully loaded state counts; a group still loading or unloading gives false. The fallback
// -1 is the same unknown state that Audio_GroupLoad starts from.
bool Audio_GroupIsLoaded(int32_t group) {
  return AudioCall("Audio_GroupIsLoaded", -1, [&](int32_t* out) { return ZqrAL_GroupGetState(group, out); }) ==
         kAudioGroupLoaded;
}
double Audio_GroupGetLoadProgress(int32_t group) {
  return AudioCall("Audio_GroupGetLoadProgress", 0.0,
                   [&](double* out) { return ZqrAL_GroupGetLoadProgress(group, out); });
}
// Here the text itself is the fallback, so it appears when the guard refuses or the call writes
// nothing. Unlike Audio_SoundGetName, a name that the library returns empty stays empty.
std::string Audio_GroupGetName(int32_t group) {
  return AudioCall("Audio_GroupGetName", std::string("<undefined>"),
                   [&](std::string* out) { return ZqrAL_GroupGetName(group, out); });
}
float Audio_GroupGetGain(int32_t group) {
  return AudioCall("Audio_GroupGetGain", 0.0f, [&](float* out) { return ZqrAL_GroupGetGain(group, out); });
}
void Audio_GroupSetGain(int32_t group, double gain, double milliseconds) {
  AudioCallNoResult("Audio_GroupSetGain", [&] { return ZqrAL_GroupSetGain(group, gain, milliseconds); });
}
void Audio_GroupStopAll(int32_t group) {
  AudioCallNoResult("Audio_GroupStopAll", [&] { return ZqrAL_GroupStopAll(group); });
}
// Works like Audio_BusGetEmitterIds: count first, then the ids, and an empty list for an empty
// group as well as for a failure.
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group) {
  std::vector<int32_t> ids;
  if (!Audio_Guard("Audio_GroupGetAssetIds")) return ids;
  int32_t count = 0;
  if (Audio_CheckResult(ZqrAL_GroupGetNumAssets(group, &count)) != kAudioOk || count <= 0) return ids;
  Audio_CheckResult(ZqrAL_GroupGetAssetIds(group, &ids));
  return ids;
}

// ---- audio input ----------------------------------------------------------------------

int32_t Audio_InputGetCount() {
  return AudioCall("Audio_InputGetCount", 0, [](int32_t* out) { return ZqrAL_InputGetCount(out); });
}
// The name is cleared before anything can fail, so a string reused across a loop of devices cannot
// carry the last device's name into a failed entry.
bool Audio_InputGetName(int32_t index, std::string* name) {
  name->clear();
  if (!Audio_Guard("Audio_InputGetInfo")) return false;
  return Audio_CheckResult(ZqrAL_InputGetName(index, name)) == kAudioOk;
}
// The result is the recording channel, which Audio_InputStop takes, and not the device index that
// was passed in. -1 means that nothing was started.
int32_t Audio_InputStart(int32_t index) {
  return AudioCall("Audio_InputStart", -1, [&](int32_t* out) { return ZqrAL_InputStart(index, out); });
}
// Reduces the library's codes to 0 for stopped and -1 for every other outcome, including a refusal
// by the guard.
int32_t Audio_InputStop(int32_t channel) {
  if (!Audio_Guard("Audio_InputStop")) return -1;
  return Audio_CheckResult(ZqrAL_InputStop(channel)) == kAudioOk ? 0 : -1;
}

// ---- sync groups ----------------------------------------------------------------------

int32_t Audio_SyncGroupCreate(bool loop) {
  return AudioCall("Audio_SyncGroupCreate", -1, [&](int32_t* out) { return ZqrAL_SyncGroupCreate(loop, out); });
}
// Returns the library's number for the added sound, or -1 when it was not added; the caller should
// keep this apart from the sound index it passed.
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound) {
  return AudioCall("Audio_SyncGroupAddSound", -1,
                   [&](int32_t* out) { return ZqrAL_SyncGroupAddSound(group, sound, out); });
}
void Audio_SyncGroupFree(int32_t group) {
  AudioCallNoResult("Audio_SyncGroupFree", [&] { return ZqrAL_SyncGroupFree(group); });
}
void Audio_SyncGroupPlay(int32_t group) {
  AudioCallNoResult("Audio_SyncGroupPlay", [&] { return ZqrAL_SyncGroupPlay(group); });
}
void Audio_SyncGroupPause(int32_t group) {
  AudioCallNoResult("Audio_SyncGroupPause", [&] { return ZqrAL_SyncGroupPause(group); });
}
void Audio_SyncGroupResume(int32_t group) {
  AudioCallNoResult("Audio_SyncGroupResume", [&] { return ZqrAL_SyncGroupResume(group); });
}
void Audio_SyncGroupStop(int32_t group) {
  AudioCallNoResult("Audio_SyncGroupStop", [&] { return ZqrAL_SyncGroupStop(group); });
}
// A refused or failed call answers false here and in the paused query below alike, so neither
// false implies that the other is true.
bool Audio_SyncGroupIsPlaying(int32_t group) {
  return AudioCall("Audio_SyncGroupIsPlaying", false,
                   [&](bool* out) { return ZqrAL_SyncGroupIsPlaying(group, out); });
}
bool Audio_SyncGroupIsPaused(int32_t group) {
  return AudioCall("Audio_SyncGroupIsPaused", false, [&](bool* out) { return ZqrAL_SyncGroupIsPaused(group, out); });
}
float Audio_SyncGroupGetPlaybackPosition(int32_t group) {
  return AudioCall("Audio_SyncGroupGetPlaybackPosition", 0.0f,
                   [&](float* out) { return ZqrAL_SyncGroupGetPlaybackPosition(group, out); });
}

// Runs only the library's own short step. It delivers no finished sounds, queue buffers, groups or
// recordings to scripts; those wait for the next Audio_Tick.
void Audio_SubTick() {
  AudioCallNoResult("Audio_SubTick", [] { return ZqrAL_SubTick(); });
}
