// A short fuzz run of the saved-settings import in the test suite: the
// target's seeds and a player's own export, each mutated by a fixed
// sequence (bytes replaced, bits flipped, the text cut short). The target
// traps when a refused import (of a player, a profile or the whole
// settings document) changed what it imports into, or an accepted one left
// data that does not import back; under the sanitizer build any read outside
// the input fails the run.
#include <cstdint>
#include <string>
#include <vector>

#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "tests/scriptlibs/input/players/profiles_fixture.h"
#include "tests/support/mutated_seeds.h"
#include "tools/fuzz/InputImportSeeds.h"

namespace input_import_fuzz_test {

extern "C" int InputImportFuzz_OneInput(const uint8_t* data, size_t size);

namespace {

using ImportFuzzTest = InputProfilesTest;

TEST_F(ImportFuzzTest, MutatedSavedSettingsAreTakenWholeOrNotAtAll) {
  std::vector<std::string> seeds = inputimportseeds::InputImportSeeds();
  // The seeds themselves import: the mutations start from data that is taken.
  {
    CConsoleCapture quiet;
    EXPECT_EQ(MessageOf([&] { CallOn(Player(1), var___import, {CValue(seeds[0].c_str())}); }), "(no error)");
    EXPECT_EQ(MessageOf([&] { CallOn(Player(1), var___import, {CValue(seeds[1].c_str())}); }), "(no error)");
    EXPECT_EQ(MessageOf([&] {
                CallOn(Player(1), var___profile_import, {CValue(seeds[2].c_str()), CValue("keyboard_and_mouse")});
              }),
              "(no error)");
    EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_system_import, {CValue(seeds[3].c_str())}); }), "(no error)");
  }
  seeds.push_back(InputText(CallOn(Player(1), var___export, {CValue(true), CValue(false)})));
  uint32_t round = 0;
  for (const std::string& seed : seeds) {
    SCOPED_TRACE(seed);
    const auto* bytes = reinterpret_cast<const uint8_t*>(seed.data());
    InputImportFuzz_OneInput(bytes, seed.size());
    RunMutatedSeeds(bytes, seed.size(), 70 + round++, 30, &InputImportFuzz_OneInput);
  }
}

}  // namespace

}  // namespace input_import_fuzz_test
