// Sound operations: one table per entry point over the kinds of id that the
// library tells apart (an asset, an instance, a missing asset, a missing
// instance, an instance whose asset is gone, a play queue), each row with
// its result, last-error text and whether the out-value was written; then
// registration, lookup by name, listing and the value rules.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "engine/audio/AudioGroup.h"
#include "engine/audio/AudioSound.h"
#include "engine/audio/SyncGroup.h"
#include "voice_fixture.h"

namespace sound_api_test {

namespace {

// The order is the row order of every table below, and kKinds gives the number of rows, so a new
// kind needs a name, an id and a row in each table.
enum IdKind { kAsset, kInstance, kMissingAsset, kMissingInstance, kOrphan, kQueue, kKinds };
const char* const kKindNames[kKinds] = {"asset", "instance", "missing asset", "missing instance", "orphan", "queue"};

// The stored texts end in a newline, which is part of the comparison.
const char kAssetText[] = "Index did not map to an existing audio asset\n";
const char kInstanceText[] = "Index did not map to an existing sound instance\n";
const char kOrphanText[] = "Sound instance did not map to a valid audio asset\n";

// The constructor prepares one id of each kind, and CheckTable runs an entry point over all of
// them in enum order. Getter and Setter wrap the library's calls into one shape that reports both
// the result and whether something was written. The ids are shared by all tables of a test, so a
// call that changes a sound affects the tables after it.
class SoundApiTest : public VoiceTest {
 protected:
  SoundApiTest() {
    // Three seconds is the limit the other values rely on: positions and loop points of 1.0 and
    // 2.0 lie inside it, and 3.0 is just refused.
    m_asset = AddSound(48000 * 3);  // three seconds
    m_instance = Play(m_asset);
    // An instance whose asset left its table under it.
    int32_t buffer = -1;
    m_pcm.assign(400, 0);
    ZqrAL_BufferSoundCreate(m_pcm.data(), 9, 0, 48000, 0, m_pcm.size(), 0, &buffer);
    // Played while the asset is still in its slot, because a sound that cannot be found gets no
    // instance.
    m_orphan = Play(buffer);
    // The pointer must be kept before the slot is cleared. The voice lives on, but a lookup of its
    // asset by id now finds nothing.
    m_detached = State().bufferSounds[0];
    State().bufferSounds[0] = nullptr;
    ZqrAL_QueueCreate(0, 48000, 0, true, &m_queue);
    m_ids[kAsset] = m_asset;
    m_ids[kInstance] = m_instance;
    // 77 lies in the asset range and 499999 in the instance range, so each takes its own branch of
    // the lookup and fails there.
    m_ids[kMissingAsset] = 77;
    m_ids[kMissingInstance] = 499999;
    m_ids[kOrphan] = m_orphan;
    m_ids[kQueue] = m_queue;
  }
  // Back into a table, so the library frees it.
  ~SoundApiTest() override { State().bufferSounds.push_back(m_detached); }

  static std::string LastError() { return ZqrAL_GetLastErrorText(); }

  // A call writes `wrote` when its out-value changed (setters: when it
  // succeeded).
  using Call = std::function<int32_t(int32_t id, bool* wrote)>;
  // One row: the expected code, whether the out-value changes, and a text where the code alone
  // does not decide it, such as the refusals of a play queue.
  struct Expect {
    int32_t code;
    bool written;
    const char* text = nullptr;  // the default text of the code when null
  };
  // The array reference rejects a table with too many rows. One with too few still compiles, its
  // missing rows filled with zero and false, so count the rows when editing.
  void CheckTable(const char* entry, const Call& call, const Expect (&rows)[kKinds]) {
    for (int32_t kind = 0; kind < kKinds; ++kind) {
      SCOPED_TRACE(std::string(entry) + " on " + kKindNames[kind]);
      // Called for its failure: it leaves the null-parameter text behind. A successful call must
      // not touch the last error, so that text is what a successful row expects.
      ZqrAL_QueueGetNumEvents(nullptr);  // a known text before the call
      bool wrote = false;
      const int32_t result = call(m_ids[kind], &wrote);
      const Expect& e = rows[kind];
      EXPECT_EQ(result, e.code);
      EXPECT_EQ(wrote, e.written);
      const char* text = e.text;
      if (!text) {
        // Success falls through to the last branch and so expects the text planted before the
        // call.
        text = e.code == kAudioNotFound         ? kAssetText
               : e.code == kAudioNoSuchInstance ? kInstanceText
               : e.code == kAudioFailed         ? kOrphanText
                                                : "A given parameter was nullptr\n";
      }
      EXPECT_EQ(LastError(), text);
    }
  }
  template <typename T>
  static Call Getter(int32_t (*get)(int32_t, T*), T sentinel) {
    // A write is seen only as a change from the sentinel, so the sentinel must be a value the
    // entry point would not give for a valid id. With -7.0 a returned gain of 1.0 counts as
    // written.
    return [get, sentinel](int32_t id, bool* wrote) {
      T out = sentinel;
      const int32_t r = get(id, &out);
      *wrote = !(out == sentinel);
      return r;
    };
  }
  // Setters have no out-value, so the written column just repeats whether the code was kAudioOk.
  static Call Setter(const std::function<int32_t(int32_t)>& set) {
    return [set](int32_t id, bool* wrote) {
      const int32_t r = set(id);
      *wrote = r == kAudioOk;
      return r;
    };
  }

  int32_t m_asset = -1, m_instance = -1, m_orphan = -1, m_queue = -1;
  int32_t m_ids[kKinds] = {};
  // Owned by the fixture between the constructor and the destructor, since no library table refers
  // to it then.
  AudioAsset* m_detached = nullptr;
  std::vector<uint8_t> m_pcm;
};

// Short names keep each table readable as one row of six.
constexpr int32_t kOk = kAudioOk, k1 = kAudioFailed, k5 = kAudioNotFound, k6 = kAudioNoSuchInstance;

TEST_F(SoundApiTest, Getters) {
  // rows: asset, instance, missing asset, missing instance, orphan, queue
  CheckTable("GetDuration", Getter<float>(ZqrAL_AudioGetDuration, -7.0f),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {k1, false}, {kOk, true}});
  // The orphan succeeds here but not for the duration above: the voice holds its own gain, while
  // the duration is known only to the asset.
  CheckTable("GetGain", Getter<float>(ZqrAL_AudioGetGain, -7.0f),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {kOk, true}, {kOk, true}});
  CheckTable("GetPitch", Getter<float>(ZqrAL_AudioGetPitch, -7.0f),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {kOk, true}, {kOk, true}});
  // The group is looked up through the asset, so the orphan fails although its voice lives.
  CheckTable("GetGroupId", Getter<int32_t>(ZqrAL_AudioGetGroupId, -7),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {k1, false}, {kOk, true}});
  // Works for instances only; an asset or queue id gets the missing-instance code even when it
  // exists.
  CheckTable("GetIdFromVoice", Getter<int32_t>(ZqrAL_AudioGetIdFromVoice, -7),
             {{k6, false}, {kOk, true}, {k6, false}, {k6, false}, {kOk, true}, {k6, false}});
  // Success does not mean an answer here: asset and queue ids, even a missing asset, return
  // kAudioOk and leave the caller's value as it was.
  CheckTable("GetListenerMask", Getter<uint32_t>(ZqrAL_AudioGetListenerMask, 77u),
             {{kOk, false}, {kOk, true}, {kOk, false}, {k6, false}, {kOk, true}, {kOk, false}});
  // A queue is refused as if it were a missing instance, unlike in the seek setter, which has its
  // own text for queues.
  CheckTable("GetPlaybackPosition", Getter<float>(ZqrAL_AudioGetPlaybackPosition, -7.0f),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {k1, false}, {k6, false}});
  // Loop points are read from the voice for an instance, so the orphan still answers.
  CheckTable("GetLoopStart", Getter<double>(ZqrAL_AudioGetLoopStart, -7.0),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {kOk, true}, {kOk, true}});
  CheckTable("GetLoopEnd", Getter<double>(ZqrAL_AudioGetLoopEnd, -7.0),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {kOk, true}, {kOk, true}});
  // Flags: written means true here (false is the answer for nothing).
  CheckTable("IsPlaying", Getter<bool>(ZqrAL_AudioIsPlaying, false),
             {{kOk, true}, {kOk, true}, {kOk, false}, {kOk, false}, {kOk, true}, {kOk, false}});
  // The sentinel is true, so a written row means the answer was false. A missing asset is answered
  // as not paused, a missing instance is an error.
  CheckTable("IsPaused", Getter<bool>(ZqrAL_AudioIsPaused, true),
             {{kOk, true}, {kOk, true}, {kOk, true}, {k6, false}, {kOk, true}, {kOk, true}});
  CheckTable("GetLoopState", Getter<bool>(ZqrAL_AudioGetLoopState, true),
             {{k6, false}, {kOk, true}, {k6, false}, {k6, false}, {kOk, true}, {k6, false}});
}

TEST_F(SoundApiTest, Setters) {
  // Queues share the code of a missing asset for these calls; only the text tells the two apart.
  const char* seek = "Audio queues do not support seek operations\n";
  const char* loop = "Audio queues do not support looping operations\n";
  CheckTable("SetGain", Setter([](int32_t id) { return ZqrAL_AudioSetGain(id, 0.5, 0.0); }),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {kOk, true}, {kOk, true}});
  CheckTable("SetPitch", Setter([](int32_t id) { return ZqrAL_AudioSetPitch(id, 1.5); }),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {kOk, true}, {kOk, true}});
  CheckTable("SetPlaybackPosition", Setter([](int32_t id) { return ZqrAL_AudioSetPlaybackPosition(id, 1.0); }),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {k1, false}, {k5, false, seek}});
  // An asset id is refused here, while the getter accepts it without writing.
  CheckTable("SetListenerMask", Setter([](int32_t id) { return ZqrAL_AudioSetListenerMask(id, 3); }),
             {{k6, false}, {kOk, true}, {k6, false}, {k6, false}, {kOk, true}, {k6, false}});
  CheckTable("SetLoopStart", Setter([](int32_t id) { return ZqrAL_AudioSetLoopStart(id, 1.0); }),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {k1, false}, {k5, false, loop}});
  // Follows the start of 1.0 set by the table above, so the end of 2.0 leaves a proper range.
  CheckTable("SetLoopEnd", Setter([](int32_t id) { return ZqrAL_AudioSetLoopEnd(id, 2.0); }),
             {{kOk, true}, {kOk, true}, {k5, false}, {k6, false}, {k1, false}, {k5, false, loop}});
  // Needs both a live voice and its asset, which leaves the plain instance as the one success.
  CheckTable("SetLoopState", Setter([](int32_t id) { return ZqrAL_AudioSetLoopState(id, true); }),
             {{k6, false}, {kOk, true}, {k6, false}, {k6, false}, {k1, false}, {k6, false}});
  CheckTable("Pause", Setter(ZqrAL_AudioPause),
             {{kOk, true}, {kOk, true}, {kOk, true}, {k6, false}, {kOk, true}, {kOk, true}});
  CheckTable("Resume", Setter(ZqrAL_AudioResume),
             {{kOk, true}, {kOk, true}, {kOk, true}, {k6, false}, {kOk, true}, {kOk, true}});
  // Comes last because it stops the sounds the tables above work on. Every kind succeeds, so
  // callers may stop an id without first asking whether it still exists.
  CheckTable("Stop", Setter(ZqrAL_AudioStop),
             {{kOk, true}, {kOk, true}, {kOk, true}, {kOk, true}, {kOk, true}, {kOk, true}});
}

TEST_F(SoundApiTest, AnEndedInstanceIsNotPlayingButHasNoPauseState) {
  AudioNoise* voice = Audio_FindNoiseByInstance(m_instance);
  // Released directly, so the test needs no rendering to the end of the sound.
  Audio_ReleaseNoise(voice);  // what the tick does once the source stopped
  bool flag = true;
  EXPECT_EQ(ZqrAL_AudioIsPlaying(m_instance, &flag), kAudioOk);
  EXPECT_FALSE(flag);
  // The two questions differ on purpose for an ended instance: not playing is a valid answer, but
  // there is no voice left whose pause state could be given.
  EXPECT_EQ(ZqrAL_AudioIsPaused(m_instance, &flag), kAudioNoSuchInstance);
  EXPECT_EQ(ZqrAL_AudioStop(m_instance), kAudioOk) << "stopping an unknown instance does nothing";
}

TEST_F(SoundApiTest, ValuesFromScriptsAreKeptInRange) {
  // The call and the check are separate so that the check reads the state after the call has run.
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t code;
    std::function<bool()> check;
  };
  // The fixture's sound is the first one added, so m_asset and this pointer are the same sound.
  AudioAsset* asset = State().sounds[0];
  const double nan = std::nan("");
  const Case cases[] = {
      {"start at the duration", [&] { return ZqrAL_AudioSetPlaybackPosition(m_asset, 3.0); }, kAudioInvalidValue,
       [&] { return LastError() == "Audio playback position cannot be greater than its duration\n"; }},
      {"negative start", [&] { return ZqrAL_AudioSetPlaybackPosition(m_asset, -2.0); }, kAudioOk,
       [&] { return asset->defaultStartPosition == 0.0f; }},
      {"NaN start", [&] { return ZqrAL_AudioSetPlaybackPosition(m_asset, nan); }, kAudioOk,
       [&] { return asset->defaultStartPosition == 0.0f; }},
      {"gain -1", [&] { return ZqrAL_AudioSetGain(m_asset, -1.0, 0.0); }, kAudioOk,
       [&] { return asset->gain.current == 0.0f; }},
      {"NaN gain", [&] { return ZqrAL_AudioSetGain(m_instance, nan, 0.0); }, kAudioOk,
       [&] { return Audio_FindNoiseByInstance(m_instance)->gain.current == 0.0f; }},
      {"pitch 0", [&] { return ZqrAL_AudioSetPitch(m_asset, 0.0); }, kAudioOk,
       [&] { return asset->pitch == 1.1754944e-38f; }},
      {"NaN pitch", [&] { return ZqrAL_AudioSetPitch(m_instance, nan); }, kAudioOk,
       [&] { return Audio_FindNoiseByInstance(m_instance)->pitch == FLT_MIN; }},
      {"negative loop start", [&] { return ZqrAL_AudioSetLoopStart(m_asset, -1.0); }, kAudioOk,
       [&] { return asset->loopStart == 0.0; }},
  };
  // Rows run in order on the same asset and voice, so what a row sets stays in place for the
  // checks after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.code);
    EXPECT_TRUE(c.check());
  }
  // The voice keeps the tiny FLT_MIN from the NaN row, while the pitch that reaches the source is
  // held at 1/256, or 0.00390625.
  EXPECT_EQ(SourceOf(Audio_FindNoiseByInstance(m_instance))->pitch, 1.0f / 256.0f) << "the voice clamps";
  // A start position on an asset of no duration fails for every position.
  asset->format.duration = 0.0;
  // A position must lie below the duration, and 0.0 is not below 0.0.
  EXPECT_EQ(ZqrAL_AudioSetPlaybackPosition(m_asset, 0.0), kAudioInvalidValue);
}

TEST_F(SoundApiTest, IdsOutsideEveryRangeFail) {
  float f = 0.0f;
  int32_t out = 0;
  struct Case {
    const char* what;
    int32_t result, code;
  };
  // The calls run while the table is built, in row order, and only their codes are kept for the
  // loop. Negative ids count as assets for the gain but as instances for the playback position;
  // ids far above the instance base count as instances.
  const Case cases[] = {
      {"gain of -5", ZqrAL_AudioGetGain(-5, &f), kAudioNotFound},
      {"gain of INT32_MAX", ZqrAL_AudioGetGain(INT32_MAX, &f), kAudioNoSuchInstance},
      {"gain of INT32_MIN", ZqrAL_AudioGetGain(INT32_MIN, &f), kAudioNotFound},
      {"position of -5", ZqrAL_AudioGetPlaybackPosition(-5, &f), kAudioNoSuchInstance},
      {"seek -1", ZqrAL_AudioSetPlaybackPosition(-1, 1.0), kAudioNotFound},
      {"group -1", ZqrAL_GroupGetState(-1, &out), kAudioNotFound},
      {"sync group -1", ZqrAL_SyncGroupPlay(-1), kAudioNotFound},
      {"queue -1", ZqrAL_QueueFree(-1), kAudioNotFound},
      {"queue 299999", ZqrAL_QueueFree(299999), kAudioNotFound},
      {"buffer sound INT32_MIN", ZqrAL_BufferSoundFree(INT32_MIN, &out), kAudioNotFound},
      {"stream INT32_MAX", ZqrAL_StreamFree(INT32_MAX), kAudioNotFound},
      {"emitter INT32_MIN", ZqrAL_EmitterFree(INT32_MIN), kAudioNotFound},
      {"bus -3", ZqrAL_BusSetParameter(-3, 1, 1.0), kAudioNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.code) << c.what;
}

TEST_F(SoundApiTest, RegistrationFindAndList) {
  SoundDescription d;
  // The fixture's sound is known as \"snd\" as well, which gives the lookup two candidates.
  d.name = "snd";  // the fixture's sound has this name too
  d.kind = 0;
  d.duration = 1.0f;
  int32_t index = -1;
  EXPECT_EQ(ZqrAL_AudioCreate(&d, &index), kAudioOk);
  // Index 0 belongs to the fixture's sound.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ZqrAL_AudioFind("snd", &index), kAudioOk);
  EXPECT_EQ(index, 0) << "the first of two sounds with one name";
  EXPECT_EQ(ZqrAL_AudioFind("none", &index), kAudioInvalidValue);
  EXPECT_EQ(LastError(), "Name did not map to an existing audio asset\n");
  EXPECT_EQ(ZqrAL_AudioCreate(nullptr, &index), kAudioMissingArgument);

  int32_t stream = -1;
  // The file does not exist, yet the stream is registered and keeps its path, as the checks below
  // show.
  ZqrAL_StreamCreate("no-such.ogg", &stream);
  int32_t buffer = -1;
  const std::vector<uint8_t> pcm(8, 0);
  ZqrAL_BufferSoundCreate(pcm.data(), 1, 0, 8000, 0, pcm.size(), 0, &buffer);
  std::vector<int32_t> ids;
  EXPECT_EQ(ZqrAL_AudioList(&ids), kAudioOk);
  // The list runs through sounds, buffer sounds, queues and streams. The new buffer sound takes id
  // 100000, the slot the orphan's asset was removed from.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 100000, 200000, 300000})) << "the detached slot is reused";
  int32_t count = 0;
  ZqrAL_AudioGetCount(&count);
  EXPECT_EQ(count, 5);
  // Starts non-empty so that the empty result shows the name was really overwritten.
  std::string name = "x";
  EXPECT_EQ(ZqrAL_AudioGetName(buffer, &name), kAudioOk);
  EXPECT_EQ(name, "") << "buffer sounds have no name-list entry";
  EXPECT_EQ(ZqrAL_AudioGetName(m_instance, &name), kAudioOk);
  // An instance answers with the name of the asset it plays.
  EXPECT_EQ(name, "snd");
  std::string path;
  int32_t type = -1;
  EXPECT_EQ(ZqrAL_AudioGetStreamPath(stream, &path), kAudioOk);
  EXPECT_EQ(path, "no-such.ogg");
  EXPECT_EQ(ZqrAL_AudioGetType(stream, &type), kAudioOk);
  EXPECT_EQ(type, 1);
}

TEST_F(SoundApiTest, PlayTakesTheEnginesOptions) {
  SoundPlayParams params;
  params.sound = m_asset;
  params.gain = 0.25;
  params.pitch = 2.0;
  // Below the asset's three seconds, so the offset reaches the voice unchanged.
  params.offset = 1.5;
  params.listenerMask = 5;
  int32_t id = 0;
  EXPECT_EQ(ZqrAL_AudioPlay(&params, &id), kAudioOk);
  const AudioNoise* voice = Audio_FindNoiseByInstance(id);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->gain.current, 0.25f);
  EXPECT_EQ(voice->pitch, 2.0f);
  EXPECT_EQ(voice->startOffset, 1.5f);
  EXPECT_EQ(voice->listenerMask, 5u);
  params.sound = 12345;
  EXPECT_EQ(ZqrAL_AudioPlay(&params, &id), kAudioOk);
  // An unknown sound still returns kAudioOk; the id of -1 is the only sign that nothing plays, so
  // callers must look at the id.
  EXPECT_EQ(id, -1);
  EXPECT_EQ(ZqrAL_AudioPlay(nullptr, &id), kAudioMissingArgument);
}

TEST_F(SoundApiTest, PauseAllReachesSyncGroupsFirst) {
  int32_t group = -1, track = -1;
  ASSERT_EQ(ZqrAL_SyncGroupCreate(false, &group), kAudioOk);
  ZqrAL_SyncGroupAddSound(group, m_asset, &track);
  ZqrAL_SyncGroupPlay(group);
  // Lets the mixer take up the new sources, so that there is something running to pause.
  Render();
  EXPECT_EQ(ZqrAL_AudioPauseAll(), kAudioOk);
  bool paused = false;
  ZqrAL_SyncGroupIsPaused(group, &paused);
  EXPECT_TRUE(paused);
  // The ordinary voice must be paused as well as the sync group, though it is no member of it.
  EXPECT_EQ(SourceOf(Audio_FindNoiseByInstance(m_instance))->state, AL_PAUSED);
  EXPECT_EQ(ZqrAL_AudioResumeAll(), kAudioOk);
  ZqrAL_SyncGroupIsPaused(group, &paused);
  EXPECT_FALSE(paused);
  EXPECT_EQ(SourceOf(Audio_FindNoiseByInstance(m_instance))->state, AL_PLAYING);
}

}  // namespace

}  // namespace sound_api_test
