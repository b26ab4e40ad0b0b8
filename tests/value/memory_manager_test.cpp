// The engine allocator seen from its callers: which sizes become pool or heap
// blocks, the resize rules, heap-block recognition, the totals and their
// report, failures, and allocation from several threads at once. Tests of
// pool internals are skipped when the build routes every block to the heap.
#include "engine/value/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/BuildInfo.h"
#include "engine/value/Error.h"
#include "tests/support/error_text.h"

namespace memory_manager_test {

namespace {

const bool kPooled = BuildInfo_PooledMemory();

std::mutex g_outputMutex;
std::string g_output;

void CaptureOutput(const char* text) {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  g_output += text;
}

class MemoryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryManager_EnablePools();
    MemoryManager_SetDebugOutput(CaptureOutput);
    std::lock_guard<std::mutex> lock(g_outputMutex);
    g_output.clear();
  }
  void TearDown() override {
    MemoryManager_SetDebugOutput(nullptr);
    MemoryManager_SetFreeCellBytesSource(nullptr);
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
  }
  static std::string Output() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    return g_output;
  }
};

#define MM_ALLOC(size, clear) MemoryManager_Allocate((size), __FILE__, __LINE__, (clear))

bool AllBytes(const void* p, size_t n, unsigned char value) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != value) return false;
  }
  return true;
}

// ---- sizes and blocks --------------------------------------------------------

TEST_F(MemoryManagerTest, ZeroSizesAndNullBlocks) {
  EXPECT_EQ(MM_ALLOC(0, true), nullptr);
  EXPECT_EQ(MemoryManager_AllocateAligned(0, 64, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(MemoryManager_AllocateArray(0, 16), nullptr);
  int64_t before = MemoryManager_HeapBytes();
  MemoryManager_Release(nullptr);
  MemoryManager_Free(nullptr);
  EXPECT_EQ(MemoryManager_HeapBytes(), before);
  EXPECT_FALSE(MemoryManager_IsHeapBlock(nullptr));
}

// Every boundary size is usable in full, zero-filled when asked, and a heap
// block adds exactly its requested size to the total until it is released.
TEST_F(MemoryManagerTest, BlocksOfEveryBoundarySizeAreUsableAndCounted) {
  const size_t sizes[] = {1, 7, 8, 9, 16, 17, 255, 256, 257, 511, 512, 513, 4096, 16383, 16384, 16385, 200000};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    // Warm the size's pool so that no page is carved inside the measurement.
    MemoryManager_Free(MM_ALLOC(size, false));
    int64_t before = MemoryManager_HeapBytes();
    auto* p = static_cast<unsigned char*>(MM_ALLOC(size, true));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytes(p, size, 0));
    std::memset(p, 0xA5, size);
    bool heap = !kPooled || (size > 512 && size != 16384);
    EXPECT_EQ(MemoryManager_IsHeapBlock(p), heap);
    EXPECT_EQ(MemoryManager_HeapBytes() - before, heap ? static_cast<int64_t>(size) : 0);
    MemoryManager_Release(p);
    EXPECT_EQ(MemoryManager_HeapBytes(), before);
  }
}

TEST_F(MemoryManagerTest, PoolClassOfEachSize) {
  if (!kPooled) GTEST_SKIP() << "pools are off in this build";
  struct Case {
    size_t size;
    size_t pool;  // 0: heap block
  };
  const Case cases[] = {{1, 8},   {8, 8},    {9, 16},    {16, 16},       {17, 32},   {32, 32},   {33, 64},
                        {64, 64}, {65, 128}, {128, 128}, {129, 256},     {256, 256}, {257, 512}, {512, 512},
                        {513, 0}, {1024, 0}, {16383, 0}, {16384, 16384}, {16385, 0}, {32768, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MemoryManager_Free(MM_ALLOC(c.size, false));
    int64_t pooledBefore = MemoryManager_PooledBytes();
    void* p = MM_ALLOC(c.size, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager_IsHeapBlock(p), c.pool == 0);
    // Taking a block off a pool's free list lowers the pooled bytes by its class size.
    EXPECT_EQ(pooledBefore - MemoryManager_PooledBytes(), static_cast<int64_t>(c.pool));
    if (c.pool != 0) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.pool, 0u);
    }
    MemoryManager_Free(p);
    EXPECT_EQ(MemoryManager_PooledBytes(), pooledBefore);
  }
}

// Blocks pass through per-thread caches: a block may be released by another
// thread than its allocator, and a thread's cached blocks must go back to
// the pool when it ends. The totals see cached blocks as free throughout.
TEST_F(MemoryManagerTest, BlocksCrossThreadsAndCachedBlocksCountAsFree) {
  if (!kPooled) GTEST_SKIP() << "pools are off in this build";
  // Enough free blocks that nothing below carves a page.
  std::vector<void*> warm;
  for (int i = 0; i < 2000; ++i) warm.push_back(MM_ALLOC(64, false));
  for (void* p : warm) MemoryManager_Free(p);
  const int64_t pooledBefore = MemoryManager_PooledBytes();
  const int64_t heapBefore = MemoryManager_HeapBytes();

  std::vector<void*> fromThread;
  std::thread allocator([&] {
    for (int i = 0; i < 600; ++i) fromThread.push_back(MM_ALLOC(64, true));
    // A released heap block may wait for reuse, but counts no more.
    void* heap = MM_ALLOC(1000, false);
    MemoryManager_Free(heap);
    void* again = MM_ALLOC(1000, true);
    EXPECT_TRUE(AllBytes(again, 1000, 0));
    EXPECT_TRUE(MemoryManager_IsHeapBlock(again));
    MemoryManager_Free(again);
  });
  allocator.join();
  EXPECT_EQ(MemoryManager_HeapBytes(), heapBefore + static_cast<int64_t>(fromThread.capacity() * sizeof(void*)));
  // The thread took whole batches; what it did not hand out came back when it ended.
  EXPECT_EQ(pooledBefore - MemoryManager_PooledBytes(), 600 * 64);
  for (void* p : fromThread) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_TRUE(AllBytes(p, 64, 0));
    MemoryManager_Free(p);
  }
  EXPECT_EQ(MemoryManager_PooledBytes(), pooledBefore);

  // Several threads at once, each releasing half of what the next allocated.
  constexpr int kThreads = 4;
  std::vector<std::vector<void*>> handed(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<void*> own;
      for (int i = 0; i < 3000; ++i) {
        const size_t size = size_t{1} << (3 + (i + t) % 7);  // 8 .. 512
        own.push_back(MM_ALLOC(size, false));
        if (i % 3 == 0) {
          MemoryManager_Free(own.back());
          own.pop_back();
        }
      }
      handed[t] = std::move(own);
    });
  }
  for (std::thread& w : workers) w.join();
  for (auto& blocks : handed) {
    for (void* p : blocks) {
      EXPECT_FALSE(MemoryManager_IsHeapBlock(p));
      MemoryManager_Free(p);
    }
  }
  // New pages may have been carved, but every block is free again (the
  // test's own containers too): the heap grew by no more than the free
  // pool bytes and the pages' own overhead.
  std::vector<std::vector<void*>>().swap(handed);
  std::vector<std::thread>().swap(workers);
  std::vector<void*>().swap(fromThread);
  const int64_t grownHeap = MemoryManager_HeapBytes() - heapBefore;
  const int64_t grownPool = MemoryManager_PooledBytes() - pooledBefore;
  EXPECT_GE(grownPool, 0);
  EXPECT_LE(grownHeap - grownPool, grownHeap / 16);
}

TEST_F(MemoryManagerTest, ShortForms) {
  char* copy = MemoryManager_DuplicateString("road trip");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "road trip");
  MemoryManager_Free(copy);
  char* empty = MemoryManager_DuplicateString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  MemoryManager_Free(empty);

  auto* items = static_cast<uint32_t*>(MemoryManager_AllocateArray(300, sizeof(uint32_t)));
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(AllBytes(items, 300 * sizeof(uint32_t), 0));
  MemoryManager_Free(items);

  void* raw = MemoryManager_AllocateNoClear(40);
  ASSERT_NE(raw, nullptr);
  MemoryManager_Free(raw);
}

// ---- resize --------------------------------------------------------------------

TEST_F(MemoryManagerTest, ResizeNullAllocatesAndZeroReleases) {
  int64_t before = MemoryManager_HeapBytes();
  auto* p = static_cast<unsigned char*>(MemoryManager_Reallocate(nullptr, 700, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytes(p, 700, 0));
  EXPECT_EQ(MemoryManager_HeapBytes() - before, 700);
  EXPECT_EQ(MemoryManager_Reallocate(p, 0, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(MemoryManager_HeapBytes(), before);
}

// Growing keeps the contents and zero-fills the rest; shrinking keeps the
// prefix; the same size keeps the block.
TEST_F(MemoryManagerTest, ResizeKeepsContentsAndClearsTheGrownPart) {
  struct Case {
    size_t from, to;
  };
  const Case cases[] = {{600, 600}, {600, 2000}, {2000, 600}, {600, 100}, {100, 600}, {5, 300}, {16384, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    auto* p = static_cast<unsigned char*>(MM_ALLOC(c.from, false));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
    auto* q = static_cast<unsigned char*>(MemoryManager_Resize(p, c.to));
    ASSERT_NE(q, nullptr);
    if (c.from == c.to) {
      EXPECT_EQ(q, p);
    }
    size_t kept = std::min(c.from, c.to);
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    // Past a heap block's size (or a pool block's class) all is zero.
    if (c.to > c.from && (!kPooled || c.from > 512)) {
      EXPECT_TRUE(AllBytes(q + c.from, c.to - c.from, 0));
    }
    MemoryManager_Free(q);
  }
}

TEST_F(MemoryManagerTest, ResizeWithinAPoolClassFollowsTheClassSize) {
  if (!kPooled) GTEST_SKIP() << "pools are off in this build";
  auto* p = static_cast<unsigned char*>(MM_ALLOC(24, false));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32; ++i) p[i] = static_cast<unsigned char>(100 + i);
  // The old size counts as 32: resizing to 32 keeps the block...
  EXPECT_EQ(MemoryManager_Resize(p, 32), p);
  // ...and any other size moves it, even inside the same class.
  auto* q = static_cast<unsigned char*>(MemoryManager_Resize(p, 24));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_FALSE(MemoryManager_IsHeapBlock(q));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(q[i], 100 + i) << i;
  // Growing an 8-byte block copies its 8 bytes and clears the rest.
  auto* small = static_cast<unsigned char*>(MM_ALLOC(3, false));
  std::memset(small, 0x5A, 8);
  auto* grown = static_cast<unsigned char*>(MemoryManager_Resize(small, 100));
  EXPECT_TRUE(AllBytes(grown, 8, 0x5A));
  EXPECT_TRUE(AllBytes(grown + 8, 92, 0));
  MemoryManager_Free(grown);
  MemoryManager_Free(q);
}

TEST_F(MemoryManagerTest, ResizePointerStoresTheResultBack) {
  char* text = nullptr;
  ASSERT_NE(MemoryManager_ResizePointer(&text, 600, __FILE__, __LINE__), nullptr);
  ASSERT_NE(text, nullptr);
  std::strcpy(text, "kept");
  char* returned = MemoryManager_ResizePointer(&text, 5000);
  EXPECT_EQ(text, returned);
  EXPECT_STREQ(text, "kept");
  void* untyped = text;
  EXPECT_EQ(MemoryManager_ResizePointer(&untyped, 0), nullptr);
  EXPECT_EQ(untyped, nullptr);
}

TEST_F(MemoryManagerTest, ResizingABlockTheManagerDidNotAllocateStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        MemoryManager_SetDebugOutput(nullptr);
        // Room before the pointer, so the header check reads our own bytes.
        alignas(16) static unsigned char foreign[128] = {};
        MemoryManager_Reallocate(foreign + 64, 10, __FILE__, __LINE__);
      },
      "Why are we reallocing a block that we didn't alloc\\?!");
}

// ---- aligned blocks ----------------------------------------------------------

TEST_F(MemoryManagerTest, AlignedBlocks) {
  struct Case {
    size_t size, alignment;
  };
  const Case cases[] = {{1, 1},      {10, 8},    {10, 64},       {100, 128}, {600, 256},
                        {600, 4096}, {5000, 64}, {20000, 32768}, {3, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " aligned to " << c.alignment);
    int64_t before = MemoryManager_HeapBytes();
    auto* p = static_cast<unsigned char*>(MemoryManager_AllocateAligned(c.size, c.alignment, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
    std::memset(p, 0x3C, c.size);
    size_t underlying = c.size + c.alignment - 1;
    bool heap = !kPooled || (underlying > 512 && underlying != 16384);
    EXPECT_EQ(MemoryManager_IsHeapBlock(p), heap);
    MemoryManager_Release(p);
    if (heap) {
      EXPECT_EQ(MemoryManager_HeapBytes(), before);
    }
  }
  EXPECT_EQ(MemoryManager_AllocateAligned(16, 48, __FILE__, __LINE__), nullptr);
  EXPECT_NE(Output().find("alignment"), std::string::npos);
}

TEST_F(MemoryManagerTest, ResizingAnAlignedBlockKeepsItsContents) {
  auto* p = static_cast<unsigned char*>(MemoryManager_AllocateAligned(1000, 256, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(MemoryManager_IsHeapBlock(p));
  for (int i = 0; i < 1000; ++i) p[i] = static_cast<unsigned char>(i);
  int64_t before = MemoryManager_HeapBytes();
  auto* q = static_cast<unsigned char*>(MemoryManager_Resize(p, 3000));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i)) << i;
  // The whole underlying block was released, not just the aligned part.
  EXPECT_EQ(MemoryManager_HeapBytes() - before, 3000 - (1000 + 255));
  MemoryManager_Free(q);
}

TEST_F(MemoryManagerTest, PoolBlocksAreNotHeapBlocks) {
  if (!kPooled) GTEST_SKIP() << "pools are off in this build";
  void* small = MM_ALLOC(100, false);
  void* exact = MM_ALLOC(16384, false);
  void* large = MM_ALLOC(513, false);
  EXPECT_FALSE(MemoryManager_IsHeapBlock(small));
  EXPECT_FALSE(MemoryManager_IsHeapBlock(exact));
  EXPECT_TRUE(MemoryManager_IsHeapBlock(large));
  // An interior pointer of a heap block does not start one.
  EXPECT_FALSE(MemoryManager_IsHeapBlock(static_cast<char*>(large) + 64));
  MemoryManager_Free(small);
  MemoryManager_Free(exact);
  MemoryManager_Free(large);
}

// ---- failures ------------------------------------------------------------------

TEST_F(MemoryManagerTest, AllocationFailureRaisesAfterPrintingTotals) {
  void* held = MM_ALLOC(1000, false);  // something in use, so a total line prints
  EXPECT_EQ(MessageOf([] { MM_ALLOC(SIZE_MAX - 8, false); }),
            "Memory allocation failed: Attempting to allocate " + std::to_string(SIZE_MAX - 8) + " bytes\n");
  EXPECT_NE(Output().find("Total memory used = "), std::string::npos);
  EXPECT_THROW(MemoryManager_AllocateArray(SIZE_MAX / 2, 4), ZqrQXLException);
  EXPECT_THROW(MemoryManager_AllocateAligned(SIZE_MAX - 10, 64, __FILE__, __LINE__), ZqrQXLException);

  // A failed resize leaves the old block valid.
  std::memcpy(held, "still here", 11);
  EXPECT_THROW(MemoryManager_Resize(held, SIZE_MAX - 8), ZqrQXLException);
  EXPECT_STREQ(static_cast<char*>(held), "still here");

  // When the raise returns, the caller gets null.
  ErrorsSuppressed = true;
  EXPECT_EQ(MM_ALLOC(SIZE_MAX - 8, false), nullptr);
  EXPECT_TRUE(ScriptErrorPending);
  EXPECT_EQ(MemoryManager_Resize(held, SIZE_MAX - 8), nullptr);
  EXPECT_STREQ(static_cast<char*>(held), "still here");
  ErrorsSuppressed = false;
  MemoryManager_Free(held);
}

// The sanitizers rightly object to reading the bytes before a foreign block.
TEST_F(MemoryManagerTest, ReleasingABlockWithoutHeaderFreesThePointerItself) {
  if (BuildInfo_Sanitized()) GTEST_SKIP() << "the sanitizers forbid reading before a foreign block";
  int64_t before = MemoryManager_HeapBytes();
  void* foreign = std::malloc(64);
  std::memset(foreign, 0, 64);
  MemoryManager_Release(foreign);
  EXPECT_EQ(MemoryManager_HeapBytes(), before);
}

// ---- totals --------------------------------------------------------------------

struct Reported {
  std::vector<std::pair<std::string, int64_t>> entries;
  static void Add(void* user, const char* key, int64_t value) {
    static_cast<Reported*>(user)->entries.emplace_back(key, value);
  }
};

int64_t g_cellBytes = 0;
int64_t CellBytes() { return g_cellBytes; }

TEST_F(MemoryManagerTest, TotalsCountHeapPoolAndCellBytes) {
  g_cellBytes = 4096;
  MemoryManager_SetFreeCellBytesSource(CellBytes);
  int64_t used, free, peak;
  MemoryManager_GetTotals(&used, &free, &peak);
  EXPECT_EQ(free, MemoryManager_PooledBytes() + 4096);
  EXPECT_EQ(used, MemoryManager_HeapBytes() - free);
  EXPECT_GE(peak, used);
  EXPECT_EQ(MemoryManager_PeakBytes(), peak);

  // The peak follows the heap total up and stays there.
  void* big = MM_ALLOC(1 << 20, false);
  int64_t high = MemoryManager_HeapBytes();
  EXPECT_GE(MemoryManager_PeakBytes(), high);
  MemoryManager_Free(big);
  MemoryManager_GetTotals(nullptr, nullptr, &peak);
  EXPECT_GE(peak, high);

  // Reserved up front: operator new is the manager too, so growing the
  // vector while reporting would move the totals being reported.
  Reported reported;
  reported.entries.reserve(8);
  MemoryManager_ReportTotals(Reported::Add, &reported, true);
  ASSERT_EQ(reported.entries.size(), 3u);
  EXPECT_EQ(reported.entries[0].first, "totalUsed");
  EXPECT_EQ(reported.entries[1].first, "free");
  EXPECT_EQ(reported.entries[1].second, MemoryManager_PooledBytes() + 4096);
  EXPECT_EQ(reported.entries[2].first, "peakUsage");
  EXPECT_EQ(Output(), "");  // quiet

  // Read first: capturing the printed text allocates through the manager.
  MemoryManager_GetTotals(&used, &free, &peak);
  MemoryManager_ReportTotals(nullptr, nullptr, false);
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "Total memory used = %lld (0x%08llx) bytes %.2fMB\n"
                "Free memory = %lld (0x%08llx) bytes %.2fMB\n"
                "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n",
                static_cast<long long>(used), static_cast<unsigned long long>(used), used / 1048576.0,
                static_cast<long long>(free), static_cast<unsigned long long>(free), free / 1048576.0,
                static_cast<long long>(peak), static_cast<unsigned long long>(peak), peak / 1048576.0);
  EXPECT_EQ(Output(), expected);
}

int64_t CancelPooledBytes() { return -MemoryManager_PooledBytes(); }

TEST_F(MemoryManagerTest, ZeroTotalsAreNeitherReportedNorPrinted) {
  // Free cells that cancel the pooled bytes make "free" zero.
  MemoryManager_SetFreeCellBytesSource(CancelPooledBytes);
  void* held = MM_ALLOC(1000, false);
  Reported reported;
  MemoryManager_ReportTotals(Reported::Add, &reported, false);
  MemoryManager_Free(held);
  for (const auto& entry : reported.entries) EXPECT_NE(entry.first, "free");
  EXPECT_EQ(reported.entries.size(), 2u);
  EXPECT_NE(Output().find("Total memory used = "), std::string::npos);
  EXPECT_EQ(Output().find("Free memory"), std::string::npos);
}

// ---- pools driven directly -----------------------------------------------------

// Test-owned pools: registered pages point at their pool for the rest of the
// run, so the pools must never be destroyed.
constinit CBucket<64, 4096, true> g_testRegistered;
constinit CBucket<64, 4096, true> g_testCorrupted;
constinit CBucket<32, 4096, false> g_testUnregistered;

TEST_F(MemoryManagerTest, RegisteredPoolCarvesPagesHighestBlockFirst) {
  if (!kPooled) GTEST_SKIP() << "pools are off in this build";
  EXPECT_EQ(g_testRegistered.ElementSize(), 64u);
  // Pages outlive a run of this test (pools never shrink): hold every block an
  // earlier run left free, so that the first block below opens a fresh page.
  std::vector<void*> leftover;
  while (g_testRegistered.FreeCount() > 0) leftover.push_back(g_testRegistered.AllocElement(false));
  auto* first = static_cast<unsigned char*>(g_testRegistered.AllocElement(false));
  ASSERT_NE(first, nullptr);
  const int32_t perPage = 4096 / 64 - 1;
  EXPECT_EQ(g_testRegistered.UsedCount(), int32_t(leftover.size()) + 1);
  EXPECT_EQ(g_testRegistered.FreeCount(), perPage - 1);
  // A fresh block still carries the page fill past its link word.
  EXPECT_TRUE(AllBytes(first + 8, 56, 0x78));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
  std::vector<unsigned char*> blocks{first};
  for (int32_t i = 1; i < perPage; ++i) {
    blocks.push_back(static_cast<unsigned char*>(g_testRegistered.AllocElement(true)));
    EXPECT_EQ(blocks[i], blocks[i - 1] - 64) << i;
    EXPECT_TRUE(AllBytes(blocks[i], 64, 0));
  }
  EXPECT_EQ(g_testRegistered.FreeCount(), 0);
  EXPECT_EQ(g_testRegistered.ValidateFreeList(), 0);
  // The page is full: the next block comes from a new page.
  auto* next = static_cast<unsigned char*>(g_testRegistered.AllocElement(false));
  EXPECT_TRUE(next > first || next < blocks.back());
  blocks.push_back(next);
  EXPECT_EQ(g_testRegistered.FreeCount(), perPage - 1);
  // The general release finds the pool through the page registry.
  for (unsigned char* block : blocks) {
    EXPECT_FALSE(MemoryManager_IsHeapBlock(block));
    MemoryManager_Release(block);
  }
  EXPECT_EQ(g_testRegistered.UsedCount(), int32_t(leftover.size()));
  EXPECT_EQ(g_testRegistered.FreeCount(), 2 * perPage);
  EXPECT_EQ(g_testRegistered.ValidateFreeList(), 2 * perPage);
  // The last block released is the first handed out again.
  EXPECT_EQ(g_testRegistered.AllocElement(false), blocks.back());
  MemoryManager_Release(blocks.back());
  for (void* block : leftover) MemoryManager_Release(block);
  EXPECT_EQ(g_testRegistered.UsedCount(), 0);
}

TEST_F(MemoryManagerTest, UnregisteredPoolRefusesForeignBlocks) {
  void* own = g_testUnregistered.AllocElement(true);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % 32, 0u);
  EXPECT_TRUE(AllBytes(own, 32, 0));
  void* foreign = MM_ALLOC(1000, false);
  EXPECT_FALSE(g_testUnregistered.FreeElement(foreign));
  EXPECT_EQ(g_testUnregistered.UsedCount(), 1);
  EXPECT_TRUE(g_testUnregistered.FreeElement(own));
  EXPECT_EQ(g_testUnregistered.UsedCount(), 0);
  MemoryManager_Free(foreign);
}

TEST_F(MemoryManagerTest, CorruptFreeListStopsTheProgram) {
  if (!kPooled) GTEST_SKIP() << "pools are off in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        MemoryManager_SetDebugOutput(nullptr);
        void* block = g_testCorrupted.AllocElement(false);
        g_testCorrupted.FreeElement(block);
        static unsigned char outside[64];
        *static_cast<void**>(block) = outside;  // a write after free
        g_testCorrupted.ValidateFreeList();
      },
      "Heap corruption");
}

TEST_F(MemoryManagerTest, StackPoolBlocksAreAlignedAndCountAsPooled) {
  void* stack = VMStackPool.AllocElement(false);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 32768, 0u);
  std::memset(stack, 1, 32768);
  EXPECT_EQ(VMStackPool.UsedCount(), 1);
  int64_t pooledBefore = MemoryManager_PooledBytes();
  EXPECT_TRUE(VMStackPool.FreeElement(stack));
  EXPECT_EQ(VMStackPool.UsedCount(), 0);
  EXPECT_EQ(MemoryManager_PooledBytes() - pooledBefore, kPooled ? 32768 : 0);
}

// ---- "MemoryManagerMutex" ------------------------------------------------------

TEST_F(MemoryManagerTest, ManagerMutexIsReentrantAndExcludesOtherThreads) {
  MemoryManagerMutex_Lock();
  MemoryManagerMutex_Lock();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    MemoryManagerMutex_Lock();
    entered = true;
    MemoryManagerMutex_Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  MemoryManagerMutex_Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered.load());
  MemoryManagerMutex_Unlock();
  other.join();
  EXPECT_TRUE(entered.load());
}

// ---- several threads -----------------------------------------------------------

// Threads allocate, fill, resize, verify and free blocks of every kind, and
// hand some to other threads to free (as the collector thread does). Every
// block keeps its own pattern, so a block handed out twice is caught, and
// once all is freed the heap and pooled totals are back where they started.
TEST_F(MemoryManagerTest, ThreadsAllocateResizeAndFreeConcurrently) {
  constexpr int kThreads = 8;
  constexpr int kSlots = 24;
  constexpr size_t kQueueCap = 64;
  constexpr int kIterations = 6000;
  const size_t sizes[] = {1, 8, 9, 24, 32, 33, 64, 100, 128, 200, 256, 300, 512, 513, 1000, 4000, 16384, 16385};

  struct Block {
    unsigned char* p = nullptr;
    size_t size = 0;
    unsigned char tag = 0;
  };
  std::mutex queueMutex;
  std::vector<Block> queue;
  std::vector<std::thread> threads;
  // Reserved before the totals are read: operator new is the manager too.
  queue.reserve(kQueueCap);
  threads.reserve(kThreads);
  std::atomic<int> failures{0};

  auto verify = [&](const Block& b) {
    if (!AllBytes(b.p, b.size, b.tag)) failures.fetch_add(1);
  };

  // Enough free blocks in every class that the run carves no page, so the
  // totals must come back exactly.
  {
    std::vector<void*> warm;
    for (size_t size : sizes) {
      for (int i = 0; i < kThreads * (kSlots + 2) + static_cast<int>(kQueueCap); ++i)
        warm.push_back(MM_ALLOC(size, false));
    }
    for (void* p : warm) MemoryManager_Free(p);
  }
  int64_t heapBefore = MemoryManager_HeapBytes();
  int64_t pooledBefore = MemoryManager_PooledBytes();

  auto worker = [&](int id) {
    uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(id + 1);
    auto next = [&seed] {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return seed;
    };
    Block slots[kSlots];
    for (int it = 0; it < kIterations; ++it) {
      Block& slot = slots[next() % kSlots];
      uint32_t action = next() % 8;
      if (slot.p) {
        verify(slot);
        if (action < 3) {
          size_t size = sizes[next() % std::size(sizes)];
          auto* moved = static_cast<unsigned char*>(MemoryManager_Resize(slot.p, size));
          if (!AllBytes(moved, std::min(size, slot.size), slot.tag)) failures.fetch_add(1);
          std::memset(moved, slot.tag, size);
          slot.p = moved;
          slot.size = size;
          continue;
        }
        bool queued = false;
        if (action < 5) {
          std::lock_guard<std::mutex> lock(queueMutex);
          if (queue.size() < kQueueCap) {
            queue.push_back(slot);
            queued = true;
          }
        }
        if (!queued) MemoryManager_Release(slot.p);
        slot = Block{};
      }
      Block fresh;
      fresh.size = sizes[next() % std::size(sizes)];
      fresh.tag = static_cast<unsigned char>(next() | 1);
      if (action == 7) {
        size_t alignment = size_t{1} << (next() % 8 + 3);
        fresh.p = static_cast<unsigned char*>(MemoryManager_AllocateAligned(fresh.size, alignment, __FILE__, __LINE__));
        if (reinterpret_cast<uintptr_t>(fresh.p) % alignment != 0) failures.fetch_add(1);
      } else {
        bool clear = (action & 1) != 0;
        fresh.p = static_cast<unsigned char*>(MM_ALLOC(fresh.size, clear));
        if (clear && !AllBytes(fresh.p, fresh.size, 0)) failures.fetch_add(1);
      }
      std::memset(fresh.p, fresh.tag, fresh.size);
      slot = fresh;

      Block other;
      {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (!queue.empty() && (next() & 1)) {
          other = queue.back();
          queue.pop_back();
        }
      }
      if (other.p) {
        verify(other);
        MemoryManager_Free(other.p);
      }
    }
    for (Block& b : slots) {
      if (b.p) {
        verify(b);
        MemoryManager_Free(b.p);
      }
    }
  };

  for (int i = 0; i < kThreads; ++i) threads.emplace_back(worker, i);
  for (auto& t : threads) t.join();
  for (Block& b : queue) {
    verify(b);
    MemoryManager_Free(b.p);
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(MemoryManager_HeapBytes(), heapBefore);
  EXPECT_EQ(MemoryManager_PooledBytes(), pooledBefore);
}

}  // namespace

namespace {

TEST(MemoryManagerGlobalNew, OperatorNewAndDeleteGoThroughTheManager) {
  if (!BuildInfo_PooledMemory()) GTEST_SKIP() << "the runtime's own operators serve this build";
  int64_t before = MemoryManager_HeapBytes();
  char* block = new char[5000];
  EXPECT_TRUE(MemoryManager_IsHeapBlock(block));
  EXPECT_GE(MemoryManager_HeapBytes(), before + 5000);
  delete[] block;
  EXPECT_EQ(MemoryManager_HeapBytes(), before);

  // new(0) still gives distinct blocks.
  char* a = new char[0];
  char* b = new char[0];
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  delete[] a;
  delete[] b;
}

}  // namespace

namespace {

TEST(MemoryManagerHeapResize, HeapBlocksResizeKeepingContentsTotalsAndZeroFill) {
  // Sizes past the largest pool stay heap blocks on both sides of the resize.
  const int64_t before = MemoryManager_HeapBytes();
  auto* p = static_cast<unsigned char*>(MemoryManager_Allocate(20000, __FILE__, __LINE__, false));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 20000; ++i) p[i] = static_cast<unsigned char>(i * 7);
  for (size_t size : {size_t{50000}, size_t{1} << 20, size_t{30000}, size_t{16385}}) {
    const size_t kept = 16385;
    p = static_cast<unsigned char*>(MemoryManager_Reallocate(p, size, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(MemoryManager_IsHeapBlock(p));
    EXPECT_EQ(MemoryManager_HeapBytes(), before + static_cast<int64_t>(size)) << size;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << i;
  }
  // Growing again zero-fills the new part.
  p = static_cast<unsigned char*>(MemoryManager_Reallocate(p, 40000, __FILE__, __LINE__));
  for (size_t i = 16385; i < 40000; ++i) ASSERT_EQ(p[i], 0) << i;
  // Shrinking into a pool size moves the block into the pool (pooled build).
  p = static_cast<unsigned char*>(MemoryManager_Reallocate(p, 100, __FILE__, __LINE__));
  EXPECT_EQ(p[99], static_cast<unsigned char>(99 * 7));
  MemoryManager_Free(p);
  EXPECT_EQ(MemoryManager_HeapBytes(), before);
}

// Each thread counts its heap blocks on its own and hands the count over now
// and then and when it ends; the total and the peak read the same whichever
// thread allocated or released a block.
TEST(MemoryManagerHeapTotals, StayExactAcrossThreadsAndLargeRuns) {
  struct Case {
    size_t size;
    int count;  // enough of the larger sizes to pass the per-thread hand-over
  };
  for (const Case c : {Case{4096, 40}, Case{70000, 20}, Case{600000, 5}}) {
    SCOPED_TRACE(c.size);
    // The lists are made before the count is read: with the pools off (this
    // test may run first) their own blocks would be heap blocks too.
    std::vector<void*> mine;
    std::vector<void*> theirs;
    mine.reserve(static_cast<size_t>(c.count));
    theirs.reserve(static_cast<size_t>(c.count));
    const int64_t before = MemoryManager_HeapBytes();
    const auto bytes = [&](int n) { return before + static_cast<int64_t>(c.size) * n; };
    for (int i = 0; i < c.count; ++i) {
      mine.push_back(MemoryManager_Allocate(c.size, __FILE__, __LINE__, false));
      ASSERT_EQ(MemoryManager_HeapBytes(), bytes(i + 1));
      EXPECT_GE(MemoryManager_PeakBytes(), MemoryManager_HeapBytes());
    }
    // A thread allocates more, releases half of the main thread's blocks and
    // ends holding what it made.
    std::thread worker([&] {
      for (int i = 0; i < c.count; ++i) theirs.push_back(MemoryManager_Allocate(c.size, __FILE__, __LINE__, false));
      for (int i = 0; i < c.count / 2; ++i) MemoryManager_Free(mine[static_cast<size_t>(i)]);
    });
    worker.join();
    EXPECT_EQ(MemoryManager_HeapBytes(), bytes(c.count + c.count - c.count / 2));
    for (void* p : theirs) MemoryManager_Free(p);
    for (size_t i = static_cast<size_t>(c.count / 2); i < mine.size(); ++i) MemoryManager_Free(mine[i]);
    EXPECT_EQ(MemoryManager_HeapBytes(), before);
  }
}

}  // namespace

#undef MM_ALLOC

}  // namespace memory_manager_test
