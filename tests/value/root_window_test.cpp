// Windows of remembered-set roots: the window the helper thread makes is the
// one the collector would make itself (the same roots, emptied entries left
// out, in region order, ending at the same bucket) in the room reserved for
// it; a window given up is left without waiting and never handed over. The objects
// are addresses only: neither side reads through them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/value/MemoryManager.h"
#include "engine/value/RootWindow.h"

namespace root_window_test {

namespace {

// Distinct addresses over 4 GiB, so over every region, in no order.
ZqrObjectBase* Fake(uint64_t n) {
  return reinterpret_cast<ZqrObjectBase*>(uintptr_t{0x7f0000000000} + ((n * 2654435761u) & ((1u << 26) - 1)) * 64);
}

// A set of `count` roots with every seventh entry emptied.
void Fill(CRememberedSet* set, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) set->Insert(Fake(i));
  for (uint32_t i = 0; i < count; i += 7) set->EmptyAt(static_cast<uint32_t>(set->Find(Fake(i))));
}

// The collector's own build of the window from `cursor`: runs of gathering,
// then the ordering in one go.
uint32_t BuildHere(CRootWindowBuild* build, const CRememberedSet& set, uint32_t cursor, size_t roots) {
  while (cursor < set.Capacity() && build->Gathered() < roots) {
    cursor = build->Gather<false>(set, cursor, roots - build->Gathered(), kFeedGatherBuckets);
  }
  build->BeginOrder();
  EXPECT_TRUE(build->Order(SIZE_MAX));
  return cursor;
}

// Waits for the helper's window; false after ten seconds.
bool AwaitDone(uint32_t* cursor) {
  for (int i = 0; i < 10000; ++i) {
    if (RootWindow_Done(cursor)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool AwaitQuiet() {
  for (int i = 0; i < 10000; ++i) {
    if (RootWindow_Quiet()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(RootWindowTest, TheHelpersWindowIsTheOneTheCollectorWouldMake) {
  struct Case {
    const char* what;
    uint32_t roots;  // in the set
    uint32_t from;   // bucket
    size_t window;
  };
  const Case cases[] = {
      {"a window from the first bucket", 60000, 0, 16384},
      {"a window from the middle", 60000, 40000, 32768},
      {"the set ends first", 3000, 100, 16384},
  };
  // The helper's thread is started first: the heap totals below then see
  // the windows alone.
  CRememberedSet empty;
  CRootWindowBuild warmUp;
  warmUp.Reserve(16);
  ASSERT_TRUE(RootWindow_Start(&warmUp, &empty, 0, 16));
  uint32_t warmUpEnd = 0;
  ASSERT_TRUE(AwaitDone(&warmUpEnd));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRememberedSet set;
    Fill(&set, c.roots);
    CRootWindowBuild here;
    const uint32_t hereEnd = BuildHere(&here, set, c.from, c.window);

    CRootWindowBuild away;
    away.Reserve(c.window);
    const int64_t heapBefore = MemoryManager_HeapBytes();
    ASSERT_TRUE(RootWindow_Start(&away, &set, c.from, c.window));
    uint32_t awayEnd = 0;
    ASSERT_TRUE(AwaitDone(&awayEnd));
    EXPECT_EQ(MemoryManager_HeapBytes(), heapBefore) << "the helper allocated: the room reserved was short";
    EXPECT_EQ(awayEnd, hereEnd);
    const CollectorList<FeedEntry>& window = away.Ordered();
    ASSERT_EQ(window.size(), here.Ordered().size());
    EXPECT_TRUE(window.size() >= c.window || awayEnd == set.Capacity());
    for (size_t i = 0; i < window.size(); ++i) {
      ASSERT_EQ(window[i].object, here.Ordered()[i].object) << i;
      ASSERT_EQ(window[i].bucket, here.Ordered()[i].bucket) << i;
      ASSERT_EQ(set.At(window[i].bucket), window[i].object) << "an emptied entry was taken";
      if (i > 0) {
        ASSERT_LE(FeedRegion(window[i - 1].object), FeedRegion(window[i].object)) << i;
      }
    }
    EXPECT_TRUE(RootWindow_Quiet());
  }
}

TEST(RootWindowTest, AWindowGivenUpIsNeverHandedOverAndTheHelperTakesTheNext) {
  CRememberedSet set;
  Fill(&set, 200000);
  CRootWindowBuild first;
  first.Reserve(131072);
  ASSERT_TRUE(RootWindow_Start(&first, &set, 0, 131072));
  RootWindow_Drop();
  uint32_t cursor = 0;
  EXPECT_FALSE(RootWindow_Done(&cursor)) << "a window given up is never handed over";
  ASSERT_TRUE(AwaitQuiet());
  EXPECT_FALSE(RootWindow_Done(&cursor));

  CRootWindowBuild here;
  const uint32_t hereEnd = BuildHere(&here, set, 5000, 131072);
  CRootWindowBuild second;
  second.Reserve(131072);
  ASSERT_TRUE(RootWindow_Start(&second, &set, 5000, 131072));
  ASSERT_TRUE(AwaitDone(&cursor));
  EXPECT_EQ(cursor, hereEnd);
  EXPECT_EQ(second.Ordered().size(), here.Ordered().size());

  // Quiesce returns with the helper's hands empty, also mid-window.
  first.Clear();
  ASSERT_TRUE(RootWindow_Start(&first, &set, 0, 131072));
  RootWindow_Quiesce();
  EXPECT_TRUE(RootWindow_Quiet());
  EXPECT_FALSE(RootWindow_Done(&cursor));
}

}  // namespace

}  // namespace root_window_test
