// An ending reached goes into the lasting progress with a picture of the run
// that reached it: the riders then in the car, the distance and the memories.
// Invariant: each ending stands once in the list; a repeated one is replaced
// in place and the count grows only for a new one.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

namespace ending_record {
using namespace save_kit;

CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }

}  // namespace ending_record

QXL_SCRIPT(scr_write_ending_to_meta_save_controller) {
  using namespace save_kit;
  using ending_record::At;
  const CValue ending = f.Arg(0);
  const CValue stats = Obj(f, "obj_stats_controller");
  const bool hasStats = Exists(f, "obj_stats_controller");
  const CValue seats = Obj(f, "obj_social_ui");
  const bool hasSeats = Exists(f, "obj_social_ui");
  QXL_WITH(m, f, Obj(f, "obj_meta_save_controller")) {
    m.Self(sv_save_exists) = CValue(false);
    int p = 0;
    const int done = int(Num(m.Self(sv_endings_done), 0));
    if (Flag(Game_CallByName(f, svcall_scr_ending_got, {ending}))) {
      for (int i = 0; i < done; ++i) {
        if (Same(At(m.Self(sv_ending_done), i), ending)) p = i;
      }
    } else {
      p = done;
      m.Self(sv_ending_done)[p] = ending;
    }
    m.Self(sv_ending_hhs)[p] = CValue(0);
    const int slots = hasSeats ? int(Num(f.Of(seats, sv_slots), 0)) : 0;
    for (int k = 0; k < slots; ++k) {
      const CValue hh = At(f.Of(seats, sv_slot_hh), k);
      if (!IsNumber(hh) || hh == -1.0) continue;
      const int at = int(Num(m.Self(sv_ending_hhs)[p].Get(), 0));
      m.Self(sv_hh_dev_name)[p][at] = Game_CallByName(f, svcall_scr_hh_get_dev_name, {hh});
      m.Self(sv_ending_hhs)[p] = CValue(at + 1);
    }
    m.Self(sv_ending_km)[p] = hasStats ? At(f.Of(stats, sv_counter), 48) : CValue(0);
    const int memories = hasStats ? int(Num(f.Of(stats, sv_memories), 0)) : 0;
    m.Self(sv_ending_memories)[p] = CValue(memories);
    for (int k = 0; k < memories; ++k) m.Self(sv_ending_memory)[p][k] = At(f.Of(stats, sv_memory), k);
    if (p == done) m.Self(sv_endings_done) = CValue(done + 1);
  }
}

SAVE_BIND_SCRIPT(scr_write_ending_to_meta_save_controller)
