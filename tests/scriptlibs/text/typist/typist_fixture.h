// Typists over elements in a fresh library world, in whole headless
// frames on the virtual clock: start-up hangs the library's tick on a time
// source, the frame's update phase runs it (the library frame counter
// moves), and the frame's draw phase runs the test's draws; delta_time and
// current_time are the frame loop's own. Audio and the shader uniform setters are stand-ins
// that record what the typist asks of them: sound instances count from
// 400001, a sound lasts `g_soundLength` seconds, instances play until the
// test stops them.
// Invariant: every built-in swapped here is put back by the base fixture.
#pragma once

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/TimeSource.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"
#include "scriptlibs/text/typist/TypistRecord.h"
#include "scriptlibs/text/typist/TypistServices.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace typist_fixture {

// A sound started by the typist or an in-text sound tag.
struct Played {
  double sound;
  double priority;
  double instance;
};
inline std::vector<Played> g_played;
inline std::vector<std::pair<double, double>> g_pitches, g_gains;  // instance, value
inline std::set<double> g_stopped;
inline double g_soundLength = 0;
inline double g_trackPosition = 0;
inline bool g_audioPaused = false;

// One uniform write: the shader, the uniform's name and its values.
struct Uniform {
  int32_t shader;
  std::string name;
  std::vector<double> values;
};
inline std::vector<Uniform> g_uniforms;
inline std::vector<std::string> g_uniformNames;

// The draw phase of every frame.
inline std::function<void()> g_draw;

inline double Arg(RValue* args, int32_t i) { return RValue_GetReal(&args[i]); }

inline void PlaySound(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double instance = 400001 + double(g_played.size());
  g_played.push_back({Arg(args, 0), Arg(args, 1), instance});
  RValue_SetReal(result, instance);
}
inline void IsPlaying(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double id = Arg(args, 0);
  RValue_SetBool(result, id >= 400001 && id < 400001 + double(g_played.size()) && g_stopped.count(id) == 0);
}
inline void IsPaused(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetBool(result, g_audioPaused);
}
inline void TrackPosition(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, g_trackPosition);
}
inline void SoundLength(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, g_soundLength);
}
inline void SoundPitch(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  g_pitches.push_back({Arg(args, 0), Arg(args, 1)});
}
inline void SoundGain(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  g_gains.push_back({Arg(args, 0), Arg(args, 1)});
}
inline void AudioExists(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, true); }

// A handle is shader * 1000 + the name's place in g_uniformNames.
inline void GetUniform(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string name = RValue_StringText(&args[1]);
  auto at = std::find(g_uniformNames.begin(), g_uniformNames.end(), name);
  if (at == g_uniformNames.end()) at = g_uniformNames.insert(at, name);
  RValue_SetReal(result, Arg(args, 0) * 1000 + double(at - g_uniformNames.begin()));
}
inline void RecordUniform(int32_t argc, RValue* args, bool array) {
  const int32_t handle = int32_t(Arg(args, 0));
  Uniform u{handle / 1000, g_uniformNames[size_t(handle % 1000)], {}};
  if (array) {
    const CValue a(args[1]);
    for (int32_t i = 0; i < a.Length(); ++i) u.values.push_back(a[i].Real());
  } else {
    for (int32_t i = 1; i < argc; ++i) u.values.push_back(Arg(args, i));
  }
  g_uniforms.push_back(u);
}
inline void SetUniformF(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RecordUniform(argc, args, false);
}
inline void SetUniformArray(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RecordUniform(argc, args, true);
}
inline void Nothing(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

inline RValue* NoSubmit(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// What the game's functions received, each call's arguments with self
// first and other second.
inline std::vector<std::vector<CValue>> g_calls;
inline RValue* Recorder(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  std::vector<CValue> call = {CValue::Object(Script_Object(self)), CValue::Object(Script_Object(other))};
  for (int32_t i = 0; i < argc; ++i) call.push_back(CValue(*args[i]));
  g_calls.push_back(call);
  return result;
}

}  // namespace typist_fixture

class TypistTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    using namespace typist_fixture;
    TextLibHooks& h = TextLib_Hooks;
    for (ScriptFunction* entry :
         {&h.fontDirectory, &h.generatorState, &h.glyphDataInitialize, &h.fontDataMap, &h.bufferA, &h.bufferB,
          &h.animProperties, &h.effectsMapsInitialize, &h.krutidevLookup, &h.krutidevMatraLookup, &h.animReset,
          &h.fontAddAllFromProject, &h.fontData, &h.assetIsKrutidev, &h.glyphData})
      if (*entry == nullptr) *entry = &NoOpScript;
    TextLib_Register();  // fills the tick's entry with the tick
    Swap("audio_play_sound", &PlaySound);
    Swap("audio_is_playing", &IsPlaying);
    Swap("audio_is_paused", &IsPaused);
    Swap("audio_sound_get_track_position", &TrackPosition);
    Swap("audio_sound_length", &SoundLength);
    Swap("audio_sound_pitch", &SoundPitch);
    Swap("audio_sound_gain", &SoundGain);
    Swap("audio_exists", &AudioExists);
    Swap("shader_get_uniform", &GetUniform);
    Swap("shader_set_uniform_f", &SetUniformF);
    Swap("shader_set_uniform_i", &SetUniformF);
    Swap("shader_set_uniform_f_array", &SetUniformArray);
    Swap("shader_set", &Nothing);
    Swap("shader_reset", &Nothing);
    g_played.clear();
    g_pitches.clear();
    g_gains.clear();
    g_stopped.clear();
    g_soundLength = 0;
    g_trackPosition = 0;
    g_audioPaused = false;
    g_uniforms.clear();
    g_calls.clear();
    g_draw = nullptr;
    savedRun_ = Run_Hooks;
    Run_Hooks = RunHooks{};
    Run_Hooks.timeSources = [] { Dispatch_TimeSources(Frame_Timing.stepTime); };
    Run_Hooks.drawRoom = [] {
      if (g_draw) g_draw();
    };
    Fps(60);
    Display_Timing.vsyncAbandoned = true;
    Run(qxl_Script___quill_initialize);
    Frame_ResetTiming();
    Frame_QuitAfter = 0;
    log_.Clear();
  }
  void TearDown() override {
    typist_fixture::g_draw = nullptr;
    typist_fixture::g_calls.clear();
    Run_Hooks = savedRun_;
    Frame_QuitAfter = 0;
    Display_Timing = DisplayTimingSettings();
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Frame_Timing = FrameTiming();
    Window_ProcessMessages();
    Runner_Running = false;
    Runner_QuitSeen = false;
    ElementTest::TearDown();
  }

  // One whole frame: the tick in its update phase, then the draws.
  static void Frame() {
    Runner_Running = true;
    MainLoop_RunFrame();
    Window_ProcessMessages();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Time passing between frames (a sleep advances the virtual clock exactly).
  void Advance(int64_t micros) { clock_.SleepMicros(micros); }
  static void Fps(double fps) { GameClock_SetFPS(GameClock_Main(), fps); }
  // current_time as the scripts read it, and the last frame's delta_time.
  static double Now() { return double(Timing_Microseconds() / 1000); }
  static double Delta() { return double(Frame_Timing.stepTime); }

  static CValue Typist(const CValue& perLine = CValue()) { return Run(qxl_Script_quill_typist, {perLine}); }
  // An element with its model built; drawing it only sets the uniforms.
  CValue Element(const char* text) const {
    const CValue element = Keep(Quill(text));
    const CValue model = Call(element, "__get_model", {CValue(true)});
    if (model.Obj() == nullptr) return element;  // an empty text has none
    Set(model, "__uses_standard_font", true);
    Set(model, "__uses_msdf_font", false);
    Set(model, "__submit", CValue::Method(&typist_fixture::NoSubmit, nullptr));
    return element;
  }
  // The length of the element's first page, as the typist counts it.
  static double Size(const CValue& element) {
    const CValue pages = Call(Call(element, "__get_model", {CValue(true)}), "__get_page_array");
    return Get(pages[0], "__character_count").Real();
  }
  static void Update(const CValue& element, const CValue& typist) { Call(element, "pre_update_typist", {typist}); }
  // The typist's head and tail of its current window.
  static double Head(const CValue& typist) {
    return Get(typist, "__window_array")[Get(typist, "__window_index").Int()].Real();
  }
  static double Tail(const CValue& typist) {
    return Get(typist, "__window_array")[Get(typist, "__window_index").Int() + 1].Real();
  }
  static std::vector<double> Windows(const CValue& typist) {
    std::vector<double> w;
    const CValue array = Get(typist, "__window_array");
    for (int32_t i = 0; i < array.Length(); ++i) w.push_back(array[i].Real());
    return w;
  }
  static double Num(const CValue& typist, const char* field) { return Get(typist, field).Real(); }
  static CValue Recorder() { return CValue::Method(&typist_fixture::Recorder, nullptr); }
  static CValue Event(const char* name, const CValue& data = CValue()) {
    return CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_event.id), CValue(name), data});
  }
  static CValue Strings(std::initializer_list<const char*> items) {
    CValue array = CallBuiltin("array_create", {CValue(0)});
    for (const char* item : items) CallBuiltin("array_push", {array, CValue(item)});
    return array;
  }

  RunHooks savedRun_{};
  CVirtualClock clock_{1000000};
  CClockOverride override_{&clock_};
};
