// The earlier dialogue window obj_dialogue_old: the same part-by-part
// reading, drawn straight onto the GUI near the top, in a box of sprite
// frames that bobs, with a tail toward the speaker once the speaker has
// existed. It has no Destroy, so closing it sets off no consequences.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace dialogue_old {

using namespace talk_kit;

// Runs a dialogue window that reads its text part by part. Create sets the defaults, Step works
// out the box width, the bobbing offset and the spot the tail points at before it looks at input,
// and Draw turns those fields into sprites and text. Step and Draw both hold back on zoom_wait,
// which Step clears once the camera is no longer zooming. The last press also brings the camera,
// dashboard and bottom bar back before the window destroys itself.
CValue BoxWidth(const CScriptFrame& f) {
  const int32_t at = Whole(f.Self(tlv_current_part));
  const CValue lengths = f.Self(tlv_part_length);
  // A part index outside the stored lengths counts as zero characters instead of reading past the
  // array.
  const double n = at >= 0 && at < lengths.Length() ? lengths[at].Real() : 0;
  // Six pixels a character plus 4 of margin, with at least four characters assumed: 10 characters
  // give 64, while 0 to 4 give 28.
  return CValue((n > 4 ? n : 4) * 6 + 4);
}

}  // namespace dialogue_old

QXL_EVENT(obj_dialogue_old, Create, 0) {
  using namespace talk_kit;
  f.Self(tlv_font) = Sprite(f, "fnt_dialogue");
  // -4 is the engine's "noone", so until a speaker is assigned the existence test in Step fails
  // and no tail is drawn.
  f.Self(tlv_speaker) = CValue(-4);
  f.Self(tlv_skip_zoom_out) = CValue(false);
  f.Self(tlv_zoom_wait) = CValue(true);
  f.Self(tlv_text) = CValue("hey text yo");
  f.Self(tlv_text_col) = CValue(2569282);
  // Font and text must be set before this line, since both are measured here. The first Step
  // replaces the result with the width of the current part.
  f.Self(tlv_textbox_w) = Talk_StringWidthIn(f, f.Self(tlv_font), f.Self(tlv_text)) + 4;
  f.Self(tlv_current_part) = CValue(0);
  f.Self(tlv_parts) = CValue(3);
  for (int i = 0; i < 3; ++i) f.Self(tlv_part)[i] = CValue("");
  f.Self(tlv_draw_x) = CValue(240);
  f.Self(tlv_draw_y) = CValue(64);
  f.Self(tlv_text_box_part_w) = CValue(4);
  f.Self(tlv_textbox_parts) = CValue(32);
  f.Self(tlv_textbox_part_start_x) = CValue(172);
  // Ten pixels above the text's centre line, which with draw_y at 64 gives 54. It is worked out
  // once, so a later change to draw_y would move the text but not the box.
  f.Self(tlv_textbox_part_start_y) = CValue(f.Self(tlv_draw_y)) - 20 * 0.5;
  f.Self(tlv_draw_bubble) = CValue(false);
  f.Self(tlv_bubble_x) = CValue(0);
  f.Self(tlv_bubble_y) = CValue(0);
  f.Self(tlv_y_t) = CValue(0);
  f.Self(tlv_y_amp) = CValue(3);
  // The phase grows by 1 a Step, so at 0.05 radians each a full bob takes about 126 Steps and
  // swings 3 pixels either way.
  f.Self(tlv_y_freq) = CValue(0.05);
  f.Self(tlv_y_wob) = CValue(0);
}

QXL_EVENT(obj_dialogue_old, Step, 0) {
  using namespace talk_kit;
  f.Self(tlv_textbox_w) = dialogue_old::BoxWidth(f);
  f.Self(tlv_y_t) = CValue(f.Self(tlv_y_t)) + 1;
  f.Self(tlv_y_wob) = CValue(std::sin(f.Self(tlv_y_t).Real() * f.Self(tlv_y_freq).Real()) * f.Self(tlv_y_amp).Real());
  const CValue speaker = f.Self(tlv_speaker);
  if (f.Call(tlf_instance_exists, {speaker}).Bool()) {
    f.Self(tlv_draw_bubble) = CValue(true);
    // Only a person moves the tail's target. For another kind of speaker it stays where it was, at
    // first (0, 0).
    if (CValue(f.Of(speaker, tlv_object_index)) == Obj(f, "obj_person")) {
      const CValue idle = f.Of(speaker, tlv_idle_sprite);
      f.Self(tlv_bubble_x) =
          Game_CallByName(f, tlc_scr_person_get_draw_x, {speaker}) + f.Call(tlf_sprite_get_width, {idle}) * 0.25;
      // The height of the idle sprite is taken off the road's y to reach the top of the figure:
      // road 200 and height 60 give 140.
      f.Self(tlv_bubble_y) =
          CValue(f.Of(Obj(f, "obj_road_controller"), tlv_road_y)) - f.Call(tlf_sprite_get_height, {idle});
    }
  }
  // This goes one way: once cleared, a later zoom does not hide the window or block input again.
  if (!IsText(f.Of(Obj(f, "obj_camera"), tlv_zoom_mode), "zooming")) f.Self(tlv_zoom_wait) = CValue(false);
  // Placed after the bob and tail updates, so those keep running during the zoom while presses are
  // ignored.
  if (f.Self(tlv_zoom_wait).Bool()) return;
  const bool pressed = f.Call(tlf_keyboard_check_pressed, {CValue(32)}).Bool() ||
                       Game_CallByName(f, tlc_scr_input_lclick_pressed).Bool();
  if (!pressed) return;
  f.Self(tlv_current_part) = CValue(f.Self(tlv_current_part)) + 1;
  // With 3 parts, two presses move from part 0 to part 2, and the third makes the index 3 and
  // closes the window.
  if (CValue(f.Self(tlv_current_part)) >= CValue(f.Self(tlv_parts))) {
    if (!f.Self(tlv_skip_zoom_out).Bool()) Game_CallByName(f, tlc_scr_camera_zoom_out);
    Game_CallByName(f, tlc_scr_dashboard_tween_in);
    const CValue stats = Obj(f, "obj_stats_controller");
    f.Of(stats, tlv_bottom_ui_tween_down) = CValue(false);
    f.Of(stats, tlv_bottom_ui_tween_up) = CValue(true);
    // The tween's progress goes back to 0 along with the direction flags, so the bar's rise starts
    // from the beginning.
    f.Of(stats, tlv_bottom_ui_tween_t) = CValue(0);
    f.Call(tlf_instance_destroy);
  }
}

QXL_EVENT(obj_dialogue_old, Draw, 73) {
  using namespace talk_kit;
  Game_CallByName(f, tlc_scr_draw_gui_begin);
  if (!f.Self(tlv_zoom_wait).Bool()) {
    const double w = f.Self(tlv_textbox_w).Real(), step = f.Self(tlv_text_box_part_w).Real();
    const double wob = f.Self(tlv_y_wob).Real();
    // One frame per step plus a closing one. A width of 64 with steps of 4 gives 17 frames,
    // starting at x = 240 - 32 - 4 = 204 and ending at 268.
    f.Self(tlv_textbox_parts) = CValue(std::ceil(w / step) + 1);
    f.Self(tlv_textbox_part_start_x) = CValue(240 - w * 0.5 - 4);
    const int32_t n = Whole(f.Self(tlv_textbox_parts));
    const CValue box = Sprite(f, "spr_dialogue_old_box");
    for (int32_t i = 0; i < n; ++i) {
      // Frame 0 is the left end, 2 the right end and 1 everything between. The right end is tested
      // last, so it would win if there were a single frame.
      int frame = 1;
      if (i == 0) frame = 0;
      if (i == n - 1) frame = 2;
      f.Call(fn_draw_sprite, {box, CValue(frame), CValue(f.Self(tlv_textbox_part_start_x)) + i * step,
                              CValue(f.Self(tlv_textbox_part_start_y)) + wob});
    }
    const CValue x = f.Self(tlv_draw_x), y = CValue(f.Self(tlv_draw_y)) + wob;
    if (f.Self(tlv_draw_bubble).Bool()) {
      const CValue camera = Obj(f, "obj_camera");
      const double zw = f.Of(camera, tlv_zoom_w).Real(), zh = f.Of(camera, tlv_zoom_h).Real();
      // Brings the target into the zoomed view by scaling position and camera offset by the view's
      // share of 480 x 270. With zoom_w 240, bubble_x 300 and zoom_x 20, this gives 150 + 10 + 8 =
      // 168.
      const double tx = f.Self(tlv_bubble_x).Real() * zw / 480 + f.Of(camera, tlv_zoom_x).Real() * zw / 480 + 8;
      const double ty = f.Self(tlv_bubble_y).Real() * zh / 270 + f.Of(camera, tlv_zoom_y).Real() * zh / 270;
      // The tail starts a tenth of the box width right of centre, and the angle is measured from
      // that same point so that it really aims at the target.
      const CValue px = x + w * 0.1;
      const CValue angle = f.Call(fn_point_direction, {px, y, CValue(tx), CValue(ty)});
      f.Call(fn_draw_sprite_ext, {Sprite(f, "spr_dialogue_old_tail"), CValue(0), px, y, CValue(1), CValue(1), angle,
                                  CValue(16777215), CValue(1)});
    }
    f.Call(tlf_draw_set_alpha, {CValue(1)});
    f.Call(tlf_draw_set_font, {f.Self(tlv_font)});
    f.Call(fn_draw_set_halign, {CValue(1)});
    f.Call(fn_draw_set_valign, {CValue(1)});
    f.Call(fn_draw_set_colour, {CValue(0x808080)});
    f.Call(tlf_draw_set_alpha, {CValue(0.5)});
    f.Call(tlf_draw_set_alpha, {CValue(1)});
    f.Call(fn_draw_set_colour, {f.Self(tlv_text_col)});
    const int32_t at = Whole(f.Self(tlv_current_part));
    const CValue parts = f.Self(tlv_part);
    const std::string part = at >= 0 && at < parts.Length() ? Game_TextOf(parts[at]) : std::string();
    const CValue element = Game_CallByName(f, tlc_quill, {("[fa_center][fa_middle]" + part).c_str()});
    // Without a text element the box and tail are still drawn, and the closing GUI call below is
    // still reached.
    if (element.Obj() != nullptr) {
      Game_CallMember(f, element, tlv_starting_format, {CValue("fnt_dialogue"), CValue(16777215)});
      Game_CallMember(f, element, tlv_blend, {f.Self(tlv_text_col), CValue(1)});
      Game_CallMember(f, element, tlv_draw, {x, y});
    }
  }
  Game_CallByName(f, tlc_scr_draw_gui_end);
}
