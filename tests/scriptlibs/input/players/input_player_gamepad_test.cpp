// A player's gamepad queries over the binding part's real records: which
// pad a player uses and its type, with and without a binding in each source
// mode, the type override the lookups ignore, and the profile slots a
// player's gamepads cannot produce.
#include <string>

#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/players/InputPlayerGamepad.h"
#include "tests/scriptlibs/input/players/profiles_fixture.h"

namespace input_player_gamepad_test {

// Pads are records with a type name and the constants their mapping gives.
CValue PadIn(CScriptFrame& f, const CValue& slot) {
  const CValue pads = InputMember(InputStateNow(f), "__gamepads");
  // A slot that is undefined, negative or past the end of the array gives undefined, so the fakes
  // below test the kind of the result instead of the slot. The test on IsUndefined comes first so
  // that Real is never asked of a missing argument.
  if (slot.IsUndefined() || slot.Real() < 0 || slot.Real() >= pads.Length()) return CValue();
  return pads[slot.Int()];
}
QXL_SCRIPT(input_player_gamepad_fake_type) {
  const CValue pad = PadIn(f, f.Arg(0));
  f.Return(pad.Kind() == VALUE_OBJECT ? InputMember(pad, "__simple_type") : CValue("unknown"));
}
QXL_SCRIPT(input_player_gamepad_fake_connected) {
  // The range tests stand before the index, so an undefined slot, -1 or 12 answers false without
  // reading g_padConnected.
  f.Return(!f.Arg(0).IsUndefined() && f.Arg(0).Real() >= 0 && f.Arg(0).Real() < 12 && g_padConnected[f.Arg(0).Int()]);
}
QXL_SCRIPT(input_player_gamepad_fake_map) {
  const CValue pad = PadIn(f, f.Arg(0));
  // The mapping is handed out as a clone, so a caller that changes it leaves the pad's record as
  // the test built it. A slot without a record maps nothing, which makes every binding count as
  // invalid for it.
  f.Return(pad.Kind() == VALUE_OBJECT ? CallBuiltin("variable_clone", {InputMember(pad, "__kvgs")})
                                      : CallBuiltin("array_create", {CValue(0)}));
}

class PlayerGamepadTest : public InputProfilesTest {
 protected:
  // The three pad hooks go to the fakes above, so a test steers them through Pad. The binding and
  // profile checks go to the input scripts themselves, which is why their real error texts can be
  // tested.
  void SetUp() override {
    InputProfilesTest::SetUp();
    InputLib_Hooks.gamepadGetType = &qxl_Script_input_player_gamepad_fake_type;
    InputLib_Hooks.gamepadGetMap = &qxl_Script_input_player_gamepad_fake_map;
    InputLib_Hooks.gamepadIsConnected = &qxl_Script_input_player_gamepad_fake_connected;
    InputLib_Hooks.valueIsBinding = &qxl_Script_input_value_is_binding;
    InputLib_Hooks.profileExists = &qxl_Script_input_profile_exists;
  }
  static CValue Call(ScriptFunction script, std::vector<CValue> args = {}) { return Run(script, std::move(args)); }
  static std::string ErrorOf(ScriptFunction script, std::vector<CValue> args = {}) {
    return MessageOf([&] { Run(script, std::move(args)); });
  }
  // Builds the record that PadIn finds and sets the connection flag separately, so a pad can have
  // a type and a mapping while unplugged. The slot indexes g_padConnected unchecked, so keep it
  // within 0 to 11.
  void Pad(int32_t slot, const char* type, std::vector<CValue> kvgs, bool connected = true) {
    const CValue pad = CValue::NewStruct();
    CallBuiltin("variable_struct_set", {pad, CValue("__simple_type"), CValue(type)});
    const CValue list = CallBuiltin("array_create", {CValue(int32_t(kvgs.size()))});
    for (size_t i = 0; i < kvgs.size(); ++i) CallBuiltin("array_set", {list, CValue(int32_t(i)), kvgs[i]});
    CallBuiltin("variable_struct_set", {pad, CValue("__kvgs"), list});
    CallBuiltin("array_set", {InputMember(state_, "__gamepads"), CValue(slot), pad});
    g_padConnected[slot] = connected;
  }
  // Sources are appended, so the order of the Give calls is the order in which the player's
  // sources are searched.
  void Give(int32_t player, const CValue& source) {
    CallBuiltin("array_push", {InputMember(Player(player), "__source_array"), source});
  }
  CValue PadSource(int32_t slot) const { return InputMember(state_, "__source_gamepad")[slot]; }
  void Mode(double mode) { CallBuiltin("variable_struct_set", {state_, CValue("__source_mode"), CValue(mode)}); }
  // The invalid slots as "verb/alternate/kvg" words.
  static std::string Listed(const CValue& found) {
    std::string out;
    for (int32_t i = 0; i < found.Length(); ++i) {
      const CValue entry = found[i];
      out += (out.empty() ? "" : " ") + InputText(InputMember(entry, "verb")) + "/" +
             InputText(InputMember(entry, "alternate")) + "/" + InputText(InputMember(entry, "kvg"));
    }
    return out;
  }
  // Overwrites the alternates of one verb in player 0's gamepad profile, starting at alternate 0.
  // Alternates beyond the given list keep what they had.
  void Fill(const char* verb, std::vector<CValue> slots) {
    const CValue profile = InputMember(InputMember(Player(0), "__profiles_dict"), "gamepad");
    for (size_t i = 0; i < slots.size(); ++i)
      CallBuiltin("array_set", {InputMember(profile, verb), CValue(int32_t(i)), slots[i]});
  }
};

bool Says(const std::string& error, const std::string& text) { return error.find(text) != std::string::npos; }

TEST_F(PlayerGamepadTest, ThePlayersPadIsItsFirstConnectedOne) {
  Give(0, InputMember(state_, "__source_keyboard"));
  // A keyboard is a source but not a gamepad, so the slot is -1 and the type falls back to
  // "unknown".
  EXPECT_EQ(Call(qxl_Script_input_player_get_gamepad).Real(), -1);
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type)), "unknown");
  Pad(3, "ps4", {}, false);
  Pad(5, "switch", {});
  // Slot 3 is given first but is unplugged, so the lookup has to pass over it and settle on slot
  // 5.
  Give(0, PadSource(3));
  Give(0, PadSource(5));
  EXPECT_EQ(Call(qxl_Script_input_player_get_gamepad).Real(), 5);
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type)), "switch");
  EXPECT_TRUE(Says(ErrorOf(qxl_Script_input_player_get_gamepad, {CValue(4)}), "Player index too large (4"));
}

TEST_F(PlayerGamepadTest, ABindingCountsOnlyInTheMultideviceMode) {
  Pad(2, "xbox one", {});
  Pad(5, "switch", {});
  Give(1, PadSource(5));
  const CValue onTwo = PadButton(32769);
  // The binding names pad 2, which is not among player 1's sources. An answer of 2 or "xbox one"
  // can therefore come only from the binding, and 5 or "switch" only from the player.
  CallOn(onTwo, var___gamepad_set, {CValue(2)});
  const CValue nowhere = PadButton(32770);
  Mode(3);
  // In mode 3 the second argument is not even checked: the number 7 passes without an error, and a
  // real binding changes nothing.
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type, {CValue(1), CValue(7)})), "switch");
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type, {CValue(1), onTwo})), "switch");
  EXPECT_EQ(Call(qxl_Script_input_player_get_gamepad, {CValue(1), onTwo}).Real(), 5);
  Mode(4);
  // In mode 4 the same 7 is rejected, because the argument is now used and must be a binding.
  const std::string error = ErrorOf(qxl_Script_input_player_get_gamepad_type, {CValue(1), CValue(7)});
  EXPECT_TRUE(Says(error, "Parameter is not a binding (typeof=number)")) << error;
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type, {CValue(1), onTwo})), "xbox one");
  // A binding with no pad of its own falls back to the player's pad, slot 5.
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type, {CValue(1), nowhere})), "switch");
  EXPECT_EQ(Call(qxl_Script_input_player_get_gamepad, {CValue(1), onTwo}).Real(), 2);
}

TEST_F(PlayerGamepadTest, TheOverrideTakesNineNamesAndTheLookupsIgnoreIt) {
  Pad(0, "xbox 360", {});
  Give(2, PadSource(0));
  for (const char* type : {"xbox one", "xbox 360", "ps5", "ps4", "psx", "switch", "switch joycon left",
                           "switch joycon right", "gamecube"}) {
    Call(qxl_Script_input_player_gamepad_type_override_set, {CValue(type), CValue(2)});
    EXPECT_EQ(InputText(Call(qxl_Script_input_player_gamepad_type_override_get, {CValue(2)})), type);
  }
  Call(qxl_Script_input_player_gamepad_type_override_set, {CValue("ps4"), CValue(2)});
  // The stored override is "ps4", yet the type lookup still reports the type of the connected pad.
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_get_gamepad_type, {CValue(2)})), "xbox 360");
  const std::string error = ErrorOf(qxl_Script_input_player_gamepad_type_override_set, {CValue("xbox"), CValue(2)});
  EXPECT_TRUE(Says(error, "Gamepad type \"xbox\" not supported")) << error;
  // The rejected name raised its error before anything was stored, so the earlier override
  // survives.
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_gamepad_type_override_get, {CValue(2)})), "ps4");
  // Undefined is accepted besides the nine names and clears the override.
  Call(qxl_Script_input_player_gamepad_type_override_set, {CValue(), CValue(2)});
  EXPECT_TRUE(Call(qxl_Script_input_player_gamepad_type_override_get, {CValue(2)}).IsUndefined());
}

TEST_F(PlayerGamepadTest, InvalidBindingsListEverySlotAPadDoesNotMapOncePerSource) {
  const CValue gamepad("gamepad");
  // The player has no source yet, and slots are checked once per source, so nothing is listed.
  EXPECT_EQ(Listed(Call(qxl_Script_input_player_get_invalid_gamepad_bindings, {CValue(0), gamepad})), "");
  {
    CConsoleCapture capture;
    // Leaving out the profile only warns and returns an empty array, while an unknown profile name
    // below is an error.
    EXPECT_EQ(Call(qxl_Script_input_player_get_invalid_gamepad_bindings).Length(), 0);
    EXPECT_TRUE(Says(capture.Text(), "Warning! Cannot get invalid bindings, profile was <undefined>"))
        << capture.Text();
  }
  const std::string error = ErrorOf(qxl_Script_input_player_get_invalid_gamepad_bindings, {CValue(0), CValue("x")});
  EXPECT_TRUE(Says(error, "Profile name \"x\" doesn't exist")) << error;

  Fill("up", {PadButton(32769), Empty(), Key(CValue(65))});
  Fill("fire", {PadButton(32770), PadButton(32769), PadButton(32769)});
  Fill("menu", {PadButton(32771), PadButton(32769), PadButton(32769)});
  // Pad 1 maps all three buttons used above and pad 2 only 32769, so 32770 and 32771 fail on pad 2
  // alone. The empty slot and the key 65 fail on both.
  Pad(1, "ps5", {CValue(32769), CValue(32770), CValue(32771)});
  Pad(2, "psx", {CValue(32769)});
  Give(0, PadSource(1));
  Give(0, PadSource(2));
  const CValue first = Call(qxl_Script_input_player_get_invalid_gamepad_bindings, {CValue(0), gamepad});
  // The order is verb, then source, then alternate: "up" gives its alternates 1 and 2 for pad 1
  // and again for pad 2 before "fire" starts.
  EXPECT_EQ(Listed(first), "up/1/undefined up/2/65 up/1/undefined up/2/65 fire/0/32770 menu/0/32771");
  // Spoiling the returned array and its first entry shows that the next call builds its result
  // afresh.
  CallBuiltin("variable_struct_set", {first[0], CValue("verb"), CValue("changed")});
  CallBuiltin("array_resize", {first, CValue(1)});
  const CValue again = Call(qxl_Script_input_player_get_invalid_gamepad_bindings, {CValue(0), gamepad});
  EXPECT_EQ(Listed(again), "up/1/undefined up/2/65 up/1/undefined up/2/65 fire/0/32770 menu/0/32771");

  CallBuiltin("array_resize", {InputMember(Player(0), "__source_array"), CValue(0)});
  Give(0, InputMember(state_, "__source_keyboard"));
  // The keyboard has no pad mapping, so all three alternates of all three verbs are listed, 3 x 3
  // = 9, including the slots that hold 32769.
  EXPECT_EQ(Call(qxl_Script_input_player_get_invalid_gamepad_bindings, {CValue(0), gamepad}).Length(), 9);
}

}  // namespace input_player_gamepad_test
