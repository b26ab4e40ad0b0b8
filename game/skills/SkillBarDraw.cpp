// The skill bar object's Draw End: the rear-view mirror picture composed in
// four work surfaces (mask, blur mask, scene, two blur passes), then in the
// interface block the frame back, the current bar's cards on their ropes,
// the mirror over the ropes' ends, the glovebox, the aiming overlay and the
// journal's held card.
// Invariants: nothing is drawn while inactive; manage mode composes no
// mirror; a lost surface is made again before it is drawn into; only seat
// indices below the counts are read (but the fixed back-seat order of car
// 0); ids outside the skill table are not drawn.
#include <algorithm>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillBarStep.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace skill_bar_draw {

// Composes the mirror picture off screen first, then draws it with the rest of the bar. Mirror
// runs the surface work in a fixed order: the scene is drawn into ping, cut by the mask into pong,
// blurred back into ping and blurred again into pong, so pong holds the finished picture that the
// Draw event shows. Cards go down between the frame's back and that picture, which is how the rope
// tops end up covered. A missing sprite or shader counts as a negative index throughout, and the
// helpers skip it or fall back to plain drawing. Seats, riders and bars are linked by indices kept
// on the object: a seat gives a slot, the slot a rider, and the seat's bar its sleeping flag.
constexpr double kWhite = 16777215;
constexpr double kBlack = 0;

// The engine answers -1 for an asset name it does not know, so results go through Sprite or are
// tested against 0 before use.
CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }
bool Is(const CScriptFrame& f, const char* mode) { return Skill_TextOf(f.Self(sk_mode).Get()) == mode; }
bool Racing() { return Global(sk_RACING).Bool(); }

// The rider in a seat slot, -1 for none (or without the social screen).
int32_t Rider(const CScriptFrame& f, const CValue& slot) {
  // An unusable slot, a list that is not an array and an index past its end all end as -1, so
  // callers need only one test. With 4 slots, slot 3 is read and slot 4 gives -1.
  const CValue riders = SkillBar_Field(f, "obj_social_ui", "slot_hh", sk_slot_hh);
  const double s = Skill_Number(slot, -1);
  if (riders.Kind() != VALUE_ARRAY || s < 0 || int32_t(s) >= riders.Length()) return -1;
  return int32_t(Skill_Number(riders[int32_t(s)], -1));
}
// Front seats ask for the big sprite and back seats for the small one. Without the rider list the
// answer is -1, which Sprite and Silhouette drop.
CValue RiderSprite(const CScriptFrame& f, int32_t hh, bool big) {
  const CValue list = Game_ObjectIndex(f, "obj_hh_list");
  if (!SkillBar_Has(f, "obj_hh_list")) return CValue(-1);
  return f.Of(list, big ? sk_hh_rw_big_sprite : sk_hh_rw_small_sprite)[hh].Get();
}
// The sleeping overlay of a rider; our own art while the riders' part answers none.
CValue SleepSprite(const CScriptFrame& f, int32_t hh, bool full) {
  const CValue s = full ? Game_CallByName(f, skcall_scr_hh_get_sleep_sprite, {CValue(hh), "full"})
                        : Game_CallByName(f, skcall_scr_hh_get_sleep_sprite, {CValue(hh)});
  if (Skill_Number(s, -1) >= 0) return s;
  return Art(f, full ? "spr_rm_sleep_big" : "spr_rm_sleep_small");
}
void Sprite(const CScriptFrame& f, const CValue& sprite, double x, double y, double image = 0) {
  if (Skill_Number(sprite, -1) < 0) return;
  f.Call(fn_draw_sprite, {sprite, image, x, y});
}
// Blending with black at full alpha turns the sprite's pixels black but keeps its shape, so it
// blocks out whatever was drawn behind it in the blur mask.
void Silhouette(const CScriptFrame& f, const CValue& sprite, double x, double y) {
  if (Skill_Number(sprite, -1) < 0) return;
  f.Call(fn_draw_sprite_ext, {sprite, 0, x, y, 1, 1, 0, kBlack, 1});
}
// Whether the bar in `field` (current or hovered) sits in seat `seat` of `type`.
bool SeatIs(const CScriptFrame& f, const CVariableBinding& field, const char* type, int32_t seat) {
  // -1 means no bar is current or hovered, and it must be caught before it is used as an index.
  // Type and seat number are both compared because front seat 0 and back seat 0 share a number.
  const double bar = Skill_Number(f.Self(field).Get(), -1);
  if (bar == -1) return false;
  return Skill_TextOf(f.Self(sk_sb_seat_type)[int32_t(bar)].Get()) == type &&
         f.Self(sk_sb_seat)[int32_t(bar)].Real() == seat;
}

bool Surfaces(const CScriptFrame& f) {
  const double w = f.Self(sk_rm_frame_w).Real(), h = f.Self(sk_rm_frame_h).Real();
  // Without the frame's art there is no picture to compose.
  if (w <= 0 || h <= 0) return false;
  // Surfaces live in volatile graphics memory and can vanish between frames, so existence is
  // tested on every pass and only the lost ones are created again.
  for (const CVariableBinding* s : {&sk_rm_surf_ping, &sk_rm_surf_pong, &sk_rm_blur_surf, &sk_rm_alpha_surf}) {
    if (!f.Call(fn_surface_exists, {f.Self(*s).Get()}).Bool()) {
      f.Self(*s) = f.Call(fn_surface_create, {CValue(w), CValue(h)});
    }
  }
  return true;
}

// Fills the surface that Blur later hands to its shader as a second texture: a highlight gradient
// on opaque black, with the front row cut out in black once the gradient target is high enough.
void BlurMask(const CScriptFrame& f) {
  f.Call(fn_surface_set_target, {f.Self(sk_rm_blur_surf).Get()});
  f.Call(fn_draw_clear_alpha, {kBlack, 1});
  Sprite(f, f.Self(sk_rm_hl_gradient_sprite).Get(), f.Self(sk_rm_hl_gradient_x).Real(), 0);
  // The threshold matches the front-seat count the layout sets per car: 3 for car 1, 2 for the
  // others.
  const double first = Skill_Number(Global(sk_CURRENT_CAR).Get(), 0) == 1 ? 3 : 2;
  if (f.Self(sk_rm_hl_grad_target).Real() >= first) {
    const int32_t seats = f.Self(sk_front_seats).Int();
    const double cy = f.Self(sk_front_seat_char_y).Real();
    for (int32_t s = 0; s < seats; ++s) {
      Silhouette(f, f.Self(sk_front_seat_sprite)[s].Get(), f.Self(sk_front_seat_x)[s].Real(),
                 f.Self(sk_front_seat_y)[s].Real());
      const double cx = f.Self(sk_front_seat_char_x)[s].Real();
      const CValue slot = f.Self(sk_front_seat_slot)[s].Get();
      // Slot -1 marks the player's own seat. Riders are left out while racing, but the player is
      // still drawn.
      if (slot.Real() == -1) {
        Silhouette(f, f.Self(sk_player_sprite).Get(), cx, cy);
      } else {
        const int32_t hh = Rider(f, slot);
        if (hh != -1 && !Racing()) Silhouette(f, RiderSprite(f, hh, true), cx, cy);
      }
    }
  }
  f.Call(fn_surface_reset_target);
}

// Draws the front row into whatever target Scene has set. Each seat goes down before its occupant,
// and the same parallax shift applies to both so they move together.
void FrontSeats(const CScriptFrame& f) {
  const int32_t seats = f.Self(sk_front_seats).Int();
  const double px = f.Self(sk_rm_par_x_fs).Real(), py = f.Self(sk_rm_par_y_fs).Real();
  for (int32_t s = 0; s < seats; ++s) {
    Sprite(f, f.Self(sk_front_seat_sprite)[s].Get(), f.Self(sk_front_seat_x)[s].Real() - px,
           f.Self(sk_front_seat_y)[s].Real() + py);
    const double x = f.Self(sk_front_seat_char_x)[s].Real() - px;
    double y = f.Self(sk_front_seat_char_y).Real() + py;
    const CValue slot = f.Self(sk_front_seat_slot)[s].Get();
    if (slot.Real() != -1) {
      const int32_t hh = Rider(f, slot);
      if (hh == -1) continue;
      // Hover lifts the portrait 2 pixels and selection lowers it 1, and the two add up: from y
      // 40, hovered gives 38, current 41, both 39. The seat itself stays put.
      if (SeatIs(f, sk_sb_btn_hovered, "front", s)) y -= 2;
      if (SeatIs(f, sk_skill_bar_current, "front", s)) y += 1;
      // The seat is already drawn by now, so racing shows it empty.
      if (Racing()) continue;
      Sprite(f, RiderSprite(f, hh, true), x, y);
      const int32_t bar = f.Self(sk_front_seat_skill_bar)[s].Int();
      if (f.Self(sk_skill_bar_sleeping)[bar].Bool()) Sprite(f, SleepSprite(f, hh, true), x, y);
    } else {
      // The player's bar is 0, so the hovered and current bars are compared with it directly
      // instead of through SeatIs.
      if (f.Self(sk_sb_btn_hovered).Real() == 0) y -= 2;
      if (f.Self(sk_skill_bar_current).Real() == 0) y += 1;
      Sprite(f, f.Self(sk_player_sprite).Get(), x, y);
      if (f.Self(sk_sunglasses).Bool()) Sprite(f, f.Self(sk_sunglasses_sprite).Get(), x, y);
    }
  }
}

// Paints from far to near: background, back seats, back riders, front row. Changing the order
// would put distant things over close ones.
void Scene(const CScriptFrame& f) {
  f.Call(fn_surface_set_target, {f.Self(sk_rm_surf_ping).Get()});
  f.Call(fn_draw_clear_alpha, {kWhite, 0});
  Sprite(f, f.Self(sk_rear_mirror_bg).Get(), -f.Self(sk_rm_par_x_bg).Real(), f.Self(sk_rm_par_y_bg).Real() - 2);
  const int32_t backs = f.Self(sk_back_seats).Int();
  for (int32_t b = 0; b < backs; ++b) {
    Sprite(f, f.Self(sk_back_seat_sprite)[b].Get(), f.Self(sk_back_seat_x)[b].Real() - f.Self(sk_rm_par_x_bs).Real(),
           f.Self(sk_back_seats_y).Real() + f.Self(sk_rm_par_y_bs).Real());
  }
  if (!Racing()) {
    const double car = Skill_Number(Global(sk_CURRENT_CAR).Get(), 0);
    if (car == 0) {
      // Seat 1 is the middle one and comes last, so its rider overlaps both neighbours. A car with
      // index 1 has no back seats and reaches neither branch.
      for (int32_t seat : {0, 2, 1}) f.Call(qxl_Script_scr_rm_draw_backseat_hh, {CValue(seat)});
    } else if (car == 2) {
      for (int32_t seat : {0, 1}) f.Call(qxl_Script_scr_rm_draw_backseat_hh, {CValue(seat)});
    }
  }
  FrontSeats(f);
  f.Call(fn_surface_reset_target);
}

// One blur pass along the direction (vx, vy). Source and target must be different surfaces, since
// a surface cannot be read while it is being drawn into. Without the shader the pass becomes a
// plain copy, so the picture still arrives in the target.
void Blur(const CScriptFrame& f, const CValue& target, const CValue& source, double vx, double vy, bool clear) {
  const CValue shader = Art(f, "shd_blur_hc");
  f.Call(fn_surface_set_target, {target});
  if (Skill_Number(shader, -1) >= 0) f.Call(fn_shader_set, {shader});
  if (clear) f.Call(fn_draw_clear_alpha, {kBlack, 0});
  if (Skill_Number(shader, -1) >= 0) {
    f.Call(fn_shader_set_uniform_f, {f.Self(sk_u_blur_hc_blur_vector).Get(), vx, vy});
    // Texel size is one pixel in texture units: a frame 200 wide gives 0.005. Surfaces has already
    // turned away a zero width or height, so the division holds.
    f.Call(fn_shader_set_uniform_f, {f.Self(sk_u_blur_hc_texel_size).Get(), 1.0 / f.Self(sk_rm_frame_w).Real(),
                                     1.0 / f.Self(sk_rm_frame_h).Real()});
    f.Call(fn_texture_set_stage,
           {f.Self(sk_u_blur_hc_blur_surf).Get(), f.Call(fn_surface_get_texture, {f.Self(sk_rm_blur_surf).Get()})});
  }
  f.Call(fn_draw_surface, {source, 0, 0});
  if (Skill_Number(shader, -1) >= 0) f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);
}

void Mirror(const CScriptFrame& f) {
  // With no frame size nothing is composed, and pong may not exist; the Draw event therefore tests
  // for it again.
  if (!Surfaces(f)) return;
  // The mirror mask.
  f.Call(fn_surface_set_target, {f.Self(sk_rm_alpha_surf).Get()});
  f.Call(fn_draw_clear_alpha, {kBlack, 0});
  Sprite(f, Art(f, "spr_rm_mask"), 0, 0);
  f.Call(fn_surface_reset_target);
  BlurMask(f);
  Scene(f);
  // Cut to the mirror.
  const CValue mask = Art(f, "shd_alpha_mask");
  const bool masked = Skill_Number(mask, -1) >= 0;
  f.Call(fn_surface_set_target, {f.Self(sk_rm_surf_pong).Get()});
  if (masked) f.Call(fn_shader_set, {mask});
  f.Call(fn_draw_clear_alpha, {kBlack, 0});
  if (masked) {
    // Uniforms and texture stages apply to the shader currently set, so these must stay between
    // shader_set and shader_reset.
    f.Call(fn_texture_set_stage,
           {f.Self(sk_u_alpha_mask_tex).Get(), f.Call(fn_surface_get_texture, {f.Self(sk_rm_alpha_surf).Get()})});
    f.Call(fn_shader_set_uniform_f, {f.Self(sk_u_alpha_mask_invert).Get(), 0});
    f.Call(fn_shader_set_uniform_f, {f.Self(sk_u_alpha_mask_max_alpha).Get(), 1});
  }
  f.Call(fn_draw_surface, {f.Self(sk_rm_surf_ping).Get(), 0, 0});
  if (masked) f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);
  // The horizontal pass goes from pong to ping and the vertical one back again. The two passes
  // leave the result in pong, the surface the Draw event reads.
  Blur(f, f.Self(sk_rm_surf_ping).Get(), f.Self(sk_rm_surf_pong).Get(), 1, 0, true);
  Blur(f, f.Self(sk_rm_surf_pong).Get(), f.Self(sk_rm_surf_ping).Get(), 0, 1, false);
}

void Line(const CScriptFrame& f, double x1, double y1, double x2, double y2, const CValue& colour) {
  Game_CallByName(f, skcall_scr_draw_line, {x1, y1, x2, y2, colour, 1});
}

void Cards(const CScriptFrame& f, bool gp) {
  const int32_t i = f.Self(sk_skill_bar_current).Int();
  if (i == -1) return;
  const bool manage = Is(f, "manage");
  // In manage mode the cards show only while the managed category is the current bar.
  if (manage && f.Self(sk_manage_cat).Int() != i) return;
  const double wh = f.Self(sk_skill_wh).Real(), step = f.Self(sk_skill_spacing).Real() + wh;
  const int32_t slots = f.Self(sk_skill_slots)[i].Int();
  // Centres the row on the bar's x, counting a gap after the last card. With cards 64 wide,
  // spacing 8 and 3 slots, step is 72; for a bar at 400 the row starts at 292 and cards sit at
  // 292, 364 and 436.
  const double x0 = f.Self(sk_skill_bar_x).Real() - step * slots * 0.5, y0 = f.Self(sk_skill_bar_y).Real();
  const std::string gpMode = Skill_TextOf(f.Self(sk_gp_mode).Get());
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const CValue clamp = f.Self(sk_skill_clamp_sprite).Get();
  const double clampX = f.Self(sk_skill_clamp_x).Real(), clampY = f.Self(sk_skill_clamp_y).Real();
  const double frameY = f.Self(sk_rm_frame_y).Real();
  for (int32_t j = 0; j < slots; ++j) {
    const double wobX = f.Self(sk_skill_wob_x)[j].Real(), moveX = f.Self(sk_skill_move_x)[j].Real();
    const double x = x0 + step * j + wobX + moveX + f.Self(sk_rm_frame_ii_skill_x_extra).Real();
    double y =
        y0 + f.Self(sk_skill_wob_y)[j].Real() + f.Self(sk_skills_tween_y).Real() + f.Self(sk_skill_move_y)[j].Real();
    const bool cursor = gp && f.Self(sk_gp_skill_hovered).Real() == j;
    // The card under the gamepad cursor drops 10 pixels; in manage mode only while the gamepad is
    // in its skills mode.
    if (cursor && !(manage && gpMode != "skills")) y += 10;
    // Taking wobble and movement back out keeps the rope's upper end still while its lower end
    // follows the card.
    const double cx = x + wh * 0.5, rx = cx - wobX - moveX;
    // Manage mode has no mirror to hide the rope tops, so they start above y 0 instead.
    const double ry = manage ? -8 : frameY + 75 - f.Self(sk_rm_y_offset).Real();
    const CValue s = f.Self(sk_skill)[i][j].Get();
    if (s.Real() != -1) {
      // An id outside the skill table skips the whole slot, rope and clamp included, rather than
      // being shown as an empty one.
      if (!SkillBar_ValidSkill(f, s)) continue;
      // The dark strand goes down before the card and the light one after the clamp, so both hang
      // between them. Their ends are offset in opposite directions, so the strands cross: for a
      // still card centred on 300, dark runs from 301 to 299 and light from 299 to 301.
      Line(f, rx + 1, ry, cx - 1, y - 11, f.Self(sk_rope_col_dark).Get());
      Game_CallByName(f, skcall_scr_draw_skill,
                      {x, y, s, true, SkillBar_CardField(f, sk_skill_hover_t, i, j, CValue(0)), 1});
      const CValue c = f.Of(list, sk_skill_swift)[s.Int()].Bool() ? Art(f, "spr_skill_clamp_swift") : clamp;
      // The clamp never rises above the frame's top: with the frame at 20 and a computed y of 12,
      // it is drawn at 20.
      Sprite(f, c, x + clampX, std::max(y + clampY, frameY));
      Line(f, rx - 1, ry, cx + 1, y - 11, f.Self(sk_rope_col).Get());
      if (cursor && gpMode == "skills") {
        const CValue marks = Art(f, "spr_skill_corner_marks");
        Sprite(f, marks, x + 6, y + 6, 0);
        Sprite(f, marks, x + wh - 6, y + 6, 1);
        Sprite(f, marks, x + 6, y + wh - 2, 2);
        Sprite(f, marks, x + wh - 6, y + wh - 2, 3);
      }
    } else if (manage) {
      Line(f, rx + 1, ry, cx - 1, y - 11, f.Self(sk_rope_col_dark).Get());
      Sprite(f, clamp, x + clampX, y + clampY, f.Self(sk_skill_clamp_ii)[j].Real());
      Line(f, rx - 1, ry, cx + 1, y - 11, f.Self(sk_rope_col).Get());
    }
  }
}

void HeldCard(const CScriptFrame& f, bool gp, double mx, double my) {
  if (!SkillBar_Has(f, "obj_journal")) return;
  const CValue journal = Game_ObjectIndex(f, "obj_journal");
  if (Skill_Number(SkillBar_Field(f, "obj_journal", "holding_skill", sk_holding_skill), -1) == -1) return;
  const CValue s = f.Of(journal, sk_holding_skill_id).Get();
  double x = mx + f.Of(journal, sk_holding_sill_offset_x).Real();
  double y = my + f.Of(journal, sk_holding_sill_offset_y).Real();
  // With a gamepad the card ignores the pointer and hangs 16 pixels below the row at the journal's
  // chosen slot. The row is measured with bar 0's slot count, whichever bar is current.
  if (gp) {
    const double step = f.Self(sk_skill_spacing).Real() + f.Self(sk_skill_wh).Real();
    x = f.Self(sk_skill_bar_x).Real() - step * f.Self(sk_skill_slots)[0].Real() * 0.5 +
        step * f.Of(journal, sk_gp_holding_skill_slot).Real();
    y = f.Self(sk_skill_bar_y).Real() + 16;
  }
  Game_CallByName(f, skcall_scr_draw_skill, {x, y, s, false, 0, 1});
}

}  // namespace skill_bar_draw

// Draws one back-seat rider into the current target, so Scene must have set its surface first. The
// seat index is not checked here; the caller has to pass one the car's layout has filled.
QXL_SCRIPT(scr_rm_draw_backseat_hh) {
  using namespace skill_bar_draw;
  const int32_t seat = f.Arg(0).Int();
  const CValue slot = f.Self(sk_back_seat_slot)[seat].Get();
  double x = f.Self(sk_back_seat_x)[seat].Real() - f.Self(sk_rm_par_x_bs).Real();
  if (seat == 1) x -= 3;
  double y = f.Self(sk_back_seat_char_y).Real() + f.Self(sk_rm_par_y_bs).Real();
  // Offsets add up as in the front row, on a base of 2 pixels down: current gives 3, hovered 0,
  // both 1.
  if (SeatIs(f, sk_skill_bar_current, "back", seat)) y += 1;
  y += 2;
  if (SeatIs(f, sk_sb_btn_hovered, "back", seat)) y -= 2;
  const int32_t hh = Rider(f, slot);
  if (hh == -1) return;
  Sprite(f, RiderSprite(f, hh, false), x, y);
  // Read only after the empty-seat return. The layout gives back seat b the bar 2 + b, so seat 1
  // looks up bar 3.
  const int32_t bar = f.Self(sk_back_seat_skill_bar)[seat].Int();
  if (f.Self(sk_skill_bar_sleeping)[bar].Bool()) Sprite(f, SleepSprite(f, hh, false), x, y);
}
SK_BIND_SCRIPT(scr_rm_draw_backseat_hh);

QXL_EVENT(obj_skill_ui, Draw, 73) {
  using namespace skill_bar_draw;
  if (!f.Self(sk_active).Bool()) return;
  const double mx = Skill_Number(Global(var_MX).Get(), 0), my = Skill_Number(Global(var_MY).Get(), 0);
  const bool gp = Game_CallByName(f, skcall_input_player_using_gamepad).Bool();
  const bool manage = Is(f, "manage");
  // This only fills surfaces; the picture reaches the screen further down, after the cards.
  if (!manage) Mirror(f);
  Game_CallByName(f, skcall_scr_draw_gui_begin);
  const double fx = f.Self(sk_rm_frame_x).Real(), fy = f.Self(sk_rm_frame_y).Real();
  const double ii = f.Self(sk_rm_frame_ii).Real();
  if (!manage) Sprite(f, Art(f, "spr_rm_frame_back"), fx, fy, ii);
  Cards(f, gp);
  if (!manage) {
    const CValue pong = f.Self(sk_rm_surf_pong).Get();
    if (f.Call(fn_surface_exists, {pong}).Bool()) f.Call(fn_draw_surface, {pong, fx, fy});
    Sprite(f, Art(f, "spr_rm_glass"), fx, fy);
    const CValue shade = Art(f, "spr_rm_glass_shade");
    // Sprite takes no tint or alpha, so this direct draw needs its own test for missing art.
    if (Skill_Number(shade, -1) >= 0) {
      f.Call(fn_draw_sprite_ext,
             {shade, 0, fx, fy, 1, 1, 0, f.Self(sk_dashboard_bg_col).Get(), f.Self(sk_rm_tt_bg_alpha).Get()});
    }
    Sprite(f, f.Self(sk_rm_frame_sprite).Get(), fx, fy, ii);
  }
  const CValue gbx = f.Self(sk_gb_x).Get(), gby = f.Self(sk_gb_y).Get();
  Game_CallByName(f, skcall_scr_draw_glovebox, {gbx, gby});
  Game_CallByName(f, skcall_scr_draw_glovebox_items, {gbx, gby});
  f.Call(qxl_Script_scr_skill_ui_draw_targeting_stuff);
  // Drawn last in the interface block so the held card lies over the mirror, glovebox and aiming
  // overlay. Any early return added after the block opens would skip its closing call.
  HeldCard(f, gp, mx, my);
  Game_CallByName(f, skcall_scr_draw_gui_end);
}
