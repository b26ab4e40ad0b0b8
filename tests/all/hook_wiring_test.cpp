// Services that only the program's registration joins up: asset lookups
// reach the sprite table, a script error that ends the game really ends
// it, the frame wait answers the window, and the screen can be read back
// (what screen_save and draw_getpixel read). With the hooks empty, each of
// these did nothing in silence.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/ClockUtil.h"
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

// A quit that arrives while the frame waits is seen in the wait, so the
// loop ends before another step runs.
TEST(HookWiring, FrameWaitAnswersTheWindow) {
  const bool running = Runner_Running;
  Runner_Running = true;
  Runner_QuitSeen = false;
  Runner_PostQuit();
  Timing_Sleep(1000, true);
  EXPECT_FALSE(Runner_Running);
  EXPECT_TRUE(Runner_QuitSeen);
  Runner_Running = running;
  Runner_QuitSeen = false;
}

// Room end: the cameras a room copied go, unless a persistent room keeps them.
TEST(HookWiring, RoomEndFreesTheCamerasNoRoomKeeps) {
  ViewCamera* kept = CameraPool::CreateCamera();
  ViewCamera* dropped = CameraPool::CreateCamera();
  kept->m_roomCopy = dropped->m_roomCopy = true;
  const int32_t keptId = kept->GetID(), droppedId = dropped->GetID();
  RoomSwitch_Hooks.cameraMarkPersistent(keptId);
  RoomSwitch_Hooks.camerasFreeUnkept();
  EXPECT_NE(CameraPool::GetCamera(keptId), nullptr);
  EXPECT_EQ(CameraPool::GetCamera(droppedId), nullptr);
  CameraPool::DestroyCamera(keptId);
}

TEST(HookWiring, ReadsBackTheCurrentTarget) {
  GpuRecord_Reset();
  GR_DisplayResetForTests();
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(GR_D3D_Init(0, 64, 48, 0));
  }
  ASSERT_TRUE(Start_Frame());
  GR_Clear(0xFF2040C0u);
  std::vector<uint8_t> pixels;
  GpuFormat delivered = kGpuFormatUnknown;
  ASSERT_NE(GR_Hooks.readCurrentTarget, nullptr);
  ASSERT_TRUE(GR_Hooks.readCurrentTarget(1, 1, 2, 2, 64, 48, kGpuFormatR8G8B8A8Unorm, &pixels, &delivered));
  EXPECT_EQ(delivered, kGpuFormatR8G8B8A8Unorm);
  ASSERT_EQ(pixels.size(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0xC0, 0x40, 0x20, 0xFF}));
  End_Frame(false);
  GR_DisplayResetForTests();
  // The display's white texture goes with it.
  Textures_ClearTable();
}

}  // namespace hook_wiring_test
