// The quest log written, read back into a fresh calendar and compared field
// by field; the keys a log writes; the log rebuilt from the quest table, and
// the entries dropped or defaulted when the save does not fit the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/loading/RestoreScripts.h"
#include "game/saving/SaveScripts.h"
#include "tests/game/loading/restore_world.h"

namespace restore_calendar_test {

// The quest table: dev names by index; "gone" is in the save's table but not the running one.
const std::vector<std::string> kQuests = {"festival", "lost_dog", "mail_run", "old_friend", "gone"};

CValue A(const CScriptFrame& f, std::initializer_list<CValue> v) { return Rw_Array(f, v); }

void QuestTable(const CScriptFrame& f) {
  const CValue list = Rw_Make(f, "obj_rs_quest_list");
  Rw_Set(f, list, "quest_title", A(f, {"Fair", "Dog", "Mail", "Friend"}));
  Rw_Set(f, list, "quest_desc", A(f, {"Fair at §dest", "Find it near §dest, not §dest", "Post", "Visit"}));
  Rw_Set(f, list, "quest_type", A(f, {"fetch", "find", "deliver", "visit"}));
  Rw_Set(f, list, "quest_days", A(f, {CValue(3), CValue(4), CValue(5), CValue(6)}));
  Rw_Set(f, list, "quest_objective_dest",
         A(f, {A(f, {"town"}), A(f, {"lake", "woods", "hill"}), A(f, {"city"}), A(f, {"farm"})}));
  Rw_Set(f, list, "quest_objective_type",
         A(f, {A(f, {"go"}), A(f, {"go", "talk", "go"}), A(f, {"give"}), A(f, {"go"})}));
  const CValue map = Rw_Make(f, "obj_rs_map");
  Rw_Set(f, map, "dest_name", A(f, {"Pinewood", "Dusty Flats", "Harbour", "Old Mill", "Red Rock"}));
}

// One log entry: quest q, log id, objectives with their destinations.
struct Entry {
  int quest;
  int logId;
  CValue dest;  // filled in the run: a number or an array
  int objectives;
  double descH;
};

CValue Calendar(const CScriptFrame& f, int next, const std::vector<Entry>& entries) {
  const CValue cal = Rw_Make(f, "obj_rs_calendar");
  Rw_Set(f, cal, "next_log_id", CValue(next));
  Rw_Set(f, cal, "quests", CValue(int(entries.size())));
  std::vector<CValue> none;
  for (const char* name :
       {"quest_id", "quest_log_id", "quest_start_month", "quest_start_day", "quest_end_month", "quest_end_day",
        "quest_hh", "quest_objectives", "quest_desc_h", "quest_dest", "quest_objective_dest", "quest_objective_done",
        "quest_objective_pin_active", "quest_objective_progress", "quest_objective_progress_id"}) {
    Rw_Set(f, cal, name, Rw_Array(f, {}));
  }
  const auto fresh = [&] { return Rw_Array(f, {}); };
  CValue id = fresh(), log = fresh(), sm = fresh(), sd = fresh(), em = fresh(), ed = fresh(), hh = fresh();
  CValue objs = fresh(), dh = fresh(), dest = fresh(), od = fresh(), done = fresh(), pin = fresh(), prog = fresh();
  CValue pid = fresh();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const int n = int(i);
    id[n] = CValue(e.quest);
    log[n] = CValue(e.logId);
    sm[n] = CValue(n % 12);
    sd[n] = CValue(n + 1);
    em[n] = CValue((n + 1) % 12);
    ed[n] = CValue(n + 2);
    hh[n] = CValue(n == 3 ? 2 : -1);
    objs[n] = CValue(e.objectives);
    dh[n] = CValue(e.descH);
    dest[n] = e.dest;
    CValue o = fresh(), d = fresh(), p = fresh(), g = fresh(), gi = fresh();
    for (int j = 0; j < e.objectives; ++j) {
      o[j] = CValue(10 * n + j);
      d[j] = CValue(j % 2 == 1);
      p[j] = CValue(false);
      g[j] = CValue(100 * n + j);
      gi[j] = CValue(("p" + std::to_string(n) + "_" + std::to_string(j)).c_str());
    }
    od[n] = o;
    done[n] = d;
    pin[n] = p;
    prog[n] = g;
    pid[n] = gi;
  }
  Rw_Set(f, cal, "quest_id", id);
  Rw_Set(f, cal, "quest_log_id", log);
  Rw_Set(f, cal, "quest_start_month", sm);
  Rw_Set(f, cal, "quest_start_day", sd);
  Rw_Set(f, cal, "quest_end_month", em);
  Rw_Set(f, cal, "quest_end_day", ed);
  Rw_Set(f, cal, "quest_hh", hh);
  Rw_Set(f, cal, "quest_objectives", objs);
  Rw_Set(f, cal, "quest_desc_h", dh);
  Rw_Set(f, cal, "quest_dest", dest);
  Rw_Set(f, cal, "quest_objective_dest", od);
  Rw_Set(f, cal, "quest_objective_done", done);
  Rw_Set(f, cal, "quest_objective_pin_active", pin);
  Rw_Set(f, cal, "quest_objective_progress", prog);
  Rw_Set(f, cal, "quest_objective_progress_id", pid);
  return cal;
}

// A fresh calendar as its creation leaves it, before the loader.
CValue Fresh(const CScriptFrame& f, const CValue& old) {
  if (old.Real() >= 0) Rw_Destroy(f, old);
  const CValue cal = Rw_Make(f, "obj_rs_calendar");
  Rw_Set(f, cal, "quest_expand_objective_h", CValue(14));
  Rw_Set(f, cal, "quest_expand_desc_h", CValue(36));
  Rw_Set(f, cal, "quest_expand_extra_h", CValue(4));
  Rw_Set(f, cal, "quest_colors", CValue(8));
  return cal;
}

struct Seen {
  std::string emptyText, richText, noSection;
  std::vector<std::string> saved, loaded, texts;  // per kept entry: "field=value ..."
  std::vector<std::string> defaultLog;
  bool progressIdIsText = false;
};

std::string Row(const CScriptFrame& f, const CValue& cal, int i) {
  std::string out;
  for (const char* name : {"quest_id", "quest_log_id", "quest_start_month", "quest_start_day", "quest_end_month",
                           "quest_end_day", "quest_hh", "quest_objectives"}) {
    out += std::string(name) + "=" + Rw_Text(f, Rw_At(f, cal, name, i)) + " ";
  }
  const int n = Rw_At(f, cal, "quest_objectives", i).Int();
  for (int j = 0; j < n; ++j) {
    out += "[";
    for (const char* name : {"quest_objective_done", "quest_objective_pin_active", "quest_objective_progress",
                             "quest_objective_progress_id"}) {
      out += Rw_Text(f, Rw_At(f, cal, name, i, j)) + " ";
    }
    const CValue d = Rw_At(f, cal, "quest_objective_dest", i, j);
    out += (d.Kind() == VALUE_ARRAY ? std::string("list") : Rw_Text(f, d)) + "]";
  }
  return out;
}

TEST(RestoreCalendar, WritesTheLogAndRestoresItFieldByField) {
  RestoreWorld w;
  Seen seen;
  w.answers["scr_quest_get_dev_name"] = [](const CScriptFrame& f) {
    const int q = f.Arg(0).Int();
    return CValue(q >= 0 && q < int(kQuests.size()) ? kQuests[size_t(q)].c_str() : "none");
  };
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& f) {
    for (size_t q = 0; q + 1 < kQuests.size(); ++q) {
      if (kQuests[q] == Rw_Text(f, f.Arg(0))) return CValue(int(q));
    }
    return CValue(-1);
  };
  // A candidate list again for the objectives that had one.
  w.answers["scr_quest_objective_set_dest"] = [](const CScriptFrame& f) { return Rw_Array(f, {CValue(1), CValue(2)}); };
  // The service finds a destination among the objectives: the place of map index 4.
  w.answers["scr_quest_set_dest"] = [](const CScriptFrame& f) {
    const CValue cal = Game_ObjectIndex(f, "obj_calendar");
    CValue dest = Rw_Get(f, cal, "quest_dest");
    dest[f.Arg(0).Int()] = CValue(4);
    Rw_Set(f, cal, "quest_dest", dest);
    return CValue();
  };
  w.body = [&](const CScriptFrame& f) {
    QuestTable(f);
    // The empty log.
    CValue cal = Calendar(f, 5, {});
    Rw_Open(f);
    f.Call(qxl_Script_scr_save_calendar);
    seen.emptyText = Rw_Close(f);
    // Twelve entries: 0 at -1, 2 with candidate lists, 4-6 log ids 7/13/14,
    // 7 with three objectives, 8 of a quest the table lost, 1 and 11 with 13 and 3 objectives.
    Rw_Destroy(f, cal);
    std::vector<Entry> entries;
    for (int i = 0; i < 12; ++i) entries.push_back({i % 4, 20 + i, CValue(i % 5), 1, 38});
    entries[0].dest = CValue(-1);
    entries[0].quest = 1;
    entries[1].objectives = 13;
    entries[11].objectives = 3;
    entries[2].dest = Rw_Array(f, {CValue(3), CValue(4)});
    entries[4].logId = 7;
    entries[5].logId = 13;
    entries[6].logId = 14;
    entries[7].objectives = 3;
    entries[7].descH = 99;
    entries[8].quest = 4;
    cal = Calendar(f, 33, entries);
    // Entry 2's first objective holds a candidate list and is pinned; entry 3's progress id is a number.
    CValue od = Rw_Get(f, cal, "quest_objective_dest");
    od[2][0] = Rw_Array(f, {CValue(3), CValue(4)});
    Rw_Set(f, cal, "quest_objective_dest", od);
    CValue pin = Rw_Get(f, cal, "quest_objective_pin_active");
    pin[2][0] = CValue(true);
    Rw_Set(f, cal, "quest_objective_pin_active", pin);
    CValue pid = Rw_Get(f, cal, "quest_objective_progress_id");
    pid[3][0] = CValue(42);
    Rw_Set(f, cal, "quest_objective_progress_id", pid);
    for (int i = 0; i < 12; ++i) {
      if (i != 8) seen.saved.push_back(Row(f, cal, i));
    }
    Rw_Open(f);
    f.Call(qxl_Script_scr_save_calendar);
    seen.richText = Rw_Close(f);
    cal = Fresh(f, cal);
    Rw_Open(f, seen.richText);
    f.Call(qxl_Script_scr_load_calendar);
    Rw_Close(f);
    const int kept = Rw_Get(f, cal, "quests").Int();
    for (int i = 0; i < kept; ++i) {
      seen.loaded.push_back(Row(f, cal, i));
      seen.texts.push_back(
          Rw_Text(f, Rw_At(f, cal, "quest_desc", i)) + "|" + Rw_Text(f, Rw_At(f, cal, "quest_color_id", i)) + "|" +
          Rw_Text(f, Rw_At(f, cal, "quest_expanded_h", i)) + "|" + Rw_Text(f, Rw_At(f, cal, "quest_expanded", i)) +
          "|" + Rw_Text(f, Rw_At(f, cal, "quest_title", i)) + "|" +
          Rw_Text(f, Rw_At(f, cal, "quest_objective_type", i, 0)));
    }
    seen.progressIdIsText = Rw_At(f, cal, "quest_objective_progress_id", 3, 0).Text() != nullptr;
    seen.defaultLog.push_back(Rw_Text(f, Rw_Get(f, cal, "next_log_id")));
    // No section at all, then an entry without any of its keys.
    cal = Fresh(f, cal);
    Rw_Open(f);
    f.Call(qxl_Script_scr_load_calendar);
    Rw_Close(f);
    seen.defaultLog.push_back(Rw_Text(f, Rw_Get(f, cal, "quests")) + " " + Rw_Text(f, Rw_Get(f, cal, "next_log_id")));
    cal = Fresh(f, cal);
    Rw_Open(f, "[calendar]\r\nquests=\"1\"\r\n");
    f.Call(qxl_Script_scr_load_calendar);
    Rw_Close(f);
    seen.defaultLog.push_back(Row(f, cal, 0) + Rw_Text(f, Rw_At(f, cal, "quest_desc_h", 0)));
  };
  ASSERT_EQ(RestoreWorld_Run(w), "");

  EXPECT_EQ(Rw_Section(seen.emptyText, "calendar"),
            (std::vector<std::string>{"next_log_id=5.000000", "quests=0.000000"}));
  const std::vector<std::string> rich = Rw_Section(seen.richText, "calendar");
  const auto has = [&](const std::string& line) { return std::find(rich.begin(), rich.end(), line) != rich.end(); };
  const auto hasKey = [&](const std::string& key) {
    for (const std::string& l : rich) {
      if (l.compare(0, key.size() + 1, key + "=") == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("quest_dest_normal_0=1.000000"));
  EXPECT_TRUE(has("quest_dest_0=-1.000000"));
  EXPECT_TRUE(has("quest_dest_normal_2=0.000000"));
  EXPECT_FALSE(hasKey("quest_dest_2"));
  EXPECT_TRUE(has("quest_obj_dest_normal_2_0=0.000000"));
  EXPECT_FALSE(hasKey("quest_obj_dest_2_0"));
  // Entry 1 objective 12 and entry 11 objective 2 are two keys with their own values.
  EXPECT_TRUE(has("quest_obj_progress_1_12=112.000000"));
  EXPECT_TRUE(has("quest_obj_progress_11_2=1102.000000"));
  EXPECT_TRUE(has("quest_obj_progress_id_3_0=42"));
  EXPECT_TRUE(has("quest_devname_8=gone"));
  EXPECT_FALSE(hasKey("quest_id_0"));

  // The entry of the lost quest is dropped and the later ones move down.
  ASSERT_EQ(seen.loaded.size(), 11u);
  EXPECT_EQ(RestoreWorld_Lines(w, "quest log entry 8 dropped"), 1u);
  // Entry 2's objective comes back as the candidate list resolved again.
  for (size_t i = 0; i < seen.loaded.size(); ++i) EXPECT_EQ(seen.loaded[i], seen.saved[i]) << "entry " << i;
  EXPECT_TRUE(seen.progressIdIsText);
  // Entry 0 saved -1: "ERROR" at the first mark only, though the service then found a place.
  EXPECT_EQ(seen.texts[0], "Find it near ERROR, not §dest|6|54|0|Dog|go");
  EXPECT_EQ(seen.texts[4], "Fair at Red Rock|0|54|0|Fair|go");
  EXPECT_EQ(seen.texts[5].substr(seen.texts[5].find('|'), 3), "|6|");
  EXPECT_EQ(seen.texts[6].substr(seen.texts[6].find('|'), 3), "|0|");
  // Three objectives: 82 whatever the saved description height (99).
  EXPECT_EQ(seen.texts[7], "Visit|6|82|0|Friend|go");
  EXPECT_EQ(seen.texts[1], "Find it near Dusty Flats, not §dest|0|222|0|Dog|go");
  // Pins: only the pinned objective, with its candidate list, for entry 2.
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_map_add_pins_from_quest_obj"),
            (std::vector<std::string>{"scr_map_add_pins_from_quest_obj([ 1,2 ], 2)"}));
  EXPECT_EQ(RestoreWorld_Calls(w, "scr_quest_objective_set_dest"),
            (std::vector<std::string>{"scr_quest_objective_set_dest(2, 0)"}));
  EXPECT_EQ(seen.defaultLog[0], "33");
  EXPECT_EQ(seen.defaultLog[1], "0 0");
  EXPECT_EQ(seen.defaultLog[2],
            "quest_id=0 quest_log_id=0 quest_start_month=0 quest_start_day=0 quest_end_month=0 quest_end_day=0 "
            "quest_hh=-1 quest_objectives=0 38");
}

}  // namespace restore_calendar_test
