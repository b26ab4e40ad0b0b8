// The item table's load (keys anywhere in a line, value clean-up, list
// fields, description passes, comments, defaults, failures), its getters and
// the picks by tags and pools. The glossary, the menus and the item list
// share one struct passed as self (see frame_fixture.h); their fields differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/FrameScripts.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "tests/game/frame/frame_fixture.h"
#include "tests/support/error_text.h"

namespace item_table_test {

const char kDefinitions[] =
    "{\n\tdev_name: energy\n\tname:\tEnergy\n}\n"
    "{\n\tdev_name: money\n\tname:\tCash\n}\n"
    "{\n\tdev_name: gasoline\n\tname:\tFuel\n}\n";

class ItemTable : public FrameScriptTest {
 protected:
  ZqrObjectBase* Load(const std::string& items) {
    Ship("definitions.tmr", kDefinitions);
    Ship("menus.tmr", "{\n\tdev_name: none\n\tname: none\n}\n");
    Ship("items.tmr", items);
    ZqrObjectBase* list = RootedStruct("lists");
    qxl_Object_obj_definition_list_Create_0(Script_Instance(list), nullptr);
    qxl_Object_obj_menu_text_list_Create_0(Script_Instance(list), nullptr);
    qxl_Object_obj_item_list_Create_0(Script_Instance(list), nullptr);
    return list;
  }
  static CValue Field(ZqrObjectBase* list, const CVariableBinding& field, int32_t id) {
    return Var(list, field)[id].Get();
  }
  static std::vector<std::string> Texts(const CValue& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Length(); ++i) out.push_back(Text(list[i]));
    return out;
  }
  CValue Call(ScriptFunction script, ZqrObjectBase* list, std::initializer_list<CValue> args) {
    return CallScript(script, list, nullptr, args);
  }
};

// Keys match anywhere; the value loses the key, one space and every quote.
// A comment's own line is still read and the line after it is passed over.
const char kItems[] =
    "\t{\n"
    "\tdev_name: apple\n"
    "\ttitle: \"Red Apple\"\n"
    "\titem_type:  two_spaces\n"
    "\tw: 2\n"
    "\th: 0.5\n"
    "\tcons_stat: energy\n"
    "\tcons_amount: 2\n"
    "\tcons_stat: money\n"
    "\tcons_amount: -5\n"
    "\tdesc: Gives \xC2\xA7"
    "amnt \xC2\xA7st, not energy\n"
    "\ttags: food, sugar\n"
    "\t}\n"
    "{\n"
    "\tdev_name: novel\n"
    "\ttitle: Noted//\n"
    "\ttitle: Never read\n"
    "\titem_type: book\n"
    "\tdesc: Read me \xC2\xA7st\n"
    "\tcons_stat: energy\n"
    "\tcons_amount: 1\n"
    "\ttags:\n"
    "}\n"
    "{\n"
    "\t\t{\n"
    "\tdev_name: apple\n"
    "\tdesc: width w: 3\n"
    "\tbonus_stat: money\n"
    "\tbonus_amount: 4\n"
    "\tbonus_text: Also \xC2\xA7"
    "bamnt \xC2\xA7"
    "bst\n"
    "}\n";

TEST_F(ItemTable, KeysValuesListsAndPasses) {
  ZqrObjectBase* list = Load(kItems);
  ASSERT_EQ(Var(list, var_items).Int(), 3);
  EXPECT_EQ(Text(Field(list, var_item_name, 0)), "Red Apple");
  EXPECT_EQ(Text(Field(list, var_item_type, 0)), " two_spaces");
  EXPECT_EQ(Field(list, var_item_w, 0).Real(), 2);
  EXPECT_EQ(Field(list, var_item_h, 0).Real(), 5);  // digits only: 0.5 reads 5
  EXPECT_EQ(Field(list, var_item_cons_stats, 0).Real(), 2);
  EXPECT_EQ(Text(Var(list, var_item_cons_stat)[0][1].Get()), "money");
  EXPECT_EQ(Var(list, var_item_cons_stat_amount)[0][1].Get().Real(), 5);  // the sign is dropped
  // The glossary runs first ("energy" becomes "Energy"), then the last change fills the markers.
  EXPECT_EQ(Text(Field(list, var_item_desc, 0)), "Gives 5 Cash, not Energy");
  EXPECT_EQ(Texts(Field(list, var_item_tag, 0)), (std::vector<std::string>{"food", "sugar"}));
  EXPECT_EQ(Field(list, var_item_tags, 0).Real(), 2);

  // The comment's text was tested (title "Noted"); the line after it was never read.
  EXPECT_EQ(Text(Field(list, var_item_name, 1)), "Noted//");
  // Read before its record's resource changes, the markers stay; a book gets its reading line once.
  EXPECT_EQ(Text(Field(list, var_item_desc, 1)),
            "Read me \xC2\xA7st\n[#7DB29B]-Spend some time reading. When the book is finished you might feel "
            "something-[/color]");
  EXPECT_EQ(Texts(Field(list, var_item_tag, 1)), std::vector<std::string>{""});

  // "\t\t{" opens nothing; a description holding "w:" also sets the width from what is left.
  EXPECT_EQ(Text(Field(list, var_item_desc, 2)), "width w: 3");
  EXPECT_EQ(Field(list, var_item_w, 2).Real(), 3);
  EXPECT_EQ(Text(Field(list, var_item_bonus_text, 2)), "Also 4 Cash");
  // Without a tags line (here the last record) an item has the one empty tag.
  EXPECT_EQ(Texts(Field(list, var_item_tag, 2)), std::vector<std::string>{""});
  // A record after "{" keeps the defaults it did not set.
  EXPECT_EQ(Text(Field(list, var_item_type, 2)), "none");
  EXPECT_EQ(Field(list, var_item_charges, 2).Real(), 1);
  EXPECT_EQ(Field(list, var_item_sound, 2).Real(), -1);
  EXPECT_EQ(Text(Field(list, var_item_pattern, 2)), "none");
  EXPECT_EQ(Text(Field(list, var_item_music_group, 2)), "none");
  EXPECT_EQ(Field(list, var_item_upg_slot, 2).Real(), -1);
  EXPECT_EQ(Field(list, var_item_upg_id, 2).Real(), -1);
  EXPECT_FALSE(Field(list, var_item_disabled, 2).Bool());
  EXPECT_EQ(Field(list, var_item_cures, 2).Real(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("added item: apple\nadded item: novel\nadded item: apple\n"), std::string::npos) << log;
}

TEST_F(ItemTable, GettersReadTheTable) {
  ZqrObjectBase* list = Load(kItems);
  // The later of two entries with one dev name wins; case counts.
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_id, list, {CValue("apple")}).Real(), 2);
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_id, list, {CValue("Apple")}).Real(), -1);
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_id, list, {CValue("pear")}).Real(), -1);
  EXPECT_EQ(Text(Call(&qxl_Script_scr_item_get_type, list, {CValue(-1)})), "none");
  EXPECT_EQ(Text(Call(&qxl_Script_scr_item_get_type, list, {CValue(1)})), "book");
  // A fraction is cut toward zero: 1.7 reads entry 1.
  EXPECT_EQ(Text(Call(&qxl_Script_scr_item_get_name, list, {CValue(1.7)})), "Noted//");
  EXPECT_EQ(Text(Call(&qxl_Script_scr_item_get_dev_name, list, {CValue(1)})), "novel");
  EXPECT_EQ(Text(Call(&qxl_Script_scr_item_get_devname, list, {CValue(1)})), "novel");
  EXPECT_NE(MessageOf([&] { Call(&qxl_Script_scr_item_get_name, list, {CValue(-1)}); }), "(no error)");
  EXPECT_NE(MessageOf([&] { Call(&qxl_Script_scr_item_get_name, list, {CValue(3)}); }), "(no error)");
  // The last row has no title: its name was never written, and reads undefined.
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_name, list, {CValue(2)}).Kind(), uint32_t(VALUE_UNDEFINED));
  EXPECT_NE(MessageOf([&] { Call(&qxl_Script_scr_item_get_w, list, {}); }).find("I32 argument is undefined"),
            std::string::npos);
  // Small means 1 x 1 in the table.
  struct Case {
    int w, h;
    bool small;
  } const cases[] = {{1, 1, true}, {1, 2, false}, {2, 1, false}, {2, 2, false}};
  for (const Case& c : cases) {
    Var(list, var_item_w)[0] = CValue(c.w);
    Var(list, var_item_h)[0] = CValue(c.h);
    const CValue small = Call(&qxl_Script_scr_item_is_small, list, {CValue(0)});
    EXPECT_EQ(small.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(small.Bool(), c.small) << c.w << "x" << c.h;
  }
}

// Table values come from files a player can replace: nothing in them stops
// the load, and nothing carries from a dropped record into the next.
TEST_F(ItemTable, BadValuesAreReportedAndTheLoadGoesOn) {
  ZqrObjectBase* list = Load(
      "\tcons_stat: early\n"
      "{\n\tdev_name: a\n\tcharges: many\n\tprice: cheap\n\tw: 0\n\th: 12\n\tsprite: spr_missing\n}\n"
      "{\n\ttitle: nameless\n\tdesc: lost\n\ttags: secret\n}\n"
      "{\n\tdev_name: b\n\tw: 20\n}\n");
  ASSERT_EQ(Var(list, var_items).Int(), 2);
  EXPECT_EQ(Field(list, var_item_charges, 0).Real(), 1);  // the default stays
  EXPECT_EQ(Field(list, var_item_price, 0).Real(), 0);
  EXPECT_EQ(Field(list, var_item_w, 0).Real(), 1);  // 0 cells becomes 1
  EXPECT_EQ(Field(list, var_item_h, 0).Real(), 7);  // clamped to the grid
  EXPECT_EQ(Field(list, var_item_sprite, 0).Real(), -1);
  // The nameless record is gone; "b" filled its index without its title, text or tags.
  EXPECT_EQ(Text(Field(list, var_item, 1)), "b");
  EXPECT_TRUE(Field(list, var_item_name, 1).IsUndefined());
  EXPECT_TRUE(Field(list, var_item_desc, 1).IsUndefined());
  EXPECT_EQ(Texts(Field(list, var_item_tag, 1)), std::vector<std::string>{""});
  EXPECT_EQ(Field(list, var_item_w, 1).Real(), 9);
  const std::string log = Log();
  for (const char* line : {"items.tmr: record 0, key charges:", "items.tmr: record 0, key price:",
                           "items.tmr: record 1 has no dev_name: and is dropped", "added item: b"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_FALSE(Call(&qxl_Script_scr_item_got_tag, list, {CValue(7), CValue("secret")}).Bool());
  EXPECT_FALSE(Call(&qxl_Script_scr_item_got_tag, list, {CValue(-1), CValue("")}).Bool());
}

TEST_F(ItemTable, AMissingTableNamesItsFile) {
  Ship("definitions.tmr", kDefinitions);
  ZqrObjectBase* list = RootedStruct("lists");
  qxl_Object_obj_definition_list_Create_0(Script_Instance(list), nullptr);
  EXPECT_NE(MessageOf([&] {
              qxl_Object_obj_item_list_Create_0(Script_Instance(list), nullptr);
            }).find("File is not opened for reading: \"items.tmr\""),
            std::string::npos);
}

// Tags: a "!" first excludes the name without its "!"s; spaces never count.
const char kTagged[] =
    "{\n\tdev_name: bun\n\ttags: food\n}\n"
    "{\n\tdev_name: pill\n\ttags: illegal_drug, legal_drug\n}\n"
    "{\n\tdev_name: shop_bun\n\ttags: food, non_shop\n}\n"
    "{\n\tdev_name: odd\n\ttags: a!b\n}\n"
    "{\n\tdev_name: weed\n\ttags: illegal_drug\n}\n"
    "{\n\tdev_name: lost\n\ttags: common_find\n}\n";

std::vector<double> g_draws;
size_t g_next = 0;
std::vector<double> g_asked;
void FakeIrandom(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_asked.push_back(args[0].real);
  RValue_SetReal(result, g_draws[g_next++ % g_draws.size()]);
}

TEST_F(ItemTable, TagListsAndDraws) {
  ZqrObjectBase* list = Load(kTagged);
  auto ids = [&](const char* tags) {
    const CValue r = Call(&qxl_Script_scr_item_array_get_from_tag_string, list, {CValue(tags)});
    std::vector<double> out;
    if (r.Kind() != VALUE_ARRAY) return std::vector<double>{r.Real()};
    for (int32_t i = 0; i < r.Length(); ++i) out.push_back(r[i].Real());
    return out;
  };
  struct Case {
    const char* tags;
    std::vector<double> ids;
  } const cases[] = {
      {"food,!non_shop", {0}},
      {" food , ! non_shop", {0}},
      {"illegal_drug,legal_drug", {1, 4, 1}},
      {"!food", {-1}},
      {"a!b", {3}},
      {"food,!!non_shop", {0}},
      {"nothing", {-1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.tags), c.ids) << c.tags;

  // A disabled item is listed but never drawn.
  Var(list, var_item_disabled)[4] = CValue(true);
  EXPECT_EQ(ids("illegal_drug"), (std::vector<double>{1, 4}));
  Swap("irandom", &FakeIrandom);
  g_draws = {0};
  g_next = 0;
  g_asked.clear();
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_tag_string, list, {CValue("illegal_drug")}).Real(), 1);
  EXPECT_EQ(g_asked, std::vector<double>{0});  // one candidate: irandom(0)
  // An excluded draw is drawn again over the whole list: shop_bun (1) is refused, bun (0) taken.
  g_draws = {1, 0};
  g_next = 0;
  g_asked.clear();
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_tag_string, list, {CValue("food,!non_shop")}).Real(), 0);
  EXPECT_EQ(g_asked, (std::vector<double>{1, 1}));
  // When no candidate can pass, nothing is drawn at all.
  g_asked.clear();
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_tag_string, list, {CValue("non_shop,!food")}).Real(), -1);
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_tag_string, list, {CValue("!food")}).Real(), -1);
  EXPECT_TRUE(g_asked.empty());
  // Pools: names compare exactly; an unknown one answers 1 without a draw.
  g_draws = {0};
  g_next = 0;
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_pool, list, {CValue("random_drug_illegal")}).Real(), 1);
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_pool, list, {CValue("Random_food")}).Real(), 1);
  EXPECT_EQ(Call(&qxl_Script_scr_item_get_from_pool, list, {CValue("random_book")}).Real(), -1);
  EXPECT_TRUE(Call(&qxl_Script_scr_item_got_tag, list, {CValue(1), CValue("legal_drug")}).Bool());
  EXPECT_FALSE(Call(&qxl_Script_scr_item_got_tag, list, {CValue(1), CValue("Legal_drug")}).Bool());
}

}  // namespace item_table_test
