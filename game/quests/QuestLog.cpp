// The player's quest log on obj_calendar: parallel arrays by log position
// 0..quests-1, objectives as [position][objective]. Every change keeps all
// arrays the same length in use (an entry is added to every array at once
// and removed from every array at once), a quest is in the log at most
// once, and a log id is never given twice in a run (next_log_id only grows).
#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"

namespace quest_log {

CValue Calendar(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_calendar"); }
CValue List(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_quest_list"); }

bool Exists(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_exists, {Game_ObjectIndex(f, object)}).Bool();
}

// Every array of an entry, shifted together on removal.
const CVariableBinding* const kEntryArrays[] = {
    &qv_quest_id,
    &qv_quest_log_id,
    &qv_quest_type,
    &qv_quest_desc,
    &qv_quest_end_month,
    &qv_quest_end_day,
    &qv_quest_color_id,
    &qv_quest_expanded,
    &qv_quest_desc_h,
    &qv_quest_objectives,
    &qv_quest_expanded_h,
    &qv_quest_hh,
    &qv_quest_dest,
    &qv_quest_dest_name,
    &qv_quest_objective_done,
    &qv_quest_objective_progress_id,
    &qv_quest_objective_progress,
    &qv_quest_objective_dest,
    &qv_quest_objective_dest_descriptor,
    &qv_quest_objective_pin_active,
};

// The log position of quest q, -1 when it is not in the log.
int32_t Position(const CScriptFrame& f, const CValue& q) {
  return f.Call(qxl_Script_scr_calendar_get_quest_number, {q}).Int();
}

// The deadline `days` after today on the run's calendar; none (-1) for no days.
void Deadline(const CScriptFrame& f, double days, int32_t* month, int32_t* day) {
  *month = -1;
  *day = -1;
  if (days <= 0) return;
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  int32_t m = f.Of(stats, qv_month).Int();
  int32_t d = f.Of(stats, qv_day).Int() + int32_t(days);
  const CValue lengths = f.Of(stats, qv_month_days);
  // Past December the date stays in December: no month beyond the run exists.
  while (m >= 0 && m < 11 && m < lengths.Length() && d > lengths[m].Int()) {
    d -= lengths[m].Int();
    ++m;
  }
  *month = m;
  *day = d;
}

}  // namespace quest_log

QXL_SCRIPT(scr_quest_got) { f.Return(CValue(quest_log::Position(f, f.Arg(0)) != -1)); }

QXL_SCRIPT(scr_quest_get_color) {
  const CValue cal = quest_log::Calendar(f);
  const int32_t t = quest_log::Position(f, f.Arg(0));
  const int32_t id = t == -1 ? 0 : f.Of(cal, qv_quest_color_id)[t].Int();
  f.Return(f.Of(cal, qv_quest_color)[id]);
}

QXL_SCRIPT(scr_quest_objective_set_dest) {
  const CValue list = quest_log::List(f);
  const int32_t q = f.Arg(0).Int(), j = f.Arg(1).Int();
  const CValue descriptor = f.Of(list, qv_quest_objective_dest)[q][j];
  const std::string text = descriptor.Text() != nullptr ? descriptor.Text() : "";
  CValue result(-1);
  if (text.empty() || text == "none" || !quest_log::Exists(f, "obj_map")) {
    f.Return(result);
    return;
  }
  const CValue map = Game_ObjectIndex(f, "obj_map");
  const int32_t count = f.Of(map, qv_destinations).Int();
  auto usable = [&](int32_t k) { return f.Of(map, qv_dest_exists)[k].Bool() && !f.Of(map, qv_dest_hidden)[k].Bool(); };
  if (text == "any_city") {
    CValue cities = f.Call(fn_array_create, {CValue(0)});
    int32_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
      if (usable(k) && CValue(f.Of(map, qv_dest_type)[k]) == CValue("city") &&
          !f.Of(map, qv_dest_is_sidestop)[k].Bool()) {
        cities[n++] = CValue(k);
      }
    }
    if (n > 0) result = cities;
  } else {
    // A descriptor naming a place on the map: the last place of that name.
    for (int32_t k = 0; k < count; ++k) {
      if (usable(k) && CValue(f.Of(map, qv_dest_name)[k]) == descriptor) result = CValue(k);
    }
  }
  f.Return(result);
}

namespace quest_log {

// Entry t's description height and expanded height, measured in the font
// the log draws descriptions with (7), whatever font the caller left
// current, which stays current after.
void MeasureDesc(const CScriptFrame& f, const CValue& cal, int32_t t) {
  const CValue wrap = CValue(f.Of(cal, qv_quest_list_segment_w)) - 8;
  const CValue font = f.Call(qf_draw_get_font);
  f.Call(qf_draw_set_font, {CValue(7)});
  const CValue descH = f.Call(qf_string_height_ext, {f.Of(cal, qv_quest_desc)[t], CValue(8), wrap}) + 8;
  f.Call(qf_draw_set_font, {font});
  f.Of(cal, qv_quest_desc_h)[t] = descH;
  f.Of(cal, qv_quest_expanded_h)[t] =
      CValue(f.Of(cal, qv_quest_objectives)[t]) * CValue(f.Of(cal, qv_quest_expand_objective_h)) + descH +
      CValue(f.Of(cal, qv_quest_expand_extra_h));
}

}  // namespace quest_log

QXL_SCRIPT(scr_quest_set_dest) {
  const CValue cal = quest_log::Calendar(f);
  const int32_t i = f.Arg(0).Int();
  const int32_t n = f.Of(cal, qv_quest_objectives)[i].Int();
  CValue dest(-1);
  if (n > 0) dest = f.Of(cal, qv_quest_objective_dest)[i][n - 1];
  if (dest.Kind() == VALUE_ARRAY || dest == -1) {
    f.Of(cal, qv_quest_dest)[i] = CValue(-1);
    f.Of(cal, qv_quest_dest_name)[i] = CValue("N/A");
    return;
  }
  f.Of(cal, qv_quest_dest)[i] = dest;
  f.Of(cal, qv_quest_dest_name)[i] = f.Of(Game_ObjectIndex(f, "obj_map"), qv_dest_name)[dest.Int()];
}

QXL_SCRIPT(scr_quest_add) {
  const CValue name = f.Arg(0);
  const CValue q = f.Call(qxl_Script_scr_quest_get_id, {name});
  if (q == -1) {
    // A save-area table may lack a quest the game offers: said, never raised.
    const std::string line = std::string("scr_quest_add: no quest named ") + (name.Text() ? name.Text() : "?");
    f.Call(fn_show_debug_message, {CValue(line.c_str())});
    return;
  }
  if (f.Call(qxl_Script_scr_quest_got, {q}).Bool()) return;
  const CValue cal = quest_log::Calendar(f);
  const CValue list = quest_log::List(f);
  const CValue given = f.Arg(1).IsUndefined() ? CValue(-1) : f.Arg(1);
  const CValue hh = f.Arg(2).IsUndefined() ? CValue(-1) : f.Arg(2);
  const int32_t t = f.Of(cal, qv_quests).Int();
  const int32_t qi = q.Int();

  const CValue logId = f.Of(cal, qv_next_log_id);
  f.Of(cal, qv_next_log_id) = logId + 1;
  f.Of(cal, qv_quest_id)[t] = q;
  f.Of(cal, qv_quest_log_id)[t] = logId;
  f.Of(cal, qv_quest_color_id)[t] = logId % (CValue(f.Of(cal, qv_quest_colors)) - 1);
  f.Of(cal, qv_quest_type)[t] = f.Of(list, qv_quest_type)[qi];
  const CValue desc = f.Of(list, qv_quest_desc)[qi];
  f.Of(cal, qv_quest_desc)[t] = desc;
  int32_t month = -1, day = -1;
  quest_log::Deadline(f, f.Of(list, qv_quest_days)[qi].Real(), &month, &day);
  f.Of(cal, qv_quest_end_month)[t] = CValue(month);
  f.Of(cal, qv_quest_end_day)[t] = CValue(day);
  f.Of(cal, qv_quest_expanded)[t] = CValue(false);
  f.Of(cal, qv_quest_hh)[t] = hh;
  const int32_t n = f.Of(list, qv_quest_objectives)[qi].Int();
  f.Of(cal, qv_quest_objectives)[t] = CValue(n);
  quest_log::MeasureDesc(f, cal, t);
  f.Of(cal, qv_quest_dest)[t] = CValue(-1);
  f.Of(cal, qv_quest_dest_name)[t] = CValue("N/A");
  // An entry with no objectives still holds (empty) objective arrays.
  f.Of(cal, qv_quest_objective_done)[t] = f.Call(fn_array_create, {CValue(0)});
  f.Of(cal, qv_quest_objective_progress_id)[t] = f.Call(fn_array_create, {CValue(0)});
  f.Of(cal, qv_quest_objective_progress)[t] = f.Call(fn_array_create, {CValue(0)});
  f.Of(cal, qv_quest_objective_dest)[t] = f.Call(fn_array_create, {CValue(0)});
  f.Of(cal, qv_quest_objective_dest_descriptor)[t] = f.Call(fn_array_create, {CValue(0)});
  f.Of(cal, qv_quest_objective_pin_active)[t] = f.Call(fn_array_create, {CValue(0)});
  for (int32_t u = 0; u < n; ++u) {
    f.Of(cal, qv_quest_objective_done)[t][u] = CValue(false);
    // Empty first, then the table's counter: without it no counted objective could finish.
    f.Of(cal, qv_quest_objective_progress_id)[t][u] = CValue("");
    f.Of(cal, qv_quest_objective_progress_id)[t][u] = f.Of(list, qv_quest_objective_inc_id)[qi][u];
    f.Of(cal, qv_quest_objective_progress)[t][u] = CValue(0);
    const CValue descriptor = f.Of(list, qv_quest_objective_dest)[qi][u];
    f.Of(cal, qv_quest_objective_dest_descriptor)[t][u] = descriptor;
    CValue dest(-1);
    if (given == -1) {
      dest = f.Call(qxl_Script_scr_quest_objective_set_dest, {q, CValue(u)});
    } else if (descriptor.Text() != nullptr && std::string(descriptor.Text()) != "" &&
               std::string(descriptor.Text()) != "none") {
      dest = given;
    }
    f.Of(cal, qv_quest_objective_dest)[t][u] = dest;
    const bool pinned = dest.Kind() == VALUE_ARRAY || dest != -1;
    f.Of(cal, qv_quest_objective_pin_active)[t][u] = CValue(pinned);
    if (pinned) Game_CallByName(f, qv_scr_map_add_pins_from_quest_obj, {dest, CValue(t)});
  }
  f.Of(cal, qv_quests) = CValue(t + 1);
  f.Call(qxl_Script_scr_quest_set_dest, {CValue(t), q});
  // The place's name takes the first "§dest", as a loaded log has it; the
  // player never reads the marker itself.
  const CValue named = f.Call(qf_string_replace, {desc,
                                                  CValue("\xC2\xA7"
                                                         "dest"),
                                                  f.Call(qf_string, {f.Of(cal, qv_quest_dest_name)[t]})});
  if (named != desc) {
    f.Of(cal, qv_quest_desc)[t] = named;
    quest_log::MeasureDesc(f, cal, t);
  }
  f.Call(qxl_Script_scr_calendar_set_active_quests);
}

QXL_SCRIPT(scr_quest_remove) {
  const CValue cal = quest_log::Calendar(f);
  const int32_t t = f.Arg(0).Int();
  const int32_t count = f.Of(cal, qv_quests).Int();
  if (t < 0 || t >= count) return;
  for (const CVariableBinding* field : quest_log::kEntryArrays) {
    const CValue array = f.Of(cal, *field);
    if (array.Length() > t) f.Call(fn_array_delete, {array, CValue(t), CValue(1)});
  }
  f.Of(cal, qv_quests) = CValue(count - 1);
}

QXL_SCRIPT(scr_quest_all_objectives_done) {
  const CValue cal = quest_log::Calendar(f);
  const int32_t t = quest_log::Position(f, f.Arg(0));
  if (t == -1) {
    f.Return(CValue(false));
    return;
  }
  const int32_t n = f.Of(cal, qv_quest_objectives)[t].Int();
  for (int32_t u = 0; u < n; ++u) {
    if (!f.Of(cal, qv_quest_objective_done)[t][u].Bool()) {
      f.Return(CValue(false));
      return;
    }
  }
  f.Return(CValue(true));
}

QXL_SCRIPT(scr_quest_objective_complete) {
  const CValue cal = quest_log::Calendar(f);
  const CValue q = f.Arg(0);
  const int32_t t = quest_log::Position(f, q);
  const int32_t u = f.Arg(1).Int();
  if (t == -1 || u < 0 || u >= f.Of(cal, qv_quest_objectives)[t].Int()) return;
  if (f.Of(cal, qv_quest_objective_done)[t][u].Bool()) return;
  f.Of(cal, qv_quest_objective_done)[t][u] = CValue(true);
  const CValue dest = f.Of(cal, qv_quest_objective_dest)[t][u];
  if (f.Of(cal, qv_quest_objective_pin_active)[t][u].Bool()) {
    Game_CallByName(f, qv_scr_map_remove_pins_from_quest_obj, {dest, CValue(t)});
    f.Of(cal, qv_quest_objective_pin_active)[t][u] = CValue(false);
  }
  Game_CallByName(f, qv_scr_create_quest_notification, {q, CValue(u)});
  Game_CallByName(f, qv_scr_hh_check_quest_completion);
  // A quest without a person to turn it in to completes itself.
  const bool self = f.Of(quest_log::List(f), qv_quest_skip_turn_in)[q.Int()].Bool();
  if (self && f.Call(qxl_Script_scr_quest_all_objectives_done, {q}).Bool()) {
    f.Call(qxl_Script_scr_quest_complete, {q});
  }
}

QXL_SCRIPT(scr_quest_objective_uncomplete) {
  const CValue cal = quest_log::Calendar(f);
  const int32_t t = quest_log::Position(f, f.Arg(0));
  const int32_t u = f.Arg(1).Int();
  if (t == -1 || u < 0 || u >= f.Of(cal, qv_quest_objectives)[t].Int()) return;
  f.Of(cal, qv_quest_objective_done)[t][u] = CValue(false);
}

QXL_SCRIPT(scr_quest_objective_progress) {
  const CValue cal = quest_log::Calendar(f);
  const CValue id = f.Arg(0);
  const CValue amount = f.Arg(1).IsUndefined() ? CValue(1) : f.Arg(1);
  const CValue list = quest_log::List(f);
  // Completing can end a quest and shift the log: collect first, complete after.
  std::vector<std::pair<CValue, int32_t>> reached;
  const int32_t count = f.Of(cal, qv_quests).Int();
  for (int32_t t = 0; t < count; ++t) {
    const int32_t n = f.Of(cal, qv_quest_objectives)[t].Int();
    const CValue q = f.Of(cal, qv_quest_id)[t];
    for (int32_t u = 0; u < n; ++u) {
      if (CValue(f.Of(cal, qv_quest_objective_progress_id)[t][u]) != id) continue;
      if (f.Of(cal, qv_quest_objective_done)[t][u].Bool()) continue;
      const CValue now = CValue(f.Of(cal, qv_quest_objective_progress)[t][u]) + amount;
      f.Of(cal, qv_quest_objective_progress)[t][u] = now;
      if (now >= CValue(f.Of(list, qv_quest_objective_inc_goal)[q.Int()][u])) reached.emplace_back(q, u);
    }
  }
  for (const auto& [q, u] : reached) f.Call(qxl_Script_scr_quest_objective_complete, {q, CValue(u)});
}

namespace quest_log {

// Ends quest q: the pop-up (queued while another is up), the entry leaves
// the log, then the consequences that other parts of the game own.
void End(const CScriptFrame& f, const CValue& q, bool completed) {
  if (Exists(f, "obj_popup_parent")) {
    Game_CallByName(f, qv_scr_queue_add_entry, {CValue(completed ? "quest_complete" : "quest_fail"), q});
    return;
  }
  const int32_t t = Position(f, q);
  if (t == -1) return;
  const CValue cal = Calendar(f);
  const CValue title = f.Call(qxl_Script_scr_quest_get_title, {q});
  const CValue popup =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(-12), Game_ObjectIndex(f, "obj_popup_window")});
  f.Of(popup, qv_title) = CValue(completed ? "Quest Complete!" : "Quest Failed");
  f.Of(popup, qv_text) = title;
  const CValue hh = f.Of(cal, qv_quest_hh)[t];
  const CValue dest = f.Of(cal, qv_quest_dest)[t];
  f.Call(qxl_Script_scr_quest_remove, {CValue(t)});
  f.Call(qxl_Script_scr_calendar_set_active_quests);
  const CValue name = f.Call(qxl_Script_scr_quest_get_dev_name, {q});
  if (completed) {
    Game_CallByName(f, qv_scr_give_reward, {f.Call(qxl_Script_scr_quest_get_reward, {q})});
    if (CValue(f.Call(qxl_Script_scr_quest_get_type, {q})) == CValue("main")) {
      Game_CallByName(f, qv_scr_create_ending, {Game_CallByName(f, qv_scr_ending_get_id, {name})});
    }
    // Hitchhiker quests end with the rider leaving and a memory of the help.
    struct Memory {
      const char* quest;
      const char* memory;
    };
    static const Memory kMemories[] = {{"suit_get_to_family", "help_suit"}, {"kid_auth", "help_kid"},
                                       {"convict_escape", "help_convict"},  {"hiker_go_mountain", "help_hiker"},
                                       {"bride_go_home", "help_bride"},     {"stranger_debt", "help_stranger"}};
    for (const Memory& m : kMemories) {
      if (name != CValue(m.quest)) continue;
      if (hh != -1) Game_CallByName(f, qv_scr_hh_kick, {hh});
      Game_CallByName(f, qv_scr_memory_add, {CValue(m.memory)});
    }
  } else if (dest != -1 && Exists(f, "obj_map")) {
    // The map takes a place away by hiding it; its record stays.
    f.Of(Game_ObjectIndex(f, "obj_map"), qv_dest_hidden)[dest.Int()] = CValue(true);
  }
  Game_CallByName(f, qv_scr_save_game);
}

}  // namespace quest_log

QXL_SCRIPT(scr_quest_complete) { quest_log::End(f, f.Arg(0), true); }
QXL_SCRIPT(scr_quest_fail) { quest_log::End(f, f.Arg(0), false); }

QUEST_BIND_SCRIPT(scr_quest_got)
QUEST_BIND_SCRIPT(scr_quest_get_color)
QUEST_BIND_SCRIPT(scr_quest_add)
QUEST_BIND_SCRIPT(scr_quest_remove)
QUEST_BIND_SCRIPT(scr_quest_set_dest)
QUEST_BIND_SCRIPT(scr_quest_objective_set_dest)
QUEST_BIND_SCRIPT(scr_quest_all_objectives_done)
QUEST_BIND_SCRIPT(scr_quest_objective_complete)
QUEST_BIND_SCRIPT(scr_quest_objective_uncomplete)
QUEST_BIND_SCRIPT(scr_quest_objective_progress)
QUEST_BIND_SCRIPT(scr_quest_complete)
QUEST_BIND_SCRIPT(scr_quest_fail)
