// The explore view's scene generation (its alarm, two steps after the
// Create): the paths and their doors unless a saved layout came back, then
// the wall and passage buffers and the start marker.
// Invariants: runs once a view and always ends with `layout_set` and
// `generated` true and both buffers frozen; a restored layout is never laid
// over; a path gets at most one door, at its first step that runs straight
// between two walls, and never in its first three or last two steps.
#include <cmath>

#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_generate {
using namespace explore_kit;

bool Wall(const CScriptFrame& f, int x, int y) { return !Flag(At(f.Self(ex_grid_empty).Get(), x, y)); }

void Doors(const CScriptFrame& f, int paths) {
  const CValue xs = f.Self(ex_path_x).Get(), ys = f.Self(ex_path_y).Get();
  const double size = Num(f.Self(ex_grid_size).Get());
  for (int p = 0; p < paths; ++p) {
    const int length = int(Num(At(f.Self(ex_path_length).Get(), p)));
    for (int k = 0; k < length; ++k) {
      if (!(2 < k && k < length - 2) || Flag(At(f.Self(ex_path_created_door).Get(), p))) continue;
      const int px = int(Num(At(xs, p, k - 1))), py = int(Num(At(ys, p, k - 1)));
      const int x = int(Num(At(xs, p, k))), y = int(Num(At(ys, p, k)));
      const int nx = int(Num(At(xs, p, k + 1))), ny = int(Num(At(ys, p, k + 1)));
      if (!((px == x && x == nx) || (py == y && y == ny))) continue;
      const double d = Num(f.Call(exfn_point_direction, {CValue(Centre(x, size)), CValue(Centre(y, size)),
                                                         CValue(Centre(nx, size)), CValue(Centre(ny, size))}));
      int ax = x, ay = y - 1, bx = x, by = y + 1;  // 0 or 360
      if (std::fabs(d - 90) < 0.00001) {
        ax = x - 1, ay = y, bx = x + 1, by = y;
      } else if (std::fabs(d - 180) < 0.00001) {
        ax = x, ay = y + 1, bx = x, by = y - 1;
      } else if (std::fabs(d - 270) < 0.00001) {
        ax = x + 1, ay = y, bx = x - 1, by = y;
      }
      if (!Wall(f, ax, ay) || !Wall(f, bx, by)) continue;
      const CValue place = f.Call(qxl_Script_scr_explore_place_get_from_env, {CValue("door"), f.Self(ex_env).Get()});
      f.Call(qxl_Script_scr_explore_create_door_object, {CValue(p), CValue(k), CValue(k - 1), place});
      // Also when the door was refused for a cell already special: that path stays without one.
      f.Self(ex_path_created_door)[p] = CValue(true);
    }
  }
}

CValue Buffer(const CScriptFrame& f) {
  const CValue buffer = f.Call(exfn_vertex_create_buffer);
  f.Call(exfn_vertex_begin, {buffer, f.Self(ex_my_format).Get()});
  return buffer;
}

void Seal(const CScriptFrame& f, const CValue& buffer) {
  f.Call(exfn_vertex_end, {buffer});
  f.Call(exfn_vertex_freeze, {buffer});
}

void Cube(const CScriptFrame& f, double x, double y, double half, const CValue& buffer) {
  Call(f, excall_scr_make_3d_cube, {CValue(x), CValue(y), CValue(0), CValue(half), buffer});
}

}  // namespace explore_generate

QXL_EVENT(obj_explore_menu, Alarm, 0) {
  using namespace explore_generate;
  const bool city = Is(f.Self(ex_env).Get(), "city");
  f.Self(ex_special_len) = CValue(6);
  if (city) {
    f.Self(ex_special_len) = CValue(4.5);
    f.Self(ex_tree_spawn_len) = CValue(6);
  }
  f.Self(ex_paths) = CValue(0);
  if (!Flag(f.Self(ex_layout_set).Get())) {
    // The walks by their global names, as every caller reaches them.
    const double h = Num(f.Self(ex_grid_h).Get());
    bool held = false;
    if (city)
      held = Flag(Call(f, excall_scr_quest_got, {Call(f, excall_scr_quest_get_id, {CValue("punk_city_club")})}));
    if (!held) Call(f, exbind_scr_exploration_create_path_x, {f.Call(exfn_round, {CValue(h * 0.25)})});
    Call(f, exbind_scr_exploration_create_path_x, {f.Call(exfn_round, {CValue(h * 0.75)})});
    Call(f, exbind_scr_exploration_create_path_y);
    const int paths = int(Num(f.Self(ex_paths).Get()));
    for (int p = 0; p < paths; ++p) f.Self(ex_path_created_door)[p] = CValue(false);
    Doors(f, paths);
  }
  f.Self(ex_layout_set) = CValue(true);
  f.Self(ex_generated) = CValue(true);

  const double size = Num(f.Self(ex_grid_size).Get());
  const int w = int(Num(f.Self(ex_x_squares).Get())), h = int(Num(f.Self(ex_y_squares).Get()));
  const CValue walls = Buffer(f);
  f.Self(ex_v_buff_wall) = walls;
  const double factor = city ? 0.7 : 0.5;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      if (!Wall(f, x, y)) continue;
      const double jx = Num(f.Call(exfn_random_range, {CValue(-0.1), CValue(0.1)}));
      const double jy = Num(f.Call(exfn_random_range, {CValue(-0.1), CValue(0.1)}));
      Cube(f, Centre(x, size) + jx, Centre(y, size) + jy, size * factor, walls);
    }
  }
  // One block a row outside the grid closes the view behind the start.
  const double px = Num(f.Self(ex_player_x).Get()), py = Num(f.Self(ex_player_y).Get());
  Cube(f, Centre(px, size), Centre(py + 1, size), size * 0.5, walls);
  Seal(f, walls);
  const CValue passages = Buffer(f);
  f.Self(ex_v_buff_passage) = passages;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      if (!Wall(f, x, y)) Cube(f, Centre(x, size), Centre(y, size), size * 0.5, passages);
    }
  }
  Seal(f, passages);
  const double sx = Num(f.Self(ex_start_x).Get()), sy = Num(f.Self(ex_start_y).Get());
  f.Call(qxl_Script_scr_explore_create_single_plane,
         {CValue(Centre(sx, size)), CValue(Centre(sy, size) - 7.9),
          f.Call(exfn_asset_get_index, {CValue("spr_explore_start")}), CValue(city ? 1 : 0), CValue(90)});
}
