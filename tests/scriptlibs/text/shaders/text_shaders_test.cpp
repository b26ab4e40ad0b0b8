// The library's two text shaders: every uniform the element, the typist and
// the page write is declared (and the tests' stand-ins declare the same), and
// golden images drawn on the GL device pin what each uniform does against
// the plain text of the same fixture: element colours, every effect at two
// clocks, blink, the reveal, an ease, a curve, an animated in-line sprite and
// the MSDF shader's scale, border, shadow and second draw. Uniforms are sent
// directly (the element's neutral values, then the case's), so every frame
// is fixed; the same frame drawn twice is the same to the byte, and
// settings that are NaN, infinite or zero draw as documented.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"
#include "tests/scriptlibs/text/text_golden_fixture.h"

namespace text_shaders_test {

namespace {

using text_golden_fixture::Atlas;
using text_golden_fixture::Box;
using text_golden_fixture::DistanceAtlas;
using text_golden_fixture::SpriteOf;
using text_golden_fixture::Uniform;
using text_golden_fixture::UseAtlas;

// The names the library writes: shared by both shaders, the MSDF element's
// own, and the page's (set per texture by the model's submission).
const char* const kShared[] = {"u_fTime",
                               "u_vColourBlend",
                               "u_fBlinkState",
                               "u_vGradient",
                               "u_vSkew",
                               "u_vFlash",
                               "u_vRegionActive",
                               "u_vRegionColour",
                               "u_aDataFields",
                               "u_aBezier",
                               "u_iTypewriterUseLines",
                               "u_iTypewriterMethod",
                               "u_iTypewriterCharMax",
                               "u_fTypewriterWindowArray",
                               "u_fTypewriterSmoothness",
                               "u_vTypewriterStartPos",
                               "u_vTypewriterStartScale",
                               "u_fTypewriterStartRotation",
                               "u_fTypewriterAlphaDuration"};
const char* const kMsdfOwn[] = {"u_vShadowOffsetAndSoftness", "u_vShadowColour", "u_vBorderColour",
                                "u_fBorderThickness", "u_vOutputSize"};
const char* const kPage[] = {"u_vTexel", "u_fMSDFRange", "u_fMSDFThicknessOffset", "u_fSecondDraw"};

class TextShaderHandles : public TextLibTest {};

TEST_F(TextShaderHandles, EveryNameTheLibraryWritesHasAHandleInShippedShadersAndStandIns) {
  for (const bool shipped : {true, false}) {
    SCOPED_TRACE(shipped ? "shipped" : "stand-ins");
    std::vector<DataFileShaderDesc> shaders = TextDeviceScope::LibraryShaders();
    if (!shipped) {
      shaders.resize(4);
      for (const DataFileShaderDesc& s : TextDeviceScope::StandInTextShaders()) shaders.push_back(s);
    }
    TextDeviceScope device;
    device.Start(shaders);
    if (HasFatalFailure()) return;
    const auto handle = [](int32_t shader, const char* name) {
      return CallBuiltin("shader_get_uniform", {shader, name}).Int();
    };
    for (const char* name : kShared) {
      EXPECT_GE(handle(5, name), 0) << "standard " << name;
      EXPECT_GE(handle(4, name), 0) << "MSDF " << name;
    }
    for (const char* name : kMsdfOwn) EXPECT_GE(handle(4, name), 0) << "MSDF " << name;
    for (const char* name : kPage) EXPECT_GE(handle(4, name), 0) << "MSDF " << name;
    // Handles of one program are distinct, or two writes would share a slot.
    std::vector<int32_t> seen;
    for (const char* name : kShared) seen.push_back(handle(4, name));
    for (const char* name : kMsdfOwn) seen.push_back(handle(4, name));
    for (const char* name : kPage) seen.push_back(handle(4, name));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    device.Stop();
  }
}

class TextGoldenShaders : public text_golden_fixture::TextGoldenFixture {
 protected:
  static constexpr int32_t kW = 64, kH = 40;

  void SetUp() override {
    TextGoldenFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseAtlas(Atlas(), CValue());
  }

  std::vector<uint8_t> Draw(const char* text, double x = 4, double y = 12, bool twice = false) {
    return DrawSized(text, kW, kH, x, y, twice);
  }
  std::vector<uint8_t> DrawWith(const std::vector<Uniform>& uniforms, const char* text, double x = 4, double y = 12,
                                bool twice = false, double scale = 1) {
    uniforms_ = uniforms;
    std::vector<uint8_t> image = DrawSized(text, kW, kH, x, y, twice, scale);
    uniforms_.clear();
    return image;
  }
  static void Expect(const std::string& name, const std::vector<uint8_t>& image) {
    ExpectGoldenImage(std::string(TEXTLIB_TEST_SOURCE_DIR) + "/shaders/golden/", name, image, kW, kH, 2);
  }
  static uint8_t Alpha(const std::vector<uint8_t>& image, int32_t x, int32_t y) {
    return image[(size_t(y) * kW + size_t(x)) * 4 + 3];
  }
  static uint64_t Hash(const std::vector<uint8_t>& image) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : image) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

// The uniform tables shipped with the shaders give each member the offset
// (and arrays the 16-byte stride) that the driver gives the GLSL block;
// a value written through a wrong offset would land in another uniform.
TEST_F(TextGoldenShaders, TablesMatchTheDriversBlockLayout) {
  ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no current GL context";
  for (const DataFileShaderDesc& shader : DataFileQuillTextShaders()) {
    SCOPED_TRACE(shader.name);
    ShaderStageInfo stages[2];
    ASSERT_TRUE(ShaderStageInfo_Read(shader.vertex.data(), shader.vertex.size(), &stages[0]));
    ASSERT_TRUE(ShaderStageInfo_Read(shader.pixel.data(), shader.pixel.size(), &stages[1]));
    const GLuint program = glCreateProgram();
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int32_t i = 0; i < 2; ++i) {
      const GLuint stage = glCreateShader(kinds[i]);
      const char* text = stages[i].bytecode.c_str();
      glShaderSource(stage, 1, &text, nullptr);
      glCompileShader(stage);
      glAttachShader(program, stage);
      glDeleteShader(stage);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    int32_t checked = 0;
    for (const ShaderStageInfo& stage : stages) {
      for (const ShaderStageUniform& u : stage.uniforms) {
        SCOPED_TRACE(u.name);
        const char* name = u.name.c_str();
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(program, 1, &name, &index);
        ASSERT_NE(index, GL_INVALID_INDEX);
        GLint offset = -1, stride = -1, size = 0;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &stride);
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_SIZE, &size);
        EXPECT_EQ(offset, u.offset);
        EXPECT_EQ(size, std::max(u.arrayLength, 1));
        if (u.arrayLength > 0 && u.name != "kvg_Matrices") {
          EXPECT_EQ(stride, 16);
        }
        ++checked;
      }
    }
    EXPECT_GE(checked, 20);
    glDeleteProgram(program);
  }
}

TEST_F(TextGoldenShaders, ElementColoursAndSkewChangeThePlainText) {
  const char* text = "ab cd ef";
  const std::vector<uint8_t> plain = Draw(text);
  ASSERT_GT(Covered(plain), 200);
  const struct {
    const char* name;
    std::vector<Uniform> uniforms;
  } cases[] = {
      {"blend", {{"u_vColourBlend", {1, 0.5, 0, 0.5}}}},
      {"gradient", {{"u_vGradient", {0, 0, 1, 1}}}},
      {"flash", {{"u_vFlash", {1, 0, 0, 0.5}}}},
      {"skew", {{"u_vSkew", {0.5, 0}}}},
      // Glyphs 3 to 4 ("cd"): the region is by reveal index, both ends in.
      {"region", {{"u_vRegionActive", {3, 4}}, {"u_vRegionColour", {0, 1, 0, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image = DrawWith(c.uniforms, text);
    EXPECT_NE(image, plain);
    Expect(c.name, image);
  }
  // The region leaves glyphs outside it as they were: "ab" (x 4..17) is plain.
  const std::vector<uint8_t> region = DrawWith(cases[4].uniforms, text);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < 17; ++x)
      ASSERT_EQ(region[(size_t(y) * kW + x) * 4 + 1], plain[(size_t(y) * kW + x) * 4 + 1]);
  }
  // Red stays in the flash's own channel: the pixels turn toward red, not white.
  const std::vector<uint8_t> flash = DrawWith(cases[2].uniforms, text);
  EXPECT_EQ(flash[(size_t(16) * kW + 7) * 4 + 0], 255);
  EXPECT_NEAR(flash[(size_t(16) * kW + 7) * 4 + 1], 128, 2);
}

TEST_F(TextGoldenShaders, EveryEffectAtClockZeroAndThirty) {
  const std::vector<uint8_t> plain = Draw("abcdef");
  // The wheel's default radius is a pixel, too little to see at two clocks.
  std::vector<double> wideWheel = text_golden_fixture::Neutral(kW, kH)[8].values;
  wideWheel[11] = 4;
  const struct {
    const char* name;
    const char* text;
    bool moves;  // changes with the clock
    std::vector<double> fields;
  } cases[] = {
      {"wave", "[wave]abcdef[/wave]", true, {}},
      {"shake", "[shake]abcdef[/shake]", true, {}},
      {"rainbow", "[rainbow]abcdef[/rainbow]", true, {}},
      {"wobble", "[wobble]abcdef[/wobble]", true, {}},
      {"pulse", "[pulse]abcdef[/pulse]", true, {}},
      {"wheel", "[wheel]abcdef[/wheel]", true, wideWheel},
      {"cycle", "[cycle,10,100,200]abcdef[/cycle]", true, {}},
      {"jitter", "[jitter]abcdef[/jitter]", true, {}},
      {"blink", "[blink]abcdef[/blink]", false, {}},
      {"slant", "[slant]abcdef[/slant]", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Uniform> at = {{"u_fTime", {0}}};
    if (!c.fields.empty()) at.push_back({"u_aDataFields", c.fields});
    const std::vector<uint8_t> at0 = DrawWith(at, c.text);
    at[0].values = {30};
    const std::vector<uint8_t> at30 = DrawWith(at, c.text);
    EXPECT_GT(Covered(at30), 100);
    if (c.moves) {
      EXPECT_NE(at0, at30);
    } else {
      EXPECT_EQ(at0, at30);
    }
    // Blink while shown is the plain text; every other effect changes it.
    if (std::string(c.name) == "blink") {
      EXPECT_EQ(at30, plain);
    } else {
      EXPECT_NE(at30, plain);
    }
    Expect(std::string("effect_") + c.name + "_0", at0);
    Expect(std::string("effect_") + c.name + "_30", at30);
  }
}

TEST_F(TextGoldenShaders, BlinkHidesOnlyItsGlyphsWhileOff) {
  const char* text = "[blink]ab[/blink] cd";
  const std::vector<uint8_t> on = DrawWith({{"u_fBlinkState", {1}}}, text);
  const std::vector<uint8_t> off = DrawWith({{"u_fBlinkState", {0}}}, text);
  EXPECT_EQ(on, Draw("ab cd"));
  EXPECT_EQ(Covered(off), Covered(Draw("   cd")));
  Expect("blink_on", on);
  Expect("blink_off", off);
}

TEST_F(TextGoldenShaders, RevealWindowsEasesAndDirections) {
  const char* text = "abcdefgh\nijklm";
  // Head 5, tail 2, smoothness 3: glyphs 0 to 2 shown, 3 and 4 fading.
  const std::vector<Uniform> halfway = {
      {"u_iTypewriterMethod", {1}}, {"u_fTypewriterSmoothness", {3}}, {"u_fTypewriterWindowArray", {5, 2, 0, 0, 0, 0}}};
  const auto with = [&](std::vector<Uniform> extra) {
    std::vector<Uniform> u = halfway;
    u.insert(u.end(), extra.begin(), extra.end());
    return u;
  };
  const struct {
    const char* name;
    std::vector<Uniform> uniforms;
  } cases[] = {
      {"reveal_in", halfway},
      {"reveal_out", with({{"u_iTypewriterMethod", {16}}})},
      // Counting from the page's end: 14 positions (13 glyphs and the line end).
      {"reveal_out_backwards", with({{"u_iTypewriterMethod", {16}}, {"u_iTypewriterCharMax", {14}}})},
      {"reveal_per_line",
       {{"u_iTypewriterMethod", {1}},
        {"u_iTypewriterUseLines", {1}},
        {"u_fTypewriterWindowArray", {1, 1, 0, 0, 0, 0}}}},
      // Quadratic, from 8 pixels up at three times the size, opaque a quarter of the way in.
      {"reveal_ease_offset_scale", with({{"u_iTypewriterMethod", {2}},
                                         {"u_vTypewriterStartPos", {0, -8}},
                                         {"u_vTypewriterStartScale", {3, 3}},
                                         {"u_fTypewriterAlphaDuration", {0.25}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Expect(c.name, DrawWith(c.uniforms, text, 4, 4));
  }
  const std::vector<uint8_t> plain = Draw(text, 4, 4);
  const std::vector<uint8_t> in = DrawWith(halfway, text, 4, 4);
  // Glyph k covers x 5 + 8k to 10 + 8k. Glyph 0 is whole, glyph 3 two thirds
  // in and glyph 4 one third (the target's alpha is the square: the draw
  // blends its alpha by itself), glyph 6 gone.
  const auto glyph = [](int32_t k) { return 7 + 8 * k; };
  EXPECT_EQ(Alpha(in, glyph(0), 8), Alpha(plain, glyph(0), 8));
  EXPECT_NEAR(Alpha(in, glyph(3), 8), 113, 2);
  EXPECT_NEAR(Alpha(in, glyph(4), 8), 28, 2);
  EXPECT_EQ(Alpha(in, glyph(6), 8), 0);
  // Typing out hides what typing in shows, one glyph for the other.
  const std::vector<uint8_t> out = DrawWith(cases[1].uniforms, text, 4, 4);
  EXPECT_EQ(Alpha(out, glyph(0), 8), 0);
  EXPECT_NEAR(Alpha(out, glyph(3), 8), 28, 2);
  EXPECT_NEAR(Alpha(out, glyph(4), 8), 113, 2);
  EXPECT_EQ(Alpha(out, glyph(6), 8), Alpha(plain, glyph(6), 8));
  // Backwards, the end goes first: the last line's last glyph is gone, the first line whole.
  const std::vector<uint8_t> backwards = DrawWith(cases[2].uniforms, text, 4, 4);
  EXPECT_EQ(Alpha(backwards, glyph(4), 24), 0);
  EXPECT_EQ(Alpha(backwards, glyph(7), 8), Alpha(plain, glyph(7), 8));
  // Per line: the first line whole, the second hidden.
  const std::vector<uint8_t> lines = DrawWith(cases[3].uniforms, text, 4, 4);
  EXPECT_EQ(Covered(lines), Covered(Draw("abcdefgh", 4, 4)));
  // A head past the end with a hard edge shows the plain text; a window at 0 nothing.
  EXPECT_EQ(DrawWith({{"u_iTypewriterMethod", {1}}, {"u_fTypewriterWindowArray", {99, 99, 0, 0, 0, 0}}}, text, 4, 4),
            plain);
  EXPECT_EQ(Covered(DrawWith({{"u_iTypewriterMethod", {1}}}, text, 4, 4)), 0);
}

TEST_F(TextGoldenShaders, GlyphsFollowABezierArc) {
  const std::vector<double> arc = {15, -25, 45, -25, 56, 0};
  const CValue array = CallBuiltin("array_create", {6, 0});
  for (int32_t i = 0; i < 6; ++i) CallBuiltin("array_set", {array, i, arc[size_t(i)]});
  Set("__bezier_array", array);
  const std::vector<uint8_t> image = DrawWith({{"u_aBezier", arc}}, "abcdefg", 4, 30);
  EXPECT_GT(Covered(image), 200);
  // The middle of the arc is higher than its ends.
  const auto topmost = [&](int32_t x0, int32_t x1) {
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = x0; x < x1; ++x) {
        if (Alpha(image, x, y) > 128) return y;
      }
    }
    return kH;
  };
  EXPECT_LT(topmost(26, 38), topmost(4, 12));
  EXPECT_LT(topmost(26, 38), topmost(52, 62));
  Expect("bezier_arc", image);
  // A curve whose first control point is its end is no curve to the layout,
  // nor to the shader: the glyphs keep their places.
  Set("__bezier_array", CallBuiltin("array_create", {6, 0}));
  EXPECT_EQ(DrawWith({{"u_aBezier", {10, -10, 20, -10, 10, -10}}}, "abcdefg", 4, 30), Draw("abcdefg", 4, 30));
}

TEST_F(TextGoldenShaders, AnAnimatedSpriteShowsOneFrameAtATime) {
  // Three frames: red, green and blue squares.
  const CValue icon = SpriteOf(
      10, 10,
      [](int32_t k) {
        CallBuiltin("draw_set_colour", {k == 0 ? 0x0000FF : k == 1 ? 0x00FF00 : 0xFF0000});
        Box(0, 0, 9, 9);
      },
      3);
  text_golden_fixture::g_icon = icon.Int();
  // Half a frame per clock unit: frame 0 at clock 0, frame 1 at clock 2.
  const std::vector<uint8_t> at0 = DrawWith({{"u_fTime", {0}}}, "a[spr_icon,0,0.5]b");
  const std::vector<uint8_t> at2 = DrawWith({{"u_fTime", {2}}}, "a[spr_icon,0,0.5]b");
  EXPECT_NE(at0, at2);
  Expect("sprite_animated_0", at0);
  Expect("sprite_animated_2", at2);
  // One quad drawn, not three: the sprite's pixels are one frame's colour.
  const auto colourAt = [](const std::vector<uint8_t>& image, int32_t x, int32_t y) {
    const size_t i = (size_t(y) * kW + size_t(x)) * 4;
    return uint32_t(image[i]) | uint32_t(image[i + 1]) << 8 | uint32_t(image[i + 2]) << 16;
  };
  int32_t sx = -1, sy = -1;
  for (int32_t y = 0; y < kH && sx < 0; ++y) {
    for (int32_t x = 12; x < kW && sx < 0; ++x) {
      if (colourAt(at0, x, y) == 0x0000FF) sx = x + 2, sy = y + 2;
    }
  }
  ASSERT_GE(sx, 0) << "no red frame at clock 0";
  EXPECT_EQ(colourAt(at2, sx, sy), 0x00FF00u);
  EXPECT_EQ(colourAt(DrawWith({{"u_fTime", {4}}}, "a[spr_icon,0,0.5]b"), sx, sy), 0xFF0000u);
  // Starting at image 1 still runs from frame 0.
  EXPECT_EQ(DrawWith({{"u_fTime", {0}}}, "a[spr_icon,1,0.5]b"), at0);
}

TEST_F(TextGoldenShaders, MsdfScaleBorderShadowAndSecondDraw) {
  UseAtlas(DistanceAtlas(), CValue(4));
  const std::vector<uint8_t> plain = DrawWith({}, "ab", 4, 4);
  const std::vector<uint8_t> big = DrawWith({}, "ab", 2, 2, false, 3);
  Expect("msdf_scale_1", plain);
  Expect("msdf_scale_3", big);
  // At three times the size the edge stays about a pixel soft: along the
  // middle row of the first glyph no more than two pixels per edge are partial.
  const auto partial = [&](const std::vector<uint8_t>& image, int32_t y, int32_t x0, int32_t x1) {
    int32_t n = 0;
    for (int32_t x = x0; x < x1; ++x) n += Alpha(image, x, y) > 0 && Alpha(image, x, y) < 255;
    return n;
  };
  EXPECT_LE(partial(big, 17, 0, 24), 4);
  EXPECT_GE(Covered(big), 6 * Covered(plain));

  const std::vector<uint8_t> border =
      DrawWith({{"u_vBorderColour", {1, 0, 0}}, {"u_fBorderThickness", {1}}}, "ab", 4, 4);
  EXPECT_GT(Covered(border), Covered(plain));
  Expect("msdf_border", border);

  // A shadow is drawn inside the glyph's quad: at three times the size the
  // texel of room around the block holds all of a shadow three pixels down
  // and to the right.
  const std::vector<uint8_t> shadow =
      DrawWith({{"u_vShadowColour", {0, 0, 1, 1}}, {"u_vShadowOffsetAndSoftness", {3, 3, 0}}}, "ab", 2, 2, false, 3);
  Expect("msdf_shadow", shadow);
  int32_t right = 0, bottom = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      if (Alpha(big, x, y) > 128) right = std::max(right, x), bottom = std::max(bottom, y);
    }
  }
  const size_t below = (size_t(bottom + 2) * kW + size_t(right + 2)) * 4;
  EXPECT_EQ(big[below + 3], 0);
  EXPECT_GT(shadow[below + 3], 200);
  EXPECT_GT(shadow[below + 2], 200);
  EXPECT_EQ(Alpha(shadow, 4, 4), 0);

  // Arabic with a border: the second draw lays the fills over the borders
  // that the first draw put across neighbouring glyphs.
  const std::vector<Uniform> redBorder = {{"u_vBorderColour", {1, 0, 0}}, {"u_fBorderThickness", {1.5}}};
  const char* arabic = "\xD8\xA8\xD9\x8A\xD8\xAA";
  const std::vector<uint8_t> once = DrawWith(redBorder, arabic, 4, 4);
  const std::vector<uint8_t> twice = DrawWith(redBorder, arabic, 4, 4, true);
  EXPECT_NE(once, twice);
  Expect("msdf_arabic_border", once);
  Expect("msdf_arabic_border_second_draw", twice);
}

TEST_F(TextGoldenShaders, TheSameFrameTwiceIsTheSame) {
  const std::vector<Uniform> busy = {{"u_fTime", {17.5}},
                                     {"u_vGradient", {0, 0, 1, 0.5}},
                                     {"u_iTypewriterMethod", {5}},
                                     {"u_fTypewriterSmoothness", {2}},
                                     {"u_fTypewriterWindowArray", {6, 4, 0, 0, 0, 0}},
                                     {"u_vTypewriterStartPos", {3, 3}}};
  const char* text = "[wave][shake]ab[/shake] [jitter][rainbow]cd[/rainbow][/jitter][/wave] [wobble]ef";
  const std::vector<uint8_t> first = DrawWith(busy, text);
  const std::vector<uint8_t> second = DrawWith(busy, text);
  EXPECT_GT(Covered(first), 100);
  EXPECT_EQ(Hash(first), Hash(second));
}

TEST_F(TextGoldenShaders, NanInfiniteAndZeroSettingsDrawAsDocumented) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const char* text = "[wave]abc[/wave] de";
  const std::vector<Uniform> reveal = {{"u_iTypewriterMethod", {1}}, {"u_fTypewriterWindowArray", {3, 1, 0, 0, 0, 0}}};
  const auto plus = [&](Uniform u) {
    std::vector<Uniform> all = reveal;
    all.push_back(std::move(u));
    return all;
  };
  std::vector<double> badFields = text_golden_fixture::Neutral(kW, kH)[8].values;
  std::vector<double> zeroFields = badFields;
  badFields[0] = nan, badFields[1] = inf, zeroFields[0] = 0, zeroFields[1] = 0;
  const struct {
    const char* name;
    std::vector<Uniform> bad, same;
  } cases[] = {
      {"clock NaN", {{"u_fTime", {nan}}}, {{"u_fTime", {0}}}},
      {"clock infinite", {{"u_fTime", {inf}}}, {{"u_fTime", {0}}}},
      {"wave fields NaN and infinite", {{"u_aDataFields", badFields}}, {{"u_aDataFields", zeroFields}}},
      {"smoothness infinite", plus({"u_fTypewriterSmoothness", {inf}}), plus({"u_fTypewriterSmoothness", {0}})},
      {"smoothness NaN", plus({"u_fTypewriterSmoothness", {nan}}), plus({"u_fTypewriterSmoothness", {0}})},
      {"alpha duration 0", plus({"u_fTypewriterAlphaDuration", {0}}), plus({"u_fTypewriterAlphaDuration", {-1}})},
      {"alpha duration NaN", plus({"u_fTypewriterAlphaDuration", {nan}}), plus({"u_fTypewriterAlphaDuration", {0}})},
      {"window NaN",
       {{"u_iTypewriterMethod", {1}}, {"u_fTypewriterWindowArray", {nan, nan, inf, -inf, 0, 0}}},
       {{"u_iTypewriterMethod", {1}}}},
      {"skew infinite", {{"u_vSkew", {inf, nan}}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DrawWith(c.bad, text), DrawWith(c.same, text));
  }
  // Smoothness 0 with the tail behind the head is a hard edge: glyph 2
  // (x 21..26) whole, glyph 4 (x 37..42, after the space) gone.
  const std::vector<uint8_t> hard = DrawWith(reveal, text);
  EXPECT_EQ(Alpha(hard, 23, 17), Alpha(Draw(text), 23, 17));
  EXPECT_EQ(Alpha(hard, 39, 17), 0);

  UseAtlas(DistanceAtlas(), CValue(4));
  const std::vector<Uniform> shadow = {{"u_vShadowColour", {0, 0, 0, 1}}, {"u_vShadowOffsetAndSoftness", {3, 3, 1}}};
  const auto shadowWith = [&](std::vector<Uniform> extra) {
    std::vector<Uniform> u = shadow;
    u.insert(u.end(), extra.begin(), extra.end());
    return DrawWith(u, "ab", 4, 4);
  };
  const std::vector<uint8_t> none = DrawWith({}, "ab", 4, 4);
  EXPECT_NE(shadowWith({}), none);
  EXPECT_EQ(shadowWith({{"u_vOutputSize", {0, 0}}}), none);
  EXPECT_EQ(shadowWith({{"u_vOutputSize", {nan, 40}}}), none);
  EXPECT_EQ(shadowWith({{"u_vShadowOffsetAndSoftness", {3, 3, inf}}}),
            shadowWith({{"u_vShadowOffsetAndSoftness", {3, 3, 0}}}));
  EXPECT_EQ(DrawWith({{"u_fBorderThickness", {nan}}, {"u_vBorderColour", {1, 0, 0}}}, "ab", 4, 4), none);
}

// Elements drawn by their own draw, with their own settings: the values
// they send land where the shaders read them, and give the same images as
// the uniforms sent directly above.
class TextGoldenElementDraws : public ElementTest {
 protected:
  static constexpr int32_t kW = 64, kH = 40;

  void SetUp() override {
    ElementTest::SetUp();
    if (Gpu_BackendKind() != GpuBackendKind::GL) GTEST_SKIP() << "golden images are drawn on the GL device";
    device_.Start(TextDeviceScope::LibraryShaders());
    if (HasFatalFailure()) return;
    // The tail of start-up: the animation array made, then its defaults loaded.
    Run(qxl_Script___quill_get_anim_properties);
    Run(qxl_Script_quill_anim_reset);
  }
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::GL) device_.Stop();
    ElementTest::TearDown();
  }

  std::vector<uint8_t> DrawElement(const CValue& element, double x, double y) const {
    const CValue surface = CallBuiltin("surface_create", {kW, kH});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0, 0});
    Call(element, "draw", {x, y});
    CallBuiltin("surface_reset_target", {});
    const std::vector<uint8_t> out = SurfacePixelsRGBA(surface.Int(), kW, kH);
    CallBuiltin("surface_free", {surface});
    return out;
  }

  TextDeviceScope device_;
};

TEST_F(TextGoldenElementDraws, AnElementsOwnSettingsGiveTheDirectImages) {
  UseAtlas(Atlas(), CValue());
  // Colours are the engine's: red in the low byte.
  const struct {
    const char* golden;
    const char* method;
    std::vector<CValue> args;
  } cases[] = {
      {"blend", "blend", {0x0080FF, 0.5}},
      {"gradient", "gradient", {0xFF0000, 1}},
      {"flash", "flash", {0x0000FF, 0.5}},
      {"skew", "skew", {0.5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const CValue element = Keep(NewElement("ab cd ef"));
    Call(element, c.method, c.args);
    ExpectGoldenImage(std::string(TEXTLIB_TEST_SOURCE_DIR) + "/shaders/golden/", c.golden, DrawElement(element, 4, 12),
                      kW, kH, 2);
  }
  // An MSDF border makes the element draw its glyphs twice.
  UseAtlas(DistanceAtlas(), CValue(4));
  const CValue arabic = Keep(NewElement("\xD8\xA8\xD9\x8A\xD8\xAA"));
  Call(arabic, "msdf_border", {0x0000FF, 1.5});
  ExpectGoldenImage(std::string(TEXTLIB_TEST_SOURCE_DIR) + "/shaders/golden/", "msdf_arabic_border_second_draw",
                    DrawElement(arabic, 4, 4), kW, kH, 2);
}

}  // namespace

#undef GL_GLEXT_PROTOTYPES

}  // namespace text_shaders_test
