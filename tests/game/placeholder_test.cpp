// A game script that its owner has not built yet: calling it raises a script
// error naming it, and the placeholder list (ENGINE_LIST_PLACEHOLDERS) shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GamePlaceholder.h"
#include "game/GameRegister.h"
#include "tests/support/error_text.h"

namespace placeholder_test {

GAME_PLACEHOLDER_SCRIPT(scr_test_not_built_yet)

TEST(GamePlaceholders, RaiseTheirNameAndAreListed) {
  std::vector<std::string> names;
  const int count = Game_ListPlaceholders(
      [](void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); }, &names);
  EXPECT_EQ(count, int(names.size()));
  EXPECT_NE(std::find(names.begin(), names.end(), "scr_test_not_built_yet"), names.end());
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  EXPECT_EQ(MessageOf([&] { qxl_Script_scr_test_not_built_yet(nullptr, nullptr, &result, 0, nullptr); }),
            "scr_test_not_built_yet is not available in this build");
  RValue_Free(&result);
}

}  // namespace placeholder_test
