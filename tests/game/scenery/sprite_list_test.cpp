// The weighted sprite list on the compiled scripts: weights from x origins
// and the weighted draw, the height rule, removal of every duplicate, the
// spacer of an empty or exhausted list, re-anchoring, and filling by tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace sprite_list_test {

using bg_kit::Asset;
using bg_kit::Call;

// Reduces a sprite to its asset name, so that results can be collected as plain strings in the
// hook and compared after the run has ended.
std::string Name(const CScriptFrame& f, const CValue& sprite) {
  return Game_TextOf(f.Call(fn_sprite_get_name, {sprite}));
}

// Two entries with x origins 40 and 0 check both halves of the rule: the stored weight, and how
// often the weighted draw picks the entry. The origin of 0 is stored as weight 1, so that sprite
// stays drawable.
TEST(SpriteList, WeightsComeFromTheOriginAndSteerTheWeightedDraw) {
  BgWorld w;
  std::vector<double> weights;
  int heavy = 0, light = 0;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue list = f.New(qxl_id_struct_sprite_list);
                           Call(f, list, var_add, {Asset(f, "spr_t_origin40")});
                           Call(f, list, var_add, {Asset(f, "spr_t_origin0")});
                           for (int32_t i = 0; i < 2; ++i) weights.push_back(f.Of(list, var_sprite_rarity)[i].Real());
                           const CValue forty = Asset(f, "spr_t_origin40");
                           // The weights add up to 41, so 4100 draws give 100 expected draws per
                           // unit of weight: about 4000 for the first sprite and 100 for the
                           // second.
                           for (int i = 0; i < 4100; ++i)
                             (Call(f, list, var_get_from_rarity) == forty ? heavy : light)++;
                         }),
            "");
  EXPECT_EQ(weights, (std::vector<double>{40, 1}));
  // 40 times as often: about 4000 to 100 in 4100 seeded draws.
  ASSERT_GT(light, 0);
  // The tolerance admits ratios from 28 to 52, which means between about 77 and 141 light draws
  // out of 4100.
  EXPECT_NEAR(double(heavy) / light, 40, 12);
}

TEST(SpriteList, TheHeightRuleAdmitsTallSpritesOnlyWhenAllowedOrTaggedFg) {
  struct Case {
    const char* sprite;
    bool tall;
    bool added;
  };
  // The rows sit on both sides of the limit: 255 pixels pass without the allowance, 256 do not.
  // The last two rows admit a 256 sprite by the argument and by the sprite's own tag, with the
  // argument left false.
  const Case cases[] = {{"spr_t_tall255", false, true},
                        {"spr_t_tall256", false, false},
                        {"spr_t_tall256", true, true},
                        {"spr_t_tall256_fg", false, true}};
  BgWorld w;
  std::vector<bool> added;
  int32_t byConstructor = -1;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           for (const Case& c : cases) {
                             // A fresh list for each case makes the count 1 or 0 by that case
                             // alone.
                             const CValue list = f.New(qxl_id_struct_sprite_list);
                             Call(f, list, var_add, {Asset(f, c.sprite), CValue(c.tall)});
                             added.push_back(f.Of(list, var_count).Int() == 1);
                           }
                           // The constructor takes any height.
                           byConstructor =
                               f.Of(f.New(qxl_id_struct_sprite_list, {Asset(f, "spr_t_tall256")}), var_count).Int();
                         }),
            "");
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(added[i], cases[i].added) << cases[i].sprite;
  EXPECT_EQ(byConstructor, 1);
  // The comma directly after the name keeps the `_fg` sprite from matching. One line is expected,
  // from the second case; the constructor call with the same sprite prints none.
  EXPECT_EQ(BgWorld_Lines(w, "didn't add sprite (spr_t_tall256, since its height exceeds 255 pixels"), 1u);
}

TEST(SpriteList, RemoveMarksEveryDuplicateAndNoDrawReturnsIt) {
  BgWorld w;
  int32_t count = 0;
  std::vector<bool> removed;
  std::vector<std::string> drawn;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue list = f.New(qxl_id_struct_sprite_list);
                           // The same sprite goes in at indexes 0 and 2, around the one that must
                           // survive, so a removal that stopped at the first match would leave
                           // index 2 drawable.
                           for (const char* s : {"spr_t_w64", "spr_t_w200", "spr_t_w64"})
                             Call(f, list, var_add, {Asset(f, s)});
                           Call(f, list, var_remove, {Asset(f, "spr_t_w64")});
                           Call(f, list, var_remove, {Asset(f, "spr_t_house")});  // not in the list: nothing changes
                           count = f.Of(list, var_count).Int();
                           for (int32_t i = 0; i < 3; ++i) removed.push_back(f.Of(list, var_removed)[i].Bool());
                           // Both ways of drawing are tried 50 times, since one lucky draw would
                           // prove nothing: with a uniform pick, a list that ignored the marks
                           // would answer spr_t_w64 two times in three.
                           for (int i = 0; i < 50; ++i) {
                             drawn.push_back(Name(f, Call(f, list, var_get)));
                             drawn.push_back(Name(f, Call(f, list, var_get_from_rarity)));
                           }
                         }),
            "");
  // The count stays 3 because removal sets a flag beside the entry and leaves the arrays as they
  // are. Code that wants the number of drawable sprites can't take it from `count`.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(removed, (std::vector<bool>{true, false, true}));
  for (const std::string& d : drawn) EXPECT_EQ(d, "spr_t_w200");
}

TEST(SpriteList, AnEmptyOrExhaustedListAnswersTheSpacer) {
  BgWorld w;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           // A list made without arguments has no entry to pick, so both draws
                           // must answer before they index the arrays.
                           const CValue empty = f.New(qxl_id_struct_sprite_list);
                           got.push_back(Name(f, Call(f, empty, var_get)));
                           got.push_back(Name(f, Call(f, empty, var_get_from_rarity)));
                           // Every entry removed: the redraw would never end.
                           const CValue gone = f.New(qxl_id_struct_sprite_list, {Asset(f, "spr_t_w64")});
                           Call(f, gone, var_remove, {Asset(f, "spr_t_w64")});
                           got.push_back(Name(f, Call(f, gone, var_get)));
                           got.push_back(Name(f, Call(f, gone, var_get_from_rarity)));
                         }),
            "");
  // The four answers are the uniform and the weighted draw of the empty list, then the same two of
  // the exhausted one; each also prints its own notice.
  EXPECT_EQ(got, std::vector<std::string>(4, "spr_bg_space_64"));
  EXPECT_EQ(BgWorld_Lines(w, "no sprites in struct, returned spr_bg_space_64"), 4u);
}

TEST(SpriteList, ReanchoringMovesOriginsButKeepsStoredWeights) {
  BgWorld w;
  std::vector<double> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue a = Asset(f, "spr_t_origin40"), b = Asset(f, "spr_t_w200");
                           const CValue list = f.New(qxl_id_struct_sprite_list, {a, b});
                           // The origin belongs to the sprite asset and not to the list, so this
                           // call changes what other lists see too. That is why the list built
                           // later stores 100 for `b`.
                           Call(f, list, var_change_offset);
                           for (const CValue& s : {a, b}) {
                             got.push_back(f.Call(fn_sprite_get_xoffset, {s}).Real());
                             got.push_back(f.Call(fn_sprite_get_yoffset, {s}).Real());
                           }
                           got.push_back(f.Of(list, var_sprite_rarity)[0].Real());
                           // A later list weighs the sprite by its new origin.
                           got.push_back(f.Of(f.New(qxl_id_struct_sprite_list, {b}), var_sprite_rarity)[0].Real());
                           // From a reference sprite: every other entry takes its origin, the reference keeps its own.
                           const CValue ref = Asset(f, "spr_t_house");
                           // The reference gets an origin of 3, 7, which differs from the 40, 10
                           // that `a` has by now, so a copied origin can't be mistaken for an old
                           // one.
                           f.Call(fn_sprite_set_offset, {ref, CValue(3), CValue(7)});
                           Call(f, f.New(qxl_id_struct_sprite_list, {a, ref}), var_change_offset_from_sprite, {ref});
                           got.push_back(f.Call(fn_sprite_get_xoffset, {a}).Real());
                           got.push_back(f.Call(fn_sprite_get_yoffset, {a}).Real());
                           got.push_back(f.Call(fn_sprite_get_xoffset, {ref}).Real());
                         }),
            "");
  // In order: the origins of `a` (40, 10) and `b` (100, 40) after re-anchoring, the stored weight
  // 40, the later list's weight 100, then `a` at the reference's 3, 7 and the reference's own x,
  // still 3.
  EXPECT_EQ(got, (std::vector<double>{40, 10, 100, 40, 40, 100, 3, 7, 3}));
}

TEST(SpriteList, FillingByTagSaysWhatItFoundAndKeepsTheHeightRule) {
  BgWorld w;
  std::vector<int32_t> counts;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           for (const bool tall : {false, true}) {
                             const CValue list = f.New(qxl_id_struct_sprite_list);
                             // The second argument passes the height allowance on to each sprite
                             // the tag yields, so the two rounds differ in that flag alone.
                             Call(f, list, var_add_from_tag, {CValue("t_tall"), CValue(tall)});
                             counts.push_back(f.Of(list, var_count).Int());
                           }
                           const CValue none = f.New(qxl_id_struct_sprite_list);
                           Call(f, none, var_add_from_tag, {CValue("t_nothing")});
                           counts.push_back(f.Of(none, var_count).Int());
                         }),
            "");
  // One of the two tagged sprites passes without the allowance and both pass with it. A tag that
  // no sprite carries leaves the list empty and raises no error.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(BgWorld_Lines(w, "Adding sprites from tag: t_tall"), 2u);
  // The printed number counts the sprites that carry the tag before the height rule is applied: it
  // is 2 in both rounds, although the first list keeps only one.
  EXPECT_EQ(BgWorld_Lines(w, "sprites found: 2"), 2u);
  EXPECT_EQ(BgWorld_Lines(w, "sprites found: 0"), 1u);
  // Only the call without the allowance refused the 256-pixel sprite.
  EXPECT_EQ(BgWorld_Lines(w, "didn't add sprite (spr_t_tall256"), 1u);
}

}  // namespace sprite_list_test
