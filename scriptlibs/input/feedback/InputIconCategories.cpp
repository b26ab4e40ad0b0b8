// Icon categories: one table from binding label to icon per device kind,
// kept in the library state's `__icons` under the category's name, and the
// registration functions through which the icons are defined.
// Invariants: a registration function refuses its name before it makes or
// changes anything; a registry member that is not a struct counts as
// missing and is replaced, one that is a struct is handed back as it is;
// every category shares the one `add` of the constructor's statics.
#include "scriptlibs/input/feedback/InputIcons.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

inline CVariableBinding icon___name{"__name"};

namespace input_icon_categories {

const InputMethodRow kCategoryMethods[] = {
    {&icon_add, &qxl_Script___input_class_icon_category__add},
};

// The category of that name in the registry, made when missing.
CValue CategoryOf(CScriptFrame& f, const CValue& state, const CValue& name) {
  const CValue icons = Var(state, var___icons).Get();
  const CValue found = f.Call(fn_variable_struct_get, {icons, name});
  if (InputLib_IsStruct(found)) return found;
  const CValue made = f.New(qxl_id___input_class_icon_category, {name});
  f.Call(fn_variable_struct_set, {icons, f.Call(fn_string, {name}), made});
  return made;
}

// The single-icon categories keep their icon under the key -3.
void SetSingleIcon(CScriptFrame& f, const NameBinding& script, const char* name) {
  const CValue category = CategoryOf(f, InputLib_StateOf(f, script), CValue(name));
  InputLib_CallMethod(f, category, icon_add, {-3, f.Arg(0)});
  f.Return(category);
}

}  // namespace input_icon_categories

namespace iic = input_icon_categories;

// Argument: the category name, kept as given.
QXL_CONSTRUCTOR(__input_class_icon_category) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_icon_category);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, icon_add).Get()))
    InputLib_BindMethods(statics, iic::kCategoryMethods,
                         int32_t(sizeof iic::kCategoryMethods / sizeof iic::kCategoryMethods[0]));
  f.Self(icon___name) = f.Arg(0);
  f.Self(icon___dictionary) = CValue::NewStruct();
}
INPUT_SCRIPT_FILE(__input_class_icon_category) {}

// Arguments: the label (stored under its text form), the icon. Returns the
// category, so that calls chain.
QXL_SCRIPT(__input_class_icon_category__add) {
  f.Call(fn_variable_struct_set, {f.Self(icon___dictionary), f.Arg(0), f.Arg(1)});
  f.Return(f.SelfValue());
}

// Argument: the category name.
QXL_SCRIPT(input_icons_gamepad) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_icons_gamepad);
  const CValue name = f.Arg(0);
  if (name == CValue("not a binding")) {
    f.Call(qxl_Script___input_error,
           {"Please use input_icon_not_a_binding() to define \"not a binding\" fallback icon"});
    return;
  }
  if (name == CValue("empty")) {
    f.Call(qxl_Script___input_error, {"Please use input_icon_empty() to define empty binding fallback icon"});
    return;
  }
  if (name == CValue("keyboard")) {
    f.Call(qxl_Script___input_error, {"Please use input_icons_keyboard_and_mouse() to define keyboard icons"});
    return;
  }
  f.Return(iic::CategoryOf(f, state, name));
}
INPUT_SCRIPT_FILE(input_icons_gamepad) {}

QXL_SCRIPT(input_icons_keyboard_and_mouse) {
  f.Return(iic::CategoryOf(f, InputLib_StateOf(f, qxl_id_input_icons_keyboard_and_mouse), "keyboard and mouse"));
}
INPUT_SCRIPT_FILE(input_icons_keyboard_and_mouse) {}

// Argument (each of the three): the icon.
QXL_SCRIPT(input_icon_empty) { iic::SetSingleIcon(f, qxl_id_input_icon_empty, "empty"); }
INPUT_SCRIPT_FILE(input_icon_empty) {}

QXL_SCRIPT(input_icon_not_a_binding) { iic::SetSingleIcon(f, qxl_id_input_icon_not_a_binding, "not a binding"); }
INPUT_SCRIPT_FILE(input_icon_not_a_binding) {}

QXL_SCRIPT(input_icon_touch) { iic::SetSingleIcon(f, qxl_id_input_icon_touch, "virtual button"); }
INPUT_SCRIPT_FILE(input_icon_touch) {}

// Removed: always refused, naming what replaces it.
QXL_SCRIPT(input_icons) {
  InputLib_StateOf(f, qxl_id_input_icons);
  f.Call(qxl_Script___input_error,
         {"input_icons() has been removed, please use:\n- input_icons_gamepad()\n- input_icons_keyboard_and_mouse()\n- "
          "input_icon_not_a_binding()\n- input_icon_empty()"});
}
INPUT_SCRIPT_FILE(input_icons) {}
