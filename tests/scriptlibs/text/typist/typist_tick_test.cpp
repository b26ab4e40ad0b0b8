// The typist at work over frames: the reveal once a frame at its speed,
// the positions it handles with their events, holds and skips, the event
// stack and the binding to an element, sound synchronisation, the typing
// sounds, the game's functions and the nine shader uniforms.
#include <cmath>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/typist/typist_fixture.h"

namespace typist_tick_test {
namespace {

using namespace typist_fixture;
using Doubles = std::vector<double>;

// The helpers work through the fixture's shared globals: g_draw holds what a frame draws, and the
// recorders fill g_calls, g_played and g_uniforms, which the tests then inspect.
class TypistTickTest : public TypistTest {
 protected:
  // A typist typing in at the speed, drawn with the element every frame.
  CValue Typing(const CValue& element, double speed, double smoothness = 0) {
    const CValue typist = Keep(Typist());
    Call(typist, "in", {CValue(speed), CValue(smoothness)});
    // The lambda copies both handles because it runs after this function has returned. Each call
    // replaces g_draw, so in tests that make a second typist this way the first one is no longer
    // drawn.
    g_draw = [element, typist] { Call(element, "draw", {CValue(0), CValue(0), typist}); };
    return typist;
  }
  // A user event that records its calls.
  static void AddEvent(const char* name) { Run(qxl_Script_quill_typists_add_event, {CValue(name), Recorder()}); }
  // This is the next position to handle, not the last one handled: after position 0 it reads 1.
  static double Last(const CValue& typist) { return Num(typist, "__last_character"); }
  static int32_t Stack(const CValue& typist) { return Length(Get(typist, "__event_stack")); }
  // Shader 5 is the standard one and 4 the MSDF one. The comparison is added as 0 or 1, so the
  // result counts the writes of one uniform to one shader.
  static int32_t Writes(const char* name, int32_t shader = 5) {
    int32_t n = 0;
    for (const Uniform& u : g_uniforms) n += u.shader == shader && u.name == name;
    return n;
  }
};

TEST_F(TypistTickTest, TheRevealAdvancesOnceAFrameHoweverOftenItIsTicked) {
  // Standard and MSDF text: each draw ticks the typist twice.
  const CValue element = Element("abcdef");
  Set(Call(element, "__get_model", {CValue(true)}), "__uses_msdf_font", true);
  const CValue typist = Typing(element, 1);
  // The copy is needed because g_draw is replaced next. A lambda that called g_draw itself would
  // call itself without end.
  const auto draw = g_draw;
  g_draw = [&, draw] {
    draw();
    Update(element, typist);
    Call(typist, "__tick", {element, CValue()});
  };
  {
    CConsoleCapture quiet(PlatformConsole::Debug);  // the MSDF setter asks for a window there is none of
    Frames(3);
  }
  // Three frames at speed 1 give 3, although each frame ticks the typist through the draw, through
  // Update and through a direct call. Without the once-a-frame guard the head would have run on
  // towards the end.
  EXPECT_EQ(Head(typist), 3);
  EXPECT_EQ(Last(typist), 3);
  EXPECT_EQ(Writes("u_iTypewriterMethod"), 3) << "each draw sends the uniforms";
  EXPECT_EQ(Writes("u_iTypewriterMethod", 4), 3) << "and through the MSDF shader's handles";
}

TEST_F(TypistTickTest, HalfSpeedHandlesAPositionEveryOtherTickAndThirtyFramesGoTwiceAsFar) {
  const CValue element = Element("abcdefgh");
  const CValue typist = Typing(element, 0.5);
  Call(typist, "function_per_char", {Recorder()});
  Call(typist, "sound", {CValue(3), CValue(0), CValue(1), CValue(1)});
  struct Row {
    double last;
    size_t sounds;
    size_t calls;
  };
  // Positions 0, 1, 2, 3 at ticks 1, 2, 4, 6, each with a sound; position 0 has no function.
  const Row rows[] = {{1, 1, 0}, {2, 2, 1}, {2, 2, 1}, {3, 3, 2}, {3, 3, 2}, {4, 4, 3}};
  // The head gains 0.5 a tick, and a position is handled on the tick whose head reaches it: 0 at
  // once, 1 at head 1.0 on tick 2, 2 at head 2.0 on tick 4. The ticks between, at 1.5 and 2.5,
  // handle nothing.
  for (size_t tick = 0; tick < std::size(rows); ++tick) {
    SCOPED_TRACE(tick + 1);
    Frame();
    EXPECT_EQ(Head(typist), 0.5 * double(tick + 1));
    EXPECT_EQ(Last(typist), rows[tick].last);
    EXPECT_EQ(g_played.size(), rows[tick].sounds);
    ASSERT_EQ(g_calls.size(), rows[tick].calls);
  }
  // A recorded call starts with self and other, followed by the arguments, so index 2 is the
  // element, 3 the position and 4 the typist. Position 0 made no call, hence call i carries
  // position i + 1.
  for (size_t i = 0; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i][0].Obj(), typist.Obj()) << "an unbound method runs as the typist";
    EXPECT_EQ(g_calls[i][2].Obj(), element.Obj());
    EXPECT_EQ(g_calls[i][3].Real(), double(i + 1));
    EXPECT_EQ(g_calls[i][4].Obj(), typist.Obj());
  }

  const CValue slow = Keep(Typist());
  Call(slow, "in", {CValue(0.5), CValue(0)});
  Fps(30);
  g_draw = [&] { Update(element, slow); };
  Frames(2);
  // The step is scaled by the real frame time: two frames at 0.5 * 33333 / 16666 come to about
  // 2.00012, which is why the check needs a tolerance.
  EXPECT_NEAR(Head(slow), 2, 1e-3);
  // 33333 / 16666 is a hair above 2: the hair handles the next position too.
  EXPECT_EQ(Last(slow), 3);
}

TEST_F(TypistTickTest, APauseStopsOnItsPositionAndTheEventsBehindItRunFirstAfterUnpause) {
  AddEvent("evt");
  const CValue element = Element("abcd[pause][evt,x]efgh");
  const CValue typist = Typing(element, 3);
  const CValue scope = Keep(CValue::NewStruct());
  Call(typist, "execution_scope", {scope});
  // Speed 3 would take the head from 3 to 6 in the second frame, but the pause sits at position 4
  // and the rest of the step is dropped. Position 4 counts as handled, so the next one is 5.
  Frames(2);
  EXPECT_EQ(Head(typist), 4);
  EXPECT_TRUE(Call(typist, "get_paused").Bool());
  EXPECT_EQ(Last(typist), 5);
  EXPECT_EQ(Stack(typist), 1) << "the event behind the pause waits";
  EXPECT_TRUE(g_calls.empty());
  Frames(3);
  EXPECT_EQ(Head(typist), 4);
  Call(typist, "unpause");
  EXPECT_EQ(Num(typist, "__window_index"), 2);
  EXPECT_EQ(Head(typist), 4);
  // The waiting event runs before the head moves and so still reports position 4. The full step of
  // 3 then follows in the same frame, from 4 to 7.
  Frame();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0][0].Obj(), scope.Obj()) << "in the execution scope";
  EXPECT_EQ(g_calls[0][1].Obj(), typist.Obj()) << "the typist as other";
  EXPECT_EQ(g_calls[0][2].Obj(), element.Obj());
  EXPECT_EQ(Text(g_calls[0][3]), "[ \"x\" ]");
  EXPECT_EQ(g_calls[0][4].Real(), 4);
  EXPECT_EQ(Head(typist), 7);
  EXPECT_EQ(Stack(typist), 0);
}

TEST_F(TypistTickTest, ADelayHoldsUntilCurrentTimePassesItsEnd) {
  const CValue element = Element("ab[delay,100]cdef");
  const CValue typist = Typing(element, 1);
  // Whole steps handle one position a frame, so the delay at position 2 is met in the third frame.
  // That is why its end is exactly the current time plus 100.
  Frames(3);
  EXPECT_EQ(Head(typist), 2);
  ASSERT_TRUE(Get(typist, "__delay_paused").Bool());
  const double end = Num(typist, "__delay_end");
  EXPECT_EQ(end, Now() + 100);
  int held = 0;
  // The cap of 20 keeps a hold that does not end from looping forever. At about 16.7 ms a frame,
  // six frames come to about 100 ms, which is not yet past the end, and the seventh breaks out
  // with held at 6.
  for (; held < 20; ++held) {
    Frame();
    if (Now() > end) break;
    EXPECT_EQ(Head(typist), 2) << Now();
  }
  EXPECT_EQ(held, 6);
  EXPECT_EQ(Head(typist), 3) << "the frame after the end moves on";
  // The end of a delay opens the next window just as unpause does, so the index moves from 0 to 2.
  EXPECT_EQ(Num(typist, "__window_index"), 2);

  // With no duration 450 ms; ignoring delays ends the hold at the next tick.
  const CValue other = Element("ab[delay]cd");
  const CValue second = Typing(other, 1);
  Frames(3);
  EXPECT_EQ(Num(second, "__delay_end"), Now() + 450);
  // One more frame shows that the default delay really holds, so the step after ignore_delay is
  // due to that call and not to elapsed time.
  Frame();
  EXPECT_EQ(Head(second), 2);
  Call(second, "ignore_delay");
  Frame();
  EXPECT_EQ(Head(second), 3);
}

TEST_F(TypistTickTest, ASkipHandlesTheRestAndTypingOutSkipsStraightToTheEnd) {
  AddEvent("end");
  const CValue element = Element("abcde[end]");
  const double size = Size(element);
  const CValue typist = Typing(element, 0.4, 3);
  Call(typist, "execution_scope", {Keep(CValue::NewStruct())});
  Call(typist, "function_on_complete", {Recorder()});
  // Three steps of 0.4 leave the head at 1.2, between positions, and smoothness 3 leaves the tail
  // behind it. The skip therefore has both a fraction and a lag to clear.
  Frames(3);
  EXPECT_NEAR(Head(typist), 1.2, 1e-9);
  Call(typist, "skip");
  Frame();
  EXPECT_EQ(Head(typist), size);
  EXPECT_EQ(Last(typist), size + 1) << "the position behind the last glyph handled";
  ASSERT_EQ(g_calls.size(), 2u) << "the event behind the last glyph, then completion";
  // The completion call records self and other plus two arguments. It comes second, so the events
  // of the page have run by the time the game hears that it is complete.
  EXPECT_EQ(g_calls[1].size(), 4u) << "scope and typist";
  EXPECT_EQ(g_calls[1][3].Obj(), typist.Obj());
  const Doubles w = Windows(typist);
  // A skip also drops the fade: in each of the three windows the tail is level with the head,
  // otherwise the last letters would still be fading in.
  for (int i = 0; i < 6; i += 2) EXPECT_EQ(w[i + 1], w[i]) << i;
  Frames(3);
  EXPECT_EQ(g_calls.size(), 2u) << "once a page";

  const CValue out = Typing(element, 1, 2);
  // Typing has already called "in", so "out" is a change of direction and starts the page afresh.
  // It must come before the skip, because a direction call can end a skip.
  Call(out, "out", {CValue(1), CValue(2)});
  Call(out, "function_per_char", {Recorder()});
  Call(out, "sound", {CValue(3), CValue(0), CValue(1), CValue(1)});
  Call(out, "skip");
  // The first typist's calls are cleared here. The played sounds need no clearing, since no sound
  // was set or played earlier in this test.
  g_calls.clear();
  Frame();
  EXPECT_EQ(Head(out), size);
  EXPECT_EQ(Tail(out), size);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(g_played.empty());
  EXPECT_EQ(Last(out), 0) << "typing out handles nothing";
}

TEST_F(TypistTickTest, WholeStepsStillHandleThePositionBehindTheLastGlyph) {
  AddEvent("end");
  const CValue element = Element("abc[end]");
  const int size = int(Size(element));
  const CValue typist = Typing(element, 1);
  Call(typist, "execution_scope", {Keep(CValue::NewStruct())});
  Call(typist, "function_on_complete", {Recorder()});
  // The page counts 4 positions and the event sits at 3. Three frames handle 0, 1 and 2, so the
  // head already stands at 3 while the event has still not run.
  Frames(size - 1);
  EXPECT_TRUE(g_calls.empty());
  Frame();
  EXPECT_EQ(Head(typist), size);
  // The fourth frame handles position 3 and, having reached the end, position 4 as well. Without
  // that extra position a reveal in whole steps would stop with its last position unhandled.
  EXPECT_EQ(Last(typist), size + 1);
  EXPECT_EQ(g_calls.size(), 2u) << "the event and the completion";
  Frames(3);
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(Call(typist, "get_state").Real(), 1);
}

TEST_F(TypistTickTest, ASyncedRevealWaitsForTheTrackAndEndsWhenTheSoundStops) {
  const CValue element = Element("ab[sync,1.5]cdef");
  const CValue typist = Typing(element, 1);
  const CValue instance = CallBuiltin("audio_play_sound", {CValue(3), CValue(0), CValue(false)});
  // The pause is set on purpose before syncing. If it stayed, the reveal would not move and the
  // sync mark at position 2 would never be reached.
  Call(typist, "pause");
  Call(typist, "sync_to_sound", {instance});
  EXPECT_FALSE(Get(typist, "__paused").Bool()) << "a pending pause is cleared";
  Frames(3);
  EXPECT_EQ(Head(typist), 2);
  EXPECT_TRUE(Get(typist, "__sync_paused").Bool());
  EXPECT_EQ(Num(typist, "__sync_pause_end"), 1.5);
  // The mark must be passed, not just met: a track position equal to 1.5 still holds, and 1.6 lets
  // go once the sound is running again.
  g_trackPosition = 1.5;
  Frame();
  EXPECT_EQ(Head(typist), 2) << "not past the mark";
  g_trackPosition = 1.6;
  g_audioPaused = true;
  Frame();
  EXPECT_EQ(Head(typist), 2) << "the sound is paused";
  g_audioPaused = false;
  Frame();
  EXPECT_EQ(Head(typist), 3);
  EXPECT_EQ(Num(typist, "__window_index"), 2);
  // With the instance stopped there is no track left to wait for. The next tick drops the sync
  // state and still takes its normal step in that same frame, from 3 to 4.
  g_stopped.insert(instance.Real());
  Frame();
  EXPECT_FALSE(Get(typist, "__sync_started").Bool());
  EXPECT_TRUE(Get(typist, "__sync_instance").IsUndefined());
  EXPECT_EQ(Head(typist), 4) << "on at its own speed";
}

TEST_F(TypistTickTest, TheEventStackRunsBuiltInEventsByTheTypistsState) {
  const CValue element = Element("abcdefghij");
  struct Case {
    const char* name;
    std::vector<const char*> data;  // empty: no data
    const char* setup;              // "", "skip", "skip_to_pause", "ignore", "synced", "synced_skip", "end"
    bool proceeds;
    const char* paused;  // "__paused", "__delay_paused" or ""
  };
  // A skip passes delays and pauses, while skip_to_pause still stops at a pause. A synced typist
  // passes delays because the track sets the timing, but it obeys pauses unless it is skipping
  // too. A sync event holds a synced typist and is passed over by any other one here.
  const Case cases[] = {
      {"delay", {}, "", false, "__delay_paused"},
      {"delay", {"100"}, "", false, "__delay_paused"},
      {"delay", {}, "skip", true, ""},
      {"delay", {}, "ignore", true, ""},
      {"delay", {}, "synced", true, ""},
      {"pause", {}, "", false, "__paused"},
      {"pause", {}, "skip", true, ""},
      {"pause", {}, "skip_to_pause", false, "__paused"},
      {"pause", {}, "synced", false, "__paused"},
      {"pause", {}, "synced_skip", true, ""},
      {"pause", {}, "end", true, ""},
      {"sync", {"2"}, "", true, ""},
      {"sync", {"2"}, "synced", false, "__sync_paused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.setup);
    const CValue typist = Keep(Typist());
    Call(typist, "in", {CValue(1), CValue(0)});
    // Binding comes before the setup because the first draw with an element resets the typist and
    // could undo flags set earlier.
    Update(element, typist);
    // Position 3 lies well inside the 10 characters passed to the call below, so the end-of-page
    // rule stays out of the other cases. The "end" case raises it to 10.
    Set(typist, "__last_character", 3);
    const std::string setup = c.setup;
    if (setup == "skip") Call(typist, "skip");
    if (setup == "skip_to_pause") Call(typist, "skip_to_pause");
    if (setup == "ignore") Call(typist, "ignore_delay");
    if (setup == "synced" || setup == "synced_skip") {
      Call(typist, "sync_to_sound", {CallBuiltin("audio_play_sound", {CValue(3), CValue(0), CValue(false)})});
      if (setup == "synced_skip") Call(typist, "skip", {CValue(false)});
    }
    if (setup == "end") Set(typist, "__last_character", 10);
    CValue data;
    if (!c.data.empty()) data = Strings({c.data[0]});
    CallBuiltin("array_push", {Get(typist, "__event_stack"), Keep(Event(c.name, data))});
    log_.Clear();
    const bool proceeds = Call(typist, "__process_event_stack", {CValue(10), element, CValue()}).Bool();
    EXPECT_EQ(proceeds, c.proceeds);
    // The event is removed whether it held the typist or not, so the same pause cannot stop it
    // again after it resumes.
    EXPECT_EQ(Stack(typist), 0) << "used up";
    // All three holds are checked each time. An empty expected name matches none of them, so the
    // passing cases require every flag to be off.
    for (const char* hold : {"__paused", "__delay_paused", "__sync_paused"})
      EXPECT_EQ(Get(typist, hold).Bool(), std::string(c.paused) == hold) << hold;
    if (std::string(c.paused) == "__delay_paused") {
      EXPECT_EQ(Num(typist, "__delay_end"), Now() + (c.data.empty() ? 450 : 100));
    }
    EXPECT_EQ(Log(), setup == "end" ? "Quill: Warning! Ignoring [pause] command before the end of a page\n" : "");
  }
}

TEST_F(TypistTickTest, TheEventStackKeepsOrderSpeedAndTellsUnknownEvents) {
  const CValue element = Element("abcdefghij");
  const CValue typist = Keep(Typist());
  Call(typist, "in", {CValue(1), CValue(0)});
  Update(element, typist);
  // The handle refers to the typist's own array, so pushes made through it are seen by the next
  // call to process.
  const CValue stack = Get(typist, "__event_stack");
  const CValue scope = Keep(CValue::NewStruct());
  const auto process = [&] { return Call(typist, "__process_event_stack", {CValue(10), element, scope}).Bool(); };
  EXPECT_TRUE(process()) << "empty";

  // A user event under a built-in name never runs; one of its own does, in order.
  AddEvent("pause");
  AddEvent("mine");
  // The three events test the order: speed runs and falls back to 1, pause holds and returns
  // false, and "mine" stays on the stack. The recorder registered under "pause" must not have been
  // called.
  for (const char* name : {"speed", "pause", "mine"}) CallBuiltin("array_push", {stack, Keep(Event(name))});
  EXPECT_FALSE(process());
  EXPECT_EQ(Num(typist, "__inline_speed"), 1) << "speed without data";
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(Stack(typist), 1);
  // Events pushed during a call wait for the next.
  CallBuiltin("array_push", {stack, Keep(Event("speed", Strings({"0.5"})))});
  // Clearing the flag directly avoids unpause, which would also open a new window. Just the stack
  // is under test here.
  Set(typist, "__paused", false);
  EXPECT_TRUE(process());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0][0].Obj(), scope.Obj());
  EXPECT_TRUE(g_calls[0][3].IsUndefined()) << "no data";
  EXPECT_EQ(Num(typist, "__inline_speed"), 0.5);
  // The multiplier outlives a pause; "/speed" ends it.
  CallBuiltin("array_push", {stack, Keep(Event("pause"))});
  CallBuiltin("array_push", {stack, Keep(Event("/speed"))});
  // The pause is taken off and ends this call, leaving "/speed" behind, so the multiplier of 0.5
  // lasts through the hold and is reset by the next call.
  EXPECT_FALSE(process());
  EXPECT_EQ(Num(typist, "__inline_speed"), 0.5);
  EXPECT_TRUE(process());
  EXPECT_EQ(Num(typist, "__inline_speed"), 1);

  log_.Clear();
  CallBuiltin("array_push", {stack, Keep(Event("nope"))});
  EXPECT_TRUE(process());
  EXPECT_EQ(Log(), "Quill: Warning! Event [nope] not recognised\n");

  // In-text sounds: one played at priority 1, the typist's settings changed.
  CallBuiltin("array_push",
              {stack, Keep(Event("__quill_audio_playback__", CallBuiltin("array_create", {CValue(1), CValue(6)})))});
  CallBuiltin("array_push",
              {stack, Keep(Event("__quill_typist_sound__", Strings({"typistSound", "snd", "40", "0.5", "2"})))});
  EXPECT_TRUE(process());
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(g_played[0].sound, 6);
  EXPECT_EQ(g_played[0].priority, 1);
  // The first string is the command's own name, so the settings start at the second: the sound
  // "snd", overlap 40, then pitches 0.5 to 2.
  EXPECT_EQ(Num(typist, "__sound_overlap"), 40);
  EXPECT_EQ(Num(typist, "__sound_pitch_max"), 2);
  EXPECT_EQ(Num(typist, "__sound_gain"), 1) << "four arguments: the default gain";

  // A sync event without data is the engine's index error.
  Call(typist, "sync_to_sound", {CallBuiltin("audio_play_sound", {CValue(3), CValue(0), CValue(false)})});
  CallBuiltin("array_push", {stack, Keep(Event("sync"))});
  EXPECT_NE(MessageOf([&] { process(); }).find("array"), std::string::npos);
}

TEST_F(TypistTickTest, SyncingNeedsAPlayingInstance) {
  const CValue typist = Keep(Typist());
  EXPECT_EQ(CallError(typist, "sync_to_sound", {CValue(5)}),
            Fatal("Cannot synchronise to a sound asset. Please provide a sound instance (as returned by "
                  "audio_play_sound())"));
  // The number 5 is turned away as an asset. This one passes as an instance and fails the second
  // check, since nothing is playing under it.
  EXPECT_EQ(CallError(typist, "sync_to_sound", {CValue(400009)}),
            Fatal("Sound instance 400009 is not playing\nCannot sync to a stopped sound instance"));
  EXPECT_FALSE(Get(typist, "__sync_started").Bool());
}

TEST_F(TypistTickTest, AnotherElementOrPageResetsTheTypistAndAnEarlySkipSurvives) {
  const CValue first = Element("first text");
  const CValue second = Element("two pages[/page]second");
  const CValue typist = Typing(first, 2);
  Frames(2);
  EXPECT_EQ(Head(typist), 4);
  // The first element is no longer drawn, so its head of 4 is lost when the typist binds to the
  // second. Speed 2 then gives 2 in the same frame.
  g_draw = [&] { Update(second, typist); };
  Frame();
  EXPECT_EQ(Get(Call(typist, "get_text_element"), "ref").Obj(), second.Obj());
  EXPECT_EQ(Head(typist), 2) << "reset, then this frame's step";
  // The weak reference is kept so that its identity can be compared after the page turn. A new
  // binding would have made another reference object.
  const CValue weak = Get(typist, "__last_element");
  Call(second, "page", {CValue(1)});
  Frame();
  EXPECT_EQ(Head(typist), 2) << "the page turned: reset";
  EXPECT_EQ(Num(typist, "__last_page"), 1);
  EXPECT_EQ(Get(typist, "__last_element").Obj(), weak.Obj()) << "the binding stays";
  g_draw = [&] { Update(first, typist); };
  Frame();
  // No progress is remembered for an element: the head of 4 reached earlier on the first text is
  // not restored.
  EXPECT_EQ(Head(typist), 2) << "back to the first: reset again";

  const CValue early = Keep(Typist());
  // The skip is set while the typist has no element yet. The first draw binds and resets it, and a
  // reset that cleared the skip would lose a request made before drawing.
  Call(Call(early, "in", {CValue(1), CValue(0)}), "skip");
  g_draw = [&] { Update(first, early); };
  Frame();
  EXPECT_EQ(Head(early), Size(first)) << "the skip outlived the first draw's reset";
  EXPECT_TRUE(Get(early, "__skip").Bool());
}

TEST_F(TypistTickTest, TypingSoundsByModeChoiceAndTiming) {
  const CValue typist = Keep(Typist());
  const auto play = [&](double head) { Call(typist, "__play_sound", {CValue(head), CValue(0)}); };
  // Overlap mode, two sounds, a fixed seed: each about half the time.
  CVarRef(Function_GetStaticStruct(qxl_id___quill_random.id), Variable_FindId("_lcg")) = 123456789;
  // The argument of array_create is a size, so this starts as an empty array and becomes {1, 2}
  // after the push.
  const CValue two = Keep(CallBuiltin("array_create", {CValue(0)}));
  CallBuiltin("array_push", {two, CValue(1), CValue(2)});
  Call(typist, "sound", {two, CValue(0), CValue(0.8), CValue(1.2), CValue(0.7)});
  for (int i = 0; i < 1000; ++i) play(0);
  ASSERT_EQ(g_played.size(), 1000u) << "sounds of no length never wait";
  int ones = 0;
  for (const Played& p : g_played) ones += p.sound == 1;
  // With 1000 even choices about 500 are expected, with a standard deviation near 16. The bounds
  // lie 70 away, and the fixed seed makes the outcome repeatable.
  EXPECT_GT(ones, 430);
  EXPECT_LT(ones, 570);
  for (const auto& [instance, pitch] : g_pitches) {
    EXPECT_GE(pitch, 0.8);
    EXPECT_LE(pitch, 1.2);
  }
  EXPECT_EQ(g_gains.back().second, 0.7);

  // Overlap mode: the next start is the end less the overlap.
  g_soundLength = 0.3;
  // With a length of 300 ms, an overlap of 100 lets the next sound start after 200 ms, and -100
  // makes it wait 400 ms, which leaves a gap of silence.
  for (double overlap : {100.0, -100.0}) {
    SCOPED_TRACE(overlap);
    Call(typist, "sound", {CValue(1), CValue(overlap), CValue(1), CValue(1)});
    // Advance counts in microseconds, so this is one second, enough to pass the finish time left
    // by the round before.
    Advance(1000000);
    const size_t before = g_played.size();
    const double start = Now();
    play(0);
    EXPECT_EQ(Num(typist, "__sound_finish_time"), start + 300 - overlap);
    // For overlap 100 this is 199 ms, one short of the 200 needed, so no sound plays. The extra
    // millisecond reaches the finish time exactly, and that is already enough.
    Advance(int64_t((299 - overlap) * 1000));
    play(0);
    EXPECT_EQ(g_played.size(), before + 1);
    Advance(1000);
    play(0);
    EXPECT_EQ(g_played.size(), before + 2);
  }

  // Per character: a sound when the head enters a whole character beyond the last one's.
  Call(typist, "sound_per_char", {CValue(1), CValue(1), CValue(1)});
  struct Step {
    double last, head;
    bool plays;
  };
  // The head is rounded up when it is a hair below a whole number: 2.99995 counts as 3 but 2.9998
  // does not. Going from 3.0 to 7.5 enters several characters and still plays one sound.
  const Step steps[] = {{0, 0.5, false}, {0, 1, true},     {2.4, 2.9998, false}, {2.4, 2.99995, true},
                        {2.4, 3, true},  {3.0, 7.5, true}, {7.5, 7.9, false},    {7.5, 8, true}};
  for (const Step& s : steps) {
    Set(typist, "__last_audio_character", s.last);
    // The clock does not move between these steps although sounds still last 300 ms, so this mode
    // does not wait for the sound before.
    const size_t before = g_played.size();
    play(s.head);
    EXPECT_EQ(g_played.size() - before, s.plays ? 1u : 0u) << s.last << " to " << s.head;
    EXPECT_EQ(Num(typist, "__last_audio_character"), s.plays ? s.head : s.last);
  }
  // An alias nobody registered: nothing plays, but the next waits for the next character.
  Call(typist, "sound_per_char", {CValue("nobody"), CValue(1), CValue(1)});
  const size_t before = g_played.size();
  // The last step left the mark at 8, so 9.2 enters character 9 and uses it up without a sound.
  // Registering the alias afterwards does not bring it back: 9.8 is still in character 9, and 10
  // is the first to play.
  play(9.2);
  EXPECT_EQ(g_played.size(), before);
  EXPECT_EQ(Num(typist, "__last_audio_character"), 9.2);
  Run(qxl_Script_quill_external_sound_add, {CValue(4), CValue("nobody")});
  play(9.8);
  EXPECT_EQ(g_played.size(), before);
  play(10);
  ASSERT_EQ(g_played.size(), before + 1);
  EXPECT_EQ(g_played.back().sound, 4);
  EXPECT_EQ(g_played.back().priority, 0);
}

TEST_F(TypistTickTest, TheGamesFunctionsGetTheirArgumentsAndMissingScriptsAreSkipped) {
  const CValue element = Element("abcdef");
  const CValue typist = Keep(Typist());
  // The function is given the position just handled, one less than this counter: 5 - 1 = 4.
  Set(typist, "__last_character", 5);
  Call(typist, "function_per_char", {Recorder()});
  Call(typist, "__execute_function_per_character", {element});
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0][3].Real(), 4);
  const CValue scope = Keep(CValue::NewStruct());
  Call(typist, "function_on_complete", {Recorder()});
  Call(typist, "__execute_function_on_complete", {scope});
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1][2].Obj(), scope.Obj());
  EXPECT_EQ(g_calls[1][3].Obj(), typist.Obj());
  // The three values are a number with no script behind it, a string and undefined. Each replaces
  // the recorder, so the call count must stay at 2 as well as no error being raised.
  for (const CValue& missing : {CValue(987654), CValue("script"), CValue()}) {
    Call(typist, "function_per_char", {missing});
    Call(typist, "function_on_complete", {missing});
    EXPECT_EQ(CallError(typist, "__execute_function_per_character", {element}), "(no error)");
    EXPECT_EQ(CallError(typist, "__execute_function_on_complete", {scope}), "(no error)");
  }
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(TypistTickTest, TheUniformsCarryDirectionEaseAndTheBackwardsCount) {
  const CValue element = Element("abcdefghi");
  ASSERT_EQ(Size(element), 10);
  // The binding draw may write uniforms of its own, so the list is cleared after Update and before
  // the method under test. The names come back in the order they were written.
  const auto send = [&](const CValue& typist, const char* method = "__set_shader_uniforms") {
    Update(element, typist);
    g_uniforms.clear();
    Call(typist, method);
    std::vector<std::string> names;
    for (const Uniform& u : g_uniforms) names.push_back(u.name);
    return names;
  };
  const auto value = [&](const char* name) {
    for (const Uniform& u : g_uniforms)
      if (u.name == name) return u.values;
    return Doubles{};
  };
  const CValue idle = Keep(Typist());
  // Without a direction one uniform is enough: method 0 is sent and the other eight are left out.
  EXPECT_EQ(send(idle), std::vector<std::string>{"u_iTypewriterMethod"});
  EXPECT_EQ(value("u_iTypewriterMethod"), Doubles{0});

  struct Case {
    const char* direction;
    bool backwards, perLine;
    double method, charMax;
  };
  // With the ease method set to 3, "in" sends 3 and "out" sends 18, which is 15 more. The maximum
  // is 0 unless typing out backwards, when it is the 10 characters of the page or, per line, its 1
  // line.
  const Case cases[] = {
      {"in", false, false, 3, 0}, {"out", false, false, 18, 0}, {"out", true, false, 18, 10},
      {"out", true, true, 18, 1}, {"in", false, true, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + (c.backwards ? " backwards" : "") + (c.perLine ? " per line" : ""));
    const CValue typist = Keep(Typist(CValue(c.perLine)));
    // Speed 0 keeps the head at 0 through the draws in send, so the window array can be checked
    // against fixed values, with tails of -2 from the smoothness.
    Call(typist, c.direction, {CValue(0), CValue(2), CValue(c.backwards)});
    Call(typist, "ease", {CValue(3), CValue(4), CValue(5), CValue(0.5), CValue(0.25), CValue(30), CValue(2)});
    const std::vector<std::string> order = {
        "u_iTypewriterUseLines",      "u_iTypewriterMethod",        "u_iTypewriterCharMax",
        "u_fTypewriterSmoothness",    "u_vTypewriterStartPos",      "u_vTypewriterStartScale",
        "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration", "u_fTypewriterWindowArray"};
    EXPECT_EQ(send(typist), order);
    EXPECT_EQ(value("u_iTypewriterUseLines"), Doubles{c.perLine ? 1.0 : 0.0});
    EXPECT_EQ(value("u_iTypewriterMethod"), Doubles{c.method});
    EXPECT_EQ(value("u_iTypewriterCharMax"), Doubles{c.charMax});
    EXPECT_EQ(value("u_vTypewriterStartScale"), (Doubles{0.5, 0.25}));
    EXPECT_EQ(value("u_fTypewriterWindowArray"), (Doubles{0, -2, -2, -2, -2, -2}));
    for (const Uniform& u : g_uniforms) EXPECT_EQ(u.shader, 5) << u.name;
    // The MSDF method writes the same through the MSDF shader's own handles.
    send(typist, "__set_msdf_shader_uniforms");
    ASSERT_EQ(g_uniforms.size(), order.size());
    for (const Uniform& u : g_uniforms) EXPECT_EQ(u.shader, 4) << u.name;
  }

  // Backwards past the element's pages: the warning, and a count of 0.
  const CValue lost = Keep(Typist());
  Call(lost, "out", {CValue(0), CValue(0), CValue(true)});
  Update(element, lost);
  Set(lost, "__last_page", 2);
  log_.Clear();
  g_uniforms.clear();
  Call(lost, "__set_shader_uniforms");
  EXPECT_EQ(value("u_iTypewriterCharMax"), Doubles{0});
  EXPECT_EQ(Log(), "Quill: Warning! Typist page (2.0000) exceeds text element page count (1.0000)\n");
}

}  // namespace
}  // namespace typist_tick_test
