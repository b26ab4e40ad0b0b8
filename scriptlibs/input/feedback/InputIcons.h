// The feedback part's icon scripts: icon categories and their registry in
// the library state, the registration functions, the icon configuration
// that fills the registry at start, and the binding and verb lookups.
// Invariant: a category that is a struct in the registry is never removed
// or replaced, and its rows are only ever overwritten in place.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Member names bound under this part's own prefix, so these files can share
// a batch with any other part's files whatever names those bind.
#define INPUT_ICON_NAME(name) \
  inline CVariableBinding icon_##name { #name }
INPUT_ICON_NAME(__dictionary);
INPUT_ICON_NAME(add);
INPUT_ICON_NAME(_fallback_icon_struct);
INPUT_ICON_NAME(_fallback_category_name);
#undef INPUT_ICON_NAME

QXL_DECLARE_SCRIPT(__input_class_icon_category);
QXL_DECLARE_SCRIPT(__input_class_icon_category__add);
QXL_DECLARE_SCRIPT(input_icons_gamepad);
QXL_DECLARE_SCRIPT(input_icons_keyboard_and_mouse);
QXL_DECLARE_SCRIPT(input_icon_empty);
QXL_DECLARE_SCRIPT(input_icon_not_a_binding);
QXL_DECLARE_SCRIPT(input_icon_touch);
QXL_DECLARE_SCRIPT(input_icons);
QXL_DECLARE_SCRIPT(input_binding_get_icon);
QXL_DECLARE_SCRIPT(input_verb_get_icon);

// The icon configuration's step, run once at game start with the other
// script files' steps.
RValue* qxl_GlobalScript___input_config_icons(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                              RValue** args);
