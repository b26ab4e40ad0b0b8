// The quest table read from a save-area file (which may be anyone's):
// lookups by dev name give the last match and -1, a key holding another
// key's text wins over it, objective keys before any "objective:" open the
// first objective, and "¤" breaks a description's lines. The list is a
// struct passed as self (see tests/game/frame/frame_fixture.h).
#include <gtest/gtest.h>

#include <string>

#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace quest_table_test {

class QuestTable : public FrameScriptTest {
 protected:
  ZqrObjectBase* Load(const std::string& table) {
    Ship("quests.tmr", "\t{\n\tquest_name: shipped\n\t}\n");
    Override("quests.tmr", table);
    ZqrObjectBase* list = RootedStruct("quest_list");
    qxl_Object_obj_quest_list_Create_0(Script_Instance(list), nullptr);
    return list;
  }
  static CValue Id(ZqrObjectBase* list, const char* name) {
    return CallScript(&qxl_Script_scr_quest_get_id, list, nullptr, {CValue(name)});
  }
};

const char kTable[] =
    "\t{\n\tquest_name: twin\n\ttitle: First twin\n\ttype: main\n\tdays: 4\n}\n"
    "\t{\n\tquest_name: twin\n\ttitle: Second twin\n\tdesc: One\xC2\xA4Two\n\tobj_title: Early key\n"
    "\tobj_goal: 3\n\tobjective: next\n\tobj_type: fetch\n\tobj_title: Later\n\tdays: soon\n}\n";

TEST_F(QuestTable, LookUpTheLastMatchAndMinusOne) {
  ZqrObjectBase* list = Load(kTable);
  EXPECT_EQ(Id(list, "twin").Real(), 1);
  EXPECT_EQ(Id(list, "shipped").Real(), -1);  // the save area's table replaces the shipped one
  EXPECT_EQ(Id(list, "Twin").Real(), -1);
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_quest_get_title, list, nullptr, {CValue(1)})), "Second twin");
  // An index outside the table answers undefined instead of raising.
  EXPECT_TRUE(CallScript(&qxl_Script_scr_quest_get_title, list, nullptr, {CValue(7)}).IsUndefined());
}

TEST_F(QuestTable, ReadObjectivesAndTheirKeysInOrder) {
  ZqrObjectBase* list = Load(kTable);
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_quest_get_desc, list, nullptr, {CValue(1)})), "One\nTwo");
  EXPECT_EQ(CallScript(&qxl_Script_scr_quest_get_objectives, list, nullptr, {CValue(1)}).Real(), 2);
  const CValue titles = Member(list, "quest_objective_title");
  EXPECT_EQ(Text(titles[1][0]), "Early key");
  EXPECT_EQ(Text(titles[1][1]), "Later");
  EXPECT_EQ(Member(list, "quest_objective_inc_goal")[1][0].Real(), 3);
  // "obj_type:" is not read as "type:": the quest keeps its own type.
  EXPECT_EQ(Text(Member(list, "quest_objective_type")[1][1]), "fetch");
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_quest_get_type, list, nullptr, {CValue(1)})), "side");
  EXPECT_EQ(Text(CallScript(&qxl_Script_scr_quest_get_type, list, nullptr, {CValue(0)})), "main");
  // A bad number keeps the default, said once with the record and key.
  EXPECT_EQ(Member(list, "quest_days")[1].Real(), 0);
  EXPECT_NE(Log().find("quests.tmr: record 1, key days:"), std::string::npos) << Log();
}

}  // namespace quest_table_test
