// Counting thrown-away items and items used against threats (each grants its
// trait at its goal), and breaking the car's full glasses when a road starts.
// Invariants: a discard of -1 counts nothing but still grants a reached goal;
// the glass sound plays at most once a road, only when some held item is
// tagged "breakable_glass"; every full kind is turned, in table order.
#include "game/inventory/RewardKit.h"

QXL_SCRIPT(scr_item_discard) {
  using namespace reward_kit;
  const Counter thrown{f, 75};
  if (!(f.Arg(0) == CValue(-1))) thrown.Bump();
  if (!GotTrait(f, "litterbug") && thrown.Reached()) Game_CallByName(f, rwcall_scr_trait_gain, {"litterbug"});
}

QXL_SCRIPT(scr_item_event_use) {
  using namespace reward_kit;
  if (!f.Call(qxl_Script_scr_item_got_tag, {f.Arg(0), "macgyver"}).Bool()) return;
  if (Counter{f, 15}.Bump()) Game_CallByName(f, rwcall_scr_trait_gain, {"macgyver"});
}

QXL_SCRIPT(scr_break_glasses) {
  using namespace reward_kit;
  if (!f.Call(qxl_Script_scr_trunk_got_tag, {"breakable_glass"}).Bool()) return;
  Sound(f, "snd_glass_break");
  static const char* const kGlasses[][2] = {{"coffee_cafe", "coffee_cafe_broken"},
                                            {"beer_glass", "beer_glass_broken"},
                                            {"wine_glass", "wine_glass_broken"},
                                            {"tea", "tea_broken"},
                                            {"milk_shake", "milk_shake_broken"}};
  for (const auto& pair : kGlasses) {
    // A kind missing from the table is skipped: turning into -1 would empty entries.
    const CValue full = f.Call(qxl_Script_scr_item_get_id, {pair[0]});
    const CValue broken = f.Call(qxl_Script_scr_item_get_id, {pair[1]});
    if (full == CValue(-1) || broken == CValue(-1)) continue;
    f.Call(qxl_Script_scr_item_transform_all, {full, broken});
  }
}

QXL_DECLARE_SCRIPT(scr_item_event_use);
QXL_DECLARE_SCRIPT(scr_break_glasses);
inline CVariableBinding gbind_scr_item_discard{"scr_item_discard"};
inline CVariableBinding gbind_scr_item_event_use{"scr_item_event_use"};
inline CVariableBinding gbind_scr_break_glasses{"scr_break_glasses"};
QXL_GLOBAL_SCRIPT(scr_item_discard) {
  Global(gbind_scr_item_discard) = CValue::Method(&qxl_Script_scr_item_discard, nullptr);
  Global(gbind_scr_item_event_use) = CValue::Method(&qxl_Script_scr_item_event_use, nullptr);
  Global(gbind_scr_break_glasses) = CValue::Method(&qxl_Script_scr_break_glasses, nullptr);
}
