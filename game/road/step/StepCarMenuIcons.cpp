// The open car menu's icons: each plays its hover animation forward while
// pointed at and back at double speed after, and dims while another option
// has the focus.
// Invariant: an icon's frame stays within 0 and its last frame (it holds,
// never loops); its dimming timer stays within 0 and cm_option_blend_time.
// Only the shown list's icons change.
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;
using namespace car_menu;

void CarMenuIcons(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const int m = Mode(f), hovered = int(R(f, rc_cm_option_hovered, -1));
  const double step = R(f, rc_cm_options_is), time = R(f, rc_cm_option_blend_time, 20);
  const bool radial = B(f, rc_cm_radial_active);
  for (int i = 0, n = Count(f); i < n; ++i) {
    double ii = Num(Slot(f, rc_cm_option_ii, m, i));
    const double iis = Num(Slot(f, rc_cm_option_iis, m, i));
    if (hovered == i) {
      ii += step;
      if (ii >= iis) ii = iis - 1;
    } else {
      ii -= step * 2;
      if (ii <= 0) ii = 0;
    }
    f.Self(rc_cm_option_ii)[m][i] = CValue(ii);
    // Brighten on focus; the stick's radial selection dims the others four times slower.
    bool brighten = hovered == i;
    double dim = 1;
    if (c.gamepad && radial) {
      brighten = brighten || hovered == -1;
      dim = 0.25;
    } else if (!c.gamepad) {
      brighten = brighten || hovered == -1;
    }
    double t = Num(Slot(f, rc_cm_option_blend_t, m, i));
    t = brighten ? std::max(0.0, t - 1) : std::min(time, t + dim);
    f.Self(rc_cm_option_blend_t)[m][i] = CValue(t);
    f.Self(rc_cm_option_blend)[m][i] =
        f.Call(rfn_merge_color, {CValue(kWhite), f.Self(rc_cm_option_blend_full), CValue(time > 0 ? t / time : 0)});
  }
}

}  // namespace road_step
