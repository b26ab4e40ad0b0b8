// Debugger support of the interpreter: the breakpoint table and the
// collecting error console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/StackTrace.h"
#include "engine/script/vm/ErrStreamConsole.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/CountedArray.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMBuffer.h"
#include "tests/script/vm/vm_assembler.h"

namespace vm_debug_test {

// Checks what the interpreter offers for debugging: breakpoints written into code, a console that
// collects text, a call stack listing and the handling of faults. A breakpoint is first added to a
// table, then arming writes the breakpoint word over the instruction, and restoring or deleting
// the buffer puts the old word back. The tests follow this by reading code words through a byte
// copy, which needs no alignment. Much of the state is global, so tests put back what they change.
uint32_t WordAt(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

class VMBreakpointTest : public ::testing::Test {
 protected:
  void SetUp() override { VM_Init(); }
  // A test that stops early may leave breakpoint words in code, so those are restored first. The
  // clearing flag is raised by one test and not lowered there, so it is lowered here for the next
  // one.
  void TearDown() override {
    Breakpoints_RestoreCode();
    VM_Init();
    VM_BreakpointsClearing = false;
  }
};

TEST_F(VMBreakpointTest, TableOf255SlotsArmedAndRestored) {
  std::string program;
  // A pushi takes one word with its number in the low 16 bits, so instruction i starts at byte 4 *
  // i and its word identifies it: number 299 reads back as 0x840F012B.
  for (int i = 0; i < 300; ++i) program += "pushi " + std::to_string(i) + ";";
  const std::vector<uint8_t> bytes = vmtest::Assemble(program);
  VMBuffer* b = VMBuffer_Create("bp", bytes.data(), uint32_t(bytes.size()), 0, 0, true);
  ASSERT_TRUE(VMBuffer_DecodeVerified(b));
  uint8_t* code = const_cast<uint8_t*>(b->code);
  // Fills slots 0 to 254 in order, so slot number and instruction number agree; the checks on slot
  // 7 below depend on that.
  for (int i = 0; i < 255; ++i) EXPECT_TRUE(Breakpoints_Add(code + 4 * i, 0, nullptr)) << i;
  EXPECT_FALSE(Breakpoints_Add(code + 4 * 255, 0, nullptr));  // the 256th slot is never used
  EXPECT_FALSE(Breakpoints_Add(code + 4 * 7, 0, nullptr));    // already held
  EXPECT_EQ(Breakpoints_Slot(255)->address, VM_BREAKPOINT_FREE);
  // Opens a single gap in a full table. The next address added has to land in slot 7, which shows
  // that freed slots are used again.
  Breakpoints_Remove(code + 4 * 7);
  const uint8_t condition[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(Breakpoints_Add(code + 4 * 299, sizeof condition, condition));  // takes the freed slot
  EXPECT_EQ(Breakpoints_Find(code + 4 * 299), 7);
  EXPECT_EQ(Breakpoints_Slot(7)->conditionSize, 8u);
  // Adding touched the table but is not what changes the code; the breakpoint words are expected
  // after this call.
  Breakpoints_Arm();
  EXPECT_EQ(WordAt(code), VM_BREAKPOINT_WORD);
  EXPECT_EQ(WordAt(code + 4 * 299), VM_BREAKPOINT_WORD);
  EXPECT_EQ(WordAt(code + 4 * 7), 0x840F0007u);  // removed: not armed
  Breakpoints_RestoreCode();
  EXPECT_EQ(WordAt(code), 0x840F0000u);
  EXPECT_EQ(WordAt(code + 4 * 299), 0x840F012Bu);
  // While this flag is set, arming must leave the code alone, so the first word is still the
  // original although its breakpoint remains in the table.
  VM_BreakpointsClearing = true;
  Breakpoints_Arm();
  EXPECT_EQ(WordAt(code), 0x840F0000u);
  Breakpoints_Clear();
  EXPECT_EQ(Breakpoints_Find(code), -1);
  VMBuffer_Delete(b);
}

// Addresses come from the debugger link: only instruction starts of live
// decoded code are taken, so arming cannot write anywhere else.
TEST_F(VMBreakpointTest, OnlyInstructionStartsOfLiveCodeAreTaken) {
  // Gives starts at bytes 0, 12 and 16 and an end at 20: push.d takes a word plus an eight-byte
  // operand, the other two a word each.
  const std::vector<uint8_t> bytes = vmtest::Assemble("push.d 1.5; pushi 2; add.i.d");
  VMBuffer* b = VMBuffer_Create("bp", bytes.data(), uint32_t(bytes.size()), 0, 0, true);
  uint8_t* code = const_cast<uint8_t*>(b->code);
  // Instruction starts are known once the code has been decoded, so even byte 0 is refused before
  // that.
  EXPECT_FALSE(Breakpoints_Add(code, 0, nullptr));  // not decoded yet
  ASSERT_TRUE(VMBuffer_DecodeVerified(b));
  uint8_t elsewhere[16] = {};
  const struct {
    uint8_t* address;
    bool taken;
  } cases[] = {
      {code + 4, false},      // the operand of push.d
      {code + 2, false},      // inside a word
      {code + 20, false},     // the end
      {elsewhere, false},     // not code at all
      {nullptr, false},
      {code + 12, true},
      {code, true},
  };
  for (const auto& c : cases) EXPECT_EQ(Breakpoints_Add(c.address, 0, nullptr), c.taken);
  Breakpoints_Clear();
  VMBuffer_Delete(b);
  // With the last argument false the buffer works on these bytes in place. They outlive it, so the
  // address below is still readable memory and is refused purely because no live buffer covers it.
  std::vector<uint8_t> copy = bytes;
  VMBuffer* gone = VMBuffer_Create("bp", copy.data(), uint32_t(copy.size()), 0, 0, false);
  ASSERT_TRUE(VMBuffer_DecodeVerified(gone));
  VMBuffer_Delete(gone);
  EXPECT_FALSE(Breakpoints_Add(copy.data(), 0, nullptr));  // its tables are gone
  // A buffer going away takes its breakpoints with it (its words restored).
  VMBuffer* armed = VMBuffer_Create("bp", copy.data(), uint32_t(copy.size()), 0, 0, false);
  // The same bytes are accepted again once a new decoded buffer stands over them.
  ASSERT_TRUE(VMBuffer_DecodeVerified(armed));
  ASSERT_TRUE(Breakpoints_Add(copy.data() + 12, 0, nullptr));
  Breakpoints_Arm();
  EXPECT_EQ(WordAt(copy.data() + 12), VM_BREAKPOINT_WORD);
  // Deleted while still armed on purpose: the entry must leave the table and the original word
  // must return to the bytes, which the test still owns.
  VMBuffer_Delete(armed);
  EXPECT_EQ(Breakpoints_Find(copy.data() + 12), -1);
  EXPECT_EQ(WordAt(copy.data() + 12), WordAt(bytes.data() + 12));
}

TEST(VMErrStreamConsole, AccumulatesAndGrows) {
  TErrStreamConsole console;
  EXPECT_TRUE(console.IsAvailable());
  EXPECT_EQ(console.Capacity(), 102400u);
  EXPECT_STREQ(console.Text(), "");
  console.Output("%s %d\n", "line", 1);
  console.Output("%s", "two");
  EXPECT_STREQ(console.Text(), "line 1\ntwo");
  EXPECT_STREQ(console.LastPiece(), "two");
  // Short enough to pass through the scratch text whole, so that this part tests growth and not
  // cutting.
  const std::string big(16000, 'b');
  for (int i = 0; i < 7; ++i) console.Output("%s", big.c_str());
  EXPECT_EQ(console.Length(), 10u + 7 * 16000u);
  // The earlier text is 10 characters, so six pieces reach 96,010 and fit. The seventh needs
  // 112,010 and makes the buffer grow once, by the piece's 16,000 plus 1,024.
  EXPECT_EQ(console.Capacity(), 102400u + 16000u + 1024u);
  const std::string huge(20000, 'h');
  console.Output("%s", huge.c_str());  // cut at the 16,384-byte scratch text
  EXPECT_EQ(std::strlen(console.LastPiece()), 16383u);
}

// Five frames and a maximum of 2: the two innermost, then the real 0.
TEST(VMCallstack, DebugGetCallstackListsTheInnermostFrames) {
  StackTraceFrame frames[5];
  const char* names[5] = {"qxl_Script_a", "qxl_Script_b", "qxl_Script_c", "qxl_Script_d", "qxl_Script_e"};
  const int32_t lines[5] = {1, 2, 3, -1, 9};
  // Pushed from a to e, which makes e the innermost and first in the listing. Stored lines count
  // from 0 and are shown one higher, so 9 becomes ":10"; a line of -1 shows the name alone.
  for (int i = 0; i < 5; ++i) StackTrace_Push(&frames[i], names[i], lines[i]);
  struct Case {
    int32_t maximum;  // -1: no argument
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {2, {"qxl_Script_e:10", "qxl_Script_d"}},
      {-1, {"qxl_Script_e:10", "qxl_Script_d", "qxl_Script_c:4", "qxl_Script_b:3", "qxl_Script_a:2"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    RValue arg{};
    RValue_InitReal(&arg, c.maximum);
    RValue result{};
    RValue_InitUndefined(&result);
    // A maximum of -1 is turned into an argument count of 0, so the function is called as if
    // without arguments and lists the whole stack.
    F_DebugGetCallstack(&result, nullptr, nullptr, c.maximum < 0 ? 0 : 1, &arg);
    ASSERT_EQ(RValue_Kind(&result), VALUE_ARRAY);
    // The extra element is the closing real 0, which is present even when a maximum of 0 lists no
    // frames.
    ASSERT_EQ(result.arr->length, int32_t(c.texts.size()) + 1);
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_STREQ(RValue_StringText(&result.arr->items[i]), c.texts[i].c_str());
    EXPECT_EQ(RValue_Kind(&result.arr->items[c.texts.size()]), VALUE_REAL);
    EXPECT_EQ(result.arr->items[c.texts.size()].real, 0.0);
    RValue_Free(&result);
  }
  // Popped in reverse order, and before returning, because the frames are local variables that the
  // trace was given by address.
  for (int i = 4; i >= 0; --i) StackTrace_Pop(&frames[i]);
}

// Interpreter faults: while suppressed they stop the code and are only
// recorded; otherwise the process ends with exit code 255 (-1).
TEST(VMErrorDeathTest, SuppressedFaultsStopTheCodeOthersEndTheProcess) {
  const VMHooks savedHooks = VM_Hooks;
  const bool savedSuppressed = VM_ErrorsSuppressed;
  // Cleared hooks keep handlers installed elsewhere from taking part in the fault.
  VM_Hooks = {};
  VM_ErrorsSuppressed = true;
  VM_EvaluationError = false;
  VMContext ctx;
  ctx.codeSize = 40;
  ctx.pc = 8;
  ctx.callDepth = 3;
  VM_Error(&ctx, "fault %d", 7);
  // Moving the position to the end of the code, from 8 to 40, is what stops execution; the call
  // depth drops to 0 so that no caller is resumed.
  EXPECT_EQ(ctx.pc, 40u);
  EXPECT_EQ(ctx.callDepth, 0);
  EXPECT_TRUE(VM_EvaluationError);
  EXPECT_STREQ(VM_LastErrorText(), "fault 7");
  VM_ErrorsSuppressed = false;
  // The check runs the fatal call in a child process and matches the message on its error output,
  // so this process carries on and can restore the globals.
  EXPECT_EXIT(VM_Error(&ctx, "fault %d", 8), testing::ExitedWithCode(255), "fault 8");
  VM_Hooks = savedHooks;
  VM_ErrorsSuppressed = savedSuppressed;
  VM_EvaluationError = false;
}

}  // namespace vm_debug_test
