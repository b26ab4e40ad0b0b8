// The title room's controller: the press-start close-up, the menu (a 2 x 2
// grid in place, or after the zoom-out to the ending props a list at the
// right with the ending book), the new-game confirmation, the outro into
// the epilogue, and the new-game start. Its drawing is in TitleScreenDraw.cpp.
// Invariants: the A key never leaves press-start and nothing does while a
// splash screen exists; the gamepad is ignored in the step the menu opens
// (or the box closes) and the next; every way out of the title, the two
// into room 9 included, clears the title room's persistence.
#include <algorithm>

#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace title_screen {

constexpr int kKeyA = 65, kKeyZ = 90, kKeyC = 67, kKeyCtrl = 17;
constexpr int kNewRunRoom = 7, kEpilogueRoom = 9;
constexpr double kTextCol = 14416637, kPressedCol = 8689561;

// Each key serves twice in Create: appended to "spr_title_prop_" it names the sprite, and by
// itself it looks up the ending. The position here is the index in the table_sprite arrays, and
// Create's loop and table_sprites both count on ten entries.
const char* const kPropKeys[] = {"prison",   "party", "festival", "original", "game_over",
                                 "mountain", "race",  "rehab",    "work",     "inheritance"};

CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(tkfn_asset_get_index, {CValue(name)}); }

void Sfx(const CScriptFrame& f, const char* name, bool loop) { TkSfx(f, Asset(f, name), loop, false); }

// The music filter of the sound controller (true switches it off).
void MusicFilterBypass(const CScriptFrame& f, bool bypass) {
  // A controller whose music effect is not made yet has nothing to switch.
  const CValue effect = TkFieldOf(f, "obj_sound_controller", "music_hp_effect");
  if (effect.Obj() != nullptr) f.Of(effect, tk_bypass) = CValue(bypass);
}

// The book exists only once its opening animation has finished, so the ways out of the title call
// this without knowing whether there is one.
void DestroyBook(const CScriptFrame& f) {
  if (TkExists(f, "obj_ending_book")) f.Call(tkfn_instance_destroy, {TkObj(f, "obj_ending_book")});
}

// Must run while the title is still the current room, because room_persistent applies to that
// room. A room left persistent would come back in its old state instead of running Create again.
void NotPersistent(const CScriptFrame& f) { TkSelfSet(f, "room_persistent", CValue(false)); }

CValue MakeButton(const CScriptFrame& f, const char* label, double x, double y) {
  const CValue button = f.Call(qxl_Script_scr_create_button_text,
                               {CValue(x), CValue(y), CValue(-5), CValue(label), Asset(f, "fnt_title_menu")});
  return button;
}

// True on the press itself and again whenever the repeat check fires, so a held direction keeps
// stepping. Accept is tested with the plain press alone and does not repeat.
bool Direction(const CScriptFrame& f, const char* verb) {
  return TkVerbPressed(f, verb) || Game_CallByName(f, tkcall_input_check_repeat, {CValue(verb)}).Bool();
}

// Only reads the flag. An action that leaves the menu usable has to call ClearClick, or it would
// run again in the next Step.
bool Clicked(const CScriptFrame& f, const CVariableBinding& button) { return f.Of(f.Self(button), tk_clicked).Bool(); }
void ClearClick(const CScriptFrame& f, const CVariableBinding& button) {
  f.Of(f.Self(button), tk_clicked) = CValue(false);
}

// Leaves zoom_time alone: the caller may still change the duration afterwards, as the press-start
// part does, because the zoom part of the Step reads it later.
void StartZoom(const CScriptFrame& f) {
  f.Self(tk_zooming) = CValue(true);
  f.Self(tk_zoom_t) = CValue(0);
  f.Self(tk_main_menu_ii) = CValue(2);
}

// Shared by the debug key and the end of the book closing. room_goto takes effect after the
// running event, so the rest of the Step still executes.
void GoToEpilogue(const CScriptFrame& f) {
  DestroyBook(f);
  NotPersistent(f);
  f.Call(tkfn_room_goto, {CValue(kEpilogueRoom)});
}

// Moves the gamepad focus and turns an accept press into the button's clicked flag, which Actions
// reads in the same Step. The layout follows menu_button_list: a single index into gp_button for
// the list, a column and a row for the grid. While the focus is in the book or the just-pressed
// lock is set, it touches no button.
void Navigate(const CScriptFrame& f) {
  if (!TkUsingGamepad(f) || f.Self(tk_gp_in_book).Bool() || f.Self(tk_gp_button_just_pressed).Bool()) return;
  if (f.Self(tk_menu_button_list).Bool()) {
    int cur = f.Self(tk_gp_button_current).Int();
    const CValue list = f.Self(tk_gp_button);
    if (Direction(f, "up")) {
      TkHoverSound(f);
      --cur;
      // Index 0 is the ending button, which can be inactive. Going up from 1 then gives 0 and
      // falls back to 1, so the focus stays on CONTINUE; with the button active it rests on 0.
      if (cur <= 0) {
        cur = 0;
        if (!f.Of(list[0], tk_active).Bool()) cur = 1;
      }
    } else if (Direction(f, "down")) {
      TkHoverSound(f);
      // Stops at the last entry, index 4 of 5, without wrapping to the top.
      cur = std::min(cur + 1, f.Self(tk_gp_buttons).Int() - 1);
    }
    f.Self(tk_gp_button_current) = CValue(cur);
    // Hands the focus to the book at its cell 2, 1. This Step still goes on to mark the current
    // button; from the next one the test of gp_in_book at the top keeps the list still.
    if (TkExists(f, "obj_ending_book") && TkVerbPressed(f, "left")) {
      TkHoverSound(f);
      f.Self(tk_gp_in_book) = CValue(true);
      f.Of(TkObj(f, "obj_ending_book"), tk_gp_x) = CValue(2);
      f.Of(TkObj(f, "obj_ending_book"), tk_gp_y) = CValue(1);
    }
    const CValue button = list[cur];
    f.Of(button, tk_hovered) = CValue(true);
    // An inactive button can hold the focus but is never clicked from here, which is how CONTINUE
    // behaves when there is no save.
    if (TkVerbPressed(f, "accept") && f.Of(button, tk_active).Bool()) f.Of(button, tk_clicked) = CValue(true);
    return;
  }
  // The first index is the column and the second the row: 0, 1 is NEW GAME and 1, 0 is OPTIONS.
  // The four directions are tested independently, so up and right in one Step move diagonally; the
  // clamp comes after all of them and holds the focus at the edges.
  int gx = f.Self(tk_gp_start_button_x).Int(), gy = f.Self(tk_gp_start_button_y).Int();
  if (Direction(f, "up")) {
    TkHoverSound(f);
    --gy;
  }
  if (Direction(f, "down")) {
    TkHoverSound(f);
    ++gy;
  }
  if (Direction(f, "left")) {
    TkHoverSound(f);
    --gx;
  }
  if (Direction(f, "right")) {
    TkHoverSound(f);
    ++gx;
  }
  gx = std::clamp(gx, 0, 1);
  gy = std::clamp(gy, 0, 1);
  f.Self(tk_gp_start_button_x) = CValue(gx);
  f.Self(tk_gp_start_button_y) = CValue(gy);
  const CValue button = f.Self(tk_gp_start_button)[gx][gy];
  f.Of(button, tk_hovered) = CValue(true);
  if (TkVerbPressed(f, "accept") && f.Of(button, tk_active).Bool()) f.Of(button, tk_clicked) = CValue(true);
}

// Answers false when the Step must end at once (the game is ending).
bool Actions(const CScriptFrame& f) {
  if (Clicked(f, tk_new_game_button)) {
    // With a save to lose, the start waits for the answer in the prompt, and menu mode "prompt"
    // keeps Navigate and Actions from running until the box is gone. Without one the run starts at
    // once.
    if (f.Self(tk_save_exists).Bool()) {
      f.Self(tk_new_game_prompt) = f.Call(qxl_Script_scr_create_prompt,
                                          {CValue("New game"), f.Self(tk_new_game_prompt_text).Get(), f.SelfValue()});
      f.Self(tk_menu_mode) = CValue("prompt");
    } else {
      f.Call(qxl_Script_scr_title_screen_start_new_game);
    }
    // Cleared on both paths: a flag still set when the prompt closes would open it again straight
    // away.
    ClearClick(f, tk_new_game_button);
  }
  if (Clicked(f, tk_continue_button)) {
    DestroyBook(f);
    f.Call(tkfn_audio_stop_all);
    ClearClick(f, tk_continue_button);
    // Switches off the music filter that leaving press-start turned on before the zoom; it would
    // otherwise stay on after the title.
    MusicFilterBypass(f, true);
    NotPersistent(f);
    Game_CallByName(f, tkcall_scr_load_game);
  }
  if (Clicked(f, tk_options_button)) {
    ClearClick(f, tk_options_button);
    Game_CallByName(f, tkcall_scr_open_options);
  }
  if (Clicked(f, tk_exit_button)) {
    f.Call(tkfn_game_end);
    return false;
  }
  // The book plays the outro, so the click counts only while a book exists. Mode "outro" stops the
  // menu part of the Step, and the other four buttons are made inactive so they can't be used
  // meanwhile. The way on to the epilogue is the book closing part, once close_book is set.
  if (Clicked(f, tk_ending_button) && TkExists(f, "obj_ending_book")) {
    for (const CVariableBinding* b : {&tk_continue_button, &tk_new_game_button, &tk_options_button, &tk_exit_button}) {
      f.Of(f.Self(*b), tk_active) = CValue(false);
    }
    f.Of(f.Self(tk_ending_button), tk_active) = f.Self(tk_show_ending_button);
    f.Self(tk_mode) = CValue("outro");
    f.Of(TkObj(f, "obj_ending_book"), tk_outro_tween) = CValue(true);
  }
  return true;
}

}  // namespace title_screen

// Sets up the press-start state: all five buttons are made now but stay inactive until the Step
// leaves press-start, and the start and goal values of the zoom are laid down for the Step to
// interpolate. Settings and splash screens belong to the first arrival only, not to a return
// through scr_game_restart.
QXL_EVENT(obj_title_screen_controller, Create, 0) {
  using namespace title_screen;
  // A meta save that has not said whether a run save exists counts as none.
  f.Self(tk_save_exists) = CValue(TkFieldOf(f, "obj_meta_save_controller", "save_exists").Bool());
  Sfx(f, "snd_title_loop", true);
  if (!CValue(Global(tk_RESTARTING)).Bool()) {
    // The ini functions work on the one file that is open, so the settings are loaded between the
    // open and the close.
    f.Call(tkfn_ini_open, {CValue("savedata/settings.ini")});
    Game_CallByName(f, tkcall_scr_load_settings);
    f.Call(tkfn_ini_close);
    f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), TkObj(f, "obj_splash_screens")});
  }
  // Cleared only after the test above has used it; left set, it would make a later arrival count
  // as a restart too.
  Global(tk_RESTARTING) = CValue(false);
  const bool trailer = CValue(Global(tk_TRAILER_BUILD)).Bool();
  f.Self(tk_mode) = CValue("press_start");
  f.Self(tk_menu_mode) = CValue("main");
  f.Self(tk_show_ending_button) = CValue(false);
  f.Self(tk_new_game_prompt) = CValue(kTkNoInstance);
  f.Self(tk_new_game_prompt_text) = CValue("Start a new run and overwrite existing run?");
  f.Self(tk_press_start_text) = CValue(trailer ? "WISHLIST ON STEAM" : "PRESS ANY KEY");
  f.Self(tk_press_start_x) = CValue(240);
  f.Self(tk_press_start_y) = CValue(240);
  f.Self(tk_text_col) = CValue(kTextCol);
  struct Made {
    const CVariableBinding &button, &bx, &by;
    const char* label;
    double x, y;
  };
  // The four main buttons form the grid of gp_start_button: x 208 and 272 are its columns, y 226
  // and 246 its rows. Moving one here means changing its place there as well, or the gamepad would
  // step in the wrong direction.
  const Made made[] = {{tk_ending_button, tk_ending_button_x, tk_ending_button_y, "STAND UP", 288, 246},
                       {tk_continue_button, tk_continue_button_x, tk_continue_button_y, "CONTINUE", 208, 226},
                       {tk_new_game_button, tk_new_game_button_x, tk_new_game_button_y, "NEW GAME", 208, 246},
                       {tk_options_button, tk_options_button_x, tk_options_button_y, "OPTIONS", 272, 226},
                       {tk_exit_button, tk_exit_button_x, tk_exit_button_y, "EXIT", 272, 246}};
  for (const Made& m : made) {
    f.Self(m.bx) = CValue(m.x);
    f.Self(m.by) = CValue(m.y);
    f.Self(m.button) = MakeButton(f, m.label, m.x, m.y);
    f.Call(qxl_Script_scr_button_set_colors,
           {f.Self(m.button).Get(), CValue(kTextCol), CValue(kPressedCol), CValue(kTkWhite)});
    f.Of(f.Self(m.button), tk_active) = CValue(false);
  }
  f.Self(tk_button_x_right) = CValue(390);
  f.Self(tk_button_y_start_right) = CValue(132);
  f.Self(tk_menu_button_list) = CValue(false);
  // Top to bottom order of the list at the right, matching the offsets given when the zoom ends.
  // gp_buttons is its length, and the starting index 1 is CONTINUE.
  f.Self(tk_gp_button) =
      ArrayOf(f, {f.Self(tk_ending_button).Get(), f.Self(tk_continue_button).Get(), f.Self(tk_new_game_button).Get(),
                  f.Self(tk_options_button).Get(), f.Self(tk_exit_button).Get()});
  f.Self(tk_gp_buttons) = CValue(5);
  f.Self(tk_gp_button_current) = CValue(1);
  // Outer arrays are columns, inner ones rows, as Navigate indexes them.
  f.Self(tk_gp_start_button) =
      ArrayOf(f, {ArrayOf(f, {f.Self(tk_continue_button).Get(), f.Self(tk_new_game_button).Get()}),
                  ArrayOf(f, {f.Self(tk_options_button).Get(), f.Self(tk_exit_button).Get()})});
  f.Self(tk_gp_start_button_x) = CValue(0);
  f.Self(tk_gp_start_button_y) = CValue(0);
  f.Self(tk_gp_button_just_pressed) = CValue(false);
  f.Self(tk_gp_in_book) = CValue(false);
  f.Self(tk_zooming) = CValue(false);
  f.Self(tk_zoom_done) = CValue(false);
  f.Self(tk_zoom_t) = CValue(0);
  f.Self(tk_zoom_time_fast) = CValue(60);
  f.Self(tk_zoom_time_ending) = CValue(300);
  // The short duration is the default; the press-start part swaps in the 300 steps when the game
  // comes back from an ending.
  f.Self(tk_zoom_time) = f.Self(tk_zoom_time_fast);
  f.Self(tk_title_sprite_x) = CValue(0);
  f.Self(tk_title_sprite_y) = CValue(0);
  f.Self(tk_title_sprite_scale) = CValue(1);
  f.Self(tk_title_sprite_zoom_x_goal) = CValue(166);
  f.Self(tk_title_sprite_zoom_y_goal) = CValue(58);
  f.Self(tk_title_sprite_scale_goal) = CValue(0.31);
  f.Self(tk_bg_sprite) = Asset(f, "spr_title_bg");
  f.Self(tk_bg_sprite_scale) = CValue(3.1);
  // Puts the background's point 166, 58 at 0, 0, where the title sprite starts: at scale 3.1 that
  // is an offset of -514.6, -179.8. At the end of the zoom the background is at 0, 0 with scale 1,
  // so the same point lies at 166, 58, the title sprite's goal. Change either pair and the title
  // slides off its place in the picture.
  f.Self(tk_bg_sprite_x) = CValue(-166 * 3.1);
  f.Self(tk_bg_sprite_y) = CValue(-58 * 3.1);
  // Kept apart from the current values, which the zoom overwrites in each of its steps and so
  // cannot use as its starting point.
  f.Self(tk_bg_sprite_zoom_x_start) = f.Self(tk_bg_sprite_x);
  f.Self(tk_bg_sprite_zoom_y_start) = f.Self(tk_bg_sprite_y);
  f.Self(tk_bg_sprite_scale_start) = f.Self(tk_bg_sprite_scale);
  f.Self(tk_bg_sprite_zoom_x_goal) = CValue(0);
  f.Self(tk_bg_sprite_zoom_y_goal) = CValue(0);
  f.Self(tk_bg_sprite_scale_goal) = CValue(1);
  f.Self(tk_main_menu_ii) = CValue(0);
  f.Self(tk_smoker_sprite) = Asset(f, "spr_title_smoker");
  f.Self(tk_smoker_ii) = CValue(0);
  f.Self(tk_smoker_is) = CValue(0.1);
  f.Self(tk_smoker_iis) = f.Call(tkfn_sprite_get_number, {f.Self(tk_smoker_sprite).Get()});
  f.Self(tk_book_sprite) = Asset(f, "spr_title_book");
  f.Self(tk_book_ii) = CValue(0);
  f.Self(tk_book_is) = CValue(0.2);
  f.Self(tk_book_iis) = f.Call(tkfn_sprite_get_number, {f.Self(tk_book_sprite).Get()});
  f.Self(tk_animate_book) = CValue(false);
  f.Self(tk_close_book) = CValue(false);
  f.Self(tk_book_things_alpha) = CValue(1);
  // A trailer build starts with this text invisible; the debug A key then fades it in.
  f.Self(tk_bottom_text_alpha) = CValue(trailer ? 0 : 1);
  f.Self(tk_bottom_text_alpha_tween) = CValue(false);
  f.Self(tk_bottom_text_alpha_t) = CValue(0);
  f.Self(tk_bottom_text_alpha_time) = CValue(120);
  f.Self(tk_table_sprites) = CValue(10);
  for (const CVariableBinding* v : {&tk_table_sprite_name, &tk_table_sprite, &tk_table_sprite_active}) {
    f.Self(*v) = f.Call(tkfn_array_create, {CValue(0)});
  }
  for (int i = 0; i < 10; ++i) {
    const std::string key = kPropKeys[i];
    f.Self(tk_table_sprite_name)[i] = CValue(key.c_str());
    f.Self(tk_table_sprite)[i] = Asset(f, ("spr_title_prop_" + key).c_str());
    // The "original" prop is on the table from the start and is not looked up as an ending. The
    // others appear once their ending has been reached.
    bool shown = key == "original";
    if (!shown) {
      const CValue id = Game_CallByName(f, tkcall_scr_ending_get_id, {CValue(key.c_str())});
      shown = Game_CallByName(f, tkcall_scr_ending_got, {id}).Bool();
    }
    f.Self(tk_table_sprite_active)[i] = CValue(shown);
  }
}

// Ends the gamepad lock. Alarms count down before the Step event, so an alarm of 2 set in Step 10
// goes to 1 before Step 11 and fires before Step 12, the first in which Navigate responds again.
QXL_EVENT(obj_title_screen_controller, Alarm, 0) { f.Self(tk_gp_button_just_pressed) = CValue(false); }

// The parts run in a fixed order and pass state on within one Step: leaving press-start reaches
// the menu part at once, and a zoom started above advances by its first step below. Only the exit
// button cuts the Step short.
QXL_EVENT(obj_title_screen_controller, Step, 0) {
  using namespace title_screen;
  // 1. Smoker.
  f.Self(tk_smoker_ii) += CValue(f.Self(tk_smoker_is));
  // At 0.1 a step each frame shows for about ten steps, and reaching the frame count starts the
  // loop over.
  if (f.Self(tk_smoker_ii).Real() >= f.Self(tk_smoker_iis).Real()) f.Self(tk_smoker_ii) = CValue(0);
  const bool debug = CValue(Global(tk_DEBUG_COMMANDS)).Bool();
  // Read once because two parts need it: it starts the debug fade, and it is kept from counting as
  // the key that leaves press-start.
  const bool keyA = f.Call(tkfn_keyboard_check_pressed, {CValue(kKeyA)}).Bool();
  // 2 and 3. The debug fade of the press-start line and the bottom overlay.
  if (debug && keyA) {
    f.Self(tk_bottom_text_alpha_tween) = CValue(true);
    f.Self(tk_bottom_text_alpha_t) = CValue(0);
  }
  if (f.Self(tk_bottom_text_alpha_tween).Bool()) {
    // Counted up before the tween is evaluated, so the last evaluation gets 120 of 120 and the
    // alpha ends on its full value before the tween is switched off.
    ++f.Self(tk_bottom_text_alpha_t);
    f.Self(tk_bottom_text_alpha) =
        f.Call(qxl_Script_scr_tween_in_lin,
               {f.Self(tk_bottom_text_alpha_t).Get(), CValue(0), CValue(1), f.Self(tk_bottom_text_alpha_time).Get()});
    if (f.Self(tk_bottom_text_alpha_t).Real() >= f.Self(tk_bottom_text_alpha_time).Real()) {
      f.Self(tk_bottom_text_alpha_t) = CValue(0);
      f.Self(tk_bottom_text_alpha_tween) = CValue(false);
    }
  }
  // 4. Press start.
  if (TkIs(f.Self(tk_mode), "press_start")) {
    // Code 1 is GameMaker's code for any key, so it reports the A key as well; hence the separate
    // test of keyA below.
    const bool key = f.Call(tkfn_keyboard_check_pressed, {CValue(1)}).Bool();
    const bool click = f.Call(qxl_Script_scr_input_lclick_pressed).Bool();
    const bool verb = TkVerbPressed(f, "accept") || TkVerbPressed(f, "pause");
    // A press made while a splash screen exists is lost, not held back: these checks are true only
    // in the step of the press.
    if ((key || click || verb) && !TkExists(f, "obj_splash_screens") && !keyA) {
      // A missing or non-number count of endings counts as 0.
      if (TkNumberOr(TkFieldOf(f, "obj_meta_save_controller", "endings_done"), 0) > 0) {
        StartZoom(f);
        MusicFilterBypass(f, false);
        Sfx(f, "snd_title_zoom_start", false);
      }
      if (CValue(Global(tk_RESTART_FROM_ENDING)).Bool()) {
        // Comes after StartZoom but still in time, since the zoom part further down reads the
        // duration in this same Step.
        f.Self(tk_zoom_time) = f.Self(tk_zoom_time_ending);
        const CValue unlock = Game_CallByName(f, tkcall_scr_ending_unlock_get_id, {CValue("true_ending")});
        if (Game_CallByName(f, tkcall_scr_ending_unlock_got, {unlock}).Bool()) {
          // The one place that makes STAND UP available: it takes both a return from an ending and
          // the "true_ending" unlock.
          f.Self(tk_show_ending_button) = CValue(true);
        }
        Global(tk_RESTART_FROM_ENDING) = CValue(false);
      }
      f.Self(tk_mode) = CValue("menu");
      f.Of(f.Self(tk_continue_button), tk_active) = f.Self(tk_save_exists);
      for (const CVariableBinding* b : {&tk_new_game_button, &tk_options_button, &tk_exit_button}) {
        f.Of(f.Self(*b), tk_active) = CValue(true);
      }
      f.Of(f.Self(tk_ending_button), tk_active) = f.Self(tk_show_ending_button);
      // Set before the menu part below runs in this Step; otherwise the accept press that left
      // press-start would also click the button in focus.
      f.Self(tk_gp_button_just_pressed) = CValue(true);
      f.Call(tkfn_alarm_set, {CValue(0), CValue(2)});
    }
  }
  // 5. Menu.
  if (TkIs(f.Self(tk_mode), "menu")) {
    if (TkIs(f.Self(tk_menu_mode), "main")) {
      Navigate(f);
      if (!Actions(f)) return;
    } else if (TkIs(f.Self(tk_menu_mode), "prompt")) {
      const CValue prompt = f.Self(tk_new_game_prompt);
      // The box is tested for existence before its choice is read, because an answered or
      // dismissed prompt may already be gone. Its absence is what returns the menu to "main".
      if (TkExistsValue(f, prompt)) {
        if (TkIs(f.Of(prompt, tk_choice), "yes")) f.Call(qxl_Script_scr_title_screen_start_new_game);
      } else {
        f.Self(tk_menu_mode) = CValue("main");
        // The same lock as on leaving press-start, here against the accept press that closed the
        // box.
        f.Self(tk_gp_button_just_pressed) = CValue(true);
        f.Call(tkfn_alarm_set, {CValue(0), CValue(2)});
      }
    }
  }
  // 6. Debug keys.
  if (debug) {
    if (f.Call(tkfn_keyboard_check_pressed, {CValue(kKeyZ)}).Bool()) StartZoom(f);
    if (f.Call(tkfn_keyboard_check_pressed, {CValue(kKeyC)}).Bool()) GoToEpilogue(f);
  }
  // 7. Zoom.
  if (f.Self(tk_zooming).Bool()) {
    ++f.Self(tk_zoom_t);
    const CValue t = f.Self(tk_zoom_t), d = f.Self(tk_zoom_time);
    // The tween takes the change as its third value, not the end: the background scale from 3.1 to
    // 1 passes -2.1, and the title's x from 0 to 166 passes 166.
    auto tween = [&](const CVariableBinding& out, double start, double goal) {
      f.Self(out) = f.Call(qxl_Script_scr_tween_in_out_sin, {t, CValue(start), CValue(goal - start), d});
    };
    tween(tk_title_sprite_x, 0, f.Self(tk_title_sprite_zoom_x_goal).Real());
    tween(tk_title_sprite_y, 0, f.Self(tk_title_sprite_zoom_y_goal).Real());
    tween(tk_title_sprite_scale, 1, f.Self(tk_title_sprite_scale_goal).Real());
    tween(tk_bg_sprite_x, f.Self(tk_bg_sprite_zoom_x_start).Real(), f.Self(tk_bg_sprite_zoom_x_goal).Real());
    tween(tk_bg_sprite_y, f.Self(tk_bg_sprite_zoom_y_start).Real(), f.Self(tk_bg_sprite_zoom_y_goal).Real());
    tween(tk_bg_sprite_scale, f.Self(tk_bg_sprite_scale_start).Real(), f.Self(tk_bg_sprite_scale_goal).Real());
    // The tweens above have already run with the full time, so everything stands at its goal. The
    // list layout applies to Navigate from the next Step, as the menu part is over for this one,
    // while the book starts opening right below.
    if (f.Self(tk_zoom_t).Real() >= f.Self(tk_zoom_time).Real()) {
      f.Self(tk_zooming) = CValue(false);
      f.Self(tk_zoom_done) = CValue(true);
      f.Self(tk_animate_book) = CValue(true);
      Sfx(f, "snd_title_zoom_end", false);
      f.Self(tk_menu_button_list) = CValue(true);
      const double x = f.Self(tk_button_x_right).Real(), y = f.Self(tk_button_y_start_right).Real();
      // Offsets from y 132 place STAND UP at 110, CONTINUE at 132, NEW GAME at 154, OPTIONS at 176
      // and EXIT at 198. Keep this order in line with gp_button.
      const std::pair<const CVariableBinding*, double> slots[] = {{&tk_new_game_button, 22},
                                                                  {&tk_continue_button, 0},
                                                                  {&tk_options_button, 44},
                                                                  {&tk_exit_button, 66},
                                                                  {&tk_ending_button, -22}};
      for (const auto& [button, dy] : slots) {
        TkSet(f, f.Self(*button), "x", CValue(x));
        TkSet(f, f.Self(*button), "y", CValue(y + dy));
      }
    }
  }
  // 8. Book opening.
  if (f.Self(tk_animate_book).Bool()) {
    f.Self(tk_book_ii) += CValue(f.Self(tk_book_is));
    if (f.Self(tk_book_ii).Real() >= f.Self(tk_book_iis).Real()) {
      // Holds the last frame, since the frame count itself is one past it. Clearing animate_book
      // here also makes sure that only one book instance is created for this opening.
      f.Self(tk_book_ii) = CValue(f.Self(tk_book_iis).Real() - 1);
      f.Self(tk_animate_book) = CValue(false);
      f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), TkObj(f, "obj_ending_book")});
    }
  }
  // 9. Book closing.
  if (f.Self(tk_close_book).Bool()) {
    // Runs the opening backwards at twice its speed, 0.4 of a frame a step, and leaves for the
    // epilogue once the first frame is reached.
    f.Self(tk_book_ii) = CValue(f.Self(tk_book_ii).Real() - 2 * f.Self(tk_book_is).Real());
    if (f.Self(tk_book_ii).Real() <= 0) {
      f.Self(tk_book_ii) = CValue(0);
      GoToEpilogue(f);
    }
  }
}

QXL_EVENT(obj_title_screen_controller, CleanUp, 0) {
  f.Call(tkfn_instance_destroy, {f.Self(tk_new_game_button).Get()});
  f.Call(tkfn_instance_destroy, {f.Self(tk_continue_button).Get()});
}

// Reached directly from the NEW GAME button when there is no save, and otherwise from the prompt's
// "yes". All clean-up of the title comes before the room change is requested.
QXL_SCRIPT(scr_title_screen_start_new_game) {
  using namespace title_screen;
  DestroyBook(f);
  NotPersistent(f);
  MusicFilterBypass(f, true);
  // NEW_GAME stays as it was only when SKIP_INTRO is on and Ctrl is not held; holding Ctrl brings
  // the intro back for this run.
  if (!(CValue(Global(tk_SKIP_INTRO)).Bool() && !f.Call(tkfn_keyboard_check, {CValue(kKeyCtrl)}).Bool())) {
    Global(tk_NEW_GAME) = CValue(true);
  }
  Game_CallByName(f, tkcall_scr_hh_list_reset_talks);
  Game_CallByName(f, tkcall_scr_hh_list_reset_pickedup_status);
  f.Call(tkfn_audio_stop_all);
  if (TkFieldOf(f, "obj_meta_save_controller", "reset_tutorials").Bool()) {
    QXL_WITH(w, f, TkObj(f, "obj_meta_save_controller")) {
      // Clears the 83 counters 0 to 82, then sets number 42 again, so the order of the two lines
      // matters. The request flag is dropped last, which keeps the next new game from wiping the
      // counters again.
      for (int i = 0; i <= 82; ++i) w.Self(tk_meta_counter)[i] = CValue(false);
      w.Self(tk_meta_counter)[42] = CValue(true);
      w.Self(tk_reset_tutorials) = CValue(false);
    }
  }
  // The change is issued by the map object; without one the run still starts.
  bool issued = false;
  QXL_WITH(w, f, TkObj(f, "obj_map")) {
    // The block runs once for every map object, and only the first may request the room.
    if (issued) continue;
    w.Call(tkfn_room_goto, {CValue(kNewRunRoom)});
    issued = true;
  }
  if (!issued) f.Call(tkfn_room_goto, {CValue(kNewRunRoom)});
}

TK_BIND_SCRIPT(scr_title_screen_start_new_game)
