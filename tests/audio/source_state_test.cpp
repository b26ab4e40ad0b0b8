// The source state machine row by row: which requests move a source, what a
// start stamps on it, and that a source is mixed (in the active set) exactly
// in the states that sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio_fixture.h"

namespace source_state_test {

namespace {

// Drives sources through the library's requests and checks state, pending state, mixing and stop
// reporting after each one. SourceIn builds a source in a named starting state using ordinary
// requests plus a direct refill call, then the table test applies one event per row and compares
// the outcome. The other tests cover the fields that a start or stop rewrites, the vector
// requests, and the reuse of deleted sources. Sources within a test share one context, so its
// active set and stopped list carry over from one step to the next.
enum class From { Initial, Waiting, WaitingPaused, Playing, PlayingSilent, Paused, Stopping, Stopped };
enum class Event { Play, Pause, Stop, FadeStop, Data };

const char* Name(From f) {
  // Indexed by the enum's integer value, so the strings must stay in the order of From's
  // enumerators.
  static const char* names[] = {"initial", "waiting",  "waiting(paused)", "playing",
                                "playing at gain 0", "paused", "stopping", "stopped"};
  return names[int(f)];
}
const char* Name(Event e) {
  static const char* names[] = {"play", "pause", "stop", "fade stop", "data"};
  return names[int(e)];
}

// The table test and the single-case tests all get their starting states here, so a changed setup
// step shifts what each of them begins from.
class SourceStateTest : public RendererTest {
 protected:
  // A source with a static buffer brought into the given state.
  int32_t SourceIn(From from) {
    const int32_t id = NewSource();
    zqralSourcei(id, AL_BUFFER, m_buffer);
    // Play alone leaves the source waiting with a pending state of playing; the refill call then
    // finds the static buffer and completes the start.
    const auto start = [&] {
      zqralSourcePlay(id);
      BufferNewData(Source(id));
    };
    switch (from) {
      case From::Initial: break;
      case From::Waiting: zqralSourcePlay(id); break;
      case From::WaitingPaused:
        zqralSourcePlay(id);
        zqralSourcePause(id);
        break;
      case From::Playing: start(); break;
      case From::PlayingSilent:
        start();
        // Written straight to the field so that the source still counts as playing. A fade stop
        // then has nothing to fade and ends at once with result 1, where an audible source gives
        // 0.
        Source(id)->gain = 0.0f;  // the previous block ended silent
        break;
      case From::Paused:
        start();
        zqralSourcePause(id);
        break;
      // The braces confine r to this case; without them the jump to the next label would cross its
      // initialization and not compile.
      case From::Stopping: {
        start();
        int32_t r = -1;
        zqralSourceFadeStop(id, &r);
        break;
      }
      case From::Stopped:
        start();
        zqralSourceStop(id);
        break;
    }
    // Setup for the stopped state lists the id itself. Clearing here means a listed id can only
    // come from the event under test, as the stopped + stop row needs.
    Context()->stoppedIds.clear();
    return id;
  }

  int32_t m_buffer = NewBuffer(100);
};

}  // namespace

TEST_F(SourceStateTest, TransitionsRowByRow) {
  // Differs from both results the table expects, 0 for a fade begun and 1 for an immediate stop,
  // so an untouched output shows up.
  const int32_t none = -2;  // fade stop wrote no result
  struct Row {
    From from;
    Event event;
    int32_t state;
    // 0 means no request is outstanding; only rows that end in waiting carry a state here, the one
    // the source enters once data arrives.
    int32_t pending;
    bool active;
    bool stoppedListed;
    int32_t fadeResult;
  };
  // Compare waiting + pause with playing + pause: the first stays waiting and only its pending
  // state becomes paused, the second is paused at once and leaves the active set.
  const Row rows[] = {
      {From::Initial, Event::Play, AL_WAITING, AL_PLAYING, false, false, none},
      {From::Stopped, Event::Play, AL_WAITING, AL_PLAYING, false, false, none},
      {From::Waiting, Event::Data, AL_PLAYING, 0, true, false, none},
      {From::WaitingPaused, Event::Data, AL_PAUSED, 0, false, false, none},
      {From::Waiting, Event::Play, AL_WAITING, AL_PLAYING, false, false, none},
      {From::WaitingPaused, Event::Play, AL_WAITING, AL_PLAYING, false, false, none},
      {From::Waiting, Event::Pause, AL_WAITING, AL_PAUSED, false, false, none},
      {From::Paused, Event::Play, AL_PLAYING, 0, true, false, none},
      {From::Playing, Event::Pause, AL_PAUSED, 0, false, false, none},
      {From::Playing, Event::Play, AL_PLAYING, 0, true, false, none},
      {From::Playing, Event::FadeStop, AL_STOPPING, 0, true, false, 0},
      {From::Stopping, Event::Play, AL_STOPPING, 0, true, false, none},
      // A fading source keeps fading through a pause, or it would never end.
      {From::Stopping, Event::Pause, AL_STOPPING, 0, true, false, none},
      {From::Stopping, Event::FadeStop, AL_STOPPING, 0, true, false, none},
      {From::Playing, Event::Stop, AL_STOPPED, 0, false, true, none},
      {From::Paused, Event::Stop, AL_STOPPED, 0, false, true, none},
      {From::Waiting, Event::Stop, AL_STOPPED, 0, false, true, none},
      {From::Stopping, Event::Stop, AL_STOPPED, 0, false, true, none},
      {From::Initial, Event::Stop, AL_INITIAL, 0, false, false, none},
      {From::Stopped, Event::Stop, AL_STOPPED, 0, false, false, none},
      {From::PlayingSilent, Event::FadeStop, AL_STOPPED, 0, false, true, 1},
      {From::Paused, Event::FadeStop, AL_STOPPED, 0, false, true, 1},
      {From::Waiting, Event::FadeStop, AL_STOPPED, 0, false, true, 1},
      {From::Initial, Event::FadeStop, AL_INITIAL, 0, false, false, none},
      {From::Stopped, Event::FadeStop, AL_STOPPED, 0, false, false, none},
      {From::Initial, Event::Data, AL_INITIAL, 0, false, false, none},
  };
  for (const Row& r : rows) {
    const std::string what = std::string(Name(r.from)) + " + " + Name(r.event);
    const int32_t id = SourceIn(r.from);
    int32_t fade = none;
    switch (r.event) {
      case Event::Play: zqralSourcePlay(id); break;
      case Event::Pause: zqralSourcePause(id); break;
      case Event::Stop: zqralSourceStop(id); break;
      case Event::FadeStop: zqralSourceFadeStop(id, &fade); break;
      case Event::Data: BufferNewData(Source(id)); break;
    }
    EXPECT_EQ(Geti(id, AL_SOURCE_STATE), r.state) << what;
    EXPECT_EQ(Geti(id, AL_PENDING_STATE), r.pending) << what;
    EXPECT_EQ(Source(id)->active, r.active) << what;
    const auto& active = Context()->activeSources;
    // Counting also catches duplicates: playing + play must leave one entry, not two.
    EXPECT_EQ(std::count(active.begin(), active.end(), Source(id)), r.active ? 1 : 0) << what;
    EXPECT_EQ(Context()->stoppedIds == std::vector<int32_t>{id}, r.stoppedListed) << what;
    EXPECT_EQ(fade, r.fadeResult) << what;
    if (r.state == AL_STOPPING) {
      EXPECT_EQ(Source(id)->targetGain, 0.0f) << what;
    }
    EXPECT_EQ(zqralGetError(), 0u) << what;
    // Rows share the context, so a source left playing or fading would stay in the active set
    // during later rows.
    zqralSourceStop(id);
  }
}

TEST_F(SourceStateTest, StartStampsTheSourceAndStopResetsIt) {
  m_scope.State().tickTime = 123456789;
  ZqrOpenAL_SetPlayListenerMask(4);
  const int32_t id = SourceIn(From::Initial);
  ALsource* s = Source(id);
  // Leftover values that a reset must visibly clear: the start zeroes framesThisBlock, while the
  // offset and fraction are checked after the stop.
  s->framesThisBlock = 17;
  s->sampleOffset = 9;
  s->positionFraction = 300;
  zqralSourcei(id, AL_SOURCE_TYPE, AL_STATIC);
  // No bus exists at this address. It only has to be non-null so that the reset to nullptr can be
  // seen, and must not be dereferenced.
  zqralSourcePointer(id, AL_BUS, reinterpret_cast<AudioMixerBus*>(0x40));
  zqralSourcePlay(id);
  EXPECT_EQ(s->listenerMask, 4u);
  EXPECT_EQ(s->playTimeStamp, 123456789u);
  EXPECT_TRUE(s->resetFlag);
  EXPECT_EQ(s->framesThisBlock, 0);
  EXPECT_FALSE(s->active) << "a waiting source was mixed";

  // Moves the source on from waiting, so the stop below acts on one that is playing.
  BufferNewData(s);
  s->resetFlag = false;
  zqralSourceStop(id);
  EXPECT_EQ(s->state, AL_STOPPED);
  EXPECT_EQ(s->sampleOffset, 0u);
  EXPECT_EQ(s->positionFraction, 0u);
  EXPECT_EQ(s->sourceType, AL_UNDETERMINED);
  EXPECT_EQ(s->bus, nullptr);
  EXPECT_EQ(s->currentBuffer, nullptr) << "a static source kept its buffer";
  EXPECT_EQ(Context()->stoppedIds, std::vector<int32_t>{id});
}

TEST_F(SourceStateTest, VectorFormsActOnEachKnownId) {
  const int32_t a = SourceIn(From::Playing);
  const int32_t b = SourceIn(From::PlayingSilent);
  const int32_t c = SourceIn(From::Initial);
  const int32_t ids[] = {a, 999, b, c};
  // Prefilled so that skipped entries show: the unknown id 999 and the initial source c must both
  // leave their slot at -2.
  int32_t results[4] = {-2, -2, -2, -2};
  zqralSourceFadeStopv(4, ids, results);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], -2);
  EXPECT_EQ(results[2], 1);
  EXPECT_EQ(results[3], -2);
  // The three sources now differ: a is still fading and ignores the play, b has stopped and waits
  // again, and c waits for the first time.
  zqralSourcePlayv(4, ids);
  EXPECT_EQ(Geti(c, AL_SOURCE_STATE), AL_WAITING);
  EXPECT_EQ(Geti(b, AL_SOURCE_STATE), AL_WAITING);
  zqralSourcePausev(4, ids);
  EXPECT_EQ(Geti(c, AL_PENDING_STATE), AL_PAUSED);
  zqralSourceStopv(4, ids);
  // Source c ends stopped rather than initial because the play above had already made it wait.
  for (int32_t id : {a, b, c}) EXPECT_EQ(Geti(id, AL_SOURCE_STATE), AL_STOPPED);
  // An unknown id inside a vector request is passed over without raising an error.
  EXPECT_EQ(zqralGetError(), 0u);
}

TEST_F(SourceStateTest, DeletedSourcesComeBackWithTheirIdsAndFields) {
  int32_t ids[3] = {};
  zqralGenSources(3, ids);
  zqralSourcef(ids[1], AL_PITCH, 1.5f);
  zqralSourcei(ids[1], AL_LOOPING, 1);
  zqralSourcef(ids[2], AL_PITCH, 0.5f);
  // Listed in reverse of generation order, to show that the order of the request does not decide
  // the order of reuse.
  const int32_t doomed[] = {ids[2], ids[1]};
  zqralDeleteSources(2, doomed);
  EXPECT_EQ(Context()->sourceCount, 1);
  EXPECT_EQ(Geti(ids[1], AL_SOURCE_STATE), -12345) << "a deleted source still answers";
  EXPECT_EQ(zqralGetError(), AL_INVALID_NAME);

  // The list walk parked ids[1] first, so ids[2] comes back first.
  int32_t again[3] = {};
  // Two parked sources are reused before a new one is made. With ids 1, 2, 3 this yields 3, 2, 4,
  // and the list of all sources then reads 1, 3, 2, 4.
  zqralGenSources(3, again);
  EXPECT_EQ(again[0], ids[2]);
  EXPECT_EQ(again[1], ids[1]);
  EXPECT_EQ(again[2], ids[2] + 1);
  // Reuse does not restore defaults, so pitch and looping still hold what was set before the
  // deletion.
  EXPECT_EQ(Getf(ids[1], AL_PITCH), 1.5f);
  EXPECT_EQ(Geti(ids[1], AL_LOOPING), 1);
  EXPECT_EQ(Getf(ids[2], AL_PITCH), 0.5f);
  // The list of all sources keeps generation order.
  std::vector<int32_t> order;
  for (const ALsource* s = Context()->sourceHead; s; s = s->listNext) order.push_back(s->id);
  EXPECT_EQ(order, (std::vector<int32_t>{ids[0], ids[2], ids[1], ids[2] + 1}));

  // A playing source deleted is parked as it is but no longer mixed.
  const int32_t playing = SourceIn(From::Playing);
  zqralDeleteSources(1, &playing);
  EXPECT_TRUE(Context()->activeSources.empty());
  int32_t back = 0;
  // The request for three used up the earlier parked sources, so the one just deleted is the only
  // candidate.
  zqralGenSources(1, &back);
  EXPECT_EQ(back, playing);
  EXPECT_EQ(Geti(back, AL_SOURCE_STATE), AL_PLAYING);
}

}  // namespace source_state_test
