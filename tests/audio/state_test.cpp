// The library's state is one object: a test makes its own, the library sees
// only that one while it lives, and dropping it tears down the context and
// the notification queue and leaves the earlier state untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "engine/audio/ALsource.h"
#include "engine/audio/PlaybackEndedQueue.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace state_test {

namespace {
int g_made = 0;
int g_destroyed = 0;
void* CountedCreate() {
  ++g_made;
  return new std::recursive_mutex();
}
void CountedDestroy(void* m) {
  ++g_destroyed;
  delete static_cast<std::recursive_mutex*>(m);
}
void CountedLock(void* m) { static_cast<std::recursive_mutex*>(m)->lock(); }
void CountedUnlock(void* m) { static_cast<std::recursive_mutex*>(m)->unlock(); }
}  // namespace

TEST(AudioState, ScopesNestAndTearDownWhatTheyOwn) {
  ZqrALStateScope outer;
  std::strcpy(outer.State().lastError, "outer");
  g_made = g_destroyed = 0;
  {
    ZqrALStateScope inner;
    EXPECT_EQ(&ZqrAL_State(), &inner.State());
    const ZqrALMutexFunctions counted{CountedCreate, CountedDestroy, CountedLock, CountedUnlock};
    ASSERT_EQ(ZqrAL_SetMutexFunctions(&counted), kAudioOk);
    ZqrALState& s = inner.State();
    s.context = ZqrOpenAL_CreateContext(nullptr);
    ZqrOpenAL_MakeContextCurrent(s.context);
    s.playbackEnded = PlaybackEndedQueue_Create();
    int32_t ids[4] = {};
    zqralGenSources(4, ids);
    zqralGenBuffers(4, ids);
    zqralDeleteSources(2, ids);  // parked sources are freed too
    AudioError_Set(kAudioFailed, "inner\n");
    EXPECT_EQ(g_made, 2);
  }
  EXPECT_EQ(g_destroyed, 2) << "the context's or the queue's lock outlived its state";
  EXPECT_EQ(&ZqrAL_State(), &outer.State());
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "outer");
  EXPECT_EQ(ZqrOpenAL_GetCurrentContext(), nullptr);
}

}  // namespace state_test
