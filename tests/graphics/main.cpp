// The graphics area's test binary: the area registered once, with the
// camera and view built-ins in the table.
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsRegister.h"
#include "engine/script/BuiltinGroups.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Graphics_Register();
  BuiltinGroup_RegisterCamera();
  return RUN_ALL_TESTS();
}
