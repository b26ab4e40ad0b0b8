// Whole scenes replaced layer by layer: from a background set, from a
// destination's set with water on its coast layers, or from an environment;
// the road controller's layer names and road environment from an
// environment; and the ten layer slots of a set while the table is built.
// Invariant: a layer whose new background is -1 keeps its strips; every
// other layer's strips are killed (they close and scroll out) and the new
// strip is made at once.
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_strip_sets {

using namespace bg_kit;

int32_t Layers(const CScriptFrame& f) {
  const CValue n = f.Of(Road(f), var_bg_layers);
  return IsNumber(n) ? n.Int() : 10;
}

void Replace(const CScriptFrame& f, int32_t layer, const CValue& bg, const CValue& from_left) {
  if (bg != -1) f.Call(qxl_Script_scr_bg_strips_kill, {CValue(layer)});
  f.Call(qxl_Script_scr_bg_strip_create, {bg, from_left});
}

CValue EnvStruct(const CScriptFrame& f, const CValue& e) { return f.Of(List(f), var_env_struct)[e.Int()].Get(); }

}  // namespace bg_strip_sets

QXL_SCRIPT(scr_bg_strips_set_from_bgset) {
  using namespace bg_strip_sets;
  const CValue set = f.Arg(0), from_left = ArgOr(f, 1, CValue(false));
  if (set == -1) return;
  for (int32_t i = 0; i < Layers(f); ++i) {
    const CValue bg = f.Call(qxl_Script_scr_bg_get_from_bgset, {set, CValue(i)});
    // The festival's own layer is queued along the road to it, never made here.
    if (bg == f.Call(qxl_Script_scr_bg_get_id, {"festival_3"})) {
      f.Call(qxl_Script_scr_bg_strips_kill, {CValue(i)});
      continue;
    }
    Replace(f, i, bg, from_left);
  }
}

QXL_SCRIPT(scr_bg_strips_set_from_dest) {
  using namespace bg_strip_sets;
  const CValue dest = f.Arg(0), from_left = ArgOr(f, 1, CValue(false));
  const CValue map = Game_ObjectIndex(f, "obj_map"), road = Road(f);
  const CValue set = f.Of(map, var_dest_bgset)[dest.Int()].Get();
  const CValue water = f.Call(qxl_Script_scr_bg_get_env_id, {"water"});
  if (set == -1) return;
  const int32_t waters = f.Of(road, var_water_layers).Int();
  for (int32_t i = 0; i < Layers(f); ++i) {
    CValue bg = f.Call(qxl_Script_scr_bg_get_from_bgset, {set, CValue(i)});
    for (int32_t j = 0; j < waters; ++j) {
      const CValue on = f.Of(road, var_water_layer)[j].Get();
      if (on != i || !f.Of(map, var_dest_coast)[dest.Int()][j].Bool()) continue;
      // Without a "water" environment the set's own background stands.
      if (water == -1) {
        Say(f, "no water environment for the coast of layer " + Str(f, CValue(i)) + ", the set's background stays");
        continue;
      }
      bg = Call(f, EnvStruct(f, water), var_get, {on});
    }
    Replace(f, i, bg, from_left);
  }
}

QXL_SCRIPT(scr_bg_strips_set_for_env) {
  using namespace bg_strip_sets;
  const CValue e = f.Arg(0), from_left = ArgOr(f, 1, CValue(false));
  if (e == -1) return;
  const CValue env = EnvStruct(f, e);
  const CValue set = Call(f, env, var_get_bgset);
  for (int32_t i = 0; i < Layers(f); ++i) {
    const CValue bg =
        set != -1 ? f.Call(qxl_Script_scr_bg_get_from_bgset, {set, CValue(i)}) : Call(f, env, var_get, {CValue(i)});
    Replace(f, i, bg, from_left);
  }
}

QXL_SCRIPT(scr_bg_set_env) {
  using namespace bg_strip_sets;
  const CValue name = f.Arg(0);
  const CValue e = f.Call(qxl_Script_scr_bg_get_env_id, {name});
  if (e == -1) return;
  const CValue env = EnvStruct(f, e), road = Road(f), list = List(f);
  for (int32_t i = 0; i < 10; ++i) {
    const CValue bg = Call(f, env, var_get, {CValue(i)});
    if (bg != -1) f.Of(road, var_bg_layer_type)[i] = f.Of(list, var_bg_name)[bg.Int()].Get();
  }
  const CValue counts = f.Of(env, var_bgs);
  if (!(counts[3] > 0 || counts[6] > 0 || counts[7] > 0)) return;
  if (!Same(f.Of(road, var_road_env).Get(), name)) Game_CallByName(f, bgcall_scr_trigger_env_change, {name});
  f.Of(road, var_road_env) = name;
  Game_CallByName(f, bgcall_scr_introspection_deck_update, {CValue("env")});
}

// In the scope of obj_bg_list.
QXL_SCRIPT(scr_bg_set_setup_layers) {
  const int32_t set = f.Arg(0).Int();
  f.Self(var_bgset_specific)[set] = CValue(false);
  const CValue env = f.Self(var_bgset_env)[set];
  for (int32_t i = 0; i < 10; ++i) {
    f.Self(var_bgset_layer_env)[set][i] = env;
    f.Self(var_bgset_bg)[set][i] = CValue(-1);
  }
}

BG_BIND_SCRIPT(scr_bg_strips_set_from_bgset)
BG_BIND_SCRIPT(scr_bg_strips_set_from_dest)
BG_BIND_SCRIPT(scr_bg_strips_set_for_env)
BG_BIND_SCRIPT(scr_bg_set_env)
BG_BIND_SCRIPT(scr_bg_set_setup_layers)
