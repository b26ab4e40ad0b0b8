// A short fuzz run of the item table's load in the test suite: seeds with
// every key, list keys before a record, comments, nameless records and bad
// numbers, mutated by a fixed sequence and read from the save area by the
// fuzz target's entry point. Under the sanitizer build any read out of
// bounds or undefined operation fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/frame/frame_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace item_table_fuzz_test {

extern "C" int ItemTableFuzz_OneInput(const uint8_t* data, size_t size, const char* saveArea);

class ItemTableFuzz : public FrameScriptTest {};

TEST_F(ItemTableFuzz, MutatedTablesLoadWhole) {
  const std::string seeds[] = {
      "{\n\tdev_name: a\n\ttitle: \"A\"\n\titem_type: book\n\tcons_stat: energy\n\tcons_amount: -2\n\tdesc: x "
      "\xC2\xA7st \xC2\xA7" "amnt\n\ttags: a, !b\n\tprice: 1.5\n\tcharges: 3\n\tw: 2\n\th: 9\n}\n",
      "\tcons_cure: early\n\tbonus_stat: x\n{\n// c\n\tbonus_amount: q\n\tbonus_text: \xC2\xA7" "bst\n}\n{\n}\n",
      "{\n\tdev_name: z\n\tcons_buff: b\n\tcons_cure: c\n\tdesc: \xC2\xA7" "cure\n\tsprite: none\n\tw: 0\n",
  };
  uint32_t random = 41;
  for (const std::string& seed : seeds) {
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), random++, 300,
                    [&](const uint8_t* data, size_t size) { ItemTableFuzz_OneInput(data, size, SaveArea().c_str()); });
  }
}

}  // namespace item_table_fuzz_test
