// The map screen's drawing and a destination strip's passes on the recording
// device, in the map drawing's test world (tests/game/map/map_draw_world.h;
// its text elements are stand-ins that only record): the map's whole Draw
// End with 60 destinations, 120 roads (about 6,000 pieces) and 400 terrain
// markers (target under 4 ms, a quarter of a 60 fps frame); the six passes
// of a 20-slot strip with 10 background props (target under 0.3 ms); and
// one long road's pieces, reported per piece. Each iteration runs the world
// once; its create hook times the calls, and the iteration's time is their
// median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "game/GameRegister.h"
#include "game/destination/DestDrawScripts.h"
#include "game/map/MapDrawNames.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_draw_world.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per timed call. The create hook in Run appends to it and Bench_RunMedian is handed its
// address, so the hook needs no capture to reach it.
std::vector<double> g_samples;
CFunctionBinding bfn_event_perform{"event_perform"};
// The strip's fields on the road controller.
CVariableBinding bv_cam_y{"cam_y"};
CVariableBinding bv_is_night{"is_night"};
CVariableBinding bv_next_dest_bg_sprite{"next_dest_bg_sprite"};
CVariableBinding bv_next_dest_bg_sprite_ii{"next_dest_bg_sprite_ii"};
CVariableBinding bv_next_dest_bg_sprite_x{"next_dest_bg_sprite_x"};
// Holds the number of entries in the three next_dest_bg_sprite arrays above, not a sprite;
// FillStrip sets it to the bound of the loop that fills them.
CVariableBinding bv_next_dest_bg_sprites{"next_dest_bg_sprites"};
CVariableBinding bv_next_dest_option{"next_dest_option"};
CVariableBinding bv_next_dest_option_h{"next_dest_option_h"};
CVariableBinding bv_next_dest_option_id{"next_dest_option_id"};
CVariableBinding bv_next_dest_option_ii{"next_dest_option_ii"};
CVariableBinding bv_next_dest_option_person{"next_dest_option_person"};
CVariableBinding bv_next_dest_option_sprite{"next_dest_option_sprite"};
CVariableBinding bv_next_dest_option_type{"next_dest_option_type"};
CVariableBinding bv_next_dest_option_x{"next_dest_option_x"};
CVariableBinding bv_next_dest_option_x_extra{"next_dest_option_x_extra"};
// The slot count for the next_dest_option arrays, which run in parallel: index i describes the
// same slot in each of them.
CVariableBinding bv_next_dest_options{"next_dest_options"};
CVariableBinding bv_road_y{"road_y"};
CVariableBinding bv_weather{"weather"};

CValue MapOf(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }

// 60 destinations, 120 roads of 50 pieces, 100 markers of each land.
void FillMap(const CScriptFrame& f) {
  const CValue m = MapOf(f);
  f.Of(m, mv_grid_pos_x) = CValue(0);
  f.Of(m, mv_grid_pos_y) = CValue(0);
  for (int32_t d = 0; d < 60; ++d) {
    MapWorld_AddDest(f, d, 7.0 * d, 3.0 * d, 0);
    f.Of(m, mv_dest_sprite)[d] = CValue(3335);
    f.Of(m, mv_dest_draw)[d] = CValue(true);
    f.Of(m, mv_dest_map_text)[d] = CValue("[fa_center]Place");
  }
  // Each road spans 300 pixels in x, and at 6 pixels a piece that gives its 50 pieces. The
  // remainders scatter the starts: road 11 begins at x = 407 % 400 = 7, y = 143. The end
  // destinations wrap, so road 59 joins 59 to 0, and roads 60 to 119 join the same pairs again
  // from other starts.
  for (int32_t r = 0; r < 120; ++r) {
    const double x = (r * 37) % 400, y = (r * 13) % 180;
    MapWorld_AddRoad(f, r, r % 60, (r + 1) % 60, {x, y, x + 150, y + 10, x + 300, y}, r % 2 ? "city" : "country");
    f.Of(m, mv_road_draw)[r] = CValue(true);
    f.Of(m, mv_road_hidden)[r] = CValue(false);
    f.Of(m, mv_road_side_stops)[r] = CValue(0);
  }
  const char* lands[] = {"obj_map_forest", "obj_map_desert", "obj_map_mountain", "obj_map_city"};
  // 29 and 470 share no factor, so the 400 markers all get different x positions.
  for (int32_t i = 0; i < 400; ++i) road_kit::Make(f, lands[i % 4], (i * 29) % 470, (i * 17) % 200, 0);
  f.Of(m, mv_path_hovered) = CValue(3);
  f.Of(map_kit::Obj(f, "obj_map_draw_road"), mv_mode) = CValue("destination");
  f.Of(m, mv_show) = CValue(true);
}

// Fills the strip's parallel arrays on the road controller rc, then the sprite tables of the
// destination list that is shared by the options. The two counts must match their loops' bounds.
void FillStrip(const CScriptFrame& f, const CValue& rc) {
  f.Of(rc, bv_road_y) = CValue(200);
  f.Of(rc, bv_cam_y) = CValue(0);
  f.Of(rc, bv_is_night) = CValue(true);
  f.Of(rc, bv_weather) = CValue("rain");
  for (int32_t i = 0; i < 10; ++i) {
    f.Of(rc, bv_next_dest_bg_sprite)[i] = CValue(i % 2 ? 1389 : 1400);
    f.Of(rc, bv_next_dest_bg_sprite_x)[i] = CValue(100.0 * i);
    f.Of(rc, bv_next_dest_bg_sprite_ii)[i] = CValue(0);
  }
  f.Of(rc, bv_next_dest_bg_sprites) = CValue(10);
  for (int32_t i = 0; i < 20; ++i) {
    // Slots 4, 9, 14 and 19 are people and the other 16 are buildings, so both kinds are in the
    // strip.
    f.Of(rc, bv_next_dest_option_type)[i] = CValue(i % 5 == 4 ? "person" : "building");
    f.Of(rc, bv_next_dest_option)[i] = CValue(i == 0 ? "dest_leave" : "house");
    // Ids alternate between 0 and 1, the two entries filled in each of the list's sprite tables
    // below.
    f.Of(rc, bv_next_dest_option_id)[i] = CValue(i % 2);
    f.Of(rc, bv_next_dest_option_sprite)[i] = CValue(1501);
    f.Of(rc, bv_next_dest_option_ii)[i] = CValue(0);
    f.Of(rc, bv_next_dest_option_x)[i] = CValue(50.0 * i);
    f.Of(rc, bv_next_dest_option_x_extra)[i] = CValue(0);
    f.Of(rc, bv_next_dest_option_h)[i] = CValue(30);
    f.Of(rc, bv_next_dest_option_person)[i] = CValue(-4);
  }
  f.Of(rc, bv_next_dest_options) = CValue(20);
  const CValue list = MapWorld_DestinationList();
  // The loop goes over the addresses of six field bindings, giving each table -1 at entry 0 and a
  // real sprite number at entry 1.
  for (const CVariableBinding* t :
       {&mv_option_night_sprite, &mv_option_rain_sprite, &mv_option_light_sprite, &mv_option_city_reflection,
        &mv_option_front_sprite, &mv_option_very_front_sprite}) {
    f.Of(list, *t)[0] = CValue(-1);
    f.Of(list, *t)[1] = CValue(1502);
  }
}

// Times body in a freshly built world: fill runs once, ahead of the clock, then body runs calls
// times on the same state, one sample each. The same calls value goes to Bench_RunMedian, so
// change the two together.
void Run(benchmark::State& state, void (*body)(const CScriptFrame&), void (*fill)(const CScriptFrame&), int calls,
         const char* counter, double per = 1) {
  Game_Register();
  const double median = Bench_RunMedian(
      state,
      [=] {
        MapWorld w;
        // Logging inside the world would otherwise be counted in the samples.
        w.logCalls = false;
        MapDrawLog log;
        w.setup = &MapDraw_RoadController;
        // Captures by value, so the hook holds its own copies of fill, body and calls when the
        // world invokes it.
        w.create = [=](const CScriptFrame& f) {
          fill(f);
          for (int i = 0; i < calls; ++i) {
            const auto start = Clock::now();
            body(f);
            g_samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          }
        };
        return MapDraw_Run(w, log);
      },
      &g_samples, size_t(calls), 5);
  // Samples are in seconds, so 1e6 gives microseconds; per then divides by the units of work in
  // one call and can also change the time unit.
  state.counters[counter] = median * 1e6 / per;
}

// Performs the Draw End event with the map as self, so a sample covers everything that event does.
void DrawEnd(const CScriptFrame& f) {
  QXL_WITH(with, f, MapOf(f)) { with.Call(bfn_event_perform, {CValue(8), CValue(73)}); }
}
// All six passes make one sample, together with the controller lookup and the argument values
// built here. The calls differ only in script and trailing flags; omitted arguments are left to
// the script, so the argument counts matter.
void StripPasses(const CScriptFrame& f) {
  const CValue rc = map_kit::Obj(f, "obj_map_draw_road");
  const CValue next("next"), x(5), y(3), no(false), yes(true);
  QXL_WITH(with, f, rc) {
    with.Call(qxl_Script_scr_draw_dest, {next, x, y, no, yes});
    with.Call(qxl_Script_scr_draw_dest, {next, x, y, yes});
    with.Call(qxl_Script_scr_draw_dest, {next, x, y, no, no, CValue(1), yes});
    with.Call(qxl_Script_scr_draw_dest, {next, x, y});
    with.Call(qxl_Script_scr_draw_dest_front_sprites, {next, x, y});
    with.Call(qxl_Script_scr_draw_dest_front_sprites, {next, x, y, yes});
  }
}
// Adapts FillStrip to the one-argument signature that Run expects.
void FillStripWorld(const CScriptFrame& f) { FillStrip(f, map_kit::Obj(f, "obj_map_draw_road")); }
// One straight road 3,000 pixels long: 500 pieces.
void FillLongRoad(const CScriptFrame& f) {
  // A single destination serves as both ends of the road, as only the road's pieces are of
  // interest.
  MapWorld_AddDest(f, 0, 0, 0, 0);
  MapWorld_AddRoad(f, 0, 0, 0, {0, 100, 3000, 100});
}
void LongRoad(const CScriptFrame& f) {
  QXL_WITH(with, f, MapOf(f)) {
    with.Call(qxl_Script_scr_map_draw_path_with_sprites, {CValue(0), CValue(100), CValue(0), CValue(0)});
  }
}

void BM_MapDrawEnd60Dests120Roads400Markers(benchmark::State& state) { Run(state, &DrawEnd, &FillMap, 30, "frame_us"); }
void BM_DestStripSixPasses20Slots(benchmark::State& state) {
  Run(state, &StripPasses, &FillStripWorld, 200, "passes_us");
}
// One call draws 500 pieces and 1e-3 turns microseconds into nanoseconds, so per is 0.5: a median
// of 100 us is reported as 200 ns a piece.
void BM_MapRoadPiece(benchmark::State& state) { Run(state, &LongRoad, &FillLongRoad, 50, "piece_ns", 1e-3 * 500); }
// Manual time keeps the building of the world out of the result, and the fixed count stops the
// library from repeating whole world runs to fill its minimum time. Three iterations of 30 calls
// make 90 timed frames here.
BENCHMARK(BM_MapDrawEnd60Dests120Roads400Markers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DestStripSixPasses20Slots)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapRoadPiece)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
