// The data area's late bodies after the engine's own start-up registration:
// the asynchronous buffer entries and the saved-game names of the game group
// are real bodies, and a JSON filter given as a function id is called like a
// method (it becomes one through the core group's method built-in).
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/ObjectBase.h"
#include "tests/support/builtin_call.h"

namespace data_builtins_bound_test {

TEST(DataBuiltins, BoundAfterStartUpRegistration) {
  BuiltinFunction_Free();
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  for (const char* name : {"buffer_save_async", "buffer_async_group_end", "game_save", "game_load_buffer", "zip_save",
                           "json_parse", "file_find_first", "ds_map_secure_load"}) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  }

  // is_string as json_parse's filter, by its function id: it is called with
  // (key, value) and answers for the key, a string, so the result is true.
  CValue text("[1]");
  CValue filter(static_cast<double>(BuiltinFunction_IndexOf("is_string")));
  ASSERT_TRUE(RValue_IsCallable(&filter.v));
  const CValue result = CallBuiltin("json_parse", {text, filter});
  EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
  EXPECT_TRUE(RValue_GetBool(&result.v));
  BuiltinFunction_Free();
}

}  // namespace data_builtins_bound_test
