// The ending table and its lookups, the memory table and the run's memory
// list, and the unlocks an ending earns, in the endings' test world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"
#include "tests/game/endings/endings_world.h"

namespace ending_tables_test {

// Each test drives script functions inside a small simulated game world and compares what they
// leave behind with expected text. A body handed to AtFirstStep receives a live CScriptFrame,
// prepares instance fields if it needs to, calls scripts and pushes the answers into a local
// vector. Values become text inside the callback, while the frame is there to convert them, and
// the comparison follows after the run. EndingsWorld_Run must return an empty string first, so a
// failed run ends the test before its partial answers are compared.
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_set);

std::string T(const CScriptFrame& f, const CValue& v) { return EndingsWorld_Text(f, v); }
// Calls a script with exactly one argument and gives its result as text, so numbers, flags and
// strings can sit in one expected list: a true answer reads "1", a missing id "-1".
std::string Ask(const CScriptFrame& f, ScriptFunction script, const CValue& arg) { return T(f, f.Call(script, {arg})); }
// The lines of an array value, joined by "|".
std::string Lines(const CScriptFrame& f, const CValue& a) {
  // With no entries to join, the value itself is turned into text instead of giving an empty
  // string.
  if (a.Length() <= 0) return T(f, a);
  std::string out;
  // The parentheses matter because + binds tighter than ?:. The separator goes before each entry
  // but the first, so two entries give "a|b" with no trailing bar.
  for (int i = 0; i < a.Length(); ++i) out += (i ? "|" : "") + T(f, a[i]);
  return out;
}
// The meta controller holds what outlasts a run: the endings reached, the unlocks earned and the
// song groups. The stats controller below holds the current run's memory list.
CValue Meta(const CScriptFrame& f) { return EndingsWorld_Find(f, "obj_meta_save_controller"); }
CValue Stats(const CScriptFrame& f) { return EndingsWorld_Find(f, "obj_stats_controller"); }
// Replaces an instance's list with exactly these values. Starting from a zero-length array drops
// old entries, and array_set then grows it one index at a time; empty input leaves an empty list.
// A matching count field is not touched, so callers set it themselves.
void SetList(const CScriptFrame& f, const CValue& inst, const char* name, const std::vector<CValue>& values) {
  EndingsWorld_Set(f, inst, name, f.Call(fn_array_create, {CValue(0)}));
  const CValue a = EndingsWorld_Get(f, inst, name);
  for (size_t i = 0; i < values.size(); ++i) f.Call(fn_array_set, {a, CValue(int(i)), values[i]});
}
// The run's memory list as "a,b,c (n)".
std::string RunMemories(const CScriptFrame& f) {
  // The list and its length are separate fields. Only the first "memories" entries are shown, so a
  // leftover past the count would not appear.
  const CValue list = EndingsWorld_Get(f, Stats(f), "memory");
  const int n = int(EndingsWorld_Get(f, Stats(f), "memories").Real());
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + T(f, list[i]);
  return out + " (" + std::to_string(n) + ")";
}

// Runs `body` once the lists have read their tables (the first step).
std::string AtFirstStep(std::function<void(const CScriptFrame&)> body, const char* scenario = nullptr) {
  EndingsWorld w;
  w.frames = 1;
  if (scenario != nullptr) w.scenario = scenario;
  w.before = [&](const CScriptFrame& f, int n) {
    // The body appends to the caller's vectors, so it is tied to step 1 to run once.
    if (n == 1) body(f);
  };
  return EndingsWorld_Run(w);
}

TEST(EndingTable, LookupsByNameAndIdWithFixedAnswersForNoRecord) {
  std::vector<std::string> seen;
  ASSERT_EQ(AtFirstStep([&](const CScriptFrame& f) {
              // "race" is the record at id 2; a name with no record gives -1.
              seen.push_back(Ask(f, qxl_Script_scr_ending_get_id, CValue("race")));
              seen.push_back(Ask(f, qxl_Script_scr_ending_get_id, CValue("nowhere")));
              // -1, past the table and a text: each reader's fixed answer.
              for (const CValue& id : {CValue(-1), CValue(11), CValue("2")}) {
                seen.push_back(Ask(f, qxl_Script_scr_ending_get_devname, id) + "/" +
                               Ask(f, qxl_Script_scr_ending_get_title, id) + "/" +
                               Ask(f, qxl_Script_scr_ending_get_text, id) + "/" +
                               Ask(f, qxl_Script_scr_ending_get_unlock, id));
              }
              seen.push_back(Ask(f, qxl_Script_scr_ending_get_devname, CValue(2)) + "/" +
                             Ask(f, qxl_Script_scr_ending_get_title, CValue(0)) + "/" +
                             Ask(f, qxl_Script_scr_ending_get_unlock, CValue(2)));
              // For a valid id the text is an array of lines, unlike the single error string for a
              // bad id, so it goes through Lines. The leading space of each line is kept.
              seen.push_back(Lines(f, f.Call(qxl_Script_scr_ending_get_text, {CValue(1)})));
              // The record without "unlock:" and "music:" has "none" in both.
              const CValue list = EndingsWorld_Find(f, "obj_ending_list");
              seen.push_back(Ask(f, qxl_Script_scr_ending_get_unlock, CValue(1)) + "/" +
                             T(f, EndingsWorld_Get(f, list, "ending_music")[1]) + "/" +
                             T(f, EndingsWorld_Get(f, list, "endings")));
              // This list is indexed by endings reached minus one: the first ending earns
              // car_truck, the second "none", the third car_muscle.
              seen.push_back(Lines(f, EndingsWorld_Get(f, list, "set_unlock")));
            }),
            "");
  const std::vector<std::string> want = {
      "2",
      "-1",
      "error/error/ERROR: no ending text found. Maybe a monkey stole it?/none",
      "error/error/ERROR: no ending text found. Maybe a monkey stole it?/none",
      "error/error/ERROR: no ending text found. Maybe a monkey stole it?/none",
      "race/Stalled Out/racer",
      " Days line one.| Days line two.| Days line three.",
      "none/none/11",
      "car_truck|none|car_muscle|none|harder|none|veteran_start_trait|none|true_ending",
  };
  EXPECT_EQ(seen, want);
}

TEST(EndingTable, ReachedEndingsAndUnlocksComeFromTheLastingProgress) {
  std::vector<std::string> seen;
  ASSERT_EQ(AtFirstStep([&](const CScriptFrame& f) {
              // Two endings reached; a stale third entry past the count is not one of them.
              SetList(f, Meta(f), "ending_done", {CValue(4), CValue(2), CValue(0)});
              EndingsWorld_Set(f, Meta(f), "endings_done", CValue(2));
              for (int id : {2, 4, 0, -1}) {
                seen.push_back(Ask(f, qxl_Script_scr_ending_got, CValue(id)) + " " +
                               Ask(f, qxl_Script_scr_ending_get_meta_number, CValue(id)));
              }
              // Writes through the array held by the controller, so the scripts called next see
              // unlock 9 as earned.
              f.Call(fn_array_set, {EndingsWorld_Get(f, Meta(f), "unlock_got"), CValue(9), CValue(true)});
              seen.push_back(Ask(f, qxl_Script_scr_ending_unlock_get_id, CValue("racer")) + " " +
                             Ask(f, qxl_Script_scr_ending_unlock_get_id, CValue("none")));
              // Only 9 was marked. The others answer 0, and that includes -1 and 200, which must
              // not fail as array indexes.
              for (int id : {9, 0, -1, 15, 200}) seen.push_back(Ask(f, qxl_Script_scr_ending_unlock_got, CValue(id)));
            }),
            "");
  const std::vector<std::string> want = {"1 1", "1 0", "0 -1", "0 -1", "9 -1", "1", "0", "0", "0", "0"};
  EXPECT_EQ(seen, want);
}

TEST(EndingTable, ReaderSkipsCommentsOnceAndCleansKeysInOrder) {
  std::vector<std::string> seen;
  ASSERT_EQ(AtFirstStep(
                [&](const CScriptFrame& f) {
                  const CValue list = EndingsWorld_Find(f, "obj_ending_list");
                  seen.push_back(T(f, EndingsWorld_Get(f, list, "endings")));
                  for (int id : {0, 1}) {
                    // The parts are joined by "/", so the three slashes expected after "One Two"
                    // are one separator followed by the "//" that the text line itself begins
                    // with. In the second record the line loses its "text:" key, which leaves two
                    // spaces in "Has  inside".
                    seen.push_back(Ask(f, qxl_Script_scr_ending_get_devname, CValue(id)) + "/" +
                                   Ask(f, qxl_Script_scr_ending_get_title, CValue(id)) + "/" +
                                   Lines(f, f.Call(qxl_Script_scr_ending_get_text, {CValue(id)})));
                  }
                  // The table counts two endings and this name has no id, so it is not among the
                  // records.
                  seen.push_back(Ask(f, qxl_Script_scr_ending_get_id, CValue("unclosed")));
                },
                "tests/game/endings/table_rules.scenario"),
            "");
  const std::vector<std::string> want = {
      "2",
      // The comment's title is never read; the comment after it is an ordinary line.
      "first/One Two///  second comment is parsed| quoted words",
      // Lines between records go to the next slot; a title holding "text:" also adds a line.
      "loose/Has text: inside/Has  inside",
      "-1",
  };
  EXPECT_EQ(seen, want);
}

// The cap is five. Adding zeta to a full list removes beta at index 1, shifts the rest down and
// appends; eta then removes gamma the same way. Index 0 is never the one dropped, so alpha stays
// throughout.
TEST(Memories, TheListKeepsItsFirstEntryAndDropsTheSecondAtTheCap) {
  std::vector<std::string> seen;
  ASSERT_EQ(AtFirstStep([&](const CScriptFrame& f) {
              auto add = [&](const char* name) { f.Call(qxl_Script_scr_memory_add, {CValue(name)}); };
              seen.push_back(Ask(f, qxl_Script_scr_memory_got, CValue("alpha")));
              for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon"}) add(name);
              seen.push_back(RunMemories(f));
              add("zeta");
              seen.push_back(RunMemories(f));
              add("eta");
              seen.push_back(RunMemories(f));
              // Unknown, duplicate (also when full): nothing changes.
              add("omega");
              add("delta");
              add("alpha");
              f.Call(qxl_Script_scr_memory_add, {CValue()});
              seen.push_back(RunMemories(f));
              // An evicted memory is no longer had and can come back.
              seen.push_back(Ask(f, qxl_Script_scr_memory_got, CValue("beta")) +
                             Ask(f, qxl_Script_scr_memory_got, CValue("gamma")) +
                             Ask(f, qxl_Script_scr_memory_got, CValue("eta")));
              // The list is full again, so the returning gamma pushes out delta, now at index 1,
              // and goes to the end rather than to its old place.
              add("gamma");
              seen.push_back(RunMemories(f));
              // Ids come from the memory table, not from the run's list: gamma is 2 although it is
              // now last in the list. The lookup is case-sensitive, so "Alpha" gives -1.
              seen.push_back(Ask(f, qxl_Script_scr_memory_get_id, CValue("alpha")) + " " +
                             Ask(f, qxl_Script_scr_memory_get_id, CValue("gamma")) + " " +
                             Ask(f, qxl_Script_scr_memory_get_id, CValue("omega")) + " " +
                             Ask(f, qxl_Script_scr_memory_get_id, CValue("Alpha")));
            }),
            "");
  const std::vector<std::string> want = {
      "0",
      "alpha,beta,gamma,delta,epsilon (5)",
      "alpha,gamma,delta,epsilon,zeta (5)",
      "alpha,delta,epsilon,zeta,eta (5)",
      "alpha,delta,epsilon,zeta,eta (5)",
      "001",
      "alpha,epsilon,zeta,eta,gamma (5)",
      "0 2 -1 -1",
  };
  EXPECT_EQ(seen, want);
}

TEST(Memories, TableRecordsLandAtTheirIndexAndTheFirstOfTwoNamesWins) {
  EndingsWorld w;
  w.frames = 1;
  w.scenario = "tests/game/endings/memory_rules.scenario";
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int) {
    const CValue list = EndingsWorld_Find(f, "obj_memory_list");
    // The count is 3 while the name array has four entries, so code walking the table must go by
    // "memories" and not by the array's length.
    seen.push_back(T(f, EndingsWorld_Get(f, list, "memories")));
    seen.push_back(Lines(f, EndingsWorld_Get(f, list, "memory")));
    seen.push_back(Lines(f, EndingsWorld_Get(f, list, "memory_text")));
    // The name stands at indexes 0 and 2, and the lookup answers 0.
    seen.push_back(Ask(f, qxl_Script_scr_memory_get_id, CValue("twice")));
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  // The third record has no text; the loose key line after the last "}" lands one past it.
  const std::vector<std::string> want = {"3", "twice|second|twice|loose", "The  first text.|The second.", "0"};
  EXPECT_EQ(seen, want);
}

// What one call of the queue leaves: "ids" and the earned flags of the unlocks it names.
struct UnlockCase {
  const char* what;
  int ending;                  // END_SAVE_ENDING_ID
  int done;                    // endings reached, this one counted
  std::vector<int> gotBefore;  // unlock ids earned in earlier runs
  // The number of names also becomes song_groups_unlocked.
  std::vector<CValue> groups;  // song groups unlocked earlier
  // Ids in queue order, separated by spaces. The entry -1 stands for the ending's song and not for
  // an unlock; an empty string means nothing was queued.
  const char* queue;           // the queued ids
};

// The queue takes the unlock for the number of endings reached, then the ending's own unlock, then
// -1 for its song group. Each is left out if it was had before.
TEST(EndingUnlocks, TheCountOfEndingsTheOwnUnlockAndTheSongGroupAreQueuedOnce) {
  // Unlock ids: car_truck 0, car_muscle 1, camping_gear 3, veteran_start_trait 4, true_ending 5,
  // prison 6, vistas 8, racer 9, harder 10, worker 11. Music: game_over song_a, race song_b (groups),
  // prison song_c (a track, no group).
  const std::vector<UnlockCase> cases = {
      {"first ending", 0, 1, {}, {}, "0 8 -1"},
      {"second ending: nothing from the list", 2, 2, {0}, {}, "9 -1"},
      {"third", 6, 3, {0}, {}, "1 11"},
      {"fifth", 6, 5, {0, 1}, {}, "10 11"},
      {"seventh", 6, 7, {0, 1, 10}, {}, "4 11"},
      {"ninth", 6, 9, {0, 1, 10, 4}, {}, "5 11"},
      {"past the list", 6, 12, {0, 1, 10, 4, 5}, {}, "11"},
      {"repeated: only the still-locked music", 0, 3, {0, 1, 8}, {}, "-1"},
      {"repeated, music had", 0, 3, {0, 1, 8}, {CValue("song_b"), CValue("song_a")}, ""},
      {"own unlock the list's", 3, 1, {}, {}, "0"},
      {"a track that is no group", 4, 2, {0}, {}, "6"},
  };
  for (const UnlockCase& c : cases) {
    std::string queue, flags;
    ASSERT_EQ(AtFirstStep([&](const CScriptFrame& f) {
                EndingsWorld_Set(f, Meta(f), "endings_done", CValue(c.done));
                // Fetched before the call and read again after it, so the flag check relies on the
                // script marking unlocks in this same array.
                const CValue got = EndingsWorld_Get(f, Meta(f), "unlock_got");
                for (int u : c.gotBefore) f.Call(fn_array_set, {got, CValue(u), CValue(true)});
                SetList(f, Meta(f), "song_group_name", c.groups);
                EndingsWorld_Set(f, Meta(f), "song_groups_unlocked", CValue(int(c.groups.size())));
                // The script takes no arguments; the ending it works on comes from this global.
                Global(env_END_SAVE_ENDING_ID) = CValue(c.ending);
                f.Call(qxl_Script_scr_ending_queue_unlocks, {});
                const int n = int(ending_kit::R(f, env_unlock_queue));
                const CValue ids = ending_kit::Mine(f, env_unlock_id);
                for (int i = 0; i < n; ++i) {
                  queue += (i ? " " : "") + T(f, ids[i]);
                  const double u = ids[i].Real();
                  // The song entry -1 has no flag in unlock_got and would be a bad index, so it is
                  // skipped.
                  if (u >= 0) flags += T(f, got[int(u)]);
                }
              }),
              "")
        << c.what;
    EXPECT_EQ(queue, c.queue) << c.what;
    // Every queued unlock is already marked earned.
    EXPECT_EQ(flags.find('0'), std::string::npos) << c.what;
  }
}

TEST(EndingUnlocks, PopUpTextsNameTheUnlockOrTheSong) {
  EndingsWorld w;
  w.frames = 1;
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int) {
    const CValue screen = EndingsWorld_Make(f, "obj_ending");
    // Id -1 names no unlock, so an ending screen with a known ending is set up before the pop-ups
    // are made.
    EndingsWorld_Set(f, screen, "ending_id", CValue(2));
    for (const CValue& uid : {CValue(-1), CValue(9)}) {
      f.Call(qxl_Script_scr_create_ending_unlock, {uid});
      const CValue popup = EndingsWorld_Find(f, "obj_ending_unlock");
      seen.push_back(T(f, EndingsWorld_Get(f, popup, "text")));
      // The pop-up is looked up by object name, so the first must be gone before the second is
      // made, or the lookup could find the old one.
      f.Call(enfn_instance_destroy, {popup});
    }
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  const std::vector<std::string> want = {"Tune 1 by The Test Band added to music library.", "Got racer"};
  EXPECT_EQ(seen, want);
}

}  // namespace ending_tables_test
