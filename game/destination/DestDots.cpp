// The option dots of a destination strip: a marker that plays its frames,
// grows a two-segment line and then shows a label (icon and verb) that the
// pointer can press; the creating script with its verb and icon tables, and
// the removal of every dot. Invariants: a dot takes no click before "idle";
// its two 110x60 surfaces exist before every use and are freed in Clean Up;
// the hover box includes its left and top edges, not its right and bottom.
#include <cmath>
#include <cstring>
#include <string>

#include "game/destination/SceneKit.h"

namespace dest_dots {

using namespace dest_scene;

constexpr int kSprDot = 2406, kSndClick = 306, kFontMeasure = 8, kShaderOutline = 48;
// The text library takes its starting font by name, never by index.
const char* const kFontLabel = "fnt_debug";
// Draw 73 picks between the two label fonts by the hovered flag that Step has set.
const char* const kFontLabelHovered = "fnt_interact_text";

// One row of a lookup table. The icon is an inline sprite tag that Draw 73 pastes into the label
// text, so it must keep its square brackets.
struct Verb {
  const char* key;
  const char* text;  // nullptr keeps the verb
  const char* icon;
};
// By option type, then by option key (the key wins).
const Verb kByType[] = {
    {"gas", "Use", "[spr_sss_gas]"},
    {"casino", "Enter", "[spr_sss_culture]"},
    {"junk_yard", "Enter", "[spr_sss_junkyard]"},
    {"leave", "Leave", "[spr_sss_leave]"},
    {"shop", "Enter", "[spr_sss_shop]"},
    {"introspection", "Enter", "[spr_sss_culture]"},
    {"work", "Enter", "[spr_sss_work]"},
    {"garage", "Enter", "[spr_sss_mechanic]"},
    {"explore", "Explore", "[spr_sss_explore]"},
    {"sleep", "Enter", "[spr_sss_sleep]"},
    {"quest", "Enter", "[spr_sss_food]"},
    {"home", "Enter", "[spr_sss_home]"},
    {"goal", "Enter", "[spr_sss_goal]"},
    {"give_quest", "Check", "[spr_sss_goal]"},
    {"race", "Race!", "[spr_sss_race]"},
    {"dialogue", "Talk", "[spr_sss_talk]"},
};
// These rows are applied after the type rows and override them. An option of type "home" with key
// "inherited_land_sign" first gets "Enter" and then ends up with "Look"; "player_home" changes the
// icon alone.
const Verb kByKey[] = {
    {"player_home", nullptr, "[spr_sss_home]"},        {"festival_friends", "Talk", "[spr_sss_goal]"},
    {"inherited_land_sign", "Look", "[spr_sss_home]"}, {"mountain_flag", "Look", "[spr_sss_goal]"},
    {"hospital", "Enter", "[spr_sss_hospital]"},
};

// Stops at the first matching row, so a duplicate key further down would have no effect. Without a
// match the dot keeps the verb and icon it already had, which lets the type and key tables be
// applied one after the other.
void Apply(const CScriptFrame& f, const CValue& dot, const Verb* table, size_t n, const CValue& key) {
  for (size_t i = 0; i < n; ++i) {
    if (!IsText(key, table[i].key)) continue;
    if (table[i].text != nullptr) f.Of(dot, dsv_text) = CValue(table[i].text);
    f.Of(dot, dsv_icon_string) = CValue(table[i].icon);
    return;
  }
}

// Uses the game's tween script and falls back to the same kind of sine curve when that returns no
// number. For a change of 40 over 12 steps the fallback gives 0 at t = 0, 20 at t = 6 and the full
// 40 at t = 12. The duration must not be zero.
double Ease(const CScriptFrame& f, double t, double change, double duration) {
  const CValue v = Call(f, dsc_scr_tween_in_out_sin, {CValue(t), CValue(0), CValue(change), CValue(duration)});
  if (IsNumber(v)) return v.Real();
  return -change / 2 * (std::cos(M_PI * t / duration) - 1);
}

// Directions are degrees counted anticlockwise while screen y grows downwards, hence the minus in
// LenY. Length 40 at 135 degrees gives about (-28.3, -28.3), which is up and to the left.
double LenX(double len, double dir) { return len * std::cos(dir * M_PI / 180); }
double LenY(double len, double dir) { return -len * std::sin(dir * M_PI / 180); }

// Points 1 and 2 end the first segment, points 3 and 4 the second. Point 3 lies one pixel to the
// right of point 2.
struct Segments {
  double x1, y1, x2, y2, x3, y3, x4, y4;
};
// Builds the line from its current lengths, starting at the given dot position. Step passes screen
// coordinates and Draw 73 surface coordinates; sharing this function keeps the hover box in line
// with the picture. From (98, 48) with lengths 40 and 60 at the default directions, the second
// segment runs from about x = 70.7 to 10.7 at y = 19.7.
Segments From(const CScriptFrame& f, double x1, double y1) {
  Segments s{};
  s.x1 = x1;
  s.y1 = y1;
  const double la = R(f.Self(dsv_line_a_len).Get()), da = R(f.Self(dsv_line_a_dir).Get());
  const double lb = R(f.Self(dsv_line_b_len).Get()), db = R(f.Self(dsv_line_b_dir).Get());
  s.x2 = x1 + LenX(la, da);
  s.y2 = y1 + LenY(la, da);
  s.x3 = s.x2 + 1;
  s.y3 = s.y2;
  s.x4 = s.x3 + LenX(lb, db);
  s.y4 = s.y3 + LenY(lb, db);
  return s;
}

// Surfaces live in volatile memory and can vanish between frames, so one is made again when
// missing. A new surface has no useful content, which is harmless here because Draw 73 clears and
// redraws both each time.
void EnsureSurface(const CScriptFrame& f, const CVariableBinding& surface) {
  if (!f.Call(dsf_surface_exists, {f.Self(surface).Get()}).Bool()) {
    f.Self(surface) = f.Call(dsf_surface_create, {f.Self(dsv_surf_w).Get(), f.Self(dsv_surf_h).Get()});
  }
}

// One line segment of the dot's own colour.
void Line(const CScriptFrame& f, double xa, double ya, double xb, double yb) {
  const CValue c = f.Self(dsv_main_col).Get();
  Call(f, dsc_scr_draw_line, {CValue(xa), CValue(ya), CValue(xb), CValue(yb), c, CValue(1), CValue(1)});
}

}  // namespace dest_dots

// x, y, option type, slot, side stop (false).
QXL_SCRIPT(scr_create_dest_dot) {
  using namespace dest_dots;
  // The flag picks which pair of arrays on the calling instance is read: side_stop_* or
  // next_dest_*. The caller must therefore be the instance that holds them, and slot must be a
  // valid index there.
  const bool side = OptFlag(f, 4);
  const int32_t slot = f.Arg(3).Int();
  const CValue id = f.Self(side ? dsv_side_stop_option_id : dsv_next_dest_option_id)[slot].Get();
  const CValue list = Dest_List(f);
  // An id of -1 or one that is not a number skips the gates and the table lookup; the dot is still
  // made, with the default verb and icon.
  if (IsNumber(id) && id != CValue(-1)) {
    const CValue type = f.Of(list, dn_option_type)[id.Int()].Get();
    bool gated = IsText(type, "none");
    if (IsText(type, "race")) {
      // A race is held back unless its controller exists, is ready and has not completed its race.
      gated = !Exists(f, "obj_race_controller") || !Flag(Read(f, "obj_race_controller", dsv_ready_to_race)) ||
              Flag(Read(f, "obj_race_controller", dsv_race_complete));
    }
    if (IsText(type, "give_quest")) {
      // A quest giver gets no dot once scr_quest_got answers true for the id of its quest.
      gated = Ask(f, dsc_scr_quest_got, {Call(f, dsc_scr_quest_get_id, {f.Of(list, dn_option_quest)[id.Int()].Get()})});
    }
    if (gated) return f.Return(CValue(kNoone));
  }
  // Creating the instance runs its Create event first, so the assignments below replace the
  // defaults set there, such as the text "test".
  const CValue dot = Make(f, "obj_dest_dot", R(f.Arg(0)), R(f.Arg(1)), -1);
  if (!Live(f, dot)) return f.Return(CValue(kNoone));
  f.Of(dot, dsv_option_type) = f.Arg(2);
  f.Of(dot, dsv_dest_id) = CValue(slot);
  f.Of(dot, dsv_option_id) = id;
  f.Of(dot, dsv_text) = CValue("Enter");
  f.Of(dot, dsv_icon_string) = CValue("[spr_sss_gas]");
  const CValue slotType = f.Self(side ? dsv_side_stop_option_type : dsv_next_dest_option_type)[slot].Get();
  if (IsText(slotType, "building") && IsNumber(id) && id != CValue(-1)) {
    const CValue type = f.Of(list, dn_option_type)[id.Int()].Get();
    Apply(f, dot, kByType, std::size(kByType), type);
    // A shop's own type refines the icon only; the verb stays "Enter" from the type table. The key
    // table comes afterwards and can still override both.
    if (IsText(type, "shop")) {
      const CValue shop = f.Of(list, dn_option_shop_type)[id.Int()].Get();
      if (IsText(shop, "thrift")) f.Of(dot, dsv_icon_string) = CValue("[spr_sss_shop_thrift]");
      if (IsText(shop, "mechanic")) f.Of(dot, dsv_icon_string) = CValue("[spr_sss_shop_parts]");
    }
    Apply(f, dot, kByKey, std::size(kByKey), f.Of(list, dn_option)[id.Int()].Get());
  }
  // Runs after the tables, so it wins over them, and is skipped for side stops.
  if (!side && IsText(f.Self(dsv_next_dest_option)[slot].Get(), "person")) {
    f.Of(dot, dsv_text) = CValue("Talk");
    f.Of(dot, dsv_icon_string) = CValue("[spr_sss_talk]");
  }
  // string_width measures with the current font, so the font must be set first, and the verb must
  // be final by now. A verb 40 pixels wide gives a second segment of 66.
  f.Call(dsf_draw_set_font, {CValue(kFontMeasure)});
  f.Of(dot, dsv_line_b_len_goal) = CValue(R(f.Call(dsf_string_width, {f.Of(dot, dsv_text).Get()})) + 26);
  f.Return(dot);
}

QXL_SCRIPT(scr_destroy_all_dest_dots) { dest_scene::DestroyAll(f, "obj_dest_dot"); }

// Sets the state that the stages in Step work through. Every counter starts at zero, and both
// segments start with no length, so nothing but the marker shows at first.
QXL_EVENT(obj_dest_dot, Create, 0) {
  using namespace dest_dots;
  Game_SetDepth(f, -5);
  f.Self(dsv_mode) = CValue("spawn");
  f.Self(dsv_gp_chosen) = CValue(false);
  f.Self(dsv_text) = CValue("test");
  f.Self(dsv_tween_to_pos_time) = CValue(20);
  f.Self(dsv_tween_to_pos_t) = CValue(0);
  f.Self(dsv_main_col) = Num(Global(dsv_TEXT_COL).Get(), 0);
  f.Self(dsv_option_id) = CValue(-1);
  f.Self(dsv_option_type) = CValue("none");
  f.Self(dsv_dest_id) = CValue(-1);
  f.Self(dsv_sprite) = CValue(kSprDot);
  f.Self(dsv_ii) = CValue(0);
  // The frame counter advances by this fraction each step: a marker of 10 frames would need 67
  // steps to reach its end.
  f.Self(dsv_is) = CValue(0.15);
  f.Self(dsv_iis) = CValue(SprN(f, CValue(kSprDot)));
  f.Self(dsv_draw_x) = CValue(0);
  f.Self(dsv_draw_y) = CValue(0);
  f.Self(dsv_line_a_dir) = CValue(135);
  f.Self(dsv_line_a_t) = CValue(0);
  f.Self(dsv_line_a_time) = CValue(12);
  f.Self(dsv_line_a_len) = CValue(0);
  f.Self(dsv_line_a_len_goal) = CValue(40);
  f.Self(dsv_line_b_dir) = CValue(180);
  f.Self(dsv_line_b_t) = CValue(0);
  f.Self(dsv_line_b_time) = CValue(12);
  f.Self(dsv_line_b_len) = CValue(0);
  // Only a default, since scr_create_dest_dot replaces it with a goal fitted to the verb.
  f.Self(dsv_line_b_len_goal) = CValue(60);
  f.Self(dsv_bb_h) = CValue(20);
  f.Self(dsv_hovered) = CValue(false);
  f.Self(dsv_surf_w) = CValue(110);
  f.Self(dsv_surf_h) = CValue(60);
  f.Self(dsv_surf_border_wh) = CValue(12);
  // The literal sizes must match surf_w and surf_h above, because EnsureSurface builds
  // replacements from those fields.
  f.Self(dsv_surf) = f.Call(dsf_surface_create, {CValue(110), CValue(60)});
  f.Self(dsv_surf2) = f.Call(dsf_surface_create, {CValue(110), CValue(60)});
  const CValue shader(kShaderOutline);
  // The uniform handles are looked up once here and reused by every Draw 73.
  f.Self(dsv_u_ol_pixel_size) = f.Call(dsf_shader_get_uniform, {shader, CValue("pixel_size")});
  f.Self(dsv_u_ol_col) = f.Call(dsf_shader_get_uniform, {shader, CValue("col")});
  f.Self(dsv_u_ol_alpha) = f.Call(dsf_shader_get_uniform, {shader, CValue("alpha")});
  // The shader takes colour parts from 0 to 1, so the byte values are divided by 255; 20 becomes
  // about 0.078.
  f.Self(dsv_ol_col) = ArrayOf(f, {CValue(20.0 / 255), CValue(27.0 / 255), CValue(22.0 / 255)});
}

// Step event 1 is Begin Step. The gamepad choice is dropped at the start of each frame, so it has
// to be set again before drawing for the button icon to appear.
QXL_EVENT(obj_dest_dot, Step, 1) { f.Self(dsv_gp_chosen) = CValue(false); }

QXL_EVENT(obj_dest_dot, Step, 0) {
  using namespace dest_dots;
  const double mx = R(Global(dsv_MX).Get()), my = R(Global(dsv_MY).Get());
  const CValue rc = RC(f);
  if (Exists(f, "obj_road_controller")) {
    const double x = R(stats_kit::Mine(f, "x")), y = R(stats_kit::Mine(f, "y"));
    // Turns the dot's place on the strip into a view position: with cam_x 0, dest_pos 200 and x 30
    // the result is 0 + 40 + 30 = 70. Rounding keeps it on whole pixels, with halves going to the
    // even neighbour in the default rounding mode. Without a road controller the last position
    // stays.
    f.Self(dsv_draw_x) =
        CValue(std::nearbyint(R(f.Of(rc, dsv_cam_x).Get()) + (240 - R(f.Of(rc, dsv_dest_pos).Get())) + x));
    f.Self(dsv_draw_y) = CValue(std::nearbyint(R(f.Of(rc, dsv_cam_y).Get()) + y));
  }
  // The stages are separate tests rather than an else chain, so a stage that ends lets the next
  // one take its first step in the same frame.
  if (IsText(f.Self(dsv_mode).Get(), "spawn")) {
    f.Self(dsv_ii) += f.Self(dsv_is).Get();
    if (R(f.Self(dsv_ii).Get()) >= R(f.Self(dsv_iis).Get())) {
      // Holds the marker on its last frame; from here on the counter no longer moves.
      f.Self(dsv_ii) = CValue(R(f.Self(dsv_iis).Get()) - 1);
      f.Self(dsv_mode) = CValue("line_a");
    }
  }
  if (IsText(f.Self(dsv_mode).Get(), "line_a")) {
    f.Self(dsv_line_a_t) += CValue(1);
    const double t = R(f.Self(dsv_line_a_t).Get()), time = R(f.Self(dsv_line_a_time).Get());
    f.Self(dsv_line_a_len) = CValue(Ease(f, t, R(f.Self(dsv_line_a_len_goal).Get()), time));
    // The length was computed just above with t equal to the full time, so the segment has reached
    // its goal before the stage changes.
    if (t >= time) f.Self(dsv_mode) = CValue("line_b");
  }
  if (IsText(f.Self(dsv_mode).Get(), "line_b")) {
    f.Self(dsv_line_b_t) += CValue(1);
    const double t = R(f.Self(dsv_line_b_t).Get()), time = R(f.Self(dsv_line_b_time).Get());
    f.Self(dsv_line_b_len) = CValue(Ease(f, t, R(f.Self(dsv_line_b_len_goal).Get()), time));
    if (t >= time) f.Self(dsv_mode) = CValue("idle");
  }
  // Cleared before the early returns, so a dot that is not idle or not under the pointer never
  // keeps an old hover.
  f.Self(dsv_hovered) = CValue(false);
  if (!IsText(f.Self(dsv_mode).Get(), "idle")) return;
  const Segments s = From(f, R(f.Self(dsv_draw_x).Get()), R(f.Self(dsv_draw_y).Get()));
  const double b = R(f.Self(dsv_surf_border_wh).Get()), h = R(f.Self(dsv_bb_h).Get());
  // The box spans the second segment and rises bb_h above it. It is shifted by the border because
  // Draw 73 shows the whole picture that far up and left. For a dot at (200, 150) with a second
  // segment of 66, x runs from about 94.7 to 160.7 and y from 89.7 to 109.7.
  if (!(mx >= s.x4 - b && mx < s.x3 - b && my >= s.y4 - h - b && my < s.y4 - b)) return;
  if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), dsv_mouse_ii) = CValue(1);
  f.Self(dsv_hovered) = CValue(true);
  if (Ask(f, dsc_scr_input_lclick_pressed)) {
    Call(f, dsc_scr_sfx_play, {CValue(kSndClick), CValue(), CValue()});
    f.Call(qxl_Script_scr_dest_dot_pressed);
  }
}

// Deliberately empty: having a Draw event stops the engine from drawing the instance's own sprite.
QXL_EVENT(obj_dest_dot, Draw, 0) {}

// Draw event 73 is Draw End, which comes after the normal Draw events. The picture is made in
// three stages: plain onto surf, through the outline shader onto surf2, then onto the screen.
QXL_EVENT(obj_dest_dot, Draw, 73) {
  using namespace dest_dots;
  const bool gamepad = Ask(f, dsc_input_player_using_gamepad);
  EnsureSurface(f, dsv_surf);
  EnsureSurface(f, dsv_surf2);
  f.Call(dsf_surface_set_target, {f.Self(dsv_surf).Get()});
  f.Call(dsf_draw_clear_alpha, {CValue(0), CValue(0)});
  const double w = R(f.Self(dsv_surf_w).Get()), h = R(f.Self(dsv_surf_h).Get());
  const double border = R(f.Self(dsv_surf_border_wh).Get());
  // The dot sits one border in from the bottom right corner, at (98, 48), since the line grows up
  // and to the left. The margin leaves room for the outline.
  const Segments s = From(f, w - border, h - border);
  f.Call(dsf_draw_sprite_ext, {f.Self(dsv_sprite).Get(), f.Self(dsv_ii).Get(), CValue(s.x1), CValue(s.y1), CValue(1),
                               CValue(1), CValue(0), f.Self(dsv_main_col).Get(), CValue(1)});
  Line(f, s.x1, s.y1, s.x2, s.y2);
  Line(f, s.x3, s.y3, s.x4, s.y4);
  // The label waits for "idle", when the second segment has its full length; x4 is then its final
  // left end.
  if (IsText(f.Self(dsv_mode).Get(), "idle")) {
    const bool hovered = Flag(f.Self(dsv_hovered).Get());
    const char* const font = hovered ? kFontLabelHovered : kFontLabel;
    const double offset = hovered ? 2 : -3;
    // With the defaults of a shop this gives "[fa_left][fa_bottom][spr_sss_shop]
    // [c_white_text]Enter". The tags are read by the text library and are not shown as text.
    std::string label = "[fa_left][fa_bottom]" + Game_TextOf(f.Self(dsv_icon_string).Get()) + " [c_white_text]" +
                        Game_TextOf(f.Self(dsv_text).Get());
    if (gamepad && Flag(f.Self(dsv_gp_chosen).Get())) label += " [spr_gp_icon_face1_filled,0]";
    const CValue element = Call(f, dsc_quill, {CValue(label.c_str())});
    Game_CallMember(f, element, dsv_starting_format, {CValue(font), CValue("c_white")});
    Game_CallMember(f, element, dsv_draw, {CValue(s.x4 + 1), CValue(s.y3 + offset)});
  }
  // The first target is released before surf2 is set, because surf is about to be used as a source
  // and must not be the target at the same time.
  f.Call(dsf_surface_reset_target);
  f.Call(dsf_surface_set_target, {f.Self(dsv_surf2).Get()});
  // The clear colour matters even at zero alpha, because normal blending mixes partly transparent
  // pixels with it.
  f.Call(dsf_draw_clear_alpha, {CValue(16777215), CValue(0)});
  f.Call(dsf_shader_set, {CValue(kShaderOutline)});
  // One pixel of the surface in texture coordinates: 1/110 across and 1/60 down. Uniforms go to
  // the active shader, so they must follow shader_set.
  f.Call(dsf_shader_set_uniform_f, {f.Self(dsv_u_ol_pixel_size).Get(), CValue(1 / w), CValue(1 / h)});
  const CValue col = f.Self(dsv_ol_col).Get();
  f.Call(dsf_shader_set_uniform_f, {f.Self(dsv_u_ol_col).Get(), col[0], col[1], col[2]});
  f.Call(dsf_shader_set_uniform_f, {f.Self(dsv_u_ol_alpha).Get(), CValue(1)});
  f.Call(dsf_draw_surface, {f.Self(dsv_surf).Get(), CValue(0), CValue(0)});
  f.Call(dsf_shader_reset);
  f.Call(dsf_surface_reset_target);
  Call(f, dsc_scr_draw_gui_begin);
  // The surface is placed with its bottom right corner on the draw position, so the dot itself
  // appears 12 pixels up and left of it. The hover box in Step subtracts the same border; change
  // the two together.
  f.Call(dsf_draw_surface,
         {f.Self(dsv_surf2).Get(), CValue(R(f.Self(dsv_draw_x).Get()) - w), CValue(R(f.Self(dsv_draw_y).Get()) - h)});
  Call(f, dsc_scr_draw_gui_end);
}

QXL_EVENT(obj_dest_dot, CleanUp, 0) {
  using namespace dest_dots;
  for (const CVariableBinding* s : {&dsv_surf, &dsv_surf2}) {
    // A surface may already have been lost, so only one that still exists is freed.
    if (f.Call(dsf_surface_exists, {f.Self(*s).Get()}).Bool()) f.Call(dsf_surface_free, {f.Self(*s).Get()});
  }
}

QXL_GLOBAL_SCRIPT(scr_create_dest_dot) { DS_BIND(scr_create_dest_dot); }
QXL_GLOBAL_SCRIPT(scr_destroy_all_dest_dots) { DS_BIND(scr_destroy_all_dest_dots); }
