// Outlined text (eight copies one pixel around in the outline colour, then
// the text), the text library's outline-only copies, and a line drawn as one
// stretched one-pixel sprite. The routines set the colour they draw with and
// leave it set; font, alignment and alpha stay the caller's.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

namespace text_drawing {

// The outline copies, in their drawing order.
constexpr int kOffsets[8][2] = {{-1, -1}, {-1, 1}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {1, 1}, {1, 0}};

// Eight copies and the text with `draw`, which gets the position and the
// arguments after it; dx and dy scale the one-pixel offsets.
template <class Draw>
void Outline(const CScriptFrame& f, const CValue& textColour, const CValue& outlineColour, double x, double y,
             double dx, double dy, Draw&& draw) {
  f.Call(fn_draw_set_colour, {CValue(outlineColour.Int())});
  for (const auto& o : kOffsets) draw(x + o[0] * dx, y + o[1] * dy);
  f.Call(fn_draw_set_colour, {CValue(textColour.Int())});
  draw(x, y);
}

}  // namespace text_drawing

QXL_SCRIPT(scr_draw_text_outline) {
  const CValue text = f.Arg(2);
  text_drawing::Outline(f, f.Arg(3), f.Arg(4), f.Arg(0).Real(), f.Arg(1).Real(), 1, 1, [&](double x, double y) {
    f.Call(fn_draw_text, {CValue(x), CValue(y), text});
  });
}

QXL_SCRIPT(scr_draw_text_ext_outline) {
  const CValue text = f.Arg(2), sep = f.Arg(3), width = f.Arg(4);
  text_drawing::Outline(f, f.Arg(5), f.Arg(6), f.Arg(0).Real(), f.Arg(1).Real(), 1, 1, [&](double x, double y) {
    f.Call(fn_draw_text_ext, {CValue(x), CValue(y), text, sep, width});
  });
}

QXL_SCRIPT(scr_draw_text_transformed_outline) {
  const CValue text = f.Arg(2), xs = f.Arg(3), ys = f.Arg(4), angle = f.Arg(5);
  text_drawing::Outline(f, f.Arg(6), f.Arg(7), f.Arg(0).Real(), f.Arg(1).Real(), xs.Real(), ys.Real(),
                        [&](double x, double y) {
                          f.Call(fn_draw_text_transformed, {CValue(x), CValue(y), text, xs, ys, angle});
                        });
}

QXL_SCRIPT(scr_string_remove_color) {
  const CValue arg = f.Arg(0);
  std::string text = arg.Text() != nullptr ? arg.Text() : "";
  Text_ReplaceAll(&text, "]", "][/color]");
  f.Return(CValue(text.c_str()));
}

// The text library's element and its methods are reached by name: `quill`
// through its global, the element's methods as its members.
QXL_SCRIPT(scr_scrib_outline) {
  const double x = f.Arg(0).Real(), y = f.Arg(1).Real();
  const CValue wrapWidth = f.Arg(3), wrapHeight = f.Arg(4), colour = f.Arg(5), font = f.Arg(6);
  const CValue element = f.CallMethod(Global(var_quill), {f.Call(qxl_Script_scr_string_remove_color, {f.Arg(2)})});
  Game_CallMember(f, element, var_starting_format, {font, colour});
  if (wrapWidth != -1) Game_CallMember(f, element, var_wrap, {wrapWidth, wrapHeight});
  for (const auto& o : text_drawing::kOffsets)
    Game_CallMember(f, element, var_draw, {CValue(x + o[0]), CValue(y + o[1])});
}

QXL_SCRIPT(scr_draw_line) {
  const CValue x1 = f.Arg(0), y1 = f.Arg(1), x2 = f.Arg(2), y2 = f.Arg(3), colour = f.Arg(4), width = f.Arg(5);
  const CValue alpha = f.Arg(6).IsUndefined() ? CValue(1) : f.Arg(6);
  const CValue direction = f.Call(fn_point_direction, {x1, y1, x2, y2});
  const CValue length = f.Call(fn_point_distance, {x1, y1, x2, y2});
  f.Call(fn_draw_sprite_ext,
         {CValue(4596), CValue(0), x1 + width * 0.5, y1 + width * 0.5, length, width, direction, colour, alpha});
}

// One file binds the three outline routines, as their script file does.
QXL_VAR(scr_draw_text_outline);
QXL_VAR(scr_draw_text_ext_outline);
QXL_VAR(scr_draw_text_transformed_outline);
QXL_GLOBAL_SCRIPT(scr_draw_text_outline) {
  Global(var_scr_draw_text_outline) = CValue::Method(&qxl_Script_scr_draw_text_outline, nullptr);
  Global(var_scr_draw_text_ext_outline) = CValue::Method(&qxl_Script_scr_draw_text_ext_outline, nullptr);
  Global(var_scr_draw_text_transformed_outline) =
      CValue::Method(&qxl_Script_scr_draw_text_transformed_outline, nullptr);
}
GAME_BIND_SCRIPT(scr_string_remove_color)
GAME_BIND_SCRIPT(scr_scrib_outline)
GAME_BIND_SCRIPT(scr_draw_line)
