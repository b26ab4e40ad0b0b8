// The tooltip's texts as the player reads them: the markers its callers put
// in a text replaced from the run record and the skill table, and the corner
// texts of an item (its price and charges) and of a skill (a money cost in
// the units shown). Run in the run record's test world with the real tooltip
// and skill list; the item table's answers are stand-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"
#include "tests/game/places/shops_world.h"
#include "tests/game/stats/stats_world.h"

namespace tooltip_texts_test {

QXL_SCRIPT(tooltip_texts_price) { f.Return(CValue(30)); }
QXL_SCRIPT(tooltip_texts_charges) { f.Return(CValue(4)); }
QXL_SCRIPT(tooltip_texts_type) { f.Return(CValue("consumable")); }
QXL_SCRIPT(tooltip_texts_skill_type) { f.Return(CValue("special")); }

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), TkObj(f, object)});
}

TEST(TooltipTexts, MarkersAndTheCornersOfItemsAndSkills) {
  StatsWorld w;
  w.frames = 5;
  w.real = {"scr_tooltip_show"};
  CValue tip;
  std::string markers[3], itemLeft, itemRight, skillLeft;
  w.during = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      tip = Make(f, "obj_tooltip");
      // This world has no shop object: the tooltip's search for an open shop
      // walks the missing index, which is self, so self is no open shop.
      f.Of(tip, tk_active) = CValue(false);
      const CValue skills = Make(f, "obj_skill_list");
      f.Of(skills, tk_skill_amount)[2] = CValue(7);
      f.Of(skills, tk_skill_uses)[2] = CValue(100);
      f.Of(skills, tk_skill_costs)[2] = CValue(1);
      f.Of(skills, tk_skill_cost)[2][0] = CValue("money");
      f.Of(skills, tk_skill_cost_amount)[2][0] = CValue(5);
      const CValue stats = TkObj(f, "obj_stats_controller");
      f.Of(stats, tk_tired_stacks) = CValue(3);
      Global(tkcall_scr_item_get_price) = CValue::Method(&qxl_Script_tooltip_texts_price, nullptr);
      Global(tkcall_scr_item_get_charges) = CValue::Method(&qxl_Script_tooltip_texts_charges, nullptr);
      Global(tkcall_scr_item_get_type) = CValue::Method(&qxl_Script_tooltip_texts_type, nullptr);
      Global(tkcall_scr_skill_get_type) = CValue::Method(&qxl_Script_tooltip_texts_skill_type, nullptr);
      // A marker is replaced in any type; the skill amount only in a skill type with an id.
      const char* kText =
          "Tired x\xC2\xA7tired_stacks, \xC2\xA7"
          "amnt more";
      const struct {
        const char* type;
        double id;
      } kMarkers[] = {{"skill", -1}, {"skill", 2}, {"default", -1}};
      for (int i = 0; i < 3; ++i) {
        f.Call(qxl_Script_scr_tooltip_show,
               {CValue(0), CValue(0), CValue("T"), CValue(kText), CValue(kMarkers[i].type), CValue(kMarkers[i].id)});
        markers[i] = TkText(f.Of(tip, tk_text));
      }
    }
    // Item 5 from the table, no shop open: its price, and its charges as it comes.
    if (n == 2) {
      f.Call(qxl_Script_scr_tooltip_show,
             {CValue(0), CValue(0), CValue("Item"), CValue("text"), CValue("item"), CValue(5), CValue(false)});
    }
    if (n == 3) {
      f.Call(qxl_Script_scr_tooltip_show, {CValue(0), CValue(0), CValue("Skill"), CValue("text"), CValue("skill_info"),
                                           CValue(2), CValue(false), CValue(0)});
    }
  };
  // The corners are laid out in the tooltip's End Step: read at the next step.
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 3) {
      itemLeft = TkText(f.Of(tip, tk_tt_text_top_left));
      itemRight = TkText(f.Of(tip, tk_tt_text_top_right));
    }
    if (n == 4) skillLeft = TkText(f.Of(tip, tk_tt_text_top_left));
  };
  ASSERT_EQ(StatsWorld_RunScenario(w, "tests/game/ui/tooltip_texts.scenario", nullptr), "") << w.console;
  EXPECT_EQ(markers[0],
            "Tired x3, \xC2\xA7"
            "amnt more");
  EXPECT_EQ(markers[1], "Tired x3, 7 more");
  EXPECT_EQ(markers[2],
            "Tired x3, \xC2\xA7"
            "amnt more");
  EXPECT_EQ(itemLeft, "[#f7dd6e][spr_debug_small_tm_dollar]30[/color]");
  EXPECT_EQ(itemRight, "4/4");
  // A money cost of 5 shows as 50.
  EXPECT_NE(skillLeft.find("50"), std::string::npos) << skillLeft;
  EXPECT_EQ(skillLeft.find(": 5"), skillLeft.find(": 50")) << skillLeft;
}

// A title wider than the dashboard's top line scrolls: it rests 60 steps
// showing its start, slides 60 steps to show its end, rests, slides back.
TEST(TooltipTexts, ALongTitleScrollsAcrossTheDashboardTop) {
  StatsWorld w;
  w.gameRoom = true;
  w.frames = 260;
  w.real = {"scr_tooltip_show"};
  CValue tip;
  double top = 0, width = 0;
  const char* kTitle = "A very long title for a very small dashboard window, longer than its top line";
  w.scene2 = [&](const CScriptFrame& f) {
    tip = Make(f, "obj_tooltip");
    f.Of(tip, tk_active) = CValue(false);  // no shop object in this world: the search finds self
  };
  bool shown = false;
  w.during = [&](const CScriptFrame& f, int n) {
    if (tip.IsUndefined()) return;
    f.Call(qxl_Script_scr_tooltip_show, {CValue(0), CValue(0), CValue(kTitle), CValue("text")});
    shown = true;
    if (n > 5) return;
    top = f.Of(TkObj(f, "obj_dashboard"), tk_top_w).Real();
    f.Call(tkfn_draw_set_font, {CValue(5)});
    width = f.Call(tkfn_string_width, {CValue(kTitle)}).Real();
  };
  std::vector<std::pair<std::string, double>> seen;  // mode and x after each End Step
  w.before = [&](const CScriptFrame& f, int) {
    if (!shown) return;
    seen.emplace_back(TkText(f.Of(tip, tk_title_scroll_mode)), f.Of(tip, tk_title_scroll_x).Real());
  };
  ASSERT_EQ(StatsWorld_Run(w), "") << w.console;
  ASSERT_GT(width, top);
  ASSERT_GT(seen.size(), 245u);
  const double half = (width - top) / 2;
  // Runs of one mode, in order, with the x they hold at their ends.
  std::vector<std::pair<std::string, int>> runs;
  for (const auto& [mode, x] : seen) {
    if (runs.empty() || runs.back().first != mode) runs.emplace_back(mode, 0);
    ++runs.back().second;
  }
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[0].first, "linger_down");
  EXPECT_EQ(runs[1], std::make_pair(std::string("down"), 60));
  EXPECT_EQ(runs[2], std::make_pair(std::string("linger_up"), 60));
  EXPECT_EQ(runs[3], std::make_pair(std::string("up"), 60));
  EXPECT_EQ(runs[4].first, "linger_down");
  EXPECT_NEAR(seen.front().second, std::round(half), 1) << "rests showing the start";
  const size_t endOfDown = size_t(runs[0].second + runs[1].second);
  EXPECT_NEAR(seen[endOfDown].second, std::round(-half), 1) << "rests showing the end";
  for (size_t i = size_t(runs[0].second) + 1; i < endOfDown; ++i) EXPECT_LE(seen[i].second, seen[i - 1].second) << i;
}

// A held item with part of its charges, in the shops' world (the real item
// table, shop, run record and tooltip; the inventory is a bare stand-in
// holding the charges): the price is the table's x the shop's multiplier x
// the spoiled factor x charges / full, and a full item is not spoiled.
TEST(TooltipTexts, AHeldItemIsPricedByItsChargesLeft) {
  StatsWorld w;
  w.real = {"scr_tooltip_show", "scr_item_get_price", "scr_item_get_charges", "scr_item_get_type"};
  w.create = [](const CScriptFrame&) { ShopsWorld_BindStandIns(); };
  CValue tip, shop;
  std::vector<std::string> corners;
  std::string spoiled;
  // The shop is open only from the request to the tooltip's End Step: its own
  // Step (which would drive a whole shop screen) never sees it open.
  w.before = [&](const CScriptFrame& f, int) {
    if (!shop.IsUndefined()) f.Of(shop, tk_active) = CValue(false);
  };
  // Gum (the world's table): price 20, 4 charges. Held slot and glovebox.
  const struct {
    int slot;
    bool glovebox;
  } kHeld[] = {{0, false}, {1, false}, {0, true}};
  ASSERT_EQ(
      ShopsWorld_Run(
          w, 8,
          [&](const CScriptFrame& f, int n) {
            if (n == 3) {
              tip = Make(f, "obj_tooltip");
              const CValue inv = Make(f, "obj_shops_inventory");
              f.Of(inv, tk_item_charges)[0] = CValue(4);
              f.Of(inv, tk_item_charges)[1] = CValue(2);
              f.Of(inv, tk_gb_item_charges)[0] = CValue(1);
              shop = Make(f, "obj_shop");
              spoiled = TkText(f.Call(tkfn_string, {f.Of(TkObj(f, "obj_stats_controller"), tk_spoiled_item_mult)}));
            } else if (n > 4) {
              corners.push_back(TkText(f.Of(tip, tk_tt_text_top_left)) + " " + TkText(f.Of(tip, tk_tt_text_top_right)));
            }
            f.Of(shop, tk_active) = CValue(true);
            // The tooltip made in this step lays out from the next.
            const size_t k = size_t(n - 4);
            if (k < std::size(kHeld)) {
              f.Call(qxl_Script_scr_tooltip_show,
                     {CValue(0), CValue(0), CValue("Gum"), CValue("text"), CValue("item"), shops_world::Item(f, "gum"),
                      CValue(true), CValue(kHeld[k].slot), CValue(kHeld[k].glovebox)});
            }
          }),
      "")
      << w.console;
  EXPECT_EQ(spoiled, "0.50");
  ASSERT_GE(corners.size(), 3u);
  // 20 x 0.5 (selling to the shop) = 10 when full; 10 x 0.5 x 2 / 4 = 2.5; 10 x 0.5 x 1 / 4 = 1.25.
  EXPECT_EQ(corners[0], "[#f7dd6e][spr_debug_small_tm_dollar]10[/color] 4/4");
  EXPECT_EQ(corners[1], "[#f7dd6e][spr_debug_small_tm_dollar]2.50[/color] 2/4");
  EXPECT_EQ(corners[2], "[#f7dd6e][spr_debug_small_tm_dollar]1.25[/color] 1/4");
}

}  // namespace tooltip_texts_test
