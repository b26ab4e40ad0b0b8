// Named markup colours read and set (a change refreshes every cached
// element, seen through a counting stand-in in the element cache), and the
// flush of every cache: buffers deleted, the same containers emptied, the
// cached elements flushed and replaced at the next `quill`.
#include <string>
#include <vector>

#include "engine/graphics/VertexBuffer.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "scriptlibs/text/typist/TypistServices.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace markup_colours_test {

// Shared by every test here, so the fixture clears it at set-up and the step loop clears it again
// before each change.
int g_refreshes = 0;
RValue* CountRefresh(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  ++g_refreshes;
  return result;
}

namespace {

class MarkupColoursTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    g_refreshes = 0;
    // A cached stand-in whose refresh counts.
    CValue spy = CValue::NewStruct();
    Set(spy, "refresh", CValue::Method(&CountRefresh, nullptr));
    // It goes into the element array alone, not into the dictionary or the name array, so a count
    // above zero shows that the setter reached it by walking that array.
    CallBuiltin("array_push", {CacheMember("__ecache_array"), spy});
  }
  static CValue Colour(const char* name) { return Run(qxl_Script_quill_color_get, {CValue(name)}); }
  static std::string SetColour(const char* name, const CValue& colour) {
    return ErrorOf(qxl_Script_quill_color_set, {CValue(name), colour});
  }
  // Leaves the colour argument out altogether, which is how the steps below ask for a removal.
  static std::string SetColour(const char* name) { return ErrorOf(qxl_Script_quill_color_set, {CValue(name)}); }
};

TEST_F(MarkupColoursTest, AChangeRefreshesEveryElementAndNothingElseDoes) {
  EXPECT_TRUE(Colour("c_unknown").IsUndefined());
  EXPECT_EQ(Colour("c_red").Real(), 255);
  struct Step {
    const char* name;
    CValue colour;  // undefined: removal
    int refreshes;
    CValue after;
  };
  // The rows run in order and build on one another. c_red starts at 255, so 255 and 255.000001
  // count as no change and refresh nothing, while 254 refreshes once. c_road is added, removed
  // with one refresh, then removed again with none because it is already gone.
  const Step steps[] = {
      {"c_red", CValue(255), 0, CValue(255)}, {"c_red", CValue(255.000001), 0, CValue(255)},
      {"c_red", CValue(254), 1, CValue(254)}, {"c_road", CValue(1234), 1, CValue(1234)},
      {"c_dip", CValue(-5), 1, CValue(-5)},   {"c_road", CValue(), 1, CValue()},
      {"c_road", CValue(), 0, CValue()},      {"c_never", CValue(), 0, CValue()},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.name) + " " + Text(s.colour));
    g_refreshes = 0;
    EXPECT_EQ(s.colour.IsUndefined() ? SetColour(s.name) : SetColour(s.name, s.colour), "(no error)");
    // The count is exact, so a change that refreshed the element twice would fail as well. It is
    // read before the colour is looked up again.
    EXPECT_EQ(g_refreshes, s.refreshes);
    EXPECT_TRUE(Colour(s.name) == s.after) << Text(Colour(s.name));
  }
  // The table is the one the markup reads.
  EXPECT_EQ(Member(Run(qxl_Script___quill_config_colours), "c_dip").Real(), -5);
  // Reading c_road gives undefined whether it was deleted or merely set to undefined; this shows
  // that the member itself is gone.
  EXPECT_FALSE(
      CallBuiltin("variable_struct_exists", {Run(qxl_Script___quill_config_colours), CValue("c_road")}).Bool());
}

TEST_F(MarkupColoursTest, ANonNumericColourIsRefusedNumericTextIncluded) {
  for (const CValue& colour : {CValue("255"), CValue("red"), CValue::NewStruct()}) {
    SCOPED_TRACE(Text(colour));
    // The text "255" is refused like "red": numeric text is not converted.
    EXPECT_EQ(SetColour("c_red", colour), Fatal("Colour values should be 24-bit BGR values"));
  }
  // Checked after all three refusals: the colour kept its value and no element was refreshed.
  EXPECT_EQ(Colour("c_red").Real(), 255);
  EXPECT_EQ(g_refreshes, 0);
}

// On the recording device, so that a frozen buffer's device object is seen to go.
class FlushEverythingTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    if (Gpu_BackendKind() != GpuBackendKind::Recording)
      GTEST_SKIP() << "the buffers are read from the recording device";
    device_.Start(TextDeviceScope::StandInTextShaders());
  }
  // A skip in SetUp returns before the device starts, yet GoogleTest still runs TearDown. The
  // backend is therefore tested again, so that only a started device is stopped, and stopped
  // before the base fixture is torn down.
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::Recording) device_.Stop();
    ElementTest::TearDown();
  }
  // The cast holds only on the recording backend, which the skip in SetUp ensures for the test
  // bodies.
  static uint32_t DeviceObjects() { return static_cast<CGpuRecordingDevice*>(GR_Device())->LiveObjects(); }

  TextDeviceScope device_;
};

TEST_F(FlushEverythingTest, EmptyCachesStayAsTheyAre) {
  // The cache root, the buffer table length and the device object count are taken first, so that a
  // flush with nothing to do can be shown to leave all three alone.
  const CValue before = Keep(Cache());
  const int32_t buffers = VertexBuffer_TableLength();
  const uint32_t objects = DeviceObjects();
  Run(qxl_Script_quill_flush_everything);
  EXPECT_EQ(VertexBuffer_TableLength(), buffers);
  EXPECT_EQ(DeviceObjects(), objects);
  for (const char* list :
       {"__ecache_array", "__ecache_name_array", "__mcache_name_array", "__gc_vbuff_refs", "__gc_vbuff_ids"})
    EXPECT_EQ(Length(CacheMember(list)), 0) << list;
  EXPECT_EQ(Cache().Obj(), before.Obj());
}

TEST_F(FlushEverythingTest, EverythingGoesAndTheSameContainersRemain) {
  // The page tag splits the first text in two, so these three texts make 2 + 1 + 1 = 4 pages, each
  // with one vertex buffer.
  const char* const texts[] = {"one[/page]two", "three", "four"};
  std::vector<CValue> elements;
  for (const char* text : texts) {
    elements.push_back(Keep(Quill(text)));
    Call(elements.back(), "build");
  }
  // A different id makes a separate element, but the shared model adds no page, so there are four
  // elements and still four buffers.
  elements.push_back(Keep(Quill("four", CValue(2))));  // shares the model of "four"
  Call(elements.back(), "build");
  const char* const members[] = {"__ecache_dict",       "__ecache_array",  "__ecache_name_array", "__mcache_dict",
                                 "__mcache_name_array", "__gc_vbuff_refs", "__gc_vbuff_ids"};
  std::vector<CValue> containers;
  for (const char* member : members) containers.push_back(Keep(CacheMember(member)));
  const CValue ids = CacheMember("__gc_vbuff_ids");
  std::vector<int32_t> buffers;
  // The ids are copied out as plain integers because the flush empties this same array, after
  // which it could no longer say which buffers to look up.
  for (int32_t i = 0; i < Length(ids); ++i) buffers.push_back(ids[i].Int());
  ASSERT_EQ(buffers.size(), 4u) << "four pages";
  for (int32_t id : buffers) {
    ASSERT_NE(VertexBuffer_Get(id), nullptr);
    CallBuiltin("vertex_freeze", {CValue(id)});  // as a later frame's draw does
  }
  // Counted after the freezing, so the four device buffers are part of the baseline and the flush
  // must bring the count down by exactly four.
  const uint32_t objects = DeviceObjects();

  EXPECT_TRUE(Run(qxl_Script_quill_flush_everything).IsUndefined());
  for (const CValue& element : elements) EXPECT_TRUE(Get(element, "__flushed").Bool());
  for (int32_t id : buffers) EXPECT_EQ(VertexBuffer_Get(id), nullptr) << id;
  EXPECT_EQ(DeviceObjects(), objects - 4) << "each frozen buffer's device buffer";
  for (size_t i = 0; i < containers.size(); ++i) {
    SCOPED_TRACE(members[i]);
    EXPECT_EQ(CacheMember(members[i]).Kind(), containers[i].Kind());
    // The dictionaries are structs and have an object to compare; the lists are arrays without
    // one, so their array pointers are compared instead. Emptiness is then read through the handle
    // taken before the flush, as other holders of the container would see it.
    if (containers[i].Obj() != nullptr) {
      EXPECT_EQ(CacheMember(members[i]).Obj(), containers[i].Obj());
      EXPECT_EQ(CallBuiltin("variable_struct_names_count", {containers[i]}).Real(), 0);
    } else {
      EXPECT_EQ(CacheMember(members[i]).v.arr, containers[i].v.arr);
      EXPECT_EQ(Length(containers[i]), 0);
    }
  }
  // A cached text is made anew, and draws from a new model.
  const CValue fresh = Quill("three");
  // elements[1] is the "three" made before the flush; getting it back would mean that a flushed
  // element was reused.
  EXPECT_NE(fresh.Obj(), elements[1].Obj());
  EXPECT_FALSE(Get(fresh, "__flushed").Bool());
  EXPECT_TRUE(Call(fresh, "__get_model", {CValue(true)}).Obj() != nullptr);
  // The list was emptied, so its one entry is the model just built for the new "three".
  EXPECT_EQ(Length(CacheMember("__mcache_name_array")), 1);
  EXPECT_EQ(Log(), "") << "a flushed element is no collision";
}

}  // namespace

}  // namespace markup_colours_test
