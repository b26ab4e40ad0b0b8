// The banter bubble obj_banter: the lines of one banter typed one character
// every `letter_tick` steps, each lingering, then the stack scrolls up one
// line pitch while the finished line fades. At most one bubble exists: a
// new one replaces the old at once, without its fade. A banter without
// lines opens no bubble (its end test would have no line to look at).
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

// Creates, types, scrolls and draws a banter bubble. Create sets the timings and an empty line
// count; scr_create_banter then fills the per-line arrays, and the Step handler does nothing until
// it has. Step moves the mode from "typing" to "linger" to "next_line" and back for each line,
// then to "fade_out" after the last, while a separate loop fades finished lines and destroys the
// bubble. Draw only reads this state: line_y scrolls the stack and each line has its own alpha.
QXL_EVENT(obj_banter, Create, 0) {
  f.Self(tlv_text_col) = Global(tlv_TEXT_COL).Get();
  f.Self(tlv_ol_col) = Global(tlv_MENU_COL).Get();
  f.Self(tlv_center_x) = CValue(240);
  f.Self(tlv_center_y) = CValue(130);
  f.Self(tlv_mode) = CValue("typing");
  f.Self(tlv_messages) = CValue(0);
  f.Self(tlv_message_fade_time) = CValue(50);
  f.Self(tlv_letter_t) = CValue(0);
  f.Self(tlv_letter_tick) = CValue(4);
  f.Self(tlv_current_message) = CValue(0);
  f.Self(tlv_current_letter) = CValue(1);
  f.Self(tlv_linger_t) = CValue(0);
  f.Self(tlv_linger_time) = CValue(40);
  f.Self(tlv_line_t) = CValue(0);
  f.Self(tlv_line_time) = CValue(30);
  f.Self(tlv_line_y) = CValue(0);
  f.Self(tlv_message_sep) = CValue(10);
  f.Self(tlv_last_message_done) = CValue(false);
}

namespace banter_bubble {

// Characters of a line (string_char_at counts UTF-8 characters).
int32_t Letters(const std::string& s) {
  int32_t n = 0;
  // UTF-8 continuation bytes have the bits 10 at the top, so counting the other bytes counts
  // characters: "é" is C3 A9 and counts as 1.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
// Returns the whole character at a position counted from 1, with all its bytes, so half a
// character is never appended to the shown text. In "né!" position 2 gives both bytes of "é"; a
// position past the end gives an empty string.
std::string CharAt(const std::string& s, int32_t position) {
  int32_t n = 0;
  for (size_t at = 0; at < s.size();) {
    size_t len = 1;
    while (at + len < s.size() && (static_cast<unsigned char>(s[at + len]) & 0xC0) == 0x80) ++len;
    if (++n == position) return s.substr(at, len);
    at += len;
  }
  return std::string();
}

}  // namespace banter_bubble

QXL_SCRIPT(scr_create_banter) {
  using namespace talk_kit;
  const CValue list = Obj(f, "obj_banter_list"), b = f.Arg(0);
  const int32_t lines = Whole(f.Of(list, tlv_banter_texts)[b.Int()]);
  const CValue bubbleObject = Obj(f, "obj_banter");
  // Done before the line count is tested, so asking for a banter without lines still closes the
  // bubble on screen.
  if (f.Call(tlf_instance_exists, {bubbleObject}).Bool()) f.Call(tlf_instance_destroy, {bubbleObject});
  if (lines <= 0) {
    Debug(f, "banter " + Game_TextOf(f.Of(list, tlv_banter)[b.Int()]) + " has no lines: no bubble");
    return;
  }
  // The bubble's Create event runs inside this call, so the fields written below replace its
  // defaults and not the other way round.
  const CValue bubble = f.Call(tlf_instance_create_depth, {CValue(0), CValue(0), CValue(0), bubbleObject});
  f.Of(bubble, tlv_banter_id) = b;
  f.Of(bubble, tlv_messages) = CValue(lines);
  for (int32_t i = 0; i < lines; ++i) {
    const CValue text = f.Of(list, tlv_banter_text)[b.Int()][i];
    f.Of(bubble, tlv_message_text)[i] = text;
    CValue sprite(-1);
    const CValue speaker = f.Of(list, tlv_banter_text_hh_id)[b.Int()][i];
    if (speaker != -1) sprite = Game_CallByName(f, tlc_scr_hh_get_button_sprite, {speaker});
    f.Of(bubble, tlv_message_sprite)[i] = sprite;
    f.Of(bubble, tlv_message_fade)[i] = CValue(false);
    f.Of(bubble, tlv_message_fade_t)[i] = CValue(0);
    f.Of(bubble, tlv_message_alpha)[i] = CValue(0);
    // The shown text starts with its prefix: ": " after a speaker's sprite, "- " when there is
    // none. message_letters leaves the prefix out, because it is compared with a position in the
    // raw text.
    f.Of(bubble, tlv_message_active_text)[i] = CValue(sprite != -1 ? ": " : "- ");
    f.Of(bubble, tlv_message_letters)[i] = CValue(banter_bubble::Letters(Game_TextOf(text)));
  }
  // Only the first line starts visible; Step raises the alpha of each later line when its turn
  // comes.
  f.Of(bubble, tlv_message_alpha)[0] = CValue(1);
}

// The modes are tested in sequence, so a change to a later mode takes effect in the same step. A
// line of ten letters types until step 40, lingers from step 40 to 79 and scrolls from 79 to 108;
// the next line starts typing on step 109.
QXL_EVENT(obj_banter, Step, 0) {
  using namespace talk_kit;
  const int32_t messages = Whole(f.Self(tlv_messages));
  if (messages <= 0) return;  // a bubble no banter filled has nothing to type
  if (IsText(f.Self(tlv_mode), "typing")) {
    f.Self(tlv_letter_t) = CValue(f.Self(tlv_letter_t)) + 1;
    if (CValue(f.Self(tlv_letter_t)) >= CValue(f.Self(tlv_letter_tick))) {
      const int32_t m = Whole(f.Self(tlv_current_message));
      const std::string text = Game_TextOf(f.Self(tlv_message_text)[m]);
      const std::string shown =
          Game_TextOf(f.Self(tlv_message_active_text)[m]) + banter_bubble::CharAt(text, Whole(f.Self(tlv_current_letter)));
      f.Self(tlv_message_active_text)[m] = CValue(shown.c_str());
      f.Self(tlv_current_letter) = CValue(f.Self(tlv_current_letter)) + 1;
      f.Self(tlv_letter_t) = CValue(0);
      // An empty line has 0 letters, so its first tick appends nothing and goes straight to the
      // linger.
      if (CValue(f.Self(tlv_current_letter)) > CValue(f.Self(tlv_message_letters)[m])) {
        f.Self(tlv_current_letter) = CValue(1);
        f.Self(tlv_mode) = CValue("linger");
      }
    }
  }
  if (IsText(f.Self(tlv_mode), "linger")) {
    f.Self(tlv_linger_t) = CValue(f.Self(tlv_linger_t)) + 1;
    if (CValue(f.Self(tlv_linger_t)) >= CValue(f.Self(tlv_linger_time))) {
      f.Self(tlv_linger_t) = CValue(0);
      f.Self(tlv_mode) = CValue("next_line");
    }
  }
  if (IsText(f.Self(tlv_mode), "next_line")) {
    f.Self(tlv_line_t) = CValue(f.Self(tlv_line_t)) + 1;
    const CValue sep = f.Self(tlv_message_sep);
    f.Self(tlv_line_y) = f.Call(qxl_Script_scr_tween_in_out_sin,
                                {f.Self(tlv_line_t), sep * CValue(f.Self(tlv_current_message)), sep, f.Self(tlv_line_time)});
    if (CValue(f.Self(tlv_line_t)) >= CValue(f.Self(tlv_line_time))) {
      // The fade begins when the scroll has ended, so a finished line fades while the next one is
      // being typed.
      f.Self(tlv_message_fade)[Whole(f.Self(tlv_current_message))] = CValue(true);
      f.Self(tlv_line_t) = CValue(0);
      f.Self(tlv_mode) = CValue("typing");
      f.Self(tlv_current_message) = CValue(f.Self(tlv_current_message)) + 1;
      f.Self(tlv_message_alpha)[Whole(f.Self(tlv_current_message))] = CValue(1);
      if (Whole(f.Self(tlv_current_message)) >= messages) {
        // Puts the index back on a real line after it has run past the end. "fade_out" matches
        // none of the mode tests, so from here only the fade loop below does any work.
        f.Self(tlv_current_message) = CValue(messages - 1);
        f.Self(tlv_last_message_done) = CValue(true);
        f.Self(tlv_mode) = CValue("fade_out");
      }
    }
  }
  for (int32_t i = 0; i < messages; ++i) {
    if (f.Self(tlv_message_fade)[i].Bool()) {
      f.Self(tlv_message_fade_t)[i] = CValue(f.Self(tlv_message_fade_t)[i]) + 1;
      f.Self(tlv_message_alpha)[i] = f.Call(qxl_Script_scr_tween_in_lin, {f.Self(tlv_message_fade_t)[i], CValue(1),
                                                                         CValue(-1), f.Self(tlv_message_fade_time)});
      if (CValue(f.Self(tlv_message_fade_t)[i]) >= CValue(f.Self(tlv_message_fade_time))) {
        f.Self(tlv_message_fade)[i] = CValue(false);
      }
    }
    // Both conditions are needed: in a banter of several lines the last one also has alpha 0
    // before its turn, and last_message_done tells that apart from a completed fade. The return
    // stops work on the instance just destroyed.
    if (CValue(f.Self(tlv_message_alpha)[messages - 1]) == 0 && f.Self(tlv_last_message_done).Bool()) {
      f.Call(tlf_instance_destroy);
      return;
    }
  }
}

QXL_EVENT(obj_banter, Draw, 73) {
  using namespace talk_kit;
  Game_CallByName(f, tlc_scr_draw_gui_begin);
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(tlf_draw_set_font, {CValue(4)});
  const int32_t messages = Whole(f.Self(tlv_messages));
  for (int32_t i = 0; i < messages; ++i) {
    const CValue x = f.Self(tlv_center_x);
    const CValue y = CValue(f.Self(tlv_center_y)) - CValue(f.Self(tlv_line_y)) + CValue(f.Self(tlv_message_sep)) * i;
    const CValue alpha = f.Self(tlv_message_alpha)[i], shown = f.Self(tlv_message_active_text)[i];
    const CValue sprite = f.Self(tlv_message_sprite)[i];
    if (sprite != -1) {
      // The text is centred, so its left edge is half its width from x, and the sprite goes 14
      // further left: at x 240 with a width of 60 that is 196. The width is that of the text typed
      // so far, so the sprite moves left as letters arrive.
      const CValue sx = x - f.Call(tlf_string_width, {shown}) * 0.5 - 14;
      f.Call(fn_draw_sprite_ext, {sprite, CValue(0), sx, y - 5, CValue(1), CValue(1), CValue(0), CValue(0xFFFFFF), alpha});
    }
    f.Call(tlf_draw_set_alpha, {alpha});
    Game_CallByName(f, tlc_scr_draw_text_outline, {x, y, shown, f.Self(tlv_text_col), f.Self(tlv_ol_col)});
    // Alpha is global drawing state; without this reset a faded line would make whatever is drawn
    // next transparent too.
    f.Call(tlf_draw_set_alpha, {CValue(1)});
  }
  Game_CallByName(f, tlc_scr_draw_gui_end);
}

TLK_BIND_SCRIPT(scr_create_banter)
