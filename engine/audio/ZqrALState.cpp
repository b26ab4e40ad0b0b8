// One state object per library; the process's own is made on first use and
// kept for the life of the process (library threads may outlive main's
// statics), tests swap in their own.
#include "engine/audio/ZqrALState.h"

#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrOpenALContext.h"

std::atomic<ZqrALState*> g_zqralState{nullptr};

ZqrALState::ZqrALState()
    : allocator(AudioHost_DefaultAllocator()),
      files(AudioHost_DefaultFiles()),
      log(AudioHost_DefaultLog()),
      mutex(AudioHost_DefaultMutex()),
      threads(AudioHost_DefaultThreads()) {}

ZqrALState::~ZqrALState() {
  // The shutdown order: no current context, the context, then the queue.
  if (context) {
    if (currentContext == context) currentContext = nullptr;
    ZqrOpenAL_DestroyContext(context);
    context = nullptr;
  }
  if (currentContext) currentContext = nullptr;
  if (playbackEnded) {
    PlaybackEndedQueue_Destroy(playbackEnded);
    playbackEnded = nullptr;
  }
}

ZqrALState& ZqrAL_StateSlow() {
  static ZqrALState* process = new ZqrALState();
  ZqrALState* expected = nullptr;
  g_zqralState.compare_exchange_strong(expected, process);
  return *g_zqralState.load();
}

ZqrALStateScope::ZqrALStateScope() : m_state(new ZqrALState()), m_previous(g_zqralState.exchange(m_state)) {}

ZqrALStateScope::~ZqrALStateScope() {
  delete m_state;
  g_zqralState.store(m_previous);
}
