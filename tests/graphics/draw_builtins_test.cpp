// The drawing built-ins called by name: colours, shapes and clears on the
// recording device, the draw state, pixel values by format, and the sprite,
// surface and text forms over a recording fake of the sprite and text
// drawers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Instance.h"
#include "tests/graphics/gpu_state_fixture.h"

namespace draw_builtins_test {

namespace {

// The sprite and text drawers: each call is logged as one line.
struct DrawLog {
  static inline std::vector<std::string> lines;
  static inline int32_t kind = 0;
  static inline float pendingOffset = 0;
  static inline CInstance* drawingDuringCall = nullptr;
  static void Add(const std::string& line) { lines.push_back(line); }
};

std::string Num(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", d);
  return text;
}

class DrawBuiltinsTest : public GpuStateFixture {
 protected:
  void SetUp() override {
    GpuStateFixture::SetUp();
    m_hooks = DrawBuiltin_Hooks;
    DrawLog::lines.clear();
    DrawLog::kind = 0;
    DrawLog::pendingOffset = 0;
    DrawBuiltinHooks h{};
    h.spriteExists = [](int32_t sprite) { return sprite >= 0 && sprite < 5; };
    h.spriteKind = [](int32_t) { return DrawLog::kind; };
    h.spriteDrawSimple = [](int32_t s, float f, float x, float y) {
      DrawLog::Add("simple " + Num(s) + " " + Num(f) + " " + Num(x) + " " + Num(y));
    };
    h.spriteDraw = [](int32_t s, float f, float, float, float, float, float, uint32_t colour, float) {
      DrawLog::drawingDuringCall = GR_DrawingInstance;
      DrawLog::Add("draw " + Num(s) + " " + Num(f) + " " + Num(colour));
    };
    h.spriteDrawPart = [](int32_t s, float, float, float, float, float, float, float, float, float, uint32_t c, float) {
      DrawLog::Add("part " + Num(s) + " " + Num(c));
    };
    h.spriteDrawStretched = [](int32_t s, float, float, float, float, float, uint32_t, float) {
      DrawLog::Add("stretched " + Num(s));
    };
    h.spriteDrawPos = [](int32_t s, float, const float*, float) { DrawLog::Add("pos " + Num(s)); };
    h.takePendingFrameOffset = [](CInstance*) {
      const float offset = DrawLog::pendingOffset;
      DrawLog::pendingOffset = 0;
      return offset;
    };
    h.textDraw = [](float, float, const char* text, int32_t sep, int32_t w) {
      DrawLog::Add(std::string("text ") + text + " " + Num(sep) + " " + Num(w));
    };
    h.textWidth = [](const char* text, int32_t sep, int32_t w) {
      DrawLog::Add(std::string("width ") + text + " " + Num(sep) + " " + Num(w));
      return 7;
    };
    h.fontCurrent = [] { return -1; };
    DrawBuiltin_Hooks = h;
  }
  void TearDown() override {
    DrawBuiltin_Hooks = m_hooks;
    GpuStateFixture::TearDown();
  }

  struct Shape {
    GpuTopology topology;
    uint32_t count;
    bool operator==(const Shape&) const = default;
  };
  std::vector<Shape> Drawn() {
    VertexBuilder_Flush();
    std::vector<Shape> out;
    for (const GpuDrawRecord& d : Draws()) out.push_back({d.topology, d.vertexCount});
    Recorder()->ClearRecording();
    return out;
  }

 private:
  DrawBuiltinHooks m_hooks{};
};

NativeFunction FunctionOf(const char* name) {
  const char* n = nullptr;
  NativeFunction f = nullptr;
  int32_t count = 0;
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf(name), &n, &f, &count);
  return f;
}

TEST(DrawColourTest, ColourWordsAndHsv) {
  struct Case {
    const char* name;
    std::initializer_list<CValue> args;
    double want;
  } cases[] = {
      {"make_colour_hsv", {0, 0, 255}, 0xFFFFFF},
      {"colour_get_hue", {0x00FF00}, 85},
      {"colour_get_hue", {0x808080}, 0},
      {"colour_get_saturation", {0x808080}, 0},
      {"colour_get_value", {0x0000FF}, 255},
      {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
      {"make_colour_rgb", {300, 0, 0}, 300},
      {"colour_get_green", {0x123456}, 0x34},
      // hue 255 is 360 degrees, which is 0: red.
      {"make_colour_hsv", {255, 255, 255}, 0x0000FF},
  };
  for (const Case& c : cases) {
    const CValue got = CallBuiltin(c.name, c.args);
    EXPECT_EQ(RValue_AsReal(&got.v), c.want) << c.name;
  }
  // One hue in the middle of each sextant: (r, g, b) with the half channel rounded up.
  const uint32_t sextants[6][3] = {{255, 128, 0}, {128, 255, 0}, {0, 255, 128},
                                   {0, 128, 255}, {128, 0, 255}, {255, 0, 128}};
  for (int i = 0; i < 6; ++i) {
    const float hue = float(30 + 60 * i) * 255.0f / 360.0f;
    const uint32_t* want = sextants[i];
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(hue, 255, 255)), want[2] << 16 | want[1] << 8 | want[0]) << i;
  }
  EXPECT_EQ(make_colour_rgb_direct(300, 0, 0), 0x12C);  // the excess carries into green
  EXPECT_EQ(colour_get_blue_direct(0x123456), 0x12);
  const char* pairs[][2] = {{"window_minimize", "window_minimise"},
                            {"draw_set_color", "draw_set_colour"},
                            {"merge_color", "merge_colour"},
                            {"draw_text_ext_transformed_color", "draw_text_ext_transformed_colour"},
                            {"draw_vertex_texture_color", "draw_vertex_texture_colour"},
                            {"window_get_color", "window_get_colour"}};
  for (auto& p : pairs) {
    EXPECT_NE(FunctionOf(p[0]), nullptr) << p[0];
    EXPECT_EQ(FunctionOf(p[0]), FunctionOf(p[1])) << p[0];
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(p[0]))) << p[0];
  }
}

TEST_F(DrawBuiltinsTest, OutlineFlagsClearsAndState) {
  // draw_triangle's outline is a number above 0; draw_circle's a boolean above 0.5.
  CallBuiltin("draw_triangle", {0, 0, 5, 0, 0, 5, 0.3});
  EXPECT_EQ(Drawn(), (std::vector<Shape>{{kGpuTopologyLineStrip, 4}}));
  CallBuiltin("draw_circle", {10, 10, 5, 0.3});
  const std::vector<Shape> circle = Drawn();
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_EQ(circle[0].topology, kGpuTopologyTriangleList);
  CallBuiltin("draw_roundrect_ext", {0, 0, 40, 20, 8, 8, 0.3});
  ASSERT_EQ(Drawn().size(), 1u);

  // Depth only clears no colour target; colour with alpha does.
  GR_SetViewport(0, 0, 640, 480);
  auto colourClears = [&] {
    int n = 0;
    for (const GpuCommand& command : Recorder()->Commands()) n += command.kind == GpuCommandKind::ClearTarget;
    Recorder()->ClearRecording();
    return n;
  };
  Recorder()->ClearRecording();
  CallBuiltin("draw_clear_ext", {CValue(), CValue(), 1});
  EXPECT_EQ(colourClears(), 0);
  CallBuiltin("draw_clear_ext", {0xFF, 0.5, CValue(), 3});
  EXPECT_EQ(colourClears(), 1);
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_clear_ext", {0xFF}); }),
            "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("draw_clear_ext", {CValue(), 0.5});
            }),
            "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_clear_depth", {}); }),
            "draw_clear_depth() - should be passed a single parameter");
  // The texture goes through the engine's texture-value decoder, which refuses it.
  VertexBuilder_Hooks.decodePrimitiveTexture = [](int64_t, GR_PrimitiveTexture*) { return false; };
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_primitive_begin_texture", {4, 12345}); }), "Illegal texture supplied.");
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_path", {3, 0, 0, true}); }), "Trying to drawn non-existing path.");

  CallBuiltin("draw_set_alpha", {0.5});
  CallBuiltin("draw_set_colour", {0x123456});
  EXPECT_EQ(Call("draw_get_colour"), double(0x123456));  // never the alpha byte
  EXPECT_EQ(GR_DrawColour >> 24, 127u);
  const CValue font = CallBuiltin("draw_get_font", {});
  EXPECT_EQ(font.Kind(), uint32_t(VALUE_REF));
  EXPECT_EQ(uint32_t(RValue_RefIndex(&font.v)), 0xFFFFFFFFu);
  CallBuiltin("draw_set_svg_aa_level", {3});
  EXPECT_EQ(Call("draw_get_svg_aa_level"), 1.0);
  GR_SvgAntialiasLevel = 0;
  CallBuiltin("draw_set_alpha", {1});
}

TEST_F(DrawBuiltinsTest, PixelValuesByFormat) {
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    std::vector<double> want;  // one value: a number; four: an array
  } cases[] = {
      {6, {0x11, 0x22, 0x33, 0x44}, {double(0x44332211u)}},
      {9, {0x00, 0x3C}, {1, 0, 0, 0}},               // half 1.0
      {10, {0x00, 0x00, 0x00, 0x40}, {2, 0, 0, 0}},  // float 2.0
      {11, {0x21, 0xF3}, {double(0xFF112233u)}},     // nibbles 0x3, 0xF ... scaled by 255 / 15
      {12, {0x7F}, {127}},
      {13, {0x34, 0x12}, {double(0x1234)}},
      {14, {0x00, 0x3C, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3C}, {1, 2, 0, 1}},
      {15, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    CValue v;
    ASSERT_TRUE(Surface_PixelToValue(&v.v, c.bytes.data(), c.format)) << c.format;
    if (c.want.size() == 1) {
      EXPECT_EQ(RValue_AsReal(&v.v), c.want[0]) << c.format;
    } else {
      EXPECT_EQ(GpuArrayValues(v), c.want) << c.format;
    }
  }
  CValue bad;
  const uint8_t zero[16] = {};
  EXPECT_FALSE(Surface_PixelToValue(&bad.v, zero, 7));
  EXPECT_EQ(RValue_AsReal(&bad.v), 0.0);
}

struct ReadFake {
  static inline GpuFormat format = kGpuFormatR8G8B8A8Unorm;
  static inline std::vector<uint8_t> pixel;
};

TEST_F(DrawBuiltinsTest, GetPixelDropsAlpha) {
  GR_Hooks.pixelToValue = GR_PixelToValue;
  GR_Hooks.readCurrentTarget = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, GpuFormat,
                                  std::vector<uint8_t>* pixels, GpuFormat* delivered) {
    *pixels = ReadFake::pixel;
    *delivered = ReadFake::format;
    return true;
  };
  ReadFake::format = kGpuFormatR8G8B8A8Unorm;
  ReadFake::pixel = {0x11, 0x22, 0x33, 0x80};
  EXPECT_EQ(Call("draw_getpixel", {1, 1}), double(0x332211));
  EXPECT_EQ(Call("draw_getpixel_ext", {1, 1}), double(0x80332211u));
  ReadFake::format = kGpuFormatR16G16B16A16Float;
  ReadFake::pixel = {0x00, 0x3C, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3C};
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_getpixel", {1, 1})), (std::vector<double>{1, 2, 0}));
  ReadFake::format = kGpuFormatR32Float;
  ReadFake::pixel = {0, 0, 0x40, 0x40};
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_getpixel", {1, 1})), (std::vector<double>{3, 0, 0}));
}

TEST_F(DrawBuiltinsTest, SpriteFramesDrawingInstanceAndMessages) {
  auto* instance = new CInstance(3.0f, 4.0f, 100001, -1, false);
  instance->m_spriteIndex = 2;
  instance->m_imageIndex = 5;
  instance->m_imageBlend = 0x00FF00;
  // Frame -1 from an instance is its image index; from a struct it is passed on.
  std::vector<CValue> args{1, -1, 0, 0};
  CValue result;
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf("draw_sprite"), &result.v, instance, instance, 4,
                         reinterpret_cast<RValue*>(args.data()));
  CValue structSelf = CValue::NewStruct();
  args = {1, -1, 0, 0};
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf("draw_sprite"), &result.v,
                         reinterpret_cast<CInstance*>(structSelf.Obj()), nullptr, 4,
                         reinterpret_cast<RValue*>(args.data()));
  EXPECT_EQ(DrawLog::lines, (std::vector<std::string>{"simple 1 5 0 0", "simple 1 -1 0 0"}));

  // draw_self adds the pending offset once and names self only during the call.
  DrawLog::lines.clear();
  DrawLog::pendingOffset = 2;
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf("draw_self"), &result.v, instance, instance, 0, nullptr);
  EXPECT_EQ(DrawLog::lines, (std::vector<std::string>{"draw 2 7 65280"}));
  EXPECT_EQ(DrawLog::drawingDuringCall, instance);
  EXPECT_EQ(GR_DrawingInstance, nullptr);
  EXPECT_EQ(DrawLog::pendingOffset, 0.0f);
  // draw_sprite_ext names self only for self's own sprite.
  std::vector<CValue> ext{3, 0, 0, 0, 1, 1, 0, 0xFF, 1};
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf("draw_sprite_ext"), &result.v, instance, instance, 9,
                         reinterpret_cast<RValue*>(ext.data()));
  EXPECT_EQ(DrawLog::drawingDuringCall, nullptr);

  struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {"draw_sprite", 0, {9, 0, 0, 0}, "Unable to render sprite 9\n"},
      {"draw_sprite_stretched", 0, {9, 0, 0, 0, 1, 1}, "Unable to render sprite 9\n"},
      {"draw_sprite_pos", 0, {9, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite."},
      {"draw_sprite_part", 1, {1, 0, 0, 0, 1, 1, 0, 0}, "draw_sprite_part: not supported for vector sprites"},
      {"draw_sprite_part_ext",
       3,
       {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1},
       "draw_sprite_part_ext: not supported for vector sprites"},
      {"draw_sprite_general",
       2,
       {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
       "draw_sprite_general: not supported for skeleton based sprites"},
      {"draw_sprite_pos",
       2,
       {1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1},
       "draw_sprite_pos: not supported for skeleton based sprites"},
      {"draw_sprite_stretched_ext",
       2,
       {1, 0, 0, 0, 1, 1, 0, 1},
       "draw_sprite_stretched_ext: not supported for skeleton based sprites"},
      {"draw_sprite_stretched", 1, {1, 0, 0, 0, 1, 1}, "(no error)"},  // vector sprites stretch
  };
  for (const Case& c : cases) {
    DrawLog::kind = c.kind;
    EXPECT_EQ(MessageOf([&] { CallBuiltin(c.name, c.args); }), c.message) << c.name << " kind " << c.kind;
  }
  DrawLog::kind = 0;
  EXPECT_EQ(MessageOf([] { draw_sprite_direct(nullptr, 44, 0, 0, 0); }), "Unable to render sprite 44\n");
}

TEST_F(DrawBuiltinsTest, SurfacesTextAndMeasuring) {
  const char* surfaceForms[][2] = {{"draw_surface", "3"},
                                   {"draw_surface_ext", "8"},
                                   {"draw_surface_general", "15"},
                                   {"draw_surface_part", "7"},
                                   {"draw_surface_part_ext", "11"},
                                   {"draw_surface_stretched", "5"},
                                   {"draw_surface_stretched_ext", "7"}};
  for (auto& form : surfaceForms) {
    std::vector<CValue> args(size_t(std::atoi(form[1])), CValue(1));
    args[0] = CValue(4321);
    CValue result;
    EXPECT_EQ(MessageOf([&] {
                BuiltinFunction_Invoke(BuiltinFunction_IndexOf(form[0]), &result.v, nullptr, nullptr,
                                       int32_t(args.size()), reinterpret_cast<RValue*>(args.data()));
              }),
              "Trying to use non-existing surface.")
        << form[0];
  }
  // The tiled forms read nothing without a room.
  GR_Hooks.roomSize = nullptr;
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_surface_tiled", {4321, 0, 0}); }), "(no error)");

  CallBuiltin("draw_text", {1, 2, 12});
  CallBuiltin("draw_text_ext", {1, 2, "a", 20, 100});
  EXPECT_EQ(Call("string_width_ext", {"abc", -1, 1e12}), 7.0);
  Call("string_width_ext", {"abc", 2.5, -2.5});
  EXPECT_EQ(DrawLog::lines,
            (std::vector<std::string>{"text 12 -1 -1", "text a 20 100", "width abc -1 2147483647", "width abc 3 -3"}));
}

}  // namespace

}  // namespace draw_builtins_test
