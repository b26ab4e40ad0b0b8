// The GIF built-ins are listed by the script area's miscellaneous group but
// their bodies live in the data area: after the engine's own start-up
// registration they must be the real bodies, not placeholders.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

namespace gif_builtins_bound_test {

TEST(GifBuiltins, BoundAfterStartUpRegistration) {
  BuiltinFunction_Free();
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  for (const char* name : {"gif_open", "gif_add_surface", "gif_save", "gif_save_buffer"}) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  }
  BuiltinFunction_Free();
}

}  // namespace gif_builtins_bound_test
