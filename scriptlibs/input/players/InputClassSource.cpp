// The source record: one shared record per device (the keyboard and mouse,
// touch, each of the 12 gamepad slots), made at start-up and never changed.
// Invariant: a record's kind, slot and name are set once by the
// constructor; nothing here stores a device's connection, which is asked
// for each time.
#include <cmath>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

const InputMethodRow kInputSourceMethods[] = {
    {&var_toString, &qxl_Script___input_class_source_toString},
    {&var___is_connected, &qxl_Script___input_class_source__is_connected},
    {&var___equal_to, &qxl_Script___input_class_source__equal_to},
    {&var___scan_for_binding, &qxl_Script___input_class_source__scan_for_binding},
    {&var___validate_binding, &qxl_Script___input_class_source__validate_binding},
};
const int32_t kInputSourceMethodCount = int32_t(sizeof kInputSourceMethods / sizeof kInputSourceMethods[0]);

namespace {

void NotRecognised(CScriptFrame& f, const CValue& kind) {
  f.Call(qxl_Script___input_error, {"Source \"", kind, "\" not recognised"});
}

bool SourceIsKind(const CValue& kind, double which) { return kind == which; }

// Keyboard and mouse form one source in this build: each kind also takes
// the other's bindings.
bool TakesKeys(const CValue& kind) {
  return SourceIsKind(kind, INPUT_SOURCE_KEYBOARD) ||
         (INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER && SourceIsKind(kind, INPUT_SOURCE_MOUSE));
}
bool TakesMouse(const CValue& kind) {
  return SourceIsKind(kind, INPUT_SOURCE_MOUSE) ||
         (INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER && SourceIsKind(kind, INPUT_SOURCE_KEYBOARD));
}

// The first of two members that is not undefined.
CValue FirstDefinedMember(CScriptFrame& f, const CValue& entry, const char* first, const char* second) {
  CValue value = InputLib_Member(f, entry, first);
  if (value.IsUndefined()) value = InputLib_Member(f, entry, second);
  return value;
}

// The pad's mapping check of a gamepad binding on this gamepad source:
// decided (true or false in *result), or the raw index to compare with the
// pad's button or axis count.
bool MappingDecides(CScriptFrame& f, const CValue& value, bool* result, CValue* raw) {
  const CValue state = f.Self(var___global).Get();
  const CValue pad = InputLib_ElementAt(Var(state, var___gamepads).Get(), f.Self(var___gamepad).Get());
  *result = false;
  if (!InputLib_IsStruct(pad)) return true;
  const CValue mapping = InputLib_Member(f, pad, "__mapping_kvg_to_raw");
  if (!InputLib_IsStruct(mapping)) return true;
  const CValue entry = f.Call(fn_variable_struct_get, {mapping, value});
  if (!InputLib_IsStruct(entry)) return true;
  *raw = FirstDefinedMember(f, entry, "__raw", "__raw_negative");
  if (raw->IsUndefined()) return true;
  if (InputLib_Member(f, pad, "__xinput").Bool() && (*raw == 4106.0 || *raw == 4107.0)) {
    *result = true;
    return true;
  }
  if (*raw == 0.0) {
    const CValue hat = FirstDefinedMember(f, entry, "__hat_mask", "__hat_mask_negative");
    if (!hat.IsUndefined()) {
      *result = hat == 1.0 || hat == 2.0 || hat == 4.0 || hat == 8.0;
      return true;
    }
  }
  return false;
}

// raw < count, for numbers only (a raw index from a damaged mapping is no match).
bool RawBelowCount(const CValue& raw, const CValue& count) { return InputLib_IsNumber(raw) && raw < count; }

}  // namespace

QXL_CONSTRUCTOR(__input_class_source) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_source);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    const CValue state = f.Call(qxl_Script___input_global);
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      InputLib_BindMethods(statics, kInputSourceMethods, kInputSourceMethodCount);
    }
  }
  const CValue kind = f.Arg(0);
  f.Self(var___source) = kind;
  f.Self(var___gamepad) = f.Arg(1);
  if (SourceIsKind(kind, INPUT_SOURCE_KEYBOARD) || SourceIsKind(kind, INPUT_SOURCE_MOUSE)) {
    f.Self(var___name) = CValue("keyboard and mouse");
  } else if (SourceIsKind(kind, INPUT_SOURCE_GAMEPAD)) {
    f.Self(var___name) = CValue("gamepad ") + f.Call(fn_string, {f.Arg(1)});
  } else if (SourceIsKind(kind, INPUT_SOURCE_TOUCH)) {
    f.Self(var___name) = CValue("touch");
  } else {
    NotRecognised(f, kind);
  }
}
INPUT_SCRIPT_FILE(__input_class_source) {}

INPUT_SOURCE_METHOD(_toString) { f.Return(f.Self(var___name).Get()); }

INPUT_SOURCE_METHOD(__is_connected) {
  const CValue kind = f.Self(var___source).Get();
  if (SourceIsKind(kind, INPUT_SOURCE_KEYBOARD) || SourceIsKind(kind, INPUT_SOURCE_MOUSE) ||
      SourceIsKind(kind, INPUT_SOURCE_TOUCH)) {
    f.Return(true);
  } else if (SourceIsKind(kind, INPUT_SOURCE_GAMEPAD)) {
    f.Return(InputLib_Call(f, &InputLibHooks::gamepadIsConnected, {f.Self(var___gamepad)}).Bool());
  } else {
    NotRecognised(f, kind);
  }
}

INPUT_SOURCE_METHOD(__equal_to) {
  const CValue other = f.Arg(0);
  if (!InputLib_IsStruct(other)) {
    f.Return(false);
    return;
  }
  const CValue kind = f.Self(var___source).Get();
  const CValue otherKind = Var(other, var___source).Get();
  if (SourceIsKind(otherKind, INPUT_SOURCE_KEYBOARD) || SourceIsKind(otherKind, INPUT_SOURCE_MOUSE) ||
      SourceIsKind(otherKind, INPUT_SOURCE_TOUCH)) {
    f.Return(kind == otherKind);
  } else if (SourceIsKind(otherKind, INPUT_SOURCE_GAMEPAD)) {
    f.Return(SourceIsKind(kind, INPUT_SOURCE_GAMEPAD) &&
             f.Self(var___gamepad).Get() == Var(other, var___gamepad).Get());
  } else {
    f.Return(false);
  }
}

INPUT_SOURCE_METHOD(__validate_binding) {
  const CValue binding = f.Arg(0);
  const CValue type = InputLib_Member(f, binding, "__type");
  const CValue value = InputLib_Member(f, binding, "__value");
  const CValue kind = f.Self(var___source).Get();
  const CValue state = f.Self(var___global).Get();
  const bool padType = type == CValue("gamepad button") || type == CValue("gamepad axis");
  const bool padSource = SourceIsKind(kind, INPUT_SOURCE_GAMEPAD);

  CValue raw;
  if (padType && padSource) {
    bool result = false;
    if (MappingDecides(f, value, &result, &raw)) {
      f.Return(result);
      return;
    }
  }

  const bool mouseGates = Var(state, var___mouse_allowed).Bool() && TakesMouse(kind);
  const bool mobile = Var(state, var___on_mobile).Bool();
  if (type == CValue("gamepad button")) {
    f.Return(padSource && RawBelowCount(raw, f.Call(fn_gamepad_button_count, {f.Self(var___gamepad)})));
  } else if (type == CValue("gamepad axis")) {
    f.Return(padSource && RawBelowCount(raw, f.Call(fn_gamepad_axis_count, {f.Self(var___gamepad)})));
  } else if (type == CValue("key")) {
    if (!Var(state, var___keyboard_allowed).Bool() || !TakesKeys(kind)) {
      f.Return(false);
      return;
    }
    // A value that is no number is outside the range; the range comes first
    // so the ignored-key set is only asked about key codes.
    const bool inRange = InputLib_IsNumber(value) && !std::isnan(value.Real()) && value >= 8.0 && value <= 57343.0;
    f.Return(inRange && !InputLib_Call(f, &InputLibHooks::keyIsIgnored, {value}).Bool());
  } else if (type == CValue("mouse button")) {
    if (!mouseGates || !InputLib_IsNumber(value)) {
      f.Return(false);
    } else if (value == 1.0) {
      f.Return(true);
    } else {
      f.Return(!mobile && (value == 2.0 || value == 3.0 || value == 4.0 || value == 5.0));
    }
  } else if (type == CValue("mouse wheel up") || type == CValue("mouse wheel down")) {
    f.Return(mouseGates && !mobile);
  } else if (type == CValue("virtual button")) {
    f.Return(SourceIsKind(kind, INPUT_SOURCE_TOUCH));
  } else {
    f.Call(qxl_Script___input_error, {"Binding validity unhandled"});
  }
}
