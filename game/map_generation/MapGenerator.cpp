// The new run's map generator: nine named steps run one after another with
// the map as self, a long step one piece a frame, behind a loading screen
// with an animation, a bar weighted by step and the running step's text;
// then the driving scene is set up and the game room entered. Also the
// travellers that every road leaves along its points.
// Invariants: a step starts in the frame after the one that finished the
// step before; the bar is the weighted sum of the steps' fractions (the
// shares add up to 1); the animation frame returns to 0 on reaching its
// frame count; a step whose scripts are not in this build is an empty stage
// that finishes in one frame (its script is still called by name, so it is
// listed with the placeholders).
#include <algorithm>
#include <string>

#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace map_generator {

using namespace mapgen_kit;

constexpr double kLoadingSprite = 4363, kMapFont = 7, kGameRoom = 3, kWhite = 16777215;

struct StepRow {
  const char* name;
  const char* desc;
  double weight;
};
const StepRow kSteps[] = {
    {"nature", "remembering nature", 1},
    {"start_dests", "remembering home", 1},
    {"mountain_path", "remembering mountain path", 1},
    {"main_paths", "remembering main_paths", 2},
    {"new_roads1", "remembering roads", 2},
    {"random_dests", "remembering destinations", 3},
    {"special_dests", "remembering special places", 1},
    {"new_roads2", "remembering more roads", 2},
    {"finalize", "finalizing", 1},
};

CValue MapObj(const CScriptFrame& f) { return Obj(f, "obj_map"); }
double MapN(const CScriptFrame& f, const CVariableBinding& b) {
  return map_kit::Exists(f, "obj_map") ? Num(f.Of(MapObj(f), b).Get()) : 0;
}

// Runs a script with the map as self (a with block over the map object).
void InMap(const CScriptFrame& f, ScriptFunction script, CArgs args = {}) {
  QXL_WITH(w, f, MapObj(f)) { w.Call(script, args); }
}
void Done(const CScriptFrame& f, int32_t step, double perc) {
  f.Self(mg_gen_step_done)[step] = CValue(true);
  f.Self(mg_gen_step_perc)[step] = CValue(perc);
}

void NewRoads(const CScriptFrame& f, int32_t step) {
  const double parts = SelfN(f, mg_new_roads_parts);
  if (!Landed(mgcall_scr_map_generate_new_roads_iterative)) {
    Call(f, mgcall_scr_map_generate_new_roads_iterative);
    Done(f, step, (parts - 1) / parts);
    return;
  }
  const CValue part = f.Self(mg_new_roads_part).Get(), t = f.Self(mg_new_roads_t).Get();
  QXL_WITH(w, f, MapObj(f)) {
    w.Call(qxl_Script_mapgen_call_in_map, {CValue("scr_map_generate_new_roads_iterative"), part, t});
  }
  f.Self(mg_new_roads_t) = CValue(Num(t) + 1);
  f.Self(mg_gen_step_perc)[step] = CValue(Num(part) / parts);
  if (SelfN(f, mg_new_roads_t) >= MapN(f, mg_destinations)) {
    f.Self(mg_new_roads_t) = CValue(1);
    f.Self(mg_new_roads_part) = CValue(Num(part) + 1);
    if (SelfN(f, mg_new_roads_part) == 3) f.Self(mg_new_roads_t) = CValue(MapN(f, mg_destinations) - 1);
    if (SelfN(f, mg_new_roads_part) >= parts) {
      road_kit::DestroyAll(f, "obj_map_gen_road_blocker");
      f.Self(mg_new_roads_part) = CValue(0);
      f.Self(mg_gen_step_done)[step] = CValue(true);
    }
  }
}

void RandomDests(const CScriptFrame& f, int32_t step) {
  if (!Landed(mgcall_scr_map_generate_random_dests_iterative)) {
    Call(f, mgcall_scr_map_generate_random_dests_iterative);
    Done(f, step, 1);
    return;
  }
  Debug(f, "generating random_dests: " + S(f, f.Self(mg_random_dests_t).Get()));
  QXL_WITH(w, f, MapObj(f)) {
    w.Call(qxl_Script_mapgen_call_in_map, {CValue("scr_map_generate_random_dests_iterative")});
  }
  f.Self(mg_random_dests_t) = CValue(SelfN(f, mg_random_dests_t) + 1);
  const double total = SelfN(f, mg_random_dests_total);
  f.Self(mg_gen_step_perc)[step] = CValue(SelfN(f, mg_random_dests_t) / total);
  if (SelfN(f, mg_random_dests_t) >= total) {
    f.Self(mg_gen_step_done)[step] = CValue(true);
    Debug(f, "done generating random dests");
  }
}

void SpecialDests(const CScriptFrame& f, int32_t step) {
  if (Landed(mgcall_scr_map_add_dest_in_game)) {
    InMap(f, qxl_Script_mapgen_special_dests_in_map);
  } else {
    Call(f, mgcall_scr_map_add_dest_in_game);
  }
  Done(f, step, 1);
}

void RunStep(const CScriptFrame& f, int32_t step) {
  const CValue name = At(f, mg_gen_step, step);
  if (IsText(name, "nature")) {
    InMap(f, qxl_Script_scr_map_generate_nature);
  } else if (IsText(name, "start_dests")) {
    InMap(f, qxl_Script_scr_map_generate_start_dests);
  } else if (IsText(name, "mountain_path")) {
    QXL_WITH(w, f, MapObj(f)) { w.Call(qxl_Script_mapgen_call_in_map, {CValue("scr_map_make_mountain_path")}); }
  } else if (IsText(name, "main_paths")) {
    InMap(f, qxl_Script_scr_map_generate_main_paths);
  } else if (IsText(name, "finalize")) {
    QXL_WITH(w, f, MapObj(f)) { w.Call(qxl_Script_mapgen_call_in_map, {CValue("scr_map_generate_finalize")}); }
  } else if (IsText(name, "new_roads1") || IsText(name, "new_roads2")) {
    NewRoads(f, step);
    return;
  } else if (IsText(name, "random_dests")) {
    RandomDests(f, step);
    return;
  } else if (IsText(name, "special_dests")) {
    SpecialDests(f, step);
    return;
  } else {
    return;
  }
  Done(f, step, 1);
}

}  // namespace map_generator

// A script of another part called by its global name with the caller's self
// (the map): the name, then its arguments.
QXL_SCRIPT(mapgen_call_in_map) {
  const CVariableBinding* name = nullptr;
  const char* text = f.Arg(0).Text();
  if (text == nullptr) return;
  // The few names the generator calls this way, bound once each.
  static const CVariableBinding* const kNames[] = {
      &mgcall_scr_map_make_mountain_path, &mgcall_scr_map_generate_finalize,
      &mgcall_scr_map_generate_new_roads_iterative, &mgcall_scr_map_generate_random_dests_iterative,
      &mgcall_scr_map_generate_new_roads, &mgcall_scr_map_generate_random_dests};
  for (const CVariableBinding* b : kNames) {
    if (std::string(b->m_binding.name) == text) name = b;
  }
  if (name == nullptr) return;
  if (f.argc >= 3) {
    f.Return(Game_CallByName(f, *name, {f.Arg(1), f.Arg(2)}));
  } else {
    f.Return(Game_CallByName(f, *name));
  }
}

// The special destinations not placed by an earlier step, run as the map.
QXL_SCRIPT(mapgen_special_dests_in_map) {
  using namespace mapgen_kit;
  const double size = SelfN(f, mg_grid_size, 32);
  for (int32_t i = 0; i <= 10; ++i) {
    if (At(f, mg_special_dest, i) != CValue(-1)) continue;
    const double x = AtN(f, mg_special_dest_x, i) * size + size * 0.5;
    const double y = AtN(f, mg_special_dest_y, i) * size + size * 0.5;
    Call(f, mgcall_scr_map_add_dest_in_game, {CValue(x), CValue(y), CValue(false), CValue(false), CValue(false)});
    const int32_t d = Int(f.Self(mg_destinations).Get(), 0) - 1;
    f.Self(mg_special_dest)[i] = CValue(d);
    const double dx = AtN(f, mg_dest_x, d), dy = AtN(f, mg_dest_y, d);
    if (i == 3) f.Call(qxl_Script_scr_map_create_forest, {CValue(dx), CValue(dy), CValue(Irandom(f, 360)), CValue(2)});
    if (i == 9) f.Call(qxl_Script_scr_map_create_desert, {CValue(dx), CValue(dy), CValue(Irandom(f, 360)), CValue(2)});
    Make(f, "obj_map_blocker", dx, dy, 0);
  }
}

QXL_EVENT(obj_map_generator, Create, 0) {
  using namespace map_generator;
  const CValue sprite(kLoadingSprite);
  f.Self(mg_load_sprite) = sprite;
  f.Self(mg_load_sprite_ii) = CValue(0);
  f.Self(mg_load_sprite_iis) = CValue(map_kit::SpriteN(f, sprite));
  f.Self(mg_load_sprite_is) = CValue(0.2);
  const double w = map_kit::SpriteW(f, sprite), h = map_kit::SpriteH(f, sprite);
  f.Self(mg_load_sprite_w) = CValue(w);
  f.Self(mg_load_sprite_h) = CValue(h);
  f.Self(mg_load_sprite_x) = CValue(RoundEven(240 - w * 0.5));
  f.Self(mg_load_sprite_y) = CValue(RoundEven(130 - h * 0.5));
  InMap(f, qxl_Script_scr_map_setup);
  int32_t n = 0;
  double total = 0;
  for (const StepRow& row : kSteps) {
    f.Self(mg_gen_step)[n] = CValue(row.name);
    f.Self(mg_gen_step_desc)[n] = CValue(row.desc);
    f.Self(mg_gen_step_weight)[n] = CValue(row.weight);
    total += row.weight;
    ++n;
  }
  f.Self(mg_gen_steps) = CValue(n);
  f.Self(mg_current_gen_step) = CValue(0);
  f.Self(mg_gen_step_weight_total) = CValue(total);
  for (int32_t i = 0; i < n; ++i) {
    f.Self(mg_gen_step_done)[i] = CValue(false);
    f.Self(mg_gen_step_perc)[i] = CValue(0);
  }
  for (int32_t i = 0; i < n; ++i) f.Self(mg_gen_step_perc_weight)[i] = CValue(AtN(f, mg_gen_step_weight, i) / total);
  f.Call(mgfn_draw_texture_flush);
  f.Self(mg_new_roads_t) = CValue(1);
  f.Self(mg_new_roads_part) = CValue(0);
  f.Self(mg_new_roads_parts) = CValue(5);
  f.Self(mg_random_dests_t) = CValue(0);
  f.Self(mg_random_dests_total) = CValue(30);
  f.Self(mg_bar_w) = CValue(120);
  f.Self(mg_bar_h) = CValue(8);
  f.Self(mg_bar_x) = CValue(240 - 120 * 0.5);
  f.Self(mg_bar_y) = CValue(155);
  f.Self(mg_bar_perc) = CValue(0);
  f.Self(mg_bar_border) = CValue(1);
}

QXL_EVENT(obj_map_generator, Step, 0) {
  using namespace map_generator;
  road_kit::Write(f, "obj_input_controller", mg_draw_mouse, CValue(false));
  f.Self(mg_load_sprite_ii) = CValue(SelfN(f, mg_load_sprite_ii) + SelfN(f, mg_load_sprite_is));
  if (!Lt(SelfN(f, mg_load_sprite_ii), SelfN(f, mg_load_sprite_iis))) f.Self(mg_load_sprite_ii) = CValue(0);
  const int32_t step = Int(f.Self(mg_current_gen_step).Get(), 0);
  RunStep(f, step);
  const int32_t steps = Int(f.Self(mg_gen_steps).Get(), 0);
  double bar = 0;
  for (int32_t i = 0; i < steps; ++i) bar += AtN(f, mg_gen_step_perc, i) * AtN(f, mg_gen_step_perc_weight, i);
  f.Self(mg_bar_perc) = CValue(bar);
  if (!Flag(At(f, mg_gen_step_done, step))) return;
  f.Self(mg_current_gen_step) = CValue(step + 1);
  if (step + 1 < steps) return;
  Global(mg_DEST_ID) = CValue(0);
  Call(f, mgcall_scr_setup_road_controller);
  f.Call(mgfn_room_goto, {CValue(kGameRoom)});
}

QXL_EVENT(obj_map_generator, Draw, 73) {
  using namespace map_generator;
  Call(f, mgcall_scr_draw_gui_begin);
  f.Call(mgfn_draw_sprite, {f.Self(mg_load_sprite).Get(), f.Self(mg_load_sprite_ii).Get(),
                            f.Self(mg_load_sprite_x).Get(), f.Self(mg_load_sprite_y).Get()});
  f.Call(mgfn_draw_set_colour, {Global(mg_TEXT_COL).Get()});
  const double x = SelfN(f, mg_bar_x), y = SelfN(f, mg_bar_y), w = SelfN(f, mg_bar_w), h = SelfN(f, mg_bar_h);
  const double border = SelfN(f, mg_bar_border), perc = SelfN(f, mg_bar_perc);
  f.Call(mgfn_draw_rectangle, {CValue(x), CValue(y), CValue(x + w), CValue(y + h), CValue(true)});
  f.Call(mgfn_draw_rectangle, {CValue(x + border), CValue(y + border), CValue(x + (w - 2 * border) * perc),
                               CValue(y + h - border), CValue(false)});
  f.Call(mgfn_draw_set_font, {CValue(kMapFont)});
  f.Call(mgfn_draw_set_halign, {CValue(1)});
  f.Call(mgfn_draw_set_valign, {CValue(0)});
  // After the last step (its last frame) the text stays the last step's.
  const int32_t steps = Int(f.Self(mg_gen_steps).Get(), 0);
  const int32_t step = std::min(Int(f.Self(mg_current_gen_step).Get(), 0), steps - 1);
  f.Call(mgfn_draw_text, {CValue(x + w * 0.5), CValue(y + h + 4), At(f, mg_gen_step_desc, step)});
  Call(f, mgcall_scr_draw_gui_end);
}

QXL_EVENT(obj_map_gen_traveller, Create, 0) {
  f.Self(mg_road_type) = CValue("none");
  f.Self(mg_road_id) = CValue(-1);
  f.Self(mg_ignore) = CValue(false);
  f.Call(mgfn_alarm_set, {CValue(0), CValue(4)});
}

QXL_EVENT(obj_map_gen_traveller, Alarm, 0) {
  using namespace mapgen_kit;
  const CValue exists = map_kit::Read(f, "obj_map", mg_road_exists);
  const int32_t road = IndexIn(f.Self(mg_road_id).Get(), exists.Length());
  if (road < 0 || !Flag(Elem(exists, road))) f.Call(mgfn_instance_destroy);
}

QXL_EVENT(obj_map_gen_traveller, Step, 1) { road_kit::SetBuiltinVar(f, "image_blend", CValue(map_generator::kWhite)); }
