// The aiming overlay: the dotted line from the aimed card to the target row
// and the row of letters laid over the threats, each marked by whether it
// fits the threat beneath; and the unused skill wheel's two scripts.
// Invariants: nothing is drawn outside "targeting"; segment 0 (under the
// row) is never drawn; the row sits at whole pixels; a hidden threat never
// shows the mismatch mark.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace targeting_overlay {

CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }

// Draws position p of the n letters: the icon first, then any mismatch mark, the frame and the two
// end caps over it. Each call draws both caps again with its own frame, so they end up showing the
// frame of the last letter.
void Letter(const CScriptFrame& f, int32_t p, int32_t n, bool event, const CValue& re) {
  const double gx = f.Self(sk_tl_goal_x).Real(), gy = f.Self(sk_tl_goal_y).Real();
  // Rounding up after the addition keeps the sprites on whole pixels: a goal of 100.5 plus an
  // offset of 12 gives 113.
  const double x = std::ceil(gx + f.Self(sk_tp_x)[p].Real());
  const double y = std::ceil(gy - f.Self(sk_target_sprite_h).Real() * 0.5);
  CValue icon = Game_CallByName(f, skcall_scr_threat_get_solution_icon, {f.Self(sk_tp_c)[p].Get()});
  int32_t image = 0, frame = 0;
  bool mismatch = false, hidden = false;
  // A target of -1 means no threat lies under this letter; it then keeps image 0 and frame 0, just
  // as it does without a road event.
  const double t = Skill_Number(f.Self(sk_tp_re_target)[p].Get(), -1);
  if (event && t != -1) {
    const std::string type = Skill_TextOf(f.Self(sk_tp_type)[p].Get());
    const CValue target = f.Of(re, sk_threat_target)[int32_t(t)].Get();
    // Besides an exact match with the threat's text, the types "all" and "none" fit whatever lies
    // beneath.
    if (type == Skill_TextOf(target) || type == "all" || type == "none") {
      image = 1;
    } else {
      mismatch = true;
    }
    hidden = f.Of(re, sk_threat_obscured)[int32_t(t)].Bool();
    frame = 1;
  }
  if (hidden) icon = Art(f, "spr_target_hidden");
  f.Call(fn_draw_sprite_ext, {icon, image, x, y, 1, 1, 0, 16777215, 1});
  // A visible mismatch goes back to frame 0, which leaves frame 1 for a fit or for a hidden
  // threat.
  if (mismatch && !hidden) {
    f.Call(fn_draw_sprite_ext, {Art(f, "spr_target_mismatch"), 0, x, y, 1, 1, 0, 16777215, 1});
    frame = 0;
  }
  f.Call(fn_draw_sprite, {Art(f, "spr_target_frame"), frame, x, y});
  const CValue cap = Art(f, "spr_target_cap");
  // The offsets are added after rounding: outer letters at 100 and 132 put the caps at 99 and 147.
  f.Call(fn_draw_sprite, {cap, frame, std::ceil(gx + f.Self(sk_tp_x)[0].Real()) - 1, y});
  f.Call(fn_draw_sprite, {cap, frame, std::ceil(gx + f.Self(sk_tp_x)[n - 1].Real()) + 15, y});
}

}  // namespace targeting_overlay

QXL_SCRIPT(scr_skill_ui_draw_targeting_stuff) {
  if (Skill_TextOf(f.Self(sk_mode).Get()) != "targeting") return;
  const int32_t segments = f.Self(sk_tl_number).Int();
  const CValue part = f.Self(sk_tl_part_sprite).Get();
  for (int32_t k = 1; k < segments; ++k) {
    f.Call(fn_draw_sprite, {part, 0, f.Self(sk_tl_x)[k].Get(), f.Self(sk_tl_y)[k].Get()});
  }
  // Looked up once for the whole row; Letter reads re only when event is true.
  const bool event = Game_InstanceExists(f, "obj_road_event");
  const CValue re = Game_ObjectIndex(f, "obj_road_event");
  const int32_t n = f.Self(sk_target_pattern_length).Int();
  for (int32_t p = 0; p < n; ++p) targeting_overlay::Letter(f, p, n, event, re);
}
SK_BIND_SCRIPT(scr_skill_ui_draw_targeting_stuff);

QXL_SCRIPT(scr_skill_ui_calc_wheel_w) {
  CWith w(f, Game_ObjectIndex(f, "obj_skill_ui"));
  while (w.Next()) {
    const int32_t tribes = w.Self(sk_skill_tribes).Int();
    const double wh = w.Self(sk_skill_wh).Real(), spc = w.Self(sk_skill_spc).Real();
    for (int32_t i = 0; i < tribes; ++i) {
      // A row of n cards has n - 1 gaps: size 32, spacing 4 and 3 skills give 36 * 3 - 4 = 104.
      w.Self(sk_skill_wheel_w)[i] = CValue((wh + spc) * w.Self(sk_skills)[i].Real() - spc);
    }
  }
}
SK_BIND_SCRIPT(scr_skill_ui_calc_wheel_w);

QXL_SCRIPT(scr_skill_ui_draw_skill_wheel) {
  const int32_t tribe = f.Arg(0).Int();
  const int32_t count = f.Self(sk_skills)[tribe].Int();
  const int32_t c = f.Self(sk_skill_wheel_center_card)[tribe].Int();
  const double x = f.Self(sk_sw_x)[tribe].Real(), y = f.Self(sk_sw_y)[tribe].Real();
  // The neighbours wrap round: of 5 cards, card 0 has card 4 on its left and card 4 has card 0 on
  // its right. With 2 cards both sides show the same other card.
  const int32_t left = c - 1 < 0 ? count - 1 : c - 1;
  const int32_t right = c + 1 >= count ? 0 : c + 1;
  const double shift = tribe == 2 ? 6 : tribe == 1 ? -6 : 0;
  const auto card = [&](double cx, double cy, int32_t k, double alpha) {
    Game_CallByName(f, skcall_scr_draw_skill,
                    {cx, cy, f.Self(sk_skill)[tribe][k].Get(), true, f.Self(sk_skill_hover_t)[tribe][k].Get(), alpha});
  };
  if (count > 1) {
    card(x + shift, y - 16, left, 0.85);
    card(x + shift, y + 16, right, 0.85);
  }
  // Drawn last so that the centre card covers its two fainter neighbours where they overlap.
  card(x, y, c, 1);
}
SK_BIND_SCRIPT(scr_skill_ui_draw_skill_wheel);
