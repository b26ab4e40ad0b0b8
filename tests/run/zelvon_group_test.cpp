// The "Zelvon.." group: its three lists in their fixed order, the 54 stubs
// of other application platforms each answering the real 0 and printing its
// line on every call, and the layer bodies bound by name after the group.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/DsGrid.h"
#include "engine/platform/Console.h"
#include "engine/run/PlatformStubs.h"
#include "engine/run/RunServices.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace zelvon_group_test {

namespace {

// Answers 1 whatever it is given, so a call that reaches it cannot be mistaken for a placeholder,
// which raises an error.
void LayerExists(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 1); }

// Every test gets a table that holds this group alone, so the group's entries start at index 0 and
// positions can be checked exactly. The hooks are cleared afterwards, or a layer body bound by one
// test would be bound again in the next.
class ZelvonGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltinFunction_Free();
    ZelvonGroup_Register();
  }
  void TearDown() override {
    BuiltinFunction_Free();
    ZelvonGroup_Hooks = {};
  }
};

}  // namespace

TEST_F(ZelvonGroup, ListsFollowEachOtherInTheirOrder) {
  size_t platform = 0, stubs = 0, layers = 0;
  const BuiltinListEntry* platformList = PlatformFunctions_List(&platform);
  const BuiltinListEntry* stubList = PlatformStubs_List(&stubs);
  const BuiltinListEntry* layerList = LayerFunctions_List(&layers);
  ASSERT_EQ(stubs, 54u);
  ASSERT_EQ(layers, 224u);
  constexpr size_t runtimeOps = 28;  // "@@NewQXLObject@@" to "@@SetStatic@@", closing the platform list
  // The total equals the sum of the parts, so nothing else is registered and no name is dropped,
  // not even one listed twice.
  ASSERT_EQ(BuiltinFunction_Count(), static_cast<int32_t>(platform + runtimeOps + stubs + layers));

  struct Landmark {
    const char* name;
    int32_t argCount;
  };
  // The first and last names of each list and a few fixed points.
  const Landmark order[] = {
      {"os_get_config", 0},
      {"@@NewQXLObject@@", 0},
      {"@@SetStatic@@", 1},
      {"win8_livetile_tile_notification", 4},
      {"win8_livetile_notification_end", 0},
      {"uwp_livetile_tile_clear", 0},
      {"uwp_appbar_add_element", 7},
      {"uwp_device_touchscreen_available", 0},
      {"layer_get_id", 1},
      {"layer_text_get_wrap", 1},
  };
  // Starts at -1 because the first landmark sits at index 0. Each later one must have a larger
  // index than the one before, which fixes the order without listing every name.
  int32_t previous = -1;
  for (const Landmark& l : order) {
    const int32_t index = BuiltinFunction_IndexOf(l.name);
    ASSERT_GT(index, previous) << l.name;
    EXPECT_EQ(BuiltinFunction_Entry(index)->argCount, l.argCount) << l.name;
    previous = index;
  }
  EXPECT_EQ(BuiltinFunction_IndexOf("os_get_config"), 0);
  // The start of each part is the sum of the sizes before it: the runtime entries begin after the
  // platform list, the stubs 28 later, and the layer names 54 after that.
  EXPECT_EQ(BuiltinFunction_IndexOf("@@NewQXLObject@@"), static_cast<int32_t>(platform));
  EXPECT_EQ(BuiltinFunction_IndexOf("win8_livetile_tile_notification"), static_cast<int32_t>(platform + runtimeOps));
  EXPECT_EQ(BuiltinFunction_IndexOf("layer_get_id"), static_cast<int32_t>(platform + runtimeOps + stubs));

  for (size_t i = 0; i < stubs; ++i) {
    const BuiltinFunction* entry = BuiltinFunction_Entry(static_cast<int32_t>(platform + runtimeOps + i));
    EXPECT_STREQ(entry->name, stubList[i].name);
    EXPECT_EQ(entry->argCount, stubList[i].argCount) << entry->name;
    // The first 33 stubs share the Windows 8 body and the other 21 the UWP one, so a stub added in
    // the wrong half breaks this check.
    EXPECT_EQ(entry->function, i < 33 ? &Win8_NotSupported : &Uwp_NotSupported) << entry->name;
  }
  EXPECT_TRUE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("layer_create")));
  EXPECT_EQ(platformList[0].function, nullptr);
  // The list gives the name and argument count but no body. The first layer name, layer_get_id,
  // therefore becomes a placeholder in the table until something is bound to it.
  EXPECT_EQ(layerList[0].function, nullptr);
  // Registered twice on purpose.
  const int32_t psn = BuiltinFunction_IndexOf("psn_account_id_for_pad");
  // The lookup returns the first of the two entries, so its twin is found right behind it.
  EXPECT_STREQ(BuiltinFunction_Entry(psn + 1)->name, "psn_account_id_for_pad");
}

TEST_F(ZelvonGroup, StubsAnswerZeroAndSayEveryTime) {
  size_t stubs = 0;
  const BuiltinListEntry* list = PlatformStubs_List(&stubs);
  for (size_t i = 0; i < stubs; ++i) {
    // A new capture for each stub, so the text compared below comes from its two calls only.
    CConsoleCapture capture(PlatformConsole::Debug);
    // Called once with two arguments and once with none: the answer depends neither on the
    // arguments nor on the declared count.
    const CValue first = CallBuiltin(list[i].name, {CValue(1.0), CValue("text")});
    const CValue second = CallBuiltin(list[i].name, {});
    const char* line = i < 33 ? "Windows8 functionality not supported\n" : "Windows UWP functionality not supported\n";
    EXPECT_EQ(RValue_Kind(&first.v), VALUE_REAL) << list[i].name;
    EXPECT_EQ(first.v.real, 0.0) << list[i].name;
    EXPECT_EQ(second.v.real, 0.0) << list[i].name;
    // The line is expected twice, which rules out a warning that is printed only the first time.
    EXPECT_EQ(capture.Text(), std::string(line) + line) << list[i].name;
  }
}

TEST_F(ZelvonGroup, PlaceholdersNameThemselvesAndLayerBodiesBindByName) {
  EXPECT_EQ(MessageOf([] { CallBuiltin("layer_get_id", {CValue("x")}); }),
            "layer_get_id is not available in this build");
  // The binding hook runs during registration, so the table is emptied, the hook set, and the
  // group registered again. Setting the hook alone would leave the existing table as it is.
  BuiltinFunction_Free();
  ZelvonGroup_Hooks.bindLayerFunctions = [] { BuiltinFunction_Replace("layer_exists", &LayerExists); };
  ZelvonGroup_Register();
  EXPECT_EQ(CallBuiltin("layer_exists", {CValue(3.0)}).v.real, 1.0);
  // Binding one name leaves the others alone: layer_get_id still has no body.
  EXPECT_TRUE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("layer_get_id")));
}

TEST_F(ZelvonGroup, ReleaseModeSwitchesTheCheckedForms) {
  // Static because the hook's lambda captures nothing.
  static int vertexCalls;
  static bool vertexChecking;
  vertexCalls = 0;
  RunServices_Hooks.selectVertexWriters = [](bool checking) {
    ++vertexCalls;
    vertexChecking = checking;
  };
  ASSERT_TRUE(ReleaseMode_ChecksOn());
  // Turning release mode on turns the checks off, and the grid functions and vertex writers must
  // follow the same switch.
  CallBuiltin("qxl_release_mode", {CValue(1.0)});
  EXPECT_FALSE(ReleaseMode_ChecksOn());
  EXPECT_FALSE(DsGrid_Checking());
  EXPECT_FALSE(vertexChecking);
  // 0.49 counts as false, so this turns the checks back on. It also leaves the global mode as the
  // test found it.
  CallBuiltin("qxl_release_mode", {CValue(0.49)});
  EXPECT_TRUE(ReleaseMode_ChecksOn());
  EXPECT_TRUE(DsGrid_Checking());
  EXPECT_TRUE(vertexChecking);
  EXPECT_EQ(vertexCalls, 2);
  // The fixture's TearDown clears only ZelvonGroup_Hooks, so this hook is removed here.
  RunServices_Hooks.selectVertexWriters = nullptr;
}

// Uses no fixture, since it looks at the installed group and its label and not at the function
// table.
TEST(ZelvonGroupInstall, RegisteredUnderItsLabel) {
  EXPECT_EQ(BuiltinGroup_Installed(BUILTIN_GROUP_ZELVON), &ZelvonGroup_Register);
  EXPECT_STREQ(BuiltinGroup_LogName(BUILTIN_GROUP_ZELVON), "Zelvon..");
}

}  // namespace zelvon_group_test
