// The binding record: its constructor, its methods and the binding test.
// Invariants: a binding is empty (only `__label` set, to "empty binding")
// until a type setter or an import types it; every type setter ends by
// relabelling, so the label always follows the type, value and direction;
// a setter writes only the members it names. The twenty methods and
// `__global` are put on the static struct once, by the first construction.
#include <vector>

#include "engine/script/CompiledScript.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

// Gives binding structs their behaviour: methods kept once on a shared static struct, and a C++
// helper that looks one up on a binding and runs it there. A type setter stores the type word with
// any value it takes, then has `__set_label` ask `__input_binding_get_label` for the matching
// text; the source queries later branch on that same type word. Library state is reached through
// `__global` on the statics, so the constructor has to fill the statics before it can invoke
// `__set_empty` on the new struct. The test at the end tells these structs from other values.
CValue InputBinding_Invoke(const CScriptFrame& f, const CValue& binding, const CVariableBinding& method, CArgs args) {
  CValue callee = Var(binding, method).Get();
  std::vector<RValue*> pointers;
  // The pointers borrow the caller's argument values, so they serve for this one call only. An
  // empty list passes a count of 0, which `__set_label` relies on to see its argument as
  // undefined.
  pointers.reserve(args.size());
  for (const CArg& a : args) pointers.push_back(a.Get());
  CValue result;
  Method_Call(Script_Instance(binding.Obj()), Script_Instance(f.self), &result.v, int32_t(pointers.size()), &callee.v,
              pointers.data());
  return result;
}

namespace input_binding_record {

// `__global` is stored on the statics, not on the binding, so reading it through self works only
// once the constructor has filled them.
CValue State(const CScriptFrame& f) { return f.Self(var___global).Get(); }
// Passes no label, which makes `__set_label` compute one from the stored members. Call it after
// the type, value and direction are in place.
void Relabel(const CScriptFrame& f) { InputBinding_Invoke(f, f.SelfValue(), var___set_label); }

// Off the desktop, the punctuation keys' codes become their characters' codes.
struct KeyTranslation {
  int code;
  int becomes;
};
// Off the desktop 188 is stored as 44, for example. No result appears in the left column, so a key
// that has already been translated passes through unchanged.
constexpr KeyTranslation kKeyTranslations[] = {
    {188, 44}, {189, 45}, {190, 46}, {191, 47}, {186, 59}, {187, 61}, {219, 91}, {220, 92}, {221, 93}, {192, 96},
};

}  // namespace input_binding_record

// Clears the same nine members that `__duplicate` copies; a new per-binding member belongs in both
// lists, and in the export list if it is to be saved.
QXL_SCRIPT(__input_class_binding___set_empty) {
  f.Self(var___type) = CValue();
  f.Self(var___value) = CValue();
  f.Self(var___axis_negative) = CValue();
  // Written directly because the label lookup would answer "binding unknown" for an undefined
  // type.
  f.Self(var___label) = CValue("empty binding");
  f.Self(var___gamepad_index) = CValue();
  f.Self(var___gamepad_description) = CValue();
  f.Self(var___android_lowercase) = CValue();
  f.Self(var___threshold_min) = CValue();
  f.Self(var___threshold_max) = CValue();
  f.Return(f.SelfValue());
}

// Builds the text from the label plus whichever parts are set: label "gamepad face south", slot 0,
// description "Pad" and no thresholds give: gamepad face south, gamepad=0 "Pad".
QXL_SCRIPT(__input_class_binding_toString) {
  CValue text = f.Call(fn_string, {f.Self(var___label)});
  const CValue index = f.Self(var___gamepad_index);
  const CValue description = f.Self(var___gamepad_description);
  if (!index.IsUndefined()) {
    text = text + CValue(", gamepad=") + f.Call(fn_string, {index});
    if (!description.IsUndefined()) text = text + CValue(" \"") + f.Call(fn_string, {description}) + CValue("\"");
  } else if (!description.IsUndefined()) {
    // A description without a slot is what an import leaves on a new binding when no current
    // gamepad matches the saved description.
    text = text + CValue(", gamepad=\"") + f.Call(fn_string, {description}) + CValue("\"");
  }
  const CValue low = f.Self(var___threshold_min);
  const CValue high = f.Self(var___threshold_max);
  // One defined threshold is enough to print the pair; the other side then reads as undefined.
  if (!low.IsUndefined() || !high.IsUndefined())
    text = text + CValue(", threshold=") + f.Call(fn_string, {low}) + CValue("->") + f.Call(fn_string, {high});
  f.Return(text);
}

// Answers with the state's own source value, whereas `__get_source_type` answers with a number. An
// empty binding only logs a warning and returns nothing; an unknown type word raises.
QXL_SCRIPT(__input_class_binding___source_type_get) {
  const CValue type = f.Self(var___type);
  const CValue state = input_binding_record::State(f);
  if (type == CValue("key")) {
    f.Return(Var(state, var___source_keyboard).Get());
  } else if (type == CValue("mouse button") || type == CValue("mouse wheel up") || type == CValue("mouse wheel down")) {
    f.Return(Var(state, var___source_mouse).Get());
  } else if (type == CValue("virtual button")) {
    f.Return(Var(state, var___source_touch).Get());
  } else if (type == CValue("gamepad button") || type == CValue("gamepad axis")) {
    f.Return(Var(state, var___source_gamepad).Get());
  } else if (type.IsUndefined()) {
    f.Call(qxl_Script___input_trace, {"Warning! Binding type has not been defined"});
  } else {
    f.Call(qxl_Script___input_error, {"Unhandled binding type \"", type, "\""});
  }
}

QXL_SCRIPT(__input_class_binding___gamepad_set) {
  const CValue slot = f.Arg(0);
  // A slot that is not connected leaves the earlier slot and description in place, and the binding
  // is returned either way.
  if (InputLib_Call(f, &InputLibHooks::gamepadIsConnected, {slot}).Bool()) {
    f.Self(var___gamepad_index) = slot;
    // Stored beside the slot because the export writes the description and not the slot number;
    // import finds the slot again by comparing descriptions.
    f.Self(var___gamepad_description) = f.Call(fn_gamepad_get_description, {slot});
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__input_class_binding___gamepad_get) { f.Return(f.Self(var___gamepad_index).Get()); }

QXL_SCRIPT(__input_class_binding___threshold_set) {
  f.Self(var___threshold_min) = f.Arg(0);
  f.Self(var___threshold_max) = f.Arg(1);
  f.Return(f.SelfValue());
}

// Each call builds a new struct, so changing the result does not change the binding's thresholds.
QXL_SCRIPT(__input_class_binding___threshold_get) {
  CValue thresholds = CValue::NewStruct();
  Var(thresholds, var_mini) = f.Self(var___threshold_min).Get();
  Var(thresholds, var_maxi) = f.Self(var___threshold_max).Get();
  f.Return(thresholds);
}

// Reserved for a platform this build does not run on.
QXL_SCRIPT(__input_class_binding___set_android_lowercase) {}

// Copies the label as it stands instead of relabelling, so a label given explicitly to
// `__set_label` survives in the copy.
QXL_SCRIPT(__input_class_binding___duplicate) {
  const CValue copy = f.New(qxl_id___input_class_binding);
  for (const CVariableBinding* member :
       {&var___type, &var___value, &var___axis_negative, &var___label, &var___gamepad_index, &var___gamepad_description,
        &var___android_lowercase, &var___threshold_min, &var___threshold_max})
    Var(copy, *member) = f.Self(*member).Get();
  f.Return(copy);
}

QXL_SCRIPT(__input_class_binding___set_key) {
  CValue key = f.Arg(0);
  // A text key is reduced to the code of its first character in upper case: "a" becomes "A", then
  // 65.
  if (f.Call(fn_is_string, {key}).Bool()) key = f.Call(fn_ord, {f.Call(fn_string_upper, {key})});
  // A true second argument keeps the code exactly as given; `input_binding_key` passes false and
  // so allows the translation.
  if (!f.Arg(1).Bool() && !Var(input_binding_record::State(f), var___on_desktop).Bool()) {
    for (const input_binding_record::KeyTranslation& t : input_binding_record::kKeyTranslations) {
      if (key == double(t.code)) {
        key = CValue(t.becomes);
        break;
      }
    }
  }
  f.Self(var___type) = CValue("key");
  f.Self(var___value) = key;
  InputBinding_Invoke(f, f.SelfValue(), var___set_android_lowercase);
  input_binding_record::Relabel(f);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__input_class_binding___set_gamepad_axis) {
  f.Self(var___type) = CValue("gamepad axis");
  f.Self(var___value) = f.Arg(0);
  // Must be stored before relabelling, since stick labels depend on it: 32785 with true reads
  // "gamepad thumbstick l left", with false "gamepad thumbstick l right".
  f.Self(var___axis_negative) = f.Arg(1);
  input_binding_record::Relabel(f);
  f.Return(f.SelfValue());
}

// Leaves `__axis_negative` as it was; the label lookup consults the direction only for the four
// stick axis codes.
QXL_SCRIPT(__input_class_binding___set_gamepad_button) {
  f.Self(var___type) = CValue("gamepad button");
  f.Self(var___value) = f.Arg(0);
  input_binding_record::Relabel(f);
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__input_class_binding___set_mouse_button) {
  // No button at all would read as held whenever nothing is pressed.
  if (f.Arg(0) == 0.0) {
    f.Call(qxl_Script___input_error,
           {"Cannot use mb_none as a mouse button binding\nInstead please use mb_any and then invert the result"});
    // Leaves before the first store, so the binding keeps its earlier type, value and label, and
    // the caller gets undefined instead of the binding.
    return;
  }
  f.Self(var___type) = CValue("mouse button");
  f.Self(var___value) = f.Arg(0);
  input_binding_record::Relabel(f);
  f.Return(f.SelfValue());
}

// The wheel and virtual-button setters leave `__value` as it was.
#define INPUT_BINDING_TYPE_ONLY_SETTER(method, type) \
  QXL_SCRIPT(method) {                               \
    f.Self(var___type) = CValue(type);               \
    input_binding_record::Relabel(f);                \
    f.Return(f.SelfValue());                         \
  }
// For these three types the label lookup returns the type word itself, whatever value is stored.
// Import also accepts exactly these three without a value, so the words must match there too.
INPUT_BINDING_TYPE_ONLY_SETTER(__input_class_binding___set_mouse_wheel_down, "mouse wheel down")
INPUT_BINDING_TYPE_ONLY_SETTER(__input_class_binding___set_mouse_wheel_up, "mouse wheel up")
INPUT_BINDING_TYPE_ONLY_SETTER(__input_class_binding___set_virtual_button, "virtual button")
#undef INPUT_BINDING_TYPE_ONLY_SETTER

QXL_SCRIPT(__input_class_binding___set_label) {
  // An explicit label is stored as given and lasts until the next relabelling. The export omits
  // it, so an imported binding gets the computed one.
  if (f.Arg(0).IsUndefined()) {
    f.Self(var___label) = f.Call(qxl_Script___input_binding_get_label,
                                 {f.Self(var___type), f.Self(var___value), f.Self(var___axis_negative)});
  } else {
    f.Self(var___label) = f.Arg(0);
  }
  f.Return(f.SelfValue());
}

// Maps the type to 0 for keys, 1 for mouse, 2 for gamepad and 3 for virtual buttons. An empty
// binding quietly gives undefined, without the warning `__source_type_get` logs.
QXL_SCRIPT(__input_class_binding___get_source_type) {
  const CValue type = f.Self(var___type);
  if (type == CValue("key")) {
    f.Return(CValue::Int64(0));
  } else if (type == CValue("mouse button") || type == CValue("mouse wheel up") || type == CValue("mouse wheel down")) {
    f.Return(CValue::Int64(1));
  } else if (type == CValue("gamepad button") || type == CValue("gamepad axis")) {
    f.Return(CValue::Int64(2));
  } else if (type == CValue("virtual button")) {
    f.Return(CValue::Int64(3));
  } else if (!type.IsUndefined()) {
    f.Call(qxl_Script___input_error, {"Binding type \"", type, "\" not recognised"});
  }
}

namespace input_binding_record {

// Ties a member name to its function; `InputBinding_Invoke` finds a method by that name, so a
// method needs a row in the table below.
struct Method {
  const CVariableBinding* name;
  ScriptFunction function;
};
// In the order the class defines them.
const Method kMethods[] = {
    {&var___set_empty, &qxl_Script___input_class_binding___set_empty},
    {&var_toString, &qxl_Script___input_class_binding_toString},
    {&var___source_type_get, &qxl_Script___input_class_binding___source_type_get},
    {&var___gamepad_set, &qxl_Script___input_class_binding___gamepad_set},
    {&var___gamepad_get, &qxl_Script___input_class_binding___gamepad_get},
    {&var___threshold_set, &qxl_Script___input_class_binding___threshold_set},
    {&var___threshold_get, &qxl_Script___input_class_binding___threshold_get},
    {&var___export, &qxl_Script___input_class_binding___export},
    {&var___import, &qxl_Script___input_class_binding___import},
    {&var___set_android_lowercase, &qxl_Script___input_class_binding___set_android_lowercase},
    {&var___duplicate, &qxl_Script___input_class_binding___duplicate},
    {&var___set_key, &qxl_Script___input_class_binding___set_key},
    {&var___set_gamepad_axis, &qxl_Script___input_class_binding___set_gamepad_axis},
    {&var___set_gamepad_button, &qxl_Script___input_class_binding___set_gamepad_button},
    {&var___set_mouse_button, &qxl_Script___input_class_binding___set_mouse_button},
    {&var___set_mouse_wheel_down, &qxl_Script___input_class_binding___set_mouse_wheel_down},
    {&var___set_mouse_wheel_up, &qxl_Script___input_class_binding___set_mouse_wheel_up},
    {&var___set_virtual_button, &qxl_Script___input_class_binding___set_virtual_button},
    {&var___set_label, &qxl_Script___input_class_binding___set_label},
    {&var___get_source_type, &qxl_Script___input_class_binding___get_source_type},
};

}  // namespace input_binding_record

QXL_CONSTRUCTOR(__input_class_binding) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_binding);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    // Starting the library may construct a binding first; that one fills the class.
    const CValue state = f.Call(qxl_Script___input_global);
    // Checked again because the call above may have run this constructor to completion. A set
    // `__global` doubles as the mark that the class is filled.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      // The methods are bound to no instance, so one set serves every binding and each runs on the
      // struct it is invoked on.
      for (const input_binding_record::Method& m : input_binding_record::kMethods)
        Var(statics, *m.name) = CValue::Method(m.function, nullptr);
    }
  }
  // Runs for every new binding, not just the first, and comes last because `__set_empty` is itself
  // found through the statics.
  InputBinding_Invoke(f, f.SelfValue(), var___set_empty);
}
QXL_VAR(__input_class_binding);
QXL_GLOBAL_SCRIPT(__input_class_binding) {
  Global(var___input_class_binding) = CValue::Method(&qxl_Script___input_class_binding, nullptr);
}

QXL_SCRIPT(input_value_is_binding) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_value_is_binding);
  const CValue value = f.Arg(0);
  // Values that are not structs are answered here, so neither instance test below is asked about a
  // number, a text or undefined.
  if (!f.Call(fn_is_struct, {value}).Bool()) {
    f.Return(false);
  } else if (Var(state, var___use_is_instanceof).Bool()) {
    f.Return(f.Call(fn_is_instanceof, {value, CValue(qxl_id___input_class_binding.id)}).Bool());
  } else {
    // Compares the constructor's name as text, so this word has to stay equal to the name the
    // constructor is declared under.
    f.Return(f.Call(fn_instanceof, {value}) == CValue("__input_class_binding"));
  }
}
INPUT_SCRIPT_FILE(input_value_is_binding) {}
