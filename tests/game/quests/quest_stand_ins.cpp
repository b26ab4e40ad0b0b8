// The stand-ins of quest_stand_ins.h.
#include "tests/game/quests/quest_stand_ins.h"

#include "tests/game/quests/draw_recorder.h"

#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/stats/StatsNames.h"
#include "tests/support/silenced_object.h"

namespace {

// The map's destination pictures (its Draw End draws them while it shows).
inline CVariableBinding qsi_dest_sprite{"dest_sprite"};

// Short local name for QuestStandIns_Text, which in turn calls this for array elements, so nested
// arrays unfold one level per call.
std::string Str(const CScriptFrame& f, const CValue& v) { return QuestStandIns_Text(f, v); }
CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
void Log(const std::string& item) { QuestStandIns_Log(item); }
// A verb answer: held, pressed or repeating verbs are listed in qp_verbs as "kind:verb".
bool VerbIs(const CScriptFrame& f, const char* kind) {
  const CValue verbs = Global(var_qp_verbs);
  // The added spaces at both ends make the search match whole items: with "held:left repeat:down"
  // the kind "held" finds " held:left " but not the start of a longer verb such as
  // "held:leftmost". Globals or arguments without text count as empty.
  const std::string all = " " + std::string(verbs.Text() ? verbs.Text() : "") + " ";
  const CValue verb = f.Arg(0);
  return all.find(" " + std::string(kind) + ":" + (verb.Text() ? verb.Text() : "") + " ") != std::string::npos;
}

}  // namespace

// Goes through arrays recursively, so [1,[2,3]] comes out as "[1,[2,3]]" and an empty array as
// "[]". Other kinds are turned into text by the engine's own string function, so numbers read here
// as the game would print them; an answer without text becomes "".
std::string QuestStandIns_Text(const CScriptFrame& f, const CValue& v) {
  if (v.Kind() == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + Str(f, v[i]);
    return out + "]";
  }
  const CValue text = f.Call(qp_string, {v});
  return text.Text() != nullptr ? text.Text() : "";
}

// Reads the global, joins and writes it back. A separator is put in only when something is already
// there, so the text never starts with an added space. Items may hold spaces themselves
// ("tooltip:Gamma Trip"), so the result is meant to be searched, not split.
void QuestStandIns_Append(const CVariableBinding& into, const std::string& item) {
  const CValue now = Global(into);
  const std::string old = now.Text() != nullptr ? now.Text() : "";
  Global(into) = CValue((old.empty() ? item : old + " " + item).c_str());
}
void QuestStandIns_Log(const std::string& item) { QuestStandIns_Append(var_qp_log, item); }

// ---- the run record's host -------------------------------------------------------------------------

// The run record's services that no part of these games provides: answered
// before the stats controller is made (this object comes first in the room).
QXL_SCRIPT(qp_no_service) {}
// The struct under construction gets a do-nothing discard_pile_setup of its own, bound to it
// through f.self, so that calling the method on the new struct finds something to run.
QXL_CONSTRUCTOR(qp_introspection_deck) {
  f.Self(var_discard_pile_setup) = CValue::Method(&qxl_Script_qp_no_service, f.self);
}
// The bare journal keeps none of the journal's own events.
QXL_EVENT(obj_qt_journal, Create, 0) {}
QXL_EVENT(obj_qt_journal, Step, 0) {}
QXL_EVENT(obj_qt_journal, Step, 2) {}
QXL_EVENT(obj_qt_journal, Draw, 73) {}
QXL_EVENT(obj_qt_journal, CleanUp, 0) {}

QXL_EVENT(obj_quest_services, Create, 0) {
  // The creation screen only stands for "a new run is being set up" here.
  TestSupport_SilenceObject("obj_character_creation");
  // The list holds pointers to the bindings so that one loop can hand the same do-nothing method
  // to each name.
  for (const CVariableBinding* name :
       {&call_scr_road_log_reset, &call_scr_road_buffs_get_cost_mod, &call_scr_banter_deck_shuffle}) {
    Global(*name) = CValue::Method(&qxl_Script_qp_no_service, nullptr);
  }
  // This one cannot share the empty script: what it builds must carry a method of its own.
  Global(call_struct_introspection_deck) = CValue::Method(&qxl_Script_qp_introspection_deck, nullptr);
}

// ---- stand-ins ------------------------------------------------------------------------------------

CValue MakeButton(const CScriptFrame& f, const char* name, double w, double h) {
  // The position and depth are the first three arguments of the script that called this, taken
  // from the same frame. Only a script whose arguments begin that way may use this helper.
  const CValue b = f.Call(fn_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), Obj(f, "obj_button")});
  f.Of(b, qv_w) = CValue(w);
  f.Of(b, qv_h) = CValue(h);
  f.Of(b, var_active) = CValue(true);
  f.Of(b, qv_clicked) = CValue(false);
  // The name is also a mark: qp_draw_button records only instances that carry qp_name, which keeps
  // the map's buttons out of qp_draws.
  f.Of(b, var_qp_name) = CValue(name);
  return b;
}

// The sprite index in the fourth argument is all that tells the buttons apart here. An index not
// listed falls through to "prev", so a new kind of button needs its own case or its draws are
// recorded under that name.
QXL_SCRIPT(qp_create_button) {
  const int sprite = f.Arg(3).Int();
  const char* name = sprite == 3558 ? "accept" : sprite == 3559 ? "decline" : sprite == 1673 ? "next" : "prev";
  f.Return(MakeButton(f, name, f.Arg(4).Real(), f.Arg(5).Real()));
}
// The size is fixed at 40 by 10 whatever the label, so clicks and layout do not depend on
// measuring text.
QXL_SCRIPT(qp_create_button_text) { f.Return(MakeButton(f, "location", 40, 10)); }
CFunctionBinding qpf_variable_instance_exists{"variable_instance_exists"};
QXL_SCRIPT(qp_draw_button) {
  // The shown map draws its own buttons too: only this world's are recorded.
  if (!f.Call(qpf_variable_instance_exists, {f.Arg(0), CValue("qp_name")}).Bool()) return;
  const CValue alpha = f.Arg(3).IsUndefined() ? CValue(1) : f.Arg(3);
  QuestStandIns_Append(var_qp_draws, Str(f, f.Of(f.Arg(0), var_qp_name)) + "@" + Str(f, alpha));
}
// The harness runs without an audio device: the sound is asked for, none plays.
QXL_SCRIPT(qp_sfx_play) {
  // The loop flag is optional, so it is tested for undefined before it is read as a bool.
  Log("sfx:" + Str(f, f.Arg(0)) + (!f.Arg(1).IsUndefined() && f.Arg(1).Bool() ? "_loop" : ""));
}
QXL_SCRIPT(qp_lclick) { f.Return(Global(var_qp_lclick)); }
QXL_SCRIPT(qp_input_check) {
  // Accept can be held in two ways, by its own flag or by "held:accept" in qp_verbs; other verbs
  // come from qp_verbs alone.
  f.Return(CValue((Global(var_qp_accept_held).Bool() && f.Arg(0) == CValue("accept")) || VerbIs(f, "held")));
}
QXL_SCRIPT(qp_input_check_pressed) {
  f.Return(CValue((Global(var_qp_accept_pressed).Bool() && f.Arg(0) == CValue("accept")) || VerbIs(f, "pressed")));
}
QXL_SCRIPT(qp_input_check_repeat) { f.Return(CValue(VerbIs(f, "repeat"))); }
QXL_SCRIPT(qp_lclick_pressed) { f.Return(Global(var_qp_lclick_pressed)); }
QXL_SCRIPT(qp_lclick_released) { f.Return(Global(var_qp_lclick_released)); }
// A tab counts as clicked when the third argument equals qp_tab, so a probe clicks one by writing
// its name there.
QXL_SCRIPT(qp_tab_clicked) { f.Return(CValue(Global(var_qp_tab) == f.Arg(2))); }
QXL_SCRIPT(qp_no) { f.Return(CValue(false)); }
QXL_SCRIPT(qp_tooltip) { Log("tooltip:" + Str(f, f.Arg(2))); }
QXL_SCRIPT(qp_rl_set_dest) { Log("legend:" + Str(f, f.Arg(0))); }
// Always answers place 1, which QuestStandIns_Map puts at (110, 30); a pan to the answer is then
// logged as "pan:110,30". The argument is only logged.
QXL_SCRIPT(qp_closest_city) {
  Log("closest:" + Str(f, f.Arg(0)));
  f.Return(CValue(1));
}
// Builds the answer from the tag itself instead of picking at random, so the log is the same on
// each run.
QXL_SCRIPT(qp_random_asset) {
  f.Return(CValue((std::string("tag_") + (f.Arg(0).Text() ? f.Arg(0).Text() : "")).c_str()));
}
QXL_SCRIPT(qp_unpins) { Log("unpins:" + Str(f, f.Arg(0)) + "@" + Str(f, f.Arg(1))); }
QXL_SCRIPT(qp_using_gamepad) { f.Return(Global(var_qp_gamepad)); }
// Besides logging, this sets the map's show flag and qp_map_close clears it, so code that reads
// the flag later sees the map open or shut.
QXL_SCRIPT(qp_map_open) {
  Log("map_open:" + Str(f, f.Arg(0)));
  f.Of(Obj(f, "obj_map"), var_show) = CValue(true);
}
QXL_SCRIPT(qp_map_close) {
  Log("map_close");
  f.Of(Obj(f, "obj_map"), var_show) = CValue(false);
}
QXL_SCRIPT(qp_map_pan) { Log("pan:" + Str(f, f.Arg(0)) + "," + Str(f, f.Arg(1))); }
QXL_SCRIPT(qp_pins) { Log("pins:" + Str(f, f.Arg(0)) + "@" + Str(f, f.Arg(1))); }
QXL_SCRIPT(qp_queue) { Log("queue:" + Str(f, f.Arg(0)) + ":" + Str(f, f.Arg(1))); }
QXL_SCRIPT(qp_reward) { Log("reward:" + Str(f, f.Arg(0))); }
QXL_SCRIPT(qp_save) { Log("save"); }
QXL_SCRIPT(qp_note) { Log("note:" + Str(f, f.Arg(0)) + ":" + Str(f, f.Arg(1))); }
QXL_SCRIPT(qp_ending_id) { f.Return(CValue(5)); }
QXL_SCRIPT(qp_ending) { Log("ending:" + Str(f, f.Arg(0))); }
// Clears the journal's active flag as well as logging, since a closed journal is told by that
// flag.
QXL_SCRIPT(qp_journal_close) {
  Log("journal_close");
  f.Of(Obj(f, "obj_journal"), var_active) = CValue(false);
}
QXL_SCRIPT(qp_top) { Log("top:" + Str(f, f.Arg(0))); }

// Stores the script as a method with no bound self; a later call with the same name replaces the
// earlier one.
void Stand(const CVariableBinding& name, ScriptFunction script) { Global(name) = CValue::Method(script, nullptr); }

// Has to run before game code calls any of these names. The step counter qp_step is not reset
// here.
void QuestStandIns_Install() {
  DrawRecorder_Arm();
  Stand(qv_scr_create_button, &qxl_Script_qp_create_button);
  Stand(qv_scr_create_button_text, &qxl_Script_qp_create_button_text);
  Stand(qv_scr_draw_button, &qxl_Script_qp_draw_button);
  Stand(qv_scr_sfx_play, &qxl_Script_qp_sfx_play);
  Stand(qv_scr_input_lclick, &qxl_Script_qp_lclick);
  Stand(qv_scr_input_lclick_pressed, &qxl_Script_qp_lclick_pressed);
  Stand(qv_scr_input_lclick_released, &qxl_Script_qp_lclick_released);
  Stand(qv_input_check, &qxl_Script_qp_input_check);
  Stand(var_input_check_pressed, &qxl_Script_qp_input_check_pressed);
  Stand(qv_input_check_repeat, &qxl_Script_qp_input_check_repeat);
  Stand(var_input_player_using_gamepad, &qxl_Script_qp_using_gamepad);
  Stand(qv_scr_map_open, &qxl_Script_qp_map_open);
  Stand(qv_scr_map_close, &qxl_Script_qp_map_close);
  Stand(qv_scr_map_start_focus_tween, &qxl_Script_qp_map_pan);
  Stand(qv_scr_map_add_pins_from_quest_obj, &qxl_Script_qp_pins);
  Stand(qv_scr_map_remove_pins_from_quest_obj, &qxl_Script_qp_unpins);
  Stand(qv_scr_map_rl_set_dest, &qxl_Script_qp_rl_set_dest);
  Stand(qv_scr_map_closest_city, &qxl_Script_qp_closest_city);
  Stand(qv_scr_queue_add_entry, &qxl_Script_qp_queue);
  Stand(qv_scr_give_reward, &qxl_Script_qp_reward);
  Stand(qv_scr_save_game, &qxl_Script_qp_save);
  Stand(qv_scr_create_quest_notification, &qxl_Script_qp_note);
  Stand(qv_scr_ending_get_id, &qxl_Script_qp_ending_id);
  Stand(qv_scr_create_ending, &qxl_Script_qp_ending);
  Stand(qv_scr_journal_close, &qxl_Script_qp_journal_close);
  Stand(qv_scr_top_close_button_left_activate, &qxl_Script_qp_top);
  Stand(qv_scr_top_sub_menu_button_clicked, &qxl_Script_qp_tab_clicked);
  Stand(qv_scr_top_close_button_left_clicked, &qxl_Script_qp_no);
  Stand(qv_scr_tooltip_show, &qxl_Script_qp_tooltip);
  Stand(qv_scr_get_random_asset_from_tag, &qxl_Script_qp_random_asset);
  // The text globals start as empty text and the switches below as false, so nothing is pressed,
  // held or logged when the first step begins.
  for (const CVariableBinding* g : {&var_qp_log, &var_qp_draws, &var_qp_verbs, &var_qp_tab}) Global(*g) = CValue("");
  for (const CVariableBinding* g : {&var_qp_lclick, &var_qp_lclick_pressed, &var_qp_lclick_released,
                                    &var_qp_accept_held, &var_qp_accept_pressed, &var_qp_gamepad}) {
    Global(*g) = CValue(false);
  }
  // A release build's flags (the first setup is not in these games).
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  Global(var_STREAMER_MODE) = CValue(false);
  // The first setup's two colours (#FDFDDC, #141B16).
  Global(var_TEXT_COL) = CValue(0xDCFDFD);
  // Colour numbers keep blue in the high byte and red in the low one, so the pairs of the hex code
  // run backwards: #141B16 is written 0x161B14.
  Global(var_MENU_COL) = CValue(0x161B14);
}

void QuestStandIns_Months(const CScriptFrame& f, const CValue& stats) {
  // February has 28 days in each run; there is no leap year.
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int start = 0;
  for (int m = 0; m < 12; ++m) {
    f.Of(stats, qv_month_days)[m] = CValue(lengths[m]);
    f.Of(stats, qv_month_start_day)[m] = CValue(start);
    f.Of(stats, qv_month_name_full)[m] = CValue(("month" + std::to_string(m)).c_str());
    // Carries the weekday into the next month, 0 being Monday: January starts on 0, February on 31
    // % 7 = 3, March on (3 + 28) % 7 = 3 and April on (3 + 31) % 7 = 6.
    start = (start + lengths[m]) % 7;
  }
}

void QuestStandIns_Map(const CScriptFrame& f, const CValue& map) {
  const char* const names[] = {"Home", "Brightwater", "Pinegrove"};
  const char* const types[] = {"city", "city", "forest"};
  for (int k = 0; k < 3; ++k) {
    f.Of(map, qv_dest_exists)[k] = CValue(true);
    f.Of(map, qv_dest_hidden)[k] = CValue(false);
    f.Of(map, qv_dest_is_sidestop)[k] = CValue(false);
    f.Of(map, qv_dest_name)[k] = CValue(names[k]);
    f.Of(map, qv_dest_type)[k] = CValue(types[k]);
    // Places lie 100 apart in x and 10 in y: (10, 20), (110, 30) and (210, 40). The scenario tests
    // expect these numbers in the logged pans, so moving a place changes them.
    f.Of(map, qv_dest_x)[k] = CValue(10 + 100 * k);
    f.Of(map, qv_dest_y)[k] = CValue(20 + 10 * k);
    f.Of(map, qsi_dest_sprite)[k] = CValue(0);
  }
  // The count must match the number of entries filled above.
  f.Of(map, qv_destinations) = CValue(3);
}

// ScenarioSuite gives this to its draw recorder as the current step, so draw lines and dumps are
// numbered alike.
int QuestProbe_Step() { return CValue(Global(var_qp_step)).Int(); }
