// What the frame does to instances: the animation advance with its
// Animation End, the saved previous positions, movement with End Of Path,
// and the room speed through the frame's clock.
#include <string>

#include "engine/run/FrameLoop.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Variable.h"
#include "tests/object/object_fixture.h"
#include "tests/support/error_text.h"

namespace frame_instances_test {

namespace {

// Calls the frame's hooks one at a time on instances spawned from small object tables and reads
// the results from the instance fields, so no whole frame runs. The fixture copies three global
// hook tables, installs the default frame hooks over them and fixes the main clock at 60; TearDown
// puts all of it back. Animate stands for one animation step and drops the two flags the hook
// reports. Handler 0 counts how often the event given to Ev was fired.
class FrameInstancesTest : public ObjectWorldTest {
 protected:
  void SetUp() override {
    savedRoom_ = Room_Hooks;
    savedRun_ = Run_Hooks;
    savedInstance_ = Instance_Hooks;
    // The tables are copied before the base class sets up, so TearDown can return to what stood
    // before the fixture. The room speed test also takes its clock entries from that copy.
    ObjectWorldTest::SetUp();
    RunHooks_InstallDefaults(&Run_Hooks);
    GameClock_SetFPS(GameClock_Main(), 60.0);
  }
  void TearDown() override {
    ObjectWorldTest::TearDown();
    Room_Hooks = savedRoom_;
    Run_Hooks = savedRun_;
    Instance_Hooks = savedInstance_;
    GameClock_SetFPS(GameClock_Main(), 0.0);
  }
  void Animate() {
    bool anyPath = false;
    bool anyTimeline = false;
    Run_Hooks.saveAndAnimate(&anyPath, &anyTimeline);
  }

  RoomHooks savedRoom_{};
  RunHooks savedRun_{};
  InstanceHooks savedInstance_{};
};

TEST_F(FrameInstancesTest, NoSpriteGetsAnimationEndEveryStep) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 7, 0)})}));
  int ends = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++ends; };
  CInstance* a = Spawn(0, 10, 20);
  a->m_x = 15;
  for (int step = 1; step <= 3; ++step) {
    Animate();
    EXPECT_EQ(ends, step);
  }
  // The spawn was at x 10 and x was then set to 15 by hand, so a saved value of 15 shows the copy
  // is taken in the step and not at creation.
  EXPECT_EQ(a->m_xPrevious, 15.0f);
  EXPECT_EQ(a->m_yPrevious, 20.0f);
}

TEST_F(FrameInstancesTest, SpriteSpeedAndWrap) {
  ASSERT_TRUE(Load({Obj("A", -1, {Ev(7, 7, 0)})}));
  int ends = 0;
  g_handlers[0] = [&](CInstance*, CInstance*) { ++ends; };
  Instance_Hooks.spriteInfo = [](int32_t index, InstanceSpriteInfo* out) {
    if (index != 3) return false;
    *out = InstanceSpriteInfo{};
    out->frameCount = 4;
    return true;
  };
  // Sprite 3: half a frame per game frame. Sprite 4 would be 30 frames a second.
  Run_Hooks.spritePlayback = [](int32_t sprite, float* speed, int32_t* type) {
    *speed = sprite == 3 ? 0.5f : 30.0f;
    *type = sprite == 3 ? 1 : 0;
    return true;
  };
  CInstance* a = Spawn(0);
  a->m_spriteIndex = 3;
  // Seven steps of half a frame give 3.5, still below the 4 frames, so the event stays silent. The
  // eighth reaches 4.0, which wraps to 0 and adds the 4 removed frames to the wrapped total.
  for (int step = 0; step < 7; ++step) Animate();
  EXPECT_EQ(ends, 0);
  EXPECT_FLOAT_EQ(a->m_imageIndex, 3.5f);
  Animate();
  EXPECT_EQ(ends, 1);
  EXPECT_FLOAT_EQ(a->m_imageIndex, 0.0f);
  EXPECT_FLOAT_EQ(a->m_wrappedImageCycles, 4.0f);

  // Backwards wraps the other way, and also ends the animation.
  a->m_imageSpeed = -1.0f;
  // The image speed multiplies the sprite's own speed: 0 + 0.5 * -1 = -0.5, which wraps up by 4 to
  // 3.5 and takes 4 off the wrapped total again.
  Animate();
  EXPECT_EQ(ends, 2);
  EXPECT_FLOAT_EQ(a->m_imageIndex, 3.5f);
  EXPECT_FLOAT_EQ(a->m_wrappedImageCycles, 0.0f);
}

TEST_F(FrameInstancesTest, MovementAppliesSpeed) {
  ASSERT_TRUE(Load({Obj("A")}));
  CInstance* a = Spawn(0, 100, 100);
  a->SetHSpeed(3.0f);
  a->m_gravity = 1.0f;
  // Gravity joins the speed before the position moves, so one call already shows it: x goes 100 +
  // 3 and y goes 100 + 1.
  Run_Hooks.moveInstances();
  EXPECT_FLOAT_EQ(a->m_x, 103.0f);
  EXPECT_FLOAT_EQ(a->m_y, 101.0f);
}

TEST_F(FrameInstancesTest, RoomSpeedGoesThroughTheClock) {
  // The clock entries as Run_Register filled them (the fixture's room has none).
  Room_Hooks.gameClockGetFPS = savedRoom_.gameClockGetFPS;
  Room_Hooks.gameClockSetFPS = savedRoom_.gameClockSetFPS;
  BuiltinVariable_Init();
  const int32_t id = BuiltinVariable_Find("room_speed");
  ASSERT_GE(id, 0);
  RValue v{};
  RValue_InitReal(&v, 30.0);
  EXPECT_TRUE(BuiltinVariable_Set(nullptr, id, ARRAY_INDEX_NONE, &v));
  EXPECT_DOUBLE_EQ(GameClock_GetFPS(GameClock_Main()), 30.0);
  RValue_SetReal(&v, 0.4);
  // 0.4 is refused with the text for values <= 0 although it is above zero. The refusal comes
  // before the clock is touched, so it still runs at 30 and the variable reads 30 back.
  EXPECT_EQ(MessageOf([&] { BuiltinVariable_Set(nullptr, id, ARRAY_INDEX_NONE, &v); }),
            "Trying to set the room speed to a value <= 0.");
  EXPECT_DOUBLE_EQ(GameClock_GetFPS(GameClock_Main()), 30.0);
  RValue out{};
  ASSERT_TRUE(BuiltinVariable_Get(nullptr, id, ARRAY_INDEX_NONE, &out));
  EXPECT_DOUBLE_EQ(out.real, 30.0);
}

}  // namespace

}  // namespace frame_instances_test
