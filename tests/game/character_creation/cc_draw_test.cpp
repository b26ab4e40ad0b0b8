// The creation screen's drawing, from the recorded draw calls: nothing but
// the interface block before the pages are live, the buttons by page, and
// the car cards in drawing order with a locked card's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/character_creation/cc_fixture.h"

namespace cc_draw_test {

using cc_world::CcSet;
using cc_world::Lines;

struct Frame {
  std::vector<std::string> buttons, cards;
  size_t draws = 0;
};

std::vector<Frame> Draw(const std::vector<int>& pages, bool live = true) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.frames = int(pages.size()) + 1;
  std::vector<Frame> out;
  size_t mark = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      if (live) cc_fixture::SkipOpening(f);
      return;
    }
    if (n >= 2) {
      // The draws of the frame before this step.
      Frame fr;
      for (size_t i = mark; i < w.draws.size(); ++i) {
        const std::string& d = w.draws[i];
        if (d.rfind("scr_draw_button", 0) == 0) fr.buttons.push_back(d);
        if (d.rfind("draw_sprite_ext 2281 ", 0) == 0) fr.cards.push_back(d.substr(0, d.find(' ', 21)));
      }
      fr.draws = w.draws.size() - mark;
      if (n >= 3) out.push_back(fr);
      mark = w.draws.size();
      CcSet(f, "cc_mode_current", CValue(pages[size_t(n - 2)]));
    }
    w.recording = true;
  };
  EXPECT_EQ(CcWorld_Run(w), "");
  return out;
}

TEST(CharacterCreationDraw, ButtonsByPageAndCardsInOrder) {
  const std::vector<Frame> frames = Draw({0, 1, 3, 2});
  ASSERT_EQ(frames.size(), 3u);
  std::vector<size_t> buttons;
  for (const Frame& fr : frames) buttons.push_back(fr.buttons.size());
  // First page: right arrow and next; between: all three; last page: the left arrow only.
  EXPECT_EQ(buttons, (std::vector<size_t>{2, 3, 1}));
  // With the sedan chosen the cards go 1, 2, 0 (the truck and the muscle car are locked: frame 2).
  EXPECT_EQ(frames[0].cards,
            (std::vector<std::string>{"draw_sprite_ext 2281 2", "draw_sprite_ext 2281 2", "draw_sprite_ext 2281 0"}));
}

TEST(CharacterCreationDraw, NothingButTheBlockBeforeThePagesAreLive) {
  const std::vector<Frame> frames = Draw({0, 0}, false);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].draws, 2u);  // the interface block's begin and end
}

}  // namespace cc_draw_test
