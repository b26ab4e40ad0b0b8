// What the player sees of the pause screen on the GL device (Mesa's
// software rasteriser) through the real runner: the panel drawn into its
// surface, passed through the aberration shader and composed over the
// fallback still, the noise and the wash; the engine's screen save against
// a golden image.
#include <gtest/gtest.h>

#include <string>

#include "game/character_creation/CcNames.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/character_creation/cc_fixture.h"
#include "tests/support/golden_image.h"

namespace options_gl_test {

CFunctionBinding gl_draw_set_colour{"draw_set_colour"};
CFunctionBinding gl_draw_text{"draw_text"};

TEST(OptionsGl, PanelMatchesItsGoldenImage) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.scenario = "tests/game/character_creation/options_gl.scenario";
  w.makeScreen = false;
  w.frames = 100;
  // Outlined texts are drawn plain, in their colour, so the option rows show.
  w.answer = [](const std::string& name, const CScriptFrame& f) {
    if (name == "scr_draw_text_outline") {
      f.Call(gl_draw_set_colour, {f.Arg(3)});
      f.Call(gl_draw_text, {f.Arg(0), f.Arg(1), f.Arg(2)});
    }
    return CValue();
  };
  w.after = [](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_open_options);
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  ASSERT_EQ(w.screens.count("options_panel"), 1u) << w.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "options_panel", w.screens.at("options_panel"), 2);
  EXPECT_EQ(w.console.find("shader"), std::string::npos) << w.console;
}

}  // namespace options_gl_test
