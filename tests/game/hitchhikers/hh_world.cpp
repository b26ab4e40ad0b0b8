// The probe of tests/game/hitchhikers/hh.toml and its stand-ins (see hh_world.h).
#include "tests/game/hitchhikers/hh_world.h"

#include <sstream>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/ScenarioHarness.h"

HhWorld* g_hhWorld = nullptr;

namespace hh_world {

// The macros add a prefix to each name: fn_game_end, var_hh_probe_step, hkv_seats_adj. The names
// live in this namespace, so the probe's events further down have to qualify them or open the
// namespace.
QXL_BUILTIN(game_end);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_VAR(hh_probe_step);
HK_VAR(seats_adj);
HK_VAR(seat_adj);
HK_VAR(CURRENT_CAR);

// Only id and type are kept. HhWorld_Table derives the perk's name and story from the id, so
// "bark" becomes "bark name" and "bark_story".
struct Perk {
  const char* id;
  const char* type;
};
// One rider. Zero idles or a null `hitch` leaves the matching lines out of the table.
struct Row {
  const char* dev;
  std::vector<Perk> perks;
  int idles;  // spr_test_idle_0 .. n-1
  const char* hitch;
  std::vector<const char*> talks;
};

// The position in this list is the rider's number in Sit and in the tests: 0 is the kid, 4 the
// bride, 8 and 9 the two twins. A row put in the middle would shift every number after it, so new
// riders belong at the end. The twins share a dev name, so a name does not always point to a
// single row.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"kid",
       {{"pee_breaks", "passive"}, {"kid_song", "skill"}, {"kick_penalty", "passive"}, {"kid_nap", "skill"}},
       3,
       nullptr,
       {"talk_shared", "talk_kid"}},
      {"punk", {{"cigarette_share", "passive"}, {"punk_riff", "skill"}}, 1, "spr_test_hitch", {"talk_shared"}},
      {"dog", {{"dog_friend", "passive"}, {"bark", "skill"}}, 1, nullptr, {}},
      {"convict", {{"gambler", "passive"}, {"hh_drive_faster", "passive"}}, 1, nullptr, {}},
      {"bride",
       {{"bride_a", "skill"}, {"bride_b", "skill"}, {"bride_c", "skill"}, {"bride_d", "skill"}, {"bride_e", "odd"}},
       1,
       nullptr,
       {}},
      {"hiker", {{"hiker_map", "skill"}}, 1, "spr_test_hitch", {}},
      {"hippie_girl", {{"hippie_calm", "skill"}}, 0, nullptr, {}},
      {"songwriter", {{"street_musician", "passive"}, {"messy", "passive"}}, 1, nullptr, {}},
      {"twin", {}, 1, nullptr, {}},
      {"twin", {}, 1, nullptr, {}},
      {"stranger", {}, 1, nullptr, {}},
  };
  return rows;
}

// Booleans are spelled out first because the engine's own string function can write them as
// numbers, and a `false` could then not be told from a 0 in the expected lines.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  return Game_TextOf(f.Call(fn_string, {v}));
}
CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
CValue Social(const CScriptFrame& f) { return Object(f, "obj_social_ui"); }
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_find, {Object(f, object), CValue(0)});
}

// The result reads rider/name/level/experience/[perk numbers]/blocked/block id, for example
// "0/kid/2/10/[0,1,2,3]/false/hh". Only as many perks are listed as the slot's own count says, so
// entries left behind past that count do not show.
std::string Slot(const CScriptFrame& f, int slot) {
  const CValue ui = Social(f);
  const int n = CValue(f.Of(ui, hkv_slot_perks)[slot]).Int();
  std::string perks = "[";
  for (int k = 0; k < n; ++k) perks += (k ? "," : "") + Text(f, f.Of(ui, hkv_slot_perk_id)[slot][k]);
  return Text(f, f.Of(ui, hkv_slot_hh)[slot]) + "/" + Text(f, f.Of(ui, hkv_slot_name)[slot]) + "/" +
         Text(f, f.Of(ui, hkv_slot_level)[slot]) + "/" + Text(f, f.Of(ui, hkv_slot_exp)[slot]) + "/" + perks + "]/" +
         Text(f, f.Of(ui, hkv_slot_blocked)[slot]) + "/" + Text(f, f.Of(ui, hkv_slot_block_id)[slot]);
}

// Inventory seats and social slots are numbered differently, and `social` translates one into the
// other, with -1 for a seat without a slot. `adj` holds inventory seats, while `front` and `back`
// hold slots.
struct CarSeats {
  std::vector<int> social;            // inventory seat -> slot
  std::vector<std::vector<int>> adj;  // inventory seat -> adjacent seats
  std::vector<int> front, back;       // skill-screen rows
};

// In car 0, seat 1 is slot 2 and its neighbours are seats 0 and 2, which are slots 1 and 3.
// Neighbours are entered on both sides, and each slot a car has stands once in either its front or
// its back row. Keep both true when adding a car.
const CarSeats kCars[3] = {
    {{1, 2, 3, -1, 0}, {{1}, {0, 2}, {1}, {}, {}}, {-1, 0}, {1, 2, 3}},
    {{-1, 0, 1}, {{}, {2}, {1}}, {-1, 0, 1}, {}},
    {{-1, 0, 1, 2}, {{}, {}, {3}, {2}}, {-1, 0}, {1, 2}},
};

// `car` must be 0, 1 or 2, as it indexes kCars without a check. The global is written before the
// script is called, because the script gets no argument to tell it the car.
void SetCar(const CScriptFrame& f, int car) {
  Global(hkv_CURRENT_CAR) = CValue(car);
  f.Call(qxl_Script_scr_social_ui_set_for_car);
  const CarSeats& c = kCars[car];
  const CValue inv = Object(f, "obj_inventory"), skills = Object(f, "obj_skill_ui");
  f.Of(inv, hkv_seats) = CValue(int(c.social.size()));
  for (size_t i = 0; i < c.social.size(); ++i) {
    // Each list is stored as a count and an array. Entries from a bigger car may remain past the
    // new count, so readers have to go by the count.
    f.Of(inv, hkv_seat_social_slot)[int(i)] = CValue(c.social[i]);
    f.Of(inv, hkv_seat_passenger)[int(i)] = CValue(-1);
    f.Of(inv, hkv_seats_adj)[int(i)] = CValue(int(c.adj[i].size()));
    for (size_t k = 0; k < c.adj[i].size(); ++k) f.Of(inv, hkv_seat_adj)[int(i)][int(k)] = CValue(c.adj[i][k]);
  }
  f.Of(skills, hkv_front_seats) = CValue(int(c.front.size()));
  for (size_t i = 0; i < c.front.size(); ++i) f.Of(skills, hkv_front_seat_slot)[int(i)] = CValue(c.front[i]);
  f.Of(skills, hkv_back_seats) = CValue(int(c.back.size()));
  for (size_t i = 0; i < c.back.size(); ++i) f.Of(skills, hkv_back_seat_slot)[int(i)] = CValue(c.back[i]);
  // Sit adds one to this for each rider it places, so it starts again at zero with the empty car.
  f.Of(Social(f), hkv_hhs) = CValue(0);
}

// Setting the current car once more clears its seats, which lets a test run several cases in one
// step.
void EmptyCar(const CScriptFrame& f) { SetCar(f, CValue(Global(hkv_CURRENT_CAR)).Int()); }

// Writes the slot's fields directly, without the game's own pick-up script, so no trigger or sound
// call lands in `calls`. `hh` must be a row of Rows() and `perks` no more than that row has.
// Sit(f, 1, 0, 1, 140, 2) seats the kid in slot 1 at level 1 with 140 experience and his perks 0
// and 1.
void Sit(const CScriptFrame& f, int slot, int hh, int level, double exp, int perks) {
  const CValue ui = Social(f);
  f.Of(ui, hkv_slot_hh)[slot] = CValue(hh);
  f.Of(ui, hkv_slot_name)[slot] = CValue(Rows()[size_t(hh)].dev);
  f.Of(ui, hkv_slot_level)[slot] = CValue(level);
  f.Of(ui, hkv_slot_exp)[slot] = CValue(exp);
  f.Of(ui, hkv_slot_block_id)[slot] = CValue("hh");
  f.Of(ui, hkv_slot_perks)[slot] = CValue(perks);
  for (int k = 0; k < perks; ++k) {
    f.Of(ui, hkv_slot_perk)[slot][k] = CValue(Rows()[size_t(hh)].perks[size_t(k)].id);
    f.Of(ui, hkv_slot_perk_id)[slot][k] = CValue(k);
  }
  // Counted on every call, even when the slot was already taken, so call EmptyCar before seating
  // someone in the same slot again.
  f.Of(ui, hkv_hhs) = CValue(f.Of(ui, hkv_hhs)) + 1;
}

// Takes the place of a game script: it notes the call as text, such as "scr_trigger_hh_level_up(0,
// 2)", and then gives the test's answer. The call is noted first, so calls made by the answer
// itself come after it in the list. Without an answer the game gets an empty value.
CValue StandIn(const CScriptFrame& f, const std::string& name) {
  HhWorld* w = g_hhWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

#define HH_STAND_IN(name)                                         \
  QXL_SCRIPT(hh_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  inline CVariableBinding hh_standin_##name{#name};
#define HH_STAND_INS(X)                                                                                              \
  X(scr_skill_get_id)                                                                                                \
  X(scr_skill_gain)                                                                                                  \
  X(scr_skill_got) X(scr_passive_skill_get_id) X(scr_passive_skill_gain) X(scr_skill_bars_update) X(scr_ailment_got) \
      X(scr_create_hh_exp_effect) X(scr_trigger_hh_level_up) X(scr_trigger_hh_pick_up)                               \
          X(scr_get_random_asset_from_tag) X(scr_sfx_play) X(scr_memory_add) X(scr_memory_got) X(scr_quest_fail)     \
              X(scr_quest_got) X(scr_quest_get_id) X(scr_introspection_deck_update) X(scr_banter_deck_shuffle)       \
                  X(scr_item_get_id) X(scr_item_trunk_remove) X(scr_create_passive_effect_flash_passive_skill)       \
                      X(scr_stat_change) X(scr_stat_check) X(scr_create_road_temp_object)                            \
                          X(scr_car_hh_incar_set_offset) X(scr_top_close_button_set_hh_buttons) X(scr_event_get_id)  \
                              X(scr_create_event) X(scr_upgrade_get_id) X(scr_upgrade_got) X(scr_dest_add_hh)        \
                                  X(scr_item_get_from_pool) X(scr_inventory_check_empty) X(scr_inventory_add_item)   \
                                      X(scr_inventory_items_take_space) X(scr_inventory_unhover_grid)                \
                                          X(scr_item_get_dev_name) X(scr_percent_chance) X(scr_draw_text_outline)
// The preview card's buttons and drawing block.
#define HH_CARD_STAND_INS(X) X(scr_create_button_text) X(scr_draw_button) X(scr_draw_gui_begin) X(scr_draw_gui_end)
HH_STAND_INS(HH_STAND_IN)
HH_CARD_STAND_INS(HH_STAND_IN)
#undef HH_STAND_IN

void WriteFile(const CScriptFrame& f, const std::string& name, const std::string& text) {
  const CValue file = f.Call(fn_file_text_open_write, {name.c_str()});
  f.Call(fn_file_text_write_string, {file, text.c_str()});
  // The file is closed before the function returns, as the probe creates the objects that need the
  // table right after writing it.
  f.Call(fn_file_text_close, {file});
}

// A scenario's own run: the punk, his dog and the convict come aboard, the
// punk levels up in the front seat, moves to the back and is put out with his dog.
void OwnRun(const CScriptFrame& f, int step) {
  // The first two riders are given a slot, punk in 0 and dog in 2, while the convict's is left to
  // the game's script.
  if (step == 1) {
    f.Call(qxl_Script_scr_hh_add_slot, {CValue(1), CValue(0)});
    f.Call(qxl_Script_scr_hh_add_slot, {CValue(2), CValue(2)});
    f.Call(qxl_Script_scr_hh_add, {CValue(3)});
  }
  // Slot 0 is a front seat, which adds a quarter: 160 counts as 200 and passes the 150 needed at
  // level 1.
  if (step == 2) f.Call(qxl_Script_scr_hh_gain_exp, {CValue(0), CValue(160)});
  // Step 4 puts out whoever sits in slot 3, so it depends on this move having brought the punk
  // there.
  if (step == 3) f.Call(qxl_Script_scr_hh_swap_slots, {CValue(0), CValue(3)});
  if (step == 4) f.Call(qxl_Script_scr_hh_kick, {CValue(3)});
}

}  // namespace hh_world

// Writes each rider as a block in braces with one "key: value" per line. Keys such as sprite_idle
// and talk_dialogue are repeated for several values, and perk_end closes each perk. The rider's
// display name is the dev name plus " rider", which tests look for as "kid rider".
std::string HhWorld_Table() {
  std::ostringstream out;
  for (const hh_world::Row& r : hh_world::Rows()) {
    out << "{\ndev_name: " << r.dev << "\nhh_name: " << r.dev
        << " rider\nsex: " << (std::string(r.dev) == "bride" || std::string(r.dev) == "hippie_girl" ? "female" : "male")
        << "\nstart_skill: " << r.dev << "_start\nsprite_car: spr_test_car\nsprite_kicked: spr_test_kicked\n";
    for (int k = 0; k < r.idles; ++k) out << "sprite_idle: spr_test_idle_" << k << "\n";
    if (r.hitch != nullptr) out << "sprite_hitch: " << r.hitch << "\n";
    for (const hh_world::Perk& p : r.perks) {
      out << "perk_id: " << p.id << "\nperk_name: " << p.id << " name\nperk_type: " << p.type << "\nperk_dia: " << p.id
          << "_story\nperk_end\n";
    }
    for (const char* t : r.talks) out << "talk_dialogue: " << t << "\n";
    out << "}\n";
  }
  return out.str();
}

// The stand-ins for the inventory, road controller, skill screen, run record,
// calendar and people, holding only what the tests set.
// The real objects' other events are overridden empty, so only these fields exist.
QXL_EVENT(obj_hk_inventory, Create, 0) { f.Self(hkv_items) = CValue(0); }
QXL_EVENT(obj_hk_inventory, Step, 0) {}
QXL_EVENT(obj_hk_inventory, Step, 1) {}
QXL_EVENT(obj_hk_inventory, Step, 2) {}
QXL_EVENT(obj_hk_inventory, Draw, 73) {}
QXL_EVENT(obj_hk_inventory, CleanUp, 0) {}
QXL_EVENT(obj_hk_inventory, Alarm, 0) {}
QXL_EVENT(obj_hk_road, Step, 0) {}
QXL_EVENT(obj_hk_road, Step, 2) {}
QXL_EVENT(obj_hk_road, Draw, 0) {}
QXL_EVENT(obj_hk_road, Draw, 73) {}
QXL_EVENT(obj_hk_road, CleanUp, 0) {}
QXL_EVENT(obj_hk_road, Other, 4) {}
QXL_EVENT(obj_hk_road, Alarm, 0) {}
QXL_EVENT(obj_hk_road, Alarm, 1) {}
QXL_EVENT(obj_hk_road, Alarm, 2) {}
QXL_EVENT(obj_hk_skills, Step, 0) {}
QXL_EVENT(obj_hk_skills, Step, 2) {}
QXL_EVENT(obj_hk_skills, Draw, 73) {}
QXL_EVENT(obj_hk_skills, CleanUp, 0) {}
QXL_EVENT(obj_hk_stats, Step, 0) {}
QXL_EVENT(obj_hk_stats, Step, 1) {}
QXL_EVENT(obj_hk_stats, Draw, 0) {}
QXL_EVENT(obj_hk_stats, Draw, 73) {}
QXL_EVENT(obj_hk_stats, Other, 4) {}
QXL_EVENT(obj_hk_calendar, Step, 0) {}
QXL_EVENT(obj_hk_calendar, Step, 2) {}
QXL_EVENT(obj_hk_calendar, Draw, 73) {}
QXL_EVENT(obj_hk_calendar, CleanUp, 0) {}
QXL_EVENT(obj_hk_calendar, Destroy, 0) {}
// These are the values a run starts from. A test that needs others sets them in its `begin`.
QXL_EVENT(obj_hk_road, Create, 0) {
  f.Self(hkv_mode) = CValue("road");
  f.Self(hkv_kicked_hhs_this_stop) = CValue(0);
  f.Self(hkv_pee_break_time_base) = CValue(900);
  f.Self(hkv_do_pee_breaks) = CValue(false);
}
// Left empty because SetCar fills in the seat rows in the first step, before the test's `begin`
// runs.
QXL_EVENT(obj_hk_skills, Create, 0) {}
QXL_EVENT(obj_hk_stats, Create, 0) {
  // Gives every counter a value, so that reading one no test has touched finds false and not a
  // missing entry.
  for (int i = 0; i < 83; ++i) f.Self(hkv_counter)[i] = CValue(false);
}
QXL_EVENT(obj_hk_calendar, Create, 0) { f.Self(hkv_quests) = CValue(0); }
QXL_EVENT(obj_hk_person, Create, 0) { f.Self(hkv_active) = CValue(true); }

QXL_EVENT(obj_hh_probe, Create, 0) {
  using namespace hh_world;
#define HH_BIND(name) Global(hh_standin_##name) = CValue::Method(&qxl_Script_hh_stand_in_##name, nullptr);
  HH_STAND_INS(HH_BIND)
  HH_CARD_STAND_INS(HH_BIND)
#undef HH_BIND
  HhWorld* w = g_hhWorld;
  Global(hkv_CURRENT_CAR) = CValue(w != nullptr ? w->car : 0);
  f.Self(var_hh_probe_step) = CValue(0);
  WriteFile(f, "hitchhikers.tmr", w != nullptr && !w->table.empty() ? w->table : HhWorld_Table());
  for (const char* list : {"obj_hh_list", "obj_social_ui"}) {
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, list)});
  }
}

// This is the begin-step event, so a test's `begin` acts before the ordinary step events of the
// same frame. The counter starts at 0 and is raised first, so tests count from step 1. The car is
// set up before `begin` in that step, which is why a test can seat riders right away.
QXL_EVENT(obj_hh_probe, Step, 1) {
  HhWorld* w = g_hhWorld;
  const int step = CValue(f.Self(hh_world::var_hh_probe_step)).Int() + 1;
  f.Self(hh_world::var_hh_probe_step) = CValue(step);
  if (step == 1) hh_world::SetCar(f, CValue(Global(hh_world::hkv_CURRENT_CAR)).Int());
  if (w == nullptr) hh_world::OwnRun(f, step);
  if (w != nullptr && w->begin) w->begin(f, step);
}

// The end-step event, where `end` sees what the whole step has done. A world without an `end`
// stops after its first step. With no world at all nothing is ended here.
QXL_EVENT(obj_hh_probe, Step, 2) {
  HhWorld* w = g_hhWorld;
  if (w == nullptr) return;
  if (!w->end || w->end(f, CValue(f.Self(hh_world::var_hh_probe_step)).Int())) f.Call(hh_world::fn_game_end);
}

// Returns an empty string on success, otherwise the harness's error or the exit code with the
// console text. The console is copied before either check, so a test can print it after a failed
// run as well.
std::string HhWorld_Run(HhWorld& world) {
  g_hhWorld = &world;
  const ScenarioResult r = Scenario_Run("tests/game/hitchhikers/hh_world.scenario");
  // The world belongs to the caller and may be gone after this, so the pointer must not outlive
  // the run.
  g_hhWorld = nullptr;
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> HhWorld_Calls(const HhWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The bracket is part of the comparison, so a name that is only the start of another does not
    // match: "scr_skill_get" does not find "scr_skill_get_id(...)".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

// Counts occurrences, not console lines, so a text that appears twice in one line counts twice.
int HhWorld_Count(const std::string& console, const std::string& line) {
  int n = 0;
  for (size_t at = console.find(line); at != std::string::npos; at = console.find(line, at + 1)) ++n;
  return n;
}
