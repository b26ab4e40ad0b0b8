// The quill() entry: keys that convert alike share one element, an element
// passed as the text is refused, other structs are converted, and a flushed
// or freed element is replaced; and the retired typewriter functions.
#include <string>

#include "engine/value/GC.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace quill_entry_test {
namespace {

using QuillEntryTest = ElementTest;

TEST_F(QuillEntryTest, KeysThatConvertAlikeShareAnElement) {
  const CValue abc = Quill("abc");
  EXPECT_EQ(Quill("abc", CValue()).Obj(), abc.Obj());
  EXPECT_EQ(Quill("abc", CValue("default")).Obj(), abc.Obj());
  EXPECT_EQ(Quill(CValue(12)).Obj(), Quill("12").Obj());
  EXPECT_STREQ(Get(Quill(CValue(12)), "__text").Text(), "12") << "the text is passed converted";
  EXPECT_EQ(Quill("abc", CValue(0.5)).Obj(), Quill("abc", CValue(0.501)).Obj());
  EXPECT_NE(Quill("abc", CValue(1)).Obj(), Quill("abc", CValue(2)).Obj());
  EXPECT_EQ(Get(Quill("abc", CValue(1)), "__unique_id").Real(), 1) << "the id is passed as given";
  // Settings chained onto the element are still there the next time.
  Call(abc, "align", {CValue(2)});
  EXPECT_EQ(Get(Quill("abc"), "__starting_halign").Real(), 2);
  EXPECT_STREQ(Get(Quill(CValue()), "__text").Text(), "undefined");
}

TEST_F(QuillEntryTest, AnElementIsNoText) {
  const CValue element = Quill("abc");
  EXPECT_EQ(MessageOf([&] { Quill(element); }),
            Fatal("quill() should not be used to access/draw text elements\nPlease instead call the .draw() method on "
                  "a text element e.g. quill(\"text\").draw(x, y);"));
  // A plain struct is a text like any other value.
  const CValue plain = CValue::NewStruct();
  const CValue made = Quill(plain);
  EXPECT_EQ(Text(Get(made, "__text")), Text(plain));
  EXPECT_EQ(Quill(CValue::NewStruct()).Obj(), made.Obj());
}

TEST_F(QuillEntryTest, AFlushedOrFreedElementIsReplaced) {
  const CValue first = Keep(Quill("abc"));
  Call(first, "flush");
  const CValue second = Quill("abc");
  EXPECT_NE(second.Obj(), first.Obj());
  EXPECT_FALSE(Get(second, "__flushed").Bool());
  EXPECT_EQ(Quill("abc").Obj(), second.Obj());
  EXPECT_EQ(Log(), "") << "a flushed holder is no collision";

  // Out of the cache array and unheld: collected, and made anew.
  const CValue array = CacheMember("__ecache_array");
  CallBuiltin("array_delete", {array, CValue(0), CValue(Length(array))});
  GC_Collect(-1);
  const CValue third = Quill("abc");
  EXPECT_EQ(Length(CacheMember("__ecache_array")), 1);
  EXPECT_EQ(Registered("abc:default").Obj(), third.Obj());
}

TEST_F(QuillEntryTest, TheRetiredTypewriterFunctionsSayWhereTheirWorkWent) {
  EXPECT_EQ(ErrorOf(qxl_Script_quill_typewriter_add_character_delay, {CValue(1), CValue(2)}),
            Fatal("quill_typewriter_add_character_delay() has been moved to a typist method\n"
                  "Please use <typist>.character_delay_add() instead\n"
                  "Additioanlly, QUILL_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character delay"));
  EXPECT_EQ(ErrorOf(qxl_Script_quill_typewriter_add_event, {CValue("x")}),
            Fatal("quill_typewriter_add_event() has been replaced by quill_typists_add_event()"));
}

}  // namespace
}  // namespace quill_entry_test
