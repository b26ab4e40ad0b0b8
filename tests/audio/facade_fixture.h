// The engine's audio façade over a fresh library state: a manual output on
// the test's clock, the globals the bus structs live in, the output console
// captured, and the events the façade queues read back in order. Whatever
// a test changes of the process (the "-noaudio" flag, the error mode, the
// file roots, the event hook) is put back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/ZqrALState.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/interface/AudioStructs.h"
#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/AudioEndpoint.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "mixer_fixture.h"
#include "tests/support/whole_builtin_table.h"
#include "tools/datafile/DataFileWriter.h"

// One event as a script would see it: its number and its map's entries by
// key ("key=value,...", keys sorted).
struct AudioEventSeen {
  int32_t number;
  std::string map;
};

inline std::vector<AudioEventSeen>* g_audioEventsSeen = nullptr;

inline std::string AudioMapText(int32_t index) {
  CDS_Dictionary* map = DsMap_Get(index);
  if (!map) return "(no map)";
  std::map<std::string, std::string> entries;
  for (DsMapNode* node = map->First(); node; node = map->Next(node)) {
    const RValue& v = node->entry.value;
    std::string value;
    if (RValue_Kind(&v) == VALUE_STRING) {
      value = RValue_StringText(&v);
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "%.17g", RValue_GetReal(&v));
      value = number;
    }
    entries[RValue_StringText(&node->entry.key)] = value;
  }
  std::string text;
  for (const auto& [key, value] : entries) text += (text.empty() ? "" : ",") + key + "=" + value;
  return text;
}

class FacadeTest : public ::testing::Test {
 protected:
  explicit FacadeTest(bool start = true) {
    ZqrALState& s = m_scope.State();
    s.clock = {MixTestNow, MixTestSleep};
    g_mixTestClockNs = 1000000000;
    s.endpointFactory = [this]() -> CAudioEndpoint* {
      m_endpoint = new CManualAudioEndpoint(m_format);
      return m_endpoint;
    };
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    m_savedNoAudio = CommandLine_Options.noAudio;
    m_savedThrow = Audio_ThrowOnError;
    m_savedProgram = LoadSave_ProgramDirectory();
    m_savedSave = LoadSave_SaveDirectory();
    if (start) Audio_Init();
  }
  ~FacadeTest() override {
    if (Audio_IsInitialised()) Audio_Quit();
    // Events still queued would name maps of this test.
    RunEvents();
    CommandLine_Options.noAudio = m_savedNoAudio;
    Audio_ThrowOnError = m_savedThrow;
    LoadSave_SetProgramDirectory(m_savedProgram.c_str());
    LoadSave_SetSaveDirectory(m_savedSave.c_str());
    if (!m_scratch.empty()) std::system(("rm -rf '" + m_scratch + "'").c_str());
    GameData_SetWalkImage(nullptr, 0);
  }

  // Runs the asynchronous pass; the events it fired, in order.
  std::vector<AudioEventSeen> RunEvents() {
    std::vector<AudioEventSeen> seen;
    g_audioEventsSeen = &seen;
    void (*const previous)(int32_t) = Async_Hooks.dispatchEvent;
    Async_Hooks.dispatchEvent = [](int32_t number) {
      g_audioEventsSeen->push_back({number, AudioMapText(Async_CurrentMap())});
    };
    Async_ProcessRequests();
    Async_Hooks.dispatchEvent = previous;
    g_audioEventsSeen = nullptr;
    return seen;
  }

  // A scratch folder as both file roots.
  const std::string& Scratch() {
    if (m_scratch.empty()) {
      char folder[] = "/tmp/audio_facade_XXXXXX";
      if (mkdtemp(folder)) m_scratch = folder;
      LoadSave_SetProgramDirectory(m_scratch.c_str());
      LoadSave_SetSaveDirectory(m_scratch.c_str());
    }
    return m_scratch;
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Scratch() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // Hands one chunk of an image to its loader, as the reader's walk does.
  static bool LoadChunk(DataFileImage& image, const char* tag, DataFileChunkLoader loader) {
    GameData_SetWalkImage(image.Data(), image.Size());
    const uint32_t at = image.ChunkData(tag);
    return loader(image.Data() + at, image.GetU32(at - 4), image.Data());
  }

  // Lets the manual output render `ms` of the test clock.
  void Advance(int32_t ms) { g_mixTestClockNs += int64_t(ms) * 1000000; }

  CWholeBuiltinTable m_table;
  ZqrALStateScope m_scope;
  AudioEndpointFormat m_format = CManualAudioEndpoint::DefaultFormat();
  CManualAudioEndpoint* m_endpoint = nullptr;
  CConsoleCapture m_console{PlatformConsole::Output};
  bool m_savedNoAudio = false;
  bool m_savedThrow = true;
  std::string m_savedProgram;
  std::string m_savedSave;
  std::string m_scratch;
};

// A built-in's result read as a script would.
inline double AudioReal(const CValue& v) { return RValue_GetReal(&v.v); }
inline bool AudioBool(const CValue& v) { return RValue_GetBool(&v.v); }

// Frames of a 16-bit mono WAVE at 48 kHz, all at one level.
inline std::vector<uint8_t> AudioTestWave(int32_t frames, int32_t rate = 48000) {
  return DataFileWrite_Wave(rate, 1, std::vector<int16_t>(size_t(frames), 0x2000));
}
