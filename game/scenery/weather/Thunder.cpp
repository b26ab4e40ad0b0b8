// One stroke of lightning (obj_thunder): a flickering bolt for 6 to 18
// steps, a flash fading over 60, a pause of 240 - 10 x the bolt's length,
// then a thunder sound and the object's end. The flash strength lives on
// the road controller (thunder_strength), which the sky and the scene read.
// Invariant: a phase that ends hands over within the same step, so the
// thunder sounds on step 298 - 9 x lightning_time.
#include "game/scenery/weather/AtmosKit.h"

QXL_EVENT(obj_thunder, Create, 0) {
  using namespace atmos;
  f.Self(at_mode) = CValue("lightning");
  f.Self(at_lightning_time) = CValue(6 + Irandom(f, 12));
  f.Self(at_lightning_t) = CValue(0);
  f.Self(at_tween_t) = CValue(0);
  f.Self(at_tween_time) = CValue(60);
  f.Self(at_linger_t) = CValue(0);
  f.Self(at_linger_time) = CValue(240) - CValue(f.Self(at_lightning_time)) * 10;
  f.Self(at_lightning_x)[0] = CValue(Irandom(f, 480));
  f.Self(at_lightning_y)[0] = CValue(4 + Irandom(f, 20));
  int32_t i = 1;
  for (; i < 16; ++i) {
    f.Self(at_lightning_x)[i] = CValue(f.Self(at_lightning_x)[i - 1]) - 16 + Irandom(f, 32);
    f.Self(at_lightning_y)[i] = CValue(f.Self(at_lightning_y)[i - 1]) + 8 + Irandom(f, 14);
  }
  f.Self(at_lightning_length) = CValue(i);
}

QXL_EVENT(obj_thunder, Step, 0) {
  using namespace atmos;
  const CValue road = Road(f);
  if (IsText(f.Self(at_mode).Get(), "lightning")) {
    ++f.Self(at_lightning_t);
    WriteAll(f, road, at_thunder_strength, f.Call(afn_choose, {CValue(0.8), CValue(1)}));
    if (CValue(f.Self(at_lightning_t)) >= CValue(f.Self(at_lightning_time))) f.Self(at_mode) = CValue("lightning_fade");
  }
  if (IsText(f.Self(at_mode).Get(), "lightning_fade")) {
    ++f.Self(at_tween_t);
    WriteAll(f, road, at_thunder_strength,
             f.Call(qxl_Script_scr_tween_out_exp, {f.Self(at_tween_t), CValue(1), CValue(-1), f.Self(at_tween_time)}));
    if (CValue(f.Self(at_tween_t)) >= CValue(f.Self(at_tween_time))) {
      WriteAll(f, road, at_thunder_strength, CValue(0));
      f.Self(at_mode) = CValue("linger");
    }
  }
  if (IsText(f.Self(at_mode).Get(), "linger")) {
    ++f.Self(at_linger_t);
    if (CValue(f.Self(at_linger_t)) >= CValue(f.Self(at_linger_time))) {
      const CValue sound = Game_CallByName(f, acall_scr_get_random_asset_from_tag, {CValue("sfx_thunder")});
      Game_CallByName(f, acall_scr_sfx_play, {sound, CValue(), CValue()});
      f.Call(afn_instance_destroy);
    }
  }
}
