// The cursor record over frames: sets, the mouse, the aim verbs, the gyro,
// the elastic, translations and the three limit modes.
#include <cmath>
#include <string>

#include "engine/platform/Console.h"
#include "scriptlibs/input/pointer/InputCursor.h"
#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace cursor_record_test {

// What the player's motion read gives, and whether its sources hold the mouse.
inline CValue g_motion;
inline bool g_holdsMouse = true;
// These two scripts hand back the globals above, so a test changes what the player answers by
// assigning a global, without installing a new method.
QXL_SCRIPT(cursor_test_motion) { f.Return(g_motion); }
QXL_SCRIPT(cursor_test_holds_mouse) { f.Return(g_holdsMouse); }

// Engine sizes and a camera whose view and angle the tests set.
double g_view[5] = {0, 0, 0, 0, 0};  // x, y, width, height, angle
int32_t g_roomWidth = 640;
int32_t g_roomHeight = 360;
uint8_t g_viewsEnabled = 0;
RoomViewRecord g_views[8] = {};
// Gives out pointers to the globals instead of copies, so a test can switch views on after SetUp
// and the room read sees it.
bool FakeRoom(RoomFields* out) {
  out->width = &g_roomWidth;
  out->height = &g_roomHeight;
  out->viewsEnabled = &g_viewsEnabled;
  out->views = g_views;
  return true;
}
// Each use defines a function with the builtin signature that ignores its arguments and evaluates
// `expr` at call time. That is why changing g_view in the middle of a test changes what the
// replaced camera builtins report.
#define CURSOR_TEST_NUMBER(name, expr) \
  void name(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, expr); }
CURSOR_TEST_NUMBER(GuiWidth, 960)
CURSOR_TEST_NUMBER(GuiHeight, 540)
CURSOR_TEST_NUMBER(ViewX, g_view[0])
CURSOR_TEST_NUMBER(ViewY, g_view[1])
CURSOR_TEST_NUMBER(ViewWidth, g_view[2])
CURSOR_TEST_NUMBER(ViewHeight, g_view[3])
CURSOR_TEST_NUMBER(ViewAngle, g_view[4])
#undef CURSOR_TEST_NUMBER

namespace {

// Runs a real cursor record on player 0, with the player's motion read and source check replaced
// by the scripts above. Tests write record members directly, advance with Tick and compare `__x`
// and `__y`.
class CursorRecordTest : public InputVerbsTest {
 protected:
  std::vector<const char*> BasicVerbs() const override { return {"aim_left", "aim_right", "aim_up", "aim_down"}; }
  void BeforeStart() override { InputLib_Hooks.classCursor = &input_pointer::qxl_id___input_class_cursor; }
  // The base set-up has to come first, because Player(0) and state_ are used below. The room hooks
  // are saved before FakeRoom goes in, so TearDown can put them back.
  void SetUp() override {
    InputVerbsTest::SetUp();
    savedRoom_ = Room_Hooks;
    Room_Hooks.current = &FakeRoom;
    // Views start off and view 0 blank, whatever an earlier test left there. The numbers in g_view
    // are not reset, so a test that enables a view has to fill in all five.
    g_viewsEnabled = 0;
    g_views[0] = RoomViewRecord{};
    g_motion = CValue();
    g_holdsMouse = true;
    player_ = Player(0);
    cursor_ = InputMember(player_, "__cursor");
    Put(player_, "__motion_data_get", CValue::Method(&qxl_Script_cursor_test_motion, nullptr));
    Put(player_, "__source_contains", CValue::Method(&qxl_Script_cursor_test_holds_mouse, nullptr));
    // The neutral state: input and mouse permitted, aim verbs valid, pointer still and not
    // captured. Each test then changes just the flags it is about.
    Put(state_, "__game_input_allowed", CValue(true));
    Put(state_, "__mouse_allowed", CValue(true));
    Put(state_, "__cursor_verbs_valid", CValue(true));
    Put(state_, "__pointer_moved", CValue(false));
    Put(state_, "__mouse_capture", CValue(false));
    Pointer(0, 0, 0, 0);
  }
  void TearDown() override {
    Room_Hooks = savedRoom_;
    // Drops the motion struct held by the global before the base fixture is torn down, so no
    // script value is carried into the next test.
    g_motion = CValue();
    InputVerbsTest::TearDown();
  }
  static void Put(const CValue& s, const char* name, const CValue& v) {
    CallBuiltin("variable_struct_set", {s, CValue(name), v});
  }
  void Set(const char* name, const CValue& v) const { Put(cursor_, name, v); }
  double Get(const char* name) const { return InputMember(cursor_, name).Real(); }
  // The pointer at (x, y) having moved by (dx, dy), the same in every space.
  void Pointer(double x, double y, double dx, double dy) const {
    // One entry for each coordinate space, 0 to 2. Equal entries keep a test's expected numbers
    // independent of the space the cursor is in.
    Put(state_, "__pointer_x", Array({CValue(x), CValue(x), CValue(x)}));
    Put(state_, "__pointer_y", Array({CValue(y), CValue(y), CValue(y)}));
    Put(state_, "__pointer_dx", Array({CValue(dx), CValue(dx), CValue(dx)}));
    Put(state_, "__pointer_dy", Array({CValue(dy), CValue(dy), CValue(dy)}));
  }
  // One library frame with these verb inputs, then the cursor's tick.
  void Tick(const std::vector<VerbInput>& inputs = {}) {
    // The frame goes first because the tick reads the verb values that the frame has just
    // produced.
    Frame(inputs);
    CallOn(cursor_, input_pointer::var___tick);
  }
  void Limit() const { CallOn(cursor_, input_pointer::var___limit); }
  // With two arguments the set is absolute and also moves the previous position, so a test case
  // starting with At begins with no leftover motion.
  void At(double x, double y) const { CallOn(cursor_, input_pointer::var___set, {CValue(x), CValue(y)}); }
  void ExpectAt(double x, double y, const std::string& where = "") const {
    EXPECT_DOUBLE_EQ(Get("__x"), x) << where;
    EXPECT_DOUBLE_EQ(Get("__y"), y) << where;
  }

  RoomHooks savedRoom_{};
  CValue player_;
  CValue cursor_;
};

TEST_F(CursorRecordTest, ANewCursorAndSetsThatShowNoMotion) {
  ExpectAt(0, 0);
  EXPECT_EQ(Get("__coord_space"), 0);
  EXPECT_EQ(Get("__speed"), 5);
  EXPECT_EQ(Get("__elastic_strength"), 0);
  EXPECT_FALSE(InputMember(cursor_, "__translation_active").Bool());
  EXPECT_TRUE(InputMember(cursor_, "__limit_l").IsUndefined());
  EXPECT_TRUE(InputMember(player_, "__cursor").Obj() == cursor_.Obj());
  EXPECT_TRUE(InputMember(cursor_, "__player").Obj() == player_.Obj());

  Tick({{"aim_right", CValue(1.0)}});  // motion +5 in x
  At(10, 20);
  ExpectAt(10, 20);
  EXPECT_EQ(Get("__prev_x"), 10);
  EXPECT_EQ(Get("__prev_y"), 20);
  Tick({{"aim_right", CValue(1.0)}});
  // The third argument makes the set relative: (15, 20) plus (3, -4) gives (18, 16). The previous
  // position shifts by the same amount, from (10, 20) to (13, 16), so the tick's motion of 5 in x
  // survives.
  CallOn(cursor_, input_pointer::var___set, {CValue(3), CValue(-4), CValue(true)});
  ExpectAt(18, 16);
  EXPECT_EQ(Get("__x") - Get("__prev_x"), 5);  // the motion is what it was
  EXPECT_EQ(Get("__y") - Get("__prev_y"), 0);
}

TEST_F(CursorRecordTest, AimVerbsMoveBySpeedAndInversionTurnsOnlyTheVerticalAxis) {
  struct Case {
    const char* verb;
    bool inverted;
    double dx, dy;
  } cases[] = {
      {"aim_down", false, 0, 5},
      {"aim_down", true, 0, -5},
      {"aim_right", false, 5, 0},
      {"aim_right", true, 5, 0},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.verb) + (c.inverted ? " inverted" : "");
    Put(player_, "__cursor_inverted", CValue(c.inverted));
    // Back to the origin for each case, so the expected position equals the movement of one tick
    // at the default speed of 5.
    At(0, 0);
    Tick({{c.verb, CValue(1.0)}});
    ExpectAt(c.dx, c.dy, where);
  }
}

TEST_F(CursorRecordTest, TheMouseHoldsTheCursorUntilAVerbTakesIt) {
  Pointer(40, 30, 2, 1);
  Put(state_, "__pointer_moved", CValue(true));
  Tick();
  ExpectAt(40, 30);
  EXPECT_TRUE(InputMember(cursor_, "__using_mouse").Bool());

  // Not moved: still on the pointer, until a verb deflection takes it over.
  Put(state_, "__pointer_moved", CValue(false));
  // The position changes while the moved flag is false and the deltas are zero. The cursor still
  // goes to (50, 35), which shows that it follows the pointer's position while `__using_mouse` is
  // set.
  Pointer(50, 35, 0, 0);
  Tick();
  ExpectAt(50, 35, "unmoved pointer");
  // One deflection adds 5 to x and clears `__using_mouse`. The idle tick after it must leave 55 in
  // place, although the pointer is still at 50.
  Tick({{"aim_right", CValue(1.0)}});
  EXPECT_FALSE(InputMember(cursor_, "__using_mouse").Bool());
  Tick();
  ExpectAt(55, 35, "the verbs own it");
  Put(state_, "__pointer_moved", CValue(true));
  Tick();
  ExpectAt(50, 35, "the pointer moved again");

  // Captured: the pointer's motion, vertical inverted with the cursor.
  Put(state_, "__mouse_capture", CValue(true));
  Put(player_, "__cursor_inverted", CValue(true));
  // In capture the position (0, 0) is ignored and the deltas are added: 50 + 3 = 53, and 35 - 4 =
  // 31 because the vertical delta is inverted.
  Pointer(0, 0, 3, 4);
  Tick();
  ExpectAt(53, 31, "captured");

  // A moved pointer while the library refuses the mouse: nothing moves.
  Put(state_, "__mouse_allowed", CValue(false));
  // `__pointer_moved` is still true here, and the aim verb does not move the cursor either: a
  // moved but refused mouse holds it where it was.
  Tick({{"aim_right", CValue(1.0)}});
  ExpectAt(53, 31, "mouse refused");
}

TEST_F(CursorRecordTest, TheGyroAddsRoundedTenths) {
  Put(player_, "__gyro_enabled", CValue(true));
  Put(player_, "__gyro_axis_x", CValue(0));
  Put(player_, "__gyro_axis_y", CValue(7));  // no such axis: no vertical motion
  Put(player_, "__gyro_screen_width", CValue(1920));
  Put(player_, "__gyro_sensitivity_x", CValue(2));
  g_motion = CValue::NewStruct();
  // The time step is in microseconds, one sixtieth of a second. At rate 0.5, sensitivity 2 and
  // width 1920 the motion is 0.5 * 2 * 1920 / 60 = 32. The tiny rates come to about 0.00006 either
  // way and round to zero.
  Put(g_motion, "delta_time", CValue(1000000.0 / 60));
  struct Case {
    double rate, dx;
  } cases[] = {{0.5, 32}, {0.000001, 0}, {-0.000001, 0}};
  for (const Case& c : cases) {
    Put(g_motion, "angular_velocity_x", CValue(c.rate));
    At(0, 0);
    Tick();
    ExpectAt(c.dx, 0, std::to_string(c.rate));
  }
  g_motion = CValue(3);  // not a struct: no gyro
  At(0, 0);
  Tick();
  ExpectAt(0, 0, "no motion struct");
}

TEST_F(CursorRecordTest, TheElasticAmplifiesThenPullsTowardsItsAnchor) {
  Set("__elastic_x", CValue(100));
  Set("__elastic_y", CValue(-20));
  Set("__elastic_strength", CValue(1));
  // Strength 1 puts the cursor exactly on the anchor in one tick, whatever its start and whatever
  // the verb adds.
  At(7, 7);
  Tick({{"aim_right", CValue(1.0)}});
  ExpectAt(100, -20);

  Set("__elastic_x", CValue(0));
  Set("__elastic_y", CValue(0));
  Set("__elastic_strength", CValue(0.5));
  Set("__speed", CValue(4));
  // Starting on the anchor leaves the verb's motion as the only offset. The pull alone would turn
  // 4 into 2, so a result of 6 needs the amplifying step as well.
  At(0, 0);
  Tick({{"aim_right", CValue(1.0)}});  // 4, then 4 + 8 = 12, then halfway to 0
  ExpectAt(6, 0);
}

TEST_F(CursorRecordTest, ATranslationGlidesAndEndsOnItsEndTick) {
  // From (0, 0) over 10 ticks the path is linear, so tick 5 is at (50, 20). The active flag stays
  // set through tick 9 and clears on tick 10, the one that reaches the end point.
  CallOn(cursor_, input_pointer::var___translate, {CValue(100), CValue(40), CValue(10)});
  for (int32_t i = 1; i <= 10; ++i) {
    Tick();
    if (i == 5) ExpectAt(50, 20, "halfway");
    EXPECT_EQ(InputMember(cursor_, "__translation_active").Bool(), i < 10) << i;
  }
  ExpectAt(100, 40);
  EXPECT_TRUE(InputMember(cursor_, "__translation_end_x").IsUndefined());

  // No duration: the end point at the next tick; an undefined axis stays free.
  CallOn(cursor_, input_pointer::var___translate, {CValue(90), CValue(), CValue(0)});
  // x jumps to 90 in this single tick, while y has no target and takes the verb's motion: 40 + 5 =
  // 45.
  Tick({{"aim_down", CValue(1.0)}});
  ExpectAt(90, 45);
  EXPECT_FALSE(InputMember(cursor_, "__translation_active").Bool());
}

TEST_F(CursorRecordTest, TheLimitModes) {
  CReplacedBuiltin guiW("display_get_gui_width", &GuiWidth);
  CReplacedBuiltin guiH("display_get_gui_height", &GuiHeight);
  CReplacedBuiltin viewX("camera_get_view_x", &ViewX);
  CReplacedBuiltin viewY("camera_get_view_y", &ViewY);
  CReplacedBuiltin viewW("camera_get_view_width", &ViewWidth);
  CReplacedBuiltin viewH("camera_get_view_height", &ViewHeight);
  CReplacedBuiltin viewA("camera_get_view_angle", &ViewAngle);
  // Undefined means that a limit value is not set. A rectangle with one undefined edge is not
  // applied at all, as the second case shows, whereas a radius of 0 is a real limit that puts the
  // cursor on the centre.
  const CValue none;
  struct Case {
    const char* name;
    CValue l, t, r, b, cx, cy, radius, margin;
    double space;
    double x, y, wantX, wantY;
  } cases[] = {
      {"rectangle", 0, 0, 100, 50, none, none, none, none, 0, 150, -10, 100, 0},
      {"rectangle with an undefined edge", 0, none, 100, 50, none, none, none, none, 1, 150, -10, 150, -10},
      {"circle outside", none, none, none, none, 0, 0, 5, none, 0, 10, 0, 5, 0},
      {"circle centre", none, none, none, none, 0, 0, 5, none, 0, 0, 0, 0, 0},
      {"circle edge", none, none, none, none, 0, 0, 5, none, 0, 3, 4, 3, 4},
      {"circle radius 0", none, none, none, none, 2, 3, 0, none, 0, 10, 10, 2, 3},
      {"gui low", none, none, none, none, none, none, none, 10, 1, -5, 3, 10, 10},
      {"gui high", none, none, none, none, none, none, none, 10, 1, 2000, 1000, 950, 530},
      {"room view", none, none, none, none, none, none, none, 0, 0, 0, 1000, 100, 319},
      {"room view high", none, none, none, none, none, none, none, 0, 0, 1000, 0, 579, 50},
      {"unknown space", none, none, none, none, none, none, none, 0, 5, -50, -50, -50, -50},
  };
  // With view 0 on, the bounds come from the camera and not from the 640 by 360 room. x runs from
  // 100 to 100 + 480 - 1 = 579 and y from 50 to 50 + 270 - 1 = 319. The GUI cases lose just the
  // margin: 960 - 10 = 950 and 540 - 10 = 530.
  g_viewsEnabled = 1;
  g_views[0].visible = 1;
  g_views[0].camera = 3;
  g_view[0] = 100;
  g_view[1] = 50;
  g_view[2] = 480;
  g_view[3] = 270;
  g_view[4] = 0;
  for (const Case& c : cases) {
    const char* names[] = {"__limit_l", "__limit_t", "__limit_r",      "__limit_b",
                           "__limit_x", "__limit_y", "__limit_radius", "__limit_boundary_margin"};
    const CValue values[] = {c.l, c.t, c.r, c.b, c.cx, c.cy, c.radius, c.margin};
    // Writes all eight limit members on each pass, undefined ones included, so no limit from the
    // previous case stays in force. The two arrays must keep the same order.
    for (int32_t i = 0; i < 8; ++i) Set(names[i], values[i]);
    Set("__coord_space", CValue(c.space));
    At(c.x, c.y);
    Limit();
    ExpectAt(c.wantX, c.wantY, c.name);
  }

  // A view turned by 30 degrees: a point well inside stays; one outside comes back in.
  g_view[4] = 30;
  // The last case left space 5, where nothing is limited, so room space has to be put back. Its
  // margin of 0 is still set and selects the boundary limit.
  Set("__coord_space", CValue(0));
  // This is the centre of the view: 100 + 480 / 2 = 340 and 50 + 270 / 2 = 185. The next point is
  // off centre with fractions, so it also shows that turning into the view's frame and back loses
  // nothing.
  At(340, 185);
  Limit();
  ExpectAt(340, 185, "inside the rotated view");
  At(340.5, 180.25);
  Limit();
  ExpectAt(340.5, 180.25, "inside, off centre");
  At(5000, 185);
  Limit();
  EXPECT_LT(Get("__x"), 5000);
}

}  // namespace

}  // namespace cursor_record_test
