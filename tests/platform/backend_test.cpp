// The backend is chosen by name from the environment only; ctest runs every
// test headless.
#include <gtest/gtest.h>

#include "engine/platform/Backend.h"

namespace backend_test {

TEST(Backend, ParsesKnownNamesOnly) {
  struct Case { const char* name; bool ok; PlatformBackend backend; };
  const Case cases[] = {
      {"headless", true, PlatformBackend::Headless},
      {"desktop", true, PlatformBackend::Desktop},
      {"Headless", false, PlatformBackend::Headless},
      {"", false, PlatformBackend::Headless},
      {nullptr, false, PlatformBackend::Headless},
  };
  for (const Case& c : cases) {
    PlatformBackend got = PlatformBackend::Headless;
    EXPECT_EQ(Platform_ParseBackend(c.name, &got), c.ok) << (c.name ? c.name : "(null)");
    if (c.ok) {
      EXPECT_EQ(got, c.backend);
    }
  }
}

TEST(Backend, TestsRunHeadless) {
  // ctest sets ENGINE_BACKEND=headless for every test.
  EXPECT_EQ(Platform_Backend(), PlatformBackend::Headless);
}

}  // namespace backend_test
