// Mapping entries over a scripted pad: each kind's reading, the transforms
// in order, held, pressed and released around the 0.2 line, the read flag
// and the input gate; the value lookup and the directional test.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_mapping_test {

namespace {

// Exercises single mapping entries by hand: a test scripts the raw inputs of this slot, polls,
// ticks the entry and reads the fields it has written. Entries keep their previous value and held
// state between ticks, so the order and number of ticks within a test matter. The value lookup
// goes through a whole pad record instead, and the directional test needs no pad at all.
constexpr int32_t kSlot = 4;  // a pool slot: raw buttons, axes and hats as given

class GamepadMappingTest : public InputGamepadTest {
 protected:
  void SetUp() override {
    InputGamepadTest::SetUp();
    Connect(kSlot);
  }
  // Ticks the entry directly, without a pad record around it, so a test decides exactly how many
  // ticks happen. A changed input has to be polled before this call, while calling it again
  // without a poll ticks on unchanged input.
  static void TickEntry(const CValue& entry, bool read = true) {
    CallOn(entry, pad___tick, {CValue(kSlot), CValue(read)});
  }
  static double Value(const CValue& entry) { return InputMember(entry, "__value").Real(); }
  static bool Field(const CValue& entry, const char* name) { return InputMember(entry, name).Bool(); }
};

TEST_F(GamepadMappingTest, TheFirstReadingTickStartsTheDeltaAndHeldNeedsMoreThanTheLine) {
  const CValue entry = NewEntry(INPUT_GP_AXISLH, CValue(0), INPUT_MAPPING_AXIS);
  // Undefined marks an entry that has not read yet, which is how a first reading can be told from
  // a real previous value of 0.
  EXPECT_TRUE(InputMember(entry, "__value_previous").IsUndefined());
  GamepadScript_SetAxis(kSlot, 0, 0.5f);
  Poll();
  TickEntry(entry);
  // The first reading is also stored as the previous value, so the delta is 0.5 - 0.5 = 0 and a
  // stick already tilted causes no jump.
  EXPECT_EQ(InputMember(entry, "__value_previous").Real(), 0.5);
  EXPECT_EQ(InputMember(entry, "__value_delta").Real(), 0);
  EXPECT_TRUE(Field(entry, "__held"));
  EXPECT_TRUE(Field(entry, "__press"));

  // Held needs a size strictly over 0.2, whatever the sign. As a double, 0.2f is about
  // 0.200000003, slightly over the line, and it must still not count as held.
  const struct {
    float raw;
    bool held;
  } lines[] = {{0.2f, false}, {0.2001f, true}, {-0.2f, false}, {-0.2001f, true}};
  for (const auto& line : lines) {
    GamepadScript_SetAxis(kSlot, 0, line.raw);
    Poll();
    TickEntry(entry);
    EXPECT_EQ(Field(entry, "__held"), line.held) << line.raw;
  }
  // The delta follows the value from frame to frame.
  GamepadScript_SetAxis(kSlot, 0, 0.75f);
  Poll();
  TickEntry(entry);
  // The last reading in the loop was -0.2001, so the delta is 0.75 - (-0.2001) = 0.9501. The
  // tolerance covers the rounding of the float inputs.
  EXPECT_NEAR(InputMember(entry, "__value_delta").Real(), 0.75 + 0.2001, 1e-6);
}

TEST_F(GamepadMappingTest, EachKindReadsItsSourceAndTheTransformsApplyToEveryKind) {
  // One row sets up an entry and the whole raw input, then gives the value expected after a single
  // tick.
  struct Case {
    const char* name;
    double kind;
    // Fields written over the new entry before its tick, such as the two sources of a pair or the
    // transforms to apply.
    std::vector<std::pair<const char*, CValue>> fields;
    std::vector<float> buttons;  // raw buttons 0 and 1
    std::vector<float> axes;     // raw axes 0 and 1
    // The hat is a set of bits: 5 holds both 1 and 4, so a hat pair with those masks gives 1 - 1 =
    // 0, while 4 alone gives -1. With a hat of 3, mask 2 reads 1 and mask 8 reads 0.
    int32_t hat;
    double value;
  };
  // Extended range maps -1 to 0 and 1 to 1, and limited range maps a button's 0 and 1 to -1 and 1.
  // A scale of 4 turns 0.3 into 1.2, which is cut to 1. The axis pair gives 0.8 - 0.3 = 0.5, or
  // 0.8 when its negative side is clamped away. Clamping -0.5 to 0 and inverting gives 1. An
  // unknown kind reads 0 even with every input active.
  const Case cases[] = {
      {"extended range, low", INPUT_MAPPING_AXIS, {{"__extended_range", CValue(true)}}, {0, 0}, {-1, 0}, 0, 0},
      {"extended range, high", INPUT_MAPPING_AXIS, {{"__extended_range", CValue(true)}}, {0, 0}, {1, 0}, 0, 1},
      {"scale cut at 1", INPUT_MAPPING_AXIS, {{"__scale", CValue(4)}}, {0, 0}, {0.3f, 0}, 0, 1},
      {"axis pair",
       INPUT_MAPPING_AXIS_PAIR,
       {{"__raw_positive", CValue(0)}, {"__raw_negative", CValue(1)}},
       {0, 0},
       {0.8f, 0.3f},
       0,
       0.5},
      {"axis pair, negative clamped",
       INPUT_MAPPING_AXIS_PAIR,
       {{"__raw_positive", CValue(0)}, {"__raw_negative", CValue(1)}, {"__negative_clamp_negative", CValue(true)}},
       {0, 0},
       {0.8f, 0.3f},
       0,
       0.8},
      {"hat pair, both halves",
       INPUT_MAPPING_HAT_PAIR,
       {{"__raw_positive", CValue(0)},
        {"__hat_mask_positive", CValue(1)},
        {"__raw_negative", CValue(0)},
        {"__hat_mask_negative", CValue(4)}},
       {0, 0},
       {0, 0},
       5,
       0},
      {"hat pair, negative half",
       INPUT_MAPPING_HAT_PAIR,
       {{"__raw_positive", CValue(0)},
        {"__hat_mask_positive", CValue(1)},
        {"__raw_negative", CValue(0)},
        {"__hat_mask_negative", CValue(4)}},
       {0, 0},
       {0, 0},
       4,
       -1},
      {"hat bit", INPUT_MAPPING_HAT, {{"__hat_mask", CValue(2)}}, {0, 0}, {0, 0}, 3, 1},
      {"hat bit clear", INPUT_MAPPING_HAT, {{"__hat_mask", CValue(8)}}, {0, 0}, {0, 0}, 3, 0},
      {"button pair, both",
       INPUT_MAPPING_BUTTON_PAIR,
       {{"__raw_positive", CValue(0)}, {"__raw_negative", CValue(1)}},
       {1, 1},
       {0, 0},
       0,
       0},
      {"button pair, negative",
       INPUT_MAPPING_BUTTON_PAIR,
       {{"__raw_positive", CValue(0)}, {"__raw_negative", CValue(1)}},
       {0, 1},
       {0, 0},
       0,
       -1},
      {"limited-range button up", INPUT_MAPPING_BUTTON, {{"__limited_range", CValue(true)}}, {0, 0}, {0, 0}, 0, -1},
      {"limited-range button down", INPUT_MAPPING_BUTTON, {{"__limited_range", CValue(true)}}, {1, 0}, {0, 0}, 0, 1},
      {"reversed axis", INPUT_MAPPING_AXIS, {{"__reverse", CValue(true)}}, {0, 0}, {0.5f, 0}, 0, -0.5},
      {"inverted, clamped positive",
       INPUT_MAPPING_AXIS,
       {{"__clamp_positive", CValue(true)}, {"__invert", CValue(true)}},
       {0, 0},
       {-0.5f, 0},
       0,
       1},
      {"unknown kind", 9, {}, {1, 1}, {1, 1}, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row uses the same axis constant, even for buttons and hats, so what is read depends on
    // the kind and not on the constant.
    const CValue entry = NewEntry(INPUT_GP_AXISLH, CValue(0), c.kind);
    for (const auto& [name, value] : c.fields) Set(entry, name, value);
    // Both buttons, both axes and the hat are written for every row, so nothing is left over from
    // the row before.
    for (int32_t i = 0; i < 2; ++i) {
      GamepadScript_SetButton(kSlot, i, c.buttons[size_t(i)]);
      GamepadScript_SetAxis(kSlot, i, c.axes[size_t(i)]);
    }
    GamepadScript_SetHat(kSlot, 0, c.hat);
    Poll();
    TickEntry(entry);
    EXPECT_NEAR(Value(entry), c.value, 1e-6);
    // Held follows the size of the final value after the transforms, so -0.5 and -1 are held as
    // well.
    EXPECT_EQ(Field(entry, "__held"), std::abs(c.value) > 0.2);
  }
}

TEST_F(GamepadMappingTest, AReadFlagFalseDropsHeldQuietlyAndAClosedGateReportsTheRelease) {
  const CValue entry = NewEntry(INPUT_GP_FACE1, CValue(0), INPUT_MAPPING_BUTTON);
  GamepadScript_SetButton(kSlot, 0, 1);
  Poll();
  TickEntry(entry);
  ASSERT_TRUE(Field(entry, "__held"));
  // With the read flag false the entry forgets that it was held but reports no release, unlike the
  // closed gate further down.
  TickEntry(entry, false);
  EXPECT_FALSE(Field(entry, "__held"));
  EXPECT_FALSE(Field(entry, "__release"));
  // Still down at the next reading tick: pressed again.
  TickEntry(entry);
  // The button never went up, but the tick without reading dropped the held state, so this tick
  // sees a change from not held to held.
  EXPECT_TRUE(Field(entry, "__press"));

  // The delta of the last reading tick survives a blocked one.
  const CValue axis = NewEntry(INPUT_GP_AXISLH, CValue(0), INPUT_MAPPING_AXIS);
  // Two readings are needed here: the first only sets the previous value, and the second gives the
  // delta 0.75 - 0.25 = 0.5.
  GamepadScript_SetAxis(kSlot, 0, 0.25f);
  Poll();
  TickEntry(axis);
  GamepadScript_SetAxis(kSlot, 0, 0.75f);
  Poll();
  TickEntry(axis);
  ASSERT_NEAR(InputMember(axis, "__value_delta").Real(), 0.5, 1e-6);
  // Both entries are held at this point, which the release check below depends on.
  SetState("__game_input_allowed", CValue(false));
  TickEntry(entry);
  TickEntry(axis);
  EXPECT_TRUE(Field(entry, "__release"));
  EXPECT_FALSE(Field(entry, "__held"));
  // The value falls to 0 while the delta keeps the 0.5 of the last real reading, so the drop to 0
  // does not show up as movement.
  EXPECT_EQ(Value(axis), 0);
  EXPECT_NEAR(InputMember(axis, "__value_delta").Real(), 0.5, 1e-6);

  // The tester over the debug overlay opens the gate only with the overlay open.
  CValue tester = CValue::NewStruct();
  Set(tester, "__enabled", CValue(true));
  SetState("__gamepad_tester_data", tester);
  SetState("__allow_gamepad_tester", CValue(true));
  TickEntry(entry);
  // The game input gate is still closed from above and the button is still down, so held would
  // turn true here if the tester's own fields were enough.
  EXPECT_FALSE(Field(entry, "__held"));
}

TEST_F(GamepadMappingTest, TheValueLookupAnswersZeroForABadSlotAndFalseForAnEmptyOne) {
  // The lookup finds its value through the pad of the slot, so this test needs a complete pad
  // record, ticked after the poll.
  const CValue pad = NewPad(kSlot);
  Elapse(300);
  // The index works out to 0, the raw axis that gp_axislh (32785) is read from on this pad.
  GamepadScript_SetAxis(kSlot, 32785 - 32785, 0.5f);
  Poll();
  Tick(pad);
  const auto value = [](const CValue& slot, double constant) {
    return Run(qxl_Script___input_gamepad_value_internal, {slot, CValue(constant)});
  };
  for (const CValue& bad : {CValue(), CValue(-1), CValue(12)}) {
    const CValue answer = value(bad, INPUT_GP_AXISLH);
    EXPECT_EQ(answer.Kind(), VALUE_REAL) << InputText(bad);
    EXPECT_EQ(answer.Real(), 0) << InputText(bad);
  }
  // Slot 3 is in range but holds no pad. The answer is a boolean false, which equals 0 as a
  // number, so the kind is what tells it apart from the out-of-range answer.
  const CValue empty = value(CValue(3), INPUT_GP_AXISLH);
  EXPECT_EQ(empty.Kind(), VALUE_BOOL);
  EXPECT_FALSE(empty.Bool());
  EXPECT_NEAR(value(CValue(kSlot), 32785).Real(), 0.5, 1e-6);
  // A constant that this live pad does not map gives 0, not an error or undefined.
  EXPECT_EQ(value(CValue(kSlot), 32799).Real(), 0);  // the guide is not mapped
}

TEST_F(GamepadMappingTest, TheDirectionalConstantsAreTheDpadAndTheSticks) {
  // The accepted run is 32781 to 32788, and the rows 32780 and 32789 test the values just outside
  // it. 32784.000001 shows that a constant need not be an exact integer.
  const struct {
    CValue constant;
    bool directional;
  } cases[] = {{CValue(32780), false}, {CValue(32781), true},        {CValue(32788), true},
               {CValue(32789), false}, {CValue(32784.000001), true}, {CValue(), false}};
  for (const auto& c : cases)
    EXPECT_EQ(Run(qxl_Script___input_axis_is_directional, {c.constant}).Bool(), c.directional) << InputText(c.constant);
}

}  // namespace

}  // namespace gamepad_mapping_test
