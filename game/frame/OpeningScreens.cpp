// The three full-screen objects between start-up and play: the disclaimer
// (three lines faded in one after the other, then a press goes to room 1),
// the splash screens over the first title (three pictures faded in and out,
// then the background fades away) and the intro of a new run (three or four
// lines by the endings reached so far, all faded out on a press).
// Invariant: none of them consumes a press, so one press may drive several
// of a screen's transitions in one step, exactly as their Step blocks run.
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace opening_screens {

constexpr int kSetupRoom = 1, kCaptionFont = 5, kHeadingFont = 24, kLineFont = 23, kIntroFont = 4;
constexpr double kSplashBg = 2441189;

bool KeyPressed(const CScriptFrame& f) { return f.Call(tkfn_keyboard_check_pressed, {CValue(1)}).Bool(); }
// The click goes through the gated wrapper, so it counts as no press while the input controller's
// deactivate_mouse is set; the key and verb tests still answer then.
bool ClickPressed(const CScriptFrame& f) { return f.Call(qxl_Script_scr_input_lclick_pressed).Bool(); }

// Key, verb, click: every test runs, none consumes.
bool PressKeyFirst(const CScriptFrame& f) {
  const bool key = KeyPressed(f), verb = TkVerbPressed(f, "accept"), click = ClickPressed(f);
  return key || verb || click;
}
// The intro asks in another order: click, key, verb.
bool PressClickFirst(const CScriptFrame& f) {
  const bool click = ClickPressed(f), key = KeyPressed(f), verb = TkVerbPressed(f, "accept");
  return click || key || verb;
}

// The arguments follow the usual tween order of time, start, change and duration, so the second
// number is how far the value moves and not where it ends. A fade-out therefore passes 1 and -1:
// at t = 10 of 25 that gives 1 - 10/25 = 0.6.
CValue Lin(const CScriptFrame& f, const CValue& t, double b, double c, const CValue& d) {
  return f.Call(qxl_Script_scr_tween_in_lin, {t, CValue(b), CValue(c), d});
}
CValue Sin(const CScriptFrame& f, const CValue& t, double b, double c, const CValue& d) {
  return f.Call(qxl_Script_scr_tween_in_out_sin, {t, CValue(b), CValue(c), d});
}

// Writing at the index equal to the length grows the array, so it can start empty. The screens
// loop up to their texts field and not to this length, so a caller that changes the number of
// lines must change that count too.
CValue Lines(const CScriptFrame& f, std::initializer_list<const char*> lines) {
  CValue array = f.Call(tkfn_array_create, {CValue(0)});
  int i = 0;
  for (const char* line : lines) array[i++] = CValue(line);
  return array;
}

// endings_done as a number; a missing or non-number value counts as 0.
double EndingsDone(const CScriptFrame& f) {
  return TkNumberOr(TkFieldOf(f, "obj_meta_save_controller", "endings_done"), 0);
}

// Alpha is an argument because draw_sprite_ext uses the one it is given and ignores
// draw_set_alpha.
void Draw(const CScriptFrame& f, const CValue& sprite, double x, double y, const CValue& alpha) {
  f.Call(tkfn_draw_sprite_ext,
         {sprite, CValue(0), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), CValue(kTkWhite), alpha});
}

}  // namespace opening_screens

QXL_EVENT(obj_disclaimer, Create, 0) {
  using namespace opening_screens;
  f.Self(tk_title) = CValue("");
  // The six line breaks push the prompt below the other lines: the third entry starts at 60 + 2 *
  // 20 = 100, and with Draw's line height of 12 its words land at 100 + 6 * 12 = 172.
  f.Self(tk_text) = Lines(f, {"Hello. Welcome to Tollmere.", "Please enjoy!\n//the Tollmere road crew",
                              "\n\n\n\n\n\n-Press any key to continue-"});
  f.Self(tk_text_gp) = Lines(f, {"Hello. Welcome to Tollmere.", "Please enjoy!\n//the Tollmere road crew",
                                 "\n\n\n\n\n\n-Press any button to continue-"});
  f.Self(tk_texts) = CValue(3);
  f.Self(tk_current_text) = CValue(0);
  f.Self(tk_text_alpha) = ArrayOf(f, {CValue(0), CValue(0), CValue(0)});
  f.Self(tk_title_x) = CValue(240);
  f.Self(tk_title_y) = CValue(20);
  f.Self(tk_text_x) = CValue(240);
  f.Self(tk_text_start_y) = CValue(60);
  f.Self(tk_text_y_spacing) = CValue(20);
  f.Self(tk_text_fading) = CValue(true);
  f.Self(tk_text_waiting) = CValue(false);
  f.Self(tk_text_fade_t) = CValue(0);
  f.Self(tk_text_fade_time) = CValue(30);
  f.Self(tk_text_wait_t) = CValue(0);
  f.Self(tk_text_wait_time) = CValue(120);
}

QXL_EVENT(obj_disclaimer, Step, 0) {
  using namespace opening_screens;
  if (f.Self(tk_text_fading).Bool()) {
    ++f.Self(tk_text_fade_t);
    // A press during the last line's fade moves on past it: the fade then
    // runs for an entry no line draws, which grows the array by one.
    f.Self(tk_text_alpha)[f.Self(tk_current_text).Int()] =
        Sin(f, f.Self(tk_text_fade_t), 0, 1, f.Self(tk_text_fade_time));
    if (f.Self(tk_text_fade_t).Real() >= f.Self(tk_text_fade_time).Real()) {
      f.Self(tk_text_fade_t) = CValue(0);
      f.Self(tk_text_fading) = CValue(false);
      f.Self(tk_text_waiting) = CValue(true);
    }
  }
  if (f.Self(tk_text_waiting).Bool()) {
    ++f.Self(tk_text_wait_t);
    // A press fills the wait counter instead of moving on by itself, so a press and a time-out
    // share the one path below.
    if (PressKeyFirst(f)) f.Self(tk_text_wait_t) = f.Self(tk_text_wait_time);
    if (f.Self(tk_text_wait_t).Real() >= f.Self(tk_text_wait_time).Real()) {
      f.Self(tk_text_wait_t) = CValue(0);
      ++f.Self(tk_current_text);
      if (f.Self(tk_current_text).Real() >= f.Self(tk_texts).Real()) {
        // Once the fade is over too, the last block takes over in this same step: a press that
        // ended the last wait is still seen there and changes the room at once. After a time-out
        // the screen stays until a press comes.
        f.Self(tk_text_waiting) = CValue(false);
      } else {
        // The waiting flag stays set, so the next line's wait counts alongside its fade. Without a
        // press the first line takes 30 + 119 = 149 steps, because its wait starts on the fade's
        // last step, and each later one takes 120, 30 of them fading.
        f.Self(tk_text_fading) = CValue(true);
      }
    }
  }
  if (!f.Self(tk_text_fading).Bool() && !f.Self(tk_text_waiting).Bool() && PressKeyFirst(f)) {
    f.Call(tkfn_room_goto, {CValue(kSetupRoom)});
  }
}

QXL_EVENT(obj_disclaimer, Draw, 73) {
  using namespace opening_screens;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tkfn_draw_clear_alpha, {Global(tk_MENU_COL).Get(), CValue(1)});
  f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  f.Call(tkfn_draw_set_font, {CValue(kHeadingFont)});
  f.Call(tkfn_draw_set_colour, {Global(tk_TEXT_COL).Get()});
  f.Call(tkfn_draw_text, {f.Self(tk_title_x).Get(), f.Self(tk_title_y).Get(), f.Self(tk_title).Get()});
  f.Call(tkfn_draw_set_font, {CValue(kLineFont)});
  const bool gamepad = TkUsingGamepad(f);
  for (int i = 0; i < f.Self(tk_texts).Int(); ++i) {
    f.Call(tkfn_draw_set_alpha, {f.Self(tk_text_alpha)[i].Get()});
    const CValue line = (gamepad ? f.Self(tk_text_gp) : f.Self(tk_text))[i];
    const double y = f.Self(tk_text_start_y).Real() + i * f.Self(tk_text_y_spacing).Real();
    f.Call(tkfn_draw_text_ext, {f.Self(tk_text_x).Get(), CValue(y), line, CValue(12), CValue(300)});
    f.Call(tkfn_draw_set_alpha, {CValue(1)});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_splash_screens, Create, 0) {
  using namespace opening_screens;
  Game_SetDepth(f, -99);
  f.Self(tk_bg_col) = CValue(kSplashBg);
  f.Self(tk_bg_alpha) = CValue(1);
  f.Self(tk_splash_screens) = CValue(3);
  f.Self(tk_splash_sprite) = ArrayOf(f, {CValue(4205), CValue(4202), CValue(4211)});
  f.Self(tk_splash_text) = ArrayOf(f, {CValue("presents"), CValue("supported by"), CValue("")});
  for (const CVariableBinding* v :
       {&tk_splash_w, &tk_splash_h, &tk_splash_x, &tk_splash_y, &tk_splash_text_x, &tk_splash_text_y}) {
    // Each field gets an array of its own; with one shared array the writes in the loop below
    // would overwrite each other.
    f.Self(*v) = f.Call(tkfn_array_create, {CValue(0)});
  }
  for (int i = 0; i < 3; ++i) {
    const CValue sprite = f.Self(tk_splash_sprite)[i];
    f.Self(tk_splash_text_x)[i] = CValue(240);
    f.Self(tk_splash_text_y)[i] = CValue(100);
    f.Self(tk_splash_w)[i] = f.Call(tkfn_sprite_get_width, {sprite});
    f.Self(tk_splash_h)[i] = f.Call(tkfn_sprite_get_height, {sprite});
    // This centres the picture on (240, 135), the middle of the 480 by 270 view, for a sprite
    // whose origin is its top left corner: a width of 100 gives x = 190.
    f.Self(tk_splash_x)[i] = CValue(240 - f.Self(tk_splash_w)[i].Real() / 2);
    f.Self(tk_splash_y)[i] = CValue(135 - f.Self(tk_splash_h)[i].Real() / 2);
  }
  // This has to follow the loop, which fills in the position and height and would otherwise write
  // 100 over it. A height of 90 gives a top of 135 - 45 = 90 and a caption at 90 + 90 + 6 = 186.
  f.Self(tk_splash_text_y)[0] = CValue(f.Self(tk_splash_y)[0].Real() + f.Self(tk_splash_h)[0].Real() + 6);
  f.Self(tk_splash_text_y)[1] = CValue(f.Self(tk_splash_y)[1].Real() - f.Self(tk_splash_h)[1].Real() / 2 - 2);
  f.Self(tk_current_splash) = CValue(0);
  f.Self(tk_splash_alpha) = CValue(0);
  f.Self(tk_mode) = CValue("tween_in");
  f.Self(tk_tween_t) = CValue(0);
  f.Self(tk_tween_time) = CValue(25);
  f.Self(tk_splash_t) = CValue(0);
  f.Self(tk_splash_time) = CValue(80);
  f.Self(tk_die_t) = CValue(0);
  f.Self(tk_die_time) = CValue(25);
}

// The blocks stand in the order the modes follow, so a mode set in one block already runs its
// first step in the next. With no press a picture takes 25 + 80 + 25 less the two shared steps,
// 128 in all. Three take 384, and the background's 25-step fade, which shares one more, destroys
// the object on step 408.
QXL_EVENT(obj_splash_screens, Step, 0) {
  using namespace opening_screens;
  if (TkIs(f.Self(tk_mode), "tween_in")) {
    ++f.Self(tk_tween_t);
    f.Self(tk_splash_alpha) = Lin(f, f.Self(tk_tween_t), 0, 1, f.Self(tk_tween_time));
    if (f.Self(tk_tween_t).Real() >= f.Self(tk_tween_time).Real()) {
      // The fade-out uses the same counter and would finish on its first step if this stayed at
      // 25.
      f.Self(tk_tween_t) = CValue(0);
      f.Self(tk_mode) = CValue("linger");
    }
  }
  if (TkIs(f.Self(tk_mode), "linger")) {
    ++f.Self(tk_splash_t);
    // No other mode asks for a press, so a press cuts one picture's wait short and leaves its
    // fades whole.
    if (f.Self(tk_splash_t).Real() >= f.Self(tk_splash_time).Real() || PressKeyFirst(f)) {
      f.Self(tk_splash_t) = CValue(0);
      f.Self(tk_mode) = CValue("tween_out");
    }
  }
  if (TkIs(f.Self(tk_mode), "tween_out")) {
    ++f.Self(tk_tween_t);
    f.Self(tk_splash_alpha) = Lin(f, f.Self(tk_tween_t), 1, -1, f.Self(tk_tween_time));
    if (f.Self(tk_tween_t).Real() >= f.Self(tk_tween_time).Real()) {
      ++f.Self(tk_current_splash);
      if (f.Self(tk_current_splash).Real() < f.Self(tk_splash_screens).Real()) {
        f.Self(tk_tween_t) = CValue(0);
        f.Self(tk_mode) = CValue("tween_in");
      } else {
        f.Self(tk_mode) = CValue("die");
      }
    }
  }
  if (TkIs(f.Self(tk_mode), "die")) {
    ++f.Self(tk_die_t);
    f.Self(tk_bg_alpha) = Lin(f, f.Self(tk_die_t), 1, -1, f.Self(tk_die_time));
    if (f.Self(tk_die_t).Real() >= f.Self(tk_die_time).Real()) f.Call(tkfn_instance_destroy);
  }
}

QXL_EVENT(obj_splash_screens, Draw, 73) {
  using namespace opening_screens;
  f.Call(qxl_Script_scr_draw_gui_begin);
  // The background stays at alpha 1 until the die mode, so the pictures fade against a solid
  // colour and what lies behind shows through only at the end.
  f.Call(tkfn_draw_set_alpha, {f.Self(tk_bg_alpha).Get()});
  f.Call(tkfn_draw_set_colour, {f.Self(tk_bg_col).Get()});
  f.Call(tkfn_draw_rectangle, {CValue(0), CValue(0), CValue(480), CValue(270), CValue(false)});
  f.Call(tkfn_draw_set_alpha, {CValue(1)});
  f.Call(tkfn_draw_set_font, {CValue(kCaptionFont)});
  // In the die mode current_splash is 3, one past the last entry of the three-element arrays, so
  // it must not be used as an index.
  if (!TkIs(f.Self(tk_mode), "die")) {
    const int c = f.Self(tk_current_splash).Int();
    f.Call(tkfn_draw_set_colour, {Global(tk_TEXT_COL).Get()});
    f.Call(tkfn_draw_set_valign, {CValue(kTkAlignMiddle)});
    f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
    f.Call(tkfn_draw_set_alpha, {f.Self(tk_splash_alpha).Get()});
    f.Call(tkfn_draw_text,
           {f.Self(tk_splash_text_x)[c].Get(), f.Self(tk_splash_text_y)[c].Get(), f.Self(tk_splash_text)[c].Get()});
    f.Call(tkfn_draw_set_alpha, {CValue(1)});
    Draw(f, f.Self(tk_splash_sprite)[c], f.Self(tk_splash_x)[c].Real(), f.Self(tk_splash_y)[c].Real(),
         f.Self(tk_splash_alpha));
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_intro, Create, 0) {
  using namespace opening_screens;
  const double done = EndingsDone(f);
  f.Self(tk_text) = Lines(
      f, {"The summer sprawls out before you as you're about to go on your first big road trip alone.",
          "It's the early 2000s, you've recently got your license.", "You're young, take it easy, you have time..."});
  f.Self(tk_texts) = CValue(3);
  // These tests are not an else-chain: each one that holds replaces the lines set before it, so
  // they must stay in ascending order. With done = 2 the first two hold and the second's lines
  // remain. The later sets also rely on the count of 4 set here.
  if (done > 0) {
    f.Self(tk_text) =
        Lines(f, {"The summer stretches out before your memory, as you try to relive your big trip.",
                  "It was the early 2000s, right?", "You had your license for a while but hadn't decided on a car yet.",
                  "You're young, for what it's worth, you have time..."});
    f.Self(tk_texts) = CValue(4);
  }
  if (done > 1) {
    f.Self(tk_text) = Lines(f, {"You knew the ropes, you'd done this before - at least once before.",
                                "Yet, the butterflies in your stomach still fluttered...",
                                "...as the nurse arranged a convoy of red pills on the road map.",
                                "You're young, you mutter, you have time..."});
  }
  if (done > 2) {
    f.Self(tk_text) =
        Lines(f, {"The memory invites you out again.", "It feels like nothing has changed.",
                  "You're still looking for more.", "You were young, this life was yours, you had time..."});
  }
  f.Self(tk_text_alpha) = f.Call(tkfn_array_create, {CValue(0)});
  // The alphas come after the choice of text because their number, 3 or 4, depends on it. Draw
  // reads one for every line, including those Step has not reached yet.
  for (int i = 0; i < f.Self(tk_texts).Int(); ++i) f.Self(tk_text_alpha)[i] = CValue(0);
  f.Self(tk_text_overall_alpha) = CValue(1);
  f.Self(tk_current_text) = CValue(0);
  f.Self(tk_mode) = CValue("tween_in_text");
  f.Self(tk_tween_in_t) = CValue(0);
  f.Self(tk_tween_in_time) = CValue(30);
  f.Self(tk_tween_out_t) = CValue(0);
  f.Self(tk_tween_out_time) = CValue(70);
  f.Self(tk_text_x) = CValue(240);
  f.Self(tk_text_start_y) = CValue(100);
  f.Self(tk_text_y_spc) = CValue(22);
  // The road controller's own road_env is handed to the environment script; without a road
  // controller the block has nothing to run for.
  QXL_WITH(w, f, TkObj(f, "obj_road_controller")) {
    Game_CallByName(f, tkcall_scr_trigger_env_change, {w.Self(tk_road_env).Get()});
  }
}

QXL_EVENT(obj_intro, Step, 0) {
  using namespace opening_screens;
  if (TkIs(f.Self(tk_mode), "tween_in_text")) {
    ++f.Self(tk_tween_in_t);
    f.Self(tk_text_alpha)[f.Self(tk_current_text).Int()] =
        Lin(f, f.Self(tk_tween_in_t), 0, 1, f.Self(tk_tween_in_time));
    if (f.Self(tk_tween_in_t).Real() >= f.Self(tk_tween_in_time).Real()) {
      f.Self(tk_mode) = CValue("text_linger");
      f.Self(tk_tween_in_t) = CValue(0);
    }
  }
  // There is no time-out here: a finished line waits for a press, and a press during a fade is
  // lost unless it falls on the fade's last step. At the fastest, presses on steps 30, 60 and 90
  // take a three-line intro to its fade-out, which ends on step 159.
  if (TkIs(f.Self(tk_mode), "text_linger") && PressClickFirst(f)) {
    ++f.Self(tk_current_text);
    if (f.Self(tk_current_text).Real() >= f.Self(tk_texts).Real()) {
      // The index is put back on the last line, so it stays inside the arrays.
      f.Self(tk_current_text) = CValue(f.Self(tk_texts).Real() - 1);
      f.Self(tk_mode) = CValue("done");
    } else {
      f.Self(tk_mode) = CValue("tween_in_text");
      f.Self(tk_tween_in_t) = CValue(0);
    }
  }
  // The press that set the done mode is still seen here, so the fade-out begins in the same step.
  if (TkIs(f.Self(tk_mode), "done") && PressClickFirst(f)) f.Self(tk_mode) = CValue("tween_out");
  if (TkIs(f.Self(tk_mode), "tween_out")) {
    ++f.Self(tk_tween_out_t);
    f.Self(tk_text_overall_alpha) = Lin(f, f.Self(tk_tween_out_t), 1, -1, f.Self(tk_tween_out_time));
    if (f.Self(tk_tween_out_t).Real() >= f.Self(tk_tween_out_time).Real()) f.Call(tkfn_instance_destroy);
  }
}

QXL_EVENT(obj_intro, Draw, 73) {
  using namespace opening_screens;
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tkfn_draw_set_font, {CValue(kIntroFont)});
  f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  for (int i = 0; i < f.Self(tk_texts).Int(); ++i) {
    // Two factors let all lines fade out together while each keeps its own alpha: a shown line at
    // 1, with the fade-out at 35 of 70, is drawn at 1 * 0.5 = 0.5.
    f.Call(tkfn_draw_set_alpha, {CValue(f.Self(tk_text_alpha)[i].Real() * f.Self(tk_text_overall_alpha).Real())});
    const double y = f.Self(tk_text_start_y).Real() + i * f.Self(tk_text_y_spc).Real();
    f.Call(qxl_Script_scr_draw_text_outline, {f.Self(tk_text_x).Get(), CValue(y), f.Self(tk_text)[i].Get(),
                                              Global(tk_TEXT_COL).Get(), Global(tk_MENU_COL).Get()});
  }
  f.Call(tkfn_draw_set_alpha, {CValue(1)});
  f.Call(qxl_Script_scr_draw_gui_end);
}
