// The credits roll of room 10: all sound stops and the credits music starts
// 9.6 s in; one long marked-up text rises from the bottom edge (faster
// while space or "cancel" is held), then "Thanks for playing" fades in,
// waits for a confirming press, fades out with the music and restarts.
// Invariants: input other than the speed-up is looked at only once the
// closing line has fully faded in; the restart is asked for exactly once,
// in the last fade-out step; the text element is made once, in Create.
#include <string>

#include "game/endings/EndingKit.h"

namespace credits_roll {

using namespace ending_kit;

// Runs the closing credits as a small state machine kept in the instance's mode variable, which
// goes from "scroll" to "done" to "fade_out" and never back. Create starts the music, builds the
// text element and sets the timers; Step moves the text, runs the two fades and changes the mode;
// Draw only reads what they left. Step tests the modes with separate ifs in that same order, so a
// change of mode takes effect within the same step. Position, timers and the playing voice live on
// the instance, so Create must run before the other two events.
constexpr int kMusic = 62, kFontThanks = 23, kKeySpace = 32, kAlignCentre = 1, kAlignTop = 0;

// Role texts of our own: the roll names no one.
const char* const kLines[] = {
    "[spr_credits_title,0]",
    "",
    "Game by [spr_credits_brannick]",
    "",
    "Art by the one who drew the roads",
    "Programming by the one who kept it running",
    "",
    "Sound design by the one with the microphone of the little sound room",
    "",
    "[spr_ui_menu_music_display_cd] Music by:",
    "The band from the motel lounge",
    "The singer at the gas station",
    "The duo from the county fair",
    "The drummer in the garage",
    "The choir of the small chapel",
    "The fiddler by the river",
    "The brass of the harbour",
    "The trio from the night bus",
    "The guitarist on the porch",
    "The pianist of the diner",
    "The whistler in the canyon",
    "The quartet of the old mill",
    "The voice on the late radio",
    "",
    "Music coordinator",
    "The one who found every song",
    "",
    "Funded by",
    "",
    "[spr_titlescreen_vessendal_ca]",
    "",
    "&",
    "",
    "[spr_titlescreen_ostrelune,1]",
    "",
    "QA by the one who broke it first",
    "",
    "Additional character animations by the one who made them walk",
    "",
    "Testers:",
    "The tester who drove all night",
    "The tester who never slept",
    "The tester who read every line",
    "The tester who found the ditch",
    "The tester who came back",
    "",
    "Cover art by the one who painted the car",
    "",
    "Tools:",
    "Game made with",
    "[spr_titlescreen_quorvane_test]",
    "Quill by the text library's author",
    "",
    "Input by the input library's two authors, and friends",
    "",
    "PR:",
    "[spr_credits_pr_logo,0]",
    "",
    "Store Page Localization by ",
    "the translators of the store page",
    "",
    "Thanks to:",
    "Everyone at the first playtest",
    "The neighbours who heard the engine",
    "The friends who lent a sofa",
    "The families who waited",
    "The people at the corner cafe",
    "The mechanics who answered questions",
    "The drivers who gave directions",
    "The ones who sent postcards",
    "The night shift",
    "The early birds",
    "The patient listeners",
    "The ones who asked when it would be done",
    "The ones who never asked",
    "",
    "Special Thanks:",
    "The first player",
    "The last player",
    "The player in between",
    "&",
    "[spr_credits_quenby]",
};

// Puts a line break after each entry, so an empty entry becomes a blank line: "A", "", "B" gives
// A, a blank line, then B. The names in square brackets stay in the string as markup for the text
// element to resolve.
std::string Text() {
  std::string out;
  for (const char* line : kLines) out += std::string(line) + "\r\n";
  // Closing with two line breaks: lines 83 and 84 are empty.
  return out + "\r\n";
}

// Asks the text element for its height on each call, so it can be used only after Create has
// stored that element.
double Height(const CScriptFrame& f) { return Num(Game_CallMember(f, Mine(f, env_scrib), env_get_height)); }

}  // namespace credits_roll

QXL_EVENT(obj_credits, Create, 0) {
  using namespace credits_roll;
  Set(f, env_mode, CValue("scroll"));
  // Must come before the credits music is started, or it would silence that too.
  f.Call(enfn_audio_stop_all);
  const CValue sound = Inst(f, "obj_sound_controller");
  const CValue hp = FieldOf(sound, env_music_hp_effect);
  // Takes the effect out of the signal path so the credits music plays without it. The test covers
  // a sound controller that holds no such effect.
  if (hp.Obj() != nullptr) Var(hp, env_bypass) = CValue(true);
  Set(f, env_music_asset, CValue(kMusic));
  // -1 stands for "nothing is playing" and remains when there is no sound controller, since the
  // music needs that controller's emitter.
  CValue voice(-1);
  if (Num(sound, -1) >= 0) {
    voice =
        f.Call(enfn_audio_play_sound_on, {FieldOf(sound, env_music_emitter), CValue(kMusic), CValue(false), CValue(1)});
  }
  Set(f, env_music_playing, voice);
  // Sets the position on the playing voice and not on the asset, so the 9.6 second offset belongs
  // to this playback. It is skipped when no voice was started.
  if (Num(voice, -1) >= 0) f.Call(enfn_audio_sound_set_track_position, {voice, CValue(9.6)});
  Set(f, env_credits_x, CValue(240));
  Set(f, env_credits_y, CValue(270));
  Set(f, env_credits, CValue(Text().c_str()));
  // The top alignment makes credits_y the upper edge of the text, which the end test in Step
  // relies on. The centre alignment makes credits_x its middle.
  const std::string marked = "[fa_center][fa_top]" + Text();
  const CValue scrib = Call(f, encall_quill, {CValue(marked.c_str()), CValue()});
  Set(f, env_scrib, scrib);
  // Done before anything asks for the height, because the font decides how tall the text is.
  Game_CallMember(f, scrib, env_starting_format, {CValue("fnt_introspection_text"), CValue("c_white_text")});
  Set(f, env_thanks_text, CValue("Thanks for playing"));
  Set(f, env_thanks_alpha, CValue(0));
  Set(f, env_thanks_fade_in, CValue(true));
  Set(f, env_thanks_fade_t, CValue(0));
  Set(f, env_thanks_fade_time, CValue(80));
  Set(f, env_fade_out_t, CValue(0));
  Set(f, env_fade_out_time, CValue(120));
}

// Advances whichever phase is active by one step. Distances and times are counted in steps, not
// seconds, so the roll's pace follows the game's step rate.
QXL_EVENT(obj_credits, Step, 0) {
  using namespace credits_roll;
  if (Is(f, env_mode, "scroll")) {
    double y = R(f, env_credits_y) - 0.2;
    // Either input adds the same 2, and holding both adds it only once. The text then moves 2.2
    // per step instead of 0.2.
    if (f.Call(enfn_keyboard_check, {CValue(kKeySpace)}).Bool() ||
        Flag(Call(f, encall_input_check, {CValue("cancel")}))) {
      y -= 2;
    }
    Set(f, env_credits_y, CValue(y));
    // The roll ends when the lower edge of the text, y plus its height, has reached 0. With a
    // height of 900 the text travels from 270 to -900, or 1170: about 5850 steps at normal speed
    // and 532 with the key held.
    if (y <= -Height(f)) Set(f, env_mode, CValue("done"));
  }
  if (Is(f, env_mode, "done")) {
    if (B(f, env_thanks_fade_in)) {
      const bool done = Tick(f, env_thanks_fade_t, env_thanks_fade_time);
      // The arguments after the timer are start, change and duration: 40 steps into the 80 the
      // alpha is 0.5.
      Set(f, env_thanks_alpha, CValue(Lin(f, R(f, env_thanks_fade_t), 0, 1, R(f, env_thanks_fade_time))));
      if (done) {
        // Reset only after the alpha has been written from the full timer; the other way round the
        // line would drop back to invisible.
        Set(f, env_thanks_fade_t, CValue(0));
        // From the next step on the other branch listens for a press. It wants a new press, so a
        // space bar still held from speeding up does not skip the closing line.
        Set(f, env_thanks_fade_in, CValue(false));
      }
    } else if (f.Call(enfn_keyboard_check_pressed, {CValue(kKeySpace)}).Bool() || Pressed(f, "accept")) {
      Set(f, env_thanks_fade_t, CValue(0));
      Set(f, env_mode, CValue("fade_out"));
      Call(f, encall_scr_sound_fade_out, {Mine(f, env_music_playing), CValue(40)});
    }
  }
  if (Is(f, env_mode, "fade_out")) {
    const bool done = Tick(f, env_fade_out_t, env_fade_out_time);
    // Start 1 and change -1, so the alpha falls to 0: 30 steps into the 120 it is 0.75.
    Set(f, env_thanks_alpha, CValue(Lin(f, R(f, env_fade_out_t), 1, -1, R(f, env_fade_out_time))));
    if (done) f.Call(enfn_game_restart);
  }
}

QXL_EVENT(obj_credits, Draw, 73) {
  using namespace credits_roll;
  // Wipes the picture first, so it has to stay ahead of all drawing in this event.
  f.Call(enfn_draw_clear, {G(env_MENU_COL)});
  GuiBegin(f);
  // Rounds only the drawn copy, to keep the text on whole pixels. Rounding the stored value would
  // freeze the roll, as 270 minus 0.2 is 269.8 and rounds back to 270.
  const CValue y = f.Call(enfn_round, {Mine(f, env_credits_y)});
  Game_CallMember(f, Mine(f, env_scrib), env_draw, {Mine(f, env_credits_x), y});
  // Both modes are needed, or the line would vanish at the press instead of fading out.
  if (Is(f, env_mode, "done") || Is(f, env_mode, "fade_out")) {
    f.Call(enfn_draw_set_font, {CValue(kFontThanks)});
    f.Call(enfn_draw_set_colour, {G(env_TEXT_COL)});
    f.Call(enfn_draw_set_halign, {CValue(kAlignCentre)});
    f.Call(enfn_draw_set_valign, {CValue(kAlignTop)});
    f.Call(enfn_draw_set_alpha, {Mine(f, env_thanks_alpha)});
    f.Call(enfn_draw_text, {Mine(f, env_credits_x), CValue(135), Mine(f, env_thanks_text)});
    // Alpha is global drawing state, so it is restored here; otherwise later drawing would come
    // out as faint as this line.
    f.Call(enfn_draw_set_alpha, {CValue(1)});
  }
  GuiEnd(f);
}
