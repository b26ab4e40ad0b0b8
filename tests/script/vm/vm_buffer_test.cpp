// The instruction encoding, buffers, their verification and decoding, and
// the decode cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMHandlers.h"
#include "tests/script/vm/vm_assembler.h"

namespace vm_buffer_test {

using vmtest::Assemble;

// The rows read the same bit positions whatever the opcode: the slot is the opcode's low five bits
// (0xD9 gives 25), type 1 is bits 16-19, type 2 bits 20-23, the comparison bits 8-11, and the
// field the low 16 bits taken as signed.
TEST(VMEncoding, WordFields) {
  struct Case {
    uint32_t word;
    uint32_t slot;
    // In these rows the three flags follow single opcode bits: 0x40 for an operand, 0x20 for the
    // branch form, 0x80 for one type. 0xB6 has 0x80 and 0x20 but not 0x40, so it is a one-type
    // branch without an operand.
    bool operand, branch, oneType;
    uint32_t type1, type2;
    int32_t compare, field, branchOffset;
  };
  // Each helper is checked on each word, even where the instruction has no use for that part. The
  // branch offset is the low 23 bits sign-extended: for add.i.v they are 0x520000, bit 22 is set,
  // and 0x520000 - 0x800000 gives -0x2E0000.
  const Case cases[] = {
      {0xD9020003, 25, true, false, true, 2, 0, 0, 3, 0x020003},     // call.i with 3 arguments
      {0x15020200, 21, false, false, false, 2, 0, 2, 0x0200, 0x020200},  // set.i.d "<="
      {0x840FFFFF, 4, false, false, true, 15, 0, 15, -1, 0x0FFFFF},  // push.i -1
      {0x0C520000, 12, false, false, false, 2, 5, 0, 0, -0x2E0000},   // add.i.v
      {0xB67FFFFE, 22, false, true, true, 15, 7, 15, -2, -2},          // b back two words
      {0xB6400001, 22, false, true, true, 0, 4, 0, 1, -0x3FFFFF},     // bit 22 is the offset's sign
      {0xFFFF0000, 31, true, true, true, 15, 15, 0, 0, -65536},       // the breakpoint word
      {0x45F8FFF9, 5, true, false, false, 8, 15, 15, -7, -0x70007},    // pop with a delete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    EXPECT_EQ(VM_Slot(c.word), c.slot);
    EXPECT_EQ(VM_HasOperand(c.word), c.operand);
    EXPECT_EQ(VM_IsBranchForm(c.word), c.branch);
    EXPECT_EQ(VM_IsOneType(c.word), c.oneType);
    EXPECT_EQ(VM_Type1(c.word), c.type1);
    EXPECT_EQ(VM_Type2(c.word), c.type2);
    EXPECT_EQ(VM_CompareKind(c.word), c.compare);
    EXPECT_EQ(VM_Field(c.word), c.field);
    EXPECT_EQ(VM_BranchOffset(c.word), c.branchOffset);
  }
}

TEST(VMEncoding, OperandSizesNamesAndSuffixes) {
  // The two size tables differ at type 7 (.ds) alone: the interpreter counts 4 operand bytes where
  // the loader's function counts none. Merging them would break one side.
  const uint32_t interpreter[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t loader[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const char* suffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", "", "", "", "", "", ".e"};
  for (uint32_t t = 0; t < 16; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(VM_OperandSize(t), interpreter[t]);
    EXPECT_EQ(VM_OperandSize(t | 0x50), interpreter[t]);  // only the low nibble counts
    EXPECT_EQ(Bytecode_OperandSize(t), loader[t]);
    EXPECT_STREQ(VM_TypeSuffix(t), suffixes[t]);
  }
  struct Name {
    uint32_t opcode;
    uint32_t word;
    const char* name;
  };
  // The word matters for opcode 0xFF, where the signed low half picks the name: 0xFFFF is -1
  // (chkindex), 0xFFF6 is -10 (isnullish), 0xFFF5 is -11 (pushref), and the neighbour -12 falls
  // back to "break".
  const Name names[] = {
      {0x05, 0, "popv"},        {0x15, 0, "set"},           {0x45, 0, "pop"},          {0x84, 0, "push.i"},
      {0x99, 0, "call"},        {0xD9, 0, "call"},          {0xBB, 0, "popenv"},       {0xC3, 0, "push.b"},
      {0xFF, 0xFFFF0000, "break"}, {0xFF, 0xFFFFFFFF, "chkindex"}, {0xFF, 0xFFFFFFF6, "isnullish"},
      {0xFF, 0xFFFFFFF5, "pushref"}, {0xFF, 0xFFFFFFF4, "break"}, {0xFF, 0xFFFF0001, "break"},
      {0x01, 0, "unknown"},     {0x06, 0, "unknown"},       {0xC4, 0, "unknown"},
  };
  for (const Name& n : names) EXPECT_STREQ(VM_OpcodeName(n.opcode, n.word), n.name) << std::hex << n.opcode;
}

// Decoding without the verifier, so the handler choice is seen alone.
class VMDecodeTest : public ::testing::Test {
 protected:
  // The buffers go first, because the count can return to its starting value only once the last
  // user of each set of tables has let go. A leaked cache entry therefore fails the test that made
  // it.
  void TearDown() override {
    for (VMBuffer* b : buffers_) VMBuffer_Delete(b);
    EXPECT_EQ(VMBuffer_CacheCount(), cacheBefore_);
  }
  // Each buffer is listed for TearDown to delete. With owns false, several buffers can be given
  // one code pointer, which the sharing test relies on; the caller's vector must then stay alive
  // while they use it.
  VMBuffer* Make(const std::vector<uint8_t>& code, bool owns = true) {
    VMBuffer* b = VMBuffer_Create("test", code.data(), uint32_t(code.size()), 0, 0, owns);
    buffers_.push_back(b);
    return b;
  }
  // Deletes a buffer in mid-test. It leaves the list first so that TearDown does not delete it
  // again; b must be in the list, since erasing the end iterator is undefined.
  void Forget(VMBuffer* b) {
    buffers_.erase(std::find(buffers_.begin(), buffers_.end(), b));
    VMBuffer_Delete(b);
  }
  std::vector<VMBuffer*> buffers_;
  // Read when the fixture is constructed, which happens anew for each test and before its body
  // makes a buffer.
  int32_t cacheBefore_ = VMBuffer_CacheCount();
};

TEST_F(VMDecodeTest, TablesCountInstructionsAndMarkOperandWords) {
  VMBuffer* b = Make(Assemble("push.d 1.5; pushi 3; push.i 9; add.i.d; call.i 0 2"));
  // push.d takes a word and 8 operand bytes, push.i and call.i a word and 4, pushi and add.i.d a
  // word alone: 36 bytes, or nine words.
  ASSERT_EQ(b->size, 12u + 4u + 8u + 4u + 8u);
  ASSERT_TRUE(VMBuffer_DecodeVerified(b));
  EXPECT_EQ(b->instructionCount, 5);
  // Maps a word number to an instruction number, with -1 for operand words. The double fills words
  // 1 and 2, so pushi at word 3 is instruction 1.
  const int32_t index[] = {0, -1, -1, 1, 2, -1, 3, 4, -1, 5};  // the spare entry is the end
  for (uint32_t i = 0; i <= b->size / 4; ++i) EXPECT_EQ(b->index[i], index[i]) << i;
  // The handler table goes by instruction number, not by word: add.i.d is word 6 but instruction
  // 3.
  EXPECT_EQ(b->handlers[3], DoAdd);
  EXPECT_EQ(b->handlers[5], nullptr);  // the spare handler entry

  // Empty code still decodes to real tables that hold just the spare end entries.
  VMBuffer* empty = Make({});
  ASSERT_TRUE(VMBuffer_DecodeVerified(empty));
  EXPECT_EQ(empty->instructionCount, 0);
  EXPECT_EQ(empty->handlers[0], nullptr);
  EXPECT_EQ(empty->index[0], 0);
}

TEST_F(VMDecodeTest, SpecialisedHandlers) {
  struct Case {
    const char* program;
    VMHandler handler;
  };
  // The call rows sit on both sides of each id boundary: 99999 is a builtin, 100000 to 499998 are
  // scripts, 499999 has its id on the stack, and 500000 starts the extensions. The pop rows show
  // that the local handler needs both types .v and scope -7; changing either gives the generic
  // one.
  const Case cases[] = {
      {"call.i 499999 2", DoCall},  // the real id comes from the first argument
      {"call.i 100000 0", DoCallScript},
      {"call.i 499998 0", DoCallScript},
      {"call.i 500000 0", DoCallExtension},  // extension function 0
      {"call.i 0 1", DoCallBuiltin},
      {"call.i 99999 1", DoCallBuiltin},
      {"callv.v 1", DoCall},
      {"conv.i.v", DoConvIntToVar},
      {"conv.i.v 0x0100", VM_GenericHandler(VMSLOT_CONV)},  // comparison bits set: generic
      {"conv.i.d", DoConv},
      {"pop.v.v -7 100000", DoPopLocal},
      {"pop.v.v -1 100000", VM_GenericHandler(VMSLOT_POP)},
      {"pop.v.i -7 100000", VM_GenericHandler(VMSLOT_POP)},
      {"add.i.i", DoAdd},
      {"set.d.d ==", DoSet},
  };
  for (const Case& c : cases) {
    VMBuffer* b = Make(Assemble(c.program));
    ASSERT_TRUE(VMBuffer_DecodeVerified(b));
    EXPECT_EQ(b->handlers[0], c.handler) << c.program;
  }
}

TEST_F(VMDecodeTest, BuffersOverOneCodeShareTablesUntilTheLastLetsGo) {
  const std::vector<uint8_t> code = Assemble("pushi 1; pushi 2; add.i.i");
  VMBuffer* a = Make(code, false);
  VMBuffer* b = Make(code, false);
  ASSERT_TRUE(VMBuffer_DecodeVerified(a));
  ASSERT_TRUE(VMBuffer_DecodeVerified(b));
  // Pointer equality, not equal contents: the second decode must reuse the first one's tables,
  // which is why the cache grows by one entry for two buffers.
  EXPECT_EQ(a->handlers, b->handlers);
  EXPECT_EQ(a->index, b->index);
  EXPECT_EQ(VMBuffer_CacheCount(), cacheBefore_ + 1);
  // The decoding buffer goes first: the other keeps working tables.
  Forget(a);
  EXPECT_EQ(b->handlers[2], DoAdd);
  VMBuffer* c = Make(code, false);
  ASSERT_TRUE(VMBuffer_DecodeVerified(c));
  EXPECT_EQ(c->handlers, b->handlers);
  Forget(b);
  Forget(c);
  EXPECT_EQ(VMBuffer_CacheCount(), cacheBefore_);
  // Nothing holds them now: a later buffer decodes afresh.
  VMBuffer* d = Make(code, false);
  ASSERT_TRUE(VMBuffer_DecodeVerified(d));
  EXPECT_EQ(d->handlers[2], DoAdd);
  EXPECT_EQ(d->index[2], 2);
  // Same code pointer, another size: tables of its own.
  VMBuffer* shorter = VMBuffer_Create("short", code.data(), 8, 0, 0, false);
  // Registered by hand because Make always passes the whole code size. Eight bytes cover the two
  // pushi words and leave out the add.
  buffers_.push_back(shorter);
  ASSERT_TRUE(VMBuffer_DecodeVerified(shorter));
  EXPECT_NE(shorter->handlers, d->handlers);
  EXPECT_EQ(shorter->instructionCount, 2);
}

// Small counts, so that the table below can try the last valid id and the first bad one. With 2
// scripts, 100001 passes and 100002 is refused; with 5 named variables, 100004 passes and 100005
// is refused.
VMVerifyLimits TestLimits() {
  VMVerifyLimits limits;
  limits.stringCount = 3;
  limits.debugStringCount = 1;
  limits.builtinFunctions = 7;
  limits.scripts = 2;
  limits.extensions = 1;
  limits.builtinVariables = 3;
  limits.namedVariables = 5;
  return limits;
}

// Runs the verifier alone, without decoding, and turns its outcome into one string: "ok" or the
// error text, which starts with the buffer's name.
std::string Refusal(const std::vector<uint8_t>& code) {
  VMBuffer* b = VMBuffer_Create("scr_t", code.data(), uint32_t(code.size()), 0, 0, true);
  std::string error;
  const bool ok = VMBuffer_Verify(b, TestLimits(), &error);
  VMBuffer_Delete(b);
  return ok ? "ok" : error;
}

TEST(VMVerify, RefusalTable) {
  struct Case {
    const char* program;
    const char* result;
  };
  // Branch operands in the programs are absolute byte offsets, which the assembler turns into word
  // distances. In "push.d 1.5; b 4" the branch sits at 12 and its target 4 lies inside the double.
  // The raw word 0xB67FFFFF goes back one word from offset 0, and its target -4 is printed as
  // 64-bit hex.
  const Case cases[] = {
      {"push.d 1.5; b 0; b 12; b 16", "ok"},  // targets: a start, itself, the end
      {"push.d 1.5; b 4", "offset 0xc: branch target 0x4 is not an instruction start"},
      {"pushi 0; bt 12", "offset 0x4: branch target 0xc is not an instruction start"},
      {".word 0xB67FFFFF", "offset 0x0: branch target 0xfffffffffffffffc is not an instruction start"},
      {"pushenv 4; .word 0xBBF00000", "ok"},  // the leaving popenv has no target
      {".word 0xC0000000", "offset 0x0: the operand runs past the end of the code"},
      {"pushi 1; .word 0xC0020000", "offset 0x4: the operand runs past the end of the code"},
      {".word 0x01000000", "offset 0x0: unknown opcode 0x01"},
      {"push.s 2; push.ds 0", "ok"},
      {"push.s 3", "offset 0x0: string index 3 is outside the string table"},
      {"pushi 0; push.ds 1", "offset 0x4: string index 1 is outside the run-time string list"},
      {"call.i 6 0; call.i 499999 1; call.i 100001 0; call.i 500000 0", "ok"},
      {"call.i 7 0", "offset 0x0: function id 7 names no function"},
      {"call.i 100002 0", "offset 0x0: function id 100002 names no function"},
      {"call.i 500001 0", "offset 0x0: function id 500001 names no function"},
      {"call.i -1 0", "offset 0x0: function id -1 names no function"},
      {"break -1; break -10; break 0; break.i -11 0x0E000005", "ok"},
      {"break -12", "offset 0x0: unknown break sub-operation -12"},
      {"break 1", "offset 0x0: unknown break sub-operation 1"},
      {"break -11", "offset 0x0: pushref without its 4-byte operand"},
      {"push.v -1 100004; push.v -5 2; push.v -13 0x0302; pop.v.v -7 100000", "ok"},
      {"push.v -1 100005", "offset 0x0: variable id 100005 is outside the variable tables"},
      {"pushi 0; pop.v.i -1 3", "offset 0x4: variable id 3 is outside the variable tables"},
      {"push.v -6 50000", "offset 0x0: variable id 50000 is outside the variable tables"},
      {"pushloc.d 1.5", "offset 0x0: push.l without a variable operand"},
  };
  for (const Case& c : cases) {
    const std::string got = Refusal(Assemble(c.program));
    // The table leaves out the prefix with the code entry's name, which is added here for refusals
    // only.
    EXPECT_EQ(got, std::string(c.result) == "ok" ? "ok" : std::string("code entry \"scr_t\": ") + c.result)
        << c.program;
  }
  std::vector<uint8_t> odd = Assemble("pushi 1; pushi 2");
  // Cuts the second word in half: 6 bytes are one whole word and two spare bytes, and the refusal
  // names offset 4, where the partial word starts.
  odd.resize(6);
  EXPECT_EQ(Refusal(odd), "code entry \"scr_t\": offset 0x4: code size 6 is not a multiple of 4");
}

// The verifying decoder makes no tables for refused code.
TEST(VMVerify, DecodeRefusesBeforeMakingTables) {
  const int32_t cached = VMBuffer_CacheCount();
  // The branch at offset 4 aims at 12, but the code ends at 8.
  const std::vector<uint8_t> code = Assemble("pushi 1; b 12");
  VMBuffer* b = VMBuffer_Create("scr_bad", code.data(), uint32_t(code.size()), 0, 0, true);
  EXPECT_FALSE(VMBuffer_Decode(b));
  EXPECT_EQ(b->handlers, nullptr);
  EXPECT_EQ(b->index, nullptr);
  EXPECT_EQ(VMBuffer_CacheCount(), cached);
  EXPECT_STREQ(VMBuffer_LastError(), "code entry \"scr_bad\": offset 0x4: branch target 0xc is not an instruction start");
  VMBuffer_Delete(b);
  // A good program after the refused one shows that a failure leaves nothing behind that stops the
  // next decode.
  const std::vector<uint8_t> good = Assemble("pushi 1; pushi 2; sub.i.i");
  VMBuffer* g = VMBuffer_Create("scr_good", good.data(), uint32_t(good.size()), 0, 0, true);
  EXPECT_TRUE(VMBuffer_Decode(g));
  EXPECT_EQ(g->handlers[2], DoSub);
  VMBuffer_Delete(g);
  EXPECT_EQ(VMBuffer_CacheCount(), cached);
}

}  // namespace vm_buffer_test
