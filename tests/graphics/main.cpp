// The graphics area's test binary.
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsRegister.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Graphics_Register();
  return RUN_ALL_TESTS();
}
