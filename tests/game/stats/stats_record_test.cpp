// The ailment table, a fresh run record, the copy of cross-run counters and
// the resource reads and stats-window texts, on the record as the game
// creates it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"
#include "tests/game/stats/stats_world.h"

namespace stats_record_test {

using stats_kit::Obj;

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
// Numbers go through StatsWorld_Number and anything else through the script function string, so
// money reads "75.5" and the one-element trait array reads "[ 0 ]". A result without text becomes
// "?", because building a std::string from a null pointer is undefined.
std::string Str(const CScriptFrame& f, const CValue& v) {
  if (stats_kit::IsNumber(v)) return StatsWorld_Number(v.Real());
  const CValue s = f.Call(fn_string, {v});
  return s.Text() ? s.Text() : "?";
}

// One frame is enough: the after hook takes three scalar fields and the rows into locals, and the
// expectations compare them once StatsWorld_Run has returned.
TEST(AilmentTable, RowsInSaveOrder) {
  StatsWorld w;
  w.frames = 1;
  std::vector<std::string> rows;
  CValue count, speeded, low;
  w.after = [&](const CScriptFrame& f, int) {
    const CValue list = Obj(f, "obj_ailment_list");
    count = f.Of(list, var_ailments);
    speeded = f.Of(list, var_speeded_amount);
    low = f.Of(list, var_low_amount);
    // The bound is a fixed 22 rather than var_ailments, so a wrong count in the table fails its
    // own check and does not change how many rows are compared.
    for (int i = 0; i < 22; ++i) {
      rows.push_back(Str(f, f.Of(list, var_ailment)[i].Get()) + " " + Str(f, f.Of(list, var_ailment_type)[i].Get()) +
                     " " + Str(f, f.Of(list, var_ailment_hours)[i].Get()));
    }
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(count.Real(), 22);
  EXPECT_EQ(speeded.Real(), 5);
  EXPECT_EQ(low.Real(), 3);
  // The index is what saves hold: order, kind and hours per row.
  const std::vector<std::string> expected = {
      "headache negative 8", "social positive 8",    "drunk neutral 8",      "hungry negative -1",
      "dirty negative -1",   "inspired positive -1", "satisfied positive 2", "starving negative -1",
      "hot negative 4",      "zone positive -1",     "speeded positive -1",  "low negative 24",
      "tired negative -1",   "cold negative 4",      "spender positive -1",  "saver negative -1",
      "happy positive 3",    "sad negative 5",       "high neutral 4",       "scared negative 3",
      "wasted neutral 5",    "camping neutral -1"};
  // Comparing whole vectors pins a row's position as well as its content: hungry has to stay at
  // index 3 and satisfied at 6, since an ailment is stored as that index.
  EXPECT_EQ(rows, expected);
}

// The hook stores each value as text under a key. A key that was never filled reads as an empty
// string from the map, so a hook that did not run fails the comparisons below.
TEST(RunRecord, FreshRecordStartsOnSundayThirdOfJune) {
  StatsWorld w;
  w.frames = 1;
  std::map<std::string, std::string> got;
  w.after = [&](const CScriptFrame& f, int) {
    const CValue s = Stats(f);
    auto put = [&](const char* key, const CValue& v) { got[key] = Str(f, v); };
    put("day", f.Of(s, var_day));
    put("month", f.Of(s, var_month_name)[CValue(f.Of(s, var_month)).Int()].Get());
    put("weekday", f.Of(s, var_current_day_name));
    // Hour times 100 plus minute packs the clock into one number: hour 10 and minute 0 give 1000.
    put("time", CValue(f.Of(s, var_time_hour)) * 100 + CValue(f.Of(s, var_time_minute)));
    put("status", f.Of(s, var_day_status));
    put("money", f.Of(s, var_money));
    put("gas", f.Of(s, var_gas));
    put("energy", f.Of(s, var_energy));
    put("car", f.Of(s, var_car_health));
    put("trait", f.Of(s, var_trait));
    put("slots", f.Of(s, var_upg_slots));
    std::string ailments, starts, meta;
    for (int i = 0; i < 6; ++i) ailments += Str(f, f.Of(s, var_ailment)[i].Get()) + " ";
    for (int i = 0; i < 12; ++i) starts += Str(f, f.Of(s, var_month_start_day)[i].Get()) + " ";
    // Lists the indices whose cross-run flag is set, so a flag added to or dropped from any of the
    // 83 counters changes the string. The length check on var_counter below ties this bound to the
    // real array.
    for (int i = 0; i < 83; ++i) {
      if (f.Of(s, var_counter_meta)[i].Get().Bool()) meta += std::to_string(i) + " ";
    }
    got["ailments"] = ailments;
    got["month_start_day"] = starts;
    got["cross_run"] = meta;
    got["slot9_y"] = Str(f, f.Of(s, var_upg_slot_y)[9].Get());
    got["slot10_y"] = Str(f, f.Of(s, var_upg_slot_y)[10].Get());
    got["counter42"] = Str(f, f.Of(s, var_counter)[42].Get());
    got["counter17"] = Str(f, f.Of(s, var_counter)[17].Get());
    got["counter82"] = Str(f, f.Of(s, var_counter)[82].Get());
    got["counter_len"] = std::to_string(CValue(f.Of(s, var_counter)).Length());
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(got["day"], "3");
  EXPECT_EQ(got["month"], "JUN");
  // Glossary texts keep the space after their key.
  EXPECT_EQ(got["weekday"], " Sunday");
  EXPECT_EQ(got["time"], "1000");
  EXPECT_EQ(got["status"], "day");
  EXPECT_EQ(got["money"], "75.5");
  EXPECT_EQ(got["gas"], "13");
  EXPECT_EQ(got["energy"], "10");
  EXPECT_EQ(got["car"], "27");
  EXPECT_EQ(got["trait"], "[ 0 ]");
  EXPECT_EQ(got["ailments"], "-1 -1 -1 -1 -1 -1 ");
  // Weekday of the first of each month, with Monday as 0. June, the sixth entry, is 4, a Friday,
  // which makes the 3rd a Sunday as expected above. February and March share 3 because a 28-day
  // February shifts nothing.
  EXPECT_EQ(got["month_start_day"], "0 3 3 6 1 4 6 2 5 0 3 5 ");
  EXPECT_EQ(got["cross_run"], "37 38 40 41 42 44 45 68 69 70 74 77 ");
  // The cosmetic slot sprite is 12 high: the slots overlap by a pixel.
  EXPECT_EQ(got["slot9_y"], "130");
  EXPECT_EQ(got["slot10_y"], "141");
  EXPECT_EQ(got["counter42"], "1");
  EXPECT_EQ(got["counter17"], "0.8");
  EXPECT_EQ(got["counter82"], "15");
  EXPECT_EQ(got["counter_len"], "83");
  // No car chosen: eleven slots.
  EXPECT_EQ(got["slots"], "11");
}

TEST(RunRecord, CarTwoHasTwelveSlotsAndAllMenusClearTheLock) {
  StatsWorld w;
  w.frames = 1;
  // The car and the menu flag are set in the create hook, not in after, because the slot count and
  // counter 42 have to see them when the record gets its start values.
  w.create = [](const CScriptFrame&) {
    Global(var_CURRENT_CAR) = CValue(2);
    Global(var_ALL_MENUS_UNLOCKED) = CValue(true);
  };
  CValue slots, lock;
  w.after = [&](const CScriptFrame& f, int) {
    slots = f.Of(Stats(f), var_upg_slots);
    lock = f.Of(Stats(f), var_counter)[42].Get();
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(slots.Real(), 12);
  // Counter 42 starts at 1 in a fresh record, as the test above shows, so a false here comes from
  // the global.
  EXPECT_FALSE(lock.Bool());
}

// Cross-run slots copy what the meta save holds, -1 keeping the start value;
// any other slot never copies; other kinds copy as stored.
TEST(RunRecord, CopyFromMetaTakesOnlyCrossRunSlots) {
  StatsWorld w;
  w.frames = 1;
  std::string got;
  w.after = [&](const CScriptFrame& f, int) {
    const CValue meta = f.Call(fn_instance_create_depth,
                               {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_meta_save_controller")});
    // Every meta slot starts at -1, the value that leaves a counter alone, so the slots set next
    // are the sole candidates for a change.
    for (int i = 0; i < 83; ++i) f.Of(meta, var_meta_counter)[i] = CValue(-1);
    f.Of(meta, var_meta_counter)[37] = CValue(true);
    f.Of(meta, var_meta_counter)[38] = CValue("kept as text");
    f.Of(meta, var_meta_counter)[3] = CValue(99);
    f.Call(qxl_Script_scr_stats_copy_from_meta);
    // Slots 37 and 38 take the stored true and the text; 41 and 42 met -1 and keep their start
    // value 1; 3 is not a cross-run slot, so it stays 0 although the meta save holds 99.
    for (int slot : {37, 38, 41, 42, 3}) got += Str(f, f.Of(Stats(f), var_counter)[slot].Get()) + "|";
  };
  ASSERT_EQ(StatsWorld_Run(w), "");
  EXPECT_EQ(got, "1|kept as text|1|1|0|");
}

}  // namespace stats_record_test
