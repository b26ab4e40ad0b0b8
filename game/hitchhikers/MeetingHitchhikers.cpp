// Choosing the hitchhiker met next, the per-run talk and pick-up flags of
// the table, unlocking talks by dialogue, and the preview card.
// Invariants: a candidate is never seated, never the dog, never one whose
// story has ended (its memory, or the hiker after the mountain), and never
// met twice in a run (the hippie girl aside); the choice is uniform over the
// candidates in table order, so a fixed random state repeats it.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"

namespace hh_meeting {

using namespace hh_kit;

bool Memory(const CScriptFrame& f, const char* memory) {
  return Game_CallByName(f, hkc_scr_memory_got, {memory}).Bool();
}

bool Seated(const CScriptFrame& f, int32_t hh) {
  const int32_t n = Slots(f);
  for (int32_t s = 0; s < n; ++s) {
    if (Rider(f, s) == hh) return true;
  }
  return false;
}

bool Excluded(const CScriptFrame& f, const CValue& list, int32_t i) {
  const std::string dev = DevName(f, i);
  bool out = Seated(f, i) || dev == "dog";
  out = out || (dev == "kid" && Memory(f, "help_kid")) || (dev == "convict" && Memory(f, "help_convict")) ||
        (dev == "bride" && Memory(f, "help_bride")) || (dev == "punk" && Memory(f, "help_punk"));
  if (dev == "hiker" && Exists(f, "obj_stats_controller")) {
    out = out || CValue(f.Of(Obj(f, "obj_stats_controller"), hkv_counter)[66]).Bool();
  }
  return out || (CValue(f.Of(list, hkv_hh_picked_up_this_run)[i]).Bool() && dev != "hippie_girl");
}

// Every talk of every record of every table instance.
template <typename Fn>
void EachTalk(const CScriptFrame& f, Fn fn) {
  if (!Exists(f, "obj_hh_list")) return;
  const CValue list = List(f);
  const int32_t n = Whole(f.Of(list, hkv_hhs));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t talks = Whole(f.Of(list, hkv_hh_talks)[i]);
    for (int32_t t = 0; t < talks; ++t) fn(list, i, t);
  }
}

}  // namespace hh_meeting

QXL_SCRIPT(scr_hh_get_new) {
  using namespace hh_meeting;
  std::vector<int32_t> candidates;
  if (Exists(f, "obj_hh_list")) {
    const CValue list = List(f);
    const int32_t n = Whole(f.Of(list, hkv_hhs));
    for (int32_t i = 0; i < n; ++i) {
      if (!Excluded(f, list, i)) candidates.push_back(i);
    }
  }
  const int32_t count = int32_t(candidates.size());
  Debug(f, "HHs possible: " + std::to_string(count));
  if (count == 0) {
    f.Return(CValue(-1));
    return;
  }
  const int32_t k = Whole(f.Call(fn_irandom, {CValue(count - 1)}));
  f.Return(CValue(candidates[size_t(k < 0 ? 0 : (k >= count ? count - 1 : k))]));
}

QXL_SCRIPT(scr_hh_list_reset_talks) {
  hh_meeting::EachTalk(f, [&f](const CValue& list, int32_t i, int32_t t) {
    f.Of(list, hkv_hh_talk_done)[i][t] = CValue(false);
    f.Of(list, hkv_hh_talk_available)[i][t] = CValue(false);
  });
}

QXL_SCRIPT(scr_hh_list_reset_pickedup_status) {
  using namespace hh_kit;
  if (!Exists(f, "obj_hh_list")) return;
  const CValue list = List(f);
  const int32_t n = Whole(f.Of(list, hkv_hhs));
  for (int32_t i = 0; i < n; ++i) f.Of(list, hkv_hh_picked_up_this_run)[i] = CValue(false);
}

QXL_SCRIPT(scr_hh_enable_talk) {
  const CValue dialogue = f.Arg(0);
  hh_meeting::EachTalk(f, [&f, &dialogue](const CValue& list, int32_t i, int32_t t) {
    if (CValue(f.Of(list, hkv_hh_talk_dialogue)[i][t]) == dialogue)
      f.Of(list, hkv_hh_talk_available)[i][t] = CValue(true);
  });
}

QXL_SCRIPT(scr_hh_preview) {
  const CValue card =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), hh_kit::Obj(f, "obj_hh_preview")});
  f.Of(card, hkv_hh_id) = f.Arg(0);
  f.Of(card, hkv_name) = f.Call(qxl_Script_scr_hh_get_name, {f.Arg(0)});
  f.Of(card, hkv_desc) = f.Call(qxl_Script_scr_hh_get_desc, {f.Arg(0)});
}

HK_BIND_SCRIPT(scr_hh_get_new)
HK_BIND_SCRIPT(scr_hh_list_reset_talks)
HK_BIND_SCRIPT(scr_hh_list_reset_pickedup_status)
HK_BIND_SCRIPT(scr_hh_enable_talk)
HK_BIND_SCRIPT(scr_hh_preview)
