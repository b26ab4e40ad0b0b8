// The text library as the game runs it: registered with the game, started
// at game start, and its elements reached through `quill` and member calls
// with the element as self, as the game's text drawing does. (Drawing is
// shown on the GL device by the dashboard's test: a draw here would leave
// the library's page buffers to later runs in this process.)
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/ui/KitNames.h"
#include "tests/game/stats/stats_world.h"

namespace text_library_test {

QXL_VAR(get_width);
QXL_VAR(get_height);

TEST(TextLibraryInTheGame, AnElementMeasures) {
  StatsWorld w;
  w.frames = 2;
  w.real = {"quill"};
  double width = 0, height = 0, wider = 0;
  w.gui = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue element = Game_CallByName(f, var_quill, {CValue("Road trip")});
    Game_CallMember(f, element, var_starting_format, {CValue("fnt_ui"), CValue(16777215)});
    width = Game_CallMember(f, element, var_get_width).Real();
    height = Game_CallMember(f, element, var_get_height).Real();
    const CValue longer = Game_CallByName(f, var_quill, {CValue("Road trip, day two")});
    Game_CallMember(f, longer, var_starting_format, {CValue("fnt_ui"), CValue(16777215)});
    wider = Game_CallMember(f, longer, var_get_width).Real();
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_GT(wider, width);
}

// The interface kit reaches an element's methods with the element as self:
// they read the element's own record (called with the caller as self, the
// measure found no method of its own and raised).
TEST(TextLibraryInTheGame, TheKitCallsAnElementsMethodsOnTheElement) {
  StatsWorld w;
  w.frames = 2;
  w.real = {"quill"};
  double height = 0;
  w.gui = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue element = Game_CallByName(f, var_quill, {CValue("Two lines\nof road")});
    TkCallMember(f, element, tk_starting_format, {CValue("fnt_ui"), CValue(16777215)});
    height = TkCallMember(f, element, tk_get_height).Real();
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_GT(height, 11);
}

}  // namespace text_library_test
