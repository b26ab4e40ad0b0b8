// Sprite fonts over a stand-in engine: sprites with trimmed frames on
// texture pages, and font_add_sprite(_ext) making engine fonts whose glyphs
// name frames (the mapping's own space, or one the engine adds past the
// last frame). One case runs on the engine's own sprite and font built-ins.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "tests/scriptlibs/text/fonts/bake_fixture.h"

namespace sprite_fonts_test {

struct Frame {
  double xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0, page = 0;
};
struct SpriteExtra {
  std::vector<Frame> frames;
  double x0 = 0, y0 = 0, bboxLeft = 0, bboxRight = 0;
};
std::vector<SpriteExtra> g_extra;
std::vector<std::string> g_textureCalls;  // "sprite:frame" of each sprite_get_texture

using fonts_fixture::g_project;
using fonts_fixture::Index;
using fonts_fixture::Put;
using fonts_fixture::SetMember;

const SpriteExtra* ExtraAt(int32_t i) { return i >= 0 && size_t(i) < g_extra.size() ? &g_extra[size_t(i)] : nullptr; }

// The engine's font from a sprite: glyph i of the mapping drawn by frame i,
// a space added (naming the frame after the mapped ones) when none is mapped.
int32_t MakeFont(int32_t sprite, const std::vector<uint32_t>& codes) {
  fonts_fixture::FakeFont font;
  font.name = "__newfont" + std::to_string(g_project.fonts.size());
  bool space = false;
  const size_t frames = ExtraAt(sprite)->frames.size();
  for (size_t i = 0; i < codes.size() && i < frames; ++i) {
    char key[8] = {};
    key[0] = char(codes[i]);
    font.glyphs.push_back({key, double(i)});
    space = space || codes[i] == ' ';
  }
  if (!space) font.glyphs.push_back({" ", double(std::min(codes.size(), frames))});
  g_project.fonts.push_back(font);
  return int32_t(g_project.fonts.size()) - 1;
}
void FontAddSpriteExt(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  if (ExtraAt(Index(a, 0)) == nullptr) return Error_Raise("Trying to create font from non-existing sprite.");
  std::vector<uint32_t> codes;
  for (const char* c = RValue_StringText(&a[1]); *c; ++c) codes.push_back(uint8_t(*c));
  Put(r, MakeFont(Index(a, 0), codes));
}
void FontAddSprite(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  if (ExtraAt(Index(a, 0)) == nullptr) return Error_Raise("Trying to create font from non-existing sprite.");
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < ExtraAt(Index(a, 0))->frames.size(); ++i) codes.push_back(uint32_t(Index(a, 1) + int(i)));
  Put(r, MakeFont(Index(a, 0), codes));
}
void SpriteGetInfo(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  CValue info = CValue::NewStruct();
  CValue frames = CallBuiltin("array_create", {0});
  for (const Frame& fr : ExtraAt(Index(a, 0))->frames) {
    CValue frame = CValue::NewStruct();
    SetMember(frame, "x_offset", fr.xOffset);
    SetMember(frame, "y_offset", fr.yOffset);
    SetMember(frame, "crop_width", fr.cropWidth);
    SetMember(frame, "crop_height", fr.cropHeight);
    SetMember(frame, "texture", fr.page);
    CallBuiltin("array_push", {frames, frame});
  }
  SetMember(info, "frames", frames);
  Put(r, info);
}
void XOffset(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, ExtraAt(Index(a, 0))->x0); }
void YOffset(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, ExtraAt(Index(a, 0))->y0); }
void BboxLeft(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, ExtraAt(Index(a, 0))->bboxLeft); }
void BboxRight(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, ExtraAt(Index(a, 0))->bboxRight); }
// Frame f of sprite s lies at u f/10 to (f + 1)/10 and v s/10 to (s + 1)/10.
void Uvs(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const double s = Index(a, 0), f = Index(a, 1);
  Put(r, fonts_fixture::Reals({f / 10, s / 10, (f + 1) / 10, (s + 1) / 10, 0, 0, 1, 1}));
}
// A texture value of its own for every frame: 1000 x sprite + frame.
void Texture(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  g_textureCalls.push_back(std::to_string(Index(a, 0)) + ":" + std::to_string(Index(a, 1)));
  Put(r, 1000 * Index(a, 0) + Index(a, 1));
}

class SpriteFontsTest : public FontsTest {
 protected:
  void SetUp() override {
    FontsTest::SetUp();
    g_extra.clear();
    g_textureCalls.clear();
    Swap("font_add_sprite", &FontAddSprite);
    Swap("font_add_sprite_ext", &FontAddSpriteExt);
    Swap("sprite_get_info", &SpriteGetInfo);
    Swap("sprite_get_xoffset", &XOffset);
    Swap("sprite_get_yoffset", &YOffset);
    Swap("sprite_get_bbox_left", &BboxLeft);
    Swap("sprite_get_bbox_right", &BboxRight);
    Swap("sprite_get_uvs", &Uvs);
    Swap("sprite_get_texture", &Texture);
  }
  void TearDown() override {
    g_extra.clear();
    FontsTest::TearDown();
  }
  // A sprite W x H with its origin and bounding box; returns its index.
  static int32_t AddSprite(const char* name, double w, double h, SpriteExtra extra,
                           std::vector<std::string> tags = {}) {
    fonts_fixture::FakeSprite sprite;
    sprite.name = name;
    sprite.width = w;
    sprite.height = h;
    sprite.tags = std::move(tags);
    g_project.sprites.push_back(sprite);
    g_extra.push_back(std::move(extra));
    return int32_t(g_project.sprites.size()) - 1;
  }
  static CValue AddExt(int32_t sprite, const char* mapping, CValue proportional, double separation) {
    return Run(qxl_Script___quill_font_add_sprite_ext, {sprite, mapping, proportional, separation});
  }
  static double At(const CValue& font, double code, QuillGlyphProperty p) {
    return Cell(font, Glyph(font, code).Int(), p).Real();
  }
};

namespace {

TEST_F(SpriteFontsTest, ProportionalGlyphsAndTheEnginesSpacePastTheLastFrame) {
  // Two frames, the first trimmed to 7 pixels at (3, 2) inside 16 x 20.
  const int32_t sprite =
      AddSprite("spr_road_font", 16, 20, {{{3, 2, 7, 12, 0}, {1, 4, 12, 10, 0}}, /*x0=*/2, /*y0=*/5, 1, 14});
  // No default font yet: the first sprite font becomes it.
  SetMember(Run(qxl_Script___quill_get_state), "__default_font", CValue());
  const CValue engineFont = AddExt(sprite, "AB", true, 1);
  EXPECT_EQ(engineFont.Real(), 0.0);
  const CValue font = Font("spr_road_font");
  ASSERT_TRUE(font.Obj() != nullptr) << Log();
  EXPECT_EQ(Width(font), 3);
  EXPECT_EQ(At(font, 'A', FONT_GLYPH_ADVANCE), 8.0);  // trimmed 7 + separation 1
  EXPECT_EQ(At(font, 'B', FONT_GLYPH_ADVANCE), 13.0);
  for (int32_t code : {'A', 'B'}) {
    EXPECT_EQ(At(font, code, FONT_GLYPH_X_OFFSET), -2.0) << code;
    EXPECT_EQ(At(font, code, FONT_GLYPH_LEFT_OFFSET), 0.0) << code;
    EXPECT_EQ(At(font, code, FONT_GLYPH_FONT_HEIGHT), 20.0) << code;
    EXPECT_EQ(At(font, code, FONT_GLYPH_FONT_SCALE), 1.0) << code;
    for (QuillGlyphProperty p : {FONT_GLYPH_MSDF_PXRANGE, FONT_GLYPH_MSDF_THICKNESS_OFFSET, FONT_GLYPH_BILINEAR})
      EXPECT_TRUE(Cell(font, Glyph(font, code).Int(), p).IsUndefined()) << code << " " << p;
  }
  EXPECT_EQ(At(font, 'A', FONT_GLYPH_Y_OFFSET), 2.0 - 5);
  EXPECT_EQ(At(font, 'A', FONT_GLYPH_WIDTH), 7.0);
  EXPECT_EQ(At(font, 'A', FONT_GLYPH_HEIGHT), 12.0);
  EXPECT_EQ(At(font, 'B', FONT_GLYPH_U0), 0.1);
  EXPECT_EQ(At(font, 'B', FONT_GLYPH_V1), 0.1);
  // The space names frame 2, past the last: the bounding box 1 to 14 wide.
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_WIDTH), 15.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_ADVANCE), 15.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_HEIGHT), 20.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_X_OFFSET), -2.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_Y_OFFSET), -5.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_BIDI), 0.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_TEXTURE), 0.0);  // the first frame's page index
  EXPECT_EQ(Member(font, "__height").Real(), 20.0);
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("spr_road_font"));
  AddExt(AddSprite("spr_later", 8, 8, {{{0, 0, 8, 8, 0}}}), "A", true, 0);
  EXPECT_EQ(Run(qxl_Script_quill_font_get_default), CValue("spr_road_font"));

  // The same box with separation 2: 16.
  const int32_t second = AddSprite("spr_sign_font", 16, 20, {{{0, 0, 9, 9, 0}}, 0, 0, 1, 14});
  AddExt(second, "A", true, 2);
  EXPECT_EQ(At(Font("spr_sign_font"), ' ', FONT_GLYPH_WIDTH), 16.0);
}

TEST_F(SpriteFontsTest, FixedWidthGlyphsKeepTheirPlaceInTheFrame) {
  const int32_t sprite =
      AddSprite("spr_mono", 10, 12, {{{3, 2, 5, 8, 0}, {0, 0, 10, 12, 0}, {4, 1, 2, 2, 0}}, 1, 0, 0, 9});
  AddExt(sprite, "a b", CValue(), 2);  // undefined: not proportional
  const CValue font = Font("spr_mono");
  ASSERT_TRUE(font.Obj() != nullptr);
  EXPECT_EQ(Width(font), 3);  // the mapping's own space: nothing added
  EXPECT_EQ(At(font, 'a', FONT_GLYPH_X_OFFSET), 3.0 - 1);
  EXPECT_EQ(At(font, 'a', FONT_GLYPH_LEFT_OFFSET), -3.0);
  EXPECT_EQ(At(font, 'a', FONT_GLYPH_ADVANCE), 12.0);
  EXPECT_EQ(At(font, 'b', FONT_GLYPH_X_OFFSET), 4.0 - 1);
  EXPECT_EQ(At(font, 'b', FONT_GLYPH_ADVANCE), 12.0);
  // The space, a frame of its own: W + separation, H high.
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_WIDTH), 12.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_ADVANCE), 12.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_HEIGHT), 12.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_FONT_HEIGHT), 12.0);
  EXPECT_EQ(Member(font, "__height").Real(), 12.0);
  // 'a' carries the parser's own class; 'b' is not in the map: 4.
  EXPECT_EQ(At(font, 'a', FONT_GLYPH_BIDI), 2.0);
  EXPECT_EQ(At(font, 'b', FONT_GLYPH_BIDI), 4.0);
}

TEST_F(SpriteFontsTest, FoundByBothNamesWithOneTexturePerPage) {
  // Frames 0 and 2 on page 7, frame 1 on page 8; the second font's frames on page 7.
  const int32_t first = AddSprite("spr_first", 8, 8, {{{0, 0, 8, 8, 7}, {0, 0, 8, 8, 8}, {0, 0, 8, 8, 7}}});
  const int32_t second = AddSprite("spr_second", 8, 8, {{{0, 0, 8, 8, 7}}});
  const CValue engineFirst = Run(qxl_Script___quill_font_add_sprite, {first, 'A', true, 0});
  AddExt(second, "Z", true, 0);
  const CValue font = Font("spr_first");
  ASSERT_TRUE(font.Obj() != nullptr);
  EXPECT_EQ(Font("__newfont0").Obj(), font.Obj());
  EXPECT_EQ(Font("__newfont1").Obj(), Font("spr_second").Obj());
  EXPECT_EQ(engineFirst.Real(), 0.0);
  // The glyphs are visited in the engine's member order, so page 7's texture is that of whichever of frames 0 and 2
  // came first; every later frame on the page, of either font, shares it without asking again.
  const double page7 = At(font, 'A', FONT_GLYPH_TEXTURE);
  EXPECT_TRUE(page7 == 0.0 || page7 == 2.0) << page7;
  EXPECT_EQ(At(font, 'C', FONT_GLYPH_TEXTURE), page7);
  EXPECT_EQ(At(font, 'B', FONT_GLYPH_TEXTURE), 1.0);  // frame 1, page 8
  EXPECT_EQ(At(Font("spr_second"), 'Z', FONT_GLYPH_TEXTURE), page7);
  std::vector<std::string> calls = g_textureCalls;
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, page7 == 0.0 ? (std::vector<std::string>{"0:0", "0:1"}) : (std::vector<std::string>{"0:1", "0:2"}));
  // A sprite that does not exist: the engine's error, nothing registered.
  const CValue before = CallBuiltin("ds_map_size", {FontMap()});
  EXPECT_EQ(ErrorOf(qxl_Script___quill_font_add_sprite_ext, {99, "A", true, 0}),
            "Trying to create font from non-existing sprite.");
  EXPECT_EQ(CallBuiltin("ds_map_size", {FontMap()}), before);
}

TEST_F(SpriteFontsTest, KrutidevGlyphsMoveUpWithClassFive) {
  const int32_t sprite = AddSprite("spr_kd", 8, 8, {{{0, 0, 8, 8, 0}, {0, 0, 8, 8, 0}}}, {"Quill Krutidev"});
  AddExt(sprite, "!A", true, 0);
  const CValue font = Font("spr_kd");
  ASSERT_TRUE(font.Obj() != nullptr);
  EXPECT_TRUE(Member(font, "__is_krutidev").Bool());
  for (int32_t code : {'!', 'A'}) {
    EXPECT_TRUE(Glyph(font, code).IsUndefined()) << code;
    EXPECT_EQ(At(font, code + 0xFFFF, FONT_GLYPH_BIDI), 5.0) << code;
    EXPECT_EQ(At(font, code + 0xFFFF, FONT_GLYPH_UNICODE), code + 0xFFFF) << code;
  }
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_UNICODE), 32.0);
  EXPECT_EQ(At(font, ' ', FONT_GLYPH_BIDI), 0.0);
}

TEST_F(SpriteFontsTest, ARepeatedNameWarnsAndReplaces) {
  const int32_t sprite = AddSprite("spr_again", 8, 8, {{{0, 0, 8, 8, 0}}});
  AddExt(sprite, "A", true, 0);
  const CValue old = Font("spr_again");
  AddExt(sprite, "A", true, 3);
  EXPECT_NE(Log().find("Quill: Warning! A spritefont for \"spr_again\" has already been added. Destroying the old "
                       "spritefont and creating a new one"),
            std::string::npos)
      << Log();
  const CValue font = Font("spr_again");
  EXPECT_NE(font.Obj(), old.Obj());
  EXPECT_EQ(At(font, 'A', FONT_GLYPH_ADVANCE), 11.0);
  // The old record was destroyed: its engine-font name went with it (the
  // new grid may reuse the old one's id); the new record has a name of its own.
  EXPECT_FALSE(Registered("__newfont0"));
  EXPECT_EQ(Font("__newfont1").Obj(), font.Obj());
}

}  // namespace

// ---- the engine's own sprite fonts ---------------------------------------------------------------

class EngineSpriteFontsTest : public BakeTest {};

namespace {

TEST_F(EngineSpriteFontsTest, AFontMadeByTheEngineIsFoundByBothNames) {
  for (const char* name : {"asset_get_tags", "font_get_name", "font_get_info"})
    BuiltinFunction_Replace(name, Original(name));
  const CValue surface = CallBuiltin("surface_create", {12, 16});
  const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 12, 16, false, false, 0, 0});
  CallBuiltin("sprite_add_from_surface", {sprite, surface, 0, 0, 12, 16, false, false});
  CallBuiltin("surface_free", {surface});
  const CValue font = Run(qxl_Script___quill_font_add_sprite_ext, {sprite, "xy", true, 1});
  const CValue name = CallBuiltin("font_get_name", {font});
  ASSERT_EQ(std::string(name.Text()).rfind("__newfont", 0), 0u) << name.Text();
  const CValue spriteName = CallBuiltin("sprite_get_name", {sprite});
  const CValue record = Font(spriteName.Text());
  ASSERT_TRUE(record.Obj() != nullptr) << Log();
  EXPECT_EQ(Font(name.Text()).Obj(), record.Obj());
  EXPECT_EQ(Width(record), 3);  // x, y and the engine's space
  EXPECT_EQ(Cell(record, Glyph(record, 'x').Int(), FONT_GLYPH_ADVANCE).Real(), 13.0);
  EXPECT_EQ(Cell(record, Glyph(record, 'y').Int(), FONT_GLYPH_TEXTURE), CallBuiltin("sprite_get_texture", {sprite, 1}));
  EXPECT_EQ(Member(record, "__height").Real(), 16.0);
}

}  // namespace

}  // namespace sprite_fonts_test
