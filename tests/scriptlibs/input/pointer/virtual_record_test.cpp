// Virtual button records: members, shapes, types, setters, queries and
// debug drawing.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/pointer/virtual_fixture.h"

namespace virtual_record_test {

namespace iv = input_virtual;

// Calls the methods of single button records and reads their members back, mostly without running
// a tick. Where a test needs a held button, Set and HoldTouch write the state straight into the
// record, so no touch has to be scripted or captured. Ticks appear where the state of the button
// list matters, and drawing is checked through the text recorder of the fixture.
void Set(const CValue& b, const char* name, const CValue& v) {
  CallBuiltin("variable_struct_set", {b, CValue(name), v});
}

// A button that holds a touch of `device`, as a capture leaves it.
void HoldTouch(const CValue& b, int32_t device) {
  Set(b, "__touch_device", CValue(device));
  Set(b, "__held", CValue(true));
  // Not zero, so a getter that answers 0 after the button is destroyed can be told from one that
  // still reads the member.
  Set(b, "__touch_x", CValue(5));
}

TEST_F(InputVirtualTest, NewRecordHasNoShapeNoVerbsAndDrawsNothing) {
  SetTouchPlayer(NotingPlayer());
  const CValue b = Create();
  EXPECT_EQ(Do(b, iv::method_get_type).Real(), 0);
  const CValue t = Do(b, iv::method_get_threshold);
  // These two defaults are the ends of the ramp for the analogue vector: a touch 50 from the
  // centre still gives length 0, one at 100 gives 1.
  EXPECT_EQ(Field(t, "__mini").Real(), 50);
  EXPECT_EQ(Field(t, "__maxi").Real(), 100);
  const CValue pos = Do(b, iv::method_get_position);
  for (const char* m : {"__left", "__top", "__right", "__bottom", "__width", "__height", "__x", "__y", "__radius"})
    EXPECT_TRUE(Field(pos, m).IsUndefined()) << m;
  const CValue verbs = Do(b, iv::method_get_verbs);
  for (const char* m : {"__click", "__left", "__right", "__up", "__down"})
    EXPECT_TRUE(Field(verbs, m).IsUndefined()) << m;
  EXPECT_EQ(Do(b, iv::method_get_touch_dx).Real(), 0);
  Do(b, iv::method_debug_draw);
  EXPECT_TRUE(g_virtualDraws.empty());
}

TEST_F(InputVirtualTest, ShapesSetBoxCentreAndStart) {
  // The rectangle is given with its corners swapped and comes out ordered. Its far edges count as
  // part of it, so the width is 100 - 20 + 1 = 81 and the height 50 - 10 + 1 = 41. The circle's
  // box is simply the centre plus and minus the radius, with a width of 2 * 10 = 20 and no extra
  // one.
  struct Case {
    bool circle;
    std::vector<CValue> args;
    double left, top, right, bottom, width, height, x, y;
    CValue radius;
  } cases[] = {
      {false, {100, 50, 20, 10}, 20, 10, 100, 50, 81, 41, 60, 30, CValue()},
      {true, {50, 60, 10}, 40, 50, 60, 70, 20, 20, 50, 60, CValue(10)},
  };
  for (const Case& c : cases) {
    const CValue b = Create();
    // The shape setters hand back the button itself, which lets calls be chained.
    EXPECT_EQ(Do(b, c.circle ? iv::method_circle : iv::method_rectangle, c.args).Obj(), b.Obj());
    // The centre is listed twice because setting a shape also sets the start point to it.
    const double want[] = {c.left, c.top, c.right, c.bottom, c.width, c.height, c.x, c.y, c.x, c.y};
    const char* names[] = {"__left",   "__top", "__right", "__bottom",  "__width",
                           "__height", "__x",   "__y",     "__start_x", "__start_y"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Field(b, names[i]).Real(), want[i]) << names[i] << " circle " << c.circle;
    // A rectangle leaves the radius undefined rather than 0, so the number is read only for the
    // circle.
    EXPECT_EQ(Field(b, "__radius").IsUndefined(), c.radius.IsUndefined());
    if (!c.radius.IsUndefined()) {
      EXPECT_EQ(Field(b, "__radius").Real(), c.radius.Real());
    }
    EXPECT_EQ(Field(b, "__circular").Bool(), c.circle);
  }
}

TEST_F(InputVirtualTest, TypeSettersStoreTypeAndEveryVerb) {
  const CValue b = Create();
  // The order is click, left, right, up, down. "accept" may serve two of them at once.
  const std::vector<CValue> five = {"accept", "left", "right", "cancel", "accept"};
  Do(b, iv::method_dpad, five);
  EXPECT_EQ(Do(b, iv::method_get_type).Real(), 2);
  std::vector<CValue> six = five;
  // The sixth argument picks the four-way pad, type 1; without it the pad is type 2 and can offer
  // two verbs on a diagonal.
  six.push_back(true);
  Do(b, iv::method_dpad, six);
  EXPECT_EQ(Do(b, iv::method_get_type).Real(), 1);
  Do(b, iv::method_touchpad, five);
  EXPECT_EQ(Field(b, "__max_distance").Real(), 10);
  Do(b, iv::method_thumbstick, five);
  // The thumbstick has just filled all five verbs, so this shows that a plain button clears the
  // four directions instead of leaving old names behind.
  Do(b, iv::method_button, {"accept"});
  EXPECT_EQ(Do(b, iv::method_get_type).Real(), 0);
  EXPECT_STREQ(Field(b, "__verb_click").Text(), "accept");
  for (const char* m : {"__verb_left", "__verb_right", "__verb_up", "__verb_down"})
    EXPECT_TRUE(Field(b, m).IsUndefined()) << m;
}

TEST_F(InputVirtualTest, BackgroundAndDestroyedRecordsRefuseShapeAndType) {
  const CValue destroyed = Create();
  // The shape is given before the destroy so that there is a right edge of 10 to compare with
  // afterwards.
  Do(destroyed, iv::method_rectangle, {0, 0, 10, 10});
  Do(destroyed, iv::method_destroy);
  for (const CValue& b : {StateField("__virtual_background"), destroyed}) {
    // Read before the setters run: a refused call must leave these values alone, yet still return
    // the button.
    const double right = Field(b, "__right").Real();
    const double type = Field(b, "__type").Real();
    EXPECT_EQ(Do(b, iv::method_rectangle, {1, 2, 3, 4}).Obj(), b.Obj());
    EXPECT_EQ(Do(b, iv::method_circle, {1, 2, 3}).Obj(), b.Obj());
    EXPECT_EQ(Do(b, iv::method_dpad, {"accept", "left", "right", "cancel", "accept"}).Obj(), b.Obj());
    EXPECT_EQ(Field(b, "__right").Real(), right);
    EXPECT_FALSE(Field(b, "__circular").Bool());
    EXPECT_EQ(Field(b, "__type").Real(), type);
  }
  // The same priority again leaves the list clean; another one marks it.
  Tick();
  const CValue b = Create();
  // The tick puts the new button in order and clears the dirty mark, which the checks below need
  // as their starting point.
  Tick();
  ASSERT_FALSE(StateField("__virtual_order_dirty").Bool());
  // A difference of 0.000001 from the priority of 0 is within the comparison epsilon and counts as
  // no change.
  EXPECT_EQ(Do(b, iv::method_priority, {0.000001}).Obj(), b.Obj());
  EXPECT_FALSE(StateField("__virtual_order_dirty").Bool());
  Do(b, iv::method_priority, {2});
  EXPECT_TRUE(StateField("__virtual_order_dirty").Bool());
}

TEST_F(InputVirtualTest, DeactivatingAndFirstTouchOnlyReleaseOnlyWhatTheyMust) {
  const CValue b = Create();
  HoldTouch(b, 2);
  // Going from active to inactive lets go of the touch at once, without waiting for a tick.
  Do(b, iv::method_active, {false});
  EXPECT_TRUE(Field(b, "__touch_device").IsUndefined());
  EXPECT_FALSE(Do(b, iv::method_check).Bool());
  HoldTouch(b, 2);
  Do(b, iv::method_active, {false});  // already inactive: nothing cleared
  EXPECT_TRUE(Do(b, iv::method_check).Bool());

  // The button already holds a touch when the option is switched on. Device 3 is not the first
  // touch and is let go; device 0 is, and stays held.
  struct Case {
    int32_t device;
    bool cleared;
  } cases[] = {{3, true}, {0, false}};
  for (const Case& c : cases) {
    const CValue button = Create();
    HoldTouch(button, c.device);
    Do(button, iv::method_first_touch_only, {true});
    EXPECT_EQ(Field(button, "__touch_device").IsUndefined(), c.cleared) << c.device;
    EXPECT_EQ(Do(button, iv::method_check).Bool(), !c.cleared) << c.device;
    EXPECT_TRUE(Do(button, iv::method_get_first_touch_only).Bool());
  }
}

TEST_F(InputVirtualTest, DestroyedRecordAnswersFalseOrZeroButKeepsItsType) {
  const CValue b = Create();
  Do(b, iv::method_thumbstick, {"accept"});
  HoldTouch(b, 1);
  // The members are given true or non-zero values first, so the false and 0 answers below must
  // come from the button being destroyed and not from empty fields.
  Set(b, "__pressed", CValue(true));
  Set(b, "__normalized_x", CValue(0.5));
  Set(b, "__prev_x", CValue(1));
  Do(b, iv::method_destroy);
  for (const CVariableBinding* m : {&iv::method_pressed, &iv::method_check, &iv::method_released})
    EXPECT_FALSE(Do(b, *m).Bool()) << m->m_binding.name;
  for (const CVariableBinding* m : {&iv::method_get_x, &iv::method_get_touch_x, &iv::method_get_touch_dx})
    EXPECT_EQ(Do(b, *m).Real(), 0) << m->m_binding.name;
  // The thumbstick's type, 5, survives the destroy.
  EXPECT_EQ(Do(b, iv::method_get_type).Real(), 5);
}

TEST_F(InputVirtualTest, PositionStructIsSharedAndHoldsTheLastCaller) {
  const CValue a = Create(), b = Create();
  Do(a, iv::method_circle, {1, 2, 3});
  Do(b, iv::method_rectangle, {10, 20, 30, 40});
  const CValue first = Do(a, iv::method_get_position);
  const CValue second = Do(b, iv::method_get_position);
  // The second call overwrites what the first returned: left reads 10 from the rectangle, not 1 -
  // 3 = -2 from the circle, and the radius 3 is gone. Code that needs two positions must copy the
  // numbers out between the calls.
  EXPECT_EQ(first.Obj(), second.Obj());
  EXPECT_EQ(Field(first, "__left").Real(), 10);
  EXPECT_TRUE(Field(first, "__radius").IsUndefined());
}

TEST_F(InputVirtualTest, DebugDrawFadedAndHeldForms) {
  // Buttons are drawn faded while there is no touch player, so one is set to leave inactivity as
  // the cause of fading.
  SetTouchPlayer(NotingPlayer());
  const CValue faded = Create();
  Do(faded, iv::method_rectangle, {10, 20, 30, 40});
  Do(faded, iv::method_active, {false});
  g_virtualAlpha = 0.6;
  Do(faded, iv::method_debug_draw);
  // Fading multiplies the current alpha by 0.33, here 0.6 * 0.33 = 0.198. The alpha is then put
  // back, as the next line checks.
  EXPECT_EQ(g_virtualDraws, (std::vector<std::string>{"rectangle 10 20 30 40 outline 0.198"}));
  EXPECT_DOUBLE_EQ(g_virtualAlpha, 0.6);

  g_virtualDraws.clear();
  g_virtualAlpha = 1;
  const CValue held = Create();
  Do(held, iv::method_circle, {50, 60, 8});
  HoldTouch(held, 1);
  // A held circle is drawn in three parts at full alpha: its outline of radius 8, an outline of
  // half that, 4, and a filled mark at the centre, where the vector is still zero.
  Do(held, iv::method_debug_draw);
  EXPECT_EQ(g_virtualDraws, (std::vector<std::string>{"circle 50 60 8 outline 1", "circle 50 60 4 outline 1",
                                                      "circle 50 60 0 filled 1"}));
}

}  // namespace virtual_record_test
