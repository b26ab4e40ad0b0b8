// Small helpers the map screen's drawing shares: reads of the map's fields as
// numbers, the draw calls it makes most, and the text library's outlined
// element (eight one-pixel copies in the outline blend, then the text).
// Invariant: every helper draws at once into the current target and keeps
// no state between calls; the outline copies follow one fixed order.
#pragma once

#include "game/map/MapDrawNames.h"
#include "game/map/MapKit.h"

namespace map_draw_kit {

using namespace map_kit;

// The neighbours of an outlined text, in their drawing order.
constexpr int kOutline[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}};

inline CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
inline double MeN(const CScriptFrame& f, const CVariableBinding& b, double fallback = 0) {
  return Num(f.Self(b).Get(), fallback);
}
// Element i of an array field of self.
inline CValue MeAt(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return Elem(f.Self(b).Get(), i); }

inline void Sprite(const CScriptFrame& f, const CValue& s, double frame, double x, double y) {
  f.Call(mfn_draw_sprite, {s, CValue(frame), CValue(x), CValue(y)});
}
inline void SpriteExt(const CScriptFrame& f, const CValue& s, double frame, double x, double y, double xs, double ys,
                      double angle, const CValue& colour, double alpha) {
  f.Call(mfn_draw_sprite_ext,
         {s, CValue(frame), CValue(x), CValue(y), CValue(xs), CValue(ys), CValue(angle), colour, CValue(alpha)});
}
inline void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2, bool outline) {
  f.Call(mfn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(outline)});
}
inline void Colour(const CScriptFrame& f, const CValue& c) { f.Call(mfn_draw_set_colour, {c}); }
inline void Align(const CScriptFrame& f, double h, double v) {
  f.Call(mfn_draw_set_halign, {CValue(h)});
  f.Call(mfn_draw_set_valign, {CValue(v)});
}
inline void Font(const CScriptFrame& f, const CValue& font) { f.Call(mfn_draw_set_font, {font}); }
inline void Text(const CScriptFrame& f, double x, double y, const CValue& text) {
  f.Call(mfn_draw_text, {CValue(x), CValue(y), text});
}

// The map road sprite of a road type; -1 while the road part does not give
// one (the piece is then left out rather than stopping the drawing).
inline CValue RoadTypeSprite(const CScriptFrame& f, const CValue& type) {
  const CValue s = Call(f, mcall_scr_map_path_get_sprite, {type});
  return IsNumber(s) && Num(s) >= 0 ? s : CValue(-1);
}
inline bool IsSprite(const CValue& s) { return IsNumber(s) && Num(s) >= 0; }

// The text library's cached element of `text`; undefined without the library.
inline CValue Element(const CScriptFrame& f, const CValue& text) { return Call(f, mcall_quill, {text}); }
inline void Member(const CScriptFrame& f, const CValue& e, const CVariableBinding& m, CArgs args) {
  if (e.Obj() != nullptr) Game_CallMember(f, e, m, args);
}
// Outlined: the copies in `outline`, then the text in `colour`, both at alpha 1.
inline void Outlined(const CScriptFrame& f, const CValue& e, double x, double y, const CValue& outline,
                     const CValue& colour) {
  if (e.Obj() == nullptr) return;
  Member(f, e, mv_blend, {outline, CValue(1)});
  for (const auto& o : kOutline) Member(f, e, mv_draw, {CValue(x + o[0]), CValue(y + o[1])});
  Member(f, e, mv_blend, {colour, CValue(1)});
  Member(f, e, mv_draw, {CValue(x), CValue(y)});
}

}  // namespace map_draw_kit

// The side-stop icons of road `road`, placed from the map origin.
void MapDraw_SideStopIcons(const CScriptFrame& f, int32_t road);
