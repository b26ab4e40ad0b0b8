// Baking on the recording device: the checks and their order, shelf
// packing on a small surface (the edges count as full), the page-full error
// leaving nothing behind, one vertex buffer and submit per source texture,
// the single shader pass with the texel size and the graphics state after
// it, the new font's glyph data, and the outline and shadow calls' colours,
// uniforms and padding.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "tests/scriptlibs/text/fonts/bake_fixture.h"

namespace font_bake_test {

class FontBakeTest : public BakeTest {
 protected:
  // The texture of a new 64 x 64 sprite, which glyphs can sample (the log
  // starts again after it).
  static CValue Page() {
    const CValue surface = CallBuiltin("surface_create", {64, 64});
    const CValue sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, 64, 64, false, false, 0, 0});
    CallBuiltin("surface_free", {surface});
    ClearCalls();
    return CallBuiltin("sprite_get_texture", {sprite, 0});
  }
  // The text a uniform handle of a shader is logged as.
  static std::string Handle(int32_t shader, const char* uniform) {
    return bake_fixture::ArgText(CallBuiltin("shader_get_uniform", {shader, uniform}).v);
  }
  static CValue Bake(const std::vector<CValue>& args) { return Run(qxl_Script_quill_font_bake_shader, args); }
  static std::string BakeError(const std::vector<CValue>& args) {
    return ErrorOf(qxl_Script_quill_font_bake_shader, args);
  }
  // Bake arguments: shader 0, the gap, the four paddings and the advance change.
  static std::vector<CValue> Args(const char* source, const char* name, int gap, int pad, int advance, CValue size) {
    return {source, name, 0, gap, pad, pad, pad, pad, advance, false, size};
  }
  static double Real(const CValue& v) { return v.Real(); }
  // A packed cell's left or top in surface pixels, from the new font's
  // mapped texture coordinates (the inverse of the mapping onto the sprite).
  static double Pixel(const CValue& font, int32_t column, QuillGlyphProperty p, double size) {
    const CValue uvs = CallBuiltin("sprite_get_uvs", {Member(font, "__source_sprite"), 0});
    const bool across = p == FONT_GLYPH_U0 || p == FONT_GLYPH_U1;
    const double low = uvs[across ? 0 : 1].Real(), high = uvs[across ? 2 : 3].Real();
    return (Cell(font, column, p).Real() - low) / (high - low) * size;
  }
};

namespace {

const char kQuill[] = "Quill:\n";
std::string Fatal(const std::string& text) { return kQuill + text + "\n "; }

TEST_F(FontBakeTest, TheChecksComeInOrderAndChangeNothing) {
  SourceFont("src", {Page()}, {{8, 8}});
  NewFont("sdf", 1, true);
  const std::string notAName =
      Fatal("Fonts should be specified using their name as a string.\n(Input was an invalid datatype)");
  struct Case {
    CValue source, name;
    std::string message;
  } cases[] = {
      {5, 6, notAName},
      {"src", 6, notAName},
      {"missing", "missing", Fatal("Source font and new font cannot share the same name")},
      {"missing", "new", Fatal("Source font \"missing\" not found\n\"new\" will not be available")},
      {"sdf", "new", Fatal("Source font cannot be an MSDF font")},
  };
  for (const Case& c : cases) {
    const CValue before = CallBuiltin("ds_map_size", {FontMap()});
    EXPECT_EQ(BakeError({c.source, c.name, 0, 2, 1, 1, 1, 1, 1, false, 64}), c.message);
    EXPECT_EQ(CallBuiltin("ds_map_size", {FontMap()}), before);
    EXPECT_TRUE(Calls().empty()) << Calls().front();
  }
}

TEST_F(FontBakeTest, CellsGoOnShelvesAndTheEdgesCountAsFull) {
  const CValue page = Page();
  // 18 x 18 glyphs with gap 2: cells of 20 x 20.
  SourceFont("four", {page, page, page, page}, {{18, 18}, {18, 18}, {18, 18}, {18, 18}});
  Bake(Args("four", "packed", 2, 0, 0, 64));
  const CValue packed = Font("packed");
  ASSERT_TRUE(packed.Obj() != nullptr) << Log();
  const double expected[4][4] = {{0, 18, 0, 18}, {20, 38, 0, 18}, {40, 58, 0, 18}, {0, 18, 20, 38}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(Pixel(packed, i, FONT_GLYPH_U0, 64), expected[i][0], 1e-9) << i;
    EXPECT_NEAR(Pixel(packed, i, FONT_GLYPH_U1, 64), expected[i][1], 1e-9) << i;
    EXPECT_NEAR(Pixel(packed, i, FONT_GLYPH_V0, 64), expected[i][2], 1e-9) << i;
    EXPECT_NEAR(Pixel(packed, i, FONT_GLYPH_V1, 64), expected[i][3], 1e-9) << i;
  }

  // A third cell that would end exactly on the right edge (40 + 24 = 64)
  // opens a shelf below the first two.
  SourceFont("edge", {page, page, page}, {{18, 18}, {18, 18}, {22, 10}});
  Bake(Args("edge", "edged", 2, 0, 0, 64));
  EXPECT_NEAR(Pixel(Font("edged"), 2, FONT_GLYPH_U0, 64), 0, 1e-9);
  EXPECT_NEAR(Pixel(Font("edged"), 2, FONT_GLYPH_V0, 64), 20, 1e-9);
}

TEST_F(FontBakeTest, AFullPageLeavesNothingBehind) {
  const CValue page = Page();
  SourceFont("tall", {page, page, page}, {{18, 18}, {18, 18}, {18, 18}});
  SourceFont("wide", {page}, {{40, 4}});
  const CValue earlier = NewFont("taken", 1);
  const std::string full = Fatal("No space left on 40x40 texture page\nPlease increase the size of the texture page");
  // A second shelf at y 20 would end on the bottom edge (20 + 20 = 40), after
  // two cells went into one open buffer; a cell wider than the surface fits
  // nowhere.
  for (const auto& [source, buffers] : {std::pair<const char*, int>{"tall", 2}, {"wide", 0}}) {
    ClearCalls();
    EXPECT_EQ(BakeError(Args(source, "fresh", 2, 0, 0, 40)), full) << source;
    EXPECT_EQ(BakeError(Args(source, "taken", 2, 0, 0, 40)), full) << source;
    EXPECT_FALSE(Registered("fresh"));
    EXPECT_EQ(Font("taken").Obj(), earlier.Obj());
    int created = 0, deleted = 0;
    for (const std::string& call : Calls()) {
      created += call.rfind("vertex_create_buffer", 0) == 0;
      deleted += call.rfind("vertex_delete_buffer", 0) == 0;
      EXPECT_EQ(call.rfind("surface_create", 0), std::string::npos) << call;
    }
    EXPECT_EQ(created, buffers) << source;
    EXPECT_EQ(deleted, created) << source;
  }
}

TEST_F(FontBakeTest, OneSubmitPerTextureThenOneShaderPass) {
  const CValue first = Page();
  const CValue second = Page();
  SourceFont("two", {first, second, first}, {{6, 6}, {6, 6}, {6, 6}});
  CallBuiltin("gpu_set_tex_filter", {true});
  CallBuiltin("gpu_set_blendenable", {false});
  ClearCalls();
  Bake(Args("two", "baked", 2, 1, 1, 64));
  const std::vector<std::string> expected = {
      "vertex_create_buffer()",
      "vertex_create_buffer()",
      "surface_create(64, 64)",
      "surface_set_target(#)",
      "draw_clear_alpha(1.67772e+07, 0)",
      "gpu_set_blendenable(0)",
      "vertex_submit(#, 4, #)",
      "vertex_delete_buffer(#)",
      "vertex_submit(#, 4, #)",
      "vertex_delete_buffer(#)",
      "surface_create(64, 64)",
      "gpu_set_blendenable(1)",
      "surface_reset_target()",
      "surface_set_target(#)",
      "draw_clear_alpha(1.67772e+07, 0)",
      "gpu_set_tex_filter(0)",
      "gpu_set_blendenable(0)",
      "shader_set(0)",
      "shader_set_uniform_f(" + Handle(0, "u_vTexel") + ", 0.015625, 0.015625)",
      "draw_surface(#, 0, 0)",
      "shader_reset()",
      "gpu_set_tex_filter(1)",
      "gpu_set_blendenable(1)",
      "surface_reset_target()",
      "surface_free(#)",
      "sprite_create_from_surface(#, 0, 0, 64, 64, 0, 0, 0, 0)",
      "surface_free(#)",
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(CallBuiltin("shader_current", {}).Real(), -1.0);
  EXPECT_TRUE(CallBuiltin("gpu_get_tex_filter", {}).Bool());
  EXPECT_TRUE(CallBuiltin("gpu_get_blendenable", {}).Bool());
  EXPECT_EQ(CallBuiltin("surface_get_target", {}).Real(), -1.0);
}

TEST_F(FontBakeTest, TheNewFontsGlyphData) {
  const CValue page = Page();
  const CValue source = SourceFont("src", {page, page, 7}, {{6, 5}, {4, 3}, {2, 2}});
  for (const char* style : {"__style_regular", "__style_bold", "__style_italic", "__style_bold_italic"})
    fonts_fixture::SetMember(source, style, "src");
  Bake({"src", "new", 0, 2, 1, 2, 3, 4, 5, true, 64});
  const CValue baked = Font("new");
  ASSERT_TRUE(baked.Obj() != nullptr) << Log();
  EXPECT_NE(Member(baked, "__glyphs_map"), Member(source, "__glyphs_map"));
  for (int32_t code : {'A', 'B', 'C'}) EXPECT_EQ(Glyph(baked, code), Glyph(source, code));
  EXPECT_EQ(Member(baked, "__height").Real(), 12.0);
  for (const char* style : {"__style_regular", "__style_bold", "__style_italic", "__style_bold_italic"})
    EXPECT_TRUE(Member(baked, style).IsUndefined()) << style;

  const CValue sprite = Member(baked, "__source_sprite");
  const CValue texture = CallBuiltin("sprite_get_texture", {sprite, 0});
  const CValue uvs = CallBuiltin("sprite_get_uvs", {sprite, 0});
  const double sL = uvs[0].Real(), sT = uvs[1].Real(), sR = uvs[2].Real(), sB = uvs[3].Real();
  // Column 2's texture is a number: not packed, but changed like the
  // others, its copied coordinates taken as if they were pixels.
  const double cellLeft[3] = {0, 12, 0.25}, cellTop[3] = {0, 0, 0};
  const double cellRight[3] = {6 + 1 + 3, 12 + 4 + 1 + 3, 0.375}, cellBottom[3] = {5 + 2 + 4, 3 + 2 + 4, 0.5};
  const double widths[3] = {6, 4, 2}, heights[3] = {5, 3, 2};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_X_OFFSET).Real(), 0.0) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_Y_OFFSET).Real(), 0.0) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_WIDTH).Real(), widths[i] + 4) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_HEIGHT).Real(), heights[i] + 6) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_FONT_HEIGHT).Real(), 18.0) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_ADVANCE).Real(), widths[i] + 1 + 5) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_TEXTURE), texture) << i;
    EXPECT_TRUE(Cell(baked, i, FONT_GLYPH_BILINEAR).Bool()) << i;
    EXPECT_EQ(Cell(baked, i, FONT_GLYPH_UNICODE).Real(), 'A' + i) << i;
    EXPECT_NEAR(Cell(baked, i, FONT_GLYPH_U0).Real(), sL + cellLeft[i] / 64 * (sR - sL), 1e-12) << i;
    EXPECT_NEAR(Cell(baked, i, FONT_GLYPH_U1).Real(), sL + cellRight[i] / 64 * (sR - sL), 1e-12) << i;
    EXPECT_NEAR(Cell(baked, i, FONT_GLYPH_V0).Real(), sT + cellTop[i] / 64 * (sB - sT), 1e-12) << i;
    EXPECT_NEAR(Cell(baked, i, FONT_GLYPH_V1).Real(), sT + cellBottom[i] / 64 * (sB - sT), 1e-12) << i;
  }
  // The source is only read.
  EXPECT_EQ(Cell(source, 0, FONT_GLYPH_WIDTH).Real(), 6.0);
  EXPECT_EQ(Cell(source, 0, FONT_GLYPH_TEXTURE), page);
}

TEST_F(FontBakeTest, ABakeReplacesANameAndOwnsOnlyItsOwnSprite) {
  SourceFont("src", {Page()}, {{6, 5}});
  const CValue older = SourceFont("taken", {Page()}, {{4, 4}});
  const CValue olderGrid = Member(older, "__glyph_data_grid");
  Bake(Args("src", "taken", 2, 1, 0, 64));
  EXPECT_NE(Font("taken").Obj(), older.Obj());
  EXPECT_TRUE(CallBuiltin("ds_exists", {olderGrid, 5}).Bool());  // 5: a grid; replaced, not destroyed

  // A bake of a baked font takes no hold on the source's sprite: deleting
  // the source deletes it, and the second bake keeps its own.
  Bake(Args("taken", "again", 2, 1, 0, 64));
  const CValue first = Member(Font("taken"), "__source_sprite");
  const CValue second = Member(Font("again"), "__source_sprite");
  EXPECT_FALSE(first == second);
  Run(qxl_Script_quill_font_delete, {"taken"});
  EXPECT_FALSE(CallBuiltin("sprite_exists", {first}).Bool());
  EXPECT_TRUE(CallBuiltin("sprite_exists", {second}).Bool());
  Run(qxl_Script_quill_font_delete, {"again"});
  EXPECT_FALSE(CallBuiltin("sprite_exists", {second}).Bool());
}

// ---- outlines and shadows ----------------------------------------------------------------------

TEST_F(FontBakeTest, ColoursAreResolvedBeforeAnyShaderState) {
  SourceFont("src", {Page()}, {{6, 6}});
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_bake_outline_4dir, {"src", "new", "c_nowhere", false, 64}),
            Fatal("Colour \"c_nowhere\" not recognised"));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_bake_shadow, {"src", "new", 1, 1, "c_nowhere", 1, 0, false}),
            Fatal("Colour \"c_nowhere\" not recognised"));
  EXPECT_TRUE(Calls().empty()) << Calls().front();
  EXPECT_FALSE(Registered("new"));

  // A named colour loses the bits above 23; a number goes in as given, and
  // only its own bytes are read.
  const CValue colours = Run(qxl_Script___quill_config_colours);
  fonts_fixture::SetMember(colours, "c_test_overflow", CValue::Int64(0x7F336699LL));
  const std::string uniform = "shader_set_uniform_f(" + Handle(2, "u_vOutlineColor") + ", 0.6, 0.4, 0.2)";
  for (const CValue& colour : {CValue("c_test_overflow"), CValue::Int64(0x7F336699LL)}) {
    ClearCalls();
    Run(qxl_Script_quill_font_bake_outline_8dir, {"src", "new", colour, false, 64});
    ASSERT_GE(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0], "shader_set(2)");
    EXPECT_EQ(Calls()[1], uniform);
    EXPECT_EQ(Calls()[2], "shader_reset()");
  }
  EXPECT_EQ(ErrorOf(qxl_Script_quill_font_bake_outline, {"src", "new"}),
            Fatal("This function has been deprecated\nPlease use quill_font_bake_outline_4dir() or "
                  "quill_font_bake_outline_8dir()"));
}

TEST_F(FontBakeTest, OutlinesPadByTheirWidth) {
  SourceFont("src", {Page()}, {{6, 5}});
  struct Case {
    ScriptFunction call;
    const char* name;
    int32_t shader;
    double p;
  } cases[] = {
      {qxl_Script_quill_font_bake_outline_4dir, "o4", 0, 1},
      {qxl_Script_quill_font_bake_outline_8dir, "o8", 2, 1},
      {qxl_Script_quill_font_bake_outline_8dir_2px, "o8x2", 1, 2},
  };
  for (const Case& c : cases) {
    ClearCalls();
    Run(c.call, {"src", c.name, 0xFF, false});
    const CValue font = Font(c.name);
    ASSERT_TRUE(font.Obj() != nullptr) << c.name << Log();
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_X_OFFSET).Real(), 1 - c.p) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_Y_OFFSET).Real(), 2 - c.p) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_WIDTH).Real(), 6 + 2 * c.p) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_HEIGHT).Real(), 5 + 2 * c.p) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_FONT_HEIGHT).Real(), 12 + 2 * c.p) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_ADVANCE).Real(), 7 + c.p) << c.name;
    EXPECT_EQ(Calls()[0], "shader_set(" + std::to_string(c.shader) + ")");
    EXPECT_EQ(Calls()[1], "shader_set_uniform_f(" + Handle(c.shader, "u_vOutlineColor") + ", 1, 0, 0)");
    // Without a fifth argument the surfaces are 2048 pixels square.
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "surface_create(2048, 2048)"), Calls().end()) << c.name;
  }
}

TEST_F(FontBakeTest, AShadowPadsTowardsItsOffset) {
  SourceFont("src", {Page()}, {{6, 5}});
  struct Case {
    const char* name;
    double dx, dy, left, top;
  } cases[] = {{"down_right", 3, 2, 0, 0}, {"up_left", -3, -2, 3, 2}, {"none", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    ClearCalls();
    Run(qxl_Script_quill_font_bake_shadow, {"src", c.name, c.dx, c.dy, 0x0000FF, 0.5, 4, false});
    const CValue font = Font(c.name);
    ASSERT_TRUE(font.Obj() != nullptr) << c.name << Log();
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_X_OFFSET).Real(), 1 - c.left) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_Y_OFFSET).Real(), 2 - c.top) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_WIDTH).Real(), 6 + std::abs(c.dx)) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_HEIGHT).Real(), 5 + std::abs(c.dy)) << c.name;
    EXPECT_EQ(Cell(font, 0, FONT_GLYPH_ADVANCE).Real(), 7 + 4) << c.name;
    char delta[64];
    std::snprintf(delta, sizeof delta, "shader_set_uniform_f(%s, %g, %g)", Handle(3, "u_vShadowDelta").c_str(), c.dx,
                  c.dy);
    const std::vector<std::string> head(Calls().begin(), Calls().begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"shader_set(3)", delta,
                                              "shader_set_uniform_f(" + Handle(3, "u_vShadowColor") + ", 1, 0, 0, 0.5)",
                                              "shader_reset()"}));
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "surface_create(2048, 2048)"), Calls().end()) << c.name;
  }
}

}  // namespace

}  // namespace font_bake_test
