// The road parts ring: equal tiles laid edge to edge over a fixed span
// around the car. Only the leading tile moves by the speed; every other
// tile is laid from its neighbour, so the row never opens a gap. A tile
// that wraps while driving forward gets a fresh picture for the road type.
// Invariant: after the sub-step tile k+1 lies exactly one width right of
// tile k around the ring from the leftmost tile.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

const CVariableBinding* PictureList(const CScriptFrame& f, bool* rough) {
  *rough = false;
  if (Is(f, rc_road_type, "city")) return &rc_rp_sprite_list_city;
  if (Is(f, rc_road_type, "rough")) {
    *rough = true;
    return &rc_rp_sprite_list_rough;
  }
  if (Is(f, rc_road_type, "motorway")) return &rc_rp_sprite_list_motorway;
  if (Is(f, rc_road_type, "country")) return &rc_rp_sprite_list_country;
  return nullptr;
}

void Repaint(const CScriptFrame& f, int tile) {
  bool rough = false;
  const CVariableBinding* list = PictureList(f, &rough);
  // An unknown road type leaves the tile's picture as it was.
  if (list != nullptr) {
    const CValue sprites = f.Self(*list).Get();
    if (sprites.Obj() != nullptr) {
      const CValue get = Var(sprites, rc_get).Get();
      if (get.Obj() != nullptr) f.Self(rc_rp_sprite)[tile] = f.CallMethod(get);
    }
    if (rough) f.Self(rc_road_part_y_extra)[tile] = CValue(-1);
  }
  if (f.Call(qxl_Script_scr_percent_chance, {f.Self(rc_rp_extra_sprite_chance)}).Bool()) {
    f.Self(rc_rp_extra_sprite)[tile] = f.Self(rc_road_extra_sprite).Get();
  }
}

}  // namespace

void RoadParts(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const int parts = int(R(f, rc_road_parts));
  if (parts <= 0 || f.Self(rc_road_part_x).Length() < parts) return;
  const double range = R(f, rc_road_part_range), w = R(f, rc_road_part_w);
  const double rpMin = 120 - range * 0.5, rpMax = 120 + range * 0.5;
  const double speed = R(f, rc_road_part_speed);
  if (speed == 0) return;
  int left = int(R(f, rc_road_part_left)), right = int(R(f, rc_road_part_right));
  if (left < 0 || left >= parts || right < 0 || right >= parts) return;
  auto x = [&](int k) { return AtNum(f, rc_road_part_x, k); };
  auto setX = [&](int k, double v) { f.Self(rc_road_part_x)[k] = CValue(v); };
  if (speed < 0) {
    setX(left, x(left) + speed);
    f.Self(rc_road_part_y_extra)[left] = CValue(0);
    if (x(left) <= rpMin) {
      Repaint(f, left);
      right = left;
      left = (left + 1) % parts;
      setX(left, x(left) + speed);
    }
    for (int n = 1, k = (left + 1) % parts; n < parts; ++n, k = (k + 1) % parts) {
      setX(k, x((k + parts - 1) % parts) + w);
    }
  } else {
    setX(right, x(right) + speed);
    if (x(right) >= rpMax) {
      left = right;
      right = (right + parts - 1) % parts;
      setX(right, x(right) + speed);
    }
    for (int n = 1, k = (right + parts - 1) % parts; n < parts; ++n, k = (k + parts - 1) % parts) {
      setX(k, x((k + 1) % parts) - w);
    }
  }
  RC_SET(road_part_left, left);
  RC_SET(road_part_right, right);
}

}  // namespace road_step
