// The music table and its lists: the reader's line rules on small tables,
// lengths, getters, the marquee scroll, and the lists that follow unlocked
// groups and streamer mode. One world run reads every fixture in turn.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/sound/SoundScripts.h"
#include "tests/game/sound/sound_world.h"

namespace music_table_test {

using namespace sound_world;

QXL_VAR(STREAMER_MODE);

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }
// Element i of an array variable of the first instance of `object`, as text.
std::string At(const CScriptFrame& f, const char* object, const char* var, int i) {
  const CValue a = Get(f, object, var);
  // An index past the end gives the marker text instead of an out-of-range read, so a short array
  // shows up as a plain mismatch.
  return i < a.Length() ? S(f, a[i]) : "<none>";
}
// The caller fixes n, so missing elements print as the marker and extra ones go unseen. Elements
// are joined by a single space, and one that holds spaces itself blends into its neighbours.
std::string Row(const CScriptFrame& f, const char* var, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + At(f, "obj_music_list", var, i);
  return out;
}
// The menu's artists with their tracks: "First Band: 0 1 | Second Band: 2 3".
std::string Artists(const CScriptFrame& f) {
  // The artist count bounds the loop, so entries beyond it in the arrays are not read. Each
  // artist's own track count bounds the inner loop the same way.
  const int n = Get(f, "obj_music_menu", "artists").Int();
  const CValue names = Get(f, "obj_music_menu", "artist"), counts = Get(f, "obj_music_menu", "artist_tracks"),
               tracks = Get(f, "obj_music_menu", "artist_track");
  std::string out;
  for (int a = 0; a < n; ++a) {
    out += (a ? " | " : "") + S(f, names[a]) + ":";
    for (int t = 0; t < counts[a].Int(); ++t) out += " " + S(f, tracks[a][t]);
  }
  return out;
}
// Returns on the first artist that is expanded or the first listed track whose playlist mark is
// not -1, so the text names one offender, not all of them.
std::string Folded(const CScriptFrame& f) {
  const int n = Get(f, "obj_music_menu", "artists").Int();
  const CValue open = Get(f, "obj_music_menu", "artist_expanded"),
               marks = Get(f, "obj_music_menu", "artist_track_on_playlist");
  const CValue counts = Get(f, "obj_music_menu", "artist_tracks");
  for (int a = 0; a < n; ++a) {
    if (open[a].Bool()) return "artist " + std::to_string(a) + " open";
    for (int t = 0; t < counts[a].Int(); ++t) {
      if (marks[a][t].Real() != -1) return "a mark";
    }
  }
  return "all folded";
}
void Rebuild(const CScriptFrame& f) { Call(f, "scr_update_music_list"); }
void Drop(const CScriptFrame& f, const char* object) { f.Call(fn_instance_destroy, {Game_ObjectIndex(f, object)}); }

// Record starts: "{ " and two tabs are not; one tab is. The "start: 1" before
// each opening lands in the next record and survives only where the opening
// was not seen.
const char kStarts[] = R"({
	dev_name: r0
	title: "Two  Words"
	artist: "An Artist"
	track: mus_test_a
}
start: 1
{ 
	dev_name: "r 1"
	title: t1
	artist: a
	track: mus_test_a
}
start: 1
		{
	dev_name: r2
	title: t2
	artist: a
	track: mus_test_a
}
start: 1
	{
	dev_name: r3
	title: t3
	artist: a
	track: mus_test_a
}
{
	dev_name: unclosed
	title: lost
{
	dev_name: r4
	artist: "Kept"
	// title: "Commented"
	artist: "Skipped"
	track: mus_no_such_track
}
{
	dev_name: r0
	title: twin
	artist: a
	track: mus_test_b
}
)";

// The callback only records facts as text; they are compared once the run is over, so one mismatch
// does not hide the others.
TEST(MusicTable, ReaderLengthsScrollAndLists) {
  SoundWorld w;
  std::map<std::string, std::string> got;
  // The last sample needs 243 finished steps, and the callback sees n - 1 of them, hence 244.
  w.frames = 244;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      MakeMusic(f, {}, kStarts, false);
      // Seven records open in the fixture but only six close: the unclosed one leaves no row, and
      // the next opening starts afresh as r4.
      got["songs"] = S(f, Get(f, "obj_music_list", "songs"));
      got["start"] = Row(f, "music_start_track", 6);
      got["dev"] = Row(f, "music_dev_name", 6);
      got["title"] = Row(f, "music_title", 6);
      got["artist 4"] = At(f, "obj_music_list", "music_artist", 4);
      got["track 4"] = At(f, "obj_music_list", "music_track", 4);
      // Rows 0 and 5 share the name r0, and the lookup is expected to give the lower row.
      got["first of twins"] = S(f, Call(f, "scr_music_get_id", {CValue("r0")}));
      got["devname -1"] = S(f, Call(f, "scr_music_get_devname", {CValue(-1)}));
      got["length 2.5 s"] = S(f, Call(f, "scr_music_get_track_length_string", {CValue(0)}));
      // Reads go to the first instance of an object, so the small table has to go before the next
      // one is made.
      Drop(f, "obj_music_list");
      Drop(f, "obj_snd_meta");
      // The lists, on the table most tests read.
      MakeMusic(f);
      got["listed, nothing unlocked"] = Artists(f);
      // Opens artist 0 by hand, so that the folded check after the rebuild shows the rebuild
      // closing it rather than a state that was never touched.
      f.Call(fn_variable_instance_set, {f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_music_menu"), CValue(0)}),
                                        CValue("artist_expanded"), ArrayOf(f, {CValue(true)})});
      Set(f, "obj_snd_meta", "song_groups_unlocked", CValue(1));
      Set(f, "obj_snd_meta", "song_group_name", ArrayOf(f, {CValue("rh_gravel_king")}));
      Rebuild(f);
      got["unlocked"] = Artists(f);
      got["unlocked folded"] = Folded(f);
      // Playback is set going on track 2, which stays listed in streamer mode. The expected stop,
      // with current track -1, therefore does not depend on the track leaving the list.
      Set(f, "obj_music_menu", "playing", CValue(true));
      Set(f, "obj_music_menu", "current_track", CValue(2));
      Global(var_STREAMER_MODE) = CValue(true);
      Rebuild(f);
      got["streamer"] = Artists(f);
      std::string playlist;
      // Six slots match the six Safe Artist tracks, 8 to 13; a shorter playlist would show the
      // marker.
      for (int i = 0; i < 6; ++i) playlist += (i ? " " : "") + At(f, "obj_music_menu", "playlist_track", i);
      got["streamer playlist"] = playlist;
      got["streamer play state"] = S(f, Get(f, "obj_music_menu", "playing")) + " " +
                                   S(f, Get(f, "obj_music_menu", "paused")) + " " +
                                   S(f, Get(f, "obj_music_menu", "current_track"));
      Global(var_STREAMER_MODE) = CValue(false);
      Rebuild(f);
      // This list differs from the one before streamer mode: Rusty's track 6 is back, while track
      // 7 of the lower-case first band is not.
      got["streamer off"] = Artists(f);
      got["streamer off folded"] = Folded(f);
      // The marquee: track 0 exactly as wide as the title column, track 1 a pixel narrower.
      const CValue list = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_music_list"), CValue(0)});
      // The whole array is read, changed in two places and written back, so the other titles keep
      // their widths. The pair 66 and 65 pins the limit as inclusive: an exact fit scrolls.
      CValue widths = Get(f, "obj_music_list", "music_title_w");
      widths[0] = CValue(66);
      widths[1] = CValue(65);
      f.Call(fn_variable_instance_set, {list, CValue("music_title_w"), widths});
      // Track 1 starts at 7 because a title left alone and one reset to 0 would otherwise look the
      // same.
      Set(f, "obj_music_list", "music_title_scroll_xa", ArrayOf(f, {CValue(0), CValue(7)}));
    }
    // The table made in step 1 steps in step 1 already.
    const int steps = n - 1;
    // The samples sit on both sides of each change: 120 and 121 around the first move, 241 and 242
    // around the end of the second rest. Step 243 shows that movement then goes on without another
    // rest, and its expected text keeps the rounding error of repeated double addition.
    if (steps == 120 || steps == 121 || steps == 241 || steps == 242 || steps == 243) {
      got["xa after " + std::to_string(steps)] = At(f, "obj_music_list", "music_title_scroll_xa", 0);
    }
    if (n == 244) {
      got["scrolling 66/65"] = At(f, "obj_music_list", "music_title_scrolling", 0) + " " +
                               At(f, "obj_music_list", "music_title_scrolling", 1);
      got["narrow keeps its offset"] = At(f, "obj_music_list", "music_title_scroll_xa", 1);
    }
  };
  // A failed run ends the test here, since the recorded facts would be incomplete.
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::pair<const char*, const char*> expected[] = {
      {"songs", "6"},
      {"start", "false 1 1 false false false"},
      {"dev", "r0 r1 r2 r3 r4 r0"},
      {"title", "Two  Words t1 t2 t3 // Commented twin"},
      {"artist 4", "Kept"},
      {"track 4", "-1"},
      {"first of twins", "0"},
      {"devname -1", "none"},
      {"length 2.5 s", "0:02"},
      {"listed, nothing unlocked",
       "First Band: 0 1 | Second Band: 2 3 | Third Band: 4 | first band: 7 | "
       "Safe Artist: 8 9 10 11 12 13"},
      {"unlocked",
       "First Band: 0 1 | Second Band: 2 3 | Third Band: 4 | Rusty: 6 | first band: 7 | "
       "Safe Artist: 8 9 10 11 12 13"},
      {"unlocked folded", "all folded"},
      {"streamer", "First Band: 0 1 | Second Band: 2 3 | Third Band: 4 | Safe Artist: 8 9 10 11 12 13"},
      {"streamer playlist", "8 9 10 11 12 13"},
      {"streamer play state", "false false -1"},
      {"streamer off",
       "First Band: 0 1 | Second Band: 2 3 | Third Band: 4 | Rusty: 6 | "
       "Safe Artist: 8 9 10 11 12 13"},
      {"streamer off folded", "all folded"},
      // Rests 120 steps, moves once onto -0.2 and rests again, then moves on.
      {"xa after 120", "0"},
      {"xa after 121", "-0.2"},
      {"xa after 241", "-0.2"},
      {"xa after 242", "-0.4"},
      {"xa after 243", "-0.6000000000000001"},
      {"scrolling 66/65", "true false"},
      {"narrow keeps its offset", "7"},
  };
  // Looking up a key that was never recorded inserts an empty text, so a skipped recording fails
  // as a mismatch under its own name.
  for (const auto& [key, value] : expected) EXPECT_EQ(got[key], value) << key;
  // Each group track the table lacks is skipped with a line of its own.
  EXPECT_NE(w.console.find("group fenwick_first_light names track fw_porch_song, which the table lacks"),
            std::string::npos);
}

TEST(MusicTable, LengthAndRunningTimeTexts) {
  // Lengths round to whole seconds before minutes are split off, so 59.6 becomes 60 and reads
  // 1:00, not 0:60. Halves go to the even second: 2.5 gives 2, but 3.5 gives 4.
  const std::pair<double, const char*> lengths[] = {{59.6, "1:00"}, {61, "1:01"},  {75.4, "1:15"}, {5, "0:05"},
                                                    {600, "10:00"}, {2.5, "0:02"}, {3.5, "0:04"}};
  for (const auto& [seconds, text] : lengths) EXPECT_EQ(MusicTable_LengthText(seconds), text) << seconds;
  // Running time drops the fraction instead of rounding it: 5.7 seconds still reads 0:05.
  const std::pair<double, const char*> times[] = {{75.4, "1:15"}, {65, "1:05"}, {5.7, "0:05"}, {600, "10:00"}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(MusicMenu_TimeText(seconds), text) << seconds;
}

}  // namespace music_table_test
