// The platform group's bodies over the platform layer's OS services and the
// window. Nothing here keeps state beyond the pause flags.
#include "engine/run/PlatformFunctions.h"

#include <cstring>
#include <string>

#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/MachineKey.h"
#include "engine/platform/Console.h"
#include "engine/platform/MachineId.h"
#include "engine/platform/OsInfo.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/SharedBlock.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/VirtualKeys.h"
#include "engine/run/Window.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

// Supplies native bodies for platform script functions, found by name through
// PlatformFunctions_Body, and getters for the OS and browser variables, which OSVariables_Register
// installs. Most bodies read a value from the OS, window or surface layer and store it in the
// result; several others only read their arguments or give a fixed answer. The application surface
// functions share AppSurface_State and the globals here. Pausing takes two steps:
// PauseEvent_Register leaves a request, and the next PauseEvent_Update turns it into the flag that
// scripts and PauseEvent_IsPaused see.
bool AppSurface_DrawAutomatically = true;
// The surface size noted by PfAppSurfaceEnable while the surface was still enabled; 0 until that
// first happens.
int32_t AppSurface_SavedWidth = 0;
int32_t AppSurface_SavedHeight = 0;

PlatformFunctionsHooks PlatformFunctions_Hooks = {};

namespace {

// Changed only by PauseEvent_Update and PauseEvent_Reset, so its value holds steady between
// updates.
bool g_pausedThisFrame = false;

void PfOsGetConfig(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const std::string& name = GameData_Header.configName;
  // An unnamed configuration reads as "Default", so scripts do not get an empty name.
  RValue_AssignString(result, name.empty() ? "Default" : name.c_str());
}

// Builds a new ds_map of adapter, device and machine facts and returns a reference to it, or -1
// when no map slot is available.
void PfOsGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Without a graphics device (headless) the adapter reads "" and zeros.
  PlatformGraphicsInfo graphics;
  // The description is reset when the hook reports failure, because the hook may have filled part
  // of it before giving up.
  if (PlatformFunctions_Hooks.graphicsInfo == nullptr || !PlatformFunctions_Hooks.graphicsInfo(&graphics)) {
    graphics = PlatformGraphicsInfo();
  }
  // The digest is taken only when a machine id exists; otherwise the entry holds a fixed text, so
  // the udid key is present in either case.
  std::string udid = Platform_MachineId().empty() ? std::string("NOT SUPPORTED") : MachineKey_Digest("udid");
  if (udid.size() > 2047) udid.resize(2047);
  auto* map = new CDS_Dictionary();
  const int32_t index = DsMap_AllocSlot(map);
  // Without a slot nothing else refers to the map, so it is deleted here. After a successful
  // allocation the map is reached through its index.
  if (index < 0) {
    delete map;
    RValue_SetReal(result, -1);
    return;
  }
  const GpuAdapterDesc& a = graphics.adapter;
  // The description is a fixed-size array that may be filled to its last character, so strnlen
  // bounds the read where a plain string copy could run past the end.
  const std::string description(a.description, strnlen(a.description, sizeof a.description));
  DsMap_AddString(index, "video_adapter_description", description.c_str());
  // Numeric entries are converted to double, the type the map call takes. A double is exact for
  // integers up to 2^53, so a memory size such as 8589934592 bytes keeps its value.
  const struct {
    const char* key;
    double value;
  } numbers[] = {
      {"video_adapter_vendorid", double(a.vendorId)},
      {"video_adapter_deviceid", double(a.deviceId)},
      {"video_adapter_subsysid", double(a.subSysId)},
      {"video_adapter_revision", double(a.revision)},
      {"video_adapter_dedicatedvideomemory", double(a.dedicatedVideoMemory)},
      {"video_adapter_dedicatedsystemmemory", double(a.dedicatedSystemMemory)},
      {"video_adapter_sharedsystemmemory", double(a.sharedSystemMemory)},
      {"video_d3d11_device", double(graphics.device)},
      {"video_d3d11_context", double(graphics.context)},
      {"video_d3d11_swapchain", double(graphics.swapChain)},
  };
  for (const auto& n : numbers) DsMap_AddReal(index, n.key, n.value);
  DsMap_AddString(index, "udid", udid.c_str());
  DsMap_AddReal(index, "is64bit", 1);
  // The old result is released before RValue_InitRef overwrites it with the map reference.
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_DS_MAP, index);
}

void PfOsGetLanguage(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_AssignString(result, OsInfo_Language().c_str());
}

void PfOsGetRegion(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_AssignString(result, OsInfo_Region().c_str());
}

void PfOsIsNetworkConnected(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A missing argument counts as mode 1. Modes 0 to 3 are accepted and all give the same
  // connection test; a mode of 4 or -1 stores false and raises the error.
  const int32_t mode = argc > 0 ? ZqrGI32(args, 0) : 1;
  if (mode < 0 || mode > 3) {
    // Stored before the raise so that the result already holds a defined value when the error is
    // handled.
    RValue_SetBool(result, 0);
    Error_Raise("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
    return;
  }
  RValue_SetBool(result, OsInfo_NetworkConnected() ? 1 : 0);
}

void PfOsIsPaused(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, g_pausedThisFrame ? 1 : 0);
}

void PfDpiX(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, OsInfo_DpiX()); }
void PfDpiY(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, OsInfo_DpiY()); }

void PfGetTimer(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Microseconds as a double, which stays exact up to 2^53.
  RValue_SetReal(result, static_cast<double>(Timing_Microseconds()));
}

void PfOne(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 1); }

void PfUrlGetDomain(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_AssignString(result, "localhost");
}

void PfReadBool(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The value is dropped; the call only passes the argument through the boolean getter, and having
  // no argument is accepted.
  if (argc > 0) (void)ZqrGB(args, 0);
}

void PfSetOrientationLock(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Reads at most two flags and ignores further arguments; neither flag affects the answer of 0.
  for (int32_t i = 0; i < argc && i < 2; ++i) (void)ZqrGB(args, i);
  RValue_SetReal(result, 0);
}

void PfReadStrings(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Passes each argument through the string getter and keeps nothing. The result is left
  // untouched.
  for (int32_t i = 0; i < argc; ++i) (void)ZqrGS(args, i);
}

void PfAnalyticsEventExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc > 0) (void)ZqrGS(args, 0);
  // Argument 0 is the event name, and pairs start at 1. With five arguments the loop checks (1, 2)
  // and then (3, 4); the i + 1 bound keeps the second half of a pair inside the array.
  for (int32_t i = 1; i + 1 < argc; i += 2) {
    // The kinds must match exactly: a number stored as a kind other than VALUE_REAL is rejected,
    // and the first bad pair ends the check.
    if (args[i].kind != VALUE_STRING || args[i + 1].kind != VALUE_REAL) {
      Error_Raise("malformed analytics parameter must be string, number pair");
      return;
    }
  }
}

void PfEmptyString(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_AssignString(result, ""); }

void PfWindowHasFocus(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Focus comes from the shared block, and any nonzero value is reported as 1.
  RValue_SetReal(result, SharedBlock_Get().hasFocus != 0 ? 1 : 0);
}

void PfAppSurfaceEnable(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  AppSurfaceState& a = AppSurface_State;
  // The size is saved before the flag changes, and only if the surface was enabled. Disabling a
  // 1280 by 720 surface saves 1280 and 720; disabling it again leaves them alone, even if the
  // state's size has changed since.
  if (a.enabled) {
    AppSurface_SavedWidth = a.width;
    AppSurface_SavedHeight = a.height;
  }
  a.enabled = ZqrGR(args, 0) > 0.5;
}

void PfAppSurfaceIsEnabled(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, AppSurface_State.enabled ? 1 : 0);
}

void PfAppSurfaceDrawEnable(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // Sets only the automatic drawing flag; the surface itself stays enabled or disabled as it was.
  AppSurface_DrawAutomatically = ZqrGR(args, 0) > 0.5;
}

void PfApplicationGetPosition(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // The four numbers are returned in the order ScreenFit_GetRect takes its outputs.
  int32_t rect[4] = {};
  ScreenFit_GetRect(&rect[0], &rect[1], &rect[2], &rect[3]);
  // The old value is freed before the fields are overwritten, and the array is given its length of
  // 4 before the items are filled.
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, 4);
  for (int32_t i = 0; i < 4; ++i) RValue_InitReal(&result->arr->items[i], rect[i]);
}

struct PfBody {
  const char* name;
  NativeFunction function;
};

// Searched from the top with an exact, case-sensitive comparison, so a second entry with the same
// name would not be reached. Several names may share a body, as both spellings of
// display_set_gui_maximise do. A new function needs its entry here to be found by
// PlatformFunctions_Body.
const PfBody kPlatformBodies[] = {
    {"os_get_config", &PfOsGetConfig},
    {"os_get_info", &PfOsGetInfo},
    {"os_get_language", &PfOsGetLanguage},
    {"os_get_region", &PfOsGetRegion},
    {"os_is_network_connected", &PfOsIsNetworkConnected},
    {"os_is_paused", &PfOsIsPaused},
    {"window_has_focus", &PfWindowHasFocus},
    {"application_surface_enable", &PfAppSurfaceEnable},
    {"application_surface_is_enabled", &PfAppSurfaceIsEnabled},
    {"application_surface_draw_enable", &PfAppSurfaceDrawEnable},
    {"application_get_position", &PfApplicationGetPosition},
    {"display_get_dpi_x", &PfDpiX},
    {"display_get_dpi_y", &PfDpiY},
    {"get_timer", &PfGetTimer},
    {"code_is_compiled", &PfOne},
    {"url_get_domain", &PfUrlGetDomain},
    {"device_get_tilt_x", &ReturnZero},
    {"device_get_tilt_y", &ReturnZero},
    {"device_get_tilt_z", &ReturnZero},
    {"device_is_keypad_open", &ReturnZero},
    {"Zelvon_IsKeypadOpen", &ReturnZero},
    {"os_request_permission", &ReturnZero},
    {"os_check_permission", &ReturnZero},
    {"os_powersave_enable", &PfReadBool},
    {"os_lock_orientation", &ReturnZero},
    {"os_set_orientation_lock", &PfSetOrientationLock},
    {"shop_leave_rating", &PfReadStrings},
    {"analytics_event", &PfReadStrings},
    {"analytics_event_ext", &PfAnalyticsEventExt},
    {"extension_stubfunc_string", &PfEmptyString},
    {"device_mouse_check_button", &F_DeviceMouseCheckButton},
    {"device_mouse_check_button_pressed", &F_DeviceMouseCheckButtonPressed},
    {"device_mouse_check_button_released", &F_DeviceMouseCheckButtonReleased},
    {"device_mouse_x", &F_DeviceMouseX},
    {"device_mouse_y", &F_DeviceMouseY},
    {"device_mouse_raw_x", &F_DeviceMouseRawX},
    {"device_mouse_raw_y", &F_DeviceMouseRawY},
    {"device_mouse_x_to_gui", &F_DeviceMouseXToGui},
    {"device_mouse_y_to_gui", &F_DeviceMouseYToGui},
    {"display_set_gui_size", &F_DisplaySetGuiSize},
    {"display_set_gui_maximise", &F_DisplaySetGuiMaximise},
    {"display_set_gui_maximize", &F_DisplaySetGuiMaximise},
    {"display_get_gui_width", &F_DisplayGetGuiWidth},
    {"display_get_gui_height", &F_DisplayGetGuiHeight},
    {"virtual_key_add", &F_VirtualKeyAdd},
    {"virtual_key_delete", &F_VirtualKeyDelete},
    {"virtual_key_show", &F_VirtualKeyShow},
    {"virtual_key_hide", &F_VirtualKeyHide},
    {"url_open", &F_UrlOpen},
    {"url_open_ext", &F_UrlOpenExt},
    {"url_open_full", &F_UrlOpenFull},
    {"cloud_file_save", &F_CloudFileSave},
    {"cloud_string_save", &F_CloudStringSave},
    {"cloud_synchronise", &F_CloudSynchronise},
    {"video_open", &F_VideoOpen},
    {"video_close", &F_VideoClose},
    {"video_pause", &F_VideoPause},
    {"video_resume", &F_VideoResume},
    {"video_seek_to", &F_VideoSeekTo},
    {"video_set_volume", &F_VideoSetVolume},
    {"video_enable_loop", &F_VideoEnableLoop},
    {"video_get_duration", &F_VideoGetDuration},
    {"video_get_position", &F_VideoGetPosition},
    {"video_get_status", &F_VideoGetStatus},
    {"video_get_format", &F_VideoGetFormat},
    {"video_is_looping", &F_VideoIsLooping},
    {"video_get_volume", &F_VideoGetVolume},
    {"video_draw", &F_VideoDraw},
    {"vpw_input_playback", &F_VpwInputPlayback},
    {"vpw_record_input_playback", &F_VpwRecordInputPlayback},
    {"vpw_save_input_playback", &F_VpwSaveInputPlayback},
    {"md5_string_utf8", &F_Md5StringUtf8},
    {"md5_string_unicode", &F_Md5StringUnicode},
    {"md5_file", &F_Md5File},
    {"sha1_string_utf8", &F_Sha1StringUtf8},
    {"sha1_string_unicode", &F_Sha1StringUnicode},
    {"sha1_file", &F_Sha1File},
    {"base64_encode", &F_Base64Encode},
    {"base64_decode", &F_Base64Decode},
};

// Built-in variable getters; all read-only.
bool PfVarOsType(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, 0);
  return true;
}

// Shared by os_device and os_browser, so a change here affects both variables.
bool PfVarMinusOne(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, -1);
  return true;
}

bool PfVarOsVersion(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, OsInfo_Version());
  return true;
}

bool PfVarBrowserWidth(CInstance*, int32_t, RValue* out) {
  // Starting from 0 gives a defined answer even if the size call leaves the outputs alone. The
  // size is asked anew at each read, so the variable follows window resizing.
  int32_t w = 0, h = 0;
  Window_GetClientSize(&w, &h);
  RValue_SetReal(out, w);
  return true;
}

bool PfVarBrowserHeight(CInstance*, int32_t, RValue* out) {
  int32_t w = 0, h = 0;
  Window_GetClientSize(&w, &h);
  RValue_SetReal(out, h);
  return true;
}

}  // namespace

// Returns null for a name not in the table, so the caller must test the result before calling it.
// The name itself must not be null, because strcmp reads it.
NativeFunction PlatformFunctions_Body(const char* name) {
  for (const PfBody& b : kPlatformBodies) {
    if (std::strcmp(b.name, name) == 0) return b.function;
  }
  return nullptr;
}

void PlatformStub_MinusOne(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, -1); }
void PlatformStub_Zero(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0); }
void ReturnZero(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0); }

void OSVariables_Register() {
  // browser_height follows browser_width: both are the window's client size.
  BuiltinVariable_Register("os_type", &PfVarOsType, nullptr, false);
  // The null takes the place of a setter, as in each registration here, since these variables have
  // getters only.
  BuiltinVariable_Register("os_device", &PfVarMinusOne, nullptr, false);
  BuiltinVariable_Register("os_version", &PfVarOsVersion, nullptr, false);
  BuiltinVariable_Register("os_browser", &PfVarMinusOne, nullptr, false);
  BuiltinVariable_Register("browser_width", &PfVarBrowserWidth, nullptr, false);
  BuiltinVariable_Register("browser_height", &PfVarBrowserHeight, nullptr, false);
}

// Only leaves the request; scripts see no pause until PauseEvent_Update has run. Several requests
// before that update count as one.
void PauseEvent_Register() { Runner_PauseEventRegistered = true; }

// One request gives one paused period: the first update after it sets the flag, and the next
// update without a new request clears it. If requests arrive before both updates, the flag stays
// set across them and the first message is printed each time.
void PauseEvent_Update() {
  if (Runner_PauseEventRegistered) {
    // The request is consumed here; if it stayed set, each later update would take this branch and
    // the pause would not end.
    Runner_PauseEventRegistered = false;
    g_pausedThisFrame = true;
    DebugConsole->Output("Pause event has been registered for this frame\n");
  } else if (g_pausedThisFrame) {
    g_pausedThisFrame = false;
    DebugConsole->Output("Pause event has been unregistered\n");
  }
}

bool PauseEvent_IsPaused() { return g_pausedThisFrame; }

// Drops both a waiting request and a current pause, without printing the message that
// PauseEvent_Update gives when a pause ends.
void PauseEvent_Reset() {
  Runner_PauseEventRegistered = false;
  g_pausedThisFrame = false;
}
