// A short fuzz run of the UTF-8 reader and peeker in the test suite: mixed
// text of every length class, mutated by a fixed sequence (bytes replaced,
// bits flipped, the text cut short). Under the sanitizer build any read
// outside the buffer fails the run.
#include <cstdint>
#include <string>

#include "tests/scriptlibs/text/text_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace utf8_fuzz_test {

extern "C" int QuillUtf8Fuzz_OneInput(const uint8_t* data, size_t size);

namespace {

using Utf8FuzzTest = TextLibTest;

TEST_F(Utf8FuzzTest, MutatedTextReadsAndPeeksInsideTheBuffer) {
  const std::string seed =
      "Road \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"
      "5 \xF0\x9F\x9A\x97 \xC0\x80\xFF\x80 \xE2\x41\x42 end";
  const auto* bytes = reinterpret_cast<const uint8_t*>(seed.data());
  QuillUtf8Fuzz_OneInput(bytes, seed.size());
  RunMutatedSeeds(bytes, seed.size(), 120, 300, &QuillUtf8Fuzz_OneInput);
  // Cut just inside a four-byte character: the read fails as a script error.
  QuillUtf8Fuzz_OneInput(reinterpret_cast<const uint8_t*>("\xF0\x9F\x98"), 3);
}

}  // namespace

}  // namespace utf8_fuzz_test
