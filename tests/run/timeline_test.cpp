// Timelines: the TMLN loader and its refusals, the table with its names,
// moments added and cleared, the built-ins and the moment pass of a step.
#include <string>

#include "engine/run/TimeLine.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "tests/object/object_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace timeline_test {

// Each test builds a TMLN chunk with the data-file writer or fills the table through the
// built-ins, then reads the result back through the TimeLine functions. SetUp binds the built-ins
// and starts the table on top of the object world, and TearDown undoes this in reverse.
// LoadTimelines writes an image and passes it to LoadImage, which runs the loader on it. The last
// test loads an object and code handlers as well, so that Dispatch_TimeLineMoments has an instance
// to work on.
class TimelineTest : public ObjectWorldTest {
 protected:
  void SetUp() override {
    savedRoomHooks_ = Room_Hooks;  // the world's teardown empties them
    ObjectWorldTest::SetUp();
    // The run tests do not register the Resource group: the names are added
    // once, then bound as the group's registration binds them; a table that
    // was empty is emptied again afterwards.
    registeredNames_ = BuiltinFunction_Count() == 0;
    // The count had to be read before this loop, which makes the table non-empty. Names already
    // present are skipped, so nothing is registered twice.
    for (const char* name :
         {"timeline_exists", "timeline_get_name", "timeline_add", "timeline_delete", "timeline_moment_clear",
          "timeline_clear", "timeline_moment_add_script", "timeline_size", "timeline_max_moment"}) {
      if (BuiltinFunction_IndexOf(name) < 0) BuiltinFunction_Register(name, &Builtin_Placeholder, -1);
    }
    TimeLine_BindBuiltins();
    TimeLine_Init();
  }
  void TearDown() override {
    TimeLine_FreeAll();
    // Freed only when SetUp found the table empty; otherwise this would drop names that other code
    // had registered.
    if (registeredNames_) BuiltinFunction_Free();
    ObjectWorldTest::TearDown();
    // Must follow the base teardown, which would empty the hooks again if they were restored
    // earlier.
    Room_Hooks = savedRoomHooks_;
  }
  bool registeredNames_ = false;
  RoomHooks savedRoomHooks_{};
  // Loads a TMLN chunk; what the loader answered.
  bool LoadTimelines(const std::vector<DataFileTimelineDesc>& timelines, DataFileImage* keep) {
    CDataFileWriter w;
    DataFileWrite_TMLN(w, timelines);
    *keep = w.Finish();
    return LoadImage(keep);
  }
  bool LoadImage(DataFileImage* image) {
    GameData_SetWalkImage(image->Data(), image->Size());
    const uint32_t at = image->ChunkData("TMLN");
    capture_.Clear();
    // The word just before the chunk's data is its size. The image start goes along too, because
    // the chunk refers to its records by offsets from there.
    return TimeLine_Load(image->Data() + at, image->GetU32(at - 4), image->Data());
  }
  static DataFileTimelineDesc Tl(const std::string& name, std::vector<DataFileTimelineDesc::Moment> moments) {
    DataFileTimelineDesc d;
    d.name = name;
    d.moments = std::move(moments);
    return d;
  }
  // A missing timeline gives an empty list, the same as one without moments, so TimeLine_Exists is
  // needed to tell them apart.
  static std::vector<int32_t> Times(int32_t index) {
    const CTimeLine* t = TimeLine_Get(index);
    return t ? t->m_times : std::vector<int32_t>{};
  }
  DataFileImage timelines_;
};

double Real(const CValue& v) { return RValue_GetReal(&v.v); }

TEST_F(TimelineTest, TableAddDeleteAndNames) {
  ASSERT_TRUE(LoadTimelines({Tl("tl_a", {{0, 0}}), Tl("tl_b", {{5, 1}, {9, -1}}), Tl("tl_c", {})}, &timelines_));
  const CValue added = CallBuiltin("timeline_add", {});
  ASSERT_EQ(RValue_Kind(&added.v), VALUE_REF);
  EXPECT_EQ(RValue_RefIndex(&added.v), 3);
  EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline3");
  EXPECT_EQ(Real(CallBuiltin("timeline_max_moment", {2})), 0);
  EXPECT_EQ(Real(CallBuiltin("timeline_size", {1})), 2);
  int32_t kind = -1;
  EXPECT_EQ(Asset_FindByName("tl_b", &kind), 1);
  EXPECT_EQ(kind, ASSET_TIMELINE);

  // Deleting closes the gap: tl_c moves from index 2 to 1, the added timeline from 3 to 2, and
  // index 3 falls empty.
  EXPECT_EQ(Real(CallBuiltin("timeline_delete", {1})), 1);
  EXPECT_STREQ(TimeLine_GetName(1), "tl_c");
  EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
  EXPECT_FALSE(TimeLine_Exists(3));
  EXPECT_EQ(Real(CallBuiltin("timeline_exists", {3})), 0);
  const CValue name = CallBuiltin("timeline_get_name", {3});
  EXPECT_STREQ(RValue_StringText(&name.v), "<undefined>");
  EXPECT_EQ(Real(CallBuiltin("timeline_exists", {-1})), 0);
  EXPECT_EQ(Real(CallBuiltin("timeline_exists", {99})), 0);
  // Index 3 was in use before the delete and answers -1, while index 9 below, never handed out,
  // raises an error.
  EXPECT_EQ(Real(CallBuiltin("timeline_size", {3})), -1);
  EXPECT_EQ(MessageOf([] { CallBuiltin("timeline_delete", {3}); }), "Trying to delete non-existing timeline.");
  const CValue again = CallBuiltin("timeline_add", {});
  EXPECT_EQ(RValue_RefIndex(&again.v), 4) << "deleted indices are not reused";
  EXPECT_NE(MessageOf([] { CallBuiltin("timeline_size", {9}); }), "(no error)");
}

TEST_F(TimelineTest, MomentsStayAscending) {
  const int32_t t = TimeLine_Add();
  for (int32_t step : {30, 10, 40, 20}) CallBuiltin("timeline_moment_add_script", {t, step, step});
  EXPECT_EQ(Times(t), (std::vector<int32_t>{10, 20, 30, 40}));
  CallBuiltin("timeline_moment_add_script", {t, 20, 7});
  EXPECT_EQ(Times(t).size(), 4u) << "an existing step is replaced";
  // A script action is stored as twice its index plus one, so script 7 gives 15. Even script 0
  // would give 1, which keeps it apart from 0, the value for no action.
  EXPECT_EQ(TimeLine_Get(t)->GetAction(1), uintptr_t(2 * 7 + 1));
  // Over 10, 20, 30, 40 the last step not above 25.5 is 20, at index 1. A search that finds
  // nothing ends just outside the list: 4, the count, upwards and -1 downwards.
  EXPECT_EQ(TimeLine_Get(t)->FindMomentAtOrBefore(25.5), 1);
  EXPECT_EQ(TimeLine_Get(t)->FindMomentAtOrAfter(40.5), 4);
  EXPECT_EQ(TimeLine_Get(t)->FindMomentAtOrBefore(9), -1);

  CallBuiltin("timeline_moment_clear", {t, 20});
  // Clearing a moment does not shorten the list: the later ones move down one place and the last
  // place keeps its old step 40, now without an action.
  EXPECT_EQ(Times(t), (std::vector<int32_t>{10, 30, 40, 40}));
  EXPECT_EQ(TimeLine_Get(t)->GetAction(3), 0u) << "the last moment has no action";
  // No moment lies at step 25, so the list stays as it was; a nearby step is not taken instead.
  CallBuiltin("timeline_moment_clear", {t, 25});
  EXPECT_EQ(Times(t), (std::vector<int32_t>{10, 30, 40, 40}));
  CallBuiltin("timeline_clear", {t});
  EXPECT_EQ(Real(CallBuiltin("timeline_size", {t})), 0);
}

TEST_F(TimelineTest, BadRecordsAreRefusedAlone) {
  // The field at is a byte offset: the name is at 0, the moment count at 4, and pairs of step and
  // action list offset start at 8. Offset 16 is therefore the second step, where 1 replaces 9 and
  // falls below the first step, 5.
  const struct {
    const char* what;
    uint32_t at;  // word of record 1 to overwrite
    uint32_t value;
    const char* expect;
  } cases[] = {
      {"moment count too large", 4, 0x10000000u, "moments run past"},
      {"negative moment count", 4, 0xFFFFFFFFu, "moments run past"},
      {"steps out of order", 16, 1, "comes before"},
      {"action list outside", 12, 0x7FFFFFF0u, "action list of moment 0"},
      {"name outside", 0, 0x7FFFFFF0u, "name at offset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDataFileWriter w;
    DataFileWrite_TMLN(w, {Tl("tl_a", {{0, 0}}), Tl("tl_b", {{5, 1}, {9, -1}}), Tl("tl_c", {})});
    DataFileImage image = w.Finish();
    const uint32_t chunk = image.ChunkData("TMLN");
    // The word at chunk + 8 holds the image offset of record 1, so adding c.at gives the field to
    // damage.
    image.PutU32(image.GetU32(chunk + 8) + c.at, c.value);
    // One refused record makes the whole load answer false, although records 0 and 2 are still
    // loaded, as the checks below show.
    EXPECT_FALSE(LoadImage(&image));
    const std::string text = GameData_LastError() + capture_.Text();
    EXPECT_NE(text.find("TMLN, record 1"), std::string::npos) << text;
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_TRUE(TimeLine_Exists(2));
  }
  CDataFileWriter w;
  DataFileWrite_TMLN(w, {Tl("tl_a", {{0, 99}})});
  DataFileImage image = w.Finish();
  EXPECT_FALSE(LoadImage(&image)) << "a code index beyond the program";
  TimeLine_FreeAll();
}

TEST_F(TimelineTest, MomentsRunByPosition) {
  ASSERT_TRUE(Load({Obj("obj_player")}));
  std::vector<std::string> ran;
  for (int k = 0; k < 4; ++k) {
    // Each entry reads code index, then event number, which is the moment's step. A trailing ! or
    // ? would show a wrong event type or error context, so the expected texts check both.
    g_handlers[k] = [k, &ran](CInstance*, CInstance*) {
      ran.push_back(std::to_string(k) + "@" + std::to_string(Event_Current.number) +
                    (Event_Current.type == EVENT_TYPE_TIMELINE ? "" : "!") +
                    (Error_Context.kind == ErrorContextKind::TimelineMoment ? "" : "?"));
    };
  }
  ASSERT_TRUE(LoadTimelines({Tl("tl_walk", {{0, 0}, {1, 1}, {3, 2}, {4, 3}})}, &timelines_));
  CInstance* in = Spawn(0);
  auto start = [&](float position, float speed, bool loop) {
    in->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    // One instance serves every case, so the loop flag is cleared as well as set.
    in->m_instanceFlags =
        loop ? in->m_instanceFlags | INSTANCE_TIMELINE_LOOP : in->m_instanceFlags & ~INSTANCE_TIMELINE_LOOP;
    in->SetTimelineIndex(0);
    in->SetTimelinePosition(position);
    // With both positions equal no moment counts as passed over yet; the speed 0 case then moves
    // only the current one.
    in->SetTimelinePositionPrevious(position);
    in->SetTimelineSpeed(speed);
    ran.clear();
  };
  // Forwards a pass covers p up to but not including p + s: at speed 2.5 the first runs steps 0
  // and 1, the second 3 and 4. Backwards from 3, last(3) is 2 and first(2) + 1 is 3, so nothing
  // runs. Looping from 3, the second pass reaches 5, past the last step 4, and wraps to 0; looping
  // down from 0 wraps to 4.
  const struct {
    const char* what;
    float position, speed;
    bool loop;
    int passes;
    std::vector<std::string> expected;
    float after;
  } cases[] = {
      {"forwards", 0, 1, false, 2, {"0@0", "1@1"}, 2},
      {"forwards fast", 0, 2.5f, false, 2, {"0@0", "1@1", "2@3", "3@4"}, 5},
      // Downwards, moments last(p) to first(p + s) + 1: from 4 the moment at 4,
      // from 1 the moment at 1.
      {"backwards", 4, -1, false, 4, {"3@4", "1@1"}, 0},
      {"looping forwards", 3, 1, true, 3, {"2@3", "3@4", "0@0"}, 1},
      {"looping backwards", 0, -1, true, 2, {"3@4"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.position, c.speed, c.loop);
    for (int p = 0; p < c.passes; ++p) Dispatch_TimeLineMoments();
    EXPECT_EQ(ran, c.expected);
    EXPECT_EQ(in->m_pathState->timelinePosition, c.after);
  }
  // Speed 0 runs the moments passed over since the previous position.
  start(0, 0, false);
  // The previous position is still 0, so steps 0, 1 and 3 have been passed and step 4 has not.
  in->SetTimelinePosition(3.5f);
  Dispatch_TimeLineMoments();
  EXPECT_EQ(ran, (std::vector<std::string>{"0@0", "1@1", "2@3"}));
  EXPECT_EQ(Event_Current.type, -1) << "the event state is restored";
}

}  // namespace timeline_test
