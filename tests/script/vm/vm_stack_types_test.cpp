// The stack-type check: well-typed code passes; code whose words disagree
// with the modelled stack, that pops an empty stack, or whose paths bring
// different stacks to one place is refused with the offset and the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/vm/VMBuffer.h"
#include "tests/script/vm/vm_assembler.h"

namespace vm_stack_types_test {

using vmtest::Assemble;

std::string StackTypes(const std::vector<uint8_t>& code) {
  VMBuffer* b = VMBuffer_Create("blob", code.data(), uint32_t(code.size()), 0, 0, true);
  std::string error;
  const bool ok = VMBuffer_VerifyStackTypes(b, &error);
  VMBuffer_Delete(b);
  return ok ? "ok" : error;
}

TEST(VMStackTypes, WellTypedCodePasses) {
  const char* const programs[] = {
      "push.d 2.5; conv.d.v; ret.v",
      "push.v -5 2; push.i 1; add.i.v; ret.v",
      "push.s 0; neg.s; ret.v",  // a raw string negated becomes a real value
      "push.ds 0; conv.s.v; ret.v",
      "push.v -1 2; push.v -1 3; set.v.v ==; bf @no; push.s 0; ret.s; no: push.d 1; ret.d",
      "pushi 1; bt @a; push.d 1; b @j; a: push.d 2; j: conv.d.v; ret.v",  // both paths bring a real
      "top: pushi 1; bt @top; exit",                                       // a loop that keeps the stack
      "push.v -5 2; push.v -5 3; call.i 3 2; dup.v 0; popz.v; ret.v",      // a call pops its arguments
      "push.d 1; conv.d.v; pop.v.v -1 2; exit",
      "pushi 4; break -1; popz.i; push.v -5 2; break -10; bf @e; e: popz.v; exit",
      "pushi 0; .word 0xC005FFFF; .word 0x20000002; ret.v",  // an array element: the index is popped
      "push.d 1",                                           // running off the end leaves what it leaves
      // A scope on the stack, pushed as a constant on every path; -9 takes its target too.
      "pushi -1; .word 0xC0050000; .word 0x80000002; ret.v",
      "pushi 1; bt @a; pushi -1; b @j; a: pushi -1; j: .word 0xC0050000; .word 0x80000002; ret.v",
      "push.v -5 2; pushi -9; .word 0xC0050000; .word 0x80000002; ret.v",
      "push.v -5 2; pushi -1; pushi -9; dup.i 0x8801; .word 0xC0050000; .word 0x80000002; ret.v",
  };
  for (const char* program : programs) EXPECT_EQ(StackTypes(Assemble(program)), "ok") << program;
}

TEST(VMStackTypes, RefusalTable) {
  struct Case {
    const char* program;
    const char* reason;
  };
  const Case cases[] = {
      // A real's bits returned as a string pointer.
      {"push.d 1.5; conv.d.v; ret.s", "offset 0x10: pops .s where the stack holds .v"},
      {"push.d 1.5; conv.i.v; ret.v", "offset 0xc: pops .i where the stack holds .d"},
      // A negated raw string is a 16-byte value, not an 8-byte real.
      {"push.s 0; neg.s; conv.d.v; ret.v", "offset 0xc: pops .d where the stack holds .v"},
      {"pushi 1; conv.i.ds; ret.v", "offset 0x4: conv from type 2 to type 7"},
      {"push.d 1; push.i 2; add.v.v; ret.v", "offset 0x14: pops .v where the stack holds .i"},
      {"push.v -5 2; push.d 2; sub.v.d; ret.v", "offset 0x14: pops .v where the stack holds .d"},
      {"push.i 1; push.d 2; add.i.d; ret.v",
       "offset 0x14: arithmetic without a dynamic operand has a stack effect that is not modelled"},
      {"push.d 1; bt @e; e: exit", "offset 0xc: pops .b where the stack holds .d"},
      {"push.d 1; dup.i 0", "offset 0xc: dup.i over an item .d"},
      {"ret.v", "offset 0x0: pops an empty stack"},
      {"push.v -5 2; call.i 3 2", "offset 0x8: pops an empty stack"},
      {"push.d 1; conv.d.v; pop.v.v -9 2", "offset 0x10: pops an empty stack"},  // the target is missing
      {"pushi 1; bt @a; push.d 1; a: exit", "offset 0x14: the paths reaching here bring different stacks"},
      {"pushi 1; bt @a; push.d 1; b @j; a: push.l 2; j: exit",
       "offset 0x24: the paths reaching here bring different stacks"},
      {"top: pushi 1; b @top", "offset 0x0: the paths reaching here bring different stacks"},
      {"pushi 3; pushv.v", "offset 0x4: pushv has a stack effect that is not modelled"},
      {"pushenv 4; .word 0xBBF00000", "offset 0x0: pushenv has a stack effect that is not modelled"},
      {"break 0", "offset 0x0: this break sub-operation has a stack effect that is not modelled"},
      {"push.v -5 2; conv.v.i; .word 0xC0050000; .word 0x80000002; ret.v",
       "offset 0xc: a variable access with a scope not pushed as a constant has a stack effect that is not modelled"},
      {"pushi 1; bt @a; pushi -1; b @j; a: pushi -9; j: .word 0xC0050000; .word 0x80000002; ret.v",
       "offset 0x14: a variable access with a scope not pushed as a constant has a stack effect that is not modelled"},
      {"pushi -9; .word 0xC0050000; .word 0x80000002; ret.v", "offset 0x4: pops an empty stack"},
      // The swap brings -9 to the top: the access then wants a target where an int32 lies.
      {"push.v -5 2; pushi -9; pushi -1; dup.i 0x8801; .word 0xC0050000; .word 0x80000002; ret.v",
       "offset 0x14: pops .v where the stack holds .i"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StackTypes(Assemble(c.program)), std::string("code entry \"blob\": ") + c.reason) << c.program;
}

}  // namespace vm_stack_types_test
