// A road's typed stretches and its map travellers. A stretch (sub path) is a
// copy of part of the road's engine path with the road type that holds on
// it; travellers are instances laid on the road's points, or every 8 pixels,
// carrying the road, their place on it, the type there and the road's
// direction, so the fine grid can be blocked under the road and the hover
// checker can find the road under the pointer.
// Invariants: stretches added as (a, b) then (b, c) share point b - 1, so
// they join without a gap; the travellers near either end are flagged
// `ignore` and block nothing; the type at a traveller is the last change
// whose point it has reached.
#include <algorithm>

#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace road_sub_paths {

using namespace map_kit;

// The road type at traveller or point number i of road r.
CValue TypeAt(const CScriptFrame& f, int32_t r, double i) {
  CValue type = Elem(f.Self(mv_road_start_road_type).Get(), r);
  const int32_t changes = Int(Elem(f.Self(mv_road_type_changes).Get(), r), 0);
  const CValue points = Elem(f.Self(mv_road_type_change_point).Get(), r);
  const CValue kinds = Elem(f.Self(mv_road_type_change).Get(), r);
  for (int32_t j = 0; j < changes; ++j) {
    if (i >= Num(Elem(points, j))) type = Elem(kinds, j);
  }
  return type;
}

void Lay(const CScriptFrame& f, int32_t r, double x, double y, double px, double py, int32_t i, bool ignore) {
  const CValue t = road_kit::Make(f, "obj_map_gen_traveller", x, y, -1);
  if (!IsNumber(t) || Num(t, -1) < 0) return;
  f.Call(mfn_variable_instance_set,
         {t, CValue("image_angle"),
          f.Call(mfn_point_direction, {CValue(px), CValue(py), CValue(x), CValue(y)})});
  // The traveller's Create leaves `ignore` false; it is written either way.
  f.Of(t, mv_ignore) = CValue(ignore);
  f.Of(t, mv_road_type) = TypeAt(f, r, i);
  f.Of(t, mv_road_id) = CValue(r);
  f.Of(t, mv_road_point) = CValue(i);
}

double PointX(const CScriptFrame& f, const CValue& p, int32_t n) {
  return Num(f.Call(mfn_path_get_point_x, {p, CValue(n)}));
}
double PointY(const CScriptFrame& f, const CValue& p, int32_t n) {
  return Num(f.Call(mfn_path_get_point_y, {p, CValue(n)}));
}

}  // namespace road_sub_paths

QXL_SCRIPT(scr_map_road_add_sub_path) {
  using namespace road_sub_paths;
  const CValue roadArg = f.Arg(0), typeArg = f.Arg(1), startArg = f.Arg(2), endArg = f.Arg(3);
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    const int32_t r = Int(roadArg);
    const CValue path = Elem(w.Self(mv_road_path).Get(), r);
    const int32_t k = Int(Elem(w.Self(mv_road_sub_paths).Get(), r), 0);
    const CValue p = w.Call(mfn_path_duplicate, {path});
    w.Self(mv_road_sub_path)[r][k] = p;
    const double n = Num(w.Call(mfn_path_get_number, {path}));
    const double start = Num(startArg), end = Num(endArg);
    // Points end .. n - 1 go: taken from the front of the reversed copy.
    w.Call(mfn_path_reverse, {p});
    for (int64_t i = 0, drop = int64_t(n - end); i < drop; ++i) w.Call(mfn_path_delete_point, {p, CValue(0)});
    w.Call(mfn_path_reverse, {p});
    // Points 0 .. start - 2 go.
    for (int64_t i = 0, drop = int64_t(std::max(0.0, start - 1)); i < drop; ++i) {
      w.Call(mfn_path_delete_point, {p, CValue(0)});
    }
    w.Self(mv_road_sub_path_type)[r][k] = typeArg;
    w.Self(mv_road_sub_path_end)[r][k] = endArg;
    w.Self(mv_road_sub_path_start)[r][k] = startArg;
    w.Self(mv_road_sub_paths)[r] = CValue(k + 1);
  }
}
GAME_BIND_SCRIPT(scr_map_road_add_sub_path);

QXL_SCRIPT(scr_map_road_create_travellers) {
  using namespace road_sub_paths;
  const int32_t r = Int(f.Arg(0));
  const CValue path = Elem(f.Self(mv_road_path).Get(), r);
  const int32_t n = std::max(1, Int(f.Call(mfn_path_get_number, {path}), 0) - 2);
  double px = PointX(f, path, 1), py = PointY(f, path, 1);
  for (int32_t i = 0; i < n; ++i) {
    const double x = PointX(f, path, i), y = PointY(f, path, i);
    if (i > 0) {
      px = PointX(f, path, i - 1);
      py = PointY(f, path, i - 1);
    }
    Lay(f, r, x, y, px, py, i, i < 4 || i > n - 4);
  }
}
GAME_BIND_SCRIPT(scr_map_road_create_travellers);

QXL_SCRIPT(scr_map_road_create_travellers_pos) {
  using namespace road_sub_paths;
  const int32_t r = Int(f.Arg(0));
  const CValue path = Elem(f.Self(mv_road_path).Get(), r);
  const double len = Num(f.Call(mfn_path_get_length, {path}));
  const int32_t count = len > 0 ? Int(CValue(Round(f, len / 8)), 0) : 0;
  auto at = [&](double pos, double* x, double* y) {
    *x = Num(f.Call(mfn_path_get_x, {path, CValue(pos)}));
    *y = Num(f.Call(mfn_path_get_y, {path, CValue(pos)}));
  };
  double px = 0, py = 0;
  at(0, &px, &py);
  for (int32_t i = 0; i < count; ++i) {
    const double pos = i * 8 / len;
    double x = 0, y = 0;
    at(pos, &x, &y);
    if (i > 0) at(pos - 8 / len, &px, &py);
    Lay(f, r, x, y, px, py, i, i < 4 || i > count - 4);
  }
}
GAME_BIND_SCRIPT(scr_map_road_create_travellers_pos);
