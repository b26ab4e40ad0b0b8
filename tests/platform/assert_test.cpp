// A failed engine assert names the broken condition and where it sits, on
// the error stream, and ends the process.
#include <gtest/gtest.h>

#include "engine/platform/Assert.h"

namespace assert_test {

TEST(AssertDeathTest, NamesTheConditionAndPlaceThenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Assert_Failed("slot < length", "engine/value/GC.cpp", 1271),
               "Assertion failed: slot < length at engine/value/GC\\.cpp:1271");
}

}  // namespace assert_test
