// The paper map's view: the scroll position kept inside its limits, the
// fold and unfold of the folding sheet, and closing the map screen.
// Invariants: after a clamp both scroll coordinates are whole numbers
// (halves to the even neighbour) inside their limits; a close while the map
// is hidden or the sheet is still folding or unfolding changes nothing and
// plays nothing; a quest preview's close leaves the road controller's
// destination mode and the right top button alone; the car-moving tutorial
// starts on the first close of a run only.
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace map_view {

using namespace mapgen_kit;

constexpr double kCloseSound = 349;

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace map_view

QXL_SCRIPT(scr_map_clamp_grid_pos) {
  using namespace map_view;
  const double size = SelfN(f, mg_grid_size), w = SelfN(f, mg_grid_w), h = SelfN(f, mg_grid_h);
  const double x = Clamp(SelfN(f, mv_grid_pos_x), -(size * w - SelfN(f, mv_map_w)), 240);
  f.Self(mv_grid_pos_x) = CValue(RoundEven(x));
  const double y = Clamp(SelfN(f, mv_grid_pos_y), -(size * h - SelfN(f, mv_map_h)), 0);
  f.Self(mv_grid_pos_y) = CValue(RoundEven(y));
}
GAME_BIND_SCRIPT(scr_map_clamp_grid_pos);

QXL_SCRIPT(scr_map_3d_fold) {
  using namespace map_view;
  const CValue mode = f.Arg(0).IsUndefined() ? CValue("open") : f.Arg(0);
  const bool open = IsText(mode, "open"), close = IsText(mode, "close");
  if (!open && !close) return;
  QXL_WITH(w, f, Obj(f, "obj_map_3d_test")) {
    w.Self(mg_tween_t) = CValue(0);
    w.Self(mg_tweening) = CValue(true);
    w.Self(mg_current_tween) = CValue(open ? "unfold_2" : "fold_1");
    if (open) {
      w.Self(mv_show) = CValue(true);
    } else {
      w.Self(mg_fold) = CValue(false);
    }
  }
}
GAME_BIND_SCRIPT(scr_map_3d_fold);

// The map's part of a close, run as the map.
QXL_SCRIPT(mapgen_close_as_map) {
  using namespace map_view;
  f.Self(mv_quest_dest) = CValue(-1);
  f.Call(qxl_Script_scr_map_3d_fold, {CValue("close")});
  f.Self(mv_show) = CValue(false);
  Call(f, mgcall_scr_gas_meter_hl_off);
  Call(f, mgcall_scr_delete_road_info);
  if (IsText(f.Self(mv_mode).Get(), "quest_preview")) return;
  road_kit::Write(f, "obj_road_controller", mg_dest_mode, CValue("normal"));
  if (Flag(Call(f, mgcall_scr_top_close_button_active, {CValue("right")}))) {
    Call(f, mgcall_scr_top_close_button_right_deactivate);
  }
}

QXL_SCRIPT(scr_map_close) {
  using namespace map_view;
  if (!Flag(map_kit::Read(f, "obj_map", mv_show))) return;
  if (Flag(map_kit::Read(f, "obj_map_3d_test", mg_tweening))) return;
  OnMap(f, qxl_Script_mapgen_close_as_map);
  Call(f, mcall_scr_sfx_play, {CValue(kCloseSound)});
  if (!map_kit::Exists(f, "obj_stats_controller")) return;
  const CValue stats = Obj(f, "obj_stats_controller");
  if (Flag(Elem(f.Of(stats, mg_counter).Get(), 40))) return;
  Make(f, "obj_move_car_tutorial_simplified", 0, 0, 0);
  f.Of(stats, mg_counter)[40] = CValue(true);
}
GAME_BIND_SCRIPT(scr_map_close);
