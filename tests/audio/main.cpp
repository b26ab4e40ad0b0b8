// The audio tests run with the audio area registered once, as the program's
// start-up would register it. Each test makes its own library state.
#include <gtest/gtest.h>

#include "engine/audio/AudioRegister.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Audio_Register();
  return RUN_ALL_TESTS();
}
