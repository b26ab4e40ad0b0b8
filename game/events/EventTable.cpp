// The event table (events.tmr) on obj_event_list and its three lookups.
// The table is read once, by the Create event, through the shared reader:
// every line is tested for every key in a fixed order and a value keeps
// whatever the key's removal leaves, so the fields hold exactly what the
// lines say. Option keys always describe the last option opened in the
// record; one before the record's first "option:" has no option and is
// passed over.
// Invariant: `road_event` lists the records of type "road" in file order,
// and the name lookup answers 0 (the neutral first card) for a name the
// table lacks, saying so on the console.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"
#include "game/frame/TextTables.h"

const char* const kEventTableOpenedNames[10] = {"car_full",   "no_money",  "no_energy_dest", "seats_occupied",
                                                "not_enough", "no_stats",  "gas_test",       "phone_test",
                                                "bar_test",   "check_test"};

namespace event_table {

using event_kit::Num;

int32_t Options(ZqrObjectBase* list, int32_t e) {
  return int32_t(Num(event_kit::At(Var(list, evv_event_options).Get(), e)));
}

void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t e) {
  Var(list, evv_event_options)[e] = CValue(0);
  Var(list, evv_event_tags)[e] = CValue(0);
}

void Tags(const CScriptFrame&, ZqrObjectBase* list, int32_t e, const CValue& value) {
  std::string rest = event_kit::Text(value);
  int32_t count = 1;
  for (char c : rest) count += c == ',';
  Var(list, evv_event_tags)[e] = CValue(count);
  for (int32_t t = 0; t < count; ++t) {
    const size_t comma = rest.find(',');
    const std::string tag = comma == std::string::npos ? rest : rest.substr(0, comma);
    Var(list, evv_event_tag)[e][t] = CValue(tag.c_str());
    rest.erase(0, tag.size());
    if (!rest.empty() && rest[0] == ',') rest.erase(0, 1);
  }
}

void NewOption(const CScriptFrame&, ZqrObjectBase* list, int32_t e, const CValue& value) {
  const int32_t n = Options(list, e);
  Var(list, evv_event_option)[e][n] = value;
  Var(list, evv_event_option_costs)[e][n] = CValue("");
  Var(list, evv_event_option_rewards)[e][n] = CValue("");
  Var(list, evv_event_options)[e] = CValue(n + 1);
}

// The type word: after the first double quote up to the next one; without a
// closing quote (or with none at all) it ends at the first space or the end.
std::string TypeWord(const std::string& line) {
  const size_t open = line.find('"');
  const size_t from = open == std::string::npos ? 0 : open + 1;
  size_t to = open == std::string::npos ? std::string::npos : line.find('"', from);
  if (to == std::string::npos) to = line.find(' ', from);
  return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

void OptionType(const CScriptFrame&, ZqrObjectBase* list, int32_t e, const CValue& value) {
  const int32_t o = Options(list, e) - 1;
  if (o < 0) return;
  std::string line = event_kit::Text(value);
  const std::string word = TypeWord(line);
  const CVariableBinding* argument = word == "stats"    ? &evv_event_option_stats
                                     : word == "check"  ? &evv_event_check
                                     : word == "choice" ? &evv_event_choice_event
                                     : word == "shop"   ? &evv_event_shop_tags
                                                        : nullptr;
  if (argument != nullptr) {
    const size_t at = line.find(word);
    if (at != std::string::npos) line.erase(at, word.size());
    const size_t space = line.find(' ');
    if (space != std::string::npos) line.erase(space, 1);
    Text_ReplaceAll(&line, "\"", "");
    Var(list, *argument)[e][o] = CValue(line.c_str());
  }
  Var(list, evv_event_option_type)[e][o] = CValue(word.c_str());
  Var(list, evv_event_option_costs)[e][o] = CValue("none");
  Var(list, evv_event_option_reqs)[e][o] = CValue("none");
}

template <const CVariableBinding& Field>
void OptionField(const CScriptFrame&, ZqrObjectBase* list, int32_t e, const CValue& value) {
  const int32_t o = Options(list, e) - 1;
  if (o >= 0) Var(list, Field)[e][o] = value;
}

void After(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t events = int32_t(Num(Var(list, evv_events).Get()));
  int32_t road = 0;
  for (int32_t e = 0; e < events; ++e) {
    if (event_kit::Is(event_kit::At(Var(list, evv_event_sort).Get(), e), "road"))
      Var(list, evv_road_event)[road++] = CValue(e);
  }
  Var(list, evv_road_events) = CValue(road);
  // The game opens these by name: a missing one would open the first card instead.
  for (const char* name : kEventTableOpenedNames) {
    bool found = false;
    for (int32_t e = 0; e < events && !found; ++e)
      found = event_kit::Is(event_kit::At(Var(list, evv_event).Get(), e), name);
    if (!found) {
      const std::string line = std::string("events.tmr: no event \"") + name + "\", which the game opens by name";
      f.Call(evf_show_debug_message, {CValue(line.c_str())});
    }
  }
}

constexpr uint32_t kValue = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;

const TextTableDesc kEvents{
    "events.tmr",
    &evv_events,
    false,
    {
        {"event_name:", &evv_event, kValue, TextTableConv::Text},
        {"event_type:", &evv_event_sort, kValue, TextTableConv::Text},
        {"event_title:", &evv_event_title, kValue, TextTableConv::Text},
        {"event_text:", &evv_event_text, kValue, TextTableConv::Text},
        {"tags:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &Tags},
        {"option:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &NewOption},
        // The type line keeps its quotes: they bound the type word.
        {"option_type:", nullptr, TABLE_CLEAN_FIRST_SPACE, TextTableConv::Text, 0, nullptr, &OptionType},
        {"option_req:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &OptionField<evv_event_option_reqs>},
        {"option_cost:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &OptionField<evv_event_option_costs>},
        {"option_reward:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &OptionField<evv_event_option_rewards>},
        {"option_win:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &OptionField<evv_event_option_win>},
        {"option_lose:", nullptr, kValue, TextTableConv::Text, 0, nullptr, &OptionField<evv_event_option_lose>},
    },
    &Open,
    nullptr,
    &After,
};

CValue List(const CScriptFrame& f) { return event_kit::Obj(f, "obj_event_list"); }

}  // namespace event_table

QXL_EVENT(obj_event_list, Create, 0) {
  f.Self(evv_road_event_time) = CValue(600 * event_kit::Num(Global(evv_ROAD_SPEED_MULTIPLIER)));
  TextTable_Read(f, f.self, event_table::kEvents);
}

QXL_SCRIPT(scr_event_get_id) {
  const CValue list = event_table::List(f);
  const CValue wanted = f.Arg(0);
  const int32_t events = int32_t(event_kit::Num(f.Of(list, evv_events)));
  for (int32_t e = 0; e < events; ++e) {
    if (event_kit::At(f.Of(list, evv_event).Get(), e) == wanted) {
      f.Return(CValue(e));
      return;
    }
  }
  const std::string line = "scr_event_get_id: no event \"" + event_kit::Text(f.Call(evf_string, {wanted})) +
                           "\", the first event opens instead";
  f.Call(evf_show_debug_message, {CValue(line.c_str())});
  f.Return(CValue(0));
}

std::vector<int32_t> EventTable_TagCandidates(const CScriptFrame& f, const std::vector<CValue>& tags) {
  const CValue list = event_table::List(f);
  std::vector<int32_t> candidates;
  const int32_t events = int32_t(event_kit::Num(f.Of(list, evv_events)));
  for (const CValue& tag : tags) {
    for (int32_t e = 0; e < events; ++e) {
      const int32_t own = int32_t(event_kit::Num(event_kit::At(f.Of(list, evv_event_tags).Get(), e)));
      for (int32_t t = 0; t < own; ++t) {
        if (event_kit::At(f.Of(list, evv_event_tag).Get(), e, t) == tag) candidates.push_back(e);
      }
    }
  }
  return candidates;
}

QXL_SCRIPT(scr_event_get_from_tags) {
  std::vector<CValue> tags;
  for (int32_t a = 0; a < f.argc; ++a) tags.push_back(f.Arg(a));
  const std::vector<int32_t> candidates = EventTable_TagCandidates(f, tags);
  if (candidates.empty()) {
    f.Return(CValue(-1));
    return;
  }
  const int32_t pick = f.Call(evf_irandom, {CValue(int32_t(candidates.size()) - 1)}).Int();
  f.Return(CValue(candidates[size_t(pick)]));
}

// A shop query that the game keeps but that has no effect.
QXL_SCRIPT(scr_event_contain_shop) {}

EVENT_BIND_SCRIPT(scr_event_get_id)
EVENT_BIND_SCRIPT(scr_event_get_from_tags)
EVENT_BIND_SCRIPT(scr_event_contain_shop)
