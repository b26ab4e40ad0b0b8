// Host tables are taken whole or not at all, defaults work on their own, the
// library's mutexes are re-entrant and released on every way out of a
// scope, and errors reach the host as a bounded text or a five-line report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include "audio_fixture.h"

namespace host_test {

namespace {

// Host functions that do nothing and are told apart by address. Since this one returns null, a
// later allocation that succeeds proves that it was replaced.
void* FakeAllocate(size_t) { return nullptr; }
void* FakeAllocateAligned(uint32_t, size_t) { return nullptr; }
void FakeFree(void*) {}
int FakeOpen(const char*, void*, ZqrALFileOpened, ZqrALFileFailed) { return 0; }
int FakeClose(void*) { return 0; }
size_t FakeRead(void*, size_t, size_t, void*) { return 0; }
int FakeSeek(void*, int64_t, int) { return 0; }
long FakeTell(void*) { return 0; }
void FakeLog(int32_t, const char*, ...) {}
void* FakeMutexCreate() { return nullptr; }
void FakeMutexDestroy(void*) {}
void FakeMutexLock(void*) {}
void FakeMutexUnlock(void*) {}
void FakeThreadCreate(void**, ZqrALThreadProc, void*) {}
void FakeThreadJoin(void*) {}
void FakeThreadSleep(uint32_t) {}
bool FakeThreadShouldStop(void*) { return false; }

using HostTest = AudioLibraryTest;

}  // namespace

// For each kind of table, a full one is installed and then one with a hole, which must be refused
// with its own text and leave the full one in force. The hole sits at a different place from table
// to table, so checking just the first entry would not pass.
TEST_F(HostTest, TableWithAMissingEntryInstallsNothing) {
  ZqrALState& s = m_scope.State();
  struct Case {
    const char* text;
    std::function<int32_t()> installFull;
    std::function<int32_t()> installHoled;
    std::function<bool()> fullStillThere;
  };
  const Case cases[] = {
      {"Required allocator function was not supplied\n",
       [] {
         // The table is a local variable that is gone when the lambda returns, yet the state is
         // compared afterwards. The library therefore has to take over the entries, not the
         // address of the table.
         const ZqrALAllocatorFunctions t{FakeAllocate, FakeAllocateAligned, FakeFree};
         return ZqrAL_SetAllocatorFunctions(&t);
       },
       [] {
         const ZqrALAllocatorFunctions t{FakeAllocate, nullptr, FakeFree};
         return ZqrAL_SetAllocatorFunctions(&t);
       },
       [&s] { return s.allocator.Allocate == FakeAllocate && s.allocator.AllocateAligned == FakeAllocateAligned; }},
      {"Required filesystem function was not supplied\n",
       [] {
         const ZqrALFileFunctions t{FakeOpen, FakeClose, FakeRead, FakeSeek, FakeTell};
         return ZqrAL_SetFilesystemFunctions(&t);
       },
       [] {
         const ZqrALFileFunctions t{FakeOpen, FakeClose, FakeRead, FakeSeek, nullptr};
         return ZqrAL_SetFilesystemFunctions(&t);
       },
       [&s] { return s.files.Open == FakeOpen && s.files.Tell == FakeTell; }},
      {"Required logging function was not supplied\n",
       [] {
         const ZqrALLogFunctions t{FakeLog};
         return ZqrAL_SetLoggingFunction(&t);
       },
       [] {
         const ZqrALLogFunctions t{nullptr};
         return ZqrAL_SetLoggingFunction(&t);
       },
       [&s] { return s.log.Log == FakeLog; }},
      {"Required mutex function was not supplied\n",
       [] {
         const ZqrALMutexFunctions t{FakeMutexCreate, FakeMutexDestroy, FakeMutexLock, FakeMutexUnlock};
         return ZqrAL_SetMutexFunctions(&t);
       },
       [] {
         const ZqrALMutexFunctions t{nullptr, FakeMutexDestroy, FakeMutexLock, FakeMutexUnlock};
         return ZqrAL_SetMutexFunctions(&t);
       },
       [&s] { return s.mutex.MutexCreate == FakeMutexCreate && s.mutex.MutexUnlock == FakeMutexUnlock; }},
      {"Required thread function was not supplied\n",
       [] {
         const ZqrALThreadFunctions t{FakeThreadCreate, FakeThreadJoin, FakeThreadSleep, FakeThreadShouldStop};
         return ZqrAL_SetThreadFunctions(&t);
       },
       [] {
         const ZqrALThreadFunctions t{FakeThreadCreate, FakeThreadJoin, nullptr, FakeThreadShouldStop};
         return ZqrAL_SetThreadFunctions(&t);
       },
       [&s] { return s.threads.ThreadCreate == FakeThreadCreate && s.threads.ThreadSleep == FakeThreadSleep; }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.installFull(), kAudioOk) << c.text;
    // Overwrites the error text first, so the message compared below must come from the refused
    // call and not from an earlier row.
    std::strcpy(s.lastError, "earlier");
    EXPECT_EQ(c.installHoled(), kAudioMissingArgument) << c.text;
    EXPECT_STREQ(ZqrAL_GetLastErrorText(), c.text);
    EXPECT_TRUE(c.fullStillThere()) << c.text << " replaced the earlier table";
  }
}

TEST_F(HostTest, NullTablesInstallWorkingDefaults) {
  // The fakes go in first, so passing null has to replace an installed table and not merely fill
  // an empty one.
  const ZqrALAllocatorFunctions a{FakeAllocate, FakeAllocateAligned, FakeFree};
  ASSERT_EQ(ZqrAL_SetAllocatorFunctions(&a), kAudioOk);
  EXPECT_EQ(ZqrAL_SetAllocatorFunctions(nullptr), kAudioOk);
  EXPECT_EQ(ZqrAL_SetFilesystemFunctions(nullptr), kAudioOk);
  EXPECT_EQ(ZqrAL_SetMutexFunctions(nullptr), kAudioOk);
  EXPECT_EQ(ZqrAL_SetThreadFunctions(nullptr), kAudioOk);
  EXPECT_EQ(ZqrAL_SetLoggingFunction(nullptr), kAudioOk);
  ZqrALState& s = m_scope.State();
  EXPECT_EQ(s.log.Log, AudioHost_DefaultLog().Log);

  // Allocation is zero-filled.
  unsigned char* block = static_cast<unsigned char*>(Audio_Allocate(4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
  Audio_Free(block);
  // The alignment comes first, then the size: 100 bytes on a 64-byte boundary. The block is
  // returned through the same table's Free, because it must be released by the allocator that made
  // it.
  void* aligned = s.allocator.AllocateAligned(64, 100);
  EXPECT_NE(aligned, nullptr);
  s.allocator.Free(aligned);

  // Files: open calls exactly one callback, then read, seek, tell and close.
  char path[] = "/tmp/audio_host_testXXXXXX";
  // mkstemp writes the final name over the X's, which is why the path is a writable array and not
  // a literal.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "0123456789", 10), 10);
  close(fd);
  // The context handed through Open to its callbacks, which take plain function pointers and so
  // cannot capture anything.
  struct Opened {
    void* file = nullptr;
    int failed = 0;
  } opened;
  const ZqrALFileFunctions& f = Audio_Files();
  f.Open(
      path, &opened, [](void* file, void* ctx) { return static_cast<Opened*>(ctx)->file = file, 0; },
      [](void* ctx) { return ++static_cast<Opened*>(ctx)->failed, 0; });
  ASSERT_NE(opened.file, nullptr);
  EXPECT_EQ(opened.failed, 0);
  char text[4] = {};
  // Origin 2 is the end of the file: 10 bytes less 3 gives position 7. The read then asks for 4
  // bytes, gets the 3 that are left and reports 3.
  EXPECT_EQ(f.Seek(opened.file, -3, 2), 0);
  EXPECT_EQ(f.Tell(opened.file), 7);
  EXPECT_EQ(f.Read(text, 1, 4, opened.file), 3u);
  EXPECT_EQ(std::string(text, 3), "789");
  EXPECT_EQ(f.Close(opened.file), 0);
  std::remove(path);
  f.Open(
      "/nonexistent/audio/file", &opened, [](void*, void*) { return 0; },
      [](void* ctx) { return ++static_cast<Opened*>(ctx)->failed, 0; });
  // The count was 0 after the first open, so 1 means that the failure callback ran exactly once.
  EXPECT_EQ(opened.failed, 1);

  // Threads: run until asked to stop, then joined and the holder cleared.
  static AudioThreadHolder holder;
  // Both variables are static so that the thread function can use them without a capture; it has
  // to convert to a plain function pointer.
  static std::atomic<int> rounds{0};
  // Statics are initialised once in a process, so a repeated run of the test needs this reset.
  rounds = 0;
  // A holder without a thread must answer that nobody asked it to stop.
  EXPECT_FALSE(AudioThread_ShouldStop(holder));
  AudioThread_Create(
      holder,
      [](void*) {
        while (!AudioThread_ShouldStop(holder)) {
          ++rounds;
          AudioThread_Sleep(1);
        }
      },
      nullptr);
  ASSERT_NE(holder.handle, nullptr);
  while (rounds.load() < 2) std::this_thread::yield();
  // Asks the thread to stop, waits for it and clears the holder. Without the request the join
  // would not return, as the loop above ends on nothing else.
  AudioThread_Release(holder);
  EXPECT_EQ(holder.handle, nullptr);
  AudioThread_Release(holder);  // an empty holder is left alone
}

TEST_F(HostTest, DefaultMutexIsReentrantAndFreeAfterAsManyUnlocks) {
  AudioMutexHolder m;
  AudioMutex_Create(m);
  AudioMutex_Lock(m);
  AudioMutex_Lock(m);
  AudioMutex_Unlock(m);
  // The second lock has to come from another thread: on this one the re-entrant mutex would let it
  // through at once.
  auto other = std::async(std::launch::async, [&m] {
    AudioMutex_Lock(m);
    AudioMutex_Unlock(m);
  });
  // Still waiting after 50 ms means the mutex is held after one of two unlocks. The later wait is
  // much longer, so that a slow machine does not fail it.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
      << "one unlock of two freed the mutex";
  AudioMutex_Unlock(m);
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  other.get();
  // Destroyed after the other thread is done with it; the holder is cleared as well.
  AudioMutex_Destroy(m);
  EXPECT_EQ(m.mutex, nullptr);
}

namespace {
// Serves as mutex and counter in one: CountingCreate hands out its address, so locking adds one
// and unlocking takes one away. Zero means that locks and unlocks balance.
int g_depth = 0;
void* CountingCreate() { return &g_depth; }
void CountingDestroy(void*) {}
void CountingLock(void* m) { ++*static_cast<int*>(m); }
void CountingUnlock(void* m) { --*static_cast<int*>(m); }
}  // namespace

TEST_F(HostTest, AudioLockReleasesOnEveryWayOut) {
  const ZqrALMutexFunctions counting{CountingCreate, CountingDestroy, CountingLock, CountingUnlock};
  ASSERT_EQ(ZqrAL_SetMutexFunctions(&counting), kAudioOk);
  AudioMutexHolder m;
  AudioMutex_Create(m);
  g_depth = 0;
  // The exception leaves the scope with two locks held, and unwinding destroys both guards. A
  // guard that failed to unlock would leave the depth at 1 or 2.
  EXPECT_THROW(
      {
        AudioLock outer(m);
        AudioLock inner(m);
        EXPECT_EQ(g_depth, 2);
        throw std::runtime_error("mid-scope");
      },
      std::runtime_error);
  EXPECT_EQ(g_depth, 0);
  {
    AudioLock lock(m);
    // An early release must be remembered by the guard. If its destructor unlocked again, the
    // depth would end at -1, and a real mutex would be unlocked by a thread that does not hold it.
    AudioLock_Release(lock);
    EXPECT_EQ(g_depth, 0);
    AudioLock_Release(lock);  // released once only
  }
  EXPECT_EQ(g_depth, 0);
  AudioMutex_Destroy(m);
}

TEST_F(HostTest, ErrorTextIsBoundedAndCodesPassThrough) {
  // Returns the code it was given, so a failing function can set the text and return in one
  // statement.
  EXPECT_EQ(AudioError_Set(kAudioInvalidValue, "Value %d out of %s\n", 9, "range"), kAudioInvalidValue);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Value 9 out of range\n");
  EXPECT_EQ(kAudioOk, 0);  // success leaves the text alone: nothing sets it
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Value 9 out of range\n");

  const std::string longText(1500, 'x');
  // The formatted text would be 1501 characters long. It is cut to 1023, which with the terminator
  // makes 1024 bytes, and the "!" at the end is lost.
  EXPECT_EQ(AudioError_Set(kAudioFailed, "%s!", longText.c_str()), kAudioFailed);
  EXPECT_EQ(std::string(ZqrAL_GetLastErrorText()), std::string(1023, 'x'));

  EXPECT_EQ(AudioError_NotFound("Index did not map to an existing audio emitter\n"), kAudioNotFound);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Index did not map to an existing audio emitter\n");
  // The percent signs must come out unchanged: read as a format, "%s" would fetch an argument that
  // was not passed.
  EXPECT_EQ(AudioError_NotFound("100% %s"), kAudioNotFound);  // a text, never a format
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "100% %s");
  EXPECT_EQ(AudioError_NoSuchInstance(), kAudioNoSuchInstance);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Index did not map to an existing sound instance\n");
}

// Converting a floating value that does not fit the integer type is undefined in C++, so the
// limits are applied before the cast. NaN becomes 0, fractions are cut towards zero, and negative
// values become 0 when unsigned. 3e9 shows the two ranges apart: it is above 2147483647 and
// clamped as signed, but fits below 4294967295 as unsigned.
TEST_F(HostTest, FloatConversionsAreClampedFirst) {
  struct Case {
    double value;
    int32_t asInt;
    uint32_t asUint;
  };
  const Case cases[] = {
      {3.9, 3, 3},
      {-3.9, -3, 0},
      {std::nan(""), 0, 0},
      {std::numeric_limits<double>::infinity(), INT32_MAX, UINT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN, 0},
      {1e20, INT32_MAX, UINT32_MAX},
      {3e9, INT32_MAX, 3000000000u},
      {-1e20, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Audio_TruncToInt32(c.value), c.asInt) << c.value;
    EXPECT_EQ(Audio_TruncToUint32(c.value), c.asUint) << c.value;
  }
}

using RendererErrorTest = RendererTest;

TEST_F(RendererErrorTest, ReportIsFiveLinesAtTheErrorLevelAndTakesTheError) {
  // With no error pending, the check returns 0 and must not log, since it runs after steps that
  // succeeded too.
  EXPECT_EQ(Audio_CheckRendererError("Generating sources", "runner/ZqrAL/src/Audio_Main", "Audio_CreateSources", 7),
            0u);
  EXPECT_TRUE(Log().empty()) << "a clean step logged";

  // Provokes a renderer error on purpose; the check below has to report it as AL_INVALID_VALUE,
  // 0xA003, which is the 40963 in the text.
  zqralGetSourcei(NewSource(), AL_GAIN, nullptr);  // null out: invalid value
  EXPECT_EQ(Audio_CheckRendererError("Setting source gain", "runner/ZqrAL/src/Audio_Noise", "Audio_SetGain", 321),
            AL_INVALID_VALUE);
  const std::vector<AudioLogLine> log = Log();
  // The five lines arrive as one log entry, so lines from another thread cannot come between them.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].level, kAudioLogError);
  EXPECT_EQ(log[0].text,
            "OpenAL Error: 40963 (Invalid value)\n    After: Setting source gain\n"
            "    In file: runner/ZqrAL/src/Audio_Noise\n    In function: Audio_SetGain\n    On line: 321\n");
  // Reading the error also clears it, so it is blamed on the step it followed and not on the next
  // one checked.
  EXPECT_EQ(Audio_CheckRendererError("Again", "f", "g", 1), 0u) << "the first check did not take the error";
  EXPECT_EQ(Log().size(), 1u);

  struct Name {
    uint32_t code;
    const char* text;
  };
  // 0xA006 is one past the last named code and 1 lies well below the first; both must fall back to
  // the unknown text instead of running off the names.
  const Name names[] = {{0, "No error"},         {0xA001, "Invalid name"},      {0xA002, "Invalid enum"},
                        {0xA003, "Invalid value"}, {0xA004, "Invalid operation"}, {0xA005, "Out of memory"},
                        {0xA006, "Unknown error"}, {1, "Unknown error"}};
  for (const Name& n : names) EXPECT_STREQ(zqralErrorName(n.code), n.text) << n.code;
}

}  // namespace host_test
