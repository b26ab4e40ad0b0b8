// Streams and sync groups: a stream reads its format from its file and
// takes the first free slot; freeing stops its voices at once; the sub-tick
// runs the decode pass only for threadless workers. Sync groups: their
// wrong-state errors, a streamed and an in-memory track starting in the
// same mix, fading stops, adds while stopping, refusals, and a failed play
// giving back the voices it took.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/SyncGroup.h"
#include "engine/platform/AudioEndpoint.h"
#include "ogg_fixture.h"
#include "voice_fixture.h"

namespace stream_sync_test {

namespace {

// Drives streams and sync groups through the library's calls, then looks into the library's own
// state to check the result. A test makes assets with the fixture's helpers, adds them to a group
// by index, plays it, and moves things forward by hand with Render, ZqrAL_SubTick or the test
// clock. A released voice stays in State().voices with its active flag cleared, so a test may keep
// a voice pointer and look at it after the release.
class StreamSyncTest : public VoiceTest {
 protected:
  static std::string LastError() { return ZqrAL_GetLastErrorText(); }
  // Matches a whole line, trailing newline included, anywhere in the log. Tests clear g_audioLog
  // first so that an equal line from an earlier call cannot pass the check.
  bool Logged(const std::string& text) {
    for (const AudioLogLine& line : Log()) {
      if (line.text == text) return true;
    }
    return false;
  }
  // The helpers that return a value use EXPECT because a failing ASSERT returns nothing and
  // compiles only in void functions.
  int32_t NewSyncGroup(bool loop = false) {
    int32_t index = -1;
    EXPECT_EQ(ZqrAL_SyncGroupCreate(loop, &index), kAudioOk);
    return index;
  }
  int32_t AddTrack(int32_t group, int32_t asset) {
    // -99 is no track index, so it shows when a call has left the out parameter alone.
    int32_t track = -99;
    EXPECT_EQ(ZqrAL_SyncGroupAddSound(group, asset, &track), kAudioOk);
    return track;
  }
  SyncGroup* Group(int32_t index) { return SyncGroup_Get(index); }
  // Releases just the voices whose source has reached AL_STOPPED; those still playing or fading
  // keep theirs.
  void RetireStoppedVoices() {
    for (AudioNoise* voice : State().voices) {
      if (voice->active && SourceOf(voice)->state == AL_STOPPED) Audio_ReleaseNoise(voice);
    }
  }
  // A sound decoded from Ogg bytes in memory while it plays.
  int32_t AddOggInMemory(const char* fixture) {
    // The sound keeps only a pointer into m_ogg, so the bytes must outlive it. A second call would
    // replace them under the first sound, which limits a test to one such sound.
    m_ogg = OggFixtureBytes(fixture);
    const int32_t id = AddCompressed();
    State().sounds[size_t(id)]->compressedData = m_ogg.data();
    State().sounds[size_t(id)]->compressedSize = uint32_t(m_ogg.size());
    return id;
  }
  std::vector<uint8_t> m_ogg;
};

TEST_F(StreamSyncTest, StreamsReadTheirFormatAndReuseFreedSlots) {
  int32_t a = -1, b = -1;
  const std::string path = OggFixturePath("sine_stereo_44100.ogg");
  ASSERT_EQ(ZqrAL_StreamCreate(path.c_str(), &a), kAudioOk);
  // A stream's id is 300000 plus its slot: slot 0 gives 300000 and slot 1, below, 300001.
  EXPECT_EQ(a, 300000);
  const AudioAsset* asset = Audio_GetAsset(a);
  EXPECT_DOUBLE_EQ(asset->format.duration, 2.0);
  EXPECT_EQ(asset->format.rate, 44100u);
  EXPECT_EQ(asset->format.channels, 2);
  EXPECT_EQ(asset->name, path);
  EXPECT_EQ(asset->rendererBuffer, 0);
  ASSERT_EQ(ZqrAL_StreamCreate(path.c_str(), &b), kAudioOk);
  EXPECT_EQ(b, 300001);

  const int32_t instance = Play(a);
  ASSERT_GT(instance, 0);
  AudioNoise* voice = Audio_FindNoiseByInstance(instance);
  EXPECT_TRUE(voice->streamed);
  EXPECT_EQ(ZqrAL_StreamFree(a), kAudioOk);
  EXPECT_FALSE(voice->active) << "stopped at once";
  EXPECT_EQ(SourceOf(voice)->state, AL_STOPPED);
  EXPECT_EQ(ZqrAL_StreamFree(a), kAudioNotFound);
  EXPECT_EQ(LastError(), "Index did not map to an existing audio stream\n");
  // Ids on either side of the stream block get the same answer as a freed one.
  EXPECT_EQ(ZqrAL_StreamFree(200000), kAudioNotFound);
  EXPECT_EQ(ZqrAL_StreamFree(400001), kAudioNotFound);
  int32_t again = -1;
  ZqrAL_StreamCreate(path.c_str(), &again);
  // Stream b still holds slot 1, so the first free slot is 0 and the new stream gets 300000, not
  // 300002.
  EXPECT_EQ(again, 300000);
  EXPECT_EQ(ZqrAL_StreamCreate(path.c_str(), nullptr), kAudioMissingArgument);
}

TEST_F(StreamSyncTest, TheSubTickRunsThePassOnlyForThreadlessWorkers) {
  DecodeWorkerPool* pool = AudioStreamSystem_Get()->workers;
  // With real threads the pass count could rise by itself and the exact comparisons below would
  // mean nothing.
  ASSERT_FALSE(pool->threaded);
  const uint64_t before = pool->workers[0]->passes.load();
  EXPECT_EQ(ZqrAL_SubTick(), kAudioOk);
  EXPECT_EQ(pool->workers[0]->passes.load(), before + 1);
  pool->threaded = true;  // as if the workers had threads: nothing inline
  ZqrAL_SubTick();
  EXPECT_EQ(pool->workers[0]->passes.load(), before + 1);
  // Put back before teardown, since no threads exist to match the flag.
  pool->threaded = false;
}

TEST_F(StreamSyncTest, TheSubTickPumpsAManualOutputDevice) {
  const int32_t sound = AddSound(48000);
  // Set before the device is opened, because opening is what asks for the endpoint.
  State().endpointFactory = [] { return new CManualAudioEndpoint(); };
  ALCdevice_struct* device = ZqrOpenAL_OpenDevice("manual");
  State().device = device;
  Context()->SetDevice(device);
  AudioNoise* voice = Audio_FindNoiseByInstance(Play(sound));
  // 10,000,000 ns is 10 ms, so the two sub-ticks see 20 ms pass in all.
  g_mixTestClockNs += 10000000;
  ZqrAL_SubTick();
  g_mixTestClockNs += 10000000;
  ZqrAL_SubTick();
  EXPECT_EQ(SourceOf(voice)->state, AL_PLAYING);
  EXPECT_GT(SourceOf(voice)->sampleOffset, 0u) << "rendered on the library's thread";
  // The context goes back to the fixture's own device before teardown.
  Context()->SetDevice(m_device);
}

TEST_F(StreamSyncTest, WrongStatesAndEmptyGroupsAreLogged) {
  const int32_t group = NewSyncGroup();
  // The four calls share one signature, so the same table runs first against an empty group and
  // then against an index with no group.
  struct Case {
    int32_t (*call)(int32_t);
    const char* text;
  };
  const Case cases[] = {
      {ZqrAL_SyncGroupPlay, "Error: Cannot play a sync group that contains no tracks\n"},
      {ZqrAL_SyncGroupPause, "Error: Cannot pause a sync group that isn't playing\n"},
      {ZqrAL_SyncGroupResume, "Error: Cannot resume a sync group that isn't paused\n"},
      {ZqrAL_SyncGroupStop, "Error: Cannot stop a sync group that isn't playing\n"},
  };
  for (const Case& c : cases) {
    g_audioLog.clear();
    // A wrong state is only logged and the call still returns kAudioOk; a missing group, in the
    // loop below, returns kAudioNotFound and sets the last error.
    EXPECT_EQ(c.call(group), kAudioOk);
    EXPECT_TRUE(Logged(c.text)) << c.text;
    EXPECT_EQ(Group(group)->state, kSyncGroupStopped);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(group + 1), kAudioNotFound);
    EXPECT_EQ(LastError(), "Index did not map to an existing audio sync group\n");
  }
  // Starts at -1 so that the 0 expected below must have been written by the call.
  float position = -1.0f;
  EXPECT_EQ(ZqrAL_SyncGroupGetPlaybackPosition(group, &position), kAudioOk);
  EXPECT_EQ(position, 0.0f);
  EXPECT_EQ(ZqrAL_SyncGroupFree(group), kAudioOk);
  EXPECT_EQ(ZqrAL_SyncGroupFree(group), kAudioNotFound);
  EXPECT_EQ(NewSyncGroup(), group) << "a freed index is reused";
}

TEST_F(StreamSyncTest, AStreamedAndAnInMemoryTrackStartInTheSameMix) {
  const int32_t memory = AddSound(48000);
  const int32_t ogg = AddOggInMemory("click_mono_48000.ogg");
  const int32_t group = NewSyncGroup();
  // The order of adding matters: the first track's source becomes the parent that the others
  // follow, and here that is the one that has to be decoded.
  EXPECT_EQ(AddTrack(group, ogg), 0);
  EXPECT_EQ(AddTrack(group, memory), 1);
  ASSERT_EQ(ZqrAL_SyncGroupPlay(group), kAudioOk);
  SyncGroup* g = Group(group);
  ASSERT_EQ(g->sources.size(), 2u);
  for (const SyncGroupTrack& track : g->tracks) {
    // FLT_MAX is the largest finite float, so no sound with a finite priority can outrank a
    // group's voice.
    EXPECT_EQ(track.voice->priority, FLT_MAX);
    EXPECT_EQ(track.voice->instanceId, uint32_t(track.instanceId));
  }
  EXPECT_EQ(Source(g->sources[1])->syncParent, Source(g->sources[0]));
  // The in-memory track has its data at once but waits for the stream.
  Render();
  EXPECT_EQ(Source(g->sources[1])->state, AL_WAITING);
  int32_t mixes = 0;
  // Each turn runs a decode pass and then one mix. The limit of 10 makes a stream that never gets
  // its data fail the checks below instead of hanging the test.
  while (Source(g->sources[0])->state == AL_WAITING && mixes < 10) {
    ZqrAL_SubTick();
    Render();
    ++mixes;
    EXPECT_EQ(Source(g->sources[0])->state, Source(g->sources[1])->state) << "both or neither";
  }
  EXPECT_GT(mixes, 0);
  EXPECT_EQ(Source(g->sources[0])->state, AL_PLAYING);
  bool playing = false;
  EXPECT_EQ(ZqrAL_SyncGroupIsPlaying(group, &playing), kAudioOk);
  EXPECT_TRUE(playing);
  float position = 0.0f;
  ZqrAL_SyncGroupGetPlaybackPosition(group, &position);
  EXPECT_GT(position, 0.0f);
  EXPECT_EQ(ZqrAL_SyncGroupPause(group), kAudioOk);
  bool paused = false;
  ZqrAL_SyncGroupIsPaused(group, &paused);
  ZqrAL_SyncGroupIsPlaying(group, &playing);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(playing) << "a paused group counts as playing";
}

TEST_F(StreamSyncTest, AFadingStopResetsTheGroupWhenEveryVoiceHasEnded) {
  const int32_t sound = AddSound(48000);
  // Looping voices never run out by themselves, so whatever ends them here comes from the stop.
  const int32_t group = NewSyncGroup(true);
  AddTrack(group, sound);
  AddTrack(group, sound);
  ZqrAL_SyncGroupPlay(group);
  Render();
  EXPECT_TRUE(Group(group)->tracks[0].voice->loop) << "the group's loop flag";
  ZqrAL_SyncGroupStop(group);
  EXPECT_EQ(Group(group)->state, kSyncGroupStopping);
  EXPECT_EQ(AddTrack(group, sound), 2) << "adding while stopping is accepted";
  // Called directly instead of through a whole tick, so that the group's state can be checked
  // between the single steps.
  AudioStreamSystem_UpdateSyncGroups();
  EXPECT_EQ(Group(group)->state, kSyncGroupStopping) << "the fades are still running";
  Render();
  // The order is mix, release, update: the mix finishes the fades, the release gives up the
  // stopped voices, and the update then finds the group ended and resets it.
  RetireStoppedVoices();
  AudioStreamSystem_UpdateSyncGroups();
  EXPECT_EQ(Group(group)->state, kSyncGroupStopped);
  EXPECT_TRUE(Group(group)->sources.empty());
  EXPECT_EQ(Group(group)->tracks.size(), 3u) << "the tracks stay";

  // Stopping a paused group stops it at once.
  ZqrAL_SyncGroupPlay(group);
  Render();
  ZqrAL_SyncGroupPause(group);
  ZqrAL_SyncGroupStop(group);
  // No mix or update lies between the stop and this check, unlike for the playing group above,
  // which had to pass through kSyncGroupStopping.
  EXPECT_EQ(Group(group)->state, kSyncGroupStopped);
}

TEST_F(StreamSyncTest, AddingChecksTheAssetAndItsGroupBeforeTheSyncGroup) {
  AudioGroup* far = new AudioGroup();
  far->id = 4;
  State().groups[4] = far;
  // Group 4 was never marked loaded, so this sound exists but cannot be used.
  const int32_t unloaded = AddSound(100, 4);
  const int32_t sound = AddSound(100);
  int32_t track = -99;
  // 77 names no sync group, yet the error is about the asset's group. Only the third call, with a
  // usable sound, gets as far as the sync group's own error.
  EXPECT_EQ(ZqrAL_SyncGroupAddSound(77, unloaded, &track), kAudioInvalidOperation);
  EXPECT_EQ(LastError(), "Audio group for asset has not been loaded\n");
  EXPECT_EQ(ZqrAL_SyncGroupAddSound(77, 555, &track), kAudioNotFound);
  EXPECT_EQ(LastError(), "Index did not map to an existing audio asset\n");
  EXPECT_EQ(ZqrAL_SyncGroupAddSound(77, sound, &track), kAudioNotFound);
  EXPECT_EQ(LastError(), "Index did not map to an existing audio sync group\n");
  EXPECT_EQ(track, -99);

  const int32_t group = NewSyncGroup();
  AddTrack(group, sound);
  AddTrack(group, sound);
  ZqrAL_SyncGroupPlay(group);
  g_audioLog.clear();
  EXPECT_EQ(ZqrAL_SyncGroupAddSound(group, sound, &track), kAudioOk);
  // The refusal still returns kAudioOk. With tracks 0 and 1 present the index given back is 1, so
  // a caller can tell it from a successful add only by the log or by knowing the track count.
  EXPECT_EQ(track, 1) << "refused: the last existing track";
  EXPECT_TRUE(Logged("Error: Cannot add assets to a sync group that isn't stopped\n"));
}

TEST_F(StreamSyncTest, APlayFailingOnALaterTrackGivesBackTheVoicesItTook) {
  AudioGroup* later = new AudioGroup();
  later->id = 3;
  later->state = kAudioGroupLoaded;
  State().groups[3] = later;
  const int32_t sound = AddSound(100);
  const int32_t leaving = AddSound(100, 3);
  const int32_t group = NewSyncGroup();
  AddTrack(group, sound);
  AddTrack(group, leaving);
  // Has to come after the adds, which refuse a sound whose group is not loaded. The play then
  // takes a voice for track 0 before it fails on track 1.
  later->state = kAudioGroupUnloaded;  // its group goes before the play
  g_audioLog.clear();
  ZqrAL_SyncGroupPlay(group);
  EXPECT_TRUE(Logged("Error: Failed to play sync group - playback configuration was invalid\n"));
  EXPECT_EQ(Group(group)->state, kSyncGroupStopped);
  EXPECT_TRUE(Group(group)->sources.empty());
  ASSERT_EQ(State().voices.size(), 1u);
  EXPECT_FALSE(State().voices[0]->active) << "released at once, not at a tick";
  // The voice can be handed to another sound once released, so the track must not keep pointing at
  // it.
  EXPECT_EQ(Group(group)->tracks[0].voice, nullptr);
  EXPECT_EQ(SourceOf(State().voices[0])->syncParent, nullptr);
  // The group plays once the group of its second sound is back.
  later->state = kAudioGroupLoaded;
  ZqrAL_SyncGroupPlay(group);
  EXPECT_EQ(Group(group)->state, kSyncGroupPlaying);
}

}  // namespace

}  // namespace stream_sync_test
