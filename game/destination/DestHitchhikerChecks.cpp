// Which hitchhikers waiting at a destination the player can talk to: those
// with a quest of theirs all done (the kid's new look, the idiot only at the
// graveyard) and those with an available talk not yet done. Invariants:
// nothing changes outside mode "destination"; neither check ever clears a
// person's flags (the person's own code does, when talked to).
#include "game/destination/SceneKit.h"

namespace dest_hh_checks {

using namespace dest_scene;

constexpr int kSprKidAfterAuth = 2874;

bool AtDestination(const CScriptFrame& f) { return IsText(Field(f, RC(f), dsv_mode), "destination"); }

// The hitchhikers' persons, in the engine's instance order.
template <class Visit>
void EachHitchhiker(const CScriptFrame& f, Visit&& visit) {
  const int32_t n = Count(f, "obj_person");
  for (int32_t i = 0; i < n; ++i) {
    const CValue p = Find(f, "obj_person", i);
    if (Live(f, p) && IsText(f.Of(p, dsv_person_type).Get(), "hh")) visit(p);
  }
}

}  // namespace dest_hh_checks

QXL_SCRIPT(scr_dest_hhs_check_for_quest_completion) {
  using namespace dest_hh_checks;
  if (!AtDestination(f)) return;
  const CValue cal = Obj(f, "obj_calendar");
  if (!Exists(f, "obj_calendar")) return;
  const CValue kid = Call(f, dsc_scr_hh_get_id, {CValue("kid")});
  const CValue idiot = Call(f, dsc_scr_hh_get_id, {CValue("idiot")});
  EachHitchhiker(f, [&](const CValue& p) {
    const CValue h = f.Of(p, dsv_hh_id).Get();
    const int32_t n = Num(f.Of(cal, dsv_quests).Get(), 0).Int();
    for (int32_t u = 0; u < n; ++u) {
      if (f.Of(cal, dsv_quest_hh)[u].Get() != h) continue;
      const CValue q = f.Of(cal, dsv_quest_id)[u].Get();
      if (!Ask(f, dsc_scr_quest_all_objectives_done, {q})) continue;
      bool complete = true;
      if (h == kid && q == QuestId(f, "kid_auth")) {
        f.Of(p, dsv_idle_sprite) = CValue(kSprKidAfterAuth);
        f.Of(p, dsv_talk_sprite) = CValue(kSprKidAfterAuth);
        f.Of(p, dsv_current_sprite) = f.Of(p, dsv_idle_sprite).Get();
        f.Of(p, dsv_current_iis) = f.Of(p, dsv_idle_sprite_iis).Get();
      }
      if (h == idiot && q == QuestId(f, "idiot_mission")) {
        const CValue place = Global(dsv_MAP_DEST_ID).Get();
        const CValue kind = IsNumber(place) ? CValue(f.Of(Obj(f, "obj_map"), dsv_dest_id)[place.Int()]) : CValue(-1);
        if (kind != f.Call(qxl_Script_scr_dest_get_id, {"graveyard"})) {
          complete = false;
        } else if (!Exists(f, "obj_graveyard_music")) {
          Make(f, "obj_graveyard_music");
        }
      }
      if (complete) {
        f.Of(p, dsv_hh_quest_complete) = CValue(true);
        f.Of(p, dsv_quest_complete_id) = q;
        f.Of(p, dsv_interactable) = CValue(true);
      }
    }
  });
}

QXL_SCRIPT(scr_dest_hhs_check_for_talks) {
  using namespace dest_hh_checks;
  if (!AtDestination(f)) return;
  const CValue list = Obj(f, "obj_hh_list");
  if (list.Real() < 0) return;
  EachHitchhiker(f, [&](const CValue& p) {
    const CValue h = f.Of(p, dsv_hh_id).Get();
    if (!IsNumber(h) || h.Real() < 0) return;
    const int32_t talks = Num(f.Of(list, dsv_hh_talks)[h.Int()].Get(), 0).Int();
    for (int32_t j = 0; j < talks; ++j) {
      if (Flag(f.Of(list, dsv_hh_talk_available)[h.Int()][j].Get()) &&
          !Flag(f.Of(list, dsv_hh_talk_done)[h.Int()][j].Get())) {
        f.Of(p, dsv_interactable) = CValue(true);
        f.Of(p, dsv_hh_talk_id) = CValue(j);
        return;
      }
    }
  });
}

QXL_GLOBAL_SCRIPT(scr_dest_hhs_check_for_quest_completion) { DS_BIND(scr_dest_hhs_check_for_quest_completion); }
QXL_GLOBAL_SCRIPT(scr_dest_hhs_check_for_talks) { DS_BIND(scr_dest_hhs_check_for_talks); }
