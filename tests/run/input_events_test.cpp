// Keyboard and mouse events over scripted steps: window messages go in, the
// input step commits them, and the keyboard and mouse passes raise events on
// instances of a small object world (one handler logs every event it runs).
#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/PlatformWindow.h"
#include "engine/platform/Thread.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/Window.h"
#include "tests/object/collision_fixture.h"

namespace input_events_test {

namespace {

class InputEventsTest : public CollisionWorldTest {
 protected:
  void SetUp() override {
    CollisionWorldTest::SetUp();
    Platform_RecordMainThread();
    previous_ = PlatformWindow_Install(&window_);
    IO_ResetAll();
    Window_ResetAll();
    IO_Init();
    hooks_ = InputEvent_Hooks;
    g_sprites[0] = Sprite(16, 16);
    g_handlers[0] = [this](CInstance* self, CInstance*) {
      log_.push_back(std::to_string(Event_Current.type) + ":" + std::to_string(Event_Current.number) + "@" +
                     std::to_string(self->m_id));
    };
  }
  void TearDown() override {
    InputEvent_Hooks = hooks_;
    IO_ResetAll();
    Window_ResetAll();
    PlatformWindow_Install(previous_);
    CollisionWorldTest::TearDown();
  }
  CInstance* Shaped(int32_t object, float x, float y) {
    CInstance* in = Spawn(object, x, y);
    in->SetSpriteIndex(0);
    Compute_BoundingBox(in, false);
    return in;
  }
  // One step: the messages, the input commit, then the two passes.
  std::vector<std::string> Step(const std::vector<WindowMessage>& messages = {}) {
    for (const WindowMessage& m : messages) Window_Proc(m);
    IO_Update();
    log_.clear();
    Dispatch_KeyboardEvents();
    HandleMouse();
    return log_;
  }
  static std::string At(const char* event, CInstance* in) {
    return std::string(event) + "@" + std::to_string(in->m_id);
  }

  CHeadlessWindow window_;
  CPlatformWindow* previous_ = nullptr;
  InputEventHooks hooks_{};
};

using Events = std::vector<std::string>;

TEST_F(InputEventsTest, HoldingAKeyRaisesKeyboardOnEveryStepAndOnePressAndRelease) {
  ASSERT_TRUE(Load({Obj("K", -1,
                        {Ev(5, 'A', 0), Ev(9, 'A', 0), Ev(10, 'A', 0), Ev(5, 0, 0), Ev(5, 1, 0), Ev(9, 1, 0),
                         Ev(10, 1, 0), Ev(5, 3, 0)})}));
  CInstance* k = Spawn(0);
  // Step by step: the messages, then what runs.
  EXPECT_EQ(Step({{WindowMsg::KeyDown, 'A'}}), (Events{At("5:65", k), At("9:65", k), At("5:1", k), At("9:1", k)}));
  EXPECT_EQ(Step({{WindowMsg::KeyDown, 'A', int32_t(kWindowEventRepeat)}}), (Events{At("5:65", k), At("5:1", k)}));
  EXPECT_EQ(Step(), (Events{At("5:65", k), At("5:1", k)}));
  EXPECT_EQ(Step({{WindowMsg::KeyUp, 'A'}}), (Events{At("10:65", k), At("5:0", k), At("10:1", k)}));
  EXPECT_EQ(Step(), (Events{At("5:0", k)}));
  // Codes 0 to 7 raise nothing of their own and count as no key.
  EXPECT_EQ(Step({{WindowMsg::KeyDown, 3}}), (Events{At("5:0", k)}));
}

TEST_F(InputEventsTest, AClickRaisesLocalEventsUnderTheMouseAndGlobalOnesEverywhere) {
  ASSERT_TRUE(Load({Obj(
      "M", -1,
      {Ev(6, 0, 0), Ev(6, 3, 0), Ev(6, 4, 0), Ev(6, 7, 0), Ev(6, 50, 0), Ev(6, 53, 0), Ev(6, 56, 0), Ev(6, 60, 0)})}));
  CInstance* under = Shaped(0, 0, 0);
  CInstance* away = Shaped(0, 100, 100);
  const WindowMessage move{WindowMsg::MouseMove, 0, 0, 5, 5};
  EXPECT_EQ(Step({move}), (Events{At("6:3", under)}));
  EXPECT_EQ(Step({{WindowMsg::MouseDown, 1, 0, 5, 5}}),
            (Events{At("6:4", under), At("6:53", under), At("6:53", away), At("6:0", under), At("6:50", under),
                    At("6:50", away)}));
  EXPECT_EQ(Step(), (Events{At("6:0", under), At("6:50", under), At("6:50", away)}));
  EXPECT_EQ(Step({{WindowMsg::MouseUp, 1, 0, 5, 5}}),
            (Events{At("6:3", under), At("6:7", under), At("6:56", under), At("6:56", away)}));
  // The wheel is global only.
  EXPECT_EQ(Step({{WindowMsg::MouseWheel, 120}}), (Events{At("6:3", under), At("6:60", under), At("6:60", away)}));
  // A hidden window raises no mouse events.
  InputEvent_Hooks.windowVisible = [] { return false; };
  EXPECT_EQ(Step({{WindowMsg::MouseDown, 1, 0, 5, 5}}), Events{});
}

TEST_F(InputEventsTest, EnterAndLeaveFireOnceEachAndANewInstanceUnderTheMouseIsEntered) {
  ASSERT_TRUE(Load({Obj("E", -1, {Ev(6, 10, 0), Ev(6, 11, 0)})}));
  CInstance* away = Shaped(0, 100, 100);
  Step({{WindowMsg::MouseMove, 0, 0, 5, 5}});
  CInstance* under = Shaped(0, 0, 0);  // made under the mouse
  EXPECT_EQ(Step(), (Events{At("6:10", under)}));
  EXPECT_EQ(Step(), Events{});
  EXPECT_EQ(Step({{WindowMsg::MouseMove, 0, 0, 105, 105}}), (Events{At("6:10", away), At("6:11", under)}));
  EXPECT_EQ(Step(), Events{});
}

TEST_F(InputEventsTest, AnInstanceOnAGuiLayerIsTestedAtTheGuiPosition) {
  ASSERT_TRUE(Load({Obj("G", -1, {Ev(6, 4, 0)})}));
  CInstance* gui = Shaped(0, 200, 200);
  gui->m_instanceFlags |= INSTANCE_ON_KIND4_LAYER;
  CInstance* room = Shaped(0, 0, 0);
  // The room is seen through a view that moves it by (200, 200); the GUI is the window.
  InputEvent_Hooks.mouseRoomPosition = [](int32_t, float* x, float* y) {
    *x -= 200;
    *y -= 200;
  };
  EXPECT_EQ(Step({{WindowMsg::MouseMove, 0, 0, 205, 205}, {WindowMsg::MouseDown, 1, 0, 205, 205}}),
            (Events{At("6:4", gui), At("6:4", room)}));
}

}  // namespace

}  // namespace input_events_test
