// The event table read from small save-area tables (the list is a struct
// passed as self, see tests/game/frame/frame_fixture.h): how records,
// tags, values and option lines come out of the lines, the three lookups,
// the names the game opens that a table lacks, and a missing shipped file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"
#include "tests/game/frame/frame_fixture.h"
#include "tests/support/error_text.h"

namespace event_table_test {

// Checks how the text of an event table becomes arrays on a list struct, and how the lookups read
// those arrays. Load puts a shipped and an overriding table in place and runs the list's Create
// event with a plain struct as self, so no list instance is needed. Field, Tags and Id then read
// the result by record, option or name. Most tests go through small case tables of text and
// expected value. The last test leaves Load out, because it needs the shipped table to be absent.
class EventTable : public FrameScriptTest {
 protected:
  ZqrObjectBase* Load(const std::string& table) {
    // Both files must be in place before Create runs, since Create reads the table. The shipped
    // one holds a single record with a name that the test tables do not use.
    Ship("events.tmr", "\t{\n\tevent_name: shipped\n\t}\n");
    Override("events.tmr", table);
    // Each Load builds a new struct, so a test can load several tables in a row without fields of
    // one showing up in the next.
    ZqrObjectBase* list = RootedStruct("event_list");
    qxl_Object_obj_event_list_Create_0(Script_Instance(list), nullptr);
    return list;
  }
  static CValue Id(ZqrObjectBase* list, const char* name) {
    return CallScript(&qxl_Script_scr_event_get_id, list, nullptr, {CValue(name)});
  }
  // Field `name` of record e (option o when o >= 0).
  static std::string Field(ZqrObjectBase* list, const char* name, int e, int o = -1) {
    const CValue record = event_kit::At(Member(list, name), e);
    const CValue v = o < 0 ? record : event_kit::At(record, o);
    // A field that was not written reads as (unset), which keeps it apart from an empty text.
    // Numbers pass through to_string and would read like 2.000000, so the line cases compare text
    // fields only.
    if (v.IsUndefined()) return "(unset)";
    return v.Text() != nullptr ? v.Text() : std::to_string(v.Real());
  }
  static std::string Tags(ZqrObjectBase* list, int e) {
    // The output starts with the stored count and brackets every tag, so an empty tag or a leading
    // space shows: two tags may read 2:[a][ b].
    const int n = int(event_kit::Num(event_kit::At(Member(list, "event_tags"), e)));
    std::string out = std::to_string(n) + ":";
    for (int t = 0; t < n; ++t) out += "[" + Text(Member(list, "event_tag")[e][t]) + "]";
    return out;
  }
};

// One small table per case and what one field of it must read.
struct LineCase {
  // An option of -1 means that the field is held per record; 0 or more picks an option inside it.
  const char* what;
  const char* table;
  const char* field;
  int record, option;
  const char* expected;
};

// The cost cases show that the type line resets an option: it writes none for costs and
// requirements, so a cost survives only when it comes later. Rewards are not reset to none and
// stay empty. Without a type line the costs stay empty too, as in the case of the line before any
// option. Expected texts are literal, double spaces included.
const LineCase kLineCases[] = {
    {"a name line before the first { fills record 0", "\tevent_name: early\n\t{\n\tevent_type: road\n\t}\n", "event", 0,
     -1, "early"},
    {"a value after two spaces keeps one space", "\t{\n\tevent_title:  Wide\n\t}\n", "event_title", 0, -1, " Wide"},
    {"a quoted value is the unquoted one", "\t{\n\tevent_title: \"Quoted words\"\n\t}\n", "event_title", 0, -1,
     "Quoted words"},
    {"a text holding option: also opens an option", "\t{\n\tevent_text: Pick an option: left\n\t}\n", "event_option", 0,
     0, "Pickan  left"},
    {"a cost line before the type line is lost",
     "\t{\n\toption: Go\n\toption_cost: energy:2\n\toption_type: close\n\t}\n", "event_option_costs", 0, 0, "none"},
    {"a cost line after the type line stays", "\t{\n\toption: Go\n\toption_type: close\n\toption_cost: gas:3\n\t}\n",
     "event_option_costs", 0, 0, "gas:3"},
    {"requirements read none after the type line", "\t{\n\toption: Go\n\toption_type: close\n\t}\n",
     "event_option_reqs", 0, 0, "none"},
    {"a reward is empty until a reward line", "\t{\n\toption: Go\n\toption_type: close\n\t}\n", "event_option_rewards",
     0, 0, ""},
    {"a quoted type word ends at its quote", "\t{\n\toption: Go\n\toption_type: \"stats\" energy:2,gas:-10\n\t}\n",
     "event_option_stats", 0, 0, "energy:2,gas:-10"},
    {"an unquoted type word ends at the first space", "\t{\n\toption: Go\n\toption_type: stats money:-4\n\t}\n",
     "event_option_type", 0, 0, "stats"},
    {"an unclosed quote ends the word at a space", "\t{\n\toption: Go\n\toption_type: \"check strong\n\t}\n",
     "event_check", 0, 0, "strong"},
    {"a choice keeps its argument", "\t{\n\toption: Go\n\toption_type: choice next_card\n\t}\n", "event_choice_event",
     0, 0, "next_card"},
    {"an option line before any option: is passed over", "\t{\n\toption_cost: energy:1\n\toption: Go\n\t}\n",
     "event_option_costs", 0, 0, ""},
    {"a line without keys changes nothing", "\t{\n\tevent_title: Kept\n\tjust a note\n\t}\n", "event_title", 0, -1,
     "Kept"},
};

TEST_F(EventTable, LinesFillTheFieldsTheyName) {
  for (const LineCase& c : kLineCases) {
    ZqrObjectBase* list = Load(c.table);
    EXPECT_EQ(Field(list, c.field, c.record, c.option), c.expected) << c.what;
  }
}

// The closing brace is what counts a record: the first case opens two and closes one, so events is
// 1. A tags line without a value still makes one tag, while a missing line makes none.
TEST_F(EventTable, RecordsTagsAndCounts) {
  struct Case {
    const char* what;
    const char* table;
    int events;
    const char* tags0;
  } const cases[] = {
      {"a last record without } is not counted", "\t{\n\tevent_name: a\n\t}\n\t{\n\tevent_name: b\n", 1, "0:"},
      {"tags split at commas", "\t{\n\ttags: a,b\n\t}\n", 1, "2:[a][b]"},
      {"a space after a comma starts the next tag", "\t{\n\ttags: a, b\n\t}\n", 1, "2:[a][ b]"},
      {"an empty tags value is one empty tag", "\t{\n\ttags:\n\t}\n", 1, "1:[]"},
      {"no tags line: no tags", "\t{\n\tevent_name: bare\n\t}\n", 1, "0:"},
  };
  for (const Case& c : cases) {
    ZqrObjectBase* list = Load(c.table);
    EXPECT_EQ(Member(list, "events").Real(), c.events) << c.what;
    EXPECT_EQ(Tags(list, 0), c.tags0) << c.what;
  }
  // The uncounted record's fields were still written at index `events`.
  ZqrObjectBase* list = Load(cases[0].table);
  // The last record was opened as index 1 and filled there, but a loop that stops at events does
  // not reach it.
  EXPECT_EQ(Field(list, "event", 1), "b");
}

// The four records differ on purpose: two share the name twin, one spells its type Road with a
// capital, and one carries the tag !rain. Record 2 has no tags, so no tag lookup can find it.
// Tests refer to records by position, so inserting one shifts the expected indices.
const char kLookups[] =
    "\t{\n\tevent_name: first\n\tevent_type: road\n\ttags: rain,night\n\t}\n"
    "\t{\n\tevent_name: twin\n\tevent_type: normal\n\tevent_title: One\n\ttags: night\n\t}\n"
    "\t{\n\tevent_name: twin\n\tevent_type: road\n\tevent_title: Two\n\t}\n"
    "\t{\n\tevent_name: other\n\tevent_type: Road\n\ttags: !rain\n\t}\n";

TEST_F(EventTable, LookUpByNameRoadListAndTags) {
  ZqrObjectBase* list = Load(kLookups);
  EXPECT_EQ(Id(list, "twin").Real(), 1) << "the first of two records of one name";
  EXPECT_EQ(Id(list, "other").Real(), 3);
  // The name lookup falls back to record 0 and logs the miss. An answer of 0 therefore does not
  // prove that the name exists.
  EXPECT_EQ(Id(list, "missing").Real(), 0) << "a name the table lacks opens the first card";
  EXPECT_NE(Log().find("no event \"missing\""), std::string::npos) << Log();
  EXPECT_EQ(Id(list, "shipped").Real(), 0) << "the save area's table replaced the shipped one";
  // Road events in file order; "Road" is not "road".
  EXPECT_EQ(Member(list, "road_events").Real(), 2);
  EXPECT_EQ(Member(list, "road_event")[0].Real(), 0);
  EXPECT_EQ(Member(list, "road_event")[1].Real(), 2);
  std::vector<int32_t> candidates;
  {
    // The frame is built by hand because the helper takes one directly. It points at result, which
    // is declared first and so outlives it; the candidates are copied out before the block ends.
    CValue result;
    CScriptFrame f(Script_Instance(list), nullptr, &result.v, 0, nullptr, "tags", 0);
    candidates = EventTable_TagCandidates(f, {CValue("rain"), CValue("night")});
    EXPECT_EQ(EventTable_TagCandidates(f, {CValue("rain")}).size(), 1u) << "\"!rain\" is a tag of its own";
  }
  // Record 0 carries both tags, record 1 one of them: drawn 2:1.
  EXPECT_EQ(candidates, (std::vector<int32_t>{0, 0, 1}));
  // The draw is random, so either record tagged night is accepted.
  const CValue drawn = CallScript(&qxl_Script_scr_event_get_from_tags, list, nullptr, {CValue("night")});
  EXPECT_TRUE(drawn.Real() == 0 || drawn.Real() == 1) << drawn.Real();
  // Unlike the name lookup, the tag lookup answers -1 when no record fits or no tag is passed, so
  // its callers have to test for that before using the index.
  EXPECT_EQ(CallScript(&qxl_Script_scr_event_get_from_tags, list, nullptr, {CValue("snow")}).Real(), -1);
  EXPECT_EQ(CallScript(&qxl_Script_scr_event_get_from_tags, list, nullptr, {}).Real(), -1);
}

TEST_F(EventTable, NoRoadRecordsAndTheTimerLength) {
  // The multiplier is set before Load so that Create finds it when it sets the road time. The time
  // is set even when the table has no road records.
  InFrame([](const CScriptFrame&) { Global(evv_ROAD_SPEED_MULTIPLIER) = CValue(1.5); });
  ZqrObjectBase* list = Load("\t{\n\tevent_name: calm\n\tevent_type: normal\n\t}\n");
  EXPECT_EQ(Member(list, "road_events").Real(), 0);
  EXPECT_EQ(Member(list, "road_event_time").Real(), 900);
}

TEST_F(EventTable, NamesTheGameOpensAreListedWhenMissing) {
  Load("\t{\n\tevent_name: no_money\n\t}\n\t{\n\tevent_name: car_full\n\t}\n");
  // No name is looked up here: the lines come from loading alone. The comparison works both ways,
  // so a present name must not be listed and an absent one must be.
  for (const char* name : kEventTableOpenedNames) {
    const bool present = std::string(name) == "no_money" || std::string(name) == "car_full";
    EXPECT_EQ(Log().find("no event \"" + std::string(name) + "\"") == std::string::npos, present) << name;
  }
}

TEST_F(EventTable, AMissingShippedTableStopsTheLoad) {
  // The struct is made directly, since Load would ship a table. The error has to name the file, so
  // that whoever sees it knows what is absent.
  ZqrObjectBase* list = RootedStruct("event_list");
  const std::string error = MessageOf([&] { qxl_Object_obj_event_list_Create_0(Script_Instance(list), nullptr); });
  EXPECT_NE(error.find("events.tmr"), std::string::npos) << error;
}

}  // namespace event_table_test
