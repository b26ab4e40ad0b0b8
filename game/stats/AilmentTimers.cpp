// The ailment timers: each clock tick adds its minutes to every held
// ailment that runs out and cures those whose time is up.
// Invariant: a slot whose maximum is 0 or less neither advances nor expires;
// the count is read again for every slot, as a cure changes it.
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

QXL_SCRIPT(scr_ailments_time_inc) {
  QXL_WITH(w, f, stats_kit::Obj(f, "obj_stats_controller")) {
    for (int i = 0; i < CValue(w.Self(var_ailments)).Int(); ++i) {
      if (!(w.Self(var_ailment_timer_max)[i].Get() > 0)) continue;
      w.Self(var_ailment_timer)[i] += CValue(w.Self(var_time_minute_inc));
      if (w.Self(var_ailment_timer)[i].Get() >= w.Self(var_ailment_timer_max)[i].Get()) {
        // The slot the cure moves down is looked at next tick, as the count runs on.
        const CValue name = f.Call(qxl_Script_scr_ailment_get_dev_name, {w.Self(var_ailment)[i].Get()});
        Game_CallByName(f, call_scr_ailment_cure, {name, CValue()});
      }
    }
  }
}

STATS_BIND_SCRIPT(scr_ailments_time_inc)
