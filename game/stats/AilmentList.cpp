// The ailment table, obj_ailment_list: 22 kinds written here rather than read
// from a table file. Active ailments and saves hold a row's index, so the row
// order below is part of the save format and must never change.
// Invariant: the Create event is the table's only writer.
#include <string>

#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace ailment_list {

// A row's position in kRows is its ailment id: SetRow copies row i into element i of several
// parallel arrays, so one index reads every column of a kind.
struct Row {
  // Letters only, and unique. scr_ailment_get_id strips all but letters from the name it is given
  // before comparing, so a key with a digit or underscore would never be found; of two equal keys
  // the later row would win.
  const char* key;
  const char* name;
  const char* desc;
  // A "neutral" kind is counted by neither the negative nor the positive count, but a random
  // choice of "both" can still draw one.
  const char* type;
  // scr_ailment_get_expire_time multiplies this by 60: 8 becomes 480 minutes, while -1 becomes
  // -60, which the timers skip because it is not above 0.
  double hours;
  bool sleepCure;
};

// Titles and descriptions are the game's own wording.
constexpr Row kRows[] = {
    {"headache", "Headache", "Every hit in a road event hurts twice.", "negative", 8, false},
    {"social", "Social", "Riders gain levels faster.", "positive", 8, false},
    {"drunk", "Drunk", "Tipsy at the wheel. Road events give you less time to think.", "neutral", 8, true},
    {"hungry", "Hungry", "Every energy cost is 1 higher.", "negative", -1, false},
    {"dirty", "Dirty", "Nobody wants to sit close: riders earn less experience.", "negative", -1, false},
    {"inspired", "Inspired", "Your next energy cost drops to 0, then this fades.", "positive", -1, true},
    {"satisfied", "Satisfied", "Every energy cost is 1 lower.", "positive", 2, true},
    {"starving", "Starving", "Every energy cost is 2 higher.", "negative", -1, false},
    {"hot", "Hot", "Parched: each hit in a road event also drains 1 gas.", "negative", 4, true},
    {"zone", "In the Zone", "The car sips gas: drain down by a quarter.", "positive", -1, true},
    {"speeded", "Speeded", "Energy costs drop by 5, but a road event leaves you drained.", "positive", -1, true},
    {"low", "Withdrawal", "Every energy cost is 3 higher. It stings.", "negative", 24, false},
    {"tired", "Tired", "Your energy limit is down by \xC2\xA7tired_stacks.", "negative", -1, true},
    {"cold", "Cold", "Shivering: each hit in a road event also costs 1 durability.", "negative", 4, true},
    {"spender", "Spender", "Buying something gives 1 energy (\xC2\xA7spender_stacks to go).", "positive", -1, false},
    {"saver", "Saver", "Buying something costs 1 energy (\xC2\xA7saver_stacks to go).", "negative", -1, false},
    {"happy", "Happy", "One more chance at an extra turn in road events.", "positive", 3, true},
    {"sad", "Sad", "No extra turns in road events.", "negative", 5, true},
    {"high", "High", "Floating. Better not drive like this.", "neutral", 4, true},
    {"scared", "Stressed", "Your next skill uses up one more charge.", "negative", 3, true},
    {"wasted", "Wasted", "Far too drunk to drive. Road events give you very little time.", "neutral", 5, true},
    {"camping", "Camping", "Resting costs the car nothing and fills your energy.", "neutral", -1, true},
};
// A new row also needs the count and the loop bounds in the Create event changed, and the upper id
// of 21 in CountOfType.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 22, "the save format holds 22 rows");

// Writes through Self, so it must run inside an event of obj_ailment_list.
void SetRow(const CScriptFrame& f, int i) {
  const Row& r = kRows[i];
  f.Self(var_ailment)[i] = CValue(r.key);
  f.Self(var_ailment_name)[i] = CValue(r.name);
  f.Self(var_ailment_desc)[i] = CValue(r.desc);
  // The sprite follows the key, not the title: "zone" looks up "spr_ailment_zone" although the
  // player reads "In the Zone".
  f.Self(var_ailment_sprite)[i] = Game_ObjectIndex(f, (std::string("spr_ailment_") + r.key).c_str());
  f.Self(var_ailment_type)[i] = CValue(r.type);
  f.Self(var_ailment_hours)[i] = CValue(r.hours);
  f.Self(var_ailment_sleep_cure)[i] = CValue(r.sleepCure);
}

}  // namespace ailment_list

QXL_EVENT(obj_ailment_list, Create, 0) {
  // Here the count is of table rows; the field of the same name on obj_stats_controller counts
  // held slots.
  f.Self(var_ailments) = CValue(22);
  for (int i = 0; i <= 11; ++i) ailment_list::SetRow(f, i);
  // The descriptions of "speeded" and "low" spell out these two amounts as plain text, so a new
  // value needs new wording too.
  f.Self(var_speeded_amount) = CValue(5);
  f.Self(var_low_amount) = CValue(3);
  for (int i = 12; i <= 21; ++i) ailment_list::SetRow(f, i);
}
