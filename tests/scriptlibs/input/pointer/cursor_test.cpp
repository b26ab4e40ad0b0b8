// The cursor record over frames (sets, the mouse, the aim verbs, the gyro,
// the elastic, translations, the limit modes) and the public cursor functions.
#include <cmath>
#include <string>

#include "engine/platform/Console.h"
#include "scriptlibs/input/pointer/InputCursor.h"
#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace cursor_test {

// What the player's motion read gives, and whether its sources hold the mouse.
inline CValue g_motion;
inline bool g_holdsMouse = true;
// Installed on player 0 in place of its own methods. They read the globals on each call, so
// assigning g_motion or g_holdsMouse takes effect at the next tick.
QXL_SCRIPT(cursor_test_motion) { f.Return(g_motion); }
QXL_SCRIPT(cursor_test_holds_mouse) { f.Return(g_holdsMouse); }

// Engine sizes and a camera whose view and angle the tests set.
double g_view[5] = {0, 0, 0, 0, 0};  // x, y, width, height, angle
int32_t g_roomWidth = 640;
int32_t g_roomHeight = 360;
uint8_t g_viewsEnabled = 0;
RoomViewRecord g_views[8] = {};
// The record receives addresses, not values, so later writes to g_viewsEnabled and g_views show up
// without touching the hook again.
bool FakeRoom(RoomFields* out) {
  out->width = &g_roomWidth;
  out->height = &g_roomHeight;
  out->viewsEnabled = &g_viewsEnabled;
  out->views = g_views;
  return true;
}
// The expression is evaluated on each call, not when the builtin is replaced. ViewAngle therefore
// follows g_view[4] when a test turns the view half way through.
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

// Both ErrorOf overloads are named below because a declaration in the nearer base hides the one
// further up. The tests need both forms: one takes a script function with arguments, the other a
// struct and a member to call.
class CursorRecordTest : public InputVerbsTest {
 protected:
  using InputPlayersTest::ErrorOf;
  using InputVerbsTest::ErrorOf;
  std::vector<const char*> BasicVerbs() const override { return {"aim_left", "aim_right", "aim_up", "aim_down"}; }
  // Points the class hook at the real cursor constructor, so that the `__cursor` fetched in SetUp
  // is a record with the tick, set, limit and translate members used here.
  void BeforeStart() override { InputLib_Hooks.classCursor = &input_pointer::qxl_id___input_class_cursor; }
  void SetUp() override {
    InputVerbsTest::SetUp();
    // Saved after the base set-up and restored before the base tear-down, so FakeRoom is in place
    // just for the body of a test.
    savedRoom_ = Room_Hooks;
    Room_Hooks.current = &FakeRoom;
    g_viewsEnabled = 0;
    g_views[0] = RoomViewRecord{};
    g_motion = CValue();
    g_holdsMouse = true;
    player_ = Player(0);
    cursor_ = InputMember(player_, "__cursor");
    // Replaces members on this one player record. Players 1 to 3 keep their own, which matters for
    // tests that reach them through index -3.
    Put(player_, "__motion_data_get", CValue::Method(&qxl_Script_cursor_test_motion, nullptr));
    Put(player_, "__source_contains", CValue::Method(&qxl_Script_cursor_test_holds_mouse, nullptr));
    Put(state_, "__game_input_allowed", CValue(true));
    Put(state_, "__mouse_allowed", CValue(true));
    Put(state_, "__cursor_verbs_valid", CValue(true));
    Put(state_, "__pointer_moved", CValue(false));
    Put(state_, "__mouse_capture", CValue(false));
    // Zero position and zero deltas, so a tick with no verbs has nothing to move the cursor by
    // until a test places the pointer.
    Pointer(0, 0, 0, 0);
  }
  void TearDown() override {
    Room_Hooks = savedRoom_;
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
    // The index in these arrays is the coordinate space. Tests about changing the space write
    // their own arrays with a different number in each entry.
    Put(state_, "__pointer_x", Array({CValue(x), CValue(x), CValue(x)}));
    Put(state_, "__pointer_y", Array({CValue(y), CValue(y), CValue(y)}));
    Put(state_, "__pointer_dx", Array({CValue(dx), CValue(dx), CValue(dx)}));
    Put(state_, "__pointer_dy", Array({CValue(dy), CValue(dy), CValue(dy)}));
  }
  // One library frame with these verb inputs, then the cursor's tick.
  void Tick(const std::vector<VerbInput>& inputs = {}) {
    // Verb values are refreshed before the cursor reads them. A test that expects the tick itself
    // to raise calls Frame separately and gives the tick to ErrorOf.
    Frame(inputs);
    CallOn(cursor_, input_pointer::var___tick);
  }
  void Limit() const { CallOn(cursor_, input_pointer::var___limit); }
  void At(double x, double y) const { CallOn(cursor_, input_pointer::var___set, {CValue(x), CValue(y)}); }
  void ExpectAt(double x, double y, const std::string& where = "") const {
    // The comparison allows for floating-point rounding of a few units in the last place, and
    // `where` names the failing case in a table loop.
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
  // This tick goes from (10, 20) to (15, 20). The relative set then shifts the current and
  // previous positions together, so the difference of 5 is still there for anyone reading the
  // motion.
  Tick({{"aim_right", CValue(1.0)}});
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
    At(0, 0);
    // A full deflection moves by the speed, 5. Downwards is positive y, so inversion makes
    // aim_down give -5, while aim_right stays at +5.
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
  Pointer(50, 35, 0, 0);
  Tick();
  ExpectAt(50, 35, "unmoved pointer");
  // Control passes to the verbs in this tick. The idle tick that follows would bring x back to 50
  // if the pointer were still being followed.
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
  // A position of (0, 0) would show at once if capture used it. The expected (53, 31) comes from
  // adding the deltas to (50, 35) with y negated.
  Pointer(0, 0, 3, 4);
  Tick();
  ExpectAt(53, 31, "captured");

  // A moved pointer while the library refuses the mouse: nothing moves.
  Put(state_, "__mouse_allowed", CValue(false));
  Tick({{"aim_right", CValue(1.0)}});
  ExpectAt(53, 31, "mouse refused");
}

TEST_F(CursorRecordTest, TheGyroAddsRoundedTenths) {
  Put(player_, "__gyro_enabled", CValue(true));
  Put(player_, "__gyro_axis_x", CValue(0));
  Put(player_, "__gyro_axis_y", CValue(7));  // no such axis: no vertical motion
  Put(player_, "__gyro_screen_width", CValue(1920));
  Put(player_, "__gyro_sensitivity_x", CValue(2));
  // The struct has no rate for other axes. Axis 0 reads `angular_velocity_x`, and axis 7 matches
  // nothing, so y stays at 0.
  g_motion = CValue::NewStruct();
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
  At(7, 7);
  // The verb moves x in this tick too, yet the full pull replaces the whole position with the
  // anchor.
  Tick({{"aim_right", CValue(1.0)}});
  ExpectAt(100, -20);

  Set("__elastic_x", CValue(0));
  Set("__elastic_y", CValue(0));
  Set("__elastic_strength", CValue(0.5));
  Set("__speed", CValue(4));
  At(0, 0);
  // Half strength keeps half the distance to the anchor at 0, so the amplified 12 ends as 6 and
  // not as the 2 that a plain pull on 4 would leave.
  Tick({{"aim_right", CValue(1.0)}});  // 4, then 4 + 8 = 12, then halfway to 0
  ExpectAt(6, 0);
}

TEST_F(CursorRecordTest, ATranslationGlidesAndEndsOnItsEndTick) {
  // The arguments are the end x, the end y and the duration in ticks. The start is the cursor's
  // present position, here (0, 0).
  CallOn(cursor_, input_pointer::var___translate, {CValue(100), CValue(40), CValue(10)});
  for (int32_t i = 1; i <= 10; ++i) {
    Tick();
    if (i == 5) ExpectAt(50, 20, "halfway");
    EXPECT_EQ(InputMember(cursor_, "__translation_active").Bool(), i < 10) << i;
  }
  ExpectAt(100, 40);
  // The end point is cleared once it is reached, so a finished translation leaves no target
  // behind.
  EXPECT_TRUE(InputMember(cursor_, "__translation_end_x").IsUndefined());

  // No duration: the end point at the next tick; an undefined axis stays free.
  CallOn(cursor_, input_pointer::var___translate, {CValue(90), CValue(), CValue(0)});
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
  // These settings give the room view cases their bounds: the last allowed pixel is one less than
  // origin plus size, so 579 and 319. The fake camera builtins ignore the camera id.
  g_viewsEnabled = 1;
  g_views[0].visible = 1;
  g_views[0].camera = 3;
  g_view[0] = 100;
  g_view[1] = 50;
  g_view[2] = 480;
  g_view[3] = 270;
  g_view[4] = 0;
  for (const Case& c : cases) {
    // Names and values are paired by index. Undefined values are written as well, since a leftover
    // rectangle or circle would take part in the next case.
    const char* names[] = {"__limit_l", "__limit_t", "__limit_r",      "__limit_b",
                           "__limit_x", "__limit_y", "__limit_radius", "__limit_boundary_margin"};
    const CValue values[] = {c.l, c.t, c.r, c.b, c.cx, c.cy, c.radius, c.margin};
    for (int32_t i = 0; i < 8; ++i) Set(names[i], values[i]);
    Set("__coord_space", CValue(c.space));
    At(c.x, c.y);
    Limit();
    ExpectAt(c.wantX, c.wantY, c.name);
  }

  // A view turned by 30 degrees: a point well inside stays; one outside comes back in.
  g_view[4] = 30;
  // Needed because the table ends in an unknown space, in which the cursor is left alone. The
  // boundary margin of 0 from that last row is kept on purpose for the rotated checks.
  Set("__coord_space", CValue(0));
  At(340, 185);
  Limit();
  ExpectAt(340, 185, "inside the rotated view");
  At(340.5, 180.25);
  Limit();
  ExpectAt(340.5, 180.25, "inside, off centre");
  // Far to the right of the view. The check asks just that x comes back below its start, without
  // fixing the exact point on the turned edge.
  At(5000, 185);
  Limit();
  EXPECT_LT(Get("__x"), 5000);
}

namespace ip = input_pointer;

// Makes a real number from an integer literal, so that Num(1) reaches the scripts as a double and
// not as a 32-bit integer.
CValue Num(double v) { return CValue(v); }

TEST_F(CursorRecordTest, GyroAndVerbsStillMoveTheCursorWithTheMouseDisabled) {
  // This public switch differs from the `__mouse_allowed` flag: with that flag off, a moved
  // pointer stops the verbs too, while here the pointer is passed over and the other inputs go on.
  Call(ip::qxl_Script_input_cursor_mouse_enabled_set, {CValue(false)});
  EXPECT_FALSE(Call(ip::qxl_Script_input_cursor_mouse_enabled_get).Bool());
  Put(player_, "__gyro_enabled", CValue(true));
  Put(player_, "__gyro_axis_x", CValue(0));
  Put(player_, "__gyro_axis_y", CValue(7));
  Put(player_, "__gyro_screen_width", CValue(1920));
  g_motion = CValue::NewStruct();
  Put(g_motion, "delta_time", CValue(1000000.0 / 60));
  Put(g_motion, "angular_velocity_x", CValue(0.5));
  Pointer(300, 300, 9, 9);
  Put(state_, "__pointer_moved", CValue(true));
  // The pointer at (300, 300) has moved but is ignored. x comes from the gyro at its default
  // sensitivity of 2, 0.5 * 2 * 1920 / 60 = 32, and y from the verb at speed 5.
  Tick({{"aim_down", CValue(1.0)}});
  ExpectAt(32, 5);
}

TEST_F(CursorRecordTest, PositionReadsAndThePlayerIndex) {
  At(12.25, -3.5);
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_x).Real(), 12.25);
  // The first argument is the player and the second the coordinate space. An undefined player
  // means player 0.
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_y, {CValue(), CValue(0)}).Real(), -3.5);
  CConsoleCapture quiet;  // the headless window has no client area to report
  for (double space : {0.0, 1.0, 2.0}) {
    // The set above also moved the previous position, so the motion is zero in whichever space it
    // is asked for.
    EXPECT_EQ(Call(ip::qxl_Script_input_cursor_dx, {CValue(), Num(space)}).Real(), 0) << space;
    EXPECT_EQ(Call(ip::qxl_Script_input_cursor_dy, {CValue(), Num(space)}).Real(), 0) << space;
  }
  // Player 1 gets a position unlike player 0's, so reading 7 proves which record was used. Index
  // 1.5 is accepted and reads player 1, while -0.5 is refused in the table below.
  CallOn(InputMember(Player(1), "__cursor"), ip::var___set, {CValue(7), CValue(8)});
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_x, {Num(1.5)}).Real(), 7);
  struct Case {
    ScriptFunction script;
    std::vector<CValue> args;
    const char* error;
  } cases[] = {
      {ip::qxl_Script_input_cursor_x, {Num(-0.5)}, "Invalid player index provided (-0.50)"},
      {ip::qxl_Script_input_cursor_speed_get, {Num(4)}, "Player index too large (4 must be less than 4)"},
      {ip::qxl_Script_input_cursor_translate, {Num(1), Num(1), Num(1), Num(-3)}, "Invalid player index provided (-3)"},
      {ip::qxl_Script_input_cursor_elastic_remove, {Num(-3)}, "Invalid player index provided (-3)"},
      {ip::qxl_Script_input_cursor_gyro_enabled_set, {CValue(true), Num(-3)}, "Invalid player index provided (-3)"},
      {ip::qxl_Script_input_cursor_limit_get, {Num(-3)}, "Invalid player index provided (-3)"},
  };
  for (const Case& c : cases) {
    // Looks for the message as a part of the error text, because the raised text may carry more
    // around it. Index -3 stands for every player, and the functions in this table refuse it.
    const std::string error = ErrorOf(c.script, c.args);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // -3 where the function allows it: every player.
  Call(ip::qxl_Script_input_cursor_speed_set, {Num(10), Num(-3)});
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(Call(ip::qxl_Script_input_cursor_speed_get, {Num(p)}).Real(), 10) << p;
}

TEST_F(CursorRecordTest, ChangingTheCoordinateSpace) {
  // A different number in each entry shows which space a read came from: entry 1 holds position
  // (20, 21) and motion (2, 5).
  Put(state_, "__pointer_x", Array({Num(10), Num(20), Num(30)}));
  Put(state_, "__pointer_y", Array({Num(11), Num(21), Num(31)}));
  Put(state_, "__pointer_dx", Array({Num(1), Num(2), Num(3)}));
  Put(state_, "__pointer_dy", Array({Num(4), Num(5), Num(6)}));
  At(50, 60);
  // Asking for the space already in use is a no-op. Otherwise the cursor would jump to the
  // pointer's entry 0, (10, 11).
  Call(ip::qxl_Script_input_cursor_coord_space_set, {Num(0)});
  ExpectAt(50, 60, "same space");
  // A real change drops the cursor's own position and takes the pointer's position and motion in
  // the new space, so (50, 60) becomes (20, 21) with motion (2, 5).
  Call(ip::qxl_Script_input_cursor_coord_space_set, {Num(1)});
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_coord_space_get).Real(), 1);
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_x).Real(), 20);
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_dx).Real(), 2);
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_dy).Real(), 5);

  // A space with no pointer entry: the array error, before any write.
  EXPECT_NE(ErrorOf(ip::qxl_Script_input_cursor_coord_space_set, {Num(5)}).find("index out of bounds"),
            std::string::npos);
  ExpectAt(20, 21, "untouched");
  EXPECT_EQ(Get("__coord_space"), 1);
  // Every player, stopping at the first that raises: player 0 already has
  // the space and is left; player 1 raises; players 2 and 3 are not reached.
  Set("__coord_space", Num(5));
  EXPECT_NE(ErrorOf(ip::qxl_Script_input_cursor_coord_space_set, {Num(5), Num(-3)}).find("index out of bounds"),
            std::string::npos);
  for (int32_t p = 1; p < 4; ++p) EXPECT_EQ(InputMember(InputMember(Player(p), "__cursor"), "__coord_space").Real(), 0);
  // Shows that the failed call left nothing stuck: a valid space still reaches all four players,
  // including player 0 with its odd value.
  Call(ip::qxl_Script_input_cursor_coord_space_set, {Num(2), Num(-3)});
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(InputMember(InputMember(Player(p), "__cursor"), "__coord_space").Real(), 2);
}

TEST_F(CursorRecordTest, LimitFunctions) {
  const CValue none;
  At(150, -10);
  // With one edge undefined the rectangle is not in force, so even x = 150, beyond the right edge
  // of 100, stays as it is.
  Call(ip::qxl_Script_input_cursor_limit_aabb, {Num(0), none, Num(100), Num(50)});
  ExpectAt(150, -10, "one edge undefined");
  // No tick runs between this call and the check, so the function itself has to clamp the cursor.
  Call(ip::qxl_Script_input_cursor_limit_aabb, {Num(0), Num(0), Num(100), Num(50)});
  ExpectAt(100, 0, "rectangle applied at once");
  Call(ip::qxl_Script_input_cursor_limit_circle, {Num(4), Num(9), Num(0)});
  ExpectAt(4, 9, "radius 0");
  // Each call builds a new struct. Writing 99 into the first leaves the second and the cursor's
  // own limit at 4, so a caller cannot change the limit through the result.
  const CValue a = Call(ip::qxl_Script_input_cursor_limit_get);
  const CValue b = Call(ip::qxl_Script_input_cursor_limit_get);
  EXPECT_NE(a.Obj(), b.Obj());
  EXPECT_EQ(InputMember(a, "__circle_radius").Real(), 0);
  Put(a, "__circle_x", Num(99));
  EXPECT_EQ(InputMember(b, "__circle_x").Real(), 4);
  EXPECT_EQ(Get("__limit_x"), 4);

  Call(ip::qxl_Script_input_cursor_limit_remove);
  // Reads the limits back after the removal: all eight must be undefined. Zero would not do,
  // because a radius of 0 is a working limit, as shown above.
  const CValue removed = Call(ip::qxl_Script_input_cursor_limit_get);
  for (const char* m :
       {"__left", "__top", "__right", "__bottom", "__circle_x", "__circle_y", "__circle_radius", "__boundary_margin"})
    EXPECT_TRUE(InputMember(removed, m).IsUndefined()) << m;
  // Here -3 is accepted and means every player. Setting the margin leaves the rectangle members
  // undefined for each of them.
  Call(ip::qxl_Script_input_cursor_limit_boundary, {Num(10), Num(-3)});
  for (int32_t p = 0; p < 4; ++p) {
    const CValue got = Call(ip::qxl_Script_input_cursor_limit_get, {Num(p)});
    EXPECT_EQ(InputMember(got, "__boundary_margin").Real(), 10) << p;
    EXPECT_TRUE(InputMember(got, "__left").IsUndefined()) << p;
  }
}

TEST_F(CursorRecordTest, MovementSettings) {
  EXPECT_EQ(Call(ip::qxl_Script_input_cursor_speed_get).Real(), 5);
  EXPECT_FALSE(Call(ip::qxl_Script_input_cursor_inverted_get).Bool());
  Call(ip::qxl_Script_input_cursor_set, {Num(100), Num(50)});
  // The third argument is the player and the fourth makes the move relative: 100 + 10 = 110. The
  // previous x moves along with it, so the step does not count as motion.
  Call(ip::qxl_Script_input_cursor_set, {Num(10), Num(0), Num(0), CValue(true)});
  ExpectAt(110, 50);
  EXPECT_EQ(Get("__prev_x"), 110);

  // There is no earlier anchor to measure from, so the cursor stays where it is.
  Call(ip::qxl_Script_input_cursor_elastic_set, {Num(200), Num(100), Num(0.1)});
  ExpectAt(110, 50, "first anchor");
  // By default the cursor is carried along with its anchor: 200 to 220 is +20, so 110 becomes 130.
  // The previous x follows, which keeps the motion at zero.
  Call(ip::qxl_Script_input_cursor_elastic_set, {Num(220), Num(100), Num(0.1)});
  ExpectAt(130, 50, "anchor moved by 20");
  EXPECT_EQ(Get("__prev_x"), 130);
  // The fifth argument turns the carrying off: the anchor moves by another 20 and the cursor stays
  // at 130.
  Call(ip::qxl_Script_input_cursor_elastic_set, {Num(240), Num(100), Num(0.1), Num(0), CValue(false)});
  ExpectAt(130, 50, "not relative");
  const CValue e = Call(ip::qxl_Script_input_cursor_elastic_get);
  EXPECT_EQ(InputMember(e, "x").Real(), 240);
  EXPECT_DOUBLE_EQ(InputMember(e, "strength").Real(), 0.1);
  Call(ip::qxl_Script_input_cursor_elastic_remove);
  const CValue gone = Call(ip::qxl_Script_input_cursor_elastic_get);
  EXPECT_TRUE(InputMember(gone, "x").IsUndefined());
  EXPECT_EQ(InputMember(gone, "strength").Real(), 0);
  // Removing the elastic also forgot the old anchor, so this counts as a first anchor again. With
  // 240 still remembered, the cursor would have moved by 260.
  Call(ip::qxl_Script_input_cursor_elastic_set, {Num(500), Num(500), Num(0.1)});
  ExpectAt(130, 50, "after remove");

  // The setter stores what it is given without checking its type, so a text comes back unchanged.
  // The error appears later, when the tick has to do arithmetic with it for a deflected verb.
  Call(ip::qxl_Script_input_cursor_speed_set, {CValue("fast")});
  EXPECT_EQ(InputText(Call(ip::qxl_Script_input_cursor_speed_get)), "fast");
  Frame({{"aim_right", CValue(1.0)}});
  EXPECT_NE(ErrorOf(cursor_, ip::var___tick), "(no error)");
}

TEST_F(CursorRecordTest, GyroSettings) {
  // Read before anything is set, so these are player 0's defaults. The struct is kept because the
  // second read below returns the same object.
  const CValue first = Call(ip::qxl_Script_input_cursor_gyro_params_get);
  const double defaults[] = {1, 0, 2, -2};
  const char* names[] = {"__axis_x", "__axis_y", "__sensitivity_x", "__sensitivity_y"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(InputMember(first, names[i]).Real(), defaults[i]) << names[i];
  EXPECT_TRUE(InputMember(first, "__gamepad").IsUndefined());
  // The order is axis x, axis y, sensitivity x, sensitivity y, player. An undefined argument
  // leaves that setting alone, so player 1 changes just its horizontal sensitivity, from 2 to 3.
  Call(ip::qxl_Script_input_cursor_gyro_params_set, {CValue(), CValue(), Num(3), CValue(), Num(1)});
  const CValue second = Call(ip::qxl_Script_input_cursor_gyro_params_get, {Num(1)});
  // The getter refills one shared struct, unlike the limit getter. After the read for player 1,
  // `first` shows player 1's values as well, so a caller who wants to keep them has to copy them
  // out.
  EXPECT_EQ(first.Obj(), second.Obj());
  EXPECT_EQ(InputMember(first, "__sensitivity_x").Real(), 3);
  const double changed[] = {1, 0, 3, -2};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(InputMember(first, names[i]).Real(), changed[i]) << names[i];
  // The value 3 in `first` does not mean that player 0 changed: its own record still holds 2.
  EXPECT_EQ(InputMember(Player(0), "__gyro_sensitivity_x").Real(), 2);

  // Switching on in GUI space measures the GUI; a later size change waits
  // for the next switch.
  double gui = 960;
  // The functions of a local struct cannot use the test's local variables, so they reach `gui`
  // through this static pointer. It is assigned separately because a static initialiser runs just
  // once.
  static double* guiSize = nullptr;
  guiSize = &gui;
  struct Size {
    static void W(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(r, *guiSize); }
    static void H(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(r, *guiSize / 2); }
  };
  CReplacedBuiltin w("display_get_gui_width", &Size::W);
  CReplacedBuiltin h("display_get_gui_height", &Size::H);
  // Space 1 is the GUI, so switching the gyro on takes its screen size from the two builtins
  // replaced above.
  Put(state_, "__pointer_coord_space", Num(1));
  Call(ip::qxl_Script_input_cursor_gyro_enabled_set, {CValue(true)});
  EXPECT_TRUE(Call(ip::qxl_Script_input_cursor_gyro_enabled_get).Bool());
  gui = 1200;
  EXPECT_EQ(InputMember(Player(0), "__gyro_screen_width").Real(), 960);
  // Switching on measures again even though the gyro is already on: the width goes from 960 to
  // 1200, and the height is half of that, 600.
  Call(ip::qxl_Script_input_cursor_gyro_enabled_set, {CValue(true)});
  EXPECT_EQ(InputMember(Player(0), "__gyro_screen_width").Real(), 1200);
  EXPECT_EQ(InputMember(Player(0), "__gyro_screen_height").Real(), 600);
}

}  // namespace

}  // namespace cursor_test
