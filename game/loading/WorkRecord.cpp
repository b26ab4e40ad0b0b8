// A work place's record: its jobs by work-table index, in order, and how
// often the player worked there; the list's scroll values are recomputed.
// Invariants: the handle is never shorter than 32 nor taller than its
// largest height, whatever the number of jobs; a saved job that the work
// table, when there is one, no longer holds is left out (said on the console).
#include <algorithm>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

QXL_SCRIPT(scr_save_work) {
  using namespace restore_kit;
  const CValue place = f.Arg(0);
  const int n = Whole(f.Arg(1), 0);
  if (!Live(f, place)) return;
  QXL_WITH(w, f, place) {
    save_kit::Real(f, "dest", Key("work_jobs_", n), w.Self(rs_jobs));
    for (int i = 0; i < Num(w.Self(rs_jobs), 0); ++i) {
      save_kit::Real(f, "dest", Key("work_work_", n, i), At(w.Self(rs_work).Get(), i));
    }
    save_kit::Real(f, "dest", Key("work_times_worked_", n), w.Self(rs_times_worked_here));
  }
}

QXL_SCRIPT(scr_load_work) {
  using namespace restore_kit;
  const int n = Whole(f.Arg(0), 0);
  const CValue place = Make(f, "obj_work_ui");
  QXL_WITH(w, f, Live(f, place) ? place : CValue(kNoone)) {
    const int saved = N(f, "dest", Key("work_jobs_", n), 0);
    // Without a work table (a world that has none) every saved job is kept.
    const bool listed = Exists(f, "obj_work_list");
    const double table = Num(FirstField(f, "obj_work_list", rs_jobs), 0);
    int jobs = 0;
    for (int i = 0; i < saved; ++i) {
      const double job = R(f, "dest", Key("work_work_", n, i), 0);
      if (listed && (job != double(int(job)) || job < 0 || job >= table)) {
        Say(f, "work " + std::to_string(n) + " job " + std::to_string(i) + " left out: no job " + Str(f, CValue(job)));
        continue;
      }
      w.Self(rs_work)[jobs] = CValue(job);
      ++jobs;
    }
    w.Self(rs_jobs) = CValue(jobs);
    w.Self(rs_times_worked_here) = CValue(R(f, "dest", Key("work_times_worked_", n), 0));
    const double h = Height(f, w.Self(rs_listing_bg_sprite).Get());
    const double most = Num(w.Self(rs_scroller_h_max).Get(), 32);
    const double below = h * jobs - Num(w.Self(rs_display_h).Get(), 0);
    w.Self(rs_in_display_y_max) = CValue(below);
    const double handle = std::max(32.0, std::min(most - below, most));
    w.Self(rs_scroller_h) = CValue(handle);
    w.Self(rs_scroller_y_max_adj) = CValue(Num(w.Self(rs_scroller_y_max).Get(), 0) - handle);
  }
  f.Return(place);
}

RESTORE_BIND_SCRIPT(scr_save_work)
RESTORE_BIND_SCRIPT(scr_load_work)
