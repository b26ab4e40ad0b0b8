// The GL device's test binary: ENGINE_GPU=gl makes the display code start
// the GL device (before anything asks which backend to use), and the
// graphics and sprite areas are registered, which installs the GL backend
// through the platform's registration.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/GraphicsRegister.h"
#include "engine/sprite/SpriteRegister.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("ENGINE_GPU", "gl", 1);
  Graphics_Register();
  Sprite_Register();
  return RUN_ALL_TESTS();
}
