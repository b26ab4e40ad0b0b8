// The one tooltip box, obj_tooltip, and the request scripts that fill it.
// A request lives one frame: Begin Step drops it, Step events of other
// objects request (the last request of a frame wins), End Step lays the box
// out (placement, corner texts, scrolls) and Draw End renders the text into
// its surface and, during a road event, the whole box into the mirror panel.
// Invariants: last_text is taken before End Step appends a threat pattern,
// so only a new requested text restarts the scrolls and asks for a
// cross-fade; lost surfaces are made again before use.
#include <algorithm>

#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace tooltip {

// Holds a single tooltip request in the fields of one instance and turns it into measured, placed
// and scrolled text. scr_tooltip_show writes the request and swaps its markers for live values;
// End Step then compares the text with tk_last_text, fills the corner texts through ItemCorners or
// SkillCorners, and moves TitlePhase and TextPhase on. Draw takes the text's scroll position from
// there and builds the quill element again through Element. tk_show gates both End Step and Draw,
// and since Begin Step clears it, a caller has to repeat its request in each frame that should
// show the box.
constexpr int kBottomSprite = 2384, kMirrorFrame = 3720, kDisplayShader = 27, kTitleFont = 5, kTextFont = 4;
constexpr double kDisplayCol = 10016926;

CValue Tip(const CScriptFrame& f) { return TkObj(f, "obj_tooltip"); }

// A marker is replaced only while the object that owns its value exists
// and holds it (a marker whose source is absent stays in the text).
void ReplaceFrom(const CScriptFrame& f, const char* marker, const char* object, const CVariableBinding& field,
                 int index = -1) {
  // Works on the text already stored in the tooltip, so the request's text must be set first, and
  // successive calls build on one another. An undefined value leaves the marker standing; an index
  // of 0 or more picks one entry of an array value.
  const CValue tip = Tip(f);
  CValue value = TkFieldOf(f, object, field.m_binding.name);
  if (value.IsUndefined()) return;
  if (index >= 0) value = value[index];
  std::string text = TkText(f.Of(tip, tk_text));
  Text_ReplaceAll(&text, marker, TkText(f.Call(tkfn_string, {value})));
  f.Of(tip, tk_text) = CValue(text.c_str());
}

// Linear: starts at b and has moved by c after d steps, so Tween(15, 0, -10, 60) is -2.5. A
// duration of 0 gives the end value at once instead of dividing by zero.
double Tween(double t, double b, double c, double d) { return d == 0 ? b + c : c * t / d + b; }

// One step of the text's scroll phases.
void TextPhase(const CScriptFrame& f) {
  // m is surface height minus text height, hence negative while the text scrolls: a text 40 high
  // on a surface of 28 gives -12. The offset runs from 0 to -12, waits, and runs back to 0.
  const double m = f.Self(tk_scrib_scroll_y_max).Real(), d = f.Self(tk_scrib_scroll_y_time).Real();
  const double p = f.Self(tk_scrib_linger_time).Real();
  const std::string mode = TkText(f.Self(tk_scrib_scroll_mode));
  auto linger = [&](const char* next) {
    ++f.Self(tk_scrib_linger_t);
    if (f.Self(tk_scrib_linger_t).Real() >= p) {
      f.Self(tk_scrib_linger_t) = CValue(0);
      f.Self(tk_scrib_scroll_mode) = CValue(next);
    }
  };
  // The counter goes up before the position is worked out, so the last step has t = d and lands
  // exactly on start + change before the phase switches.
  auto move = [&](double start, double change, const char* next) {
    ++f.Self(tk_scrib_scroll_y_t);
    f.Self(tk_scrib_scroll_y) = CValue(Tween(f.Self(tk_scrib_scroll_y_t).Real(), start, change, d));
    if (f.Self(tk_scrib_scroll_y_t).Real() >= d) {
      f.Self(tk_scrib_scroll_y_t) = CValue(0);
      f.Self(tk_scrib_scroll_mode) = CValue(next);
    }
  };
  if (mode == "linger_down") {
    linger("down");
  } else if (mode == "down") {
    move(0, m, "linger_up");
  } else if (mode == "linger_up") {
    linger("up");
  } else if (mode == "up") {
    move(m, -m, "linger_down");
  }
}

// One step of the title's phases: every phase counts to the same length.
void TitlePhase(const CScriptFrame& f) {
  // Here the range is centred on zero. A title 140 wide in a space of 100 gives m = -40 and half =
  // -20: linger_down holds at 20, down runs from 20 to -20, linger_up holds at -20, and up returns
  // to 20.
  const double m = f.Self(tk_title_scroll_x_max).Real(), half = m * 0.5, d = f.Self(tk_title_scroll_x_time).Real();
  const std::string mode = TkText(f.Self(tk_title_scroll_mode));
  ++f.Self(tk_title_scroll_x_t);
  const double t = f.Self(tk_title_scroll_x_t).Real();
  const char* next = "down";
  if (mode == "linger_down") {
    f.Self(tk_title_scroll_x) = CValue(-half);
  } else if (mode == "down") {
    f.Self(tk_title_scroll_x) = CValue(-half + Tween(t, 0, m, d));
    next = "linger_up";
  } else if (mode == "linger_up") {
    f.Self(tk_title_scroll_x) = CValue(half);
    next = "up";
  } else if (mode == "up") {
    f.Self(tk_title_scroll_x) = CValue(-half + Tween(t, m, -m, d));
    next = "linger_down";
  } else {
    return;
  }
  if (t >= d) {
    f.Self(tk_title_scroll_x_t) = CValue(0);
    f.Self(tk_title_scroll_mode) = CValue(next);
  }
}

// Adds the pattern's sprites to the request's own text field. They do not pile up, because
// scr_tooltip_show stores the text afresh with each request.
void AppendPattern(const CScriptFrame& f, const CValue& pattern) {
  f.Self(tk_draw_skill_pattern) = CValue(true);
  f.Self(tk_skill_pattern) = pattern;
  const CValue sprites = Game_CallByName(f, tkcall_scr_get_threat_pattern_sprite_string, {pattern});
  f.Self(tk_text) = CValue((TkText(f.Self(tk_text)) + TkText(sprites)).c_str());
}

// The price is adjusted in two steps, first by the active shop's multiplier and then by the
// charges left. An item that isn't active counts as fully charged, and then the second step
// changes nothing.
void ItemCorners(const CScriptFrame& f) {
  const CValue id = f.Self(tk_identifier);
  double price = Game_CallByName(f, tkcall_scr_item_get_price, {id}).Real();
  const double full = Game_CallByName(f, tkcall_scr_item_get_charges, {id}).Real();
  double charges = full;
  if (f.Self(tk_active_item).Bool()) {
    const CValue inventory = TkObj(f, "obj_inventory");
    const int slot = f.Self(tk_active_item_slot).Int();
    charges = (f.Self(tk_active_item_glovebox).Bool() ? f.Of(inventory, tk_gb_item_charges)[slot]
                                                      : f.Of(inventory, tk_item_charges)[slot])
                  .Real();
  }
  CValue shop;
  QXL_WITH(w, f, TkObj(f, "obj_shop")) {
    if (w.Self(tk_active).Bool()) shop = w.SelfValue();
  }
  if (!shop.IsUndefined()) {
    // Type item is priced for selling, item_shop for buying.
    const bool held = TkIs(f.Self(tk_type), "item");
    price *= (held ? f.Of(shop, tk_sell_multiplier) : f.Of(shop, tk_buy_multiplier)).Real();
  }
  if (full > 0) {
    // Partly used items lose value twice, by their share of charges and by the spoiled multiplier:
    // price 40 with 1 of 4 charges and a multiplier of 0.5 gives 40 * 0.5 * 1 / 4 = 5. Items with
    // no charges skip this, which also avoids dividing by zero.
    const double factor = charges < full ? f.Of(TkObj(f, "obj_stats_controller"), tk_spoiled_item_mult).Real() : 1.0;
    price = price * (factor * charges) / full;
  }
  const std::string priceText = TkText(f.Call(tkfn_string, {CValue(price)}));
  f.Self(tk_tt_text_top_left) = CValue(("[#f7dd6e][spr_debug_small_tm_dollar]" + priceText + "[/color]").c_str());
  const CValue kind = Game_CallByName(f, tkcall_scr_item_get_type, {id});
  // Items of other kinds with one charge or none keep the "---" that End Step put in this corner.
  if (full > 1 || TkIs(kind, "consumable") || TkIs(kind, "combat")) {
    f.Self(tk_tt_text_top_right) = CValue(
        (TkText(f.Call(tkfn_string, {CValue(charges)})) + "/" + TkText(f.Call(tkfn_string, {CValue(full)}))).c_str());
    if (TkIs(kind, "combat")) AppendPattern(f, Game_CallByName(f, tkcall_scr_item_get_pattern, {id}));
  }
}

void SkillCorners(const CScriptFrame& f) {
  const int id = f.Self(tk_identifier).Int();
  const CValue list = TkObj(f, "obj_skill_list");
  const double uses = f.Of(list, tk_skill_uses)[id].Real();
  if (uses < 100) {
    f.Self(tk_tt_text_top_right) = CValue((TkText(f.Call(tkfn_string, {f.Of(list, tk_skill_active_uses)[id]})) + "/" +
                                           TkText(f.Call(tkfn_string, {CValue(uses)})))
                                              .c_str());
  }
  if (f.Of(list, tk_skill_costs)[id].Real() > 0) {
    // Only the first cost entry is shown. A money amount is multiplied by ten for display: 3
    // becomes the string "money_short: 30", which then goes through
    // scr_string_replace_definitions.
    const CValue cost = f.Of(list, tk_skill_cost)[id][0];
    double amount = f.Of(list, tk_skill_cost_amount)[id][0].Real();
    if (TkIs(cost, "money")) amount *= 10;
    const std::string raw = TkText(cost) + "_short: " + TkText(f.Call(tkfn_string, {CValue(amount)}));
    f.Self(tk_tt_text_top_left) = f.Call(qxl_Script_scr_string_replace_definitions, {CValue(raw.c_str())});
  }
  if (TkIs(Game_CallByName(f, tkcall_scr_skill_get_type, {CValue(id)}), "basic")) {
    AppendPattern(f, Game_CallByName(f, tkcall_scr_skill_get_pattern, {CValue(id)}));
  }
}

// End Step measures this element and Draw paints it, so the alignment tags belong here, where both
// get them. Draw relies on fa_center when it places the text at the middle of the surface.
CValue Element(const CScriptFrame& f) {
  const std::string text = "[fa_center][fa_top]" + TkText(f.Call(tkfn_string, {f.Self(tk_text).Get()}));
  return Game_CallByName(f, tkcall_quill, {CValue(text.c_str())});
}

// Surfaces are volatile and can vanish, for instance when the window is minimised. A new one has
// no usable content, so the caller has to clear and redraw it, and the call has to come before the
// surface is set as target.
void EnsureSurface(const CScriptFrame& f, const CVariableBinding& surface, const CValue& w, const CValue& h) {
  if (!f.Call(tkfn_surface_exists, {f.Self(surface).Get()}).Bool()) {
    f.Self(surface) = f.Call(tkfn_surface_create, {w, h});
  }
}

// into and from must be two different surfaces, since one can't be read while it is the render
// target. The clear to transparent matters because the previous picture would otherwise remain
// underneath.
void GlowPass(const CScriptFrame& f, const CVariableBinding& into, const CVariableBinding& from) {
  f.Call(tkfn_surface_set_target, {f.Self(into).Get()});
  f.Call(tkfn_shader_set, {CValue(kDisplayShader)});
  const CValue size = f.Self(tk_display_pixel_size), glow = f.Self(tk_display_glow_col_rgb)[0];
  f.Call(tkfn_shader_set_uniform_f, {f.Self(tk_u_display_pixel_size).Get(), size[0], size[1]});
  f.Call(tkfn_shader_set_uniform_f, {f.Self(tk_u_display_glow_col).Get(), glow[0], glow[1], glow[2]});
  f.Call(tkfn_draw_clear_alpha, {CValue(kTkWhite), CValue(0)});
  f.Call(tkfn_draw_surface, {f.Self(from).Get(), CValue(0), CValue(0)});
  f.Call(tkfn_surface_reset_target);
}

}  // namespace tooltip

QXL_SCRIPT(scr_tooltip_show) {
  // Defaults for arguments left out, in order: x, y, title, text, type, identifier, and three that
  // depend on the type. For an item they are the active flag, the slot and the glovebox flag.
  // Arguments past the ninth are ignored.
  CValue p[9] = {CValue(),   CValue(),      CValue(),   CValue(),     CValue("default"),
                 CValue(-1), CValue(false), CValue(-1), CValue(false)};
  for (int i = 0; i < f.argc && i < 9; ++i) p[i] = f.Arg(i);
  const CValue tip = tooltip::Tip(f);
  const CValue x = f.Call(tkfn_round, {CValue(p[0].Real() + 8)}), y = f.Call(tkfn_round, {CValue(p[1].Real() + 11)});
  f.Of(tip, tk_show) = CValue(true);
  QXL_WITH(w, f, tip) {
    TkSetOn(w.Self(), "x", x);
    TkSetOn(w.Self(), "y", y);
  }
  f.Of(tip, tk_title) = p[2];
  f.Of(tip, tk_text) = p[3];
  f.Of(tip, tk_type) = p[4];
  f.Of(tip, tk_identifier) = p[5];
  tooltip::ReplaceFrom(f, "\xC2\xA7tired_stacks", "obj_stats_controller", tk_tired_stacks);
  tooltip::ReplaceFrom(f, "\xC2\xA7spender_stacks", "obj_stats_controller", tk_spender_stacks);
  tooltip::ReplaceFrom(f, "\xC2\xA7saver_stacks", "obj_stats_controller", tk_saver_stacks);
  tooltip::ReplaceFrom(f, "\xC2\xA7skills_used", "obj_skill_ui", tk_skills_used);
  const bool skill = TkIs(p[4], "skill") || TkIs(p[4], "skill_info");
  // -1 stands for no identifier. Passed on as an index, it would make ReplaceFrom take the whole
  // array instead of one skill's amount.
  const bool hasId = p[5].Real() != -1;
  if (skill && hasId)
    tooltip::ReplaceFrom(f,
                         "\xC2\xA7"
                         "amnt",
                         "obj_skill_list", tk_skill_amount, p[5].Int());
  if ((TkIs(p[4], "item") || TkIs(p[4], "item_shop")) && hasId) {
    f.Of(tip, tk_active_item) = p[6];
    f.Of(tip, tk_active_item_glovebox) = p[8];
    f.Of(tip, tk_active_item_slot) = p[7];
  }
  if (TkIs(p[4], "map")) {
    const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {p[3]});
    const int n = tags.Length() - 1;
    f.Of(tip, tk_map_tags) = CValue(n);
    const double pitch = f.Of(tip, tk_map_tag_wh).Real() + f.Of(tip, tk_map_tag_sep).Real();
    const double left = f.Of(tip, tk_text_extra_x).Real(), top = f.Of(tip, tk_title_dist).Real() + 4;
    for (int i = 0; i < n; ++i) {
      // Four tags fit the first row and later ones go to the second. With the sizes from Create
      // the pitch is 15 + 4 = 19, so tag index 5 gets column 1, row 1 and lands at x = 4 + 19 =
      // 23, y = 13 + 19 = 32.
      const int c = i >= 4 ? i - 4 : i, r = i >= 4 ? 1 : 0;
      f.Of(tip, tk_map_tag)[i] = tags[i];
      f.Of(tip, tk_map_tag_x)[i] = f.Call(tkfn_round, {CValue(left + pitch * c)});
      f.Of(tip, tk_map_tag_y)[i] = f.Call(tkfn_round, {CValue(top + pitch * r)});
    }
  }
  if (TkIs(p[4], "skill_info")) {
    f.Of(tip, tk_active_skill) = p[6];
    f.Of(tip, tk_active_skill_slot) = p[7];
  }
}

QXL_SCRIPT(scr_tooltip_deactivate_buttons) {
  QXL_WITH(w, f, tooltip::Tip(f)) {}
}

// Cancels a request made earlier in the same frame; a later one turns the box on again.
QXL_SCRIPT(scr_tooltip_hide) {
  f.Of(tooltip::Tip(f), tk_show) = CValue(false);
  f.Call(qxl_Script_scr_tooltip_deactivate_buttons);
}

QXL_EVENT(obj_tooltip, Create, 0) {
  using namespace tooltip;
  // The request.
  f.Self(tk_show) = CValue(false);
  f.Self(tk_title) = CValue("HELP");
  f.Self(tk_text) = CValue("This is an important description");
  f.Self(tk_type) = CValue("default");
  f.Self(tk_identifier) = CValue(-1);
  // Sizes and fonts.
  Game_SetDepth(f, -997);
  f.Self(tk_set_pos_y) = CValue(205);
  f.Self(tk_text_extra_x) = CValue(4);
  f.Self(tk_border_extra_wh) = CValue(4);
  f.Self(tk_title_dist) = CValue(9);
  f.Self(tk_w) = CValue(18);
  f.Self(tk_display_text_col) = CValue(kDisplayCol);
  f.Self(tk_font_title) = CValue(kTitleFont);
  f.Self(tk_font) = CValue(kTextFont);
  // The spacings come from the font table; a scene without one measures 0.
  double xspacing = 0;
  f.Self(tk_fh) = CValue(0);
  if (TkExists(f, "obj_font_list")) {
    const CValue fontId = f.Call(qxl_Script_scr_font_get_id, {CValue(kTextFont)});
    f.Self(tk_fh) = f.Call(qxl_Script_scr_font_get_yspacing, {fontId});
    xspacing = f.Call(qxl_Script_scr_font_get_xspacing, {fontId}).Real();
  }
  // tk_w counts characters, not pixels: 18 at a spacing of 6 gives 108 pixels.
  f.Self(tk_border_w) = CValue(f.Self(tk_w).Real() * xspacing);
  f.Self(tk_border_h) = CValue(0);
  // Placement.
  f.Self(tk_tt_x_bottom) = CValue(160);
  f.Self(tk_tt_y_bottom) = CValue(208);
  f.Self(tk_tt_w_bottom) = CValue(f.Call(tkfn_sprite_get_width, {CValue(kBottomSprite)}).Real() - 2);
  f.Self(tk_tt_h_bottom) = CValue(44);
  f.Self(tk_tt_pos) = CValue("bottom");
  f.Self(tk_tt_x) = f.Self(tk_tt_x_bottom);
  f.Self(tk_tt_y) = f.Self(tk_tt_y_bottom);
  f.Self(tk_tt_w) = f.Self(tk_tt_w_bottom);
  f.Self(tk_tt_h) = f.Self(tk_tt_h_bottom);
  f.Self(tk_tt_text_top_left) = CValue("top left");
  f.Self(tk_tt_text_top_right) = CValue("top right");
  f.Self(tk_last_text) = CValue("none");
  // The text surface.
  f.Self(tk_tb_surf_w) = f.Self(tk_tt_w_bottom);
  f.Self(tk_tb_surf_h) = CValue(28);
  f.Self(tk_tb_surf) = f.Call(tkfn_surface_create, {f.Self(tk_tb_surf_w).Get(), f.Self(tk_tb_surf_h).Get()});
  // Item and skill fields.
  f.Self(tk_active_item) = CValue(false);
  f.Self(tk_active_item_glovebox) = CValue(false);
  f.Self(tk_active_item_slot) = CValue(-1);
  f.Self(tk_active_skill) = CValue(false);
  f.Self(tk_active_skill_slot) = CValue(-1);
  f.Self(tk_draw_skill_pattern) = CValue(false);
  f.Self(tk_skill_pattern) = CValue("XXX");
  f.Call(qxl_Script_scr_tooltip_deactivate_buttons);
  // Map tags.
  f.Self(tk_map_tags) = CValue(0);
  f.Self(tk_map_tag_wh) = CValue(15);
  f.Self(tk_map_tag_sep) = CValue(4);
  // Scrolls.
  f.Self(tk_title_scroll_x) = CValue(0);
  f.Self(tk_scrib_scroll_y) = CValue(0);
  f.Self(tk_scrib_scroll_mode) = CValue("down");
  f.Self(tk_scrib_scroll_y_t) = CValue(0);
  f.Self(tk_scrib_scroll_y_time) = CValue(60);
  f.Self(tk_scrib_linger_t) = CValue(0);
  f.Self(tk_scrib_linger_time) = CValue(80);
  f.Self(tk_scrib_scroll_y_max) = CValue(-10);
  f.Self(tk_title_scroll_mode) = CValue("down");
  f.Self(tk_title_scroll_x_t) = CValue(0);
  f.Self(tk_title_scroll_x_time) = CValue(60);
  f.Self(tk_title_scroll_x_max) = CValue(-10);
  // The mirror frame and its surfaces.
  f.Self(tk_rm_frame_sprite) = CValue(kMirrorFrame);
  f.Self(tk_rm_frame_w) = f.Call(tkfn_sprite_get_width, {CValue(kMirrorFrame)});
  f.Self(tk_rm_frame_h) = f.Call(tkfn_sprite_get_height, {CValue(kMirrorFrame)});
  f.Self(tk_rm_y_offset) = f.Call(tkfn_sprite_get_yoffset, {CValue(kMirrorFrame)});
  // Leaves 16 pixels free on both sides of the frame, matching the + 16 that End Step adds to the
  // frame's x.
  f.Self(tk_tt_w_top) = CValue(f.Self(tk_rm_frame_w).Real() - 32);
  f.Self(tk_tt_h_top) = CValue(f.Self(tk_rm_frame_h).Real() - f.Self(tk_rm_y_offset).Real() - 16);
  f.Self(tk_db_surf_w) = f.Self(tk_tt_w_top);
  f.Self(tk_db_surf_h) = f.Self(tk_tt_h_top);
  f.Self(tk_db_surf_a) = f.Call(tkfn_surface_create, {f.Self(tk_db_surf_w).Get(), f.Self(tk_db_surf_h).Get()});
  f.Self(tk_db_surf_b) = f.Call(tkfn_surface_create, {f.Self(tk_db_surf_w).Get(), f.Self(tk_db_surf_h).Get()});
  // The display shader and its colours.
  f.Self(tk_u_display_pixel_size) = f.Call(tkfn_shader_get_uniform, {CValue(kDisplayShader), CValue("pixel_size")});
  f.Self(tk_u_display_glow_col) = f.Call(tkfn_shader_get_uniform, {CValue(kDisplayShader), CValue("glow_col")});
  // The size of one pixel in texture coordinates: 0.005 for a surface 200 wide.
  f.Self(tk_display_pixel_size) =
      ArrayOf(f, {CValue(1 / f.Self(tk_db_surf_w).Real()), CValue(1 / f.Self(tk_db_surf_h).Real())});
  // Colour channels scaled from 0-255 to 0-1; GlowPass uses the first of the two colours.
  f.Self(tk_display_glow_col_rgb) =
      ArrayOf(f, {ArrayOf(f, {CValue(185.0 / 255), CValue(213.0 / 255), CValue(61.0 / 255)}),
                  ArrayOf(f, {CValue(214.0 / 255), CValue(97.0 / 255), CValue(62.0 / 255)})});
}

QXL_EVENT(obj_tooltip, Step, 1) {
  f.Self(tk_show) = CValue(false);
  // scr_tooltip_show sets the item and skill fields only for requests of those types, so without
  // this reset a value from the last frame would carry over into a request of another type.
  f.Self(tk_active_skill) = CValue(false);
  f.Self(tk_active_skill_slot) = CValue(-1);
  f.Self(tk_draw_skill_pattern) = CValue(false);
  f.Self(tk_skill_pattern) = CValue("XXX");
  f.Self(tk_active_item) = CValue(false);
  f.Self(tk_active_item_glovebox) = CValue(false);
  f.Self(tk_active_item_slot) = CValue(-1);
}

QXL_EVENT(obj_tooltip, Step, 2) {
  using namespace tooltip;
  if (!f.Self(tk_show).Bool()) {
    // Runs once when the box disappears: the next hidden step already finds "none". That value
    // also makes the same text count as new when it is shown again.
    if (!TkIs(f.Self(tk_last_text), "none")) Game_CallByName(f, tkcall_scr_dashboard_start_copy_fade);
    f.Self(tk_last_text) = CValue("none");
    f.Self(tk_border_h) = CValue(0);
    return;
  }
  // Must come before ItemCorners and SkillCorners, which overwrite just the corners they have
  // something for.
  f.Self(tk_tt_text_top_left) = CValue("---");
  f.Self(tk_tt_text_top_right) = CValue("---");
  const CValue type = f.Self(tk_type);
  const CValue last = f.Self(tk_last_text), text = f.Self(tk_text);
  // Two equal strings count as unchanged; a text that isn't a string restarts the scrolls in each
  // step.
  if (!(last.Kind() == text.Kind() && TkText(last) == TkText(text) && last.Kind() == VALUE_STRING)) {
    Game_CallByName(f, tkcall_scr_dashboard_start_copy_fade);
    f.Self(tk_scrib_scroll_mode) = CValue("linger_down");
    f.Self(tk_scrib_scroll_y_t) = CValue(0);
    f.Self(tk_scrib_linger_t) = CValue(0);
    f.Self(tk_scrib_scroll_y) = CValue(0);
    f.Self(tk_title_scroll_x) = CValue(0);
    f.Self(tk_title_scroll_x_t) = CValue(0);
    f.Self(tk_title_scroll_mode) = CValue("linger_down");
    // Measured on the font table's grid, as the Create's spacings (0 without one).
    CValue lines(0);
    if (TkExists(f, "obj_font_list")) {
      const CValue y(TkSelfGet(f, "y").Real() + f.Self(tk_title_dist).Real());
      lines = f.Call(qxl_Script_scr_draw_text_script, {TkSelfGet(f, "x"), y, text, f.Self(tk_w).Get(), CValue(false)});
    }
    f.Self(tk_border_h) = CValue(lines.Real() * f.Self(tk_fh).Real() + f.Self(tk_title_dist).Real());
    if (TkIs(type, "map")) {
      const CValue rows = f.Call(tkfn_round, {CValue(f.Self(tk_map_tags).Real() / 4)});
      f.Self(tk_border_h) = f.Call(tkfn_round, {CValue(rows.Real() * f.Self(tk_map_tag_wh).Real() + 32)});
    }
    if (TkIs(type, "skill")) {
      const CValue skillText = Game_CallByName(f, tkcall_scr_skill_get_text, {f.Self(tk_identifier).Get()});
      f.Self(tk_border_w) = CValue(TkIs(skillText, "none") ? 64 : 100);
      f.Self(tk_border_h) = CValue(64);
    }
  }
  f.Self(tk_last_text) = text;
  // Keeps the box inside an area of 480 by 270: a height of 33 limits y to 270 - 33 - 8 = 229. The
  // inner max keeps the upper bound from dropping below 0, because std::clamp is undefined when
  // its bounds are reversed.
  const double y = std::clamp(TkSelfGet(f, "y").Real(), 0.0, std::max(0.0, 270 - f.Self(tk_border_h).Real() - 8));
  const double x = std::clamp(TkSelfGet(f, "x").Real(), 0.0, std::max(0.0, 480 - f.Self(tk_border_w).Real() - 16));
  TkSelfSet(f, "y", CValue(y));
  TkSelfSet(f, "x", CValue(x));
  f.Self(tk_tt_w) = f.Self(tk_tt_w_bottom);
  f.Self(tk_tt_h) = f.Self(tk_tt_h_bottom);
  f.Self(tk_tt_pos) = CValue("bottom");
  if (TkExists(f, "obj_road_event")) {
    const CValue ui = TkObj(f, "obj_skill_ui");
    f.Self(tk_tt_pos) = CValue("top");
    f.Self(tk_tt_x) = CValue(f.Of(ui, tk_rm_frame_x).Real() + 16);
    f.Self(tk_tt_w) = f.Self(tk_tt_w_top);
    f.Self(tk_tt_y) = CValue(f.Of(ui, tk_rm_frame_y).Real() + 4);
    f.Self(tk_tt_h) = f.Self(tk_tt_h_top);
  }
  const bool hasId = f.Self(tk_identifier).Real() != -1;
  if ((TkIs(type, "item") || TkIs(type, "item_shop")) && hasId) ItemCorners(f);
  if (TkIs(type, "skill_info") && hasId) SkillCorners(f);
  if (TkExists(f, "obj_dashboard")) {
    // string_width measures in the current font, so the title's font has to be set first.
    f.Call(tkfn_draw_set_font, {CValue(kTitleFont)});
    const double tw = f.Call(tkfn_string_width, {f.Self(tk_title).Get()}).Real();
    const double top = f.Of(TkObj(f, "obj_dashboard"), tk_top_w).Real();
    if (tw > top) {
      f.Self(tk_title_scroll_x_max) = CValue(top - tw);
      TitlePhase(f);
      // Rounding does not build up over the steps, because TitlePhase works out the offset from
      // its counter and not from the last offset.
      f.Self(tk_title_scroll_x) = f.Call(tkfn_round, {f.Self(tk_title_scroll_x).Get()});
    }
  }
  const CValue element = Element(f);
  if (element.Obj() != nullptr) {
    const double height = TkNumberOr(TkCallMember(f, element, tk_get_height), 0);
    if (height > f.Self(tk_tb_surf_h).Real()) {
      // Text that fits skips this, and its offset stays at the 0 it got as a new text.
      f.Self(tk_scrib_scroll_y_max) = CValue(f.Self(tk_tb_surf_h).Real() - height);
      TextPhase(f);
    }
  }
}

QXL_EVENT(obj_tooltip, Draw, 73) {
  using namespace tooltip;
  if (!f.Self(tk_show).Bool()) return;
  EnsureSurface(f, tk_tb_surf, f.Self(tk_tb_surf_w), f.Self(tk_tb_surf_h));
  f.Call(tkfn_surface_set_target, {f.Self(tk_tb_surf).Get()});
  f.Call(tkfn_draw_clear_alpha, {CValue(kTkWhite), CValue(0)});
  const CValue element = Element(f);
  if (element.Obj() != nullptr) {
    TkCallMember(f, element, tk_starting_format,
                 {f.Call(tkfn_font_get_name, {f.Self(tk_font).Get()}), CValue("c_dashboard")});
    TkCallMember(f, element, tk_wrap, {CValue(f.Self(tk_tt_w).Real() * 0.85), CValue(-1)});
    TkCallMember(f, element, tk_blend, {CValue("c_white"), CValue(1)});
    // A negative scroll offset moves the text up, and the surface cuts off what lies outside.
    TkCallMember(f, element, tk_draw, {CValue(f.Self(tk_tb_surf_w).Real() * 0.5), f.Self(tk_scrib_scroll_y).Get()});
  }
  f.Call(tkfn_surface_reset_target);
  if (!TkExists(f, "obj_road_event")) return;
  EnsureSurface(f, tk_db_surf_a, f.Self(tk_db_surf_w), f.Self(tk_db_surf_h));
  EnsureSurface(f, tk_db_surf_b, f.Self(tk_db_surf_w), f.Self(tk_db_surf_h));
  f.Call(tkfn_surface_set_target, {f.Self(tk_db_surf_a).Get()});
  f.Call(tkfn_draw_clear_alpha, {CValue(kTkWhite), CValue(0)});
  f.Call(qxl_Script_scr_draw_tooltip);
  f.Call(tkfn_surface_reset_target);
  // The second pass swaps the surfaces, so the shader is applied twice and the result ends up back
  // in surface a, the one drawn below.
  GlowPass(f, tk_db_surf_b, tk_db_surf_a);
  GlowPass(f, tk_db_surf_a, tk_db_surf_b);
  f.Call(qxl_Script_scr_draw_gui_begin);
  CValue alpha(1);
  if (TkExists(f, "obj_skill_ui")) alpha = f.Of(TkObj(f, "obj_skill_ui"), tk_rm_tt_bg_alpha);
  f.Call(tkfn_draw_surface_ext, {f.Self(tk_db_surf_a).Get(), f.Self(tk_tt_x).Get(), f.Self(tk_tt_y).Get(), CValue(1),
                                 CValue(1), CValue(0), CValue(kTkWhite), alpha});
  f.Call(qxl_Script_scr_draw_gui_end);
}

QXL_EVENT(obj_tooltip, CleanUp, 0) {
  // Surfaces are not freed together with the instance, so skipping one would leak its memory; the
  // check passes over surfaces already lost.
  for (const CVariableBinding* s : {&tk_tb_surf, &tk_db_surf_a, &tk_db_surf_b}) {
    if (f.Call(tkfn_surface_exists, {f.Self(*s).Get()}).Bool()) f.Call(tkfn_surface_free, {f.Self(*s).Get()});
  }
}

TK_BIND_SCRIPT(scr_tooltip_show)
TK_BIND_SCRIPT(scr_tooltip_hide)
TK_BIND_SCRIPT(scr_tooltip_deactivate_buttons)
