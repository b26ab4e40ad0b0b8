// The public gamepad functions: which guards each applies, the slot range
// test, constant names, the mapping queries and the connection status.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_functions_test {

// The status part of the library's system tick, as the tick keeps it: each
// slot's status from input_gamepad_is_connected, and the frame's changes.
QXL_SCRIPT(gamepad_functions_test_status_tick) {
  // The status record is fetched from the library state on each run, and the writes below go into
  // that same record and its array, so whoever already holds the record sees the new values.
  const CValue status = Var(InputStateNow(f), var___gamepads_status).Get();
  CValue statuses = Var(status, var___gamepads).Get();
  // Both lists are new arrays on every run, so a change reported in one frame cannot linger into
  // the next.
  CValue added = f.Call(fn_array_create, {0});
  CValue dropped = f.Call(fn_array_create, {0});
  for (int32_t g = 0; g < statuses.Length(); ++g) {
    const bool now = f.Call(qxl_Script_input_gamepad_is_connected, {g}).Bool();
    // Any positive status counts as connected, so 1 (just connected) and 2 (still connected) are
    // treated alike, as are 0 and -1 on the other side.
    const bool before = statuses[g].Get().Real() > 0;
    // This is the steady value, which the two branches below replace on a change. A slot that
    // connects, stays and then drops out goes 0, 1, 2, -1, 0 over successive ticks.
    int64_t next = now ? 2 : 0;
    if (now && !before) {
      next = 1;
      CallBuiltin("array_push", {added, CValue(g)});
    } else if (!now && before) {
      next = -1;
      CallBuiltin("array_push", {dropped, CValue(g)});
    }
    statuses[g] = CValue::Int64(next);
  }
  // The lists are published only after the loop has visited every slot, and the flag after them is
  // derived from their lengths, so the three always agree.
  Var(status, var___new_connections) = added;
  Var(status, var___new_disconnections) = dropped;
  Var(status, var___any_changed) = added.Length() + dropped.Length() > 0;
}

namespace {

class GamepadFunctionsTest : public InputGamepadTest {
 protected:
  // The base must be set up first, then the pad in slot 0 is connected and built. The button goes
  // down only after the elapsed time and just before the single Poll and Tick, so each test starts
  // in a frame where gp_face1 is both held and newly pressed.
  void SetUp() override {
    InputGamepadTest::SetUp();
    Connect(0);
    pad_ = NewPad(0);
    Elapse(300);
    GamepadScript_SetButton(0, 12, 1);  // gp_face1 of a fixed slot, raw 12 in the XInput layout
    Poll();
    Tick(pad_);
  }
  static CValue Call(ScriptFunction fn, std::vector<CValue> args) { return Run(fn, std::move(args)); }
  // The constant defaults to gp_face1, the button that SetUp pressed, so a call with only a slot
  // asks about an input known to be down.
  static CValue Ask(ScriptFunction fn, const CValue& slot, double constant = INPUT_GP_FACE1) {
    return Run(fn, {slot, CValue(constant)});
  }
  CValue pad_;
};

TEST_F(GamepadFunctionsTest, WithoutGameInputTheMomentaryQueriesRefuseAndTheRestAnswer) {
  // These three must be true at the start. Otherwise the refusals below would pass on a pad that
  // simply had nothing pressed.
  ASSERT_TRUE(Ask(qxl_Script_input_gamepad_check, CValue(0)).Bool());
  ASSERT_TRUE(Ask(qxl_Script_input_gamepad_check_pressed, CValue(0)).Bool());
  ASSERT_TRUE(Run(qxl_Script_input_gamepad_any_pressed, {CValue(0)}).Bool());
  // Each flag is switched off alone while the other stays on, which shows that either one is
  // enough to block the queries.
  for (const char* flag : {"__game_input_allowed", "__gamepad_allowed"}) {
    SCOPED_TRACE(flag);
    SetState(flag, CValue(false));
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check, CValue(0)).Bool());
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check_pressed, CValue(0)).Bool());
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check_released, CValue(0)).Bool());
    EXPECT_FALSE(Run(qxl_Script_input_gamepad_any_pressed, {CValue(0)}).Bool());
    // The value query refuses with a real 0 and not with false. The two compare alike as numbers,
    // so the kind is checked as well.
    const CValue value = Ask(qxl_Script_input_gamepad_value, CValue(0));
    EXPECT_EQ(value.Kind(), VALUE_REAL);
    EXPECT_EQ(value.Real(), 0);
    // The information functions and the delta answer as usual.
    EXPECT_EQ(Ask(qxl_Script_input_gamepad_delta, CValue(0)).Real(), 0);
    EXPECT_EQ(Ask(qxl_Script_input_gamepad_delta, CValue(0)).Kind(), VALUE_REAL);
    EXPECT_TRUE(Ask(qxl_Script_input_gamepad_is_axis, CValue(0), INPUT_GP_AXISLH).Bool());
    EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_get_description, {CValue(0)})), "XInput");
    EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_get_type, {CValue(0)})), "xbox one");
    EXPECT_EQ(Run(qxl_Script_input_gamepad_get_map, {CValue(0)}).Length(), 20);
    EXPECT_TRUE(Ask(qxl_Script_input_gamepad_map_contains, CValue(0)).Bool());
    EXPECT_TRUE(Run(qxl_Script_input_gamepad_is_connected, {CValue(0)}).Bool());
    // The flag is put back so that the next pass, and the cleared case after the loop, start with
    // both gates open.
    SetState(flag, CValue(true));
  }

  // Cleared: the momentary queries and the delta refuse; the held check stays.
  SetState("__cleared", CValue(true));
  // The button is still down from SetUp and nothing has ticked since, so only the cleared flag can
  // account for the answers that change here.
  EXPECT_TRUE(Ask(qxl_Script_input_gamepad_check, CValue(0)).Bool());
  EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check_pressed, CValue(0)).Bool());
  EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check_released, CValue(0)).Bool());
  EXPECT_FALSE(Run(qxl_Script_input_gamepad_any_pressed, {CValue(0)}).Bool());
  // Here the delta refuses with a boolean false, whereas with the gates closed above it gave a
  // real 0. Only the kind separates the two.
  const CValue delta = Ask(qxl_Script_input_gamepad_delta, CValue(0));
  EXPECT_EQ(delta.Kind(), VALUE_BOOL);
  EXPECT_FALSE(delta.Bool());
  // The value is untouched by the cleared flag and still reads the full 1 of the pressed button.
  EXPECT_EQ(Ask(qxl_Script_input_gamepad_value, CValue(0)).Real(), 1);
}

TEST_F(GamepadFunctionsTest, ASlotOutsideTheRangeOrEmptyGetsEachFunctionsRefusal) {
  // -1 and 12 lie just outside the slots 0 to 11, and CValue() is no slot at all. 3 is inside the
  // range but has no pad, since SetUp connected only slot 0. -0.5 must be refused although cutting
  // off its fraction would give slot 0.
  for (const CValue& slot : {CValue(-1), CValue(12), CValue(), CValue(-0.5), CValue(3)}) {
    SCOPED_TRACE(InputText(slot));
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check, slot).Bool());
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_check_pressed, slot).Bool());
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_delta, slot).Bool());
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_is_axis, slot, INPUT_GP_AXISLH).Bool());
    EXPECT_FALSE(Run(qxl_Script_input_gamepad_is_connected, {slot}).Bool());
    EXPECT_FALSE(Ask(qxl_Script_input_gamepad_map_contains, slot).Bool());
    EXPECT_EQ(Ask(qxl_Script_input_gamepad_value, slot).Real(), 0);
    EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_get_description, {slot})), "Unknown");
    EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_get_type, {slot})), "unknown");
    // The refusal is an empty array rather than false or undefined, so a caller can loop over the
    // result without testing it first.
    const CValue map = Run(qxl_Script_input_gamepad_get_map, {slot});
    EXPECT_EQ(map.Kind(), VALUE_ARRAY);
    EXPECT_EQ(map.Length(), 0);
  }
  // 0.5 is slot 0.
  EXPECT_TRUE(Ask(qxl_Script_input_gamepad_check, CValue(0.5)).Bool());
  EXPECT_TRUE(Run(qxl_Script_input_gamepad_is_connected, {CValue(0.5)}).Bool());
  EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_get_description, {CValue(0.5)})), "XInput");
}

TEST_F(GamepadFunctionsTest, ConstantsAreNamedByValueAndTheMapTestNeedsNamedServedConstants) {
  // The lookup goes by numeric value: the text "gp_face1" is not accepted as a constant and gives
  // "unknown", just like 0 and an empty value.
  const struct {
    CValue constant;
    const char* name;
  } names[] = {{CValue(32799), "gp_guide"},     {CValue(32782), "gp_padd"},  {CValue(32808), "gp_touchpad"},
               {CValue(32807), "gp_paddle4"},   {CValue(32778), "gp_start"}, {CValue(0), "unknown"},
               {CValue("gp_face1"), "unknown"}, {CValue(), "unknown"}};
  for (const auto& n : names)
    EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_constant_get_name, {n.constant})), n.name)
        << InputText(n.constant);
  // The library's constants are read afresh at each call.
  SetState("__gp_guide", CValue(40000));
  // 40000 is found only because the state was changed a moment ago, so a table of names built once
  // and kept would fail here.
  EXPECT_EQ(InputText(Run(qxl_Script_input_gamepad_constant_get_name, {CValue(40000)})), "gp_guide");

  // The query takes a single constant or an array of them, and this helper passes either one on
  // for the pad in slot 0.
  const auto contains = [](const CValue& wanted) {
    return Run(qxl_Script_input_gamepad_map_contains, {CValue(0), wanted}).Bool();
  };
  // An empty array asks for nothing, so no element can fail and the answer is true.
  EXPECT_TRUE(contains(CallBuiltin("array_create", {CValue(0)})));
  EXPECT_FALSE(contains(CValue(12345)));
  EXPECT_TRUE(contains(CValue(INPUT_GP_SELECT)));
  EXPECT_FALSE(contains(CValue(32799))) << "named, but not served";
  // The array starts as two copies of gp_face1, which the pad has. Replacing the second with 32799
  // then shows that one unserved element makes the whole answer false.
  CValue both = CallBuiltin("array_create", {CValue(2), CValue(INPUT_GP_FACE1)});
  EXPECT_TRUE(contains(both));
  both[1] = CValue(32799);
  EXPECT_FALSE(contains(both));
}

TEST_F(GamepadFunctionsTest, TheStatusRecordShowsAConnectionForOneFrame) {
  const CValue status = Run(qxl_Script_input_gamepads_get_status, {});
  // Comparing the objects proves that the getter hands out the library's own record. The later
  // checks rely on this, as they read each tick's result through the same variable.
  EXPECT_EQ(status.Obj(), InputMember(state_, "__gamepads_status").Obj());
  // Every slot is marked unconnected, including slot 0 from SetUp, so the first tick finds no
  // change and gives a quiet baseline.
  SetState("__gamepad_connections_internal", CallBuiltin("array_create", {CValue(12), CValue(false)}));
  EXPECT_FALSE(Run(qxl_Script_input_gamepad_is_any_connected, {}).Bool());
  Run(qxl_Script_gamepad_functions_test_status_tick);
  EXPECT_FALSE(InputMember(status, "__any_changed").Bool());

  // Slot 2 is switched on directly in the library's connection array, so the any-connected query
  // sees it at once, before a status tick has run.
  CallBuiltin("array_set", {InputMember(state_, "__gamepad_connections_internal"), CValue(2), CValue(true)});
  EXPECT_TRUE(Run(qxl_Script_input_gamepad_is_any_connected, {}).Bool());
  Run(qxl_Script_gamepad_functions_test_status_tick);
  EXPECT_TRUE(InputMember(status, "__any_changed").Bool());
  // The length is asserted first because the next line indexes element 0.
  ASSERT_EQ(InputMember(status, "__new_connections").Length(), 1);
  EXPECT_EQ(InputMember(status, "__new_connections")[0].Real(), 2);
  EXPECT_EQ(InputMember(status, "__gamepads")[2].Real(), 1);
  // Nothing changed before this second tick, so slot 2 moves from 1 to 2 and the list of new
  // connections is empty again.
  Run(qxl_Script_gamepad_functions_test_status_tick);
  EXPECT_FALSE(InputMember(status, "__any_changed").Bool());
  EXPECT_EQ(InputMember(status, "__new_connections").Length(), 0);
  EXPECT_EQ(InputMember(status, "__gamepads")[2].Real(), 2);
  // After three ticks the getter still returns the same object: the record is updated in place and
  // never swapped for another.
  EXPECT_EQ(Run(qxl_Script_input_gamepads_get_status, {}).Obj(), status.Obj());
}

}  // namespace

}  // namespace gamepad_functions_test
