// The question box obj_prompt (Yes/No by mouse, or left/right/accept under a
// gamepad), the message box obj_prompt_empty (Close, or accept with any
// device), the unused obj_prompt_old, and the scripts that open them and
// test the pointer over them and over the top bar.
// Invariants: a prompt answers once (choice_made), removes itself and its
// buttons two steps after the answer, and takes no input from anyone else;
// when both buttons report a click in one step the answer is "no".
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace prompts {

// Opens boxes over the game and turns a click on one of their buttons into a stored answer. A
// create script calls Open, which makes the instance, so that its Create event lays out the box
// and its buttons, and then puts the caller's title, text and source over the defaults. Step
// watches the buttons' clicked flags and passes a hit to Answer, which records tk_choice and
// starts alarm 0. The alarm destroys the box, and its Destroy event takes the buttons along.
// Callers read tk_choice from the instance that Open returns, while the box still exists.
constexpr int kBox = 3553, kShadow = 3552, kHighlight = 3554, kPromptSound = 493;
constexpr int kButtonFont = 46, kTextFont = 4, kOldFont = 7, kOldButtonFont = 8;
constexpr double kTitleCol = 12382445, kTitleColOl = 6320460, kTextCol = 4476459, kTextColOl = 8776658;

CValue Round(const CScriptFrame& f, double v) { return f.Call(tkfn_round, {CValue(v)}); }

// The button's depth is one less than the box's, which puts it in front: a box opened at -100 gets
// buttons at -101. The row comes from tk_button_y, so that field has to be set before the call.
CValue Button(const CScriptFrame& f, const CValue& x, const char* label, int font) {
  const double depth = TkSelfGet(f, "depth").Real() - 1;
  const CValue b = f.Call(qxl_Script_scr_create_button_text,
                          {x, f.Self(tk_button_y).Get(), CValue(depth), CValue(label), CValue(font)});
  return b;
}

void Colour(const CScriptFrame& f, const CValue& button) {
  f.Call(qxl_Script_scr_button_set_colors,
         {button, f.Self(tk_text_col).Get(), f.Self(tk_text_col_ol).Get(), f.Self(tk_title_col).Get()});
}

// The fields the two boxes share, up to their placeholder texts.
void Common(const CScriptFrame& f, double corner) {
  f.Self(tk_mouse_in_prompt) = CValue(false);
  // The gamepad starts on the right-hand button, which is No in the question box, so pressing
  // accept without moving first declines.
  f.Self(tk_gp_pos) = CValue("right");
  f.Self(tk_source) = CValue(kTkNoInstance);
  f.Self(tk_choice) = CValue("none");
  f.Self(tk_choice_made) = CValue(false);
  f.Self(tk_bg_sprite) = CValue(kBox);
  f.Self(tk_bg_sprite_shadow) = CValue(kShadow);
  f.Self(tk_bg_w) = f.Call(tkfn_sprite_get_width, {CValue(kBox)});
  f.Self(tk_bg_h) = f.Call(tkfn_sprite_get_height, {CValue(kBox)});
  f.Self(tk_shadow_extra) = CValue(4);
  f.Self(tk_shadow_alpha) = CValue(0.5);
  f.Self(tk_title_col) = CValue(kTitleCol);
  f.Self(tk_title_col_ol) = CValue(kTitleColOl);
  f.Self(tk_text_col) = CValue(kTextCol);
  f.Self(tk_text_col_ol) = CValue(kTextColOl);
  f.Self(tk_w) = f.Self(tk_bg_w);
  f.Self(tk_h) = f.Self(tk_bg_h);
  // Centres the box on x = 240: a sprite 200 wide gives x = 140.
  TkSelfSet(f, "x", CValue(240 - f.Self(tk_w).Real() * 0.5));
  TkSelfSet(f, "y", CValue(60));
  f.Self(tk_title) = CValue("warning!");
  f.Self(tk_text) = CValue("prompty prompty promptely prompt!");
  f.Self(tk_title_corner_cut) = CValue(corner);
}

double X(const CScriptFrame& f) { return TkSelfGet(f, "x").Real(); }
double Y(const CScriptFrame& f) { return TkSelfGet(f, "y").Real(); }

// Takes the click away from the button, so it is not counted again, and arms alarm 0 for two
// steps, during which the answer can still be read. A second call in the same step replaces the
// choice and sets the alarm to 2 again, which is how a later "no" beats a "yes".
void Answer(const CScriptFrame& f, const CValue& button, const char* choice) {
  f.Self(tk_choice) = CValue(choice);
  f.Of(button, tk_clicked) = CValue(false);
  f.Self(tk_choice_made) = CValue(true);
  f.Call(tkfn_alarm_set, {CValue(0), CValue(2)});
}

// x is the field that holds the button's position, not the position itself; the row is shared
// through tk_button_y. A button that is not hovered gets nothing.
void Highlight(const CScriptFrame& f, const CValue& button, const CVariableBinding& x) {
  if (f.Of(button, tk_hovered).Bool()) {
    f.Call(tkfn_draw_sprite, {CValue(kHighlight), CValue(0), f.Self(x).Get(), f.Self(tk_button_y).Get()});
  }
}

// Box, shadow, title and text; `wrap` is the text's share of the width.
void DrawBox(const CScriptFrame& f, int titleAlign, double wrap) {
  const double x = X(f), y = Y(f), extra = f.Self(tk_shadow_extra).Real();
  f.Call(tkfn_draw_sprite_ext, {f.Self(tk_bg_sprite_shadow).Get(), CValue(0), CValue(x + extra), CValue(y + extra),
                                CValue(1), CValue(1), CValue(0), CValue(kTkWhite), f.Self(tk_shadow_alpha).Get()});
  f.Call(tkfn_draw_sprite, {f.Self(tk_bg_sprite).Get(), CValue(0), CValue(x), CValue(y)});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  f.Call(tkfn_draw_set_halign, {CValue(titleAlign)});
  f.Call(tkfn_draw_set_font, {CValue(kButtonFont)});
  f.Call(qxl_Script_scr_draw_text_outline, {f.Self(tk_title_x).Get(), f.Self(tk_title_y).Get(), f.Self(tk_title).Get(),
                                            f.Self(tk_title_col).Get(), f.Self(tk_title_col_ol).Get()});
  f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
  f.Call(tkfn_draw_set_font, {CValue(kTextFont)});
  // Lines break at this width: a box 200 wide with wrap 0.8 gives 160 pixels.
  const CValue width(f.Self(tk_w).Real() * wrap);
  const double tx = f.Self(tk_text_x).Real();
  f.Call(tkfn_draw_set_colour, {f.Self(tk_text_col_ol).Get()});
  // This copy, one pixel to the left, forms an edge on one side of the letters. It must come
  // before the copy in the text colour, which would otherwise be overpainted.
  f.Call(tkfn_draw_text_ext, {CValue(tx - 1), f.Self(tk_text_y).Get(), f.Self(tk_text).Get(), CValue(8), width});
  f.Call(tkfn_draw_set_colour, {f.Self(tk_text_col).Get()});
  f.Call(tkfn_draw_text_ext, {CValue(tx), f.Self(tk_text_y).Get(), f.Self(tk_text).Get(), CValue(8), width});
}

// The position 0, 0 does not matter, because Create moves the box itself. The fields must be
// written after the creation call, since Create fills them with defaults and would wipe earlier
// values.
CValue Open(const CScriptFrame& f, const char* object, const CValue& source) {
  const CValue box = f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(-100), TkObj(f, object)});
  f.Of(box, tk_title) = f.Arg(0);
  f.Of(box, tk_text) = f.Arg(1);
  f.Of(box, tk_source) = source;
  TkSfx(f, CValue(kPromptSound));
  return box;
}

}  // namespace prompts

// Order matters: Common supplies the position, size and colours, the coordinates are derived from
// them, and the buttons come last because they are placed by those coordinates.
QXL_EVENT(obj_prompt, Create, 0) {
  using namespace prompts;
  Common(f, 16);
  const double x = X(f), y = Y(f), w = f.Self(tk_w).Real(), h = f.Self(tk_h).Real();
  const double cut = f.Self(tk_title_corner_cut).Real();
  // The title is centred in what is left beside the corner cut: with w = 200 and cut = 16 that is
  // 92 + 16 = 108 pixels from the left edge, 8 right of the middle.
  f.Self(tk_title_x) = Round(f, x + (w - cut) * 0.5 + cut);
  f.Self(tk_title_y) = CValue(y + 4);
  f.Self(tk_text_x) = Round(f, x + w * 0.5);
  f.Self(tk_text_y) = CValue(y + 22);
  f.Self(tk_button_text_yes) = CValue("[Yes]");
  f.Self(tk_button_text_no) = CValue("[No]");
  f.Self(tk_button_y) = CValue(y + h - 16);
  f.Self(tk_button_yes_x) = Round(f, x + w * 0.25);
  f.Self(tk_button_no_x) = Round(f, x + w * 0.75);
  f.Self(tk_button_yes) = Button(f, f.Self(tk_button_yes_x), "[Yes]", kButtonFont);
  f.Self(tk_button_no) = Button(f, f.Self(tk_button_no_x), "[No]", kButtonFont);
  Colour(f, f.Self(tk_button_yes));
  Colour(f, f.Self(tk_button_no));
}

QXL_EVENT(obj_prompt, Step, 0) {
  using namespace prompts;
  const double mx = TkMX(), my = TkMY();
  const double x = X(f), y = Y(f);
  // Measured before the early return below, so the box goes on reporting the pointer, and
  // scr_check_prompt_block goes on blocking, during the steps between the answer and the removal.
  // Points on the edges count as inside.
  f.Self(tk_mouse_in_prompt) =
      CValue(x <= mx && mx <= x + f.Self(tk_w).Real() && y <= my && my <= y + f.Self(tk_h).Real());
  if (f.Self(tk_choice_made).Bool()) return;
  const CValue yes = f.Self(tk_button_yes), no = f.Self(tk_button_no);
  if (f.Of(yes, tk_clicked).Bool()) Answer(f, yes, "yes");
  // Not guarded by choice_made: both clicks in one step answer "no".
  if (f.Of(no, tk_clicked).Bool()) Answer(f, no, "no");
  if (!TkUsingGamepad(f)) return;
  if (TkVerbPressed(f, "left")) {
    f.Self(tk_gp_pos) = CValue("left");
    TkHoverSound(f);
  }
  if (TkVerbPressed(f, "right")) {
    f.Self(tk_gp_pos) = CValue("right");
    TkHoverSound(f);
  }
  const CValue chosen = TkIs(f.Self(tk_gp_pos), "right") ? no : TkIs(f.Self(tk_gp_pos), "left") ? yes : CValue();
  if (chosen.IsUndefined()) return;
  f.Of(chosen, tk_hovered) = CValue(true);
  // Accept does not answer directly: it sets the clicked flag that the tests above read, so a
  // pad's answer is recorded a step after the press.
  if (TkVerbPressed(f, "accept")) f.Of(chosen, tk_clicked) = CValue(true);
}

QXL_EVENT(obj_prompt, Alarm, 0) { f.Call(tkfn_instance_destroy); }

// The buttons are instances of their own and would stay behind if the box went without them.
QXL_EVENT(obj_prompt, Destroy, 0) {
  f.Call(tkfn_instance_destroy, {f.Self(tk_button_yes).Get()});
  f.Call(tkfn_instance_destroy, {f.Self(tk_button_no).Get()});
}

QXL_EVENT(obj_prompt, Draw, 73) {
  using namespace prompts;
  f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  DrawBox(f, kTkAlignCentre, 0.8);
  // The highlights are drawn between the box and the buttons, so that they show over the
  // background and under the labels.
  Highlight(f, f.Self(tk_button_yes), tk_button_yes_x);
  Highlight(f, f.Self(tk_button_no), tk_button_no_x);
  f.Call(qxl_Script_scr_draw_button, {f.Self(tk_button_yes).Get()});
  f.Call(qxl_Script_scr_draw_button, {f.Self(tk_button_no).Get()});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_prompt_empty, Create, 0) {
  using namespace prompts;
  Common(f, 20);
  const double x = X(f), y = Y(f), w = f.Self(tk_w).Real(), h = f.Self(tk_h).Real();
  f.Self(tk_title_x) = CValue(x + f.Self(tk_title_corner_cut).Real() + 2);
  f.Self(tk_title_y) = CValue(y + 4);
  f.Self(tk_text_x) = Round(f, x + w * 0.5);
  f.Self(tk_text_y) = CValue(y + 22);
  f.Self(tk_button_text_close) = CValue("[Close]");
  f.Self(tk_button_y) = CValue(y + h - 16);
  f.Self(tk_button_close_x) = Round(f, x + w * 0.5);
  f.Self(tk_button_close) = Button(f, f.Self(tk_button_close_x), "[Close]", kButtonFont);
  Colour(f, f.Self(tk_button_close));
}

QXL_EVENT(obj_prompt_empty, Step, 0) {
  if (f.Self(tk_choice_made).Bool()) return;
  const CValue close = f.Self(tk_button_close);
  // This box has one answer, so both ways of closing it record "yes". Accept is tested without
  // asking for a gamepad, and Answer clears clicked even when no click took place.
  if (f.Of(close, tk_clicked).Bool() || TkVerbPressed(f, "accept")) prompts::Answer(f, close, "yes");
}

QXL_EVENT(obj_prompt_empty, Alarm, 0) { f.Call(tkfn_instance_destroy); }

QXL_EVENT(obj_prompt_empty, Destroy, 0) { f.Call(tkfn_instance_destroy, {f.Self(tk_button_close).Get()}); }

QXL_EVENT(obj_prompt_empty, Draw, 73) {
  using namespace prompts;
  f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  DrawBox(f, kTkAlignLeft, 0.95);
  Highlight(f, f.Self(tk_button_close), tk_button_close_x);
  f.Call(qxl_Script_scr_draw_button, {f.Self(tk_button_close).Get()});
  f.Call(qxl_Script_scr_draw_gui_end);
}

// The earlier plain box: created by no code, kept working as it was.
QXL_EVENT(obj_prompt_old, Create, 0) {
  using namespace prompts;
  f.Self(tk_source) = CValue(kTkNoInstance);
  f.Self(tk_choice) = CValue("none");
  f.Self(tk_choice_made) = CValue(false);
  f.Self(tk_w) = CValue(200);
  f.Self(tk_h) = CValue(100);
  // Comes to 140, so the box spans 140 to 340, and the buttons below land at 190 and 290.
  const double x = 240 - 200 * 0.5, y = 60;
  TkSelfSet(f, "x", CValue(x));
  TkSelfSet(f, "y", CValue(y));
  f.Self(tk_title) = CValue("warning!");
  f.Self(tk_text) = CValue("prompty prompty promptely prompt!");
  f.Self(tk_title_x) = CValue(x + 100);
  f.Self(tk_text_x) = CValue(x + 100);
  f.Self(tk_title_y) = CValue(y + 4);
  f.Self(tk_text_y) = CValue(y + 20);
  f.Self(tk_button_text_yes) = CValue("Yes");
  f.Self(tk_button_text_no) = CValue("No");
  f.Self(tk_button_y) = CValue(y + 100 - 16);
  f.Self(tk_button_yes) = Button(f, CValue(x + 200 * 0.25), "Yes", kOldButtonFont);
  f.Self(tk_button_no) = Button(f, CValue(x + 200 * 0.75), "No", kOldButtonFont);
}

QXL_EVENT(obj_prompt_old, Step, 0) {
  if (f.Self(tk_choice_made).Bool()) return;
  const CValue yes = f.Self(tk_button_yes), no = f.Self(tk_button_no);
  if (f.Of(yes, tk_clicked).Bool()) prompts::Answer(f, yes, "yes");
  if (f.Of(no, tk_clicked).Bool()) prompts::Answer(f, no, "no");
}

QXL_EVENT(obj_prompt_old, Alarm, 0) { f.Call(tkfn_instance_destroy); }

QXL_EVENT(obj_prompt_old, Destroy, 0) {
  f.Call(tkfn_instance_destroy, {f.Self(tk_button_yes).Get()});
  f.Call(tkfn_instance_destroy, {f.Self(tk_button_no).Get()});
}

QXL_EVENT(obj_prompt_old, Draw, 73) {
  using namespace prompts;
  const double x = X(f), y = Y(f);
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(tkfn_draw_set_colour, {Global(tk_MENU_COL).Get()});
  f.Call(tkfn_draw_rectangle, {CValue(x), CValue(y), CValue(x + 200), CValue(y + 100), CValue(false)});
  f.Call(tkfn_draw_set_colour, {CValue(kTkWhite)});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  f.Call(tkfn_draw_set_halign, {CValue(kTkAlignCentre)});
  f.Call(tkfn_draw_set_font, {CValue(kOldFont)});
  f.Call(tkfn_draw_text, {f.Self(tk_title_x).Get(), f.Self(tk_title_y).Get(), f.Self(tk_title).Get()});
  f.Call(tkfn_draw_text_ext,
         {f.Self(tk_text_x).Get(), f.Self(tk_text_y).Get(), f.Self(tk_text).Get(), CValue(16), CValue(200 * 0.8)});
  f.Call(qxl_Script_scr_draw_button, {f.Self(tk_button_yes).Get()});
  f.Call(qxl_Script_scr_draw_button, {f.Self(tk_button_no).Get()});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_SCRIPT(scr_create_prompt_empty) {
  f.Return(prompts::Open(f, "obj_prompt_empty", f.Arg(2).IsUndefined() ? CValue(kTkNoInstance) : f.Arg(2)));
}

// No default source: left out, it is undefined.
QXL_SCRIPT(scr_create_prompt) { f.Return(prompts::Open(f, "obj_prompt", f.Arg(2))); }

QXL_SCRIPT(scr_check_prompt_block) {
  // Without a question box the loop body does not run and the answer is false; with several, one
  // that holds the pointer is enough.
  bool block = false;
  QXL_WITH(w, f, TkObj(f, "obj_prompt")) {
    if (w.Self(tk_mouse_in_prompt).Bool()) block = true;
  }
  f.Return(CValue(block));
}

QXL_SCRIPT(scr_check_top_close_button_hovering) {
  bool hovering = false;
  QXL_WITH(w, f, TkObj(f, "obj_top_close_buttons")) {
    // A side counts while its sub menu is active; the test comes first, so the button of an
    // inactive side is not read at all.
    if (w.Self(tk_sub_menu_left_active).Bool() && f.Of(w.Self(tk_tcb_left_button), tk_hovered).Bool()) {
      hovering = true;
    }
    if (w.Self(tk_sub_menu_right_active).Bool() && f.Of(w.Self(tk_tcb_right_button), tk_hovered).Bool()) {
      hovering = true;
    }
  }
  f.Return(CValue(hovering));
}

// Simulates a click by setting the button's clicked flag. A request made while obj_map_3d_test is
// tweening is dropped, not kept for later, and a side other than left or right does nothing.
QXL_SCRIPT(scr_force_top_close_button_click) {
  const CValue side = f.Arg(0).IsUndefined() ? CValue("left") : f.Arg(0);
  if (f.Of(TkObj(f, "obj_map_3d_test"), tk_tweening).Bool()) return;
  const CValue bar = TkObj(f, "obj_top_close_buttons");
  if (TkIs(side, "left")) f.Of(f.Of(bar, tk_tcb_left_button), tk_clicked) = CValue(true);
  if (TkIs(side, "right")) f.Of(f.Of(bar, tk_tcb_right_button), tk_clicked) = CValue(true);
}

// The menu script file holds no function; its initialiser does nothing.
QXL_GLOBAL_SCRIPT(scr_create_menu) {}
TK_BIND_SCRIPT(scr_create_prompt_empty)
TK_BIND_SCRIPT(scr_create_prompt)
TK_BIND_SCRIPT(scr_check_prompt_block)
TK_BIND_SCRIPT(scr_check_top_close_button_hovering)
TK_BIND_SCRIPT(scr_force_top_close_button_click)
