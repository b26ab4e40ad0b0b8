// Opening the work and sleep places on the real job table and work screen
// (the shops' world, tests/game/places/shops_world.h): how many and which
// jobs a place lists by its environment, the steady position where it was
// earned, the scroller numbers, deleting a work screen, the hostel's
// opening, and one job row as drawn.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/ShopBindings.h"
#include "game/places/WorkUi.h"
#include "tests/game/places/shops_world.h"

namespace work_open_test {

using places_world::Obj;
using places_world::T;

// One job of the table file; an empty environment writes no "env:" entry.
void Job(std::vector<std::string>& lines, const std::string& id, const std::string& env, int cost = 2, int time = 6) {
  lines.push_back("{");
  lines.push_back("\tid: " + id);
  lines.push_back("\ttitle: Title " + id);
  if (!env.empty()) lines.push_back("\tenv: " + env);
  lines.push_back("\tcost: " + std::to_string(cost));
  lines.push_back("\ttime: " + std::to_string(time));
  lines.push_back("\tpay: 40");
  lines.push_back("\tdesc: About " + id);
  lines.push_back("}");
}

// Ids carry the meaning here: a job of one place starts with that place's letter in `kPrefix`,
// while "both" and "anywhere" may turn up in every place. "nowhere" has no environment and
// "capital" has "City" with a capital C, so neither may match the lower-case "city". The steady
// job, 3 energy and 8 hours, is added only on request.
std::vector<std::string> Table(bool steady) {
  std::vector<std::string> l;
  for (const char* id : {"c1", "c2", "c3", "c4"}) Job(l, id, "city");
  Job(l, "both", "city, all");
  Job(l, "anywhere", "all");
  Job(l, "n1", "country");
  Job(l, "n2", "country");
  Job(l, "r1", "rural");
  Job(l, "r2", "rural");
  Job(l, "s1", "city_small");
  Job(l, "s2", "city_small");
  Job(l, "nowhere", "");
  Job(l, "capital", "City");
  if (steady) Job(l, "permanent_position", "none", 3, 8);
  return l;
}

// The first letter of the ids of each environment's own jobs ("-": none).
const std::map<std::string, char> kPrefix = {
    {"country", 'n'}, {"rural", 'r'}, {"city_small", 's'}, {"city", 'c'}, {"desert", '-'}};

// The answers hold references to `quests` and `ailments` and look into them at each call. Both
// sets must therefore outlive the world, and a test can change them in the middle of a run to
// steer the next script call.
StatsWorld World(std::set<std::string>& quests, std::set<std::string>& ailments) {
  StatsWorld w = PlacesWorld_Make();
  w.create = [prev = w.create](const CScriptFrame& f) {
    if (prev) prev(f);
    ShopsWorld_BindStandIns();
  };
  // The quest's name serves as its id, so the `scr_quest_got` answer can look it up by name in
  // `quests`.
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_quest_got"] = [&quests](const CScriptFrame& f) { return CValue(quests.count(T(f.Arg(0))) != 0); };
  w.answers["scr_ailment_got"] = [&ailments](const CScriptFrame& f) {
    return CValue(ailments.count(T(f.Arg(0))) != 0);
  };
  return w;
}

// The screen keeps only indices: its first `pl_jobs` entries of `pl_work` point into the arrays of
// obj_work_list, from which the ids are read. The result has the order of the screen's list.
std::vector<std::string> Listed(const CScriptFrame& f, const CValue& screen) {
  std::vector<std::string> ids;
  const CValue table = Obj(f, "obj_work_list");
  const int32_t jobs = f.Of(screen, pl_jobs).Get().Int();
  for (int32_t i = 0; i < jobs; ++i)
    ids.push_back(T(f.Of(table, pl_work_id)[f.Of(screen, pl_work)[i].Get().Int()].Get()));
  return ids;
}
// Joins three numbers with slashes. The first is the list's height less the area's 110 px, so four
// rows of 44 give 176 - 110 = 66 and two give -22. In the expected values the other two add up to
// 161: 32/129 when the list overflows, 93/68 when it does not.
std::string Scroll(const CScriptFrame& f, const CValue& s) {
  return T(f.Of(s, pl_in_display_y_max).Get()) + "/" + T(f.Of(s, pl_scroller_h).Get()) + "/" +
         T(f.Of(s, pl_scroller_y_max_adj).Get());
}

// Three steps with a callback from the third on means the whole body runs once, in one world. The
// cases therefore build on each other's globals, quests and job table, and their order matters.
// Results are gathered as text and compared after the run.
TEST(WorkOpen, ListsJobsByPlaceAndOpensTheHostel) {
  std::set<std::string> quests, ailments;
  StatsWorld w = World(quests, ailments);
  std::map<std::string, std::string> got;
  // The different list lengths seen for each environment, not how often each came up.
  std::map<std::string, std::set<size_t>> counts;
  ASSERT_EQ(ShopsWorld_Run(w, 3,
                           [&](const CScriptFrame& f, int) {
                             places_world::ReadJobs(f, Table(true));
                             // No quest is running yet, so the steady job must stay out of these
                             // lists too.
                             const std::set<std::string> never = {"nowhere", "capital", "permanent_position"};
                             bool allowed = true, once = true;
                             for (const char* env : {"country", "rural", "city_small", "city", "desert"}) {
                               // The length of a list can differ from one opening to the next. The
                               // expected sets are compared exactly, so for "country" both 1 and 2
                               // have to come up within the twelve openings.
                               for (int k = 0; k < 12; ++k) {
                                 const CValue s = f.Call(qxl_Script_scr_create_work_ui, {CValue(env)});
                                 const std::vector<std::string> ids = Listed(f, s);
                                 counts[env].insert(ids.size());
                                 std::set<std::string> seen;
                                 for (const std::string& id : ids) {
                                   // "desert" maps to '-', which starts no id, so only the two
                                   // shared jobs pass there. `at` throws for an environment
                                   // without an entry in `kPrefix`, so a new one has to be added
                                   // in both places.
                                   const bool mine = id[0] == kPrefix.at(env);
                                   allowed = allowed && !never.count(id) && (mine || id == "both" || id == "anywhere");
                                   once = once && seen.insert(id).second;
                                 }
                                 // Destroyed directly and not through `scr_delete_work_ui`, whose
                                 // success line is expected exactly once in the log at the end.
                                 f.Call(plfn_instance_destroy, {s});
                               }
                             }
                             got["eligible only"] = allowed ? "yes" : "no";
                             got["listed once"] = once ? "yes" : "no";
                             // No environment: only the jobs for every place.
                             CValue s = f.Call(qxl_Script_scr_create_work_ui);
                             // A sorted set makes the printed text independent of the order in
                             // which the screen lists the jobs.
                             std::set<std::string> ids;
                             for (const std::string& id : Listed(f, s)) ids.insert(id);
                             got["no env"] = testing::PrintToString(ids);
                             got["empty scroll"] = Scroll(f, s);
                             f.Call(plfn_instance_destroy, {s});
                             // The steady position: fifth and last while "settle_down" runs here.
                             quests = {"settle_down"};
                             // The steady job is offered where entry 27 of the counter equals the
                             // current destination. Both are 12 here, so the city's four jobs are
                             // followed by a fifth.
                             f.Of(Obj(f, "obj_stats_controller"), pl_counter)[27] = CValue(12);
                             Global(pl_MAP_DEST_ID) = CValue(12);
                             s = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
                             std::vector<std::string> list = Listed(f, s);
                             got["steady"] = std::to_string(list.size()) + " last " + list.back();
                             got["steady scroll"] = Scroll(f, s);
                             f.Call(plfn_instance_destroy, {s});
                             // The quest still runs, but 13 is not the 12 in the counter, so the
                             // place alone keeps the steady job out.
                             Global(pl_MAP_DEST_ID) = CValue(13);
                             s = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
                             got["elsewhere"] = std::to_string(Listed(f, s).size());
                             f.Call(plfn_instance_destroy, {s});
                             quests.clear();
                             // The reverse case: the place matches again and only the quest is
                             // gone. This screen is not destroyed at once, because the scroll and
                             // deletion checks below use it.
                             Global(pl_MAP_DEST_ID) = CValue(12);
                             s = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
                             got["no quest"] = std::to_string(Listed(f, s).size());
                             got["four scroll"] = Scroll(f, s);
                             // A list exactly as high as the area (two rows of 55 px) needs no scrolling.
                             f.Of(s, pl_listing_h) = CValue(55);
                             f.Of(s, pl_jobs) = CValue(2);
                             // The opener's numbers came from four rows of 44, so they have to be
                             // worked out again from the two fields just written: 2 x 55 - 110 =
                             // 0.
                             WorkUi_ComputeScroll(f, s);
                             got["fits scroll"] = Scroll(f, s);
                             // Deleting: a shop is refused and lives on; a work screen goes.
                             const CValue shop = f.Call(qxl_Script_scr_create_shop, {CValue(-1), CValue("dealer")});
                             f.Call(qxl_Script_scr_delete_work_ui, {shop});
                             f.Call(qxl_Script_scr_delete_work_ui, {s});
                             got["deleted"] =
                                 T(f.Call(plfn_instance_exists, {shop})) + " " + T(f.Call(plfn_instance_exists, {s}));
                             // Three eligible city jobs are all listed; a missing steady job is skipped with a line.
                             places_world::ReadJobs(f, [] {
                               std::vector<std::string> l;
                               for (const char* id : {"x1", "x2", "x3"}) Job(l, id, "city");
                               return l;
                             }());
                             // Destination and counter are both still 12, so with the quest back
                             // the opener looks for the steady job, which the new table lacks.
                             quests = {"settle_down"};
                             s = f.Call(qxl_Script_scr_create_work_ui, {CValue("city")});
                             std::set<std::string> three;
                             for (const std::string& id : Listed(f, s)) three.insert(id);
                             got["three"] = testing::PrintToString(three);
                             // Cleared before the next opening, so that the steady job is not
                             // looked for again and its missing-job line stays at one.
                             quests.clear();
                             f.Call(plfn_instance_destroy, {s});
                             // The new table has city jobs only, so this list is empty: 0 x 44 -
                             // 110 = -110, with the handle as for any list that fits.
                             s = f.Call(qxl_Script_scr_create_work_ui, {CValue("desert")});
                             got["none scroll"] = Scroll(f, s);
                             quests.clear();
                             // The hostel.
                             w.calls.clear();
                             f.Call(qxl_Script_scr_hostel_open);
                             got["hostel"] =
                                 T(f.Of(Obj(f, "obj_road_controller"), pl_dest_mode).Get()) + " " +
                                 testing::PrintToString(StatsWorld_Calls(w, "scr_top_close_button_right_activate")) +
                                 " " + testing::PrintToString(StatsWorld_Calls(w, "scr_sound_ambience_change")) + " " +
                                 T(f.Call(plfn_instance_exists, {Game_ObjectIndex(f, "obj_hostel_ui")}));
                           }),
            "");
  // Four jobs are eligible here (n1, n2, both, anywhere), yet only one or two are listed. The city
  // has six eligible and always lists four; the desert lists both of its two.
  EXPECT_EQ(counts["country"], (std::set<size_t>{1, 2}));
  EXPECT_EQ(counts["rural"], (std::set<size_t>{1, 2}));
  EXPECT_EQ(counts["city_small"], (std::set<size_t>{2, 3}));
  EXPECT_EQ(counts["city"], (std::set<size_t>{4}));
  EXPECT_EQ(counts["desert"], (std::set<size_t>{2}));
  const std::map<std::string, std::string> want = {
      {"eligible only", "yes"},
      {"listed once", "yes"},
      {"no env", "{ \"anywhere\", \"both\" }"},
      {"empty scroll", "-22/93/68"},
      {"none scroll", "-110/93/68"},
      {"steady", "5 last permanent_position"},
      {"steady scroll", "110/32/129"},
      {"elsewhere", "4"},
      {"no quest", "4"},
      {"four scroll", "66/32/129"},
      {"fits scroll", "0/93/68"},
      {"deleted", "1 0"},
      {"three", "{ \"x1\", \"x2\", \"x3\" }"},
      {"hostel", "hostel { \"scr_top_close_button_right_activate(hostel)\" } { \"scr_sound_ambience_change(87)\" } 1"},
  };
  // A key that was never filled reads as an empty string, so a case that was skipped fails under
  // its own name.
  for (const auto& [k, v] : want) EXPECT_EQ(got[k], v) << k;
  EXPECT_EQ(StatsWorld_Lines(w, "FAIL: work ui not found: wrong type of object"), 1u);
  EXPECT_EQ(StatsWorld_Lines(w, "work ui instance successfully destroyed"), 1u);
  EXPECT_EQ(StatsWorld_Lines(w, "no permanent_position job in the job table"), 1u);
}

TEST(WorkOpen, DrawsOneJobRow) {
  std::set<std::string> quests, ailments;
  StatsWorld w = World(quests, ailments);
  std::vector<std::string> plain, selected;
  std::string pay, cost, inspired;
  ASSERT_EQ(ShopsWorld_Run(w, 3,
                           [&](const CScriptFrame& f, int) {
                             places_world::ReadJobs(f, Table(true));
                             // A desert screen lists neither of the two jobs drawn below. The row
                             // script takes the job's id as an argument, so the job need not be in
                             // the list.
                             const CValue s = f.Call(qxl_Script_scr_create_work_ui, {CValue("desert")});
                             // The captions are taken from the screen, so the expected lines do
                             // not depend on their wording.
                             pay = T(f.Of(s, pl_pay_text).Get());
                             cost = T(f.Of(s, pl_cost_text).Get());
                             inspired = T(f.Of(s, pl_inspired_text).Get());
                             const CValue c1 = f.Call(qxl_Script_scr_work_get_id, {CValue("c1")});
                             const CValue steady = f.Call(qxl_Script_scr_work_get_id, {CValue("permanent_position")});
                             // Recording is on only around the row calls, which keeps the drawing
                             // of other objects out of the lists.
                             w.recording = true;
                             QXL_WITH(row, f, s) {
                               row.Call(qxl_Script_scr_draw_job_listing, {c1, CValue(100), CValue(false)});
                             }
                             plain = w.draws;
                             w.draws.clear();
                             // Takes effect with the next draw: the steady job's cost of 3 is then
                             // shown as 0.
                             ailments = {"inspired"};
                             QXL_WITH(row, f, s) {
                               row.Call(qxl_Script_scr_draw_job_listing, {steady, CValue(-20), CValue(true)});
                             }
                             selected = w.draws;
                             w.recording = false;
                             w.draws.clear();
                           }),
            "");
  const std::vector<std::string> wantPlain = {
      "draw_sprite spr_work_card 0 0 100",
      "draw_set_colour 1712416",
      "draw_text 2 101 Title c1",
      "draw_text_ext 3 119 About c1 8 180",
      "draw_text 134 104 " + pay + ": 40",
      "draw_sprite_ext spr_work_currency 0 170 105 1 1 0 1712416 1",
      "draw_text 7 140 " + cost + ": [2]",
      "draw_text 182 140 6 Hours",
      "draw_sprite spr_work_energy_icon 0 83 140",
      "draw_sprite spr_work_energy_icon 0 89 140",
  };
  EXPECT_EQ(plain, wantPlain);
  // Selected, inspired (no energy cost, so no icons) and the steady position's dashes.
  const std::vector<std::string> wantSelected = {
      "draw_sprite spr_work_card_selected 0 0 -20",
      "draw_set_colour 14745079",
      "draw_text 2 -19 Title permanent_position",
      "draw_text_ext 3 -1 About permanent_position 8 180",
      "draw_text 134 -16 " + pay + ": 40",
      "draw_sprite_ext spr_work_currency 0 170 -15 1 1 0 14745079 1",
      "draw_text 7 20 " + cost + ": [0]",
      "draw_text 182 20 ---- ",
      "draw_set_colour 6805369",
      "draw_text 83 20 [" + inspired + "]",
  };
  // Comparing whole lists also checks the order and rules out extra draws, such as an energy icon
  // beside the inspired text, which starts at the first icon's x of 83.
  EXPECT_EQ(selected, wantSelected);
}

}  // namespace work_open_test
