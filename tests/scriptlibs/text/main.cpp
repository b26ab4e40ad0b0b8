// The text library's tests run with the library (and so the whole engine)
// registered once and every installed built-in group in the table.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/text/system/TextLib.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TextLib_Register();
  {
    CConsoleCapture quiet;
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  return RUN_ALL_TESTS();
}
