// Rollback input definitions, field packing, the per-player struct and mock
// input, driven through the keyboard, mouse and gamepad state directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/rollback/RollbackInput.h"
#include "engine/platform/Console.h"
#include "engine/run/Gamepad.h"
#include "engine/run/IO.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"
#include "tests/support/error_text.h"

namespace rollback_input_test {

namespace {

// Tests set key, mouse and pad state directly, sample it into a packed field and read it back as
// the struct a game sees. The definition, the buffers and the device state are global, so both
// sides are reset before and after each test.
class RollbackInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RollbackInput_Reset();
    IO_ResetAll();
  }
  void TearDown() override {
    RollbackInput_Reset();
    IO_ResetAll();
  }

  // A definition struct: each entry a real, or an array of reals.
  static ZqrObjectBase* Def(const std::vector<std::pair<std::string, std::vector<double>>>& entries,
                            bool asArray = false) {
    RValue s;
    s.flags = 0;
    RValue_NewStruct(&s);
    for (const auto& [label, codes] : entries) {
      // One code is stored as a plain real and several as an array, the two forms a definition may
      // use. asArray forces an array even for a single code.
      if (codes.size() == 1 && !asArray) {
        s.obj->SetNamedReal(label.c_str(), codes[0], RVALUE_FLAG_ALL_PROPERTIES);
        continue;
      }
      RValue a;
      a.flags = 0;
      a.arr = Array_Create();
      a.kind = VALUE_ARRAY;
      Array_SetLength(a.arr, static_cast<int32_t>(codes.size()));
      for (size_t i = 0; i < codes.size(); ++i) RValue_InitReal(&a.arr->items[i], codes[i]);
      s.obj->SetNamedValue(label.c_str(), &a, RVALUE_FLAG_ALL_PROPERTIES);
      // Drops this function's own hold on the array; the struct keeps the value for the definition
      // to read.
      RValue_Free(&a);
    }
    return s.obj;
  }

  static void Define(ZqrObjectBase* def) {
    CConsoleCapture quiet;
    RollbackInput_Define(def);
  }

  // Samples the local field and hands it to player 0 as the synchronised input.
  static void Sync() {
    const uint8_t* field = RollbackInput_SampleLocal();
    std::memcpy(RollbackInput.current.data.data(), field, static_cast<size_t>(RollbackInput.inputSize));
    RollbackInput_CommitSynced();
  }

  // Returns -999 for a label the struct lacks, a value none of the fields tested here can hold, so
  // a missing field cannot pass for a zero.
  static double Read(int32_t player, const char* label, bool mock = false) {
    RValue s;
    RollbackInput_GetStruct(&s, player, mock);
    RValue* v = s.obj->FindNamedVariable(label);
    return v ? RValue_GetReal(v) : -999.0;
  }
};

}  // namespace

// Twelve one-bit keys need 12 bits, hence two bytes. Bits fill from the lowest up: space is bit 0
// of the first byte, and z, bit 11, is bit 3 of the second, 0x08.
TEST_F(RollbackInputTest, DefaultDefinitionPacksTwelveKeysInTwoBytesSpaceFirst) {
  RollbackInput_DefineDefault();
  EXPECT_EQ(RollbackInput_GetSize(), 2);
  RollbackInput_AllocateBuffers(1);
  IO_Frame.held[32] = 1;
  const uint8_t* field = RollbackInput_SampleLocal();
  EXPECT_EQ(field[0], 0x01);
  EXPECT_EQ(field[1], 0x00);
  IO_Frame.held[32] = 0;
  IO_Frame.held[90] = 1;  // z: the twelfth bit
  field = RollbackInput_SampleLocal();
  EXPECT_EQ(field[0], 0x00);
  EXPECT_EQ(field[1], 0x08);
}

// Each key keeps its own bit, so the two keys share one byte, and the label combines the results
// per key. In the third step space goes down while up is already held, and the label counts as
// pressed again. In the fifth up is let go while space stays down, so it is held and released at
// once.
TEST_F(RollbackInputTest, SharedLabelIsHeldByEitherKeyAndPressedAgainstThePreviousField) {
  Define(Def({{"jump", {32, 38}}}));
  EXPECT_EQ(RollbackInput_GetSize(), 1);
  RollbackInput_AllocateBuffers(1);
  struct Step {
    bool space, up;
    double held, pressed, released;
  };
  const Step steps[] = {
      {false, false, 0, 0, 0}, {false, true, 1, 1, 0}, {true, true, 1, 1, 0},
      {true, true, 1, 0, 0},   {true, false, 1, 0, 1}, {false, false, 0, 0, 1},
  };
  int n = 0;
  for (const Step& s : steps) {
    IO_Frame.held[32] = s.space;
    IO_Frame.held[38] = s.up;
    Sync();
    EXPECT_EQ(Read(0, "jump"), s.held) << n;
    EXPECT_EQ(Read(0, "jump_pressed"), s.pressed) << n;
    EXPECT_EQ(Read(0, "jump_released"), s.released) << n;
    ++n;
  }
}

// A definition is checked before it replaces the old one. After each refusal the single entry "a"
// from the first line must still be in force.
TEST_F(RollbackInputTest, DefinitionErrorsKeepTheOldDefinition) {
  Define(Def({{"a", {65}}}));
  struct Case {
    ZqrObjectBase* def;
    const char* message;
  };
  RValue notReal;
  notReal.flags = 0;
  RValue_NewStruct(&notReal);
  notReal.obj->SetNamedString("bad", "x", RVALUE_FLAG_ALL_PROPERTIES);
  RValue empty;
  empty.flags = 0;
  RValue_NewStruct(&empty);
  // The 241 different codes take one bit each, one more than the 240 bits that fit in 30 bytes.
  // Removing the last one at the end gives exactly 30.
  std::vector<double> many(241);
  for (size_t i = 0; i < many.size(); ++i) many[i] = 300.0 + static_cast<double>(i);
  const Case cases[] = {
      {Def({{"x", {65}}, {"y", {65}}}), "Input definition contains constant 65 twice which is not allowed."},
      {notReal.obj, "Input definition with label bad is not a real value or array of reals."},
      {Def({{"all", many}}), "Input definition is larger than 30 bytes."},
      {nullptr, "Empty input definition."},
  };
  // Runs the cases in a row without defining "a" again, so a failure that damaged the definition
  // would show in the next one too.
  for (const Case& c : cases) {
    CConsoleCapture quiet;
    EXPECT_EQ(MessageOf([&] { RollbackInput_Define(c.def); }), c.message);
    ASSERT_EQ(RollbackInput.definition.size(), 1u);
    EXPECT_EQ(RollbackInput.definition[0].label, "a");
  }
  // 240 one-bit keys fill the record exactly.
  many.pop_back();
  Define(Def({{"all", many}}));
  EXPECT_EQ(RollbackInput_GetSize(), 30);
}

// Pad values are stored in steps of 1/250. The axis 32785 is shifted by 250 to stay positive, so
// 0, 250 and 500 read as -1, 0 and 1. The trigger 32775 has no shift, and 125 reads as 0.5. Mouse
// field 40960 is signed, so -20 returns as the same 32-bit pattern, while 40962 holds 14 unsigned
// bits, at most 16383.
TEST_F(RollbackInputTest, AnalogAndMouseFieldsStoreAndReadBack) {
  struct Case {
    int32_t code;
    uint32_t stored;
    double read;
  };
  const Case cases[] = {
      {32785, 250, 0.0},
      {32785, 0, -1.0},
      {32785, 500, 1.0},
      {32775, 125, 0.5},
      {40960, static_cast<uint32_t>(-20), -20.0},
      {40962, 16383, 16383.0},
      {40962, 0x4005 & 0x3FFF, 5.0},
  };
  for (const Case& c : cases) {
    // Each case has its own definition and width, so the buffers of the case before must go first.
    RollbackInput_Reset();
    Define(Def({{"v", {static_cast<double>(c.code)}}}));
    RollbackInput_AllocateBuffers(1);
    RollbackInput_WriteBits(RollbackInput.current.data.data(), 0, RollbackInput_Width(c.code), c.stored);
    RollbackInput_CommitSynced();
    int32_t position = 0;
    EXPECT_EQ(RollbackInput_ReadField(RollbackInput.playerCurrent[0].data.data(), c.code, &position), c.stored)
        << c.code;
    // Reading moves the position on by the field's width, which is how the next field in the
    // record is found.
    EXPECT_EQ(position, RollbackInput_Width(c.code));
    EXPECT_DOUBLE_EQ(Read(0, "v"), c.read) << c.code;
  }
}

TEST_F(RollbackInputTest, SamplingScalesPadValuesAndMasksTheWindowMouse) {
  Define(Def({{"lh", {32785}}, {"lt", {32775}}, {"wx", {40962}}, {"rx", {40960}}, {"face", {32769}}}));
  RollbackInput_AllocateBuffers(1);
  // 0x4000 + 7 needs a fifteenth bit. The 14-bit window field drops it, and 7 is left.
  IO_Frame.mouseX = 0x4000 + 7;
  // No gamepad: pad fields are 0 and read as their zero values.
  Sync();
  EXPECT_EQ(Read(0, "lt"), 0.0);
  EXPECT_EQ(Read(0, "face"), 0.0);
  // With no pad the field is stored as 0, and for a shifted axis that reads as -1 and not as the
  // centre.
  EXPECT_EQ(Read(0, "lh"), -1.0);
  EXPECT_EQ(Read(0, "wx"), 7.0);

  // Connection events would reach the asynchronous list: keep them here.
  const GamepadHooks savedHooks = Gamepad_Hooks;
  Gamepad_Hooks.queueConnectionEvent = [](const char*, int32_t) {};
  Gamepad_CreateSlots(0);
  GamepadDevice* pad = Gamepad_Slot(0);
  ASSERT_NE(pad, nullptr);
  GamepadDevice_SetConnected(pad, true);
  std::vector<float> buttons(pad->buttonsCurrent.size(), 0.0f), axes(pad->axesCurrent.size(), 0.0f);
  buttons[12] = 1.0f;  // gp_face1 on a fixed slot
  buttons[10] = 0.5f;  // gp_shoulderlb
  axes[0] = 0.0f;
  // After this the trigger's 0.5 is stored as 125 and the centred axis as 250, so the same fields
  // read 0.5 and 0.
  GamepadDevice_StoreValues(pad, buttons.data(), axes.data());
  Sync();
  EXPECT_EQ(Read(0, "lt"), 0.5);
  EXPECT_EQ(Read(0, "lh"), 0.0);
  EXPECT_EQ(Read(0, "face"), 1.0);
  // The slots end while the silent hook is still installed, so an event raised on the way out is
  // kept here as well.
  Gamepad_End();
  Gamepad_Hooks = savedHooks;
}

// With buffers for two players the ids are 0 and 1, so 2 is the first one refused. Mock input then
// lets player 1 be driven from the local keyboard without touching the synchronised field.
TEST_F(RollbackInputTest, PlayerOutOfRangeAndMockInputFollowsTheKeyboard) {
  Define(Def({{"fire", {70}}}));
  RollbackInput_AllocateBuffers(2);
  EXPECT_EQ(MessageOf([] {
              RValue s;
              RollbackInput_GetStruct(&s, 2, false);
            }),
            "Input player_id 2 is out of range.");
  {
    CConsoleCapture quiet;
    RollbackInput_DefineMock(1, Def({{"fire", {70}}}));
  }
  IO_Frame.held[70] = 1;
  IO_Frame.pressed[70] = 1;
  // The synchronised field of player 1 is empty; the mock reads the keyboard.
  EXPECT_EQ(Read(1, "fire"), 0.0);
  RValue s;
  RollbackInput_GetStruct(&s, 1, true);
  RValue* fire = s.obj->FindNamedVariable("fire");
  ASSERT_NE(fire, nullptr);
  // A key field is a bool, but its value is kept in the real member, which is why that member is
  // read directly.
  EXPECT_EQ(RValue_Kind(fire), VALUE_BOOL);
  EXPECT_EQ(fire->real, 1.0);
  EXPECT_EQ(RValue_GetReal(s.obj->FindNamedVariable("fire_pressed")), 1.0);
  EXPECT_EQ(RValue_GetReal(s.obj->FindNamedVariable("fire_released")), 0.0);
  // Clearing drops the mock and the player buffers but keeps the definition, so a game can be
  // started again without defining its input anew.
  RollbackInput_Clear();
  EXPECT_TRUE(RollbackInput.mock.empty());
  EXPECT_EQ(RollbackInput.players, 0);
  EXPECT_EQ(RollbackInput.definition.size(), 1u);
}

}  // namespace rollback_input_test
