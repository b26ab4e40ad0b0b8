// The full skill card: art, the tab with the first cost or the uses, the
// swift mark, the marks of a changed cost, a basic card's frame and threat
// pattern and the driving-master emblem; and one cost as icons or a text.
// Invariants: drawing keeps no state; a card leaves the draw alpha at 1; a
// tint other than white replaces every blend but the emblem's and drops the
// basic frame and pattern; off the bars a card shows only table values.
#include <set>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_card {

constexpr double kWhite = 16777215;
constexpr double kCardColour = 1448724;

// A sprite another part answers; -1 while it answers none.
CValue Art(const CValue& v) { return v.Kind() == VALUE_UNDEFINED ? CValue(-1) : v; }

void Sprite(const CScriptFrame& f, const CValue& sprite, double frame, double x, double y, double blend, double alpha) {
  f.Call(fn_draw_sprite_ext, {sprite, frame, x, y, 1, 1, 0, blend, alpha});
}

// The threat pattern a card shows: two skills read theirs from the road and the glovebox.
CValue Pattern(const CScriptFrame& f, const CValue& list, int32_t id) {
  const std::string name = Skill_TextOf(f.Of(list, sk_skill)[id]);
  if (name == "adapt") {
    const std::string road = Skill_TextOf(f.Of(Game_ObjectIndex(f, "obj_road_controller"), sk_road_type));
    if (road == "motorway") return CValue("GG");
    if (road == "country") return CValue("EE");
    if (road == "city") return CValue("MM");
    if (road == "rough") return CValue("DD");
  } else if (name == "crafting") {
    return Game_CallByName(f, skcall_scr_get_crafty_pattern);
  }
  return f.Of(list, sk_skill_pattern)[id].Get();
}

}  // namespace skill_card

QXL_SCRIPT(scr_draw_skill) {
  using namespace skill_card;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  const CValue skill = f.Arg(2);
  const int32_t id = skill.Int();
  // A saved id the table no longer has: said once, and nothing is drawn for it.
  if (id < 0 || id >= f.Of(list, sk_skills).Int() || skill.Text() != nullptr) {
    static std::set<int32_t> said;
    if (said.insert(id).second) {
      const std::string line = "scr_draw_skill: no skill " + std::to_string(id) + " in the table, not drawn";
      f.Call(fn_show_debug_message, {line.c_str()});
    }
    return;
  }
  const bool on_bar = f.Arg(3).Bool();
  const double alpha = f.Arg(5).Real();
  const double tint = f.Arg(6).Kind() == VALUE_UNDEFINED ? kWhite : f.Arg(6).Real();
  const double x = f.Call(skfn_round, {f.Arg(0)}).Real(), y = f.Call(skfn_round, {f.Arg(1)}).Real();
  f.Call(skfn_draw_set_alpha, {alpha});

  bool grey = false, emblem = false;
  double colour = kCardColour;
  CValue uses = f.Of(list, sk_skill_uses)[id].Get();
  if (on_bar) {
    // The last entry holding the skill, bar by bar, slot by slot; none found reads bar 0, slot 0.
    int32_t bar = 0, slot = 0;
    const int32_t bars = f.Of(ui, sk_skill_bars).Int();
    for (int32_t b = 0; b < bars; ++b) {
      const int32_t n = f.Of(ui, sk_skills)[b].Int();
      for (int32_t s = 0; s < n; ++s) {
        if (f.Of(ui, sk_skill)[b][s].Get() == skill) bar = b, slot = s;
      }
    }
    uses = f.Of(list, sk_skill_active_uses)[id].Get();
    emblem = f.Of(ui, sk_skill_driving_master_emblem)[bar][slot].Bool();
    grey = !f.Of(ui, sk_skill_usable)[bar][slot].Bool() || emblem;
    if (grey) colour = 0;
  }
  f.Call(fn_draw_set_colour, {colour});
  double blend = grey ? f.Call(skfn_merge_colour, {kWhite, 0, 0.75}).Real() : kWhite;
  if (tint != kWhite) blend = tint;

  const bool basic = Skill_TextOf(f.Of(list, sk_skill_type)[id]) == "basic";
  const double border = f.Of(list, sk_skill_border_w).Real();
  const CValue art = f.Call(qxl_Script_scr_skill_get_sprite, {skill});
  if (basic) {
    Sprite(f, art, 0, x + border, y + border, blend, alpha);
  } else {
    Sprite(f, art, 0, x + border - 4, y + border, blend, alpha);
    if (skill == f.Call(qxl_Script_scr_skill_get_id, {"idiot_think"})) {
      const CValue icon = Game_CallByName(f, skcall_scr_threat_get_icon_status, {f.Of(ui, sk_idiot_resource)});
      Sprite(f, Art(icon), 0, x + border - 4 + 12, y + 12, blend, alpha * 0.75);
    }
  }

  const double tx = f.Of(list, basic ? sk_skill_threat_border_x : sk_skill_threat_border_x_patch).Real();
  const double bw = f.Of(list, sk_skill_threat_border_w).Real(), bh = f.Of(list, sk_skill_threat_border_h).Real();
  const double ty = f.Call(skfn_round, {-0.5 * bh}).Real() + 4;
  double n = uses.Real() > 5 ? 0 : (uses.Real() < 5 ? uses.Real() : 5);
  const bool swift = f.Of(list, sk_skill_swift)[id].Bool();

  if (f.Of(list, sk_skill_costs)[id].Real() > 0) {
    const CValue type = f.Of(list, sk_skill_cost)[id][0].Get();
    const double a0 = f.Of(list, sk_skill_cost_amount_original)[id][0].Real();
    double a = a0;
    if (on_bar) {
      a += Skill_Number(Game_CallByName(f, skcall_scr_skill_stat_adjust_cost, {skill, type}), 0);
      a = Skill_Number(Game_CallByName(f, skcall_scr_skill_stat_adjust_cost_multipliers, {a, skill, type}), a);
      if (a < 0) a = 0;
    }
    if (a < a0) {
      const double glow =
          tint != kWhite ? tint : Skill_Number(Game_CallByName(f, skcall_scr_skill_threat_get_color, {type}), kWhite);
      Sprite(f, f.Of(list, sk_cost_effect_sprite), f.Of(list, sk_cost_effect_ii).Real(), x, y, glow, alpha);
    }
    const CValue note = Art(Game_CallByName(f, skcall_scr_skill_threat_get_note_sprite, {type}));
    Sprite(f, note, n, x + tx, y + ty, blend, alpha);
    if (swift) Sprite(f, f.Call(fn_asset_get_index, {CValue("spr_skill_swift_mark")}), 0, x + tx, y + ty, blend, alpha);
    const double cx = x + tx + 0.5 * bw, cy = y + ty + 0.5 * bh + 1;
    f.Call(skfn_draw_set_font, {f.Call(fn_asset_get_index, {CValue("fnt_skill_card")})});
    f.Call(fn_draw_set_halign, {1});
    f.Call(fn_draw_set_valign, {1});
    f.Call(fn_draw_set_colour, {kWhite});
    double text = CValue(Global(var_TEXT_COL)).Real();
    if (a < a0) text = CValue(Global(var_TEXT_COL_GOOD)).Real();
    if (a > a0) text = CValue(Global(var_TEXT_COL_BAD)).Real();
    if (tint != kWhite) text = tint;
    if (!(CValue(a) == CValue(a0))) {
      Sprite(f, f.Call(fn_asset_get_index, {CValue("spr_skill_cost_backdrop")}), 0, cx + 1, cy - 2, text, alpha * 0.75);
    }
    const CValue digits = f.Call(fn_asset_get_index, {CValue("spr_skill_cost_number")});
    double shift = 0;
    if (Skill_TextOf(type) == "money") {
      shift = -2;  // money counts in tens: a trailing zero
      Sprite(f, digits, 0, cx + 3, cy - 2, blend, alpha);
    }
    Sprite(f, digits, a, cx + 1 + shift, cy - 2, blend, alpha);
    const CValue icon = Art(Game_CallByName(f, skcall_scr_skill_threat_get_note_icon_sprite, {type}));
    Sprite(f, icon, 0, cx - 7, cy - 2, text, alpha);
  } else if (f.Of(list, sk_skill_uses)[id].Real() > 0) {
    const CValue note = Art(Game_CallByName(f, skcall_scr_skill_threat_get_note_sprite, {"none"}));
    Sprite(f, note, n, x + tx, y + ty, blend, alpha);
    if (swift) Sprite(f, f.Call(fn_asset_get_index, {CValue("spr_skill_swift_mark")}), 0, x + tx, y + ty, blend, alpha);
  }

  if (basic && tint == kWhite) {
    const CValue pattern = Pattern(f, list, id);
    const bool even = Skill_Characters(pattern) % 2 == 0;
    const CValue frame =
        f.Call(fn_asset_get_index, {even ? CValue("spr_skill_frame_even") : CValue("spr_skill_frame_odd")});
    Sprite(f, frame, swift ? 1 : 0, x, y, blend, alpha);
    Game_CallByName(f, skcall_scr_draw_threat_pattern, {x + 16, y + 28, pattern, alpha});
  }
  if (emblem) f.Call(fn_draw_sprite, {f.Call(fn_asset_get_index, {CValue("spr_skill_master_emblem")}), 0, x, y});
  f.Call(skfn_draw_set_alpha, {1});
}

QXL_SCRIPT(scr_draw_skill_cost) { Skill_DrawCostMark(f, false); }

SK_BIND_SCRIPT(scr_draw_skill)
SK_BIND_SCRIPT(scr_draw_skill_cost)
