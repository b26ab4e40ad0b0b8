// The game's tests run after the game's own start-up registration.
#include <gtest/gtest.h>

#include "game/GameRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Game_Register();
  return RUN_ALL_TESTS();
}
