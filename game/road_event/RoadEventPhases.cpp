// Phase starts of an encounter and the hold while a played skill animates.
// A phase start names the phase, readies its tutorial and sleepers, and
// rebuilds the phase list (parallel arrays pl_*) from index 0; the step
// fires the list. Invariants: entries below `phase_list_entries` are the
// list, in the order added (duplicates allowed); at most one tutorial starts
// a player phase; an unknown phase name changes only `phase`.
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace road_event_phases {

using namespace re_kit;

// Picks the name and text scripts by kind; a type that is neither "item" nor "trait" is looked up
// as an upgrade, which is how "wheel" entries get their words. The four arrays must be filled at
// the same index n before the count moves on: with 2 entries present the new one takes index 2 and
// the count becomes 3.
void Add(const CScriptFrame& g, const char* type, const CValue& id) {
  const std::string kind = type;
  const CVariableBinding& name = kind == "item"    ? recall_scr_item_get_name
                                 : kind == "trait" ? recall_scr_trait_get_name
                                                   : recall_scr_upgrade_get_name;
  const CVariableBinding& desc = kind == "item"    ? recall_scr_item_get_desc
                                 : kind == "trait" ? recall_scr_trait_get_desc
                                                   : recall_scr_upgrade_get_desc;
  const int32_t n = int32_t(Number(g.Self(re_phase_list_entries)));
  g.Self(re_pl_name)[n] = Call(g, name, {id});
  g.Self(re_pl_text)[n] = Call(g, desc, {id});
  g.Self(re_pl_type)[n] = CValue(type);
  g.Self(re_pl_id)[n] = id;
  g.Self(re_phase_list_entries) = CValue(n + 1);
}

// Setting the count to 0 is enough to empty the list. The pl_* arrays keep their old values until
// Add overwrites them, so a reader must stop at the count.
void ResetList(const CScriptFrame& g) {
  g.Self(re_phase_list_entries) = CValue(0);
  g.Self(re_phase_list_current) = CValue(0);
}

bool Counter(const CScriptFrame& g, int k) { return Flag(At(Read(g, "obj_stats_controller", re_counter), k)); }
void SetCounter(const CScriptFrame& g, int k) {
  if (Exists(g, "obj_stats_controller")) g.Of(Obj(g, "obj_stats_controller"), re_counter)[k] = CValue(true);
}

void EventStart(const CScriptFrame& g) {
  ResetList(g);
  const CValue wheel = At(Read(g, "obj_stats_controller", re_upg_id), 5);
  const double w = Number(wheel, -1);
  // An unset wheel slot (-1) and the basic wheels give no entry. Slot 37 is the one PlayerPhase
  // sets when it starts the road event tutorial; while it is unset, no wheel is listed either.
  if (w != -1 && Counter(g, 37) && w != Number(Call(g, recall_scr_upgrade_get_id, {CValue("basic_wheels")}), -1)) {
    const std::string dev = Text(At(Read(g, "obj_upgrade_list", re_upg), w));
    const std::string road = Text(Read(g, "obj_road_controller", re_road_type));
    // These three wheels are listed only on the roads named here: on a "country" road super_tires
    // give an entry and sport_tires do not. Wheels with another name are listed whatever the road
    // type.
    const bool active = dev == "rally_wheels"  ? road == "rough"
                        : dev == "sport_tires" ? road == "motorway"
                        : dev == "super_tires" ? (road == "rough" || road == "country")
                                               : true;
    if (active) Add(g, "wheel", wheel);
  }
  const CValue list = Obj(g, "obj_road_event_list");
  const CValue enemy = g.Self(re_enemy_id);
  const double e = Number(enemy, -1);
  const double clears = Number(At(Read(g, "obj_road_event_list", re_enemy_clear_items), e));
  // The stored clear items go through scr_item_get_id before the ownership check. The rope and
  // flash light below are added without looking at what this loop listed, so an item can end up in
  // the list twice.
  for (double k = 0; k < clears; ++k) {
    const CValue item = Call(g, recall_scr_item_get_id, {At(g.Of(list, re_enemy_clear_item), e, k)});
    if (Holds(g, recall_scr_item_got, {item})) Add(g, "item", item);
  }
  const CValue flash = Call(g, recall_scr_item_get_id, {CValue("flash_light")});
  if (Holds(g, recall_scr_is_night) && Holds(g, recall_scr_item_got, {flash})) Add(g, "item", flash);
  const CValue rope = Call(g, recall_scr_item_get_id, {CValue("rope")});
  if (g.Call(qxl_Script_scr_road_event_enemy_is_type, {enemy, CValue("animal_big")}).Bool() &&
      Holds(g, recall_scr_item_got, {rope})) {
    Add(g, "item", rope);
  }
  if (g.Call(qxl_Script_scr_road_event_enemy_is_type, {enemy, CValue("light")}).Bool()) {
    const CValue dimmed = Call(g, recall_scr_upgrade_get_id, {CValue("dimmed_windows")});
    if (Holds(g, recall_scr_upgrade_got, {dimmed})) Add(g, "upgrade", dimmed);
  }
  g.Self(re_phase_mode) = CValue("execute");
}

// Bar i's sleeping flag from the night rule; the sleeper's draw only when asked.
void Sleepers(const CScriptFrame& g, bool sleeperDraw) {
  const CValue ui = Obj(g, "obj_skill_ui");
  if (!Exists(g, "obj_skill_ui")) return;
  const bool night = Is(Read(g, "obj_stats_controller", re_day_status), "night");
  const double bars = Number(g.Of(ui, re_skill_bars));
  const CValue kid = Call(g, recall_scr_hh_get_id, {CValue("kid")});
  const CValue sleeper = Call(g, recall_scr_hh_get_id, {CValue("sleeper")});
  for (int32_t i = 0; i < int32_t(bars); ++i) {
    // The bar is set awake first, so a sleeping flag from before ends here unless one of the two
    // rules below raises it again.
    g.Of(ui, re_skill_bar_sleeping)[i] = CValue(false);
    const CValue owner = At(g.Of(ui, re_skill_bar_hh), i);
    // The fallbacks -2 and -3 differ so that a bar without a readable owner does not match a rider
    // without a readable id.
    if (night && Number(owner, -2) == Number(kid, -3) && RiderPerk(g, "night_sleep")) {
      g.Of(ui, re_skill_bar_sleeping)[i] = CValue(true);
    }
    // The 30 percent draw stands last in the condition, so it is rolled just for the sleeper's own
    // bar, and not at all in the road phase.
    if (sleeperDraw && Number(owner, -2) == Number(sleeper, -3) && Holds(g, recall_scr_percent_chance, {CValue(30)})) {
      g.Of(ui, re_skill_bar_sleeping)[i] = CValue(true);
    }
  }
}

void PlayerPhase(const CScriptFrame& g) {
  g.Self(re_phase_text) = g.Self(re_phase_text_player);
  const bool skip = Flag(Global(re_SKIP_TUTORIALS));
  const double riders = Number(Read(g, "obj_social_ui", re_hhs));
  // When both tutorials are due, the road event tutorial goes first and the second one waits for a
  // later player phase. With SKIP_TUTORIALS set, neither starts and neither slot is marked here.
  if (!Counter(g, 37) && !skip) {
    g.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(g, "obj_road_event_tutorial")});
    SetCounter(g, 37);
  } else if (!Counter(g, 38) && riders > 0 && !Exists(g, "obj_tutorial") && !skip) {
    g.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(g, "obj_hh_event_tutorial")});
    SetCounter(g, 38);
  }
  Call(g, recall_scr_tutorial_action_done, {CValue("player_phase_wait")});
  if (Exists(g, "obj_skill_ui")) {
    const CValue ui = Obj(g, "obj_skill_ui");
    // A lowered hh_wake_up leaves the bars' sleeping flags untouched for this one player phase. It
    // is raised again here, so the next player phase works them out afresh unless something lowers
    // it in between.
    if (Flag(g.Of(ui, re_hh_wake_up))) {
      Sleepers(g, true);
    } else {
      g.Of(ui, re_hh_wake_up) = CValue(true);
    }
  }
  // The list may still hold an earlier phase's entries, so it is emptied before the traits are
  // added; resetting later would drop them.
  ResetList(g);
  if (g.Call(qxl_Script_scr_road_event_threat_exists, {CValue("money")}).Bool() && HasTrait(g, "broke")) {
    Add(g, "trait", Call(g, recall_scr_trait_get_id, {CValue("broke")}));
  }
  if (HasTrait(g, "loner") && riders == 0) Add(g, "trait", Call(g, recall_scr_trait_get_id, {CValue("loner")}));
  g.Call(qxl_Script_scr_road_event_check_death);
  g.Self(re_phase_mode) = CValue("execute");
  g.Self(re_mode) = CValue("passive");
  g.Self(re_wait_mode) = CValue("passive");
  g.Self(re_time) = CValue(0);
}

// Adds no entries, so the step gets an empty list to execute. Sleepers runs without the draw,
// which leaves the sleeper's bar awake after this phase starts.
void RoadPhase(const CScriptFrame& g) {
  g.Self(re_phase_text) = g.Self(re_phase_text_road);
  ResetList(g);
  g.Self(re_phase_mode) = CValue("execute");
  Sleepers(g, false);
}

}  // namespace road_event_phases

QXL_SCRIPT(scr_road_event_start_phase) {
  using namespace road_event_phases;
  if (!Exists(f, "obj_road_event")) return;
  const CValue phase = f.Arg(0);
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    RE_AS(g, w);
    g.Self(re_phase) = phase;
    if (Is(phase, "event_start")) {
      EventStart(g);
    } else if (Is(phase, "select_attackers")) {
      // Only the mode changes here; the phase list and phase_mode stay as the phase before left
      // them.
      g.Self(re_mode) = CValue("threat_status_tween_in");
    } else if (Is(phase, "player_phase")) {
      PlayerPhase(g);
    } else if (Is(phase, "road_phase")) {
      RoadPhase(g);
    }
  }
}

QXL_SCRIPT(scr_road_event_skill_wait) {
  using namespace re_kit;
  if (Exists(f, "obj_skill_ui")) f.Of(Obj(f, "obj_skill_ui"), re_mode) = CValue("waiting");
  const CValue waitMode = f.Arg(0);
  if (Exists(f, "obj_road_event")) {
    QXL_WITH(w, f, Obj(f, "obj_road_event")) {
      // SkillWait in the play step counts only under this mode, then reads skill_wait_mode to
      // choose between "end_turn" and "extra_turn".
      w.Self(re_mode) = CValue("waiting_for_skill");
      w.Self(re_skill_wait_mode) = waitMode;
    }
  }
  if (Exists(f, "obj_skill_ui")) {
    QXL_WITH(w, f, Obj(f, "obj_skill_ui")) { w.Self(re_skills_tweening_up) = CValue(true); }
  }
}

RE_BIND_SCRIPT(scr_road_event_start_phase)
RE_BIND_SCRIPT(scr_road_event_skill_wait)
