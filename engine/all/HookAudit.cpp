// The exception list of the hook audit and the runner's start-up check.
// Keep the list short: an entry belongs here only when leaving it empty is
// right for a real run (optional by design, a platform service that cannot
// exist here, or filled by the game), never because nobody wired it yet.
#include "engine/all/HookAudit.h"

#include "engine/platform/Console.h"

namespace {

// Decides which hook entries may stay empty and turns the rest into a pass or a fail at start-up.
// Engine_CheckHooks asks HookAudit_Entries for the present state, HookAudit_Missing drops the
// filled and the excused entries, and HookAudit_ExceptionFor matches a name against this table.
// The hooks are judged as they stand at the moment of the call, so registration has to come first.
// The table is built during static initialisation, so another file's static initialiser must not
// count on it being there yet.
const std::vector<HookException> kExceptions = {
    // Test seams: only the tests that drive them fill these.
    {"DialogGuiTestHooks.*", "debug", "test seam: runs after each modal frame of a dialog under test"},
    {"RelyTestHooks.*", "net", "test seam: drops chosen datagrams of the reliable channel"},
    {"PNGWriterHooks.allowWrite", "sprite", "test seam: fails a PNG write as a full disk would"},
    {"RunServicesHooks.exitProcess", "run", "test seam: empty ends the process (tests throw instead)"},
    {"GameDataHooks.exitProcess", "script", "test seam: empty ends the process (tests throw instead)"},
    {"BuiltinVariableHooks.currentDate", "script", "test seam: empty reads the local time"},
    {"MiscBuiltinHooks.processPrivateBytes", "script", "test seam: empty reads the process's memory from the system"},
    {"GCHooks.debugPrint", "value", "test seam: empty writes to the debug console"},
    {"RoomServiceHooks.headerFPS", "room", "test seam: empty reads the game data header's frame rate"},
    {"JoystickHooks.*", "run", "test seam: empty polls the first two pad slots and runs the joystick events"},
    {"GamepadHooks.queueConnectionEvent", "run", "test seam: empty queues the system event of a pad change"},
    {"InputRecorderEventHooks.playbackStopped", "run", "test seam: empty queues the end-of-replay system event"},
    {"VMHooks.scriptCode", "script", "test seam: empty reads the script table of the code entries"},
    {"VMHooks.scriptCount", "script", "test seam: empty reads the script table's size"},
    {"RuntimeOpsHooks.createLocals", "script", "test seam: empty makes a pooled \"Locals\" struct"},
    {"GameDataHooks.createGlobals", "script", "test seam: empty runs Object_CreateGlobals"},
    {"GameDataHooks.initQXLFunctions", "script", "test seam: empty runs InitQXLFunctions"},
    {"ExtensionHooks.temporaryInstance", "script", "test seam: empty makes a bare instance at (0, 0)"},
    {"ExtensionHooks.releaseInstance", "script", "test seam: empty deletes that bare instance"},
    {"DebugLink_ReplySink", "debug", "test seam: empty sends the debugger's replies to its client socket only"},
    {"Platform_OpenUrlOverride", "platform", "test seam: empty starts the desktop's opener"},
    {"RunHooks.replacementStep", "net", "optional: set by a rollback session while it runs (DoAStep_SetHook)"},
    // Optional by design: filled while something runs, or a default that is right here.
    {"VMHooks.debugString*", "debug", "optional: the debugger fills both only while it evaluates a watch"},
    {"ConsoleHooks.logHook", "debug", "optional: the overlay's Log window fills it when it first starts"},
    {"ObjectBaseHooks.nurseryAlloc", "script",
     "optional: the ring that releases each value on reuse is sound; nursery blocks are never released"},
    {"RoomServiceHooks.collisionDropTrees", "object",
     "optional: after a large removal the trees are rebuilt from fresh ones anyway"},
    {"InstanceHooks.defaultLayerDepth", "room", "optional: a struct reports depth 0; layers keep no default depth"},
    {"AssetHooks.kinds[11].*", "sequence", "optional: particle systems are named through particleSystemName"},
    {"AssetHooks.kinds[12].*", "script", "optional: kind 12 names no asset table"},
    {"BuiltinVariableHooks.displayName", "script",
     "optional: the data file's header carries no display name, so the default text stands"},
    {"InputEventHooks.windowVisible", "graphics", "optional: the window is always visible (window_get_visible is 1)"},
    {"WindowHooks.displayFrequency", "all", "optional: empty reads the refresh rate of the window's monitor"},
    {"WindowHooks.markChanged", "all", "optional: the resize countdown carries the resize; no flag reader exists"},
    {"WindowProcHooks.requestDisplayResize", "all",
     "optional: the resize countdown carries the resize; no flag reader exists"},
    // Platform services that cannot exist here.
    {"DialogGuiHooks.*", "debug", "platform: the desktop backend fills it; headless dialogs answer from the script"},
    {"GameOptionsHooks.setOrientations", "run", "platform: a desktop window has no screen orientation"},
    {"WindowHooks.sendIcons", "all", "platform: an SDL window keeps its icon across style changes"},
    {"WindowHooks.clientAreaChanged", "all", "platform: an SDL window needs no frame-changed notice"},
};

}  // namespace

// Hands out the table itself, not a copy. The table is constant, so references and row pointers
// taken from it stay valid until static objects are destroyed at exit.
const std::vector<HookException>& HookAudit_Exceptions() { return kExceptions; }

// Scans from the top and returns the first row that matches, so where a full name and a group both
// cover an entry, the earlier row supplies the owner and the reason. Null means that no row
// excuses the name.
const HookException* HookAudit_ExceptionFor(const std::string& name) {
  for (const HookException& e : kExceptions) {
    // A row's entry must not be null, because a std::string cannot be built from a null pointer.
    const std::string pattern = e.entry;
    // The empty test has to come first, since back() on an empty string is undefined. A star
    // counts as a wildcard in the last place and is an ordinary character anywhere else, as are
    // the brackets in "kinds[11]".
    if (!pattern.empty() && pattern.back() == '*') {
      // Compares everything before the star. "RelyTestHooks.*" has 15 characters, so the first 14,
      // "RelyTestHooks.", must agree, and the dot keeps out a table whose name merely starts the
      // same way. A name shorter than the prefix compares as different.
      if (name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0) return &e;
    } else if (name == pattern) {
      return &e;
    }
  }
  return nullptr;
}

std::vector<HookEntry> HookAudit_Missing(const std::vector<HookEntry>& entries) {
  std::vector<HookEntry> missing;
  // The filled test comes first, so the table is searched just for empty entries, and an entry
  // that is both listed and filled passes as well.
  for (const HookEntry& e : entries)
    if (!e.filled && HookAudit_ExceptionFor(e.name) == nullptr) missing.push_back(e);
  return missing;
}

bool Engine_CheckHooks() {
#ifdef ENGINE_VALIDATE
  // The result keeps the order of HookAudit_Entries, which makes the entry named in the message
  // the first one in that order.
  const std::vector<HookEntry> missing = HookAudit_Missing(HookAudit_Entries());
  if (missing.empty()) return true;
  // front() is valid here because an empty list has already returned. The count includes the entry
  // that is named: with three missing, the first is named and the text ends with "3 entries are
  // empty in all".
  const std::string text = "Hook audit: " + missing.front().name + " is empty (declared in " + missing.front().header +
                           "); " + std::to_string(missing.size()) + " entries are empty in all\n";
  Platform_ConsoleWrite(PlatformConsole::Error, text.c_str());
  return false;
#else
  // True here means that nothing was checked, not that the hooks are filled.
  return true;
#endif
}
