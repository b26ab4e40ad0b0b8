// The audio library reaches the system only through five tables of host
// functions (allocator, files, log, mutexes, threads), installed before the
// library starts and never replaced while it runs. An installer takes a whole
// table or nothing: a table with a missing entry leaves the earlier one in
// place. Also the library's error channel: result codes, the bounded
// last-error text and the renderer error report.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of the library's calls.
enum : int32_t {
  kAudioOk = 0,
  kAudioFailed = 1,
  kAudioNotInitialised = 2,
  kAudioMissingArgument = 3,
  kAudioInvalidOperation = 4,
  kAudioNotFound = 5,
  kAudioNoSuchInstance = 6,
  kAudioInvalidValue = 7,
  kAudioNothingPending = 8,
};

// Log levels.
enum : int32_t {
  kAudioLogNotice = 1,
  kAudioLogError = 2,
  kAudioLogWarning = 3,
  kAudioLogInfo = 4,
  kAudioLogTrace = 5,
};

struct ZqrALAllocatorFunctions {
  void* (*Allocate)(size_t bytes);
  void* (*AllocateAligned)(uint32_t alignment, size_t bytes);
  void (*Free)(void* block);
};

// Read, Seek, Close and Tell have the shapes of a stream decoder's callback
// set, so they are handed on unchanged.
using ZqrALFileOpened = int (*)(void* file, void* context);
using ZqrALFileFailed = int (*)(void* context);
struct ZqrALFileFunctions {
  int (*Open)(const char* path, void* context, ZqrALFileOpened onOpened, ZqrALFileFailed onFailed);
  int (*Close)(void* file);
  size_t (*Read)(void* buffer, size_t itemSize, size_t count, void* file);
  int (*Seek)(void* file, int64_t offset, int whence);
  long (*Tell)(void* file);
};

struct ZqrALLogFunctions {
  void (*Log)(int32_t level, const char* format, ...);
};

// Every mutex must be re-entrant: the library locks again what it holds.
struct ZqrALMutexFunctions {
  void* (*MutexCreate)();
  void (*MutexDestroy)(void* mutex);
  void (*MutexLock)(void* mutex);
  void (*MutexUnlock)(void* mutex);
};

using ZqrALThreadProc = void (*)(void* argument);
struct ZqrALThreadFunctions {
  // Stores the handle before the thread runs, so the thread may read it.
  void (*ThreadCreate)(void** handle, ZqrALThreadProc proc, void* argument);
  void (*ThreadJoin)(void* handle);
  void (*ThreadSleep)(uint32_t milliseconds);
  bool (*ThreadShouldStop)(void* handle);
};

// Installers: null installs the standard-library defaults; a table with a
// null entry installs nothing and returns kAudioMissingArgument.
int32_t ZqrAL_SetAllocatorFunctions(const ZqrALAllocatorFunctions* table);
int32_t ZqrAL_SetFilesystemFunctions(const ZqrALFileFunctions* table);
int32_t ZqrAL_SetLoggingFunction(const ZqrALLogFunctions* table);
int32_t ZqrAL_SetMutexFunctions(const ZqrALMutexFunctions* table);
int32_t ZqrAL_SetThreadFunctions(const ZqrALThreadFunctions* table);

// The defaults, for hosts that wrap them.
ZqrALAllocatorFunctions AudioHost_DefaultAllocator();
ZqrALFileFunctions AudioHost_DefaultFiles();
ZqrALLogFunctions AudioHost_DefaultLog();
ZqrALMutexFunctions AudioHost_DefaultMutex();
ZqrALThreadFunctions AudioHost_DefaultThreads();

// Calls through the installed tables.
void* Audio_Allocate(size_t bytes);
void Audio_Free(void* block);
const ZqrALFileFunctions& Audio_Files();
void Audio_Log(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Error channel. The text is cut to 1023 characters and always terminated.
int32_t AudioError_Set(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t AudioError_NotFound(const char* text);
int32_t AudioError_NoSuchInstance();
const char* ZqrAL_GetLastErrorText();

// Takes the renderer's pending error; a non-zero one is logged as the
// renderer error report at the error level and returned.
uint32_t Audio_CheckRendererError(const char* step, const char* file, const char* function, int line);

struct AudioMutexHolder {
  void* mutex = nullptr;
};
void AudioMutex_Create(AudioMutexHolder& holder);
void AudioMutex_Destroy(AudioMutexHolder& holder);
void AudioMutex_Lock(AudioMutexHolder& holder);
void AudioMutex_Unlock(AudioMutexHolder& holder);

// Holds a library mutex for a scope, also when the scope is left by an
// exception. Release may be called early; it unlocks once.
class AudioLock {
 public:
  explicit AudioLock(AudioMutexHolder& holder) : m_holder(&holder) { AudioMutex_Lock(holder); }
  ~AudioLock();
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  friend void AudioLock_Release(AudioLock& lock);
  AudioMutexHolder* m_holder;
};
void AudioLock_Release(AudioLock& lock);

struct AudioThreadHolder {
  void* handle = nullptr;
};
void AudioThread_Create(AudioThreadHolder& holder, ZqrALThreadProc proc, void* argument);
void AudioThread_Release(AudioThreadHolder& holder);
void AudioThread_Sleep(uint32_t milliseconds);
bool AudioThread_ShouldStop(const AudioThreadHolder& holder);

// The one conversion of a float to an integer: NaN gives 0, values beyond
// the range give its ends, the rest truncate toward zero.
int32_t Audio_TruncToInt32(double value);
uint32_t Audio_TruncToUint32(double value);
