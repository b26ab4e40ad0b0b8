// The pop-up queue: obj_event_queue keeps the entries that pop-up scripts
// handed over while another pop-up window was up, and shows them again one
// a frame, first in first out, each when no pop-up window (obj_popup_parent
// or a child) and no ending screen is on screen.
// Invariants: entries from `qc` to `queue_length` - 1 wait; the counters
// return to 0 together, only when the cursor has caught up; an entry is
// replayed through the same pop-up script that queued it.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"

namespace popup_queue {

using event_kit::Num;

// Replays one entry through its pop-up script; an unknown type shows nothing.
void Show(const CScriptFrame& f, const CValue& type, const CValue& id) {
  using event_kit::Is;
  if (Is(type, "skill_unlock")) {
    Game_CallByName(f, evc_scr_skill_gain, {id});
  } else if (Is(type, "ending")) {
    Game_CallByName(f, evc_scr_create_ending, {id});
  } else if (Is(type, "skill_tree")) {
    Game_CallByName(f, evc_scr_skill_tree_add, {Game_CallByName(f, evc_scr_skill_tree_get_dev_name, {id})});
  } else if (Is(type, "skill_point")) {
    Game_CallByName(f, evc_scr_gain_skill_point, {id});
  } else if (Is(type, "trait")) {
    Game_CallByName(f, evc_scr_trait_gain, {Game_CallByName(f, evc_scr_trait_get_dev_name, {id})});
  } else if (Is(type, "pskill_unlock")) {
    Game_CallByName(f, evc_scr_passive_skill_gain, {id});
  } else if (Is(type, "quest_complete")) {
    Game_CallByName(f, evc_scr_quest_complete, {id});
  } else if (Is(type, "quest_fail")) {
    Game_CallByName(f, evc_scr_quest_fail, {id});
  } else if (Is(type, "new_quest")) {
    // Only the quest was kept: the offer opens with its own defaults.
    Game_CallByName(f, evc_scr_create_quest_window, {id, CValue(), CValue(), CValue()});
  } else if (Is(type, "music")) {
    Game_CallByName(f, evc_scr_music_unlock, {id, CValue()});
  }
}

}  // namespace popup_queue

QXL_EVENT(obj_event_queue, Create, 0) {
  f.Self(evv_queue_length) = CValue(0);
  f.Self(evv_qc) = CValue(0);
  f.Self(evv_queue_type)[0] = CValue("skill_unlock");
  f.Self(evv_queue_id)[0] = CValue(0);
}

QXL_EVENT(obj_event_queue, Step, 0) {
  using popup_queue::Num;
  if (!(Num(f.Self(evv_queue_length)) > 0) || event_kit::Exists(f, "obj_ending")) return;
  const int32_t qc = int32_t(Num(f.Self(evv_qc)));
  const CValue type = f.Self(evv_queue_type)[qc];
  if (!event_kit::Exists(f, "obj_popup_parent")) {
    popup_queue::Show(f, type, CValue(f.Self(evv_queue_id)[qc]));
    f.Self(evv_qc) = CValue(qc + 1);
  }
  // Read again: the script just called may have queued more behind.
  if (Num(f.Self(evv_qc)) >= Num(f.Self(evv_queue_length))) {
    f.Self(evv_qc) = CValue(0);
    f.Self(evv_queue_length) = CValue(0);
  }
}

QXL_SCRIPT(scr_queue_add_entry) {
  const CValue queue = event_kit::Obj(f, "obj_event_queue");
  const int32_t at = int32_t(event_kit::Num(f.Of(queue, evv_queue_length)));
  f.Of(queue, evv_queue_type)[at] = f.Arg(0);
  f.Of(queue, evv_queue_id)[at] = f.Arg(1);
  f.Of(queue, evv_queue_length) = CValue(at + 1);
}

EVENT_BIND_SCRIPT(scr_queue_add_entry)
