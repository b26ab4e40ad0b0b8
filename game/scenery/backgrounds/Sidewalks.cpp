// The sidewalk at destinations and side stops: which of the three sidewalk
// backgrounds lines the road, started from the right while the car slows
// down, laid from the left when the scene is put at a destination, and
// stopped by killing every sidewalk strip.
// Invariant: the choice is the same for start and set; only the destination
// compared with the inherited land differs (approached or current).
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_sidewalks {

using namespace bg_kit;

CVariableBinding sw_dest_current{"dest_current"};
CVariableBinding sw_special_dest{"special_dest"};
CVariableBinding sw_MAP_DEST_ID{"MAP_DEST_ID"};

CValue Id(const CScriptFrame& f, const char* name) { return f.Call(qxl_Script_scr_bg_get_id, {CValue(name)}); }

// The map's inherited land (special destination 6), undefined without a map.
CValue InheritedLand(const CScriptFrame& f) {
  const CValue map = Game_ObjectIndex(f, "obj_map");
  if (!Game_InstanceExists(f, "obj_map")) return CValue();
  const CValue special = f.Of(map, sw_special_dest).Get();
  return special.Length() > 6 ? special[6] : CValue();
}

void Create(const CScriptFrame& f, const CValue& env, const CValue& dest, bool fromLeft) {
  CValue bg = Id(f, "sidewalk_7");
  if (IsText(env, "forest") || IsText(env, "mountain")) bg = Id(f, "sidewalk_dirt_7");
  if (IsText(env, "desert")) bg = Id(f, "sidewalk_desert_7");
  const CValue land = InheritedLand(f);
  // A map without an inherited land keeps -1 there, which no destination is.
  if (IsNumber(land) && land.Real() >= 0 && Same(dest, land)) bg = Id(f, "sidewalk_dirt_7");
  f.Call(qxl_Script_scr_bg_strip_create, {bg, CValue(fromLeft), CValue()});
}

}  // namespace bg_sidewalks

QXL_SCRIPT(scr_bg_sidewalk_start) {
  using namespace bg_sidewalks;
  Create(f, f.Arg(0), Global(sw_MAP_DEST_ID).Get(), false);
}

QXL_SCRIPT(scr_bg_sidewalk_set) {
  using namespace bg_sidewalks;
  const CValue map = Game_ObjectIndex(f, "obj_map");
  const bool live = Game_InstanceExists(f, "obj_map");
  Create(f, f.Arg(0), live ? f.Of(map, sw_dest_current).Get() : CValue(), true);
}

QXL_SCRIPT(scr_bg_sidewalk_stop) {
  using namespace bg_sidewalks;
  const CValue object = StripObject(f);
  for (int32_t i = 0; i < f.Call(fn_instance_number, {object}).Int(); ++i) {
    const CValue strip = f.Call(fn_instance_find, {object, CValue(i)});
    if (f.Call(qxl_Script_scr_bg_is_sidewalk, {f.Of(strip, var_bg_id).Get()}).Bool())
      f.Of(strip, var_kill) = CValue(true);
  }
}

BG_BIND_SCRIPT(scr_bg_sidewalk_start)
BG_BIND_SCRIPT(scr_bg_sidewalk_set)
BG_BIND_SCRIPT(scr_bg_sidewalk_stop)
