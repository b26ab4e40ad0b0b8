// The objects behind a street slot's building, made when the street is laid
// out: the shop of a shop, garage or quest kind (kept across rooms), the
// work screen, the exploration scene, the junkyard and the quest board.
// Invariant: each call first clears the slot's shop to no instance, so a
// slot never keeps the shop of an earlier street; only the shop is made
// persistent here.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace dest_buildings {

CVariableBinding dbld_next_dest_option{"next_dest_option"}, dbld_next_dest_shop{"next_dest_shop"},
    dbld_next_dest_work{"next_dest_work"}, dbld_next_dest_explore{"next_dest_explore"},
    dbld_next_dest_junkyard{"next_dest_junkyard"}, dbld_next_dest_quest_board{"next_dest_quest_board"},
    dbld_shop{"shop"}, dbld_option{"option"}, dbld_option_shop_type{"option_shop_type"},
    dbld_option_shop_item_pool{"option_shop_item_pool"};
CVariableBinding dbldc_create_shop{"scr_create_shop"}, dbldc_create_work_ui{"scr_create_work_ui"},
    dbldc_create_explore{"scr_create_explore"}, dbldc_junkyard_create{"scr_junkyard_create"},
    dbldc_create_quest_board{"scr_create_quest_board"},
    dbldc_create_option_asset{"scr_destination_create_option_asset"};
CFunctionBinding dbldf_variable_instance_set{"variable_instance_set"}, dbldf_instance_exists{"instance_exists"};

CValue KindColumn(const CScriptFrame& f, const CVariableBinding& column, int32_t kind) {
  const CValue list = Dest_List(f);
  if (list.Real() < 0) return CValue();
  const CValue values = f.Of(list, column).Get();
  return kind >= 0 && kind < values.Length() ? values[kind] : CValue();
}

// The board's place by the kind's name: the bars are pubs, the cafes cafes, the rest parks.
const char* BoardPlace(const std::string& name) {
  for (const char* bar : {"bar", "bar_city", "bar_forest", "bar_desert"}) {
    if (name == bar) return "pub";
  }
  for (const char* cafe : {"cafe_town_country", "cafe_city", "cafe_forest", "cafe_desert"}) {
    if (name == cafe) return "cafe";
  }
  return "park";
}

bool Live(const CScriptFrame& f, const CValue& v) {
  return v.Kind() != VALUE_UNDEFINED && v.Text() == nullptr && f.Call(dbldf_instance_exists, {v}).Bool();
}

}  // namespace dest_buildings

// (option kind id, strip position, work environment), with the road controller as self.
QXL_SCRIPT(scr_destination_create_option_asset) {
  using namespace dest_buildings;
  const int32_t kind = f.Arg(0).Kind() == VALUE_UNDEFINED ? -1 : f.Arg(0).Int();
  const CValue pos = f.Arg(1);
  const CValue env = f.Arg(2);
  const CValue dev = f.Self(dbld_next_dest_option)[pos.Int()].Get();
  const std::string type = Game_TextOf(f.Call(qxl_Script_scr_destination_option_get_type, {dev}));
  f.Self(dbld_next_dest_shop)[pos.Int()] = CValue(-4);
  if (type == "shop" || type == "garage" || type == "quest") {
    const CValue shop =
        Game_CallByName(f, dbldc_create_shop,
                        {KindColumn(f, dbld_option_shop_item_pool, kind), KindColumn(f, dbld_option_shop_type, kind)});
    f.Self(dbld_next_dest_shop)[pos.Int()] = shop.IsUndefined() ? CValue(-4) : shop;
    if (Live(f, shop)) f.Call(dbldf_variable_instance_set, {shop, CValue("persistent"), CValue(true)});
  }
  if (type == "work") {
    Dest_Say(f, "created work ui");
    f.Self(dbld_next_dest_work)[pos.Int()] = Game_CallByName(f, dbldc_create_work_ui, {env});
  }
  if (type == "explore") {
    Dest_Say(f, "created Explore Object");
    const char* place = Game_TextOf(dev) == "explore_city" ? "city" : "forest";
    f.Self(dbld_next_dest_explore)[pos.Int()] = Game_CallByName(f, dbldc_create_explore, {CValue(place)});
  }
  if (type == "junk_yard") {
    Dest_Say(f, "created JUNKYARD Object");
    f.Self(dbld_next_dest_junkyard)[pos.Int()] = Game_CallByName(f, dbldc_junkyard_create);
  }
  if (type == "quest") {
    const CValue row = f.Call(qxl_Script_scr_destination_option_get_id, {dev});
    const std::string name = Game_TextOf(KindColumn(f, dbld_option, row.Int()));
    Dest_Say(f, "dest_option-found for [type quest]: " + name);
    const CValue board = Game_CallByName(f, dbldc_create_quest_board, {CValue(BoardPlace(name))});
    f.Self(dbld_next_dest_quest_board)[pos.Int()] = board;
    if (Live(f, board)) f.Of(board, dbld_shop) = f.Self(dbld_next_dest_shop)[pos.Int()].Get();
  }
}

QXL_GLOBAL_SCRIPT(scr_destination_create_option_asset) {
  Global(dest_buildings::dbldc_create_option_asset) =
      CValue::Method(&qxl_Script_scr_destination_create_option_asset, nullptr);
}
