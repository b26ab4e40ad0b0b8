// The standard content of the creation screen's test world: the trait and
// item ids its stand-in tables know, and a step that skips the opening.
// Invariant: the ids match the fixture tables in tables/.
#pragma once

#include "tests/game/character_creation/cc_world.h"

namespace cc_fixture {

inline void Standard(CcWorld& w) {
  w.traitIds = {{"wanderlust", 0}, {"student", 1}, {"carefree", 2}, {"car_savvy", 3}, {"rehabilitated", 4},
                {"racer", 5},      {"veteran", 6}, {"worker", 7},   {"downer", 8}};
  w.itemIds = {{"apple", 1}, {"gum", 2}, {"tent", 3}, {"letter_festival", 9}};
}

// The pages take input from the first step: the opening is over.
inline void SkipOpening(const CScriptFrame& f) {
  cc_world::CcSet(f, "main_mode", CValue("cc"));
  cc_world::CcSet(f, "gp_ended_typing", CValue(false));
}

}  // namespace cc_fixture
