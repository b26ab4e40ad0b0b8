// The hitchhikers of a run: the seat slots with level, experience and
// blocked flag, the table's per-run flags and talks, and the banters heard.
// Invariant: seats, table entries and talks write no counts (the loader
// takes them from the running game); the seen banters are dense and named.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"

QXL_SCRIPT(scr_save_hhs) {
  using namespace restore_kit;
  using save_kit::Real;
  using save_kit::Text;
  if (Exists(f, "obj_social_ui")) {
    const CValue social = Obj(f, "obj_social_ui");
    const int n = Whole(f.Of(social, rs_slots).Get());
    Real(f, "hitchhikers", "hhs", f.Of(social, rs_hhs));
    for (int i = 0; i < n; ++i) {
      Real(f, "hitchhikers", Key("hh_", i), At(f.Of(social, rs_slot_hh).Get(), i));
      Real(f, "hitchhikers", Key("hh_level_", i), At(f.Of(social, rs_slot_level).Get(), i));
      Real(f, "hitchhikers", Key("hh_exp_", i), At(f.Of(social, rs_slot_exp).Get(), i));
      Real(f, "hitchhikers", Key("hh_blocked_", i), At(f.Of(social, rs_slot_blocked).Get(), i));
    }
  } else {
    Say(f, "no social screen: no seats saved");
  }
  QXL_WITH(w, f, Obj(f, "obj_hh_list")) {
    for (int j = 0; j < Num(w.Self(rs_hhs), 0); ++j) {
      Real(f, "hitchhikers", Key("hh_picked_up_", j), At(w.Self(rs_hh_picked_up_this_run).Get(), j));
      for (int k = 0; k < Num(At(w.Self(rs_hh_talks).Get(), j), 0); ++k) {
        Real(f, "hh_list", Key("hh_talk_done_", j, k), At(w.Self(rs_hh_talk_done).Get(), j, k));
        Real(f, "hh_list", Key("hh_talk_available_", j, k), At(w.Self(rs_hh_talk_available).Get(), j, k));
      }
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_banter_list")) {
    int c = 0;
    for (int k = 0; k < Num(w.Self(rs_banters), 0); ++k) {
      if (!Flag(At(w.Self(rs_banter_seen).Get(), k))) continue;
      Text(f, "hh_banter", Key("banter_seen_", c), At(w.Self(rs_banter).Get(), k));
      ++c;
    }
    Real(f, "hh_banter", "banters_seen", CValue(c));
  }
}

RESTORE_BIND_SCRIPT(scr_save_hhs)
