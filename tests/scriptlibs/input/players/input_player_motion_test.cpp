// A player's axis thresholds, motion data and gyro and mouse settings.
#include <string>

#include "engine/platform/Console.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

namespace input_player_motion_test {

// A room of 640 x 360 whose view 0 shows camera 7; a read can be made to fail.
int32_t g_roomWidth = 640;
int32_t g_roomHeight = 360;
uint8_t g_viewsEnabled = 0;
// FakeRoom hands out pointers to these globals, so a value changed after SetUp is seen by the next
// room read without setting the hook again.
RoomViewRecord g_views[8] = {};
// Counts the coming reads that fail: with 1, the first read raises and the second succeeds.
int32_t g_roomFailures = 0;

bool FakeRoom(RoomFields* out) {
  if (g_roomFailures > 0) {
    // Lowered before the raise, so the failure is used up even if the raise does not return here.
    // On this path out is left unfilled.
    --g_roomFailures;
    Error_Raise("the room cannot be read now");
    return false;
  }
  out->width = &g_roomWidth;
  out->height = &g_roomHeight;
  out->viewsEnabled = &g_viewsEnabled;
  out->views = g_views;
  return true;
}

// Each use defines a function with a builtin's signature that ignores its arguments and returns a
// fixed number, ready to take the place of a real size builtin.
#define INPUT_MOTION_SIZE(name, value) \
  void name(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, value); }
// The three pairs differ from each other and from the room and camera sizes, so a measurement
// taken from the wrong place shows up as a wrong number.
INPUT_MOTION_SIZE(DisplayWidth, 1920)
INPUT_MOTION_SIZE(DisplayHeight, 1080)
INPUT_MOTION_SIZE(GuiWidth, 960)
INPUT_MOTION_SIZE(GuiHeight, 540)
INPUT_MOTION_SIZE(WindowWidth, 1280)
INPUT_MOTION_SIZE(WindowHeight, 720)
#undef INPUT_MOTION_SIZE
// Camera 7 is 400 x 225; any other camera is 0 x 0.
void CameraWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_InitReal(result, RValue_GetReal(&args[0]) == 7 ? 400 : 0);
}
void CameraHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_InitReal(result, RValue_GetReal(&args[0]) == 7 ? 225 : 0);
}

// The player's gamepad as the source list would give it: a fixed slot.
inline double g_ownPad = -1;
// Reads g_ownPad when called, so changing the global redirects a player that already has this
// method.
QXL_SCRIPT(input_motion_test_own_pad) { f.Return(g_ownPad); }

namespace {

class InputPlayerMotionTest : public InputPlayersTest {
 protected:
  // The room hook and its globals must be set before Start, because a new player already takes its
  // gyro screen size from the room. The globals outlive a test, so those that tests change are put
  // back here.
  void SetUp() override {
    InputPlayersTest::SetUp();
    Room_Hooks.current = &FakeRoom;
    g_viewsEnabled = 0;
    g_views[0] = RoomViewRecord{};
    g_views[0].visible = 1;
    g_views[0].camera = 7;
    g_roomFailures = 0;
    g_ownPad = -1;
    CConsoleCapture quiet;
    Start();
    player_ = Player(0);
  }
  void SetState(const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {state_, CValue(name), value});
  }
  void SetField(const CValue& record, const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {record, CValue(name), value});
  }
  // Gives the player a stand-in for the source list's gamepad lookup.
  void OwnPad(const CValue& player, double slot) {
    g_ownPad = slot;
    SetField(player, "__source_get_gamepad", CValue::Method(&qxl_Script_input_motion_test_own_pad, nullptr));
  }
  // A pad in slot whose motion record reads angular_velocity_x as given.
  CValue MotionPad(int32_t slot, double angularX) {
    // Returns the same record that is stored as __data, so a test can tell by object identity
    // which pad was read.
    const CValue pad = PutPad(slot, {});
    CValue data = CValue::NewStruct();
    for (const char* name : {"acceleration_x", "acceleration_y", "acceleration_z", "angular_velocity_x",
                             "angular_velocity_y", "angular_velocity_z"})
      SetField(data, name, CValue(0.0));
    // A resting value of -1 rather than 0 makes the pads countable in a sum: two pads give -2.
    SetField(data, "acceleration_y", CValue(-1.0));
    SetField(data, "angular_velocity_x", CValue(angularX));
    CValue motion = CValue::NewStruct();
    SetField(motion, "__data", data);
    SetField(motion, "__tick", CValue::Method(&qxl_Script_input_players_fake_motion_tick, nullptr));
    SetField(pad, "__motion", motion);
    return data;
  }
  // Goes through the player's own getter, which adds a missing axis to the table, so a call here
  // can change the player.
  CValue Threshold(const CValue& axis) { return CallOn(player_, var___axis_threshold_get, {axis}); }
  static double Member(const CValue& s, const char* name) { return InputMember(s, name).Real(); }

  CValue player_;
};

TEST_F(InputPlayerMotionTest, AnAxisGetsItsDefaultsOnItsFirstRead) {
  // Fetched before the first read. Structs are held by reference, so the entry which that read
  // adds is visible through it.
  const CValue thresholds = InputMember(player_, "__axis_thresholds_dict");
  const CValue stick = Threshold(32785);
  EXPECT_EQ(Member(stick, "__mini"), 0.3);
  EXPECT_EQ(Member(stick, "__maxi"), 0.95);
  const CValue names = CallBuiltin("variable_struct_get_names", {thresholds});
  // A single name shows that the table is filled axis by axis on demand, not with every default in
  // advance.
  ASSERT_EQ(names.Length(), 1);
  EXPECT_EQ(InputText(names[0]), "32785");
  for (int32_t axis : {32776, 32769}) {
    const CValue other = Threshold(axis);
    EXPECT_EQ(Member(other, "__mini"), 0.01) << axis;
    EXPECT_EQ(Member(other, "__maxi"), 1.0) << axis;
  }
  // Each player keeps its own table.
  EXPECT_TRUE(InputMember(InputMember(Player(1), "__axis_thresholds_dict"), "32785").IsUndefined());
}

TEST_F(InputPlayerMotionTest, ASetIsStoredAsGivenInTheOneRecordOfItsAxis) {
  // The minimum is given above the maximum, 0.9 against 0.2, to show that a set does not swap
  // them.
  const CValue reversed = CallOn(player_, var___axis_threshold_set, {CValue(32781), CValue(0.9), CValue(0.2)});
  EXPECT_EQ(Member(reversed, "__mini"), 0.9);
  EXPECT_EQ(Member(reversed, "__maxi"), 0.2);
  EXPECT_EQ(Threshold(32781).Obj(), reversed.Obj());

  const CValue first = Threshold(32787);
  // The table is keyed by the axis as text, so 32787 and "32787" reach one record.
  EXPECT_EQ(Threshold(CValue("32787")).Obj(), first.Obj());
  const CValue updated = CallOn(player_, var___axis_threshold_set, {CValue("32787"), CValue(0.1), CValue(0.6)});
  // A set writes into the existing record, so first, fetched earlier, shows 0.1 and 0.6 without
  // being read again.
  EXPECT_EQ(updated.Obj(), first.Obj());
  EXPECT_EQ(Member(first, "__mini"), 0.1);
  EXPECT_EQ(Member(first, "__maxi"), 0.6);
}

TEST_F(InputPlayerMotionTest, MixedModeSumsEveryPadIntoOneSharedRecord) {
  SetState("__source_mode", CValue::Int64(3));
  // With no pad the result is a record at rest rather than undefined, so a caller in this mode can
  // read its members.
  const CValue none = CallOn(player_, var___motion_data_get);
  EXPECT_EQ(Member(none, "angular_velocity_x"), 0);
  EXPECT_EQ(Member(none, "acceleration_y"), -1);

  MotionPad(2, 0.25);
  MotionPad(7, 0.5);
  const CValue mixed = CallOn(player_, var___motion_data_get);
  // 0.25 + 0.5 = 0.75, and for acceleration_y -1 + -1 = -2. The -1 seen without pads is therefore
  // not added on top, which would give -3.
  EXPECT_EQ(Member(mixed, "angular_velocity_x"), 0.75);
  EXPECT_EQ(Member(mixed, "acceleration_y"), -2);
  EXPECT_EQ(Member(mixed, "acceleration_x"), 0);
  // The record is reused across calls and players, so none now reads 0.75 as well. A caller that
  // needs the values later has to copy them.
  EXPECT_EQ(mixed.Obj(), none.Obj());
  EXPECT_EQ(CallOn(Player(1), var___motion_data_get).Obj(), mixed.Obj());
  // Read again, the sum starts over rather than growing.
  EXPECT_EQ(Member(CallOn(Player(1), var___motion_data_get), "angular_velocity_x"), 0.75);

  // With a gyro pad chosen, mixed mode reads the player's own pad instead.
  const CValue own = MotionPad(4, 0.125);
  OwnPad(player_, 4);
  // Slot 2 holds a pad too, so getting the record of pad 4 shows that the chosen slot ends the
  // summing but is not itself the pad read.
  SetField(player_, "__gyro_gamepad", CValue(2));
  EXPECT_EQ(CallOn(player_, var___motion_data_get).Obj(), own.Obj());
}

TEST_F(InputPlayerMotionTest, OutsideMixedModeOnePadIsRead) {
  const CValue two = MotionPad(2, 0.25);
  const CValue five = MotionPad(5, 0.5);
  SetState("__source_mode", CValue::Int64(4));
  SetField(player_, "__gyro_gamepad", CValue(2));
  OwnPad(player_, 5);
  EXPECT_EQ(CallOn(player_, var___motion_data_get).Obj(), two.Obj());
  // The fraction is cut off, so 2.5 still means slot 2.
  SetField(player_, "__gyro_gamepad", CValue(2.5));
  EXPECT_EQ(CallOn(player_, var___motion_data_get).Obj(), two.Obj());
  // An undefined gyro pad falls back to the player's own pad, here slot 5.
  SetField(player_, "__gyro_gamepad", CValue());
  EXPECT_EQ(CallOn(player_, var___motion_data_get).Obj(), five.Obj());

  // Hot-swap mode ignores the gyro pad; a keyboard-only player has none.
  SetState("__source_mode", CValue::Int64(2));
  SetField(player_, "__gyro_gamepad", CValue(2));
  EXPECT_EQ(CallOn(player_, var___motion_data_get).Obj(), five.Obj());
  OwnPad(player_, -1);
  EXPECT_TRUE(CallOn(player_, var___motion_data_get).IsUndefined());

  // Slots a script got wrong read nothing rather than out of the pad table.
  SetState("__source_mode", CValue::Int64(4));
  // Pad 2 is in place, so the text "2" is turned down for its type. -0.5 must not be cut to slot
  // 0, and 1e300 is too large to convert to an integer slot.
  for (const CValue& slot : {CValue(12), CValue(-0.5), CValue("2"), CValue(1e300)}) {
    SetField(player_, "__gyro_gamepad", slot);
    EXPECT_TRUE(CallOn(player_, var___motion_data_get).IsUndefined()) << InputText(slot);
  }
  // A pad without a motion record has no data.
  PutPad(3, {});
  SetField(player_, "__gyro_gamepad", CValue(3));
  EXPECT_TRUE(CallOn(player_, var___motion_data_get).IsUndefined());
}

TEST_F(InputPlayerMotionTest, WithoutAStandInThePlayersSourceListFindsItsPad) {
  const CValue five = MotionPad(5, 0.5);
  SetState("__source_mode", CValue::Int64(2));
  EXPECT_TRUE(CallOn(player_, var___motion_data_get).IsUndefined());
  // Adds the state's own record for slot 5 to the player's sources, so holding a pad is tested
  // apart from its being connected.
  CallBuiltin("array_push", {InputMember(player_, "__source_array"), InputMember(state_, "__source_gamepad")[5]});
  EXPECT_TRUE(CallOn(player_, var___motion_data_get).IsUndefined());  // held, but not connected
  g_padConnected[5] = true;
  EXPECT_EQ(CallOn(player_, var___motion_data_get).Obj(), five.Obj());
}

TEST_F(InputPlayerMotionTest, EnablingTheGyroMeasuresTheCursorsCoordinateSpace) {
  CReplacedBuiltin dw("display_get_width", &DisplayWidth), dh("display_get_height", &DisplayHeight);
  CReplacedBuiltin gw("display_get_gui_width", &GuiWidth), gh("display_get_gui_height", &GuiHeight);
  CReplacedBuiltin ww("window_get_width", &WindowWidth), wh("window_get_height", &WindowHeight);
  CReplacedBuiltin cw("camera_get_view_width", &CameraWidth), ch("camera_get_view_height", &CameraHeight);
  const struct {
    const char* what;
    CValue space;
    bool views;
    double width, height;
  } cases[] = {
      {"room without views", CValue::Int64(0), false, 640, 360},
      {"room with view 0 on", CValue::Int64(0), true, 400, 225},
      {"GUI", CValue::Int64(1), false, 960, 540},
      {"window", CValue::Int64(2), false, 1280, 720},
      {"unknown space: the display", CValue::Int64(7), false, 1920, 1080},
  };
  // From the second case on the gyro is already enabled, so the loop also shows that enabling it
  // again measures again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetState("__pointer_coord_space", c.space);
    g_viewsEnabled = c.views ? 1 : 0;
    CallOn(player_, var___gyro_enabled_set, {CValue(true)});
    EXPECT_TRUE(InputMember(player_, "__gyro_enabled").Bool());
    EXPECT_EQ(Member(player_, "__gyro_screen_width"), c.width);
    EXPECT_EQ(Member(player_, "__gyro_screen_height"), c.height);
  }
  // Switching off measures nothing.
  SetState("__pointer_coord_space", CValue::Int64(1));
  CallOn(player_, var___gyro_enabled_set, {CValue(true)});
  SetState("__pointer_coord_space", CValue::Int64(2));
  // Measuring now would give the window's 1280 x 720. The 960 x 540 from space 1 must survive.
  CallOn(player_, var___gyro_enabled_set, {CValue(false)});
  EXPECT_FALSE(InputMember(player_, "__gyro_enabled").Bool());
  EXPECT_EQ(Member(player_, "__gyro_screen_width"), 960);
  EXPECT_EQ(Member(player_, "__gyro_screen_height"), 540);
}

TEST_F(InputPlayerMotionTest, AViewThatCannotBeReadFallsBackToTheRoom) {
  SetState("__pointer_coord_space", CValue::Int64(0));
  g_viewsEnabled = 1;
  // The one failure hits the check for an active view, and the later read of the room's size
  // succeeds. View 0 is on, so the 640 x 360 below comes from the fallback.
  g_roomFailures = 1;
  CConsoleCapture capture;
  // The raised room error has to end inside the call as a warning and not reach the caller.
  EXPECT_EQ(ErrorOf(player_, var___gyro_enabled_set, {CValue(true)}), "(no error)");
  EXPECT_EQ(capture.Text(), "Input: Warning! Failed to determine whether a view is active\n");
  EXPECT_EQ(Member(player_, "__gyro_screen_width"), 640);
  EXPECT_EQ(Member(player_, "__gyro_screen_height"), 360);
}

TEST_F(InputPlayerMotionTest, ANewPlayerKnowsItsGyroScreenWithTheGyroOff) {
  // No setter has run in this test, so these sizes were measured while the player was made.
  EXPECT_EQ(Member(player_, "__gyro_screen_width"), 640);
  EXPECT_EQ(Member(player_, "__gyro_screen_height"), 360);
  EXPECT_FALSE(InputMember(player_, "__gyro_enabled").Bool());
}

TEST_F(InputPlayerMotionTest, TheMouseSwitchLeavesTheSourcesAlone) {
  const CValue sources = InputMember(player_, "__source_array");
  CallOn(player_, var___mouse_enabled_set, {CValue(false)});
  EXPECT_FALSE(InputMember(player_, "__mouse_enabled").Bool());
  // Compares array pointers, so even a new array with equal contents would fail.
  EXPECT_EQ(InputMember(player_, "__source_array").v.arr, sources.v.arr);
  CallOn(player_, var___mouse_enabled_set, {CValue(true)});
  EXPECT_TRUE(InputMember(player_, "__mouse_enabled").Bool());
}

}  // namespace

}  // namespace input_player_motion_test
