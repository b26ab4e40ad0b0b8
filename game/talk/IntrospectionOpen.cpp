// Opening an introspection card, and the least of its window. The window
// shows the card's text and the answers whose requirements are met, lettered
// in shown order; shown line n keeps the table number of its answer in
// `choice_answer`[n], so the reward and resolution read are those of the
// answer picked, whatever answers were skipped before it.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

// Passes on what the deck's draw returns, including the -1 that scr_create_introspection treats as
// nothing to open.
QXL_SCRIPT(scr_introspection_deck_draw) {
  CValue drawn(0);
  QXL_WITH(w, f, talk_kit::Obj(f, "obj_stats_controller")) {
    drawn = f.CallMethod(f.Of(w.Self(tlv_introspection_deck).Get(), tlv_draw));
  }
  f.Return(drawn);
}

// Knows two forms, "none" and "money:" with an amount; any other text is not met, so its answer
// stays hidden.
QXL_SCRIPT(scr_introspection_check_req) {
  const std::string req = Game_TextOf(f.Arg(0));
  bool met = false;
  // The table gives this value to an answer without a requirement of its own.
  if (req == "none") {
    met = true;
  } else if (req.find("money:") != std::string::npos) {
    // Every digit counts, in order; none at all asks 0.
    double amount = 0;
    for (char c : req) {
      // "money:25" goes 0, 2, 25. Other characters are passed over, so the amount is a whole
      // number and never negative.
      if (c >= '0' && c <= '9') amount = amount * 10 + (c - '0');
    }
    // The fallback lies below every amount, so it does not even meet a requirement of 0.
    met = talk_kit::Number(Game_CallByName(f, tlc_scr_stat_check, {"money"}), -1e300) >= amount;
  }
  f.Return(CValue(met));
}

QXL_SCRIPT(scr_create_introspection) {
  using namespace talk_kit;
  const CValue id = f.Arg(0);
  // A draw without any "basic" card gives -1: nothing to open.
  if (id == -1) {
    Debug(f, "no introspection card to open");
    return;
  }
  const CValue window =
      f.Call(tlf_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_introspection")});
  // The window's Create event has already run inside the create call; these writes replace its -1
  // and empty text.
  f.Of(window, tlv_introspection_id) = id;
  f.Of(window, tlv_text) = f.Call(qxl_Script_scr_introspection_get_text, {id});
  const int32_t answers = Whole(f.Call(qxl_Script_scr_introspection_get_choices, {id}));
  f.Of(window, tlv_choices) = CValue(answers);
  Game_CallByName(f, tlc_scr_sfx_play, {Sprite(f, "snd_introspection_open")});
  Game_CallByName(f, tlc_scr_close_car_menu);
  const CValue map = Obj(f, "obj_map");
  // The existence test comes first so that `show` is not read from a missing map.
  if (f.Call(tlf_instance_exists, {map}).Bool() && f.Of(map, tlv_show).Bool()) Game_CallByName(f, tlc_scr_map_close);
  // An unknown name gives -1, which cannot match, as -1 returned above.
  if (id == f.Call(qxl_Script_scr_introspection_get_id, {"light_house"})) {
    f.Of(Obj(f, "obj_stats_controller"), tlv_counter)[71] = CValue(true);
  }
  const CValue list = Obj(f, "obj_introspection_list");
  // `i` counts the table's answers and `n` the shown lines. If answer 1 of three is not met, the
  // lines are a) and b) and `choice_answer` holds 0, 2, so picking b) reads answer 2.
  int32_t n = 0;
  // The letters match the keys Step reads for the first four lines.
  static const char* const kLetters[] = {"a", "b", "c", "d"};
  for (int32_t i = 0; i < answers; ++i) {
    const char* letter = n < 4 ? kLetters[n] : "a";
    const CValue req = f.Of(list, tlv_choice_req)[id.Int()][i];
    if (!f.Call(qxl_Script_scr_introspection_check_req, {req}).Bool()) continue;
    const std::string line =
        std::string(letter) + ") " + Game_TextOf(f.Call(qxl_Script_scr_introspection_get_choice, {id, CValue(i)}));
    f.Of(window, tlv_choice)[n] = CValue(line.c_str());
    // The size is measured in the current draw font, which Create set to the window's font.
    // Hovered uses it as the clickable area.
    f.Of(window, tlv_choice_w)[n] = f.Call(tlf_string_width, {line.c_str()});
    f.Of(window, tlv_choice_h)[n] = f.Call(tlf_string_height, {line.c_str()});
    f.Of(window, tlv_choice_answer)[n] = CValue(i);
    ++n;
  }
  // From here on the count covers shown lines only; Step, Hovered and Draw all loop up to it.
  f.Of(window, tlv_choices) = CValue(n);
}

namespace introspection_window {

using namespace talk_kit;

// Hovered and Draw share these values, so the clickable areas stay on the drawn text. Lines start
// at y 150, 162, 174 and 186.
constexpr double kLeft = 140, kTop = 60, kWidth = 200, kLineY = 150, kLinePitch = 12;

// The answer line under the GUI pointer, or -1.
int32_t Hovered(const CScriptFrame& f) {
  // The fallback of -1 lies left of and above every line, so it hits none.
  const double mx = Number(Global(tlv_MX).Get(), -1), my = Number(Global(tlv_MY).Get(), -1);
  const int32_t n = Whole(f.Self(tlv_choices));
  for (int32_t i = 0; i < n; ++i) {
    const double y = kLineY + kLinePitch * i;
    const double w = Number(f.Self(tlv_choice_w)[i], 0), h = Number(f.Self(tlv_choice_h)[i], kLinePitch);
    if (mx >= kLeft && mx < kLeft + w && my >= y && my < y + h) return i;
  }
  return -1;
}

}  // namespace introspection_window

QXL_EVENT(obj_introspection, Create, 0) {
  using namespace talk_kit;
  f.Self(tlv_introspection_id) = CValue(-1);
  f.Self(tlv_text) = CValue("");
  f.Self(tlv_choices) = CValue(0);
  f.Self(tlv_choice)[0] = CValue("");
  f.Self(tlv_choice_w)[0] = CValue(0);
  f.Self(tlv_choice_h)[0] = CValue(0);
  f.Self(tlv_choice_answer)[0] = CValue(0);
  // -1 means no answer is picked yet; Step and Draw choose between answers and resolution by it.
  f.Self(tlv_choice_made) = CValue(-1);
  f.Self(tlv_resolution) = CValue("");
  f.Self(tlv_reward) = CValue("none");
  f.Self(tlv_choice_font) = Sprite(f, "fnt_introspection_text");
  // Set here, not only in Draw, because scr_create_introspection measures the lines before the
  // first draw.
  f.Call(tlf_draw_set_font, {f.Self(tlv_choice_font)});
}

// Works in two phases: it waits for a pick, then for a press to close. The closing test runs
// before the pick, so a single press cannot do both in one step.
QXL_EVENT(obj_introspection, Step, 0) {
  using namespace introspection_window;
  const int32_t n = Whole(f.Self(tlv_choices));
  if (Whole(f.Self(tlv_choice_made), -1) != -1) {
    // The resolution is on show: the next press closes the window.
    if (f.Call(tlf_keyboard_check_pressed, {CValue(32)}).Bool() ||
        Game_CallByName(f, tlc_scr_input_lclick_pressed).Bool()) {
      f.Call(tlf_instance_destroy);
    }
    return;
  }
  int32_t picked = -1;
  // Keys A to D pick only lines that exist; if several go down in one step, the lowest line wins.
  for (int32_t i = 0; i < n && i < 4 && picked == -1; ++i) {
    if (f.Call(tlf_keyboard_check_pressed, {CValue('A' + i)}).Bool()) picked = i;
  }
  // The mouse counts only when no key picked. A click beside the lines gives -1 and the window
  // goes on waiting.
  if (picked == -1 && Game_CallByName(f, tlc_scr_input_lclick_pressed).Bool()) picked = Hovered(f);
  if (picked == -1) return;
  f.Self(tlv_choice_made) = CValue(picked);
  // `picked` is a shown line; the table lookups below need the answer number kept for it.
  const CValue id = f.Self(tlv_introspection_id), answer = f.Self(tlv_choice_answer)[picked];
  f.Self(tlv_resolution) = f.Call(qxl_Script_scr_introspection_get_resolution, {id, answer});
  f.Self(tlv_reward) = f.Call(qxl_Script_scr_introspection_get_reward, {id, answer});
  // Given once per window, since `choice_made` is already set and later steps return before this
  // point.
  if (!IsText(f.Self(tlv_reward), "none")) Game_CallByName(f, tlc_scr_give_reward, {f.Self(tlv_reward)});
}

QXL_EVENT(obj_introspection, Draw, 73) {
  using namespace introspection_window;
  Game_CallByName(f, tlc_scr_draw_gui_begin);
  f.Call(fn_draw_set_colour, {CValue(0)});
  // The box runs from 132, 52 to 348, 210, eight pixels around the text column at the left, top
  // and right.
  f.Call(tlf_draw_rectangle, {CValue(kLeft - 8), CValue(kTop - 8), CValue(kLeft + kWidth + 8), CValue(210), CValue(false)});
  // The draw font is shared state, so it is set again before each draw.
  f.Call(tlf_draw_set_font, {f.Self(tlv_choice_font)});
  // Left and top alignment make each position the text's upper left corner, as Hovered assumes.
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(16777215)});
  f.Call(fn_draw_text_ext, {CValue(kLeft), CValue(kTop), f.Self(tlv_text), CValue(kLinePitch), CValue(kWidth)});
  if (Whole(f.Self(tlv_choice_made), -1) != -1) {
    f.Call(fn_draw_text_ext, {CValue(kLeft), CValue(kLineY), f.Self(tlv_resolution), CValue(kLinePitch), CValue(kWidth)});
  } else {
    const int32_t n = Whole(f.Self(tlv_choices));
    for (int32_t i = 0; i < n; ++i) {
      // Drawn without wrapping, so the line keeps the width measured for it.
      f.Call(fn_draw_text, {CValue(kLeft), CValue(kLineY + kLinePitch * i), f.Self(tlv_choice)[i]});
    }
  }
  Game_CallByName(f, tlc_scr_draw_gui_end);
}

TLK_BIND_SCRIPT(scr_introspection_deck_draw)
TLK_BIND_SCRIPT(scr_introspection_check_req)
TLK_BIND_SCRIPT(scr_create_introspection)
