// The garage's repair service and the old price list on one world: prices
// with and without the mechanic's trait, a single missing point, a paid
// repair with exactly the money, the price taken at the "yes", refusals;
// the old list for 7, 5 and 1 missing points with and without the rider's
// discount; and the budget's left-out lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/garage/garage_world.h"

namespace garage_repair_test {

using garage_world::Facts;
using garage_world::Make;
using garage_world::Text;

QXL_VAR(mode);
QXL_VAR(repair_bg_y);
QXL_VAR(repair_mode);
QXL_VAR(full_price);
QXL_VAR(budget_price);
QXL_VAR(repair_button_full);
QXL_VAR(repair_button_budget);
QXL_VAR(clicked);
QXL_VAR(choice);
QXL_VAR(car_health);
QXL_VAR(car_health_max);
QXL_VAR(rep_cost_per_ch);
QXL_VAR(rep_cost_full);
QXL_VAR(rep_cost_small);
QXL_VAR(rep_amount_full);
QXL_VAR(rep_amount_small);
QXL_VAR(repair_texts_max);
QXL_VAR(repair_budget_texts_remove);
QXL_VAR(repair_budget_text);

TEST(GarageRepair, PricesPromptsPaymentAndTheOldList) {
  GarageWorld w;
  w.frames = 12;
  double durability = 63, money = 500, health = 93;
  bool mechanic = false, cheap = false;
  CValue prompt;
  w.answers["scr_stat_check"] = [&](const CScriptFrame& f) {
    const std::string stat = Game_TextOf(f.Arg(0));
    return CValue(stat == "money" ? money : stat == "carhealth" ? health : durability);
  };
  w.answers["scr_got_trait"] = [&](const CScriptFrame&) { return CValue(mechanic); };
  w.answers["scr_hh_got_perk"] = [&](const CScriptFrame&) { return CValue(cheap); };
  w.answers["scr_create_prompt"] = [&](const CScriptFrame& f) {
    prompt = Make(f, "obj_garage_prompt");
    f.Of(prompt, var_choice) = CValue("none");
    return prompt;
  };
  Facts facts;
  CValue garage;
  auto prices = [&](const CScriptFrame& f) {
    return Text(f, f.Of(garage, var_full_price).Get()) + "/" + Text(f, f.Of(garage, var_budget_price).Get());
  };
  auto fresh = [&](const CScriptFrame& f) {
    if (f.Call(fn_instance_exists, {Game_ObjectIndex(f, "obj_garage_ui")}).Bool()) {
      f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_garage_ui")});
    }
    garage = Make(f, "obj_garage_ui");
    f.Of(garage, var_mode) = CValue("repair");
    f.Of(garage, var_repair_mode) = CValue("select");
  };
  auto press = [&](const CScriptFrame& f, const CVariableBinding& button) {
    f.Of(f.Of(garage, button).Get(), var_clicked) = CValue(true);
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      const CValue stats = garage_world::MakeStats(f, 0);
      f.Of(stats, var_car_health) = CValue(63);
      Make(f, "obj_upgrade_list");
      fresh(f);
      facts.Add("prices", prices(f));
      mechanic = true;
      fresh(f);
      facts.Add("mechanic prices", prices(f));
      mechanic = false;
      durability = 99;
      f.Of(stats, var_car_health) = CValue(99);
      fresh(f);
      facts.Add("one point", prices(f));
      press(f, var_repair_button_budget);
    }
    if (n == 3) {
      const auto m = garage_world::Calls(w, "scr_create_prompt_empty");
      facts.Add("budget of one point", m.empty() ? "none" : m.back().substr(0, m.back().rfind(", ")));
      // A full repair of 37 points with exactly its price in money, the price taken at the "yes".
      durability = 63;
      money = 185;
      f.Of(Game_ObjectIndex(f, "obj_stats_controller"), var_car_health) = CValue(63);
      press(f, var_repair_button_full);
    }
    if (n == 5) {
      const std::string asked = garage_world::Calls(w, "scr_create_prompt").back();
      facts.Add("asked", Text(f, f.Of(garage, var_repair_mode).Get()) + " " + asked.substr(0, asked.rfind(", ")));
      w.calls.clear();
      f.Of(prompt, var_choice) = CValue("yes");
    }
    if (n == 7) {
      std::string out;
      for (const std::string& c : garage_world::Calls(w, "scr_stat_change")) out += c + " ";
      facts.Add("paid", out + std::to_string(garage_world::Calls(w, "scr_trigger_car_repair").size()));
      f.Call(fn_instance_destroy, {prompt});
      // Asked at 63, answered at 80: 20 points for 100, which the money cannot pay.
      money = 90;
      press(f, var_repair_button_full);
    }
    if (n == 9) {
      durability = 80;
      w.calls.clear();
      f.Of(prompt, var_choice) = CValue("yes");
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 10) {
      const auto m = garage_world::Calls(w, "scr_create_prompt_empty");
      facts.Add("short", std::to_string(garage_world::Calls(w, "scr_stat_change").size()) + " " +
                             (m.empty() ? "none" : m.back().substr(0, m.back().rfind(", "))));
      // The old price list, run as an instance that holds its price per point.
      const CValue old = Make(f, "obj_garage_button");
      f.Of(old, var_rep_cost_per_ch) = CValue(5);
      std::string list;
      for (double missing : {7.0, 5.0, 1.0, 0.0}) {
        for (bool discount : {false, true}) {
          health = 100 - missing;
          cheap = discount;
          QXL_WITH(wo, f, old) { wo.Call(qxl_Script_scr_garage_calc_repair_cost); }
          // Prices are not rounded; shown to six places, past the doubles' noise.
          auto price = [&](const CVariableBinding& b) {
            return Text(f, CValue(std::round(f.Of(old, b).Get().Real() * 1e6) / 1e6));
          };
          list += price(var_rep_cost_full) + "," + price(var_rep_cost_small) +
                  "," + Text(f, f.Of(old, var_rep_amount_full).Get()) + "," +
                  Text(f, f.Of(old, var_rep_amount_small).Get()) + " ";
        }
      }
      facts.Add("old list", list);
      // Four distinct lines of eight, draw after draw.
      f.Of(old, var_repair_texts_max) = CValue(8);
      f.Of(old, var_repair_budget_texts_remove) = CValue(4);
      bool distinct = true;
      for (int draw = 0; draw < 200; ++draw) {
        QXL_WITH(wo, f, old) { wo.Call(qxl_Script_scr_repair_set_budget_texts); }
        std::set<int> seen;
        for (int i = 0; i < 4; ++i) {
          const int v = f.Of(old, var_repair_budget_text)[i].Int();
          if (v < 0 || v > 7) distinct = false;
          seen.insert(v);
        }
        if (seen.size() != 4) distinct = false;
      }
      facts.Add("budget lines", distinct ? "distinct" : "repeated");
    }
  };
  ASSERT_EQ(GarageWorld_Run(w), "");
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {"prices", "185/70"},
      {"mechanic prices", "111/42"},
      {"one point", "5/0"},
      {"budget of one point", "scr_create_prompt_empty(Not available, Car's already in good enough condition. Full repair only"},
      {"asked", "prompt scr_create_prompt(Full Repair, Fully repair car for 185 cash."},
      {"paid", "scr_stat_change(durability, 37) scr_stat_change(money, -185) 1"},
      {"short", "0 scr_create_prompt_empty(Short on cash, You cannot pay"},
      {"old list", "35,19.25,7,4 17.5,9.625,7,4 25,13.75,5,2 12.5,6.875,5,2 5,2.75,1,0 2.5,1.375,1,0 0,0,0,0 0,0,0,0 "},
      {"budget lines", "distinct"},
  };
  for (const auto& e : expected) EXPECT_EQ(facts.Of(e.key), e.value) << e.key;
}


// The panel slides in for 30 steps, writes its eight lines 12 steps each with
// a quill sound per line, then offers its buttons; reopened while it slides
// out, it turns back from where it is.
TEST(GarageRepair, ThePanelSlidesWritesAndTurnsBack) {
  GarageWorld w;
  w.frames = 158;  // the reopened panel would end its slide at step 160
  int step = 0;
  std::map<int, std::string> tabs = {{2, "repair"}, {140, "shop"}, {150, "repair"}};
  w.answers["scr_top_sub_menu_button_clicked"] = [&](const CScriptFrame& f) {
    auto it = tabs.find(step);
    return CValue(it != tabs.end() && it->second == Game_TextOf(f.Arg(2)));
  };
  w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame& f) { return f.Arg(0); };
  std::vector<std::string> modes;
  std::vector<double> ys;
  CValue garage;
  w.before = [&](const CScriptFrame& f, int n) {
    step = n;
    if (n == 1) {
      garage_world::MakeStats(f, 0);
      Make(f, "obj_upgrade_list");
      garage = Make(f, "obj_garage_ui");
    }
  };
  w.after = [&](const CScriptFrame& f, int) {
    modes.push_back(Text(f, f.Of(garage, var_repair_mode).Get()));
    ys.push_back(f.Of(garage, var_repair_bg_y).Get().Real());
  };
  ASSERT_EQ(GarageWorld_Run(w), "");
  ASSERT_EQ(modes.size(), 158u);
  const auto first = [&](const char* mode) {
    return int(std::find(modes.begin() + 1, modes.end(), mode) - modes.begin()) + 1;
  };
  EXPECT_EQ(modes[1], "intro");
  EXPECT_EQ(first("writing"), 31);  // 30 steps from the click at step 2
  EXPECT_EQ(ys[30], 27);
  EXPECT_EQ(first("select"), 31 + 8 * 12 - 1);
  size_t quills = 0;
  for (const std::string& c : garage_world::Calls(w, "scr_sfx_play")) quills += c.find("sfx_quill") != std::string::npos;
  EXPECT_EQ(quills, 8u);
  // Sliding out from step 140; turned back at 150 with no jump, then in again.
  EXPECT_GT(ys[148], ys[140]);
  EXPECT_LT(std::fabs(ys[149] - ys[148]), 12);
  EXPECT_LT(ys[157], ys[149]);
  EXPECT_EQ(modes[149], "intro");
}

}  // namespace garage_repair_test
