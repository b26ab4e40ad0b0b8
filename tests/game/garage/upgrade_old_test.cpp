// The old upgrade layout and its garage on one world: a table in the old
// keys written to the save area, digits-only numbers, markers filled by
// type, the selection for a car, the requirement lists, unlocking, and the
// old garage's tier prices, tooltip, purchase after its question (once),
// seat-moving sub-mode and the connectors drawn to each requirement.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/garage/garage_world.h"

namespace upgrade_old_test {

using garage_world::Facts;
using garage_world::Make;
using garage_world::Text;

QXL_VAR(upg_car);
QXL_VAR(upg_text);
QXL_VAR(active_upg);
QXL_VAR(active_upgrades);
QXL_VAR(upgrades);
QXL_VAR(upgrade);
QXL_VAR(upg_cost);
QXL_VAR(upg_x);
QXL_VAR(upg_req);
QXL_VAR(upg_slots);
QXL_VAR(upg_id);
QXL_VAR(upg_y);
QXL_VAR(upgrade_mode);
QXL_VAR(mode);
QXL_VAR(moving_seats);
QXL_VAR(upgrade_buy_prompt);
QXL_VAR(upg_unlocked);
QXL_VAR(choice);

const char kOldTable[] =
    "{\n\tname: tailwind\n\ttype: road\n\tstat: energy\n\tamount: 15\n\troad: highway\n"
    "\ttext: +\xC2\xA7"
    "amount \xC2\xA7stat on the \xC2\xA7road\n\ttitle: Tailwind\n\tcar: 1\n\ttier: 0\n\tpos: 0\n"
    "\treqs: none\n}\n"
    "{\n\tname: dashcam\n\ttype: skill\n\tskill: lookout\n\tstat: energy\n\tamount: 3\n\troad: highway\n"
    "\ttext: \xC2\xA7"
    "amount \xC2\xA7stat \xC2\xA7road\n\ttitle: Dashcam\n\tcar: 0\n\ttier: 1\n\tpos: 0\n"
    "\treqs: tailwind,,dashcam\n}\n"
    "{\n\tname: far_lights\n\ttype: stats\n\ttitle: Far Lights\n\ttext: Lights far ahead.\n\tcar: -1\n\ttier: "
    "5\n\tpos: 1\n\treqs: \n}\n"
    "{\n\tname: horn\n\ttype: stats\n\ttitle: Horn\n\tcar: -2\n\ttier: 2\n\tpos: 0\n\treqs: none\n}\n"
    "{\n\tname: bell\n\ttype: stats\n\ttitle: Bell\n\tcar: 2.0\n\ttier: 3\n\tpos: 0\n\treqs: none\n}\n";

TEST(UpgradeOld, TheOldTableSelectionUnlockingAndGarage) {
  GarageWorld w;
  w.frames = 8;
  Facts facts;
  w.answers["scr_skill_get_id"] = [](const CScriptFrame&) { return CValue(12); };
  bool click = false;
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  w.answers["scr_stat_check"] = [](const CScriptFrame&) { return CValue(50); };
  w.answers["scr_create_prompt"] = [](const CScriptFrame& f) {
    const CValue prompt = Make(f, "obj_garage_prompt");
    f.Of(prompt, var_choice) = CValue("none");
    return prompt;
  };
  CValue old, garage;
  // Over icon i of the garage (its top left corner plus 4).
  auto hover = [&](const CScriptFrame& f, int i) {
    Global(var_MX) = CValue(60 + f.Of(garage, var_upg_x)[i].Get().Real() + 4);
    Global(var_MY) = CValue(20 + f.Of(garage, var_upg_y)[i].Get().Real() + 4);
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      const CValue stats = garage_world::MakeStats(f, 0);
      garage_world::WriteFile(f, "upgrades.tmr", kOldTable);
      old = Make(f, "obj_upgrade_list_OLD");
      std::string cars;
      for (int i = 0; i < 5; ++i) cars += Text(f, f.Of(old, var_upg_car)[i].Get()) + " ";
      facts.Add("cars", cars);
      facts.Add("texts", Text(f, f.Of(old, var_upg_text)[0].Get()) + " | " + Text(f, f.Of(old, var_upg_text)[1].Get()));
      auto selection = [&](int car) {
        f.Call(qxl_Script_scr_upgrades_set_for_car, {CValue(car)});
        std::string out = Text(f, f.Of(old, var_active_upgrades).Get()) + ":";
        for (int i = 0; i < f.Of(old, var_active_upgrades).Int(); ++i)
          out += " " + Text(f, f.Of(old, var_active_upg)[i].Get());
        return out;
      };
      facts.Add("car 0 at creation", Text(f, f.Of(old, var_active_upgrades).Get()));
      facts.Add("car 1", selection(1));
      facts.Add("car 2", selection(2));
      auto reqs = [&](int id) {
        const CValue r = f.Call(qxl_Script_scr_upgrade_get_reqs, {CValue(id)});
        std::string out = std::to_string(r.Length()) + ":";
        for (int i = 0; i < r.Length(); ++i) out += "[" + Text(f, r[i]) + "]";
        return out;
      };
      facts.Add("reqs", reqs(0) + " " + reqs(1) + " " + reqs(2));
      facts.Add("amount", Text(f, f.Call(qxl_Script_scr_upgrade_get_amount, {CValue(0)})));
      f.Call(qxl_Script_scr_upgrade_unlock, {CValue(1)});
      f.Call(qxl_Script_scr_upgrade_unlock, {CValue(1)});
      facts.Add("unlocked", Text(f, f.Of(stats, var_upgrades).Get()) + " " +
                                Text(f, f.Of(stats, var_upgrade)[0].Get()) + " " +
                                Text(f, f.Of(stats, var_upgrade)[1].Get()) + " " +
                                std::to_string(garage_world::Calls(w, "scr_skill_gain").size()));
      // The old garage over car 1's two upgrades.
      f.Call(qxl_Script_scr_upgrades_set_for_car, {CValue(1)});
      garage = Make(f, "obj_garage_ui_old");
      std::string costs;
      for (int t = 0; t < 4; ++t) costs += Text(f, f.Of(garage, var_upg_cost)[t].Get()) + " ";
      facts.Add("tier prices", costs);
      f.Of(garage, var_mode) = CValue("upgrade");
      // Over icon 1 (tier 5, position 1: at 60 + 64 + 5 * 48, 20 + 10 + 32).
      Global(var_MX) = CValue(60 + 64 + 5 * 48 + 4);
      Global(var_MY) = CValue(20 + 10 + 32 + 4);
      w.calls.clear();
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) {
      const auto tips = garage_world::Calls(w, "scr_tooltip_show");
      facts.Add("tooltip", tips.empty() ? "none" : tips.back());
      // A click on icon 0 (tier 0, no requirement, $40 of the $50 held) asks first.
      hover(f, 0);
      click = true;
    }
    if (n == 3) {
      const auto prompts = garage_world::Calls(w, "scr_create_prompt");
      facts.Add("question", prompts.empty() ? "none" : prompts.back());
      facts.Add("asking", Text(f, f.Of(garage, var_upgrade_mode).Get()) + " " +
                              std::to_string(garage_world::Calls(w, "scr_stat_change").size()));
      click = false;
      f.Of(f.Of(garage, var_upgrade_buy_prompt).Get(), var_choice) = CValue("yes");
    }
    if (n == 4) {
      facts.Add("bought", Text(f, f.Of(garage, var_upgrade_mode).Get()) + " " +
                              Text(f, f.Of(garage, var_upg_unlocked)[0].Get()) + " " +
                              Text(f, f.Of(garage, var_upgrade_buy_prompt).Get()));
    }
    if (n == 5) {
      // The box still answers "yes" until it goes: the upgrade was paid once.
      const auto paid = garage_world::Calls(w, "scr_stat_change");
      facts.Add("paid", std::to_string(paid.size()) + " " + (paid.empty() ? "" : paid.back()));
      f.Of(garage, var_upgrade_mode) = CValue("inventory");
      f.Of(Make(f, "obj_garage_inventory"), var_moving_seats) = CValue(true);
    }
    if (n == 6) {
      facts.Add("moving seats", Text(f, f.Of(garage, var_upgrade_mode).Get()));
      f.Of(Game_ObjectIndex(f, "obj_inventory"), var_moving_seats) = CValue(false);
    }
    if (n == 7) {
      facts.Add("seats moved", Text(f, f.Of(garage, var_upgrade_mode).Get()));
      // Car 0's tree holds the dashcam, which asks for the tailwind and itself
      // (its third, empty requirement draws nothing); the dashcam is held.
      f.Call(fn_instance_destroy, {garage});
      f.Call(qxl_Script_scr_upgrades_set_for_car, {CValue(0)});
      garage = Make(f, "obj_garage_ui_old");
      f.Of(garage, var_mode) = CValue("upgrade");
      // The requirement ids come from the current table's lookup, which this
      // world does not hold: they are set as it would answer them.
      f.Of(garage, var_upg_req)[0][0] = CValue(0);
      f.Of(garage, var_upg_req)[0][2] = CValue(1);
      // The tailwind is fitted: its connector is drawn again, bright.
      const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
      f.Of(stats, var_upg_slots) = CValue(1);
      f.Of(stats, var_upg_id)[0] = CValue(0);
      Global(var_MX) = CValue(0);
      Global(var_MY) = CValue(0);
      w.calls.clear();
    }
    if (n == 8) {
      std::string lines;
      for (const std::string& c : garage_world::Calls(w, "scr_draw_line")) lines += c + "\n";
      facts.Add("connectors", lines);
    }
  };
  ASSERT_EQ(GarageWorld_Run(w), "");
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {"cars", "1 0 1 2 20 "},
      {"texts",
       "+15 Energy on the Highway | \xC2\xA7"
       "amount \xC2\xA7stat \xC2\xA7road"},
      {"car 0 at creation", "1"},
      {"car 1", "2: 0 2"},
      {"car 2", "1: 3"},
      {"reqs", "1:[none] 3:[tailwind][][dashcam] 1:[]"},
      {"amount", "15"},
      {"unlocked", "2 1 1 2"},
      {"tier prices", "40 60 80 100 "},
      {"tooltip", "scr_tooltip_show(368, 66, Far Lights $100, Lights far ahead., default, 0)"},
      {"question", "scr_create_prompt(Warning, Do you want to purchase this upgrade for $40?, undefined)"},
      {"asking", "prompt 0"},
      {"bought", "normal true -4"},
      {"paid", "1 scr_stat_change(money, -40)"},
      {"moving seats", "inventory"},
      {"seats moved", "normal"},
      // Tier 0 position 0 (shifted down 16) to the dashcam at tier 1; the
      // dashcam to itself; then the fitted tailwind's again in white.
      {"connectors",
       "scr_draw_line(140, 54, 164, 54, 4210752, 1)\n"
       "scr_draw_line(164, 54, 164, 38, 4210752, 1)\n"
       "scr_draw_line(164, 38, 171, 38, 4210752, 1)\n"
       "scr_draw_line(188, 38, 212, 38, 4210752, 1)\n"
       "scr_draw_line(212, 38, 212, 38, 4210752, 1)\n"
       "scr_draw_line(212, 38, 171, 38, 4210752, 1)\n"
       "scr_draw_line(140, 54, 164, 54, 16777215, 1)\n"
       "scr_draw_line(164, 54, 164, 38, 16777215, 1)\n"
       "scr_draw_line(164, 38, 171, 38, 16777215, 1)\n"},
  };
  for (const auto& e : expected) EXPECT_EQ(facts.Of(e.key), e.value) << e.key;
}

}  // namespace upgrade_old_test
