// The "Interaction.." group: its whole registration list in its fixed order
// (dialogs, highscores, file dialogs, keyboard and mouse, then gestures).
// The keyboard and mouse bodies live here, the gesture bodies in Gesture;
// the dialog, highscore and file-dialog names stay placeholders until their
// bodies exist.
// Input queries never fail: out-of-range codes read 0.
#include "engine/run/InteractionGroup.h"

#include "engine/platform/PlatformWindow.h"
#include "engine/run/Dialogs.h"
#include "engine/run/Gesture.h"
#include "engine/run/IO.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/MiscBuiltins.h"

namespace {

// The hook may be unset, and then the clearing functions below work on the input state as it
// stands.
void InteractionPump() {
  if (IO_Hooks.pumpMessages) IO_Hooks.pumpMessages();
}

// This and the next two functions differ only in the array of IO_Frame they read. The answer comes
// from the stored frame state, so it does not ask the window, and it goes back as a real 1.0 or
// 0.0 rather than a boolean.
void F_KeyboardCheck(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_KeyCheck(IO_Frame.held, ZqrGI32(args, 0)) ? 1.0 : 0.0);
}
void F_KeyboardCheckPressed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_KeyCheck(IO_Frame.pressed, ZqrGI32(args, 0)) ? 1.0 : 0.0);
}
void F_KeyboardCheckReleased(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_KeyCheck(IO_Frame.released, ZqrGI32(args, 0)) ? 1.0 : 0.0);
}

// Asks the window at the moment of the call instead of reading IO_Frame, so the result can differ
// from keyboard_check within the same step.
void F_KeyboardCheckDirect(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t key = ZqrGI32(args, 0);
  CPlatformWindow& system = PlatformWindow_Get();
  bool down = false;
  // Code 1 means "some key": codes 8 to 254 are tried in turn and the loop ends at the first one
  // that is down. With only key 65 held, it stops after testing 65. Codes 1 to 7 do not count
  // towards this answer.
  if (key == 1) {
    for (int32_t k = 8; k <= 254 && !down; ++k) down = system.KeyIsDown(k);
  } else {
    down = system.KeyIsDown(key);
  }
  RValue_SetReal(result, down ? 1.0 : 0.0);
}

// Sends the key through the window and also marks it in IO_SyntheticKeys. In these functions only
// keyboard_key_release takes the mark off again, so a script that presses a key has to release it
// too.
void F_KeyboardKeyPress(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t key = ZqrGI32(args, 0);
  // The code indexes IO_SyntheticKeys below, so 0, 255 and negative codes are dropped before
  // anything is sent or stored.
  if (key < 1 || key > 254) return;
  PlatformWindow_Get().SendKey(key, true);
  IO_SyntheticKeys[key] = 1;
}

// The counterpart of F_KeyboardKeyPress, with the same range, so each key that could be pressed
// can also be released.
void F_KeyboardKeyRelease(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t key = ZqrGI32(args, 0);
  if (key < 1 || key > 254) return;
  PlatformWindow_Get().SendKey(key, false);
  IO_SyntheticKeys[key] = 0;
}

void F_KeyboardGetNumlock(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // On while toggled and not being held, as the system's state value reads.
  CPlatformWindow& system = PlatformWindow_Get();
  // While key 144 is still down the answer is 0.0 even if the toggle is on; it becomes 1.0 once
  // the key is up.
  RValue_SetReal(result, system.NumLockOn() && !system.KeyIsDown(144) ? 1.0 : 0.0);
}

void F_KeyboardSetNumlock(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const bool wanted = ZqrGB(args, 0);
  CPlatformWindow& system = PlatformWindow_Get();
  // Touches the system only when the state has to change. The comparison uses the bare toggle,
  // without the held-key test of F_KeyboardGetNumlock, so the two can disagree while the key is
  // down.
  if (wanted != system.NumLockOn()) system.SetNumLock(wanted);
}

void F_KeyboardGetMap(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_GetKeyMap(ZqrGI32(args, 0)));
}
void F_KeyboardSetMap(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  IO_SetKeyMap(ZqrGI32(args, 0), ZqrGI32(args, 1));
}
// Takes no key: the whole map is reset, not a single entry made by keyboard_set_map.
void F_KeyboardUnsetMap(RValue*, CInstance*, CInstance*, int32_t, RValue*) { IO_ResetKeyMap(); }

// The pump runs before the clear, so whatever it brings in for this key is cleared as well. In the
// opposite order a waiting message could set the key again straight after the clear.
void F_KeyboardClear(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t key = ZqrGI32(args, 0);
  InteractionPump();
  IO_ClearKey(key);
}

// The mouse queries here pass a fixed 0 as the last argument, so they all look at the same mouse;
// scripts cannot choose another one through these names.
void F_MouseCheckButton(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, MouseCheck_Held(ZqrGI32(args, 0), 0) ? 1.0 : 0.0);
}
void F_MouseCheckButtonPressed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, MouseCheck_Pressed(ZqrGI32(args, 0), 0) ? 1.0 : 0.0);
}
void F_MouseCheckButtonReleased(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, MouseCheck_Released(ZqrGI32(args, 0), 0) ? 1.0 : 0.0);
}
void F_MouseWheelUp(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, IO_MouseWheelUp(0) ? 1.0 : 0.0);
}
void F_MouseWheelDown(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, IO_MouseWheelDown(0) ? 1.0 : 0.0);
}

// Button -1 stands for all buttons and is expanded here to 1 up to and including kIO_Buttons.
// Every other value goes to IO_ClearMouseButton unchanged. As in F_KeyboardClear, waiting messages
// are handled first.
void F_MouseClear(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t button = ZqrGI32(args, 0);
  InteractionPump();
  if (button == -1) {
    for (int32_t b = 1; b <= kIO_Buttons; ++b) IO_ClearMouseButton(b, 0);
  } else {
    IO_ClearMouseButton(button, 0);
  }
}

// Pumps first for the same reason as F_KeyboardClear, then drops the whole input state instead of
// one key or button.
void F_IoClear(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  InteractionPump();
  IO_Clear();
}

// The input-method context is detached while the virtual keyboard is hidden.
bool g_imeDetached = false;

// Reattaches only what F_KeyboardVirtualHide detached. If the context was not attached when the
// keyboard was hidden, the flag is still false and the window is left alone. The four registered
// arguments are not read.
void F_KeyboardVirtualShow(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (g_imeDetached) {
    PlatformWindow_Get().SetImeAttached(true);
    g_imeDetached = false;
  }
  IO_VirtualKeyboardShown = true;
}

void F_KeyboardVirtualHide(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  CPlatformWindow& system = PlatformWindow_Get();
  // Both tests matter: a second hide in a row must not detach again, and a context that was
  // already missing must not be recorded as ours. Hide, hide, show therefore makes one detach and
  // one attach.
  if (!g_imeDetached && system.ImeAttached()) {
    system.SetImeAttached(false);
    g_imeDetached = true;
  }
  // Cleared even when there was nothing to detach, since keyboard_virtual_status reports this flag
  // and not the state of the context.
  IO_VirtualKeyboardShown = false;
}

// Returns a boolean value, unlike the key and mouse queries, which return reals.
void F_KeyboardVirtualStatus(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetBool(result, IO_VirtualKeyboardShown ? 1 : 0);
}
// No on-screen area is measured; the height is 0.0 even while the status reads as shown.
void F_KeyboardVirtualHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0.0); }

// The argument count is tested before args is read; a call without arguments leaves the current
// setting as it was.
void F_DeviceMouseDbclickEnable(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Registered without arguments; a call that passes one still sets the flag.
  if (argc > 0) IO_DoubleClickEnabled = ZqrGB(args, 0);
}

// Does nothing and leaves the result untouched; the entry exists so that the name is registered.
void F_BrowserInputCapture(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

// Not an error for the script: it writes a line to the console, returns 0.0 and lets the script
// run on.
void F_LoadInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  DebugConsole->Output("load_info(str) not supported\n");
  RValue_SetReal(result, 0.0);
}

// Each row holds the script name, the function and the argument count. A row inserted in the
// middle shifts the position of every later one. Both get_integer_async and get_string_async lead
// to F_GetStringAsync, so a change to that function affects both names.
const BuiltinListEntry kInteractionList[] = {
    {"show_message", &F_ShowMessage, 1},
    {"show_question", &F_ShowQuestion, 1},
    {"show_message_async", &F_ShowMessageAsync, 1},
    {"show_question_async", &F_ShowQuestionAsync, 1},
    {"show_error", &F_ShowError, 2},
    {"show_info", &F_ShowInfo, 0},
    {"load_info", &F_LoadInfo, 1},
    {"highscore_clear", &F_HighscoreClear, 0},
    {"highscore_add", &F_HighscoreAdd, 2},
    {"highscore_value", &F_HighscoreValue, 1},
    {"highscore_name", &F_HighscoreName, 1},
    {"draw_highscore", &F_DrawHighscore, 4},
    {"get_integer", &F_GetInteger, 2},
    {"get_integer_async", &F_GetStringAsync, 2},
    {"get_string", &F_GetString, 2},
    {"get_string_async", &F_GetStringAsync, 2},
    {"get_login_async", &F_GetLoginAsync, 2},
    {"get_open_filename", &F_GetOpenFilename, 2},
    {"get_save_filename", &F_GetSaveFilename, 2},
    {"get_open_filename_ext", &F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", &F_GetSaveFilenameExt, 4},
    {"keyboard_get_numlock", &F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", &F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", &F_KeyboardKeyPress, 1},
    {"keyboard_key_release", &F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", &F_KeyboardSetMap, 2},
    {"keyboard_get_map", &F_KeyboardGetMap, 1},
    {"keyboard_unset_map", &F_KeyboardUnsetMap, 0},
    {"keyboard_check", &F_KeyboardCheck, 1},
    {"keyboard_check_pressed", &F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", &F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", &F_KeyboardCheckDirect, 1},
    {"mouse_check_button", &F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", &F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", &F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", &F_MouseWheelUp, 0},
    {"mouse_wheel_down", &F_MouseWheelDown, 0},
    {"keyboard_virtual_show", &F_KeyboardVirtualShow, 4},
    {"keyboard_virtual_hide", &F_KeyboardVirtualHide, 0},
    {"keyboard_virtual_status", &F_KeyboardVirtualStatus, 0},
    {"keyboard_virtual_height", &F_KeyboardVirtualHeight, 0},
    {"keyboard_clear", &F_KeyboardClear, 1},
    {"mouse_clear", &F_MouseClear, 1},
    {"io_clear", &F_IoClear, 0},
    {"device_mouse_dbclick_enable", &F_DeviceMouseDbclickEnable, 0},
    {"browser_input_capture", &F_BrowserInputCapture, 1},
    // The gesture settings, then their getters.
    {"gesture_drag_time", &F_GestureDragTime, 1},
    {"gesture_drag_distance", &F_GestureDragDistance, 1},
    {"gesture_flick_speed", &F_GestureFlickSpeed, 1},
    {"gesture_double_tap_time", &F_GestureDoubleTapTime, 1},
    {"gesture_double_tap_distance", &F_GestureDoubleTapDistance, 1},
    {"gesture_pinch_distance", &F_GesturePinchDistance, 1},
    {"gesture_pinch_angle_towards", &F_GesturePinchAngleTowards, 1},
    {"gesture_pinch_angle_away", &F_GesturePinchAngleAway, 1},
    {"gesture_rotate_time", &F_GestureRotateTime, 1},
    {"gesture_rotate_angle", &F_GestureRotateAngle, 1},
    {"gesture_tap_count", &F_GestureTapCount, 1},
    {"gesture_get_drag_time", &F_GestureGetDragTime, 0},
    {"gesture_get_drag_distance", &F_GestureGetDragDistance, 0},
    {"gesture_get_flick_speed", &F_GestureGetFlickSpeed, 0},
    {"gesture_get_double_tap_time", &F_GestureGetDoubleTapTime, 0},
    {"gesture_get_double_tap_distance", &F_GestureGetDoubleTapDistance, 0},
    {"gesture_get_pinch_distance", &F_GestureGetPinchDistance, 0},
    {"gesture_get_pinch_angle_towards", &F_GestureGetPinchAngleTowards, 0},
    {"gesture_get_pinch_angle_away", &F_GestureGetPinchAngleAway, 0},
    {"gesture_get_rotate_time", &F_GestureGetRotateTime, 0},
    {"gesture_get_rotate_angle", &F_GestureGetRotateAngle, 0},
    {"gesture_get_tap_count", &F_GestureGetTapCount, 0},
};

}  // namespace

// The count is derived from the array, so it follows added rows by itself. The caller must pass a
// valid pointer for it, and gets static storage that must not be freed.
const BuiltinListEntry* InteractionGroup_List(size_t* count) {
  *count = sizeof kInteractionList / sizeof kInteractionList[0];
  return kInteractionList;
}

// Hands over the same array that InteractionGroup_List exposes, so both see the same rows.
void Function_Interaction_Init() { BuiltinGroup_RegisterList(kInteractionList); }

// Resets only the flag and does not call the window, so a later show will not try to reattach
// anything.
void InteractionGroup_ResetVirtualKeyboard() { g_imeDetached = false; }
