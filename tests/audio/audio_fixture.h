// A fresh audio library state per test, with a log that records every line
// and, for renderer tests, a current context. Nothing leaks into the next
// test: the state is torn down with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/ALsource.h"
#include "engine/audio/AudioHost.h"
#include "engine/audio/ZqrALState.h"
#include "engine/audio/ZqrOpenALContext.h"

struct AudioLogLine {
  int32_t level;
  std::string text;
};

// The log of the test that runs; the library may log from other threads.
inline std::mutex g_audioLogMutex;
inline std::vector<AudioLogLine> g_audioLog;

inline void AudioTestLog(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> guard(g_audioLogMutex);
  g_audioLog.push_back({level, text});
}

class AudioLibraryTest : public ::testing::Test {
 protected:
  AudioLibraryTest() {
    g_audioLog.clear();
    const ZqrALLogFunctions log{AudioTestLog};
    ZqrAL_SetLoggingFunction(&log);
  }
  ~AudioLibraryTest() override { g_audioLog.clear(); }

  static std::vector<AudioLogLine> Log() {
    std::lock_guard<std::mutex> guard(g_audioLogMutex);
    return g_audioLog;
  }

  ZqrALStateScope m_scope;
};

// A library state with its renderer context current.
class RendererTest : public AudioLibraryTest {
 protected:
  RendererTest() {
    m_scope.State().context = ZqrOpenAL_CreateContext(nullptr);
    ZqrOpenAL_MakeContextCurrent(m_scope.State().context);
  }
  ZqrOpenALContext* Context() { return m_scope.State().context; }

  int32_t NewSource() {
    int32_t id = 0;
    zqralGenSources(1, &id);
    return id;
  }
  // A buffer of `frames` mono 16-bit frames at `rate`.
  int32_t NewBuffer(uint32_t frames, int32_t rate = 1000) {
    m_samples.emplace_back(frames * 2, 0);
    int32_t id = 0;
    zqralGenBuffers(1, &id);
    zqralBufferData(id, AL_FORMAT_MONO16, m_samples.back().data(), int32_t(frames * 2), rate);
    return id;
  }
  int32_t Geti(int32_t source, int32_t code) {
    int32_t v = -12345;
    zqralGetSourcei(source, code, &v);
    return v;
  }
  float Getf(int32_t source, int32_t code) {
    float v = -12345.0f;
    zqralGetSourcef(source, code, &v);
    return v;
  }
  ALsource* Source(int32_t id) { return Context()->FindSource(id); }
  ALbuffer* Buffer(int32_t id) { return Context()->FindBuffer(id); }

  std::vector<std::vector<uint8_t>> m_samples;
};
