// The font record and registry: registration on construction, the grid's
// shape, copies (shared kerning, own glyph map, styles), clearing,
// destroying (exactly the record's own entries, shared sprites kept until
// their last holder goes) and the default font.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace font_record_test {

using fonts_fixture::SetMember;

// The tests build records with NewFont, which also enters them in the font map, and drive their
// methods through CallMethod. They then read the outcome from the record itself: its glyph map,
// its glyph grid, its kerning map and plain members such as "__height". The registry and the
// fixture's list of deleted sprites are shared by the records of one test, so what one record's
// destruction does to another shows up there. Several checks therefore depend on the order of
// calls, above all those that destroy one holder of a sprite before the other.
class FontRecordTest : public FontsTest {};

namespace {

TEST_F(FontRecordTest, AConstructedRecordRegistersItselfReplacingWithoutDestroying) {
  const CValue first = NewFont("body", 3);
  EXPECT_EQ(Font("body").Obj(), first.Obj());
  EXPECT_EQ(Width(first), 3);
  // Rows of the grid are glyph properties and columns are glyphs, so 19 rows give property indices
  // 0 to 18. The count must not depend on how many glyphs the font has.
  EXPECT_EQ(CallBuiltin("ds_grid_height", {Member(first, "__glyph_data_grid")}).Real(), 19.0);
  EXPECT_EQ(Member(first, "__scale").Real(), 1.0);
  EXPECT_TRUE(Member(first, "__style_bold").IsUndefined());
  EXPECT_TRUE(Member(first, "__msdf_pxrange").IsUndefined());
  EXPECT_FALSE(Member(first, "__msdf").Bool());

  // Reusing the name moves just the map entry. The local "first" still reaches the old record,
  // which is how its structures can be checked afterwards.
  const CValue second = NewFont("body", 0);
  EXPECT_EQ(Font("body").Obj(), second.Obj());
  EXPECT_EQ(Width(second), 0);
  EXPECT_EQ(CallBuiltin("ds_grid_height", {Member(second, "__glyph_data_grid")}).Real(), 19.0);
  // The old record's structures are still alive.
  EXPECT_TRUE(CallBuiltin("ds_exists", {Member(first, "__glyphs_map"), 1}).Bool());
  EXPECT_EQ(Width(first), 3);
}

TEST_F(FontRecordTest, ACopySharesKerningButOwnsItsGlyphMapAndMayKeepItsStyles) {
  const CValue source = NewFont("source", 2);
  // The map entry points at column 0 while the height goes into column 1, so the map copy and the
  // grid copy are proved by separate cells.
  CallBuiltin("ds_map_set", {Member(source, "__glyphs_map"), 65, 0});
  CallBuiltin("ds_grid_set", {Member(source, "__glyph_data_grid"), 1, int32_t(FONT_GLYPH_HEIGHT), 14});
  SetMember(source, "__style_bold", "source_bold");
  SetMember(source, "__height", 14);
  const CValue target = NewFont("target", 0);
  SetMember(target, "__style_bold", "target_bold");

  // With false as the last argument the target keeps its own style names, yet still takes the
  // height and the grid, which grows from 0 to 2 columns.
  CallMethod(source, "__copy_to", {target, false});
  EXPECT_EQ(Member(target, "__name"), CValue("target"));
  EXPECT_EQ(Member(target, "__style_bold"), CValue("target_bold"));
  EXPECT_EQ(Member(target, "__height").Real(), 14.0);
  EXPECT_EQ(Width(target), 2);
  EXPECT_EQ(Cell(target, 1, FONT_GLYPH_HEIGHT).Real(), 14.0);
  EXPECT_EQ(Glyph(target, 65).Real(), 0.0);

  // Kerning set on either font shows in both; the glyph maps are apart.
  CallBuiltin("ds_map_set", {Member(source, "__kerning_map"), 1, -2});
  // Writing through the target as well tests the other direction: had the kerning been duplicated,
  // key 2 would be undefined in the source.
  CallBuiltin("ds_map_set", {Member(target, "__kerning_map"), 2, 3});
  EXPECT_EQ(Kerning(target, 1).Real(), -2.0);
  EXPECT_EQ(Kerning(source, 2).Real(), 3.0);
  CallBuiltin("ds_map_set", {Member(target, "__glyphs_map"), 66, 1});
  EXPECT_TRUE(Glyph(source, 66).IsUndefined());

  CallMethod(source, "__copy_to", {target, true});
  EXPECT_EQ(Member(target, "__style_bold"), CValue("source_bold"));
}

TEST_F(FontRecordTest, HeightComesFromTheSpaceAndOnlySuperfontsClear) {
  const CValue font = NewFont("plain", 2);
  // The space sits in column 1 and column 0 gets no height here, so 17 can be found only by
  // looking up code 32 in the map.
  CallBuiltin("ds_map_set", {Member(font, "__glyphs_map"), 32, 1});
  CallBuiltin("ds_grid_set", {Member(font, "__glyph_data_grid"), 1, int32_t(FONT_GLYPH_HEIGHT), 17});
  EXPECT_EQ(CallMethod(font, "__calculate_font_height").Real(), 17.0);
  EXPECT_EQ(Member(font, "__height").Real(), 17.0);

  // The refusal has to come before anything is emptied; the space's entry is read again below to
  // show that.
  EXPECT_EQ(MessageOf([&] { CallMethod(font, "__clear"); }), "Quill:\nCannot clear non-superfont fonts\n ");
  EXPECT_TRUE(Glyph(font, 32).Real() == 1.0);

  SetMember(font, "__superfont", true);
  SetMember(font, "__msdf", true);
  CallMethod(font, "__clear");
  EXPECT_EQ(CallBuiltin("ds_map_size", {Member(font, "__glyphs_map")}).Real(), 0.0);
  // Clearing empties the map but keeps the grid's two columns. Their old cells can no longer be
  // reached through a character code.
  EXPECT_EQ(Width(font), 2);
  EXPECT_TRUE(Member(font, "__msdf").IsUndefined());
  EXPECT_EQ(Member(font, "__height").Real(), 0.0);
}

TEST_F(FontRecordTest, DestroyRemovesExactlyTheRecordsOwnEntries) {
  const CValue renamed = NewFont("old", 1);
  // The record also stands under an engine font's name and a new name, and
  // another font has since taken its old name.
  CallBuiltin("ds_map_set", {FontMap(), "__newfont4", renamed});
  CallBuiltin("ds_map_set", {FontMap(), "new", renamed});
  const CValue other = NewFont("old", 1);

  // Entries must be matched by the record they hold, not by its name: removing the key "old" would
  // unregister the other font and leave "__newfont4" and "new" pointing at a destroyed record.
  CallMethod(renamed, "__destroy");
  EXPECT_FALSE(Registered("__newfont4"));
  EXPECT_FALSE(Registered("new"));
  EXPECT_EQ(Font("old").Obj(), other.Obj());
  EXPECT_FALSE(CallBuiltin("ds_exists", {Member(renamed, "__glyphs_map"), 1}).Bool());
  EXPECT_EQ(Run(qxl_Script_quill_font_exists, {"old"}).Real(), 1.0);
  EXPECT_EQ(Run(qxl_Script_quill_font_exists, {"new"}).Real(), 0.0);
  // An undefined name is answered with 0 instead of stopping with an error.
  EXPECT_EQ(Run(qxl_Script_quill_font_exists, {CValue()}).Real(), 0.0);
}

TEST_F(FontRecordTest, ASharedSourceSpriteGoesWithItsLastHolder) {
  const CValue baked = NewFont("baked", 1);
  SetMember(baked, "__source_sprite", 7);
  const CValue copy = NewFont("copy", 0);
  CallMethod(baked, "__copy_to", {copy, true});
  EXPECT_EQ(Member(copy, "__source_sprite").Real(), 7.0);
  // Copying again into the same holder takes no second hold.
  CallMethod(baked, "__copy_to", {copy, true});

  // Two records hold sprite 7, so the first destroy leaves one hold and the second leaves none and
  // deletes it. Had the repeated copy counted again, there would be three holds and the sprite
  // would outlive both records.
  CallMethod(baked, "__destroy");
  EXPECT_TRUE(fonts_fixture::g_project.deletedSprites.empty());
  EXPECT_TRUE(Member(baked, "__source_sprite").IsUndefined());
  CallMethod(copy, "__destroy");
  EXPECT_EQ(fonts_fixture::g_project.deletedSprites, std::vector<int32_t>{7});

  // A sprite held once is deleted with its one holder.
  const CValue alone = NewFont("alone", 1);
  // This sprite index is written straight into the record and never copied, so no sharing was ever
  // noted for it. The list of deleted sprites keeps growing through the test, hence 7 and then 9.
  SetMember(alone, "__source_sprite", 9);
  CallMethod(alone, "__destroy");
  EXPECT_EQ(fonts_fixture::g_project.deletedSprites, (std::vector<int32_t>{7, 9}));
}

TEST_F(FontRecordTest, TheDefaultFontIsAnyNameGivenAsText) {
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("quill_fallback_font"));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_set_default, {12}),
            "Quill:\nThe default font should be defined using its name as a string.\n(Input was an invalid "
            "datatype)\n ");
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("quill_fallback_font"));
  // The setter checks the type alone: a name that no font is registered under is accepted, while
  // the number 12 above was refused and left the old default in place.
  Run(qxl_Script_quill_font_set_default, {"no_such_font"});
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("no_such_font"));
}

}  // namespace

}  // namespace font_record_test
