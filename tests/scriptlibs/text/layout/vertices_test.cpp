// Vertex-buffer writing read back from the pages' buffers: the six corners
// of a quad and what each vertex carries, colours, effects and cycles,
// what makes no quad, in-line sprites (the sprite built-ins answer from a
// small table of fake sprites), regions, events, the curve parameter, the
// standard-font mark and the buffer requests per texture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/VertexBuffer.h"
#include "tests/scriptlibs/text/layout/layout_fixture.h"

namespace vertices_test {

// Sprites by index: frames and name; all are 16 x 16. Sprite 3 lies
// trimmed on its page: 2 pixels off the left, 4 off the top, half kept.
struct FakeSprite {
  const char* name;
  int32_t frames;
};
const FakeSprite kSprites[] = {{"spr_three", 3}, {"spr_x", 70}, {"spr_sixty_four", 64}, {"spr_trim", 1}};

bool NameIs(const RValue& v, const char* name) {
  return RValue_StringText(&v) != nullptr && std::strcmp(RValue_StringText(&v), name) == 0;
}
int32_t SpriteNamed(const RValue& v) {
  for (int32_t i = 0; i < 4; ++i)
    if (NameIs(v, kSprites[i].name)) return i;
  return -1;
}
void AssetType(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetReal(r, SpriteNamed(a[0]) >= 0 ? 1 : -1);
}
void AssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { RValue_SetReal(r, SpriteNamed(a[0])); }
void Sixteen(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 16); }
void One(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 1); }
void Frames(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetReal(r, kSprites[RValue_GetInt32(&a[0])].frames);
}
void Name(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const CValue name(kSprites[RValue_GetInt32(&a[0])].name);
  RValue_CopyConstruct(r, &name.v);
}
// Every frame's texture is 500 + the frame asked for.
void Texture(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { RValue_SetReal(r, 500 + RValue_GetReal(&a[1])); }
void UVs(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const bool trimmed = RValue_GetInt32(&a[0]) == 3;
  CValue uvs = CallBuiltin("array_create", {CValue(8), CValue(0)});
  const double plain[8] = {0.1, 0.2, 0.3, 0.4, 0, 0, 1, 1};
  const double trim[8] = {0.1, 0.2, 0.3, 0.4, 2, 4, 0.5, 0.5};
  for (int32_t i = 0; i < 8; ++i) uvs[i] = trimmed ? trim[i] : plain[i];
  RValue_CopyConstruct(r, &uvs.v);
}

// Counts the pages' buffer requests, then asks the page's own method.
int32_t g_requests = 0;
QXL_SCRIPT(vertices_test_request) {
  ++g_requests;
  std::vector<RValue*> args;
  for (int32_t i = 0; i < f.argc; ++i) args.push_back(const_cast<RValue*>(&f.Arg(i).v));
  CValue result;
  qxl_Script___quill_class_page___get_vertex_buffer(Script_Instance(f.self), nullptr, &result.v, int32_t(args.size()),
                                                    args.data());
  f.Return(result);
}

struct Vertex {
  float x, y, z, nx, ny, nz;
  uint8_t rgba[4];
  float u, v, ex, ey;
};
static_assert(sizeof(Vertex) == 44, "the text vertex layout");

namespace {

class VerticesTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    Swap("asset_get_type", &AssetType);
    Swap("asset_get_index", &AssetIndex);
    Swap("sprite_get_width", &Sixteen);
    Swap("sprite_get_height", &Sixteen);
    Swap("sprite_get_speed_type", &One);
    Swap("sprite_get_speed", &One);
    Swap("sprite_get_number", &Frames);
    Swap("sprite_get_name", &Name);
    Swap("sprite_get_texture", &Texture);
    Swap("sprite_get_uvs", &UVs);
    g_requests = 0;
    Run(qxl_Script___quill_typewrite_events_map_initialize);  // [pause] and [delay] are events
  }
  void TearDown() override {
    // The buffers of the build go with the model.
    if (PageCount() > 0) Run(qxl_Script___quill_class_model___reset);
    LayoutTest::TearDown();
  }

  // Steps 1 to 8 of a build, so that a test can change the grids or the
  // pages before step 9 runs alone.
  void LayoutUpTo8(const char* text) const {
    Set("__text", text);
    text_fixture::PrepareState(model_, element_);
    for (const char* flag : {"__pad_bbox_l", "__pad_bbox_t", "__pad_bbox_r", "__pad_bbox_b"})
      text_fixture::SetMember(model_, flag, false);
    for (ScriptFunction step :
         {&qxl_Script___quill_gen_1_model_limits_and_bezier_curves, &qxl_Script___quill_gen_2_parser,
          &qxl_Script___quill_gen_3_devanagari, &qxl_Script___quill_gen_4_build_words,
          &qxl_Script___quill_gen_5_finalize_bidi, &qxl_Script___quill_gen_6_build_lines,
          &qxl_Script___quill_gen_7_build_pages, &qxl_Script___quill_gen_8_position_glyphs})
      Run(step);
  }

  // Record r of page p: its texture and its vertices.
  CValue RecordOf(int32_t p, int32_t r) const { return text_fixture::MemberOf(Page(p), "__vertex_buffer_array")[r]; }
  int32_t Records(int32_t p) const {
    return CallBuiltin("array_length", {text_fixture::MemberOf(Page(p), "__vertex_buffer_array")}).Int();
  }
  std::vector<Vertex> Vertices(int32_t p, int32_t r) const {
    const VertexBuffer* b = VertexBuffer_Get(int32_t(CValue(RecordOf(p, r)[0]).Int64Value()));
    std::vector<Vertex> out;
    if (b == nullptr) {
      ADD_FAILURE() << "no buffer";
      return out;
    }
    out.resize(size_t(b->vertexCount));
    std::memcpy(out.data(), b->data.data(), out.size() * sizeof(Vertex));
    return out;
  }
  // All of page 0's vertices, buffer after buffer.
  std::vector<Vertex> AllVertices() const {
    std::vector<Vertex> all;
    for (int32_t r = 0; r < Records(0); ++r)
      for (const Vertex& v : Vertices(0, r)) all.push_back(v);
    return all;
  }
  static uint32_t Colour(const Vertex& v) {
    return uint32_t(v.rgba[0]) | uint32_t(v.rgba[1]) << 8 | uint32_t(v.rgba[2]) << 16 | uint32_t(v.rgba[3]) << 24;
  }
  CValue Regions(int32_t p) const { return text_fixture::MemberOf(Page(p), "__region_array"); }
  static int32_t Length(const CValue& array) { return CallBuiltin("array_length", {array}).Int(); }
};

TEST_F(VerticesTest, AQuadsSixCornersAndWhatEachVertexCarries) {
  Layout("A\n[wave]B");
  ASSERT_EQ(Records(0), 1);
  EXPECT_EQ(CValue(RecordOf(0, 0)[1]).Real(), 100) << "font F's texture";
  const std::vector<Vertex> v = Vertices(0, 0);
  ASSERT_EQ(v.size(), 12u);
  // Row 2 is B (row 1 the line break); both quads from the glyph grid.
  for (int32_t q = 0; q < 2; ++q) {
    const int32_t row = q == 0 ? 0 : 2;
    const float l = float(Glyph(row, GLYPH_X).Real()), t = float(Glyph(row, GLYPH_Y).Real());
    const float r = l + 6, b = t + 10;
    const struct {
      float x, y, u, v, nx, ey;
    } corners[6] = {{l, t, 0.25f, 0.125f, 3, 5},  {r, b, 0.5f, 0.375f, -3, -5}, {l, b, 0.25f, 0.375f, 3, -5},
                    {r, b, 0.5f, 0.375f, -3, -5}, {l, t, 0.25f, 0.125f, 3, 5},  {r, t, 0.5f, 0.125f, -3, 5}};
    for (int32_t k = 0; k < 6; ++k) {
      const Vertex& x = v[size_t(6 * q + k)];
      SCOPED_TRACE("quad " + std::to_string(q) + " corner " + std::to_string(k));
      EXPECT_EQ(x.x, corners[k].x);
      EXPECT_EQ(x.y, corners[k].y);
      EXPECT_EQ(x.u, corners[k].u);
      EXPECT_EQ(x.v, corners[k].v);
      EXPECT_EQ(x.nx, corners[k].nx) << "half width, + at the left corners";
      EXPECT_EQ(x.ey, corners[k].ey) << "half height, + at the top corners";
      EXPECT_EQ(x.z, float(Glyph(row, GLYPH_ANIMATION_INDEX).Real())) << "the packed index";
      EXPECT_EQ(x.ny, 0) << "no sprite word for text";
      EXPECT_EQ(x.nz, q == 0 ? 0 : 2) << "the wave's effect bit";
      EXPECT_EQ(x.ex, 1) << "the glyph scale";
      EXPECT_EQ(Colour(x), 0xFFFFFFFFu) << "opaque white: red, green, blue, alpha bytes";
    }
  }
  EXPECT_EQ(v[6].z, 2001) << "B: third character (the break counts), second line";
}

TEST_F(VerticesTest, ColoursCyclesAndWhatMakesNoQuad) {
  // Red from a control standing before a space; a cycle writes its own
  // value until it ends; spaces, a tab, a no-break and a zero-width space
  // make no quad.
  Layout("A[c_red] B\tC[nbsp]D[zwsp][cycle,10,20,30,40]E[/cycle]F");
  const std::vector<Vertex> v = AllVertices();
  ASSERT_EQ(v.size(), 6u * 6) << "A to F, nothing else";
  std::vector<uint32_t> colours;
  for (size_t q = 0; q < 6; ++q) colours.push_back(Colour(v[6 * q]));
  const uint32_t red = 0xFF0000FF;
  EXPECT_EQ(colours[0], 0xFFFFFFFFu);
  EXPECT_EQ(colours[1], red) << "the control before the space applied";
  EXPECT_EQ(colours[2], red);
  EXPECT_EQ(colours[3], red);
  EXPECT_NE(colours[4], red) << "the cycle's value";
  EXPECT_EQ(colours[5], red) << "after the cycle, the state colour";
  EXPECT_NE(v[24].nz, 0) << "the cycle's effect bit";
}

TEST_F(VerticesTest, InlineSprites) {
  const struct {
    const char* text;
    size_t quads;
    double word, flags;
    const char* trace;
  } cases[] = {
      {"[wave][spr_three,1,0]", 1, 64 * 3 + 1, 2, nullptr},
      {"[spr_three]", 3, 4096 * 1024 + 64 * 3, 1, nullptr},
      {"[spr_x]", 64, 4096 * 1024 + 64 * 64, 1, "In-line sprites cannot have more than 64 frames (spr_x)"},
      {"[spr_sixty_four]", 64, 4096 * 1024 + 64 * 64, 1, nullptr},
      {"[spr_three,0,4]", 3, 16777216 + 64 * 3, 1, nullptr},
      {"[spr_three,0,5]", 3, 16777216 + 64 * 3, 1, "Image speed cannot be more than 4.0 (5)"},
      {"[spr_three,2,-1]", 1, 64 * 3 + 2, 0, "Image speed cannot be less than 0.0 (-1)"},
      {"[spr_three,66,0]", 1, 64 * 3 + 0, 0, nullptr},
      {"[spr_three,4,0]", 1, 64 * 3 + 1, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    log_.Clear();
    Layout((std::string(c.text) + "A").c_str());
    const std::vector<Vertex> v = AllVertices();
    ASSERT_EQ(v.size(), 6 * (c.quads + 1));
    for (size_t q = 0; q < c.quads; ++q) {
      EXPECT_EQ(v[6 * q].ny, float(c.word + double(q))) << "quad " << q;
      EXPECT_EQ(v[6 * q].nz, float(c.flags)) << "quad " << q;
      EXPECT_EQ(v[6 * q].x, v[0].x) << "one box";
    }
    EXPECT_EQ(v.back().ny, 0) << "the sprite word is back at 0";
    EXPECT_EQ(v.back().nz, float(c.flags == 2 ? 2 : 0)) << "the animated bit cleared after";
    if (c.trace != nullptr) {
      EXPECT_NE(Log().find(c.trace), std::string::npos) << Log();
    } else {
      EXPECT_EQ(Log().find("In-line sprites"), std::string::npos) << Log();
      EXPECT_EQ(Log().find("Image speed"), std::string::npos) << Log();
    }
    Run(qxl_Script___quill_class_model___reset);
  }
  // A trimmed frame: placed where it lies in the untrimmed frame, only the
  // kept part covered.
  Layout("[spr_trim]");
  const std::vector<Vertex> v = AllVertices();
  ASSERT_EQ(v.size(), 6u);
  const double x = Glyph(0, GLYPH_X).Real(), y = Glyph(0, GLYPH_Y).Real();
  EXPECT_EQ(v[0].x, float(std::floor(x + 2))) << "left";
  EXPECT_EQ(v[0].y, float(std::floor(y + 4))) << "top";
  EXPECT_EQ(v[5].x - v[0].x, 8) << "half of 16 kept";
  EXPECT_EQ(v[1].y - v[0].y, 8);
  EXPECT_EQ(v[0].nx, 4);
  EXPECT_EQ(v[0].u, 0.1f);
  EXPECT_EQ(v[1].v, 0.4f);
}

TEST_F(VerticesTest, RegionsGetOneBoxPerLinePerPage) {
  // Three lines of one page: one record, three boxes.
  Layout("x[region,r]ab\ncd\nef[/region]g");
  ASSERT_EQ(Length(Regions(0)), 1);
  CValue region = Regions(0)[0];
  EXPECT_STREQ(text_fixture::MemberOf(region, "__name").Text(), "r");
  const CValue boxes = text_fixture::MemberOf(region, "__bbox_array");
  ASSERT_EQ(Length(boxes), 3);
  // Rows: x a b \n c d \n e f g; the first line's box holds its break.
  EXPECT_EQ(text_fixture::MemberOf(boxes[0], "__x1").Real(), Glyph(1, GLYPH_X).Real());
  EXPECT_EQ(text_fixture::MemberOf(boxes[0], "__y1").Real(),
            std::min(Glyph(1, GLYPH_Y).Real(), Glyph(3, GLYPH_Y).Real()));
  EXPECT_EQ(text_fixture::MemberOf(boxes[1], "__x1").Real(), Glyph(4, GLYPH_X).Real()) << "c starts line 2's box";
  EXPECT_EQ(text_fixture::MemberOf(boxes[2], "__x2").Real(), Glyph(8, GLYPH_X).Real() + 6) << "f's right edge";
  EXPECT_EQ(text_fixture::MemberOf(region, "__start_glyph").Real(), 1);
  EXPECT_EQ(text_fixture::MemberOf(region, "__end_glyph").Real(), 8);
  Run(qxl_Script___quill_class_model___reset);

  // Across a page break: one record on each page, each with its own lines.
  Layout("[region,r]ab\ncd[/page]ef\ngh[/region]");
  ASSERT_EQ(PageCount(), 2);
  for (int32_t p = 0; p < 2; ++p) {
    ASSERT_EQ(Length(Regions(p)), 1) << "page " << p;
    region = Regions(p)[0];
    EXPECT_EQ(Length(text_fixture::MemberOf(region, "__bbox_array")), 2) << "page " << p;
    EXPECT_EQ(text_fixture::MemberOf(region, "__start_glyph").Real(), 0) << "page " << p;
  }
  Run(qxl_Script___quill_class_model___reset);

  // Closed at once, and a closing tag with none open: no record.
  Layout("a[region,r][/region]b[/region]c");
  EXPECT_EQ(Length(Regions(0)), 0);
}

TEST_F(VerticesTest, EventsAreStampedAndFiledByCharacterAndLine) {
  // c is row 2; its packed index is set as a page's later line would have it.
  const struct { double packed, position, line; } cases[] = {{5002, 5, 3}, {2, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packed);
    LayoutUpTo8("ab[pause][delay,1]c");
    SetCell("__glyph_grid", 2, GLYPH_ANIMATION_INDEX, c.packed);
    Run(qxl_Script___quill_gen_9_write_vbuffs);
    const CValue byChar = text_fixture::MemberOf(Page(0), "__char_events");
    const CValue byLine = text_fixture::MemberOf(Page(0), "__line_events");
    const CValue chars = CallBuiltin("variable_struct_get", {byChar, CValue(c.position)});
    const CValue lines = CallBuiltin("variable_struct_get", {byLine, CValue(c.line)});
    ASSERT_EQ(Length(chars), 2) << "both events at the character";
    ASSERT_EQ(Length(lines), 2);
    EXPECT_STREQ(text_fixture::MemberOf(chars[0], "name").Text(), "pause") << "text order";
    EXPECT_STREQ(text_fixture::MemberOf(chars[1], "name").Text(), "delay");
    EXPECT_EQ(chars[0].Obj(), lines[0].Obj()) << "one struct in both maps";
    EXPECT_EQ(text_fixture::MemberOf(chars[0], "position").Real(), c.position);
    EXPECT_EQ(text_fixture::MemberOf(chars[0], "character_index").Real(), c.position);
    EXPECT_EQ(text_fixture::MemberOf(chars[0], "line_index").Real(), c.line);
    Run(qxl_Script___quill_class_model___reset);
  }
}

TEST_F(VerticesTest, OnACurveEachQuadCarriesItsParameter) {
  // A straight curve 190 long: the parameter is the centre x / 190.
  CValue curve = CallBuiltin("array_create", {CValue(6), CValue(0)});
  const double points[6] = {190.0 / 3, 0, 380.0 / 3, 0, 190, 0};
  for (int32_t i = 0; i < 6; ++i) curve[i] = points[i];
  Set("__bezier_array", curve);
  LayoutUpTo8("AB\nCD");
  // B lies past the curve's end; C starts a new line, D lies lower than C.
  SetCell("__glyph_grid", 0, GLYPH_X, 16);
  SetCell("__glyph_grid", 1, GLYPH_X, 500);
  SetCell("__glyph_grid", 3, GLYPH_X, 35);
  SetCell("__glyph_grid", 4, GLYPH_X, 54);
  SetCell("__glyph_grid", 4, GLYPH_Y, Glyph(3, GLYPH_Y).Real() + 3);
  Run(qxl_Script___quill_gen_9_write_vbuffs);
  const std::vector<Vertex> v = AllVertices();
  ASSERT_EQ(v.size(), 24u);
  const float expected[4] = {19.0f / 190, 1, 38.0f / 190, 57.0f / 190};
  for (int32_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    EXPECT_NEAR(v[size_t(6 * q)].x, expected[q], 1e-5);
    EXPECT_EQ(v[size_t(6 * q + 1)].x, v[size_t(6 * q)].x) << "the quad collapses to its parameter";
    EXPECT_EQ(v[size_t(6 * q)].y, v[size_t(6 * q + 1)].y) << "and to its centre's height";
    EXPECT_EQ(v[size_t(6 * q)].nx, 3) << "the shader rebuilds the corners";
  }
}

TEST_F(VerticesTest, BuffersAreAskedForOnATextureChangeAndTheStandardMarkSetWhenNone) {
  LayoutUpTo8("a[F-Bold]b[/font]c");
  text_fixture::SetMember(Page(0), "__get_vertex_buffer", CValue::Method(&qxl_Script_vertices_test_request, nullptr));
  Run(qxl_Script___quill_gen_9_write_vbuffs);
  EXPECT_EQ(g_requests, 3) << "textures 100, 101, 100";
  ASSERT_EQ(Records(0), 2);
  EXPECT_EQ(Vertices(0, 0).size(), 12u) << "a and c in the first buffer";
  EXPECT_EQ(Vertices(0, 1).size(), 6u);
  Run(qxl_Script___quill_class_model___reset);

  text_fixture::SetMember(model_, "__uses_standard_font", false);
  Layout("  \t ");
  EXPECT_EQ(Records(0), 0);
  EXPECT_TRUE(Model("__uses_standard_font").Bool());
  EXPECT_FALSE(Model("__uses_msdf_font").Bool());
}

}  // namespace

}  // namespace vertices_test
