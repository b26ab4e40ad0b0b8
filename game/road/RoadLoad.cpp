// Loading the chosen road of the map into the road controller: its time,
// pixel length and gas cost, its signs (which carry a road event, the
// hitchhiker or a side stop), the banters it allows, and the two queues the
// step applies by car position (road types and background environments).
// Invariant: every load starts both queues from empty and rewrites every
// sign below the new count; a race always loads the same short rough road.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/road/RoadScriptKit.h"

namespace road_load {

using namespace road_scripts;

constexpr double kArrival = 85;  // from here the goal's own background takes over

// Element i of an array field of the map, or of a row of it.
CValue MapAt(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return ReadAt(f, "obj_map", b, i); }
// Reads element j of row i. A j that is negative or past the end of the row gives an undefined
// value, so a short row in the map data never leads to an access outside it.
CValue MapAt2(const CScriptFrame& f, const CVariableBinding& b, int32_t i, int32_t j) {
  const CValue row = MapAt(f, b, i);
  return (j >= 0 && j < row.Length()) ? row[j] : CValue();
}

// Rounding goes through the runtime's own function, so the sign count follows its treatment of
// halves and not that of the C++ library.
double Round(const CScriptFrame& f, double v) { return Num(f.Call(rfn_round, {CValue(v)})); }
// The runtime's irandom includes its upper bound: Irandom(f, 5) gives a whole number from 0 to 5.
double Irandom(const CScriptFrame& f, double n) { return Num(f.Call(rsfn_irandom, {CValue(n)})); }

// A field of the controller, undefined when it never set it.
CValue Mine(const CScriptFrame& f, const CVariableBinding& b) {
  // The existence check has to come before the read, because the load may run on a controller that
  // never set the field. The callers then choose their own fallback for the undefined value.
  if (!f.Call(rfn_variable_instance_exists, {f.SelfValue(), CValue(b.m_binding.name)}).Bool()) return CValue();
  return f.Self(b).Get();
}

bool SignDead(const CScriptFrame& f, int32_t i) { return Flag(At(f, rs_road_sign_dead, i)); }

// The road of the map to load: an index outside the map's roads loads road 0.
int32_t RoadIndex(const CScriptFrame& f) {
  // The limit is the map's roads count, or the length of road_length when that count is missing or
  // negative. A fraction is refused as well, so 2.5 loads road 0. The corrected index is stored
  // back, so that later readers of road_id agree with what was loaded.
  const CValue id = Mine(f, rs_road_id);
  const double roads = Num(Field(f, "obj_map", rs_roads), -1);
  const double lengths = Field(f, "obj_map", rs_road_length).Length();
  const double count = roads >= 0 ? roads : lengths;
  if (!IsNumber(id) || id.Real() < 0 || id.Real() >= count || id.Real() != std::floor(id.Real())) {
    f.Call(rsfn_show_debug_message,
           {CValue(("scr_road_load: road " + Text(f, id) + " is not a road of the map, loading road 0").c_str())});
    Set(f, rs_road_id, CValue(0));
    return 0;
  }
  return int32_t(id.Real());
}

// Water wins over the background set: when water is true, bgset isn't used and the entry is queued
// by environment name.
void Queue(const CScriptFrame& f, bool water, const CValue& bgset, double pos, int layer) {
  if (water) {
    Call(f, rscall_scr_bg_queue_env, {CValue("water"), CValue(pos), CValue(layer)});
  } else {
    Call(f, rscall_scr_bg_queue_bgset, {bgset, CValue(pos), CValue(layer)});
  }
}

}  // namespace road_load

// The steps depend on their order. Time fixes the length and the rate, these place the signs, and
// thinning and the cut-off run before the side stops are appended, so neither can kill a stop.
// Road types come after all signs exist, because a city stretch revives dead ones.
QXL_SCRIPT(scr_road_load) {
  using namespace road_load;
  const bool racing = Flag(::Global(rs_RACING).Get());
  const char* stats = "obj_stats_controller";
  // The log lives on the run record; without one there is nothing to reset.
  if (Exists(f, stats)) Call(f, rscall_scr_road_log_reset);
  const int32_t road = RoadIndex(f);
  double time = Num(Call(f, rscall_scr_road_calc_time, {CValue(road)}));
  Set(f, rs_road_done_industry, CValue(false));
  // The race time must replace the computed one before it is stored and before the length is
  // derived. With 600 pixels per second it gives 1200 / 60 * 600 = 12000 pixels.
  if (racing) time = 1200;
  Set(f, rs_road_time, CValue(time));
  const double pps = Num(Mine(f, rs_pixels_per_second), 600), posMax = Num(Mine(f, rs_car_pos_max), 100);
  // Time counts sixtieths of a second: 3600 is 60 seconds, which at 600 pixels per second makes a
  // road of 36000 pixels.
  const double length = time / 60 * pps;
  Set(f, rs_road_length, CValue(length));
  // The limit is strict, so a road of exactly 70 km still allows one break.
  Set(f, rs_pee_breaks_max, CValue(Num(MapAt(f, rs_road_length_km, road)) > 70 ? 2 : 1));
  Set(f, rs_road_gas_cost, Call(f, rscall_scr_road_calc_gas_cost, {CValue(road)}));
  Set(f, rs_road_gas_drained, CValue(0));
  if (racing) Set(f, rs_road_gas_cost, CValue(4));

  // Percent of the road a second of driving covers; signs past the festival
  // cut-off die (thirteen seconds before its end).
  const double rate = time > 0 ? 60 / time * 100 : 0;
  const bool reverse = Flag(Field(f, "obj_map", rs_reverse_mode));
  // In reverse mode the road is driven towards its start, so the start becomes the goal for the
  // festival test and the backgrounds.
  const CValue goal = reverse ? MapAt(f, rs_road_dest_start, road) : MapAt(f, rs_road_dest_goal, road);
  const CValue festival = MapAt(f, rs_special_dest, 0);
  // The number check keeps a missing goal from matching a festival entry that is missing too.
  const bool festivalRoad = IsNumber(goal) && Same(goal, festival);
  // With a time of 3600 the rate is 1.67 percent per second, so the cut-off is 100 - 21.7 = 78.3.
  // Other roads use 100, which no sign placed below can reach.
  const double cutoff = festivalRoad ? 100 - 13 * rate : 100;

  // One sign for each 600 of time, less two above three, at least two, then one more. A time of
  // 3600 gives 6, then 4, then 5 signs; a time of 1200 gives 2, then 3.
  int32_t signs = int32_t(Round(f, time / 600));
  if (signs > 3) signs -= 2;
  signs = std::max(2, signs) + 1;
  if (racing) signs = 6;
  int32_t hhSign = int32_t(Num(f.Call(rsfn_choose, {CValue(1), CValue(2)})));
  // Five signs on a road of 100 are 20 apart, with a jitter of 5.
  const double spacing = posMax / signs, jitter = 0.25 * spacing;

  // A hitchhiker has a one in four chance by default. The checks that follow run from weak to
  // strong: a counter 47 below 1 forbids one, exactly 1 forces one at sign 1, the mountain road
  // clears even that, and the hiker case then overrides the mountain.
  double hh = Num(f.Call(rsfn_choose, {CValue(0), CValue(1), CValue(0), CValue(0)}));
  const double reached = Num(ReadAt(f, "obj_stats_controller", rs_counter, 47));
  if (reached < 1) hh = 0;
  if (reached == 1) {
    hh = 1;
    hhSign = 1;
  }
  CValue who = Call(f, rscall_scr_hh_get_new);
  if (Flag(ReadAt(f, "obj_stats_controller", rs_counter, 35)) &&
      !Flag(ReadAt(f, "obj_stats_controller", rs_counter, 36)))
    who = Call(f, rscall_scr_hh_get_id, {CValue("suit")});
  const bool toMountain = Same(Field(f, "obj_map", rs_dest_selected), MapAt(f, rs_special_dest, 5));
  if (toMountain) hh = 0;
  if (Flag(ReadAt(f, "obj_stats_controller", rs_counter, 66)) && toMountain) {
    hh = 1;
    who = Call(f, rscall_scr_hh_get_id, {CValue("hiker")});
    hhSign = 6;
  }
  // From here -1 in who is the only mark for no hitchhiker, and the sign loop tests nothing else.
  // A race ends up here whatever was chosen above.
  if (hh == 0 || racing) who = CValue(-1);
  Set(f, rs_hh_road_sign, CValue(hhSign));

  // The new places and deaths, kept here too: each sign is checked against
  // every earlier one, which on a long road is most of the load.
  std::vector<double> placed(size_t(std::max(signs, 0)));
  std::vector<char> dead(placed.size(), 0);
  for (int32_t i = 0; i < signs; ++i) {
    // Sign i sits around (i + 1) * spacing. With spacing 20 and jitter 5 the first lands between
    // 17.5 and 22.5, while the fifth would start at 97.5 and is pulled back to 90 by the clamp.
    const double x = spacing * i + spacing - 0.5 * jitter + Irandom(f, std::floor(jitter));
    placed[size_t(i)] = std::clamp(x, 10.0, 90.0);
    f.Self(rs_road_sign_x)[i] = CValue(placed[size_t(i)]);
    f.Self(rs_road_sign)[i] = CValue("road_event");
    f.Self(rs_road_sign_id)[i] = CValue(-1);
    f.Self(rs_road_sign_draw)[i] = CValue(false);
    f.Self(rs_road_sign_done)[i] = CValue(false);
    // Clamping can put several signs on exactly 90, so exact comparison finds them. Only a living
    // earlier sign kills this one, which leaves one of the group alive.
    for (int32_t j = i - 1; j >= 1 && !dead[size_t(i)]; --j) {
      if (placed[size_t(i)] == placed[size_t(j)] && !dead[size_t(j)]) dead[size_t(i)] = 1;
    }
    // This comes after the duplicate test so that the hitchhiker's sign lives even when it shares
    // a place with another.
    if (i == hhSign && Num(who, -1) != -1) {
      f.Self(rs_road_sign)[i] = CValue("hh");
      f.Self(rs_road_sign_id)[i] = who;
      dead[size_t(i)] = 0;
    }
    f.Self(rs_road_sign_dead)[i] = CValue(bool(dead[size_t(i)]));
  }

  int32_t removals = 0;
  if (!racing && signs > 3) {
    // Two fifths are removed, rounded down: 2 of 5 signs. Roads with three signs or fewer keep
    // them all.
    removals = int32_t(std::floor(signs * 0.4));
    for (int32_t k = 0; k < removals; ++k) {
      // The limit on tries lets the load finish when no candidate is left.
      for (int tries = 0; tries < 25; ++tries) {
        const int32_t c = int32_t(Irandom(f, signs - 1));
        // Both neighbours must be alive, so thinning never makes two adjacent gaps. At either end
        // the clamped index tests the sign itself again.
        const bool ok = !SignDead(f, c) && !SignDead(f, std::max(0, c - 1)) &&
                        !SignDead(f, std::min(signs - 1, c + 1)) && !IsText(At(f, rs_road_sign, c), "side_stop") &&
                        !IsText(At(f, rs_road_sign, c), "hh");
        if (ok) {
          f.Self(rs_road_sign_dead)[c] = CValue(true);
          break;
        }
      }
    }
  }

  int32_t early = 0;
  for (int32_t i = 0; i < signs; ++i) {
    const double wx = length * Num(At(f, rs_road_sign_x, i)) / posMax;
    f.Self(rs_road_sign_world_x)[i] = CValue(wx);
    f.Self(rs_road_sign_world_draw_x)[i] = CValue(0);
    f.Self(rs_road_sign_world_draw)[i] = CValue(false);
    // Counts the signs placed more than five seconds of driving before the end, as a base for the
    // banters.
    if (wx < length - 5 * pps) ++early;
  }
  for (int32_t i = 0; i < signs; ++i) {
    if (Num(At(f, rs_road_sign_x, i)) >= cutoff) f.Self(rs_road_sign_dead)[i] = CValue(true);
  }
  // Half of the early signs left after thinning, rounded up: 5 early and 2 removed give 1.5, so 2
  // banters.
  Set(f, rs_max_banters, CValue(racing ? 0 : std::ceil((early - removals) * 0.5)));

  const int32_t stops = int32_t(Num(MapAt(f, rs_road_side_stops, road)));
  for (int32_t s = 0; s < stops; ++s) {
    // Each stop takes the next free index and raises the count, which is why road_signs is stored
    // only after this loop.
    const int32_t n = signs++;
    const double x = Num(MapAt2(f, rs_road_side_stop_pos, road, s)) * posMax;
    f.Self(rs_road_sign_id)[n] = MapAt2(f, rs_road_side_stop_id, road, s);
    f.Self(rs_road_sign)[n] = CValue("side_stop");
    f.Self(rs_road_sign_x)[n] = CValue(x);
    f.Self(rs_road_sign_world_x)[n] = CValue(length * x / posMax);
    f.Self(rs_road_sign_dead)[n] = CValue(false);
    f.Self(rs_road_sign_done)[n] = CValue(false);
    f.Self(rs_road_sign_draw)[n] = CValue(false);
    f.Self(rs_road_sign_world_draw)[n] = CValue(false);
    f.Self(rs_road_sign_world_draw_x)[n] = CValue(0);
  }
  Set(f, rs_road_signs, CValue(signs));

  // Both counts must be zero before the first queue call, or entries of the previous road would
  // stay in front.
  Set(f, rs_rt_changes, CValue(0));
  Set(f, rs_env_changes, CValue(0));
  if (racing) {
    Call(f, rscall_scr_road_type_change_add, {CValue("rough"), CValue(0)});
  } else {
    Call(f, rscall_scr_road_type_change_add,
         {reverse ? MapAt(f, rs_road_end_road_type, road) : MapAt(f, rs_road_start_road_type, road), CValue(0)});
    const int32_t changes = int32_t(Num(MapAt(f, rs_road_type_changes, road)));
    for (int32_t c = 0; c < changes; ++c) {
      const double p = Num(MapAt2(f, rs_road_type_change_pos, road, c));
      // Reverse mode mirrors the place: a change at 0.3 of the road comes at 70 percent.
      const double w = (reverse ? 1 - p : p) * 100;
      const CValue type = MapAt2(f, rs_road_type_change, road, c);
      Call(f, rscall_scr_road_type_change_add, {type, CValue(w)});
      // A city stretch brings back the dead signs at or beyond its start, so it is denser with
      // events than the thinning left it.
      if (IsText(type, "city")) {
        for (int32_t i = 0; i < signs; ++i) {
          if (SignDead(f, i) && Num(At(f, rs_road_sign_x, i)) >= w) f.Self(rs_road_sign_dead)[i] = CValue(false);
        }
      }
    }

    // The range test also protects the later goal.Real(), since a goal that isn't a usable index
    // ends in the -1 branch.
    const CValue bgset = Num(goal, -1) >= 0 ? MapAt(f, rs_dest_bgset, int32_t(goal.Real())) : CValue(-1);
    if (Num(bgset, -1) < 0) {
      f.Call(
          rsfn_show_debug_message,
          {CValue(
              ("scr_road_load: the goal " + Text(f, goal) + " has no background set, no environment queued").c_str())});
    } else {
      const int32_t g = int32_t(goal.Real());
      auto coast = [&](int32_t k) { return Flag(MapAt2(f, rs_dest_coast, g, k)); };
      Queue(f, coast(0), bgset, 0, 1);
      Queue(f, coast(1), bgset, 10, 2);
      // The first two layers are common to all goals; the third is the festival's at its cut-off,
      // or else the goal's own at 50 percent.
      if (festivalRoad) {
        const CValue envs = Field(f, "obj_bg_list", rs_bgset_env);
        const CValue env = Num(bgset) < envs.Length() ? envs[int32_t(Num(bgset))] : CValue();
        Call(f, rscall_scr_bg_queue_specific,
             {Call(f, rscall_scr_bg_get_id, {CValue("festival_3")}), CValue(cutoff), env});
      } else {
        Queue(f, coast(2), bgset, 50, 3);
        if (IsText(Call(f, rscall_scr_bgset_get_env, {bgset}), "city")) {
          if (coast(2)) {
            Call(f, rscall_scr_bg_queue_specific,
                 {Call(f, rscall_scr_bg_get_id, {CValue("industry_3")}), CValue(70), CValue("city")});
          } else {
            Call(f, rscall_scr_bg_queue_specific,
                 {Call(f, rscall_scr_bg_get_id, {CValue("city_projects_3")}), CValue(40), CValue("city")});
          }
        }
      }
      const int32_t envChanges = int32_t(Num(MapAt(f, rs_road_env_changes, road)));
      for (int32_t c = 0; c < envChanges; ++c) {
        const double p = Num(MapAt2(f, rs_road_env_change_pos, road, c));
        const double e = (reverse ? 1 - p : p) * 100;
        // In reverse mode a change at 0.1 falls on 90 percent and is dropped, as it would cover
        // the goal's background.
        if (e >= kArrival) continue;
        const CValue env = MapAt2(f, rs_road_env_change, road, c);
        // The layers change one after another: for a change at 40 percent, layer 5 at 38, layer 6
        // at 39, layers 7 and 9 at 40.
        Call(f, rscall_scr_bg_queue_env, {env, CValue(e - 2), CValue(5)});
        Call(f, rscall_scr_bg_queue_env, {env, CValue(e - 1), CValue(6)});
        Call(f, rscall_scr_bg_queue_env, {env, CValue(e), CValue(7)});
        Call(f, rscall_scr_bg_queue_env, {env, CValue(e), CValue(9)});
      }
      const bool graveyard = Same(bgset, Call(f, rscall_scr_bgset_get_id, {CValue("graveyard")}));
      // The goal's set arrives in the same staggered way, in seconds turned to percent: at a rate
      // of 1.67 the places are 76.7, 80 and 85. The graveyard delays layer 6 to 95.
      Call(f, rscall_scr_bg_queue_bgset, {bgset, CValue(kArrival - 5 * rate), CValue(5)});
      Call(f, rscall_scr_bg_queue_bgset, {bgset, CValue(graveyard ? 95 : kArrival - 3 * rate), CValue(6)});
      Call(f, rscall_scr_bg_queue_bgset, {bgset, CValue(kArrival), CValue(7)});
    }
    // The number of entries is known only after the last queue call, so the done flags are cleared
    // here.
    const int32_t queued = int32_t(R(f, rs_env_changes));
    for (int32_t i = 0; i < queued; ++i) f.Self(rs_env_change_done)[i] = CValue(false);
  }

  Write(f, stats, rs_road_events_cleared, CValue(0));
  Write(f, "obj_road_controller", rs_introspections_this_road, CValue(0));
  if (Exists(f, stats)) f.Of(Obj(f, stats), rs_counter)[12] = CValue(0);
}

RS_BIND_SCRIPT(scr_road_load)
