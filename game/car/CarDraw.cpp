// Drawing the player's car out of its layers: background, shadow, the
// upgrades behind the wheels, wheels, passengers, driver, body, lights,
// windows, the remaining upgrades, race number, wear overlays and the hover
// glow; and the upgrades-only variant of the upgrade screen.
// Invariant: every body layer is drawn at one body point in the body's frame
// and origin; afterwards the draw colour is MENU_COL (after a shadow), the
// alpha 1 and the blend mode normal.
#include <cmath>
#include <string>

#include "game/car/CarKit.h"

QXL_DECLARE_SCRIPT(scr_can_open_car_menu);
QXL_DECLARE_SCRIPT(scr_car_hovered);

namespace car_draw {

using namespace car_kit;

// The wheel width at which the car sits at its normal height; Placement raises it for wider
// wheels.
constexpr double kBaseWheel = 18;
constexpr int kBlendNormal = 0, kBlendAdd = 1;

// Any kind other than 1 and 2 falls back to "240". The name completes an asset name, so kind 1
// turns "spr_car_spare_tire_" into "spr_car_spare_tire_truck".
const char* KindName(int k) { return k == 1 ? "truck" : k == 2 ? "muscle" : "240"; }
CValue KindAsset(const CScriptFrame& f, const char* stem, int k) {
  return Asset(f, (std::string(stem) + KindName(k)).c_str());
}

// x, y is the position the caller passed; bx, by is the body point, with sprite origin, bump and
// lift worked in. Wheels and shadow start from y so that a bump moves the body but not them.
struct Place {
  double x, y, xs, angle, col, bx, by, lift;
  int kind;
};

void Sprite(const CScriptFrame& f, const CValue& s, double frame, double x, double y, double xs, double ys,
            double angle, double col, double alpha) {
  if (!SpriteOk(f, s)) return;
  f.Call(cfn_draw_sprite_ext,
         {s, CValue(frame), CValue(x), CValue(y), CValue(xs), CValue(ys), CValue(angle), CValue(col), CValue(alpha)});
}
// A body layer at the body point.
void Body(const CScriptFrame& f, const Place& p, const CValue& s, double frame = 0, double alpha = 1) {
  Sprite(f, s, frame, p.bx, p.by, p.xs, 1, p.angle, p.col, alpha);
}

CValue UpgradeIn(const CScriptFrame& f, int slot) { return ReadAt(f, "obj_stats_controller", cv_upg_id, slot); }
bool Fitted(const CScriptFrame& f, int slot) {
  const CValue u = UpgradeIn(f, slot);
  // Both a slot holding -1 and a slot that cannot be read as a number count as empty.
  return IsNumber(u) && u.Real() != -1;
}
// The car sprite of the upgrade in `slot`, -1 when the slot is empty.
CValue SlotSprite(const CScriptFrame& f, int slot) {
  if (!Fitted(f, slot)) return CValue(-1);
  const CValue s = Call(f, ccl_scr_upgrade_get_car_sprite, {UpgradeIn(f, slot)});
  return IsNumber(s) ? s : CValue(-1);
}
bool Drawable(const CValue& s) { return IsNumber(s) && s.Real() != -1; }

void Wheels(const CScriptFrame& f, const Place& p, const CValue& wheel, double wheelAngle) {
  for (int back = 0; back < 2; ++back) {
    const double wx = CarNum(f, back ? cv_car_wheel_back_x : cv_car_wheel_front_x, p.kind);
    const double wy = CarNum(f, back ? cv_car_wheel_back_y : cv_car_wheel_front_y, p.kind);
    // xs mirrors the distance from x, not the wheel picture. The wheel turns by its own angle and
    // ignores the tilt of the body.
    Sprite(f, wheel, 0, p.x + wx * p.xs, p.y + wy - p.lift, 1, 1, wheelAngle, p.col, 1);
  }
}

void Shadow(const CScriptFrame& f, const Place& p) {
  const double w = CarNum(f, cv_car_w, p.kind), h = CarNum(f, cv_car_h, p.kind);
  // The shadow is 40 narrower than the car: with bx = 100 and a width of 120 it runs from 60 to
  // 140. A tilt shifts it sideways by 1.5 pixels per degree, so an angle of 2 moves both ends by
  // 3.
  double left = p.bx - w * 0.5 + 20, right = left + w - 40;
  const double top = p.y + h - 2 - (p.kind == 1 ? 1 : 0);
  left += p.angle * 1.5;
  right += p.angle * 1.5;
  f.Call(cfn_draw_set_colour, {CValue(GNum(cv_MENU_COL, 0))});
  f.Call(cfn_draw_set_alpha, {CValue(0.25)});
  // The first rectangle is inset by 8 at each side and the second is a single wide row through its
  // middle, which tapers the ends. Where they overlap, the two layers of 0.25 add up to a darker
  // core.
  f.Call(cfn_draw_rectangle, {CValue(left + 8), CValue(top), CValue(right - 8), CValue(top + 2), CValue(false)});
  f.Call(cfn_draw_rectangle, {CValue(left), CValue(top + 1), CValue(right), CValue(top + 1), CValue(false)});
  f.Call(cfn_draw_set_alpha, {CValue(1)});
}

void Passengers(const CScriptFrame& f, const Place& p) {
  if (!Exists(f, "obj_road_controller")) return;
  const CValue rc = Inst(f, "obj_road_controller");
  // Passengers are drawn while hide_dest_hhs is set; otherwise the car shows none.
  if (!Flag(FieldOf(rc, cv_hide_dest_hhs))) return;
  const bool out = Flag(FieldOf(rc, cv_pee_break_outside));
  const CValue peeSeat = Asset(f, "spr_hh_pee_kid_seat");
  auto seats = [&](const CVariableBinding& count, const CVariableBinding& sprites, const CVariableBinding& frames) {
    const CValue ss = FieldOf(rc, sprites), ii = FieldOf(rc, frames);
    for (int i = 0; i < int(Num(FieldOf(rc, count))); ++i) {
      const CValue s = At(ss, i);
      // During the break outside, the passenger with this sprite is not in the seat and is left
      // out.
      if (out && Same(s, peeSeat)) continue;
      Body(f, p, s, AtNum(ii, i));
    }
  };
  seats(cv_front_seat_hhs, cv_front_seat_hh_sprite, cv_front_seat_hh_ii);
  // The back seats are drawn for kind 0 alone.
  if (p.kind == 0) seats(cv_back_seat_hhs, cv_back_seat_hh_sprite, cv_back_seat_hh_ii);
}

void Wear(const CScriptFrame& f, const Place& p) {
  const CValue stats = Inst(f, "obj_stats_controller");
  if (!Exists(f, "obj_stats_controller")) return;
  const CValue kinds = FieldOf(stats, cv_car_wear), counts = FieldOf(stats, cv_car_wear_sprites);
  const CValue alphas = FieldOf(stats, cv_car_wear_alpha);
  const CValue sprites = Read(f, "obj_upgrade_list", cv_car_wear_sprite);
  for (int s = 0; s < int(Num(FieldOf(stats, cv_car_wears))); ++s) {
    // The kind stored for each wear selects a row of the sprite table. counts says how many
    // sprites of that row are drawn, and each has its own alpha.
    const CValue set = At(sprites, int32_t(AtNum(kinds, s, -1)));
    for (int j = 0; j < int(AtNum(counts, s)); ++j) Body(f, p, At(set, j), 0, AtNum(At(alphas, s), j));
  }
}

// Placement shared by both scripts: the rounded angle, the body origin, the wheel and its lift.
Place Placement(const CScriptFrame& f, const CValue& originSprite, CValue* wheel, bool measurePlainWheel,
                bool muscleLower) {
  Place p{};
  p.x = Num(f.Arg(0));
  p.y = Num(f.Arg(1));
  p.kind = int(Num(f.Arg(2)));
  p.xs = Num(f.Arg(4), 1);
  const double bodyLift = Num(f.Arg(5));
  // The angle is rounded to whole degrees once, here, so all body layers share the same tilt.
  p.angle = Num(f.Call(cfn_round, {CValue(Num(f.Arg(7)))}));
  *wheel = Car(f, cv_car_wheel, p.kind);
  // Without measuring, a plain wheel counts as 18 wide and gives no lift. A wheel fitted in slot 5
  // is measured in both cases.
  double width = measurePlainWheel ? SpriteW(f, *wheel) : kBaseWheel;
  if (Fitted(f, 5)) {
    *wheel = SlotSprite(f, 5);
    width = SpriteW(f, *wheel);
  }
  // Half the extra width becomes height: a wheel 24 wide gives (24 - 18) / 2 = 3, and both body
  // and wheels rise by 3.
  p.lift = (width - kBaseWheel) * 0.5;
  // Adding the sprite's origin turns the caller's top-left corner into the point the sprite is
  // drawn at. The muscle car sits 1 pixel lower when the caller asks for it.
  p.bx = p.x + SpriteXo(f, originSprite);
  p.by = p.y - bodyLift + SpriteYo(f, originSprite) - p.lift + (muscleLower && p.kind == 2 ? 1 : 0);
  p.col = kWhite;
  return p;
}

}  // namespace car_draw

QXL_SCRIPT(scr_draw_car) {
  using namespace car_kit;
  using namespace car_draw;
  const int kind = int(Num(f.Arg(2)));
  CValue body = Car(f, cv_car_main_sprite, kind);
  // The upgrade in slot 7 replaces the body sprite. This must come before Placement, which takes
  // the origin from the sprite that is really drawn.
  if (Fitted(f, 7)) body = SlotSprite(f, 7);
  CValue wheel;
  Place p = Placement(f, body, &wheel, true, true);
  const CValue colArg = f.Arg(10);
  p.col = colArg.IsUndefined() ? kWhite : Num(colArg, kWhite);
  const bool driver = Flag(f.Arg(8)), noShadow = Flag(f.Arg(11));
  const double opening = Num(f.Arg(9));
  const CValue rc = Inst(f, "obj_road_controller");
  const int car = CurrentCar();

  // From here the order of the calls is the order of the layers, back to front. Moving one changes
  // what covers what.
  Body(f, p, Car(f, cv_car_bg, kind));
  if (!noShadow) Shadow(f, p);
  if (Fitted(f, 4)) {
    Body(f, p, SlotSprite(f, 4));
    if (Flag(FieldOf(rc, cv_tire_in_tire_holder))) Body(f, p, KindAsset(f, "spr_car_spare_tire_", kind));
  }
  if (Fitted(f, 0)) Body(f, p, SlotSprite(f, 0));
  // Slot 11 lies behind the wheels and is drawn for kind 2; the loop over the remaining slots
  // leaves it out for every kind.
  if (kind == 2 && Fitted(f, 11)) Body(f, p, SlotSprite(f, 11));
  Wheels(f, p, wheel, Num(f.Arg(6)));
  if (Fitted(f, 2)) Body(f, p, SlotSprite(f, 2));
  // Passengers and driver come before the body and the windows, so both cover them.
  Passengers(f, p);
  if (driver) Body(f, p, FieldOf(rc, cv_driver_sprite), Num(FieldOf(rc, cv_driver_ii)));
  Body(f, p, body);
  // The night is the run record's day status: without a record it is never night.
  if (Exists(f, "obj_stats_controller") && Flag(Call(f, ccl_scr_is_night)))
    Body(f, p, KindAsset(f, "spr_car_night_lights_", car));
  // With colour 0 the car is a black silhouette, and its windows are made opaque to match.
  const double windowAlpha = p.col == 0 ? 1 : 0.5;
  const CValue windows = Car(f, cv_car_windows, kind);
  if (Drawable(windows)) Body(f, p, windows, 0, windowAlpha);
  const CValue front = Car(f, cv_car_front_window, kind);
  // Turns an opening from 0 to 1 into a frame: with 5 frames, 0.5 gives frame 2 and 1 gives frame
  // 4, the last.
  Body(f, p, front, std::floor(opening * (SpriteN(f, front) - 1)), windowAlpha);
  const bool rackFilled = Flag(FieldOf(rc, cv_roof_rack_filled));
  for (int i = 0; i < int(Num(Read(f, "obj_stats_controller", cv_upg_slots))); ++i) {
    // These slots have their own place in the order, before this loop or after it. A new slot with
    // a fixed layer has to be added here too, or it is drawn twice.
    if (i == 0 || i == 2 || i == 4 || i == 5 || i == 7 || i == 8 || i == 9 || i == 10 || i == 11) continue;
    const CValue s = SlotSprite(f, i);
    if (!Drawable(s)) continue;
    double frame = i == 3 ? Num(FieldOf(rc, cv_front_flag_ii)) : 0;
    // A filled roof rack puts all the upgrades of this loop on frame 1, even slot 3 with its
    // moving flag.
    if (rackFilled) frame = 1;
    Body(f, p, s, frame);
  }
  // Drawn after the others in this order, which leaves slot 8 on top.
  for (int i : {10, 9, 8}) {
    const CValue s = SlotSprite(f, i);
    if (Drawable(s)) Body(f, p, s);
  }
  if (Flag(FieldOf(rc, cv_race_number_draw))) Body(f, p, KindAsset(f, "spr_car_race_number_", car));
  Wear(f, p);
  if (Flag(f.Call(qxl_Script_scr_can_open_car_menu)) && Flag(f.Call(qxl_Script_scr_car_hovered))) {
    // Three faint copies of the body are added to the picture: one a pixel higher and two slightly
    // enlarged, which gives a bright rim. The blend mode must be set back, or later drawing would
    // be added as well.
    f.Call(cfn_gpu_set_blendmode, {CValue(kBlendAdd)});
    Sprite(f, body, 0, p.bx, p.by - 1, p.xs, 1, p.angle, kWhite, 0.25);
    Sprite(f, body, 0, p.bx, p.by, p.xs * 1.05, 1.05, p.angle, kWhite, 0.25);
    Sprite(f, body, 0, p.bx, p.by, p.xs * 1.025, 1.025, p.angle, kWhite, 0.25);
    f.Call(cfn_gpu_set_blendmode, {CValue(kBlendNormal)});
  }
}
CAR_BIND(scr_draw_car)

QXL_SCRIPT(scr_draw_car_only_upgrades) {
  using namespace car_kit;
  using namespace car_draw;
  const int kind = int(Num(f.Arg(2)));
  // No body is drawn here, but the upgrades still need its origin. It comes from the colour
  // variant in argument 3, or from the upgrade in slot 7 if one is fitted.
  CValue origin = At(Car(f, cv_car_color, kind), int32_t(Num(f.Arg(3))));
  if (Fitted(f, 7)) origin = SlotSprite(f, 7);
  CValue wheel;
  // Plain wheels are not measured and the muscle car is not lowered, unlike in scr_draw_car.
  const Place p = Placement(f, origin, &wheel, false, false);
  if (Fitted(f, 4)) Body(f, p, SlotSprite(f, 4));
  if (Fitted(f, 0)) Body(f, p, SlotSprite(f, 0));
  Wheels(f, p, wheel, Num(f.Arg(6)));
  if (Fitted(f, 2)) Body(f, p, SlotSprite(f, 2));
  const CValue windows = Car(f, cv_car_windows, kind);
  if (Drawable(windows)) Body(f, p, windows, 0, 0.5);
  for (int i = 0; i < int(Num(Read(f, "obj_stats_controller", cv_upg_slots))); ++i) {
    // Slots 8 to 11 are drawn by this loop in rising order. Slot 7 is left out because it is the
    // body itself, and slot 5 because Wheels has drawn it.
    if (i == 0 || i == 2 || i == 4 || i == 5 || i == 7) continue;
    const CValue s = SlotSprite(f, i);
    if (Drawable(s)) Body(f, p, s);
  }
}
CAR_BIND(scr_draw_car_only_upgrades)
