// Virtual buttons over scripted touches and the real system tick: which
// button takes a touch, the frame's flags, the analogue vector and the
// verbs offered, following, release codes, the history and the registry.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/scriptlibs/input/pointer/virtual_fixture.h"

namespace virtual_touch_test {

namespace iv = input_virtual;
using ::testing::HasSubstr;

// Feeds scripted touches through the system tick and checks what the buttons make of them. A
// script line gives frame, event, pointer and position, and one Tick runs one frame, so the number
// of ticks before a check decides which events it sees. Results are read from the button's members
// and getters, from the offers noted by a fake player, or from the verbs of a real one. Tests that
// loop over cases destroy their button and tick on before the next case.
void Set(const CValue& b, const char* name, const CValue& v) {
  CallBuiltin("variable_struct_set", {b, CValue(name), v});
}
bool Held(const CValue& b) { return InputMember(b, "__held").Bool(); }

class VirtualTouchTest : public InputVirtualTest {
 protected:
  // The button is appended to the list and moves to its place by priority in the next tick, so
  // tests may create buttons in a convenient order.
  CValue Rect(double l, double t, double r, double b, double priority = 0) {
    const CValue button = Create();
    Do(button, iv::method_rectangle, {l, t, r, b});
    Do(button, iv::method_priority, {priority});
    return button;
  }
};

TEST_F(VirtualTouchTest, NewTouchGoesToHighestPriorityThenBackground) {
  SetTouchPlayer(NotingPlayer());
  const CValue low = Rect(0, 0, 100, 100, 0);
  const CValue high = Rect(50, 50, 150, 150, 1);
  // The first and third touches lie in both rectangles, the second in neither. Pointers 1, 2 and 3
  // appear to the buttons as devices 0, 1 and 2.
  Script("0 touchdown 1 75 75\n1 touchdown 2 300 300\n2 touchdown 3 80 80\n");
  Tick();
  EXPECT_TRUE(Held(high));
  EXPECT_FALSE(Held(low));
  Tick();
  const CValue background = StateField("__virtual_background");
  EXPECT_TRUE(Held(background));
  EXPECT_EQ(InputMember(background, "__touch_device").Real(), 1);
  // The held button refuses the third touch inside it; the one below takes it.
  Tick();
  EXPECT_EQ(InputMember(high, "__touch_device").Real(), 0);
  EXPECT_EQ(InputMember(low, "__touch_device").Real(), 2);
}

TEST_F(VirtualTouchTest, FirstTouchOnlyAndEdgesInside) {
  SetTouchPlayer(NotingPlayer());
  const CValue only = Rect(0, 0, 100, 100, 1);
  Do(only, iv::method_first_touch_only, {true});
  // Device 0 goes to the background outside; device 1 inside is refused.
  Script(
      "0 touchdown 1 500 300\n1 touchdown 2 50 50\n2 touchup 1 500 300\n2 touchup 2 50 50\n"
      "4 touchdown 3 60 60\n5 touchup 3 60 60\n");
  Tick();
  Tick();
  EXPECT_EQ(InputMember(StateField("__virtual_background"), "__touch_device").Real(), 0);
  EXPECT_FALSE(Held(only));
  // These three ticks run frames 2 to 4. Both fingers lift on frame 2, which frees device 0, so
  // the new finger on frame 4 takes that number and the button accepts it.
  Tick();
  Tick();
  Tick();
  EXPECT_TRUE(Held(only));
  EXPECT_EQ(InputMember(only, "__touch_device").Real(), 0);
  Tick();
  Tick();

  // Each point lies exactly on an edge: two opposite corners of the rectangle, then 40 to the
  // right of and 40 above the circle's centre, which equals its radius. Edges count as inside.
  struct Case {
    bool circle;
    double x, y;
  } cases[] = {{false, 200, 100}, {false, 300, 150}, {true, 440, 100}, {true, 400, 60}};
  std::string script;
  // Seven ticks have run by now, so frame 7 is the next one, and pointers 1 to 3 are used up.
  int frame = 7, pointer = 4;
  std::vector<CValue> buttons;
  for (const Case& c : cases) {
    const CValue b = Create();
    if (c.circle) {
      Do(b, iv::method_circle, {400, 100, 40});
    } else {
      Do(b, iv::method_rectangle, {200, 100, 300, 150});
    }
    Do(b, iv::method_priority, {5});
    buttons.push_back(b);
    const std::string at = " " + std::to_string(int(c.x)) + " " + std::to_string(int(c.y)) + "\n";
    script += std::to_string(frame) + " touchdown " + std::to_string(pointer) + at;
    script += std::to_string(frame + 1) + " touchup " + std::to_string(pointer++) + at;
    frame += 2;
  }
  Script(script);
  TickTo(StateField("__frame").Real() + 1);
  // Case i goes down on frame 7 + 2i, which has run once framesRun is 8 + 2i. The finger lifts one
  // frame later, so the check has to come right after that tick.
  for (size_t i = 0; i < buttons.size(); ++i) {
    while (Frame_Timing.framesRun < uint64_t(8 + 2 * i)) Tick();
    EXPECT_TRUE(Held(buttons[i])) << "case " << i;
  }
}

// A button whose centre is put so that the touch at (300, 200) lies at (dx, dy) from it.
CValue Centred(const CValue& b, double dx, double dy) {
  // Only the centre moves; the box stays, so the touch still hits the button however far away the
  // centre is put. An offset of -120, for example, sets the centre to x = 420.
  Set(b, "__x", CValue(300 - dx));
  Set(b, "__y", CValue(200 - dy));
  return b;
}

TEST_F(VirtualTouchTest, VectorLengthFollowsTheThresholdRamp) {
  // The length is (distance - 50) / (100 - 50), held between 0 and 1. A distance of 75 gives 0.5,
  // exactly 50 gives 0, (60, 80) is 100 away and gives 1, and 130 is cut to 1.
  struct Case {
    double dx, dy, length;
  } cases[] = {{0, 0, 0}, {75, 0, 0.5}, {0, -50, 0}, {60, 80, 1}, {0, 130, 1}};
  for (const Case& c : cases) {
    SetTouchPlayer(NotingPlayer());
    const CValue b = Rect(0, 0, 639, 359, 9);
    // A horizontal pad offers at most one direction, so the count is the click alone at length 0
    // and two otherwise.
    Do(b, iv::method_hpad, {"accept", "left", "right"});
    Centred(b, c.dx, c.dy);
    // The count of frames run is also the number of the next frame, so the touch goes down in the
    // very next tick.
    const double f0 = double(Frame_Timing.framesRun);
    Script(std::to_string(int(f0)) + " touchdown 1 300 200\n" + std::to_string(int(f0) + 1) + " touchup 1 300 200\n");
    TakeCalls();
    Tick();
    const double nx = InputMember(b, "__normalized_x").Real(), ny = InputMember(b, "__normalized_y").Real();
    EXPECT_NEAR(std::hypot(nx, ny), c.length, 1e-9) << c.dx << "," << c.dy;
    const std::vector<std::string> offers = TakeOffers();
    ASSERT_FALSE(offers.empty());
    EXPECT_EQ(offers[0], "offer accept 1 1 0");
    EXPECT_EQ(offers.size(), c.length > 0 ? 2u : 1u) << c.dx << "," << c.dy;
    Do(b, iv::method_destroy);
    // The first tick plays the lift of the finger; the second leaves a quiet frame before the next
    // case.
    Tick();
    Tick();
  }
}

TEST_F(VirtualTouchTest, PadsOfferTheVerbsOfTheirSector) {
  // Angles run anticlockwise from the right. The four-way cases sit on sector borders and show
  // that a border belongs to the sector that starts there: 45 is already up, 135 already left. On
  // the eight-way pad 22.5 starts the diagonal, which offers right and then up. On the horizontal
  // pad straight up counts as left and straight down as right; on the vertical one, right counts
  // as up and left as down.
  struct Case {
    const CVariableBinding* type;
    bool four;
    double theta;
    std::vector<std::string> verbs;
  } cases[] = {
      {&iv::method_dpad, true, 45, {"U"}},         {&iv::method_dpad, true, 135, {"L"}},
      {&iv::method_dpad, true, 225, {"D"}},        {&iv::method_dpad, true, 315, {"R"}},
      {&iv::method_dpad, false, 22.5, {"R", "U"}}, {&iv::method_dpad, false, 90, {"U"}},
      {&iv::method_hpad, false, 90, {"L"}},        {&iv::method_hpad, false, 270, {"R"}},
      {&iv::method_vpad, false, 0, {"U"}},         {&iv::method_vpad, false, 180, {"D"}},
  };
  for (const Case& c : cases) {
    SetTouchPlayer(NotingPlayer());
    const CValue b = Rect(0, 0, 639, 359, 9);
    if (c.type == &iv::method_dpad) {
      Do(b, iv::method_dpad, {"C", "L", "R", "U", "D", c.four});
    } else if (c.type == &iv::method_hpad) {
      Do(b, iv::method_hpad, {"C", "L", "R"});
    } else {
      Do(b, iv::method_vpad, {"C", "U", "D"});
    }
    const double rad = c.theta * M_PI / 180;
    // The distance of 200 is beyond the upper threshold, so the angle alone decides the verbs.
    // Screen y grows downwards, hence the minus sign.
    Centred(b, 200 * std::cos(rad), -200 * std::sin(rad));
    const int f0 = int(Frame_Timing.framesRun);
    Script(std::to_string(f0) + " touchdown 1 300 200\n" + std::to_string(f0 + 1) + " touchup 1 300 200\n");
    TakeCalls();
    Tick();
    // The click is offered before the directions.
    std::vector<std::string> want = {"offer C 1 1 0"};
    for (const std::string& v : c.verbs) want.push_back("offer " + v + " 1 1 0");
    EXPECT_EQ(TakeOffers(), want) << c.type->m_binding.name << " " << c.four << " " << c.theta;
    Do(b, iv::method_destroy);
    Tick();
    Tick();
  }
}

TEST_F(VirtualTouchTest, ThumbstickAxesHaveTheirOwnRamp) {
  SetTouchPlayer(NotingPlayer());
  const CValue b = Rect(0, 0, 639, 359, 9);
  Do(b, iv::method_thumbstick, {"C", "L", "R", "U", "D"});
  // Each axis is measured alone: 120 to the left gives raw 120 and value 1, while 30 down is under
  // the threshold of 50 and gives raw 30 but value 0. The opposite directions are offered as 0
  // too, so a stick makes five offers whatever its position.
  Centred(b, -120, 30);
  Script("0 touchdown 1 300 200\n");
  Tick();
  EXPECT_EQ(TakeOffers(), (std::vector<std::string>{"offer C 1 1 0", "offer L 120 1 1", "offer U 0 0 1",
                                                    "offer R 0 0 1", "offer D 30 0 1"}));
}

TEST_F(VirtualTouchTest, FollowingCircleAndRestingTouchpad) {
  SetTouchPlayer(NotingPlayer());
  const CValue circle = Create();
  Do(circle, iv::method_circle, {100, 100, 40});
  Do(circle, iv::method_follow, {true});
  // On frame 1 the finger is 60 from the centre, 20 more than the radius, so the circle moves by
  // those 20: centre 100 to 120, left edge 60 to 80. On frame 0 it is inside and nothing moves.
  Script("0 touchdown 1 120 100\n1 touchmove 1 160 100\n2 touchup 1 160 100\n3 touchdown 2 500 200\n");
  Tick();
  EXPECT_EQ(InputMember(circle, "__x").Real(), 100);
  Tick();
  EXPECT_EQ(InputMember(circle, "__x").Real(), 120);
  EXPECT_EQ(InputMember(circle, "__left").Real(), 80);

  const CValue pad = Rect(300, 0, 600, 300, 3);
  Do(pad, iv::method_touchpad, {"C", "L", "R", "U", "D"});
  // The finger will rest at (500, 200), about 70.7 from the pad's centre (450, 150). Measured from
  // there it would pass the threshold of 50 and offer directions; with this reference a resting
  // finger offers the click alone.
  Do(pad, iv::method_reference_point, {0});
  Tick();
  Tick();
  // The first finger lifted on frame 2, so the new one gets device 0 again.
  ASSERT_EQ(InputMember(pad, "__touch_device").Real(), 0);
  TakeCalls();
  for (int i = 0; i < 3; ++i) {
    Tick();
    EXPECT_EQ(TakeOffers(), (std::vector<std::string>{"offer C 1 1 0"})) << i;
  }
}

TEST_F(VirtualTouchTest, MomentaryAndReleaseCodes) {
  SetTouchPlayer(NotingPlayer());
  const CValue moment = Rect(0, 0, 100, 100, 1);
  Do(moment, iv::method_momentary, {true});
  // The finger is never lifted, so the release seen on the second tick comes from the button being
  // momentary. On the third tick the device is cleared too, and the resting finger is not captured
  // afresh.
  Script("0 touchdown 1 50 50\n");
  Tick();
  EXPECT_TRUE(Do(moment, iv::method_pressed).Bool());
  EXPECT_TRUE(Do(moment, iv::method_check).Bool());
  Tick();
  EXPECT_FALSE(Do(moment, iv::method_check).Bool());
  EXPECT_TRUE(Do(moment, iv::method_released).Bool());
  Tick();
  EXPECT_FALSE(Do(moment, iv::method_released).Bool());
  EXPECT_TRUE(InputMember(moment, "__touch_device").IsUndefined());

  const CValue gone = Rect(200, 0, 300, 100, 1);
  Do(gone, iv::method_release_behavior, {1});
  const CValue stay = Rect(400, 0, 500, 100, 1);
  Do(stay, iv::method_release_behavior, {2});
  Do(stay, iv::method_follow, {true});
  // Removes the point that release code 2 would return to, so the button has to stay where
  // following left it.
  Set(stay, "__start_x", CValue());
  Script("3 touchdown 2 250 50\n3 touchdown 3 450 50\n4 touchmove 3 550 50\n5 touchup 2 250 50\n5 touchup 3 550 50\n");
  Tick();
  Tick();
  const double movedX = InputMember(stay, "__x").Real();
  // The finger at 550 is 50 past the right edge of 500, and the button follows by that much:
  // centre 450 to 500.
  EXPECT_EQ(movedX, 500);
  Tick();  // released
  EXPECT_TRUE(Do(gone, iv::method_released).Bool());
  // Destruction waits until the frame after the release, which leaves one tick in which the
  // released flag can be read.
  EXPECT_TRUE(Run(&iv::qxl_Script_input_is_virtual, {gone}).Bool());
  Tick();  // cleared: code 1 destroys, code 2 without a start point stays
  EXPECT_FALSE(Run(&iv::qxl_Script_input_is_virtual, {gone}).Bool());
  EXPECT_EQ(InputMember(stay, "__x").Real(), movedX);
}

TEST_F(VirtualTouchTest, HistoryGettersCheckClampAndSum) {
  const CValue b = Create();
  Do(b, iv::method_record_history, {true});
  EXPECT_THAT(MessageOf([&] { Do(b, iv::method_get_history_distance, {15}); }),
              HasSubstr("\nNumber of sampling frames (15) cannot exceed INPUT_TOUCH_HISTORY_FRAMES (10)\n"));
  EXPECT_THAT(MessageOf([&] { Do(b, iv::method_get_history_distance, {0}); }),
              HasSubstr("\nNumber of sampling frames must be 1 or greater\n"));
  // The first round has no sample and the second has one. Neither makes a step to measure, so the
  // getters answer 0.
  for (int samples = 0; samples < 2; ++samples) {
    for (const CVariableBinding* m :
         {&iv::method_get_history_direction, &iv::method_get_history_distance, &iv::method_get_history_speed})
      EXPECT_EQ(Do(b, *m, {3}).Real(), 0) << m->m_binding.name << " " << samples;
    Do(b, iv::method___history_push, {0, 0});
  }
  Do(b, iv::method___history_push, {3, 4});  // newest first: (6,12) (3,4) (0,0) (0,0)
  Do(b, iv::method___history_push, {6, 12});
  // The newest step, (3, 4) to (6, 12), is hypot(3, 8) long and the one before it 5; the step
  // between the two equal oldest samples would add nothing.
  EXPECT_DOUBLE_EQ(Do(b, iv::method_get_history_distance, {2.5}).Real(), std::hypot(3, 8) + 5);
  EXPECT_DOUBLE_EQ(Do(b, iv::method_get_history_distance, {1}).Real(), std::hypot(3, 8));
  // Unlike the distance getter, speed accepts 15 here. It divides by 3, the number of steps
  // between the four samples present.
  EXPECT_DOUBLE_EQ(Do(b, iv::method_get_history_speed, {15}).Real(), (std::hypot(3, 8) + 5) / 3);
  // Switching recording on again keeps the samples already taken; switching it off drops the
  // history.
  Do(b, iv::method_record_history, {true});
  EXPECT_EQ(InputMember(b, "__history_count").Real(), 4);
  Do(b, iv::method_record_history, {false});
  EXPECT_TRUE(Do(b, iv::method_get_history).IsUndefined());
}

TEST_F(VirtualTouchTest, UnknownReferenceStopsTheTick) {
  SetTouchPlayer(NotingPlayer());
  const CValue b = Rect(0, 0, 100, 100, 1);
  // The setter stores an unknown code without complaint. The error comes from the tick in which a
  // touch needs the reference point.
  Do(b, iv::method_reference_point, {7});
  Script("0 touchdown 1 50 50\n");
  EXPECT_THAT(MessageOf([&] { Tick(); }), HasSubstr("\nReference point type (7) not supported\n"));
}

TEST_F(VirtualTouchTest, GreaterOfferWinsAndEarlierAmongEquals) {
  SetTouchPlayer(Player(0));
  // Priority 2 offers "left" as its click (1); priority 1's stick offers it at 0.5.
  const CValue click = Rect(0, 0, 639, 359, 2);
  Do(click, iv::method_button, {"left"});
  const CValue stick = Rect(0, 0, 639, 359, 1);
  Do(stick, iv::method_thumbstick, {"cancel", "left", "right", "accept", "accept"});
  // The touch is 75 to the left, so the stick offers "left" with value 0.5 and raw 75. A raw of 1
  // below therefore proves that the click's offer was kept.
  Centred(stick, -75, 0);
  // Two sticks offering "right" at 1 with raws 120 and 150: the earlier stays.
  const CValue first = Rect(0, 0, 639, 359, 0.5);
  Do(first, iv::method_thumbstick, {"cancel", "left", "right", "accept", "accept"});
  Centred(first, 120, 0);
  const CValue second = Rect(0, 0, 639, 359, 0.25);
  Do(second, iv::method_thumbstick, {"cancel", "left", "right", "accept", "accept"});
  Centred(second, 150, 0);
  // The four fingers land on the same spot in one frame. A held button refuses further touches, so
  // they spread over the four buttons.
  Script("0 touchdown 1 300 200\n0 touchdown 2 300 200\n0 touchdown 3 300 200\n0 touchdown 4 300 200\n");
  Tick();
  ASSERT_TRUE(Held(click) && Held(stick) && Held(first) && Held(second));
  EXPECT_EQ(InputMember(Verb("left"), "__value").Real(), 1);
  EXPECT_EQ(InputMember(Verb("left"), "__raw").Real(), 1);
  // Both sticks reach the value 1, so the raw number is what tells them apart.
  EXPECT_EQ(InputMember(Verb("right"), "__raw").Real(), 120);
}

TEST_F(VirtualTouchTest, RegistryOrderDestroyAllAndTouchPlayer) {
  const CValue background = StateField("__virtual_background");
  ASSERT_EQ(List().Length(), 1);
  EXPECT_EQ(List()[0].Get().Obj(), background.Obj());
  // The display is 800 x 600: a square of side 800, offered touches last.
  EXPECT_EQ(InputMember(background, "__right").Real(), 800);
  EXPECT_EQ(InputMember(background, "__bottom").Real(), 800);
  EXPECT_EQ(InputMember(background, "__priority").Real(), -INFINITY);
  // The background button survives this call, and debug drawing leaves it out.
  Run(&iv::qxl_Script_input_virtual_destroy_all);
  Run(&iv::qxl_Script_input_virtual_debug_draw);
  EXPECT_TRUE(Run(&iv::qxl_Script_input_is_virtual, {background}).Bool());
  EXPECT_TRUE(g_virtualDraws.empty());

  const CValue zero = Rect(0, 0, 10, 10, 0), five = Rect(0, 0, 10, 10, 5), minus = Rect(0, 0, 10, 10, -1);
  // Before the tick the list is still in order of creation, with the newest button at the end.
  EXPECT_EQ(List()[3].Get().Obj(), minus.Obj());
  Tick();
  const ZqrObjectBase* order[] = {five.Obj(), zero.Obj(), minus.Obj(), background.Obj()};
  ASSERT_EQ(List().Length(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(List()[i].Get().Obj(), order[i]) << i;
  // Without a touch player: no capture, no tick, faded drawing.
  Script("1 touchdown 1 5 5\n");
  Tick();
  EXPECT_FALSE(Held(five));
  Run(&iv::qxl_Script_input_virtual_debug_draw);
  EXPECT_EQ(g_virtualDraws.size(), 3u);
  EXPECT_EQ(g_virtualDraws[0], "rectangle 0 0 10 10 outline 0.33");

  const CValue player = NotingPlayer();
  SetTouchPlayer(player);
  Set(five, "__touch_device", CValue(4));
  // Setting the same player again changes nothing, so the device written by hand stays. Taking the
  // player away lets go of the touches.
  SetTouchPlayer(player);
  EXPECT_EQ(InputMember(five, "__touch_device").Real(), 4);
  SetTouchPlayer(CValue());
  EXPECT_TRUE(InputMember(five, "__touch_device").IsUndefined());

  Run(&iv::qxl_Script_input_virtual_destroy_all);
  for (const CValue& b : {zero, five, minus}) EXPECT_FALSE(Run(&iv::qxl_Script_input_is_virtual, {b}).Bool());
  // Destroyed buttons stop counting as virtual at once but stay in the list until the next tick
  // removes them.
  EXPECT_EQ(List().Length(), 4);
  Tick();
  ASSERT_EQ(List().Length(), 1);
  // Values that are not buttons get the answer false and raise no error.
  for (const CValue& v : {CValue(3), CValue("button"), CValue()})
    EXPECT_FALSE(Run(&iv::qxl_Script_input_is_virtual, {v}).Bool());
}

}  // namespace virtual_touch_test
