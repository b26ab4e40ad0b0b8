// A junkyard's record: per car its sprite by name, frame, difficulty and
// availability; places, rust and salvage flags are the new junkyard's own.
// Invariant: the loop runs over the new junkyard's own cars; a sprite name
// that is no sprite takes the record's default sprite (said on the console).
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

namespace junkyard_record {
constexpr const char* kDefaultCar = "spr_ui_menu_junkyard_cars_kombi";
}

QXL_SCRIPT(scr_save_junkyard) {
  using namespace restore_kit;
  const CValue yard = f.Arg(0);
  const int n = Whole(f.Arg(1), 0);
  if (!Live(f, yard)) return;
  QXL_WITH(w, f, yard) {
    for (int i = 0; i < Num(w.Self(rs_cars), 0); ++i) {
      save_kit::Text(f, "dest", Key("junkyard_car_sprite_", n, i), SpriteName(f, At(w.Self(rs_car_sprite).Get(), i)));
      save_kit::Real(f, "dest", Key("junkyard_car_ii_", n, i), At(w.Self(rs_car_ii).Get(), i));
      save_kit::Real(f, "dest", Key("junkyard_car_difficulty_", n, i), At(w.Self(rs_car_difficulty).Get(), i));
      save_kit::Real(f, "dest", Key("junkyard_car_available_", n, i), At(w.Self(rs_car_available).Get(), i));
    }
  }
}

QXL_SCRIPT(scr_load_junkyard) {
  using namespace restore_kit;
  const int n = Whole(f.Arg(0), 0);
  const CValue yard = Call(f, rscall_scr_junkyard_create);
  QXL_WITH(w, f, Live(f, yard) ? yard : CValue(kNoone)) {
    for (int i = 0; i < Num(w.Self(rs_cars), 0); ++i) {
      const CValue name = T(f, "dest", Key("junkyard_car_sprite_", n, i), junkyard_record::kDefaultCar);
      CValue sprite = SpriteNamed(f, name);
      if (sprite.Real() < 0) {
        Say(f, "junkyard car " + std::to_string(i) + ": no sprite \"" + Str(f, name) + "\"");
        sprite = f.Call(rsfn_asset_get_index, {CValue(junkyard_record::kDefaultCar)});
      }
      w.Self(rs_car_sprite)[i] = sprite;
      w.Self(rs_car_ii)[i] = CValue(R(f, "dest", Key("junkyard_car_ii_", n, i), 0));
      w.Self(rs_car_difficulty)[i] = CValue(R(f, "dest", Key("junkyard_car_difficulty_", n, i), 0));
      w.Self(rs_car_available)[i] = CValue(R(f, "dest", Key("junkyard_car_available_", n, i), 1));
    }
  }
  f.Return(yard);
}

RESTORE_BIND_SCRIPT(scr_save_junkyard)
RESTORE_BIND_SCRIPT(scr_load_junkyard)
