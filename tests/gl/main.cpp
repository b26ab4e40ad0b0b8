// The GL device's test binary: the graphics area registered (which installs
// the GL backend through the platform's registration).
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsRegister.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Graphics_Register();
  return RUN_ALL_TESTS();
}
