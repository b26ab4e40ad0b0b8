// Host tables, their standard-library defaults and the error channel. The
// tables are copied whole into the library's state, so a half-filled table
// never reaches the library; everything else here is a thin call through
// them.
#include "engine/audio/AudioHost.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio/ALsource.h"
#include "engine/audio/ZqrALState.h"
#include "engine/platform/Console.h"

namespace {

void* DefaultAllocate(size_t bytes) { return std::calloc(1, bytes); }
void* DefaultAllocateAligned(uint32_t, size_t bytes) { return std::calloc(1, bytes); }
void DefaultFree(void* block) { std::free(block); }

int DefaultOpen(const char* path, void* context, ZqrALFileOpened onOpened, ZqrALFileFailed onFailed) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (file) return onOpened ? onOpened(file, context) : 0;
  return onFailed ? onFailed(context) : 0;
}
int DefaultClose(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
size_t DefaultRead(void* buffer, size_t itemSize, size_t count, void* file) {
  return std::fread(buffer, itemSize, count, static_cast<std::FILE*>(file));
}
int DefaultSeek(void* file, int64_t offset, int whence) {
  const int origin = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (origin < 0) return -1;
  return fseeko(static_cast<std::FILE*>(file), off_t(offset), origin);
}
long DefaultTell(void* file) { return long(ftello(static_cast<std::FILE*>(file))); }

void DefaultLog(int32_t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

void* DefaultMutexCreate() { return new std::recursive_mutex(); }
void DefaultMutexDestroy(void* mutex) { delete static_cast<std::recursive_mutex*>(mutex); }
void DefaultMutexLock(void* mutex) { static_cast<std::recursive_mutex*>(mutex)->lock(); }
void DefaultMutexUnlock(void* mutex) { static_cast<std::recursive_mutex*>(mutex)->unlock(); }

struct DefaultThread {
  std::thread thread;
  std::atomic<bool> stop{false};
};
void DefaultThreadCreate(void** handle, ZqrALThreadProc proc, void* argument) {
  DefaultThread* t = new DefaultThread();
  *handle = t;  // before the thread runs: it may ask whether to stop at once
  t->thread = std::thread(proc, argument);
}
void DefaultThreadJoin(void* handle) {
  DefaultThread* t = static_cast<DefaultThread*>(handle);
  if (!t) return;
  t->stop.store(true);
  if (t->thread.joinable()) t->thread.join();
  delete t;
}
void DefaultThreadSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
bool DefaultThreadShouldStop(void* handle) {
  return handle && static_cast<DefaultThread*>(handle)->stop.load();
}

}  // namespace

ZqrALAllocatorFunctions AudioHost_DefaultAllocator() {
  return {DefaultAllocate, DefaultAllocateAligned, DefaultFree};
}
ZqrALFileFunctions AudioHost_DefaultFiles() {
  return {DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
}
ZqrALLogFunctions AudioHost_DefaultLog() { return {DefaultLog}; }
ZqrALMutexFunctions AudioHost_DefaultMutex() {
  return {DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock, DefaultMutexUnlock};
}
ZqrALThreadFunctions AudioHost_DefaultThreads() {
  return {DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep, DefaultThreadShouldStop};
}

int32_t ZqrAL_SetAllocatorFunctions(const ZqrALAllocatorFunctions* table) {
  ZqrALState& s = ZqrAL_State();
  if (!table) {
    s.allocator = AudioHost_DefaultAllocator();
    return kAudioOk;
  }
  if (!table->Allocate || !table->AllocateAligned || !table->Free) {
    return AudioError_Set(kAudioMissingArgument, "Required allocator function was not supplied\n");
  }
  s.allocator = *table;
  return kAudioOk;
}

int32_t ZqrAL_SetFilesystemFunctions(const ZqrALFileFunctions* table) {
  ZqrALState& s = ZqrAL_State();
  if (!table) {
    s.files = AudioHost_DefaultFiles();
    return kAudioOk;
  }
  if (!table->Open || !table->Close || !table->Read || !table->Seek || !table->Tell) {
    return AudioError_Set(kAudioMissingArgument, "Required filesystem function was not supplied\n");
  }
  s.files = *table;
  return kAudioOk;
}

int32_t ZqrAL_SetLoggingFunction(const ZqrALLogFunctions* table) {
  ZqrALState& s = ZqrAL_State();
  if (!table) {
    s.log = AudioHost_DefaultLog();
    return kAudioOk;
  }
  if (!table->Log) return AudioError_Set(kAudioMissingArgument, "Required logging function was not supplied\n");
  s.log = *table;
  return kAudioOk;
}

int32_t ZqrAL_SetMutexFunctions(const ZqrALMutexFunctions* table) {
  ZqrALState& s = ZqrAL_State();
  if (!table) {
    s.mutex = AudioHost_DefaultMutex();
    return kAudioOk;
  }
  if (!table->MutexCreate || !table->MutexDestroy || !table->MutexLock || !table->MutexUnlock) {
    return AudioError_Set(kAudioMissingArgument, "Required mutex function was not supplied\n");
  }
  s.mutex = *table;
  return kAudioOk;
}

int32_t ZqrAL_SetThreadFunctions(const ZqrALThreadFunctions* table) {
  ZqrALState& s = ZqrAL_State();
  if (!table) {
    s.threads = AudioHost_DefaultThreads();
    return kAudioOk;
  }
  if (!table->ThreadCreate || !table->ThreadJoin || !table->ThreadSleep || !table->ThreadShouldStop) {
    return AudioError_Set(kAudioMissingArgument, "Required thread function was not supplied\n");
  }
  s.threads = *table;
  return kAudioOk;
}

void* Audio_Allocate(size_t bytes) { return ZqrAL_State().allocator.Allocate(bytes); }
void Audio_Free(void* block) {
  if (block) ZqrAL_State().allocator.Free(block);
}
const ZqrALFileFunctions& Audio_Files() { return ZqrAL_State().files; }

void Audio_Log(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  va_end(args);
  ZqrAL_State().log.Log(level, "%s", text.c_str());
}

int32_t AudioError_Set(int32_t code, const char* format, ...) {
  char* text = ZqrAL_State().lastError;
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(text, sizeof(ZqrALState::lastError), format, args) < 0) text[0] = '\0';
  va_end(args);
  return code;
}

int32_t AudioError_NotFound(const char* text) { return AudioError_Set(kAudioNotFound, "%s", text ? text : ""); }
int32_t AudioError_NoSuchInstance() {
  return AudioError_Set(kAudioNoSuchInstance, "Index did not map to an existing sound instance\n");
}
const char* ZqrAL_GetLastErrorText() { return ZqrAL_State().lastError; }

uint32_t Audio_CheckRendererError(const char* step, const char* file, const char* function, int line) {
  const uint32_t error = zqralGetError();
  if (error == 0) return 0;
  Audio_Log(kAudioLogError,
            "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n",
            int(error), zqralErrorName(error), step, file, function, line);
  return error;
}

void AudioMutex_Create(AudioMutexHolder& holder) { holder.mutex = ZqrAL_State().mutex.MutexCreate(); }
void AudioMutex_Destroy(AudioMutexHolder& holder) {
  if (!holder.mutex) return;
  ZqrAL_State().mutex.MutexDestroy(holder.mutex);
  holder.mutex = nullptr;
}
void AudioMutex_Lock(AudioMutexHolder& holder) { ZqrAL_State().mutex.MutexLock(holder.mutex); }
void AudioMutex_Unlock(AudioMutexHolder& holder) { ZqrAL_State().mutex.MutexUnlock(holder.mutex); }

AudioLock::~AudioLock() { AudioLock_Release(*this); }
void AudioLock_Release(AudioLock& lock) {
  if (!lock.m_holder) return;
  AudioMutex_Unlock(*lock.m_holder);
  lock.m_holder = nullptr;
}

void AudioThread_Create(AudioThreadHolder& holder, ZqrALThreadProc proc, void* argument) {
  ZqrAL_State().threads.ThreadCreate(&holder.handle, proc, argument);
}
void AudioThread_Release(AudioThreadHolder& holder) {
  if (!holder.handle) return;
  ZqrAL_State().threads.ThreadJoin(holder.handle);
  holder.handle = nullptr;
}
void AudioThread_Sleep(uint32_t milliseconds) { ZqrAL_State().threads.ThreadSleep(milliseconds); }
bool AudioThread_ShouldStop(const AudioThreadHolder& holder) {
  return holder.handle ? ZqrAL_State().threads.ThreadShouldStop(holder.handle) : false;
}

int32_t Audio_TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return int32_t(value);
}

uint32_t Audio_TruncToUint32(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return uint32_t(value);
}
