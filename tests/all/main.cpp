// The whole-engine tests run after the program's own start-up registration.
#include <gtest/gtest.h>

#include "engine/all/EngineRegister.h"
#include "tests/all/StartHooks.h"

std::vector<HookEntry>& StartHookEntries() {
  static std::vector<HookEntry> entries;
  return entries;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Engine_Register();
  StartHookEntries() = HookAudit_Entries();
  return RUN_ALL_TESTS();
}
