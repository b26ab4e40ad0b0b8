// Critical sections re-enter on their owner and exclude everyone else until
// the last leave; slim locks share among readers and exclude around a writer.
// Probes run on a second thread, since the standard locks leave a same-thread
// try on a held plain lock undefined.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/platform/Lock.h"

namespace lock_test {

namespace {

template <typename F>
bool OnOtherThread(F probe) {
  bool result = false;
  std::thread([&] { result = probe(); }).join();
  return result;
}

bool OtherCanEnter(CCriticalSection& section) {
  return OnOtherThread([&] {
    if (!section.TryEnter()) return false;
    section.Leave();
    return true;
  });
}

}  // namespace

TEST(CriticalSection, ReentersOnOwnerAndExcludesOthersUntilLastLeave) {
  CCriticalSection section;
  section.Enter();
  section.Enter();
  EXPECT_TRUE(section.TryEnter());  // a third time, without waiting
  EXPECT_FALSE(OtherCanEnter(section));
  section.Leave();
  section.Leave();
  EXPECT_FALSE(OtherCanEnter(section)) << "released before the last leave";
  section.Leave();
  EXPECT_TRUE(OtherCanEnter(section));
}

TEST(CriticalSection, NestedGuardsReleaseOnScopeExit) {
  CCriticalSection section;
  {
    CCriticalSectionGuard outer(section);
    {
      CCriticalSectionGuard inner(section);
      EXPECT_FALSE(OtherCanEnter(section));
    }
    EXPECT_FALSE(OtherCanEnter(section));
  }
  EXPECT_TRUE(OtherCanEnter(section));
}

TEST(CriticalSection, SerialisesWriters) {
  CCriticalSection section;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CCriticalSectionGuard guard(section);
        ++counter;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 4 * 20000);
}

TEST(SlimLock, ReadersShareAndWritersExclude) {
  CSlimLock lock;
  auto otherShared = [&] {
    return OnOtherThread([&] {
      if (!lock.TryLockShared()) return false;
      lock.UnlockShared();
      return true;
    });
  };
  auto otherExclusive = [&] {
    return OnOtherThread([&] {
      if (!lock.TryLockExclusive()) return false;
      lock.UnlockExclusive();
      return true;
    });
  };

  {
    CSlimSharedGuard reader(lock);
    EXPECT_TRUE(otherShared());
    EXPECT_FALSE(otherExclusive());
  }
  {
    CSlimExclusiveGuard writer(lock);
    EXPECT_FALSE(otherShared());
    EXPECT_FALSE(otherExclusive());
  }
  EXPECT_TRUE(otherShared());
  EXPECT_TRUE(otherExclusive());

  ASSERT_TRUE(lock.TryLockExclusive());
  EXPECT_FALSE(otherShared());
  lock.UnlockExclusive();
  ASSERT_TRUE(lock.TryLockShared());
  EXPECT_FALSE(otherExclusive());
  lock.UnlockShared();
}

}  // namespace lock_test
