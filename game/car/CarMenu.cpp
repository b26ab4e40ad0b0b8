// The radial car menu's drawing, its closing and its selection sound; the
// road controller's step opens, animates, hovers and selects (its state is
// the controller's cm_ fields).
// Invariant: nothing is drawn while the menu is closed; closing a closed menu
// does nothing; after a skill-point badge the alignment stays centre/middle
// and the colour TEXT_COL, with the alpha back at 1.
#include "game/car/CarKit.h"
#include "game/road/step/CarMenuNames.h"

namespace car_menu_draw {

using namespace car_kit;

constexpr int kBadgeFont = 11, kAlignCentre = 1, kAlignMiddle = 1;

// Looks up a table indexed first by menu mode, then by option. An index out of range at either
// level gives undefined, which CellNum turns into 0.
CValue Cell(const CScriptFrame& f, const CVariableBinding& b, int m, int i) { return At(At(f.Self(b).Get(), m), i); }
double CellNum(const CScriptFrame& f, const CVariableBinding& b, int m, int i) { return Num(Cell(f, b, m, i)); }

void Sprite(const CScriptFrame& f, const CValue& s, double frame, double x, double y, double col, double alpha) {
  if (!SpriteOk(f, s)) return;
  f.Call(cfn_draw_sprite_ext,
         {s, CValue(frame), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), CValue(col), CValue(alpha)});
}

// Takes the centre of the option it belongs to; the sprite is offset from that, and the number is
// offset again from the sprite.
void Badge(const CScriptFrame& f, double ox, double oy, double alpha) {
  const CValue points = Read(f, "obj_stats_controller", cv_skill_points);
  if (!(Num(points) > 0)) return;
  const double nx = ox + R(f, cv_cm_notification_x), ny = oy + R(f, cv_cm_notification_y);
  Sprite(f, car_kit::Mine(f, cv_cm_notification_sprite), 0, nx, ny, kWhite, alpha);
  f.Call(cfn_draw_set_halign, {CValue(kAlignCentre)});
  f.Call(cfn_draw_set_valign, {CValue(kAlignMiddle)});
  // This font, like the alignment, stays set for whatever draws next; only the alpha is put back
  // below.
  f.Call(cfn_draw_set_font, {CValue(kBadgeFont)});
  f.Call(cfn_draw_set_alpha, {CValue(alpha)});
  f.Call(cfn_draw_set_colour, {CValue(GNum(cv_TEXT_COL, kWhite))});
  f.Call(cfn_draw_text, {CValue(nx + R(f, cv_cm_notification_text_x)), CValue(ny + R(f, cv_cm_notification_text_y)),
                         f.Call(cfn_string, {points})});
  f.Call(cfn_draw_set_alpha, {CValue(1)});
}

}  // namespace car_menu_draw

// Reads position and menu state from self, so it must run as the road controller. Later calls
// paint over earlier ones: radial, options with the badge, then the gamepad pointer.
QXL_SCRIPT(scr_draw_car_menu) {
  using namespace car_kit;
  using namespace car_menu_draw;
  if (!B(f, cv_cm_active)) return;
  const bool pad = Flag(Call(f, ccl_input_player_using_gamepad));
  const double cx = R(f, cv_car_x) + R(f, cv_car_speed_x) + R(f, cv_car_w) * 0.5 + R(f, cv_cam_x);
  // Options are placed from the car's top edge, while the radial sprite sits at road_y. With
  // road_y 300 and car_h 120, cy is 180.
  const double cy = R(f, cv_road_y) - R(f, cv_car_h);
  const double iis = R(f, cv_cm_radial_iis), ii = R(f, cv_cm_radial_ii);
  // The fade follows the frame's share of iis: alpha 0.8 at frame 3 of 6 draws at 0.4. The zero
  // test avoids a division by zero.
  Sprite(f, car_kit::Mine(f, cv_cm_radial_sprite), ii, cx, R(f, cv_road_y), kWhite,
         iis != 0 ? R(f, cv_cm_radial_alpha) * ii / iis : 0);
  const int m = int(R(f, cv_cm_mode));
  const double alpha = R(f, cv_cm_alpha);
  const CValue sprites = car_kit::Mine(f, cv_cm_option_sprite);
  for (int i = 0; i < int(AtNum(car_kit::Mine(f, cv_cm_options), m)); ++i) {
    const double ox = cx + CellNum(f, cv_cm_x, m, i), oy = cy + CellNum(f, cv_cm_y, m, i);
    // The option's id picks its sprite from the shared list. A missing blend falls back to white,
    // since the usual 0 would tint the picture black.
    Sprite(f, At(sprites, int32_t(CellNum(f, cv_cm_o_id, m, i))), CellNum(f, cv_cm_option_ii, m, i), ox, oy,
           Num(Cell(f, cv_cm_option_blend, m, i), kWhite), alpha);
    if (IsText(Cell(f, cv_cm_o, m, i), "journal")) Badge(f, ox, oy, alpha);
  }
  if (!pad) return;
  double gx = cx, gy = cy + R(f, cv_cm_base_y);
  const car_menu::Stick stick = car_menu::ReadStick(f, "left");
  // The pointer moves 80 pixels per unit of stick distance, so 0.5 puts it 40 pixels from its base
  // point.
  gx += Num(f.Call(cfn_lengthdir_x, {CValue(80 * stick.dist), CValue(stick.dir)}));
  gy += Num(f.Call(cfn_lengthdir_y, {CValue(80 * stick.dist), CValue(stick.dir)}));
  const int h = int(R(f, cv_cm_option_hovered, -1));
  // With an option hovered the pointer snaps to that option's centre and the stick offset is
  // dropped; -1 means none is hovered.
  if (B(f, cv_cm_radial_active) && h != -1) {
    gx = cx + CellNum(f, cv_cm_x, m, h);
    gy = cy + CellNum(f, cv_cm_y, m, h);
  }
  Sprite(f, Asset(f, "spr_cm_gp_pointer"), 0, gx, gy, kWhite, 1);
}
CAR_BIND(scr_draw_car_menu)

QXL_SCRIPT(scr_close_car_menu) {
  using namespace car_kit;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    if (!Flag(car_kit::Mine(w, cv_cm_active))) continue;
    Call(f, ccl_scr_sfx_play, {Asset(f, "snd_car_menu_close")});
    // Only starts the closing animation. cm_active stays true here, so the menu is still drawn and
    // scr_can_open_car_menu keeps refusing until the flag is cleared.
    w.Self(cv_cm_active_mode) = CValue("tween_out");
    w.Self(cv_cm_tween_t) = CValue(0);
  }
}
CAR_BIND(scr_close_car_menu)

QXL_SCRIPT(scr_car_menu_sound_select) {
  using namespace car_kit;
  // Asked for by tag on each call, so unlike the closing sound no single asset is named here.
  const CValue sound = Call(f, ccl_scr_get_random_asset_from_tag, {CValue("sfx_car_menu_select")});
  Call(f, ccl_scr_sfx_play, {sound, CValue(false)});
}
CAR_BIND(scr_car_menu_sound_select)
