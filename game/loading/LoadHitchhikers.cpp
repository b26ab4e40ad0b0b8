// Restores the hitchhikers: the seat slots and the perks of their levels,
// the look of the riders standing in the room, the table's per-run flags
// and talks, the banters heard, and the passengers drawn in the car.
// Invariant: seat, table and talk counts come from the running game, never
// from the file; a seat whose stored hitchhiker the table does not hold is
// empty (said on the console); nothing the file does not name is cleared.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

namespace load_hhs {
using namespace restore_kit;

// Every person standing for hitchhiker hh takes the idle sprite of level L.
void People(const CScriptFrame& f, int hh, int level) {
  if (!Exists(f, "obj_person")) return;
  const CValue person = Obj(f, "obj_person");
  const int n = Whole(f.Call(rsfn_instance_number, {person}));
  for (int j = 0; j < n; ++j) {
    const CValue p = f.Call(rsfn_instance_find, {person, CValue(j)});
    if (Whole(f.Of(p, rs_hh_id).Get(), -2) != hh) continue;
    const CValue sprite = Call(f, rscall_scr_hh_get_sprite, {CValue(hh), CValue("idle"), CValue(level - 1)});
    QXL_WITH(w, f, p) {
      w.Self(rs_idle_sprite) = sprite;
      w.Self(rs_talk_sprite) = sprite;
      w.Self(rs_idle_sprite_iis) = Frames(f, w.Self(rs_idle_sprite).Get());
      w.Self(rs_talk_sprite_iis) = Frames(f, w.Self(rs_talk_sprite).Get());
      w.Self(rs_current_sprite) = w.Self(rs_idle_sprite).Get();
      w.Self(rs_current_iis) = w.Self(rs_idle_sprite_iis).Get();
    }
  }
}

void Seats(const CScriptFrame& f) {
  const CValue social = Obj(f, "obj_social_ui");
  const int n = Whole(f.Of(social, rs_slots).Get());
  const bool table = Exists(f, "obj_hh_list");
  const int known = table ? Whole(FirstField(f, "obj_hh_list", rs_hhs)) : 0;
  f.Of(social, rs_hhs) = CValue(R(f, "hitchhikers", "hhs", 0));
  for (int i = 0; i < n; ++i) {
    double hh = R(f, "hitchhikers", Key("hh_", i), -1);
    if (hh != -1 && (hh < 0 || hh != std::floor(hh) || (table && hh >= known))) {
      Say(f, "seat " + std::to_string(i) + " emptied: no hitchhiker " + Str(f, CValue(hh)));
      hh = -1;
    }
    f.Of(social, rs_slot_hh)[i] = CValue(hh);
    f.Of(social, rs_slot_level)[i] = CValue(R(f, "hitchhikers", Key("hh_level_", i), 0));
    f.Of(social, rs_slot_exp)[i] = CValue(R(f, "hitchhikers", Key("hh_exp_", i), 0));
    f.Of(social, rs_slot_blocked)[i] = CValue(R(f, "hitchhikers", Key("hh_blocked_", i), 0));
    if (hh == -1) continue;
    const int level = int(save_kit::Count(Num(At(f.Of(social, rs_slot_level).Get(), i), 0)));
    // Two perks a level, as picking up and each level-up give in play.
    for (int k = 0; k < level; ++k) {
      for (int twice = 0; twice < 2; ++twice) {
        Call(f, rscall_scr_hh_add_perk, {CValue(hh), CValue(i), At(f.Of(social, rs_slot_perks).Get(), i)});
      }
    }
    People(f, int(hh), level);
  }
}

}  // namespace load_hhs

QXL_SCRIPT(scr_load_hhs) {
  using namespace restore_kit;
  if (!Exists(f, "obj_social_ui")) {
    Say(f, "no social screen: hitchhikers not restored");
    return;
  }
  load_hhs::Seats(f);
  QXL_WITH(w, f, Obj(f, "obj_hh_list")) {
    for (int j = 0; j < Num(w.Self(rs_hhs), 0); ++j) {
      w.Self(rs_hh_picked_up_this_run)[j] = CValue(R(f, "hitchhikers", Key("hh_picked_up_", j), 0));
      for (int k = 0; k < Num(At(w.Self(rs_hh_talks).Get(), j), 0); ++k) {
        w.Self(rs_hh_talk_done)[j][k] = CValue(R(f, "hh_list", Key("hh_talk_done_", j, k), 0));
        w.Self(rs_hh_talk_available)[j][k] = CValue(R(f, "hh_list", Key("hh_talk_available_", j, k), 0));
      }
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_banter_list")) {
    const int c = N(f, "hh_banter", "banters_seen", 0);
    for (int k = 0; k < c; ++k) {
      const CValue name = T(f, "hh_banter", Key("banter_seen_", k), "nada");
      const int id = Whole(Call(f, rscall_scr_banter_get_id, {name}), -1);
      if (id >= 0) w.Self(rs_banter_seen)[id] = CValue(true);
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) CallAs(w, rscall_scr_hhs_in_car_update);
}

RESTORE_BIND_SCRIPT(scr_load_hhs)
