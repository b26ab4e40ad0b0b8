// One environment of the bgs table: per layer the backgrounds that may sit
// on it, and the background sets that belong to it, each drawn uniformly.
// Invariant: entries are only appended; layer 0 and layers outside 1..9
// never hold a background, so get(0) is always -1.
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

QXL_SCRIPT(struct_env_add) {
  const CValue bg = f.Arg(0), layer = f.Arg(1);
  if (!(layer > 0 && layer < f.Self(var_bg_layers).Get())) return;
  const int32_t l = layer.Int();
  const int32_t k = f.Self(var_bgs)[l].Int();
  f.Self(var_bg)[l][k] = bg;
  f.Self(var_bgs)[l] = CValue(k + 1);
}

QXL_SCRIPT(struct_env_add_bgset) {
  const int32_t k = f.Self(var_bgsets).Int();
  f.Self(var_bgset)[k] = f.Arg(0);
  f.Self(var_bgsets) = CValue(k + 1);
}

QXL_SCRIPT(struct_env_get) {
  const int32_t layer = f.Arg(0).Int();
  if (layer < 0 || layer >= f.Self(var_bg_layers).Int()) return f.Return(CValue(-1));
  const int32_t n = f.Self(var_bgs)[layer].Int();
  if (n <= 0) return f.Return(CValue(-1));
  f.Return(f.Self(var_bg)[layer][int32_t(bg_kit::Irandom(f, n - 1))].Get());
}

QXL_SCRIPT(struct_env_get_bgset) {
  const int32_t n = f.Self(var_bgsets).Int();
  if (n <= 0) return f.Return(CValue(-1));
  f.Return(f.Self(var_bgset)[int32_t(bg_kit::Irandom(f, n - 1))].Get());
}

QXL_CONSTRUCTOR(struct_env) {
  f.Self(var_bg_layers) = CValue(10);
  f.Self(var_bgs) = f.Call(fn_array_create, {CValue(10), CValue(0)});
  f.Self(var_bg) = f.Call(fn_array_create, {CValue(10), CValue(0)});
  // A layer's row is made by its first add; until then it holds 0 entries.
  for (int32_t l = 0; l < 10; ++l) f.Self(var_bg)[l] = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_bgsets) = CValue(0);
  f.Self(var_bgset) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_add) = f.Method(&qxl_Script_struct_env_add);
  f.Self(var_add_bgset) = f.Method(&qxl_Script_struct_env_add_bgset);
  f.Self(var_get) = f.Method(&qxl_Script_struct_env_get);
  f.Self(var_get_bgset) = f.Method(&qxl_Script_struct_env_get_bgset);
}

// The later of two sets of one name wins: the scan does not stop.
QXL_SCRIPT(scr_bgset_get_id) { f.Return(CValue(bg_kit::LastNamed(f, var_bgsets, var_bgset, f.Arg(0)))); }

// The same answer as scr_env_get_from_bgset: "none" for -1, else the set's environment.
QXL_SCRIPT(scr_bgset_get_env) { f.Return(f.Call(qxl_Script_scr_env_get_from_bgset, {f.Arg(0)})); }

BG_BIND_SCRIPT(struct_env)
BG_BIND_SCRIPT(scr_bgset_get_id)
BG_BIND_SCRIPT(scr_bgset_get_env)
