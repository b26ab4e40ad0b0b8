// The typist's record and controls and its state queries: construction
// and reset, the direction changes, the sound setters, pauses cycling the
// windows, the refused glyph-data calls, and the progress number over the
// pages of a real element.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/typist/typist_fixture.h"

namespace typist_record_test {
namespace {

using Doubles = std::vector<double>;
// The infinities serve as starting values that need no special case: a frame number compares
// greater than negative infinity, and a finite time compares less than positive infinity.
constexpr double kInf = std::numeric_limits<double>::infinity();

class TypistRecordTest : public TypistTest {};

TEST_F(TypistRecordTest, ANewTypistAndTheDirectionChanges) {
  const CValue typist = Keep(Typist());
  // The six numbers are three windows of two, the head at an even index and its tail right behind
  // it. With no smoothness set yet, tail and head coincide at 0.
  EXPECT_EQ(Windows(typist), Doubles(6, 0));
  EXPECT_EQ(Num(typist, "__window_index"), 0);
  EXPECT_EQ(Num(typist, "__last_tick_frame"), -kInf);
  EXPECT_EQ(Num(typist, "__delay_end"), -1);
  EXPECT_EQ(Num(typist, "__sync_pause_end"), kInf);
  EXPECT_EQ(Num(typist, "__sound_finish_time"), Now()) << "current_time at construction";
  EXPECT_EQ(Get(typist, "__ease_method").Kind(), uint32_t(VALUE_INT32));
  EXPECT_FALSE(Get(typist, "__per_line").Bool());
  EXPECT_TRUE(Get(Keep(Typist(true)), "__per_line").Bool());
  EXPECT_FALSE(Get(Keep(Typist(CValue())), "__per_line").Bool()) << "undefined selects the default";
  EXPECT_TRUE(Get(typist, "reset").Kind() == uint32_t(VALUE_OBJECT)) << "methods on the statics";

  // The smoothness is stored before the reset builds the windows.
  EXPECT_EQ(Call(typist, "in", {CValue(1), CValue(5)}).Obj(), typist.Obj()) << "chains";
  // With smoothness 5 a tail starts at 0 - 5 = -5. Resetting before storing the smoothness would
  // have built these tails from the old value.
  EXPECT_EQ(Windows(typist), (Doubles{0, -5, -5, -5, -5, -5}));
  // The same direction keeps the reveal and only changes speed and smoothness.
  Call(typist, "in", {CValue(2), CValue(0)});
  // The head and the character count are planted by hand, since nothing is drawn in this test. If
  // the next "in" reset the page, both would fall back to 0 and the checks for 3 would catch it.
  CallBuiltin("array_set", {Get(typist, "__window_array"), CValue(0), CValue(3)});
  Set(typist, "__last_character", 3);
  Call(typist, "skip");
  Call(typist, "in", {CValue(4), CValue(0)});
  EXPECT_EQ(Head(typist), 3);
  EXPECT_EQ(Num(typist, "__last_character"), 3);
  EXPECT_EQ(Num(typist, "__speed"), 4);
  EXPECT_FALSE(Get(typist, "__skip").Bool()) << "in ends a skip";
  // A new direction restarts the page; out types forwards by default.
  Call(typist, "out", {CValue(1), CValue(2)});
  // Tails of -2 show that the windows were rebuilt from this call's smoothness, and the planted
  // head of 3 is gone.
  EXPECT_EQ(Windows(typist), (Doubles{0, -2, -2, -2, -2, -2}));
  EXPECT_EQ(Num(typist, "__last_character"), 0);
  EXPECT_FALSE(Get(typist, "__backwards").Bool());
  EXPECT_FALSE(Get(typist, "__in").Bool());
  // Direction and numbers stay the same here, so this shows that the backwards flag is taken over
  // even when "out" follows "out".
  Call(typist, "out", {CValue(1), CValue(2), CValue(true)});
  EXPECT_TRUE(Get(typist, "__backwards").Bool());
}

TEST_F(TypistRecordTest, TheSoundSettersWrapOneSoundAndKeepTheOverlap) {
  const CValue typist = Keep(Typist());
  Call(typist, "sound", {CValue(7), CValue(30), CValue(0.9), CValue(1.1)});
  const CValue sounds = Get(typist, "__sound_array");
  ASSERT_EQ(sounds.Length(), 1);
  EXPECT_EQ(sounds[0].Real(), 7);
  // The call gave no gain, so this is the default. The later 0.5 therefore has to come from the
  // per-character setter.
  EXPECT_EQ(Num(typist, "__sound_gain"), 1.0);
  EXPECT_EQ(Num(typist, "__sound_pitch_min"), 0.9);
  EXPECT_EQ(Num(typist, "__sound_pitch_max"), 1.1);
  EXPECT_FALSE(Get(typist, "__sound_per_char").Bool());
  const CValue pair = Keep(CallBuiltin("array_create", {CValue(2), CValue(8)}));
  // The undefined fourth argument stands where the exception characters would go, so the call
  // passes without the glyph-data switch and the gain can still be given fifth. This setter has no
  // overlap argument, which is why the 30 from the earlier call must survive.
  Call(typist, "sound_per_char", {pair, CValue(0.8), CValue(1.2), CValue(), CValue(0.5)});
  EXPECT_EQ(Get(typist, "__sound_array").Obj(), pair.Obj());
  EXPECT_EQ(Get(typist, "__sound_array").v.arr, pair.v.arr) << "an array is kept as given";
  EXPECT_EQ(Num(typist, "__sound_overlap"), 30);
  EXPECT_EQ(Num(typist, "__sound_gain"), 0.5);
  EXPECT_TRUE(Get(typist, "__sound_per_char").Bool());
}

TEST_F(TypistRecordTest, PausesCycleTheWindowsAndUnpauseAlwaysEndsASkip) {
  const CValue typist = Keep(Typist());
  Call(typist, "in", {CValue(1), CValue(2)});
  // Not paused: no window, but the skip ends.
  Call(typist, "skip");
  Call(typist, "unpause");
  EXPECT_EQ(Num(typist, "__window_index"), 0);
  EXPECT_FALSE(Get(typist, "__skip").Bool());
  // Each head is written into whichever window is current, and the index then steps by 2 modulo 6:
  // 0 to 2, 2 to 4, and 4 back to 0.
  const double heads[] = {4, 6, 9};
  const double indices[] = {2, 4, 0};
  for (int i = 0; i < 3; ++i) {
    // Just the head slot is overwritten, so the closed window keeps the tail it was opened with.
    // The final array check relies on that.
    CallBuiltin("array_set", {Get(typist, "__window_array"), Get(typist, "__window_index"), CValue(heads[i])});
    Call(typist, "pause");
    EXPECT_TRUE(Call(typist, "get_paused").Bool());
    Call(typist, "unpause");
    EXPECT_EQ(Num(typist, "__window_index"), indices[i]);
    EXPECT_EQ(Head(typist), heads[i]) << "the new window opens at the head";
    EXPECT_EQ(Tail(typist), heads[i] - 2);
    EXPECT_FALSE(Call(typist, "get_paused").Bool());
  }
  // Traced by pairs: window 2 opened as {4, 2} and its head was then set to 6, window 4 opened as
  // {6, 4} and its head was set to 9, and window 0, first {4, -2}, was overwritten with {9, 7}. A
  // closed window keeps its values until its turn comes round again.
  EXPECT_EQ(Windows(typist), (Doubles{9, 7, 6, 2, 9, 4})) << "the third opening reuses window 0";
}

TEST_F(TypistRecordTest, TheGlyphDataCallsAreRefusedAndTheDelayTableStillEmpties) {
  const CValue typist = Keep(Typist());
  // The refusal comes before the table is touched, so the entries below have to be planted
  // directly in the struct to test removal.
  EXPECT_EQ(CallError(typist, "character_delay_add", {CValue("a"), CValue(100)}),
            Fatal("QUILL_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use per-character delay"));
  EXPECT_EQ(CallError(typist, "sound_per_char", {CValue(1), CValue(1), CValue(1), CValue("., ")}),
            Fatal("QUILL_ALLOW_GLYPH_DATA_GETTER must be set to <true> to use sound-per-character exceptions"));
  // A delay table as the switch would have filled it: the pair key is
  // first | second << 32; removing leaves the flag, clearing resets both.
  const CValue table = Get(typist, "__character_delay_dict");
  // For "ab" the key is 97 + 98 * 2^32 = 420906795105, written as decimal text because struct
  // members are named by strings. The cast to 64 bits must come before the shift, since shifting a
  // 32-bit int by 32 is undefined in C++.
  const std::string pair = std::to_string(int64_t('a') | (int64_t('b') << 32));
  CallBuiltin("variable_struct_set", {table, CValue(pair.c_str()), CValue(50)});
  CallBuiltin("variable_struct_set", {table, CValue("97"), CValue(20)});
  Set(typist, "__character_delay", true);
  // Of a longer string the first two characters form the key, so "abc" removes the entry for "ab".
  // The entry for "a" alone, key 97, has to stay.
  Call(typist, "character_delay_remove", {CValue("abc")});
  EXPECT_FALSE(CallBuiltin("variable_struct_exists", {table, CValue(pair.c_str())}).Bool());
  EXPECT_TRUE(CallBuiltin("variable_struct_exists", {table, CValue("97")}).Bool());
  // A number is taken as the character code itself, so 97 finds the same entry that was stored
  // under the text "97".
  Call(typist, "character_delay_remove", {CValue(97)});
  EXPECT_FALSE(CallBuiltin("variable_struct_exists", {table, CValue("97")}).Bool());
  EXPECT_TRUE(Get(typist, "__character_delay").Bool());
  Call(typist, "character_delay_clear");
  EXPECT_FALSE(Get(typist, "__character_delay").Bool());
  // Clearing puts a new struct in place instead of emptying the old one, so a handle taken
  // earlier, like the one held here, no longer shows the typist's table.
  EXPECT_NE(Get(typist, "__character_delay_dict").Obj(), table.Obj());
}

TEST_F(TypistRecordTest, TheQueriesReadTheFlagsAndTheHead) {
  const CValue typist = Keep(Typist());
  const CValue scope = Keep(CValue::NewStruct());
  EXPECT_EQ(Call(typist, "get_position").Real(), 0);
  EXPECT_TRUE(Call(typist, "get_text_element").IsUndefined());
  EXPECT_TRUE(Call(typist, "get_execution_scope").IsUndefined());
  // The nesting works because each setter returns the typist, so one expression also checks that
  // these calls chain.
  Call(Call(Call(typist, "skip"), "ignore_delay"), "execution_scope", {scope});
  EXPECT_TRUE(Call(typist, "get_skip").Bool());
  EXPECT_TRUE(Call(typist, "get_ignore_delay").Bool());
  EXPECT_EQ(Call(typist, "get_execution_scope").Obj(), scope.Obj());
  CallBuiltin("array_set", {Get(typist, "__window_array"), CValue(0), CValue(2.5)});
  EXPECT_EQ(Call(typist, "get_position").Real(), 0) << "no direction yet";
  Call(typist, "in", {CValue(1), CValue(0)});
  // The head is written a second time because the first "in" sets a direction and rebuilds the
  // windows, which wipes the 2.5 written before it.
  CallBuiltin("array_set", {Get(typist, "__window_array"), CValue(0), CValue(2.5)});
  EXPECT_EQ(Call(typist, "get_position").Real(), 2.5);
  const CValue element = Element("abc");
  Update(element, typist);
  // The typist hands out a weak reference, not the element, so the element is reached through its
  // "ref" member.
  EXPECT_EQ(Get(Call(typist, "get_text_element"), "ref").Obj(), element.Obj());
}

TEST_F(TypistRecordTest, TheStateFollowsTheCurrentWindowOverTheBoundPage) {
  // Nine letters: the page counts ten positions.
  const CValue element = Element("abcdefghi");
  ASSERT_EQ(Size(element), 10);
  // A page without characters (an empty text builds no model at all).
  const CValue empty = Element("xyz");
  Set(Call(Call(empty, "__get_model", {CValue(true)}), "__get_page_array")[0], "__character_count", 0);
  // Bound without moving: speed 0 keeps the head where each case puts it.
  const auto bound = [&](const CValue& to, bool in, double smoothness) {
    const CValue typist = Keep(Typist());
    Call(typist, in ? "in" : "out", {CValue(0), CValue(smoothness)});
    Update(to, typist);
    return typist;
  };
  // Both slots belong to window 0, which is the current one because these typists have not been
  // through a pause or hold. The head goes in the even slot and the tail in the odd one.
  const auto place = [&](const CValue& typist, double head, double tail) {
    CallBuiltin("array_set", {Get(typist, "__window_array"), CValue(0), CValue(head)});
    CallBuiltin("array_set", {Get(typist, "__window_array"), CValue(1), CValue(tail)});
  };
  const CValue fresh = Keep(Typist());
  EXPECT_EQ(Call(fresh, "get_state").Real(), 0) << "never ticked";
  Call(fresh, "in", {CValue(1), CValue(0)});
  EXPECT_EQ(Call(fresh, "get_state").Real(), 0) << "not drawn yet";
  // A typist that has been drawn but was given no direction counts as fully shown, unlike the
  // undrawn ones above, which report 0.
  const CValue undirected = Keep(Typist());
  Update(element, undirected);
  EXPECT_EQ(Call(undirected, "get_state").Real(), 1);
  EXPECT_EQ(Call(bound(empty, true, 0), "get_state").Real(), 1) << "an empty page";

  struct Case {
    bool in;
    double smoothness, head, tail;
    bool waiting;
    double state;
  };
  const double epsilon = 0.00001;
  // Typing in gives head / (count + smoothness), so head 10 with smoothness 4 is 10 / 14, but a
  // tail that has also reached 10 makes it exactly 1. Typing out adds 1, so head 3 is 1 + 3 / 10 =
  // 1.3. A waiting event keeps a finished "in" at 0.99998 and leaves "out" unchanged.
  const Case cases[] = {
      {true, 0, 5, 5, false, 0.5},        {true, 0, 10, 10, false, 1}, {true, 0, 10, 10, true, 1 - 2 * epsilon},
      {true, 4, 10, 6, false, 10.0 / 14}, {true, 4, 10, 10, false, 1}, {false, 0, 3, 3, false, 1.3},
      {false, 0, 3, 3, true, 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.head) + " " + std::to_string(c.tail) + (c.waiting ? " waiting" : ""));
    const CValue typist = bound(element, c.in, c.smoothness);
    place(typist, c.head, c.tail);
    // An event left on the stack means the page is not finished, even with head and tail at the
    // end, so callers that wait for exactly 1 do not go on too early.
    if (c.waiting) CallBuiltin("array_push", {Get(typist, "__event_stack"), Keep(Event("pause"))});
    EXPECT_NEAR(Call(typist, "get_state").Real(), c.state, 1e-12);
    if (c.waiting && c.in) {
      // A pending delay holds it short of done too.
      CallBuiltin("array_resize", {Get(typist, "__event_stack"), CValue(0)});
      Set(typist, "__delay_paused", true);
      EXPECT_NEAR(Call(typist, "get_state").Real(), c.state, 1e-12);
    }
  }
  // A page the element no longer has.
  const CValue typist = bound(element, true, 0);
  // The element has a single page, so index 3 points past the end. The query answers 1 instead of
  // reading a page that is not there.
  Set(typist, "__last_page", 3);
  EXPECT_EQ(Call(typist, "get_state").Real(), 1);

  // The element collected: 2 in either direction.
  for (bool in : {true, false}) {
    const CValue lost = Keep(Typist());
    Call(lost, in ? "in" : "out", {CValue(0), CValue(0)});
    {
      // The inner block ends this local handle before the collection runs. The typist's own link
      // is weak and does not keep the element alive.
      const CValue gone = Quill(in ? "gone in" : "gone out");
      Update(gone, lost);
      Call(gone, "flush");
    }
    // The generator keeps the last element it built: another takes its place.
    Element(in ? "other in" : "other out");
    GC_Collect(-1);
    EXPECT_EQ(Call(lost, "get_state").Real(), 2) << in;
  }
}

}  // namespace
}  // namespace typist_record_test
