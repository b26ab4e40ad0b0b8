// The encounter's interface layer, painted every frame in Draw End: status
// strip, info button, the perfect banner or the status markers, the
// attacker-selection flash, the threat row and its icons, the dashboard
// overlay, the turn timer, the phase text and the attack deck's list.
// Invariants: the pass changes no state of the encounter, only the draw
// state (it leaves font, alignment and colour of the phase text); a dead
// threat keeps its icon only while shielded; no icon is drawn while a move
// effect stands in for the row.
#include <algorithm>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStepNames.h"

namespace road_event_draw {

using namespace re_kit;

double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
// A sprite the data file holds (a test world may lack the frame art).
bool Art(const CScriptFrame& f, const CValue& sprite) {
  // Undefined and negative values are turned away before the engine is asked, so sprite_exists
  // sees only a plausible index or a reference.
  return ((IsNumber(sprite) && sprite.Real() >= 0) || sprite.Kind() == VALUE_REF) &&
         f.Call(refn_sprite_exists, {sprite}).Bool();
}
void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y) {
  if (Art(f, sprite)) f.Call(rqfn_draw_sprite, {sprite, frame, CValue(x), CValue(y)});
}
// Fixes scale at 1 and rotation at 0 and leaves colour and alpha to the caller; a sprite that
// fails Art is skipped without a draw call.
void SpriteExt(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y, double colour,
               const CValue& alpha) {
  if (!Art(f, sprite)) return;
  f.Call(rqfn_draw_sprite_ext,
         {sprite, frame, CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), CValue(colour), alpha});
}

// Picks the colour variable by target name, then reads it from obj_skill_list. Durability answers
// to three spellings. An unknown target gives 16777215, which is white, and so does a colour that
// cannot be read as a number.
double ThreatColour(const CScriptFrame& f, const CValue& target) {
  const std::string t = Text(target);
  const CVariableBinding* colour = t == "energy"                                                  ? &re_tc_energy
                                   : t == "gas"                                                   ? &re_tc_gas
                                   : t == "money"                                                 ? &re_tc_money
                                   : (t == "durability" || t == "car_health" || t == "carhealth") ? &re_tc_durability
                                                                                                  : nullptr;
  return colour != nullptr ? Number(Read(f, "obj_skill_list", *colour), 16777215) : 16777215;
}

// The offset is horizontal and is added to the marker's x by Markers.
struct Marker {
  CValue sprite, frame;
  double offset;
};
// Any status not named here falls through to the general status marker. Markers filters out "none"
// and "done" before calling, so they never reach that fallback. Only "extra" depends on the
// target, and it is shifted one pixel to the left.
Marker MarkerOf(const CScriptFrame& f, const CValue& status, const CValue& target) {
  // Markers uses the same counter for the attack marker, so the shield and danger markers run in
  // step with it.
  const CValue animated = f.Self(rq_attacking_ii);
  if (Is(status, "extra")) return {Call(f, recall_scr_threat_get_icon_status, {target}), CValue(0), -1};
  if (Is(status, "shield")) return {Obj(f, "spr_re_marker_shield"), animated, 0};
  if (Is(status, "bomb")) return {Obj(f, "spr_re_marker_bomb"), CValue(0), 0};
  if (Is(status, "combo")) return {Obj(f, "spr_re_marker_combo"), CValue(0), 0};
  if (Is(status, "crit")) return {Obj(f, "spr_re_marker_danger"), animated, 0};
  if (Is(status, "debuff")) return {Obj(f, "spr_re_marker_debuff"), CValue(0), 0};
  return {Obj(f, "spr_re_marker_status"), CValue(0), 0};
}

// Draws either the banner or the row of markers, never both: the banner branch returns before the
// loop.
void Markers(const CScriptFrame& f, double x, double y) {
  if (Flag(f.Self(rq_draw_perfect))) {
    const double py = y + Num(f, re_threat_y) + Num(f, rq_threat_status_y) + Num(f, re_threat_bg_extra_y) +
                      Num(f, re_threat_status_extra_y) + 2;
    const CValue font = Obj(f, "fnt_re_window_title");  // the heading font doubles as the banner's
    // A negative font index means the font is not there; the current font then stays in use.
    if (!(IsNumber(font) && font.Real() < 0)) f.Call(rqfn_draw_set_font, {font});
    f.Call(refn_draw_set_halign, {CValue(1)});
    f.Call(refn_draw_set_valign, {CValue(0)});
    f.Call(refn_draw_set_colour, {CValue(16777215)});
    // The first pass is a faint white echo, stretched by the square of the scale. At a scale of
    // 1.5 the echo is 2.25 times as wide and the text itself 1.5 times; at 1 the two coincide. The
    // height stays at 1 in both.
    f.Call(rqfn_draw_set_alpha, {CValue(0.125)});
    const double scale = Num(f, rq_perfect_xscale);
    f.Call(rqfn_draw_text_transformed,
           {CValue(240), CValue(py), f.Self(rq_perfect_text), CValue(scale * scale), CValue(1), CValue(0)});
    // Full alpha must return before the second pass, or the banner and what is drawn after it
    // would stay at 0.125.
    f.Call(rqfn_draw_set_alpha, {CValue(1)});
    f.Call(refn_draw_set_colour, {f.Self(rq_perfect_col)});
    f.Call(rqfn_draw_text_transformed,
           {CValue(240), CValue(py), f.Self(rq_perfect_text), CValue(scale), CValue(1), CValue(0)});
    return;
  }
  const double sy = Num(f, re_threat_y) + Num(f, rq_threat_status_y) + Num(f, re_threat_bg_extra_y) +
                    Num(f, re_threat_status_extra_y);
  for (double i = 0; i < Num(f, re_threat); ++i) {
    const double tx = Number(f.Call(qxl_Script_scr_road_event_threat_get_x, {CValue(i)}));
    const CValue status = At(f.Self(re_threat_status), i), alpha = At(f.Self(rq_threat_status_alpha), i);
    const double mx = x + tx + Num(f, re_threat_status_x);
    // A dead threat shows no status marker, even when it is shielded and Icons still draws its
    // icon.
    if (!Is(status, "none") && !Is(status, "done") && !Flag(At(f.Self(re_threat_dead), i))) {
      const Marker m = MarkerOf(f, status, At(f.Self(re_threat_target), i));
      SpriteExt(f, m.sprite, m.frame, mx + m.offset, y + sy, 16777215, alpha);
    }
    // Tested apart from the status, so one threat can carry both markers; the attack marker is
    // drawn second and lies on top at the same point.
    if (Flag(At(f.Self(re_threat_attacking), i)) && !Flag(At(f.Self(rq_threat_attack_done), i))) {
      SpriteExt(f, Obj(f, "spr_re_attack_marker"), f.Self(rq_attacking_ii), mx, y + sy, 16777215, alpha);
    }
  }
}

void Icons(const CScriptFrame& f, double x, double y) {
  if (Exists(f, "obj_threat_move_effect")) return;
  const double ty = Num(f, re_threat_y) + Num(f, re_threat_bg_extra_y);
  for (double i = 0; i < Num(f, re_threat); ++i) {
    if (Flag(At(f.Self(re_threat_dead), i)) && !Is(At(f.Self(re_threat_status), i), "shield")) continue;
    const CValue target = At(f.Self(re_threat_target), i);
    const bool obscured = Flag(At(f.Self(re_threat_obscured), i));
    const double tx = Number(f.Call(qxl_Script_scr_road_event_threat_get_x, {CValue(i)}));
    // The two alphas multiply: an encounter at 0.5 with a threat at 0.5 draws at 0.25.
    const CValue alpha(Num(f, rq_re_alpha) * Number(At(f.Self(rq_threat_alpha), i)));
    // The frame is drawn before the icon so that it lies behind it. An obscured threat gets
    // neutral grey (8421504), because the target's own colour would give away what is hidden.
    if (Flag(At(f.Self(re_threat_hovered), i))) {
      SpriteExt(f, Obj(f, "spr_re_hover_frame"), CValue(0), x + tx, y + ty,
                obscured ? 8421504 : ThreatColour(f, target), alpha);
    }
    const CValue icon = obscured ? Obj(f, "spr_re_hidden_threat") : f.Call(qxl_Script_scr_threat_get_icon, {target});
    SpriteExt(f, icon, CValue(0), x + tx, y + ty, 16777215, alpha);
  }
}

// The plate is drawn in every mode, but the bar only while the skill interface is targeting or
// selecting.
void Timer(const CScriptFrame& f, double x) {
  const double lx = x + Num(f, rq_timer_x) - 1, ty = Num(f, rq_timer_y);
  const CValue plate = Obj(f, "spr_re_timer_plate");
  if (Art(f, plate)) {
    // The plate starts two pixels above the bar and ends two below it: 18 high from ty - 1,
    // against 14 high from ty + 1.
    f.Call(rqfn_draw_sprite_stretched_ext,
           {plate, CValue(0), CValue(lx), CValue(ty - 1), CValue(Num(f, rq_timer_w) + 2), CValue(18), CValue(16777215),
            f.Self(rq_re_alpha)});
  }
  const CValue ui = Read(f, "obj_skill_ui", re_mode);
  if (!Is(ui, "targeting") && !Is(ui, "selecting")) return;
  // The bar shrinks as time runs, and room for the end piece is taken off. With a width of 100, an
  // end piece of 4 and 30 of 120 elapsed, w is 100 * 0.75 - 4 = 71. At full time the result would
  // be -4, so it is held at 0.
  const double w =
      std::max(0.0, Num(f, rq_timer_w) * (1 - Num(f, rq_draw_time) / Num(f, rq_time_max)) - Num(f, rq_timer_end_w));
  const CValue fill = f.Self(rq_timer_sprite);
  if (Art(f, fill)) {
    f.Call(rqfn_draw_sprite_stretched_ext, {fill, CValue(0), CValue(lx), CValue(ty + 1), CValue(w), CValue(14),
                                            CValue(16777215), f.Self(rq_turn_flash_alpha)});
  }
  // Starts where the bar stops, so it travels left with it, and still shows when w has reached 0.
  SpriteExt(f, f.Self(rq_timer_sprite_end), f.Self(rq_timer_sprite_end_ii), lx + w, ty + 1, 16777215,
            f.Self(rq_turn_flash_alpha));
}

}  // namespace road_event_draw

// The order of the calls is the layering: later parts cover earlier ones. Between the begin call
// and scr_draw_gui_end there must be no return, or the surface would be left open; the only early
// exit comes before the begin.
QXL_EVENT(obj_road_event, Draw, 73) {
  using namespace road_event_draw;
  // Everything goes into the world drawer's interface surface; a world without one shows nothing.
  if (!Exists(f, "obj_world_drawer")) return;
  // The unblurred variant is chosen only when the full-screen blur is on and the dashboard is
  // exempt from it; the other three combinations use the plain one.
  const bool unblurred =
      Flag(Read(f, "obj_world_drawer", rq_full_screen_blur)) && !Flag(Read(f, "obj_world_drawer", rq_blur_dashboard));
  Call(f, unblurred ? rqcall_scr_draw_gui_begin_unblurred : rqcall_scr_draw_gui_begin);
  const double x = Number(MyBuiltin(f, "x")), y = Number(MyBuiltin(f, "y"));
  // Shared by the strip and the selection flash, which also use the same x, so the flash stays on
  // the strip when the extra offsets move it.
  const double stripY = Num(f, rq_threat_status_bg_y) + Num(f, re_threat_bg_extra_y) + Num(f, re_threat_status_extra_y);
  Sprite(f, f.Self(rq_threat_status_bg_sprite), CValue(0), Num(f, rq_threat_status_bg_x), stripY);
  if (!Flag(f.Self(re_tween_out))) {
    Sprite(f, f.Self(rq_info_button_sprite), f.Self(rq_info_button_ii), Num(f, rq_info_button_x),
           Num(f, rq_info_button_y));
  }
  Markers(f, x, y);
  if (Is(f.Self(re_mode), "select_attackers_animation")) {
    Sprite(f, f.Self(rq_select_attackser_effect_sprite), f.Self(rq_sae_ii), Num(f, rq_threat_status_bg_x), stripY);
  }
  Sprite(f, f.Self(rq_threat_bg_sprite), CValue(0), Number(f.Self(re_threat_bg_x)),
         Num(f, rq_threat_bg_y) + Num(f, re_threat_bg_extra_y));
  Icons(f, x, y);
  // The overlay takes its position from the dashboard instance, so it follows when the dashboard
  // moves.
  if (Exists(f, "obj_dashboard")) {
    const CValue dash = Obj(f, "obj_dashboard");
    Sprite(f, Obj(f, "spr_re_dashboard_overlay"), CValue(0), Number(Builtin(f, dash, "x")),
           Number(Builtin(f, dash, "y")));
  }
  Timer(f, x);
  // Set again here because the marker path of Markers sets no alignment; the deck list below
  // inherits it too.
  f.Call(refn_draw_set_halign, {CValue(1)});
  f.Call(refn_draw_set_valign, {CValue(0)});
  const CValue font = f.Self(rq_phase_font);
  // The font is -1 once the Destroy event has deleted it; an undefined or negative value leaves
  // the current font.
  if (!font.IsUndefined() && !(IsNumber(font) && font.Real() < 0)) f.Call(rqfn_draw_set_font, {font});
  Call(f, rqcall_scr_draw_text_outline,
       {f.Self(rq_phase_text_x), f.Self(rq_phase_text_y), f.Self(re_phase_text), f.Self(rq_phase_text_col),
        f.Self(rq_phase_text_ol_col)});
  const CValue deck = f.Self(re_attack_deck);
  // The handle may be undefined or already freed, so both cases are ruled out before the size is
  // asked for.
  if (!deck.IsUndefined() && f.Call(refn_ds_exists, {deck, CValue(2)}).Bool()) {
    const CValue cards = Read(f, "obj_road_event_card_list", re_card);
    // Deck entries are ids into the card list, looked up for their text. Lines are 8 apart, so
    // entry 3 stands at y 88.
    for (double j = 0; j < Number(f.Call(refn_ds_list_size, {deck})); ++j) {
      const CValue id = f.Call(refn_ds_list_find_value, {deck, CValue(j)});
      f.Call(refn_draw_text, {CValue(40), CValue(64 + 8 * j), At(cards, Number(id, -1))});
    }
  }
  Call(f, rqcall_scr_draw_gui_end);
}
