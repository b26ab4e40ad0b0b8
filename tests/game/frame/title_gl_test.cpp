// The title menu and the interface kit as the player sees them: screen
// saves of the title flow's game drawn by the GL device (Mesa's software
// rasteriser) through the real runner, against golden images.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/ScenarioHarness.h"
#include "tests/support/golden_image.h"

namespace title_gl_test {

void ExpectScreens(const char* scenario, std::initializer_list<const char*> names) {
  const ScenarioResult r = Scenario_Run(std::string("tests/game/frame/") + scenario + ".scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  for (const char* name : names) {
    ASSERT_EQ(r.screens.count(name), 1u) << name << "\n" << r.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, r.screens.at(name), 2);
  }
}

TEST(TitleGl, TheMenuMatchesItsGoldenImage) { ExpectScreens("title_gl", {"title_menu"}); }

TEST(TitleGl, TheTopBarMatchesItsGoldenImage) { ExpectScreens("kit_gl", {"kit_top_bar"}); }

}  // namespace title_gl_test
