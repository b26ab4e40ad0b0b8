// The desync diff and the state summary over states saved from a running
// room: the lines each difference prints, and the lines that must not print.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/net/rollback/RollbackDiff.h"
#include "engine/net/rollback/RollbackSummary.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/CountedArray.h"
#include "tests/net/rollback_fixture.h"

namespace rollback_diff_test {

namespace {

// Body() measures and searches with these two texts, so they must match the printed frame to the
// character.
const char kHead[] = "============= Diff =============\n";
const char kTail[] = "=========== End Diff ===========\n";

class RollbackDiffTest : public RollbackRoomTest {
 protected:
  // Saves, lets change() alter the room, saves again and prints the diff.
  std::string DiffAfter(const std::function<void()>& change) {
    Saved base = Save();
    change();
    Saved rollback = Save();
    // Capturing starts after both saves, so nothing printed by change() or by saving mixes with
    // the diff.
    CConsoleCapture out(PlatformConsole::Output);
    RollbackDiff_Compare(base.block.data(), base.block.size(), rollback.block.data(), rollback.block.size());
    return out.Text();
  }
  // The lines between the position line and the end line, but the sizes.
  static std::string Body(const std::string& text) {
    // The search starts behind the head, whose own newline would otherwise be found, and so stops
    // at the end of the position line.
    const size_t start = text.find('\n', std::string(kHead).size()) + 1;
    const size_t end = text.rfind(kTail);
    std::string body = text.substr(start, end - start);
    // The size line appears only when the blocks differ in length, as when a real becomes a
    // string. Dropping it lets the cases state just the difference they are about.
    if (body.rfind("Diff in state len: ", 0) == 0) body.erase(0, body.find('\n') + 1);
    return body;
  }
  // The caller owns the array and frees it with RValue_Free once SetNamedValue has stored it.
  static RValue Array(int32_t n) {
    RValue a;
    a.flags = 0;
    a.arr = Array_Create();
    a.kind = VALUE_ARRAY;
    Array_SetLength(a.arr, n);
    return a;
  }
};

}  // namespace

TEST_F(RollbackDiffTest, IdenticalStatesPrintOnlyTheFrame) {
  CInstance* i = Make(0, 5.0f, 6.0f);
  i->SetNamedReal("v", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  Saved s = Save();
  CConsoleCapture out(PlatformConsole::Output);
  RollbackDiff_Compare(s.block.data(), s.block.size(), s.block.data(), s.block.size());
  // With no differing byte the reported position is the block's size: a block of 200 bytes prints
  // 200.
  EXPECT_EQ(out.Text(), std::string(kHead) + "Diff at byte position " + std::to_string(s.block.size()) + "\n" + kTail);
}

// For each case, before() runs ahead of the first save and after() between the two, so only what
// after() does may show up in the diff.
TEST_F(RollbackDiffTest, EachDifferencePrintsItsLine) {
  struct Case {
    const char* what;
    std::function<void(CInstance*)> before, after;
    std::string lines;
  };
  // An empty text means no line at all: 0.1 and 0.1000000001 differ as doubles but round to the
  // same float. In the array case element 0 changes as well, yet only the lengths may be printed.
  // Setting a path speed of 0 is already enough to give the instance a path.
  const Case cases[] = {
      {"reals equal in single precision", [](CInstance* i) { i->SetNamedReal("v", 0.1, RVALUE_FLAG_ALL_PROPERTIES); },
       [](CInstance* i) { i->SetNamedReal("v", 0.1000000001, RVALUE_FLAG_ALL_PROPERTIES); }, ""},
      {"reals", [](CInstance* i) { i->SetNamedReal("v", 0.1, RVALUE_FLAG_ALL_PROPERTIES); },
       [](CInstance* i) { i->SetNamedReal("v", 0.2, RVALUE_FLAG_ALL_PROPERTIES); },
       "Instance 0 (mover) diff in varMap.v: 0.100000 0.200000\n"},
      {"kinds only", [](CInstance* i) { i->SetNamedReal("v", 1.0, RVALUE_FLAG_ALL_PROPERTIES); },
       [](CInstance* i) { i->SetNamedString("v", "one", RVALUE_FLAG_ALL_PROPERTIES); },
       "Instance 0 (mover) diff in kind of rvalues of varMap.v: 0 1\n"},
      {"array lengths only",
       [](CInstance* i) {
         RValue a = Array(2);
         i->SetNamedValue("arr", &a, RVALUE_FLAG_ALL_PROPERTIES);
         RValue_Free(&a);
       },
       [](CInstance* i) {
         RValue a = Array(3);
         RValue_InitReal(&a.arr->items[0], 9.0);
         i->SetNamedValue("arr", &a, RVALUE_FLAG_ALL_PROPERTIES);
         RValue_Free(&a);
       },
       "Instance 0 (mover) diff in varMap.arr array lengths: 2 3\n"},
      {"path only in the rollback state", [](CInstance*) {}, [](CInstance* i) { i->SetPathSpeed(0.0f); },
       "Diff in paths 0: orig path exists: 0 rollback path exists: 1\n"},
      {"built-in field", [](CInstance*) {}, [](CInstance* i) { i->m_alarms[2] = 4; },
       "Instance 0 (mover) diff in timer[]: -1 4\n"},
  };
  for (const Case& c : cases) {
    CInstance* i = Make(0);
    // Set before the first save, so the expected "-1 4" does not depend on the alarm's default.
    i->m_alarms[2] = -1;
    c.before(i);
    const std::string text = DiffAfter([&] { c.after(i); });
    EXPECT_EQ(Body(text), c.lines) << c.what;
    // Destroying and then removing the instance empties the room again; otherwise the next case
    // would save this instance too.
    Instance_Destroy(i, i, TARGET_SELF, false, true);
    room_->RemoveMarkedInstances(true);
  }
}

TEST_F(RollbackDiffTest, SharedAndSelfReferringStructsAreComparedOnce) {
  CInstance* i = Make(0);
  RValue s;
  s.flags = 0;
  RValue_NewStruct(&s);
  // The struct now contains itself, so a comparison that did not remember visited structs would
  // never end.
  s.obj->SetNamedValue("me", &s, RVALUE_FLAG_ALL_PROPERTIES);
  s.obj->SetNamedReal("n", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("a", &s, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("b", &s, RVALUE_FLAG_ALL_PROPERTIES);
  // One struct stands behind "a", "a.me" and "b", so this single change can be reached by several
  // routes, yet one line is expected.
  const std::string text = DiffAfter([&] { s.obj->SetNamedReal("n", 2.0, RVALUE_FLAG_ALL_PROPERTIES); });
  // Reached first through the struct's own "me"; never again through "b".
  EXPECT_EQ(Body(text), "Instance 0 (mover) diff in varMap.a.varMap.me.varMap.n: 1.000000 2.000000\n");
}

TEST_F(RollbackDiffTest, DifferentInstanceCountsPrintOnlyTheCounts) {
  for (int k = 0; k < 3; ++k) Make(0, static_cast<float>(k));
  const std::string text = DiffAfter([&] { Make(0, 9.0f); });
  // Checked on the full text because Body() removes the size line.
  EXPECT_NE(text.find("Diff in state len: "), std::string::npos);
  const std::string body = Body(text);
  EXPECT_NE(body.find("Diff in number of instances: 3 != 4\n"), std::string::npos);
  EXPECT_EQ(body.find("Instance "), std::string::npos);
}

TEST_F(RollbackDiffTest, SummaryPrintsInstancesInputsAndRandomState) {
  Random_Seed(5);
  Rollback_SetFrame(2);
  Saved empty = Save();
  {
    // The capture ends with this block, so the second summary below is collected on its own.
    CConsoleCapture out(PlatformConsole::Output);
    RollbackState_PrintSummary(empty.block.data(), empty.block.size());
    const std::string text = out.Text();
    // rfind with position 0 matches only at the start, so this is a prefix test; the generator's
    // state values after "state: " are left open.
    EXPECT_EQ(text.rfind("** state summary **\ncurrent frame: 2, current room: 0\nsize: " +
                             std::to_string(empty.block.size()) +
                             " bytes\n\nnumber of instances: 0\n\n\ninput data:\n\n"
                             "random state:\nseed: 5\nindex: 0\nstate: ",
                         0),
              0u)
        << text;
  }
  Make(0, 1.5f, 2.0f);
  RollbackInput_DefineDefault();
  RollbackInput_AllocateBuffers(1);
  // Two bytes for the one player, saved in the block as ab 01.
  RollbackInput.previous.data = {0xab, 0x01};
  Saved one = Save();
  // The session now holds two players: the summary reads four input bytes.
  RollbackInput_AllocateBuffers(2);
  CConsoleCapture out(PlatformConsole::Output);
  RollbackState_PrintSummary(one.block.data(), one.block.size());
  const std::string text = out.Text();
  EXPECT_NE(text.find("number of instances: 1\n- mover, x: 1.500000, y: 2.000000\n\n"), std::string::npos) << text;
  // Only the first two groups are checked by value, since the other two bytes read lie beyond the
  // saved input.
  EXPECT_NE(text.find("\ninput data:\nab 01 "), std::string::npos) << text;
  // 12 is the length of "input data:\n", so at points to the first hex digit. Four groups of three
  // characters make the 12 expected below.
  const size_t at = text.find("input data:\n") + 12;
  EXPECT_EQ(text.substr(at, text.find('\n', at) - at).size(), 12u) << text;  // four "%02x " groups
}

}  // namespace rollback_diff_test
