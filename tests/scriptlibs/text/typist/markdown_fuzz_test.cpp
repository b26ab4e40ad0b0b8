// A short fuzz run of the markdown formatter in the test suite: a text
// holding every construct, mutated by a fixed sequence, under the default
// styles and under records built from the input. Every conversion ends
// with a string; under the sanitizer build nothing reads or writes outside
// the working buffers.
#include <cstdint>
#include <string>

#include "tests/scriptlibs/text/typist/markdown_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace markdown_fuzz_test {

extern "C" int QuillMarkdownFuzz_OneInput(const uint8_t* data, size_t size);

namespace {

using MarkdownFuzzTest = MarkdownTest;

const char kMarkdown[] =
    "# Title\n## Two\n### Three\n> quote **bold**\n> more\n- item _it_\n* star\n1. one\n12) twelve\n3.14\n"
    "a*b*c snake_case **b** ***bi*** [text](url) ![img](pic) [a](b \\*esc\\* [no] (link) #Title 1.";

void RunSeed(const std::string& seed, uint32_t randomSeed) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(seed.data());
  QuillMarkdownFuzz_OneInput(bytes, seed.size());
  RunMutatedSeeds(bytes, seed.size(), randomSeed, 150, &QuillMarkdownFuzz_OneInput);
}

TEST_F(MarkdownFuzzTest, MutatedTextsAlwaysConvertToAString) {
  RunSeed(std::string("\x00", 1) + kMarkdown, 135);
  // Every style set, with long prefixes and suffixes and a text bullet.
  std::string styles = "\x01";
  for (int i = 0; i < 9; ++i) styles += std::string("\xFF\x03\x05\x10\x20\x01\x01\x30\x07\x40\x0B", 11);
  styles += std::string("\x01\x04\x02", 3);
  RunSeed(styles + kMarkdown, 136);
  QuillMarkdownFuzz_OneInput(nullptr, 0);
}

}  // namespace

}  // namespace markdown_fuzz_test
