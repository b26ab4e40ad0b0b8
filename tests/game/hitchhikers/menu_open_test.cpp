// Opening the hitchhiker menu in the screens world: locks by knowing level,
// newly shown perks and the table's shown flags, the returning suit, the
// pick-up view, a short record, the reduced pick-up view, and one menu at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/ScreenNames.h"
#include "tests/game/hitchhikers/screens_world.h"

namespace menu_open_test {

using screens_world::First;
using screens_world::Object;
using screens_world::Text;

// Six flags of an array as "tf..." (a position never set reads "-").
std::string Flags(const CScriptFrame& f, const CValue& target, const CVariableBinding& array, int row = -1, int n = 6) {
  // The text is always six characters long; `n` limits only how many positions are read. A row of
  // two flags therefore gives "tt----" without touching positions it may not have.
  std::string out(6, '-');
  for (int k = 0; k < n; ++k) {
    // A negative row reads a flat array, as the menu has; otherwise `array` is a table with one
    // row per hitchhiker.
    const CValue v = row < 0 ? CValue(f.Of(target, array)[k]) : CValue(f.Of(target, array)[row][k]);
    out[k] = v.IsUndefined() ? '-' : v.Bool() ? 't' : 'f';
  }
  return out;
}

TEST(HhMenuOpenScenario, LocksNewPerksAndViews) {
  ScreensWorld world;
  // Only the skill name "none" answers -1, which is how the last case gets skill=-1.
  world.answers["scr_skill_get_id"] = [](const CScriptFrame& f) {
    return CValue(Game_TextOf(f.Arg(0)) == "none" ? -1 : 5);
  };
  // One opening and the state it must leave. An empty `shown` keeps the table's flags as the cases
  // before left them, so the order of the cases matters.
  struct Case {
    const char* what;
    int hh, slot, level;
    int args;  // 2: seat view without the third argument; 3: with it
    bool pickup;
    const char* shown;  // the table's flags before the opening
    const char* want;
  };
  // Each level opens one column of two perks, so level 2 gives locked=fffftt. New are the open
  // perks not shown before: with ttffff in the table, new=ffttff. The menu's copy keeps the old
  // ttffff while the table moves on to ttttff, and so the third case, which starts from that
  // table, finds nothing new.
  const std::vector<Case> cases = {
      {"level 0 locks all", 6, 1, 0, 3, false, "ffffff",
       "normal slot=1 perks=6 locked=tttttt new=ffffff copy=ffffff table=ffffff girl impression 1"},
      {"level 2 after 0 and 1", 6, 1, 2, 3, false, "ttffff",
       "normal slot=1 perks=6 locked=fffftt new=ffttff copy=ttffff table=ttttff girl impression 2"},
      {"the same again", 6, 1, 2, 3, false, "",
       "normal slot=1 perks=6 locked=fffftt new=ffffff copy=ttttff table=ttttff girl impression 2"},
      {"no third argument", 3, 2, 1, 2, false, "ffffff",
       "normal slot=2 perks=6 locked=fftttt new=ttffff copy=ffffff table=ttffff convict impression 1"},
      {"returning suit", 0, 0, 1, 3, false, "ffffff",
       "normal slot=0 perks=6 locked=ffffff new=tttttt copy=ffffff table=tttttt suit impression 3"},
      {"pick-up view", 1, 3, 2, 3, true, "ffffff",
       "pickup slot=-1 perks=6 locked=fftttt new=ttffff copy=ffffff table=ttffff punk impression 1"},
      {"two perks, no start skill", 7, 0, 3, 3, false, "",
       "normal slot=0 perks=2 locked=fftttt new=ttffff copy=ffffff table=tt---- skill=-1"},
  };
  std::vector<std::string> got;
  std::string replaced, reduced, focus;
  world.begin = [&](const CScriptFrame& f, int step) {
    // All openings happen in this single step, so the values read are those the opening itself
    // sets.
    if (step != 1) return;
    const CValue list = Object(f, "obj_hh_list");
    // Makes the suit count as returning: his case has every perk open at level 1 and the third
    // impression. It stays set for all cases, and the others still lock by level.
    f.Of(First(f, "obj_hs_stats"), hkv_counter)[35] = CValue(true);
    CValue first;
    for (const Case& c : cases) {
      for (int k = 0; c.shown[0] != '\0' && k < 6; ++k)
        f.Of(list, hsv_hh_perk_shown)[c.hh][k] = CValue(c.shown[k] == 't');
      // Runs before the opening, which takes the level from the seat. The pick-up case fills seat
      // 3 at level 2 to show that this view ignores it: slot=-1 and only the first two perks open.
      screens_world::Sit(f, c.slot, c.hh, c.level);
      // On only for the pick-up opening, whose focus is read right after it and must be "left".
      world.gamepad = c.pickup;
      // Calls with two arguments to check that a missing third one means the seat view.
      const CValue menu = c.args == 2
                              ? f.Call(qxl_Script_scr_open_hh_menu, {CValue(c.hh), CValue(c.slot)})
                              : f.Call(qxl_Script_scr_open_hh_menu, {CValue(c.hh), CValue(c.slot), CValue(c.pickup)});
      if (c.pickup) focus = Text(f, f.Of(First(f, "obj_hs_input"), var_gamepad_screen_focus));
      world.gamepad = false;
      // Keeps the first menu, so that the check after the loop can tell whether later openings
      // removed it.
      if (first.IsUndefined()) first = menu;
      std::string line = Text(f, f.Of(menu, hkv_mode)) + " slot=" + Text(f, f.Of(menu, hsv_slot)) +
                         " perks=" + Text(f, f.Of(menu, hkv_perks)) + " locked=" + Flags(f, menu, hsv_perk_locked) +
                         " new=" + Flags(f, menu, hsv_hh_perk_draw_new) + " copy=" + Flags(f, menu, hsv_hh_perk_shown) +
                         " table=" + Flags(f, list, hsv_hh_perk_shown, c.hh, c.hh == 7 ? 2 : 6) + " ";
      line += c.hh == 7 ? "skill=" + Text(f, f.Of(menu, hsv_start_skill)) : Text(f, f.Of(menu, hsv_impression_text));
      // The fade flags must equal the new flags. A difference adds text that no expected line has,
      // so the comparison fails.
      if (Flags(f, menu, hsv_hh_perk_fade) != Flags(f, menu, hsv_hh_perk_draw_new)) line += " fade differs";
      got.push_back(std::string(c.what) + ": " + line);
    }
    replaced = "menus=" + Text(f, f.Call(fn_instance_number, {Object(f, "obj_hh_menu")})) +
               " first=" + Text(f, f.Call(fn_instance_exists, {first}));
    // The reduced view carries a single perk and must leave the table alone: no case touches row
    // 5, and its flags still read ffffff afterwards.
    const CValue menu = f.Call(qxl_Script_scr_open_hh_menu_pickup, {CValue(5)});
    reduced = Text(f, f.Of(menu, hkv_mode)) + " slot=" + Text(f, f.Of(menu, hsv_slot)) +
              " perks=" + Text(f, f.Of(menu, hkv_perks)) + " id=" + Text(f, f.Of(menu, hsv_perk_id)[0]) +
              " type=" + Text(f, f.Of(menu, hsv_perk_type)[0]) +
              " table=" + Flags(f, Object(f, "obj_hh_list"), hsv_hh_perk_shown, 5) + " " +
              Text(f, f.Of(menu, hkv_name)) + " w=" + Text(f, f.Of(menu, hsv_portrait_w));
  };
  world.end = [](const CScriptFrame&, int) { return true; };
  ASSERT_EQ(ScreensWorld_Run(world), "") << world.console;
  // Has to stop the test on a mismatch, because the loop below indexes `got` by case.
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], std::string(cases[i].what) + ": " + cases[i].want);
  EXPECT_EQ(replaced, "menus=1 first=0");
  EXPECT_EQ(focus, "left");
  EXPECT_EQ(reduced, "pickup slot=-1 perks=1 id=5 type=skill table=ffffff hiker rider w=80");
  // Every opening switches the right top button to the hitchhiker mode.
  EXPECT_EQ(ScreensWorld_Calls(world, "scr_top_close_button_right_activate").size(), cases.size() + 1);
}

}  // namespace menu_open_test
