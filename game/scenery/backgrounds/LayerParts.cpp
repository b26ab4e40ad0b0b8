// The road controller's second model of the scenery: per layer a ring of
// parts in parallel arrays. Filling one slot picks its sprite for its kind,
// records the neighbour's end sprite at a change of background, places it
// after its left neighbour (or before its right one), moves the water edges
// where water begins or ends, walks the hill profile and lays out the
// part's standing sprites in the layer's pool.
// Invariants: the ring wraps (part 0's left neighbour is the last part);
// a layer's pool exists from its first fill on; slots not yet filled read
// as empty (no sprite, x 0, y the horizon) rather than stopping the fill.
#include <algorithm>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_layer_parts {

using namespace bg_kit;

// One cell of a per-part array; the fallback for a slot not filled yet.
CValue Cell(const CScriptFrame& f, const CValue& road, const CVariableBinding& field, int32_t layer, int32_t part,
            const CValue& fallback) {
  const CValue rows = f.Of(road, field);
  if (rows.Length() <= layer) return fallback;
  const CValue row = rows[layer];
  return row.Length() > part ? row[part] : fallback;
}

CValue Bg(const CScriptFrame& f, const CVariableBinding& field, const CValue& bg) {
  return f.Of(List(f), field)[bg.Int()].Get();
}

}  // namespace bg_layer_parts

QXL_SCRIPT(scr_bg_layer_part_update) {
  using namespace bg_layer_parts;
  const int32_t layer = f.Arg(0).Int(), part = f.Arg(1).Int();
  const CValue bg = f.Arg(2), road = f.SelfValue(), list = List(f);
  const bool initial = f.Arg(3).Bool();
  const std::string kind = Game_TextOf(f.Arg(4));
  // The per-part arrays and their rows are made by their first write.
  const auto set = [&](const CVariableBinding& field, int32_t p, const CValue& v) {
    if (f.Self(field).Kind() != VALUE_ARRAY) f.Self(field) = f.Call(fn_array_create, {CValue(0)});
    if (f.Self(field).Length() <= layer || f.Self(field)[layer].Kind() != VALUE_ARRAY) {
      f.Self(field)[layer] = f.Call(fn_array_create, {CValue(0)});
    }
    f.Self(field)[layer][p] = v;
  };
  const auto set_layer = [&](const CVariableBinding& field, const CValue& v) {
    if (f.Self(field).Kind() != VALUE_ARRAY) f.Self(field) = f.Call(fn_array_create, {CValue(0)});
    f.Self(field)[layer] = v;
  };
  const auto of_layer = [&](const CVariableBinding& field) {
    const CValue row = f.Self(field);
    return row.Length() > layer ? row[layer] : CValue();
  };
  const auto get = [&](const CVariableBinding& field, int32_t p, const CValue& fallback) {
    return Cell(f, road, field, layer, p, fallback);
  };
  // 1-3: reset, the sprite of an ordinary part, the ring's neighbours.
  set(var_bg_part_teleport_structs, part, CValue(false));
  set(var_bg_part_ii, part, CValue(0));
  set(var_bg_part_sprite, part, Call(f, Bg(f, var_bg_sprite_list, bg), var_get));
  const int32_t parts = f.Self(var_bg_layer_parts)[layer].Int();
  const int32_t left = part - 1 < 0 ? parts - 1 : part - 1;
  const int32_t right = part + 1 > parts - 1 ? 0 : part + 1;
  bool left_water = false, this_water = false;
  // 4: the spacer.
  const CValue space = Bg(f, var_bg_space_sprite, bg);
  const CValue mode = Bg(f, var_bg_space_mode, bg);
  if (IsText(mode, "chance")) {
    if (f.Call(qxl_Script_scr_percent_chance, {Bg(f, var_bg_space_chance, bg)}).Bool()) {
      set(var_bg_part_sprite, part, space);
    }
  } else if (IsText(mode, "other")) {
    if (part != 0 && get(var_bg_part_sprite, left, CValue(-1)) != space) set(var_bg_part_sprite, part, space);
  }
  // 5: no extra sprite.
  const auto no_extra = [&] {
    set(var_bg_part_extra_sprite, part, CValue(-1));
    set(var_bg_part_extra_sprite_y, part, CValue(-100));
    set(var_bg_part_extra_sprite_pos, part, CValue("behind"));
  };
  no_extra();
  // 6: the last part of a background takes its coast end whenever it has one.
  if (kind == "end") {
    const CValue coast = Bg(f, var_bg_sprite_coast_end, bg);
    set(var_bg_part_sprite, part, coast != -1 ? coast : Bg(f, var_bg_sprite_end, bg));
  }
  // 7: a change of background at this part.
  if (kind == "start" || kind == "start_empty" || kind == "mid_hill_transition") {
    const CValue name = get(var_bg_part_type, left, CValue("none"));
    const CValue left_bg = f.Call(qxl_Script_scr_bg_get_id, {name});
    left_water = f.Call(qxl_Script_scr_bg_is_water, {left_bg}).Bool();
    const CValue coast_begin = Bg(f, var_bg_sprite_coast_begin, bg);
    set(var_bg_part_sprite, part, left_water && coast_begin != -1 ? coast_begin : Bg(f, var_bg_sprite_begin, bg));
    this_water = f.Call(qxl_Script_scr_bg_is_water, {bg}).Bool();
    const CValue coast_end = Bg(f, var_bg_sprite_coast_end, left_bg);
    set(var_bg_part_extra_sprite, part, this_water && coast_end != -1 ? coast_end : Bg(f, var_bg_sprite_end, left_bg));
    set(var_bg_part_extra_sprite_pos, part, f.Call(fn_choose, {CValue("behind"), CValue("infront")}));
    const CValue left_y = get(var_bg_part_y, left, f.Of(road, var_bg_layer_horizon_y)[layer].Get());
    set(var_bg_part_extra_sprite_y, part, left_y);
    if (IsText(name, "ocean") || IsText(name, "lake")) set(var_bg_part_extra_sprite_pos, part, CValue("behind"));
    if (Bg(f, var_bg_height_hill, left_bg).Bool() || kind == "start_empty") {
      set(var_bg_part_extra_sprite_pos, part, CValue("behind"));
    }
    if (kind == "mid_hill_transition") {
      set(var_bg_part_sprite, part, f.Of(list, var_bg_sprite)[bg.Int()][0].Get());
      set(var_bg_part_extra_sprite_pos, part, CValue(-1));
      set(var_bg_part_extra_sprite, left, Bg(f, var_bg_sprite_begin, bg));
      set(var_bg_part_extra_sprite_pos, left, CValue("infront"));
      set(var_bg_part_extra_sprite_y, left, left_y);
    }
  }
  // 8-9: width and place.
  const CValue width = f.Call(fn_sprite_get_width, {f.Self(var_bg_part_sprite)[layer][part].Get()});
  set(var_bg_part_w, part, width);
  if (initial) {
    const CValue range = layer == 0 ? f.Self(var_bg_layer_range_clouds).Get() : f.Self(var_bg_layer_range).Get();
    set(var_bg_part_x, part, CValue(240) - range * 0.5);
    no_extra();
  } else {
    CValue x = get(var_bg_part_x, left, CValue(0)) + get(var_bg_part_w, left, CValue(0));
    if (kind == "midr") x = get(var_bg_part_x, right, CValue(0)) - width;
    set(var_bg_part_x, part, x);
    if (layer >= 1 && layer <= 3) {
      const int32_t w = layer - 1;
      if (left_water && !this_water) {
        f.Self(var_water_right)[w] = x + width;
        f.Self(var_water_left)[w] = CValue(0);
        f.Self(var_water_right_move)[w] = CValue(true);
        f.Self(var_water_left_move)[w] = CValue(false);
      }
      if (this_water && !left_water) {
        f.Self(var_water_left)[w] = x;
        f.Self(var_water_right)[w] = CValue(480);
        f.Self(var_water_right_move)[w] = CValue(false);
        f.Self(var_water_left_move)[w] = CValue(true);
      }
    }
  }
  // 10-11: the flat height, then the hill walk.
  const CValue y = f.Of(Road(f), var_bg_layer_horizon_y)[layer].Get() + Bg(f, var_bg_height, bg);
  set(var_bg_part_y, part, y);
  CValue drop(0);
  if (Bg(f, var_bg_height_hill, bg).Bool()) {
    const CValue top = y + Bg(f, var_bg_height_hill_min, bg), bottom = y + Bg(f, var_bg_height_hill_max, bg);
    if (initial) {
      set(var_bg_part_y, part, bottom);
    } else {
      CValue dir = f.Call(fn_choose, {CValue(1), CValue(-1)});
      const CValue p = get(var_bg_part_y, left, y);
      if (p > bottom) {
        dir = CValue(-1);
        set_layer(var_bg_layer_hill_mode, CValue("rise"));
      }
      if (p < top) {
        dir = CValue(1);
        set_layer(var_bg_layer_hill_mode, CValue("lower"));
      }
      const CValue hill = of_layer(var_bg_layer_hill_mode);
      if (IsText(hill, "rise")) {
        dir = CValue(-1);
      } else if (IsText(hill, "lower")) {
        dir = CValue(1);
      }
      if (p == top && p == bottom) dir = CValue(0);
      const int32_t ref = kind == "midr" ? right : left;
      CValue next = get(var_bg_part_y, ref, y) + dir * 2;
      if (next <= bottom && IsText(hill, "rise")) set_layer(var_bg_layer_hill_mode, CValue("none"));
      if (IsText(of_layer(var_bg_layer_hill_mode), "none")) {
        next = f.Call(fn_clamp, {next, top, bottom});
      }
      drop = y - next;
      set(var_bg_part_y, part, next);
      // A first part on a hill steps once more from its neighbour, toward the band's middle.
      if (kind == "start") {
        const CValue middle = (top + bottom) * 0.5;
        const CValue base = get(var_bg_part_y, left, y);
        set(var_bg_part_y, part, base + (base > middle ? CValue(-2) : base < middle ? CValue(2) : CValue(0)));
      }
    }
  }
  // 12: standing sprites; the chance is rolled for every try of every kind.
  CValue pool = of_layer(var_bg_layer_structs);
  if (pool.Obj() == nullptr) {
    pool = f.New(qxl_id_struct_bg_sprites);
    set_layer(var_bg_layer_structs, pool);
  }
  Call(f, pool, var_kill, {CValue(part)});
  const int32_t groups = Bg(f, var_bg_structs, bg).Int();
  for (int32_t g = 0; g < groups; ++g) {
    const auto group = [&](const CVariableBinding& field) { return f.Of(list, field)[bg.Int()][g].Get(); };
    for (int32_t j = 0; j < group(var_bg_struct_number).Int(); ++j) {
      const bool roll = f.Call(qxl_Script_scr_percent_chance, {group(var_bg_struct_chance)}).Bool();
      if (!((roll && kind == "mid") || kind == "midr")) continue;
      const CValue sprite = Call(f, group(var_bg_struct_sprite_list), var_get);
      const CValue x_min = group(var_bg_struct_x_min);
      const CValue part_x = f.Self(var_bg_part_x)[layer][part].Get();
      const CValue x = (x_min + Random(f, (group(var_bg_struct_x_max) - x_min).Real())) * width -
                       f.Call(fn_sprite_get_width, {sprite}) * 0.5 + part_x;
      const CValue sy = f.Self(var_bg_part_y)[layer][part].Get() + group(var_bg_struct_y_min) +
                        Irandom(f, group(var_bg_struct_y_max).Real()) - Random(f, 0.5) - drop;
      const CValue s = f.New(qxl_id_struct_bg_sprite,
                             {sprite, x, sy, CValue(layer), road, x - part_x, group(var_bg_struct_building)});
      f.Of(s, var_part) = CValue(part);
      if (Flag(group(var_bg_struct_wind))) f.Of(s, var_wind) = CValue(true);
      Call(f, pool, var_add, {s});
    }
  }
  // 13.
  set(var_bg_part_type, part, Bg(f, var_bg_name, bg));
}

BG_BIND_SCRIPT(scr_bg_layer_part_update)
