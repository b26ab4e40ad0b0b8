// A player's profiles and the bindings in them, its reset, and its export
// and import: the methods and public functions over a player's saved
// settings, and the device rule they share.
// Invariant: every profile of a player holds, for every basic verb, an
// array of INPUT_MAX_ALTERNATE_BINDINGS binding records of its own; an
// import either completes or leaves the player as it found it.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputState.h"

// Names only these scripts bind.
QXL_VAR(_empty_binding);
QXL_BUILTIN(array_resize);
QXL_BUILTIN(array_set);
QXL_BUILTIN(is_numeric);
QXL_BUILTIN(json_parse);
QXL_BUILTIN(json_stringify);

// Profiles.
QXL_DECLARE_SCRIPT(__input_class_player__profile_create);
QXL_DECLARE_SCRIPT(__input_class_player__profile_destroy);
QXL_DECLARE_SCRIPT(__input_class_player__profile_exists);
QXL_DECLARE_SCRIPT(__input_class_player__profile_get_array);
QXL_DECLARE_SCRIPT(__input_class_player__profile_set);
QXL_DECLARE_SCRIPT(__input_class_player__profile_get);
QXL_DECLARE_SCRIPT(__input_class_player__profile_get_auto);
QXL_DECLARE_SCRIPT(__input_class_player__profile_set_auto);
QXL_DECLARE_SCRIPT(__input_class_player__profile_ensure);
QXL_DECLARE_SCRIPT(__input_class_player__profile_reset_bindings);
// Bindings.
QXL_DECLARE_SCRIPT(__input_class_player__binding_get);
QXL_DECLARE_SCRIPT(__input_class_player__binding_set);
QXL_DECLARE_SCRIPT(__input_class_player__binding_remove);
QXL_DECLARE_SCRIPT(__input_class_player__binding_reset);
// Reset, export and import.
QXL_DECLARE_SCRIPT(__input_class_player__reset);
QXL_DECLARE_SCRIPT(__input_class_player__profile_export);
QXL_DECLARE_SCRIPT(__input_class_player__profile_import);
QXL_DECLARE_SCRIPT(__input_class_player__export);
QXL_DECLARE_SCRIPT(__input_class_player__import);
// Public functions.
QXL_DECLARE_SCRIPT(input_player_reset);
QXL_DECLARE_SCRIPT(input_player_export);
QXL_DECLARE_SCRIPT(input_player_import);

// The device rule of the single-device automatic profiles: whether the
// profile may hold the binding. A refusal is reported as the library error
// when `strict`, else as the "Warning! " trace. Other profiles ("mixed" and
// "multidevice" included) take every binding; in a single-device one, a
// binding whose type is unknown raises the binding's own error.
bool InputLib_ProfileTakesBinding(CScriptFrame& f, const CValue& profile, const CValue& verb, const CValue& binding,
                                  bool strict);
