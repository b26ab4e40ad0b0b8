// Icon categories: the tables the start-up configuration leaves, the
// registration functions' get-or-make and overwrite rules, and the names
// they refuse before making anything.
#include <string>
#include <vector>

#include "scriptlibs/input/feedback/InputIcons.h"
#include "tests/scriptlibs/input/bindings/binding_fixture.h"

namespace icon_categories_test {

// Checks the registry of icon categories: what the start-up configuration puts in it, how a
// category is found or made, and which names are turned away. The helpers walk from the library's
// state to its icons, to one category and to that category's dictionary of label and icon rows,
// reading the live structs on each call, so a test sees a change at once. Two tests run the
// configuration first; the refusal test leaves it out, so that the registry is empty and anything
// made by a refused call would show.
class IconCategoriesTest : public InputBindingTest {
 protected:
  static CValue Icons() { return InputMember(State(), "__icons"); }
  static CValue Category(const char* name) { return InputMember(Icons(), name); }
  static CValue Dictionary(const CValue& category) { return InputMember(category, "__dictionary"); }
  // Compares identity, not content. The null check matters because two values without an object,
  // such as two missing categories, would otherwise count as the same one.
  static bool Same(const CValue& a, const CValue& b) { return a.Obj() != nullptr && a.Obj() == b.Obj(); }
  static std::string Error(const std::string& text) { return "Input 1.0.0:\n" + text + "\n "; }
  // Runs the add method with the category as self and passes on what the method returns, which is
  // what lets calls be nested into a chain.
  static CValue Add(const CValue& category, const char* label, const char* icon) {
    return Invoke(category, icon_add, {CValue(label), CValue(icon)});
  }
  static void Configure() {
    // Swallows the console output of the configuration while it runs.
    CConsoleCapture quiet;
    Run(qxl_GlobalScript___input_config_icons);
  }
};

TEST_F(IconCategoriesTest, TheConfigurationStartsTheLibraryAndLeavesThirteenTables) {
  Configure();  // the first call into the library: it starts it
  EXPECT_EQ(Names(Icons()),
            (std::vector<std::string>{"empty", "gamecube", "keyboard and mouse", "not a binding", "ps4", "ps5", "psx",
                                      "switch", "switch joycon left", "switch joycon right", "virtual button",
                                      "xbox 360", "xbox one"}));
  // Row counts of the categories filled by chained adds. "keyboard and mouse" exists but holds no
  // rows, so its bindings have no icon to find.
  const struct {
    const char* name;
    int32_t rows;
  } chains[] = {{"xbox one", 29}, {"ps5", 28}, {"switch", 26}, {"switch joycon left", 13}, {"switch joycon right", 13},
                {"xbox 360", 24}, {"ps4", 25}, {"psx", 24},    {"gamecube", 24},           {"keyboard and mouse", 0}};
  int32_t total = 0;
  for (const auto& c : chains) {
    const CValue category = Category(c.name);
    EXPECT_EQ(InputText(InputMember(category, "__name")), c.name);
    const int32_t rows = int32_t(Names(Dictionary(category)).size());
    EXPECT_EQ(rows, c.rows) << c.name;
    total += rows;
  }
  // 29 + 28 + 26 + 13 + 13 + 24 + 25 + 24 + 24 + 0 = 206; the three single-icon categories are
  // checked separately below and are not in this sum.
  EXPECT_EQ(total, 206);

  // Samples where pads differ: the south button is "A" on "xbox one" but "B" on "switch", and on
  // "gamecube" the "B" sits at west. The null rows pin labels that must stay without an icon.
  const struct {
    const char* category;
    const char* label;
    const char* icon;  // null: no row
  } rows[] = {
      {"xbox one", "gamepad face south", "A"},
      {"xbox one", "gamepad paddle 4", "P4"},
      {"xbox one", "gamepad guide", nullptr},
      {"switch", "gamepad face south", "B"},
      {"switch", "gamepad face east", "A"},
      {"gamecube", "gamepad face east", "X"},
      {"gamecube", "gamepad face west", "B"},
      {"gamecube", "gamepad shoulder l", nullptr},
      {"ps5", "gamepad misc 1", "mic"},
      {"switch joycon right", "gamepad select", "home"},
      {"ps4", "gamepad touchpad click", "touchpad click"},
  };
  for (const auto& r : rows) {
    const CValue icon = InputMember(Dictionary(Category(r.category)), r.label);
    if (r.icon == nullptr) {
      EXPECT_TRUE(icon.IsUndefined()) << r.category << " " << r.label;
    } else {
      EXPECT_EQ(InputText(icon), r.icon) << r.category << " " << r.label;
    }
  }

  // Each of these holds exactly one row, under the text key "-3".
  const struct {
    const char* category;
    const char* icon;
  } singles[] = {{"empty", "Empty"}, {"not a binding", "Not a binding"}, {"virtual button", "Virtual button"}};
  for (const auto& s : singles) {
    const CValue dictionary = Dictionary(Category(s.category));
    EXPECT_EQ(Names(dictionary), (std::vector<std::string>{"-3"})) << s.category;
    EXPECT_EQ(InputText(InputMember(dictionary, "-3")), s.icon);
  }
}

TEST_F(IconCategoriesTest, ACategoryIsFoundByNameOrMadeAndItsRowsOverwrittenInPlace) {
  Configure();
  const CValue empty = Category("empty");
  // The call returns the existing category and replaces the icon under "-3", so the dictionary
  // still has one key afterwards.
  EXPECT_TRUE(Same(Run(qxl_Script_input_icon_empty, {CValue("Nothing")}), empty));
  EXPECT_EQ(Names(Dictionary(empty)), (std::vector<std::string>{"-3"}));
  EXPECT_EQ(InputText(InputMember(Dictionary(empty), "-3")), "Nothing");

  // Only three names are refused: the others find the category of that name.
  EXPECT_TRUE(Same(Run(qxl_Script_input_icons_gamepad, {CValue("keyboard and mouse")}),
                   Run(qxl_Script_input_icons_keyboard_and_mouse)));
  EXPECT_TRUE(Same(Run(qxl_Script_input_icons_gamepad, {CValue("virtual button")}), Category("virtual button")));
  // "Empty" gets past the refusal of "empty" and makes a category of its own.
  const CValue capital = Run(qxl_Script_input_icons_gamepad, {CValue("Empty")});
  EXPECT_FALSE(Same(capital, empty)) << "names compare byte by byte";
  EXPECT_EQ(InputText(InputMember(capital, "__name")), "Empty");

  // A number is accepted as a name: the registry key becomes the text "5" while __name keeps the
  // real 5. The second call with 5 must find that same category, not make another.
  const CValue numbered = Run(qxl_Script_input_icons_gamepad, {CValue(5)});
  EXPECT_TRUE(Same(Category("5"), numbered));
  EXPECT_EQ(InputMember(numbered, "__name").Kind(), uint32_t(VALUE_REAL));
  EXPECT_TRUE(Same(Run(qxl_Script_input_icons_gamepad, {CValue(5)}), numbered));

  // `add` overwrites and hands back the category, so chains of any length work.
  const CValue chained = Add(Add(numbered, "gamepad face south", "one"), "gamepad face south", "two");
  EXPECT_TRUE(Same(chained, numbered));
  EXPECT_EQ(InputText(InputMember(Dictionary(numbered), "gamepad face south")), "two");
  EXPECT_EQ(Names(numbered), (std::vector<std::string>{"__dictionary", "__name"})) << "`add` lives on the class";

  // A registry member that is not a struct counts as missing.
  CallBuiltin("variable_struct_set", {Icons(), CValue("ps5"), CValue(7)});
  // The 7 is replaced by a new category with an empty dictionary; the 28 rows configured for "ps5"
  // do not come back.
  const CValue remade = Run(qxl_Script_input_icons_gamepad, {CValue("ps5")});
  EXPECT_TRUE(Same(Category("ps5"), remade));
  EXPECT_TRUE(Names(Dictionary(remade)).empty());
}

TEST_F(IconCategoriesTest, RefusedNamesAndTheRemovedFunctionRaiseBeforeAnythingIsMade) {
  const struct {
    std::vector<CValue> args;  // to input_icons_gamepad; none: input_icons
    std::string message;
  } cases[] = {
      {{CValue("not a binding")},
       Error("Please use input_icon_not_a_binding() to define \"not a binding\" fallback icon")},
      {{CValue("empty")}, Error("Please use input_icon_empty() to define empty binding fallback icon")},
      {{CValue("keyboard")}, Error("Please use input_icons_keyboard_and_mouse() to define keyboard icons")},
      {{},
       Error("input_icons() has been removed, please use:\n- input_icons_gamepad()\n- "
             "input_icons_keyboard_and_mouse()\n- input_icon_not_a_binding()\n- input_icon_empty()")},
  };
  CConsoleCapture quiet;
  for (const auto& c : cases) {
    // An empty argument list selects the removed input_icons; the other cases go to
    // input_icons_gamepad.
    const ScriptFunction script = c.args.empty() ? &qxl_Script_input_icons : &qxl_Script_input_icons_gamepad;
    EXPECT_EQ(MessageOf([&] { Run(script, c.args); }), c.message);
    // The configuration was not run here, so a category made before the refusal would be the
    // registry's only member and fail this check.
    EXPECT_TRUE(Names(Icons()).empty());
  }
}

}  // namespace icon_categories_test
