// The miscellaneous built-ins that belong to no other group: events and
// alarms from scripts, debug output and the overlay switches, the
// debug_event commands, the collector's controls and statistics, the game
// speed and the queries on extension packages (also offered to native
// libraries as plain C functions).
// Invariants: script text handed to a console is always an argument of "%s",
// never a format; what later subsystems own (events, the debugger link,
// resource tables, extensions) is reached only through Misc_Hooks, whose
// empty entries do nothing and answer "none"; every debug switch lives here
// in one place that the interpreter, the consoles and the overlay read.
#pragma once

#include <cstdint>

#include "engine/value/ClockUtil.h"
#include "engine/value/ObjectBase.h"

// ---- consoles ------------------------------------------------------------------

// The output console (show_debug_message) and the debug console (engine
// diagnostics). Start-up may replace them (the "-output" and
// "-debugoutput" files); by default they write to the platform's output and
// debug streams.
extern tagIConsole* OutputConsole;
extern tagIConsole* DebugConsole;
// The platform-backed consoles behind the defaults.
tagIConsole* Console_PlatformOutput();
tagIConsole* Console_PlatformDebug();

// ---- debug switches ----------------------------------------------------------------

// The overlay flag word: bit 30 shows the overlay, each tool window owns
// one other bit, bit 7 draws the texture-group text on the screen. The
// collapsed-flags word has the same layout (a set bit: that window is
// collapsed); bit 30 is never a window bit there.
constexpr uint32_t DEBUG_OVERLAY_SHOWN = 1u << 30;
constexpr uint32_t DEBUG_WINDOW_FPS = 0x2;
constexpr uint32_t DEBUG_WINDOW_LOG = 0x4;
constexpr uint32_t DEBUG_WINDOW_AUDIO = 0x10;
constexpr uint32_t DEBUG_TEXTUREGROUP_TEXT = 0x80;
constexpr uint32_t DEBUG_WINDOW_DEBUGVIEW = 0x100;
constexpr uint32_t DEBUG_WINDOW_MEMORY = 0x200;
constexpr uint32_t DEBUG_WINDOW_TEXTURE = 0x400;
constexpr uint32_t DEBUG_WINDOW_FLEXPANEL = 0x1000;
constexpr uint32_t DEBUG_WINDOW_BITS = ~DEBUG_OVERLAY_SHOWN;

struct DebugOverlayState {
  uint32_t flags;        // the overlay flag word
  uint32_t openWindows;  // the collapsed-flags word
  float scale;           // 0.5 to 4
  float alpha;           // window background, 0 to 1
};
extern DebugOverlayState Debug_Overlay;

// "VMBadRefsIgnore" / "VMBadRefsCrash": the interpreter gives undefined for a
// variable it cannot resolve instead of raising (off at start).
extern bool VM_BadRefsIgnore;
// "OutputDebugOn" / "OutputDebugOff": consoles also send their text to the
// system debugger output (off at start; "-outputdebugstring" sets it).
extern bool Console_SystemDebugOutput;
// "BreakOnError": the error dialog's break-on-error switch (stays set).
extern bool ErrorDialog_BreakOnError;

// ---- services of later subsystems -----------------------------------------------------

// Resource families whose owners report their table sizes to "ResourceCounts".
enum class ResourceFamily : int32_t {
  Lists,
  Maps,
  Queues,
  Grids,
  Priorities,
  Stacks,
  MotionGrids,
  Buffers,
  Surfaces,
  AudioEmitters,
  ParticleSystems,
  ParticleEmitters,
  ParticleTypes,
  TimeSources,
  Sprites,
  Paths,
  Fonts,
  Rooms,
  Timelines,
  Count
};
struct ResourceCounts {
  int32_t count;      // live entries
  int32_t maxIndex;   // highest live index, -1 when none
  int32_t allocated;  // allocated table size
};

struct MiscBuiltinHooks {
  // The flex-panel group registers itself first in the group's list.
  void (*registerFlexPanelGroup)();
  // Events: runs that event of self's object on self (guarded against
  // recursion), or the given object's handler on self.
  void (*performEventGuarded)(CInstance* self, CInstance* other, int32_t type, int32_t number);
  void (*performEvent)(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
  // The running event as PerformEvent saved it; false outside events.
  bool (*runningEvent)(int32_t* objectIndex, int32_t* type, int32_t* number);
  bool (*objectExists)(int32_t objectIndex);
  int32_t (*objectParent)(int32_t objectIndex);  // -1 when none
  // Queues the map as async_load for that asynchronous event next frame.
  void (*asyncQueueEvent)(int32_t eventNumber, int32_t dsMap);
  // The debugger link: queues a line for an attached debugger.
  void (*debugLogCapture)(int32_t type, const char* text);
  // Table sizes of a family; false leaves the defaults (0, -1, 0).
  bool (*resourceCounts)(ResourceFamily family, ResourceCounts* out);
  // The process's private bytes; empty: read from the system, -1 on failure.
  int64_t (*processPrivateBytes)();
  // Extension packages: the package of a name (-1 unknown), its version
  // text, its options in order, and an option's value (out uninitialised;
  // undefined for an unknown package or option).
  int32_t (*extensionFind)(const char* name);
  const char* (*extensionVersion)(int32_t package);
  int32_t (*extensionOptionCount)(int32_t package);
  const char* (*extensionOptionName)(int32_t package, int32_t option);
  void (*extensionOptionValue)(int32_t package, const char* option, RValue* out);
};
extern MiscBuiltinHooks Misc_Hooks;

// ---- engine functions -----------------------------------------------------------------

// show_debug_message's print: the text of a value to the output console
// (in 1,023-byte pieces beyond 1,024 bytes), then to the debugger log.
void Debug_PrintValue(const RValue* value);
// What compiled object events call in place of event_inherited.
void event_inherited_direct(CInstance* self, CInstance* other);

// The extension queries for native libraries.
const char* Extension_GetVersionText(const char* package);
void Extension_GetOptionByName(RValue* result, const char* package, const char* option);
double Extension_GetOptionReal(const char* package, const char* option);
const char* Extension_GetOptionText(const char* package, const char* option);

// The two shared stubs for services of other platforms: they ignore their
// arguments and answer the real -1 and the real 0.
void Builtin_StubMinusOne(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Builtin_StubZero(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---- built-ins (the common signature) ----------------------------------------------------

#define MISC_BUILTIN(name) void F_##name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
MISC_BUILTIN(EventInherited);
MISC_BUILTIN(EventPerform);
MISC_BUILTIN(EventPerformAsync);
MISC_BUILTIN(EventUser);
MISC_BUILTIN(EventPerformObject);
MISC_BUILTIN(ShowDebugMessage);
MISC_BUILTIN(ShowDebugMessageExt);
MISC_BUILTIN(ShowDebugOverlay);
MISC_BUILTIN(IsDebugOverlayOpen);
MISC_BUILTIN(ShowDebugLog);
MISC_BUILTIN(DebugEvent);
MISC_BUILTIN(AlarmSet);
MISC_BUILTIN(AlarmGet);
MISC_BUILTIN(GcCollect);
MISC_BUILTIN(GcEnable);
MISC_BUILTIN(GcIsEnabled);
MISC_BUILTIN(GcGetStats);
MISC_BUILTIN(GcTargetFrameTime);
MISC_BUILTIN(GcGetTargetFrameTime);
MISC_BUILTIN(GameSetSpeed);
MISC_BUILTIN(GameGetSpeed);
MISC_BUILTIN(ExtensionExists);
MISC_BUILTIN(ExtensionGetVersion);
MISC_BUILTIN(ExtensionGetOptions);
MISC_BUILTIN(ExtensionGetOptionCount);
MISC_BUILTIN(ExtensionGetOptionNames);
MISC_BUILTIN(ExtensionGetOptionValue);
#undef MISC_BUILTIN
