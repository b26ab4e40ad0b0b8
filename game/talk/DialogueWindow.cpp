// The dialogue window obj_dialogue: one part of the text at a time in a
// black box on its own 480 x 40 surface at GUI y 224. It ignores input and
// shows nothing while the camera still zooms (`zoom_wait`); the press on
// the last part closes it, and its Destroy applies the consequences of a few
// dialogues, so a window replaced by the opener applies them too.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace dialogue_window {

using namespace talk_kit;

// The box allows six pixels a visible character, never fewer than four.
CValue BoxWidth(const CScriptFrame& f) {
  const int32_t at = Whole(f.Self(tlv_current_part));
  const CValue lengths = f.Self(tlv_part_length);
  // An index outside the lengths gives 0, which the next line raises to the minimum width of 28.
  const double n = at >= 0 && at < lengths.Length() ? lengths[at].Real() : 0;
  return CValue((n > 4 ? n : 4) * 6 + 4);
}

bool Pressed(const CScriptFrame& f, bool verb) {
  if (f.Call(tlf_keyboard_check_pressed, {CValue(32)}).Bool()) return true;
  // The "accept" input is tested only when the caller asks for it; space (key 32) and the left
  // click count either way.
  if (verb && Game_CallByName(f, tlc_input_check_pressed, {"accept"}).Bool()) return true;
  return Game_CallByName(f, tlc_scr_input_lclick_pressed).Bool();
}

bool ZoomSettled(const CScriptFrame& f) {
  const CValue camera = Obj(f, "obj_camera");
  return !IsText(f.Of(camera, tlv_zoom_mode), "zooming");
}

// The text element of the current part, centred on (x, y).
void DrawPart(const CScriptFrame& f, const CValue& font, const CValue& colour, const CValue& x, const CValue& y) {
  const int32_t at = Whole(f.Self(tlv_current_part));
  const CValue parts = f.Self(tlv_part);
  const std::string part = at >= 0 && at < parts.Length() ? Game_TextOf(parts[at]) : std::string();
  const CValue element = Game_CallByName(f, tlc_quill, {("[fa_center][fa_middle]" + part).c_str()});
  // Returning early is fine for the caller, which still resets the surface target after this
  // method.
  if (element.Obj() == nullptr) return;  // no text library in this build
  Game_CallMember(f, element, tlv_starting_format, {font, colour});
  Game_CallMember(f, element, tlv_blend, {f.Self(tlv_text_col), CValue(1)});
  Game_CallMember(f, element, tlv_draw, {x, y});
}

bool Is(const CScriptFrame& f, const char* id) {
  // Compares table indexes, not names. An identifier the table lacks gives -1, and the opener
  // makes no window for -1, so such a comparison does not match a window it opened.
  return CValue(f.Self(tlv_dialogue_id)) == f.Call(qxl_Script_scr_dialogue_get_id, {id});
}

void Ending(const CScriptFrame& f, const char* ending) {
  // The delayer is created before the ending script runs, and the festival branch in Destroy keeps
  // the same order.
  f.Call(tlf_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_ending_delayer")});
  Game_CallByName(f, tlc_scr_create_ending, {Game_CallByName(f, tlc_scr_ending_get_id, {ending})});
}

}  // namespace dialogue_window

// Measures a text in a font and leaves the current font as it was.
CValue Talk_StringWidthIn(const CScriptFrame& f, const CValue& font, const CValue& text) {
  const CValue before = f.Call(fn_draw_get_font);
  f.Call(tlf_draw_set_font, {font});
  const CValue w = f.Call(tlf_string_width, {text});
  // Restoring the font keeps a measurement made outside a Draw event from changing what is drawn
  // next.
  f.Call(tlf_draw_set_font, {before});
  return w;
}

QXL_EVENT(obj_dialogue, Create, 0) {
  using namespace talk_kit;
  f.Self(tlv_font) = Sprite(f, "fnt_introspection_text");
  f.Self(tlv_speaker) = CValue(-4);
  f.Self(tlv_skip_zoom_out) = CValue(false);
  f.Self(tlv_zoom_wait) = CValue(true);
  f.Self(tlv_text) = CValue("hey text yo");
  f.Self(tlv_text_col) = CValue(16777215);
  // A first width from the placeholder text. Step replaces it with one based on the part's length.
  f.Self(tlv_textbox_w) = Talk_StringWidthIn(f, f.Self(tlv_font), f.Self(tlv_text)) + 4;
  f.Self(tlv_surf_w) = CValue(480);
  f.Self(tlv_surf_h) = CValue(40);
  f.Self(tlv_surf_x) = CValue(0);
  f.Self(tlv_surf_y) = CValue(224);
  // The middle of the surface, 20 of its 40 pixels. It is a coordinate within the surface, not on
  // the screen.
  f.Self(tlv_surf_draw_y) = CValue(f.Self(tlv_surf_h)) * 0.5;
  // Needs the two sizes above to be set already. Draw makes the surface again from the same fields
  // if it is lost.
  f.Self(tlv_surf) = f.Call(tlf_surface_create, {f.Self(tlv_surf_w), f.Self(tlv_surf_h)});
  f.Self(tlv_current_part) = CValue(0);
  f.Self(tlv_parts) = CValue(3);
  for (int i = 0; i < 3; ++i) f.Self(tlv_part)[i] = CValue("");
  f.Self(tlv_draw_x) = CValue(240);
}

QXL_EVENT(obj_dialogue, Step, 0) {
  using namespace dialogue_window;
  f.Self(tlv_textbox_w) = BoxWidth(f);
  if (ZoomSettled(f)) f.Self(tlv_zoom_wait) = CValue(false);
  // While waiting, the input is not even queried. The flag is cleared just above, so a press in
  // the very Step the zoom ends already counts.
  if (f.Self(tlv_zoom_wait).Bool() || !Pressed(f, true)) return;
  f.Self(tlv_current_part) = CValue(f.Self(tlv_current_part)) + 1;
  // The index may reach the count only on the closing press: with 2 parts, the first press shows
  // part 1 and the second makes the index 2.
  if (CValue(f.Self(tlv_current_part)) >= CValue(f.Self(tlv_parts))) {
    if (!f.Self(tlv_skip_zoom_out).Bool()) Game_CallByName(f, tlc_scr_camera_zoom_out);
    // Destroying the instance triggers its Destroy event, so the consequences follow the camera's
    // zoom out.
    f.Call(tlf_instance_destroy);
  }
}

QXL_EVENT(obj_dialogue, Draw, 73) {
  using namespace dialogue_window;
  // Surfaces live in video memory and can vanish, for instance when the window loses its display,
  // so this is checked on every Draw before the surface becomes the target.
  if (!f.Call(tlf_surface_exists, {f.Self(tlv_surf)}).Bool()) {
    f.Self(tlv_surf) = f.Call(tlf_surface_create, {f.Self(tlv_surf_w), f.Self(tlv_surf_h)});
  }
  f.Call(tlf_surface_set_target, {f.Self(tlv_surf)});
  // Clearing to zero alpha removes the previous part and leaves everything outside the box
  // transparent.
  f.Call(tlf_draw_clear_alpha, {CValue(0), CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(0)});
  const CValue x = f.Self(tlv_draw_x), y = f.Self(tlv_surf_draw_y), half = CValue(f.Self(tlv_textbox_w)) * 0.5;
  // With y at 20 the box runs from 12 to 26, and a width of 64 puts it between 208 and 272. The
  // last argument asks for a filled rectangle.
  f.Call(tlf_draw_rectangle, {x - half, y - 8, x + half, y + 6, CValue(false)});
  f.Call(tlf_draw_set_alpha, {CValue(1)});
  f.Call(tlf_draw_set_font, {f.Self(tlv_font)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(1)});
  f.Call(fn_draw_set_colour, {CValue(0x808080)});
  f.Call(tlf_draw_set_alpha, {CValue(1)});
  f.Call(tlf_draw_set_alpha, {CValue(1)});
  f.Call(fn_draw_set_colour, {f.Self(tlv_text_col)});
  DrawPart(f, CValue("fnt_introspection_text"), CValue("c_white"), x, y);
  // Must come before the GUI drawing below; otherwise the surface would still be the target while
  // it is being drawn itself.
  f.Call(tlf_surface_reset_target);
  Game_CallByName(f, tlc_scr_draw_gui_begin);
  // The surface is prepared during the zoom as well; only putting it on screen waits.
  if (!f.Self(tlv_zoom_wait).Bool()) {
    f.Call(tlf_draw_surface, {f.Self(tlv_surf), f.Self(tlv_surf_x), f.Self(tlv_surf_y)});
  }
  Game_CallByName(f, tlc_scr_draw_gui_end);
}

QXL_EVENT(obj_dialogue, Destroy, 0) {
  using namespace dialogue_window;
  // This test and the next two stand apart from the chain further down, so these dialogues get
  // their own effect and then also reach the final else, which brings the bottom bar back.
  if (Is(f, "q_festival_turn_in_greeting")) {
    const CValue festival = Obj(f, "obj_festival_controller");
    if (f.Call(tlf_instance_exists, {festival}).Bool()) f.Of(festival, tlv_ticket_use) = CValue(true);
  }
  if (Is(f, "race_give_pamphlet") || Is(f, "race_lost_pamphlet")) {
    Game_CallByName(f, tlc_scr_give_reward, {"item:letter_race"});
    f.Of(Obj(f, "obj_stats_controller"), tlv_counter)[53] = CValue(true);
  }
  if (Is(f, "race_enter_done")) {
    const CValue race = Obj(f, "obj_race_controller");
    // The controller is created if none exists, since the block below would otherwise have no
    // instance to run on.
    if (!f.Call(tlf_instance_exists, {race}).Bool()) {
      f.Call(tlf_instance_create_depth, {CValue(0), CValue(0), CValue(0), race});
    }
    // Inside the block, w stands for the race controller while f is still this window, so the flag
    // goes to the controller and the lookups run from the window.
    QXL_WITH(w, f, race) {
      w.Self(tlv_ready_to_race) = CValue(true);
      f.Of(Obj(f, "obj_road_controller"), tlv_race_number_draw) = CValue(true);
    }
  }
  if (Is(f, "party_turn_in_greeting")) {
    Ending(f, "party");
  } else if (Is(f, "q_festival_friends_complete")) {
    Game_CallByName(f, tlc_scr_sfx_play, {Sprite(f, "snd_festival_friends_cheer")});
    Game_CallByName(f, tlc_scr_sound_ambience_change, {Sprite(f, "snd_festival_ambience_crowd")});
    f.Call(tlf_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_ending_delayer")});
    // Sets alarm 0 of the festival controller to go off after 42 steps. This extra work, along
    // with the two sounds, is why the branch spells out its steps instead of calling Ending.
    QXL_WITH(w, f, Obj(f, "obj_festival_controller")) { w.Call(fn_alarm_set, {CValue(0), CValue(42)}); }
    Game_CallByName(f, tlc_scr_create_ending, {Game_CallByName(f, tlc_scr_ending_get_id, {"festival"})});
  } else if (Is(f, "race_podium")) {
    Ending(f, "race");
  } else if (Is(f, "rehab_ending")) {
    Ending(f, "rehab");
  } else {
    // Undoes the tween out that the opener started. The branches that lead to an ending leave the
    // bar away.
    Game_CallByName(f, tlc_scr_bottom_ui_tween_in_fast);
  }
}

QXL_EVENT(obj_dialogue, CleanUp, 0) {
  // Surfaces are not released with their instance, so it is freed here. The existence test covers
  // one that has already been lost.
  if (f.Call(tlf_surface_exists, {f.Self(tlv_surf)}).Bool()) f.Call(tlf_surface_free, {f.Self(tlv_surf)});
}
