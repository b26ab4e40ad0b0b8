// The new-trait pop-up (obj_trait_get_menu): the panel slides in, shows how
// the trait is earned, types the name letter by letter on a growing bar,
// fades the description in, waits for the player and slides out.
// Invariants: clicks count only while the unlock text shows and while idle;
// every typed character (spaces too) plays one letter sound; the bar is
// measured before the step's character is added, so it trails by a step.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace trait_popup {

CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
void Sound(const CScriptFrame& f, const CValue& sound) {
  Game_CallByName(f, skcall_scr_sfx_play, {sound, false, false});
}
// The mouse is asked first, and the "accept" input only when there was no click.
bool Pressed(const CScriptFrame& f) {
  return Game_CallByName(f, skcall_scr_input_lclick_pressed).Bool() ||
         Game_CallByName(f, skcall_input_check_pressed, {"accept"}).Bool();
}
// Reads the mode afresh at each call, so a mode set earlier in a step is already seen by the later
// tests of that same step.
bool Is(const CScriptFrame& f, const char* mode) { return Skill_TextOf(f.Self(sk_mode).Get()) == mode; }
// The tween takes the distance to travel, not the end point, so callers pass goal minus start as
// change.
double Ease(const CScriptFrame& f, ScriptFunction tween, double t, double start, double change, double time) {
  return f.Call(tween, {CValue(t), CValue(start), CValue(change), CValue(time)}).Real();
}

}  // namespace trait_popup

// Sets up the state that Step advances and Draw reads. The times are counted in steps, and the
// text positions are offsets from the panel's corner, so the texts move along with the panel.
QXL_EVENT(obj_trait_get_menu, Create, 0) {
  using trait_popup::Art;
  f.Self(sk_trait_id) = CValue(0);
  f.Self(sk_mode) = CValue("tween_in_bg");
  const CValue bg = Art(f, "spr_trait_get_bg");
  f.Self(sk_bg_sprite) = bg;
  const double w = SkillBar_Measure(f, skfn_sprite_get_width, bg).Real();
  const double h = SkillBar_Measure(f, skfn_sprite_get_height, bg).Real();
  f.Self(sk_bg_w) = CValue(w);
  f.Self(sk_bg_h) = CValue(h);
  // Centres the panel on x = 240: a width of 200 gives 140.
  f.Self(sk_bg_x) = CValue(std::nearbyint(240 - w * 0.5));
  f.Self(sk_bg_goal_y) = CValue(50);
  // Starting at minus its own height puts the panel just above the top edge, whatever the size of
  // the sprite.
  f.Self(sk_bg_start_y) = CValue(-h);
  f.Self(sk_bg_y) = CValue(-h);
  f.Self(sk_bg_tween_t) = CValue(0);
  f.Self(sk_bg_tween_time) = CValue(40);
  f.Self(sk_bg_x_start) = f.Self(sk_bg_x).Get();
  // The way out is sideways: x runs from the centred position to minus the width, while the
  // vertical tween stays where it ended.
  f.Self(sk_bg_x_goal) = CValue(-w);
  f.Self(sk_bg_tween_out_t) = CValue(0);
  f.Self(sk_bg_tween_out_time) = CValue(40);
  f.Self(sk_title) = CValue("New Trait!");
  f.Self(sk_title_x) = CValue(w * 0.5);
  f.Self(sk_title_y) = CValue(16);
  f.Self(sk_title_alpha) = CValue(1);
  f.Self(sk_title_ol_col) = CValue(13225388);
  // A placeholder; the first Step replaces it with the name that belongs to the trait id.
  f.Self(sk_trait_name) = CValue("error");
  f.Self(sk_trait_draw_name) = CValue("");
  f.Self(sk_trait_name_x) = CValue(w * 0.5);
  f.Self(sk_trait_name_y) = CValue(40);
  f.Self(sk_trait_name_length) = CValue(20);
  // Letters count from 1, as string_char_at expects.
  f.Self(sk_name_letter_current) = CValue(1);
  f.Self(sk_name_letter_t) = CValue(0);
  f.Self(sk_name_letter_time) = CValue(6);
  f.Self(sk_trait_border_sprite) = Art(f, "spr_trait_name_bar");
  for (const CVariableBinding* v :
       {&sk_trait_border_w, &sk_trait_border_h, &sk_trait_border_x1, &sk_trait_border_x2, &sk_trait_border_y1}) {
    f.Self(*v) = CValue(0);
  }
  f.Self(sk_trait_unlock_desc) = CValue("");
  f.Self(sk_unlock_x) = CValue(w * 0.5);
  f.Self(sk_unlock_y) = CValue(40);
  f.Self(sk_show_unlock_t) = CValue(0);
  f.Self(sk_show_unlock_time) = CValue(120);
  f.Self(sk_trait_desc) = CValue("");
  f.Self(sk_desc_x) = CValue(w * 0.5);
  f.Self(sk_desc_y) = CValue(80);
  f.Self(sk_desc_alpha) = CValue(0);
  f.Self(sk_desc_tween_t) = CValue(0);
  f.Self(sk_desc_tween_time) = CValue(40);
  f.Self(sk_wob_t) = CValue(0);
  // The sine advances 0.05 radians a step, so one full bob takes about 126 steps and moves the
  // panel up to 4 pixels either way.
  f.Self(sk_wob_freq) = CValue(0.05);
  f.Self(sk_wob_amp) = CValue(4);
  f.Self(sk_wob_y) = CValue(0);
  f.Self(sk_real_bg_y) = CValue(-h);
  trait_popup::Sound(f, Art(f, "snd_trait_new"));
}

// Refreshes the texts and the bar, then runs the modes in their order of play. The mode tests are
// separate ifs, not else branches, so a mode that ends hands over to the next within the same
// step; moving a block would delay its start by a step.
QXL_EVENT(obj_trait_get_menu, Step, 0) {
  using namespace trait_popup;
  // string_width and string_height measure with the current font, so the name's font has to be set
  // before the bar is sized. A negative index means the font was not found, and the current one
  // stays.
  const CValue font = Art(f, "fnt_trait_name");
  if (font.Real() >= 0) f.Call(fn_draw_set_font, {font});
  // The texts are fetched here and not in Create because the creator can set the id only once the
  // instance exists.
  const CValue id = f.Self(sk_trait_id).Get();
  f.Self(sk_trait_name) = f.Call(qxl_Script_scr_trait_get_name, {id});
  f.Self(sk_trait_unlock_desc) = f.Call(qxl_Script_scr_trait_get_unlock, {id});
  f.Self(sk_trait_desc) = f.Call(qxl_Script_scr_trait_get_desc, {id});
  // An id outside the table has no texts: the pop-up shows nothing of it.
  const std::string name = Skill_TextOf(f.Self(sk_trait_name).Get());
  const CValue drawn = f.Self(sk_trait_draw_name).Get();
  f.Self(sk_trait_border_w) = f.Call(skfn_string_width, {drawn});
  f.Self(sk_trait_border_h) = f.Call(skfn_string_height, {drawn});
  f.Self(sk_trait_name_length) = CValue(Skill_Characters(CValue(name.c_str())));
  const double bx = f.Self(sk_bg_x).Real(), nx = f.Self(sk_trait_name_x).Real();
  const double bw = f.Self(sk_trait_border_w).Real(), bh = f.Self(sk_trait_border_h).Real();
  // The bar is centred on the name: panel at 140, name offset 100 and text width 60 give 210 to
  // 270.
  f.Self(sk_trait_border_x1) = CValue(bx + nx - bw * 0.5);
  f.Self(sk_trait_border_x2) = CValue(bx + nx + bw * 0.5);
  // Uses the height stored at the end of the previous step, since this step's bobbing is worked
  // out last.
  f.Self(sk_trait_border_y1) = CValue(f.Self(sk_real_bg_y).Real() + f.Self(sk_trait_name_y).Real() - bh * 0.5 + 6);
  if (Is(f, "tween_in_bg")) {
    f.Self(sk_bg_tween_t) += CValue(1);
    const double start = f.Self(sk_bg_start_y).Real();
    f.Self(sk_bg_y) = CValue(Ease(f, qxl_Script_scr_tween_ease_in_out_back, f.Self(sk_bg_tween_t).Real(), start,
                                  f.Self(sk_bg_goal_y).Real() - start, f.Self(sk_bg_tween_time).Real()));
    // On step 40 the panel arrives, and the unlock text counts its first step at once.
    if (f.Self(sk_bg_tween_t).Real() >= f.Self(sk_bg_tween_time).Real()) f.Self(sk_mode) = CValue("show_unlock");
  }
  if (Is(f, "show_unlock")) {
    f.Self(sk_show_unlock_t) += CValue(1);
    // The unlock text stays for 120 steps unless a press cuts it short.
    if (f.Self(sk_show_unlock_t).Real() >= f.Self(sk_show_unlock_time).Real() || Pressed(f)) {
      f.Self(sk_mode) = CValue("tween_in_name");
    }
  }
  if (Is(f, "tween_in_name")) {
    f.Self(sk_name_letter_t) += CValue(1);
    // One letter is added every 6 steps, so a name of 5 letters takes 30 steps.
    if (f.Self(sk_name_letter_t).Real() >= f.Self(sk_name_letter_time).Real()) {
      Sound(f, Game_CallByName(f, skcall_scr_get_random_asset_from_tag, {"sfx_trait_letter"}));
      f.Self(sk_name_letter_t) = CValue(0);
      const CValue letter = f.Call(skfn_string_char_at, {CValue(name.c_str()), f.Self(sk_name_letter_current).Get()});
      f.Self(sk_trait_draw_name) = f.Self(sk_trait_draw_name).Get() + letter;
      f.Self(sk_name_letter_current) += CValue(1);
      // The counter already points past the letter just added: for "abc" it is 4 after the "c",
      // and 4 > 3 ends the typing. An empty name ends at the first tick, since 2 > 0.
      if (f.Self(sk_name_letter_current).Real() > f.Self(sk_trait_name_length).Real()) {
        f.Self(sk_mode) = CValue("tween_in_desc");
      }
    }
  }
  if (Is(f, "tween_in_desc")) {
    f.Self(sk_desc_tween_t) += CValue(1);
    f.Self(sk_desc_alpha) = CValue(
        Ease(f, qxl_Script_scr_tween_in_lin, f.Self(sk_desc_tween_t).Real(), 0, 1, f.Self(sk_desc_tween_time).Real()));
    if (f.Self(sk_desc_tween_t).Real() >= f.Self(sk_desc_tween_time).Real()) f.Self(sk_mode) = CValue("idle");
  }
  // Input is asked for only when idle, so a press during the typing or the fade does not close the
  // pop-up.
  if (Is(f, "idle") && Pressed(f)) {
    f.Self(sk_mode) = CValue("tween_out");
    Sound(f, Art(f, "snd_trait_close"));
  }
  if (Is(f, "tween_out")) {
    f.Self(sk_bg_tween_out_t) += CValue(1);
    const double start = f.Self(sk_bg_x_start).Real();
    f.Self(sk_bg_x) = CValue(Ease(f, qxl_Script_scr_tween_ease_in_out_back, f.Self(sk_bg_tween_out_t).Real(), start,
                                  f.Self(sk_bg_x_goal).Real() - start, f.Self(sk_bg_tween_out_time).Real()));
    // Nothing returns here, so the lines below still run in the step that destroys the instance.
    if (f.Self(sk_bg_tween_out_t).Real() >= f.Self(sk_bg_tween_out_time).Real()) f.Call(fn_instance_destroy);
  }
  // The bobbing runs in every mode, the slides included.
  f.Self(sk_wob_t) += CValue(1);
  f.Self(sk_wob_y) = CValue(std::sin(f.Self(sk_wob_t).Real() * f.Self(sk_wob_freq).Real()) * f.Self(sk_wob_amp).Real());
  // The bob goes into a separate value, so bg_y keeps the pure tween position. Rounding the sum
  // keeps the panel on whole pixels: 50 + 2.6 is drawn at 53.
  f.Self(sk_real_bg_y) = CValue(std::nearbyint(f.Self(sk_bg_y).Real() + f.Self(sk_wob_y).Real()));
}

// Draws from the stored state and changes none of it. Font, colour and alpha are shared drawing
// state that lasts until set again, so each text sets what it needs first.
QXL_EVENT(obj_trait_get_menu, Draw, 73) {
  using trait_popup::Art;
  Game_CallByName(f, skcall_scr_draw_gui_begin);
  const double x = f.Self(sk_bg_x).Real(), y = f.Self(sk_real_bg_y).Real();
  f.Call(fn_draw_sprite, {f.Self(sk_bg_sprite).Get(), 0, x, y});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_title")});
  // The value 1 centres text in both directions, and this holds for all the texts below; their
  // positions are therefore middles, not corners.
  f.Call(fn_draw_set_halign, {1});
  f.Call(fn_draw_set_valign, {1});
  f.Call(fn_draw_set_alpha, {f.Self(sk_title_alpha).Get()});
  f.Call(fn_draw_set_colour, {f.Self(sk_title_ol_col).Get()});
  f.Call(fn_draw_text, {x + f.Self(sk_title_x).Real(), y + f.Self(sk_title_y).Real(), f.Self(sk_title).Get()});
  // Keeps the title's alpha from carrying over to the unlock text and the bar.
  f.Call(fn_draw_set_alpha, {1});
  // Text wraps at three quarters of the panel: 150 for a width of 200.
  const double wrap = f.Self(sk_bg_w).Real() * 0.75;
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_small")});
  f.Call(fn_draw_set_colour, {4210752});
  const CValue unlock = f.Self(sk_trait_unlock_desc).Get();
  // An unknown id leaves this text undefined, and then nothing is drawn.
  if (unlock.Text() != nullptr) {
    f.Call(fn_draw_text_ext, {x + f.Self(sk_unlock_x).Real(), y + f.Self(sk_unlock_y).Real(), unlock, 12, wrap});
  }
  const CValue drawn = f.Self(sk_trait_draw_name).Get();
  // Before the first letter is typed there is no bar either, which also keeps the width - 2 below
  // from being used on an empty name.
  if (Skill_TextOf(drawn) != "") {
    const CValue menu = Global(sk_MENU_COL).Get();
    const CValue bar = f.Self(sk_trait_border_sprite).Get();
    const double x1 = f.Self(sk_trait_border_x1).Real(), y1 = f.Self(sk_trait_border_y1).Real();
    // The middle piece is stretched and starts one pixel in, leaving a column at each end for
    // image 1. With edges 210 and 270 it starts at 211 with scale 58, and the ends go to 210 and
    // 269. The name is drawn afterwards, on top.
    f.Call(fn_draw_sprite_ext, {bar, 0, x1 + 1, y1, f.Self(sk_trait_border_w).Real() - 2, 1, 0, menu, 1});
    f.Call(fn_draw_sprite_ext, {bar, 1, x1, y1, 1, 1, 0, menu, 1});
    f.Call(fn_draw_sprite_ext, {bar, 1, f.Self(sk_trait_border_x2).Real() - 1, y1, 1, 1, 0, menu, 1});
    f.Call(fn_draw_set_colour, {Global(sk_TEXT_COL).Get()});
    f.Call(fn_draw_set_font, {Art(f, "fnt_trait_name")});
    f.Call(fn_draw_text, {x + f.Self(sk_trait_name_x).Real(), y + f.Self(sk_trait_name_y).Real(), drawn});
  }
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_small")});
  f.Call(fn_draw_set_colour, {Global(sk_MENU_COL).Get()});
  // This alpha is 0 until the description's fade begins, so the text is there from the start but
  // cannot be seen.
  f.Call(fn_draw_set_alpha, {f.Self(sk_desc_alpha).Get()});
  const CValue desc = f.Self(sk_trait_desc).Get();
  if (desc.Text() != nullptr) {
    f.Call(fn_draw_text_ext, {x + f.Self(sk_desc_x).Real(), y + f.Self(sk_desc_y).Real(), desc, 12, wrap});
  }
  // Full alpha is put back so that later drawing does not inherit the fade.
  f.Call(fn_draw_set_alpha, {1});
  Game_CallByName(f, skcall_scr_draw_gui_end);
}
