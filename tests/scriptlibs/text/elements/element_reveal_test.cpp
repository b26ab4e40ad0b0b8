// The element's animation and reveal settings that need no device: the
// randomisation key flag, is_animated's build, the fixed reveal position,
// the typist's early update, and the retired methods' texts.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace element_reveal_test {

// Tick count and argument record for FakeTick, kept at namespace scope because FakeTick is handed
// over as a plain function pointer and has no object of its own to write to. The count is not
// cleared in TearDown, so a test that reads it sets it to 0 first.
int g_ticks = 0;
// Where FakeTick stores what it was called with. Null means that it only counts. It points at a
// local of the running test, so it must not outlive that test.
CValue* g_tickArgs = nullptr;

// Plays the part of a typist's __tick. It packs self, other and then the arguments into a new
// array, so a call with two arguments gives four entries: 0 is self, 1 is other, and 2 and 3 are
// the arguments. The result is handed back unwritten.
RValue* FakeTick(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  ++g_ticks;
  if (g_tickArgs != nullptr) {
    CValue list = CallBuiltin("array_create", {CValue(0)});
    for (const CValue& v : {CValue::Object(Script_Object(self)), CValue::Object(Script_Object(other))})
      CallBuiltin("array_push", {list, v});
    for (int32_t i = 0; i < argc; ++i) CallBuiltin("array_push", {list, CValue(*args[i])});
    *g_tickArgs = list;
  }
  return result;
}

namespace {

class ElementRevealTest : public ElementTest {
 protected:
  // The recorded value was a local of the test body and is gone by now, so the pointer is dropped
  // before a later tick could write through it.
  void TearDown() override {
    g_tickArgs = nullptr;
    ElementTest::TearDown();
  }
  // Slot 0 of the window array holds the reveal position. This reads it as a number, so the checks
  // for an undefined position look at the slot itself instead.
  static double Window0(const CValue& element) { return Get(element, "__tw_reveal_window_array")[0].Real(); }
};

TEST_F(ElementRevealTest, TheRevealPositionChangesOnlyWhenItDiffers) {
  const CValue element = Keep(NewElement("Hello"));
  EXPECT_TRUE(Call(element, "get_reveal").IsUndefined());
  // The array is fetched before the first change, so comparing its pointer afterwards tells a
  // write in place from a replaced array.
  const CValue window = Get(element, "__tw_reveal_window_array");
  EXPECT_EQ(Call(element, "reveal", {CValue(10)}).Obj(), element.Obj());
  EXPECT_EQ(Call(element, "get_reveal").Real(), 10);
  EXPECT_EQ(Window0(element), 10);
  EXPECT_EQ(Get(element, "__tw_reveal_window_array").v.arr, window.v.arr) << "written in place";
  // 10.000001 is a millionth away from 10 and counts as the same position. The exact comparisons
  // below would fail if the new number had been stored.
  for (double same : {10.0, 10.000001}) {
    Call(element, "reveal", {CValue(same)});
    EXPECT_EQ(Call(element, "get_reveal").Real(), 10) << same;
    EXPECT_EQ(Window0(element), 10) << same;
  }
  // Calling without an argument goes back to the undefined position of a new element. Only slot 0
  // becomes undefined; slots 1 to 5 read as 0.
  Call(element, "reveal", {});
  EXPECT_TRUE(Call(element, "get_reveal").IsUndefined());
  EXPECT_TRUE(CValue(Get(element, "__tw_reveal_window_array")[0]).IsUndefined());
  for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(Get(element, "__tw_reveal_window_array")[i].Real(), 0);
  // Each element owns its window.
  const CValue other = Keep(NewElement("Other"));
  Call(other, "reveal", {CValue(3)});
  EXPECT_TRUE(CValue(Get(element, "__tw_reveal_window_array")[0]).IsUndefined());
}

TEST_F(ElementRevealTest, AnEarlyTypistUpdateTicksOnlyAStruct) {
  const CValue element = Keep(NewElement("Hello"));
  g_ticks = 0;
  // Undefined, a number and a text are each passed over without an error, and the chain still gets
  // the element back.
  for (const CValue& notTypist : {CValue(), CValue(3), CValue("typist")})
    EXPECT_EQ(Call(element, "pre_update_typist", {notTypist}).Obj(), element.Obj());
  EXPECT_EQ(g_ticks, 0);

  const CValue typist = Keep(CValue::NewStruct());
  Set(typist, "__tick", CValue::Method(&FakeTick, nullptr));
  CValue recorded;
  g_tickArgs = &recorded;
  EXPECT_EQ(Call(element, "pre_update_typist", {typist}).Obj(), element.Obj());
  const CValue seen = Keep(recorded);
  EXPECT_EQ(g_ticks, 1);
  // An assertion that ends the test here, because the reads below index up to 3.
  ASSERT_EQ(seen.Length(), 4);
  EXPECT_EQ(seen[0].Obj(), typist.Obj()) << "the typist as self";
  EXPECT_EQ(seen[1].Obj(), element.Obj()) << "the element as other";
  EXPECT_EQ(seen[2].Obj(), element.Obj());
  EXPECT_EQ(seen[3].Obj(), nullptr) << "the caller's scope (none here)";

  // An empty struct gets past the check for a struct but has no __tick, so the error comes from
  // the call itself. The method does not look for __tick beforehand.
  EXPECT_EQ(CallError(element, "pre_update_typist", {Keep(CValue::NewStruct())}),
            "argument is not a method, unable to call");
}

TEST_F(ElementRevealTest, RetiredTypewriterMethodsRaiseAndChangeNothing) {
  const std::string text = Fatal(
      ".typewriter_*() methods have been deprecated\n"
      "It is recommend you move to the new \"typist\" system\n"
      "Please visit scriptlibs/text/README.md\n \n"
      "(Set QUILL_WARNING_LEGACY_TYPEWRITER to <false> to turn off this warning)");
  const CValue element = Keep(NewElement("Hello"));
  // A position of 4 is set first, and the retired methods are then given 2 and 0.5, so one that
  // still touched the reveal would show up as a changed number.
  Call(element, "reveal", {CValue(4)});
  for (const char* method :
       {"typewriter_off", "typewriter_reset", "typewriter_in", "typewriter_out", "typewriter_skip", "typewriter_sound",
        "typewriter_sound_per_char", "typewriter_function", "typewriter_pause", "typewriter_unpause", "typewriter_ease",
        "get_typewriter_state", "get_typewriter_paused", "get_typewriter_pos"}) {
    EXPECT_EQ(CallError(element, method, {CValue(2), CValue(0.5)}), text) << method;
    EXPECT_EQ(Call(element, "get_reveal").Real(), 4) << method;
    EXPECT_EQ(Get(element, "__tw_reveal_window_array")[0].Real(), 4) << method;
  }
}

TEST_F(ElementRevealTest, RemovedAnimationMethodsNameTheirReplacements) {
  const CValue element = Keep(NewElement("Hello"));
  const struct {
    const char* method;
    const char* text;
  } cases[] = {
      {"animation_tick_speed", ".animation_tick_speed() has been replaced by .animation_speed()"},
      {"animation_sync",
       ".animation_sync() has been removed\nPlease get in touch if this feature is essential for your project"},
      {"animation_wave", ".animation_wave() has been replaced by quill_anim_wave()"},
      {"animation_shake", ".animation_shake() has been replaced by quill_anim_shake()"},
      {"animation_rainbow", ".animation_rainbow() has been replaced by quill_anim_rainbow()"},
      {"animation_wobble", ".animation_wobble() has been replaced by quill_anim_wobble()"},
      {"animation_pulse", ".animation_pulse() has been replaced by quill_anim_pulse()"},
      {"animation_wheel", ".animation_wheel() has been replaced by quill_anim_wheel()"},
      {"animation_cycle", ".animation_cycle() has been replaced by quill_anim_cycle()"},
      {"animation_jitter", ".animation_jitter() has been replaced by quill_anim_jitter()"},
      {"animation_blink", ".animation_blink() has been replaced by quill_anim_blink()"},
  };
  // The table holds only the message bodies; Fatal turns each into the full text that the raised
  // error carries.
  for (const auto& c : cases) EXPECT_EQ(CallError(element, c.method, {CValue(1)}), Fatal(c.text)) << c.method;
}

TEST_F(ElementRevealTest, RandomisationIsPartOfTheKey) {
  const CValue element = Keep(NewElement("Hello"));
  // Building the model clears the name's dirty flag, which gives the next calls a known starting
  // state.
  Call(element, "__get_model", {CValue(true)});
  EXPECT_FALSE(Get(element, "__model_cache_name_dirty").Bool());
  EXPECT_EQ(Call(element, "randomize_animation", {CValue(false)}).Obj(), element.Obj());
  EXPECT_FALSE(Get(element, "__model_cache_name_dirty").Bool()) << "the same value";
  // Changing the setting only marks the name as stale. The new name is made by the next
  // __get_model, so the old one is saved here and compared after that call.
  const CValue before = Get(element, "__model_cache_name");
  Call(element, "randomize_animation", {CValue(true)});
  EXPECT_TRUE(Get(element, "__model_cache_name_dirty").Bool());
  EXPECT_TRUE(Get(element, "__randomize_animation").Bool());
  Call(element, "__get_model", {CValue(true)});
  EXPECT_NE(Text(Get(element, "__model_cache_name")), Text(before));
}

TEST_F(ElementRevealTest, IsAnimatedBuildsTheModel) {
  const CValue element = Keep(NewElement("Hello"));
  EXPECT_TRUE(Get(element, "__model").IsUndefined());
  EXPECT_FALSE(Call(element, "is_animated").Bool());
  const CValue model = Get(element, "__model");
  ASSERT_NE(model.Obj(), nullptr) << "built by the call";
  // Plain text has no animation, so the flag is set by hand on the built model. The answer turning
  // true shows that is_animated reads it from this model.
  Set(model, "__has_animation", true);
  EXPECT_TRUE(Call(element, "is_animated").Bool());
  EXPECT_FALSE(Call(Keep(NewElement("")), "is_animated").Bool()) << "no model";
}

}  // namespace

}  // namespace element_reveal_test
