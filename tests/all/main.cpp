// The whole-engine tests run after the program's own start-up registration.
#include <gtest/gtest.h>

#include "engine/all/EngineRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Engine_Register();
  return RUN_ALL_TESTS();
}
