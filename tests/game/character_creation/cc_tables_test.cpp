// The occupation and loadout tables as obj_cc_list reads them: the trait
// kept per occupation, the item lists with their festival letter, and the
// lookup of a loadout by key.
#include <gtest/gtest.h>

#include <string>

#include "game/character_creation/CcNames.h"
#include "tests/game/character_creation/cc_fixture.h"

namespace cc_tables_test {

using cc_world::Field;
using cc_world::First;
using cc_world::T;

// One loadout record; an empty `start` leaves its line out.
std::string Record(const std::string& key, const std::string& start, const std::string& items) {
  std::string r =
      "\t{\n\tloadout_name: " + key + "\n\tloadout_title: Title " + key + "\n\tloadout_items: " + items + "\n";
  if (!start.empty()) r += "\tloadout_start: " + start + "\n";
  return r + "\t}\n";
}

TEST(CharacterCreationTables, TraitsItemListsAndLookups) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.makeScreen = false;
  // Outside data from the save area: an empty item list and a key given twice.
  w.tables["starting_loadouts.tmr"] = Record("return", "", "item: apple, item: gum") +
                                      Record("snacks", "1", "item: apple, item: gum") + Record("empty", "1", "") +
                                      Record("trailing", "1", "item: apple, item: rocket,") +
                                      Record("camping", "0", "item: tent") + Record("snacks", "0", "item: tent");
  std::string occ, traits, items, counts, lookups;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue list = First(f, "obj_cc_list");
    occ = T(Field(f, list, "occ")) + " " + T(Field(f, list, "occ_locked"));
    traits = T(Field(f, list, "occ_trait"));
    items = T(Field(f, list, "loadout_item"));
    counts = T(Field(f, list, "loadout_items")) + " " + T(Field(f, list, "loadout_start"));
    for (const char* key : {"return", "snacks", "nowhere"}) {
      lookups += T(f.Call(qxl_Script_scr_cc_loadout_get_id, {CValue(key)})) + " ";
    }
    lookups += T(f.Call(qxl_Script_scr_cc_loadout_get_id));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(occ, "[student,drifter,fixer,clerk,rehab,racer,veteran,worker,mourning,twice] [0,0,0,0,1,1,1,1,1,0]");
  // An unknown trait is -1; two trait lines keep the second.
  EXPECT_EQ(traits, "[[1],[2],[3],[-1],[4],[5],[6],[7],[8],[1]]");
  // The home stock has no letter; an empty list is one -1 and the letter; a trailing comma adds -1.
  EXPECT_EQ(items, "[[1,2],[1,2,9],[-1,9],[1,-1,-1,9],[3,9],[3,9]]");
  // A record without its start line counts as not offered from the start.
  EXPECT_EQ(counts, "[2,3,2,4,2,2] [0,1,1,1,0,0]");
  // The first of two equal keys wins; no key and no argument give -1.
  EXPECT_EQ(lookups, "0 1 -1 -1");
}

}  // namespace cc_tables_test
