// Named threads over std::thread and pthread names. The main thread's id is
// one atomic word, written at static initialisation (which runs on the
// process's first thread) and again by Platform_RecordMainThread.
#include "engine/platform/Thread.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

struct PlatformThreadImpl {
  std::thread thread;
  CPlatformThread::Function function = nullptr;
  void* data = nullptr;
  char name[kPlatformThreadNameMax + 1] = {};
};

namespace {

std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

void ThreadEntry(PlatformThreadImpl* impl) {
  if (impl->name[0] != '\0') pthread_setname_np(pthread_self(), impl->name);
  impl->function(impl->data);
}

}  // namespace

void Platform_ThreadNameTruncate(const char* name, char* out) {
  size_t length = name != nullptr ? std::strlen(name) : 0;
  if (length > static_cast<size_t>(kPlatformThreadNameMax)) {
    length = kPlatformThreadNameMax;
    // Back off over continuation bytes so that no character is cut in half.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  if (length > 0) std::memcpy(out, name, length);
  out[length] = '\0';
}

CPlatformThread::CPlatformThread() : m_impl(new PlatformThreadImpl) {}

CPlatformThread::~CPlatformThread() {
  // A thread cannot join itself; one that destroys its own object runs on
  // detached rather than ending the process.
  if (m_impl->thread.joinable() && m_impl->thread.get_id() == std::this_thread::get_id()) {
    m_impl->thread.detach();
  }
  Join();
  delete m_impl;
}

bool CPlatformThread::Start(const char* name, Function function, void* data) {
  if (function == nullptr || m_impl->thread.joinable()) return false;
  m_impl->function = function;
  m_impl->data = data;
  Platform_ThreadNameTruncate(name, m_impl->name);
  try {
    m_impl->thread = std::thread(ThreadEntry, m_impl);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CPlatformThread::Join() {
  if (!m_impl->thread.joinable() || m_impl->thread.get_id() == std::this_thread::get_id()) return;
  m_impl->thread.join();
}

bool CPlatformThread::Joinable() const { return m_impl->thread.joinable(); }

void Platform_RecordMainThread() { g_mainThread.store(std::this_thread::get_id(), std::memory_order_release); }

bool Platform_IsMainThread() {
  return g_mainThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}
