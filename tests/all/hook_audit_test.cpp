// The hook audit: after the program's registration no hook entry is empty
// but those on the exception list, the list holds no stale or unexplained
// entry, and the audit sees an entry that is cleared, wherever it sits (a
// plain entry, a member of a nested section, an element of an array).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/all/HookAudit.h"
#include "engine/data/GameSave.h"
#include "engine/platform/BuildInfo.h"
#include "engine/platform/Console.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/AssetLookup.h"
#include "engine/value/ClockUtil.h"
#include "tests/all/StartHooks.h"

namespace hook_audit_test {

namespace {

bool Lists(const std::vector<HookEntry>& entries, const std::string& name) {
  for (const HookEntry& e : entries)
    if (e.name == name) return true;
  return false;
}

TEST(HookAudit, EveryEntryIsFilledByTheRegistration) {
  const std::vector<HookEntry>& entries = StartHookEntries();
  // The scan found the tables: a broken generator must not pass as "nothing empty".
  std::set<std::string> tables;
  for (const HookEntry& e : entries) tables.insert(e.table);
  EXPECT_GT(tables.size(), 80u);
  EXPECT_TRUE(Lists(entries, "RunHooks.startFrame"));
  EXPECT_TRUE(Lists(entries, "GameSaveHooks.cameras.read"));
  EXPECT_TRUE(Lists(entries, "AssetHooks.kinds[0].find"));
  EXPECT_TRUE(Lists(entries, "BufferGraphicsHooks.readPixels"));
  EXPECT_TRUE(Lists(entries, "Timing_PumpMessages"));

  std::string report;
  for (const HookEntry& e : HookAudit_Missing(entries)) report += "  " + e.name + " (" + e.header + ")\n";
  EXPECT_EQ(report, "") << "empty hook entries after Engine_Register: fill each in its owner's registration, "
                           "or list it with its reason in engine/all/HookAudit.cpp";
}

TEST(HookAudit, EachExceptionIsExplainedAndStillNeeded) {
  const std::vector<HookEntry>& entries = StartHookEntries();
  const std::set<std::string> areas = {"platform", "value", "script",   "data", "object", "run", "room", "graphics",
                                       "sprite",   "audio", "sequence", "net",  "debug",  "all", "game"};
  for (const HookException& x : HookAudit_Exceptions()) {
    SCOPED_TRACE(x.entry);
    EXPECT_EQ(areas.count(x.owner), 1u) << "owner must be an area";
    EXPECT_GT(std::string(x.reason).size(), 10u);
    int covered = 0;
    for (const HookEntry& e : entries) {
      if (HookAudit_ExceptionFor(e.name) != &x) continue;
      ++covered;
      EXPECT_FALSE(e.filled) << e.name << " is filled now: take it off the list";
    }
    EXPECT_GT(covered, 0) << "names no entry";
  }
}

// Clearing one entry of each shape (a plain entry, a nested one, an array
// element, a hook pointer of its own) makes the audit, and the runner's
// check in validation builds, name it.
TEST(HookAudit, NamesAnEntryThatIsCleared) {
  struct Case {
    const char* name;
    void (*clear)();
    void (*restore)();
  };
  static RunHooks savedRun;
  static GameSaveHooks savedSave;
  static AssetHooks savedAsset;
  static void (*savedPump)() = nullptr;
  const Case cases[] = {
      {"RunHooks.endFrame",
       [] {
         savedRun = Run_Hooks;
         Run_Hooks.endFrame = nullptr;
       },
       [] { Run_Hooks = savedRun; }},
      {"GameSaveHooks.cameras.read",
       [] {
         savedSave = GameSave_Hooks;
         GameSave_Hooks.cameras.read = nullptr;
       },
       [] { GameSave_Hooks = savedSave; }},
      {"AssetHooks.kinds[0].find",
       [] {
         savedAsset = Asset_Hooks;
         Asset_Hooks.kinds[0].find = nullptr;
       },
       [] { Asset_Hooks = savedAsset; }},
      {"Timing_PumpMessages",
       [] {
         savedPump = Timing_PumpMessages;
         Timing_PumpMessages = nullptr;
       },
       [] { Timing_PumpMessages = savedPump; }},
  };
  ASSERT_TRUE(HookAudit_Missing(StartHookEntries()).empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.clear();
    const std::vector<HookEntry> missing = HookAudit_Missing(HookAudit_Entries());
    bool checked = true;
    std::string said;
    {
      CConsoleCapture capture;
      checked = Engine_CheckHooks();
      said = capture.Text();
    }
    c.restore();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].name, c.name);
    if (BuildInfo_Validated()) {
      EXPECT_FALSE(checked);
      EXPECT_NE(said.find(std::string("Hook audit: ") + c.name + " is empty"), std::string::npos) << said;
    } else {
      EXPECT_TRUE(checked);
      EXPECT_EQ(said, "");
    }
  }
}

}  // namespace

}  // namespace hook_audit_test
