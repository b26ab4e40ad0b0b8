// Audio groups: the four states and what moves a group between them (the
// loader, the tick, voices still fading), the refusals, progress, names,
// assets joining their group, the group gain and the hand-back of the data
// block; one load on a real loader thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioSound.h"
#include "voice_fixture.h"

namespace group_test {

namespace {

// One sound's entry of a group file: a length word, then a RIFF WAVE image
// of 16-bit mono frames.
std::vector<uint8_t> GroupWavEntry(uint32_t frames) {
  std::vector<uint8_t> wav;
  // Writes the low byte first, as RIFF requires, whatever the byte order of the machine.
  const auto u32 = [&wav](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(v >> (8 * i)));
  };
  const auto u16 = [&wav](uint16_t v) {
    wav.push_back(uint8_t(v));
    wav.push_back(uint8_t(v >> 8));
  };
  const auto tag = [&wav](const char* t) { wav.insert(wav.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size counts what follows its own field: 36 header bytes and the samples. For 100
  // frames that is 236, the image is 244 bytes long, and the entry with its length word 248.
  u32(36 + frames * 2);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  // Bytes a second: 48000 frames of one 2-byte sample. It has to change together with the rate,
  // the channel count or the sample width.
  u32(96000);
  u16(2);
  u16(16);
  tag("data");
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) u16(4000);
  std::vector<uint8_t> entry;
  // The length covers the image alone, not the four bytes of the length word.
  const uint32_t length = uint32_t(wav.size());
  for (int i = 0; i < 4; ++i) entry.push_back(uint8_t(length >> (8 * i)));
  entry.insert(entry.end(), wav.begin(), wav.end());
  return entry;
}

class GroupTest : public VoiceTest {
 protected:
  // Ids follow the order of creation from 0, so the tests create "default" first to give it group
  // 0.
  int32_t NewGroup(const char* name) {
    int32_t id = -1;
    EXPECT_EQ(ZqrAL_GroupCreate(name, &id), kAudioOk);
    return id;
  }
  // dataIndex is the sound's place inside its group's file, while the returned index is its place
  // among all sounds. They can differ: in the refusals test "b" has data index 0 but sound index
  // 1.
  int32_t Register(const char* name, int32_t group, int32_t dataIndex) {
    SoundDescription d;
    d.name = name;
    d.audioGroup = group;
    d.dataIndex = dataIndex;
    d.duration = 0.1f;
    int32_t index = -1;
    EXPECT_EQ(ZqrAL_AudioCreate(&d, &index), kAudioOk);
    return index;
  }
  int32_t StateOf(int32_t group) {
    // Begins at a value no state has, so a call that reports success without writing its answer is
    // noticed.
    int32_t state = -1;
    EXPECT_EQ(ZqrAL_GroupGetState(group, &state), kAudioOk);
    return state;
  }
  double Progress(int32_t group) {
    double p = -1;
    EXPECT_EQ(ZqrAL_GroupGetLoadProgress(group, &p), kAudioOk);
    return p;
  }
  // The tick's retirement of voices whose sources have stopped.
  void RetireStoppedVoices() {
    // These tests call the group tick by itself, so voices that have run out are released here by
    // hand. A voice goes back once its source reports AL_STOPPED; one that is still fading is left
    // alone.
    for (AudioNoise* voice : State().voices) {
      if (voice->active && SourceOf(voice)->state == AL_STOPPED) Audio_ReleaseNoise(voice);
    }
  }
  static std::string LastError() { return ZqrAL_GetLastErrorText(); }
  std::vector<std::string> GroupLogLines() {
    std::vector<std::string> lines;
    for (const AudioLogLine& line : Log()) {
      // A search backwards from position 0 can match at the start only, so this is a test for the
      // prefix.
      if (line.text.rfind("Audio group", 0) == 0) lines.push_back(line.text);
    }
    return lines;
  }
};

TEST_F(GroupTest, LoadPlayUnloadAndHandBack) {
  // The sound names group 1 while there are no groups at all. The count of 2 below shows that it
  // is picked up when the group is created.
  const int32_t early = Register("early", 1, 0);  // before its group exists
  EXPECT_EQ(NewGroup("default"), 0);
  const int32_t music = NewGroup("music");
  EXPECT_EQ(music, 1);
  const int32_t late = Register("late", 1, 1);  // joins the group at once
  int32_t count = 0;
  EXPECT_EQ(ZqrAL_GroupGetNumAssets(music, &count), kAudioOk);
  EXPECT_EQ(count, 2);
  // The first sound lasts a full second, 48000 frames at 48000 a second, so it is still playing
  // when the group is unloaded and has something to fade.
  const std::vector<uint8_t> first = GroupWavEntry(48000), second = GroupWavEntry(100);
  EXPECT_EQ(ZqrAL_GroupSetAssetData(music, 0, first.data(), first.size()), kAudioOk);
  EXPECT_EQ(ZqrAL_GroupSetAssetData(music, 1, second.data(), second.size()), kAudioOk);
  // No sound of this group was registered with data index 2, so the data has no owner.
  EXPECT_EQ(ZqrAL_GroupSetAssetData(music, 2, second.data(), second.size()), kAudioNotFound);

  // The group treats the block as a plain pointer to hand back, so the address of any variable
  // serves.
  int block = 0;
  // The call takes the group no further than Loading. The tick is what makes it Loaded, and until
  // then the progress stays 0 and playing is refused with -1.
  EXPECT_EQ(ZqrAL_GroupLoad(music, &block), kAudioOk);
  EXPECT_EQ(StateOf(music), kAudioGroupLoading);
  EXPECT_EQ(Progress(music), 0.0);
  EXPECT_EQ(Play(early), -1) << "not playable before the tick sees the load finished";
  AudioGroupMap_Tick();
  EXPECT_EQ(StateOf(music), kAudioGroupLoaded);
  EXPECT_EQ(Progress(music), 100.0);
  int32_t loaded = -1;
  EXPECT_EQ(ZqrAL_GroupPopLoadedEvent(&loaded), kAudioOk);
  EXPECT_EQ(loaded, music);
  // The loaded event is handed out once; the second request finds nothing waiting.
  EXPECT_EQ(ZqrAL_GroupPopLoadedEvent(&loaded), kAudioNothingPending);
  EXPECT_GT(State().sounds[size_t(late)]->rendererBuffer, 0);

  const int32_t id = Play(early);
  ASSERT_GT(id, 0);
  Render();
  EXPECT_EQ(ZqrAL_GroupUnload(music), kAudioOk);
  EXPECT_EQ(StateOf(music), kAudioGroupUnloading);
  AudioNoise* voice = State().voices[0];
  EXPECT_TRUE(voice->stopping) << "its sound fades";
  // The group has to stay in Unloading while one of its voices is still in use, since the data
  // block goes back to the host afterwards and must not be read any more.
  AudioGroupMap_Tick();
  EXPECT_EQ(StateOf(music), kAudioGroupUnloading) << "the fade is not over";
  void* back = nullptr;
  EXPECT_EQ(ZqrAL_GroupPopUnloadedData(&back), kAudioNothingPending);
  // The order is needed: rendering finishes the fade and stops the source, the release gives up
  // the voice, and the tick then finds the group free to become Unloaded.
  Render();
  RetireStoppedVoices();
  AudioGroupMap_Tick();
  EXPECT_EQ(StateOf(music), kAudioGroupUnloaded);
  EXPECT_EQ(ZqrAL_GroupPopUnloadedData(&back), kAudioOk);
  EXPECT_EQ(back, &block);
  EXPECT_EQ(State().sounds[size_t(early)]->rendererBuffer, -1);
  EXPECT_EQ(State().sounds[size_t(early)]->dataImage, nullptr) << "the image went back with the block";

  // The full list is compared, so a state entered twice or logged out of order fails as well.
  EXPECT_EQ(GroupLogLines(),
            (std::vector<std::string>{"Audio group 1 -> Loading...\n", "Audio group 1 -> Loaded\n",
                                      "Audio group 1 -> Unloading...\n", "Audio group 1 -> Unloaded\n"}));
}

TEST_F(GroupTest, RefusalsAndQueries) {
  const int32_t zero = NewGroup("default");
  const int32_t empty = NewGroup("empty");
  const int32_t music = NewGroup("music");
  Register("a", 0, 0);
  Register("b", music, 0);
  // Group 0 is set to Loaded directly, because loading it through the interface is refused, as the
  // table below shows.
  AudioGroup_SetState(AudioGroupMap_Find(zero), kAudioGroupLoaded);  // as start-up does
  int other = 0;
  struct Case {
    const char* what;
    int32_t result;
  };
  // The calls run in order while the table is being built, before the loop looks at a single
  // result. The error text is therefore not checked here: a later row would have replaced it.
  const Case refused[] = {
      {"load without assets", ZqrAL_GroupLoad(empty, &other)},
      {"load group 0", ZqrAL_GroupLoad(zero, &other)},
      {"load unknown", ZqrAL_GroupLoad(9, &other)},
      {"unload group 0", ZqrAL_GroupUnload(zero)},
      {"unload while unloaded", ZqrAL_GroupUnload(music)},
  };
  for (const Case& c : refused) EXPECT_EQ(c.result, kAudioInvalidOperation) << c.what;
  // Succeeds, which also shows that the refusals above left the group in its unloaded state.
  EXPECT_EQ(ZqrAL_GroupLoad(music, &other), kAudioOk);
  EXPECT_EQ(ZqrAL_GroupLoad(music, &other), kAudioInvalidOperation) << "already loading";
  EXPECT_EQ(LastError(), "Failed to load audio group\n");
  EXPECT_EQ(ZqrAL_GroupUnload(music), kAudioInvalidOperation) << "not loaded yet";
  EXPECT_EQ(LastError(), "Failed to unload audio group\n");

  EXPECT_EQ(Progress(zero), 100.0);
  // Group 42 does not exist. Progress, name and asset list still report success with 0,
  // "<undefined>" and an empty list; the state query is stricter and answers kAudioNotFound.
  EXPECT_EQ(Progress(42), 0.0);
  std::string name;
  EXPECT_EQ(ZqrAL_GroupGetName(42, &name), kAudioOk);
  EXPECT_EQ(name, "<undefined>");
  EXPECT_EQ(ZqrAL_GroupGetName(music, &name), kAudioOk);
  EXPECT_EQ(name, "music");
  // Holds a leftover value on purpose: the query must empty the list rather than add to it.
  std::vector<int32_t> ids = {5};
  EXPECT_EQ(ZqrAL_GroupGetAssetIds(42, &ids), kAudioOk);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(ZqrAL_GroupGetAssetIds(music, &ids), kAudioOk);
  EXPECT_EQ(ids, (std::vector<int32_t>{1}));
  int32_t state = 0;
  EXPECT_EQ(ZqrAL_GroupGetState(42, &state), kAudioNotFound);
  EXPECT_EQ(LastError(), "Index did not map to an existing audio group\n");
  // The group is unknown and the pointer is null. The answer shows that the pointer is checked
  // first.
  EXPECT_EQ(ZqrAL_GroupGetState(42, nullptr), kAudioMissingArgument);
  int32_t count = 0;
  EXPECT_EQ(ZqrAL_GroupGetCount(&count), kAudioOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(GroupLogLines().front(), "Audio group 0 -> Loaded\n");
}

TEST_F(GroupTest, GainRampsOverTheGivenTime) {
  const int32_t group = NewGroup("default");
  // The target of -1 is raised to 0 before the ramp starts. From gain 1 the half-way value after
  // 250 of 500 ms is then 1 - 0.5 = 0.5; a ramp to -1 would already be at 0.
  EXPECT_EQ(ZqrAL_GroupSetGain(group, -1.0, 500.0), kAudioOk);
  // The test clock counts nanoseconds, so this is a quarter of a second. The gain moves when the
  // tick reads the clock, not when the clock is changed.
  g_mixTestClockNs += 250000000;
  AudioGroupMap_Tick();
  float gain = -1.0f;
  EXPECT_EQ(ZqrAL_GroupGetGain(group, &gain), kAudioOk);
  EXPECT_FLOAT_EQ(gain, 0.5f);
  g_mixTestClockNs += 250000000;
  AudioGroupMap_Tick();
  ZqrAL_GroupGetGain(group, &gain);
  EXPECT_EQ(gain, 0.0f);
  // Read back without a tick in between, so the new gain must be in place when the call returns.
  EXPECT_EQ(ZqrAL_GroupSetGain(group, 0.8, -5.0), kAudioOk);
  ZqrAL_GroupGetGain(group, &gain);
  EXPECT_EQ(gain, 0.8f) << "a negative time sets it at once";
  EXPECT_EQ(ZqrAL_GroupSetGain(7, 1.0, 0.0), kAudioNotFound);
}

TEST_F(GroupTest, ALoaderThreadPreparesTheGroup) {
  // Has to be set before the load, which is where the choice between a loader thread and none is
  // made.
  State().loaderThreads = true;
  NewGroup("default");
  const int32_t music = NewGroup("music");
  const int32_t sound = Register("threaded", music, 0);
  const std::vector<uint8_t> entry = GroupWavEntry(64);
  ZqrAL_GroupSetAssetData(music, 0, entry.data(), entry.size());
  int block = 0;
  ASSERT_EQ(ZqrAL_GroupLoad(music, &block), kAudioOk);
  const AudioGroup* group = AudioGroupMap_Find(music);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The loader signals its end through an atomic flag, which can be polled without a lock. The
  // deadline of five seconds lets a stuck loader fail the checks below instead of hanging in this
  // loop.
  while (!group->finished.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The finished flag does not change the state by itself; the tick turns it into Loaded and joins
  // the thread.
  AudioGroupMap_Tick();
  EXPECT_EQ(StateOf(music), kAudioGroupLoaded);
  EXPECT_EQ(group->loaderThread.handle, nullptr) << "joined when the group became Loaded";
  EXPECT_GT(State().sounds[size_t(sound)]->rendererBuffer, 0);
}

}  // namespace

}  // namespace group_test
