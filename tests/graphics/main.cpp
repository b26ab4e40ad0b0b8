// The graphics area's test binary: the area (and those below it) registered
// once and every installed built-in group in the table.
#include <gtest/gtest.h>

#include "engine/graphics/GraphicsRegister.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Graphics_Register();
  {
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  return RUN_ALL_TESTS();
}
