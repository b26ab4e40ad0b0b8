// Named threads and the main-thread marker. A CPlatformThread names itself
// before its function runs, so the name is visible from the thread's first
// instruction; it is joined at the latest when it is destroyed, so a thread
// never outlives the object that started it. The main thread is the one that
// ran static initialisation unless start-up records another.
#pragma once

// Longest thread name the system keeps; longer names are cut at a UTF-8
// character boundary at or below this many bytes.
constexpr int kPlatformThreadNameMax = 15;

struct PlatformThreadImpl;

class CPlatformThread {
 public:
  using Function = void (*)(void* data);

  CPlatformThread();
  ~CPlatformThread();  // joins a thread that was started and not joined
  CPlatformThread(const CPlatformThread&) = delete;
  CPlatformThread& operator=(const CPlatformThread&) = delete;

  // Starts function(data) on a new thread named name (null or empty: the
  // thread keeps the name it inherits). False when this object already runs
  // a thread, the function is null or the system cannot create a thread.
  bool Start(const char* name, Function function, void* data);
  // Waits for the thread to end; nothing when none was started or when the
  // thread itself asks.
  void Join();
  // A thread was started and not yet joined.
  bool Joinable() const;

 private:
  PlatformThreadImpl* m_impl;
};

// Copies name cut to at most kPlatformThreadNameMax bytes, never splitting a
// UTF-8 sequence, into out (kPlatformThreadNameMax + 1 bytes).
void Platform_ThreadNameTruncate(const char* name, char* out);

// Makes the calling thread the main thread.
void Platform_RecordMainThread();
bool Platform_IsMainThread();
