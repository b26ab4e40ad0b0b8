// The net tests run with the areas they link registered once, as the
// program's start-up would register them. Every request goes to a server on
// the loopback address: proxies from the environment must not capture it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/net/NetRegister.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariables.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("no_proxy", "*", 1);
  Net_Register();
  {
    // Every installed built-in in the table (saved method values name them).
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  // The built-in variables, the rollback ones among them.
  BuiltinVariable_Init();
  return RUN_ALL_TESTS();
}
