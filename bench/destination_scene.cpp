// A city destination's busiest frames in the destination scene's test world,
// headless: 100 pedestrians and their controller stepped (target: under
// 0.5 ms a frame), and 10 option dots stepped and drawn, each with its two
// 110x60 surfaces, outline pass and label (target: under 1 ms).
// Recorded (RelWithDebInfo, a shared machine, load 8-12): 100 pedestrians
// 47 us; ten dots 191 us, a frame of them ended per pass with the command
// recording off (it had timed a recording that grew pass after pass).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "game/destination/SceneKit.h"
#include "tests/game/destination/dest_scene_world.h"

void qxl_Object_obj_pedestrian_controller_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_pedestrian_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_dest_dot_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_dest_dot_Draw_73(CInstance* self, CInstance* other);

namespace {

inline CVariableBinding bd_next_dest_options{"next_dest_options"};
inline CFunctionBinding bdf_audio_emitter_create{"audio_emitter_create"};

void Run(benchmark::State& state, const std::function<void(const CScriptFrame&)>& body) {
  Game_Register();
  DestSceneWorld w;
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    body(f);
  };
  const std::string error = DestSceneWorld_Run(w);
  if (!error.empty()) state.SkipWithError(error.c_str());
}

void BM_PedestriansFrame(benchmark::State& state) {
  Run(state, [&](const CScriptFrame& f) {
    const CValue road = dest_scene_world::Road(f);
    f.Of(road, dsv_next_dest_length) = CValue(1e9);  // nobody leaves
    f.Of(dest_scene_world::Obj(f, "obj_t_sound"), dsv_ambience_emitter) = f.Call(bdf_audio_emitter_create);
    const CValue c = dest_scene_world::Make(f, "obj_pedestrian_controller");
    f.Of(c, dsv_spawn_pedestrians) = CValue(true);
    std::vector<CInstance*> walkers;
    for (int k = 0; k < 100; ++k) {
      const CValue p = dest_scene_world::Make(f, "obj_pedestrian", 100 + k * 7);
      f.Of(p, dsv_sprite) = CValue(1760 + k % 44);
      f.Of(p, dsv_ii) = CValue(0);
      f.Of(p, dsv_iis) = CValue(6);
      f.Of(p, dsv_walk_speed) = CValue(2);
      f.Of(p, dsv_ii_time) = CValue(5 + k % 3);
      f.Of(p, dsv_drunk_man) = CValue(k == 6);
      walkers.push_back(Instance_Find(p.Int()));
    }
    CInstance* controller = Instance_Find(c.Int());
    for (auto _ : state) {
      qxl_Object_obj_pedestrian_controller_Step_0(controller, controller);
      for (CInstance* p : walkers) qxl_Object_obj_pedestrian_Step_0(p, p);
    }
  });
}
BENCHMARK(BM_PedestriansFrame)->Unit(benchmark::kMicrosecond);

void BM_TenDotsFrame(benchmark::State& state) {
  Run(state, [&](const CScriptFrame& f) {
    const CValue road = dest_scene_world::Road(f);
    std::vector<CInstance*> dots;
    for (int32_t s = 0; s < 10; ++s) {
      QXL_WITH(w, f, road) {
        w.Call(&qxl_Script_scr_dest_add_building, {CValue(s), CValue("gas_a"), CValue(40.0 * s), CValue("city")});
      }
    }
    f.Of(road, bd_next_dest_options) = CValue(10);
    for (int32_t s = 0; s < 10; ++s) {
      CValue d;
      QXL_WITH(w, f, road) {
        d = w.Call(&qxl_Script_scr_create_dest_dot, {CValue(40 * s), CValue(200), CValue("gas"), CValue(s)});
      }
      dots.push_back(Instance_Find(d.Int()));
    }
    // Appeared: every dot in "idle", its label shown.
    for (int i = 0; i < 60; ++i) {
      for (CInstance* d : dots) qxl_Object_obj_dest_dot_Step_0(d, d);
    }
    // Only the engine's side is timed: no frame is presented here, so a
    // recorded command stream would only grow and hold every vertex buffer.
    GpuRecord_Config().recordCommands = false;
    for (auto _ : state) {
      for (CInstance* d : dots) qxl_Object_obj_dest_dot_Step_0(d, d);
      for (CInstance* d : dots) qxl_Object_obj_dest_dot_Draw_73(d, d);
      // Each pass is a frame: its vertex buffers come free again.
      state.PauseTiming();
      VertexBuilder_EndFrame();
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_TenDotsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
