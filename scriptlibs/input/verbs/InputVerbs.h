// The verb part of the input library: the verb state (one struct per player
// and verb, updated once a frame by its player) and the public scripts that
// read it or write a few of its fields: the checks, held times, values,
// consumption and forced values, opposing and two-dimensional readings,
// chords, verb groups and the accessibility aids.
// Invariant: the checks only read verb states (consumption, verb-group
// switches and input_clear_momentary aside); every verb argument that
// reaches a lookup is either found in the player's `__verb_state_dict` or
// raised as "Verb not recognised (", and arrays of verbs are followed at
// most kInputVerbArrayDepth levels deep, so an array holding itself ends in
// that error rather than in a stack overflow.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

// The verb state and its two per-frame methods (the player calls `__clear`
// before its sources write the value and `__tick` after).
QXL_DECLARE_SCRIPT(__input_class_verb_state);
QXL_DECLARE_SCRIPT(__input_class_verb_state__clear);
QXL_DECLARE_SCRIPT(__input_class_verb_state__tick);

// Checks.
QXL_DECLARE_SCRIPT(input_check);
QXL_DECLARE_SCRIPT(input_check_pressed);
QXL_DECLARE_SCRIPT(input_check_released);
QXL_DECLARE_SCRIPT(input_check_repeat);
QXL_DECLARE_SCRIPT(input_check_press_most_recent);
QXL_DECLARE_SCRIPT(input_any_pressed);
QXL_DECLARE_SCRIPT(input_clear_momentary);
// Held times.
QXL_DECLARE_SCRIPT(input_held_time);
QXL_DECLARE_SCRIPT(input_held_time_released);
// Double, long and quick presses.
QXL_DECLARE_SCRIPT(input_check_double_pressed);
QXL_DECLARE_SCRIPT(input_check_double_released);
QXL_DECLARE_SCRIPT(input_check_double);
QXL_DECLARE_SCRIPT(input_check_long_pressed);
QXL_DECLARE_SCRIPT(input_check_long_released);
QXL_DECLARE_SCRIPT(input_check_long);
QXL_DECLARE_SCRIPT(input_check_quick_pressed);
// Values, consumption and forced values.
QXL_DECLARE_SCRIPT(input_value);
QXL_DECLARE_SCRIPT(input_max_value);
QXL_DECLARE_SCRIPT(input_is_analogue);
QXL_DECLARE_SCRIPT(input_verb_consume);
QXL_DECLARE_SCRIPT(input_verb_set);
// Opposing verbs.
QXL_DECLARE_SCRIPT(input_check_opposing);
QXL_DECLARE_SCRIPT(input_check_opposing_pressed);
QXL_DECLARE_SCRIPT(input_check_opposing_repeat);
// Two-dimensional verbs.
QXL_DECLARE_SCRIPT(input_xy);
QXL_DECLARE_SCRIPT(input_x);
QXL_DECLARE_SCRIPT(input_y);
QXL_DECLARE_SCRIPT(input_direction);
QXL_DECLARE_SCRIPT(input_distance);
QXL_DECLARE_SCRIPT(input_radial_sector);
QXL_DECLARE_SCRIPT(input_check_quick_pressed_2d);
// Chords: the public creation, the shared definition and the per-player
// state with its evaluation (the player's chord tick calls `__evaluate`).
QXL_DECLARE_SCRIPT(input_chord_create);
QXL_DECLARE_SCRIPT(__input_class_chord_definition);
QXL_DECLARE_SCRIPT(__input_class_chord_state);
QXL_DECLARE_SCRIPT(__input_class_chord_state__evaluate);
// Verb groups.
QXL_DECLARE_SCRIPT(__input_config_verb_groups);
QXL_DECLARE_SCRIPT(__input_finalize_verb_groups);
QXL_DECLARE_SCRIPT(input_verb_group_active);
QXL_DECLARE_SCRIPT(input_verb_group_is_active);
QXL_DECLARE_SCRIPT(input_verb_group_get_verbs);
QXL_DECLARE_SCRIPT(input_verb_groups_get);
QXL_DECLARE_SCRIPT(input_verb_get_group);
QXL_DECLARE_SCRIPT(__input_ensure_unique_verb_name);
// Accessibility: momentary toggles and cooldowns.
QXL_DECLARE_SCRIPT(input_accessibility_global_toggle_get);
QXL_DECLARE_SCRIPT(input_accessibility_global_toggle_set);
QXL_DECLARE_SCRIPT(input_accessibility_global_cooldown_get);
QXL_DECLARE_SCRIPT(input_accessibility_global_cooldown_set);
QXL_DECLARE_SCRIPT(input_accessibility_verb_toggle_get);
QXL_DECLARE_SCRIPT(input_accessibility_verb_toggle_set);
QXL_DECLARE_SCRIPT(input_accessibility_verb_cooldown_get);
QXL_DECLARE_SCRIPT(input_accessibility_verb_cooldown_set);

// How many arrays deep a verb argument may nest.
inline constexpr int32_t kInputVerbArrayDepth = 32;

// The verb state of a verb (looked up by its text form) of player index
// `player` (already checked); raises "Verb not recognised (" and gives
// undefined when the player has no such verb.
CValue InputLib_VerbState(CScriptFrame& f, const CValue& global, int32_t player, const CValue& verb);
// Raises "Verb not recognised (" for an array nested too deep; true when
// `depth` arrays may still be entered.
bool InputLib_VerbDepthOk(CScriptFrame& f, const CValue& array, int32_t depth);
// Raises the chord-verb error for a chord and "Verb \"<name>\" not
// recognised" for any other name that is no basic verb; true for a basic verb.
bool InputLib_BasicVerbOk(CScriptFrame& f, const CValue& global, const CValue& verb);
// Raises when a basic verb or a chord already has the name; true when free.
bool InputLib_VerbNameFree(CScriptFrame& f, const CValue& global, const CValue& name);

// One check of the boolean-and-time family: without a buffer it answers
// the verb state's flag for this frame, with one whether the flag's time
// lies within the buffer.
struct InputVerbCheck {
  const CVariableBinding* flag;
  const CVariableBinding* time;
  bool honoursCleared;  // false without a buffer while `__cleared` is set
  bool everyBasicVerb;  // -3 stands for every basic verb
};
// Runs a check with f's arguments (verb, player index, buffer) for the
// script whose static `_global` it uses.
bool InputLib_RunVerbCheck(CScriptFrame& f, const NameBinding& script, const InputVerbCheck& check);
