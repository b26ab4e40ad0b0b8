// The perks that act by themselves: the gambler's loan and pay-back, the
// messy rider's trash, the shared cigarettes and the street musician's pay,
// in the hitchhiker world. Draws come from the engine's generator, so each
// case seeds it and reads the same draws beforehand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace perk_effects_test {

using hh_world::Object;
using hh_world::Social;
using hh_world::Text;

// The seed helper in the test calls this builtin as fn_random_set_seed.
QXL_BUILTIN(random_set_seed);

// Rider ids as Sit takes them: the convict is seated for the loan, the songwriter for the trash
// and the music, the punk for the cigarettes.
constexpr int kPunk = 1, kConvict = 3, kSongwriter = 7;

// The amount of a "scr_stat_change(money, <amount>, false, <source>)" call.
double Amount(const std::string& call) { return std::strtod(call.c_str() + call.find(", ") + 2, nullptr); }

// Everything happens in step 1: the scripts are called directly, one perk after another, and their
// logged calls are turned into text that is compared after the run. The car is emptied between
// perks so that an earlier rider can't act in a later part.
TEST(HhPerkEffectsScenario, GamblerTrashCigarettesAndStreetMusic) {
  HhWorld world;
  // The answers capture these by reference, so assigning one changes what the next script call is
  // told.
  double money = 0;
  bool chance = false, fits = false;
  std::string trash;
  world.answers["scr_stat_check"] = [&](const CScriptFrame&) { return CValue(money); };
  world.answers["scr_percent_chance"] = [&](const CScriptFrame&) { return CValue(chance); };
  // The pool's pick is fixed; which item it counts as is decided by trash, through the dev name
  // answer.
  world.answers["scr_item_get_from_pool"] = [](const CScriptFrame&) { return CValue(21); };
  world.answers["scr_item_get_dev_name"] = [&](const CScriptFrame&) { return CValue(trash.c_str()); };
  world.answers["scr_inventory_check_empty"] = [&](const CScriptFrame&) { return CValue(fits); };
  // Whatever item name is asked for has id 9, which makes the entries holding 9 the cigarettes
  // further down.
  world.answers["scr_item_get_id"] = [](const CScriptFrame&) { return CValue(9); };
  world.answers["scr_passive_skill_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  std::vector<std::string> gambler, messy, share, music;
  std::vector<double> city, forest;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    const CValue ui = Social(f), inv = Object(f, "obj_inventory");
    auto seed = [&f](int s) { f.Call(fn_random_set_seed, {CValue(s)}); };
    // The gambler with 25 money and a draw of 40 takes 25; with 100 and a draw of 10 he takes 10.
    hh_world::Sit(f, 0, kConvict, 1, 0, 1);
    // The loan is the smaller of the money held and the draw. The third pair shows that with no
    // money a change of 0 is still logged.
    for (const auto& [have, draw] : std::vector<std::pair<double, int>>{{25, 40}, {100, 10}, {0, 40}}) {
      int s = 0;
      // Looks for a seed whose first draw gives the wanted number. irandom(50) yields 0 to 50, so
      // draw has to lie within 10 to 60 or the search never ends; 40 needs a first draw of 30.
      for (;; ++s) {
        seed(s);
        if (f.Call(fn_irandom, {CValue(50)}).Int() + 10 == draw) break;
      }
      money = have;
      // The search used up the draw, so the generator is set back for the script to get the same
      // one.
      seed(s);
      world.calls.clear();
      f.Call(qxl_Script_scr_hh_trigger_gambler_start);
      gambler.push_back(Text(f, f.Of(ui, hkv_gambler_money_lent)) + " " + HhWorld_Calls(world, "scr_stat_change")[0]);
    }
    // Paying back (the logged amount has two decimals): the lent sum times the first draw plus 0.1, or, at the
    // one-in-ten chance, the second plus 0.5.
    f.Of(ui, hkv_gambler_money_lent) = CValue(25);
    for (bool lucky : {false, true}) {
      chance = lucky;
      seed(9);
      // Both numbers are read in this order whichever one applies, as the second depends on the
      // first having been drawn. For 25 lent, the usual pay-back lies between 2.5 and 40, the
      // lucky one between 12.5 and 52.5.
      const double first = f.Call(fn_random, {CValue(1.5)}).Real() + 0.1;
      const double second = f.Call(fn_random, {CValue(1.6)}).Real() + 0.5;
      seed(9);
      world.calls.clear();
      f.Call(qxl_Script_scr_hh_trigger_gambler_end);
      const double paid = Amount(HhWorld_Calls(world, "scr_stat_change").at(0));
      // Rounding to two decimals moves the amount by up to 0.005, so the tolerance is set just
      // above that.
      gambler.push_back(std::abs(paid - 25 * (lucky ? second : first)) < 0.006 ? "paid"
                                                                               : "wrong " + std::to_string(paid));
    }
    // The lucky round left this true.
    chance = false;
    // Messy: no place after 32 tests drops the item; cigarettes and toilet paper arrive with one charge.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 2, kSongwriter, 1, 0, 2);
    // Gives the trash a grid of 10 by 6 in which to look for a place.
    f.Of(inv, hkv_w) = CValue(10);
    f.Of(inv, hkv_h) = CValue(6);
    trash = "banana_peel";
    world.calls.clear();
    f.Call(qxl_Script_scr_hh_perk_do_messy);
    // fits is still false here, so all the tests fail and nothing may be added.
    messy.push_back(std::to_string(HhWorld_Calls(world, "scr_inventory_check_empty").size()) +
                    " added=" + std::to_string(HhWorld_Calls(world, "scr_inventory_add_item").size()));
    fits = true;
    // The last name is the contrast: an ordinary item arrives with -1 charges, where the four
    // before it get 1.
    for (const char* name : {"cigarettes", "cigarettes_2", "cigarettes_3", "toilet_paper", "banana_peel"}) {
      trash = name;
      world.calls.clear();
      f.Call(qxl_Script_scr_hh_perk_do_messy);
      const std::string add = HhWorld_Calls(world, "scr_inventory_add_item").at(0);
      // Keeps the text after the last comma, closing bracket included, which is why the expected
      // values read "1)" and "-1)".
      messy.push_back(std::string(name) + " " + add.substr(add.rfind(", ") + 2));
    }
    // The cigarette share: the lowest cigarettes entry loses a charge; at one charge the entry empties.
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 0, kPunk, 1, 0, 1);
    // Entry 0 is some other item. Entries 1 and 2 are cigarettes, the first of them on its last
    // charge, so two rounds cover both emptying an entry and lowering a charge.
    const int items[] = {4, 9, 9}, charges[] = {2, 1, 3};
    f.Of(inv, hkv_items) = CValue(3);
    for (int i = 0; i < 3; ++i) {
      f.Of(inv, hkv_item)[i] = CValue(items[i]);
      f.Of(inv, hkv_item_charges)[i] = CValue(charges[i]);
      f.Of(inv, hkv_item_in_trunk)[i] = CValue(true);
    }
    // Writes the three entries as item:charges:in_trunk, so a change to the wrong entry shows up
    // too.
    auto entries = [&]() {
      std::string out;
      for (int i = 0; i < 3; ++i) {
        out += Text(f, f.Of(inv, hkv_item)[i]) + ":" + Text(f, f.Of(inv, hkv_item_charges)[i]) + ":" +
               Text(f, f.Of(inv, hkv_item_in_trunk)[i]) + " ";
      }
      return out;
    };
    chance = true;
    // Round one turns entry 1 from 9:1:true into -1:0:false without moving the others up. Round
    // two must step over that gap and take entry 2 from 3 to 2.
    for (int k = 0; k < 2; ++k) {
      world.calls.clear();
      f.Call(qxl_Script_scr_hh_trigger_cigarette_share);
      // The two counts stand side by side: "11" is one call that updates the space taken and one
      // flash of the perk.
      share.push_back(entries() + std::to_string(HhWorld_Calls(world, "scr_inventory_items_take_space").size()) +
                      std::to_string(HhWorld_Calls(world, "scr_create_passive_effect_flash_passive_skill").size()));
    }
    chance = false;
    world.calls.clear();
    f.Call(qxl_Script_scr_hh_trigger_cigarette_share);
    // Counts all calls here: a single one may be logged, and the entries must stay as round two
    // left them.
    share.push_back("no chance " + entries() + std::to_string(world.calls.size()));
    chance = true;
    // Entry 2 still holds cigarettes but now lies beyond the item count, so it must not be found.
    f.Of(inv, hkv_items) = CValue(1);
    world.calls.clear();
    f.Call(qxl_Script_scr_hh_trigger_cigarette_share);
    share.push_back("none " +
                    std::to_string(HhWorld_Calls(world, "scr_create_passive_effect_flash_passive_skill").size()));
    // The street musician: a city pays five times 10-20, a forest once 1-2 (the arrival hook's values).
    hh_world::EmptyCar(f);
    hh_world::Sit(f, 1, kSongwriter, 1, 0, 1);
    for (const auto& [top, most, into] :
         std::vector<std::tuple<int, int, std::vector<double>*>>{{20, 5, &city}, {2, 1, &forest}}) {
      // The counter of pay-outs starts from zero for each place, otherwise the city's five would
      // use up the forest's limit.
      f.Of(ui, hkv_street_musician_triggers) = CValue(0);
      f.Of(ui, hkv_street_musician_max_cash) = CValue(top);
      f.Of(ui, hkv_street_musician_max_triggers) = CValue(most);
      world.calls.clear();
      // Six calls are more than either limit allows, so the pay-outs must stop by themselves at 5
      // and at 1.
      for (int k = 0; k < 6; ++k) f.Call(qxl_Script_scr_hh_trigger_street_musician);
      for (const std::string& c : HhWorld_Calls(world, "scr_stat_change")) into->push_back(Amount(c));
      // The first 22 characters are "scr_stat_change(money,", which leaves out the random amount.
      music.push_back(HhWorld_Calls(world, "scr_stat_change").at(0).substr(0, 22) + " flashes=" +
                      std::to_string(HhWorld_Calls(world, "scr_create_passive_effect_flash_passive_skill").size()));
    }
    // Without the perk aboard nothing acts.
    hh_world::EmptyCar(f);
    // "alone 0" demands that the three scripts log nothing at all, not even a question to another
    // script.
    world.calls.clear();
    f.Call(qxl_Script_scr_hh_trigger_street_musician);
    f.Call(qxl_Script_scr_hh_trigger_gambler_start);
    f.Call(qxl_Script_scr_hh_perk_do_messy);
    music.push_back("alone " + std::to_string(world.calls.size()));
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  EXPECT_EQ(gambler, (std::vector<std::string>{"25 scr_stat_change(money, -25, false, [Gambler])",
                                               "10 scr_stat_change(money, -10, false, [Gambler])",
                                               "0 scr_stat_change(money, 0, false, [Gambler])", "paid", "paid"}));
  EXPECT_EQ(messy, (std::vector<std::string>{"32 added=0", "cigarettes 1)", "cigarettes_2 1)", "cigarettes_3 1)",
                                             "toilet_paper 1)", "banana_peel -1)"}));
  // The 32 failed tests give one message together, and the later picks that do fit add none.
  EXPECT_EQ(HhWorld_Count(world.console, "no space found when adding item: banana_peel"), 1);
  EXPECT_EQ(share, (std::vector<std::string>{"4:2:true -1:0:false 9:3:true 11", "4:2:true -1:0:false 9:2:true 11",
                                             "no chance 4:2:true -1:0:false 9:2:true 1", "none 0"}));
  ASSERT_EQ(city.size(), 5u);
  // Each pay-out lies between half the top value and the top: 10 to 20 for the city, 1 to 2 for
  // the forest.
  for (double c : city) EXPECT_TRUE(c >= 10 && c < 20) << c;
  ASSERT_EQ(forest.size(), 1u);
  EXPECT_TRUE(forest[0] >= 1 && forest[0] < 2) << forest[0];
  EXPECT_EQ(music, (std::vector<std::string>{"scr_stat_change(money, flashes=5", "scr_stat_change(money, flashes=1",
                                             "alone 0"}));
}

}  // namespace perk_effects_test
