// The fog (obj_mist): a near band of 4 mist pieces scrolling at the road's
// speed and a far band of 8 at layer 6's, each drifting left on its own and
// wrapping around; the road controller draws both bands from these fields.
// Invariant: a piece that leaves the 480-pixel screen on one side is put
// next to its neighbour (the next lower index leaving left, the next higher
// leaving right, indices wrapping), once per step, so the band stays closed.
#include "game/scenery/weather/AtmosKit.h"

namespace mist {

struct Band {
  const CVariableBinding &sprite, &w, &h, &iis, &count, &frames, &xs, &speed;
};
const Band kNear{at_sprite_7,      at_sprite_7_w,    at_sprite_7_h,   at_sprite_7_iis,
                 at_sprites_max_7, at_fog_part_7_ii, at_fog_part_7_x, at_fog_7_speed};
const Band kFar{at_sprite_6,      at_sprite_6_w,    at_sprite_6_h,   at_sprite_6_iis,
                at_sprites_max_6, at_fog_part_6_ii, at_fog_part_6_x, at_fog_6_speed};

void Create(const CScriptFrame& f, const Band& b, const char* sprite, int pieces, double speed) {
  using namespace atmos;
  f.Self(b.sprite) = Asset(f, sprite);
  f.Self(b.w) = CValue(SpriteW(f, f.Self(b.sprite).Get()));
  f.Self(b.h) = CValue(SpriteH(f, f.Self(b.sprite).Get()));
  f.Self(b.iis) = CValue(SpriteN(f, f.Self(b.sprite).Get()));
  f.Self(b.count) = CValue(pieces);
  for (int32_t i = 0; i < pieces; ++i) {
    f.Self(b.frames)[i] = CValue(Irandom(f, f.Self(b.iis).Real() - 1));
    f.Self(b.xs)[i] = CValue(f.Self(b.w)) * i;
  }
  f.Self(b.speed) = CValue(speed);
}

void Move(const CScriptFrame& f, const Band& b, const CValue& scroll) {
  const int32_t n = f.Self(b.count).Int();
  for (int32_t i = 0; i < n; ++i) {
    f.Self(b.xs)[i] = CValue(f.Self(b.xs)[i]) - CValue(f.Self(b.speed));
    f.Self(b.xs)[i] = CValue(f.Self(b.xs)[i]) + scroll;
  }
  const CValue w = f.Self(b.w).Get();
  for (int32_t i = 0; i < n; ++i) {
    const CValue x = f.Self(b.xs)[i];
    if (x <= CValue(0) - w) {
      const int32_t j = i - 1 < 0 ? n - 1 : i - 1;
      f.Self(b.xs)[i] = CValue(f.Self(b.xs)[j]) + w;
      f.Self(b.frames)[i] = CValue(atmos::Irandom(f, f.Self(b.iis).Real() - 1));
    } else if (x >= CValue(480)) {
      const int32_t j = i + 1 > n - 1 ? 0 : i + 1;
      f.Self(b.xs)[i] = CValue(f.Self(b.xs)[j]) - w;
      f.Self(b.frames)[i] = CValue(atmos::Irandom(f, f.Self(b.iis).Real() - 1));
    }
  }
}

}  // namespace mist

QXL_EVENT(obj_mist, Create, 0) {
  mist::Create(f, mist::kNear, "spr_mist_near", 4, 0.15);
  mist::Create(f, mist::kFar, "spr_mist_far", 8, 0.1);
}

QXL_EVENT(obj_mist, Step, 0) {
  using namespace atmos;
  const CValue road = Road(f);
  if (!Exists(f, road)) return;
  const CValue speed = f.Of(road, at_road_part_speed).Get();
  mist::Move(f, mist::kNear, speed);
  mist::Move(f, mist::kFar, speed * CValue(f.Of(road, at_bg_layer_speed)[6]));
}
