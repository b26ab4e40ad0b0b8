// The settings loader, the road-sign and side-stop loaders and the special
// objects loader, each a table of cases in one run of the loaders' world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/loading/loader_world.h"

namespace loader_scene_test {

QXL_FUNCTION_NAMED(lsc_variable_global_get, "variable_global_get");
QXL_FUNCTION_NAMED(lsc_variable_global_set, "variable_global_set");
QXL_FUNCTION_NAMED(lsc_instance_number, "instance_number");
QXL_FUNCTION_NAMED(lsc_instance_find, "instance_find");
QXL_FUNCTION_NAMED(lsc_array_create, "array_create");

std::string T(const CScriptFrame& f, const CValue& v) { return LoaderWorld_Text(f, v); }
CValue Get(const CScriptFrame& f, const CValue& o, const char* name) { return LoaderWorld_Get(f, o, name); }
void Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v) { LoaderWorld_Set(f, o, name, v); }
std::vector<std::string> V(std::initializer_list<const char*> calls) { return {calls.begin(), calls.end()}; }
int Count(const CScriptFrame& f, const char* object) {
  return f.Call(lsc_instance_number, {Game_ObjectIndex(f, object)}).Int();
}
// The instance at index 0. Callers make sure first that at least one exists.
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(lsc_instance_find, {Game_ObjectIndex(f, object), CValue(0)});
}
// Runs the loader of that global name with `self` as the calling instance.
void CallAs(const CScriptFrame& f, const CValue& self, const char* loader, std::initializer_list<CValue> args = {}) {
  // The loaders called this way work on the fields of the calling instance, so LoaderWorld_Call,
  // which takes no instance, does not fit. The loader is fetched by name from the globals and run
  // inside a with block over self. At most one argument is passed on; a second would be ignored.
  const CValue method = f.Call(lsc_variable_global_get, {CValue(loader)});
  std::vector<CValue> a(args);
  QXL_WITH(w, f, self) {
    if (a.empty()) {
      w.CallMethod(method);
    } else {
      w.CallMethod(method, {a[0]});
    }
  }
}

// ---- settings -------------------------------------------------------------------------

struct SettingsCase {
  const char* name;
  std::string ini;
  const char* volumes;  // the seven buses' settings volumes
  const char* look;
  // The expected state after the load. Its opposite is set before the load, so the field also
  // decides the starting value.
  bool streamer;
  // The full-screen call first and then the borderless one, since the test joins the two logs in
  // that order.
  std::vector<std::string> window;
};

// Entry 4 follows music_volume, as music_bus_id is 4, and the last entry does not follow
// sound_volume. The third case shows the limits: a volume of 3 becomes 1, -1 becomes 0, and look
// 12 becomes 6, the last index of seven maps. An empty file gives full volumes, look 0, full
// screen on and borderless off.
const SettingsCase kSettings[] = {
    {"no file",
     "",
     "[1, 1, 1, 1, 1, 1, 1]",
     "0",
     false,
     {"window_set_fullscreen(1)", "window_enable_borderless_fullscreen(0)"}},
    {"volumes and streamer mode",
     "[audio]\nsound_volume=0.5\nmusic_volume=0.25\nmaster_volume=1\n[display]\nstreamer_mode=1\nfull_screen=0\n"
     "borderless=1\ncamera_lut_map=2\n",
     "[0.5, 0.5, 0.5, 0.5, 0.25, 0.5, 1]",
     "2",
     true,
     {"window_set_fullscreen(0)", "window_enable_borderless_fullscreen(1)"}},
    {"hand-edited values out of range",
     "[audio]\nsound_volume=3\nmusic_volume=-1\n[display]\ncamera_lut_map=12\n",
     "[1, 1, 1, 1, 0, 1, 1]",
     "6",
     false,
     {"window_set_fullscreen(1)", "window_enable_borderless_fullscreen(0)"}},
};

TEST(LoaderScene, SettingsCasesOverOneRun) {
  LoaderWorld world;
  int ran = 0;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue sound = LoaderWorld_Make(f, "obj_ldr_sound");
    const CValue drawer = LoaderWorld_Make(f, "obj_ldr_drawer");
    // Must equal the length of the volume array made for each case below.
    Set(f, sound, "audio_buses", CValue(7));
    Set(f, sound, "music_bus_id", CValue(4));
    Set(f, drawer, "lut_maps", CValue(7));
    for (const SettingsCase& c : kSettings) {
      SCOPED_TRACE(c.name);
      // Starting values that no case expects: 0.3 for the volumes, 3 for the look and the opposite
      // streamer mode. A setting the loader forgot to write therefore fails its check instead of
      // passing by luck.
      Set(f, sound, "audio_bus_settings_volume", f.Call(lsc_array_create, {CValue(7), CValue(0.3)}));
      Set(f, drawer, "current_lut_map", CValue(3));
      f.Call(lsc_variable_global_set, {CValue("STREAMER_MODE"), CValue(!c.streamer)});
      LoaderWorld_ClearCalls();
      // The ini must be open while the loader runs, and is closed before the checks so that the
      // next case can open its own text.
      LoaderWorld_Open(f, c.ini);
      LoaderWorld_Call(f, "scr_load_settings");
      LoaderWorld_Close(f);
      EXPECT_EQ(T(f, Get(f, sound, "audio_bus_settings_volume")), c.volumes);
      EXPECT_EQ(T(f, Get(f, drawer, "current_lut_map")), c.look);
      EXPECT_EQ(f.Call(lsc_variable_global_get, {CValue("STREAMER_MODE")}).Bool(), c.streamer);
      std::vector<std::string> window = LoaderWorld_CallsOf("window_set_fullscreen");
      for (const std::string& w : LoaderWorld_CallsOf("window_enable_borderless_fullscreen")) window.push_back(w);
      EXPECT_EQ(window, c.window);
      ++ran;
    }
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_EQ(ran, 3) << world.console;
  // The message carries the value as it stood in the file, 3 and not the limited 1. The console is
  // read after the run because it gathers the output of all cases.
  EXPECT_NE(world.console.find("settings: sound_volume 3"), std::string::npos) << world.console;
  EXPECT_NE(world.console.find("settings: camera_lut_map 12"), std::string::npos);
}

// ---- road signs and side-stop icons ------------------------------------------------

TEST(LoaderScene, RoadSignsAndSideStopIcons) {
  LoaderWorld world;
  // The ids are indexes into option_ss_icon: gas takes entry 0 and shop entry 2. Skipping 1 shows
  // that the icon is looked up by id and not by position in the list.
  world.answers["scr_destination_option_get_id"] = [](const CScriptFrame& f) {
    const std::string name = T(f, f.Arg(0));
    return CValue(name == "gas" ? 0 : name == "shop" ? 2 : -1);
  };
  bool ran = false;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // Keys are left out on purpose to show the defaults: signs 1 and 2 have no name and no id, and
    // speed sign 0 has no value.
    const std::string save =
        "[world]\nroad_t=7\n[road]\nroad_signs=3\nroad_sign_0=hh\nroad_sign_x_0=20\nroad_sign_x_1=50\n"
        "road_sign_x_2=80\nroad_sign_done_2=0\nroad_sign_id_0=4\nspeed_signs=2\nspeed_sign_value_1=90\n";
    const CValue road = LoaderWorld_Make(f, "obj_ldr_road");
    // Loads the same save again with another end position. The draw flags are set back to true
    // each time, because the first load switches some of them off and the second must start
    // afresh.
    const auto fresh = [&](double end) {
      Set(f, road, "car_pos", CValue(50));
      Set(f, road, "car_pos_max", CValue(end));
      Set(f, road, "road_length", CValue(1000));
      Set(f, road, "road_sign_draw", LoaderWorld_Array(f, {CValue(true), CValue(true), CValue(true)}));
      LoaderWorld_Open(f, save);
      CallAs(f, road, "scr_load_road_from_save");
      LoaderWorld_Close(f);
    };
    fresh(100);
    EXPECT_EQ(T(f, Get(f, road, "road_t")), "7");
    // Signs 0 and 1 (the one exactly at the car) are passed; sign 2 keeps its flag.
    EXPECT_EQ(T(f, Get(f, road, "road_sign_done")), "[1, 1, 0]");
    EXPECT_EQ(T(f, Get(f, road, "road_sign_draw")), "[0, 0, 1]");
    // The place is the sign's share of car_pos_max times road_length: 20 / 100 * 1000 = 200, and
    // likewise 500 and 800.
    EXPECT_EQ(T(f, Get(f, road, "road_sign_world_x")), "[200, 500, 800]");
    EXPECT_EQ(T(f, Get(f, road, "road_sign")), "[hh, none, none]");
    EXPECT_EQ(T(f, Get(f, road, "road_sign_id")), "[4, 0, 0]");
    // Speed sign 0 falls back to 50, while sign 1 has the saved 90.
    EXPECT_EQ(T(f, Get(f, road, "speed_sign_value")), "[50, 90]");
    // Without a road end nothing is passed and no sign has a scene place.
    fresh(0);
    EXPECT_EQ(T(f, Get(f, road, "road_sign_done")), "[0, 0, 0]");
    EXPECT_EQ(T(f, Get(f, road, "road_sign_draw")), "[1, 1, 1]");
    // With an end of 0 there is no share to compute, so each place is 0 in place of a division by
    // zero.
    EXPECT_EQ(T(f, Get(f, road, "road_sign_world_x")), "[0, 0, 0]");

    const CValue dests = LoaderWorld_Make(f, "obj_ldr_dests");
    // The number of options for each kind of side stop: kind 0 has two and kind 1 none. These two
    // entries also set the range of valid kinds, which the call with 5 exceeds.
    Set(f, dests, "side_stop_options", LoaderWorld_Array(f, {CValue(2), CValue(0)}));
    Set(f, dests, "side_stop_option",
        LoaderWorld_Array(f, {LoaderWorld_Array(f, {CValue("gas"), CValue("shop")}), LoaderWorld_Array(f, {})}));
    Set(f, dests, "option_ss_icon", LoaderWorld_Array(f, {CValue(10), CValue(11), CValue(12)}));
    const CValue sign = LoaderWorld_Make(f, "obj_ldr_sign");
    CallAs(f, sign, "scr_load_side_stop_icons", {CValue(0)});
    EXPECT_EQ(T(f, Get(f, sign, "sss_icons")), "2");
    EXPECT_EQ(T(f, Get(f, sign, "side_stop_option")), "[gas, shop]");
    // gas gives id 0 and icon 10; shop gives id 2 and icon 12.
    EXPECT_EQ(T(f, Get(f, sign, "sss_icon")), "[10, 12]");
    // A kind without options: none, the arrays untouched; a kind past the tables: nothing.
    CallAs(f, sign, "scr_load_side_stop_icons", {CValue(1)});
    // The count drops to 0 but the old icons stay in the array, so a reader must go by sss_icons
    // and not by the array's length.
    EXPECT_EQ(T(f, Get(f, sign, "sss_icons")) + T(f, Get(f, sign, "sss_icon")), "0[10, 12]");
    // A value the loader would not produce, so finding it afterwards proves that an unknown kind
    // writes nothing.
    Set(f, sign, "sss_icons", CValue(-3));
    CallAs(f, sign, "scr_load_side_stop_icons", {CValue(5)});
    EXPECT_EQ(T(f, Get(f, sign, "sss_icons")), "-3");
    ran = true;
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_TRUE(ran) << world.console;
}

// ---- special objects ---------------------------------------------------------------

struct SpecialCase {
  const char* name;
  // The flags as the save instance holds them before the call: which controllers to create, and
  // the state to hand to them.
  bool race, ready, complete, festival, ticket;
  int races, festivals;  // instances after the call
  const char* numberDraw;
  std::vector<std::string> ambience;
  const char* carPosMax;
};

// The ambience changes whenever a race controller is made, but the race number is drawn only when
// the race is ready. The end position moves to 100 only for a festival whose ticket is used.
const SpecialCase kSpecial[] = {
    {"a new game", false, false, false, false, false, 0, 0, "0", {}, "17.2"},
    {"a race ready, not complete",
     true,
     true,
     false,
     false,
     false,
     1,
     0,
     "1",
     {"scr_sound_ambience_change(555)"},
     "17.2"},
    {"a race complete, not ready",
     true,
     false,
     true,
     false,
     false,
     1,
     0,
     "0",
     {"scr_sound_ambience_change(555)"},
     "17.2"},
    {"a festival with the ticket used", false, false, false, true, true, 0, 1, "0", {}, "100"},
    {"a festival with the ticket kept", false, false, false, true, false, 0, 1, "0", {}, "17.2"},
};

TEST(LoaderScene, SpecialObjectsCasesOverOneRun) {
  LoaderWorld world;
  world.answers["scr_sound_ambience_get_asset"] = [](const CScriptFrame& f) {
    // Only the name race gives 555, so that number in the log shows which ambience was asked for.
    return CValue(T(f, f.Arg(0)) == "race" ? 555 : 0);
  };
  int ran = 0;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue save = LoaderWorld_Make(f, "obj_ldr_save");
    const CValue road = LoaderWorld_Make(f, "obj_ldr_road");
    Set(f, road, "next_dest_options", CValue(2));
    // The gate is slot 1. Slot 0 holds an ordinary option, so a change that reaches the wrong slot
    // can be seen.
    Set(f, road, "next_dest_option", LoaderWorld_Array(f, {CValue("shop"), CValue("festival_info")}));
    Set(f, road, "next_dest_option_x", LoaderWorld_Array(f, {CValue(0), CValue(100)}));
    Set(f, road, "next_dest_length", CValue(1000));
    for (const SpecialCase& c : kSpecial) {
      SCOPED_TRACE(c.name);
      // Controllers made by an earlier case stay alive in the shared run and would spoil the
      // instance counts.
      LoaderWorld_Clear(f, "obj_race_controller");
      LoaderWorld_Clear(f, "obj_festival_controller");
      Set(f, road, "race_number_draw", CValue(false));
      Set(f, road, "car_pos_max", CValue(17.2));
      for (const char* slots : {"next_dest_option_sprite", "next_dest_option_iis", "next_dest_option_ii"}) {
        // A 9 in both slots marks them as untouched; the gate check below looks for it in slot 0
        // in each festival case.
        Set(f, road, slots, LoaderWorld_Array(f, {CValue(9), CValue(9)}));
      }
      Set(f, save, "create_race_controller", CValue(c.race));
      Set(f, save, "race_controller_ready", CValue(c.ready));
      Set(f, save, "race_controller_complete", CValue(c.complete));
      Set(f, save, "create_festival_controller", CValue(c.festival));
      Set(f, save, "festival_controller_ticket_used", CValue(c.ticket));
      LoaderWorld_ClearCalls();
      LoaderWorld_Call(f, "scr_load_special_objects");
      EXPECT_EQ(Count(f, "obj_race_controller"), c.races);
      EXPECT_EQ(Count(f, "obj_festival_controller"), c.festivals);
      EXPECT_EQ(T(f, Get(f, road, "race_number_draw")), c.numberDraw);
      EXPECT_EQ(LoaderWorld_CallsOf("scr_sound_ambience_change"), c.ambience);
      EXPECT_EQ(T(f, Get(f, road, "car_pos_max")), c.carPosMax);
      // The call uses up the create flags. That is what lets the loader run again, at the end of
      // this case, without making a second controller.
      EXPECT_FALSE(Get(f, save, "create_race_controller").Bool());
      EXPECT_FALSE(Get(f, save, "create_festival_controller").Bool());
      if (c.races > 0) {
        const CValue race = First(f, "obj_race_controller");
        // The new race controller takes over the ready and complete flags from the save instance,
        // joined here as two digits: ready but not complete reads 10.
        EXPECT_EQ(T(f, Get(f, race, "ready_to_race")) + T(f, Get(f, race, "race_complete")),
                  std::string(c.ready ? "1" : "0") + (c.complete ? "1" : "0"));
      }
      if (c.festival) {
        // The gate (slot 1) shows the used-ticket gate from frame 0 only once the ticket is used.
        const char* gate = c.ticket ? "[9, 1507][9, 3][9, 0]" : "[9, 9][9, 9][9, 9]";
        EXPECT_EQ(T(f, Get(f, road, "next_dest_option_sprite")) + T(f, Get(f, road, "next_dest_option_iis")) +
                      T(f, Get(f, road, "next_dest_option_ii")),
                  gate);
      }
      // A second start of the game room makes nothing more.
      LoaderWorld_Call(f, "scr_load_special_objects");
      // The sum covers both kinds at once, so a further race or festival controller from the
      // repeated call would raise it.
      EXPECT_EQ(Count(f, "obj_race_controller") + Count(f, "obj_festival_controller"), c.races + c.festivals);
      ++ran;
    }
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_EQ(ran, 5) << world.console;
}

}  // namespace loader_scene_test
