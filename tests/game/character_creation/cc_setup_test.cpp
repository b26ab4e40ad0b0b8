// The creation screen's set-up: which entries and cars are offered with
// and without unlocks, the layout the hit tests and the drawing share, the
// drop-down bars for long, short and empty lists, and the carried-over car
// rows from the cross-run save.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/character_creation/cc_fixture.h"

namespace cc_setup_test {

using cc_world::Cc;
using cc_world::CcT;
using cc_world::T;

struct Offered {
  std::string occ, loadouts, cars, occBar, itemsBar;
};

Offered OfferedWith(std::set<std::string> unlocks, std::map<std::string, std::string> tables = {}) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.unlocks = std::move(unlocks);
  w.tables = std::move(tables);
  Offered o;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    o.occ = CcT(f, "occ_id");
    o.loadouts = CcT(f, "loadout_id");
    o.cars = CcT(f, "car_available");
    o.occBar = CcT(f, "sp_occ_dd_bar_h") + " " + CcT(f, "occ_scroll_bar_y_max");
    o.itemsBar = CcT(f, "sp_items_dd_bar_h") + " " + CcT(f, "items_scroll_bar_y_max");
  };
  EXPECT_EQ(CcWorld_Run(w), "");
  return o;
}

TEST(CharacterCreationSetup, OffersOpenEntriesAndUnlockedOnes) {
  const Offered none = OfferedWith({});
  EXPECT_EQ(none.occ, "[0,1,2,3,9]");
  EXPECT_EQ(none.loadouts, "[1,2]");
  EXPECT_EQ(none.cars, "[1,0,0]");
  // The veteran comes in at its table place; the entries after it move down.
  const Offered veteran = OfferedWith({"veteran_start_trait"});
  EXPECT_EQ(veteran.occ, "[0,1,2,3,6,9]");
  EXPECT_EQ(veteran.cars, "[1,0,0]");
  const Offered all = OfferedWith(
      {"rehab", "racer", "veteran_start_trait", "worker", "mourning", "camping_gear", "car_truck", "car_muscle"});
  EXPECT_EQ(all.occ, "[0,1,2,3,4,5,6,7,8,9]");
  EXPECT_EQ(all.loadouts, "[1,2,3]");
  EXPECT_EQ(all.cars, "[1,1,1]");
  // Ten occupations: a bar 12.4 high moving 0..33.6; three loadouts: 48 high, no room to move.
  EXPECT_EQ(all.occBar, "12.4 33.6");
  EXPECT_EQ(all.itemsBar, "48 -2");
}

TEST(CharacterCreationSetup, ListsOfferingNothingStillSizeTheirBars) {
  const Offered o = OfferedWith(
      {}, {{"occupations.tmr", "\t{\n\tocc_name: rehab\n\tocc_trait: rehabilitated\n\tocc_locked: 1\n\t}\n"},
           {"starting_loadouts.tmr", "\t{\n\tloadout_name: return\n\tloadout_items: item: gum\n\t}\n"}});
  EXPECT_EQ(o.occ, "[]");
  EXPECT_EQ(o.loadouts, "[]");
  EXPECT_EQ(o.occBar, "142 -96");
  EXPECT_EQ(o.itemsBar, "144 -98");
}

TEST(CharacterCreationSetup, LayoutOfTabsArrowsAndPortraitBoxes) {
  CcWorld w;
  cc_fixture::Standard(w);
  std::string tabs, arrows, letters, summary, cards, depths;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const double left = Cc(f, "top_option_left_x").Real(), spc = Cc(f, "top_option_spacing").Real();
    for (int i = 0; i < 4; ++i) tabs += T(CValue(left + spc * i)) + " ";
    arrows = T(CValue(Cc(f, "arrow_left_x").Real() + Cc(f, "arrow_w").Real())) + " " + CcT(f, "arrow_right_x");
    letters = CcT(f, "ptb_x") + " " + CcT(f, "ptb_w");
    summary = CcT(f, "summary_text_y");
    cards = CcT(f, "car_x") + " " + CcT(f, "car_y") + " " + CcT(f, "car_blend");
    depths = CcT(f, "depth") + " " + T(cc_world::Field(f, Cc(f, "next_button"), "depth"));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(tabs, "120 200 280 360 ");
  EXPECT_EQ(arrows, "80 400");
  // Two 20-wide boxes 12 apart, centred on 240.
  EXPECT_EQ(letters, "[214,246] 20");
  EXPECT_EQ(summary, "[33,41,57,73,81]");
  // Sedan in the centre, truck right, muscle left; only the chosen card is white.
  EXPECT_EQ(cards, "[180,256,104] [68,56,56] [16777215,4210752,4210752]");
  // The screen over the road scene, its buttons in front of it.
  EXPECT_EQ(depths, "-111 -112");
}

TEST(CharacterCreationSetup, CarriedOverCarRowsArePaddedAndChecked) {
  CcWorld w;
  cc_fixture::Standard(w);
  w.setup = [](const CScriptFrame& f) {
    const CValue meta = cc_world::First(f, "obj_meta_save_controller");
    cc_world::Set(f, meta, "last_car_exists", cc_world::Array(f, {1, 0, 0}));
    CValue rows = cc_world::Array(f, {});
    rows[0] = cc_world::Array(f, {3, -1, 55, -1, -1, 0});  // short, and 55 is no upgrade
    rows[1] = cc_world::Array(f, {});
    rows[2] = cc_world::Array(f, {1.5, 2});
    cc_world::Set(f, meta, "last_car_upg_id", rows);
  };
  std::string upgrades, box, fitted;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    upgrades = CcT(f, "car_upg_id");
    box = CcT(f, "show_new_car_check_box") + " " + CcT(f, "new_car_check_box_checked");
    fitted = T(cc_world::Field(f, cc_world::First(f, "obj_stats_controller"), "upg_id"));
  };
  ASSERT_EQ(CcWorld_Run(w), "");
  EXPECT_EQ(upgrades,
            "[[3,-1,-1,-1,-1,0,-1,-1,-1,-1,-1,-1],[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"
            "[-1,2,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]]");
  EXPECT_EQ(box, "1 1");
  // The set-up fits the sedan with its carried-over row.
  EXPECT_EQ(fitted, "[3,-1,-1,-1,-1,0,-1,-1,-1,-1,-1,-1]");
}

}  // namespace cc_setup_test
