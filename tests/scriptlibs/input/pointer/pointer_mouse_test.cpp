// The mouse readers over the permission flags, the tap click and the clear,
// the pointer arrays by coordinate space, and the window bounds.
#include <cmath>
#include <string>

#include "tests/scriptlibs/input/pointer/pointer_fixture.h"

namespace pointer_mouse_test {

namespace {

using namespace input_pointer;

// Checks the mouse scripts by setting permission flags and pointer arrays in the library state and
// button state in IO_Frame, without running Frame. Answers condenses one check over four button
// codes into a short string, so a flag's effect on none, any, left and a second button shows in
// one comparison. Several tests change flags step by step, and a later expectation holds only with
// the flags left by the lines before it.
class PointerMouseTest : public InputPointerTest {
 protected:
  void SetUp() override {
    InputPointerTest::SetUp();
    StartQuietly();
  }
  // The answers of one check for the buttons 0, -1, 1 and 2, one letter each ("-": false).
  static std::string Answers(ScriptFunction check) {
    std::string out;
    for (int32_t button : {0, -1, 1, 2}) out += Call(check, {button}).Bool() ? "t" : "-";
    return out;
  }
};

TEST_F(PointerMouseTest, ARefusedMouseHoldsOnlyNone) {
  // All three flags are raised, so held, pressed and released checks share one expected string.
  Button(1, true, true, true);
  const struct {
    const char* flag;
    bool value;
  } refusals[] = {{"__window_focus_block_mouse", true}, {"__game_input_allowed", false}, {"__mouse_allowed", false}};
  // The baseline before any refusal: none is false, any and left are true, and button 2 is false.
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check), "-tt-");
  for (const auto& r : refusals) {
    SetState(r.flag, r.value);
    for (ScriptFunction check :
         {&qxl_Script_input_mouse_check, &qxl_Script_input_mouse_check_pressed, &qxl_Script_input_mouse_check_released})
      EXPECT_EQ(Answers(check), "t---") << r.flag;
    EXPECT_EQ(Call(qxl_Script___input_mouse_button).Real(), 0) << r.flag;
    // Puts the flag back to its starting value, so each refusal is tested alone.
    SetState(r.flag, !r.value);
  }
  // Nothing held: only none.
  Button(1, false);
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check), "t---");
}

TEST_F(PointerMouseTest, ATapIsALeftClickHeldPressedAndReleasedAtOnce) {
  // No button is down in IO_Frame, so the answers below come from the tap alone.
  SetState("__tap_click", true);
  for (ScriptFunction check :
       {&qxl_Script_input_mouse_check, &qxl_Script_input_mouse_check_pressed, &qxl_Script_input_mouse_check_released})
    EXPECT_EQ(Answers(check), "-tt-");
  // The other buttons ask the mouse, whatever the tap says.
  Button(2, true);
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check), "-ttt");
  // Button 2 was set as held but not pressed, so it drops out here while the tap still answers for
  // left and any.
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check_pressed), "-tt-");
}

TEST_F(PointerMouseTest, AClearSilencesPressesAndReleasesButNotHeldButtons) {
  Button(1, true, true, true);
  SetState("__cleared", true);
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check_pressed), "t---");
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check_released), "t---");
  // The held check ignores the clear, so a button kept down across a clear still reads as down.
  EXPECT_EQ(Answers(&qxl_Script_input_mouse_check), "-tt-");
}

TEST_F(PointerMouseTest, WheelAndMovedTestFewerFlagsAndUnknownButtonsAreFalse) {
  IO_Frame.wheelUp[0] = 1;
  SetState("__pointer_moved", true);
  SetState("__window_focus_block_mouse", true);
  // The focus block that refuses the buttons does not stop the wheel.
  EXPECT_TRUE(Call(qxl_Script_input_mouse_wheel_up).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_mouse_wheel_down).Bool());
  SetState("__game_input_allowed", false);
  EXPECT_FALSE(Call(qxl_Script_input_mouse_wheel_up).Bool());
  // Movement is still reported while the game's input is refused; of the flags set here, only the
  // mouse's own permission silences it below.
  EXPECT_TRUE(Call(qxl_Script_input_mouse_moved).Bool());
  SetState("__game_input_allowed", true);
  SetState("__cleared", true);
  EXPECT_FALSE(Call(qxl_Script_input_mouse_wheel_up).Bool());
  SetState("__mouse_allowed", false);
  EXPECT_FALSE(Call(qxl_Script_input_mouse_moved).Bool());
  // An unknown button asks the engine, which answers false; no error.
  SetState("__mouse_allowed", true);
  // Lifted so that a refusal cannot be the cause of the false answers below. The clear is still
  // set, but held checks do not look at it.
  SetState("__window_focus_block_mouse", false);
  Button(5, true);
  for (double button : {7.0, 6.0, -2.0}) {
    EXPECT_EQ(ErrorOf(&qxl_Script_input_mouse_check, {button}), "(no error)");
    EXPECT_FALSE(Call(qxl_Script_input_mouse_check, {button}).Bool()) << button;
  }
  // Button 5 has been down throughout, so the false answers above belong to the codes themselves.
  EXPECT_TRUE(Call(qxl_Script_input_mouse_check, {5}).Bool());
}

TEST_F(PointerMouseTest, ThePositionReadersTakeTheSpaceGivenOrTheDefault) {
  // In the values stored below the tens digit names the array and the units digit the space, so 32
  // can only be the x motion in space 2.
  const auto Array = [](double a, double b, double c) {
    CValue array = CallBuiltin("array_create", {CValue(3), CValue(0)});
    array[0] = a, array[1] = b, array[2] = c;
    return array;
  };
  SetState("__pointer_x", Array(10, 11, 12));
  SetState("__pointer_y", Array(20, 21, 22));
  SetState("__pointer_dx", Array(30, 31, 32));
  SetState("__pointer_dy", Array(40, 41, 42));
  EXPECT_EQ(Call(qxl_Script_input_mouse_x).Real(), 10);
  Call(qxl_Script_input_mouse_coord_space_set, {1});
  EXPECT_EQ(Call(qxl_Script_input_mouse_coord_space_get).Real(), 1);
  const struct {
    CValue space;
    double x, y, dx, dy;
  } cases[] = {{CValue(), 11, 21, 31, 41},
               {CValue(2), 12, 22, 32, 42},
               {CValue(1.9), 11, 21, 31, 41},
               {CValue(0), 10, 20, 30, 40}};
  // Undefined takes the default space, which is 1 by now, and 1.9 loses its fraction and also
  // reads space 1.
  for (const auto& c : cases) {
    EXPECT_EQ(Call(qxl_Script_input_mouse_x, {c.space}).Real(), c.x) << InputText(c.space);
    EXPECT_EQ(Call(qxl_Script_input_mouse_y, {c.space}).Real(), c.y) << InputText(c.space);
    EXPECT_EQ(Call(qxl_Script_input_mouse_dx, {c.space}).Real(), c.dx) << InputText(c.space);
    EXPECT_EQ(Call(qxl_Script_input_mouse_dy, {c.space}).Real(), c.dy) << InputText(c.space);
  }
  // A bad default is stored without a word; the next reader raises the array error.
  EXPECT_EQ(ErrorOf(&qxl_Script_input_mouse_coord_space_set, {5}), "(no error)");
  EXPECT_EQ(Call(qxl_Script_input_mouse_coord_space_get).Real(), 5);
  EXPECT_EQ(ErrorOf(&qxl_Script_input_mouse_x), "index out of bounds request 5 maximum size is 3");
  // A space given explicitly bypasses the bad default, so this reader still works.
  EXPECT_EQ(Call(qxl_Script_input_mouse_x, {2}).Real(), 12);
  // Infinities are clamped by the conversion and then out of range; NaN converts to 0.
  for (double space : {-1.0, double(INFINITY), -double(INFINITY)})
    EXPECT_NE(ErrorOf(&qxl_Script_input_mouse_y, {space}), "(no error)") << space;
  // NaN becomes space 0, whose y is 20.
  EXPECT_EQ(Call(qxl_Script_input_mouse_y, {double(NAN)}).Real(), 20);
}

TEST_F(PointerMouseTest, TheLeftAndTopEdgesAreInsideTheRightAndBottomOnesAreNot) {
  PointerWorld& w = g_pointerWorld;
  w.windowX = 100, w.windowY = 50, w.windowW = 1000, w.windowH = 600;
  const struct {
    double x, y;
    bool inside;
  } cases[] = {{100, 50, true},    {1099, 649, true},  {1100, 50, false},   {100, 650, false},
               {99.5, 300, false}, {600, 49.9, false}, {1099.99, 300, true}};
  // The window spans x from 100 up to but not including 1100, and y from 50 up to 650. So 1099.99
  // is inside and 1100 is not, and fractions are not rounded: 99.5 stays outside.
  for (const auto& c : cases) {
    w.displayMouseX = c.x, w.displayMouseY = c.y;
    EXPECT_EQ(Call(qxl_Script_input_mouse_in_bounds).Bool(), c.inside) << c.x << "," << c.y;
  }
}

TEST_F(PointerMouseTest, TheButtonHeldIsTheEnginesElseATapElseNone) {
  const struct {
    int32_t engine;
    bool tap;
    double button;
  } cases[] = {{3, false, 3}, {2, true, 2}, {0, true, 1}, {0, false, 0}};
  // A tap counts only when the engine reports no button: 2 with a tap stays 2, and 0 with a tap
  // becomes 1, the left button.
  for (const auto& c : cases) {
    IO_Frame.currentButton[0] = c.engine;
    SetState("__tap_click", c.tap);
    EXPECT_EQ(Call(qxl_Script___input_mouse_button).Real(), c.button) << c.engine << " " << c.tap;
  }
}

}  // namespace

}  // namespace pointer_mouse_test
