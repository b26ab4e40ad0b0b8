// Hand-edited and damaged saves through every loader: a real run save (the
// round trip's golden) mutated a byte, a bit or a cut at a time, each text
// opened and read by the map, world, stats, music, road-sign and settings
// loaders in one run of the loaders' world. No text may stop the run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/loading/loader_world.h"
#include "tests/support/mutated_seeds.h"

namespace loader_fuzz_test {

// One run of the loaders' world carries the whole test. The step callback builds the loader
// objects once, in frame 1, and then hands the seed to RunMutatedSeeds, whose callback opens a
// text as the current INI, runs the loaders in a fixed order and closes it again. The objects are
// not rebuilt between texts, so a text meets the fields the texts before it left behind. The count
// of finished texts shows that the loop got to its end.
QXL_FUNCTION_NAMED(lfz_array_create, "array_create");
QXL_FUNCTION_NAMED(lfz_variable_global_get, "variable_global_get");

// The golden file is read in binary mode so its bytes, line ends included, reach the mutator
// unchanged. The sections added after it give the music, road and settings loaders keys to read,
// and a mutation can land in them too.
std::string Seed() {
  std::ifstream in(Scenario_SourceRoot() + "/tests/game/golden/save_load_round_trip.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str() +
         "[music]\nplaying=1\ncurrent_track=2\nplaylist_track_2=t_a\n[road]\nroad_signs=2\nroad_sign_x_1=40\n"
         "speed_signs=1\n[audio]\nsound_volume=0.5\n[display]\ncamera_lut_map=2\n";
}

// Must run before the first loader call, inside the world's step, because making instances needs a
// live script frame. The numbers are small fixed values.
void Objects(const CScriptFrame& f) {
  const CValue map = LoaderWorld_Make(f, "obj_ldr_map");
  LoaderWorld_Set(f, map, "grid_w", CValue(40));
  LoaderWorld_Set(f, map, "grid_w_extra", CValue(0));
  LoaderWorld_Set(f, map, "ic_legend_y_expanded", CValue(10));
  LoaderWorld_Set(f, map, "ic_legend_y_collapsed", CValue(20));
  // Builds an array of n entries that all hold v; filled(7, "day") gives seven times "day".
  const auto filled = [&](int n, const CValue& v) { return f.Call(lfz_array_create, {CValue(n), v}); };
  const CValue stats = LoaderWorld_Make(f, "obj_ldr_stats");
  const std::pair<const char*, CValue> fields[] = {{"start_day", CValue(1)},
                                                   {"day_name", filled(7, CValue("day"))},
                                                   {"month_name", filled(12, CValue("month"))},
                                                   {"dusk_hour", CValue(19)},
                                                   {"dawn_hour", CValue(6)},
                                                   {"time_t", CValue(0)},
                                                   {"time_tick", CValue(10)},
                                                   {"time_minute_inc", CValue(1)},
                                                   {"energy_max_normal", CValue(10)},
                                                   {"upg_slots", CValue(3)},
                                                   {"counter_meta", filled(83, CValue(true))},
                                                   {"rw_portrait", filled(2, CValue(0))},
                                                   {"introspection_discard_pile", CValue::NewStruct()},
                                                   {"introspection_deck", CValue::NewStruct()}};
  for (const auto& [name, value] : fields) LoaderWorld_Set(f, stats, name, value);
  // As many entries as counter_meta has on the stats object, 83, but all -1 instead of true.
  LoaderWorld_Set(f, LoaderWorld_Make(f, "obj_ldr_meta"), "meta_counter", filled(83, CValue(-1)));
  LoaderWorld_Set(f, LoaderWorld_Make(f, "obj_ldr_music"), "playlist_length", CValue(5));
  const CValue sound = LoaderWorld_Make(f, "obj_ldr_sound");
  LoaderWorld_Set(f, sound, "audio_buses", CValue(7));
  LoaderWorld_Set(f, sound, "music_bus_id", CValue(4));
  LoaderWorld_Set(f, sound, "music_emitter", CValue(3));
  LoaderWorld_Set(f, LoaderWorld_Make(f, "obj_ldr_drawer"), "lut_maps", CValue(7));
  const CValue road = LoaderWorld_Make(f, "obj_ldr_road");
  LoaderWorld_Set(f, road, "car_pos", CValue(50));
  LoaderWorld_Set(f, road, "car_pos_max", CValue(100));
  LoaderWorld_Set(f, road, "road_length", CValue(900));
}

TEST(LoaderFuzz, DamagedSavesThroughEveryLoader) {
  LoaderWorld world;
  world.answers["scr_music_get_id"] = [](const CScriptFrame&) { return CValue(0); };
  world.answers["scr_music_get_track"] = [](const CScriptFrame&) { return CValue(1); };
  const std::string seed = Seed();
  int texts = 0;
  world.step = [&](const CScriptFrame& f, int n) {
    // Later frames do nothing, so the objects are made once and the text count is not raised
    // again.
    if (n != 1) return;
    Objects(f);
    // The 40 is the number of texts and must agree with the count expected at the end of the test.
    RunMutatedSeeds(
        reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), 205, 40, [&](const uint8_t* data, size_t size) {
          for (const char* o :
               {"obj_map_lake", "obj_map_forest", "obj_map_desert", "obj_map_mountain", "obj_map_city"}) {
            // The map loader makes scenery instances from the counts in the text. Without this
            // clearing they would pile up from one text to the next.
            LoaderWorld_Clear(f, o);
          }
          // Built from pointer and size, so a zero byte in a mutated text does not cut it short.
          LoaderWorld_Open(f, std::string(reinterpret_cast<const char*>(data), size));
          for (const char* loader :
               {"scr_load_map", "scr_load_world", "scr_load_stats", "scr_load_music", "scr_load_settings"}) {
            LoaderWorld_Call(f, loader);
          }
          // The road-sign loader is taken from its global variable and called as a method of the
          // road controller, so its self is that instance and not the probe.
          QXL_WITH(w, f, Game_ObjectIndex(f, "obj_road_controller")) {
            w.CallMethod(f.Call(lfz_variable_global_get, {CValue("scr_load_road_from_save")}));
          }
          LoaderWorld_Close(f);
          // Reached after the loaders and the close, so an error thrown out of a loader leaves its
          // text uncounted.
          ++texts;
        });
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_EQ(texts, 40) << world.console;
}

}  // namespace loader_fuzz_test
