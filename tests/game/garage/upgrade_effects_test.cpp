// Installing and removing upgrades on one world: a table of cases, each on
// fresh resources, for the maxima and their rescaling, the playlist, the
// engine bus and driving speed, the garage's jolt and tilt, the racks while
// loading, the shop flags, the cures, the quest objectives, the bobble head
// and the mechanic's talk.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/garage/garage_world.h"

namespace upgrade_effects_test {

using garage_world::Facts;
using garage_world::Make;
using garage_world::Text;

// QXL_VAR(x) supplies the var_x binding that f.Of pairs with an instance, so the test can set and
// read script fields directly.
QXL_VAR(upg_id);
QXL_VAR(upg_slots);
QXL_VAR(car_health);
QXL_VAR(car_health_max);
QXL_VAR(gas);
QXL_VAR(gas_max);
QXL_VAR(playlist_length);
QXL_VAR(playlist_track);
QXL_VAR(pc_bus_id);
QXL_VAR(audio_bus_mix_volume);
QXL_VAR(audio_bus_pc_boosted);
QXL_VAR(audio_bus_pc_standard);
QXL_VAR(music_bb_effect);
QXL_VAR(bypass);
QXL_VAR(road_t_inc_base);
QXL_VAR(road_t_inc_sport);
QXL_VAR(do_car_bump);
QXL_VAR(shop_type);
QXL_VAR(buy_multiplier);
QXL_VAR(quests);
QXL_VAR(quest_id);
QXL_VAR(quest_objectives);
QXL_VAR(quest_objective_upgrade);
QXL_VAR(extra_space_active);
QXL_VAR(car_angle);
QXL_VAR(car_bump_extra);

// The cases run one after another inside a single frame callback and store their results as text
// in facts; the comparison happens after the world has finished. They share the same instances, so
// a case may rely only on what run() resets or on what it sets up itself.
TEST(UpgradeEffects, InstallingAndRemoving) {
  GarageWorld w;
  bool mechanicActive = false;
  // Fixed ids stand in for the quest table: race is 5, mechanic_upgrades is 9, and other names
  // give -1. The quest rows built further down use the same 5, so the numbers must change
  // together.
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& f) {
    const std::string q = Game_TextOf(f.Arg(0));
    return CValue(q == "race" ? 5 : q == "mechanic_upgrades" ? 9 : -1);
  };
  // Quest 5 is held throughout, which the objectives case needs. Quest 9 is held only while
  // mechanicActive is true, and the lambda captures by reference so that a case can switch it
  // between two installs.
  w.answers["scr_quest_got"] = [&](const CScriptFrame& f) {
    return CValue(f.Arg(0) == 5.0 || (mechanicActive && f.Arg(0) == 9.0));
  };
  w.answers["scr_inventory_extra_space_get_id"] = [](const CScriptFrame& f) {
    return CValue(Game_TextOf(f.Arg(0)) == "good_rack" ? 1 : -1);
  };
  Facts facts;
  w.before = [&](const CScriptFrame& f, int) {
    const CValue stats = garage_world::MakeStats(f, 0);
    Make(f, "obj_upgrade_list");
    const CValue garage = Make(f, "obj_garage_ui");
    const CValue music = Make(f, "obj_garage_music");
    const CValue sound = Make(f, "obj_garage_sound");
    const CValue road = Make(f, "obj_garage_road");
    // Two shops of the same object differ only in shop_type, so a flag that touched the wrong one
    // would show up in the flags case.
    const CValue shopGarage = Make(f, "obj_shop"), shopGas = Make(f, "obj_shop");
    f.Of(shopGarage, var_shop_type) = CValue("garage");
    f.Of(shopGas, var_shop_type) = CValue("gas_station");
    const CValue calendar = Make(f, "obj_garage_calendar");
    // The calendar is indexed by its own row (row 0 holds quest 5 with 2 objectives), whereas the
    // quest list is indexed by quest id and then by objective. Mixing up the two indexes would
    // miss the upgrade names set under [5].
    f.Of(calendar, var_quests) = CValue(1);
    f.Of(calendar, var_quest_id)[0] = CValue(5);
    f.Of(calendar, var_quest_objectives)[0] = CValue(2);
    const CValue quests = Make(f, "obj_garage_quest_list");
    f.Of(quests, var_quest_objective_upgrade)[5][0] = CValue("winch");
    f.Of(quests, var_quest_objective_upgrade)[5][1] = CValue("roll_cage");
    const CValue inv = Make(f, "obj_garage_inventory");
    auto id = [&](const char* dev) { return f.Call(qxl_Script_scr_upgrade_get_id, {CValue(dev)}); };
    auto install = [&](const char* dev, int slot) { f.Call(qxl_Script_scr_upgrade_install, {id(dev), CValue(slot)}); };
    auto remove = [&](const char* dev, int slot) { f.Call(qxl_Script_scr_upgrade_uninstall, {id(dev), CValue(slot)}); };
    auto resources = [&](double h, double hm, double g, double gm) {
      f.Of(stats, var_car_health) = CValue(h);
      f.Of(stats, var_car_health_max) = CValue(hm);
      f.Of(stats, var_gas) = CValue(g);
      f.Of(stats, var_gas_max) = CValue(gm);
    };
    auto health = [&] {
      return Text(f, f.Of(stats, var_car_health).Get()) + "/" + Text(f, f.Of(stats, var_car_health_max).Get());
    };
    auto gas = [&] { return Text(f, f.Of(stats, var_gas).Get()) + "/" + Text(f, f.Of(stats, var_gas_max).Get()); };
    // Joins the logged calls of one script in call order. An empty log becomes "none", so a
    // missing call stays visible in the expected text.
    auto calls = [&](const char* name) {
      std::string out;
      for (const std::string& c : garage_world::Calls(w, name)) out += (out.empty() ? "" : " ") + c;
      return out.empty() ? std::string("none") : out;
    };
    // Resets the shared state, then runs the body at once and records its text. The slots are
    // overwritten with -1 without uninstalling, so effects on the music, road, sound or shops are
    // not undone here. upg_slots is not reset either: a case that changes it has to put it back.
    auto run = [&](const char* name, const std::function<std::string()>& body) {
      resources(50, 100, 10, 20);
      // Twelve entries, one more than the usual 11 slots, because the jolt case also fits
      // something at position 11.
      for (int i = 0; i < 12; ++i) f.Of(stats, var_upg_id)[i] = CValue(-1);
      f.Of(garage, var_car_angle) = CValue(0);
      f.Of(garage, var_car_bump_extra) = CValue(0);
      Global(var_IS_LOADING) = CValue(false);
      mechanicActive = false;
      w.calls.clear();
      facts.Add(name, body());
    };
    run("sport brakes", [&] {
      // The maximum goes from 20 to 28 and the current value keeps its share: 10 / 20 * 28 = 14.
      // Removal reverses it, 14 / 28 * 20 = 10, and the slot goes from upgrade id 1 back to -1.
      resources(10, 20, 5, 20);
      install("sport_brakes", 5);
      std::string out = health() + " slot " + Text(f, f.Of(stats, var_upg_id)[5].Get());
      remove("sport_brakes", 5);
      return out + " then " + health() + " slot " + Text(f, f.Of(stats, var_upg_id)[5].Get());
    });
    run("skirts", [&] {
      std::string out;
      // Gas maximum 20 becomes 22 and the level is rounded to a whole number: 5 gives 5.5, stored
      // as 6, and 9 gives 9.9, stored as 10. Health moves from 50/100 to 51/102 both times.
      for (double start : {5.0, 9.0}) {
        resources(50, 100, start, 20);
        install("skirts", 3);
        out += gas() + " " + health() + " ";
      }
      // Starts from the raised maxima: 11 / 22 * 20 = 10, and 7 / 22 * 20 = 6.36, stored as 6. The
      // second removal finds slot 3 already empty and still rescales, so the effect follows the id
      // passed in and not the slot's content.
      for (double start : {11.0, 7.0}) {
        resources(50, 102, start, 22);
        remove("skirts", 3);
        out += gas() + " ";
      }
      return out;
    });
    run("plain rounds", [&] {
      // This upgrade leaves both maxima alone, yet the levels are still rounded, and halves go to
      // the even number: 12.5 becomes 12 and 2.5 becomes 2.
      resources(12.5, 25, 2.5, 5);
      install("plain_trim", 7);
      return health() + " " + gas();
    });
    run("speakers", [&] {
      f.Of(music, var_playlist_length) = CValue(10);
      // Entries 10 and 11 are filled beyond the length of 10 on purpose. Installing raises the
      // length to 12 and must overwrite them with -1; otherwise 110 and 111 would turn up as
      // tracks.
      for (int i = 0; i < 12; ++i) f.Of(music, var_playlist_track)[i] = CValue(100 + i);
      install("speakers", 2);
      std::string out = Text(f, f.Of(music, var_playlist_length).Get()) + " " +
                        Text(f, f.Of(music, var_playlist_track)[9].Get()) + " " +
                        Text(f, f.Of(music, var_playlist_track)[10].Get()) + " " +
                        Text(f, f.Of(music, var_playlist_track)[11].Get());
      remove("speakers", 2);
      return out + " then " + Text(f, f.Of(music, var_playlist_length).Get()) + " " +
             Text(f, f.Of(music, var_playlist_track)[10].Get());
    });
    run("sport intake", [&] {
      f.Of(road, var_road_t_inc_base) = CValue(1);
      f.Of(road, var_road_t_inc_sport) = CValue(0.4);
      f.Of(sound, var_pc_bus_id) = CValue(2);
      // All four buses start at 2, a value different from both the boosted 3 and the standard 1.5.
      // Only bus 2, named by pc_bus_id, may change; bus 1 is read to show that it keeps its 2.
      // Removal sets the standard 1.5 and does not bring back the earlier 2.
      for (int i = 0; i < 4; ++i) f.Of(sound, var_audio_bus_mix_volume)[i] = CValue(2);
      f.Of(sound, var_audio_bus_pc_boosted) = CValue(3);
      f.Of(sound, var_audio_bus_pc_standard) = CValue(1.5);
      install("sport_intake", 0);
      std::string out = Text(f, f.Of(road, var_road_t_inc_base).Get()) + " " +
                        Text(f, f.Of(sound, var_audio_bus_mix_volume)[2].Get()) + " " +
                        Text(f, f.Of(sound, var_audio_bus_mix_volume)[1].Get());
      remove("sport_intake", 0);
      // Back to the earlier value within the game's tolerance.
      const double back = f.Of(road, var_road_t_inc_base).Get().Real();
      return out + " then " + (std::fabs(back - 1) < 0.00001 ? "1" : Text(f, CValue(back))) + " " +
             Text(f, f.Of(sound, var_audio_bus_mix_volume)[2].Get());
    });
    run("jolt and tilt", [&] {
      std::string out;
      // The tilt depends on the position: 3 and 0 give -2, 4 and 2 give 2, 1 and 11 give 0. Both
      // fields are cleared on each pass because the jolt adds up, -2 per install.
      for (int slot : {3, 4, 1, 0, 2, 11}) {
        f.Of(garage, var_car_angle) = CValue(0);
        f.Of(garage, var_car_bump_extra) = CValue(0);
        // Position 11 is accepted only when there are 12 slots; with 11 the install would be
        // refused.
        f.Of(stats, var_upg_slots) = CValue(12);
        install("plain_trim", slot);
        out += Text(f, f.Of(garage, var_car_angle).Get()) + "," + Text(f, f.Of(garage, var_car_bump_extra).Get()) + " ";
      }
      // Only the angle is cleared here. Removal leaves it at 0 but adds another -2 to the jolt
      // left by the last install, hence -4.
      f.Of(garage, var_car_angle) = CValue(0);
      remove("plain_trim", 3);
      f.Of(stats, var_upg_slots) = CValue(11);
      return out + "remove " + Text(f, f.Of(garage, var_car_angle).Get()) + "," +
             Text(f, f.Of(garage, var_car_bump_extra).Get());
    });
    run("rack", [&] {
      f.Of(inv, var_extra_space_active)[1] = CValue(false);
      // While loading, the install must leave the extra space alone: the flag stays false and no
      // enable call is logged. The same install after loading sets the flag and logs exactly one
      // call.
      Global(var_IS_LOADING) = CValue(true);
      install("good_rack", 1);
      std::string out = Text(f, f.Of(inv, var_extra_space_active)[1].Get()) + " " +
                        calls("scr_inventory_extra_space_enable_space");
      Global(var_IS_LOADING) = CValue(false);
      install("good_rack", 1);
      out += " / " + Text(f, f.Of(inv, var_extra_space_active)[1].Get()) + " " +
             std::to_string(garage_world::Calls(w, "scr_inventory_extra_space_enable_space").size());
      remove("good_rack", 1);
      return out + " / " + Text(f, f.Of(inv, var_extra_space_active)[1].Get());
    });
    run("flags", [&] {
      f.Of(shopGarage, var_buy_multiplier) = CValue(1);
      f.Of(shopGas, var_buy_multiplier) = CValue(1);
      install("flag_garage", 8);
      std::string out = Text(f, f.Of(shopGarage, var_buy_multiplier).Get()) + " " +
                        Text(f, f.Of(shopGas, var_buy_multiplier).Get());
      // Starting from 1.25 shows that the discount is a factor: 1.25 * 0.8 = 1, where subtracting
      // 0.2 would give 1.05. Removal divides it out again and returns to 1.25.
      f.Of(shopGas, var_buy_multiplier) = CValue(1.25);
      install("flag_gas", 9);
      out += " " + Text(f, f.Of(shopGas, var_buy_multiplier).Get());
      remove("flag_gas", 9);
      return out + " " + Text(f, f.Of(shopGas, var_buy_multiplier).Get());
    });
    run("cures", [&] {
      install("ac", 2);
      std::string out = calls("scr_ailment_cure");
      // Clearing the log separates the removal from the install, so "none" proves that removing
      // cures nothing. The last part then covers the radiator and heater installs together, one
      // hot and one cold cure between them.
      w.calls.clear();
      remove("ac", 2);
      out += " | " + calls("scr_ailment_cure");
      install("radiator", 0);
      install("heater", 2);
      return out + " | " + calls("scr_ailment_cure");
    });
    run("objectives", [&] {
      // The roll cage completes both objectives of quest 5: number 1, which names it, and number
      // 0, which names the winch. Removing it takes both back.
      install("roll_cage", 2);
      std::string out = calls("scr_quest_objective_complete");
      remove("roll_cage", 2);
      return out + " | " + calls("scr_quest_objective_uncomplete");
    });
    run("bobble head", [&] {
      install("dog_head", 6);
      std::string out = std::to_string(garage_world::Calls(w, "scr_dashboard_bobble_head_change_sprite").size());
      // The same upgrade at position 8 must not touch the dashboard, so the count stays at 1
      // through this install and removal. Only position 6 changes the head: its sprite when
      // fitted, -1 when removed.
      install("dog_head", 8);
      remove("dog_head", 8);
      out += " " + std::to_string(garage_world::Calls(w, "scr_dashboard_bobble_head_change_sprite").size());
      remove("dog_head", 6);
      return out + " " + calls("scr_dashboard_bobble_head_change_sprite");
    });
    run("mechanic talk", [&] {
      install("plain_trim", 7);
      // The first install enables the talk once. The next two each have one reason not to: the
      // mechanic's quest is held, then the game is loading. The full log still shows a single
      // call, so each condition blocks on its own.
      const size_t free = garage_world::Calls(w, "scr_hh_enable_talk").size();
      mechanicActive = true;
      install("plain_trim", 7);
      mechanicActive = false;
      Global(var_IS_LOADING) = CValue(true);
      install("plain_trim", 7);
      return std::to_string(free) + " " + calls("scr_hh_enable_talk") + " " +
             std::to_string(garage_world::Calls(w, "scr_sound_upgrade_install").size());
    });
  };
  // An error text from the world stops the test here, before facts that may never have been
  // recorded are compared.
  ASSERT_EQ(GarageWorld_Run(w), "");
  const struct {
    const char* name;
    const char* expected;
  } expected[] = {
      {"sport brakes", "14/28 slot 1 then 10/20 slot -1"},
      {"skirts", "6/22 51/102 10/22 51/102 10/20 6/20 "},
      {"plain rounds", "12/25 2/5"},
      {"speakers", "12 109 -1 -1 then 10 -1"},
      {"sport intake", "1.4 3 2 then 1 1.5"},
      {"jolt and tilt", "-2,-2 2,-2 0,-2 -2,-2 2,-2 0,-2 remove 0,-4"},
      {"rack", "false none / true 1 / false"},
      {"flags", "0.8 1 1 1.25"},
      {"cures", "scr_ailment_cure(hot) scr_ailment_cure(cold) | none | scr_ailment_cure(hot) scr_ailment_cure(cold)"},
      {"objectives",
       "scr_quest_objective_complete(5, 0) scr_quest_objective_complete(5, 1) | "
       "scr_quest_objective_uncomplete(5, 0) scr_quest_objective_uncomplete(5, 1)"},
      {"bobble head", "1 1 scr_dashboard_bobble_head_change_sprite(spr_test_paint) "
                      "scr_dashboard_bobble_head_change_sprite(-1)"},
      {"mechanic talk", "1 scr_hh_enable_talk(hh_mechanic_talk1) 0"},
  };
  for (const auto& e : expected) EXPECT_EQ(facts.Of(e.name), e.expected) << e.name;
}

}  // namespace upgrade_effects_test
