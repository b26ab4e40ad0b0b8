// The "Gamepad.." built-in group, in its fixed order, and the three mapping
// sources loaded after it registers (built-in list, "gamecontrollerdb.txt",
// SDL_GAMECONTROLLERCONFIG; each later one nearer the front of the list).
// Invariant: a slot index outside the table gives the stated default and
// never raises; a refused setting leaves the old value.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/Console.h"
#include "engine/run/Gamepad.h"
#include "engine/run/GamepadBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/Error.h"

namespace {

// Answers the script's gamepad calls. A call comes in through the table of names near the end; its
// handler reads the arguments with the ZqrG getters and writes any answer into the result value.
// Handlers for settings, counts and mappings look up the device record with Gamepad_Slot and guard
// against null, while those that poll a button, axis or hat pass the slot and index on to the
// Gamepad module. The two flags here are shared state: Gamepad_SetSupported sets them and
// PadWarnUnsupported reads them to limit the warning.
bool g_gamepadSupported = true;
bool g_gamepadWarned = false;

// Built-ins that need the controller library say once per run that it is missing.
void PadWarnUnsupported() {
  // Handlers that poll run this on each call, so both flags must let it leave early. With the
  // library missing, the first call prints and sets g_gamepadWarned, and the second returns here.
  if (g_gamepadSupported || g_gamepadWarned) return;
  g_gamepadWarned = true;
  Platform_ConsolePrintf(PlatformConsole::Debug, "!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

// Releases what the result held before a string is put in its place. The text travels as a C
// string, so it would end at an embedded zero byte.
void PadString(RValue* result, const std::string& text) {
  RValue_Free(result);
  RValue_InitString(result, text.c_str());
}

int PadSlotArg(const RValue* args) { return ZqrGI32(args, 0); }

void F_PadIsSupported(RValue* r, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(r, g_gamepadSupported ? 1 : 0);
}
void F_PadDeviceCount(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, Gamepad_Count()); }
void F_PadIsConnected(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // A slot that exists but has no pad attached answers 0, the same as an index outside the table.
  RValue_SetReal(r, d && d->connected ? 1 : 0);
}
void F_PadDescription(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // The connected flag is not consulted, so an existing slot without a pad returns whatever text
  // its record holds.
  PadString(r, d ? d->description : std::string());
}
void F_PadGetThreshold(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  RValue_SetReal(r, d ? d->buttonThreshold : 0.0);
}
void F_PadSetThreshold(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // The value is checked before the slot matters, so 1.5 raises the error even when the slot does
  // not exist.
  const double v = ZqrGR(a, 1);
  // Written as a negated range test so that NaN is refused too: both comparisons are false for
  // NaN, and "v < 0 or v > 1" would let it through. The limits 0 and 1 themselves are accepted.
  if (!(v >= 0.0 && v <= 1.0)) {
    Error_Raise("Button threshold is outside the accepted range");
    return;
  }
  // Narrowing to float means the getter can return a slightly different number: 0.1 reads back as
  // about 0.1000000015.
  if (d) d->buttonThreshold = float(v);
}
void F_PadGetDeadZone(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  RValue_SetReal(r, d ? d->axisDeadZone : 0.0);
}
void F_PadSetDeadZone(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  const double v = ZqrGR(a, 1);
  // The same NaN-proof test as for the button threshold; -0.01 raises and returns before the
  // stored dead zone is touched.
  if (!(v >= 0.0 && v <= 1.0)) {
    Error_Raise("Axis dead zone is outside the accepted range");
    return;
  }
  if (d) d->axisDeadZone = float(v);
}
void F_PadButtonCount(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // The count is the length of the current sample array, so indexes 0 to count - 1 are the ones it
  // holds. The axis and hat counts work the same way.
  RValue_SetReal(r, d && d->connected ? double(d->buttonsCurrent.size()) : 0.0);
}
void F_PadAxisCount(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  RValue_SetReal(r, d && d->connected ? double(d->axesCurrent.size()) : 0.0);
}
void F_PadHatCount(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  RValue_SetReal(r, d && d->connected ? double(d->hatsCurrent.size()) : 0.0);
}
void F_PadButtonCheck(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  // The warning does not end the call: the query still runs and its answer is returned. The slot
  // is not resolved here, so Gamepad_ButtonCheck receives the script's index as given.
  RValue_SetReal(r, Gamepad_ButtonCheck(PadSlotArg(a), ZqrGI32(a, 1)) ? 1 : 0);
}
void F_PadButtonPressed(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  RValue_SetReal(r, Gamepad_ButtonPressed(PadSlotArg(a), ZqrGI32(a, 1)) ? 1 : 0);
}
void F_PadButtonReleased(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  RValue_SetReal(r, Gamepad_ButtonReleased(PadSlotArg(a), ZqrGI32(a, 1)) ? 1 : 0);
}
void F_PadButtonValue(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  RValue_SetReal(r, Gamepad_ButtonValue(PadSlotArg(a), ZqrGI32(a, 1)));
}
void F_PadAxisValue(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  RValue_SetReal(r, Gamepad_AxisValue(PadSlotArg(a), ZqrGI32(a, 1)));
}
void F_PadHatValue(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  RValue_SetReal(r, Gamepad_HatValue(PadSlotArg(a), ZqrGI32(a, 1)));
}
void F_PadRemoveMapping(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  // A null mapping stands for "no mapping", the state F_PadGetMapping reports with its own text.
  if (GamepadDevice* d = Gamepad_Slot(PadSlotArg(a))) GamepadDevice_SetMapping(d, nullptr);
}
void F_PadTestMapping(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // Leaving before the parse matters, because GamepadMapping_Parse allocates a record that would
  // have no device to go to.
  if (!d) return;
  const char* text = ZqrGS(a, 1);
  // Text with fewer than two commas parses to null, so a bad string has the effect of
  // F_PadRemoveMapping. A good one is set on this device without joining the global list, so
  // F_PadGetHardwareMappings does not show it. The null check is needed because a string_view
  // cannot be built from a null pointer.
  GamepadDevice_SetMapping(d, GamepadMapping_Parse(text ? text : ""));
}
void F_PadGetMapping(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // The text is rebuilt from the parsed entries, so it can differ from the line that was loaded:
  // "leftx:a0~" comes back as "leftx:a0".
  PadString(r, !d ? "device index out of range" : d->mapping ? GamepadMapping_ToString(d->mapping) : "no mapping");
}
void F_PadGetGuid(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const GamepadDevice* d = Gamepad_Slot(PadSlotArg(a));
  // A missing slot and a device without a GUID give different texts, so a script can tell them
  // apart.
  PadString(r, !d ? "device index out of range" : d->guid.empty() ? "none" : d->guid);
}
void F_PadSetVibration(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  Gamepad_SetVibration(PadSlotArg(a), ZqrGR(a, 1), ZqrGR(a, 2));
}
void F_PadEnumerate(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void F_PadAddMappingString(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* text = ZqrGS(a, 0);
  // GamepadMapping_AddToList ignores null, so a string that fails to parse just prints its message
  // on the output console. On success the list becomes the owner.
  GamepadMapping_AddToList(GamepadMapping_Parse(text ? text : "", PlatformConsole::Output));
}
void F_PadAddMappingFile(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  // The result is the number of mappings added. A null or empty name, or a file that cannot be
  // read, gives 0.
  RValue_SetReal(r, GamepadMapping_LoadFile(ZqrGS(a, 0)));
}
void F_PadGetHardwareMappings(RValue* r, CInstance*, CInstance*, int32_t, RValue*) {
  std::string all;
  // Walks from the head, so the newest mapping comes first. Each takes one line, such as
  // "guid,name,platform:Windows,a:b0,", and an empty list gives an empty string.
  for (const GamepadMapping* m = GamepadMapping_ListHead(); m; m = m->next) all += GamepadMapping_ToString(m) + "\n";
  PadString(r, all);
}
void F_PadSetColour(RValue*, CInstance*, CInstance*, int32_t, RValue*) { PadWarnUnsupported(); }
// No device here has options, so setting and getting always report failure.
void F_PadSetOption(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  const char* name = ZqrGS(a, 1);
  // A null name is replaced because printing a null pointer with %s is undefined.
  Platform_ConsolePrintf(PlatformConsole::Output, "Failed to set option '%s' for gamepad %d.\n", name ? name : "",
                         PadSlotArg(a));
  RValue_SetReal(r, 0);
}
void F_PadGetOption(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  PadWarnUnsupported();
  const char* name = ZqrGS(a, 1);
  Platform_ConsolePrintf(PlatformConsole::Output, "Could not get option '%s' for gamepad %d.\n", name ? name : "",
                         PadSlotArg(a));
  // Failure is reported as undefined here, whereas the setter returns 0. The old content is
  // released first, as in PadString.
  RValue_Free(r);
  RValue_InitUndefined(r);
}

// Each row holds the script name, the handler and the argument count. Handlers ignore the count
// passed to them and index the arguments directly, so the number must exceed the highest index
// read: F_PadSetVibration reads a[2] and needs 3.
const BuiltinListEntry kGamepadGroup[] = {
    {"gamepad_is_supported", &F_PadIsSupported, 0},
    {"gamepad_get_device_count", &F_PadDeviceCount, 0},
    {"gamepad_is_connected", &F_PadIsConnected, 1},
    {"gamepad_get_description", &F_PadDescription, 1},
    {"gamepad_get_button_threshold", &F_PadGetThreshold, 1},
    {"gamepad_set_button_threshold", &F_PadSetThreshold, 2},
    {"gamepad_get_axis_deadzone", &F_PadGetDeadZone, 1},
    {"gamepad_set_axis_deadzone", &F_PadSetDeadZone, 2},
    {"gamepad_button_count", &F_PadButtonCount, 1},
    {"gamepad_button_check", &F_PadButtonCheck, 2},
    {"gamepad_button_check_pressed", &F_PadButtonPressed, 2},
    {"gamepad_button_check_released", &F_PadButtonReleased, 2},
    {"gamepad_button_value", &F_PadButtonValue, 2},
    {"gamepad_axis_count", &F_PadAxisCount, 1},
    {"gamepad_axis_value", &F_PadAxisValue, 2},
    {"gamepad_hat_value", &F_PadHatValue, 2},
    {"gamepad_hat_count", &F_PadHatCount, 1},
    {"gamepad_remove_mapping", &F_PadRemoveMapping, 1},
    {"gamepad_test_mapping", &F_PadTestMapping, 2},
    {"gamepad_get_mapping", &F_PadGetMapping, 1},
    {"gamepad_get_guid", &F_PadGetGuid, 1},
    {"gamepad_set_vibration", &F_PadSetVibration, 3},
    {"gamepad_enumerate", &F_PadEnumerate, 0},
    {"gamepad_add_hardware_mapping_from_string", &F_PadAddMappingString, 1},
    {"gamepad_add_hardware_mapping_from_file", &F_PadAddMappingFile, 1},
    {"gamepad_get_hardware_mappings", &F_PadGetHardwareMappings, 0},
    {"gamepad_set_color", &F_PadSetColour, 2},
    {"gamepad_set_colour", &F_PadSetColour, 2},
    {"gamepad_set_option", &F_PadSetOption, 3},
    {"gamepad_get_option", &F_PadGetOption, 2},
};

// The built-in database is empty: the platform layer recognises common
// controllers itself, and the file and environment sources still load.
const char kGamepadBuiltinDatabase[] = "# Windows\n";

}  // namespace

void Gamepad_SetSupported(bool supported) {
  g_gamepadSupported = supported;
  // Clearing this lets the warning appear once more if the library is reported missing again.
  g_gamepadWarned = false;
}

// Nothing here checks for mappings already listed, so a second call puts another copy of each in
// front of the first.
void Gamepad_LoadMappingSources() {
  // The size leaves out the terminating zero: the array has 11 bytes and 10 are parsed. Its one
  // line starts with '#', so nothing is added.
  GamepadMapping_ParseList(kGamepadBuiltinDatabase, sizeof kGamepadBuiltinDatabase - 1);
  GamepadMapping_LoadFile("gamecontrollerdb.txt");
  if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG")) {
    // The variable is parsed as one mapping, not as a list of lines. If that fails, the null
    // result is ignored and the earlier sources stay in force.
    GamepadMapping_AddToList(GamepadMapping_Parse(env, PlatformConsole::Output));
  }
}

void Gamepad_RegisterBuiltins() {
  BuiltinGroup_RegisterList(kGamepadGroup);
  Gamepad_LoadMappingSources();
}
