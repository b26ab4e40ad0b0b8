// The debug area's test binary: the area registered once, with the camera
// group and every installed group in the built-in table.
#include <gtest/gtest.h>

#include "engine/debug/DebugRegister.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Debug_Register();
  {
    CConsoleCapture quiet;
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  return RUN_ALL_TESTS();
}
