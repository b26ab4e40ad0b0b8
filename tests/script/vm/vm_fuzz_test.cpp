// A short fuzz run in the test suite: a program of every instruction form,
// written with the test assembler, is mutated by a fixed sequence and handed
// to the bytecode fuzz target's entry point (verify, decode, disassemble).
// Under the sanitizer build any read outside the code fails the run.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/vm/VMBuffer.h"
#include "tests/script/vm/vm_assembler.h"
#include "tests/support/mutated_seeds.h"

namespace vm_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(VMFuzzTest, MutatedProgramsVerifyDecodeAndDisassemble) {
  const std::vector<uint8_t> seed = vmtest::Assemble(
      "push.d 1.5; pushi 3; add.i.d; start: pushi 1; bf @end; push.v -1 100002; conv.v.i; set.i.i <; "
      "call.i 3 1; call.i 100001 0; call.i 500001 2; call.i 499999 1; pushenv @end; popenv @start; "
      "push.s 2; push.ds 1; break -10; break.i -11 0x0E000005; .word 0xBBF00000; b @start; end: exit.e");
  // The seed passes the target's verifier (its limits: 4 strings, 2 run-time
  // strings, 8 built-ins, 4 scripts, 2 extensions, 16 + 16 variables).
  VMVerifyLimits limits;
  limits.stringCount = 4;
  limits.debugStringCount = 2;
  limits.builtinFunctions = 8;
  limits.scripts = 4;
  limits.extensions = 2;
  limits.builtinVariables = 16;
  limits.namedVariables = 16;
  VMBuffer* check = VMBuffer_Create("seed", seed.data(), uint32_t(seed.size()), 0, 0, false);
  std::string error;
  EXPECT_TRUE(VMBuffer_Verify(check, limits, &error)) << error;
  VMBuffer_Delete(check);
  const int32_t cached = VMBuffer_CacheCount();
  RunMutatedSeeds(seed.data(), seed.size(), 47, 4000, &LLVMFuzzerTestOneInput);
  EXPECT_EQ(VMBuffer_CacheCount(), cached) << "every run lets go of its tables";
}

// Inputs the fuzz target once failed on, run as they were found.
TEST(VMFuzzTest, FoundInputs) {
  // A `break` of type .e at the end of the code: the disassembler read an
  // operand word that is not there.
  const uint8_t breakAtTheEnd[] = {0x01, 0x00, 0x4f, 0x84, 0x03, 0x00, 0x00, 0xb8, 0xff, 0x0f, 0x84,
                                   0x02, 0x00, 0x0f, 0x84, 0x02, 0x00, 0x00, 0xff, 0xff, 0xb6};
  EXPECT_EQ(LLVMFuzzerTestOneInput(breakAtTheEnd, sizeof breakAtTheEnd), 0);
  const uint8_t breakpointWord[] = {0x00, 0x00, 0xff, 0xff};
  EXPECT_EQ(LLVMFuzzerTestOneInput(breakpointWord, sizeof breakpointWord), 0);
}

}  // namespace vm_fuzz_test
