// The glossary and menu-text lookups over tables read by the shared reader,
// and the tag splitter and percent chance. The lists are structs passed as
// self (see frame_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/frame/frame_fixture.h"

namespace frame_scripts_test {

// Both tables on one list (the glossary's and the menus' fields differ).
class GlossaryTexts : public FrameScriptTest {
 protected:
  ZqrObjectBase* Load(const std::string& definitions, const std::string& menus) {
    Ship("definitions.tmr", definitions);
    Ship("menus.tmr", menus);
    ZqrObjectBase* list = RootedStruct("lists");
    qxl_Object_obj_definition_list_Create_0(Script_Instance(list), nullptr);
    qxl_Object_obj_menu_text_list_Create_0(Script_Instance(list), nullptr);
    return list;
  }
  std::string Menu(ZqrObjectBase* list, std::initializer_list<CValue> args) {
    return Text(CallScript(&qxl_Script_scr_menu_text_get, list, nullptr, args));
  }
};

const char kDefinitions[] =
    "{\n\tdev_name: gas\n\tname:\tFuel\n}\n"
    "{\n\tdev_name: gas\n\tname:\tPetrol\n}\n"
    "{\n\tdev_name: day\n\tname:\tDay\n}\n"
    "{\n\tdev_name: day_short\n\tname:\tD\n}\n";

const char kMenus[] =
    "{\n\tdev_name: fill\n\tname: Fill the gas: %t of %t\n}\n"
    "{\n\tdev_name: fill\n\tname: Top up gas (%t)\n}\n"
    "{\n\tdev_name: raw\n\tname: !gas stays\n}\n"
    "{\n\tdev_name: kept\n\tname: !gas stays\n\tignore_def: true\n}\n"
    "{\n\tdev_name: shadow\n\tname: day_short\n}\n"
    "{\n\tdev_name: pair\n\tname: %t and %t\n}\n";

TEST_F(GlossaryTexts, LookUpTheLastMatch) {
  ZqrObjectBase* list = Load(kDefinitions, kMenus);
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_definition_get_name, list, nullptr, {CValue("gas")})), "Petrol");
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_definition_get_name, list, nullptr, {CValue("Gas")})), "undefined");
  // The glossary pass goes in record order: the first "gas" has replaced it already.
  EXPECT_EQ(Menu(list, {CValue("fill"), CValue(20)}), "Top up Fuel (20)");
  EXPECT_EQ(Menu(list, {CValue("missing")}), "ERROR no menu text found matching: missing");
}

TEST_F(GlossaryTexts, FillPlaceholdersInOrder) {
  ZqrObjectBase* list = Load(kDefinitions, kMenus);
  // Numbers in the engine's standard text form.
  EXPECT_EQ(Menu(list, {CValue("pair"), CValue(1.5)}), "1.50 and %t");
  EXPECT_EQ(Menu(list, {CValue("pair"), CValue("a"), CValue("b"), CValue("c")}), "a and b");
  // An inserted "%t" is the next placeholder filled.
  EXPECT_EQ(Menu(list, {CValue("pair"), CValue("%t!"), CValue("x")}), "x! and %t");
  EXPECT_EQ(Menu(list, {CValue("pair")}), "%t and %t");
}

TEST_F(GlossaryTexts, SkipTheGlossaryAfterABang) {
  ZqrObjectBase* list = Load(kDefinitions, kMenus);
  EXPECT_EQ(Menu(list, {CValue("raw")}), "gas stays");
  EXPECT_EQ(Menu(list, {CValue("kept")}), "!gas stays");
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_string_replace_definitions, list, nullptr, {CValue("!")})), "");
  // The earlier dev name "day" replaces its part of "day_short" first.
  EXPECT_EQ(Menu(list, {CValue("shadow")}), "Day_short");
}

TEST_F(GlossaryTexts, ReportABadFlagAndKeepItsDefault) {
  ZqrObjectBase* list = Load(kDefinitions, "{\n\tdev_name: odd\n\tname: gas\n\tignore_def: sometimes\n}\n");
  EXPECT_EQ(Menu(list, {CValue("odd")}), "Fuel");
  EXPECT_NE(Log().find("menus.tmr: record 0, key ignore_def:"), std::string::npos) << Log();
}

class TagsChances : public FrameScriptTest {};

TEST_F(TagsChances, SplitTagStrings) {
  struct Case {
    const char* text;
    std::vector<std::string> tags;
  } const cases[] = {
      {" a , !b ,c,", {"a", "!b", "c", ""}},
      {"", {""}},
      {"one,,two", {"one", "", "two"}},
      {"two words", {"twowords"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CValue tags = Run(&qxl_Script_scr_string_get_tags_arr, {CValue(c.text)});
    ASSERT_EQ(tags.Length(), int32_t(c.tags.size()));
    for (int32_t i = 0; i < tags.Length(); ++i) EXPECT_EQ(Text(tags[i]), c.tags[size_t(i)]);
  }
  EXPECT_EQ(Text(Run(&qxl_Script_scr_string_get_tag, {CValue(",a")})), "");
  EXPECT_EQ(Text(Run(&qxl_Script_scr_string_get_tag, {CValue("a b")})), "a b");
}

// irandom(100) stands in with a fixed run of draws, so every chance meets the same ones.
std::vector<double> g_draws;
size_t g_next = 0;
void FakeIrandom(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  EXPECT_EQ(args[0].real, 100);
  RValue_SetReal(result, g_draws[g_next++ % g_draws.size()]);
}

TEST_F(TagsChances, DrawPercentChancesFromZeroToAHundred) {
  Swap("irandom", &FakeIrandom);
  g_draws.clear();
  for (int d = 0; d <= 100; ++d) g_draws.push_back(d);
  struct Case {
    double chance;
    int successes;
  } const cases[] = {{0, 0}, {-5, 0}, {50, 50}, {50.5, 51}, {100, 100}, {101, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chance);
    g_next = 0;
    int successes = 0;
    for (int i = 0; i <= 100; ++i) {
      const CValue r = Run(&qxl_Script_scr_percent_chance, {CValue(c.chance)});
      EXPECT_EQ(r.Kind(), uint32_t(VALUE_BOOL));
      successes += r.Bool() ? 1 : 0;
    }
    EXPECT_EQ(successes, c.successes);
  }
  // 100 fails only on the draw of 100.
  g_draws = {100};
  g_next = 0;
  EXPECT_FALSE(Run(&qxl_Script_scr_percent_chance, {CValue(100)}).Bool());
}

}  // namespace frame_scripts_test
