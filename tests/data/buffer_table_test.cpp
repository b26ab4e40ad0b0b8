// The buffer table: slot reservation and reuse, growth from 32 to 64 slots,
// creation over outside memory, destruction, the direct writes and lookups
// racing with creations on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "tests/support/error_text.h"

namespace buffer_table_test {

namespace {

// The table belongs to the whole process, so the tests share it. Emptying it before and after a
// test makes index 0 the first free slot again, but the slot count keeps whatever an earlier test
// grew it to.
class BufferTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Buffer_DestroyAll(); }
  void TearDown() override {
    // The flags are reset here as well as in the tests, because a failing ASSERT leaves a test
    // before its own reset. ScriptErrorPending is set by the unknown kind test and cleared nowhere
    // else.
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    Buffer_DestroyAll();
  }
};

TEST_F(BufferTableTest, GrowsFrom32To64AndReusesTheLowestFreeSlot) {
  // Slots are never shrunk away, so in a process where an earlier test grew
  // the table the same doubling is checked from its present count.
  const int32_t before = Buffer_SlotCount();
  // A count of 0 means no slots exist yet, and the first creation makes 32. Otherwise the present
  // count is already the size to fill.
  const int32_t full = before == 0 ? 32 : before;
  EXPECT_EQ(Buffer_Create(4, BUFFER_FIXED, 1), 0);
  EXPECT_EQ(Buffer_SlotCount(), full);  // 32 for the first buffer ever
  // Slot 0 is taken by the creation above, so starting at 1 fills the table exactly to its last
  // slot without growing it.
  for (int32_t i = 1; i < full; ++i) ASSERT_EQ(Buffer_Create(1, BUFFER_GROW, 1), i);
  EXPECT_EQ(Buffer_SlotCount(), full);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), full);  // one more live buffer than slots
  EXPECT_EQ(Buffer_SlotCount(), 2 * full);              // 64 after 32

  // Two holes are opened with a free tail behind them. The next creations must fill 3, then 20,
  // and only then go on at full + 1, since full itself is taken.
  Buffer_Destroy(3);
  Buffer_Destroy(20);
  EXPECT_EQ(Buffer_Get(3), nullptr);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), 3);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), 20);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), full + 1);

  int32_t highest = 0, slots = 0;
  // From 32 slots this gives 34 live buffers in slots 0 to 33, so the highest index is 33 and the
  // slot count 64.
  EXPECT_EQ(Buffer_CountInfo(&highest, &slots), full + 2);
  EXPECT_EQ(highest, full + 1);
  EXPECT_EQ(slots, 2 * full);

  Buffer_DestroyAll();
  EXPECT_EQ(Buffer_CountInfo(&highest, &slots), 0);
  EXPECT_EQ(highest, -1);
  EXPECT_EQ(slots, 2 * full);  // never shrunk
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), 0);
}

TEST_F(BufferTableTest, CreatesTheClassOfEachKind) {
  // The loop relies on the kind constants being consecutive from BUFFER_FIXED to BUFFER_VBUFFER.
  for (int32_t kind = BUFFER_FIXED; kind <= BUFFER_VBUFFER; ++kind) {
    const int32_t index = Buffer_Create(16, kind, 4);
    IBuffer* b = Buffer_Get(index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, kind);
    EXPECT_EQ(b->size, 16);
    EXPECT_EQ(b->alignment, 4);
    EXPECT_EQ(dynamic_cast<Buffer_Fast*>(b) != nullptr, kind == BUFFER_FAST);
  }
}

TEST_F(BufferTableTest, UnknownKindRaisesAndGivesTheSlotBack) {
  const int32_t first = Buffer_Create(1, BUFFER_GROW, 1);
  EXPECT_EQ(MessageOf([] { Buffer_Create(8, 7, 1); }),
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
  // With errors suppressed the same refusal returns -1 and leaves ScriptErrorPending set instead
  // of raising.
  ErrorsSuppressed = true;
  EXPECT_EQ(Buffer_Create(8, -1, 1), -1);
  EXPECT_TRUE(ScriptErrorPending);
  ErrorsSuppressed = false;
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), first + 1);  // the refused ones kept no slot
}

TEST_F(BufferTableTest, ReservedSlotsAreNeitherBuffersNorFree) {
  // A reserved slot holds no buffer, so lookups give null and it is not counted, yet creations
  // must skip it.
  const int32_t reserved = Buffer_AllocSlot();
  ASSERT_GE(reserved, 0);
  EXPECT_EQ(Buffer_Get(reserved), nullptr);
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), 0);
  const int32_t next = Buffer_Create(1, BUFFER_GROW, 1);
  EXPECT_NE(next, reserved);
  Buffer_Destroy(reserved);  // a reservation is not a buffer: left alone
  Buffer_DestroyAll();
  EXPECT_EQ(Buffer_Get(reserved), nullptr);
  EXPECT_NE(Buffer_Create(1, BUFFER_GROW, 1), reserved);
  // Destroying does not end a reservation, so it has to be given back here. Left reserved, the
  // slot would shift the indices that later tests expect.
  Buffer_FreeSlot(reserved);
  EXPECT_EQ(Buffer_Create(1, BUFFER_GROW, 1), reserved);

  EXPECT_EQ(Buffer_Get(-1), nullptr);
  EXPECT_EQ(Buffer_Get(Buffer_SlotCount()), nullptr);
  EXPECT_EQ(Buffer_Get(INT32_MAX), nullptr);
}

TEST_F(BufferTableTest, CreateFromMemoryAdoptsOrCopies) {
  // The block has to come from the memory manager because the buffer takes ownership and releases
  // it when destroyed.
  auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(5, __FILE__, __LINE__, false));
  std::memcpy(block, "hello", 5);
  const int32_t over = Buffer_CreateFromMemory(block, 5, true, BUFFER_GROW, 8);
  IBuffer* b = Buffer_Get(over);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data, block);  // no copy, data follows the block not the alignment
  EXPECT_EQ(b->size, 5);
  EXPECT_EQ(b->usedSize, 5);
  EXPECT_EQ(b->position, 0);
  EXPECT_EQ(b->alignment, 8);
  Buffer_Destroy(over);  // frees the owned block (the sanitizer build checks)

  uint8_t outside[4] = {1, 2, 3, 4};
  const int32_t borrowed = Buffer_CreateFromMemory(outside, 4, false, BUFFER_FIXED, 1);
  EXPECT_EQ(Buffer_Get(borrowed)->data, outside);
  Buffer_Destroy(borrowed);  // never frees what it does not own
  EXPECT_EQ(outside[3], 4);

  // Passing a stack array as owned works here only because the fast kind copies the bytes and does
  // not take the block. Its position starts at the end, 4, where the adopted block above starts at
  // 0.
  const int32_t fast = Buffer_CreateFromMemory(outside, 4, true, BUFFER_FAST, 1);
  IBuffer* f = Buffer_Get(fast);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->data, outside);  // a copy; the caller keeps the block
  EXPECT_EQ(std::memcmp(f->data, outside, 4), 0);
  EXPECT_EQ(f->position, 4);
  EXPECT_EQ(f->usedSize, 4);
  EXPECT_NE(dynamic_cast<Buffer_Fast*>(f), nullptr);

  EXPECT_EQ(Buffer_CreateFromMemory(outside, 4, false, 9, 1), -1);
}

TEST_F(BufferTableTest, DestroyIgnoresTheUseCount) {
  const int32_t index = Buffer_Create(8, BUFFER_FIXED, 1);
  Buffer_Get(index)->useCount = 2;
  Buffer_Destroy(index);
  EXPECT_EQ(Buffer_Get(index), nullptr);
  Buffer_Destroy(index);  // twice is harmless
}

TEST_F(BufferTableTest, DirectWritesNeedALiveBuffer) {
  const int32_t index = Buffer_Create(2, BUFFER_FIXED, 1);
  RValue v;
  v.flags = 0;
  // 513 is 0x0201, stored as the bytes 1 and 2. They fill the two-byte buffer, so the u8 that
  // follows finds no room.
  RValue_InitReal(&v, 513);
  EXPECT_EQ(Buffer_Write(index, BUFFER_U16, &v), 0);
  EXPECT_EQ(Buffer_Write(index, BUFFER_U8, &v), BUFFER_ERR_NO_ROOM);
  EXPECT_EQ(Buffer_Get(index)->data[1], 2);
  EXPECT_EQ(MessageOf([&] { Buffer_Write(40, BUFFER_U8, &v); }), "Illegal Buffer Index 40");
  EXPECT_EQ(MessageOf([] { Buffer_WriteRaw(-3, "x", 1); }), "Illegal Buffer Index -3");
  ErrorsSuppressed = true;
  EXPECT_EQ(Buffer_Write(40, BUFFER_U8, &v), -1);
  EXPECT_EQ(Buffer_WriteRaw(40, "x", 1), -1);
  ErrorsSuppressed = false;

  // Raw writes append at the position and grow the buffer: 3 bytes, then 2 more, leave it at 5.
  const int32_t grow = Buffer_Create(0, BUFFER_GROW, 1);
  EXPECT_EQ(Buffer_WriteRaw(grow, "abc", 3), 0);
  EXPECT_EQ(Buffer_WriteRaw(grow, "de", 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(grow)->data), 5), "abcde");
  EXPECT_EQ(Buffer_Get(grow)->position, 5);
}

TEST_F(BufferTableTest, WorkersCreateWhileTheMainThreadLooksUp) {
  // 4 threads times 6 buffers make 24, which fits in the first 32 slots.
  constexpr int kThreads = 4;
  constexpr int kEach = 6;
  std::atomic<bool> done{false};
  // Each worker appends only to its own vector, and the main thread reads them after the joins, so
  // they need no lock.
  std::vector<int32_t> made[kThreads];
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &made] {
      for (int i = 0; i < kEach; ++i) {
        auto* block = static_cast<uint8_t*>(MemoryManager_Allocate(1, __FILE__, __LINE__, false));
        // The byte is unique to its creation, 0 to 23, so a slot holding another thread's block
        // shows up in the final check.
        block[0] = static_cast<uint8_t>(t * kEach + i);
        made[t].push_back(Buffer_CreateFromMemory(block, 1, true, BUFFER_FIXED, 1));
      }
    });
  }
  // A lookup during a creation may give null or a complete buffer, so any buffer seen must already
  // have size 1.
  std::thread reader([&done] {
    while (!done.load()) {
      for (int32_t i = 0; i < Buffer_SlotCount(); ++i) {
        if (IBuffer* b = Buffer_Get(i)) {
          EXPECT_EQ(b->size, 1);
        }
      }
    }
  });
  for (auto& w : workers) w.join();
  // The flag is set after the workers have finished, so lookups overlap the creations, and before
  // the reader is joined, which would otherwise never end.
  done = true;
  reader.join();

  std::vector<bool> seen(static_cast<size_t>(Buffer_SlotCount()), false);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      const int32_t index = made[t][static_cast<size_t>(i)];
      ASSERT_GE(index, 0);
      EXPECT_FALSE(seen[static_cast<size_t>(index)]) << "slot handed out twice: " << index;
      seen[static_cast<size_t>(index)] = true;
      EXPECT_EQ(Buffer_Get(index)->data[0], t * kEach + i);
    }
  }
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), kThreads * kEach);
}

}  // namespace

}  // namespace buffer_table_test
