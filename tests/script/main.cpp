// The script tests run with the areas they link registered once, as the
// program's start-up would register them.
#include <gtest/gtest.h>

#include "engine/data/DataRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Data_Register();
  return RUN_ALL_TESTS();
}
