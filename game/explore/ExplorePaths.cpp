// The random walks that carve an explore grid: two walks across, from
// column 1 to column grid_w - 2, and one upwards from the cell ahead of the
// start to row 1. Each stored cell after the start is dressed with scenery;
// a finished walk opens its cells and sets its bags (or, in the city while
// the club quest is held at its destination, the club's door).
// Invariants: every cell stored after a path's start lies inside columns and
// rows 1 to size - 2; `path_length` counts every stored cell, clamped
// repeats included; a walk upwards always ends with its last four cells in
// one column, since every step that begins in rows 1 to 3 is vertical.
#include <algorithm>
#include <cmath>

#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_paths {
using namespace explore_kit;

constexpr int kTreeSprite = 2526;
constexpr int kPropSprite = 2524;
constexpr int kCityPropSprite = 2512;

int Draw(const CScriptFrame& f, int n) { return int(Num(f.Call(exfn_irandom, {CValue(n)}))); }

// A prop angle within 20 degrees of an axis is drawn again.
bool NearAxis(int a) {
  return a < 20 || a > 340 || (a > 70 && a < 110) || (a > 160 && a < 200) || (a > 250 && a < 290);
}

void Plant(const CScriptFrame& f, double mx, double my, double len, int angle, int sprite) {
  const CValue a(angle), l(len);
  const double x = mx + Num(f.Call(exfn_lengthdir_x, {l, a}));
  const double y = my + Num(f.Call(exfn_lengthdir_y, {l, a}));
  const int frames = int(Num(f.Call(exfn_sprite_get_number, {CValue(sprite)})));
  const int frame = Draw(f, frames);
  f.Call(qxl_Script_scr_explore_create_cross_plane, {CValue(x), CValue(y), CValue(sprite), CValue(frame)});
}

void Dress(const CScriptFrame& f, int cx, int cy, bool noProps) {
  const double size = Num(f.Self(ex_grid_size).Get());
  const double mx = Centre(cx, size), my = Centre(cy, size);
  const CValue env = f.Self(ex_env).Get();
  const bool city = Is(env, "city");
  if (Is(env, "forest")) {
    const int trees = Draw(f, 5) + 2;
    for (int t = 0; t < trees; ++t) Plant(f, mx, my, 8, Draw(f, 360), kTreeSprite);
  }
  int props = Draw(f, 2);
  if (city) props = Draw(f, 3);
  if (noProps) props = 0;
  const double len = Num(f.Self(ex_tree_spawn_len).Get());
  for (int k = 0; k < props; ++k) {
    int a = Draw(f, 360);
    while (NearAxis(a)) a = Draw(f, 360);
    Plant(f, mx, my, len, a, city ? kCityPropSprite : kPropSprite);
  }
}

void Store(const CScriptFrame& f, int p, int k, const CValue& x, const CValue& y) {
  f.Self(ex_path_x)[p][k] = x;
  f.Self(ex_path_y)[p][k] = y;
}

int Clamp(double v, double hi) { return int(std::clamp(v, 1.0, hi)); }

// Opens the path's k cells and records its length; the path count grows last.
void Finish(const CScriptFrame& f, int p, int k) {
  const CValue xs = f.Self(ex_path_x).Get()[p], ys = f.Self(ex_path_y).Get()[p];
  for (int j = 0; j < k; ++j) {
    f.Self(ex_grid_empty)[int(Num(xs[j]))][int(Num(ys[j]))] = CValue(true);
  }
}

bool Choose(const CScriptFrame& f) { return f.Call(exfn_choose, {CValue(true), CValue(false)}).Bool(); }
int Sign(const CScriptFrame& f) { return int(Num(f.Call(exfn_choose, {CValue(1), CValue(-1)}))); }

}  // namespace explore_paths

QXL_SCRIPT(scr_exploration_create_path_y) {
  using namespace explore_paths;
  const int p = int(Num(f.Self(ex_paths).Get()));
  const double goal = 1;
  f.Self(ex_path_goal_y) = CValue(goal);
  Store(f, p, 0, f.Self(ex_player_x).Get(), f.Self(ex_player_y).Get() - 1);
  f.Self(ex_path_done) = CValue(false);
  const double hiX = Num(f.Self(ex_grid_w).Get()) - 2, hiY = Num(f.Self(ex_grid_h).Get()) - 2;
  const bool city = Is(f.Self(ex_env).Get(), "city");
  int d = Sign(f);
  int k = 1;
  while (!Flag(f.Self(ex_path_done).Get())) {
    double cx = Num(f.Self(ex_path_x).Get()[p][k - 1]), cy = Num(f.Self(ex_path_y).Get()[p][k - 1]);
    bool horizontal = Choose(f);
    if (std::fabs(cy - goal) <= 2) horizontal = false;
    const bool nearGoal = std::fabs(cy - goal) <= 3;
    if (horizontal) {
      cx += d;
    } else {
      cy -= 1;
      d = Sign(f);
    }
    const int x = Clamp(cx, hiX), y = Clamp(cy, hiY);
    Store(f, p, k, CValue(x), CValue(y));
    Dress(f, x, y, city && nearGoal);
    ++k;
    if (y == goal) f.Self(ex_path_done) = CValue(true);
  }
  Finish(f, p, k);
  CValue place = f.Call(qxl_Script_scr_explore_place_get_from_env, {CValue("treasure"), f.Self(ex_env).Get()});
  int last = k - 1;
  const CValue quest = Call(f, excall_scr_quest_get_id, {CValue("punk_city_club")});
  bool club = false;
  if (city && Flag(Call(f, excall_scr_quest_got, {quest}))) {
    const CValue here = FirstField(f, "obj_road_controller", ex_dest_id);
    club = here == Call(f, excall_scr_dest_get_id, {CValue("city_east")});
  }
  if (club) {
    place = f.Call(qxl_Script_scr_explore_place_get_id, {CValue("punk_club")});
    last = k - 2;
    f.Call(qxl_Script_scr_explore_create_door_object, {CValue(p), CValue(last), CValue(last - 1), place});
  } else {
    f.Call(qxl_Script_scr_explore_create_special_object, {CValue(p), CValue(last), CValue(last - 1), place});
  }
  f.Self(ex_path_length)[p] = CValue(k);
  f.Self(ex_paths) = CValue(p + 1);
}

QXL_SCRIPT(scr_exploration_create_path_x) {
  using namespace explore_paths;
  const int p = int(Num(f.Self(ex_paths).Get()));
  const CValue row = f.Arg(0).IsUndefined() ? f.Call(exfn_round, {f.Self(ex_grid_h).Get() * 0.5}) : f.Arg(0);
  const double goal = Num(f.Self(ex_grid_w).Get()) - 2;
  f.Self(ex_path_goal_x) = CValue(goal);
  // The start cell is stored as passed, unclamped.
  Store(f, p, 0, CValue(1), row);
  f.Self(ex_path_done) = CValue(false);
  const double hiX = Num(f.Self(ex_grid_w).Get()) - 2, hiY = Num(f.Self(ex_grid_h).Get()) - 2;
  int k = 1;
  while (!Flag(f.Self(ex_path_done).Get())) {
    double cx = Num(f.Self(ex_path_x).Get()[p][k - 1]), cy = Num(f.Self(ex_path_y).Get()[p][k - 1]);
    if (Choose(f)) {
      cx += 1;
    } else {
      cy += Sign(f);
    }
    const int x = Clamp(cx, hiX), y = Clamp(cy, hiY);
    Store(f, p, k, CValue(x), CValue(y));
    Dress(f, x, y, false);
    ++k;
    if (x == goal) f.Self(ex_path_done) = CValue(true);
  }
  Finish(f, p, k);
  const CValue env = f.Self(ex_env).Get();
  CValue place = f.Call(qxl_Script_scr_explore_place_get_from_env, {CValue("treasure"), env});
  f.Call(qxl_Script_scr_explore_create_special_object, {CValue(p), CValue(k - 1), CValue(k - 2), place});
  place = f.Call(qxl_Script_scr_explore_place_get_from_env, {CValue("treasure"), env});
  f.Call(qxl_Script_scr_explore_create_special_object, {CValue(p), CValue(0), CValue(1), place});
  f.Self(ex_path_length)[p] = CValue(k);
  f.Self(ex_paths) = CValue(p + 1);
}

QXL_GLOBAL_SCRIPT(scr_exploration_create_path) {
  EX_BIND(scr_exploration_create_path_y);
  EX_BIND(scr_exploration_create_path_x);
}
