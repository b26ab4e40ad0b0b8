// The lasting progress: carried counters, skill trees, endings reached with
// their riders, distance and memories, the unlocks, the music and the last
// car of each car kind.
// Invariant: the meta controller holds the counters and trees just written;
// the fifteen unlock keys and every car kind's twelve slots are always written.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

namespace save_meta {
using namespace save_kit;

CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }

// A name another part answers, or `fallback` while it answers none.
CValue NameOr(const CValue& v, const char* fallback) { return v.Text() != nullptr ? v : CValue(fallback); }

void Endings(const CWith& m, const CScriptFrame& f) {
  Real(f, "meta", "endings_done", m.Self(sv_endings_done));
  for (int i = 0; i < Num(m.Self(sv_endings_done), 0); ++i) {
    const CValue ending = At(m.Self(sv_ending_done), i);
    Text(f, "meta", Key("ending_done_", i),
         NameOr(Game_CallByName(f, svcall_scr_ending_get_devname, {ending}), "error"));
    const CValue hhs = At(m.Self(sv_ending_hhs), i);
    Real(f, "meta", Key("ending_hhs_", i), hhs);
    for (int j = 0; j < Num(hhs, 0); ++j)
      Text(f, "meta", Key("ending_hh_", i, j), At(At(m.Self(sv_hh_dev_name), i), j));
    Real(f, "meta", Key("ending_km_", i), At(m.Self(sv_ending_km), i));
    const CValue memories = At(m.Self(sv_ending_memories), i);
    Real(f, "meta", Key("ending_memories_", i), memories);
    for (int j = 0; j < Num(memories, 0); ++j) {
      Text(f, "meta", Key("ending_memory_", i, j), At(At(m.Self(sv_ending_memory), i), j));
    }
  }
  for (int u = 0; u < Num(m.Self(sv_unlocks), 0); ++u)
    Real(f, "meta", Key("unlock_got_", u), At(m.Self(sv_unlock_got), u));
}

}  // namespace save_meta

QXL_SCRIPT(scr_save_meta_stuff) {
  using namespace save_kit;
  using save_meta::At;
  const CValue meta = Obj(f, "obj_meta_save_controller");
  const bool hasMeta = Exists(f, "obj_meta_save_controller");
  if (Exists(f, "obj_stats_controller")) {
    const CValue stats = Obj(f, "obj_stats_controller");
    for (int i = 0; i < kCounters; ++i) {
      if (!Flag(At(f.Of(stats, sv_counter_meta), i))) continue;
      const CValue value = At(f.Of(stats, sv_counter), i);
      Real(f, "meta", Key("counter_", i), value);
      if (hasMeta) f.Of(meta, sv_meta_counter)[i] = value;
    }
  }
  QXL_WITH(w, f, Obj(f, "obj_journal")) {
    Real(f, "meta", "skill_trees", w.Self(sv_skill_trees));
    if (hasMeta) f.Of(meta, sv_skill_trees) = CValue(w.Self(sv_skill_trees));
    for (int i = 0; i < Num(w.Self(sv_skill_trees), 0); ++i) {
      const CValue id = At(w.Self(sv_skill_tree_id), i);
      Real(f, "meta", Key("skill_tree_id_", i), id);
      if (hasMeta) f.Of(meta, sv_skill_tree_id)[i] = id;
    }
  }
  QXL_WITH(m, f, meta) save_meta::Endings(m, f);
  f.Call(qxl_Script_scr_save_music);
  f.Call(qxl_Script_scr_save_last_car);
}

// The controller's arrays hold three car kinds; a larger car table is said
// once and its further kinds are left out rather than read past the arrays.
QXL_SCRIPT(scr_save_last_car) {
  using namespace save_kit;
  using save_meta::At;
  const CValue meta = Obj(f, "obj_meta_save_controller");
  if (!Exists(f, "obj_meta_save_controller")) return;
  for (int c = 0; c < Num(Read(f, "obj_car_list", sv_cars), 0); ++c) {
    if (c >= kCarKinds) {
      if (!Flag(G(f, sv_LAST_CAR_KINDS_SAID))) {
        Global(sv_LAST_CAR_KINDS_SAID) = CValue(true);
        f.Call(svfn_show_debug_message, {CValue("last car: the car table has more kinds than the meta save keeps")});
      }
      break;
    }
    Real(f, "meta", Key("last_car_exists_", c), At(f.Of(meta, sv_last_car_exists), c));
    const CValue names = At(f.Of(meta, sv_last_car_upg_name), c);
    for (int s = 0; s < kUpgradeSlots; ++s) {
      const CValue name = At(names, s);
      Text(f, "meta", Key("last_car_upg_", c, s), name.Text() != nullptr ? name : CValue("none"));
    }
  }
}

SAVE_BIND_SCRIPT(scr_save_meta_stuff)
SAVE_BIND_SCRIPT(scr_save_last_car)
