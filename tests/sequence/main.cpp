// The sequence tests run with the sequence area (and the areas below it)
// registered once, as the program's start-up would register them.
#include <gtest/gtest.h>

#include "engine/sequence/SequenceRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Sequence_Register();
  return RUN_ALL_TESTS();
}
