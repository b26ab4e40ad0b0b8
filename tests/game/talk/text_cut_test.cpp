// Cutting a dialogue's text into the parts its window shows: after each of
// the five cut characters (inside markup too), brackets never counted as
// visible, a part's count leaving out its own last visible character.
#include <gtest/gtest.h>

#include <string>

#include "game/talk/TalkScripts.h"

namespace text_cut_test {

std::string Show(const TalkCutText& cut) {
  std::string out = std::to_string(cut.parts) + ":";
  for (size_t k = 0; k < cut.part.size(); ++k) {
    out += (k ? "|" : "") + cut.part[k] + "#" + std::to_string(cut.part_length[k]);
  }
  return out;
}

TEST(TextCut, PartsAndVisibleCounts) {
  const struct {
    const char* text;
    const char* cut;
  } kCases[] = {
      // Two one-letter sentences: the space starts the second part; the empty last element is not counted.
      {"A. B.", "2:A.#1| B.#2|#0"},
      {"Wait...", "3:Wait.#4|.#0|.#0|#0"},
      {"well-known", "2:well-#4|known#4"},
      // Five letters and a stop count 5, not 6.
      {"Hello.", "1:Hello.#5|#0"},
      // A closing tag after the final cut is a part of its own, of length 0, and it counts.
      {"Go![/c]", "2:Go!#2|[/c]#0"},
      // A cut character inside markup cuts the tag too; brackets are never visible.
      {"[c_red,fnt]Hot", "2:[c_red,#0|fnt]Hot#2"},
      // No cut character: one part, its count less one (less nothing when it ends in markup).
      {"Hey you", "1:Hey you#6"},
      {"Hey[x]", "1:Hey[x]#3"},
      // The empty text: one empty part of length 0.
      {"", "1:#0"},
      // A multi-byte character is one character.
      {"Caf\xC3\xA9?", "1:Caf\xC3\xA9?#4|#0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Show(Talk_CutText(c.text)), c.cut) << c.text;
}

}  // namespace text_cut_test
