// The environment change queue on the road controller: an entry names a
// layer, an environment, a background and the car position from which the
// controller's step applies it. The same file holds the rural field lookup.
// Invariants: a queued background is never -1; entries are only appended
// (the road load empties the queue); an environment the table does not
// know queues nothing.
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_queue {

using namespace bg_kit;

void Append(const CScriptFrame& f, const CValue& layer, const CValue& env, const CValue& bg, const CValue& car_pos) {
  const CValue road = Road(f);
  const int32_t i = f.Of(road, var_env_changes).Int();
  f.Of(road, var_env_change_layer)[i] = layer;
  f.Of(road, var_env_change_env)[i] = env;
  f.Of(road, var_env_change_bg_id)[i] = bg;
  f.Of(road, var_env_change_car_pos)[i] = car_pos;
  f.Of(road, var_env_change_ignore)[i] = CValue(false);
  f.Of(road, var_env_changes) = CValue(i + 1);
}

}  // namespace bg_queue

QXL_SCRIPT(scr_bg_queue_env) {
  using namespace bg_queue;
  const CValue env = f.Arg(0), car_pos = f.Arg(1), layer = f.Arg(2);
  const CValue e = f.Call(qxl_Script_scr_bg_get_env_id, {env});
  if (e == -1) return;
  const CValue bg = Call(f, f.Of(List(f), var_env_struct)[e.Int()].Get(), var_get, {layer});
  if (bg == -1) return;
  Append(f, layer, env, bg, car_pos);
}

QXL_SCRIPT(scr_bg_queue_bgset) {
  using namespace bg_queue;
  const CValue set = f.Arg(0), car_pos = f.Arg(1), layer = f.Arg(2);
  const CValue bg = f.Call(qxl_Script_scr_bg_get_from_bgset, {set, layer});
  const CValue env = f.Call(qxl_Script_scr_env_get_from_bgset, {set});
  if (bg == -1) return;
  Append(f, layer, env, bg, car_pos);
}

QXL_SCRIPT(scr_bg_queue_specific) {
  using namespace bg_queue;
  const CValue bg = f.Arg(0), car_pos = f.Arg(1), env = f.Arg(2);
  if (bg == -1) return;
  Append(f, f.Of(List(f), var_bg_layer)[bg.Int()].Get(), env, bg, car_pos);
}

QXL_SCRIPT(scr_bg_get_rural_bg) {
  using namespace bg_kit;
  static const struct {
    const char* type;
    const char* layers[3];
  } kFields[] = {{"wheat", {"wheat_5", "wheat_6", "wheat_7"}},
                 {"raps", {"raps_5", "raps_6", "raps_7"}},
                 {"lavender", {"lavender_5", "lavender_6", "highgrass_7"}},
                 {"sunflowers", {"sunflower_5", "sunflower_6", "sunflower_7"}}};
  const CValue type = f.Of(List(f), var_rural_type);
  for (const auto& row : kFields) {
    if (!IsText(type, row.type)) continue;
    for (int32_t l = 5; l <= 7; ++l) {
      if (f.Arg(0) == l) return f.Return(f.Call(qxl_Script_scr_bg_get_id, {row.layers[l - 5]}));
    }
  }
  f.Return(CValue(-1));
}

BG_BINDING(scr_bg_queue_env);
BG_BINDING(scr_bg_queue_bgset);
BG_BINDING(scr_bg_queue_specific);
BG_BINDING(scr_bg_get_rural_bg);
// One file binds the three queue scripts and the rural lookup.
QXL_GLOBAL_SCRIPT(scr_bg_queue_env) {
  Global(bgbind_scr_bg_queue_env) = CValue::Method(&qxl_Script_scr_bg_queue_env, nullptr);
  Global(bgbind_scr_bg_queue_bgset) = CValue::Method(&qxl_Script_scr_bg_queue_bgset, nullptr);
  Global(bgbind_scr_bg_queue_specific) = CValue::Method(&qxl_Script_scr_bg_queue_specific, nullptr);
  Global(bgbind_scr_bg_get_rural_bg) = CValue::Method(&qxl_Script_scr_bg_get_rural_bg, nullptr);
}
