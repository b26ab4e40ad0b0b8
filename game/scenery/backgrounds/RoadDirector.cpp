// The road director (obj_road_director): on country, rural and forest roads
// it starts an extra background strip at random intervals of 180 to 780
// driving steps, except within the last 600 units of a road's time.
// Invariant: spawn_t counts only unbroken driving steps in those
// environments; any other step sets it back to 0.
#include "game/scenery/weather/AtmosKit.h"

QXL_EVENT(obj_road_director, Create, 0) {
  f.Self(at_spawn_t) = CValue(0);
  f.Self(at_spawn_tick_min) = CValue(180);
  f.Self(at_spawn_tick_extra) = CValue(600);
  f.Self(at_spawn_tick) = CValue(f.Self(at_spawn_tick_min)) + CValue(atmos::Irandom(f, 600));
}

QXL_EVENT(obj_road_director, Step, 0) {
  using namespace atmos;
  const CValue road = Road(f);
  const CValue env = Read(f, road, at_road_env);
  const bool country = IsText(env, "country") || IsText(env, "rural");
  const bool driving = IsText(Read(f, road, at_mode), "road") &&
                       std::abs(Num(Read(f, road, at_road_part_speed))) > 0.00001 && (country || IsText(env, "forest"));
  if (!driving) {
    f.Self(at_spawn_t) = CValue(0);
    return;
  }
  ++f.Self(at_spawn_t);
  if (CValue(f.Self(at_spawn_t)) < CValue(f.Self(at_spawn_tick))) return;
  if (CValue(f.Of(road, at_road_t)) < CValue(f.Of(road, at_road_time)) - 600) {
    const CValue name = country ? f.Call(afn_choose, {CValue("birch_hill_7_sl"), CValue("yellowgrass_6_sl"),
                                                      CValue("birch_hill_6_sl"), CValue("lowgrass_6_sl")})
                                : CValue("forest_house_6_sl");
    const CValue id = Game_CallByName(f, acall_scr_bg_get_id, {name});
    Game_CallByName(f, acall_scr_bg_strip_create, {id});
  }
  f.Self(at_spawn_t) = CValue(0);
  f.Self(at_spawn_tick) = CValue(f.Self(at_spawn_tick_min)) + f.Call(afn_irandom, {f.Self(at_spawn_tick_extra)});
}
