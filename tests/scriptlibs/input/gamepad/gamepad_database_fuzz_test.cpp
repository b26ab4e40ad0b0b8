// The controller database files' fuzz target over mutated seeds, inside a
// started library: no crash, no read outside a text or an array.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace gamepad_database_fuzz_test {

extern "C" int GamepadDbFuzz_OneInput(const uint8_t* data, size_t size);
namespace {

using GamepadDatabaseFuzzTest = InputGamepadTest;

TEST_F(GamepadDatabaseFuzzTest, MutatedDatabasesAndTablesLoadAndMapWithoutFault) {
  const std::vector<std::string> seeds = {
      "03000000123400005678000000000000,Pad,a:b0,-leftx:a0,+leftx:a1,lefttrigger:+a2,dpup:h0.1,lefty:a1~,"
      "platform:Windows\n# note\n030000001234abcd5678000000000000,P,+righty:-a3,a:xb1,platform:Linux\r\n"
      "\x01PS4Controller,4c05c405\r\nSDLWheel,12345678\n\x01windows,vid+pid,x\nwindows,description contains,pad\n",
      ",,,\n\xEF\xBB\xBF,\n03000000,,a:b99999999999,dpleft:h-1.8,b:a-inf~\x01,,\n\x01,,,\nlinux,guid\n",
  };
  int32_t round = 0;
  for (const std::string& seed : seeds) {
    SCOPED_TRACE(seed);
    const auto* bytes = reinterpret_cast<const uint8_t*>(seed.data());
    GamepadDbFuzz_OneInput(bytes, seed.size());
    RunMutatedSeeds(bytes, seed.size(), 146 + round++, 40, &GamepadDbFuzz_OneInput);
  }
}

}  // namespace
}  // namespace gamepad_database_fuzz_test
