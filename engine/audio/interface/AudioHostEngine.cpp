// Host functions over the engine's services. Invariants: every block the
// allocator hands out is zero-filled and released by AudioHost_Free, which
// takes blocks of either entry point; a thread record's stop flag is read
// and written only under its "TermMutex"; a thread's start block is freed
// exactly once, by the thread or, when the thread never starts, by its
// creator.
#include "engine/audio/interface/AudioHostEngine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/platform/NamedMutex.h"
#include "engine/platform/ThreadRecord.h"
#include "engine/value/MemoryManager.h"

namespace {

// MemoryManager_Release takes blocks from this and from the aligned form alike, so the library
// needs only one free function and need not remember how a block was made.
void* AudioHost_Alloc(size_t size) { return MemoryManager_Allocate(size, "runner/Platform/MemoryManager", 94, true); }

// An alignment of 0 means no wish and becomes 16; other values go through unchanged. A failed
// allocation comes back as null and skips the clearing.
void* AudioHost_AllocAligned(uint32_t alignment, size_t size) {
  // The aligned form does not clear: the library expects zeroed blocks.
  void* block =
      MemoryManager_AllocateAligned(size, alignment ? alignment : 16, "runner/Platform/MemoryManager", 96);
  if (block) std::memset(block, 0, size);
  return block;
}

void AudioHost_Free(void* block) { MemoryManager_Release(block); }

// The result is whatever the chosen callback returns. An opened file goes to onOpened, a null path
// or a failed fopen goes to onFailed, and a missing callback gives 0.
int AudioFile_Open(const char* path, void* context, ZqrALFileOpened onOpened, ZqrALFileFailed onFailed) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (file) return onOpened ? onOpened(file, context) : 0;
  return onFailed ? onFailed(context) : 0;
}
int AudioFile_Close(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
size_t AudioFile_Read(void* buffer, size_t itemSize, size_t count, void* file) {
  return std::fread(buffer, itemSize, count, static_cast<std::FILE*>(file));
}
// The library's 0, 1 and 2 become the C constants for start, current position and end. Another
// value returns -1 before the file is touched, so its position stays.
int AudioFile_Seek(void* file, int64_t offset, int whence) {
  const int origin = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (origin < 0) return -1;
  return fseeko(static_cast<std::FILE*>(file), off_t(offset), origin);
}
long AudioFile_Tell(void* file) { return long(ftello(static_cast<std::FILE*>(file))); }

// The level argument is ignored. vsnprintf cuts a message at 1023 characters and still ends it
// with a zero, so a long one loses its tail but cannot overrun the buffer.
void AudioHost_Log(int32_t, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Platform_ConsoleWrite(PlatformConsole::Output, text);
}

void* AudioHost_MutexCreate() { return Mutex_Create(""); }
void AudioHost_MutexDestroy(void* mutex) { Mutex_Destroy(static_cast<CCriticalSection*>(mutex)); }
void AudioHost_MutexLock(void* mutex) { Mutex_Lock(static_cast<CCriticalSection*>(mutex)); }
void AudioHost_MutexUnlock(void* mutex) { Mutex_Unlock(static_cast<CCriticalSection*>(mutex)); }

struct AudioThreadStart {
  ZqrALThreadProc function;
  void* argument;
};

int64_t AudioHost_ThreadEntry(void* data) {
  AudioThreadStart* start = static_cast<AudioThreadStart*>(data);
  // The pair is copied out so the heap block can go before the function runs; that function may
  // last as long as the engine does.
  const AudioThreadStart copy = *start;
  MemoryManager_Release(start);
  copy.function(copy.argument);
  return 0;
}

// The handle is filled in before Thread_Start, so it is already set when the new thread begins. If
// the start fails only the start block is freed here; the record stays with the handle until
// AudioHost_ThreadJoin deletes it.
void AudioHost_ThreadCreate(void** handle, ZqrALThreadProc function, void* argument) {
  ThreadRecord* record = new ThreadRecord();
  *handle = record;
  auto* start = static_cast<AudioThreadStart*>(
      MemoryManager_Allocate(sizeof(AudioThreadStart), "runner/Platform/MemoryManager", 94, true));
  start->function = function;
  start->argument = argument;
  if (!Thread_Start(record, &AudioHost_ThreadEntry, start, THREAD_PRIORITY_STANDARD)) {
    MemoryManager_Release(start);
  }
}

// The stop flag has to be set before Thread_Join: a thread that loops until
// AudioHost_ThreadShouldStop answers true would otherwise keep the join waiting for ever. The
// record is deleted last, because the thread may read it until it has ended.
void AudioHost_ThreadJoin(void* handle) {
  ThreadRecord* record = static_cast<ThreadRecord*>(handle);
  if (!record) return;
  Thread_Signal(record);
  record->stopLock.Enter();
  record->stop = 1;
  record->stopLock.Leave();
  Thread_Join(record);
  Thread_Release(record);
  delete record;
}

void AudioHost_ThreadSleep(uint32_t milliseconds) { Thread_SleepMs(int32_t(milliseconds)); }

// Meant to be polled by the running thread. A null handle has no flag to read and answers false,
// which means carry on.
bool AudioHost_ThreadShouldStop(void* handle) {
  ThreadRecord* record = static_cast<ThreadRecord*>(handle);
  if (!record) return false;
  CCriticalSectionGuard guard(record->stopLock);
  return record->stop != 0;
}

}  // namespace

// The braces fill the members by position, here and in the sets below, so the order must follow
// the struct's declaration.
ZqrALAllocatorFunctions AudioHost_EngineAllocator() {
  return {&AudioHost_Alloc, &AudioHost_AllocAligned, &AudioHost_Free};
}
ZqrALFileFunctions AudioHost_EngineFiles() {
  return {&AudioFile_Open, &AudioFile_Close, &AudioFile_Read, &AudioFile_Seek, &AudioFile_Tell};
}
ZqrALLogFunctions AudioHost_EngineLog() { return {&AudioHost_Log}; }
ZqrALMutexFunctions AudioHost_EngineMutex() {
  return {&AudioHost_MutexCreate, &AudioHost_MutexDestroy, &AudioHost_MutexLock, &AudioHost_MutexUnlock};
}
ZqrALThreadFunctions AudioHost_EngineThreads() {
  return {&AudioHost_ThreadCreate, &AudioHost_ThreadJoin, &AudioHost_ThreadSleep, &AudioHost_ThreadShouldStop};
}
