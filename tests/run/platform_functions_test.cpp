// The platform group's bodies: other-platform stubs, the OS queries and
// their pinned answers, os_get_info's map, the pause flag and the os_*
// built-in variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/MachineKey.h"
#include "engine/platform/MachineId.h"
#include "engine/platform/OsInfo.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/SharedBlock.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Variable.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace platform_functions_test {

namespace {

// Calls the platform built-ins by name and pins their answers, with the operating system replaced
// by overrides. The locale and network overrides read these two variables at the time of the call,
// so a test changes an answer by assigning to them. The fixture clears the overrides afterwards,
// while a test that touches other engine state, such as the header, the shared block or the
// application surface, saves and restores that itself. The plain tests at the end run without the
// fixture.
const char* g_locale = nullptr;
bool g_network = false;

class PlatformFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltinFunction_Free();
    ZelvonGroup_Register();
    OsInfo_Overrides.locale = [] { return g_locale; };
    OsInfo_Overrides.networkConnected = [] { return g_network; };
  }
  void TearDown() override {
    BuiltinFunction_Free();
    OsInfo_Overrides = {};
    Platform_SetMachineIdForTests(nullptr);
    // Drops a pause request still under way, so that it cannot show up in a later test.
    PauseEvent_Reset();
  }
};

// A value of another kind gives a text that no expectation uses, so it cannot pass for an empty
// string.
std::string TextOf(const CValue& v) {
  const RValue* r = &v.v;
  return r->kind == VALUE_STRING ? std::string(RValue_StringText(r)) : std::string("(not a string)");
}

}  // namespace

TEST_F(PlatformFunctions, OtherPlatformStubsAnswerTheirValueWhateverTheArguments) {
  const struct {
    const char* name;
    double want;
  } cases[] = {
      {"ps4_share_screenshot_enable", -1}, {"psn_account_id_for_pad", -1}, {"switch_npln_leaderboard_delete_score", -1},
      {"push_local_notification", 0},      {"extension_stubfunc_real", 0}, {"vpw_file_sync", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called with nothing and then with three arguments of mixed kinds: the stubs check neither
    // the number nor the type.
    EXPECT_EQ(CallBuiltin(c.name, {}).v.real, c.want);
    EXPECT_EQ(CallBuiltin(c.name, {CValue(3.0), CValue("text"), CValue(-2.0)}).v.real, c.want);
  }
  // This name is registered twice. A call by name cannot show that, so the table is walked by
  // index, and both entries have to lead to the same stub.
  int32_t twice = 0;
  for (int32_t i = 0; i < BuiltinFunction_Count(); ++i) {
    const char* name = nullptr;
    NativeFunction fn = nullptr;
    int32_t argc = 0;
    BuiltinFunction_GetEntry(i, &name, &fn, &argc);
    // An entry may have no name, and building a string from a null pointer is not allowed.
    if (name != nullptr && std::string(name) == "psn_account_id_for_pad") {
      ++twice;
      EXPECT_EQ(fn, &PlatformStub_MinusOne);
    }
  }
  EXPECT_EQ(twice, 2);
}

TEST_F(PlatformFunctions, FixedAnswers) {
  EXPECT_EQ(CallBuiltin("code_is_compiled", {}).v.real, 1);
  EXPECT_EQ(TextOf(CallBuiltin("url_get_domain", {CValue("x")})), "localhost");
  EXPECT_EQ(TextOf(CallBuiltin("extension_stubfunc_string", {})), "");
  for (const char* name :
       {"device_get_tilt_x", "device_is_keypad_open", "Zelvon_IsKeypadOpen", "os_lock_orientation"}) {
    EXPECT_EQ(CallBuiltin(name, {CValue(1.0)}).v.real, 0) << name;
  }
  EXPECT_EQ(CallBuiltin("os_set_orientation_lock", {CValue(1.0), CValue(0.0)}).v.real, 0);
  // The two axes get different values, so a mix-up of horizontal and vertical would fail.
  OsInfo_Overrides.dpi = [](bool vertical) { return vertical ? 120.0 : 96.0; };
  EXPECT_EQ(CallBuiltin("display_get_dpi_x", {}).v.real, 96);
  EXPECT_EQ(CallBuiltin("display_get_dpi_y", {}).v.real, 120);
}

TEST_F(PlatformFunctions, ConfigNameIsDefaultWhenEmpty) {
  // The header is global and the fixture does not restore it, hence the copy and the assignment at
  // the end.
  const std::string saved = GameData_Header.configName;
  GameData_Header.configName = "";
  EXPECT_EQ(TextOf(CallBuiltin("os_get_config", {})), "Default");
  GameData_Header.configName = "Steam";
  EXPECT_EQ(TextOf(CallBuiltin("os_get_config", {})), "Steam");
  GameData_Header.configName = saved;
}

TEST_F(PlatformFunctions, NetworkModesZeroToThreeAskTheSystemOthersRaiseThenFalse) {
  g_network = true;
  for (double mode : {0.0, 1.0, 2.0, 3.0}) EXPECT_EQ(CallBuiltin("os_is_network_connected", {CValue(mode)}).v.real, 1);
  // Leaving the argument out also asks the system.
  EXPECT_EQ(CallBuiltin("os_is_network_connected", {}).v.real, 1);
  g_network = false;
  EXPECT_EQ(CallBuiltin("os_is_network_connected", {CValue(2.0)}).v.real, 0);
  // Switched back on so that the 0 expected below cannot be the system's answer.
  g_network = true;
  for (double mode : {4.0, -1.0}) {
    CValue result;
    // The result is passed in from outside because the call raises and so returns nothing. The
    // built-in must have stored its false by then, and the kind check below makes sure it is a
    // boolean and not an untouched value.
    EXPECT_EQ(MessageOf([&] { CallBuiltinInto(&result, "os_is_network_connected", {CValue(mode)}); }),
              "os_is_network_connected called with unsupported attempt_connection parameter (" +
                  std::to_string(static_cast<int>(mode)) + ")\n");
    EXPECT_EQ(result.v.kind, VALUE_BOOL);
    EXPECT_EQ(result.v.real, 0);
  }
}

TEST_F(PlatformFunctions, LanguageAndRegionFromTheLocale) {
  // The language ends at the underscore, dot or at sign, and the region runs from the underscore
  // to the dot or at sign: pt_BR.UTF-8 gives pt and BR. C, POSIX and an unset locale mean en with
  // no region. Both parts are cut to 15 characters, so the twenty letters of the last row end at
  // o.
  const struct {
    const char* locale;
    const char* language;
    const char* region;
  } cases[] = {
      {"pt_BR.UTF-8", "pt", "BR"}, {"de_DE@euro", "de", "DE"},
      {"fil", "fil", ""},          {"C", "en", ""},
      {"C.UTF-8", "en", ""},       {"POSIX", "en", ""},
      {nullptr, "en", ""},         {"abcdefghijklmnopqrst_ABCDEFGHIJKLMNOPQRST", "abcdefghijklmno", "ABCDEFGHIJKLMNO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale == nullptr ? "(unset)" : c.locale);
    g_locale = c.locale;
    EXPECT_EQ(TextOf(CallBuiltin("os_get_language", {})), c.language);
    EXPECT_EQ(TextOf(CallBuiltin("os_get_region", {})), c.region);
  }
  g_locale = nullptr;
}

TEST_F(PlatformFunctions, InfoMapHoldsTheKeyedUdidAndIs64bit) {
  const struct {
    const char* machine;
    bool readable;
  } cases[] = {{"0123456789abcdef", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    // Set anew for each row; the empty id stands for a machine whose id cannot be read.
    Platform_SetMachineIdForTests(c.machine);
    CValue info = CallBuiltin("os_get_info", {});
    ASSERT_EQ(info.v.kind, VALUE_REF);
    // A reference packs its type into the upper 32 bits and the index into the lower 32. The value
    // is made unsigned before the shift so that no sign bits come in from the top.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(info.v.i64) >> 32), REFTYPE_DS_MAP);
    const int32_t index = static_cast<int32_t>(info.v.i64 & 0xFFFFFFFF);
    CDS_Dictionary* map = DsMap_Get(index);
    ASSERT_NE(map, nullptr);
    // The entry returned belongs to the map, so it may be used only until the map is destroyed at
    // the end of the round.
    const auto lookup = [&](const char* key) {
      CValue k(key);
      return map->Find(&k.v);
    };
    const DsMapEntry* udid = lookup("udid");
    ASSERT_NE(udid, nullptr);
    // A readable id appears as a keyed digest, an unreadable one as a fixed text. The check below
    // that it differs from the machine id makes sure the raw id is not handed out.
    const std::string want = c.readable ? MachineKey_Digest("udid") : std::string("NOT SUPPORTED");
    EXPECT_EQ(RValue_StringText(&udid->value), want);
    EXPECT_NE(want, c.machine);
    ASSERT_NE(lookup("is64bit"), nullptr);
    EXPECT_EQ(lookup("is64bit")->value.real, 1);
    for (const char* key : {"video_adapter_description", "video_adapter_vendorid", "video_d3d11_device"}) {
      EXPECT_NE(lookup(key), nullptr) << key;
    }
    // os_get_info leaves its map to the caller, so each round destroys the one it got.
    DsMap_DestroyIndex(index);
  }
}

TEST_F(PlatformFunctions, InfoMapReportsTheGraphicsDeviceOrNothing) {
  const PlatformFunctionsHooks saved = PlatformFunctions_Hooks;
  // Asks for a fresh map on each lookup, so a change of hook takes effect at once. The value is
  // copied into a string before the map goes, because the text belongs to the entry.
  const auto infoOf = [](const char* key) -> std::string {
    CValue info = CallBuiltin("os_get_info", {});
    const int32_t index = static_cast<int32_t>(info.v.i64 & 0xFFFFFFFF);
    CValue k(key);
    const DsMapEntry* entry = DsMap_Get(index)->Find(&k.v);
    const char* text = entry != nullptr ? RValue_StringText(&entry->value) : nullptr;
    std::string out = entry == nullptr ? "<none>" : text != nullptr ? text : std::to_string(int64_t(entry->value.real));
    DsMap_DestroyIndex(index);
    return out;
  };
  const struct {
    const char* key;
    const char *headless, *withDevice;
  } rows[] = {
      {"video_adapter_description", "", "Test adapter"},
      {"video_adapter_vendorid", "0", "4318"},
      {"video_adapter_dedicatedvideomemory", "0", "8589934592"},
      {"video_d3d11_device", "0", "4096"},
      {"video_d3d11_context", "0", "4096"},
      {"video_d3d11_swapchain", "0", "7"},
  };
  PlatformFunctions_Hooks.graphicsInfo = nullptr;
  for (const auto& r : rows) EXPECT_EQ(infoOf(r.key), r.headless) << r.key;
  PlatformFunctions_Hooks.graphicsInfo = [](PlatformGraphicsInfo* out) {
    std::snprintf(out->adapter.description, sizeof out->adapter.description, "%s", "Test adapter");
    out->adapter.vendorId = 4318;
    // 8589934592 does not fit in 32 bits, so this row would fail if the size were narrowed on its
    // way into the map.
    out->adapter.dedicatedVideoMemory = uint64_t(8) << 30;
    out->device = out->context = 4096;
    out->swapChain = 7;
    return true;
  };
  for (const auto& r : rows) EXPECT_EQ(infoOf(r.key), r.withDevice) << r.key;
  PlatformFunctions_Hooks = saved;
}

TEST_F(PlatformFunctions, PausedExactlyInTheFrameAfterTheRequest) {
  EXPECT_EQ(CallBuiltin("os_is_paused", {}).v.real, 0);
  PauseEvent_Register();
  EXPECT_EQ(CallBuiltin("os_is_paused", {}).v.real, 0);
  // A request alone changes nothing. The first update turns it into a pause, the second ends it,
  // and the third shows that it does not come back.
  const double frames[] = {1, 0, 0};
  for (double want : frames) {
    PauseEvent_Update();
    EXPECT_EQ(CallBuiltin("os_is_paused", {}).v.real, want);
  }
}

TEST_F(PlatformFunctions, AnalyticsPairsMustBeStringAndReal) {
  // The event name comes first and the pairs follow it, so this is one complete pair.
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("analytics_event_ext", {CValue("e"), CValue("k"), CValue(2.0)});
            }),
            "(no error)");
  // The trailing x has no partner, and a pair cut short like this raises nothing; the type check
  // applies to complete pairs.
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("analytics_event_ext", {CValue("e"), CValue("k"), CValue(2.0), CValue("x")});
            }),
            "(no error)");
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("analytics_event_ext", {CValue("e"), CValue("k"), CValue("v")});
            }),
            "malformed analytics parameter must be string, number pair");
  // The value is a number as it should be, but the key is one too, so both halves of a pair are
  // checked.
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("analytics_event_ext", {CValue("e"), CValue(1.0), CValue(2.0)});
            }),
            "malformed analytics parameter must be string, number pair");
}

TEST_F(PlatformFunctions, FocusAndApplicationSurfaceSwitches) {
  SharedRunnerBlock& block = SharedBlock_Get();
  const uint8_t savedFocus = block.hasFocus;
  const AppSurfaceState savedSurface = AppSurface_State;
  for (uint8_t focus : {0, 1}) {
    block.hasFocus = focus;
    EXPECT_EQ(CallBuiltin("window_has_focus", {}).v.real, focus);
  }
  AppSurface_State.width = 320;
  AppSurface_State.height = 200;
  // 0.4 counts as off, and 0.6 further down counts as on, so the switch is neither a test for
  // nonzero nor a cut to an integer.
  CallBuiltin("application_surface_enable", {CValue(0.4)});
  EXPECT_EQ(CallBuiltin("application_surface_is_enabled", {}).v.real, 0);
  // Turning the surface off stores its current width.
  EXPECT_EQ(AppSurface_SavedWidth, 320);
  AppSurface_State.width = 10;  // a disabled surface keeps the saved size
  CallBuiltin("application_surface_enable", {CValue(1.0)});
  EXPECT_EQ(AppSurface_SavedWidth, 320);
  EXPECT_EQ(CallBuiltin("application_surface_is_enabled", {}).v.real, 1);
  CallBuiltin("application_surface_draw_enable", {CValue(0.0)});
  EXPECT_FALSE(AppSurface_DrawAutomatically);
  CallBuiltin("application_surface_draw_enable", {CValue(0.6)});
  EXPECT_TRUE(AppSurface_DrawAutomatically);

  int32_t want[4] = {};
  // The expected rectangle comes from the engine's own calculation, because it depends on sizes
  // this test does not set. The built-in has to return the same four numbers in the same order.
  ScreenFit_GetRect(&want[0], &want[1], &want[2], &want[3]);
  CValue pos = CallBuiltin("application_get_position", {});
  ASSERT_EQ(pos.v.kind, VALUE_ARRAY);
  ASSERT_EQ(pos.v.arr->length, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(pos.v.arr->items[i].real, want[i]) << i;

  block.hasFocus = savedFocus;
  AppSurface_State = savedSurface;
}

TEST(OsVariables, RegisteredInOrderWithTheirValues) {
  BuiltinVariable_Init();
  const int32_t type = BuiltinVariable_Find("os_type");
  ASSERT_GE(type, 0);
  const char* order[] = {"os_type", "os_device", "os_version", "os_browser", "browser_width", "browser_height"};
  // The six variables must sit next to each other in this order: os_device is one after os_type,
  // and browser_height five after it.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(BuiltinVariable_Find(order[i]), type + i) << order[i];

  OsInfo_Overrides.version = [] { return 6 * 65536 + 1; };
  CPlatformWindow& window = PlatformWindow_Get();
  int32_t savedW = 0, savedH = 0;
  window.GetClientSize(&savedW, &savedH);
  // browser_width and browser_height are read from the window's client area, so it gets a known
  // size here and its old one back at the end.
  window.SetClientSize(800, 450);
  const struct {
    const char* name;
    double want;
  } cases[] = {{"os_type", 0},     {"os_device", -1},      {"os_version", 6 * 65536 + 1},
               {"os_browser", -1}, {"browser_width", 800}, {"browser_height", 450}};
  for (const auto& c : cases) {
    // Starts zeroed and is freed after each read, so nothing carries over from one variable to the
    // next.
    RValue v{};
    EXPECT_TRUE(BuiltinVariable_Get(nullptr, BuiltinVariable_Find(c.name), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(v.real, c.want) << c.name;
    RValue_Free(&v);
  }
  window.SetClientSize(savedW, savedH);
  // No fixture clears the version override for this test, so it does so itself.
  OsInfo_Overrides = {};
}

TEST(OsInfo, KernelReleaseGivesMajorTimes65536PlusMinor) {
  // The major number fills the upper 16 bits and the minor the lower: 6.1 gives 6 * 65536 + 1 =
  // 393217. What follows the minor is ignored, a missing minor counts as 0, and a text that does
  // not begin with a number gives 0, as does null.
  const struct {
    const char* release;
    int32_t want;
  } cases[] = {
      {"6.1.0-18-amd64", 6 * 65536 + 1}, {"5.15", 5 * 65536 + 15}, {"4", 4 * 65536}, {"", 0}, {"x.1", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(OsInfo_ParseVersion(c.release), c.want) << (c.release ? c.release : "null");
  EXPECT_GT(OsInfo_Version(), 65536);  // the machine running the tests has a kernel release
}

}  // namespace platform_functions_test
