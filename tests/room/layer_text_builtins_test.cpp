// The text element built-ins: one table of built-in, arguments, the element
// they name, result and error; then the alignment word, the font range
// check and the ownership of replaced texts.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/room/tilemap_fixture.h"

namespace layer_text_builtins_test {

// Gives each test a text element with font 1 and the text "hello", plus a sprite element for calls
// that name the wrong kind.
class TextBuiltinTest : public TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    // Makes fonts 0 to 2 valid. It must be set before the create call below, which checks its font
    // against this count.
    RoomService_Hooks.fontCount = [] { return 3; };
    text_ = int32_t(RealOf(CallTilemap("layer_text_create", {"tiles", 4, 5, 1, "hello"}).result));
    sprite_ = Layer_AddElement(room_, layer_, LayerElement_New(ELEMENT_SPRITE), true);
  }
  // Finds the element anew each time and does not check for null, so text_ must still exist.
  TextElementData& Data() { return Room_FindElement(room_, text_, nullptr)->text; }
  int32_t text_ = -1;
  int32_t sprite_ = -1;
};

// A value as text: reals as %g, "int <n>", "font <n>", quoted strings.
std::string Shown(const CValue& v) {
  char buffer[64];
  // The kind is part of the output, so a test notices when a getter returns an integer or a
  // reference where a real was expected: "int 2" is not "2".
  switch (KindOf(v)) {
    case VALUE_INT32:
      return "int " + std::to_string(v.v.i32);
    case VALUE_REF:
      return "font " + std::to_string(RefIndexOf(v));
    case VALUE_STRING:
      return "\"" + TextOf(v) + "\"";
    default:
      // Ten digits keep the default blend whole as 16777215; the usual six would print
      // 1.67772e+07.
      std::snprintf(buffer, sizeof buffer, "%.10g", RealOf(v));
      return buffer;
  }
}

TEST_F(TextBuiltinTest, Table) {
  enum Target { kText, kSprite, kUnknown, kNone };
  struct Case {
    const char* name;
    Target target;
    std::vector<CValue> more;
    const char* result;
    const char* error;
  };
  // Rows run in order on one element, so a getter sees the setters above it. An alignment of 258
  // is 0x102 and reads back as 2, its low byte. Font 3 is refused and the row after it sets 2, so
  // the last getter shows "font 2".
  const Case cases[] = {
      // Presets for a missing element.
      {"layer_text_get_alpha", kUnknown, {}, "1", ""},
      {"layer_text_get_xscale", kUnknown, {}, "1", ""},
      {"layer_text_get_yscale", kUnknown, {}, "1", ""},
      {"layer_text_get_blend", kUnknown, {}, "16777215", ""},
      {"layer_text_get_framew", kUnknown, {}, "-1", ""},
      {"layer_text_get_font", kSprite, {}, "0", ""},
      {"layer_text_get_text", kUnknown, {}, "0", ""},
      {"layer_text_get_alpha", kNone, {}, "-1", "layer_text_get_alpha() - wrong number of arguments"},
      {"layer_text_get_font", kNone, {}, "0", "layer_text_get_font() - wrong number of arguments"},
      {"layer_text_create", kNone, {1}, "-1", "layer_textitem_create() - wrong number of arguments"},
      // The element as created.
      {"layer_text_get_text", kText, {}, "\"hello\"", ""},
      {"layer_text_get_font", kText, {}, "font 1", ""},
      {"layer_text_get_x", kText, {}, "4", ""},
      {"layer_text_get_blend", kText, {}, "16777215", ""},
      {"layer_text_get_framew", kText, {}, "-1", ""},
      {"layer_text_get_halign", kText, {}, "int 0", ""},
      // Setters.
      {"layer_text_halign", kText, {258}, "0", ""},
      {"layer_text_get_halign", kText, {}, "int 2", ""},
      {"layer_text_valign", kText, {1}, "0", ""},
      {"layer_text_get_valign", kText, {}, "int 1", ""},
      {"layer_text_get_halign", kText, {}, "int 2", ""},
      {"layer_text_text", kText, {12.5}, "0", ""},
      {"layer_text_get_text", kText, {}, "\"12.50\"", ""},  // the number's text form
      {"layer_text_wrap", kText, {1}, "-1", ""},
      {"layer_text_get_wrap", kText, {}, "1", ""},
      {"layer_text_alpha", kSprite, {0.5}, "-1", ""},
      {"layer_text_font", kText, {3}, "0", "layer_text_font argument 2 invalid reference to (font) - requested 3 max is 3"},
      {"layer_text_font", kText, {2}, "0", ""},
      {"layer_text_get_font", kText, {}, "font 2", ""},
  };
  for (const Case& c : cases) {
    // Names the failing row, as the checks below are shared by the whole table.
    SCOPED_TRACE(c.name);
    std::vector<CValue> args;
    // The id comes first and the row's own values follow; kNone adds no id, which makes the count
    // wrong.
    if (c.target == kText) args.push_back(text_);
    if (c.target == kSprite) args.push_back(sprite_);
    if (c.target == kUnknown) args.push_back(999);
    for (const CValue& v : c.more) args.push_back(v);
    TilemapCall r = CallTilemap(c.name, args);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(Shown(r.result), c.result);
  }
  // The table tried to set alpha 0.5 through the sprite's id. A text setter must not write into an
  // element of another kind, so the sprite keeps its 1.
  EXPECT_EQ(Room_FindElement(room_, sprite_, nullptr)->sprite.alpha, 1.0f);
}

TEST_F(TextBuiltinTest, ValignThenHalignKeepBoth) {
  CallTilemap("layer_text_valign", {text_, 1});
  CallTilemap("layer_text_halign", {text_, 2});
  // Both alignments share one word: valign 1 in the second byte and halign 2 in the lowest give
  // 0x102. Setting one must keep the other's byte.
  EXPECT_EQ(Data().alignment, 0x102u);
  // Written straight into the element, past the setter's range check, to show that the getter
  // passes a stored -1 through as a reference.
  Data().font = -1;
  EXPECT_EQ(Shown(CallTilemap("layer_text_get_font", {text_}).result), "font -1");
  // The element owns this text, so it is freed before the pointer is dropped. Clearing ownsText as
  // well keeps the element from claiming a buffer it no longer has.
  delete[] Data().text;
  Data().text = nullptr;
  Data().ownsText = false;
  // A null text reads as an empty string, unlike a missing element, which gives the preset 0.
  EXPECT_EQ(Shown(CallTilemap("layer_text_get_text", {text_}).result), "\"\"");
}

TEST_F(TextBuiltinTest, CreateChecksItsLayerAndFont) {
  EXPECT_EQ(CallTilemap("layer_text_create", {"nowhere", 0, 0, 0, "x"}).error,
            "layer_textitem_create() - could not find specified layer in current room\n");
  const int32_t before = layer_->count;
  // With three fonts, 3 is the first index out of range.
  EXPECT_EQ(CallTilemap("layer_text_create", {"tiles", 0, 0, 3, "x"}).error,
            "layer_text_create argument 4 invalid reference to (font) - requested 3 max is 3");
  // The font is refused without leaving a half-made element on the layer.
  EXPECT_EQ(layer_->count, before);
  EXPECT_EQ(RealOf(CallTilemap("layer_text_exists", {"tiles", text_}).result), 1.0);
  EXPECT_EQ(RealOf(CallTilemap("layer_text_exists", {"tiles", sprite_}).result), 0.0);
}

TEST_F(TextBuiltinTest, ReplacingADataImageTextLeavesTheImageAlone) {
  char image[] = "from the data";
  TextElementData& t = Data();
  // The text from SetUp is owned by the element and would leak if the pointer were just
  // overwritten.
  delete[] t.text;
  t.text = image;
  // Tells the setter that the buffer is not the element's to free. The image is an array on the
  // stack here, so a delete[] on it would be an error.
  t.ownsText = false;
  CallTilemap("layer_text_text", {text_, "first"});
  EXPECT_STREQ(image, "from the data");
  // The setter stored a copy of its own, so the flag has to turn true for the next replacement to
  // free it.
  EXPECT_TRUE(t.ownsText);
  EXPECT_STREQ(t.text, "first");
  // The second replacement frees the first copy (the sanitizer build sees a leak otherwise).
  CallTilemap("layer_text_text", {text_, "second"});
  EXPECT_STREQ(t.text, "second");
}

}  // namespace layer_text_builtins_test
