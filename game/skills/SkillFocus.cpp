// The skill focus window (obj_skill_focus): one card shown large over half
// the screen with its name, description (glossary words show tooltips),
// cost and uses, the threat pattern of a basic card and an optional learn
// button; it closes two steps after a click outside its parts or the
// gamepad's cancel.
// Invariants: the half behind the window is blurred while it exists (the
// blur is turned off when it is destroyed); mouse clicks never close it
// while a question prompt is open; learning asks the journal and costs one
// skill point only through the journal's answer.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"
#include "game/skills/SkillScripts.h"
#include "game/ui/KitNames.h"

namespace skill_focus {

CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
CValue Size(const CScriptFrame& f, const CFunctionBinding& measure, const CValue& sprite) {
  return SkillBar_Measure(f, measure, sprite);
}
CValue Menu(const CScriptFrame& f, const char* key) { return Game_CallByName(f, skcall_scr_menu_text_get, {key}); }
std::string Number(const CScriptFrame& f, double v) { return Skill_TextOf(f.Call(fn_string, {CValue(v)})); }

// The window's skill fields from the table, for skill `id`.
void Fill(const CScriptFrame& f, const CValue& id) {
  // Runs as the window, so f.Self must be obj_skill_focus. Create calls it with skill 0 and
  // scr_skill_focus calls it again with the real id. Without obj_skill_list it changes nothing,
  // and the values set earlier stay.
  if (!SkillBar_Has(f, "obj_skill_list")) return;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  f.Self(sk_skill_sprite) = f.Call(qxl_Script_scr_skill_get_sprite, {id});
  f.Self(sk_skill_name) = f.Call(qxl_Script_scr_skill_get_name, {id});
  // The bytes C2 A7 are the UTF-8 form of the section sign, which opens a placeholder in these
  // texts. This one is removed together with its brackets instead of being filled in.
  f.Self(sk_skill_desc) =
      f.Call(skfn_string_replace_all, {f.Call(qxl_Script_scr_skill_get_desc, {id}), "(\xC2\xA7skills_used)", ""});
  f.Self(sk_skill_uses) = f.Of(list, sk_skill_uses)[id.Int()].Get();
  f.Self(sk_skill_type) = f.Of(list, sk_skill_type)[id.Int()].Get();
  const CValue sprite = f.Self(sk_skill_sprite).Get();
  f.Self(sk_skill_sprite_w) = Size(f, skfn_sprite_get_width, sprite);
  f.Self(sk_skill_sprite_h) = Size(f, skfn_sprite_get_height, sprite);
}

void Learn(const CScriptFrame& f) {
  if (!Game_InstanceExists(f, "obj_journal")) return;
  // Inside this loop w.Self is the journal while f stays the window, so the prompt and its
  // position are stored on the journal and the skill comes from the journal's own focus_skill_id.
  // Without a journal the click has no effect.
  CWith w(f, Game_ObjectIndex(f, "obj_journal"));
  while (w.Next()) {
    const CValue title = Menu(f, "journal_learn_skill_title");
    const double points = Skill_Number(SkillBar_Field(f, "obj_stats_controller", "skill_points", sk_skill_points), 0);
    // No point is taken here. With 1 point or more the question opens and the wait flag is set;
    // with less, a notice opens and the flag is left alone.
    if (points >= 1) {
      const CValue id = w.Self(sk_focus_skill_id).Get();
      const CValue text = f.Call(skfn_string_replace, {Menu(f, "journal_learn_skill_text"), "\xC2\xA7skill",
                                                       f.Call(qxl_Script_scr_skill_get_name, {id})});
      w.Self(sk_skill_prompt_id) = id;
      w.Self(sk_skill_prompt_x) = w.Self(sk_focus_skill_xx).Get();
      w.Self(sk_skill_prompt_y) = w.Self(sk_focus_skill_yy).Get();
      w.Self(sk_skill_learn_prompt) =
          Game_CallByName(f, skcall_scr_create_prompt, {title, text, CValue::Object(w.Self())});
      w.Self(sk_skill_prompt_wait) = CValue(true);
    } else {
      Game_CallByName(f, skcall_scr_create_prompt_empty,
                      {title, Menu(f, "journal_not_enough_skill_points"), CValue::Object(w.Self())});
    }
  }
}

// Left and top edges count as inside, right and bottom do not, so two boxes that touch never both
// claim a point. A box of zero size holds none.
bool Inside(double mx, double my, double x1, double y1, double x2, double y2) {
  return mx >= x1 && mx < x2 && my >= y1 && my < y2;
}

// The tags in front centre the text on both axes around the point it is drawn at. Step and Draw
// build the description through this same call, so both work on the same markup.
CValue Element(const CScriptFrame& f, const CValue& text) {
  const std::string markup = "[fa_center][fa_middle]" + Skill_TextOf(text);
  return Game_CallByName(f, skcall_quill, {CValue(markup.c_str())});
}

// Links the name of a region in the description markup to the menu text keys of its tooltip. A new
// glossary word needs a row in the table below, or hovering it shows no tooltip.
struct Region {
  const char* name;
  const char* title;
  const char* text;
};
const Region kRegions[] = {
    {"threat", "threat_desc_title", "threat_desc"},          {"armor", "armor_desc_title", "armor_desc"},
    {"exhausted", "exhausted_desc_title", "exhausted_desc"}, {"bomb", "threat_bomb_title", "threat_bomb"},
    {"debuff", "threat_debuff_title", "threat_debuff"},      {"shield", "threat_shield_title", "threat_shield"}};

void Cursor(const CScriptFrame& f) {
  if (SkillBar_Has(f, "obj_input_controller"))
    f.Of(Game_ObjectIndex(f, "obj_input_controller"), sk_mouse_ii) = CValue(2);
}

}  // namespace skill_focus

QXL_EVENT(obj_skill_focus, Create, 0) {
  using namespace skill_focus;
  f.Self(sk_w) = CValue(240);
  f.Self(sk_h) = CValue(270);
  Game_SetDepth(f, -11);
  f.Self(sk_skill_id) = CValue(0);
  f.Self(sk_skill_type) = CValue("basic");
  f.Self(sk_skill_sprite) = CValue(-1);
  f.Self(sk_skill_sprite_w) = CValue(0);
  f.Self(sk_skill_sprite_h) = CValue(0);
  f.Self(sk_skill_name) = CValue("");
  f.Self(sk_skill_desc) = CValue("");
  f.Self(sk_skill_uses) = CValue(0);
  // Fills the fields from skill 0 so that they hold something before scr_skill_focus passes the
  // real id; the type is then put back to basic whatever skill 0 is.
  Fill(f, CValue(0));
  f.Self(sk_skill_type) = CValue("basic");
  f.Self(sk_locked) = CValue(false);
  f.Self(sk_skill_x_center) = CValue(120);
  f.Self(sk_skill_y_center) = CValue(100);
  f.Self(sk_skill_x) = CValue(0);
  f.Self(sk_skill_y) = CValue(0);
  f.Self(sk_name_x) = CValue(120);
  f.Self(sk_name_y) = CValue(40);
  f.Self(sk_name_col) = Global(sk_TEXT_COL).Get();
  f.Self(sk_name_ol_col) = Global(sk_MENU_COL).Get();
  const CValue box = Art(f, "spr_skill_focus_box");
  f.Self(sk_desc_box_sprite) = box;
  const double bw = Size(f, skfn_sprite_get_width, box).Real(), bh = Size(f, skfn_sprite_get_height, box).Real();
  f.Self(sk_desc_box_w) = CValue(bw);
  f.Self(sk_desc_box_h) = CValue(bh);
  // The two text boxes are centred at a fifth and four fifths of the 240-pixel width, 48 and 192.
  f.Self(sk_desc_x) = f.Call(skfn_round, {CValue(240 * 0.2)});
  f.Self(sk_desc_y) = CValue(104);
  f.Self(sk_desc_w) = CValue(bw - 8);
  f.Self(sk_right_desc_x) = f.Call(skfn_round, {CValue(240 * 0.8)});
  f.Self(sk_right_desc_y_extra) = CValue(12);
  f.Self(sk_right_desc_y) = CValue(104 + 12);
  const CValue note = Game_CallByName(f, skcall_scr_skill_threat_get_note_sprite, {"E"});
  // The note is drawn at twice its size, so taking off one unscaled width centres it: 16 pixels
  // wide gives 192 - 16 = 176, drawn to 208. The height below works alike around 104 - 27 = 77.
  f.Self(sk_cost_x) =
      CValue(f.Call(skfn_round, {CValue(240 * 0.8)}).Real() - Size(f, skfn_sprite_get_width, note).Real());
  f.Self(sk_cost_y) = CValue(104 - 27 - Size(f, skfn_sprite_get_height, note).Real());
  f.Self(sk_pattern_x_center) = f.Self(sk_desc_x).Get();
  f.Self(sk_pattern_y_top) = CValue(104 + 70);
  const CValue odd = Art(f, "spr_skill_focus_pattern_odd");
  f.Self(sk_pattern_bg_sprite_odd) = odd;
  f.Self(sk_pattern_bg_sprite_even) = Art(f, "spr_skill_focus_pattern_even");
  f.Self(sk_pattern_w) = Size(f, skfn_sprite_get_width, odd);
  f.Self(sk_pattern_h) = Size(f, skfn_sprite_get_height, odd);
  // No instance has this id, so the instance_exists checks in Step, Draw and CleanUp fail until
  // scr_skill_focus stores a real button for a locked skill.
  f.Self(sk_learn_button) = CValue(-4);
  const CValue learn = Art(f, "spr_skill_focus_learn");
  f.Self(sk_learn_button_sprite) = learn;
  f.Self(sk_learn_button_w) = Size(f, skfn_sprite_get_width, learn);
  f.Self(sk_learn_button_h) = Size(f, skfn_sprite_get_height, learn);
  f.Self(sk_learn_button_x) = CValue(120 - f.Self(sk_learn_button_w).Real() * 0.5);
  f.Self(sk_learn_button_y) = CValue(150);
  f.Self(sk_desc_left_hovered) = CValue(false);
  f.Self(sk_desc_right_hovered) = CValue(false);
  f.Self(sk_image_hovered) = CValue(false);
}

QXL_SCRIPT(scr_skill_focus) {
  using namespace skill_focus;
  const CValue id = f.Arg(0), x = f.Arg(1), y = f.Arg(2);
  const bool locked = f.argc > 3 && !f.Arg(3).IsUndefined() && f.Arg(3).Bool();
  // The screen half is chosen by x alone: below 240 is the left one. The two flags passed on are
  // opposites, so one half is picked.
  const bool left = x.Real() < 240;
  Game_CallByName(f, skcall_scr_full_screen_blur, {true, left, !left, false});
  // Create runs inside this call and sets the defaults, those of skill 0 among them, so the real
  // id and all that depends on it must be written afterwards.
  const CValue window = f.Call(fn_instance_create_depth, {x, y, 0, Game_ObjectIndex(f, "obj_skill_focus")});
  f.Of(window, sk_skill_id) = id;
  QXL_WITH(scope, f, window) {
    // The rest runs as the window.
    CValue ignored;
    // A frame whose self is the new window, with no arguments. Through it w.Self writes to the
    // window; the id and position still come from the outer call.
    CScriptFrame w(Script_Instance(scope.Self()), Script_Instance(scope.Other()), &ignored.v, 0, nullptr, "with", 0);
    Fill(w, id);
    const CValue list = Game_ObjectIndex(w, "obj_skill_list");
    // Only the first cost entry is shown, and it has to exist. The amount is the original one, so
    // modifiers in force do not change the text.
    w.Self(sk_skill_cost_type) = w.Of(list, sk_skill_cost)[id.Int()][0].Get();
    w.Self(sk_skill_cost_amount) = w.Of(list, sk_skill_cost_amount_original)[id.Int()][0].Get();
    // The picture is drawn at double size, so subtracting one plain width centres it: 32 wide
    // gives 120 - 32 = 88, and it ends at 152.
    w.Self(sk_skill_x) = CValue(w.Self(sk_skill_x_center).Real() - w.Self(sk_skill_sprite_w).Real());
    w.Self(sk_skill_y) = CValue(w.Self(sk_skill_y_center).Real() - w.Self(sk_skill_sprite_h).Real());
    w.Self(sk_locked) = CValue(locked);
    if (locked) {
      w.Self(sk_learn_button) =
          Game_CallByName(w, skcall_scr_create_button,
                          {x.Real() + w.Self(sk_learn_button_x).Real(), y.Real() + w.Self(sk_learn_button_y).Real(),
                           Skill_Number(TkSelfGet(w, "depth"), 0) - 1, w.Self(sk_learn_button_sprite).Get(),
                           w.Self(sk_learn_button_w).Get(), w.Self(sk_learn_button_h).Get()});
    }
    w.Self(sk_journal_x) = CValue(0);
    w.Self(sk_journal_y) = CValue(0);
    const double uses = Skill_Number(w.Self(sk_skill_uses).Get(), 0);
    // Uses above 5 or below 0 are shown as endless: 5 prints 5, 6 prints the infinity symbol. Draw
    // makes the same cut at 5 when it picks the icon frame.
    const std::string usesText = uses > 5 || uses < 0 ? "[spr_symbol_infinity]" : Number(w, uses);
    const std::string type = Skill_TextOf(w.Self(sk_skill_cost_type).Get());
    const double amount = Skill_Number(w.Self(sk_skill_cost_amount).Get(), 0);
    // The table counts money in tens, as in scr_skill_do_costs, so 3 is printed as 30.
    std::string cost = Number(w, type == "money" ? amount * 10 : amount);
    cost = "Cost:\n" + cost + " " +
           Skill_TextOf(Game_CallByName(w, skcall_scr_definition_get_name, {w.Self(sk_skill_cost_type).Get()}));
    // An amount of -1 marks a free skill and replaces the whole cost text. The text then moves up
    // by 12, from 116 back to 104, level with the box's own position.
    if (amount == -1) {
      cost = "Cost:\nFree!";
      w.Self(sk_right_desc_y) -= w.Self(sk_right_desc_y_extra).Get();
    }
    w.Self(sk_right_text) = CValue((cost + "\n\n" + usesText + " uses").c_str());
  }
  f.Return(window);
}
SK_BIND_SCRIPT(scr_skill_focus);

QXL_EVENT(obj_skill_focus, Step, 0) {
  using namespace skill_focus;
  const double mx = Skill_Number(Global(var_MX).Get(), 0), my = Skill_Number(Global(var_MY).Get(), 0);
  const double x = Skill_Number(TkSelfGet(f, "x"), 0), y = Skill_Number(TkSelfGet(f, "y"), 0);
  const CValue button = f.Self(sk_learn_button).Get();
  const bool button_exists = f.Call(fn_instance_exists, {button}).Bool();
  if (button_exists && f.Of(button, sk_clicked).Bool()) {
    Learn(f);
    // The flag is cleared by hand, so one click on the button opens one prompt and not one each
    // step.
    f.Of(button, sk_clicked) = CValue(false);
  }
  const double bw = f.Self(sk_desc_box_w).Real(), bh = f.Self(sk_desc_box_h).Real();
  const double dx = f.Self(sk_desc_x).Real(), dy = f.Self(sk_desc_y).Real(), rx = f.Self(sk_right_desc_x).Real();
  const double top = y + dy - bh * 0.5, bottom = y + dy + bh * 0.5;
  const bool leftBox = Inside(mx, my, x + dx - bw * 0.5, top, x + dx + bw * 0.5, bottom);
  const bool rightBox = Inside(mx, my, x + rx - bw * 0.5, top, x + rx + bw * 0.5, bottom);
  const double sx = x + f.Self(sk_skill_x).Real(), sy = y + f.Self(sk_skill_y).Real();
  const bool image =
      Inside(mx, my, sx, sy, sx + 2 * f.Self(sk_skill_sprite_w).Real(), sy + 2 * f.Self(sk_skill_sprite_h).Real());
  f.Self(sk_desc_left_hovered) = CValue(leftBox);
  f.Self(sk_desc_right_hovered) = CValue(rightBox);
  f.Self(sk_image_hovered) = CValue(image);
  const bool buttonHovered = button_exists && f.Of(button, sk_hovered).Bool();
  if (!leftBox && !rightBox && !image && !buttonHovered && !Game_InstanceExists(f, "obj_prompt")) {
    if (Game_CallByName(f, skcall_scr_input_lclick_pressed).Bool() ||
        Game_CallByName(f, skcall_scr_input_rclick_pressed).Bool()) {
      // The window goes when alarm 0 fires rather than at once; a further click in that time
      // starts the 2 steps again.
      f.Call(fn_alarm_set, {0, 2});
    }
  }
  // Unlike the mouse, cancel does not look at what is hovered or at an open prompt.
  if (Game_CallByName(f, skcall_input_player_using_gamepad).Bool() &&
      Game_CallByName(f, skcall_input_check_pressed, {"cancel"}).Bool()) {
    f.Call(fn_alarm_set, {0, 2});
  }
  const CValue element = Element(f, f.Self(sk_skill_desc).Get());
  for (const Region& r : kRegions) {
    const CValue at = Game_CallMember(f, element, sk_region_detect, {x + dx, y + dy, mx, my});
    if (Skill_TextOf(at) != r.name) continue;
    Cursor(f);
    Game_CallByName(f, skcall_scr_tooltip_show, {0, 0, Menu(f, r.title), Menu(f, r.text), "normal"});
  }
  if (Skill_TextOf(f.Self(sk_skill_type).Get()) == "basic" && SkillBar_Has(f, "obj_skill_list")) {
    const CValue list = Game_ObjectIndex(f, "obj_skill_list");
    // The position has to match the scr_draw_threat_pattern call in Draw: one pixel left of the
    // pattern's centre, one pattern height above its top, at scale 2. Moving one without the other
    // would put the hover area beside the picture.
    Game_CallByName(
        f, skcall_scr_hoverable_threat_pattern,
        {x + f.Self(sk_pattern_x_center).Real() - 1, y + f.Self(sk_pattern_y_top).Real() - f.Self(sk_pattern_h).Real(),
         f.Of(list, sk_skill_pattern)[f.Self(sk_skill_id).Int()].Get(), 2});
  }
}

QXL_EVENT(obj_skill_focus, Alarm, 0) { f.Call(fn_instance_destroy); }
QXL_EVENT(obj_skill_focus, Destroy, 0) { Game_CallByName(f, skcall_scr_full_screen_blur, {false}); }
// The button is an instance of its own and would outlive the window if it were not destroyed here.
QXL_EVENT(obj_skill_focus, CleanUp, 0) {
  const CValue button = f.Self(sk_learn_button).Get();
  if (f.Call(fn_instance_exists, {button}).Bool()) f.Call(fn_instance_destroy, {button});
}

QXL_EVENT(obj_skill_focus, Draw, 73) {
  using namespace skill_focus;
  const double x = Skill_Number(TkSelfGet(f, "x"), 0), y = Skill_Number(TkSelfGet(f, "y"), 0);
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const int32_t id = f.Self(sk_skill_id).Int();
  const bool swift = SkillBar_Has(f, "obj_skill_list") && f.Of(list, sk_skill_swift)[id].Bool();
  Game_CallByName(f, skcall_scr_draw_gui_begin);
  // The darkening goes in a first pass of its own, and the alpha returns to 1 before that pass
  // ends; the card and texts are drawn in the second, unblurred pass. Each begin needs its end.
  f.Call(fn_draw_set_colour, {0});
  f.Call(fn_draw_set_alpha, {0.5});
  f.Call(fn_draw_rectangle, {x, y, x + f.Self(sk_w).Real(), y + f.Self(sk_h).Real(), false});
  f.Call(fn_draw_set_alpha, {1});
  Game_CallByName(f, skcall_scr_draw_gui_end);
  Game_CallByName(f, skcall_scr_draw_gui_begin_unblurred);
  const CValue tint = f.Self(sk_locked).Bool() ? Global(sk_MENU_COL).Get() : CValue(16777215);
  const CValue sprite = f.Self(sk_skill_sprite).Get();
  if (Skill_Number(sprite, -1) >= 0) {
    f.Call(fn_draw_sprite_ext,
           {sprite, 0, x + f.Self(sk_skill_x).Real(), y + f.Self(sk_skill_y).Real(), 2, 2, 0, tint, 1});
  }
  // The name over a solid shadow.
  f.Call(fn_draw_set_font, {Art(f, "fnt_skill_focus_name")});
  f.Call(fn_draw_set_halign, {1});
  f.Call(fn_draw_set_valign, {0});
  f.Call(fn_draw_set_colour, {f.Self(sk_name_ol_col).Get()});
  const CValue name = f.Call(skfn_string_upper, {f.Self(sk_skill_name).Get()});
  const double nx = x + f.Self(sk_name_x).Real(), ny = y + f.Self(sk_name_y).Real();
  // Six copies in the outline colour, shifted up to 2 right and 4 down, build the shadow; the
  // outlined name is drawn last so that it lies on top.
  static const int kShadow[6][2] = {{0, 4}, {2, 4}, {0, 2}, {2, 2}, {0, 1}, {2, 1}};
  for (const auto& d : kShadow) f.Call(fn_draw_text, {nx + d[0], ny + d[1], name});
  Game_CallByName(f, skcall_scr_draw_text_outline,
                  {nx, ny, name, f.Self(sk_name_col).Get(), f.Self(sk_name_ol_col).Get()});
  const CValue box = f.Self(sk_desc_box_sprite).Get();
  const double dx = x + f.Self(sk_desc_x).Real(), dy = y + f.Self(sk_desc_y).Real();
  f.Call(fn_draw_sprite, {box, 0, dx, dy});
  f.Call(fn_draw_set_font, {Art(f, "fnt_dashboard_mid")});
  f.Call(fn_draw_set_halign, {1});
  f.Call(fn_draw_set_valign, {1});
  const CValue element = Element(f, f.Self(sk_skill_desc).Get());
  // Font and wrap width are set before drawing, and the region test comes after them, so it works
  // on the text as laid out.
  Game_CallMember(f, element, sk_starting_format, {"fnt_dashboard_mid", "c_dashboard"});
  Game_CallMember(f, element, sk_wrap, {f.Self(sk_desc_w).Get(), 100});
  Game_CallMember(f, element, sk_draw, {dx, dy});
  const std::string region =
      Skill_TextOf(Game_CallMember(f, element, sk_region_detect, {dx, dy, Global(var_MX).Get(), Global(var_MY).Get()}));
  if (region == "threat" || region == "armor") Cursor(f);
  if (Skill_TextOf(f.Self(sk_skill_type).Get()) == "basic" && SkillBar_Has(f, "obj_skill_list")) {
    std::string pattern = Skill_TextOf(f.Of(list, sk_skill_pattern)[id].Get());
    const std::string dev = Skill_TextOf(f.Of(list, sk_skill)[id].Get());
    // This skill's pattern follows the road: on a motorway it is GG. Any other road than these
    // four keeps the table's pattern.
    if (dev == "adapt") {
      const std::string road = Skill_TextOf(SkillBar_Field(f, "obj_road_controller", "road_type", sk_road_type));
      if (road == "motorway") pattern = "GG";
      if (road == "country") pattern = "EE";
      if (road == "city") pattern = "MM";
      if (road == "rough") pattern = "DD";
    }
    if (dev == "crafting") pattern = Skill_TextOf(Game_CallByName(f, skcall_scr_get_crafty_pattern));
    const int32_t length = Skill_Characters(CValue(pattern.c_str()));
    const CValue bg =
        length % 2 != 0 ? f.Self(sk_pattern_bg_sprite_odd).Get() : f.Self(sk_pattern_bg_sprite_even).Get();
    const double pcx = x + f.Self(sk_pattern_x_center).Real(), pyt = y + f.Self(sk_pattern_y_top).Real();
    const double pw = f.Self(sk_pattern_w).Real(), ph = f.Self(sk_pattern_h).Real();
    f.Call(fn_draw_sprite_ext, {bg, swift ? 1 : 0, pcx - pw, pyt - 2 * ph - 18, 2, 2, 0, 16777215, 1});
    Game_CallByName(f, skcall_scr_draw_threat_pattern, {pcx - 1, pyt - ph, CValue(pattern.c_str()), 1, 2});
  }
  f.Call(fn_draw_sprite, {box, 0, x + f.Self(sk_right_desc_x).Real(), dy});
  const double uses = Skill_Number(f.Self(sk_skill_uses).Get(), 0);
  // More than 5 uses take frame 0, and fewer take the frame of their own number, so 3 uses show
  // frame 3.
  const double usesFrame = uses > 5 ? 0 : std::min(uses, 5.0);
  const CValue type = f.Self(sk_skill_cost_type).Get();
  const double cx = x + f.Self(sk_cost_x).Real(), cy = y + f.Self(sk_cost_y).Real();
  const CValue note = Game_CallByName(f, skcall_scr_skill_threat_get_note_sprite, {type});
  if (Skill_Number(note, -1) >= 0) f.Call(fn_draw_sprite_ext, {note, usesFrame, cx, cy, 2, 2, 0, 16777215, 1});
  const bool costs = SkillBar_Has(f, "obj_skill_list") && f.Of(list, sk_skill_costs)[id].Real() > 0;
  if (costs) {
    const double nx2 = cx + f.Of(list, sk_skill_threat_border_w).Real();
    const double ny2 = cy + f.Of(list, sk_skill_threat_border_h).Real() + 2;
    const CValue digits = Art(f, "spr_skill_focus_digits");
    double offset = 0;
    if (Skill_TextOf(type) == "money") {
      // Money is counted in tens, so frame 0 of the digits is added behind the amount, which moves
      // 4 left to make room: amount 3 stands at nx2 - 2 and the 0 at nx2 + 6, read as 30.
      offset = -4;
      f.Call(fn_draw_sprite_ext, {digits, 0, nx2 + 6, ny2 - 4, 2, 2, 0, 16777215, 1});
    }
    f.Call(fn_draw_sprite_ext,
           {digits, f.Self(sk_skill_cost_amount).Get(), nx2 + 2 + offset, ny2 - 4, 2, 2, 0, 16777215, 1});
    const CValue icon = Game_CallByName(f, skcall_scr_skill_threat_get_note_icon_sprite, {type});
    if (Skill_Number(icon, -1) >= 0) {
      f.Call(fn_draw_sprite_ext, {icon, usesFrame, nx2 - 14, ny2 - 4, 2, 2, 0, 16777215, 1});
    }
  }
  const CValue right = Element(f, f.Self(sk_right_text).Get());
  Game_CallMember(f, right, sk_starting_format, {"fnt_dashboard_mid", "c_dashboard"});
  Game_CallMember(f, right, sk_wrap, {f.Self(sk_desc_w).Get(), 100});
  Game_CallMember(f, right, sk_draw, {x + f.Self(sk_right_desc_x).Real(), y + f.Self(sk_right_desc_y).Real()});
  const CValue button = f.Self(sk_learn_button).Get();
  // The button is drawn from here, before the pass ends, so that it falls in the unblurred pass
  // with the rest.
  if (f.Call(fn_instance_exists, {button}).Bool()) Game_CallByName(f, skcall_scr_draw_button, {button});
  Game_CallByName(f, skcall_scr_draw_gui_end);
}
