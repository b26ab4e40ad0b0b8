// Drawing the CD player on the recording device's draw log: the playlist
// rows with empty slots, a marquee title drawn twice, the editor's rows
// moved by an unfolded artist and its arrow's frame, the scroll bar's
// range, size and place, and a closed menu that draws nothing; then both
// faces on the GL device against golden images (the outline shader's
// pixels included).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/sound/sound_world.h"
#include "tests/support/golden_image.h"

namespace music_draw_test {

using namespace sound_world;

QXL_BUILTIN(variable_global_get);

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }
void SetMenu(const CScriptFrame& f, const char* var, const CValue& v) { Set(f, "obj_music_menu", var, v); }
std::string M(const CScriptFrame& f, const char* var) { return S(f, Get(f, "obj_music_menu", var)); }
// The global variable holds a method, which is called with the menu as its instance. Calling it
// directly lets a test change the artists and read the bar's new fields within the same step.
void UpdateBar(const CScriptFrame& f) {
  const CValue update = f.Call(fn_variable_global_get, {CValue("scr_music_menu_update_scroll_bar")});
  QXL_WITH(m, f, Game_ObjectIndex(f, "obj_music_menu")) { m.CallMethod(update); }
}
// Counts entries equal to the whole line, so position, text and colour must all match, and a title
// drawn twice at one place counts as two.
size_t Lines(const std::vector<std::string>& draws, const std::string& line) {
  return size_t(std::count(draws.begin(), draws.end(), line));
}
// Two artists, the first with three tracks; `open` unfolds it.
void TwoArtists(const CScriptFrame& f, bool open) {
  // The arrays run in parallel by artist, and the two track arrays have one inner array per
  // artist. Ann's three tracks are numbers 0 to 2 and Bob's is 3. The 2 among the playlist marks
  // belongs to Ann's second track; -1 means no mark.
  SetMenu(f, "artists", CValue(2));
  SetMenu(f, "artist", ArrayOf(f, {CValue("Ann"), CValue("Bob")}));
  SetMenu(f, "artist_tracks", ArrayOf(f, {CValue(3), CValue(1)}));
  SetMenu(f, "artist_track", ArrayOf(f, {ArrayOf(f, {CValue(0), CValue(1), CValue(2)}), ArrayOf(f, {CValue(3)})}));
  SetMenu(f, "artist_track_on_playlist",
          ArrayOf(f, {ArrayOf(f, {CValue(-1), CValue(2), CValue(-1)}), ArrayOf(f, {CValue(-1)})}));
  SetMenu(f, "artist_expanded", ArrayOf(f, {CValue(open), CValue(false)}));
}

// What a step sets up is drawn after the callback returns, so its result is checked one step
// later: the player in step 2, the folded editor in step 3, the unfolded one in step 4 and the
// closed menu in step 5. The scroll bar's numbers need no drawing and are all read within step 4.
TEST(MusicDraw, PlaylistEditorScrollBarAndClosed) {
  SoundWorld w;
  std::map<std::string, std::string> got;
  std::vector<std::string> frame;
  w.record = true;
  w.frames = 5;
  w.before = [&](const CScriptFrame& f, int n) {
    // The log now holds the draws made since the last callback. It is moved aside and emptied, so
    // that counts in one step don't include those of an earlier one.
    frame = w.draws;
    w.draws.clear();
    if (n == 1) {
      MakeMusic(f);
      Call(f, "scr_music_menu_open");
      // Slots 2 and 4 are empty, so the rows to look at lie between filled ones.
      SetMenu(f, "playlist_track", ArrayOf(f, {CValue(0), CValue(1), CValue(-1), CValue(3), CValue(-1), CValue(5)}));
      // Track 0's title as wide as its column (it scrolls), track 1's a pixel narrower.
      CValue scrolling = Get(f, "obj_music_list", "music_title_scrolling");
      // Only track 1's flag is turned off here; track 0's stays as it was and its title is
      // expected to scroll. Each changed array is written back with Set, so the edit doesn't
      // depend on Get handing out the menu list's own array.
      scrolling[1] = CValue(false);
      Set(f, "obj_music_list", "music_title_scrolling", scrolling);
      CValue widths = Get(f, "obj_music_list", "music_title_w");
      widths[0] = CValue(66);
      widths[1] = CValue(65);
      Set(f, "obj_music_list", "music_title_w", widths);
      CValue second = Get(f, "obj_music_list", "music_title_scroll_xb");
      // The second copy of the title starts at 78, twelve pixels past the end of the 66 pixel wide
      // first one. The check in the next step looks for the title at both places.
      second[0] = CValue(78);
      Set(f, "obj_music_list", "music_title_scroll_xb", second);
    }
    if (n == 2) {
      // Rows start at 4 and are 12 apart, so slots 2 and 4 lie at 28 and 52. An empty slot still
      // draws its number, counted from one, and its dashes three times: "1 3".
      for (int row : {2, 4}) {
        const std::string y = std::to_string(4 + 12 * row);
        got["slot " + std::to_string(row)] =
            std::to_string(Lines(frame, "draw_text 0 " + y + "  " + std::to_string(row + 1) + ".")) + " " +
            std::to_string(Lines(frame, "draw_text 0 " + y + " ----"));
      }
      // The scrolling title is counted at 0 and at 78, which makes 2, while the narrower one is
      // drawn once at 0.
      got["title twice / once"] =
          std::to_string(Lines(frame, "draw_text 0 4 Alpha Song") + Lines(frame, "draw_text 78 4 Alpha Song")) + " " +
          std::to_string(Lines(frame, "draw_text 0 16 Bravo Song"));
      // The editor's face, straight away (no slide, so no loading screen).
      SetMenu(f, "mode", CValue("cd"));
      SetMenu(f, "display_mode", CValue("edit"));
      // The menu is put at this height by hand because setting the mode directly skips the slide
      // that would have moved it.
      Set(f, "obj_music_menu", "y", CValue(-33));
      TwoArtists(f, false);
    }
    if (n == 3) {
      // With Ann folded her row is at 28 and Bob's follows at 40. The arrow beside Ann shows frame
      // 0.
      got["folded: second artist row"] = std::to_string(Lines(frame, "draw_text 0 40 Bob"));
      got["folded: arrow"] = std::to_string(Lines(frame, "draw_sprite_ext spr_mm_fold_arrow 0 2 28 1 1 0 2041895 1"));
      TwoArtists(f, true);
    }
    if (n == 4) {
      // Ann's three tracks now take 40, 52 and 64, which pushes Bob from 40 to 76, and the arrow
      // changes to frame 1.
      got["open: second artist row"] = std::to_string(Lines(frame, "draw_text 0 76 Bob"));
      got["open: arrow"] = std::to_string(Lines(frame, "draw_sprite_ext spr_mm_fold_arrow 1 2 28 1 1 0 2041895 1"));
      // Ann's second track lies two rows below her, at 28 + 24 = 52; its mark is drawn two pixels
      // higher, at 50. Both must appear exactly once.
      got["open: slot mark and number"] = std::to_string(Lines(frame, "draw_text 0 52  2.")) + " " +
                                          std::to_string(Lines(frame,
                                                               "draw_sprite_ext spr_mm_playlist_mark 0 10 50 1 1 "
                                                               "0 2041895 1"));
      // The scroll bar: 8 artists, one unfolded with 3 tracks.
      SetMenu(f, "artists", CValue(8));
      SetMenu(f, "artist_tracks",
              ArrayOf(f, {CValue(3), CValue(1), CValue(1), CValue(1), CValue(1), CValue(1), CValue(1), CValue(1)}));
      SetMenu(f, "artist_expanded",
              ArrayOf(f, {CValue(true), CValue(false), CValue(false), CValue(false), CValue(false), CValue(false),
                          CValue(false), CValue(false)}));
      SetMenu(f, "music_list_scroll_y", CValue(0));
      UpdateBar(f);
      // The expected numbers hang together: the full bar is 116 high, a scroll range of 40 leaves
      // 116 - 40 = 76, and scrolling to the end moves the bar by the same 40, from 15 to 55.
      got["bar at top"] = M(f, "scroll_max") + " " + M(f, "scroll_bar_h") + " " + M(f, "scroll_bar_y");
      SetMenu(f, "music_list_scroll_y", CValue(-40));
      UpdateBar(f);
      got["bar at end"] = M(f, "scroll_bar_y");
      SetMenu(f, "artists", CValue(20));
      // The flags are rebuilt with one entry for each of the 20 artists, all folded, while
      // artist_tracks still holds only eight counts. So long a list would shrink the bar away, and
      // the expected height of 10 is the floor that stops it.
      CValue folded = ArrayOf(f, {});
      for (int a = 0; a < 20; ++a) folded[a] = CValue(false);
      SetMenu(f, "artist_expanded", folded);
      SetMenu(f, "music_list_scroll_y", CValue(0));
      UpdateBar(f);
      got["shortest bar"] = M(f, "scroll_bar_h");
      // Two folded artists fit into the view, so the range drops to 0 and the bar goes back to its
      // full 116 at the top. The longer arrays stay in place; the artist count decides how much of
      // them is used.
      SetMenu(f, "artists", CValue(2));
      UpdateBar(f);
      got["fits"] = M(f, "scroll_max") + " " + M(f, "scroll_bar_h") + " " + M(f, "scroll_bar_y");
      // Closing comes before this step's drawing, so the log that step 5 looks at must be empty.
      Call(f, "scr_music_menu_close");
    }
    if (n == 5) got["closed draws"] = std::to_string(frame.size());
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::pair<const char*, const char*> expected[] = {
      {"slot 2", "1 3"},
      {"slot 4", "1 3"},
      {"title twice / once", "2 1"},
      {"folded: second artist row", "1"},
      {"folded: arrow", "1"},
      {"open: second artist row", "1"},
      {"open: arrow", "1"},
      {"open: slot mark and number", "1 1"},
      {"bar at top", "40 76 15"},
      {"bar at end", "55"},
      {"shortest bar", "10"},
      {"fits", "0 116 15"},
      {"closed draws", "0"},
  };
  // Looking up a key that no step filled in gives an empty string, so a skipped check fails here
  // and doesn't go unnoticed.
  for (const auto& [key, value] : expected) EXPECT_EQ(got[key], value) << key;
}

// The player's face stands from step 1 and the editor's from step 4 to the last step, 7. A capture
// named in the scenario has to fall into the right span, so moving these steps means checking the
// scenario too.
TEST(MusicDraw, FacesOnTheGlDevice_gl) {
  SoundWorld w;
  w.frames = 7;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      MakeMusic(f);
      Call(f, "scr_music_menu_open");
      SetMenu(f, "playlist_track", ArrayOf(f, {CValue(0), CValue(1), CValue(-1), CValue(3), CValue(-1), CValue(5)}));
    }
    if (n == 4) {
      SetMenu(f, "mode", CValue("cd"));
      SetMenu(f, "display_mode", CValue("edit"));
      Set(f, "obj_music_menu", "y", CValue(-33));
      // Ann is unfolded so that the image includes track rows and the turned arrow, and the bar is
      // updated after the artists change so that it is drawn for this list.
      TwoArtists(f, true);
      UpdateBar(f);
    }
  };
  ASSERT_EQ(SoundWorld_Run(w, "tests/game/sound/sound_gl.scenario"), "");
  for (const char* name : {"music_player_face", "music_editor_face"}) {
    // The count is checked before at(), which throws for a missing name; the console text in the
    // message helps to tell why a screen was not captured.
    ASSERT_EQ(w.screens.count(name), 1u) << name << ": " << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
}

}  // namespace music_draw_test
