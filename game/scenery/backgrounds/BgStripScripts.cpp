// The strip scripts: making a strip of a background on its own layer,
// appending a part (begin, middle with its standing sprites, end), dropping
// the leftmost part, finding, killing and destroying strips, and the
// per-step scroll and clean-up of every strip.
// Invariants: begin and end parts never carry standing sprites; a strip is
// ended through its kill flag, only destroy_all destroys one at once, and
// it spares the clouds of layer 0.
#include <cmath>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_strips {

using namespace bg_kit;

// What scr_bg_strip_create answers when it makes no strip: the engine's noone, so the caller has
// no instance to write to.
constexpr int kNoone = -4;

// Copies the instances into a vector before the caller touches one. scr_bg_strip_destroy_all
// depends on this: destroying inside an instance_find loop would shift the numbering and skip
// strips. A negative object index gives an empty vector.
std::vector<CValue> Strips(const CScriptFrame& f) {
  const CValue object = StripObject(f);
  std::vector<CValue> out;
  if (object.Real() < 0) return out;
  const int32_t n = f.Call(fn_instance_number, {object}).Int();
  for (int32_t i = 0; i < n; ++i) out.push_back(f.Call(fn_instance_find, {object, CValue(i)}));
  return out;
}

// The table is a set of parallel arrays, one for each field, with the background id as index.
// There is no range check here, so bg must already be a valid row, which scr_bg_strip_create makes
// sure of before it stores the id on a strip.
CValue Field(const CScriptFrame& f, const CVariableBinding& field, const CValue& bg) {
  return f.Of(List(f), field)[bg.Int()].Get();
}

// Water shows on water layer (layer - 1) of the road controller.
bool WaterShows(const CScriptFrame& f, const CValue& layer) {
  // Layers 1 to 3 map to slots 0 to 2, so layer 2 reads slot 1. A slot shows water only while its
  // left is below its right; the 0 and 0 written by scr_bg_strip_destroy_all therefore count as
  // dry.
  if (!(layer >= 1 && layer <= 3)) return false;
  const CValue road = Road(f);
  const int32_t w = layer.Int() - 1;
  return f.Of(road, var_water_left)[w].Get() < f.Of(road, var_water_right)[w].Get();
}

}  // namespace bg_strips

// Makes the instance, copies the record's settings to it and, if asked, places a first part. With
// neither x nor from_left the strip starts empty with right_x 480; as 480 is within 480 + 100, its
// first Step adds the begin part.
QXL_SCRIPT(scr_bg_strip_create) {
  using namespace bg_strips;
  const CValue from_left = ArgOr(f, 1, CValue(false)), x = ArgOr(f, 2, CValue(-1));
  CValue bg = f.Arg(0);
  // A saved id outside the table names no background.
  if (IsNumber(bg) && bg != -1 && (bg < 0 || bg >= f.Of(List(f), var_bgs).Get())) bg = CValue(-1);
  // The range test above looks at numbers only, so an argument of another kind is turned away
  // here.
  if (!IsNumber(bg) || bg == -1) {
    Say(f, "No bg strip created, bg_id = -1");
    return f.Return(CValue(kNoone));
  }
  const CValue layer = Field(f, var_bg_layer, bg);
  // Layer -1 is what the table gives a record without a usable layer. Leaving before the instance
  // is created means there is nothing to undo.
  if (layer == -1) return f.Return(CValue(kNoone));
  int32_t count = 0;
  // Counted before the new strip exists, so it does not count itself: the first strip on a layer
  // gets layer_z 0, the next 1000.
  for (const CValue& s : Strips(f)) count += Same(f.Of(s, var_bg_layer).Get(), layer) ? 1 : 0;
  // The Create event runs inside this call and sets the defaults, so the record's values must be
  // written after it or they would be lost.
  const CValue strip = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), StripObject(f)});
  const CValue road = Road(f);
  f.Of(strip, var_layer_z) = CValue(count * 1000);
  f.Of(strip, var_bg_id) = bg;
  f.Of(strip, var_bg_layer) = layer;
  // With -1, short_lived stays false and scr_bg_strip_add_part does no lifetime count.
  const CValue life = Field(f, var_bg_short_lived, bg);
  if (life != -1) {
    f.Of(strip, var_short_lived) = CValue(true);
    f.Of(strip, var_short_lived_parts) = life;
  }
  f.Of(strip, var_animate) = Field(f, var_bg_animate, bg);
  if (f.Call(qxl_Script_scr_bg_is_sidewalk, {bg}).Bool()) f.Of(road, var_sidewalk_active) = CValue(true);
  // Looked up on every creation; water_1 clears the haze of layer 2, as the other two bands do theirs.
  const struct {
    const char* name;
    const CVariableBinding* flag;
    int haze_layer;
  } waters[] = {{"water_1", &var_water_1, 2}, {"water_2", &var_water_2, 2}, {"water_3", &var_water_3, 3}};
  for (const auto& w : waters) {
    if (bg != f.Call(qxl_Script_scr_bg_get_id, {w.name})) continue;
    // The flag tells the Step event which water slot gets this strip's span: water_1 fills slot 0,
    // water_3 slot 2.
    f.Of(strip, *w.flag) = CValue(true);
    Game_CallByName(f, bgcall_scr_change_haze, {CValue(-1), CValue(w.haze_layer), CValue(1)});
  }
  if (x != -1) {
    f.Of(strip, var_right_x) = x;
    f.Of(strip, var_set_x) = x;
    // While loading, the start moves left by the road position times the layer's speed: x 480,
    // position 200 and speed 0.5 give 380. set_x keeps the unshifted 480.
    if (Flag(Global(var_IS_LOADING).Get())) {
      f.Of(strip, var_right_x) -= CValue(f.Of(road, var_dest_pos)) * f.Of(road, var_bg_layer_speed)[layer.Int()].Get();
    }
    f.Call(qxl_Script_scr_bg_strip_add_part, {strip});
  }
  // Starts the strip off the left side by the begin sprite's width plus the road position, which
  // layer 9 adds twice: width 600 and position 100 give -700, or -800 on layer 9.
  if (from_left.Bool()) {
    CValue w = f.Call(fn_sprite_get_width, {Field(f, var_bg_sprite_begin, bg)}) + CValue(f.Of(road, var_dest_pos));
    if (layer == 9) w += CValue(f.Of(road, var_dest_pos));
    f.Of(strip, var_right_x) = CValue(0) - w;
    f.Call(qxl_Script_scr_bg_strip_add_part, {strip});
  }
  f.Return(strip);
}

// Puts the new part at right_x. This script does not move right_x on; the Step event derives it
// from the last part's x and w, so a caller adding a part itself sets right_x first.
QXL_SCRIPT(scr_bg_strip_add_part) {
  using namespace bg_strips;
  const CValue strip = f.Arg(0);
  const CValue bg = f.Of(strip, var_bg_id), layer = f.Of(strip, var_bg_layer);
  CValue sprite = Call(f, Field(f, var_bg_sprite_list, bg), var_get);
  bool structs = true;
  if (f.Of(strip, var_birth).Bool()) {
    structs = false;
    sprite = Field(f, var_bg_sprite_begin, bg);
    const CValue coast = Field(f, var_bg_sprite_coast_begin, bg);
    // The coast picture needs both a sprite in the record and water on the layer, so a strip on
    // layer 4 or above keeps the ordinary one.
    if (coast != -1 && WaterShows(f, layer)) sprite = coast;
    f.Of(strip, var_birth) = CValue(false);
  }
  // Not an else: a strip killed before its first part passes through both branches, and the end
  // sprite replaces the begin one. Setting dead stops further growth and lets the Step event
  // destroy the strip once its list is empty.
  if (f.Of(strip, var_kill).Bool()) {
    structs = false;
    sprite = Field(f, var_bg_sprite_end, bg);
    const CValue coast = Field(f, var_bg_sprite_coast_end, bg);
    if (coast != -1 && WaterShows(f, layer)) sprite = coast;
    f.Of(strip, var_dead) = CValue(true);
  }
  const CValue part =
      f.New(qxl_id_struct_bg_part, {f.Of(strip, var_right_x), CValue(0) - Field(f, var_bg_y, bg), sprite, strip});
  f.Call(fn_ds_list_add, {f.Of(strip, var_part_list), part});
  if (structs) f.Call(qxl_Script_scr_bg_strip_part_add_structs, {strip, sprite});
  // The begin part counts too. With a lifetime of 3, the begin and two middle parts are added, the
  // third sets kill, and the fourth part is the end.
  if (f.Of(strip, var_short_lived).Bool()) {
    f.Of(strip, var_short_lived_p) += CValue(1);
    if (f.Of(strip, var_short_lived_p).Get() >= f.Of(strip, var_short_lived_parts).Get()) {
      f.Of(strip, var_kill) = CValue(true);
    }
  }
}

QXL_SCRIPT(scr_bg_strip_part_add_structs) {
  using namespace bg_strips;
  const CValue strip = f.Arg(0), bg = f.Of(strip, var_bg_id);
  const CValue w = f.Call(fn_sprite_get_width, {f.Arg(1)});
  const CValue list = List(f);
  const int32_t groups = f.Of(list, var_bg_structs)[bg.Int()].Int();
  for (int32_t i = 0; i < groups; ++i) {
    const auto group = [&](const CVariableBinding& field) { return f.Of(list, field)[bg.Int()][i].Get(); };
    // This is a number of tries, not of sprites: the default 2 tries at 25 percent give half a
    // sprite per part on average.
    const int32_t tries = group(var_bg_struct_number).Int();
    for (int32_t j = 0; j < tries; ++j) {
      if (!f.Call(qxl_Script_scr_percent_chance, {group(var_bg_struct_chance)}).Bool()) continue;
      const CValue sprite = Call(f, group(var_bg_struct_sprite_list), var_get);
      const CValue x_min = group(var_bg_struct_x_min);
      // x_min and x_max are fractions of the part's width. With right_x 500, width 400 and a range
      // of 0.25 to 0.75, sprites stand between 600 and 800.
      const double r = Random(f, std::fabs((group(var_bg_struct_x_max) - x_min).Real()));
      const CValue x = CValue(f.Of(strip, var_right_x)) + w * (x_min + r);
      // y_max is an amount added to y_min, not an upper bound: 100 and 16 reach up to 116, less a
      // random fraction of up to 0.5.
      const CValue y = group(var_bg_struct_y_min) + Irandom(f, group(var_bg_struct_y_max).Real()) - Random(f, 0.5);
      const CValue s = f.New(qxl_id_struct_bg_sprite, {sprite, x, y, f.Of(strip, var_bg_layer), strip, CValue(0),
                                                       group(var_bg_struct_building)});
      if (Flag(group(var_bg_struct_wind))) f.Of(s, var_wind) = CValue(true);
      f.Call(fn_ds_list_add, {f.Of(strip, var_dynamic_sprites), s});
    }
  }
}

// Called from the strip's later Step event, after its remove_left flag was set. Parts are appended
// on the right, so entry 0 is the leftmost.
QXL_SCRIPT(scr_bg_strip_remove_left) {
  f.Call(fn_ds_list_delete, {f.Of(f.Arg(0), var_part_list), CValue(0)});
  f.Call(qxl_Script_scr_clean_bg_strip, {f.Arg(0)});
}

QXL_SCRIPT(scr_bg_strip_destroy_all) {
  using namespace bg_strips;
  for (const CValue& s : Strips(f)) {
    if (f.Of(s, var_bg_layer).Get() != 0) f.Call(fn_instance_destroy, {s});
  }
  const CValue road = Road(f);
  // The destroyed strips can no longer update their spans, and stale ones would keep WaterShows
  // true and give new strips coast pictures.
  for (int32_t w = 0; w < 3; ++w) {
    f.Of(road, var_water_left)[w] = CValue(0);
    f.Of(road, var_water_right)[w] = CValue(0);
  }
}

// A strip that is killed or dead still counts until its instance is destroyed.
QXL_SCRIPT(scr_bg_strip_exists) {
  for (const CValue& s : bg_strips::Strips(f)) {
    if (bg_kit::Same(f.Of(s, var_bg_id).Get(), f.Arg(0))) return f.Return(CValue(true));
  }
  f.Return(CValue(false));
}

// Only raises the flag. The end part follows when the strip next grows, so it stays on screen and
// scrolls out.
QXL_SCRIPT(scr_bg_strips_kill) {
  for (const CValue& s : bg_strips::Strips(f)) {
    if (bg_kit::Same(f.Of(s, var_bg_layer).Get(), f.Arg(0))) f.Of(s, var_kill) = CValue(true);
  }
}

// ---- scrolling and cleaning --------------------------------------------------------------------

QXL_SCRIPT(scr_move_bg_strips) {
  using namespace bg_kit;
  const CValue road = Road(f);
  const CValue speed = f.Of(road, var_road_part_speed), layers = f.Of(road, var_bg_layer_speed);
  for (const CValue& s : bg_strips::Strips(f)) {
    // Parts and standing sprites move by the same distance, which keeps the sprites in place on
    // their part: road speed 8 and layer speed 0.5 give 4.
    const CValue d = speed * layers[f.Of(s, var_bg_layer).Int()];
    for (const CVariableBinding* list : {&var_part_list, &var_dynamic_sprites}) {
      const CValue l = f.Of(s, *list);
      const int32_t n = f.Call(fn_ds_list_size, {l}).Int();
      for (int32_t i = 0; i < n; ++i) Call(f, f.Call(fn_ds_list_find_value, {l, CValue(i)}), var_move, {d});
    }
  }
}

QXL_SCRIPT(scr_clean_bg_strip) {
  using namespace bg_kit;
  const CValue list = f.Of(f.Arg(0), var_dynamic_sprites);
  int32_t n = f.Call(fn_ds_list_size, {list}).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (!f.Of(f.Call(fn_ds_list_find_value, {list, CValue(i)}), var_dead).Bool()) continue;
    f.Call(fn_ds_list_delete, {list, CValue(i)});
    Say(f, "deleted dynamic sprite for strip, no: " + Str(f, CValue(i)));
    // Deleting entry i moves the next one into its place, so i steps back to look at that index
    // again. Without this, the second of two neighbouring dead sprites would be passed over.
    --i;
    --n;
  }
}

BG_BIND_SCRIPT(scr_bg_strip_create)
BG_BIND_SCRIPT(scr_bg_strip_add_part)
BG_BIND_SCRIPT(scr_bg_strip_part_add_structs)
BG_BIND_SCRIPT(scr_bg_strip_remove_left)
BG_BIND_SCRIPT(scr_bg_strip_destroy_all)
BG_BIND_SCRIPT(scr_bg_strip_exists)
BG_BIND_SCRIPT(scr_bg_strips_kill)
BG_BIND_SCRIPT(scr_move_bg_strips)
BG_BIND_SCRIPT(scr_clean_bg_strip)
