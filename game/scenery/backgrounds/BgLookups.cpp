// The bgs table's lookups: a background by name, tag, sidewalk and water
// tests, an environment by name, a set's layer and environment, a biome's
// background and the layer part nearest to an x. They only read.
// Invariant: every scan runs to the end of its table, so of two equal names
// the later index answers; only the background lookup speaks when it finds
// nothing, and it answers 0 (record 0 is "none").
#include <cmath>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

QXL_SCRIPT(scr_bg_get_id) {
  using namespace bg_kit;
  const int32_t id = LastNamed(f, var_bgs, var_bg_name, f.Arg(0));
  if (id < 0) Say(f, "no bg found with name: " + Str(f, f.Arg(0)) + ". BG set to none.");
  f.Return(CValue(id < 0 ? 0 : id));
}

QXL_SCRIPT(scr_bg_got_tag) {
  using namespace bg_kit;
  const CValue list = List(f);
  bool got = false;
  if (f.Call(fn_instance_exists, {list}).Bool()) {
    const int32_t bg = f.Arg(0).Int();
    const int32_t n = f.Of(list, var_bg_tags)[bg].Int();
    const CValue tags = f.Of(list, var_bg_tag)[bg].Get();
    for (int32_t k = 0; k < n; ++k) {
      if (Same(tags[k], f.Arg(1))) got = true;
    }
  }
  f.Return(CValue(got));
}

QXL_SCRIPT(scr_bg_is_sidewalk) {
  // A later name is looked up only when the earlier ones did not match.
  for (const char* name : {"sidewalk_7", "sidewalk_desert_7", "sidewalk_dirt_7"}) {
    if (f.Arg(0) == f.Call(qxl_Script_scr_bg_get_id, {name})) return f.Return(CValue(true));
  }
  f.Return(CValue(false));
}

QXL_SCRIPT(scr_bg_is_water) {
  if (f.Arg(0) == -1) return f.Return(CValue(false));
  const CValue name = f.Of(bg_kit::List(f), var_bg_name)[f.Arg(0).Int()].Get();
  for (const char* water : {"water_1", "water_2", "water_3"}) {
    if (bg_kit::IsText(name, water)) return f.Return(CValue(true));
  }
  f.Return(CValue(false));
}

QXL_SCRIPT(scr_bg_get_env_id) { f.Return(CValue(bg_kit::LastNamed(f, var_envs, var_env, f.Arg(0)))); }

QXL_SCRIPT(scr_env_get_from_bgset) {
  if (f.Arg(0) == -1) return f.Return(CValue("none"));
  f.Return(f.Of(bg_kit::List(f), var_bgset_env)[f.Arg(0).Int()].Get());
}

QXL_SCRIPT(scr_bg_get_from_bgset) {
  using namespace bg_kit;
  const CValue list = List(f);
  const int32_t set = f.Arg(0).Int(), layer = f.Arg(1).Int();
  const CValue fixed = f.Of(list, var_bgset_bg)[set][layer].Get();
  if (fixed != -1) return f.Return(fixed);
  const CValue env = f.Of(list, var_bgset_layer_env)[set][layer].Get();
  const CValue e = f.Call(qxl_Script_scr_bg_get_env_id, {env});
  if (e == -1) return f.Return(f.Call(qxl_Script_scr_bg_get_id, {"none"}));
  f.Return(Call(f, f.Of(list, var_env_struct)[e.Int()].Get(), var_get, {CValue(layer)}));
}

QXL_SCRIPT(scr_bg_get_from_biome) {
  using namespace bg_kit;
  Say(f, "biome in: " + Str(f, f.Arg(0)));
  Say(f, "layer in: " + Str(f, f.Arg(1)));
  const CValue list = List(f);
  const int32_t n = f.Of(list, var_bgs).Int();
  const CValue layers = f.Of(list, var_bg_layer), counts = f.Of(list, var_bg_biome_types),
               biomes = f.Of(list, var_bg_biome_type);
  std::vector<int32_t> found;
  for (int32_t id = 0; id < n; ++id) {
    const CValue mine = biomes[id];
    for (int32_t k = 0; k < counts[id].Int(); ++k) {
      if (Same(mine[k], f.Arg(0)) && Same(layers[id], f.Arg(1))) found.push_back(id);
    }
  }
  Say(f, "barr_size:" + Str(f, CValue(int32_t(found.size()))));
  if (found.empty()) return f.Return(CValue(0));
  const CValue name = f.Of(list, var_bg_name)[found[size_t(Irandom(f, double(found.size()) - 1))]].Get();
  Say(f, "bg out: " + Str(f, name));
  f.Return(name);
}

QXL_SCRIPT(scr_bg_find_closest_part) {
  const CValue road = bg_kit::Road(f);
  if (!f.Call(fn_instance_exists, {road}).Bool()) return;  // undefined without a road controller
  const int32_t layer = f.Arg(1).Int();
  const int32_t n = f.Of(road, var_bg_layer_parts)[layer].Int();
  const CValue xs = n > 0 ? f.Of(road, var_bg_part_x)[layer].Get() : CValue();
  double best = 999999;
  int32_t at = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double d = std::fabs(xs[k].Real() - f.Arg(0).Real());
    if (d < best) {
      best = d;
      at = k;
    }
  }
  f.Return(CValue(at));
}

BG_BIND_SCRIPT(scr_bg_get_id)
BG_BIND_SCRIPT(scr_bg_got_tag)
BG_BIND_SCRIPT(scr_bg_is_sidewalk)
BG_BIND_SCRIPT(scr_bg_is_water)
BG_BIND_SCRIPT(scr_bg_get_env_id)
BG_BIND_SCRIPT(scr_bg_get_from_biome)
BG_BIND_SCRIPT(scr_bg_find_closest_part)
// One file binds both: the set's background and the set's environment.
BG_BINDING(scr_bg_get_from_bgset);
BG_BINDING(scr_env_get_from_bgset);
QXL_GLOBAL_SCRIPT(scr_bg_get_from_bgset) {
  Global(bgbind_scr_bg_get_from_bgset) = CValue::Method(&qxl_Script_scr_bg_get_from_bgset, nullptr);
  Global(bgbind_scr_env_get_from_bgset) = CValue::Method(&qxl_Script_scr_env_get_from_bgset, nullptr);
}
