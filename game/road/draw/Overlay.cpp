// obj_road_controller's Draw End: the interface over the road scene. The
// event track with what lies ahead (signs and the car, or a place's options),
// the debug column, the side-stop sign, the gamepad's dimmed corner, the
// skill-point frame, the bottom stats, the sleep fade, the interact label
// and the floating portrait, all in the GUI surface.
// Invariant: it only reads state (the controller's `i` aside); before the
// scene is set up or outside the game room it does not touch the GUI surface;
// every step that lowers the alpha sets it back to 1. Without the world
// drawer (its GUI surface) nothing is drawn.
#include "game/road/draw/DrawKit.h"

namespace road_overlay {

using namespace road_draw;

namespace {

// Sets the draw colour. Inside this namespace it hides the kit's three-argument Colour, which
// fills a shader uniform instead.
void Colour(const CScriptFrame& f, const CValue& c) { f.Call(rdf_draw_set_colour, {c}); }
void Alpha(const CScriptFrame& f, double a) { f.Call(rdf_draw_set_alpha, {CValue(a)}); }
void Align(const CScriptFrame& f, int h, int v) {
  f.Call(rdf_draw_set_halign, {CValue(h)});
  f.Call(rdf_draw_set_valign, {CValue(v)});
}
void Text(const CScriptFrame& f, double x, double y, const CValue& text) {
  f.Call(rdf_draw_text, {CValue(x), CValue(y), text});
}
void Rect(const CScriptFrame& f, double x1, double y1, double x2, double y2) {
  f.Call(rdf_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(false)});
}
void SmallFont(const CScriptFrame& f) {
  const CValue font = Asset(f, "fnt_road_small");
  if (Real(font)) f.Call(rdf_draw_set_font, {font});
}
// string() of a value; a field never set prints as undefined.
CValue Str(const CScriptFrame& f, const CValue& v) {
  return f.Call(rdf_string, {v.Kind() == VALUE_UNSET ? CValue() : v});
}
CValue Menu() { return ::Global(rd_MENU_COL).Get(); }
CValue TextCol() { return ::Global(rd_TEXT_COL).Get(); }

// Left and top share 0, centre and middle share 1, so swapped arguments to Align still compile:
// horizontal comes first.
constexpr int kLeft = 0, kCentre = 1, kTop = 0, kMiddle = 1;

// Draws one marker per visible road sign, with `line` as the y of the track's middle. The fields
// are parallel arrays indexed by sign; an entry beyond the end of a shorter array counts as not
// shown, at x 0, with id -1 or not dead.
void Signs(const CScriptFrame& f, double line) {
  const CValue kinds = V(f, rd_road_sign), ids = V(f, rd_road_sign_id), draw = V(f, rd_road_sign_draw),
               xs = V(f, rd_road_sign_draw_x), dead = V(f, rd_road_sign_dead);
  for (int32_t i = 0; i < int32_t(N(f, rd_road_signs)); ++i) {
    if (i >= kinds.Length()) break;
    const CValue kind = kinds[i];
    const bool shown = i < draw.Length() && Flag(draw[i]);
    const double x = i < xs.Length() ? Num(xs[i]) : 0;
    const int32_t id = i < ids.Length() ? int32_t(Num(ids[i], -1)) : -1;
    if (!shown) continue;
    if (IsText(kind, "speed_sign")) {
      Spr(f, Asset(f, "spr_road_speed_sign"), CValue(0), x, line);
      SmallFont(f);
      Align(f, kCentre, kMiddle);
      Colour(f, CValue(kBlack));
      Text(f, x, line, Str(f, At(f, rd_speed_sign_value, id)));
    } else if (IsText(kind, "warning_sign")) {
      Spr(f, Asset(f, "spr_road_warning_plate"), CValue(0), x, line);
      const CValue sprites = SoftRead(f, "obj_warning_signs_list", rd_rw_sprite);
      // Two steps lead to the picture: the id picks a warning type, and that type is the row in
      // the list object's sprites. A row outside the list leaves the bare plate.
      const int32_t row = int32_t(AtNum(f, rd_warning_type, id, -1));
      if (row >= 0 && row < sprites.Length()) Spr(f, sprites[row], CValue(0), x, line);
    } else if (IsText(kind, "side_stop")) {
      Spr(f, Asset(f, "spr_road_marker_side_stop"), CValue(0), x, line);
    } else if (IsText(kind, "road_event")) {
      if (!(i < dead.Length() && Flag(dead[i]))) Spr(f, Asset(f, "spr_road_marker_event"), CValue(0), x, line);
    } else if (IsText(kind, "hh")) {
      Spr(f, Asset(f, "spr_road_marker_hh"), CValue(0), x, line);
    }
  }
  Spr(f, V(f, rd_car_sprite), CValue(0), N(f, rd_event_track_center_x), line);
}

// The icon of an option type; `shown` false for "none".
const char* TypeIcon(const CValue& type, const CValue& shopType, bool& shown) {
  struct Entry {
    const char* type;
    const char* icon;
  };
  static const Entry kIcons[] = {
      {"home", "spr_road_option_home"},   {"work", "spr_road_option_work"},     {"sleep", "spr_road_option_sleep"},
      {"gas", "spr_road_option_gas"},     {"garage", "spr_road_option_garage"}, {"explore", "spr_road_option_explore"},
      {"quest", "spr_road_option_quest"}, {"leave", "spr_road_option_leave"},   {"race", "spr_road_option_race"}};
  // "none" goes through the shop branch: it still gets an icon name, but `shown` turns false. The
  // other types leave `shown` untouched, so the caller must set it to true first.
  if (IsText(type, "shop") || IsText(type, "none")) {
    shown = !IsText(type, "none");
    if (IsText(shopType, "thrift")) return "spr_road_option_thrift";
    if (IsText(shopType, "mechanic")) return "spr_road_option_mechanic";
    return "spr_road_option_shop";
  }
  for (const Entry& e : kIcons) {
    if (IsText(type, e.type)) return e.icon;
  }
  return "spr_road_option_generic";
}

void Options(const CScriptFrame& f, double line) {
  const double ox = N(f, rd_event_track_x), ow = N(f, rd_event_track_w), max = N(f, rd_car_pos_max);
  // Maps a position from 0 to max onto the track: with x 140, width 200 and max 1000, position 250
  // lands at 140 + 0.25 * 200 = 190. A max of 0 would divide by zero, so it puts the options at
  // the left edge.
  auto at = [&](double p) { return ox + (max != 0 ? p / max : 0) * ow; };
  const double hovered = N(f, rd_hovered_dest_option, -1);
  if (Is(f, rd_mode, "destination")) {
    const CValue shopTypes = SoftRead(f, "obj_destination_list", rd_option_shop_type);
    const CValue options = SoftRead(f, "obj_destination_list", rd_option);
    for (int32_t i = 0; i < int32_t(N(f, rd_next_dest_options)); ++i) {
      bool shown = true;
      double frame = hovered == i ? 1 : 0;
      const char* icon = "spr_road_option_generic";
      if (IsText(At(f, rd_next_dest_option_type, i), "person")) {
        const CValue person = At(f, rd_next_dest_option_person, i);
        icon = "spr_road_option_person";
        if (IsText(Field(f, person, rd_person_type), "hh")) {
          icon = "spr_road_option_hh";
          if (Flag(Field(f, person, rd_hh_level_up))) frame = 1;
        }
        if (!Flag(Field(f, person, rd_interactable))) shown = false;
      } else {
        const CValue name = At(f, rd_next_dest_option, i);
        const CValue type = Run(f, rdc_scr_destination_option_get_type, {name});
        // Two different rows are in play: this one, stored with the option, indexes the shop
        // types, while the one looked up from the name below indexes the destination names.
        const int32_t shopRow = int32_t(AtNum(f, rd_next_dest_option_id, i, -1));
        const CValue shopType = (shopRow >= 0 && shopRow < shopTypes.Length()) ? shopTypes[shopRow] : CValue();
        icon = TypeIcon(type, shopType, shown);
        const int32_t row = int32_t(Num(Run(f, rdc_scr_destination_option_get_id, {name}), -1));
        if (row >= 0 && row < options.Length() && IsText(options[row], "player_home")) icon = "spr_road_option_home";
      }
      if (shown) Spr(f, Asset(f, icon), CValue(frame), at(AtNum(f, rd_next_dest_option_draw_x, i)), line);
    }
  } else {
    for (int32_t i = 0; i < int32_t(N(f, rd_side_stop_options)); ++i) {
      Spr(f, Asset(f, "spr_road_option_generic"), CValue(hovered == i ? 1 : 0),
          at(AtNum(f, rd_side_stop_option_draw_x, i)), line);
    }
  }
  // The car stays at the middle of the track, not at a mapped position: with x 140 and width 200
  // that is 240.
  Spr(f, V(f, rd_car_sprite), CValue(0), ox + 0.5 * ow, line);
}

void DebugColumn(const CScriptFrame& f) {
  Align(f, kLeft, kTop);
  Colour(f, CValue(kRed));
  SmallFont(f);
  const std::pair<const char*, const CVariableBinding*> rows[] = {
      {"max_banters: ", &rd_max_banters},         {"dest_pos: ", &rd_dest_pos}, {"dest_id: ", &rd_dest_id},
      {"road_part_speed: ", &rd_road_part_speed}, {"rpm: ", &rd_rpm},           {"jr_wave_pos: ", &rd_jr_wave_pos}};
  const CValue env = V(f, rd_road_env);
  Text(f, 1, 1, CValue((std::string("road_env: ") + (env.Text() != nullptr ? env.Text() : "")).c_str()));
  double y = 12;
  for (const auto& [label, field] : rows) {
    const CValue s = Str(f, V(f, *field));
    Text(f, 1, y, CValue((std::string(label) + (s.Text() != nullptr ? s.Text() : "")).c_str()));
    y += 12;
  }
}

// Draws the sign, then its icons in a row placed relative to the sign. With an icon width of 16
// and a spacing of 2 the step is 18, so the third icon starts 36 pixels right of the first.
void SideStopSign(const CScriptFrame& f) {
  const double sx = N(f, rd_side_stop_sign_x), sy = N(f, rd_side_stop_sign_y);
  Spr(f, V(f, rd_side_stop_sign_sprite), CValue(0), sx, sy);
  const double step = N(f, rd_sss_icon_w) + N(f, rd_sss_icon_spacing);
  for (int32_t i = 0; i < int32_t(N(f, rd_sss_icons)); ++i) {
    const double x = sx + N(f, rd_sss_icon_x) + i * step, y = sy + N(f, rd_sss_icon_y);
    Spr(f, Asset(f, "spr_sss_icon_slot"), CValue(0), x, y);
    Spr(f, At(f, rd_sss_icon, i), CValue(0), x, y);
  }
}

// Darkens a bottom corner 72 pixels wide: with focus on "left" it is the right one, otherwise the
// left one. Left focus combined with rd_inv_left draws nothing.
void GamepadSeparator(const CScriptFrame& f) {
  if (!Flag(SoftRead(f, "obj_input_controller", rd_draw_gp_screen_separator))) return;
  double left = 0;
  bool skip = false;
  if (IsText(SoftRead(f, "obj_input_controller", rd_gamepad_screen_focus), "left")) {
    left = 240;
    skip = Flag(SoftRead(f, "obj_input_controller", rd_inv_left));
  }
  if (skip) return;
  double right = left + 72;
  // Here 240 only marks the left-focus case. The 312 just computed for the right edge is replaced,
  // giving 408 to 480; in the other case the strip runs from 0 to 72.
  if (left == 240) {
    left = 408;
    right = 480;
  }
  Alpha(f, 0.6);
  Colour(f, Menu());
  Rect(f, left, 200, right, 270);
  Alpha(f, 1);
}

// `bottom` moves the frame with the rest of the bottom interface. The field ii serves twice, as
// the image of the background and as the choice of text colour: below 1 the number takes the menu
// colour, from 1 up the text colour.
void SkillPoints(const CScriptFrame& f, double bottom) {
  const double y = bottom + N(f, rd_skill_point_frame_y), ii = N(f, rd_skill_point_frame_ii);
  const double x = N(f, rd_skill_point_frame_x);
  Spr(f, V(f, rd_skill_point_frame_bg), V(f, rd_skill_point_frame_ii), x, y);
  Colour(f, ii >= 1 ? TextCol() : Menu());
  SmallFont(f);
  Align(f, kCentre, kTop);
  Text(f, x + N(f, rd_skill_point_frame_text_x), y + N(f, rd_skill_point_frame_text_y),
       Str(f, SoftRead(f, "obj_stats_controller", rd_skill_points)));
}

void InteractLabel(const CScriptFrame& f) {
  // Scene x to screen x: 240 is half the 480-pixel width, so dest_pos ends up centred when cam_x
  // is 0. With cam_x 0, dest_pos 300, glow x 320 and glow width 40, the glow starts at 260 and the
  // label centres on 280.
  const double gx = N(f, rd_cam_x) + (240 - N(f, rd_dest_pos)) + N(f, rd_interact_glow_x);
  const double tx = Num(f.Call(rdf_round, {CValue(gx + N(f, rd_interact_glow_w) * 0.5)})), ty = 80;
  const CValue font = SoftRead(f, "obj_font_list", rd_fnt_interact_sprite);
  if (Real(font)) f.Call(rdf_draw_set_font, {font});
  CValue outline = Menu();
  const CValue text = f.Call(rdf_string_upper, {Str(f, V(f, rd_ig_text))});
  const double alpha = N(f, rd_ig_text_alpha);
  Alpha(f, alpha);
  // While the label is fading, outline and fill share one colour; the outline in the menu colour
  // appears once alpha reaches 1.
  if (alpha < 1) outline = TextCol();
  Colour(f, outline);
  Align(f, kCentre, kTop);
  const double offsets[8][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  auto put = [&](double x, double y) {
    f.Call(rdf_draw_text_transformed, {CValue(x), CValue(y), text, CValue(1), CValue(1), CValue(0)});
  };
  // Eight copies, each one pixel off, form the outline; the fill must come last or they would
  // cover it.
  for (const auto& o : offsets) put(tx + o[0], ty + o[1]);
  Colour(f, TextCol());
  put(tx, ty);
  Alpha(f, 1);
}

}  // namespace

}  // namespace road_overlay

QXL_EVENT(obj_road_controller, Draw, 73) {
  using namespace road_overlay;
  if (!B(f, rc_initialized) || !InGameRoom()) return;
  // The GUI surface belongs to the world drawer: without one there is nothing to draw into.
  if (!Exists(f, "obj_world_drawer")) return;
  const bool unblurred = Flag(SoftRead(f, "obj_world_drawer", rd_full_screen_blur)) &&
                         !Flag(SoftRead(f, "obj_world_drawer", rd_blur_dashboard));
  // The checks that return early all stand above this call, so it is matched by the end script on
  // the last line. A return added in between would skip that script.
  Run(f, unblurred ? rdc_scr_draw_gui_begin_unblurred : rdc_scr_draw_gui_begin);
  Colour(f, CValue(kWhite));
  Align(f, kCentre, kTop);
  // Extra height of the bottom interface, added to the track, its markers and the skill frame so
  // that they move together.
  const double bottom = Num(SoftRead(f, "obj_stats_controller", rd_bottom_ui_y_extra));
  Spr(f, Asset(f, "spr_road_event_track"), V(f, rd_event_track_ii), N(f, rd_event_track_actual_x),
      N(f, rd_event_track_y) + bottom);
  // Middle of the track: y 230, height 20 and extra 4 give 244.
  const double line = N(f, rd_event_track_y) + N(f, rd_event_track_h) * 0.5 + bottom;
  if (Is(f, rd_mode, "road")) Signs(f, line);
  if (Is(f, rd_mode, "destination") || Is(f, rd_mode, "side_stop")) Options(f, line);
  if (Held(f, 18) && Debug()) DebugColumn(f);
  if (B(f, rd_side_stop_sign_active)) SideStopSign(f);
  GamepadSeparator(f);
  SkillPoints(f, bottom);
  Run(f, rdc_scr_draw_ui_bottom);
  // The fade covers what has been drawn so far, including the bottom stats, while the label and
  // portrait below come after it and stay undimmed.
  if (Is(f, rd_dest_mode, "sleeping")) {
    Colour(f, Menu());
    Alpha(f, N(f, rd_sleep_fade_alpha));
    Rect(f, 0, 0, 480, 270);
    Alpha(f, 1);
  }
  // Both modes must be -1, which is also the fallback when the buttons object is missing, so the
  // label does not depend on that object existing.
  if (B(f, rd_draw_interact_glow) && Num(SoftRead(f, "obj_top_close_buttons", rd_tcb_left_current_mode), -1) == -1 &&
      Num(SoftRead(f, "obj_top_close_buttons", rd_tcb_right_current_mode), -1) == -1) {
    InteractLabel(f);
  }
  if (B(f, rd_hh_floating_portrait)) {
    SprExt(f, V(f, rd_hhfp_sprite), CValue(0), N(f, rd_hhfp_x), N(f, rd_hhfp_y), 1, 1, 0, CValue(kWhite),
           Flag(SoftRead(f, "obj_inventory", rd_og_hh_blocked)) ? 0.5 : 1);
  }
  Run(f, rdc_scr_draw_gui_end);
}
