// Which cards may be played, decided anew every frame of a road event, and
// the glovebox beside the cards: hover, tooltip, aiming a combat item by
// click or drag, using a consumable and what the turn does after it.
// Invariants: a card with no uses is usable only with the driving mastery,
// and then shows the emblem; a sleeping seat plays only "snore"; a money
// cost counts ten times; a modified cost never counts below 0; the
// glovebox is used only in the player's turn with its lid open; ids outside
// the skill or item table are neither usable nor hovered.
#include <algorithm>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillBarStep.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace skill_bar_usable {

// Works out for each filled card slot whether it can be played, and runs one frame of the
// glovebox. SkillBar_Usability walks the seats and lets Card write its verdict, the emblem and the
// extra threat into arrays indexed by seat and slot, the first two of which the card drawing
// reads. SkillBar_Glovebox finds the entry under the cursor and then either starts aiming a combat
// item or hands a consumable to Consume, which takes a charge and asks Turn how the turn goes on.
// The tutorial can narrow the cards to a single skill and shut the glovebox.
bool Is(const CScriptFrame& f, const char* mode) { return Skill_TextOf(f.Self(sk_mode).Get()) == mode; }
bool Ailment(const CScriptFrame& f, const char* name) {
  return Game_CallByName(f, skcall_scr_ailment_got, {name}).Bool();
}
// The tutorial's current step waits for `action` (the answer is the step's
// action, or a yes/no for the action asked).
bool TutorialWaits(const CScriptFrame& f, const char* action) {
  const CValue r = Game_CallByName(f, skcall_scr_tutorial_current_action, {action});
  if (r.Text() != nullptr) return Skill_TextOf(r) == action;
  // An answer that is neither text nor a bool, such as a number, counts as not waiting.
  return r.Kind() == VALUE_BOOL && r.Bool();
}

// Asked only while the card is still usable. A condition name not listed here answers `current`,
// so it does not block the card.
bool Condition(const CScriptFrame& f, const std::string& c, int32_t bar, bool current) {
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  // Kept as lambdas so that the stat lookups happen only for the energy conditions.
  const auto energy = [&] { return Skill_Number(Game_CallByName(f, skcall_scr_stat_check, {"energy"}), 0); };
  const auto energyMax = [&] {
    return Skill_Number(SkillBar_Field(f, "obj_stats_controller", "energy_max", sk_energy_max), 0);
  };
  if (c == "energy_full") return energy() >= energyMax();
  // Half means at or below half: with a maximum of 100, energy 50 passes and 51 does not.
  if (c == "energy_half") return energy() <= energyMax() * 0.5;
  if (c == "hungry") return Ailment(f, "hungry") || Ailment(f, "starving");
  if (c == "drunk_or_high") return Ailment(f, "drunk") || Ailment(f, "speeded") || Ailment(f, "high");
  if (c == "food_item") return Game_CallByName(f, skcall_scr_trunk_got_tag, {"food"}).Bool();
  if (c == "asleep") return f.Self(sk_skill_bar_sleeping)[bar].Bool();
  if (c == "armor") {
    return Skill_Number(SkillBar_Field(f, "obj_road_event", "armor", sk_armor), 0) > 0;
  }
  if (c == "wheel_equipped") {
    const CValue slots = SkillBar_Field(f, "obj_stats_controller", "upg_id", sk_upg_id);
    // Entry 5 is read only after upg_id has proved to be an array of at least six entries; -1
    // there, or no such array, answers no.
    return slots.Kind() == VALUE_ARRAY && slots.Length() > 5 && f.Of(stats, sk_upg_id)[5].Real() != -1;
  }
  return current;
}

// Settles one flag in a fixed order: uses, sleep, condition, tutorial, costs. The arrays are
// written once at the end, so readers do not meet a half-made verdict.
void Card(const CScriptFrame& f, int32_t b, int32_t j, const CValue& t, bool haveAGoWait, bool relaxWait) {
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  // An unknown id still gets all three values written, so nothing from an earlier card lingers in
  // the slot.
  if (!SkillBar_ValidSkill(f, t)) {
    f.Self(sk_skill_usable)[b][j] = CValue(false);
    f.Self(sk_skill_driving_master_emblem)[b][j] = CValue(false);
    f.Self(sk_skill_extra_threat)[b][j] = CValue(0);
    return;
  }
  const std::string dev = Skill_TextOf(SkillBar_Column(f, sk_skill, t));
  bool usable = true;
  bool emblem = false;
  // A slot without a saved uses entry counts as having 0 uses.
  if (Skill_Number(SkillBar_CardField(f, sk_skill_uses, b, j, CValue(0)), 0) <= 0) {
    usable = false;
    if (f.Self(sk_driving_mastery).Bool()) {
      usable = true;
      emblem = true;
    }
  }
  // Assigns the flag instead of narrowing it, so "snore" passes here even with no uses left; the
  // condition, tutorial and cost tests below still apply to it.
  if (f.Self(sk_skill_bar_sleeping)[b].Bool()) usable = dev == "snore";
  const std::string c = Skill_TextOf(SkillBar_Column(f, sk_skill_condition, t));
  if (usable && c != "none" && !c.empty()) usable = Condition(f, c, b, usable);
  if (relaxWait) usable = usable && dev == "relax";
  if (haveAGoWait) usable = usable && dev == "have_a_go";
  const int32_t costs = f.Of(list, sk_skill_costs)[t.Int()].Int();
  for (int32_t u = 0; u < costs; ++u) {
    const CValue r = f.Of(list, sk_skill_cost)[t.Int()][u].Get();
    double amount = SkillBar_CostAfterModifiers(f, t, u, r);
    if (!usable) continue;
    // Multiplied after the modifiers, so a money cost brought down from 3 to 2 asks for 20. Owning
    // exactly that amount is enough.
    if (Skill_TextOf(r) == "money") amount *= 10;
    if (Skill_Number(Game_CallByName(f, skcall_scr_stat_check, {r}), 0) < amount) usable = false;
  }
  f.Self(sk_skill_usable)[b][j] = CValue(usable);
  f.Self(sk_skill_driving_master_emblem)[b][j] = CValue(emblem);
  // The extra threat of "generous" equals sk_skills_used, so it is 3 when that count is 3; other
  // skills get 0.
  f.Self(sk_skill_extra_threat)[b][j] = CValue(dev == "generous" ? f.Self(sk_skills_used).Real() : 0.0);
}

// The glovebox entry under the cursor (the last one of a column), or -1.
int32_t Hovered(const CScriptFrame& f, const SkillStepInput& in) {
  if (!SkillBar_Has(f, "obj_inventory")) return -1;
  const CValue inv = Game_ObjectIndex(f, "obj_inventory");
  // A missing or negative count becomes 0, which skips the loop.
  const int32_t n = Skill_Number(f.Of(inv, sk_gb_items).Get(), 0) > 0 ? f.Of(inv, sk_gb_items).Int() : 0;
  const double items = Skill_Number(SkillBar_Field(f, "obj_item_list", "items", sk_items), 0);
  const double grid = f.Of(inv, sk_grid_size).Real();
  const double gx = f.Self(sk_gb_x).Real(), gy = f.Self(sk_gb_y).Real();
  int32_t hovered = -1;
  for (int32_t m = 0; m < n; ++m) {
    const double item = Skill_Number(f.Of(inv, sk_gb_item)[m].Get(), -1);
    if (item < 0 || item >= items) continue;
    const double column = f.Of(inv, sk_gb_item_x)[m].Real();
    if (in.gamepad) {
      if (column == f.Self(sk_gp_item_hovered).Real()) hovered = m;
    } else {
      const double x = gx + column * grid;
      // The far edges are left out so that neighbouring cells do not share a pixel: gx 100 with
      // grid 32 puts column 1 from 132 up to, but not including, 164.
      if (in.mx >= x && in.mx < x + grid && in.my >= gy && in.my < gy + grid) hovered = m;
    }
  }
  return hovered;
}

// Chooses how the turn continues after an item and, for a happy player, also records the happy
// turn on the event. Because of that write it should be called once per item used.
const char* Turn(const CScriptFrame& f, const CValue& event, bool macgyver) {
  const bool happy = Ailment(f, "happy"), sad = Ailment(f, "sad");
  if (!macgyver) {
    if (happy) f.Of(event, sk_done_happy_turn) = CValue(true);
    return "end_turn";
  }
  // With "macgyver" and no "happy", the extra turn is refused when "sad" applies or the event's
  // turn flash is set.
  if (!happy) {
    if (sad) return "end_turn";
    return f.Of(event, sk_turn_flash).Bool() ? "end_turn" : "extra_turn";
  }
  // When happy, "sad" is not consulted. The first item sets the mark and earns the extra turn; the
  // next one finds the mark and ends the turn.
  if (f.Of(event, sk_done_happy_turn).Bool()) return "end_turn";
  f.Of(event, sk_done_happy_turn) = CValue(true);
  return "extra_turn";
}

// The order is effect, charge, turn, then the food bonus. The item is passed by value from the
// slot, so the tag test at the end still works after the slot was emptied.
void Consume(const CScriptFrame& f, int32_t slot, const CValue& item, const CValue& event) {
  const CValue inv = Game_ObjectIndex(f, "obj_inventory");
  Game_CallByName(f, skcall_scr_item_consume, {item});
  f.Self(sk_gp_mode) = CValue("skills");
  f.Of(inv, sk_gb_item_charges)[slot] -= CValue(1);
  // An item on its last charge drops to 0 and frees its slot. The fully consumed trigger fires
  // while the slot still holds the item, and the two inventory scripts run once it is empty.
  if (f.Of(inv, sk_gb_item_charges)[slot].Real() <= 0) {
    Game_CallByName(f, skcall_scr_trigger_item_fully_consumed, {item});
    // -1 makes Hovered skip the slot from now on.
    f.Of(inv, sk_gb_item)[slot] = CValue(-1);
    f.Of(inv, sk_gb_item_in_gb)[slot] = CValue(false);
    Game_CallByName(f, skcall_scr_inventory_items_take_space, {inv});
    Game_CallByName(f, skcall_scr_inventory_unhover_grid, {inv});
  }
  const bool macgyver = Game_CallByName(f, skcall_scr_got_trait, {"macgyver"}).Bool();
  if (macgyver) {
    Game_CallByName(f, skcall_scr_create_passive_effect_flash_trait,
                    {f.Call(qxl_Script_scr_trait_get_id, {"macgyver"})});
  }
  Game_CallByName(f, skcall_scr_road_event_skill_wait, {Turn(f, event, macgyver)});
  if (Game_CallByName(f, skcall_scr_got_trait, {"gourmet_mastery"}).Bool() &&
      Game_CallByName(f, skcall_scr_item_got_tag, {item, "food"}).Bool()) {
    Game_CallByName(f, skcall_scr_create_passive_effect_flash_trait,
                    {f.Call(qxl_Script_scr_trait_get_id, {"gourmet_mastery"})});
    // irandom_range includes both ends, so the amount passed is 1 or 2.
    Game_CallByName(f, skcall_scr_threat_shatter_start,
                    {"all", f.Call(fn_irandom_range, {1, 2}), f.Of(event, sk_mode).Get()});
  }
}

}  // namespace skill_bar_usable

void SkillBar_Usability(const CScriptFrame& f) {
  using namespace skill_bar_usable;
  // Both tutorial answers are fetched once per pass and shared by all cards.
  const bool relaxWait = TutorialWaits(f, "relax_wait");
  const bool haveAGoWait = TutorialWaits(f, "haveago_wait");
  const int32_t bars = f.Self(sk_skill_bars).Int();
  for (int32_t b = 0; b < bars; ++b) {
    const int32_t n = f.Self(sk_skills)[b].Int();
    for (int32_t j = 0; j < n; ++j) {
      const CValue t = f.Self(sk_skill)[b][j].Get();
      // -1 marks an empty slot; its array entries are left untouched.
      if (t.Real() == -1) continue;
      Card(f, b, j, t, haveAGoWait, relaxWait);
    }
  }
}

void SkillBar_Glovebox(const CScriptFrame& f, const SkillStepInput& in) {
  using namespace skill_bar_usable;
  // Cleared before the gate so that a shut glovebox reports no hovered slot.
  f.Self(sk_gb_slot_hovered) = CValue(-1);
  const CValue event = f.Self(sk_current_event).Get();
  // Existence is tested first because the current event may be -4 or already gone, and its mode
  // can only be read from a live instance.
  const bool eventPassive =
      f.Call(fn_instance_exists, {event}).Bool() && Skill_TextOf(f.Of(event, sk_mode).Get()) == "passive";
  const bool lidClosed = Skill_TextOf(SkillBar_Field(f, "obj_glovebox_lid", "mode", sk_mode)) == "closed";
  const bool open = !TutorialWaits(f, "haveago_wait") && !TutorialWaits(f, "relax_wait") && !lidClosed &&
                    Is(f, "selecting") && in.mayAct && eventPassive;
  if (!open) return;
  if (in.gamepad && Skill_TextOf(f.Self(sk_gp_mode).Get()) == "items") {
    double g = f.Self(sk_gp_item_hovered).Real();
    if (Game_CallByName(f, skcall_input_check_pressed, {"left"}).Bool()) g = std::max(0.0, g - 1);
    // The selection stays within columns 0 to 3 and does not wrap: pressing right on 3 leaves it
    // at 3.
    if (Game_CallByName(f, skcall_input_check_pressed, {"right"}).Bool()) g = std::min(3.0, g + 1);
    f.Self(sk_gp_item_hovered) = CValue(g);
    if (Game_CallByName(f, skcall_input_check_pressed, {"up"}).Bool()) f.Self(sk_gp_mode) = CValue("skills");
    f.Self(sk_gb_slot_hovered) = CValue(Hovered(f, in));
    Game_CallByName(f, skcall_scr_inventory_update_marker,
                    {CValue(g), 0, 1, 1, false, false, true, CValue(), CValue()});
  } else if (!in.gamepad) {
    f.Self(sk_gb_slot_hovered) = CValue(Hovered(f, in));
  }
  const int32_t slot = f.Self(sk_gb_slot_hovered).Int();
  // Leaving the item resets the hold count, so a drag has to build up on hovered items without a
  // break.
  if (slot == -1 || f.Self(sk_drag_targeting).Bool() || Game_CallByName(f, skcall_scr_waiting_for_tutorial).Bool()) {
    f.Self(sk_gb_drag_targeting_t) = CValue(0);
    return;
  }
  const CValue item = f.Of(Game_ObjectIndex(f, "obj_inventory"), sk_gb_item)[slot].Get();
  const std::string type = Skill_TextOf(Game_CallByName(f, skcall_scr_item_get_type, {item}));
  Game_CallByName(f, skcall_scr_tooltip_show,
                  {0, 0, Game_CallByName(f, skcall_scr_item_get_name, {item}),
                   Game_CallByName(f, skcall_scr_item_get_desc, {item}), "item", item, true, CValue(slot), true});
  if (type == "combat") {
    if (Game_CallByName(f, skcall_scr_input_lclick).Bool()) {
      f.Self(sk_gb_drag_targeting_t) += CValue(1);
      // Equality makes the aiming start once per hold: with a time of 8 it starts on the eighth
      // held frame and not again on the ninth.
      if (f.Self(sk_gb_drag_targeting_t).Real() == f.Self(sk_gb_drag_targeting_time).Real()) {
        f.Call(qxl_Script_scr_set_target_skill, {"item", item, true});
      }
    } else {
      f.Self(sk_gb_drag_targeting_t) = CValue(0);
    }
  }
  const bool use = Game_CallByName(f, skcall_scr_input_lclick_released).Bool() ||
                   (in.gamepad && Game_CallByName(f, skcall_input_check_pressed, {"accept"}).Bool());
  // The mode is asked again because the drag above may have started targeting in this very call.
  if (!use || !Is(f, "selecting")) return;
  if (type == "combat") {
    f.Call(qxl_Script_scr_set_target_skill, {"item", item, CValue()});
  } else if (type == "consumable") {
    // Reached only through a release or the accept button, so holding the button down does not use
    // up charges frame after frame.
    Consume(f, slot, item, event);
  }
}
