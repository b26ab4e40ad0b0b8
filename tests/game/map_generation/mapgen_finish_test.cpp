// Whole maps: the generator's run with every step built (the other parts'
// lookups standing in), and the one-call generation over twenty seeds,
// checked against what every finished map must hold.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_play_world.h"

namespace mapgen_finish_test {

using map_kit::Flag;
using map_kit::Int;
using map_kit::Num;
using Results = std::map<std::string, std::string>;

CFunctionBinding tfn_random_set_seed{"random_set_seed"};
CVariableBinding tv_map_done{"map_done"};
constexpr int kGas = 13, kNotMain1 = 11, kNotMain2 = 12;

CValue M(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return f.Of(GenWorld_Map(f), b)[i].Get(); }
int32_t Count(const CScriptFrame& f, const CVariableBinding& b) { return Int(f.Of(GenWorld_Map(f), b).Get(), 0); }
bool Joined(const CScriptFrame& f, int a, int b) {
  return Flag(GenWorld_InMap(f, qxl_Script_scr_map_path_exists, {CValue(a), CValue(b)}));
}

TEST(MapFinish, TheGeneratorBuildsAWholeMap) {
  GenWorld w = Play_World();
  Play_StandIns(w);
  w.generator = true;
  w.setup = false;
  w.frames = 600;
  w.create = [](const CScriptFrame& f) { Play_KindTable(f); };
  Results r;
  std::map<int, int> stepAt;
  int linkingDests = 0;
  w.after = [&](const CScriptFrame& f, int n) {
    if (map_kit::Exists(f, "obj_map_generator")) {
      const int step = Int(f.Of(map_kit::Obj(f, "obj_map_generator"), mg_current_gen_step).Get());
      if (stepAt.count(step) == 0) {
        stepAt[step] = n;
        if (step == 7) linkingDests = Count(f, mg_destinations);
      }
    }
  };
  w.answers["scr_setup_road_controller"] = [&](const CScriptFrame& f) {
    r["faults"] = Play_Faults(f);
    const CValue m = GenWorld_Map(f);
    std::string special;
    for (int k = 0; k < 11; ++k) {
      const int d = Int(M(f, mg_special_dest, k));
      special +=
          d < 0 ? std::string("-") : GenWorld_Text(M(f, mg_dest_hidden, d)) + GenWorld_Text(M(f, mg_dest_is_goal, d));
      special += " ";
    }
    r["special"] = special;
    // A city that is no named city gets one of the other city kinds; a side
    // stop (but the gas station) never stands next to a goal.
    std::string cities, sides;
    std::set<int> named;
    for (int c = 0; c < Count(f, mg_cities); ++c) named.insert(Int(M(f, mg_city_dest, c)));
    for (int k = 0; k < 11; ++k) named.insert(Int(M(f, mg_special_dest, k)));
    for (int d = 2; d < Count(f, mg_destinations); ++d) {
      const int kind = Int(M(f, mg_dest_id, d));
      if (map_kit::IsText(M(f, mg_dest_type, d), "city") && named.count(d) == 0 &&
          !Flag(M(f, mg_dest_is_sidestop, d)) && kind != kNotMain1 && kind != kNotMain2) {
        cities += std::to_string(d) + " ";
      }
      if (!Flag(M(f, mg_dest_is_sidestop, d)) || kind == kGas) continue;
      // The two halves of the split road are the side stop's first ends.
      for (const CVariableBinding* end : {&mg_dest_path_back_goal, &mg_dest_path_goal}) {
        const int e = Int(f.Of(m, *end)[d][0].Get());
        if (Flag(M(f, mg_dest_is_goal, e))) sides += std::to_string(d) + "-" + std::to_string(e) + " ";
      }
    }
    r["cities"] = cities;
    r["side stops at goals"] = sides;
    r["side stops"] = GenWorld_Text(CValue(Count(f, mg_destinations) > linkingDests));
    r["dest id"] = GenWorld_Text(Global(mg_DEST_ID).Get());
    (void)m;
    return CValue();
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  EXPECT_EQ(w.room, 3);
  EXPECT_EQ(r["faults"], "");
  // Entries 0-10: hidden and goal, as the finished map leaves them.
  EXPECT_EQ(r["special"], "11 11 11 11 00 11 11 11 10 00 00 ");
  EXPECT_EQ(r["cities"], "");
  EXPECT_EQ(r["side stops at goals"], "");
  EXPECT_EQ(r["side stops"], "1");
  EXPECT_EQ(r["dest id"], "0");
  // Each linking step takes 4 x (D - 1) + 1 frames, D the places it starts with.
  ASSERT_EQ(stepAt.count(5), 1u);
  EXPECT_EQ(stepAt[5] - stepAt[4], 4 * 25 + 1);
  ASSERT_GT(linkingDests, 26);
  EXPECT_EQ(stepAt[8] - stepAt[7], 4 * (linkingDests - 1) + 1);
  EXPECT_EQ(stepAt[6] - stepAt[5], 30);
}

// A map costs some 3.5 s here (its road searches), so the twenty seeds
// run in bench/map_generation_full; the test holds three and a repeat.
TEST(MapFinish, SeedsHoldTheMapsInvariants) {
  constexpr int kSeeds = 3, kRepeated = 2;
  GenWorld w = Play_World();
  Play_StandIns(w);
  w.frames = kSeeds + 1;
  std::vector<std::string> faults;
  std::string first, again;
  w.create = [&](const CScriptFrame& f) { Play_KindTable(f); };
  // One seed a step, so the instances of the map before are gone; one seed
  // once more at the end.
  w.after = [&](const CScriptFrame& f, int n) {
    const int seed = n <= kSeeds ? n : kRepeated;
    Play_Reset(f);
    f.Of(GenWorld_Map(f), mg_grid_w) = CValue(40);
    f.Of(GenWorld_Map(f), tv_map_done) = CValue(false);
    f.Call(tfn_random_set_seed, {CValue(seed)});
    Play_Generate(f);
    if (n <= kSeeds) faults.push_back(Play_Faults(f));
    if (n == kRepeated) first = Play_Dump(f);
    if (n == kSeeds + 1) again = Play_Dump(f);
  };
  ASSERT_EQ(GenWorld_Run(w), "");
  ASSERT_EQ(faults.size(), size_t(kSeeds));
  for (size_t k = 0; k < faults.size(); ++k) EXPECT_EQ(faults[k], "") << "seed " << k + 1;
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, again);
}

}  // namespace mapgen_finish_test
