// A player's profiles and the bindings in them: the automatic rule over
// source modes and sources, setting, creating, ensuring and destroying
// profiles, the fallback profile of a player without one, the device rule
// of the single-device automatic profiles, and who owns a slot's record.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/players/profiles_fixture.h"

namespace input_player_profiles_test {

namespace {

// Adds helpers that turn traces, errors and labels into strings, so that the tests can compare
// whole messages.
class PlayerProfilesTest : public InputProfilesTest {
 protected:
  // The debug output of a call.
  template <class Call>
  static std::string Traced(Call call) {
    // The capture begins just before the call and its text is taken before it goes out of scope,
    // so traces from earlier setup calls are not mixed in.
    CConsoleCapture capture;
    call();
    return capture.Text();
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Wraps a message in the head and tail of the library's own errors: "Invalid source (9)" becomes
  // the line "Input 1.0.0:", the text on the next line, and a last line holding one blank.
  static std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }
  static std::string Label(const CValue& binding) { return InputText(InputMember(binding, "__label")); }
};

// The rows follow the order of precedence. A ghost gets nothing whatever its sources, mode 4 then
// decides for player 0 even without a source, and otherwise the sources decide. A single source
// names its device's profile, with keyboard and mouse sharing one, and two sources give "mixed".
TEST_F(PlayerProfilesTest, TheAutomaticProfileFollowsTheModeThenTheSources) {
  const CValue keyboard = InputMember(state_, "__source_keyboard");
  const struct {
    const char* what;
    int32_t player;
    double mode;
    bool ghost;
    std::vector<CValue> sources;
    const char* profile;  // null: undefined
  } cases[] = {
      {"ghost", 0, 4, true, {keyboard}, nullptr},
      {"player 0 in multidevice, no source", 0, 4, false, {}, "multidevice"},
      {"player 1 in multidevice", 1, 4, false, {GamepadSource(0)}, "gamepad"},
      {"no source", 1, 2, false, {}, nullptr},
      {"lone keyboard", 0, 2, false, {keyboard}, "keyboard_and_mouse"},
      {"lone mouse record", 1, 2, false, {SourceOfKind(1)}, "keyboard_and_mouse"},
      {"lone gamepad", 1, 2, false, {GamepadSource(3)}, "gamepad"},
      {"lone touch", 1, 2, false, {InputMember(state_, "__source_touch")}, "touch"},
      {"two pads", 1, 2, false, {GamepadSource(0), GamepadSource(1)}, "mixed"},
      {"separate keyboard and mouse", 0, 2, false, {SourceOfKind(0), SourceOfKind(1)}, "mixed"},
  };
  // The rows run on one shared state, so each sets the mode, the ghost flag and the sources itself
  // and does not rely on the row before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetStateField("__source_mode", CValue(c.mode));
    SetField(c.player, "__ghost", CValue(c.ghost));
    SetSources(c.player, c.sources);
    const CValue automatic = CallOn(Player(c.player), var___profile_get_auto);
    if (c.profile == nullptr) {
      EXPECT_TRUE(automatic.IsUndefined());
    } else {
      EXPECT_EQ(InputText(automatic), c.profile);
    }
    // Rows switch between players, so a flag left on would stay with this player after its row.
    SetField(c.player, "__ghost", CValue(false));
  }
  SetStateField("__source_mode", CValue(2));
  // A source kind the rule does not know raises an error, unlike an empty source list, which just
  // gives undefined.
  SetSources(1, {SourceOfKind(9)});
  EXPECT_EQ(ErrorOf(Player(1), var___profile_get_auto), Error("Invalid source (9)"));
  // Without an automatic profile, selecting it keeps the current one.
  SetSources(1, {});
  // Selecting by name does not ask for a matching source: player 1 has none here and still gets
  // "touch".
  CallOn(Player(1), var___profile_set, {CValue("touch")});
  CallOn(Player(1), var___profile_set_auto);
  EXPECT_EQ(InputText(Field(1, "__profile_name")), "touch");
  SetSources(1, {GamepadSource(2)});
  CallOn(Player(1), var___profile_set_auto);
  EXPECT_EQ(InputText(Field(1, "__profile_name")), "gamepad");
}

TEST_F(PlayerProfilesTest, SettingAProfileTracesOnlyAChange) {
  const std::string undefinedSet = Traced([&] { CallOn(Player(1), var___profile_set, {CValue()}); });
  EXPECT_EQ(undefinedSet, "Input: Warning! Failed to set profile for player 1 (was undefined)\n");
  EXPECT_TRUE(Field(1, "__profile_name").IsUndefined());
  // A name the player lacks raises, while undefined above only warns. Neither gives the player a
  // profile.
  EXPECT_EQ(ErrorOf(Player(1), var___profile_set, {CValue("x")}), Error("Profile \"x\" doesn't exist for player 1"));
  EXPECT_EQ(Traced([&] { CallOn(Player(1), var___profile_set, {CValue("gamepad")}); }),
            "Input: Setting player 1 profile to \"gamepad\"\n");
  // Setting the profile that is already current counts as no change, so nothing is traced.
  EXPECT_EQ(Traced([&] { CallOn(Player(1), var___profile_set, {CValue("gamepad")}); }), "");
  EXPECT_EQ(InputText(Field(1, "__profile_name")), "gamepad");

  // Resolving a name: undefined is the current one, an unknown one raises.
  EXPECT_EQ(InputText(CallOn(Player(1), var___profile_get)), "gamepad");
  // Player 2 has no current profile, so undefined resolves to undefined without an error.
  EXPECT_TRUE(CallOn(Player(2), var___profile_get, {CValue()}).IsUndefined());
  EXPECT_EQ(ErrorOf(Player(2), var___profile_get, {CValue("x")}), Error("Profile \"x\" doesn't exist for player 2"));
  // Undefined counts as existing even though player 2 has no current profile, so true here does
  // not promise a profile that can be read.
  EXPECT_TRUE(CallOn(Player(2), var___profile_exists, {CValue()}).Bool());
  EXPECT_FALSE(CallOn(Player(2), var___profile_exists, {CValue("x")}).Bool());
  // The three are the defaults "keyboard_and_mouse", "gamepad" and "touch". The automatic rule can
  // also answer "mixed" or "multidevice", which a player does not have until they are created.
  EXPECT_EQ(CallOn(Player(2), var___profile_get_array).Length(), 3);
}

TEST_F(PlayerProfilesTest, ANewProfileHasThreeEmptyBindingsOfItsOwnPerVerb) {
  CallOn(Player(0), var___profile_create, {CValue("mine")});
  const CValue mine = Profile(0, "mine");
  std::vector<ZqrObjectBase*> seen;
  for (const char* verb : kInputProfileVerbs) {
    const CValue alternates = InputMember(mine, verb);
    ASSERT_EQ(alternates.Length(), 3) << verb;
    for (int32_t a = 0; a < 3; ++a) {
      const CValue binding = alternates[a];
      EXPECT_TRUE(InputMember(binding, "__type").IsUndefined());
      EXPECT_EQ(Label(binding), "empty binding");
      // Compares each binding with all earlier ones, across alternates and verbs. One shared empty
      // record would pass the label check above, yet an edit in one slot would then show in the
      // others.
      for (ZqrObjectBase* other : seen) EXPECT_NE(binding.Obj(), other);
      seen.push_back(binding.Obj());
    }
  }
  // Creating does not select.
  EXPECT_TRUE(Field(0, "__profile_name").IsUndefined());

  // A name in use, a default one included, is refused and left as it was.
  EXPECT_EQ(ErrorOf(Player(0), var___profile_create, {CValue("mine")}),
            Error("Profile \"mine\" already exists for player 0"));
  EXPECT_EQ(ErrorOf(Player(0), var___profile_create, {CValue("gamepad")}),
            Error("Profile \"gamepad\" already exists for player 0"));
  // The same object as before shows that the refused call did not put a fresh profile over the old
  // one.
  EXPECT_EQ(Profile(0, "mine").Obj(), mine.Obj());

  // Ensuring an existing profile adds nothing, not even a verb it lacks.
  CallBuiltin("variable_struct_remove", {mine, CValue("menu")});
  CallOn(Player(0), var___profile_ensure, {CValue("mine")});
  EXPECT_FALSE(CallBuiltin("variable_struct_exists", {mine, CValue("menu")}).Bool());
  // Ensuring a new one gives it every verb.
  CallOn(Player(0), var___profile_ensure, {CValue("other")});
  for (const char* verb : kInputProfileVerbs) EXPECT_EQ(InputMember(Profile(0, "other"), verb).Length(), 3) << verb;
  EXPECT_EQ(ErrorOf(Player(0), var___profile_ensure, {CValue("")}), Error("Profile name cannot be an empty string"));
}

TEST_F(PlayerProfilesTest, DestroyingKeepsDefaultsAndFallsBackToTheAutomaticProfile) {
  EXPECT_EQ(ErrorOf(Player(1), var___profile_destroy, {CValue("gamepad")}),
            Error("Cannot remove profile \"gamepad\" as it is a default profile"));
  EXPECT_TRUE(CallOn(Player(1), var___profile_exists, {CValue("gamepad")}).Bool());

  // A one-pad player losing its current custom profile gets "gamepad".
  SetSources(1, {GamepadSource(0)});
  CallOn(Player(1), var___profile_create, {CValue("mine")});
  CallOn(Player(1), var___profile_set, {CValue("mine")});
  // Destroying the current profile also has to move the player off it, or __profile_name would go
  // on naming a profile that is no longer in the store.
  CallOn(Player(1), var___profile_destroy, {CValue("mine")});
  EXPECT_EQ(InputText(Field(1, "__profile_name")), "gamepad");
  EXPECT_FALSE(CallOn(Player(1), var___profile_exists, {CValue("mine")}).Bool());

  // Another profile than the current one: only the store changes.
  CallOn(Player(1), var___profile_create, {CValue("spare")});
  // An empty trace shows that no profile was set along the way, since a change of profile is
  // traced.
  EXPECT_EQ(Traced([&] { CallOn(Player(1), var___profile_destroy, {CValue("spare")}); }), "");
  EXPECT_EQ(InputText(Field(1, "__profile_name")), "gamepad");

  // Without sources there is no automatic profile: the warning, no profile.
  CallOn(Player(2), var___profile_create, {CValue("mine")});
  CallOn(Player(2), var___profile_set, {CValue("mine")});
  // The warning is the one for setting an undefined profile. Selecting the automatic profile keeps
  // the current one when there is none to choose, but here the old name is gone, so the player
  // ends without a profile.
  EXPECT_EQ(Traced([&] { CallOn(Player(2), var___profile_destroy, {CValue("mine")}); }),
            "Input: Warning! Failed to set profile for player 2 (was undefined)\n");
  EXPECT_TRUE(Field(2, "__profile_name").IsUndefined());
}

TEST_F(PlayerProfilesTest, WithoutAProfileTheFallbackPicksByPlatformAndDevices) {
  // The last argument asks for the fallback profile. With false, a player without a current
  // profile gets an empty binding without any look at platform or devices.
  const CValue shared = CallOn(Player(2), var___binding_get, {CValue(), CValue("fire"), CValue(0), CValue(false)});
  EXPECT_EQ(Label(shared), "empty binding");
  // Another player, verb and alternate still give the same object, so a caller that edited it
  // would change it for every player without a profile.
  EXPECT_EQ(CallOn(Player(3), var___binding_get, {CValue(), CValue("up"), CValue(1), CValue(false)}).Obj(),
            shared.Obj());
  EXPECT_EQ(CallOn(Player(2), var___binding_get, {CValue(), CValue("fire"), CValue(0), CValue(false)}).Obj(),
            shared.Obj());

  // The platform and device flags are set by hand, so the outcome does not depend on the machine
  // that runs the test.
  SetStateField("__on_desktop", CValue(true));
  SetStateField("__on_mobile", CValue(false));
  SetStateField("__keyboard_allowed", CValue(true));
  SetStateField("__gamepad_allowed", CValue(true));
  SetStateField("__on_steam_deck", CValue(false));
  // Asks again with the flags as they stand. They carry over from step to step, so the order of
  // the steps matters: the Steam Deck flag, once set, stays on to the end.
  const auto fallback = [&] {
    return CallOn(Player(2), var___binding_get, {CValue(), CValue("fire"), CValue(0), CValue(true)});
  };
  // The keyboard wins on the desktop even with a gamepad available.
  EXPECT_EQ(fallback().Obj(), Slot(2, "keyboard_and_mouse", "fire", 0).Obj());
  // On a Steam Deck with a gamepad available the gamepad's profile.
  SetStateField("__on_steam_deck", CValue(true));
  EXPECT_EQ(fallback().Obj(), Slot(2, "gamepad", "fire", 0).Obj());
  // Nothing available: the shared empty binding.
  SetStateField("__keyboard_allowed", CValue(false));
  SetStateField("__mouse_allowed", CValue(false));
  SetStateField("__gamepad_allowed", CValue(false));
  SetStateField("__touch_allowed", CValue(false));
  EXPECT_EQ(fallback().Obj(), shared.Obj());
  // A fallback profile the player lacks gives no binding at all.
  SetStateField("__gamepad_allowed", CValue(true));
  // The flags pick "gamepad" again, but the player no longer has it. The result is undefined and
  // not the shared empty binding, so code using the fallback has to allow for both.
  CallBuiltin("variable_struct_remove", {Field(2, "__profiles_dict"), CValue("gamepad")});
  EXPECT_TRUE(fallback().IsUndefined());

  // With a current profile the flag plays no part.
  CallOn(Player(1), var___profile_set, {CValue("touch")});
  // The flags would still pick "gamepad" for a player without a profile, so getting the "touch"
  // slot shows that the current profile comes first.
  EXPECT_EQ(CallOn(Player(1), var___binding_get, {CValue(), CValue("fire"), CValue(0), CValue(true)}).Obj(),
            Slot(1, "touch", "fire", 0).Obj());
}

TEST_F(PlayerProfilesTest, SingleDeviceProfilesRefuseOtherDevicesAfterStartUpWithATrace) {
  const CValue pad = PadButton(32770);
  // Kept to compare by identity after the refused call, which must leave the old record in the
  // slot.
  const CValue before = Slot(0, "keyboard_and_mouse", "fire", 2);
  const std::string trace = Traced([&] {
    CallOn(Player(0), var___binding_set, {CValue("keyboard_and_mouse"), CValue("fire"), CValue(2), pad});
  });
  const std::string refusal = "Gamepad binding \"" + Label(pad) + "\" not supported for profile \"keyboard_and_mouse\"";
  EXPECT_EQ(trace, "Input: Warning! " + refusal + "\n");
  EXPECT_EQ(Slot(0, "keyboard_and_mouse", "fire", 2).Obj(), before.Obj());
  // While the default profiles are built the same call is an error.
  SetStateField("__strict_binding_check", CValue(true));
  EXPECT_EQ(ErrorOf(Player(-1), var___binding_set, {CValue("keyboard_and_mouse"), CValue("fire"), CValue(2), pad}),
            Error(refusal));
  // Has to be off again before the table below, whose refusals are expected as traces and not as
  // errors.
  SetStateField("__strict_binding_check", CValue(false));

  // None of these three is tied to one kind of device, so the last rows of the table can store a
  // gamepad, a touch and a keyboard binding in them.
  CallOn(Player(0), var___profile_create, {CValue("mine")});
  CallOn(Player(0), var___profile_create, {CValue("mixed")});
  CallOn(Player(0), var___profile_create, {CValue("multidevice")});
  // Two rules are covered. A binding must suit the device of a single-device profile, where an
  // empty binding suits any of the three. A key binding whose code is a gamepad constant, such as
  // 32769, gets a message of its own that names the verb and the profile.
  const struct {
    const char* profile;
    CValue binding;
    const char* refusal;  // null: stored
  } cases[] = {
      {"gamepad", Key(CValue("A")), "Keyboard binding \"A\" not supported for profile \"gamepad\""},
      {"touch", Mouse(2), "Mouse binding \"mouse button right\" not supported for profile \"touch\""},
      {"keyboard_and_mouse", Virtual(),
       "Touchscreen binding \"virtual button\" not supported for profile \"keyboard_and_mouse\""},
      {"gamepad", Key(CValue(32769)),
       "Gamepad constant value gp_face1 cannot be used as keyboard binding for verb up in profile gamepad"},
      {"touch", Key(CValue(32769)),
       "Gamepad constant value gp_face1 cannot be used as keyboard binding for verb up in profile touch"},
      {"keyboard_and_mouse", Mouse(3), nullptr},
      {"keyboard_and_mouse", Key(CValue("Q")), nullptr},
      {"gamepad", PadAxis(32785, false), nullptr},
      {"touch", Virtual(), nullptr},
      {"gamepad", Empty(), nullptr},
      {"touch", Empty(), nullptr},
      {"mine", PadButton(32769), nullptr},
      {"mixed", Virtual(), nullptr},
      {"multidevice", Key(CValue("Z")), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + Label(c.binding));
    // Several rows write to the same slot of the same profile, so the record held is read anew in
    // each row. The "gamepad" slot, for instance, takes an axis binding and later an empty one.
    const CValue held = Slot(0, c.profile, "up", 1);
    const std::string out = Traced([&] {
      CallOn(Player(0), var___binding_set, {CValue(c.profile), CValue("up"), CValue(1), c.binding});
    });
    if (c.refusal != nullptr) {
      EXPECT_EQ(out, "Input: Warning! " + std::string(c.refusal) + "\n");
      EXPECT_EQ(Slot(0, c.profile, "up", 1).Obj(), held.Obj());
    } else {
      EXPECT_EQ(out, "Input: Binding for profile \"" + std::string(c.profile) + "\" verb \"up\" alternate 1 set to \"" +
                         Label(c.binding) + "\"\n");
      // The slot holds the caller's own object and not a copy, so the caller and the profile share
      // it from then on.
      EXPECT_EQ(Slot(0, c.profile, "up", 1).Obj(), c.binding.Obj());
    }
  }
}

TEST_F(PlayerProfilesTest, SetSharesTheCallersRecordAndResetGivesACopy) {
  const CValue key = Key(CValue("E"));
  CallOn(Player(0), var___binding_set, {CValue("keyboard_and_mouse"), CValue("up"), CValue(0), key});
  // Edits the record after it was stored. The new label shows through the slot because both refer
  // to one object.
  CallBuiltin("variable_struct_set", {key, CValue("__label"), CValue("changed")});
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "up", 0)), "changed");

  // Reset takes its binding from the same slot of player -1. It has to be a copy, or a later edit
  // by this player would alter the defaults that other resets start from.
  CallOn(Player(0), var___binding_reset, {CValue("keyboard_and_mouse"), CValue("up"), CValue(0)});
  const CValue reset = Slot(0, "keyboard_and_mouse", "up", 0);
  const CValue original = Slot(-1, "keyboard_and_mouse", "up", 0);
  EXPECT_NE(reset.Obj(), original.Obj());
  EXPECT_EQ(Label(reset), "W");
  // The edit goes to the copy, so the default must still read "W" afterwards.
  CallBuiltin("variable_struct_set", {reset, CValue("__label"), CValue("mine")});
  EXPECT_EQ(Label(original), "W");

  // Removing stores an empty record of the slot's own.
  CallOn(Player(0), var___binding_remove, {CValue("keyboard_and_mouse"), CValue("up"), CValue(0)});
  const CValue removed =
      CallOn(Player(0), var___binding_get, {CValue("keyboard_and_mouse"), CValue("up"), CValue(0), CValue(false)});
  EXPECT_EQ(Label(removed), "empty binding");
  // Player 0 has no current profile, so this lookup gives the shared empty binding. The removed
  // slot must hold a different object, because an edit of the slot's binding would otherwise reach
  // everyone who uses the shared one.
  EXPECT_NE(removed.Obj(),
            CallOn(Player(0), var___binding_get, {CValue(), CValue("up"), CValue(0), CValue(false)}).Obj());

  // A verb the profile lacks fails in the array write.
  EXPECT_EQ(ErrorOf(Player(0), var___binding_remove, {CValue("gamepad"), CValue("jump"), CValue(0)}),
            "array_set :: argument 0 is not an array");
}

TEST_F(PlayerProfilesTest, WithoutAProfileTheWritesOnlyWarnAndCustomProfilesHaveNoDefaults) {
  const CValue key = Key(CValue("E"));
  // Player 2 has no current profile, so the undefined profile in each row resolves to nothing and
  // the method stops with its own warning.
  const struct {
    const CVariableBinding* method;
    std::vector<CValue> args;
    const char* trace;
  } cases[] = {
      {&var___binding_set,
       {CValue(), CValue("up"), CValue(0), key},
       "Input: Warning! Cannot set binding, profile was <undefined>\n"},
      {&var___binding_remove,
       {CValue(), CValue("up"), CValue(0)},
       "Input: Warning! Cannot remove binding, profile was <undefined>\n"},
      {&var___binding_reset,
       {CValue(), CValue("up"), CValue(0)},
       "Input: Warning! Cannot reset binding, profile was <undefined>\n"},
  };
  // The whole output is compared, so a further trace, such as that of a stored binding, would fail
  // the row.
  for (const auto& c : cases) EXPECT_EQ(Traced([&] { CallOn(Player(2), *c.method, c.args); }), c.trace);

  // Creating puts the profile in the store of player 2 alone. Player -1 has no "mine", so both
  // resets below have nothing to copy and raise.
  CallOn(Player(2), var___profile_create, {CValue("mine")});
  EXPECT_EQ(ErrorOf(Player(2), var___binding_reset, {CValue("mine"), CValue("up"), CValue(0)}),
            Error("Profile \"mine\" doesn't exist as a default profile"));
  EXPECT_EQ(ErrorOf(Player(2), var___profile_reset_bindings, {CValue("mine")}),
            Error("Profile \"mine\" doesn't exist as a default profile"));
  // An unknown name raises, while the undefined profile in the table above only warns, so the two
  // cases cannot be handled alike.
  EXPECT_EQ(ErrorOf(Player(2), var___binding_set, {CValue("nope"), CValue("up"), CValue(0), key}),
            Error("Profile \"nope\" doesn't exist for player 2"));
}

}  // namespace

}  // namespace input_player_profiles_test
