// A destination's strip along the road, drawn for the road controller in
// several passes a frame: backgrounds, buildings (with their night, rain,
// light and city-reflection variants), the leave sign's label and the
// persons; and the buildings' parts that stand in front of the road.
// Invariants: nothing here keeps state, every call reads the strip afresh;
// a variant of -1 draws nothing in its pass and keeps the building's own
// sprite; persons come last, over everything of the strip.
// (The names this file binds stay in its own namespace: the strip's fields
// are read nowhere else in this folder.)
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/destination/DestDrawScripts.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/road/RoadKit.h"

namespace dest_draw {

using road_kit::Flag;
using road_kit::IsNumber;
using road_kit::IsText;
using road_kit::Num;

CVariableBinding v_road_y{"road_y"}, v_is_night{"is_night"}, v_weather{"weather"}, v_cam_y{"cam_y"};
CVariableBinding v_bg_sprites{"next_dest_bg_sprites"}, v_bg_sprite{"next_dest_bg_sprite"};
CVariableBinding v_bg_x{"next_dest_bg_sprite_x"}, v_bg_ii{"next_dest_bg_sprite_ii"};
CVariableBinding v_options{"next_dest_options"}, v_type{"next_dest_option_type"}, v_option{"next_dest_option"};
CVariableBinding v_id{"next_dest_option_id"}, v_x{"next_dest_option_x"}, v_x_extra{"next_dest_option_x_extra"};
CVariableBinding v_h{"next_dest_option_h"}, v_sprite{"next_dest_option_sprite"}, v_ii{"next_dest_option_ii"};
CVariableBinding v_person{"next_dest_option_person"};
CVariableBinding v_last_options{"last_dest_options"}, v_last_type{"last_dest_option_type"};
CVariableBinding v_last_sprite{"last_dest_option_sprite"}, v_last_ii{"last_dest_option_ii"};
CVariableBinding v_last_x{"last_dest_option_x"}, v_last_x_extra{"last_dest_option_x_extra"};
CVariableBinding v_last_h{"last_dest_option_h"};
CVariableBinding v_night_sprite{"option_night_sprite"}, v_rain_sprite{"option_rain_sprite"};
CVariableBinding v_light_sprite{"option_light_sprite"}, v_reflection{"option_city_reflection"};
CVariableBinding v_front{"option_front_sprite"}, v_very_front{"option_very_front_sprite"};
CVariableBinding v_next_string{"next_dest_string"}, v_next_default{"next_dest_string_default"};
CVariableBinding v_next_dist{"next_dest_dist"};
CVariableBinding c_draw_person{"scr_draw_person"};
CFunctionBinding b_draw_sprite{"draw_sprite"}, b_draw_sprite_ext{"draw_sprite_ext"};
CFunctionBinding b_sprite_get_height{"sprite_get_height"}, b_sprite_get_yoffset{"sprite_get_yoffset"};
CFunctionBinding b_sprite_get_width{"sprite_get_width"}, b_draw_text{"draw_text"};
CFunctionBinding b_draw_set_colour{"draw_set_colour"}, b_draw_set_halign{"draw_set_halign"};
CFunctionBinding b_draw_set_valign{"draw_set_valign"}, b_draw_set_font{"draw_set_font"};
CFunctionBinding b_show_debug_message{"show_debug_message"}, b_string{"string"};

// kWhite is 0xFFFFFF, the blend colour that leaves a sprite's own colours unchanged.
constexpr double kWhite = 16777215, kNameFont = 9, kDistFont = 7;
// Background sprites whose companion the reflection pass draws.
constexpr double kCompanions[2][2] = {{1389, 1388}, {1400, 1399}};

CValue Me(const CScriptFrame& f, const CVariableBinding& b) { return f.Self(b).Get(); }
// An index outside the array gives an empty value instead of a failed read. A parallel array
// shorter than the option count therefore falls back to the default of the Num or IsText around
// it.
CValue At(const CValue& a, int32_t i) { return (i >= 0 && i < a.Length()) ? a[i] : CValue(); }
// A count that is missing or not a number becomes 0, so the loops over it do not run.
int32_t Count(const CScriptFrame& f, const CVariableBinding& b) { return int32_t(Num(Me(f, b), 0)); }
// A kind's variant sprite, -1 for none.
double Variant(const CScriptFrame& f, const CVariableBinding& table, int32_t id) {
  const CValue list = road_kit::Exists(f, "obj_destination_list")
                          ? f.Of(road_kit::Obj(f, "obj_destination_list"), table).Get()
                          : CValue();
  // A missing destination list, an id outside the table and an entry that is not a number all end
  // here as -1, so callers have a single case to test.
  return Num(At(list, id), -1);
}
void Sprite(const CScriptFrame& f, double s, const CValue& frame, double x, double y) {
  f.Call(b_draw_sprite, {CValue(s), frame, CValue(x), CValue(y)});
}
// An argument that is missing or undefined takes its default.
bool FlagArg(const CScriptFrame& f, int32_t i) { return i < f.argc && !f.Arg(i).IsUndefined() && Flag(f.Arg(i)); }

// Text passes through as it is and other values go through string(). If even that gives no text,
// the result is empty and never a null pointer.
std::string NumberText(const CScriptFrame& f, const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const CValue s = f.Call(b_string, {v});
  return s.Text() != nullptr ? s.Text() : "";
}

// Writes the name of the next stop on the leave sign, with the distance below it when there is one
// to show. It leaves its font, colour and alignment set, so later text must choose its own.
void Label(const CScriptFrame& f, double sprite, double x, double y) {
  f.Call(b_draw_set_colour, {Global(var_TEXT_COL).Get()});
  f.Call(b_draw_set_halign, {CValue(1)});
  f.Call(b_draw_set_valign, {CValue(0)});
  f.Call(b_draw_set_font, {CValue(kDistFont)});
  // Takes x as the sprite's left edge: a sign 80 wide at x = 100 has its text centred on 140.
  const double cx = x + Num(f.Call(b_sprite_get_width, {CValue(sprite)})) * 0.5;
  const CValue map = road_kit::Obj(f, "obj_map");
  const CValue name = f.Of(map, v_next_string).Get(), exit = f.Of(map, v_next_default).Get();
  // When the name equals the default string, the distance is left out and only the name appears.
  if (!(name == exit)) {
    const std::string km = NumberText(f, f.Of(map, v_next_dist).Get()) + "km";
    f.Call(b_draw_text, {CValue(cx), CValue(y + 23), CValue(km.c_str())});
  }
  f.Call(b_draw_set_font, {CValue(kNameFont)});
  f.Call(b_draw_text, {CValue(cx), CValue(y + 6), name});
}

// The flags select one pass over the strip. With neither light nor reflection set it is the main
// pass, which draws backgrounds, buildings, the sign's label and persons; the other passes add
// overlays at the same places, so they must receive the same dx and dy as the main one.
void Next(const CScriptFrame& f, double dx, double dy, bool light, bool reflection, double alpha, bool silhouette) {
  const bool main = !light && !reflection;
  const double roadY = Num(Me(f, v_road_y));
  const double camY = Num(f.Of(road_kit::Obj(f, "obj_road_controller"), v_cam_y).Get());
  // A silhouette call skips backgrounds and buildings altogether and goes straight to the persons.
  if (!silhouette) {
    const int32_t bgs = Count(f, v_bg_sprites);
    const CValue sprites = Me(f, v_bg_sprite), xs = Me(f, v_bg_x), frames = Me(f, v_bg_ii);
    for (int32_t i = 0; i < bgs; ++i) {
      const CValue s = At(sprites, i);
      const double x = Num(At(xs, i)) + dx;
      // Puts the sprite's bottom edge on the road line whatever its origin is. With the road at
      // 200, height 120 and y offset 20, y is 100 and the sprite covers 80 to 200.
      const double y = roadY + dy - Num(f.Call(b_sprite_get_height, {s})) + Num(f.Call(b_sprite_get_yoffset, {s}));
      if (main) {
        // The alpha argument is used here alone; buildings and persons are drawn without it.
        f.Call(b_draw_sprite_ext, {s, At(frames, i), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0),
                                   CValue(kWhite), CValue(alpha)});
      } else if (reflection) {
        // Only backgrounds listed in the first column have a companion, and it is drawn with frame
        // 0 at the background's own position. The light pass draws nothing for backgrounds.
        for (const auto& c : kCompanions) {
          if (Num(s, -1) == c[0]) Sprite(f, c[1], CValue(0), x, y);
        }
      }
    }
    const int32_t options = Count(f, v_options);
    const CValue types = Me(f, v_type), ids = Me(f, v_id), own = Me(f, v_sprite), frame = Me(f, v_ii);
    const CValue xs2 = Me(f, v_x), extra = Me(f, v_x_extra), hs = Me(f, v_h), names = Me(f, v_option);
    const bool night = Flag(Me(f, v_is_night)), rain = IsText(Me(f, v_weather), "rain");
    for (int32_t i = 0; i < options; ++i) {
      // Persons share these arrays with the buildings and are told apart by type; they get their
      // own loop below so that no later building covers them.
      if (!IsText(At(types, i), "building")) continue;
      const int32_t id = int32_t(Num(At(ids, i), 0));
      double sprite = Num(At(own, i), -1);
      // Rain is tested after night and so wins when both apply. With own sprite 500, night 510 and
      // rain 520, a rainy night draws 520; if the rain entry is -1, it stays 510.
      if (night && Variant(f, v_night_sprite, id) != -1) sprite = Variant(f, v_night_sprite, id);
      if (rain && Variant(f, v_rain_sprite, id) != -1) sprite = Variant(f, v_rain_sprite, id);
      // The stored height is subtracted from the road line, so a height of 90 with the road at 200
      // and dy 0 gives y = 110. Likewise x 300 with dx 10 and an extra of 15 gives 295.
      const double x = Num(At(xs2, i)) + dx - Num(At(extra, i)), y = dy + roadY - Num(At(hs, i));
      if (main) {
        Sprite(f, sprite, At(frame, i), x, y);
      } else if (light) {
        // Light and reflection sprites use frame 0 at the building's position, so they have to be
        // drawn to the same origin as the building to line up.
        if (Variant(f, v_light_sprite, id) != -1) Sprite(f, Variant(f, v_light_sprite, id), CValue(0), x, y);
      } else if (Variant(f, v_reflection, id) != -1) {
        Sprite(f, Variant(f, v_reflection, id), CValue(0), x, y);
      }
      // Gets the sprite after the night and rain choice, so the text is centred on the one
      // actually drawn.
      if (main && IsText(At(names, i), "dest_leave")) Label(f, sprite, x, y);
    }
  }
  // Persons belong to the main pass only, whether or not it is a silhouette.
  if (!main) return;
  const int32_t options = Count(f, v_options);
  const CValue types = Me(f, v_type), xs = Me(f, v_x), extra = Me(f, v_x_extra), persons = Me(f, v_person);
  for (int32_t i = 0; i < options; ++i) {
    if (!IsText(At(types, i), "person")) continue;
    const double x = Num(At(xs, i)) + dx - Num(At(extra, i));
    // The height is the road line plus the road controller's camera y; dy is not part of it. A
    // final argument of 0 gives the black silhouette, white the normal look.
    Game_CallByName(f, c_draw_person,
                    {At(persons, i), CValue(x), CValue(roadY + camY), CValue(1), CValue(silhouette ? 0.0 : kWhite)});
  }
}

// The previous destination gets a reduced version: its buildings with their own sprites, without
// night or rain variants, backgrounds, labels or persons. There is no vertical shift either.
void Last(const CScriptFrame& f, double dx) {
  const double roadY = Num(Me(f, v_road_y));
  const int32_t options = Count(f, v_last_options);
  const CValue types = Me(f, v_last_type), sprites = Me(f, v_last_sprite), frames = Me(f, v_last_ii);
  const CValue xs = Me(f, v_last_x), extra = Me(f, v_last_x_extra), hs = Me(f, v_last_h);
  for (int32_t i = 0; i < options; ++i) {
    if (!IsText(At(types, i), "building")) continue;
    Sprite(f, Num(At(sprites, i), -1), At(frames, i), Num(At(xs, i)) + dx - Num(At(extra, i)), roadY - Num(At(hs, i)));
  }
}

}  // namespace dest_draw

// Arguments are the strip ("next" or "last"), dx, dy, light, reflection, alpha and silhouette. The
// last four may be left out.
QXL_SCRIPT(scr_draw_dest) {
  using namespace dest_draw;
  const CValue which = f.Arg(0);
  const double dx = Num(f.Arg(1), 0), dy = Num(f.Arg(2), 0);
  const bool light = FlagArg(f, 3), reflection = FlagArg(f, 4), silhouette = FlagArg(f, 6);
  // The count is checked before the argument is read, and a value that is not a number also means
  // full opacity.
  const double alpha = f.argc > 5 && IsNumber(f.Arg(5)) ? Num(f.Arg(5)) : 1;
  if (IsText(which, "next")) {
    Next(f, dx, dy, light, reflection, alpha, silhouette);
  } else if (IsText(which, "last")) {
    // The previous strip has no overlays, so light and reflection calls for it do nothing instead
    // of drawing the buildings a second time.
    if (!light && !reflection) Last(f, dx);
  } else {
    f.Call(b_show_debug_message, {CValue("NOT DRAWING ANY DESTINATION, REMOVE THIS SCRIPT CALL")});
  }
}

// Front (or very-front) parts of the next destination's buildings. "last"
// draws nothing: no caller passes it.
QXL_SCRIPT(scr_draw_dest_front_sprites) {
  using namespace dest_draw;
  if (!IsText(f.Arg(0), "next")) return;
  const double dx = Num(f.Arg(1), 0), dy = Num(f.Arg(2), 0);
  // The fourth argument picks the table. A caller wanting both layers calls twice, and the order
  // of those calls decides which layer lies on top.
  const CVariableBinding& table = FlagArg(f, 3) ? v_very_front : v_front;
  const double roadY = Num(Me(f, v_road_y));
  const int32_t options = Count(f, v_options);
  const CValue types = Me(f, v_type), ids = Me(f, v_id), frames = Me(f, v_ii), xs = Me(f, v_x);
  const CValue extra = Me(f, v_x_extra), hs = Me(f, v_h);
  for (int32_t i = 0; i < options; ++i) {
    if (!IsText(At(types, i), "building")) continue;
    // A front part has no fallback: -1 means the building has none, and its own sprite must not be
    // drawn again in front of the road.
    const double sprite = Variant(f, table, int32_t(Num(At(ids, i), 0)));
    if (sprite == -1) continue;
    // Uses the same position formula as Next and the building's current frame, so the part stays
    // over its building and animates in step with it.
    Sprite(f, sprite, At(frames, i), Num(At(xs, i)) + dx - Num(At(extra, i)), dy + roadY - Num(At(hs, i)));
  }
}

// One script file binds both, as its top level does.
QXL_VAR(scr_draw_dest);
QXL_VAR(scr_draw_dest_front_sprites);
// Running this one entry makes both scripts available through their global variables, so the
// front-sprite script needs no entry of its own here.
QXL_GLOBAL_SCRIPT(scr_draw_dest) {
  Global(var_scr_draw_dest) = CValue::Method(&qxl_Script_scr_draw_dest, nullptr);
  Global(var_scr_draw_dest_front_sprites) = CValue::Method(&qxl_Script_scr_draw_dest_front_sprites, nullptr);
}
