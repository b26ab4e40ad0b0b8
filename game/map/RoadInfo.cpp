// The road sign's two-line cost text for a road: plain gas cost and driving
// time, with the gas and clock symbols in line.
// Invariant: always exactly two lines, and the figures are the ones without
// upgrade modifiers or the controller's speed factor.
#include <string>

#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

QXL_SCRIPT(scr_map_road_get_info_string) {
  using namespace map_kit;
  const CValue gas = Call(f, mcall_scr_road_calc_gas_cost, {f.Arg(0), CValue(false)});
  const CValue time = Call(f, mcall_scr_road_get_time_string, {f.Arg(0), CValue(false)});
  const std::string text = "[spr_text_gas,0] : " + Str(f, gas) + "\n" + "[spr_text_time] : " + Str(f, time);
  f.Return(CValue(text.c_str()));
}
GAME_BIND_SCRIPT(scr_map_road_get_info_string);
