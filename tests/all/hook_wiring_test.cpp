// Services that only the program's registration joins up, seen from the
// scripts: asset lookups reach the sprite table, and a script error that
// ends the game really ends it. With the hooks empty, each of these did
// nothing in silence.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/RValue.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace hook_wiring_test {

TEST(HookWiring, AssetLookupsFindSpritesByName) {
  CWholeBuiltinTable table;
  const int32_t sprite = Sprite_Add(new CSprite(), "spr_signpost");
  const CValue index = CallBuiltin("asset_get_index", {CValue("spr_signpost")});
  ASSERT_EQ(RValue_Kind(&index.v), VALUE_REF);
  EXPECT_EQ(RValue_RefIndex(&index.v), sprite);
  EXPECT_EQ(CallBuiltin("asset_get_type", {CValue("spr_signpost")}).Real(), 1.0) << "kind 1: sprite";
  EXPECT_EQ(CallBuiltin("asset_get_type", {CValue("spr_nowhere")}).Real(), -1.0);
  Sprite_Delete(sprite);
}

TEST(HookWiring, ScriptErrorThatAbortsEndsTheGameAndQuits) {
  const int32_t newRoom = Run_NewRoom;
  const bool running = Runner_Running;
  {
    CConsoleCapture quiet;
    Error_Show("the bridge is out", true);
  }
  EXPECT_EQ(Run_NewRoom, ROOM_ABORT_GAME);
  EXPECT_FALSE(Window_ProcessMessages()) << "the quit is posted";
  EXPECT_TRUE(Runner_QuitSeen);
  Error_ResetQuitting();
  Run_NewRoom = newRoom;
  Runner_Running = running;
  Runner_QuitSeen = false;
}

}  // namespace hook_wiring_test
