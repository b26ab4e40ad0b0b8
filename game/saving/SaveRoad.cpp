// The road being driven, with its signs and speed signs, for a caller that
// wants them kept; the run save itself does not hold them.
// Invariant: of section "world" only "road_id" and "road_t" are written.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

namespace save_road {
using namespace save_kit;

CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }

}  // namespace save_road

QXL_SCRIPT(scr_save_road) {
  using namespace save_kit;
  using save_road::At;
  Real(f, "world", "road_id", f.Self(sv_road_id));
  Real(f, "world", "road_t", f.Self(sv_road_t));
  Real(f, "road", "road_signs", f.Self(sv_road_signs));
  for (int i = 0; i < Num(f.Self(sv_road_signs), 0); ++i) {
    Real(f, "road", Key("road_sign_done_", i), At(f.Self(sv_road_sign_done), i));
    Text(f, "road", Key("road_sign_", i), At(f.Self(sv_road_sign), i));
    Real(f, "road", Key("road_sign_x_", i), At(f.Self(sv_road_sign_x), i));
    Real(f, "road", Key("road_sign_id_", i), At(f.Self(sv_road_sign_id), i));
  }
  Real(f, "road", "speed_signs", f.Self(sv_speed_signs));
  for (int i = 0; i < Num(f.Self(sv_speed_signs), 0); ++i) {
    Real(f, "road", Key("speed_sign_value_", i), At(f.Self(sv_speed_sign_value), i));
  }
}

SAVE_BIND_SCRIPT(scr_save_road)
