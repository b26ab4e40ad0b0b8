// The feedback effects of a busy moment, stepped and drawn once a frame on
// the recording device: 30 floating effects, 10 passive flashes and 40
// interface sprite effects (target: under 5 % of a 60-fps frame, 835 us);
// and a tutorial overlay showing four messages and two arrows with the real
// text library (target: under 0.5 ms). Both in the tutorials' test world.
// Recorded (RelWithDebInfo, the shared 15-core machine at load 12 to 18):
// effects 710 to 1100 us (4.3 % to 6.6 % of a frame), overlay 410 to 600 us.
#include <benchmark/benchmark.h>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/tutorial/tutorial_world.h"

// Runs two benchmarks from inside the tutorials' test world, because the events they time need
// live instances and a drawing frame. Each one fills in callbacks on a StatsWorld and hands it to
// TutorialWorld_Run: the before callback builds the scene when n is 1, and the gui callback runs
// the whole timing loop when n is 2. The many iterations therefore all happen within one frame of
// the world. The object events declared here are called directly, with an instance as self. A
// non-empty string from the run is reported as a skipped benchmark.
void qxl_Object_obj_stat_effect_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_stat_effect_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_passive_effect_flash_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_passive_effect_flash_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_gui_effect_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_gui_effect_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_tutorial_Draw_73(CInstance* self, CInstance* other);

namespace {

// Script variables by name. The scr_ ones are reached through Global, the others through f.Of; the
// quoted spelling has to match the name the game's scripts use, since that is what ties the two
// together.
inline CVariableBinding be_linger_t{"linger_t"};
inline CVariableBinding be_zoom_w{"zoom_w"};
inline CVariableBinding be_zoom_h{"zoom_h"};
inline CVariableBinding be_scr_create_floating_text_effect{"scr_create_floating_text_effect"};
inline CVariableBinding be_scr_create_passive_effect_flash{"scr_create_passive_effect_flash"};
inline CVariableBinding be_scr_create_gui_effect{"scr_create_gui_effect"};
// The step_ fields are parallel arrays with one element per table row, and steps holds the number
// of rows.
inline CVariableBinding be_step{"step"};
inline CVariableBinding be_step_type{"step_type"};
inline CVariableBinding be_step_message{"step_message"};
inline CVariableBinding be_step_message_x{"step_message_x"};
inline CVariableBinding be_step_message_y{"step_message_y"};
inline CVariableBinding be_step_arrow_x{"step_arrow_x"};
inline CVariableBinding be_step_arrow_y{"step_arrow_y"};
inline CVariableBinding be_step_arrow_dir{"step_arrow_dir"};
inline CVariableBinding be_steps{"steps"};
// active_messages is the count, while active_message and the fields after it are parallel arrays
// with one element per message shown.
inline CVariableBinding be_active_messages{"active_messages"};
inline CVariableBinding be_active_message{"active_message"};
inline CVariableBinding be_active_message_x{"active_message_x"};
inline CVariableBinding be_active_message_y{"active_message_y"};
inline CVariableBinding be_active_message_alpha{"active_message_alpha"};

// The riders' levels are another part's: every level needs 100 here.
inline CVariableBinding be_scr_hh_get_max_exp{"scr_hh_get_max_exp"};
// Installed below as qxl_Script_bench_hh_max_exp, the name the macro gives it.
QXL_SCRIPT(bench_hh_max_exp) { f.Return(CValue(100)); }

// Runs one event for the instances of the named object, with the instance as self and the frame's
// own self as other.
void Each(const CScriptFrame& f, const char* object, void (*event)(CInstance*, CInstance*)) {
  QXL_WITH(w, f, Game_ObjectIndex(f, object)) { event(Script_Instance(w.Self()), Script_Instance(f.self)); }
}

void BM_EffectsFrame(benchmark::State& state) {
  Game_Register();
  TutorialInput in;
  in.create = [](const CScriptFrame&) {
    Global(be_scr_hh_get_max_exp) = CValue::Method(&qxl_Script_bench_hh_max_exp, nullptr);
  };
  StatsWorld world = TutorialWorld(in);
  world.frames = 3;
  // The callbacks capture locals by reference, which holds because they run inside
  // TutorialWorld_Run, before this function returns.
  world.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    // Road and camera get their fields before the effects are made, so scripts that read them find
    // values.
    const CValue road = Tut_Make(f, "obj_tut_road");
    for (const char* field : {"car_x", "cam_x", "car_w", "road_y"}) Tut_Set(f, road, field, CValue(100));
    const CValue camera = Tut_Make(f, "obj_tut_camera");
    for (const char* field : {"zoom_x", "zoom_y"}) Tut_Set(f, camera, field, CValue(0));
    f.Of(camera, be_zoom_w) = CValue(480);
    f.Of(camera, be_zoom_h) = CValue(270);
    for (int i = 0; i < 30; ++i) f.CallMethod(Global(be_scr_create_floating_text_effect), {CValue("+5 gas")});
    for (int i = 0; i < 10; ++i) {
      f.CallMethod(Global(be_scr_create_passive_effect_flash), {CValue("Early riser"), CValue("Up at dawn.")});
    }
    for (int i = 0; i < 40; ++i) {
      // The first argument goes from 0 to 390 in steps of 10, so the 40 effects are not identical.
      // Game_ObjectIndex turns the sprite's name into an index here, as it does for objects.
      f.CallMethod(Global(be_scr_create_gui_effect),
                   {CValue(10 * i), CValue(100), Game_ObjectIndex(f, "spr_gui_effect_default"), CValue(-5),
                    CValue(1000000), CValue(16777215), CValue(1)});
    }
  };
  int64_t frames = 0;
  world.gui = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    for (auto _ : state) {
      // Written again in every iteration so that whatever the events do to linger_t does not carry
      // over; otherwise later iterations could time a different state from the first. The write is
      // part of the measured time.
      f.Of(Game_ObjectIndex(f, "obj_stat_effect"), be_linger_t) = CValue(0);
      // All three Step events come before the first Draw, so a draw sees the state of the finished
      // step.
      Each(f, "obj_stat_effect", &qxl_Object_obj_stat_effect_Step_0);
      Each(f, "obj_passive_effect_flash", &qxl_Object_obj_passive_effect_flash_Step_0);
      Each(f, "obj_gui_effect", &qxl_Object_obj_gui_effect_Step_0);
      Each(f, "obj_stat_effect", &qxl_Object_obj_stat_effect_Draw_73);
      Each(f, "obj_passive_effect_flash", &qxl_Object_obj_passive_effect_flash_Draw_73);
      Each(f, "obj_gui_effect", &qxl_Object_obj_gui_effect_Draw_73);
      ++frames;
    }
  };
  const std::string error = TutorialWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

void BM_TutorialOverlayFourMessages(benchmark::State& state) {
  Game_Register();
  TutorialInput in;
  StatsWorld world = TutorialWorld(in);
  // Has to be set before the run starts; it selects the real text library, whose layout and
  // drawing belong to the measured cost.
  world.real.insert("quill");
  world.frames = 3;
  // Declared outside the callbacks because before creates the table and gui uses it a frame later.
  CValue t;
  world.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    t = Tut_Make(f, "obj_tut_table");
    // One text carries a colour tag and another an inline sprite, so the drawing covers more than
    // plain words.
    const char* texts[] = {"These are your [#E4ACF1]SKILLS[/color]", "Use one a turn.",
                           "The dots [spr_tutorial_arrow,0] show its uses", "Rest to get them back."};
    // Rows 0 and 1 are arrows at x 100 and 300 with directions 0 and 180; rows 2 to 5 are the four
    // messages. The fields are written for both kinds of row, which leaves no gaps in the arrays.
    for (int r = 0; r < 6; ++r) {
      f.Of(t, be_step)[r] = CValue("row");
      f.Of(t, be_step_type)[r] = CValue(r < 2 ? "arrow" : "message");
      f.Of(t, be_step_arrow_x)[r] = CValue(100 + 200 * r);
      f.Of(t, be_step_arrow_y)[r] = CValue(80);
      f.Of(t, be_step_arrow_dir)[r] = CValue(180 * r);
      // Message rows take texts 0 to 3 (row 5 takes 5 - 2 = 3); the arrow rows take text 0 just to
      // have a value.
      f.Of(t, be_step_message)[r] = CValue(texts[r < 2 ? 0 : r - 2]);
      f.Of(t, be_step_message_x)[r] = CValue(240);
      f.Of(t, be_step_message_y)[r] = CValue(100 + 10 * r);
    }
    f.Of(t, be_steps) = CValue(6);
  };
  int64_t frames = 0;
  world.gui = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    // All four messages on screen at once, fully faded in.
    for (int i = 0; i < 4; ++i) {
      // The messages begin at row 2, so active message 0 comes from row 2 and message 3 from row
      // 5.
      f.Of(t, be_active_message)[i] = f.Of(t, be_step_message)[i + 2].Get();
      f.Of(t, be_active_message_x)[i] = CValue(240);
      f.Of(t, be_active_message_y)[i] = CValue(100 + 10 * i);
      f.Of(t, be_active_message_alpha)[i] = CValue(1);
    }
    f.Of(t, be_active_messages) = CValue(4);
    for (auto _ : state) {
      // The Draw event of obj_tutorial runs with the table instance as self and so reads the
      // fields set above. No Step event runs between the draws.
      QXL_WITH(w, f, t) { qxl_Object_obj_tutorial_Draw_73(Script_Instance(w.Self()), Script_Instance(f.self)); }
      ++frames;
    }
  };
  const std::string error = TutorialWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_TutorialOverlayFourMessages)->Unit(benchmark::kMicrosecond);

}  // namespace
