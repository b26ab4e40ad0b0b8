// Scenarios run headless against their golden dumps, and the start-up of
// the full game data checked against what its manifest places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/game/ScenarioHarness.h"
#include "tools/databuild/DataBuild.h"
#include "tools/databuild/DataBuildArt.h"
#include "tools/databuild/DataBuildManifest.h"

namespace scenario_test {

// Every scenario file, by name (ctest runs each one on its own too).
std::vector<std::string> ScenarioNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Scenario_SourceRoot() + "/tests/game/scenarios")) {
    if (entry.path().extension() == ".scenario") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ScenarioGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioGolden, DumpsMatchTheGoldenFile) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/" + GetParam() + ".scenario");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(Scenario_CheckGolden(GetParam(), r.json), "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioGolden, ::testing::ValuesIn(ScenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The tiny game's facts stated directly, so a golden file rewritten by
// mistake cannot hide a fault in the engine or the builder.
TEST(TinyScenario, RoomFlowCarryOverOrderAndDrawing) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/tiny_flow.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.dumps.size(), 4u);
  const int rooms[] = {0, 1, 2, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.dumps[i].room, rooms[i]) << "dump " << i;
  // The keeper came once with its fixed id and stays one; the visitor is placed at each entry.
  EXPECT_EQ(r.dumps[3].census.at("obj_tiny_keeper"), 1);
  EXPECT_EQ(r.dumps[3].census.at("obj_tiny_visitor"), 1);
  EXPECT_NE(r.json.find("\"obj_tiny_keeper.id\": 100500"), std::string::npos) << r.json;
  EXPECT_NE(r.json.find("\"tiny_keeper_creates\": 1,"), std::string::npos) << r.json;
  EXPECT_NE(r.json.find("\"tiny_visitor_creates\": 2,"), std::string::npos) << r.json;
  // zeta holds the fixed index 0, so it steps before alpha.
  EXPECT_NE(r.json.find("\"tiny_order\": \"zeta alpha\""), std::string::npos) << r.json;
  // Visible: set in the manifest, or by having a draw event; the painter's draw ran.
  const std::string first = r.json.substr(0, r.json.find("\"frame\": 3"));
  EXPECT_NE(first.find("\"obj_tiny_drawn.visible\": 1"), std::string::npos) << first;
  EXPECT_NE(first.find("\"obj_tiny_hidden.visible\": 0"), std::string::npos) << first;
  EXPECT_NE(first.find("\"obj_tiny_painter.visible\": 1"), std::string::npos) << first;
  EXPECT_NE(first.find("\"tiny_paints\": 1,"), std::string::npos) << first;
  // The save area's starting file is there at the start; the key arrives before step 4 (frame 3).
  EXPECT_NE(first.find("\"tiny_start_file\": 1"), std::string::npos) << first;
  EXPECT_NE(first.find("\"tiny_keys\": null"), std::string::npos) << first;
  EXPECT_NE(r.json.find("\"tiny_keys\": 1\n"), std::string::npos) << r.json;
  // The manifest's tag reaches the engine's tag table: one sprite and one sound.
  EXPECT_NE(r.json.find("\"tag_get_asset_ids(\\\"tiny_things\\\", 1)\": [0]"), std::string::npos) << r.json;
  EXPECT_NE(r.json.find("\"tag_get_asset_ids(\\\"tiny_things\\\", 2)\": [0]"), std::string::npos) << r.json;
  // A compiled constructor keeps its mark through the data file, so `new` runs it.
  EXPECT_NE(first.find("\"tiny_constructed\": 1,"), std::string::npos) << first;
  // Function statics belong to a run: every run in this process counts from 1.
  EXPECT_NE(first.find("\"tiny_static_count\": 1,"), std::string::npos) << first;
}

// Default drawing seen in pixels: the engine draws the visible object's
// sprite where it stands (its fill, its border and the origin mark of the
// placeholder frame); the invisible object and the one whose draw event
// draws nothing leave the clear colour.
TEST(TinyScenario, DefaultDrawingInPixels) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/tiny_pixels.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  auto pixel = [&](const std::string& at) {
    const std::string key = "\"" + at + "\": \"";
    const size_t found = r.json.find(key);
    return found == std::string::npos ? std::string("absent") : r.json.substr(found + key.size(), 9);
  };
  const ArtImage frame = Art_Frame("spr_tiny", 12, 10, 0, 6, 5, -1);
  const uint8_t* p = frame.rgba.data() + (7 * 12 + 3) * 4;  // sprite pixel (3,7): screen (14,24)
  char fill[16];
  std::snprintf(fill, sizeof fill, "#%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
  EXPECT_EQ(pixel("14,24"), fill) << r.json;
  EXPECT_EQ(pixel("8,10"), "#000000ff") << "the frame's top-left border pixel";
  EXPECT_EQ(pixel("20,20"), "#ff0000ff") << "the origin mark at the instance's place";
  const std::string clear = pixel("100,20");
  EXPECT_NE(clear, fill);
  EXPECT_NE(clear, "absent");
  EXPECT_EQ(pixel("60,20"), clear) << "the invisible object drew nothing";
}

// Virtual clock, headless seed and a fresh save area: a second run gives
// the same dumps, draw hashes included.
TEST(TinyScenario, RepeatsExactly) {
  const ScenarioResult a = Scenario_Run("tests/game/scenarios/tiny_flow.scenario");
  const ScenarioResult b = Scenario_Run("tests/game/scenarios/tiny_flow.scenario");
  ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
  EXPECT_NE(a.json.find("\"draw_hash\": \""), std::string::npos) << a.json;
  EXPECT_EQ(a.json.find("no recording device"), std::string::npos) << a.json;
  EXPECT_EQ(a.json, b.json);
}

// The builder's output depends on its inputs alone: the full game data comes
// out byte for byte the same twice.
TEST(GameData, BuildsTheSameBytesTwice) {
  DataBuildInput input;
  input.manifestPath = Scenario_SourceRoot() + "/game/data/manifest.toml";
  input.skipForeignEvents = true;
  input.functions = {"qxl_Object_obj_first_setup_Step_0", "qxl_Script_scr_a"};
  DataBuildOutput a, b;
  ASSERT_TRUE(DataBuild_Run(input, &a)) << a.errors[0];
  ASSERT_TRUE(DataBuild_Run(input, &b)) << b.errors[0];
  ASSERT_EQ(a.files.size(), b.files.size());
  for (size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_EQ(a.files[i].name, b.files[i].name);
    EXPECT_TRUE(a.files[i].bytes == b.files[i].bytes) << a.files[i].name;
  }
  EXPECT_EQ(a.objects, 230);
  EXPECT_EQ(a.rooms, 11);
  EXPECT_EQ(a.sprites, 4613);
  EXPECT_EQ(a.sounds, 588);
  EXPECT_EQ(a.fonts, 69);
  EXPECT_EQ(a.shaders, 60);
  // Text measured before any format names a font starts in the text
  // library's fallback, which must be one of the game's fonts.
  std::ifstream in(input.manifestPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Manifest manifest;
  std::vector<std::string> errors;
  ASSERT_TRUE(Manifest_Parse(input.manifestPath, text, &manifest, &errors));
  EXPECT_TRUE(std::any_of(manifest.fonts.begin(), manifest.fonts.end(),
                          [](const ManifestFont& font) { return font.name == "quill_fallback_font"; }));
  // The indices code relies on (objects run each event in index order): the
  // input library's controller first, those the game's parts fix, and the
  // late list past them. A line lost from the manifest's fixed list would
  // move its object without any other error.
  const struct {
    size_t index;
    const char* name;
  } kFixed[] = {{0, "input_controller_object"},
                {1, "obj_3d_ending"},
                {4, "obj_banter_list"},
                {9, "obj_bg_temp_object"},
                {12, "obj_black_out"},
                {14, "obj_button"},
                {15, "obj_calendar"},
                {27, "obj_credits"},
                {29, "obj_dashboard"},
                {37, "obj_destination_list"},
                {43, "obj_ending_book"},
                {44, "obj_ending_delayer"},
                {45, "obj_ending_list"},
                {46, "obj_ending_room_prop"},
                {47, "obj_ending_unlock"},
                {48, "obj_ending"},
                {50, "obj_event_debug"},
                {53, "obj_event"},
                {56, "obj_explore_prop"},
                {58, "obj_festival_controller"},
                {76, "obj_hh_list"},
                {81, "obj_hh_stop_buttons"},
                {84, "obj_input_controller"},
                {91, "obj_inventory"},
                {97, "obj_journal"},
                {102, "obj_map_3d_test"},
                {103, "obj_map_blocker"},
                {104, "obj_map_city"},
                {106, "obj_map_desert"},
                {107, "obj_map_dest_checker"},
                {108, "obj_map_forest"},
                {109, "obj_map_gen_road_blocker"},
                {110, "obj_map_gen_traveller"},
                {112, "obj_map_mountain_checker"},
                {113, "obj_map_lake"},
                {115, "obj_map_temp_road_blocker"},
                {116, "obj_map_mountain"},
                {117, "obj_map_marker_saver"},
                {118, "obj_map_temp_dest_blocker"},
                {120, "obj_map"},
                {121, "obj_memory_list"},
                {123, "obj_menu"},
                {124, "obj_meta_save_controller"},
                {126, "obj_move_car_tutorial_simplified"},
                {129, "obj_music_menu"},
                {132, "obj_options"},
                {139, "obj_person"},
                {141, "obj_prison_ending_controller"},
                {150, "obj_quest_window"},
                {151, "obj_popup_parent"},
                {152, "obj_race_controller"},
                {153, "obj_rain_spawner"},
                {156, "obj_road_controller"},
                {164, "obj_road_event_post"},
                {170, "obj_road_temp_object"},
                {189, "obj_social_ui"},
                {190, "obj_sound_controller"},
                {196, "obj_stats_controller"},
                {205, "obj_title_screen_controller"},
                {206, "obj_tooltip"},
                {207, "obj_top_close_buttons"},
                {209, "obj_traffic_controller"},
                {214, "obj_tree_shader_test"},
                {222, "obj_vignette"},
                {227, "obj_work_ui"},
                {228, "obj_world_drawer"},
                {229, "obj_upgrade_list_OLD"}};
  ASSERT_EQ(a.objectNames.size(), 230u);
  for (const auto& f : kFixed) EXPECT_EQ(a.objectNames[f.index], f.name) << f.index;
}

// Room 0's census is its placements, the gamepad screen controller that
// the input controller creates and the input library's own controller; after the first setup moves on, room 6 holds
// its own placements and what room 0 carries (the persistent ones).
TEST(GameStartUp, ReachesTheDisclaimerWithTheManifestsCensus) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/boot_to_disclaimer.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.dumps.size(), 3u);
  ASSERT_GT(r.roomObjects.size(), 6u);
  auto placed = [&](size_t room, bool carriedOnly) {
    std::map<std::string, int> census;
    for (const std::string& o : r.roomObjects[room]) {
      const bool persistent =
          std::find(r.persistentObjects.begin(), r.persistentObjects.end(), o) != r.persistentObjects.end();
      if (!carriedOnly || persistent) ++census[o];
    }
    return census;
  };
  EXPECT_EQ(r.dumps[0].room, 0);
  std::map<std::string, int> first = placed(0, false);
  ++first["obj_gamepad_screen_controller"];
  ++first["input_controller_object"];
  EXPECT_EQ(r.dumps[0].census, first);
  std::map<std::string, int> disclaimer = placed(0, true);
  ++disclaimer["obj_gamepad_screen_controller"];
  ++disclaimer["input_controller_object"];
  for (const auto& [o, n] : placed(6, false)) disclaimer[o] += n;
  EXPECT_EQ(r.dumps[1].room, 6);
  EXPECT_EQ(r.dumps[1].census, disclaimer);
  EXPECT_EQ(r.dumps[2].census, disclaimer);
  EXPECT_NE(r.json.find("\"DEBUG_COMMANDS\": 1"), std::string::npos) << r.json;
  // Start-up data: window, frame rate, version, software cursor, copy-on-write, strict numbers.
  EXPECT_NE(r.json.find("\"window_get_width()\": 960"), std::string::npos) << r.json;
  EXPECT_NE(r.json.find("\"window_get_height()\": 540"), std::string::npos) << r.json;
  EXPECT_NE(r.json.find("\"game_get_speed(0)\": 60"), std::string::npos) << r.json;
  // The store platform's library is not shipped: its calls answer 0, so the game sees it as not started.
  EXPECT_NE(r.json.find("\"steam_initialised()\": 0,"), std::string::npos) << r.json;
  EXPECT_EQ(r.options.versionMajor, 1);
  EXPECT_EQ(r.options.versionMinor, 1);
  EXPECT_EQ(r.options.versionBuild, 0);
  EXPECT_EQ(r.options.versionRevision, 1);
  EXPECT_FALSE(r.options.cursorShown);
  EXPECT_TRUE(r.copyOnWrite);
  EXPECT_TRUE(r.strictNumbers);
}

}  // namespace scenario_test
