// The job table read from small save-area files (the reader's odd corners:
// keys found anywhere, digits only, brace lines that must stand alone), the
// id look-up, the energy a job costs under the driver's condition, and the
// requirement names. One world run; each fixture file is written, read by a
// fresh obj_work_list and checked there.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/PlacesKit.h"
#include "tests/game/places/places_world.h"

namespace job_table_test {

using namespace places_world;

// Looks obj_work_list up again on each call. ReadJobs destroys the old instance and makes a new
// one, so a handle kept across it would point at the destroyed one.
std::string Field(const CScriptFrame& f, const CVariableBinding& field, int job) {
  return T(f.Of(Obj(f, "obj_work_list"), field)[job].Get());
}

TEST(JobTable, ReadsTheFileAsTheTableLayoutSays) {
  StatsWorld w = PlacesWorld_Make();
  std::vector<std::string> out;
  std::string console;
  // With 3 frames the callback runs once, after step 3, so out gets one set of lines. A larger
  // frame count would append the set again and break the comparison.
  ASSERT_EQ(PlacesWorld_Run(
                w, 3,
                [&](const CScriptFrame& f, int) {
                  // A file without a record gives 0 jobs, and the id look-up then answers -1.
                  ReadJobs(f, {"// nothing but a comment"});
                  out.push_back("empty " + T(f.Of(Obj(f, "obj_work_list"), pl_jobs).Get()) + " " +
                                T(f.Call(qxl_Script_scr_work_get_id, {CValue("bartender_work")})));
                  // The ids "odd job" and "oddjob" are both stored as "oddjob", while the quoted
                  // title keeps its two inner spaces and loses its quotes. The line "} " has a
                  // trailing space, so the second record stays open and its title becomes
                  // "Overwritten".
                  ReadJobs(f, {"{", "\tid: odd job", "\ttitle: \"Odd  Job\"", "\tenv: city, forest", "\tcost: 1.5",
                               "\tpay: -20", "\tdesc: keep it // secret", "\tnormal_req: energy: 3, car_health: 2", "}",
                               "{", "\tid: oddjob", "\ttitle: Second", "\tenv: all", "\ttime: 3", "\tcost: none", "} ",
                               "\ttitle: Overwritten", "}"});
                  out.push_back("jobs " + T(f.Of(Obj(f, "obj_work_list"), pl_jobs).Get()));
                  // Both records carry the same id, and the look-up returns 1, the later one.
                  out.push_back("ids " + Field(f, pl_work_id, 0) + " " + Field(f, pl_work_id, 1) + " last " +
                                T(f.Call(qxl_Script_scr_work_get_id, {CValue("oddjob")})));
                  out.push_back("title " + Field(f, pl_work_title, 0) + "|" + Field(f, pl_work_title, 1));
                  const CValue env0 = f.Of(Obj(f, "obj_work_list"), pl_work_env)[0].Get();
                  // A list of two places counts 2, and "all" counts as a single entry.
                  out.push_back("env " + Field(f, pl_work_envs, 0) + " " + T(env0[0]) + "," + T(env0[1]) + " / " +
                                Field(f, pl_work_envs, 1));
                  // Only digits count: "1.5" is read as 15 and "-20" as 20. The first record has
                  // no time line and shows the default 6 beside the second's 3.
                  out.push_back("numbers cost " + Field(f, pl_work_cost, 0) + " pay " + Field(f, pl_work_pay, 0) +
                                " time " + Field(f, pl_work_time, 0) + "/" + Field(f, pl_work_time, 1));
                  out.push_back("desc " + T(f.Call(qxl_Script_scr_work_get_desc, {CValue(0.9)})));
                  // The array holds requirement names without their amounts, and car_health comes
                  // back as "carhealth". A job without requirements gives undefined, not an empty
                  // array.
                  const CValue reqs = f.Call(qxl_Script_scr_work_get_reqs_arr, {CValue(0)});
                  out.push_back("reqs " + std::to_string(reqs.Length()) + " " + T(reqs[0]) + " " + T(reqs[1]) + " / " +
                                T(f.Call(qxl_Script_scr_work_get_reqs_arr, {CValue(1)})));
                }),
            "");
  const std::vector<std::string> want = {
      "empty 0 -1",
      // "} " does not close the second record: its title line is written over.
      "jobs 2",
      "ids oddjob oddjob last 1",
      "title Odd  Job|Overwritten",
      "env 2 city,forest / 1",
      "numbers cost 15 pay 20 time 6/3",
      "desc undefined",
      "reqs 2 energy carhealth / undefined",
  };
  EXPECT_EQ(out, want);
  // A number without digits keeps its default and is named once: file, record and key.
  EXPECT_EQ(StatsWorld_Lines(w, "work.tmr: record 1, key cost:"), 1u);
}

// One row: the base cost put into the table, the driver's condition, and the cost expected back.
// The expected costs stay within 0 to 10, so base 21 with the trait gives 10 and base 1 with
// "speeded" gives 0.
struct CostCase {
  int base;
  std::set<std::string> ailments;
  bool inspiredWorker;
  int cost;
};

TEST(JobTable, CostFollowsTheDriversConditionInItsOrder) {
  const std::vector<CostCase> cases = {
      {4, {"hungry", "starving"}, false, 7},
      {4, {"satisfied"}, false, 3},
      {1, {"speeded"}, false, 0},
      {3, {"low"}, true, 3},
      {5, {}, true, 3},
      {9, {"starving", "low"}, false, 10},
      {6, {"inspired", "hungry"}, false, 0},
      {6, {"inspired", "low"}, false, 3},
      {21, {}, true, 10},
  };
  // The two answers below capture these by reference, so each row changes the condition without
  // building a new world.
  std::set<std::string> held;
  bool trait = false;
  StatsWorld w = PlacesWorld_Make();
  // Replaces the answer from PlacesWorld_Make, which denies every ailment.
  w.answers["scr_ailment_got"] = [&](const CScriptFrame& f) { return CValue(held.count(T(f.Arg(0))) != 0); };
  w.answers["scr_got_trait"] = [&](const CScriptFrame& f) { return CValue(trait && T(f.Arg(0)) == "inspired_worker"); };
  std::vector<int> got;
  ASSERT_EQ(PlacesWorld_Run(w, 3,
                            [&](const CScriptFrame& f, int) {
                              ReadJobs(f, {"{", "\tid: any", "\tcost: 1", "}"});
                              for (const CostCase& c : cases) {
                                // Writes the base straight into the job's cost field, so the one
                                // file read above serves all rows.
                                f.Of(Obj(f, "obj_work_list"), pl_work_cost)[0] = CValue(c.base);
                                held = c.ailments;
                                trait = c.inspiredWorker;
                                got.push_back(f.Call(qxl_Script_scr_work_get_cost, {CValue(0)}).Int());
                              }
                            }),
            "");
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].cost) << "case " << i;
}

}  // namespace job_table_test
