// The debug area's start-up: the overlay frame on the graphics frame's start
// and end, its input questions and typed characters, the screen-draw pair of
// the virtual keys and the texture-group text, fps_real, the recorder's bars
// and the profiler's hooks in the frame loop and in the instrumented areas,
// and the debugger link's hooks (log capture, the interpreter's debugging
// loop, dialogs, the error hand-off), which stay inert without a server;
// and the dialog GUI, drawing the system dialogs when a player sees the window.
#include "engine/debug/DebugRegister.h"

#include "engine/audio/interface/AudioInterface.h"
#include "engine/debug/DebugBuiltins.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/debug/DebugText.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/DebugViews.h"
#include "engine/debug/DialogGui.h"
#include "engine/debug/Profiler.h"
#include "engine/debug/ToolWindows.h"
#include "engine/debug/link/DebugLink.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/net/NetRegister.h"
#include "engine/object/Collision.h"
#include "engine/platform/Backend.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/VirtualKeys.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/VMContext.h"
#include "engine/sequence/Particle.h"
#include "engine/sequence/SequenceRegister.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/TextureGroupBuiltins.h"

namespace {

// The named scopes pass string literals: the last name's marker is kept so
// that a scope in a loop does not search the names again.
int32_t NamedMarker(const char* name) {
  static const char* lastName = nullptr;
  static int32_t lastMarker = -1;
  if (name != lastName) {
    lastMarker = Profiler_MarkerIndex(name);
    lastName = name;
  }
  return lastMarker;
}

void ProfileNamedBegin(const char* name) {
  if (!Profiler_Active) return;
  const int32_t marker = NamedMarker(name);
  if (marker >= 0) Profiler_Begin(kProfileMarker, marker);
}

void ProfileNamedEnd(const char* name) {
  if (Profiler_Active && NamedMarker(name) >= 0) Profiler_End();
}

void ProfileMarkerBegin(int32_t marker) {
  if (Profiler_Active) Profiler_Begin(kProfileMarker, marker);
}

void ProfileMarkerEnd() {
  if (Profiler_Active) Profiler_End();
}

void FillProfilerHooks() {
  RunHooks& run = Run_Hooks;
  run.profilerSetup = [](const char* file, int32_t seconds) { Profiler_Start(file, seconds); };
  run.profilerOverhead = [] { return Profiler_Active ? Profiler_PreviousOverhead : int64_t(0); };
  run.profilerFrameBegin = &Profiler_FrameBegin;
  run.profilerFrameEnd = &Profiler_FrameEnd;
  run.profilerMarkerBegin = &ProfileMarkerBegin;
  run.profilerMarkerEnd = &ProfileMarkerEnd;
  run.profilerStepBegin = [] {
    if (Profiler_Active) Profiler_StepBegin();
  };
  run.profilerStepEnd = [] {
    if (Profiler_Active) Profiler_StepEnd();
  };
  run.profilerShutdown = [] {
    Profiler_DumpAtExit();
    Profiler_Shutdown();
  };
  CodeExecution_Hooks.profileBegin = [](CCode* code) {
    if (Profiler_Active && code != nullptr) Profiler_Begin(kProfileCode, code->m_codeIndex);
  };
  CodeExecution_Hooks.profileEnd = [](CCode*) { ProfileMarkerEnd(); };
  // The interpreter's nodes: built-in calls (kind 0) and script calls (kind 1).
  VM_Hooks.profiling = [] { return Profiler_Active; };
  VM_Hooks.profileBegin = [](int32_t kind, int32_t index) {
    if (Profiler_Active) Profiler_Begin(kind == 0 ? kProfileBuiltin : kProfileCode, index);
  };
  VM_Hooks.profileEnd = &ProfileMarkerEnd;
  Particle_Hooks.profileBegin = &ProfileNamedBegin;
  Particle_Hooks.profileEnd = &ProfileNamedEnd;
  Collision_Hooks.profileBegin = &ProfileNamedBegin;
  Collision_Hooks.profileEnd = &ProfileNamedEnd;
  SpriteDraw_Hooks.profileBegin = &ProfileMarkerBegin;
  SpriteDraw_Hooks.profileEnd = [](int32_t) { ProfileMarkerEnd(); };
}

void FillToolWindowHooks() {
  DebugTool_Hooks.mixCaptures = &AudioWindow_MixCaptures;
  DebugTool_Hooks.voices = &Audio_EngineGetDebugInfo;
}

void FillOverlayHooks() {
  GR_Hooks.overlayInitTiming = &DebugOverlay_InitScreenText;
  GR_Hooks.overlayFrameStart = &DebugOverlay_BeginFrame;
  GR_Hooks.overlayFrameEnd = &DebugOverlay_EndFrame;
  GR_Hooks.overlayReleaseDeviceObjects = &DebugOverlayGfx_ReleaseDeviceObjects;
  InputEvent_Hooks.overlayWantsKeyboard = &DebugOverlay_WantsKeyboard;
  InputEvent_Hooks.overlayWantsMouse = &DebugOverlay_WantsMouse;
  IO_Hooks.overlayChar = &DebugOverlayPlatform_AddChar;
  VirtualKey_Hooks.overlayBegin = &DebugOverlay_BeginScreenDraw;
  VirtualKey_Hooks.overlayEnd = &DebugOverlay_EndScreenDraw;
  Run_Hooks.timingBegin = &DebugOverlay_TimingBegin;
  Run_Hooks.timingEnd = &DebugOverlay_TimingEnd;
  BuiltinVariable_Hooks.fpsReal = [] { return double(DebugOverlay_Timing.fpsReal); };
  TextureGroupHooks& tg = TextureGroup_Hooks;
  tg.debugFlags = [](uint32_t set, uint32_t clear) {
    Debug_Overlay.flags |= set;
    Debug_Overlay.flags &= ~clear;
  };
  tg.drawOutlinedText = [](float x, float y, uint32_t outline, uint32_t colour, const char* text) {
    DebugText_DrawOutlined(x, y, outline, colour, "%s", text);
  };
  tg.textWidth = [](const char* text) { return float(DebugText_Width(text, 0x7fffffff)); };
  tg.lineHeight = [] { return float(DebugText_LineHeight()); };
}

}  // namespace

void Debug_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Sprite_Register();
  Sequence_Register();
  Net_Register();
  DebugBuiltins_Install();
  FillOverlayHooks();
  FillToolWindowHooks();
  FillProfilerHooks();
  DebugViews_FillHooks();
  DebugLink_InstallHooks();
  // The dialogs are drawn by the GUI only where a player sees the window;
  // headless runs keep their scripted answers.
  DialogGui_FillFrameHooks();
  if (Platform_Backend() != PlatformBackend::Headless) DialogGui_Install();
}
