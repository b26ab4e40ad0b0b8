// The one-call drawing functions on the recording device with stand-in text
// shaders: the draw font chosen (or the default, or refused), the draw
// colour, alpha and alignment taken, and the one element both functions
// share for a text, whose reveal and wrap carry over between calls.
#include <string>
#include <vector>

#include "engine/graphics/FontTable.h"
#include "engine/platform/gpu/GpuDevice.h"
#include "scriptlibs/text/elements/DrawText.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"

namespace draw_text_test {

// The draw font the fakes answer: asset 3 named g_fontName, or none (-1).
std::string g_fontName;
// Works as a pair with FontExists: an empty g_fontName gives the reference -1, which FontExists
// denies, and any other name gives asset 3, which it accepts.
void DrawGetFont(RValue* r, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(r);
  RValue_InitRef(r, REFTYPE_FONT, g_fontName.empty() ? -1 : 3);
}
void FontExists(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetBool(r, !g_fontName.empty() && RValue_GetReal(&a[0]) == 3);
}
// The result is copy-constructed because the local `name` is gone when the function returns.
void FontGetName(RValue* r, CInstance*, CInstance*, int32_t, RValue*) {
  const CValue name(g_fontName.c_str());
  RValue_CopyConstruct(r, &name.v);
}

// The fixture fonts' textures are not in this world: the pages' submits
// are counted, not sent.
int g_submits = 0;
// Swapped in for vertex_submit, so a test can tell that a draw got as far as submitting, though no
// geometry reaches the device.
void CountSubmit(RValue*, CInstance*, CInstance*, int32_t, RValue*) { ++g_submits; }

namespace {

class DrawTextTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    // The skip leaves SetUp before the device is started, but TearDown still runs, so it asks for
    // the backend again and stops the device only where it could have been started.
    if (Gpu_BackendKind() != GpuBackendKind::Recording) GTEST_SKIP() << "the draws are read from the recording device";
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    for (const DataFileShaderDesc& s : TextDeviceScope::StandInTextShaders()) shaders.push_back(s);
    device_.Start(shaders);
    // A failed ASSERT inside Start returns from Start alone; this check stops SetUp from going on
    // with a half-started device.
    if (HasFatalFailure()) return;
    Swap("draw_get_font", &DrawGetFont);
    Swap("font_exists", &FontExists);
    Swap("font_get_name", &FontGetName);
    Swap("vertex_submit", &CountSubmit);
    // The globals outlive a test, so each one begins with no draw font and a count of zero.
    g_fontName.clear();
    g_submits = 0;
    Run(qxl_Script___quill_get_anim_properties);
    Run(qxl_Script_quill_anim_reset);
  }
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::Recording) {
      // The draw colour, alpha and alignment belong to the engine and not to the fixture, so they
      // go back to white, opaque, left and top for whatever test runs next.
      CallBuiltin("draw_set_colour", {CValue(16777215)});
      CallBuiltin("draw_set_alpha", {CValue(1)});
      CallBuiltin("draw_set_halign", {CValue(0)});
      CallBuiltin("draw_set_valign", {CValue(0)});
      device_.Stop();
    }
    ElementTest::TearDown();
  }

  // Without a count the script gets three arguments rather than an undefined fourth, so the call
  // is the one a game makes when it leaves the count out.
  CValue DrawText(const CValue& text, const CValue& count = CValue()) const {
    return Keep(count.IsUndefined() ? Run(qxl_Script_draw_text_quill, {CValue(10), CValue(20), text})
                                    : Run(qxl_Script_draw_text_quill, {CValue(10), CValue(20), text, count}));
  }
  CValue DrawTextExt(const CValue& text, const CValue& width) const {
    return Keep(Run(qxl_Script_draw_text_quill_ext, {CValue(10), CValue(20), text, width}));
  }
  static int Draws() { return g_submits; }

  TextDeviceScope device_;
};

TEST_F(DrawTextTest, TheDrawFontOrTheDefault) {
  struct Case {
    const char* drawFont;
    const char* starting;
  };
  // The default font comes back in the third case on purpose: all three draw the same text, so a
  // font left over from the second call would show there.
  const Case cases[] = {{"", "F"}, {"F-Bold", "F-Bold"}, {"", "F"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawFont);
    g_fontName = c.drawFont;
    const CValue element = DrawText("fonts");
    EXPECT_STREQ(Get(element, "__starting_font").Text(), c.starting);
    // The colons on both sides matter: a plain search for "F" would also succeed in a name that
    // holds "F-Bold".
    EXPECT_NE(Text(Get(element, "__model_cache_name")).find(std::string(":") + c.starting + ":"), std::string::npos)
        << "drawn from a model of that font";
  }
  // Three draws but two models, because the third case finds the model the first one made.
  EXPECT_EQ(Length(CacheMember("__mcache_name_array")), 2) << "one model a font";
}

TEST_F(DrawTextTest, AFontTheLibraryDoesNotKnowIsRefusedBeforeDrawing) {
  g_fontName = "__newfont3";
  // The count is compared with its value before the call, so the test does not depend on earlier
  // submits.
  const int before = Draws();
  EXPECT_EQ(MessageOf([&] { DrawText("unknown"); }),
            Fatal("Font \"__newfont3\" does not exist in Quill\n(Fonts added with font_add() are not supported)"));
  EXPECT_EQ(Draws(), before);
  EXPECT_EQ(Length(CacheMember("__ecache_array")), 0) << "no element made";
}

// The draw colour ends up in the blend colour, 255 here, while the starting colour stays white at
// 16777215; the alignments go into the starting format.
TEST_F(DrawTextTest, TheDrawStateBecomesTheStartingFormatAndBlend) {
  CallBuiltin("draw_set_colour", {CValue(255)});
  CallBuiltin("draw_set_alpha", {CValue(0.5)});
  CallBuiltin("draw_set_halign", {CValue(1)});
  CallBuiltin("draw_set_valign", {CValue(1)});
  const int before = Draws();
  for (bool ext : {false, true}) {
    SCOPED_TRACE(ext);
    const CValue element = ext ? DrawTextExt("state", CValue(300)) : DrawText("state");
    EXPECT_EQ(Get(element, "__starting_colour").Real(), 16777215);
    EXPECT_EQ(Get(element, "__blend_colour").Real(), 255);
    // The engine keeps the draw alpha as a byte: 0.5 reads back as 127 / 255.
    EXPECT_EQ(Get(element, "__blend_alpha").Real(), CallBuiltin("draw_get_alpha", {}).Real());
    // The comparison with draw_get_alpha would also hold if the alpha had never been set. This one
    // ties it to 0.5: 127 / 255 is about 0.498, off by 0.002, and the tolerance is about 0.0039.
    EXPECT_NEAR(Get(element, "__blend_alpha").Real(), 0.5, 1 / 255.0);
    EXPECT_EQ(Get(element, "__starting_halign").Real(), 1);
    EXPECT_EQ(Get(element, "__starting_valign").Real(), 1);
    EXPECT_EQ(Get(element, "__last_drawn").Real(), Member(State(), "__frames").Real());
  }
  EXPECT_GT(Draws(), before) << "the text was submitted";
}

TEST_F(DrawTextTest, BothFunctionsShareOneElementWhoseRevealAndWrapCarryOver) {
  const CValue abc = DrawText("abc", CValue(1));
  EXPECT_EQ(Call(abc, "get_reveal").Real(), 1);
  EXPECT_EQ(DrawText("abc").Obj(), abc.Obj());
  EXPECT_EQ(Call(abc, "get_reveal").Real(), 1) << "no count leaves the reveal";
  // The reveal belongs to the element of "abc", so a text drawn without a count starts with none.
  EXPECT_TRUE(Call(DrawText("abd"), "get_reveal").IsUndefined()) << "another text, another element";

  const CValue wrapped = DrawTextExt("a b c d e f", CValue(100));
  EXPECT_EQ(Get(wrapped, "__wrap_max_width").Real(), 100);
  EXPECT_EQ(DrawText("a b c d e f").Obj(), wrapped.Obj());
  EXPECT_EQ(Get(wrapped, "__wrap_max_width").Real(), 100) << "the plain call does not unwrap";
  // The shared element is an ordinary cached one under a fixed unique id, so quill() with the same
  // text and id returns it.
  EXPECT_EQ(Quill("a b c d e f", CValue("__draw_text_quill__")).Obj(), wrapped.Obj());

  // A number is drawn as its text.
  const CValue number = DrawText(CValue(12));
  EXPECT_STREQ(Get(number, "__text").Text(), "12");
  EXPECT_EQ(DrawText("12").Obj(), number.Obj());
  // Four texts were drawn: "abc", "abd", "a b c d e f" and "12". The repeated calls, the wrapped
  // draw and the number 12 added no element of their own.
  EXPECT_EQ(Length(CacheMember("__ecache_array")), 4);
}

}  // namespace

}  // namespace draw_text_test
