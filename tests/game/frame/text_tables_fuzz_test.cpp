// A short fuzz run of the table reader in the test suite: seeds with every
// key, comments, braces and line ends, mutated by a fixed sequence and read
// from the save area by the fuzz target's entry point. Under the sanitizer
// build any read out of bounds or undefined operation fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/frame/frame_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace text_tables_fuzz_test {

extern "C" int TextTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea);

class TextTablesFuzz : public FrameScriptTest {};

TEST_F(TextTablesFuzz, MutatedTablesAreReadWhole) {
  const std::string seeds[] = {
      "\xEF\xBB\xBF{\n\tdev_name: \"a\"\n\tname: A~b\n\tnum: 0x1f\n\tdigits: -1.5\n\tflag: TRUE\n}\n",
      "// note\n{\r\n\tsprite: spr_0\r\n\ttag: one\r\n\ttag: two\r\n}\r\n}\n\t\t{\n{\n\tnum: x\n",
      "\tdev_name: early\n{\n\tflag: maybe\n\tdigits: none\n\ttag:\n}",
  };
  uint32_t random = 29;
  for (const std::string& seed : seeds) {
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), random++, 300,
                    [&](const uint8_t* data, size_t size) { TextTableFuzz_OneInput(data, size, SaveArea().c_str()); });
  }
}

}  // namespace text_tables_fuzz_test
