// The room tests run with the room area (and the areas below it) registered
// once and every installed built-in group in the table.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/room/RoomRegister.h"
#include "engine/script/BuiltinGroups.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Room_Register();
  {
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  return RUN_ALL_TESTS();
}
