// The object tests run with the object area (and the areas below it)
// registered once and every installed built-in group in the table, as the
// program's start-up would have them.
#include <gtest/gtest.h>

#include "engine/object/ObjectRegister.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Object_Register();
  {
    CConsoleCapture quiet;  // the group names InitQXLFunctions logs
    InitQXLFunctions();
  }
  return RUN_ALL_TESTS();
}
