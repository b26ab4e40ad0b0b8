// Gestures over scripted steps of 20 ms on the virtual clock, with the DPI
// fixed at 100 (10 pixels = 0.1 inch): window messages go in, the input step
// commits them and the mouse pass runs the gesture pass first. One handler
// logs every gesture event it runs with the event_data values a test asks for.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/platform/Clock.h"
#include "engine/platform/OsInfo.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/Thread.h"
#include "engine/run/Gesture.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/InteractionGroup.h"
#include "engine/run/SharedBlock.h"
#include "engine/run/Window.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "tests/object/collision_fixture.h"

namespace gesture_test {

namespace {

// Step length in microseconds, as the clock's sleep takes it. The time limits tested below are
// reached by counting steps: eight of them make 0.16 s.
constexpr int64_t kGestureStep = 20000;

// The value of a key in a map, or NaN when the map or key is missing.
double GestureMapValue(int32_t map, const char* key) {
  // NaN rather than 0 for a missing map or key lets the log tell an absent value from a real zero.
  CDS_Dictionary* d = DsMap_Get(map);
  if (d == nullptr) return std::nan("");
  CValue k(key);
  DsMapEntry* e = d->Find(&k.v);
  return e != nullptr ? RValue_GetReal(&e->value) : std::nan("");
}

// Prints whole numbers without decimals and others with three, so 1.5 becomes 1.500 and 2/3
// becomes 0.667. NaN becomes a question mark. Expected lines have to be written in this form.
std::string GestureNumber(double v) {
  if (std::isnan(v)) return "?";
  // The size limit keeps the cast within int64_t. An infinity equals its own floor, but fails the
  // limit and goes to the text path.
  if (v == std::floor(v) && std::fabs(v) < 1e9) return std::to_string(int64_t(v));
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// Replaces the window, clock, DPI and client size with fixed ones, so positions and times are the
// same in every run. A test loads objects, places instances and sets keys_, then compares what
// Step returns with lines built by At.
class GestureTest : public CollisionWorldTest {
 protected:
  void SetUp() override {
    CollisionWorldTest::SetUp();
    Platform_RecordMainThread();
    // The previous window and clock are kept because the replacements are members of this fixture
    // and must be uninstalled before it is destroyed.
    previousWindow_ = PlatformWindow_Install(&window_);
    previousClock_ = Platform_InstallClock(&clock_);
    IO_ResetAll();
    Window_ResetAll();
    IO_Init();
    Gesture_ResetAll();
    hooks_ = InputEvent_Hooks;
    overrides_ = OsInfo_Overrides;
    OsInfo_Overrides.dpi = [](bool) { return 100.0; };
    // A copy of the whole block, so TearDown can undo the client size set here and any later
    // change by a test.
    block_ = SharedBlock_Get();
    SharedBlock_Get().clientWidth = 640;
    SharedBlock_Get().clientHeight = 480;
    g_sprites[0] = Sprite(16, 16);
    g_sprites[1] = Sprite(300, 300);  // under both fingers of the two-finger tests
    // Writes event number, @ and instance id, then one key=value for each entry of keys_. The map
    // has to be read while the event runs, since there is none to read afterwards.
    g_handlers[0] = [this](CInstance* self, CInstance*) {
      std::string line = std::to_string(Event_Current.number) + "@" + std::to_string(self->m_id);
      const int32_t map = Gesture_EventData();
      for (const std::string& key : keys_) line += " " + key + "=" + GestureNumber(GestureMapValue(map, key.c_str()));
      log_.push_back(line);
    };
  }
  void TearDown() override {
    // Gestures are dropped first, while the clock, window and input state they were built on are
    // still in place.
    Gesture_ResetAll();
    GUI_Reset();
    InputEvent_Hooks = hooks_;
    OsInfo_Overrides = overrides_;
    SharedBlock_Get() = block_;
    IO_ResetAll();
    Window_ResetAll();
    Platform_InstallClock(previousClock_);
    PlatformWindow_Install(previousWindow_);
    CollisionWorldTest::TearDown();
  }

  // Works out the collision box at once, so a pointer can be tested against the instance without
  // an earlier game step. Sprite 0 covers 16 by 16 pixels from the given point.
  CInstance* Shaped(int32_t object, float x, float y, int32_t sprite = 0) {
    CInstance* in = Spawn(object, x, y);
    in->SetSpriteIndex(sprite);
    Compute_BoundingBox(in, false);
    return in;
  }

  // One 20 ms step: the messages, the input commit, then the mouse pass.
  std::vector<std::string> Step(const std::vector<WindowMessage>& messages = {}) {
    // Messages go in before the clock moves and before the commit, so one call's messages all
    // belong to the same step.
    for (const WindowMessage& m : messages) Window_Proc(m);
    clock_.SleepMicros(kGestureStep);
    IO_Update();
    // Cleared right before the mouse pass, so the result holds this pass's events and nothing from
    // earlier steps.
    log_.clear();
    HandleMouse();
    return log_;
  }
  // Runs idle steps and joins their lines. The result shows that an event came, but not in which
  // step.
  std::vector<std::string> Steps(int n) {
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i)
      for (const std::string& line : Step()) all.push_back(line);
    return all;
  }

  static WindowMessage Down(int32_t x, int32_t y) { return {WindowMsg::MouseDown, 1, 0, x, y}; }
  static WindowMessage Up(int32_t x, int32_t y) { return {WindowMsg::MouseUp, 1, 0, x, y}; }
  static WindowMessage Move(int32_t x, int32_t y) { return {WindowMsg::MouseMove, 0, 0, x, y}; }
  // The id is the system's pointer id. Event data uses track numbers instead: in the pinch test
  // ids 1 and 2 appear as touch1=0 and touch2=1.
  static WindowMessage TouchDown(int32_t id, int32_t x, int32_t y) { return {WindowMsg::PointerDown, id, 0, x, y}; }
  static WindowMessage TouchMove(int32_t id, int32_t x, int32_t y) { return {WindowMsg::PointerUpdate, id, 0, x, y}; }
  static WindowMessage TouchUp(int32_t id, int32_t x, int32_t y) { return {WindowMsg::PointerUp, id, 0, x, y}; }
  // Has to match the handler's format exactly: the rest begins with a space and follows the order
  // of keys_.
  static std::string At(int32_t number, CInstance* in, const std::string& rest = "") {
    return std::to_string(number) + "@" + std::to_string(in->m_id) + rest;
  }

  CHeadlessWindow window_;
  CVirtualClock clock_{1000000};
  CPlatformWindow* previousWindow_ = nullptr;
  CClock* previousClock_ = nullptr;
  InputEventHooks hooks_{};
  OsInfoOverrides overrides_{};
  SharedRunnerBlock block_{};
  // Keys the handler logs, in this order. While it is empty a line is just number@id.
  std::vector<std::string> keys_;
};

using Lines = std::vector<std::string>;

// Local tap, double tap, drag and flick events and the global tap.
std::vector<DataFileObjectEventDesc> OneFingerEvents() {
  std::vector<DataFileObjectEventDesc> events;
  // Type 13 is the gesture event. Numbers 0 to 5 are tap, double tap, drag start, dragging, drag
  // end and flick, raised for the instance touched, and 64 is the tap that reaches instances
  // anywhere.
  for (int32_t n : {0, 1, 2, 3, 4, 5, 64}) events.push_back(Ev(13, n, 0));
  return events;
}

}  // namespace

TEST_F(GestureTest, AClickRaisesATapUnderThePointerAndTheGlobalTapEverywhere) {
  ASSERT_TRUE(Load({Obj("T", -1, OneFingerEvents())}));
  CInstance* under = Shaped(0, 0, 0);
  CInstance* away = Shaped(0, 100, 100);
  keys_ = {"tapcount", "rawposX", "rawposY"};
  EXPECT_EQ(Step({Move(5, 6), Down(5, 6)}), Lines{});
  // The local tap comes first and goes only to the instance under (5, 6). The global one follows
  // for both, with the same values.
  EXPECT_EQ(Step({Up(5, 6)}), (Lines{At(0, under, " tapcount=1 rawposX=5 rawposY=6"),
                                     At(64, under, " tapcount=1 rawposX=5 rawposY=6"),
                                     At(64, away, " tapcount=1 rawposX=5 rawposY=6")}));
  EXPECT_EQ(Gesture_EventData(), -1) << "event_data is -1 outside the event";
  EXPECT_EQ(BuiltinVariable_Hooks.eventData, &Gesture_EventData);
  EXPECT_EQ(Steps(10), Lines{}) << "the counting tap waits and then ends quietly";
}

TEST_F(GestureTest, QuickClicksCountTapsAndTheSecondGivesOneDoubleTap) {
  ASSERT_TRUE(Load({Obj("T", -1, {Ev(13, 0, 0), Ev(13, 1, 0)})}));
  CInstance* in = Shaped(0, 0, 0);
  keys_ = {"tapcount"};
  Step({Move(5, 5), Down(5, 5)});
  // With counting on, a tap is raised on release without waiting to see whether a second click
  // follows.
  EXPECT_EQ(Step({Up(5, 5)}), (Lines{At(0, in, " tapcount=1")}));
  EXPECT_EQ(Step({Down(6, 5)}), Lines{});  // 20 ms and 0.01 inch away
  // The second tap raises both events, and the double tap's map has no tapcount key. The third
  // click below only raises the count and gives no further double tap.
  EXPECT_EQ(Step({Up(6, 5)}), (Lines{At(0, in, " tapcount=2"), At(1, in, " tapcount=?")}));
  Step({Down(5, 5)});
  EXPECT_EQ(Step({Up(5, 5)}), (Lines{At(0, in, " tapcount=3")}));
  // A press after the double-tap time starts anew.
  Steps(6);
  // Six idle steps have passed since the last release, so the count returns to 1.
  Step({Down(5, 5)});
  EXPECT_EQ(Step({Up(5, 5)}), (Lines{At(0, in, " tapcount=1")}));
}

TEST_F(GestureTest, WithoutTapCountingATapWaitsAndADoubleClickIsOnlyADoubleTap) {
  ASSERT_TRUE(Load({Obj("T", -1, {Ev(13, 0, 0), Ev(13, 1, 0)})}));
  CInstance* in = Shaped(0, 0, 0);
  Gesture_Settings.tapCount = false;
  Step({Move(5, 5), Down(5, 5)});
  // With counting off the tap cannot be raised yet, because a second click would turn it into a
  // double tap.
  EXPECT_EQ(Step({Up(5, 5)}), Lines{});
  EXPECT_EQ(Steps(6), (Lines{At(0, in)})) << "after the double-tap time";
  Step({Down(5, 5)});
  Step({Up(5, 5)});
  Step({Down(5, 5)});
  // The first click of the pair never shows up as a tap of its own. The idle steps after this make
  // sure it is not merely late.
  EXPECT_EQ(Step({Up(5, 5)}), (Lines{At(1, in)}));
  EXPECT_EQ(Steps(8), Lines{});
}

TEST_F(GestureTest, HoldingStillStartsADragThatEndsWithoutAFlick) {
  ASSERT_TRUE(Load({Obj("T", -1, OneFingerEvents())}));
  CInstance* in = Shaped(0, 0, 0);
  keys_ = {"diffX", "isflick"};
  Step({Move(5, 5), Down(5, 5)});
  // 0.16 s is not yet "over" the drag time: the ninth step (0.18 s) starts it.
  EXPECT_EQ(Steps(7), Lines{});
  EXPECT_EQ(Step(), Lines{});
  // The start event carries no isflick key, which is logged as a question mark. Only the drag's
  // end has it.
  EXPECT_EQ(Step(), (Lines{At(2, in, " diffX=0 isflick=?")}));
  EXPECT_EQ(Steps(3), Lines{}) << "no dragging while the pointer stays";
  // The release ends the drag with isflick=0. No flick follows and no tap either, though the
  // object listens for both.
  EXPECT_EQ(Step({Up(5, 5)}), (Lines{At(4, in, " diffX=0 isflick=0")}));
}

TEST_F(GestureTest, AFastSwipeEndsAsAFlickToTheDragsAndTheReleasePointsInstances) {
  ASSERT_TRUE(Load({Obj("T", -1, OneFingerEvents()), Obj("F", -1, {Ev(13, 5, 0)})}));
  // The first box covers x 0 to 15 and the second 40 to 55, so the release at x 45 is over the
  // second one only.
  CInstance* start = Shaped(0, 0, 0);
  CInstance* end = Shaped(1, 40, 0);
  keys_ = {"rawdiffX", "isflick"};
  Step({Move(5, 5), Down(5, 5)});
  // 10 pixels in 20 ms: 0.1 inch, not more than the drag distance.
  EXPECT_EQ(Step({Move(15, 5)}), Lines{});
  // 11 pixels: the drag starts from the press point; its first step raises only the start.
  EXPECT_EQ(Step({Move(26, 5)}), (Lines{At(2, start, " rawdiffX=0 isflick=?")}));
  // The difference is against the last step, 45 - 26 = 19, not against the press point. The drag
  // stays with the instance it began on, although the pointer left its box long ago.
  EXPECT_EQ(Step({Move(45, 5)}), (Lines{At(3, start, " rawdiffX=19 isflick=?")}));
  // The last move: 19 pixels in 20 ms, 9.5 inches per second.
  EXPECT_EQ(Step({Up(45, 5)}), (Lines{At(4, start, " rawdiffX=19 isflick=1"), At(5, start, " rawdiffX=19 isflick=?"),
                                      At(5, end, " rawdiffX=19 isflick=?")}));
}

TEST_F(GestureTest, OneFingerMapsCarryRawRoomAndGuiValues) {
  ASSERT_TRUE(Load({Obj("T", -1, {Ev(13, 0, 0)})}));
  Shaped(0, 8, 8);
  // The room (640 x 480) is twice the window (320 x 240); the GUI is the
  // window scaled by one half.
  SharedBlock_Get().clientWidth = 320;
  SharedBlock_Get().clientHeight = 240;
  // Elements 0 and 5 are the x and y scale, so raw (8, 10) becomes GUI (4, 5). In the room the
  // same point is (16, 20), since 640 / 320 = 2, and the differences scale the same way.
  GUI_Matrix[0] = GUI_Matrix[5] = 0.5f;
  keys_ = {"gesture",  "touch",    "posX",         "posY",         "rawposX",      "rawposY",      "guiposX",
           "guiposY",  "diffX",    "diffY",        "rawdiffX",     "rawdiffY",     "guidiffX",     "guidiffY",
           "rawstartposX", "rawstartposY", "guistartposX", "guistartposY", "viewstartposX", "viewstartposY",
           "tapcount"};
  Step({Move(8, 10), Down(8, 10)});
  const Lines lines = Step({Up(8, 10)});
  GUI_Reset();
  ASSERT_EQ(lines.size(), 1u);
  // The tap is the second gesture (the first was the press, still unknown).
  EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1),
            "gesture=1 touch=0 posX=16 posY=20 rawposX=8 rawposY=10 guiposX=4 guiposY=5 diffX=16 diffY=20 "
            "rawdiffX=8 rawdiffY=10 guidiffX=4 guidiffY=5 rawstartposX=8 rawstartposY=10 guistartposX=4 "
            "guistartposY=5 viewstartposX=16 viewstartposY=20 tapcount=1");
}

TEST_F(GestureTest, AGameWithoutGestureEventsKeepsNoTracksOrGestures) {
  // The only event is a mouse event of type 6, so nothing in the game asks for gestures.
  ASSERT_TRUE(Load({Obj("M", -1, {Ev(6, 4, 0)})}));
  Shaped(0, 0, 0);
  Step({Move(5, 5), Down(5, 5)});
  Step({TouchDown(9, 50, 50)});
  Steps(3);
  // Checked with the button and the finger still down, so the lists are empty because nothing was
  // tracked and not because the input had ended.
  EXPECT_TRUE(TouchTrack_List().empty());
  EXPECT_TRUE(Gesture_ActiveList().empty());
}

TEST_F(GestureTest, TwoFingersPartingPinchOutThenInAndEndWhenOneLifts) {
  ASSERT_TRUE(Load({Obj("P", -1, {Ev(13, 6, 0), Ev(13, 7, 0), Ev(13, 8, 0), Ev(13, 9, 0)})}));
  CInstance* in = Shaped(0, 0, 0, 1);
  keys_ = {"touch1", "touch2", "rawmidpointX", "relativescale", "absolutescale"};
  // The fingers start 40 pixels apart. The large sprite lies under both of them and under their
  // midpoint.
  Step({TouchDown(1, 80, 100), TouchDown(2, 120, 100)});
  // Finger 2 moves 0.2 inch straight away from finger 1: the pinch starts now
  // and raises its start in the next step.
  EXPECT_EQ(Step({TouchMove(2, 140, 100)}), Lines{});
  // The start event takes the present distance of 80 pixels as its base, so both scales are 1
  // although the fingers began closer together.
  EXPECT_EQ(Step({TouchMove(2, 160, 100)}),
            (Lines{At(6, in, " touch1=0 touch2=1 rawmidpointX=120 relativescale=1 absolutescale=1")}));
  // The distance is now 120: 120 / 80 = 1.5 against both the last step and the base. The midpoint
  // stays at the 120 of the start, although the fingers' real middle is now 140.
  EXPECT_EQ(Step({TouchMove(2, 200, 100)}),
            (Lines{At(8, in, " touch1=0 touch2=1 rawmidpointX=120 relativescale=1.500 absolutescale=1.500")}));
  // Back to 80 pixels: relative to the last step 80 / 120 = 0.667, relative to the base 80 / 80 =
  // 1. Shrinking raises event 7 instead of 8.
  EXPECT_EQ(Step({TouchMove(2, 160, 100)}),
            (Lines{At(7, in, " touch1=0 touch2=1 rawmidpointX=120 relativescale=0.667 absolutescale=1")}));
  EXPECT_EQ(Step(), Lines{}) << "nothing moved";
  // The lifted finger has not moved, so the relative scale is 1 while the absolute one keeps its
  // last value. The finger that stays down starts nothing new.
  EXPECT_EQ(Step({TouchUp(2, 160, 100)}),
            (Lines{At(9, in, " touch1=0 touch2=1 rawmidpointX=120 relativescale=1 absolutescale=1")}));
  EXPECT_EQ(Steps(2), Lines{});
}

TEST_F(GestureTest, WhichFingerMovesStartAPinch) {
  struct Case {
    const char* what;
    int32_t ax, ay, bx, by;  // where each finger goes over four steps
    bool pinch;
  };
  // The fingers start at (100, 100) and (200, 100). Movement alone is not enough: 50 pixels at
  // right angles start nothing. In the last case the directions (-20, 30) and (20, 30) are about
  // 67 degrees apart, so the fingers do not count as moving against each other.
  const Case cases[] = {
      {"both still within 0.1 inch", 105, 100, 195, 100, false},
      {"one straight towards the resting other", 100, 100, 160, 100, true},
      {"one at right angles to the line", 100, 100, 200, 150, false},
      {"both the same way", 130, 100, 230, 100, false},
      {"both towards each other", 130, 100, 170, 100, true},
      {"both apart but less than 135 degrees between them", 80, 130, 220, 130, false},
  };
  for (const Case& c : cases) {
    // The same pointer ids come back in the next case, so tracks and input from the last one must
    // be gone first.
    Gesture_ResetAll();
    IO_ResetAll();
    IO_Init();
    ASSERT_TRUE(Load({Obj("P", -1, {Ev(13, 6, 0)})}));
    Step({TouchDown(1, 100, 100), TouchDown(2, 200, 100)});
    // Four equal moves rather than one jump: a finger going from 200 to 160 passes 190, 180 and
    // 170.
    for (int i = 1; i <= 4; ++i)
      Step({TouchMove(1, 100 + (c.ax - 100) * i / 4, 100 + (c.ay - 100) * i / 4),
            TouchMove(2, 200 + (c.bx - 200) * i / 4, 100 + (c.by - 100) * i / 4)});
    bool started = false;
    // Kind 4 is a pinch. The list is read before the fingers lift, while a pinch that started is
    // still active.
    for (const auto& g : Gesture_ActiveList()) started = started || g->kind == 4;
    EXPECT_EQ(started, c.pinch) << c.what;
    Step({TouchUp(1, 0, 0), TouchUp(2, 0, 0)});
    Steps(2);
    // The next pass loads its objects anew, so this case's instances and objects are freed here.
    ObjectLists_Free();
    Object_FreeAll();
  }
}

TEST_F(GestureTest, ATurnStartsARotationWhoseAbsoluteAngleIsTheRunningSum) {
  ASSERT_TRUE(Load({Obj("R", -1, {Ev(13, 10, 0), Ev(13, 11, 0), Ev(13, 12, 0)})}));
  CInstance* in = Shaped(0, 0, 0, 1);
  keys_ = {"relativeangle", "absoluteangle"};
  // Finger 2 circles finger 1 at 50 pixels, 3 degrees a step (whole pixels
  // make each step 2.5 to 3.5 degrees).
  auto at = [](double degrees) {
    // Angles are measured from straight down, as y grows downwards: 0 degrees is (100, 150), the
    // press position, and 3 degrees rounds to (103, 150).
    const double r = degrees * 3.141592653589793 / 180.0;
    return TouchMove(2, 100 + int32_t(std::lround(50 * std::sin(r))), 100 + int32_t(std::lround(50 * std::cos(r))));
  };
  Step({TouchDown(1, 100, 100), TouchDown(2, 100, 150)});
  Lines all;
  for (int i = 1; i <= 20; ++i)
    for (const std::string& line : Step({at(3.0 * i)})) all.push_back(line);
  for (const std::string& line : Step({TouchUp(2, 0, 0)})) all.push_back(line);
  ASSERT_GE(all.size(), 3u);
  // It starts once 0.16 s of history turn by more than 5 degrees.
  EXPECT_EQ(all.front(), At(10, in, " relativeangle=0 absoluteangle=0"));
  double sum = 0;
  // Skips the first line, the start, and the last, the end. Those between must be turning events,
  // and their relative angles add up to the absolute one.
  for (size_t i = 1; i + 1 < all.size(); ++i) {
    ASSERT_EQ(all[i].rfind("11@", 0), 0u) << all[i];
    // 14 is the length of relativeangle= and also of absoluteangle=.
    const double relative = std::stod(all[i].substr(all[i].find("relativeangle=") + 14));
    const double absolute = std::stod(all[i].substr(all[i].find("absoluteangle=") + 14));
    sum += relative;
    // Whole-pixel positions make a 3 degree step uneven, hence the half degree of tolerance.
    EXPECT_NEAR(relative, 3.0, 0.5);
    EXPECT_NEAR(absolute, sum, 2e-3);
  }
  // Without a minimum number of lines, a rotation that began very late would leave the loop above
  // almost nothing to check.
  EXPECT_GE(all.size(), 10u);
  EXPECT_EQ(all.back().rfind("12@", 0), 0u);
  // The space after the 0 makes sure the value is exactly 0 and not the beginning of something
  // like 0.5.
  EXPECT_NE(all.back().find("relativeangle=0 "), std::string::npos);
  EXPECT_NEAR(std::stod(all.back().substr(all.back().find("absoluteangle=") + 14)), sum, 2e-3);
}

TEST_F(GestureTest, ATurnAcrossTheDownwardVerticalGivesASmallRelativeAngle) {
  ASSERT_TRUE(Load({Obj("R", -1, {Ev(13, 11, 0)})}));
  Shaped(0, 0, 0, 1);
  keys_ = {"relativeangle"};
  Step({TouchDown(1, 100, 100), TouchDown(2, 120, 150)});
  Lines all;
  // From 20 pixels right of straight down to 20 pixels left, in 4-pixel moves.
  for (int x = 116; x >= 80; x -= 4)
    for (const std::string& line : Step({TouchMove(2, x, 150)})) all.push_back(line);
  // Without this the loop below would pass when no rotation had started at all.
  ASSERT_FALSE(all.empty());
  for (const std::string& line : all) {
    // Four pixels at a distance of 50 are at most about 4.6 degrees, so 10 leaves room, while a
    // difference that did not wrap at the vertical would come out near 360.
    const double relative = std::stod(line.substr(line.find('=') + 1));
    EXPECT_LT(std::fabs(relative), 10.0) << line;
  }
}

TEST_F(GestureTest, AQuickTurnOfFingersJustDownStartsNoRotation) {
  ASSERT_TRUE(Load({Obj("R", -1, {Ev(13, 10, 0)})}));
  // The two moves below make a quarter turn within about 40 ms, far more than the angle needed but
  // without the 0.16 s of history a rotation looks at.
  Step({TouchDown(1, 100, 100), TouchDown(2, 100, 150)});
  Step({TouchMove(2, 130, 140)});
  Step({TouchMove(2, 150, 100)});
  // Kind 5 is a rotation.
  for (const auto& g : Gesture_ActiveList()) EXPECT_NE(g->kind, 5);
}

TEST_F(GestureTest, APinchAndARotationMayShareAPair) {
  ASSERT_TRUE(Load({Obj("B", -1, {Ev(13, 6, 0), Ev(13, 10, 0)})}));
  CInstance* in = Shaped(0, 0, 0, 1);
  Step({TouchDown(1, 100, 100), TouchDown(2, 100, 150)});
  // Eight idle steps, 0.16 s, give the pair the history a rotation needs before the swing begins.
  Steps(8);
  // Finger 2 swings out and round: the pair turns and the distance grows.
  Lines all;
  // Seen from finger 1, finger 2 goes from (0, 50) to (60, 72): the distance grows from 50 to
  // about 94 pixels while the line turns by about 40 degrees.
  const int32_t path[][2] = {{110, 160}, {125, 168}, {140, 172}, {160, 172}};
  for (const auto& p : path)
    for (const std::string& line : Step({TouchMove(2, p[0], p[1])})) all.push_back(line);
  Steps(1);
  bool pinch = false, rotate = false;
  // The two start events may come in either order or in different steps, so the lines are only
  // searched for. With keys_ empty they are compared whole.
  for (const std::string& line : all) {
    pinch = pinch || line == At(6, in);
    rotate = rotate || line == At(10, in);
  }
  EXPECT_TRUE(pinch);
  EXPECT_TRUE(rotate);
}

TEST_F(GestureTest, SettingsRoundTripThroughTheirBuiltins) {
  // Empties the function table first, so that it holds only what the interaction group registers.
  // It is emptied again at the end.
  BuiltinFunction_Free();
  Function_Interaction_Init();
  struct Case {
    const char* set;
    const char* get;
    double value, expected;
  };
  // Times are kept in whole microseconds with the rest cut off: 0.2500009 s is 250000.9 and reads
  // back as 0.25. A negative time is not clamped. Distances are kept as float, so 0.3 comes back
  // as the double value of 0.3f.
  const Case cases[] = {
      {"gesture_drag_time", "gesture_get_drag_time", 0.5, 0.5},
      {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.2500009, 0.250000},
      {"gesture_rotate_time", "gesture_get_rotate_time", -1.0, -1.0},
      {"gesture_drag_distance", "gesture_get_drag_distance", 0.3, double(0.3f)},
      {"gesture_flick_speed", "gesture_get_flick_speed", 4, 4},
      {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 1, 1},
      {"gesture_pinch_distance", "gesture_get_pinch_distance", 2, 2},
      {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 30, 30},
      {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 60, 60},
      {"gesture_rotate_angle", "gesture_get_rotate_angle", 12, 12},
      {"gesture_tap_count", "gesture_get_tap_count", 0, 0},
  };
  for (const Case& c : cases) {
    CallAs(nullptr, c.set, {CValue(c.value)});
    EXPECT_EQ(Real(CallAs(nullptr, c.get, {})), c.expected) << c.set;
  }
  BuiltinFunction_Free();
}

}  // namespace gesture_test
