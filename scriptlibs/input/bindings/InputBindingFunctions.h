// The public functions over the players' profiles and binding slots, the
// axis and binding thresholds, the game's verb configuration and the
// default-profile build that start-up runs over it, with the argument
// checks those functions share.
// Invariant: every check runs before any player method, so a call that a
// check refuses changes nothing; a check that passes hands the value on as
// the caller gave it.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// The game's verbs and their default bindings, and the build over them.
QXL_DECLARE_SCRIPT(__input_config_verbs);
QXL_DECLARE_SCRIPT(__input_finalize_default_profiles);
QXL_DECLARE_SCRIPT(input_system_reset);
// Profiles.
QXL_DECLARE_SCRIPT(input_profile_auto);
QXL_DECLARE_SCRIPT(input_profile_create);
QXL_DECLARE_SCRIPT(input_profile_destroy);
QXL_DECLARE_SCRIPT(input_profile_exists);
QXL_DECLARE_SCRIPT(input_profile_get_array);
QXL_DECLARE_SCRIPT(input_profile_get);
QXL_DECLARE_SCRIPT(input_profile_reset_bindings);
QXL_DECLARE_SCRIPT(input_profile_set);
// Binding slots.
QXL_DECLARE_SCRIPT(input_binding_get);
QXL_DECLARE_SCRIPT(input_binding_set);
QXL_DECLARE_SCRIPT(input_binding_remove);
// A binding against a player's sources and profiles.
QXL_DECLARE_SCRIPT(input_binding_is_valid);
QXL_DECLARE_SCRIPT(input_binding_get_verbs);
QXL_DECLARE_SCRIPT(input_binding_test_collisions);
QXL_DECLARE_SCRIPT(input_binding_swap);
QXL_DECLARE_SCRIPT(input_binding_set_safe);
// The rebinding scan.
QXL_DECLARE_SCRIPT(input_binding_scan_start);
QXL_DECLARE_SCRIPT(input_binding_scan_abort);
QXL_DECLARE_SCRIPT(input_binding_scan_in_progress);
QXL_DECLARE_SCRIPT(input_binding_scan_time_remaining);
QXL_DECLARE_SCRIPT(input_binding_scan_params_set);
QXL_DECLARE_SCRIPT(input_binding_scan_params_get);
QXL_DECLARE_SCRIPT(input_binding_scan_params_clear);
// What is pressed now, as bindings.
QXL_DECLARE_SCRIPT(input_debug_all_input);
QXL_DECLARE_SCRIPT(input_debug_player_input);
// Thresholds.
QXL_DECLARE_SCRIPT(input_axis_threshold_get);
QXL_DECLARE_SCRIPT(input_axis_threshold_set);
QXL_DECLARE_SCRIPT(input_binding_threshold_get);
QXL_DECLARE_SCRIPT(input_binding_threshold_set);

// The members of a verb slot, the entry of a binding search.
QXL_VAR(__verb);
QXL_VAR(__alternate);
// A new {verb, alternate} struct.
CValue InputLib_VerbSlot(const CValue& verb, const CValue& alternate);
// An input set from a list of input values (one value alone is a list of
// one; undefined gives undefined): a text other than the two wheel names
// becomes its first character's code, and each member is the value's
// text, holding true.
CValue InputLib_InputSet(CScriptFrame& f, const CValue& list);

// The player at an index argument (undefined: 0) after the player-index
// check, with the state kept in the script's static `_global`.
CValue InputLib_PlayerOf(CScriptFrame& f, const NameBinding& script, const CValue& index);

// The recurring checks. Each raises the library error on failure (and the
// caller then returns at once, as errors may be suppressed).
// 0 for a missing or undefined alternate; raises "Invalid \"alternate\"
// argument (" below 0 (NaN included) and "\"alternate\" argument too
// large (" from INPUT_MAX_ALTERNATE_BINDINGS on. False when it raised.
bool InputLib_CheckAlternate(CScriptFrame& f, CValue& alternate);
// The verb is a basic verb: a chord verb or an unknown name raises.
bool InputLib_CheckBasicVerb(CScriptFrame& f, const CValue& state, const CValue& verb);
// input_profile_exists for the name and the player; undefined passes.
bool InputLib_CheckProfile(CScriptFrame& f, const CValue& profile, const CValue& player);
