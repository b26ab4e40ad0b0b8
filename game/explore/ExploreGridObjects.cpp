// The props of an explore grid and the marks of the cells they occupy:
// bags (specials of type "item_find"), doors between two path cells with
// their obstacle kinds, and the scenery planes. All run with the explore
// view as self while its grid is laid out.
// Invariants: a cell that already holds a special never receives another
// (the new object and its prop are dropped); both cells of a door name the
// same prop and each other as twins; a side cell on the grid's outer ring is
// never turned into a wall.
#include <cmath>

#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_grid_objects {
using namespace explore_kit;

CValue MakeProp(const CScriptFrame& f, const CValue& x, const CValue& y) {
  return f.Call(exfn_instance_create_depth, {x, y, CValue(0), Obj(f, "obj_explore_prop")});
}

struct Cell {
  int x, y;
};

Cell Step(const CScriptFrame& f, const CValue& path, const CValue& step) {
  const int p = int(Num(path)), s = int(Num(step));
  return {int(Num(At(f.Self(ex_path_x).Get(), p, s))), int(Num(At(f.Self(ex_path_y).Get(), p, s)))};
}

bool Special(const CScriptFrame& f, Cell c) { return Flag(At(f.Self(ex_grid_special).Get(), c.x, c.y)); }

void MarkDoorCell(const CScriptFrame& f, Cell c, const CValue& dir, const CValue& place, const CValue& prop,
                  Cell twin) {
  f.Self(ex_grid_special)[c.x][c.y] = CValue(true);
  f.Self(ex_grid_special_dir)[c.x][c.y] = dir;
  f.Self(ex_grid_special_type)[c.x][c.y] = CValue("door");
  f.Self(ex_grid_special_id)[c.x][c.y] = place;
  f.Self(ex_grid_special_object)[c.x][c.y] = prop;
  f.Self(ex_grid_special_twin_x)[c.x][c.y] = CValue(twin.x);
  f.Self(ex_grid_special_twin_y)[c.x][c.y] = CValue(twin.y);
  f.Self(ex_grid_special_done)[c.x][c.y] = CValue(false);
}

bool Near(double a, double b) { return std::fabs(a - b) < 0.00001; }

}  // namespace explore_grid_objects

QXL_SCRIPT(scr_explore_create_special_object) {
  using namespace explore_grid_objects;
  const Cell c = Step(f, f.Arg(0), f.Arg(1));
  if (Special(f, c)) return;
  const CValue sprite = f.Call(qxl_Script_scr_explore_place_get_sprite, {f.Arg(3)});
  const Cell n = Step(f, f.Arg(0), f.Arg(2));
  const double size = Num(f.Self(ex_grid_size).Get());
  const CValue x1(Centre(c.x, size)), y1(Centre(c.y, size));
  const CValue dir = f.Call(exfn_point_direction, {CValue(Centre(n.x, size)), CValue(Centre(n.y, size)), x1, y1});
  const CValue len = f.Self(ex_special_len).Get();
  const CValue x = x1 + f.Call(exfn_lengthdir_x, {len, dir});
  const CValue y = y1 + f.Call(exfn_lengthdir_y, {len, dir});
  const CValue prop = MakeProp(f, x, y);
  f.Of(prop, ex_sprite) = sprite;
  f.Of(prop, ex_zrot) = dir;
  f.Self(ex_grid_special)[c.x][c.y] = CValue(true);
  f.Self(ex_grid_special_done)[c.x][c.y] = CValue(false);
  f.Self(ex_grid_special_dir)[c.x][c.y] = dir;
  f.Self(ex_grid_special_type)[c.x][c.y] = CValue("item_find");
  f.Self(ex_grid_special_id)[c.x][c.y] = f.Arg(3);
  f.Self(ex_grid_special_object)[c.x][c.y] = prop;
}

QXL_SCRIPT(scr_explore_create_door_object) {
  using namespace explore_grid_objects;
  const Cell c = Step(f, f.Arg(0), f.Arg(1));
  const Cell a = Step(f, f.Arg(0), f.Arg(2));
  if (Special(f, c)) return;
  const CValue place = f.Arg(3);
  const CValue sprite = f.Call(qxl_Script_scr_explore_place_get_sprite, {place});
  const double size = Num(f.Self(ex_grid_size).Get());
  const CValue x1(Centre(c.x, size)), y1(Centre(c.y, size)), x2(Centre(a.x, size)), y2(Centre(a.y, size));
  const CValue dir = f.Call(exfn_point_direction, {x2, y2, x1, y1});
  const CValue back = f.Call(exfn_point_direction, {x1, y1, x2, y2});
  // Single precision, as the value is written in the game's scripts.
  const CValue len(double(-7.9f));
  const CValue prop = MakeProp(f, x1 + f.Call(exfn_lengthdir_x, {len, dir}), y1 + f.Call(exfn_lengthdir_y, {len, dir}));
  f.Of(prop, ex_sprite) = sprite;
  f.Of(prop, ex_zrot) = dir;
  const std::string name = Text(At(f.Of(Obj(f, "obj_explore_list"), ex_ep).Get(), int(Num(place, -1))));
  if (name == "dog" || name == "muggers" || name == "punk_club") {
    f.Of(prop, ex_animate) = CValue(true);
    f.Of(prop, name == "dog" ? ex_dog : name == "muggers" ? ex_muggers : ex_punk_club) = CValue(true);
  }
  MarkDoorCell(f, a, dir, place, prop, c);
  MarkDoorCell(f, c, back, place, prop, a);
  // The far cell and the two side cells seen from the approach cell.
  const double d = Num(dir);
  Cell far{}, left{}, right{};
  if (Near(d, 0) || Near(d, 360)) {
    far = {a.x + 1, a.y}, left = {a.x, a.y - 1}, right = {a.x, a.y + 1};
  } else if (Near(d, 90)) {
    far = {a.x, a.y - 1}, left = {a.x - 1, a.y}, right = {a.x + 1, a.y};
  } else if (Near(d, 180)) {
    far = {a.x - 1, a.y}, left = {a.x, a.y + 1}, right = {a.x, a.y - 1};
  } else if (Near(d, 270)) {
    far = {a.x, a.y + 1}, left = {a.x + 1, a.y}, right = {a.x - 1, a.y};
  } else {
    return;  // no such heading between neighbouring cells: nothing to mark
  }
  if (name == "punk_club") {
    const int w = int(Num(f.Self(ex_grid_w).Get())), h = int(Num(f.Self(ex_grid_h).Get()));
    for (const Cell& s : {right, left}) {
      if (s.x > 0 && s.x < w - 1 && s.y > 0 && s.y < h - 1) f.Self(ex_grid_empty)[s.x][s.y] = CValue(false);
    }
  }
  const CValue opposite(std::fmod(d + 180, 360));
  if (name == "cave") {
    f.Self(ex_grid_cave)[a.x][a.y] = CValue(true);
    f.Self(ex_grid_cave_dir)[a.x][a.y] = dir;
    f.Self(ex_grid_cave)[far.x][far.y] = CValue(true);
    f.Self(ex_grid_cave_dir)[far.x][far.y] = opposite;
  } else if (name == "rocks") {
    f.Self(ex_grid_height)[a.x][a.y] = CValue(true);
    f.Self(ex_grid_height_dir)[a.x][a.y] = dir;
    f.Self(ex_grid_height)[far.x][far.y] = CValue(true);
    f.Self(ex_grid_height_dir)[far.x][far.y] = opposite;
  }
}

QXL_SCRIPT(scr_explore_create_cross_plane) {
  using namespace explore_grid_objects;
  const CValue frame = f.Arg(3).IsUndefined() ? CValue(0) : f.Arg(3);
  for (const double angle : {45.0, 45.0 - 90}) {
    const CValue prop = MakeProp(f, f.Arg(0), f.Arg(1));
    f.Of(prop, ex_sprite) = f.Arg(2);
    f.Of(prop, ex_zrot) = CValue(angle);
    f.Of(prop, ex_ii) = frame;
    f.Of(prop, ex_just_a_prop) = CValue(true);
  }
}

QXL_SCRIPT(scr_explore_create_single_plane) {
  using namespace explore_grid_objects;
  const CValue prop = MakeProp(f, f.Arg(0), f.Arg(1));
  f.Of(prop, ex_sprite) = f.Arg(2);
  f.Of(prop, ex_zrot) = f.Arg(4);
  f.Of(prop, ex_ii) = f.Arg(3).IsUndefined() ? CValue(0) : f.Arg(3);
  f.Of(prop, ex_just_a_prop) = CValue(true);
}

QXL_GLOBAL_SCRIPT(scr_explore_create_special_object) {
  EX_BIND(scr_explore_create_special_object);
  EX_BIND(scr_explore_create_door_object);
}

QXL_GLOBAL_SCRIPT(scr_explore_create_cross_plane) {
  EX_BIND(scr_explore_create_cross_plane);
  EX_BIND(scr_explore_create_single_plane);
}
