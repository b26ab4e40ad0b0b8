// The probe of tests/game/skills/scene/skills.toml: over the shipped tables it
// sets up a skill bar, a journal and a stats record of plain fields, gains,
// pays and unlocks at creation, and draws the full card (on and off the bar,
// greyed, swift), the summary strip, the miniature and a passive card every
// frame. The card's note and colour getters of the skill bar's part are
// stand-ins bound to their global names.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"
#include "game/stats/StatsNames.h"

namespace skills_scene {

QXL_VAR(skills_scene_have_a_go);
QXL_VAR(skills_scene_step_on_it);
QXL_VAR(skills_scene_slot);
QXL_VAR(skills_scene_tree);
QXL_VAR(skills_scene_desc);

QXL_SCRIPT(skills_scene_note_sprite) { f.Return(f.Call(fn_asset_get_index, {CValue("spr_skill_note_neutral")})); }
QXL_SCRIPT(skills_scene_note_icon) { f.Return(f.Call(fn_asset_get_index, {CValue("spr_skill_note_icon_neutral")})); }
QXL_SCRIPT(skills_scene_colour) { f.Return(CValue(4831836)); }

CValue Id(const CScriptFrame& f, const char* name) { return f.Call(qxl_Script_scr_skill_get_id, {name}); }

// The run record's services that no part of this game provides.
QXL_SCRIPT(skills_scene_no_service) {}
QXL_CONSTRUCTOR(skills_scene_introspection_deck) {
  f.Self(var_discard_pile_setup) = CValue::Method(&qxl_Script_skills_scene_no_service, f.self);
}
QXL_EVENT(obj_skills_scene_services, Create, 0) {
  for (const CVariableBinding* name :
       {&call_scr_road_log_reset, &call_scr_road_buffs_get_cost_mod, &call_scr_banter_deck_shuffle,
        // the road controller's Create asks for these
        &call_scr_rc_calc_money, &call_scr_hh_get_sprite, &call_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_skills_scene_no_service, nullptr);
  }
  Global(call_struct_introspection_deck) = CValue::Method(&qxl_Script_skills_scene_introspection_deck, nullptr);
}

QXL_EVENT(obj_skill_probe, Create, 0) {
  Global(skcall_scr_skill_threat_get_note_sprite) = CValue::Method(&qxl_Script_skills_scene_note_sprite, nullptr);
  Global(skcall_scr_skill_threat_get_note_icon_sprite) = CValue::Method(&qxl_Script_skills_scene_note_icon, nullptr);
  Global(skcall_scr_skill_threat_get_color) = CValue::Method(&qxl_Script_skills_scene_colour, nullptr);
  // The resources are the run record's subject, not this scene's, and it
  // draws nothing here (this game has no compositor).
  Global(skcall_scr_stat_change) = CValue::Method(&qxl_Script_skills_scene_no_service, nullptr);
  f.Call(fn_variable_instance_set, {Game_ObjectIndex(f, "obj_stats_controller"), "visible", false});
  Global(var_TEXT_COL) = CValue(16777215);
  Global(var_TEXT_COL_GOOD) = CValue(65280);
  Global(var_TEXT_COL_BAD) = CValue(255);
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  f.Of(ui, sk_skill_bars) = CValue(1);
  f.Of(ui, sk_skill_slots)[0] = CValue(5);
  f.Of(ui, sk_skills)[0] = CValue(5);
  f.Of(ui, sk_skill_bar_current) = CValue(0);
  f.Of(ui, sk_skills_used) = CValue(0);
  f.Of(ui, sk_exhausted_skills) = CValue(0);
  f.Of(ui, sk_skill_tribes) = CValue(1);
  const CValue start[] = {Id(f, "have_a_go"), Id(f, "relax"), CValue(-1), CValue(-1), CValue(-1)};
  for (int32_t s = 0; s < 5; ++s) {
    f.Of(ui, sk_skill)[0][s] = start[s];
    f.Of(ui, sk_skill_uses)[0][s] = CValue(3);
    f.Of(ui, sk_skill_usable)[0][s] = CValue(s != 1);
    f.Of(ui, sk_skill_driving_master_emblem)[0][s] = CValue(false);
    f.Of(ui, sk_skill_extra_threat)[0][s] = CValue(0);
  }
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  f.Of(journal, sk_active) = CValue(false);
  f.Of(journal, sk_skill_trees) = CValue(1);
  f.Of(journal, sk_skill_tree)[0] = CValue("basic");
  f.Of(journal, sk_skill_tree_id)[0] = CValue(0);
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  f.Of(stats, sk_skill_points) = CValue(0);
  f.Of(stats, sk_counter)[72] = CValue(0);
  f.Of(stats, sk_counter)[73] = CValue(30);
  const CValue event = Game_ObjectIndex(f, "obj_road_event");
  f.Of(event, sk_mode) = CValue("idle");
  f.Of(event, sk_time_max) = CValue(300);

  // Gain a car skill, pay a play of the first skill, unlock a tree.
  f.Call(qxl_Script_scr_skill_gain, {Id(f, "step_on_it")});
  QXL_WITH(w, f, ui) { w.Call(qxl_Script_scr_skill_do_costs, {Id(f, "have_a_go"), 0, 0}); }
  f.Call(qxl_Script_scr_skill_basic_played, {Id(f, "have_a_go")});
  f.Call(qxl_Script_scr_skill_tree_add, {"driving"});
  // The pop-up's panel is the skill bar's subject, not this scene's: it stays
  // unseen here (this game has no interface surface to draw it into).
  f.Call(fn_variable_instance_set, {Game_ObjectIndex(f, "obj_skill_tree_get_menu"), "visible", false});
  Global(var_skills_scene_have_a_go) = Id(f, "have_a_go");
  Global(var_skills_scene_step_on_it) = Id(f, "step_on_it");
  Global(var_skills_scene_slot) = f.Call(qxl_Script_scr_skill_id_get_player_slot, {Id(f, "step_on_it")});
  Global(var_skills_scene_tree) = f.Call(qxl_Script_scr_skill_tree_get_id, {"driving"});
  Global(var_skills_scene_desc) = f.Call(qxl_Script_scr_skill_get_desc, {Id(f, "have_a_go")});
}

QXL_EVENT(obj_skill_probe, Draw, 0) {
  const CValue have_a_go = Id(f, "have_a_go");
  f.Call(qxl_Script_scr_draw_skill, {20, 40, have_a_go, true, 0, 1});
  f.Call(qxl_Script_scr_draw_skill, {60, 40, Id(f, "relax"), true, 0, 1});
  f.Call(qxl_Script_scr_draw_skill, {100, 40, Id(f, "step_on_it"), false, 0, 1});
  f.Call(qxl_Script_scr_draw_skill, {140, 40, Id(f, "bribe"), false, 0, 0.5, 0});
  f.Call(qxl_Script_scr_draw_skill_summary, {20, 100, have_a_go});
  f.Call(qxl_Script_scr_draw_skill_miniature, {180, 40, have_a_go, true, 0, 1});
  f.Call(qxl_Script_scr_draw_skill_passive, {220, 40, 0, 1});
}

}  // namespace skills_scene
