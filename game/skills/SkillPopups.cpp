// The announcement pop-ups of a new skill tree (obj_skill_tree_get_menu) and
// of skill points (obj_skill_point_get_menu): a panel slides in, its hint
// fades in, it waits for a click or "accept", slides out, closes and opens
// the journal; and the new-skill window (obj_skill_unlock) whose "[close]"
// button gives the skill.
// Invariants: input counts only while idle; each state's block also runs in
// the step that enters it; skill points reach the player only when their
// pop-up closes; a closing unlock window adds its skill once, and nothing
// for a passive skill (its id indexes another table).
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_popups {

CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
// Reads the mode afresh on each call, which lets States see a change made a few lines earlier in
// the same step.
bool Is(const CScriptFrame& f, const char* mode) { return Skill_TextOf(f.Self(sk_mode).Get()) == mode; }
// The tween scripts take a start and a change, not a goal, so callers pass goal minus start. t and
// time count steps.
double Ease(const CScriptFrame& f, ScriptFunction tween, double t, double start, double change, double time) {
  return f.Call(tween, {CValue(t), CValue(start), CValue(change), CValue(time)}).Real();
}

// Shared set-up of both pop-ups, called from their Create events. The panel's size comes from its
// sprite, and the text positions are offsets inside the panel, so the texts move with it through
// the slides and the wobble.
void Create(const CScriptFrame& f, const char* title) {
  f.Self(sk_mode) = CValue("tween_in_bg");
  const CValue bg = Art(f, "spr_skill_popup_bg");
  f.Self(sk_bg_sprite) = bg;
  const double w = SkillBar_Measure(f, skfn_sprite_get_width, bg).Real();
  const double h = SkillBar_Measure(f, skfn_sprite_get_height, bg).Real();
  f.Self(sk_bg_w) = CValue(w);
  f.Self(sk_bg_h) = CValue(h);
  // Centres the panel on x 240. Exact halves round to the even number: a width of 201 gives 139.5
  // and so 140, a width of 203 gives 138.5 and so 138.
  f.Self(sk_bg_x) = CValue(std::nearbyint(240 - w * 0.5));
  f.Self(sk_bg_goal_y) = CValue(50);
  // Starts one full panel height above the top edge, so nothing shows before the first Step.
  f.Self(sk_bg_start_y) = CValue(-h);
  f.Self(sk_bg_y) = CValue(-h);
  f.Self(sk_bg_tween_t) = CValue(0);
  f.Self(sk_bg_tween_time) = CValue(40);
  // The slide-out eases from this copy. It can't start from bg_x, which States overwrites on each
  // step of that slide. It has to come after bg_x is set.
  f.Self(sk_bg_x_start) = f.Self(sk_bg_x).Get();
  // At minus its own width the panel's right edge is at x 0, just off the left side.
  f.Self(sk_bg_x_goal) = CValue(-w);
  f.Self(sk_bg_tween_out_t) = CValue(0);
  f.Self(sk_bg_tween_out_time) = CValue(40);
  f.Self(sk_title) = CValue(title);
  f.Self(sk_title_x) = CValue(w * 0.5);
  f.Self(sk_title_y) = CValue(16);
  f.Self(sk_title_alpha) = CValue(1);
  f.Self(sk_title_ol_col) = CValue(13225388);
  f.Self(sk_bottom_text) = CValue("Click to open journal");
  f.Self(sk_bottom_text_gp) = CValue("Press A to open journal");
  f.Self(sk_bottom_text_x) = CValue(w * 0.5);
  f.Self(sk_bottom_text_y) = CValue(h - 17);
  // Hint draws from the first frame on, so the text stays invisible only through this zero until
  // the fade raises it.
  f.Self(sk_bottom_text_alpha) = CValue(0);
  f.Self(sk_bottom_text_fade_t) = CValue(0);
  f.Self(sk_bottom_text_fade_time) = CValue(40);
  f.Self(sk_wob_t) = CValue(0);
  // Radians per step: one full swing takes about 2 * pi / 0.05 = 126 steps, and the amplitude
  // below is 4 pixels each way.
  f.Self(sk_wob_freq) = CValue(0.05);
  f.Self(sk_wob_amp) = CValue(4);
  f.Self(sk_wob_y) = CValue(0);
  // The draw helpers read this field, not bg_y, and Wobble fills it only in Step. Without a value
  // here, a draw before the first Step would find none.
  f.Self(sk_real_bg_y) = CValue(-h);
}

// The four states; answers true in the step the slide-out ends.
bool States(const CScriptFrame& f) {
  // The blocks are separate ifs in the order of the states, so one call can pass through several.
  // With 40-step tweens the slide-in ends in step 40, which also makes the first fade step; the
  // fade ends in step 79, and input is read in that same step.
  if (Is(f, "tween_in_bg")) {
    f.Self(sk_bg_tween_t) += CValue(1);
    const double start = f.Self(sk_bg_start_y).Real();
    f.Self(sk_bg_y) = CValue(Ease(f, qxl_Script_scr_tween_ease_in_out_back, f.Self(sk_bg_tween_t).Real(), start,
                                  f.Self(sk_bg_goal_y).Real() - start, f.Self(sk_bg_tween_time).Real()));
    if (f.Self(sk_bg_tween_t).Real() >= f.Self(sk_bg_tween_time).Real()) f.Self(sk_mode) = CValue("bottom_text_tween");
  }
  // The fade has its own counter, so its length doesn't depend on how long the slide took.
  if (Is(f, "bottom_text_tween")) {
    f.Self(sk_bottom_text_fade_t) += CValue(1);
    f.Self(sk_bottom_text_alpha) = CValue(Ease(f, qxl_Script_scr_tween_in_lin, f.Self(sk_bottom_text_fade_t).Real(), 0,
                                               1, f.Self(sk_bottom_text_fade_time).Real()));
    if (f.Self(sk_bottom_text_fade_t).Real() >= f.Self(sk_bottom_text_fade_time).Real())
      f.Self(sk_mode) = CValue("idle");
  }
  // The "accept" check runs only when there was no mouse click. A press made before idle isn't
  // stored here, so the player has to press again.
  if (Is(f, "idle") && (Game_CallByName(f, skcall_scr_input_lclick_pressed).Bool() ||
                        Game_CallByName(f, skcall_input_check_pressed, {"accept"}).Bool())) {
    f.Self(sk_mode) = CValue("tween_out");
  }
  // Slides sideways only: bg_y keeps its last value and Wobble goes on moving the panel up and
  // down.
  if (Is(f, "tween_out")) {
    f.Self(sk_bg_tween_out_t) += CValue(1);
    const double start = f.Self(sk_bg_x_start).Real();
    f.Self(sk_bg_x) = CValue(Ease(f, qxl_Script_scr_tween_ease_in_out_back, f.Self(sk_bg_tween_out_t).Real(), start,
                                  f.Self(sk_bg_x_goal).Real() - start, f.Self(sk_bg_tween_out_time).Real()));
    // The mode stays "tween_out" and the counter keeps growing, so a further call would answer
    // true again. Callers must destroy the instance on the first true, or the point pop-up would
    // pay a second time.
    if (f.Self(sk_bg_tween_out_t).Real() >= f.Self(sk_bg_tween_out_time).Real()) return true;
  }
  return false;
}

// Runs after States in both Step events, so the drawn position belongs to the current step. The
// offset goes into real_bg_y and leaves bg_y alone, which keeps the tween free of it.
void Wobble(const CScriptFrame& f) {
  f.Self(sk_wob_t) += CValue(1);
  f.Self(sk_wob_y) = CValue(std::sin(f.Self(sk_wob_t).Real() * f.Self(sk_wob_freq).Real()) * f.Self(sk_wob_amp).Real());
  // Whole pixels only. With bg_y at 50 and t at 80, sin(4) * 4 is about -3.03, and 46.97 rounds to
  // 47.
  f.Self(sk_real_bg_y) = CValue(std::nearbyint(f.Self(sk_bg_y).Real() + f.Self(sk_wob_y).Real()));
}

// The journal's cross-fade onto its newest tree.
void JournalOnNewestTree(const CScriptFrame& f) {
  Game_CallByName(f, skcall_scr_journal_open);
  // The open script may leave no journal behind; then there is nothing to switch.
  if (!Game_InstanceExists(f, "obj_journal")) return;
  QXL_WITH(j, f, Game_ObjectIndex(f, "obj_journal")) {
    // The newest tree is the last entry: with 3 trees the index is 2.
    j.Self(sk_current_skill_tree) = CValue(j.Self(sk_skill_trees).Real() - 1);
    Skill_CallByNameAs(j, skcall_scr_journal_set_active_skill_tree,
                       {j.Self(sk_skill_tree_id)[j.Self(sk_current_skill_tree).Int()].Get()});
    const CValue w = j.Self(sk_w).Get(), h = j.Self(sk_h).Get();
    // Surfaces can vanish at any time in GameMaker, so both are checked and made again before they
    // are used.
    for (const CVariableBinding* s : {&sk_surf_old, &sk_surf_curr}) {
      if (!j.Call(fn_surface_exists, {j.Self(*s).Get()}).Bool()) j.Self(*s) = j.Call(fn_surface_create, {w, h});
    }
    // Copies the current picture into the old surface, to be faded from. The target must be reset
    // right after, or later drawing would land in that surface instead of on the screen.
    j.Call(fn_surface_set_target, {j.Self(sk_surf_old).Get()});
    j.Call(fn_draw_surface, {j.Self(sk_surf_curr).Get(), 0, 0});
    j.Call(fn_surface_reset_target);
    j.Self(sk_surf_fading) = CValue(true);
    j.Self(sk_surf_fade_t) = CValue(0);
  }
}

// Opens the GUI drawing, which the calling Draw event must close with scr_draw_gui_end. The font,
// centred alignment, colour and alpha set here stay in force, and the point pop-up draws its
// second line with them.
void Begin(const CScriptFrame& f, const char* title) {
  Game_CallByName(f, skcall_scr_draw_gui_begin);
  const double x = f.Self(sk_bg_x).Real(), y = f.Self(sk_real_bg_y).Real();
  f.Call(fn_draw_sprite, {f.Self(sk_bg_sprite).Get(), 0, x, y});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_title")});
  f.Call(fn_draw_set_halign, {1});
  f.Call(fn_draw_set_valign, {1});
  f.Call(fn_draw_set_alpha, {f.Self(sk_title_alpha).Get()});
  f.Call(fn_draw_set_colour, {f.Self(sk_title_ol_col).Get()});
  f.Call(fn_draw_text, {x + f.Self(sk_title_x).Real(), y + f.Self(sk_title_y).Real(), CValue(title)});
}
// Leaves the small font and the hint's alpha set, which the tree pop-up uses for its next line.
// Colour and alignment come from the caller.
void Hint(const CScriptFrame& f) {
  const double x = f.Self(sk_bg_x).Real(), y = f.Self(sk_real_bg_y).Real();
  f.Call(fn_draw_set_alpha, {f.Self(sk_bottom_text_alpha).Get()});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_small")});
  // Asked on each draw, so the wording follows a change between mouse and gamepad while the pop-up
  // is open.
  const bool gp = Game_CallByName(f, skcall_input_player_using_gamepad).Bool();
  f.Call(fn_draw_text, {x + f.Self(sk_bottom_text_x).Real(), y + f.Self(sk_bottom_text_y).Real(),
                        f.Self(gp ? sk_bottom_text_gp : sk_bottom_text).Get()});
}

}  // namespace skill_popups

QXL_EVENT(obj_skill_tree_get_menu, Create, 0) {
  using namespace skill_popups;
  // Only a start value. Step looks up the name and icon from the id each time, so an id written
  // after Create still takes effect.
  f.Self(sk_skill_tree_id) = CValue(0);
  Create(f, "New Skill Tree!");
  f.Self(sk_skill_tree_name) = CValue("error");
  const double w = f.Self(sk_bg_w).Real(), h = f.Self(sk_bg_h).Real();
  f.Self(sk_skill_tree_name_x) = CValue(w * 0.5);
  f.Self(sk_skill_tree_name_y) = CValue(h * 0.5);
  const CValue icon = Art(f, "spr_skill_popup_tree_icon");
  f.Self(sk_skill_tree_icon) = icon;
  // The size and the centring below come from this first icon and aren't measured again when Step
  // swaps the icon. A big icon of another size would keep these offsets.
  f.Self(sk_skill_tree_icon_w) = SkillBar_Measure(f, skfn_sprite_get_width, icon);
  f.Self(sk_skill_tree_icon_h) = SkillBar_Measure(f, skfn_sprite_get_height, icon);
  f.Self(sk_skill_tree_icon_x) = CValue(w * 0.5 - f.Self(sk_skill_tree_icon_w).Real() * 0.5);
  f.Self(sk_skill_tree_icon_y) = CValue(h * 0.5 - f.Self(sk_skill_tree_icon_h).Real() * 0.5);
  f.Self(sk_title_col) = CValue(13294278);
  f.Self(sk_permanent_text) = CValue("available for all future playthroughs");
  f.Self(sk_permanent_text_x) = CValue(w * 0.5);
  f.Self(sk_permanent_text_y) = CValue(32);
}

QXL_EVENT(obj_skill_tree_get_menu, Step, 0) {
  using namespace skill_popups;
  const CValue id = f.Self(sk_skill_tree_id).Get();
  f.Self(sk_skill_tree_name) = f.Call(qxl_Script_scr_skill_tree_get_name, {id});
  f.Self(sk_skill_tree_icon) = f.Call(qxl_Script_scr_skill_tree_get_icon_big, {id});
  // The instance is destroyed before the journal opens. While the inventory is active the pop-up
  // just closes and the journal stays shut.
  if (States(f)) {
    f.Call(fn_instance_destroy);
    if (!SkillBar_Field(f, "obj_inventory", "active", sk_active).Bool()) JournalOnNewestTree(f);
  }
  Wobble(f);
}

QXL_EVENT(obj_skill_tree_get_menu, Draw, 73) {
  using namespace skill_popups;
  Begin(f, Skill_TextOf(f.Self(sk_title).Get()).c_str());
  f.Call(fn_draw_set_alpha, {1});
  const double x = f.Self(sk_bg_x).Real(), y = f.Self(sk_real_bg_y).Real();
  const CValue icon = f.Self(sk_skill_tree_icon).Get();
  // A negative index means there is no sprite, and the name is then drawn without an icon behind
  // it.
  if (Skill_Number(icon, -1) >= 0) {
    // Drawn at half alpha and before the name, which is centred on the same spot and must stay
    // readable on top.
    f.Call(fn_draw_sprite_ext, {icon, 0, x + f.Self(sk_skill_tree_icon_x).Real(),
                                y + f.Self(sk_skill_tree_icon_y).Real(), 1, 1, 0, f.Self(sk_title_col).Get(), 0.5});
  }
  f.Call(fn_draw_set_colour, {f.Self(sk_title_ol_col).Get()});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_name")});
  f.Call(fn_draw_text, {x + f.Self(sk_skill_tree_name_x).Real(), y + f.Self(sk_skill_tree_name_y).Real(),
                        f.Self(sk_skill_tree_name).Get()});
  Hint(f);
  // Uses the font and alpha left by Hint, so this line fades in together with the hint.
  f.Call(fn_draw_text, {x + f.Self(sk_permanent_text_x).Real(), y + f.Self(sk_permanent_text_y).Real(),
                        f.Self(sk_permanent_text).Get()});
  // Alpha is global drawing state; without this reset, whatever is drawn next would take on the
  // hint's fade.
  f.Call(fn_draw_set_alpha, {1});
  Game_CallByName(f, skcall_scr_draw_gui_end);
}

QXL_EVENT(obj_skill_point_get_menu, Create, 0) {
  using namespace skill_popups;
  Create(f, "You got");
  const double w = f.Self(sk_bg_w).Real(), h = f.Self(sk_bg_h).Real();
  f.Self(sk_title_2) = CValue("Skill point");
  f.Self(sk_title_x2) = CValue(w * 0.5);
  f.Self(sk_title_y2) = CValue(70);
  // Both the number shown and the amount paid in Step. Changing it after Create changes the two
  // together.
  f.Self(sk_title_number) = CValue(1);
  f.Self(sk_title_number_x) = CValue(w * 0.5);
  f.Self(sk_title_number_y) = CValue(h * 0.5 - 12);
}

QXL_EVENT(obj_skill_point_get_menu, Step, 0) {
  using namespace skill_popups;
  if (States(f)) {
    // Without a stats controller the points are dropped, but the pop-up still closes and opens the
    // journal. With 2 points held and a number of 3, the player ends with 5.
    if (SkillBar_Has(f, "obj_stats_controller")) {
      f.Of(Game_ObjectIndex(f, "obj_stats_controller"), sk_skill_points) += f.Self(sk_title_number).Get();
    }
    f.Call(fn_instance_destroy);
    Game_CallByName(f, skcall_scr_journal_open);
  }
  Wobble(f);
}

QXL_EVENT(obj_skill_point_get_menu, Draw, 73) {
  using namespace skill_popups;
  Begin(f, Skill_TextOf(f.Self(sk_title).Get()).c_str());
  const double x = f.Self(sk_bg_x).Real(), y = f.Self(sk_real_bg_y).Real();
  // Only a count above 1 takes the plural: 1 gives "Skill point!", 3 gives "Skill points!".
  const std::string second =
      Skill_TextOf(f.Self(sk_title_2).Get()) + (f.Self(sk_title_number).Real() > 1 ? "s" : "") + "!";
  f.Call(fn_draw_text, {x + f.Self(sk_title_x2).Real(), y + f.Self(sk_title_y2).Real(), CValue(second.c_str())});
  f.Call(fn_draw_set_font, {Art(f, "fnt_popup_number")});
  f.Call(fn_draw_text, {x + f.Self(sk_title_number_x).Real(), y + f.Self(sk_title_number_y).Real(),
                        f.Call(fn_string, {f.Self(sk_title_number).Get()})});
  f.Call(fn_draw_set_alpha, {1});
  Hint(f);
  f.Call(fn_draw_set_alpha, {1});
  Game_CallByName(f, skcall_scr_draw_gui_end);
}

QXL_EVENT(obj_skill_unlock, Create, 0) {
  using namespace skill_popups;
  // Takes the card size from the skill table, or 32 when that can't be read, so the card is
  // centred either way.
  const double wh = Skill_Number(SkillBar_Field(f, "obj_skill_list", "skill_wh", sk_skill_wh), 32);
  f.Self(sk_skill_id) = CValue(0);
  // Decides which table skill_id refers to, for drawing and for closing. Whoever sets the id has
  // to set this to match.
  f.Self(sk_passive) = CValue(false);
  f.Self(sk_can_press) = CValue(false);
  f.Self(sk_border_w) = CValue(200);
  f.Self(sk_border_h) = CValue(150);
  // Half of the 200 by 150 border is taken from the centre 240, 135, so the window covers x 140 to
  // 340 and y 60 to 210. A new border size needs these halves and the button's y changed too.
  f.Self(sk_border_x) = CValue(240 - 100);
  f.Self(sk_border_y) = CValue(135 - 75);
  f.Self(sk_skill_x) = CValue(240 - wh * 0.5);
  f.Self(sk_skill_y) = CValue(135 - wh * 0.5 - 4);
  f.Self(sk_skill_y_t) = CValue(0);
  f.Self(sk_skill_y_freq) = CValue(0.05);
  f.Self(sk_skill_y_amp) = CValue(3);
  f.Self(sk_skill_y_wob) = CValue(0);
  f.Self(sk_title) = CValue("New skill gained!");
  f.Self(sk_title_x) = CValue(240);
  f.Self(sk_title_y) = CValue(84);
  f.Self(sk_skill_name_x) = CValue(240);
  // With a card of 32 the card's top is 135 - 16 - 4 = 115, the name's line is at 105 and the
  // description starts at 159.
  f.Self(sk_skill_name_y) = CValue(f.Self(sk_skill_y).Real() - 10);
  f.Self(sk_skill_text_x) = CValue(240);
  f.Self(sk_skill_text_y) = CValue(f.Self(sk_skill_y).Real() + 44);
  f.Self(sk_skill_text_w) = CValue(150);
  f.Self(sk_btn_x) = CValue(240);
  f.Self(sk_btn_y) = CValue(60 + 150 - 12);
  // The button stays inactive until this alarm fires 4 steps later, so a press still under way
  // when the window appears doesn't close it.
  f.Call(fn_alarm_set, {0, 4});
  Game_SetDepth(f, -100);
  const CValue button = Game_CallByName(f, skcall_scr_create_button_text,
                                        {240, f.Self(sk_btn_y).Get(), -102, "[close]", Art(f, "fnt_trait_title")});
  f.Self(sk_close_button) = button;
  // The button may come back as an object or as a number; a result that is neither an object nor 0
  // or more has no field to write to.
  if (button.Obj() != nullptr || Skill_Number(button, -1) >= 0) f.Of(button, sk_active) = CValue(false);
}

QXL_EVENT(obj_skill_unlock, Alarm, 0) {
  f.Self(sk_can_press) = CValue(true);
  const CValue button = f.Self(sk_close_button).Get();
  // The button may be gone by the time the alarm fires, so it is checked before the write.
  if (f.Call(fn_instance_exists, {button}).Bool()) f.Of(button, sk_active) = CValue(true);
}

QXL_EVENT(obj_skill_unlock, Step, 0) {
  f.Self(sk_skill_y_t) += CValue(1);
  f.Self(sk_skill_y_wob) =
      CValue(std::sin(f.Self(sk_skill_y_t).Real() * f.Self(sk_skill_y_freq).Real()) * f.Self(sk_skill_y_amp).Real());
  const CValue button = f.Self(sk_close_button).Get();
  // The clicked field is read only once the button is known to exist. With no button the window
  // stays open, since this is its only way to close here.
  if (!f.Call(fn_instance_exists, {button}).Bool() || !f.Of(button, sk_clicked).Bool()) return;
  // A passive skill's id indexes the passive table: the skill bar would get
  // the normal skill of that index, so a passive window gives nothing.
  if (!f.Self(sk_passive).Bool()) f.Call(qxl_Script_scr_skill_add, {f.Self(sk_skill_id).Get()});
  // Also runs the Destroy event, which takes the button along.
  f.Call(fn_instance_destroy);
}

// The button is an instance of its own and would stay on screen after the window without this.
QXL_EVENT(obj_skill_unlock, Destroy, 0) {
  const CValue button = f.Self(sk_close_button).Get();
  if (f.Call(fn_instance_exists, {button}).Bool()) f.Call(fn_instance_destroy, {button});
}

QXL_EVENT(obj_skill_unlock, Draw, 73) {
  using namespace skill_popups;
  Game_CallByName(f, skcall_scr_draw_gui_begin);
  const double bx = f.Self(sk_border_x).Real(), by = f.Self(sk_border_y).Real();
  f.Call(fn_draw_set_colour, {Global(sk_MENU_COL).Get()});
  f.Call(fn_draw_rectangle, {bx, by, bx + f.Self(sk_border_w).Real(), by + f.Self(sk_border_h).Real(), false});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_title")});
  f.Call(fn_draw_set_halign, {1});
  f.Call(fn_draw_set_valign, {1});
  f.Call(fn_draw_set_colour, {16777215});
  Game_CallByName(f, skcall_scr_draw_text_outline,
                  {f.Self(sk_title_x).Get(), f.Self(sk_title_y).Get(), f.Self(sk_title).Get(), 16777215, 0});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_small")});
  // Bottom alignment: the name grows upwards from its line and stays clear of the card below it.
  f.Call(fn_draw_set_valign, {2});
  const bool passive = f.Self(sk_passive).Bool();
  const CValue id = f.Self(sk_skill_id).Get();
  const CValue name = f.Call(passive ? qxl_Script_scr_passive_skill_get_name : qxl_Script_scr_skill_get_name, {id});
  const double wob = f.Self(sk_skill_y_wob).Real();
  Game_CallByName(f, skcall_scr_draw_text_outline,
                  {f.Self(sk_skill_name_x).Get(), f.Self(sk_skill_name_y).Real() + wob, name, 16777215, 0});
  // The card and its name share the wobble; the title, description and button stay still.
  const double sx = f.Self(sk_skill_x).Real(), sy = f.Self(sk_skill_y).Real() + wob;
  if (passive) {
    f.Call(qxl_Script_scr_draw_skill_passive, {sx, sy, id, 1});
  } else {
    f.Call(qxl_Script_scr_draw_skill, {sx, sy, id, false, 10, 1});
  }
  // Set again because the card script has drawn in between and may have left other settings.
  f.Call(fn_draw_set_colour, {16777215});
  f.Call(fn_draw_set_halign, {1});
  f.Call(fn_draw_set_valign, {0});
  f.Call(fn_draw_set_font, {Art(f, "fnt_trait_small")});
  const CValue desc = f.Call(passive ? qxl_Script_scr_passive_skill_get_desc : qxl_Script_scr_skill_get_desc, {id});
  // The text "none" stands for no description, and nothing is laid out for it.
  if (Skill_TextOf(desc) != "none") {
    const CValue element = Game_CallByName(f, skcall_quill, {desc});
    Game_CallMember(f, element, sk_starting_format, {"fnt_trait_small", 16777215});
    Game_CallMember(f, element, sk_align, {1, 0});
    Game_CallMember(f, element, sk_wrap, {f.Self(sk_skill_text_w).Get(), -1});
    Game_CallMember(f, element, sk_draw, {f.Self(sk_skill_text_x).Get(), f.Self(sk_skill_text_y).Get()});
  }
  Game_CallByName(f, skcall_scr_draw_button, {f.Self(sk_close_button).Get()});
  Game_CallByName(f, skcall_scr_draw_gui_end);
}
