// The delayed experience obj_hh_exp_delayer: after a wait, one seat slot
// every `hh_tick` counted steps gets the same experience, unless the dog,
// creepy or level rule holds it back; destroyed after the last slot.
// Invariants: an open inventory pauses the count between seats, never the
// wait; an empty slot still takes its turn; the slot count is read anew at
// every visit.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_exp_delayer {

using namespace hh_screens;

bool HeldBack(const CScriptFrame& f, int32_t slot) {
  const CValue ui = hh_kit::Social(f);
  const CValue hh = f.Of(ui, hkv_slot_hh)[slot];
  const bool seated = Num(hh, -1) != -1;
  bool held = false;
  if (seated && Game_TextOf(f.Call(qxl_Script_scr_hh_get_dev_name, {hh})) == "dog") {
    held = true;
    if (Yes(f.Call(qxl_Script_scr_hh_got_perk, {"dog_friend"})) ||
        !Yes(f.Call(qxl_Script_scr_hh_got, {f.Call(qxl_Script_scr_hh_get_id, {"punk"})}))) {
      held = false;
    }
  }
  if (seated && Game_TextOf(f.Call(qxl_Script_scr_hh_get_sex, {hh})) == "female" &&
      Yes(f.Call(qxl_Script_scr_hh_got_perk, {"creepy"}))) {
    held = true;
  }
  if (Num(f.Of(ui, hkv_slot_level)[slot]) >= 3) held = true;
  return held;
}

}  // namespace hh_exp_delayer

QXL_EVENT(obj_hh_exp_delayer, Create, 0) {
  f.Self(hkv_mode) = CValue("delay");
  f.Self(hkv_experience) = CValue(10);
  f.Self(hsv_delay_t) = CValue(0);
  f.Self(hkv_delay_time) = CValue(200);
  f.Self(hsv_hh_t) = CValue(0);
  f.Self(hsv_hh_tick) = CValue(40);
  f.Self(hsv_current_slot) = CValue(0);
}

QXL_EVENT(obj_hh_exp_delayer, Step, 0) {
  using namespace hh_exp_delayer;
  using hh_kit::Is;
  if (Is(f.Self(hkv_mode), "delay")) {
    const double t = Num(f.Self(hsv_delay_t)) + 1;
    f.Self(hsv_delay_t) = CValue(t);
    if (t >= Num(f.Self(hkv_delay_time))) f.Self(hkv_mode) = CValue("tick");
  }
  if (!Is(f.Self(hkv_mode), "tick")) return;
  if (!(hh_kit::Exists(f, "obj_inventory") && Yes(f.Of(hh_kit::Inventory(f), hkv_active)))) {
    f.Self(hsv_hh_t) = CValue(Num(f.Self(hsv_hh_t)) + 1);
  }
  if (Num(f.Self(hsv_hh_t)) < Num(f.Self(hsv_hh_tick))) return;
  f.Self(hsv_hh_t) = CValue(0);
  const int32_t slot = hh_kit::Whole(f.Self(hsv_current_slot));
  const int32_t slots = hh_kit::Slots(f);
  if (slot < slots && !HeldBack(f, slot)) {
    By(f, hsc_scr_hh_gain_exp, {CValue(slot), f.Self(hkv_experience)});
  }
  f.Self(hsv_current_slot) = CValue(slot + 1);
  if (slot + 1 >= hh_kit::Slots(f)) f.Call(fn_instance_destroy);
}
