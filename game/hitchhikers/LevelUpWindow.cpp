// The edges of the experience system: opening a rider's level-up window
// with its perk names and unlocked marks, scheduling the hand-out after a
// road event, and the road summary's experience line of one rider.
// Invariants: the window lists every perk of the hitchhiker's own list and
// marks exactly those the slot has unlocked; the experience line previews
// at most one level and shows a full bar at the top level.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"

namespace hh_kit {

ExpPreview PreviewGain(double level, double exp, double amount, double expMax, double expExtra, double levelMax) {
  // Numbers meet within the engine's tolerance, as the gain itself compares them.
  constexpr double kTolerance = 0.00001;
  ExpPreview p{level, exp + amount, expMax + expExtra * level};
  if (p.exp >= p.need - kTolerance) {
    p.exp -= p.need;
    p.level += 1;
    p.need = expMax + expExtra * p.level;
    if (p.level >= levelMax - kTolerance) {
      p.level = levelMax;
      p.exp = p.need;
    }
  }
  return p;
}

}  // namespace hh_kit

namespace hh_level_window {

constexpr int kFont = 7, kBar = 48, kPortrait = 40, kWhite = 0xFFFFFF, kBlack = 0;
constexpr int kTop = 0, kBottom = 2, kLeft = 0;

}  // namespace hh_level_window

QXL_SCRIPT(scr_hh_create_level_up_window) {
  using namespace hh_kit;
  const CValue window =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(-100), Obj(f, "obj_hh_level_up_window")});
  f.Of(window, hkv_hh) = f.Arg(0);
  f.Of(window, hkv_social_slot) = f.Arg(1);
  f.Of(window, hkv_person) = f.Arg(2);
  const int32_t hh = Record(f, f.Arg(0));
  const int32_t n = hh < 0 ? 0 : Whole(f.Of(List(f), hkv_hh_perks)[hh]);
  f.Of(window, hkv_perks) = CValue(n);
  const int32_t slot = Whole(f.Arg(1), -1);
  const bool seated = slot >= 0 && slot < Slots(f);
  const int32_t unlocked = seated ? Whole(f.Of(Social(f), hkv_slot_perks)[slot]) : 0;
  for (int32_t i = 0; i < n; ++i) {
    f.Of(window, hkv_perk_name)[i] = f.Call(qxl_Script_scr_hh_get_perk_name, {f.Arg(0), CValue(i)});
    bool got = false;
    for (int32_t j = 0; j < unlocked; ++j) {
      const CValue perk = f.Of(Social(f), hkv_slot_perk)[slot][j];
      if (f.Call(qxl_Script_scr_hh_perk_get_id, {f.Arg(0), perk}) == CValue(i)) got = true;
    }
    f.Of(window, hkv_perk_got)[i] = CValue(got);
  }
  f.Return(window);
}

QXL_SCRIPT(scr_create_hh_exp_delay) {
  const CValue delayer =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), hh_kit::Obj(f, "obj_hh_exp_delayer")});
  f.Of(delayer, hkv_experience) = f.Arg(1);
  f.Of(delayer, hkv_delay_time) = f.Arg(0);
}

QXL_SCRIPT(scr_draw_hh_exp_gain) {
  using namespace hh_kit;
  using namespace hh_level_window;
  const int32_t slot = Whole(f.Arg(2), -1);
  const int32_t hh = Rider(f, slot);
  if (hh == -1) return;
  const CValue social = Social(f);
  const ExpPreview p = PreviewGain(f.Of(social, hkv_slot_level)[slot].Real(), f.Of(social, hkv_slot_exp)[slot].Real(),
                                   f.Arg(3).IsUndefined() ? 0 : f.Arg(3).Real(), f.Of(social, hkv_exp_max).Real(),
                                   f.Of(social, hkv_exp_extra).Real(), f.Of(social, hkv_level_max).Real());
  const double x = std::round(f.Arg(0).Real()), y = std::round(f.Arg(1).Real());
  const double bx = x + kPortrait + 4, by = y + std::round(kPortrait * 0.5 - 2 * 0.5);
  f.Call(fn_draw_sprite, {f.Call(qxl_Script_scr_hh_get_portrait, {CValue(hh)}), CValue(0), CValue(x), CValue(y)});
  f.Call(hkf_draw_set_font, {CValue(kFont)});
  f.Call(fn_draw_set_halign, {CValue(kLeft)});
  f.Call(fn_draw_set_valign, {CValue(kTop)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  Game_CallByName(
      f, hkc_scr_draw_text_outline,
      {CValue(bx), CValue(y), f.Call(qxl_Script_scr_hh_get_name, {CValue(hh)}), CValue(kWhite), CValue(kBlack)});
  f.Call(fn_draw_set_valign, {CValue(kBottom)});
  const std::string level = "lv: " + Game_TextOf(f.Call(fn_string, {CValue(p.level)}));
  Game_CallByName(f, hkc_scr_draw_text_outline,
                  {CValue(bx), CValue(y + kPortrait), CValue(level.c_str()), CValue(kWhite), CValue(kBlack)});
  f.Call(fn_draw_set_colour, {CValue(kBlack)});
  f.Call(hkf_draw_rectangle,
         {CValue(bx - 1), CValue(by - 1), CValue(bx + kBar + 1), CValue(by + 2 + 1), CValue(false)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(hkf_draw_rectangle,
         {CValue(bx), CValue(by), CValue(bx + kBar * p.exp / p.need), CValue(by + 2), CValue(false)});
}

HK_BIND_SCRIPT(scr_hh_create_level_up_window)
HK_BIND_SCRIPT(scr_create_hh_exp_delay)
HK_BIND_SCRIPT(scr_draw_hh_exp_gain)
