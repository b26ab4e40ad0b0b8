// The players' axis threshold records (defaults on the first read, one
// record per player and axis) and a binding's own pair.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

namespace input_thresholds_test {

namespace {

constexpr int32_t kAxisLh = 32785;
constexpr int32_t kAxisLv = 32786;
constexpr int32_t kShoulderRb = 32776;

class ThresholdsTest : public InputDefaultsTest {
 protected:
  // The base set-up has to come first. StartGame then runs start-up, so each test finds the
  // players ready.
  void SetUp() override {
    InputDefaultsTest::SetUp();
    StartGame();
  }
  static double Mini(const CValue& record) { return InputMember(record, "__mini").Real(); }
  static double Maxi(const CValue& record) { return InputMember(record, "__maxi").Real(); }
  // Looks into the player's dictionary directly, since the public get would itself create a
  // missing record. The keys are the axis numbers as decimal text, such as "32785".
  CValue Stored(int32_t player, int32_t axis) const {
    return CallBuiltin("variable_struct_get",
                       {InputMember(Player(player), "__axis_thresholds_dict"), CValue(std::to_string(axis).c_str())});
  }
};

TEST_F(ThresholdsTest, AxisRecordsTakeTheirDefaultsOnTheFirstRead) {
  // The defaults depend on the axis: 0.3 to 0.95 for the stick, 0.01 to 1.0 for the trigger.
  const struct {
    int32_t axis;
    double mini, maxi;
  } firstReads[] = {{kAxisLh, 0.3, 0.95}, {kShoulderRb, 0.01, 1.0}};
  for (const auto& r : firstReads) {
    SCOPED_TRACE(r.axis);
    const CValue record = Call(qxl_Script_input_axis_threshold_get, {CValue(r.axis)});
    EXPECT_DOUBLE_EQ(Mini(record), r.mini);
    EXPECT_DOUBLE_EQ(Maxi(record), r.maxi);
    // The first read stores the record and returns that same struct, not a copy, so writing to the
    // result would change the player's thresholds.
    EXPECT_TRUE(Same(Stored(0, r.axis), record));
  }
  // A set before any read keeps its own values.
  const CValue set = Call(qxl_Script_input_axis_threshold_set, {CValue(kAxisLv), CValue(0.1), CValue(0.5), CValue(2)});
  const CValue read = Call(qxl_Script_input_axis_threshold_get, {CValue(kAxisLv), CValue(2)});
  // The read must find the record that the set made, and must not put the defaults of a first read
  // over it.
  EXPECT_TRUE(Same(set, read));
  EXPECT_DOUBLE_EQ(Mini(read), 0.1);
  EXPECT_DOUBLE_EQ(Maxi(read), 0.5);
  // Get and set share one record per player and axis.
  const CValue held = Call(qxl_Script_input_axis_threshold_get, {CValue(kAxisLh), CValue(1)});
  Call(qxl_Script_input_axis_threshold_set, {CValue(kAxisLh), CValue(0.2), CValue(0.8), CValue(1)});
  // The variable held was fetched before the set, so seeing 0.2 here means that the set writes
  // into the existing record and does not replace it.
  EXPECT_DOUBLE_EQ(Mini(held), 0.2);
  EXPECT_DOUBLE_EQ(Maxi(held), 0.8);
  EXPECT_FALSE(Same(held, Stored(0, kAxisLh)));
  // Player 0's record was made by the first loop and keeps 0.3, although the same axis was changed
  // for player 1.
  EXPECT_DOUBLE_EQ(Mini(Stored(0, kAxisLh)), 0.3);
  EXPECT_EQ(
      ErrorOf(qxl_Script_input_axis_threshold_set, {CValue(kAxisLh), CValue(0.2), CValue(0.8), CValue(4)}),
      Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players"));
  EXPECT_EQ(
      ErrorOf(qxl_Script_input_axis_threshold_get, {CValue(kAxisLh), CValue(4)}),
      Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players"));
}

TEST_F(ThresholdsTest, ABindingsPairIsReadAsACopy) {
  const CValue binding = Call(qxl_Script_input_binding_gamepad_axis, {CValue(kAxisLh), CValue(true)});
  const CValue fresh = Call(qxl_Script_input_binding_threshold_get, {binding});
  // A new binding has no pair of its own, and that is shown by undefined members, not by the axis
  // defaults.
  EXPECT_TRUE(InputMember(fresh, "mini").IsUndefined());
  EXPECT_TRUE(InputMember(fresh, "maxi").IsUndefined());

  EXPECT_TRUE(Call(qxl_Script_input_binding_threshold_set, {binding, CValue(0.4), CValue(0.9)}).IsUndefined());
  const CValue pair = Call(qxl_Script_input_binding_threshold_get, {binding});
  EXPECT_DOUBLE_EQ(InputMember(pair, "mini").Real(), 0.4);
  EXPECT_DOUBLE_EQ(InputMember(pair, "maxi").Real(), 0.9);
  // Two reads give two structs, unlike the axis records, which are handed out themselves.
  EXPECT_FALSE(Same(pair, Call(qxl_Script_input_binding_threshold_get, {binding})));
  Put(pair, "mini", CValue(0.0));
  // Writing 0.0 into the copy must leave the binding's own minimum at 0.4; changes have to go
  // through the set function.
  EXPECT_DOUBLE_EQ(InputMember(binding, "__threshold_min").Real(), 0.4);

  // A minimum alone leaves the maximum undefined: the player's record rules again.
  Call(qxl_Script_input_binding_threshold_set, {binding, CValue(0.25)});
  EXPECT_DOUBLE_EQ(InputMember(binding, "__threshold_min").Real(), 0.25);
  // The 0.9 set earlier is cleared, not kept: leaving the argument out overwrites the maximum with
  // undefined.
  EXPECT_TRUE(InputMember(binding, "__threshold_max").IsUndefined());

  // Both functions check their argument before using it and name the type they were given.
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_threshold_get, {CValue(5)}),
            Error("Parameter is not a binding (typeof=number)"));
  EXPECT_EQ(ErrorOf(qxl_Script_input_binding_threshold_set, {CValue("x"), CValue(0.1), CValue(0.2)}),
            Error("Parameter is not a binding (typeof=string)"));
}

}  // namespace

}  // namespace input_thresholds_test
