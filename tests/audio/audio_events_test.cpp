// The engine's audio tick and its events: voices that end in one frame, a
// freed play queue giving back its buffers before the call returns, a group
// load reported a frame later, recorded bytes in a buffer of exactly their
// size that goes with its event, and the start-up status (also as the
// runner asks for it).
#include <gtest/gtest.h>

#include "engine/audio/ZqrALState.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/platform/CaptureEndpoint.h"
#include "engine/run/FrameLoop.h"
#include "facade_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace audio_events_test {

namespace {

// The tests share one pattern: set up audio, change something, run Audio_Tick, then run the queued
// events and compare their map strings through Of. RunEvents also delivers what is waiting, so
// each check sees only events raised since the previous one. Audio is not running when a test body
// begins; LoadSounds or the test itself calls Audio_Init.
class AudioEventsTest : public FacadeTest {
 protected:
  AudioEventsTest() : FacadeTest(false) {}

  // Sound 0: 10 ms in group 0; sound 1: group 1, entry 0 of its file.
  void LoadSounds() {
    CDataFileWriter w;
    DataFileSoundDesc click;
    click.name = "snd_click";
    DataFileSoundDesc song;
    song.name = "snd_song";
    song.group = 1;
    DataFileWrite_SOND(w, {click, song});
    // Only group 0's wave is in the main image. Sound 1 belongs to group 1, so its wave must come
    // from audiogroup1.dat, which the group test writes itself.
    DataFileWrite_AUDO(w, {{true, AudioTestWave(480)}});
    DataFileWrite_AGRP(w, {{true, "audiogroup_default"}, {true, "music"}});
    m_image = w.Finish();
    LoadChunk(m_image, "SOND", &SOND_Load);
    LoadChunk(m_image, "AUDO", &AUDO_Load);
    LoadChunk(m_image, "AGRP", &AGRP_Load);
    Audio_Init();
  }
  // A fixed buffer of `bytes` used bytes.
  static int32_t NewBuffer(int32_t bytes) {
    // Nothing is written into the buffer, so its used size is set by hand to cover all of it. The
    // queue test can then queue both halves, bytes 0-1999 and 2000-3999.
    const int32_t index = Buffer_Create(bytes, BUFFER_FIXED, 1);
    Buffer_Get(index)->usedSize = bytes;
    return index;
  }
  // Keeps the order of the events and drops every other number, so unrelated events in the same
  // frame do not disturb a comparison. In the expected strings the keys stand in alphabetical
  // order, whatever order a reader might find natural.
  static std::vector<std::string> Of(const std::vector<AudioEventSeen>& events, int32_t number) {
    std::vector<std::string> maps;
    for (const AudioEventSeen& e : events) {
      if (e.number == number) maps.push_back(e.map);
    }
    return maps;
  }

  // A member rather than a local of LoadSounds, so the image's bytes stay alive for the whole test
  // after the chunks are loaded from it.
  DataFileImage m_image;
};

TEST_F(AudioEventsTest, VoicesEndingInOneFrameRaiseOneEventEachInOrder) {
  LoadSounds();
  const int32_t first = int32_t(AudioReal(CallBuiltin("audio_play_sound", {0, 1, false})));
  // No time passes and no tick runs between the two plays, so both 10 ms voices are due to end
  // together.
  const int32_t second = int32_t(AudioReal(CallBuiltin("audio_play_sound", {0, 1, false})));
  ASSERT_GE(first, 400000);
  ASSERT_GE(second, 400000);
  std::vector<std::string> ended;
  // Each frame is 17 ms, longer than the sound, but a few frames of slack are allowed: at most 6 x
  // 17 = 102 ms. The assertion inside the loop fails if a frame reports just one of the two
  // voices.
  for (int frame = 0; frame < 6 && ended.size() < 2; ++frame) {
    Advance(17);
    Audio_Tick();
    const std::vector<std::string> now = Of(RunEvents(), 80);
    ASSERT_TRUE(now.empty() || now.size() == 2) << "both end in the same frame";
    ended.insert(ended.end(), now.begin(), now.end());
  }
  EXPECT_EQ(ended, (std::vector<std::string>{"asset_id=0,sound_id=" + std::to_string(first) + ",was_stopped=0",
                                             "asset_id=0,sound_id=" + std::to_string(second) + ",was_stopped=0"}));
  // A stopped voice says so.
  const int32_t third = int32_t(AudioReal(CallBuiltin("audio_play_sound", {0, 1, true})));
  // This voice was started looping, so it cannot run out by itself within the frame; the event can
  // only come from the stop.
  CallBuiltin("audio_stop_sound", {third});
  Advance(17);
  Audio_Tick();
  EXPECT_EQ(Of(RunEvents(), 80), std::vector<std::string>{"asset_id=0,sound_id=" + std::to_string(third) + ",was_stopped=1"});
}

TEST_F(AudioEventsTest, FreeingAQueueGivesItsBuffersBackBeforeItReturns) {
  LoadSounds();
  const int32_t buffer = NewBuffer(4000);
  const int32_t queue = int32_t(AudioReal(CallBuiltin("audio_create_play_queue", {BUFFER_S16, 48000, 0})));
  ASSERT_GE(queue, 0);
  EXPECT_GE(AudioReal(CallBuiltin("audio_queue_sound", {queue, buffer, 0, 2000})), 0.0);
  EXPECT_GE(AudioReal(CallBuiltin("audio_queue_sound", {queue, buffer, 2000, 2000})), 0.0);
  // The count is per queued piece, not per buffer: one buffer queued twice is in use twice.
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 2);
  // MessageOf gives "(no error)" when the call raises nothing, so this demands that deleting a
  // buffer still in use is refused.
  EXPECT_NE(MessageOf([&] { CallBuiltin("buffer_delete", {buffer}); }), "(no error)");
  EXPECT_TRUE(AudioBool(CallBuiltin("audio_free_play_queue", {queue})));
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 0) << "given back in the same call";
  const std::string each =
      "buffer_id=" + std::to_string(buffer) + ",queue_id=" + std::to_string(queue) + ",queue_shutdown=1";
  // One event comes for each queued piece, so the same string is expected twice. The use count
  // already dropped during the call, but the events wait until they are run.
  EXPECT_EQ(Of(RunEvents(), 74), (std::vector<std::string>{each, each}));
  Buffer_Destroy(buffer);
}

TEST_F(AudioEventsTest, AGroupLoadIsReportedInALaterFrame) {
  LoadSounds();
  // Takes the start-up load of group 0 out of the way, so that the later checks see nothing but
  // group 1.
  Audio_Tick();
  EXPECT_EQ(Of(RunEvents(), 72), std::vector<std::string>{"group_id=0,type=audiogroup_load"})
      << "group 0 became loaded at start-up";
  WriteFile("audiogroup1.dat", DataFileWrite_AudioGroupFile({{true, AudioTestWave(480)}}));
  ASSERT_TRUE(AudioBool(CallBuiltin("audio_group_load", {1})));
  // The load call has already returned true, yet the event is raised only by the next tick.
  EXPECT_TRUE(Of(RunEvents(), 72).empty());
  Audio_Tick();
  EXPECT_EQ(Of(RunEvents(), 72), std::vector<std::string>{"group_id=1,type=audiogroup_load"});
  // Unloaded, its file block comes back to the engine through the tick.
  EXPECT_TRUE(AudioBool(CallBuiltin("audio_group_unload", {1})));
  Audio_Tick();
  Audio_Tick();
  EXPECT_FALSE(AudioBool(CallBuiltin("audio_group_is_loaded", {1})));
  EXPECT_TRUE(ZqrAL_State().unloadedGroupData.empty());
}

TEST_F(AudioEventsTest, RecordedBytesArriveInABufferOfExactlyTheirSize) {
  LoadSounds();
  auto* system = new CScriptedCaptureSystem();
  // The library state takes ownership of the capture system; the raw pointer is kept only to feed
  // it packets and must not be deleted here.
  ZqrAL_State().captureSystem.reset(system);
  system->AddDevice("mic", {16000, 1, 16, false});
  EXPECT_EQ(AudioReal(CallBuiltin("audio_get_recorder_count", {})), 1.0);
  const int32_t channel = int32_t(AudioReal(CallBuiltin("audio_start_recording", {0})));
  ASSERT_EQ(channel, 0);
  const int32_t before = Buffer_CountInfo(nullptr, nullptr);
  Audio_Tick();
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), before) << "no data, no buffer";
  // Three frames of one 16-bit channel are 3 x 2 = 6 bytes, the size the buffer and data_len must
  // show.
  system->QueuePacket("mic", {1, 2, 3, 4, 5, 6}, 3);
  Audio_Tick();
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), before + 1);
  int32_t highest = -1;
  // The new buffer is looked up as the highest index in use; the buffer_id in the event below
  // confirms that it is the right one.
  Buffer_CountInfo(&highest, nullptr);
  IBuffer* buffer = Buffer_Get(highest);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->kind, BUFFER_FAST);
  EXPECT_EQ(buffer->size, 6);
  EXPECT_EQ(buffer->usedSize, 6);
  EXPECT_EQ(buffer->data[5], 6);
  EXPECT_EQ(Of(RunEvents(), 73),
            std::vector<std::string>{"buffer_id=" + std::to_string(highest) + ",channel_index=0,data_len=6"});
  // Running the events also destroys the buffer, so a handler has to copy the bytes it wants to
  // keep. `buffer` dangles from here on.
  EXPECT_EQ(Buffer_Get(highest), nullptr) << "gone after its event";
  EXPECT_EQ(AudioReal(CallBuiltin("audio_stop_recording", {channel})), 0.0);
}

TEST_F(AudioEventsTest, TheStatusEventSaysWhetherAudioRuns) {
  struct {
    bool noAudio;
    const char* status;
  } const cases[] = {{false, "available"}, {true, "unavailable"}};
  for (const auto& c : cases) {
    CommandLine_Options.noAudio = c.noAudio;
    // With noAudio set the library is never started, so the status event has to work without an
    // initialised library.
    if (!c.noAudio) Audio_Init();
    Audio_SendSystemStatusEvent();
    EXPECT_EQ(Of(RunEvents(), 75), std::vector<std::string>{std::string("event_type=audio_system_status,status=") +
                                                            c.status});
    // Stops audio again so that the second case starts from an uninitialised library.
    if (Audio_IsInitialised()) Audio_Quit();
  }
}

// The runner queues its start-up event through the hook; without the audio
// area it could only say "unavailable".
TEST_F(AudioEventsTest, TheRunnersStartUpEventIsTheAudioAreas) {
  // The test does not install the hook, so it must already be set before Audio_Init runs.
  ASSERT_NE(Run_Hooks.audioStatusEvent, nullptr);
  CommandLine_Options.noAudio = false;
  Audio_Init();
  Run_Hooks.audioStatusEvent();
  EXPECT_EQ(Of(RunEvents(), 75), std::vector<std::string>{"event_type=audio_system_status,status=available"});
}

}  // namespace

}  // namespace audio_events_test
