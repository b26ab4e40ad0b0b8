// What the player sees of the journal on the GL device (Mesa's software
// rasteriser) through the real runner: the skills page with its glow behind
// the learnable skill (the outline shader) and the locked silhouettes, then
// the traits page drawn through its own shader; the engine's screen saves
// against golden images. Skill cards are the test's own plain sprite.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/journal/journal_world.h"
#include "tests/support/golden_image.h"

namespace journal_gl_test {

using journal_world::First;
using journal_world::Set;

CFunctionBinding gl_draw_sprite_ext{"draw_sprite_ext"};
CFunctionBinding gl_array_create{"array_create"};

TEST(JournalGl, SkillsAndTraitsPagesMatchTheirGoldenImages) {
  JournalWorld w;
  w.scenario = "tests/game/journal/journal_gl.scenario";
  w.frames = 30;
  w.skillIds = {{"sk99", 99}};
  w.owned = {12};
  w.answer = [](const std::string& name, const CScriptFrame& f) {
    if (name == "scr_draw_skill") {
      const CValue colour = f.Arg(6).IsUndefined() ? CValue(16777215) : f.Arg(6);
      f.Call(gl_draw_sprite_ext,
             {CValue(100), CValue(0), f.Arg(0), f.Arg(1), CValue(1), CValue(1), CValue(0), colour, f.Arg(5)});
    }
    return CValue();
  };
  w.setup = [&](const CScriptFrame& f) {
    journal_world::Trees(f, {{"normal,10,0,0,none", "normal,11,1,0,sk99", "normal,12,2,0,none", "normal,13,1,1,none",
                              "normal,14,3,2,sk99"}});
    journal_world::Bar(f, {12});
    const CValue stats = First(f, "obj_stats_controller");
    CValue traits = f.Call(gl_array_create, {CValue(0)});
    for (int i = 0; i < 3; ++i) traits[i] = CValue(i);
    Set(f, stats, "trait", traits);
    Set(f, stats, "traits", CValue(3));
  };
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_journal_open);
    if (n == 5) w.subButton = "traits";
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  for (const char* name : {"journal_skills_page", "journal_traits_page"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(w.screens.count(name), 1u) << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
  EXPECT_EQ(w.console.find("shader"), std::string::npos) << w.console;
}

}  // namespace journal_gl_test
