// The stack-type check: well-typed code passes; code whose words disagree
// with the modelled stack, that pops an empty stack, or whose paths bring
// different stacks to one place is refused with the offset and the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/vm/Bytecode.h"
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

// The shapes the map for running code keeps at the end of a program, bottom
// first and "|" between shapes; "refused" when the map refuses the code.
std::string ShapesAtEnd(const std::string& program) {
  const std::vector<uint8_t> code = Assemble(program);
  VMBuffer* b = VMBuffer_Create("blob", code.data(), uint32_t(code.size()), 0, 0, true);
  VMStackTypeMap map;
  std::string out = "refused";
  if (VMBuffer_StackTypeMap(b, &map)) {
    out.clear();
    const size_t word = code.size() / 4;
    for (int32_t i = 0; i < map.starts[word * 2 + 1]; ++i) {
      const int32_t* shape = &map.shapes[size_t(map.starts[word * 2] + i) * 2];
      if (i > 0) out += "|";
      for (int32_t k = 0; k < shape[1]; ++k) out += VM_TypeSuffix(map.types[size_t(shape[0] + k)]);
    }
  }
  VMBuffer_Delete(b);
  return out;
}

// Where an effect depends on run-time data the map keeps every shape the
// code can bring; an instruction that takes only some of them keeps only
// their successors, and one the model cannot follow refuses the code.
TEST(VMStackTypes, TheMapKeepsEveryShapeAnEffectCanBring) {
  const struct {
    const char* program;
    const char* shapes;
  } cases[] = {
      // A scope read from a variable: no target, a target, or a target and a key.
      {"push.v -5 2; push.v -5 3; push.v -5 4; conv.v.i; .word 0xC0050000; .word 0x80000002", ".v.v.v|.v.v|.v"},
      // Between raw types the result has the one type the handler gives the
      // word's combination (strings parsed where the family parses them);
      // after a combination that always fails nothing reaches the end.
      {"push.i 1; push.i 2; add.i.i", ".i"},
      {"push.i 1; push.d 2; add.d.i", ".d"},
      {"push.l 1; push.i 2; sub.i.l", ".l"},
      {"push.b 1; push.b 0; and.b.b", ".b"},
      {"push.i 1; push.i 2; add.i.i; conv.i.v", ".v"},
      // However many raw results an expression keeps, they give one shape.
      {"push.i 1; push.i 2; add.i.i; push.d 3; push.d 4; mul.d.d; push.l 5; push.i 6; shr.i.l", ".i.d.l"},
      {"push.s 0; push.s 0; add.s.s", ".s"},
      {"push.d 2; push.s 0; mul.s.d", ".s"},
      {"push.s 0; push.s 0; sub.s.s", ".d"},
      {"push.s 0; push.d 1; add.d.s; pushi 3", ""},
      // pushv of a variable word the code read: with or without an index and
      // a scope on the stack, which the two int32 below may be.
      {"pushi 1; pushi 2; push.v -5 2; conv.v.i; pushv.v -5", ".i.i.v|.i.v|.v"},
      // The move form: the top string goes under the real.
      {"push.s 0; push.d 1; push.s 0; .word 0x456F0002", ".s.s.d"},
      {"push.i 1; push.d 2; .word 0x452F0001", "refused"},  // the move would split the real
  };
  for (const auto& c : cases) EXPECT_EQ(ShapesAtEnd(c.program), c.shapes) << c.program;
}

}  // namespace vm_stack_types_test
