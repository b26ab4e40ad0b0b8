// The CD player and its menu, run headless through its events: the held
// first track, play, pause, the end-of-track poll with the menu closed, back,
// play next at the ends, eject, a slide frozen by closing, tooltips, the
// playlist editor's hover, folding, picks, gamepad scroll and shuffle, and
// the graveyard's song. One world run walks through them in order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/sound/sound_world.h"

namespace music_menu_test {

QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(audio_is_playing);

using namespace sound_world;

QXL_BUILTIN(audio_is_paused);
QXL_BUILTIN(audio_sound_get_asset);
QXL_BUILTIN(audio_sound_get_track_position);
QXL_BUILTIN(variable_global_get);
QXL_BUILTIN(variable_struct_get);

std::string S(const CScriptFrame& f, const CValue& v) { return Text(f, v); }
CValue Menu(const CScriptFrame& f, const char* var) { return Get(f, "obj_music_menu", var); }
std::string M(const CScriptFrame& f, const char* var) { return S(f, Menu(f, var)); }
void SetMenu(const CScriptFrame& f, const char* var, const CValue& v) { Set(f, "obj_music_menu", var, v); }
// Sets the flag on the button instance that the menu holds in the named variable. The menu acts on
// it after the callback has returned, so the effect is read in the next step.
void Click(const CScriptFrame& f, const char* button) {
  f.Call(fn_variable_instance_set, {Menu(f, button), CValue("clicked"), CValue(true)});
}
// Joins the six slots with blanks, -1 standing for an empty one: "0 0 -1 -1 -1 -1" is one track
// picked twice.
std::string Slots(const CScriptFrame& f) {
  const CValue p = Menu(f, "playlist_track");
  std::string out;
  for (int i = 0; i < 6; ++i) out += (i ? " " : "") + S(f, p[i]);
  return out;
}
std::string Dash(const CScriptFrame& f) { return S(f, Get(f, "obj_snd_dashboard", "music_text")); }
// One digit per button in the order of the list below. "1101110", expected after play, means that
// back, next, stop, pause and eject are active while play and shuffle are not.
std::string Active(const CScriptFrame& f) {
  std::string out;
  for (const char* b :
       {"back_button", "next_button", "play_button", "stop_button", "pause_button", "eject_button", "shuffle_button"}) {
    out += f.Call(fn_variable_instance_get, {Menu(f, b), CValue("active")}).Bool() ? "1" : "0";
  }
  return out;
}
// Counts over the whole log since the run began, so a check on a single action has to take the
// count before it and compare the difference.
size_t Played(const SoundWorld& w, const std::string& what) { return Count(w.audio, "audio_play_sound_on " + what); }

// The script starts at fixed steps and then hangs on four anchors: the step the first track ended,
// the two arrivals in the editor and the graveyard's creation. Each is 0 until it is reached, and
// later checks are given as offsets from it, so the lengths of tracks and animations need not be
// known here.
TEST(MusicMenu, PlayerEditorAndGraveyard) {
  SoundWorld w;
  std::map<std::string, std::string> got;
  bool click = false, gamepad = false, down = false;
  std::string optionAnswer = "0";
  // These answers stand in for the input scripts and read the flags by reference, so changing a
  // flag in the callback changes what the menu sees in that same step.
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(gamepad); };
  // Only the query for "down" can be answered with true; checks for other verbs stay false even
  // while the flag is set.
  w.answers["input_check_pressed"] = [&](const CScriptFrame& f) { return CValue(down && Text(f, f.Arg(0)) == "down"); };
  // Menu texts come back as their own keys, so the tooltip check can expect "mm_play" whatever the
  // language files say.
  w.answers["scr_menu_text_get"] = [](const CScriptFrame& f) { return f.Arg(0); };
  w.answers["scr_destination_find_option"] = [&](const CScriptFrame&) { return CValue(std::stod(optionAnswer)); };
  int editor = 0, second = 0, graveyard = 0, advanced = 0;
  size_t fold = 0, row = 0;
  // An upper limit only: the last block lowers it to end the run. If an anchor is not reached, the
  // run still stops here and the checks behind it fail for want of a result.
  w.frames = 2000;
  w.before = [&](const CScriptFrame& f, int n) {
    // A click or a press lasts one step because both flags are cleared before the blocks below may
    // set them. The gamepad flag is not reset here and stays on until it is switched off.
    click = false;
    down = false;
    if (n == 1) {
      MakeMusic(f);
      Make(f, "obj_snd_dashboard");
      Set(f, "obj_snd_dashboard", "music_text", CValue(""));
      // Before play is pressed the first track already has a voice, paused at position 0. Its
      // sound, pause state and position are read before the menu is opened.
      const CValue held = Menu(f, "music_playing");
      got["fresh"] = M(f, "current_track") + " " + M(f, "playing") + " " + M(f, "paused") + " held " +
                     S(f, f.Call(fn_audio_is_paused, {held})) + " at " +
                     S(f, f.Call(fn_audio_sound_get_track_position, {held})) + " " +
                     S(f, f.Call(fn_audio_sound_get_asset, {held}));
      got["fresh buttons"] = Active(f);
      Call(f, "scr_music_menu_open");
      got["open buttons"] = Active(f);
      // The held voice accounts for the one play counted here. After the click the count must
      // still be 1 with one resume, which shows that play releases that voice and doesn't start a
      // second.
      got["plays before play"] = std::to_string(Played(w, "music"));
      Click(f, "play_button");
    }
    if (n == 2) {
      got["play"] = M(f, "playing") + " " + M(f, "paused") + " plays " + std::to_string(Played(w, "music")) +
                    " resumed " + std::to_string(Count(w.audio, "audio_resume_sound " + M(f, "music_playing"))) +
                    " | " + Dash(f) + " | " + Active(f);
      Click(f, "pause_button");
    }
    if (n == 3) got["pause"] = M(f, "playing") + " " + M(f, "paused") + " | " + Active(f);
    if (n == 200) {
      // The track was paused in step 2, so after almost 200 steps the menu must still be on track
      // 0 and must not have taken the silence for the end of the song.
      got["paused 200 steps"] = M(f, "current_track") + " " + M(f, "paused");
      // The track is resumed before the menu closes, so that its end comes while the menu is
      // closed and every button is inactive.
      Call(f, "scr_music_resume");
      Call(f, "scr_music_menu_close");
      got["closed buttons"] = Active(f);
    }
    // The first track ends while the menu is closed: the next slot starts.
    if (advanced == 0 && n > 200 && Menu(f, "current_track").Int() == 1) {
      // The step is stored once only. The current track passes through 1 again further down, and
      // without the test for 0 the anchor would move and the offsets with it.
      advanced = n;
      got["advanced"] = Dash(f) + " | " + S(f, f.Call(fn_audio_sound_get_asset, {Menu(f, "music_playing")}));
    }
    // The second condition is needed: while the anchor is still 0, the first would already be true
    // at step 110.
    if (n == advanced + 110 && advanced > 0) {
      Call(f, "scr_music_menu_open");
      // The track has run for more than a second by now, which is what makes the coming click on
      // back a late one.
      got["time string"] = M(f, "current_track_time_string");
      Click(f, "back_button");
    }
    if (n == advanced + 111 && advanced > 0) {
      // A late back keeps slot 1 and sets its voice to position 0 once. The second click follows
      // in the same step, when the track has only just restarted, so it counts as early and goes
      // to slot 0.
      got["back late"] =
          M(f, "current_track") + " restarts " +
          std::to_string(Count(w.audio, "audio_sound_set_track_position " + M(f, "music_playing") + " 0"));
      Click(f, "back_button");
    }
    if (n == advanced + 112 && advanced > 0) {
      // From here on the step calls the menu's scripts directly and sets up the state for each by
      // hand, so many cases fit into one step. They build on each other: a case that ends in a
      // stop leaves playing false, and the next one has to set it again.
      got["back early"] = M(f, "current_track") + " " +
                          S(f, f.Call(fn_audio_sound_get_asset, {Menu(f, "music_playing")})) + " | " + Dash(f);
      // Play next while held: the next track runs, still held in name.
      SetMenu(f, "paused", CValue(true));
      Call(f, "scr_music_menu_play_next");
      const CValue now = Menu(f, "music_playing");
      // The menu's paused variable stays true although the new voice is running and not paused, so
      // the variable and the voice disagree until the variable is cleared below.
      got["next while paused"] = M(f, "current_track") + " " + M(f, "paused") + " running " +
                                 S(f, f.Call(fn_audio_is_playing, {now})) + " held " +
                                 S(f, f.Call(fn_audio_is_paused, {now}));
      SetMenu(f, "paused", CValue(false));
      // The count is taken beforehand, so the check shows that running off the end of the playlist
      // shuffles the banter deck once.
      const size_t banter = Calls(w, "scr_banter_deck_shuffle").size();
      // Slot 5 is the last of the six. Playing next from it stops the player: current track -1,
      // dashes on the dashboard and the same buttons as before the first play.
      SetMenu(f, "current_track", CValue(5));
      Call(f, "scr_music_menu_play_next");
      got["next on last"] = M(f, "current_track") + " " + M(f, "playing") + " | " + Dash(f) + " | " + Active(f) +
                            " banter+" + std::to_string(Calls(w, "scr_banter_deck_shuffle").size() - banter);
      SetMenu(f, "playing", CValue(true));
      // Next from slot 3 is slot 4, whose track has no sound. The player stops there and doesn't
      // try slot 5.
      SetMenu(f, "current_track", CValue(3));
      Call(f, "scr_music_menu_play_next");
      got["next onto a soundless track"] = M(f, "current_track") + " " + M(f, "playing");
      CValue slots = Menu(f, "playlist_track");
      // Slot 2 is emptied and the player put on slot 1, so next meets an empty slot and stops
      // although slots 3 to 5 are filled. The gap stays and shows up in the slots printed one step
      // later.
      slots[2] = CValue(-1);
      SetMenu(f, "playlist_track", slots);
      SetMenu(f, "playing", CValue(true));
      SetMenu(f, "current_track", CValue(1));
      Call(f, "scr_music_menu_play_next");
      got["next onto an empty slot"] = M(f, "current_track") + " " + M(f, "playing");
      Call(f, "scr_music_pause");
      // Pausing a stopped player still sets paused. Resuming doesn't clear it and starts nothing,
      // so the variable is cleared by hand afterwards and the buttons are set again for the
      // stopped state.
      got["pause while stopped"] = M(f, "paused") + " " + M(f, "playing");
      Call(f, "scr_music_resume");
      got["resume while stopped"] = M(f, "paused") + " " + M(f, "playing") + " " + M(f, "current_track");
      SetMenu(f, "paused", CValue(false));
      Call(f, "scr_music_menu_activate_buttons");
      // Tooltips: the inactive pause button's none, the active play button's one.
      f.Call(fn_variable_instance_set, {Menu(f, "pause_button"), CValue("hovered"), CValue(true)});
      f.Call(fn_variable_instance_set, {Menu(f, "play_button"), CValue("hovered"), CValue(true)});
      // The shuffle button does nothing outside the editor.
      Click(f, "shuffle_button");
    }
    if (n == advanced + 113 && advanced > 0) {
      std::string tips;
      // The whole log is joined, so the single expected entry also proves that no tooltip was
      // shown earlier in the run.
      for (const std::string& c : Calls(w, "scr_tooltip_show")) tips += c + ";";
      got["tooltips"] = tips;
      got["shuffle in the player"] = Slots(f) + " " + M(f, "mode");
      // Flags set by hand are cleared by hand. A click left on the shuffle button could otherwise
      // take effect later, in the editor, where shuffling is allowed.
      for (const char* b : {"pause_button", "play_button", "shuffle_button"}) {
        f.Call(fn_variable_instance_set, {Menu(f, b), CValue("hovered"), CValue(false)});
        f.Call(fn_variable_instance_set, {Menu(f, b), CValue("clicked"), CValue(false)});
      }
      // A marker text: the expected "kept" shows that ejecting a stopped player leaves the
      // dashboard's line alone, while all six slots become empty and the slide to the editor
      // begins.
      Set(f, "obj_snd_dashboard", "music_text", CValue("kept"));
      Click(f, "eject_button");
    }
    if (n == advanced + 114 && advanced > 0) {
      got["eject"] = Slots(f) + " " + M(f, "mode") + " " + M(f, "current_track") + " " + M(f, "playing") + " | " +
                     Dash(f) + " | " + Active(f);
    }
    if (n == advanced + 124 && advanced > 0) {
      Call(f, "scr_music_menu_close");
      // The slide's position and counter are noted at closing and read again 20 steps later. Equal
      // values show that the slide stood still; opening the menu then lets it go on to the editor.
      got["frozen at"] = M(f, "y") + " " + M(f, "mode_tween_t");
    }
    if (n == advanced + 144 && advanced > 0) {
      got["still at"] = M(f, "y") + " " + M(f, "mode_tween_t");
      Call(f, "scr_music_menu_open");
    }
    // The editor.
    const bool cd = S(f, Menu(f, "mode")) == "cd";
    // The arrival is recognised by the mode and not by a step count. The mouse is placed over the
    // first artist's row, and the count of the hover sound so far is kept as the base for the next
    // two checks.
    if (cd && editor == 0 && advanced > 0) {
      editor = n;
      Global(var_MX) = CValue(40);
      Global(var_MY) = CValue(70);
      row = Played(w, "sfx 303");
    }
    if (editor > 0 && n == editor + 1) {
      got["hover"] = M(f, "artist_hovered") + " rows+" + std::to_string(Played(w, "sfx 303") - row);
    }
    if (editor > 0 && n == editor + 2) {
      // The sound count is the same one step later, so resting on a row doesn't repeat the sound.
      got["hover stays"] = "rows+" + std::to_string(Played(w, "sfx 303") - row);
      fold = Played(w, "sfx 302");
      click = true;
    }
    if (editor > 0 && n == editor + 3) {
      got["unfold"] = S(f, Menu(f, "artist_expanded")[0]) + " folds+" + std::to_string(Played(w, "sfx 302") - fold);
      // The first artist is now unfolded, and 80 is the height of its first track. This step's
      // click and the next one both pick that track.
      Global(var_MY) = CValue(80);
      click = true;
    }
    if (editor > 0 && n == editor + 4) click = true;
    if (editor > 0 && n == editor + 5) {
      // Track 0 fills slots 0 and 1, so the next free position is 2. The track's mark is also 2:
      // it counts slots from one and shows the later of the two picks.
      got["two picks of one track"] = Slots(f) + " pos " + M(f, "playlist_add_pos") + " mark " +
                                      S(f, Menu(f, "artist_track_on_playlist")[0][0]) + " picks " +
                                      std::to_string(Played(w, "sfx 304"));
      // The gamepad's cursor on row 7 of a long list: down scrolls by 30 and puts it on row 5.
      const int artists = Menu(f, "artists").Int();
      // All artists are unfolded to make the list long enough to scroll, and the bar is updated at
      // once so that the scroll range is right before the menu handles the press.
      CValue open = Menu(f, "artist_expanded");
      for (int a = 0; a < artists; ++a) open[a] = CValue(true);
      SetMenu(f, "artist_expanded", open);
      const CValue update = f.Call(fn_variable_global_get, {CValue("scr_music_menu_update_scroll_bar")});
      QXL_WITH(m, f, Game_ObjectIndex(f, "obj_music_menu")) { m.CallMethod(update); }
      SetMenu(f, "gp_list_y", CValue(7));
      gamepad = true;
      down = true;
    }
    if (editor > 0 && n == editor + 6) {
      got["gamepad down"] = M(f, "gp_list_y") + " " + M(f, "music_list_scroll_y") + " max " + M(f, "scroll_max");
      gamepad = false;
      // The scroll is undone and every artist but the first folded again, so that 92 falls on the
      // first artist's second track, one 12 pixel row below the 80 used before.
      SetMenu(f, "music_list_scroll_y", CValue(0));
      CValue open = Menu(f, "artist_expanded");
      for (int a = 1; a < Menu(f, "artists").Int(); ++a) open[a] = CValue(false);
      SetMenu(f, "artist_expanded", open);
      Global(var_MY) = CValue(92);
    }
    // Four clicks in four steps put track 1 into slots 2 to 5. The last of them is the sixth pick,
    // which sends the CD in without a button being pressed.
    if (editor > 0 && n >= editor + 7 && n <= editor + 10) click = true;
    if (editor > 0 && n == editor + 11) {
      got["sixth pick"] =
          Slots(f) + " " + M(f, "mode") + " " + M(f, "playing") + " cd in " + std::to_string(Played(w, "sfx 297"));
    }
    // The length of the animation isn't assumed: the first step back in the player is taken, and
    // the stored result keeps the block from running twice. The player comes back stopped, and
    // ejecting again leads to the second visit to the editor.
    if (editor > 0 && n > editor + 11 && S(f, Menu(f, "mode")) == "player" && got.count("back in player") == 0) {
      got["back in player"] =
          M(f, "display_mode") + " " + M(f, "playing") + " " + M(f, "current_track") + " | " + Active(f);
      Click(f, "eject_button");
    }
    if (editor > 0 && cd && n > editor + 11 && second == 0) {
      second = n;
      // Too few tracks for the slots: what there is, the rest empty.
      SetMenu(f, "artists", CValue(1));
      Click(f, "shuffle_button");
    }
    if (second > 0 && n == second + 1) {
      const CValue p = Menu(f, "playlist_track");
      // Shuffling may give either order, so both are accepted. What matters is that each track is
      // used once and the other four slots stay -1 and aren't filled with repeats.
      const bool two = (p[0].Real() == 0 && p[1].Real() == 1) || (p[0].Real() == 1 && p[1].Real() == 0);
      got["shuffle, two tracks"] = std::string(two ? "both" : "?") + " " + S(f, p[2]) + " " + S(f, p[3]) + " " +
                                   S(f, p[4]) + " " + S(f, p[5]) + " " + M(f, "mode") + " play sound " +
                                   std::to_string(Played(w, "sfx 301") > 0);
      // The graveyard: the car's music held, the high-pass filter in, the song from 120 s.
      const CValue road = Make(f, "obj_snd_road");
      f.Call(fn_variable_instance_set, {road, CValue("dest_pos"), CValue(40)});
      // The answer "0" for the destination option picks entry 0 of this array, so the graveyard's
      // position becomes 500.
      f.Call(fn_variable_instance_set, {road, CValue("next_dest_option_x"), ArrayOf(f, {CValue(500)})});
      // The player is marked as playing and not paused first, so the paused state read below must
      // come from creating the graveyard's music.
      SetMenu(f, "playing", CValue(true));
      SetMenu(f, "paused", CValue(false));
      Make(f, "obj_graveyard_music");
      graveyard = n;
      const CValue hp = Get(f, "obj_sound_controller", "music_hp_effect");
      got["graveyard create"] = M(f, "paused") + " bypass " +
                                S(f, f.Call(fn_variable_struct_get, {hp, CValue("bypass")})) + " at " +
                                S(f, Get(f, "obj_graveyard_music", "graveyard_dest_pos")) + " | " +
                                Calls(w, "scr_create_road_temp_object").back();
    }
    // Distances from the graveyard at 500. Each step first reads the gain for the distance set one
    // step earlier and then sets the next, so the first step only sets and the last reading comes
    // in the block below. The gain is 1 up to 100 and 0 from 600; halfway, at 350, it is (600 -
    // 350) / 500 = 0.5.
    const double distances[] = {0, 100, 350, 600, 800};
    if (graveyard > 0 && n >= graveyard + 1 && n <= graveyard + 5) {
      if (n > graveyard + 1)
        got["gain " + std::to_string(int(distances[n - graveyard - 2]))] =
            S(f, Get(f, "obj_graveyard_music", "music_gain"));
      Set(f, "obj_snd_road", "dest_pos", CValue(500 + distances[n - graveyard - 1]));
    }
    if (graveyard > 0 && n == graveyard + 6) {
      got["gain 800"] = S(f, Get(f, "obj_graveyard_music", "music_gain"));
      // Counted just before destroying, so the check sees one stop sound from the destruction
      // itself. The filter's bypass must return to true with it.
      const size_t stops = Played(w, "sfx 305");
      f.Call(fn_instance_destroy, {Game_ObjectIndex(f, "obj_graveyard_music")});
      const CValue hp = Get(f, "obj_sound_controller", "music_hp_effect");
      got["graveyard destroy"] = "bypass " + S(f, f.Call(fn_variable_struct_get, {hp, CValue("bypass")})) +
                                 " stop sounds+" + std::to_string(Played(w, "sfx 305") - stops);
      // With no graveyard among the options the lookup answers -1, which must not be used as an
      // index; the position is 0.
      optionAnswer = "-1";
      Make(f, "obj_graveyard_music");
      got["no graveyard option"] = S(f, Get(f, "obj_graveyard_music", "graveyard_dest_pos"));
      // The limit is set to the current step, so the run ends here and not at step 2000.
      w.frames = n;
    }
  };
  ASSERT_EQ(SoundWorld_Run(w), "");
  const std::pair<const char*, const char*> expected[] = {
      {"fresh", "0 false false held 1 at 0 ref sound 357"},
      {"fresh buttons", "0000000"},
      {"open buttons", "1110010"},
      {"plays before play", "1"},
      {"play", "true false plays 1 resumed 1 | Alpha Song - First Band | 1101110"},
      {"pause", "true true | 1111010"},
      {"paused 200 steps", "0 true"},
      {"closed buttons", "0000000"},
      {"advanced", "Bravo Song - First Band | ref sound 358"},
      {"time string", "0:01"},
      {"back late", "1 restarts 1"},
      {"back early", "0 ref sound 357 | Alpha Song - First Band"},
      {"next while paused", "1 true running 1 held 0"},
      {"next on last", "-1 false | ---- - ---- | 1110010 banter+1"},
      {"next onto a soundless track", "-1 false"},
      {"next onto an empty slot", "-1 false"},
      {"pause while stopped", "true false"},
      {"resume while stopped", "true false -1"},
      {"tooltips", "scr_tooltip_show(0, 0, mm_play_title, mm_play, normal);"},
      {"shuffle in the player", "0 1 -1 3 4 5 player"},
      {"eject", "-1 -1 -1 -1 -1 -1 tween_to_cd -1 false | kept | 1110010"},
      // Closed for 20 steps in the slide's 11th: it stays there.
      {"frozen at", "-4.134659290313721 11"},
      {"still at", "-4.134659290313721 11"},
      {"hover", "0 rows+1"},
      {"hover stays", "rows+1"},
      {"unfold", "true folds+1"},
      {"two picks of one track", "0 0 -1 -1 -1 -1 pos 2 mark 2 picks 2"},
      {"gamepad down", "5 -30 max 112"},
      {"sixth pick", "0 0 1 1 1 1 cd_tween_in false cd in 1"},
      {"back in player", "playlist false -1 | 1110010"},
      {"shuffle, two tracks", "both -1 -1 -1 -1 cd_tween_in play sound 1"},
      {"graveyard create", "true bypass false at 500 | scr_create_road_temp_object(ref sprite 2292, 920, 0, false)"},
      {"gain 0", "1"},
      {"gain 100", "1"},
      {"gain 350", "0.5"},
      {"gain 600", "0"},
      {"gain 800", "0"},
      {"graveyard destroy", "bypass true stop sounds+1"},
      {"no graveyard option", "0"},
  };
  // A key whose step was not reached yields an empty string and fails with its name, which points
  // to the anchor or block that was missed.
  for (const auto& [key, value] : expected) EXPECT_EQ(got[key], value) << key;
}

}  // namespace music_menu_test
