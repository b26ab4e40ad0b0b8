// The people's busiest frames in the places' test world, headless: 100
// pedestrians stepped and drawn (target: under 3 % of a 60-fps frame,
// 500 us), and the junkyard guide's step on a path with its overlap tests
// against the yard's 21 blockers and 27 bounds and the collision events they
// raise (target: under 0.5 %, 83 us).
// Recorded (RelWithDebInfo, a shared machine): 277 us (1.7 %; stepping 195,
// drawing 97, which was 370 with a look-up per walker) and 31 us (0.2 %).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "game/people/PeopleKit.h"
#include "tests/game/people/people_world.h"

void qxl_Object_obj_pedestrian_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_junkyard_guy_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_junkyard_guy_Collision_obj_junkyard_car_blocker(CInstance* self, CInstance* other);
void qxl_Object_obj_junkyard_guy_Collision_obj_junkyard_car_interact_bounds(CInstance* self, CInstance* other);

namespace {

using namespace people_world;

void BM_PedestriansSteppedAndDrawn(benchmark::State& state) {
  Game_Register();
  StatsWorld world = PeopleWorld_Make();
  const std::string error = PeopleWorld_Run(world, 4, [&](const CScriptFrame& f, int n) {
    if (n != 3) return;
    const CValue rc = Obj(f, "obj_road_controller");
    for (const char* v : {"dest_pos", "road_part_speed", "road_y", "cam_y", "cam_x", "cool_cam_x"})
      Set(f, rc, v, CValue(0));
    Set(f, rc, "next_dest_length", CValue(1e9));  // nobody leaves
    Set(f, rc, "sidewalk_active", CValue(false));
    std::vector<CInstance*> walkers;
    for (int k = 0; k < 100; ++k) {
      const CValue p = Make(f, "obj_pedestrian", 100 + k * 7);
      Set(f, p, "sprite", CValue(1760 + k % 44));
      Set(f, p, "ii", CValue(k % 6));
      Set(f, p, "iis", CValue(6));
      Set(f, p, "walk_speed", CValue(2));
      Set(f, p, "ii_time", CValue(5 + k % 3));
      walkers.push_back(Instance_Find(p.Int()));
    }
    for (auto _ : state) {
      if (state.range(0) & 1) {
        for (CInstance* p : walkers) qxl_Object_obj_pedestrian_Step_0(p, p);
      }
      if (state.range(0) & 2) f.Call(qxl_Script_scr_draw_pedestrians);
    }
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
}
// 3: stepped and drawn (the target); 1 and 2: each part alone.
BENCHMARK(BM_PedestriansSteppedAndDrawn)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_GuideStepAmongCars(benchmark::State& state) {
  Game_Register();
  StatsWorld world = PeopleWorld_Make();
  const std::string error = PeopleWorld_Run(world, 4, [&](const CScriptFrame& f, int n) {
    if (n != 3) return;
    const CValue yard = f.Call(qxl_Script_scr_junkyard_create);
    f.Call(qxl_Script_scr_junkyard_open, {yard});
    const CValue guy = Get(f, yard, "guy");
    CInstance* g = Instance_Find(guy.Int());
    std::vector<CInstance*> blockers, bounds;
    for (const auto& [object, out] :
         {std::pair{"obj_junkyard_car_blocker", &blockers}, std::pair{"obj_junkyard_car_interact_bounds", &bounds}}) {
      const int m = f.Call(fn_instance_number, {Obj(f, object)}).Int();
      for (int i = 0; i < m; ++i)
        out->push_back(Instance_Find(f.Call(fn_instance_find, {Obj(f, object), CValue(i)}).Int()));
    }
    for (auto _ : state) {
      // A path across the yard, restarted where it ends.
      Set(f, guy, "on_a_path", CValue(true));
      Set(f, guy, "on_a_path_car_id", CValue(20));
      Set(f, guy, "path_goal_x", CValue(142));
      Set(f, guy, "path_goal_y", CValue(150));
      qxl_Object_obj_junkyard_guy_Step_0(g, g);
      QXL_WITH(me, f, guy) {
        const CValue x = Builtin(f, guy, "x"), y = Builtin(f, guy, "y");
        for (CInstance* b : blockers) {
          if (me.Call(pkf_place_meeting, {x, y, CValue(b->m_id)}).Bool()) {
            qxl_Object_obj_junkyard_guy_Collision_obj_junkyard_car_blocker(g, b);
          }
        }
        for (CInstance* b : bounds) {
          if (me.Call(pkf_place_meeting, {x, y, CValue(b->m_id)}).Bool()) {
            qxl_Object_obj_junkyard_guy_Collision_obj_junkyard_car_interact_bounds(g, b);
          }
        }
      }
    }
  });
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_GuideStepAmongCars)->Unit(benchmark::kMicrosecond);

}  // namespace
