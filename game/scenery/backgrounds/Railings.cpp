// The railing along the road: chosen by road type, environment and the
// mountain-top road, switched only when the choice differs from the live
// railing, and ended by setting the strips' kill flag so they scroll out.
// Invariant: at a destination no railing is started; the forest fence is
// ended on every call outside the forest.
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_railings {

using namespace bg_kit;

CVariableBinding rl_dest_selected{"dest_selected"};
CVariableBinding rl_special_dest{"special_dest"};

CValue Id(const CScriptFrame& f, const char* name) { return f.Call(qxl_Script_scr_bg_get_id, {CValue(name)}); }

// Sets kill on every strip that `pick` selects; the count is read again
// before each index, as the strips may change under the caller.
template <typename Pick>
void KillStrips(const CScriptFrame& f, Pick pick) {
  const CValue object = StripObject(f);
  for (int32_t i = 0; i < f.Call(fn_instance_number, {object}).Int(); ++i) {
    const CValue strip = f.Call(fn_instance_find, {object, CValue(i)});
    if (pick(f.Of(strip, var_bg_id).Get())) f.Of(strip, var_kill) = CValue(true);
  }
}

bool IsRailing(const CScriptFrame& f, const CValue& bg) {
  return f.Call(qxl_Script_scr_bg_got_tag, {bg, CValue("railing")}).Bool();
}

}  // namespace bg_railings

QXL_SCRIPT(scr_bg_railing_end) {
  using namespace bg_railings;
  KillStrips(f, [&](const CValue& bg) { return IsRailing(f, bg); });
}

QXL_SCRIPT(scr_bg_railing_end_forest_fence) {
  using namespace bg_railings;
  KillStrips(f, [&](const CValue& bg) { return Same(bg, Id(f, "railing_forest")); });
}

QXL_SCRIPT(scr_bg_railing_change) {
  using namespace bg_railings;
  const CValue road = Road(f);
  const CValue type = f.Of(road, var_road_type).Get(), env = f.Of(road, var_road_env).Get();
  CValue chosen(-1), current(-1);
  const CValue object = StripObject(f);
  for (int32_t i = 0; i < f.Call(fn_instance_number, {object}).Int(); ++i) {
    const CValue strip = f.Call(fn_instance_find, {object, CValue(i)});
    const CValue bg = f.Of(strip, var_bg_id).Get();
    if (IsRailing(f, bg) && !Flag(f.Of(strip, var_kill).Get()) && !Flag(f.Of(strip, var_dead).Get())) current = bg;
  }
  if (IsText(env, "desert")) chosen = Id(f, "railing_desert");
  if (IsText(env, "country") || IsText(env, "rural")) chosen = Id(f, "railing_country");
  const CValue map = Game_ObjectIndex(f, "obj_map");
  if (Game_InstanceExists(f, "obj_map")) {
    const CValue special = f.Of(map, rl_special_dest).Get();
    if (special.Length() > 5 && Same(f.Of(map, rl_dest_selected).Get(), special[5])) {
      chosen = Id(f, "railing_mountain");
    }
  }
  if (IsText(type, "city")) chosen = Id(f, "railing_city");
  if (IsText(type, "motorway")) chosen = Id(f, "railing");
  if (!IsText(env, "forest")) f.Call(qxl_Script_scr_bg_railing_end_forest_fence);
  if (!Same(chosen, current) && !IsText(f.Of(road, var_mode).Get(), "destination")) {
    f.Call(qxl_Script_scr_bg_railing_end);
    if (IsText(type, "motorway") && IsText(env, "forest")) {
      f.Call(qxl_Script_scr_bg_strip_create, {Id(f, "railing_forest"), CValue(), CValue()});
    }
    f.Call(qxl_Script_scr_bg_strip_create, {chosen, CValue(), CValue()});
  }
}

QXL_SCRIPT(scr_bg_railing_start) { f.Call(qxl_Script_scr_bg_railing_change); }

BG_BIND_SCRIPT(scr_bg_railing_change)
BG_BIND_SCRIPT(scr_bg_railing_start)
BG_BIND_SCRIPT(scr_bg_railing_end)
BG_BIND_SCRIPT(scr_bg_railing_end_forest_fence)
