// Rebuilding one background layer's ring of parts when the layer switches to
// another background: unroll the ring so its leftmost part is part 0, cut it
// after the first part past the screen, lower a hill gently over parts of
// the old background, then append the new background's parts. Near a river
// on the map the far layers turn to water instead.
// Invariant: after a rebuild the layer's parts run 0 ... count - 1 from left
// to right (left 0, right the last), and every standing sprite names the
// unrolled index of the part it stands on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

namespace road_layer_rebuild {

using namespace road_scripts;

// An undefined value stands for a missing row, so Cell can go on to test the length of what comes
// back.
CValue Row(const CScriptFrame& f, const CVariableBinding& b, int32_t layer) { return At(f, b, layer); }
// Reads one part's value from a field kept as an array of rows, one row per layer. A part outside
// the row gives an undefined value, which Num turns into 0 at the call sites below.
CValue Cell(const CScriptFrame& f, const CVariableBinding& b, int32_t layer, int32_t part) {
  const CValue row = Row(f, b, layer);
  return (part >= 0 && part < row.Length()) ? row[part] : CValue();
}
// Writes straight into the row held by the controller, with no range check, unlike Cell: the
// caller must pass a layer and part that belong to the ring or are being added to it.
void SetCell(const CScriptFrame& f, const CVariableBinding& b, int32_t layer, int32_t part, const CValue& v) {
  f.Self(b)[layer][part] = v;
}

CValue BgId(const CScriptFrame& f, const CValue& name) { return Call(f, rscall_scr_bg_get_id, {name}); }
// A background name that resolved to no number is looked up at index -1.
bool Hill(const CScriptFrame& f, const CValue& bg) {
  return Flag(ReadAt(f, "obj_bg_list", rs_bg_height_hill, int32_t(Num(bg, -1))));
}

// The map's distance from the car's point to the nearest river piece; none
// without a river (or a map), which counts as no water nearby.
bool RiverDistance(const CScriptFrame& f, double* dist) {
  // dist is written only on the path that returns true, so a caller must test the result before
  // using it.
  if (!Exists(f, "obj_map") || !Exists(f, "obj_map_river")) return false;
  const double time = R(f, rs_road_time);
  // Share of the road already driven, used as the position along the map path: road_t 150 of
  // road_time 600 gives 0.25. A road time of 0 gives the start of the path instead of a division
  // by zero.
  const double t = time != 0 ? R(f, rs_road_t) / time : 0;
  const CValue path = Field(f, "obj_map", rs_path_selected);
  const double px = Num(f.Call(rsfn_path_get_x, {path, CValue(t)}));
  const double py = Num(f.Call(rsfn_path_get_y, {path, CValue(t)}));
  const CValue river = f.Call(rsfn_instance_nearest, {CValue(px), CValue(py), Obj(f, "obj_map_river")});
  // instance_nearest answers noone, a negative number, when it finds no instance.
  if (Num(river, -1) < 0) return false;
  const double rx = Num(f.Call(rsfn_variable_instance_get, {river, CValue("x")}));
  const double ry = Num(f.Call(rsfn_variable_instance_get, {river, CValue("y")}));
  *dist = std::hypot(rx - px, ry - py);
  return true;
}

// The standing sprites of a layer's pool, live entries only.
std::vector<CValue> Standing(const CValue& pool) {
  // The list can be longer than the pool's count, so both limit the loop; entries that hold no
  // object are skipped. The result is a snapshot taken once, and Unroll walks the same sprites in
  // each of its passes.
  std::vector<CValue> out;
  if (pool.Obj() == nullptr) return out;
  const int32_t n = int32_t(Num(Var(pool, rs_count).Get()));
  const CValue list = Var(pool, rs_struct).Get();
  for (int32_t k = 0; k < n && k < list.Length(); ++k) {
    if (list[k].Obj() != nullptr) out.push_back(list[k]);
  }
  return out;
}
// Calls a method stored on the pool struct. A layer without a pool, or a pool without that method,
// is passed over silently.
void PoolCall(const CScriptFrame& f, const CValue& pool, const CVariableBinding& method, CArgs args = {}) {
  if (pool.Obj() == nullptr) return;
  const CValue m = Var(pool, method).Get();
  if (m.Obj() != nullptr) f.CallMethod(m, args);
}

// Index a in this table and in kScratch must name the same field, since Unroll copies by position.
// A new per-part field needs an entry in both tables, and the 9 in the loops must follow.
const CVariableBinding* const kPartArrays[9] = {&rs_bg_part_ii,
                                                &rs_bg_part_sprite,
                                                &rs_bg_part_w,
                                                &rs_bg_part_x,
                                                &rs_bg_part_y,
                                                &rs_bg_part_type,
                                                &rs_bg_part_extra_sprite,
                                                &rs_bg_part_extra_sprite_y,
                                                &rs_bg_part_extra_sprite_pos};
const CVariableBinding* const kScratch[9] = {&rs__tmp_bg_part_ii,
                                             &rs__tmp_bg_part_sprite,
                                             &rs__tmp_bg_part_w,
                                             &rs__tmp_bg_part_x,
                                             &rs__tmp_bg_part_y,
                                             &rs__tmp_bg_part_type,
                                             &rs__tmp_bg_part_extra_sprite,
                                             &rs__tmp_bg_part_extra_sprite_y,
                                             &rs__tmp_bg_part_extra_sprite_pos};

// Renumbers the ring from its leftmost part. With 5 parts and left at 3, order becomes 3, 4, 0, 1,
// 2, so old part 3 turns into part 0. The sprites' part numbers are changed first, then the nine
// part arrays are reordered to match.
void Unroll(const CScriptFrame& f, int32_t layer, int32_t parts, const CValue& pool) {
  std::vector<int32_t> order(static_cast<size_t>(parts));
  const std::vector<CValue> standing = Standing(pool);
  int32_t left = int32_t(Num(At(f, rs_bg_part_left, layer)));
  for (int32_t j = 0; j < parts; ++j) {
    order[size_t(j)] = left;
    for (const CValue& s : standing) {
      // swapped keeps a sprite from being renumbered twice. In the example of 5 parts with left at
      // 3, a sprite on part 3 moves to 0; when the walk reaches old part 0 at j = 2, it would
      // match again and end up on 2.
      if (Num(f.Of(s, rs_part).Get(), -1) == left && !Flag(f.Of(s, rs_swapped).Get())) {
        f.Of(s, rs_swapped) = CValue(true);
        f.Of(s, rs_part) = CValue(j);
        f.Of(s, rs_dead) = CValue(false);
      }
    }
    left = left + 1 >= parts ? 0 : left + 1;
  }
  // Cleared for the next rebuild, which would otherwise skip these sprites and leave them with
  // stale part numbers.
  for (const CValue& s : standing) f.Of(s, rs_swapped) = CValue(false);
  // The reordered rows go to the scratch arrays first: writing in place would overwrite parts that
  // a later j still has to read.
  for (int32_t j = 0; j < parts; ++j) {
    for (int a = 0; a < 9; ++a) SetCell(f, *kScratch[a], layer, j, Cell(f, *kPartArrays[a], layer, order[size_t(j)]));
  }
  PoolCall(f, pool, rs_resurrect);
  for (int32_t j = 0; j < parts; ++j) {
    for (int a = 0; a < 9; ++a) SetCell(f, *kPartArrays[a], layer, j, Cell(f, *kScratch[a], layer, j));
    SetCell(f, rs_bg_part_teleport_structs, layer, j, CValue(false));
  }
  f.Self(rs_bg_part_left)[layer] = CValue(0);
  f.Self(rs_bg_part_right)[layer] = CValue(parts - 1);
}

}  // namespace road_layer_rebuild

// Arguments are the layer, the name of the new background and its environment. The old
// background's id is taken here because the layer's type is overwritten further down, while the
// hill checks still need it.
QXL_SCRIPT(scr_road_bg_update_layer) {
  using namespace road_layer_rebuild;
  const int32_t layer = int32_t(Num(f.Arg(0), -1));
  const CValue name = f.Arg(1), env = f.Arg(2);
  CValue bg = BgId(f, name);
  const CValue old = BgId(f, At(f, rs_bg_layer_type, layer));

  // Only layers 3, 6 and 7 can change the road's environment. road_env is stored after the two
  // calls, and once stored, another of these layers arriving with the same environment does not
  // trigger the change again.
  if ((layer == 3 || layer == 6 || layer == 7) && !IsText(env, "none") && !Same(env, f.Self(rs_road_env).Get())) {
    Call(f, rscall_scr_trigger_env_change, {env});
    Call(f, rscall_scr_introspection_deck_update, {CValue("env")});
    Set(f, rs_road_env, env);
  }

  double dist = 0;
  if (RiverDistance(f, &dist)) {
    f.Call(rsfn_show_debug_message, {CValue(("Changing bg, water distance: " + Text(f, CValue(dist))).c_str())});
    // The limits are 384 for layer 1, 256 for layer 2 and 128 for layer 3. At a distance of 200,
    // layers 1 and 2 turn to water and layer 3 keeps the requested background.
    const double threshold = 128;
    if (dist < threshold * 3 && layer == 1) bg = BgId(f, CValue("water_1"));
    if (dist < threshold * 2 && layer == 2) bg = BgId(f, CValue("water_2"));
    if (dist < threshold && layer == 3) bg = BgId(f, CValue("water_3"));
  } else {
    f.Call(rsfn_show_debug_message, {CValue("Changing bg, no river on the map: no water nearby")});
  }

  // Compared after the river has had its say. An environment change made above stands even when
  // the layer itself is left as it is.
  if (Same(bg, old)) return;
  int32_t parts = int32_t(Num(At(f, rs_bg_layer_parts, layer)));
  // From here on there is at least one part, which the cut below needs: it falls back to index
  // parts - 1.
  if (parts <= 0) {
    f.Call(
        rsfn_show_debug_message,
        {CValue(("scr_road_bg_update_layer: layer " + std::to_string(layer) + " has no parts, left alone").c_str())});
    return;
  }
  const CValue pool = At(f, rs_bg_layer_structs, layer);
  PoolCall(f, pool, rs_sort);
  f.Self(rs_bg_layer_type)[layer] = name;
  const double range = layer == 0 ? R(f, rs_bg_layer_range_clouds) : R(f, rs_bg_layer_range);
  const double w = Num(ReadAt(f, "obj_bg_list", rs_bg_w, int32_t(Num(bg, -1))));
  // Enough parts to cover the range, plus one spare: a range of 960 and a width of 400 give 3 + 1
  // = 4. A missing or zero width gives 1 instead of dividing by zero.
  int32_t count = int32_t(w > 0 ? std::ceil(range / w) : 0) + 1;

  Unroll(f, layer, parts, pool);

  // Finds the first part whose x lies beyond 735. With x at 0, 300, 600, 900 and 1200, p stops at
  // 3. If no part lies that far, p is the last part and nothing is cut.
  int32_t p = 0;
  while (Num(Cell(f, rs_bg_part_x, layer, p)) <= 735) {
    ++p;
    if (p >= parts) {
      p = parts - 1;
      break;
    }
  }
  // kill is called from p onward, so also for part p, which itself stays in the ring as its last
  // old part. This must come before parts shrinks, or the dropped indices would not be reached.
  for (int32_t k = p; k < parts; ++k) PoolCall(f, pool, rs_kill, {CValue(k)});
  parts = std::min(p + 1, parts);
  f.Self(rs_bg_part_right)[layer] = CValue(parts - 1);

  bool lowering = false;
  int32_t n = 0;
  // From a hill to flat ground, further parts of the old background come first. Their number
  // follows from the height of the last kept part: a y of -7 gives dy 7, then ceil(3.5) + 1 = 5.
  // count is raised if needed so that all of them have a slot.
  if (Hill(f, old) && !Hill(f, bg)) {
    lowering = true;
    const double dy = -Num(Cell(f, rs_bg_part_y, layer, parts - 1));
    n = int32_t(std::fabs(std::ceil(dy / 2) + 1));
    count = std::max(count, n);
    f.Self(rs_bg_layer_hill_mode)[layer] = CValue("lower");
  } else {
    f.Self(rs_bg_layer_hill_mode)[layer] = CValue("rise");
  }

  f.Self(rs_bg_layer_parts)[layer] = CValue(parts + count);
  // Covers the kept parts as well as the new slots, so no teleport entry from the earlier ring
  // survives.
  for (int32_t i = 0; i < parts + count; ++i) SetCell(f, rs_bg_part_teleport_structs, layer, i, CValue(false));

  bool startEmpty = false;
  // Fills the slots after the kept parts from left to right. With n = 2 and count = 4, the first
  // two are "mid" parts of the old background, the third is "start_empty" of the new one and the
  // fourth is its "mid". Without lowering, the first is "start", or "mid_hill_transition" between
  // two hills.
  for (int32_t j = 0; j < count; ++j) {
    const char* kind = "mid";
    if (j == 0) kind = (Hill(f, old) && Hill(f, bg)) ? "mid_hill_transition" : "start";
    CValue from = bg;
    if (lowering) {
      kind = "mid";
      from = old;
      // Testing for 0 or below ends the lowering after one part even if n began at 0. The hill
      // mode changes before the last lowering part is built, not after it.
      if (--n <= 0) {
        lowering = false;
        startEmpty = true;
        f.Self(rs_bg_layer_hill_mode)[layer] = CValue("none");
      }
    } else if (startEmpty) {
      kind = "start_empty";
      startEmpty = false;
    }
    Call(f, rscall_scr_bg_layer_part_update, {CValue(layer), CValue(parts + j), from, CValue(false), CValue(kind)});
  }
  // Until here right named the last kept part; now it names the last appended one. 4 kept and 4
  // new parts give 7.
  f.Self(rs_bg_part_right)[layer] = CValue(parts + count - 1);
}

RS_BIND_SCRIPT(scr_road_bg_update_layer)
