// Aiming a card or a glovebox item (targeting mode and the per-letter row
// of its pattern) and playing a card that needs no target.
// Invariants: a built row has one entry per letter, centred on 0, rebuilt
// whole each time (entries past its length are stale and unread); "X" of a
// skill hits the idiot's resource only under the "idiot_x" perk, "X" of an
// item never; an instant play applies its effect before its costs and tells
// the road event once.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_aiming {

// Either case of a letter is accepted. "X" has no case of its own and gives "none", which Row may
// then replace for a skill.
const char* LetterType(char c) {
  switch (c) {
    case 'E':
    case 'e':
      return "energy";
    case 'G':
    case 'g':
      return "gas";
    case 'M':
    case 'm':
      return "money";
    case 'D':
    case 'd':
      return "durability";
    case 'A':
    case 'a':
      return "all";
    default:
      return "none";
  }
}

// Lays the row of the pattern in target_pattern (length target_pattern_length).
void Row(const CScriptFrame& f, bool skill) {
  const CValue pattern = f.Self(sk_target_pattern).Get();
  const int32_t n = f.Self(sk_target_pattern_length).Int();
  const double w = f.Self(sk_target_sprite_w).Real(), spc = f.Self(sk_target_sprite_spc).Real();
  // Works out the left edge of the first sprite so that the row is centred on 0. With w = 20, spc
  // = 4 and n = 3 it is -10 + 12 - 36 = -34; the sprites then start at -34, -10 and 14, and the
  // last ends at 34.
  const double start = -w * 0.5 + (w + spc) * 0.5 - n * (w + spc) * 0.5;
  for (int32_t p = 0; p < n; ++p) {
    // Resets the entry, so no value from an earlier row of the same or greater length is carried
    // into this one.
    f.Self(sk_tp_re_target)[p] = CValue(-1);
    f.Self(sk_tp_x)[p] = CValue(start + (w + spc) * p);
    // Characters are counted from 1 here while the row's entries count from 0, hence the + 1.
    const CValue c = f.Call(skfn_string_char_at, {pattern, CValue(p + 1)});
    f.Self(sk_tp_c)[p] = c;
    const std::string letter = Skill_TextOf(c);
    // An empty text becomes 0, which LetterType turns into "none".
    const char ch = letter.empty() ? 0 : letter[0];
    f.Self(sk_tp_type)[p] = CValue(LetterType(ch));
    // The order of the tests matters for cost: the perk is looked up only for an "X" of a skill,
    // not for each letter. When it is owned, the resource overwrites the "none" stored just above.
    if (skill && (ch == 'X' || ch == 'x') && Game_CallByName(f, skcall_scr_hh_got_perk, {"idiot_x"}).Bool()) {
      f.Self(sk_tp_type)[p] = f.Self(sk_idiot_resource).Get();
    }
  }
}

// Row takes its text and its number of entries from these two fields, so this has to run before
// it.
void SetPattern(const CScriptFrame& f, const CValue& pattern) {
  f.Self(sk_target_pattern) = pattern;
  f.Self(sk_target_pattern_length) = CValue(Skill_Characters(pattern));
}

}  // namespace skill_aiming

QXL_SCRIPT(scr_skill_ui_set_target_pattern) {
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t skill = f.Arg(0).Int();
  skill_aiming::SetPattern(f, f.Of(list, sk_skill_pattern)[skill].Get());
  const std::string key = Skill_TextOf(f.Of(list, sk_skill)[skill].Get());
  if (key == "adapt") {
    // The length stays the table pattern's.
    const std::string road = Skill_TextOf(f.Of(Game_ObjectIndex(f, "obj_road_controller"), sk_road_type).Get());
    // The road type picks a pair of equal letters; on a "city" road the skill aims at "MM", which
    // Row types as money twice. Any other road type leaves the table's pattern in place.
    const char* aim = road == "motorway"  ? "GG"
                      : road == "country" ? "EE"
                      : road == "city"    ? "MM"
                      : road == "rough"   ? "DD"
                                          : nullptr;
    if (aim != nullptr) f.Self(sk_target_pattern) = CValue(aim);
  }
  // This goes through SetPattern, so the length follows the pattern the script returns. It must
  // stay ahead of Row, which lays out whatever is stored by then.
  if (key == "crafting") skill_aiming::SetPattern(f, Game_CallByName(f, skcall_scr_get_crafty_pattern));
  skill_aiming::Row(f, true);
}
SK_BIND_SCRIPT(scr_skill_ui_set_target_pattern);

QXL_SCRIPT(scr_skill_ui_set_target_pattern_item) {
  const CValue items = Game_ObjectIndex(f, "obj_item_list");
  skill_aiming::SetPattern(f, f.Of(items, sk_item_pattern)[f.Arg(0).Int()].Get());
  skill_aiming::Row(f, false);
}
SK_BIND_SCRIPT(scr_skill_ui_set_target_pattern_item);

QXL_SCRIPT(scr_set_target_skill) {
  const CValue from = f.Arg(0), id = f.Arg(1);
  // The third argument may be left out; it is tested for undefined before it is read as a flag,
  // and then counts as no drag.
  const bool drag = f.Arg(2).Kind() != VALUE_UNDEFINED && f.Arg(2).Bool();
  f.Self(sk_targeting_from) = from;
  f.Self(sk_targeting_id) = id;
  f.Self(sk_targeting_skill_id) = id;
  f.Self(sk_drag_targeting) = CValue(drag);
  // Only "skill" and "item" build a row and set a start point. With any other source the previous
  // pattern and start stay, yet targeting mode is still entered below.
  const std::string kind = Skill_TextOf(from);
  if (kind == "skill") {
    f.Call(qxl_Script_scr_skill_ui_set_target_pattern, {id});
    f.Self(sk_targeting_cat) = f.Self(sk_skill_bar_current).Get();
    f.Self(sk_targeting_slot) = f.Self(sk_hovered_slot).Get();
    f.Self(sk_tl_start_x) = f.Self(sk_hovered_skill_center_x).Get();
    f.Self(sk_tl_start_y) = f.Self(sk_hovered_skill_center_y).Get();
    // While dragging, the held slot replaces the hovered one set above. The line's start point
    // still comes from the hovered card's centre.
    if (drag) f.Self(sk_targeting_slot) = f.Self(sk_skill_holding).Get();
  } else if (kind == "item") {
    const CValue inventory = Game_ObjectIndex(f, "obj_inventory");
    const double g = f.Of(inventory, sk_grid_size).Real();
    f.Call(qxl_Script_scr_skill_ui_set_target_pattern_item, {id});
    const CValue slot = f.Self(sk_gb_slot_hovered).Get();
    f.Self(sk_targeting_item_slot) = slot;
    // A negative slot means no item is hovered; it takes column 0 instead of indexing the table
    // with it.
    const double column = slot.Int() >= 0 ? f.Of(inventory, sk_gb_item_x)[slot.Int()].Real() : 0;
    // The line starts at the middle of the grid cell: with gb_x = 100, a grid size of 32 and
    // column 2, that is 100 + 64 + 16 = 180.
    f.Self(sk_tl_start_x) = CValue(f.Self(sk_gb_x).Real() + column * g + g * 0.5);
    f.Self(sk_tl_start_y) = CValue(f.Self(sk_gb_y).Real() + g * 0.5);
  }
  f.Of(Game_ObjectIndex(f, "obj_road_event"), sk_gp_threat_snap) = CValue(0);
  f.Self(sk_mode) = CValue("targeting");
  // Needs the length set by the pattern scripts above, so it comes after them. A length of 4
  // leaves remainder 0 and is even, 3 leaves 1 and is not; the small tolerance is there because
  // the length is read as a real number.
  f.Self(sk_target_even) = CValue(std::fabs(std::fmod(f.Self(sk_target_pattern_length).Real(), 2.0)) < 1e-5);
  f.Self(sk_target_line_show) = CValue(true);
}
SK_BIND_SCRIPT(scr_set_target_skill);

QXL_SCRIPT(scr_skill_ui_play_skill_instant) {
  const CValue skill = f.Arg(0);
  const int32_t k = skill.Int();
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  f.Self(sk_last_played_skill) = skill;
  const std::string type = Skill_TextOf(f.Of(list, sk_skill_type)[k].Get());
  if (type == "discount") {
    if (Skill_TextOf(f.Of(list, sk_skill_target)[k].Get()) == "energy") {
      // Discounts add up: starting from 0, two plays with a discount of 2 bring the modifier to
      // -4. A discount on another target changes nothing in this branch.
      f.Self(sk_temp_energy_cost_mod) =
          CValue(f.Self(sk_temp_energy_cost_mod).Real() - f.Of(list, sk_skill_discount)[k].Real());
    }
  } else if (type == "resource") {
    const int32_t n = f.Of(list, sk_skill_resources)[k].Int();
    for (int32_t i = 0; i < n; ++i) {
      const CValue resource = f.Of(list, sk_skill_resource)[k][i].Get();
      // The adjustment is asked for separately for each resource of the skill and added to the
      // table's amount, so an amount of 3 with an adjustment of -1 changes the stat by 2.
      const CValue mod = Game_CallByName(f, skcall_scr_skill_stat_adjust_cost, {skill, resource});
      const double amount = f.Of(list, sk_skill_resource_amount)[k][i].Real() + Skill_Number(mod, 0);
      Game_CallByName(f, skcall_scr_stat_change, {resource, amount});
    }
  } else if (type == "special") {
    f.Call(qxl_Script_scr_skill_play_special, {skill});
  }
  // Runs for every type, including one that matched no branch above. The bar and the hovered slot
  // tell the cost script which card was played.
  f.Call(qxl_Script_scr_skill_do_costs, {skill, f.Self(sk_skill_bar_current).Get(), f.Self(sk_hovered_slot).Get()});
  // Mode is read again after the effect and the costs. If it is "waiting" by now, the road event
  // must not be told a second time from here.
  if (Skill_TextOf(f.Self(sk_mode).Get()) == "waiting") return;
  const bool flash = f.Of(Game_ObjectIndex(f, "obj_road_event"), sk_turn_flash).Bool();
  // A swift skill earns an extra turn only while the road event's turn_flash is off; with it on,
  // even a swift skill ends the turn.
  const bool extra = f.Of(list, sk_skill_swift)[k].Bool() && !flash;
  Game_CallByName(f, skcall_scr_road_event_skill_wait, {extra ? "extra_turn" : "end_turn"});
}
SK_BIND_SCRIPT(scr_skill_ui_play_skill_instant);
