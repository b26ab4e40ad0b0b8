// The names the packing-grid scripts bind at load, under prefixes of their
// own (gv_ fields, gfn_ built-ins, gcall_ scripts of other parts called by
// their global names, gbind_ the global names these files bind), so that no
// binding here ever meets one of another part in a unity batch.
// Invariant: every packing-grid file takes its extra bindings from here.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

#define GRID_VAR(name) \
  inline CVariableBinding gv_##name { #name }
#define GRID_FN(name) \
  inline CFunctionBinding gfn_##name { #name }
#define GRID_CALL(name) \
  inline CVariableBinding gcall_##name { #name }
// The file stub of a packing-grid script: binds its global name.
#define GRID_BIND_SCRIPT(name)                 \
  inline CVariableBinding gbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(gbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

// The stub of a script file that holds two scripts: binds both names.
#define GRID_BIND_SCRIPTS(name, second)                                     \
  inline CVariableBinding gbind_##name{#name};                              \
  inline CVariableBinding gbind_##second{#second};                          \
  QXL_GLOBAL_SCRIPT(name) {                                                 \
    Global(gbind_##name) = CValue::Method(&qxl_Script_##name, nullptr);     \
    Global(gbind_##second) = CValue::Method(&qxl_Script_##second, nullptr); \
  }

GRID_FN(clamp);
GRID_FN(show_message);

GRID_VAR(car_inv_base_w);
GRID_VAR(car_inv_base_h);
GRID_VAR(tire_in_tire_holder);
GRID_VAR(roof_rack_filled);
GRID_VAR(slot_blocked);
GRID_VAR(slot_block_id);
GRID_VAR(sunglasses);
GRID_VAR(quests);
GRID_VAR(quest_id);
GRID_VAR(quest_objective_type);
GRID_VAR(quest_objective_item);
GRID_VAR(quest_objective_item_tag);
GRID_VAR(sub_menu_left_active);
GRID_VAR(tcb_left_sub_buttons);
GRID_VAR(tcb_left_mode_sub_buttons);
GRID_VAR(tcb_left_current_mode);
GRID_VAR(tcb_left_sub_button);
GRID_VAR(left_sub_button_enabled);

GRID_CALL(scr_item_discard);
GRID_CALL(scr_quest_fail);
GRID_CALL(scr_quest_get_objectives);
GRID_CALL(scr_quest_objective_complete);
GRID_CALL(scr_hh_got);
GRID_CALL(scr_hh_get_id);
GRID_CALL(scr_steam_achievement_unlock);
GRID_CALL(scr_got_trait);
GRID_CALL(scr_check_spartan);
GRID_CALL(scr_ailment_add);
GRID_CALL(scr_ailment_cure);
GRID_CALL(scr_upgrade_install);
