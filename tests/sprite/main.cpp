// The sprite area's test binary.
#include <gtest/gtest.h>

#include "engine/sprite/SpriteRegister.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Sprite_Register();
  return RUN_ALL_TESTS();
}
