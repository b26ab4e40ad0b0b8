// The destination list built where no item table exists (test games that
// place the list as a stand-in, no data file): every shop pool is -1 with one
// line, and the rest of the build is whole. Without a data file a read
// through an object's name reads self, so the list's struct also answers for
// the menu table, here an empty one.
#include <gtest/gtest.h>

#include <string>

#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace destination_list_alone_test {

inline CVariableBinding dla_texts{"texts"};

class DestinationListAlone : public FrameScriptTest {};

TEST_F(DestinationListAlone, PoolsAreMinusOneWithOneLineAndTheRestIsBuilt) {
  ZqrObjectBase* list = RootedStruct("destination_list");
  Var(list, dla_texts) = CValue(0);
  qxl_Object_obj_destination_list_Create_0(Script_Instance(list), nullptr);
  EXPECT_EQ(Var(list, dn_options).Int(), 103);
  EXPECT_EQ(Var(list, dn_destinations).Int(), 49);
  EXPECT_EQ(Var(list, dn_bg_groups).Int(), 6);
  for (const char* key : {"bar", "shop_grocery", "mechanic", "player_home"}) {
    const int32_t k = CallScript(&qxl_Script_scr_destination_option_get_id, list, nullptr, {CValue(key)}).Int();
    EXPECT_EQ(Text(Var(list, dn_option_shop_type)[k].Get()) == "none", false) << key;
    EXPECT_EQ(Var(list, dn_option_shop_item_pool)[k].Get().Real(), -1.0) << key;
  }
  // The texts of an empty menu table are the error texts, one per key.
  EXPECT_EQ(Text(Var(list, dn_option_title)[0].Get()), "ERROR no menu text found matching: dest_option_work_title");
  const std::string log = Log();
  const std::string line = "no item table: every shop pool of the destination list is -1";
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
}

}  // namespace destination_list_alone_test
