// The event window obj_event: its opening from a table record
// (scr_create_event), its defaults, its closing (Alarm 0: the reward, the
// follow-up event, the destruction) and its clean-up.
// Invariants: a window owns its option buttons and its close button, and
// every way it goes destroys them all; a follow-up window is made by the
// closing window, one depth nearer than it, before the closing window goes;
// an index outside the table opens nothing (-4).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"

namespace event_window {

using event_kit::Text;

// One parsed entry, shared by stat changes, costs and requirements; requirements use just the
// name. The amount already carries its sign, while negated keeps the fact of the minus so that
// Adjusted can leave such costs alone.
struct Entry {
  std::string name;  // the entry's letters alone
  double amount = 0;
  bool negated = false;
  bool readable = true;  // it held a digit
};

// An entry list: "name:amount" entries separated by ","; as many entries as
// the text has ":", each read from the front of what is left.
std::vector<Entry> Entries(std::string text) {
  // Counted before the loop because the loop eats the text. "energy:2,car_health:-10" has two
  // colons, so two rounds give energy 2 and carhealth -10.
  int32_t count = 0;
  for (char c : text) count += c == ':';
  std::vector<Entry> entries;
  for (int32_t k = 0; k < count; ++k) {
    const size_t comma = text.find(',');
    // The piece keeps its trailing comma, so erasing piece.size() characters at the end of the
    // round also drops the separator and the next entry starts clean.
    const std::string piece = comma == std::string::npos ? text : text.substr(0, comma + 1);
    Entry e;
    std::string digits;
    for (char c : piece) {
      // Underscores and spaces fall out of the name here, which is why Adjusted compares with
      // "carhealth" and not "car_health".
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) e.name += c;
      if (c >= '0' && c <= '9') digits += c;
    }
    e.readable = !digits.empty();
    // Every digit together is the amount ("1.5" reads 15).
    e.amount = e.readable ? std::strtod(digits.c_str(), nullptr) : 0;
    // A minus anywhere in the piece negates the whole entry, since the sign is not among the
    // collected digits.
    e.negated = piece.find('-') != std::string::npos;
    if (e.negated) e.amount = -e.amount;
    entries.push_back(e);
    text.erase(0, piece.size());
  }
  return entries;
}

// A list that is "none" or empty has no entries.
std::vector<Entry> ListOf(const CValue& value) {
  // Both spellings of nothing occur: a new option starts with empty costs, and its type line then
  // sets costs and requirements to "none".
  const std::string text = Text(value);
  if (text.empty() || text == "none") return {};
  return Entries(text);
}

// Reports and nothing more: the caller goes on to store the entry, which was parsed with amount 0.
void SayUnreadable(const CScriptFrame& f, int32_t record, const char* key, const Entry& e) {
  const std::string line = "events.tmr: record " + std::to_string(record) + ", key " + key + ": cannot read \"" +
                           e.name + "\", the default is kept";
  f.Call(evf_show_debug_message, {CValue(line.c_str())});
}

bool Ailment(const CScriptFrame& f, const char* name) {
  return Game_CallByName(f, evc_scr_ailment_got, {CValue(name)}).Bool();
}
double BuffMod(const CScriptFrame& f, const char* name) {
  return event_kit::Num(Game_CallByName(f, evc_scr_road_buffs_get_cost_mod, {CValue(name)}));
}

// A cost as the driver pays it: ailments and road buffs applied; costs
// written negative stay as written.
double Adjusted(const CScriptFrame& f, const Entry& e) {
  double amount = e.amount;
  // Leaves before any modifier, so neither an ailment nor the clamp to 0 below can touch a
  // negative cost.
  if (e.negated) return amount;
  if (e.name == "energy") {
    const CValue ailments = event_kit::Obj(f, "obj_ailment_list");
    // The ailments are tested independently and add up: a cost of 2 while hungry and starving
    // becomes 2 + 1 + 2 = 5.
    if (Ailment(f, "hungry")) amount += 1;
    if (Ailment(f, "starving")) amount += 2;
    if (Ailment(f, "satisfied")) amount -= 1;
    if (Ailment(f, "speeded")) amount -= event_kit::Num(f.Of(ailments, evv_speeded_amount));
    if (Ailment(f, "low")) amount += event_kit::Num(f.Of(ailments, evv_low_amount));
    // Has to follow the other ailments, because it wipes out what they added. The road buff comes
    // after it, so a positive buff value still charges energy to an inspired driver.
    if (Ailment(f, "inspired")) amount = 0;
    amount += BuffMod(f, "energy");
    // Reductions may take the sum below zero; the clamp keeps a positive energy cost from turning
    // into a gain.
    if (amount < 0) amount = 0;
  } else if (e.name == "gas") {
    // Here the buff value is a fraction of the cost, unlike the flat number added for energy: gas
    // 10 with 0.2 costs 8.
    amount -= amount * BuffMod(f, "gas");
  } else if (e.name == "carhealth") {
    amount -= amount * BuffMod(f, "car_health");
  }
  return amount;
}

double Depth(const CScriptFrame& f) { return event_kit::Num(Game_BuiltinVariable(f, "depth")); }

// The window's per-option copy of a text that starts out as a plain text.
void MakeArray(const CScriptFrame& f, const CValue& window, const CVariableBinding& field) {
  // Create leaves the field as an empty text, which has no elements to write. A field that is
  // already an array is kept, so a second check option does not wipe the first one's traits.
  if (CValue(f.Of(window, field)).Kind() != VALUE_ARRAY) f.Of(window, field) = f.Call(fn_array_create, {CValue(0)});
}

// Tolerates a slot that was never filled and an instance that is already gone, so clean-up does
// not depend on what was destroyed before it.
void DestroyIfLive(const CScriptFrame& f, const CValue& instance) {
  if (!instance.IsUndefined() && f.Call(evf_instance_exists, {instance}).Bool()) {
    f.Call(evf_instance_destroy, {instance});
  }
}

}  // namespace event_window

QXL_SCRIPT(scr_create_event) {
  using namespace event_window;
  const CValue list = event_kit::Obj(f, "obj_event_list");
  const CValue id = f.Arg(0);
  const double events = event_kit::Num(f.Of(list, evv_events));
  // Written as a negated range test so that NaN is refused too, as every comparison with it is
  // false. Passing means 0 <= id < events, so the floor taken below is a valid record index.
  if (!event_kit::IsNumber(id) || !(id.Real() >= 0 && id.Real() < events)) {
    const std::string line =
        "scr_create_event: event " + Text(f.Call(evf_string, {id})) + " is outside the event table, nothing opens\n";
    Platform_ConsoleWrite(PlatformConsole::Error, line.c_str());
    f.Return(CValue(kEventNoInstance));
    return;
  }
  const int32_t e = int32_t(std::floor(id.Real()));
  const double depth = Depth(f);
  // The new window's Create event runs inside this call, so its defaults are in place on return:
  // the assignments below override them, and option_y and y can be read from the window.
  const CValue window =
      f.Call(evf_instance_create_depth, {CValue(0), CValue(0), CValue(depth - 1), event_kit::Obj(f, "obj_event")});
  f.Of(window, evv_title) = event_kit::At(f.Of(list, evv_event_title).Get(), e);
  f.Of(window, evv_text) = event_kit::At(f.Of(list, evv_event_text).Get(), e);
  f.Of(window, evv_options) = event_kit::At(f.Of(list, evv_event_options).Get(), e);
  f.Of(window, evv_type) = event_kit::At(f.Of(list, evv_event_sort).Get(), e);
  // Needs both title and type copied first; a road record titled "Storm" shows as "Storm [road]".
  f.Of(window, evv_title) = CValue((Text(f.Of(window, evv_title)) + " [" + Text(f.Of(window, evv_type)) + "]").c_str());
  const int32_t options = int32_t(event_kit::Num(f.Of(window, evv_options)));
  // Without options the spacing is never used (and would divide by zero).
  const double spacing = options > 0 ? 320.0 / options : event_kit::Num(f.Of(window, evv_option_x_spacing));
  f.Of(window, evv_option_x_spacing) = CValue(spacing);
  // Centres the row on x 240. Two options give a spacing of 160 and a first x of 240 - 160 + 80 =
  // 160, so the buttons stand at 160 and 320.
  const double firstX = 240 - (options * spacing) / 2 + spacing / 2;
  for (int32_t i = 0; i < options; ++i) {
    f.Of(window, evv_option)[i] = event_kit::At(f.Of(list, evv_event_option).Get(), e, i);
    const CValue type = event_kit::At(f.Of(list, evv_event_option_type).Get(), e, i);
    f.Of(window, evv_option_type)[i] = type;
    if (event_kit::Is(type, "stats")) {
      const CValue stats = event_kit::At(f.Of(list, evv_event_option_stats).Get(), e, i);
      f.Of(window, evv_option_stats_string)[i] = stats;
      // Goes straight to Entries without the "none" test of ListOf; a text without a colon yields
      // no entries anyway.
      const std::vector<Entry> changes = Entries(Text(stats));
      for (size_t j = 0; j < changes.size(); ++j) {
        if (!changes[j].readable) SayUnreadable(f, e, "option_type:", changes[j]);
        f.Of(window, evv_option_stat)[i][int32_t(j)] = CValue(changes[j].name.c_str());
        f.Of(window, evv_option_stat_amount)[i][int32_t(j)] = CValue(changes[j].amount);
      }
      f.Of(window, evv__option_stats)[i] = CValue(int32_t(changes.size()));
    } else if (event_kit::Is(type, "check")) {
      // Must come before the indexed write below, and runs just for check options, so a window
      // without one keeps the plain empty text.
      MakeArray(f, window, evv_skill_check_traits);
      f.Of(window, evv_skill_check_traits)[i] = event_kit::At(f.Of(list, evv_event_check).Get(), e, i);
    }
    const std::vector<Entry> costs = ListOf(event_kit::At(f.Of(list, evv_event_option_costs).Get(), e, i));
    for (size_t j = 0; j < costs.size(); ++j) {
      if (!costs[j].readable) SayUnreadable(f, e, "option_cost:", costs[j]);
      f.Of(window, evv_cost)[i][int32_t(j)] = CValue(costs[j].name.c_str());
      // Ailments and buffs are applied once, as the window opens; the stored figure does not
      // follow later changes to them.
      f.Of(window, evv_cost_amount)[i][int32_t(j)] = CValue(Adjusted(f, costs[j]));
    }
    f.Of(window, evv_costs)[i] = CValue(int32_t(costs.size()));
    const std::vector<Entry> reqs = ListOf(event_kit::At(f.Of(list, evv_event_option_reqs).Get(), e, i));
    // The amounts are ignored, so unreadable ones are not reported, yet an entry still needs its
    // colon to be counted. The met type starts as "none" for each requirement.
    for (size_t j = 0; j < reqs.size(); ++j) {
      f.Of(window, evv_req)[i][int32_t(j)] = CValue(reqs[j].name.c_str());
      f.Of(window, evv_req_met_type)[i][int32_t(j)] = CValue("none");
    }
    f.Of(window, evv_reqs)[i] = CValue(int32_t(reqs.size()));
    f.Of(window, evv_option_rewards_string)[i] = event_kit::At(f.Of(list, evv_event_option_rewards).Get(), e, i);
    const std::string label = "[" + Text(f.Of(window, evv_option)[i]) + "]";
    // With the defaults from Create this is 12 + 160 = 172.
    const double y = event_kit::Num(event_kit::Get(f, window, "y")) + event_kit::Num(f.Of(window, evv_option_y));
    // The button lies at depth - 2, one nearer than its window at depth - 1. The handle must be
    // stored, as CleanUp and scr_event_deactivate_buttons find the buttons through this array.
    f.Of(window, evv_option_button)[i] = Game_CallByName(
        f, evc_scr_create_button_text,
        {CValue(firstX + spacing * i), CValue(y), CValue(depth - 2), CValue(label.c_str()), CValue(kEventFontSmall)});
  }
  f.Return(window);
}

// Sets a complete default window, so one created without scr_create_event still works: with 0
// options, the clean-up and deactivation loops have nothing to visit.
QXL_EVENT(obj_event, Create, 0) {
  f.Self(evv_title) = CValue("Event");
  f.Self(evv_text) = CValue("something happened");
  f.Self(evv_font) = CValue(kEventFontTitle);
  f.Self(evv_subject_id) = CValue(kEventNoInstance);
  f.Self(evv_type) = CValue("normal");
  f.Self(evv_w) = CValue(400);
  f.Self(evv_h) = CValue(80);
  // These repeat the w and h fields set above; the position and the timer bar are derived from
  // them, so change both together.
  const double w = 400, h = 80;
  const double x = 240 - w / 2, y = 12;
  event_kit::Set(f, f.SelfValue(), "x", CValue(x));
  event_kit::Set(f, f.SelfValue(), "y", CValue(y));
  f.Self(evv_title_x) = CValue(w / 2);
  f.Self(evv_title_y) = CValue(14);
  f.Self(evv_text_y) = CValue(40);
  f.Self(evv_skill_check_traits) = CValue("");
  f.Self(evv_skill_check_option_id) = CValue(-1);
  f.Self(evv_doing_skill_check) = CValue(false);
  f.Self(evv_skill_check) = CValue(kEventNoInstance);
  f.Self(evv_next_event) = CValue("none");
  f.Self(evv_options) = CValue(0);
  f.Self(evv_option_x_spacing) = CValue(120);
  f.Self(evv_option_y) = CValue(160);
  f.Self(evv_option_frame_w) = CValue(100);
  f.Self(evv_option_frame_h) = CValue(75);
  f.Self(evv_req_spacing) = CValue(48);
  f.Self(evv_reqs_y) = CValue(16);
  f.Self(evv_cost_spacing) = CValue(32);
  f.Self(evv_costs_y) = CValue(48);
  f.Self(evv_give_reward) = CValue(false);
  f.Self(evv_reward_option) = CValue(-1);
  f.Self(evv_energy_spacing) = CValue(6);
  f.Self(evv_car_health_spacing) = CValue(2);
  f.Self(evv_road_timer_active) = CValue(true);
  f.Self(evv_road_timer_t) = CValue(0);
  // The table's length; a window made before the table exists takes what the table would.
  f.Self(evv_road_timer_time) = event_kit::Exists(f, "obj_event_list")
                                    ? CValue(f.Of(event_kit::Obj(f, "obj_event_list"), evv_road_event_time))
                                    : CValue(600 * event_kit::Num(Global(evv_ROAD_SPEED_MULTIPLIER)));
  // The bar is 300 wide, from x 90 to 390, and sits 8 above the window's bottom edge: y 12 + 80 -
  // 8 = 84, down to 86.
  const double timerW = w * 0.75, timerH = 2;
  f.Self(evv_road_timer_w) = CValue(timerW);
  f.Self(evv_road_timer_h) = CValue(timerH);
  f.Self(evv_road_timer_x1) = CValue(240 - timerW / 2);
  f.Self(evv_road_timer_x2) = CValue(240 + timerW / 2);
  f.Self(evv_road_timer_y1) = CValue(y + h - 8);
  f.Self(evv_road_timer_y2) = CValue(y + h - 8 + timerH);
  f.Self(evv_close_button_x) = CValue(240);
  f.Self(evv_close_button_y) = CValue(200);
  // Repeats the position held in close_button_x and close_button_y, so the two must be kept equal.
  const CValue close = Game_CallByName(
      f, evc_scr_create_button_text, {CValue(240), CValue(200), CValue(-1), CValue("close"), CValue(kEventFontSmall)});
  f.Self(evv_close_button) = close;
  // The active flag can be set only if the button script returned something to set it on.
  if (!close.IsUndefined()) f.Of(close, evv_active) = CValue(true);
  f.Self(evv_close_button_frame_w) = CValue(32);
  f.Self(evv_close_button_frame_h) = CValue(8);
}

// The order matters: the reward and the follow-up event read this window's fields, and the
// follow-up takes its depth from this window, so the destruction comes last.
QXL_EVENT(obj_event, Alarm, 0) {
  if (event_kit::Num(Game_BuiltinVariable(f, "room")) == 2) {
    const CValue destination = event_kit::Obj(f, "obj_destination_controller");
    f.Of(destination, evv_show_options) = CValue(true);
    f.Of(destination, evv_mode) = CValue("choosing");
  }
  if (f.Self(evv_give_reward).Bool()) {
    // Whoever sets give_reward must also set reward_option to an option's index, because its
    // default of -1 names no option.
    const int32_t o = int32_t(event_kit::Num(f.Self(evv_reward_option)));
    const std::string reward = event_kit::Text(f.Self(evv_option_rewards_string)[o]);
    if (!reward.empty()) {
      Game_CallByName(f, evc_scr_give_reward, {CValue(reward.c_str()), CValue()});
    } else {
      f.Call(evf_show_debug_message, {CValue("no reward")});
    }
  }
  const CValue next = f.Self(evv_next_event);
  if (!event_kit::Is(next, "none")) {
    // next_event holds a name. One the table lacks comes back as 0, so the first event opens
    // instead of none.
    const CValue id = f.Call(qxl_Script_scr_event_get_id, {next});
    f.Call(qxl_Script_scr_create_event, {id});
  }
  f.Call(evf_instance_destroy);
}

// Runs for every kind of removal, including the end of the room, where the Destroy event does not
// fire. The buttons are separate instances and would otherwise outlive their window.
QXL_EVENT(obj_event, CleanUp, 0) {
  const int32_t options = int32_t(event_kit::Num(f.Self(evv_options)));
  for (int32_t i = 0; i < options; ++i) event_window::DestroyIfLive(f, f.Self(evv_option_button)[i]);
  event_window::DestroyIfLive(f, f.Self(evv_close_button));
}

// Works on the calling instance, so it has to be called from the window itself. The close button
// is left as it is.
QXL_SCRIPT(scr_event_deactivate_buttons) {
  const int32_t options = int32_t(event_kit::Num(f.Self(evv_options)));
  for (int32_t i = 0; i < options; ++i) f.Of(f.Self(evv_option_button)[i], evv_active) = CValue(false);
}

// Other code reaches the script through this global, which is filled when the global initialiser
// runs. Alarm 0 calls the script functions directly and does not need it.
EVENT_BIND_SCRIPT(scr_create_event)
EVENT_BIND_SCRIPT(scr_event_deactivate_buttons)
