// Experience with its seat and ailment multipliers, levels and the cap,
// perks unlocked in seats, the level-up window's marks, the hand-out
// delayer and the summary's experience line, in the hitchhiker world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace experience_test {

using hh_world::Object;
using hh_world::Slot;
using hh_world::Social;
using hh_world::Text;

TEST(HhExperienceScenario, GainsLevelsPerksAndTheWindow) {
  HhWorld world;
  bool social = false, dirty = false;
  world.answers["scr_ailment_got"] = [&](const CScriptFrame& f) {
    return CValue(Game_TextOf(f.Arg(0)) == "social" ? social : Game_TextOf(f.Arg(0)) == "dirty" && dirty);
  };
  world.answers["scr_passive_skill_get_id"] = [](const CScriptFrame&) { return CValue(11); };
  world.answers["scr_skill_get_id"] = [](const CScriptFrame&) { return CValue(5); };
  std::vector<std::string> gains, levels, perks, window;
  std::vector<std::string> hooks, passives, texts;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    auto gain = [&f](int slot, double amount) { f.Call(qxl_Script_scr_hh_gain_exp, {CValue(slot), CValue(amount)}); };
    // Multipliers: front seat +0.25, "social" +0.25, "dirty" -0.25.
    struct Mult {
      int slot;
      bool social, dirty;
    };
    for (const Mult& m :
         std::vector<Mult>{{1, false, false}, {0, false, false}, {0, true, false}, {1, false, true}, {1, true, true}}) {
      hh_world::EmptyCar(f);
      hh_world::Sit(f, m.slot, 8);
      social = m.social;
      dirty = m.dirty;
      gain(m.slot, 20);
      gains.push_back(Text(f, f.Of(Social(f), hkv_slot_exp)[m.slot]));
    }
    social = dirty = false;
    // Levels, in a back seat, for the kid (four perks).
    struct Level {
      int level;
      double exp;
      int perks;
      std::vector<double> amounts;
    };
    world.calls.clear();
    for (const Level& c : std::vector<Level>{
             {1, 140, 2, {20}}, {1, 0, 0, {400}}, {1, 0, 0, {400, 1}}, {2, 190, 4, {20}}, {3, 250, 4, {50}}}) {
      hh_world::EmptyCar(f);
      hh_world::Sit(f, 1, 0, c.level, c.exp, c.perks);
      for (double a : c.amounts) gain(1, a);
      levels.push_back(Slot(f, 1));
      hooks.push_back(std::to_string(HhWorld_Calls(world, "scr_trigger_hh_level_up").size()));
    }
    hooks.push_back(HhWorld_Calls(world, "scr_trigger_hh_level_up")[0]);
    gain(2, 20);  // an empty seat
    levels.push_back(Text(f, f.Call(qxl_Script_scr_hh_get_max_exp, {CValue(0)})) + "," +
                     Text(f, f.Call(qxl_Script_scr_hh_get_max_exp, {CValue(3)})) +
                     " level=" + Text(f, f.Call(qxl_Script_scr_hh_get_level, {CValue(0)})) +
                     " exp=" + Text(f, f.Call(qxl_Script_scr_hh_get_exp, {CValue(0)})) +
                     " unseated=" + Text(f, f.Call(qxl_Script_scr_hh_get_level, {CValue(4)})));
    // Perks: the same index twice appends twice and applies its passive skill each time.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 2, 0);
    world.calls.clear();
    for (int k = 0; k < 2; ++k) f.Call(qxl_Script_scr_hh_add_perk, {CValue(0), CValue(2), CValue(0)});
    passives = HhWorld_Calls(world, "scr_passive_skill_gain");
    f.Call(qxl_Script_scr_hh_add_perk, {CValue(0), CValue(2), CValue(1)});  // a skill
    perks.push_back(Slot(f, 2) + " got=" + Text(f, f.Call(qxl_Script_scr_hh_got_perk, {"pee_breaks"})) +
                    " skill=" + std::to_string(HhWorld_Calls(world, "scr_skill_gain").size()));
    f.Of(Social(f), hkv_slot_hh)[2] = CValue(-1);  // emptied: its stale perks no longer count
    perks.push_back("emptied got=" + Text(f, f.Call(qxl_Script_scr_hh_got_perk, {"pee_breaks"})));
    // A type neither skill nor passive is recorded and grants nothing.
    hh_world::Sit(f, 3, 4);
    world.calls.clear();
    f.Call(qxl_Script_scr_hh_add_perk, {CValue(4), CValue(3), CValue(4)});
    perks.push_back(Slot(f, 3) + " grants=" + std::to_string(world.calls.size() - 1));
    // The level-up window of the bride (five perks) with perks 0 and 1 unlocked, and of a rider with none.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 0, 4, 1, 0, 2);
    const CValue w = f.Call(qxl_Script_scr_hh_create_level_up_window, {CValue(4), CValue(0), CValue(-4)});
    std::string marks;
    const int n = CValue(f.Of(w, hkv_perks)).Int();
    for (int i = 0; i < n; ++i) marks += Text(f, f.Of(w, hkv_perk_got)[i]) + ",";
    window.push_back(std::to_string(n) + " " + Text(f, f.Of(w, hkv_perk_name)[4]) + " " + marks +
                     " slot=" + Text(f, f.Of(w, hkv_social_slot)) + " hh=" + Text(f, f.Of(w, hkv_hh)));
    const CValue none = f.Call(qxl_Script_scr_hh_create_level_up_window, {CValue(8), CValue(1), CValue(-4)});
    window.push_back(Text(f, f.Of(none, hkv_perks)));
    f.Call(qxl_Script_scr_create_hh_exp_delay, {CValue(60), CValue(20)});
    const CValue d = hh_world::First(f, "obj_hh_exp_delayer");
    window.push_back(Text(f, f.Of(d, hkv_delay_time)) + "," + Text(f, f.Of(d, hkv_experience)));
    // The summary's line: level 1 with 100 and 60 counted shows level 2; an empty seat draws nothing.
    hh_world::Sit(f, 1, 0, 1, 100);
    world.calls.clear();
    f.Call(qxl_Script_scr_draw_hh_exp_gain, {CValue(10.4), CValue(20), CValue(1), CValue(60)});
    f.Call(qxl_Script_scr_draw_hh_exp_gain, {CValue(10), CValue(20), CValue(3), CValue(60)});
    texts = HhWorld_Calls(world, "scr_draw_text_outline");
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  EXPECT_EQ(gains, (std::vector<std::string>{"20", "25", "30", "15", "20"}));
  const std::vector<std::string> wantLevels = {
      "0/kid/2/10/[0,1,2,3]/false/hh",   // 140 + 20 passes 150
      "0/kid/2/250/[0,1]/false/hh",      // one level per gain; 250 stays
      "0/kid/3/250/[0,1,2,3]/false/hh",  // the next gain, however small, levels again
      "0/kid/3/250/[0,1,2,3]/false/hh",  // 190 + 20 at level 2: the cap
      "0/kid/3/250/[0,1,2,3]/false/hh",  // at the top nothing changes
      "100,250 level=3 exp=250 unseated=-1",
  };
  EXPECT_EQ(levels, wantLevels);
  EXPECT_EQ(hooks, (std::vector<std::string>{"1", "2", "4", "5", "5", "scr_trigger_hh_level_up(0, 2)"}));
  // Level 2 -> 3 with four perks held: both unlocks past the list's end.
  EXPECT_EQ(HhWorld_Count(world.console, "didn't add perk"), 2) << world.console;
  EXPECT_EQ(HhWorld_Count(world.console, "No exp given to hh, since slot 2is empty."), 1);
  EXPECT_EQ(passives, (std::vector<std::string>{"scr_passive_skill_gain(11)", "scr_passive_skill_gain(11)"}));
  EXPECT_EQ(perks, (std::vector<std::string>{"0/kid/1/0/[0,0,1]/false/hh got=true skill=1", "emptied got=false",
                                             "4/bride/1/0/[4]/false/hh grants=0"}));
  EXPECT_EQ(window,
            (std::vector<std::string>{"5 bride_e name true,true,false,false,false, slot=0 hh=4", "0", "60,20"}));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "scr_draw_text_outline(54, 20, kid rider, 16777215, 0)");
  EXPECT_EQ(texts[1], "scr_draw_text_outline(54, 60, lv: 2, 16777215, 0)");
}

// The bar of the summary's line: 48 long, filled by experience over need.
TEST(HhExperienceLine, PreviewsOneLevelAndFillsTheBar) {
  struct Case {
    double level, exp, amount, wantLevel, wantFill;
  };
  const Case cases[] = {
      {1, 100, 0, 1, 32},       // 100 of 150
      {1, 100, 60, 2, 2.4},     // 10 of 200
      {2, 190, 20, 3, 48},      // the top: full
      {3, 250, 75, 3, 48},      // stays full
      {1, 0, 400, 2, 60},       // 250 of 200: longer than the frame
      {0, 99.999995, 0, 1, 0},  // within the tolerance counts as reached
  };
  for (const Case& c : cases) {
    const hh_kit::ExpPreview p = hh_kit::PreviewGain(c.level, c.exp, c.amount, 100, 50, 3);
    EXPECT_EQ(p.level, c.wantLevel) << c.level << "/" << c.exp << "+" << c.amount;
    EXPECT_NEAR(48 * p.exp / p.need, c.wantFill, 1e-4) << c.level << "/" << c.exp << "+" << c.amount;
  }
}

}  // namespace experience_test
