// The input library's tests run with the engine and the library registered
// once and every installed built-in group in the table.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/input/InputLibRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  InputLib_Register();
  {
    CConsoleCapture quiet;
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  return RUN_ALL_TESTS();
}
