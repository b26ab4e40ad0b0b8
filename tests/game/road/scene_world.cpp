// The road scene's recorder and stand-ins (see scene_world.h).
#include "tests/game/road/scene_world.h"

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Variable.h"
#include "game/road/draw/DrawKit.h"

namespace scene_world {

SceneLog* g_log = nullptr;

// Booleans are tested before numbers so that they log as true or false; a value of another kind,
// such as an array, logs as "?".
std::string Text(const RValue& raw) {
  const CValue v(raw);
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  if (road_kit::IsNumber(v)) return StatsWorld_Number(v.Real());
  return "?";
}
// Asks the runtime for the asset's name, so the expected lines don't depend on how assets are
// numbered. If the answer isn't text, the plain value is logged.
std::string Named(const char* builtin, const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(builtin), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Text(v);
}

// Filled by Swap and emptied by Restore; a built-in the table lacks is kept with a null function.
std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}
// With no saved function for the name nothing is called, and the result stays as it came in.
void Original(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  for (auto& [n, fn] : Originals()) {
    if (n == name && fn != nullptr) fn(result, self, other, argc, args);
  }
}

// Looked up afresh on every call, through built-ins that are not themselves recorded; a recorded
// one here would recurse through Recording.
CInstance* Road() {
  const int32_t index = BuiltinFunction_IndexOf("asset_get_index");
  const CValue object = Script_CallBuiltin(nullptr, nullptr, index, {CValue("obj_road_controller")});
  const CValue found =
      Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("instance_find"), {object, CValue(0)});
  return Instance_Find(int32_t(road_kit::Num(found, -1)));
}

// Without anySelf only calls made by the first road controller are recorded, so other instances'
// drawing stays out of the log.
bool Recording(CInstance* self) {
  return g_log != nullptr && g_log->on && (g_log->anySelf || (self != nullptr && self == Road()));
}
// The old result is released first, since initialising over it would drop whatever it held.
void Answer(RValue* result, double v) {
  RValue_Free(result);
  RValue_InitReal(result, v);
}

// Raised before use, so the first recorded surface is 9001. It isn't reset between runs, so ids
// stay unique within the process.
double g_nextSurface = 9000;
// The surfaces the recorder made: they exist until the test loses them.
std::set<double>& Made() {
  static std::set<double> made;
  return made;
}

// kind: 0 logged only, 1 sprite first, 2 shader first, 3 surface built-ins answered here.
template <int Kind>
void Rec(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // From here on a recorded call doesn't reach the runtime, except for surface_exists on an id the
  // recorder didn't make.
  if (!Recording(self)) {
    Original(name, result, self, other, argc, args);
    return;
  }
  std::string line = name;
  for (int32_t i = 0; i < argc; ++i) {
    line += " " + (i == 0 && Kind == 1   ? Named("sprite_get_name", args[i])
                   : i == 0 && Kind == 2 ? Named("shader_get_name", args[i])
                                         : Text(args[i]));
  }
  const std::string n = name;
  // The lost set is asked first, so a test can lose a surface even though the recorder made it.
  if (n == "surface_exists") {
    const double s = RValue_GetReal(&args[0]);
    if (g_log->lost.count(s) != 0) {
      Answer(result, 0);
    } else if (Made().count(s) != 0) {
      Answer(result, 1);
    } else {
      Original(name, result, self, other, argc, args);
    }
    return;  // asked every pass: not logged
  }
  // No real surface is made; the new id ends the line, as in "surface_create 480 270 -> 9001", so
  // a test can match it with the controller's fields.
  if (n == "surface_create") {
    Answer(result, ++g_nextSurface);
    Made().insert(g_nextSurface);
    line += " -> " + StatsWorld_Number(g_nextSurface);
  }
  // A made-up texture that still tells its source: surface 9001 gives 109001, which then shows up
  // in the logged texture_set_stage. Sprites use a different base, so sprite 12 gives 200012.
  if (n == "surface_get_texture") {
    Answer(result, 100000 + RValue_GetReal(&args[0]));
    return;
  }
  if (n == "sprite_get_texture") {
    Answer(result, 200000 + RValue_GetReal(&args[0]));
    return;
  }
  g_log->lines.push_back(line);
}

// The one list of recorded built-ins, with the kind Rec needs; it generates both the recorders and
// their installation, so the two can't drift apart.
#define SCENE_RECORDERS(X)                                                                                      \
  X(draw_sprite, 1)                                                                                             \
  X(draw_sprite_ext, 1)                                                                                         \
  X(draw_sprite_tiled, 1)                                                                                       \
  X(draw_sprite_tiled_ext, 1) X(draw_surface, 0) X(draw_surface_ext, 0) X(draw_surface_part_ext, 0)             \
      X(draw_clear_alpha, 0) X(surface_set_target, 0) X(surface_reset_target, 0) X(surface_create, 0)           \
          X(surface_exists, 0) X(surface_free, 0) X(surface_get_texture, 0) X(sprite_get_texture, 0)            \
              X(gpu_set_blendmode, 0) X(gpu_set_blendmode_ext, 0) X(shader_set, 2) X(shader_reset, 0)           \
                  X(shader_set_uniform_f, 0) X(texture_set_stage, 0) X(draw_set_colour, 0) X(draw_set_alpha, 0) \
                      X(draw_rectangle, 0) X(draw_text, 0) X(draw_text_transformed, 0) X(draw_set_font, 0)      \
                          X(shader_enable_corner_id, 0) X(gpu_set_ztestenable, 0) X(gpu_set_zwriteenable, 0)
// A native function isn't told which name it was called by, so each built-in gets its own wrapper
// with the name built in.
#define SCENE_REC(builtin, kind)                                                                      \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    Rec<kind>(#builtin, result, self, other, argc, args);                                             \
  }
SCENE_RECORDERS(SCENE_REC)
#undef SCENE_REC

void Swap() {
  Originals().clear();
// The original must be saved before it is replaced, or Original would call the recorder again
// without end.
#define SCENE_SWAP(builtin, kind)                                                                      \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  SCENE_RECORDERS(SCENE_SWAP)
#undef SCENE_SWAP
}
// Does nothing if Swap never ran, as when the scenario fails before scene2.
void Restore() {
  for (auto& [n, fn] : Originals()) {
    if (fn != nullptr) BuiltinFunction_Replace(n.c_str(), fn);
  }
  Originals().clear();
}

// Unlike Rec this logs whoever the caller is, and it answers even while logging is off, so scripts
// behave the same in unrecorded steps.
CValue StandIn(const CScriptFrame& f, const char* name) {
  if (g_log == nullptr) return CValue();
  if (g_log->on) {
    std::string call = std::string("call ") + name + "(";
    for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f.Arg(i).v);
    g_log->lines.push_back(call + ")");
  }
  auto it = g_log->answers.find(name);
  return it != g_log->answers.end() ? it->second(f) : CValue();
}

// clang-format off
#define SCENE_STAND_INS(X) \
  X(scr_pre_draw_rain) X(scr_draw_dest) X(scr_layer_draw_bg_strips) X(scr_bg_calc_parallax_y) \
  X(scr_bg_draw_water_surfs) X(scr_draw_line) X(scr_road_controller_draw_interact_glow) \
  X(scr_draw_pedestrians) X(scr_draw_car) X(scr_draw_dest_front_sprites) X(scr_hh_get_id) \
  X(scr_draw_car_menu) X(scr_road_controller_draw_rain) X(scr_draw_gui_begin) \
  X(scr_draw_gui_begin_unblurred) X(scr_draw_gui_end) X(scr_draw_ui_bottom) \
  X(scr_destination_option_get_type) X(scr_destination_option_get_id) X(scr_is_night) \
  X(scr_stat_check) X(scr_driver_change_sprite) X(scr_car_window_close) X(scr_car_wear_inc) \
  X(scr_car_wear_dec) X(scr_move_bg_strips) X(scr_road_controller_clear_cars) X(scr_percent_chance) \
  X(scr_destination_option_get_sprite) X(scr_race_take_off)
// clang-format on
#define SCENE_STAND_IN(name) \
  QXL_SCRIPT(scene_stand_in_##name) { f.Return(StandIn(f, #name)); }
SCENE_STAND_INS(SCENE_STAND_IN)
#undef SCENE_STAND_IN

void PassDone(const char* name) {
  // These "-- name" markers let a test cut the log into passes.
  if (g_log != nullptr && g_log->on) g_log->lines.push_back(std::string("-- ") + name);
}

}  // namespace scene_world

std::string SceneWorld_Run(StatsWorld& world, SceneLog& log, const char* scenario) {
  using namespace scene_world;
  g_log = &log;
  world.gameRoom = true;
  // Defaults only: an answer the test already gave is kept.
  for (const char* name : {"scr_car_get_height", "scr_car_get_width"}) {
    if (world.answers.count(name) == 0) world.answers[name] = [](const CScriptFrame&) { return CValue(40); };
  }
  auto scene2 = world.scene2;
  world.scene2 = [scene2](const CScriptFrame& f) {
#define SCENE_BIND(name) ::Global(rdc_##name) = CValue::Method(&qxl_Script_scene_stand_in_##name, nullptr);
    SCENE_STAND_INS(SCENE_BIND)
#undef SCENE_BIND
    Swap();
    if (scene2) scene2(f);
  };
  auto before = world.before;
  world.before = [before](const CScriptFrame& f, int n) {
    // An invisible instance gets no Draw events, which keeps the stats controller's drawing out of
    // the frames.
    if (n == 1) f.Call(fn_variable_instance_set, {Game_ObjectIndex(f, "obj_stats_controller"), "visible", false});
    if (before) before(f, n);
  };
  RoadDraw_PassDone = &PassDone;
  const std::string result = StatsWorld_RunScenario(world, scenario, nullptr);
  RoadDraw_PassDone = nullptr;
  // The built-ins are shared by the whole process, so later tests need the originals back.
  Restore();
  g_log = nullptr;
  // Putting the caller's functions back keeps a second run with the same world from wrapping the
  // wrappers.
  world.scene2 = scene2;
  world.before = before;
  return result;
}

// Matches line starts, so "draw_sprite" also finds "draw_sprite_ext" lines; end the prefix with a
// space to tell them apart. A negative start counts as 0.
int SceneLog_Find(const std::vector<std::string>& lines, const std::string& prefix, int from) {
  for (int i = std::max(from, 0); i < int(lines.size()); ++i) {
    if (lines[size_t(i)].rfind(prefix, 0) == 0) return i;
  }
  return -1;
}

// Counts in [from, to). A negative end means the end of the log, so passing a failed SceneLog_Find
// as the end counts everything from the start position on.
int SceneLog_Count(const std::vector<std::string>& lines, const std::string& prefix, int from, int to) {
  int n = 0;
  const int end = to < 0 ? int(lines.size()) : std::min(to, int(lines.size()));
  for (int i = std::max(from, 0); i < end; ++i) n += lines[size_t(i)].rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

#undef SCENE_STAND_INS
#undef SCENE_RECORDERS
