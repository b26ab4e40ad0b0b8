// The runner-interface table. The services behind it are filled in by the
// areas that own them; until then every entry is a stub that answers 0
// (false, null), so a library that calls one sees a failure, never a crash.
#include "engine/script/extensions/RunnerInterface.h"

namespace {

intptr_t RunnerInterfaceFailingStub() { return 0; }

}  // namespace

void RunnerInterface_Fill(ZqrRunnerInterface* table) {
  for (void*& entry : table->entries) entry = reinterpret_cast<void*>(&RunnerInterfaceFailingStub);
}
