// Opening the hitchhiker menu, for a rider in a seat or for the hitchhiker
// by the road (pick-up view), and the reduced pick-up view with only the
// start skill. The knowing level decides which perk positions are open;
// the table records which open perks the player has seen.
// Invariants: at most one menu exists (a new opening destroys the old one
// first); the table's shown flags only go from false to true; positions at
// or past the record's perk count stay closed, copy false and are never read.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_menu_open {

using namespace hh_screens;
using hh_kit::Exists;
using hh_kit::Obj;

constexpr int kPositions = 6;

bool Counter(const CScriptFrame& f, int i) {
  return Exists(f, "obj_stats_controller") && Yes(f.Of(Obj(f, "obj_stats_controller"), hkv_counter)[i]);
}
bool IsHitchhiker(const CScriptFrame& f, const CValue& hh, const char* key) {
  return Num(f.Call(qxl_Script_scr_hh_get_id, {key}), -1) == Num(hh, -2);
}

// Replaces any open menu with a new one showing hh; the shared first steps.
CValue Make(const CScriptFrame& f, const CValue& hh) {
  if (Exists(f, "obj_hh_menu")) f.Call(fn_instance_destroy, {Obj(f, "obj_hh_menu")});
  TopBar(f, hsc_scr_top_close_button_right_activate, {"hh"});
  const CValue menu = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_hh_menu")});
  f.Of(menu, hkv_hh_id) = hh;
  return menu;
}
void Portrait(const CScriptFrame& f, const CValue& menu) {
  const CValue p = f.Of(menu, hsv_portrait);
  f.Of(menu, hsv_portrait_w) = CValue(Width(f, p));
  f.Of(menu, hsv_portrait_h) = CValue(Height(f, p));
}
CValue StartSkill(const CScriptFrame& f, int32_t record) {
  const CValue key = record < 0 ? CValue("none") : CValue(f.Of(hh_kit::List(f), hkv_hh_start_skill)[record]);
  return By(f, hkc_scr_skill_get_id, {key});
}

}  // namespace hh_menu_open

QXL_SCRIPT(scr_open_hh_menu) {
  using namespace hh_menu_open;
  const CValue hh = f.Arg(0), seat = f.Arg(1);
  const bool pickup = Yes(f.Arg(2));
  const CValue menu = Make(f, hh);
  f.Of(menu, hsv_slot) = seat;
  f.Of(menu, hsv_portrait) = f.Call(qxl_Script_scr_hh_get_menu_portrait, {hh});
  f.Of(menu, hkv_name) = f.Call(qxl_Script_scr_hh_get_name, {hh});
  f.Of(menu, hsv_age) = f.Call(qxl_Script_scr_hh_get_age, {hh});
  f.Of(menu, hsv_occupation) = f.Call(qxl_Script_scr_hh_get_occupation, {hh});
  int level = 1;
  if (pickup) {
    f.Of(menu, hsv_slot) = CValue(-1);
    f.Of(menu, hkv_mode) = CValue("pickup");
    if (Gamepad(f) && Exists(f, "obj_input_controller")) f.Of(Input(f), var_gamepad_screen_focus) = CValue("left");
  } else {
    const int32_t s = hh_kit::Whole(seat, -1);
    level = s >= 0 && s < hh_kit::Slots(f) ? hh_kit::Whole(f.Of(hh_kit::Social(f), hkv_slot_level)[s]) : 0;
  }
  if (Counter(f, 35) && IsHitchhiker(f, hh, "suit")) level = 3;
  if (Counter(f, 66) && IsHitchhiker(f, hh, "hiker")) level = 3;
  Portrait(f, menu);
  const int32_t record = hh_kit::Record(f, hh);
  f.Of(menu, hsv_start_skill) = StartSkill(f, record);
  f.Of(menu, hsv_impression_text) = f.Call(qxl_Script_scr_hh_get_impression, {hh, CValue(level)});
  const CValue list = hh_kit::List(f);
  int32_t perks = record < 0 ? 0 : hh_kit::Whole(f.Of(list, hkv_hh_perks)[record]);
  if (perks > kPositions) perks = kPositions;  // the grid holds six positions
  f.Of(menu, hkv_perks) = CValue(perks);
  for (int k = 0; k < kPositions; ++k) {
    f.Of(menu, hsv_perk_locked)[k] = CValue(true);
    // Past the record's perks the table holds no flag: the copy is false.
    f.Of(menu, hsv_hh_perk_shown)[k] = k < perks ? CValue(f.Of(list, hsv_hh_perk_shown)[record][k]) : CValue(false);
    f.Of(menu, hsv_hh_perk_fade)[k] = CValue(false);
    f.Of(menu, hsv_hh_perk_draw_new)[k] = CValue(false);
  }
  for (int k = 0; k < perks; ++k) {
    f.Of(menu, hsv_perk_id)[k] = CValue(k);
    f.Of(menu, hsv_perk_type)[k] = f.Call(qxl_Script_scr_hh_get_perk_type, {hh, CValue(k)});
    const bool locked = level <= 0 || (level == 1 && k > 1) || (level == 2 && k > 3);
    f.Of(menu, hsv_perk_locked)[k] = CValue(locked);
    if (!locked && !Yes(f.Of(menu, hsv_hh_perk_shown)[k])) {
      f.Of(menu, hsv_hh_perk_fade)[k] = CValue(true);
      f.Of(menu, hsv_hh_perk_draw_new)[k] = CValue(true);
      f.Of(list, hsv_hh_perk_shown)[record][k] = CValue(true);
    }
  }
  f.Return(menu);
}

QXL_SCRIPT(scr_open_hh_menu_pickup) {
  using namespace hh_menu_open;
  const CValue hh = f.Arg(0);
  const CValue menu = Make(f, hh);
  f.Of(menu, hsv_slot) = CValue(-1);
  f.Of(menu, hsv_portrait) = f.Call(qxl_Script_scr_hh_get_menu_portrait, {hh});
  f.Of(menu, hkv_name) = f.Call(qxl_Script_scr_hh_get_name, {hh});
  f.Of(menu, hkv_mode) = CValue("pickup");
  Portrait(f, menu);
  const CValue skill = StartSkill(f, hh_kit::Record(f, hh));
  f.Of(menu, hsv_start_skill) = skill;
  f.Of(menu, hkv_perks) = CValue(1);
  f.Of(menu, hsv_perk_id)[0] = skill;
  f.Of(menu, hsv_perk_type)[0] = CValue("skill");
  // The menu starts every position closed; the start skill is the one to show.
  f.Of(menu, hsv_perk_locked)[0] = CValue(false);
  f.Return(menu);
}

HK_BIND_SCRIPT(scr_open_hh_menu)
HK_BIND_SCRIPT(scr_open_hh_menu_pickup)
