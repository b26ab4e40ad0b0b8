// The shops' test world (see shops_world.h).
#include "tests/game/places/shops_world.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryScripts.h"

namespace shops_world {

QXL_BUILTIN(array_create);

// Field names for reading any holder's item lists, plus the global through which scripts look up
// an item id.
CVariableBinding sw_item_get_id{"scr_item_get_id"}, sw_item{"item"}, sw_item_x{"item_x"}, sw_item_y{"item_y"},
    sw_items{"items"};

// Empty events for the bare children, so the parents' own events never run in them.
QXL_EVENT(obj_shops_inventory, Create, 0) {}
QXL_EVENT(obj_shops_inventory, Step, 0) {}
QXL_EVENT(obj_shops_inventory, Step, 1) {}
QXL_EVENT(obj_shops_inventory, Step, 2) {}
QXL_EVENT(obj_shops_inventory, Draw, 73) {}
QXL_EVENT(obj_shops_inventory, Alarm, 0) {}
QXL_EVENT(obj_shops_inventory, CleanUp, 0) {}
QXL_EVENT(obj_shops_dest_list, Create, 0) {}
QXL_EVENT(obj_shops_cc_list, Create, 0) {}
QXL_EVENT(obj_shops_input, Create, 0) {}
QXL_EVENT(obj_shops_input, Step, 0) {}
QXL_EVENT(obj_shops_input, Step, 1) {}
QXL_EVENT(obj_shops_input, Draw, 73) {}
QXL_EVENT(obj_shops_input, Other, 69) {}
QXL_EVENT(obj_shops_input, Other, 75) {}

// Notes the call as "name(arg, arg)" and then returns the test's answer for that name, or an empty
// value if it has none. Without a current world it does neither.
CValue Logged(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + places_world::T(f.Arg(i));
  // Logged before the answer runs, so calls made from inside an answer come later in the list.
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Defines for each listed name a script that goes through Logged and the global binding that
// ShopsWorld_BindStandIns points at it.
#define SHOPS_STAND_IN(name)                                     \
  QXL_SCRIPT(shops_world_##name) { f.Return(Logged(f, #name)); } \
  CVariableBinding shops_global_##name{#name};
SHOPS_STAND_INS(SHOPS_STAND_IN)
#undef SHOPS_STAND_IN

CValue Item(const CScriptFrame& f, const char* dev) { return f.Call(qxl_Script_scr_item_get_id, {CValue(dev)}); }

// Lists a holder's items in slot order as "name@x,y", for example "gum@0,0 plank@2,0"; an empty
// holder gives an empty string.
std::string Stock(const CScriptFrame& f, const CValue& holder) {
  std::string out;
  const int32_t n = f.Of(holder, sw_items).Get().Int();
  for (int32_t i = 0; i < n; ++i) {
    const CValue id = f.Of(holder, sw_item)[i].Get();
    const std::string dev = Game_TextOf(f.Call(qxl_Script_scr_item_get_devname, {id}));
    out += (out.empty() ? "" : " ") + dev + "@" + places_world::T(f.Of(holder, sw_item_x)[i].Get()) + "," +
           places_world::T(f.Of(holder, sw_item_y)[i].Get());
  }
  return out;
}

// Starts from an empty array that grows as ids are written, keeping the order of the names given.
CValue Pool(const CScriptFrame& f, std::initializer_list<const char*> devs) {
  CValue pool = f.Call(fn_array_create, {CValue(0)});
  int32_t i = 0;
  for (const char* d : devs) pool[i++] = Item(f, d);
  return pool;
}

}  // namespace shops_world

void ShopsWorld_BindStandIns() {
#define SHOPS_BIND(name) \
  Global(shops_world::shops_global_##name) = CValue::Method(&shops_world::qxl_Script_shops_world_##name, nullptr);
  SHOPS_STAND_INS(SHOPS_BIND)
#undef SHOPS_BIND
  // The item lookups are the real table's here.
  Global(shops_world::sw_item_get_id) = CValue::Method(&qxl_Script_scr_item_get_id, nullptr);
}

std::string ShopsWorld_Run(StatsWorld& world, int frames, std::function<void(const CScriptFrame&, int)> at) {
  world.frames = frames;
  // The hook stays in the world after this function returns, so `at` is captured by copy. It is
  // skipped for frame numbers below 3, and an empty `at` is allowed.
  world.after = [at](const CScriptFrame& f, int n) {
    if (n >= 3 && at) at(f, n);
  };
  return StatsWorld_RunScenario(world, "tests/game/places/shops_world.scenario", nullptr);
}

#undef SHOPS_STAND_INS
