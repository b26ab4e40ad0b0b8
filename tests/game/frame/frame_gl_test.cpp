// The compositor on the GL device (Mesa's software rasteriser), through the
// real runner: the GUI shader's blending in exact pixels, and one composed
// frame saved with the engine's screen save against a golden image.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/ScenarioHarness.h"
#include "tests/support/golden_image.h"

namespace frame_gl_test {

std::string Pixel(const std::string& json, const std::string& at) {
  const std::string key = "\"" + at + "\": \"";
  const size_t p = json.find(key);
  return p == std::string::npos ? "(none)" : json.substr(p + key.size(), 9);
}

TEST(FrameGl, GuiShaderAddsNothingForEmptyWhiteAndComposesPremultiplied) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/gui_shader_gl.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(Pixel(r.json, "10,10"), "#336699ff");
  // 0.5 red + 0.5 of (51, 102, 153): 153, 51, 76.5.
  const std::string half = Pixel(r.json, "150,50");
  EXPECT_TRUE(half == "#99334cff" || half == "#99334dff") << half;
  EXPECT_EQ(Pixel(r.json, "230,30"), "#00ff00ff");
  EXPECT_EQ(Pixel(r.json, "205,5"), "#336699ff");
}

TEST(FrameGl, ComposedFrameMatchesItsGoldenImage) {
  const ScenarioResult r = Scenario_Run("tests/game/scenarios/frame_compose_gl.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_NE(r.json.find("\"obj_world_drawer.full_screen_blur_amount\": 1"), std::string::npos) << r.json;
  ASSERT_EQ(r.screens.count("frame_compose"), 1u) << r.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "frame_compose", r.screens.at("frame_compose"), 2);
}

}  // namespace frame_gl_test
