// The value tests run with the areas they link registered once, as the
// program's start-up would register them.
#include <gtest/gtest.h>

#include "engine/value/ValueRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Value_Register();
  return RUN_ALL_TESTS();
}
