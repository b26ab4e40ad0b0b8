// The probe of tests/game/events/events.toml, its stand-ins and the drawing
// recorder (see events_world.h).
#include "tests/game/events/events_world.h"

#include <charconv>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"
#include "tests/game/ScenarioHarness.h"

EventsWorld* g_eventsWorld = nullptr;

namespace events_world {

QXL_VAR(ev_probe_steps);
QXL_BUILTIN(game_end);
QXL_BUILTIN(mouse_check_button_pressed);

// Strings are logged bare, without quotes. Undefined is tested first, and whatever is neither text
// nor number goes through the engine's string conversion, with "?" when even that gives no text.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined()) return "undefined";
  if (v.Text() != nullptr) return v.Text();
  if (event_kit::IsNumber(v)) return EventsWorld_Number(v.Real());
  const CValue s = f.Call(evf_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

// The call is logged before it is answered, so a name with no answer still leaves its line and
// returns undefined. With stats["money"] at 50, scr_stat_check("money") logs
// "scr_stat_check(money)" and returns 50.
CValue StandIn(const CScriptFrame& f, const std::string& name) {
  EventsWorld* w = g_eventsWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back({w->step, call + ")"});
  // These three names return before the answers map is consulted, so an entry there for one of
  // them has no effect. The subscript adds a missing key with 0, so a stat the test never set
  // reads as 0, not undefined.
  if (name == "scr_stat_check") return CValue(w->stats[Text(f, f.Arg(0))]);
  if (name == "scr_ailment_got") return CValue(w->ailments.count(Text(f, f.Arg(0))) != 0);
  if (name == "scr_road_buffs_get_cost_mod") return CValue(w->buffs[Text(f, f.Arg(0))]);
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// For each name this makes the script body, which passes its own name to StandIn, and the variable
// binding that the probe's Create uses to store that body in the global of the same name.
#define EVENTS_STAND_IN(name)                                         \
  QXL_SCRIPT(events_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding evw_##name{#name};
// The single list of replaced scripts: it is expanded here for the definitions and again in the
// probe's Create for the bindings, so a name added once gets both.
#define EVENTS_STAND_INS(X)                                                                                          \
  X(scr_create_button_text)                                                                                          \
  X(scr_draw_button)                                                                                                 \
  X(scr_tooltip_show) X(scr_draw_gui_begin) X(scr_draw_gui_end) X(scr_stat_check) X(scr_stat_change)                 \
      X(scr_ailment_got) X(scr_ailment_cure) X(scr_road_buffs_get_cost_mod) X(scr_give_reward) X(scr_person_done)    \
          X(scr_person_get_id) X(scr_dialogue_get_id) X(scr_create_dialogue) X(scr_create_skill_check)               \
              X(scr_get_trait_text_color) X(scr_skill_gain) X(scr_create_ending) X(scr_skill_tree_add)               \
                  X(scr_skill_tree_get_dev_name) X(scr_gain_skill_point) X(scr_trait_gain) X(scr_trait_get_dev_name) \
                      X(scr_trait_get_id) X(scr_passive_skill_gain) X(scr_quest_complete) X(scr_quest_fail)          \
                          X(scr_create_quest_window) X(scr_music_unlock) X(scr_road_controller_start_road_event)     \
                              X(scr_input_lclick_pressed)
EVENTS_STAND_INS(EVENTS_STAND_IN)

// ---- the drawing recorder ----------------------------------------------------------

std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  // Pairs each built-in's name with the function it had before the swap; the recorders forward to
  // these on frames that are not logged.
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}

// Works on the native argument type and has no script frame to call a conversion with, so kinds
// other than text, numbers and undefined are logged as "?".
std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
    return EventsWorld_Number(RValue_GetReal(&v));
  }
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

// While recording, the call is logged and goes no further, so colour, font and alignment changes
// are not applied on those frames either. Otherwise the loop calls every entry with this name and
// does not stop at the first, which is why the list must hold each built-in once.
#define EVENTS_RECORDER(builtin)                                                                      \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    EventsWorld* w = g_eventsWorld;                                                                   \
    if (w != nullptr && w->recording) {                                                               \
      std::string line = #builtin;                                                                    \
      for (int32_t i = 0; i < argc; ++i) line += " " + Arg(args[i]);                                  \
      w->draws[w->step].push_back(line);                                                              \
      return;                                                                                         \
    }                                                                                                 \
    for (auto& [n, fn] : Originals()) {                                                               \
      if (n == #builtin && fn != nullptr) fn(result, self, other, argc, args);                        \
    }                                                                                                 \
  }
#define EVENTS_RECORDERS(X)                                                                              \
  X(draw_sprite)                                                                                         \
  X(draw_text)                                                                                           \
  X(draw_text_ext) X(draw_rectangle) X(draw_line) X(draw_set_colour) X(draw_set_font) X(draw_set_halign) \
      X(draw_set_valign)
EVENTS_RECORDERS(EVENTS_RECORDER)

void SwapRecorders() {
  // Create runs this for each run, so old entries are dropped first; a leftover duplicate would
  // make a recorder call through twice.
  Originals().clear();
// The current function has to be saved before the replacement, or the saved entry would be the
// recorder itself. A name the table doesn't know is kept with null, which the recorder skips.
#define EVENTS_SWAP(builtin)                                                                           \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  EVENTS_RECORDERS(EVENTS_SWAP)
#undef EVENTS_SWAP
}

// Option and close buttons: bare button instances that hold what the kit's would.
CValue MakeButton(const CScriptFrame& f) {
  // The helper creates at depth 0, so the depth the caller asked for is set afterwards.
  const CValue b = EventsWorld_Make(f, "obj_ev_button", f.Arg(0).Real(), f.Arg(1).Real());
  event_kit::Set(f, b, "depth", f.Arg(2));
  f.Of(b, evv_text) = f.Arg(3);
  f.Of(b, evv_font) = f.Arg(4);
  f.Of(b, evv_active) = CValue(true);
  f.Of(b, evv_clicked) = CValue(false);
  f.Of(b, evv_hovered) = CValue(false);
  return b;
}

// The draws of the kit's button are logged with the drawing, in order.
CValue DrawButton(const CScriptFrame& f) {
  // No null test is needed: StandIn finds this function in the world's answers, so a world is
  // there when it runs.
  EventsWorld* w = g_eventsWorld;
  if (w->recording) {
    w->draws[w->step].push_back("button " + Text(f, f.Of(f.Arg(0), evv_text)) + " " +
                                Text(f, event_kit::Get(f, f.Arg(0), "x")) + " " +
                                Text(f, event_kit::Get(f, f.Arg(0), "y")));
  }
  return CValue();
}

}  // namespace events_world

QXL_EVENT(obj_ev_probe, Create, 0) {
  using namespace events_world;
  SwapRecorders();
#define EVENTS_BIND(name) Global(evw_##name) = CValue::Method(&qxl_Script_events_stand_in_##name, nullptr);
  EVENTS_STAND_INS(EVENTS_BIND)
#undef EVENTS_BIND
  Global(var_ev_probe_steps) = CValue(0);
  Global(evv_MX) = CValue(-100);
  Global(evv_MY) = CValue(-100);
  Global(evv_COL_NO_TRAIT) = CValue(8421504);
  Global(evv_ROAD_SPEED_MULTIPLIER) = CValue(1);
  EventsWorld* w = g_eventsWorld;
  if (w == nullptr) return;
  // Defaults fill in only where the test gave no answer of its own. StandIn looks the name up at
  // every call, so a hook can still replace an answer later in the run.
  if (w->answers.count("scr_create_button_text") == 0) w->answers["scr_create_button_text"] = &MakeButton;
  if (w->answers.count("scr_draw_button") == 0) w->answers["scr_draw_button"] = &DrawButton;
  // The click wrapper without the input controller's gate: the engine's own left-button press.
  if (w->answers.count("scr_input_lclick_pressed") == 0) {
    w->answers["scr_input_lclick_pressed"] = [](const CScriptFrame& g) {
      return g.Call(fn_mouse_check_button_pressed, {CValue(1)});
    };
  }
  // A requirement that no trait meets has the no-trait colour.
  if (w->answers.count("scr_get_trait_text_color") == 0) {
    // The colour is read when asked for, so a test that changes the global gets the new value.
    w->answers["scr_get_trait_text_color"] = [](const CScriptFrame&) { return CValue(Global(evv_COL_NO_TRAIT)); };
  }
  if (w->create) w->create(f);
}

QXL_EVENT(obj_ev_probe, Step, 1) {
  // Create set the count to 0, so the first step is 1; calls made during creation stay under step
  // 0.
  ++Global(events_world::var_ev_probe_steps);
  EventsWorld* w = g_eventsWorld;
  if (w == nullptr) return;
  w->step = CValue(Global(events_world::var_ev_probe_steps)).Int();
  // Recording lasts from End Step to the next Begin Step. With recordFrames {3}, it turns on at
  // the end of step 3, the drawing lands in draws[3], and step 4 turns it off before its hook
  // runs.
  w->recording = false;
  if (w->before) w->before(f, w->step);
  // The run record's money is read directly: it follows the stand-ins' stats.
  const CValue stats = event_kit::Obj(f, "obj_stats_controller");
  // Copied after the hook, so money the hook changes counts in the same step. scr_stat_change is
  // only logged unless the test answers it, so it does not move this value by itself.
  if (f.Call(evf_instance_exists, {stats}).Bool()) f.Of(stats, evv_money) = CValue(w->stats["money"]);
}

QXL_EVENT(obj_ev_probe, Step, 2) {
  EventsWorld* w = g_eventsWorld;
  if (w == nullptr) return;
  if (w->after) w->after(f, w->step);
  // Tested after the hook, which can therefore still add the current step to recordFrames.
  w->recording = w->recordFrames.count(w->step) != 0;
  if (w->frames > 0 && w->step >= w->frames) f.Call(events_world::fn_game_end);
}

// Stepped after the meters it follows: what is left of this step's click.
QXL_EVENT(obj_sweep_late, Step, 0) {
  EventsWorld* w = g_eventsWorld;
  if (w == nullptr) return;
  const bool click = Game_CallByName(f, evc_scr_input_lclick_pressed).Bool();
  w->late.push_back(std::to_string(w->step) + ":" + (click ? "1" : "0"));
}

// The bare children run none of their parents' events.
QXL_EVENT(obj_ev_stats, Create, 0) {}
// An object without a handler of its own inherits its parent's, so each event to be silenced needs
// an empty one here.
QXL_EVENT(obj_ev_stats, Step, 0) {}
QXL_EVENT(obj_ev_stats, Step, 1) {}
QXL_EVENT(obj_ev_stats, Draw, 0) {}
QXL_EVENT(obj_ev_stats, Draw, 73) {}
QXL_EVENT(obj_ev_stats, Other, 4) {}
QXL_EVENT(obj_ev_ailments, Create, 0) {}
QXL_EVENT(obj_ev_enemies, Create, 0) {}
// The room-2 controller has events of its own; its stand-in only holds fields.
QXL_EVENT(obj_ev_destination, Create, 0) {}
QXL_EVENT(obj_ev_destination, Step, 0) {}
QXL_EVENT(obj_ev_destination, Draw, 64) {}
QXL_EVENT(obj_ev_enemies, Draw, 73) {}

// The world must outlive the run, and only one can run at a time. Console and dumps are copied
// before the result is judged, so a test can read them after a failure too. The logs are not
// cleared, so running the same world twice would mix both runs.
std::string EventsWorld_Run(EventsWorld& world) {
  g_eventsWorld = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  g_eventsWorld = nullptr;
  world.console = r.console;
  world.json = r.json;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::string EventsWorld_Calls(const EventsWorld& world, const std::string& prefix, int step) {
  std::string out;
  for (const EventsWorldCall& c : world.calls) {
    // The prefix "scr_stat_c" matches both scr_stat_check and scr_stat_change; ending it with "("
    // picks one script. An empty prefix matches every call.
    if (c.text.compare(0, prefix.size(), prefix) != 0 || (step != -1 && c.step != step)) continue;
    out += (out.empty() ? "" : "; ") + c.text;
  }
  return out;
}

std::string EventsWorld_Number(double d) {
  // Negative zero also equals 0 and would otherwise be written "-0". The shortest form can be an
  // exponent: 240 gives "240", but 100000 gives "1e+05", which expected texts have to match.
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

CValue EventsWorld_Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(evf_instance_create_depth, {CValue(x), CValue(y), CValue(0), event_kit::Obj(f, object)});
}

CValue EventsWorld_Open(const CScriptFrame& f, const char* name) {
  return f.Call(qxl_Script_scr_create_event, {f.Call(qxl_Script_scr_event_get_id, {CValue(name)})});
}

#undef EVENTS_STAND_IN
#undef EVENTS_STAND_INS
#undef EVENTS_RECORDER
#undef EVENTS_RECORDERS

// The endings' stand-ins hold fields only: none of the screen's or the arrest's events run.
QXL_EVENT(obj_ev_ending, Create, 0) {}
QXL_EVENT(obj_ev_ending, Step, 0) {}
QXL_EVENT(obj_ev_ending, Draw, 73) {}
QXL_EVENT(obj_ev_prison, Create, 0) {}
QXL_EVENT(obj_ev_prison, Step, 0) {}
QXL_EVENT(obj_ev_prison, Draw, 73) {}
