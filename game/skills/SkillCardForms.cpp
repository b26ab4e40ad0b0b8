// The other forms of a skill card: the summary strip and its cost marks, the
// passive card, the miniature and the hanger, and the two earlier layouts.
// Invariants: drawing keeps no state; off a bar a card shows table values
// only; an unusable card dims its frame, pips and texts to a quarter
// (merge_colour with black at 0.75); the cards that set the alpha end at 1.
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_card_forms {

constexpr double kWhite = 16777215;
constexpr double kCardColour = 1448724;

// Unlisted tribes fall through to 0, which is black. The result is the frame colour and, in the
// summary strip, the text colour too, so a new tribe needs its own line here.
double TribeColour(const CValue& tribe) {
  const std::string t = Skill_TextOf(tribe);
  if (t == "player") return 32768;
  if (t == "hh") return 8421376;
  if (t == "car") return 12632256;
  return 0;
}
// Mixes three quarters of black into the colour, so each channel keeps about a quarter: a channel
// at 200 comes out at 50. Black stays black, so a card whose tribe has no colour keeps the same
// frame when dimmed.
double Dim(const CScriptFrame& f, double colour) { return f.Call(skfn_merge_colour, {colour, 0, 0.75}).Real(); }
double ThreatColour(const CScriptFrame& f, const CValue& target) {
  return Skill_Number(Game_CallByName(f, skcall_scr_skill_threat_get_color, {target}), kWhite);
}
CValue Font(const CScriptFrame& f) { return f.Call(fn_asset_get_index, {CValue("fnt_skill_card")}); }
void Align(const CScriptFrame& f, int h, int v) {
  f.Call(fn_draw_set_halign, {h});
  f.Call(fn_draw_set_valign, {v});
}
// Leaves its colour set as the current draw colour. Code that follows must either set its own, as
// UsesBox does before its text, or rely on this one, as the triangle in LabelOrPanel does.
void Box(const CScriptFrame& f, double colour, double x1, double y1, double x2, double y2, bool outline) {
  f.Call(fn_draw_set_colour, {colour});
  f.Call(skfn_draw_rectangle, {x1, y1, x2, y2, outline});
}

// The state a card on the bars shows: the last entry holding the skill over
// the first `skill_tribes` bars (bar 0, slot 0 when none holds it).
struct BarState {
  int32_t bar = 0, slot = 0;
  CValue uses;
  // These defaults describe a card off the bars: Open replaces only uses with the table's value,
  // so such a card is never dimmed and its extra threat adds 0.
  bool usable = true;
  double extra = 0;
};
BarState FindOnBars(const CScriptFrame& f, const CValue& skill) {
  const CValue ui = Game_ObjectIndex(f, "obj_skill_ui");
  BarState state;
  const int32_t bars = f.Of(ui, sk_skill_tribes).Int();
  for (int32_t b = 0; b < bars; ++b) {
    const int32_t n = f.Of(ui, sk_skills)[b].Int();
    for (int32_t s = 0; s < n; ++s) {
      // There is no break, so a later match overwrites an earlier one: a skill at bar 0 slot 2 and
      // again at bar 1 slot 0 yields bar 1, slot 0.
      if (f.Of(ui, sk_skill)[b][s].Get() == skill) state.bar = b, state.slot = s;
    }
  }
  // All three values are read after the search, from the one entry it settled on. With no match
  // the indexes are still 0 and 0, so entry [0][0] must exist in each array.
  state.uses = f.Of(ui, sk_skill_uses)[state.bar][state.slot].Get();
  state.usable = f.Of(ui, sk_skill_usable)[state.bar][state.slot].Bool();
  state.extra = f.Of(ui, sk_skill_extra_threat)[state.bar][state.slot].Real();
  return state;
}

// A row of 8-pixel threat pips centred on cx, standing on y; a second target
// repaints each pip's lower half and gets the split overlay.
void ThreatPips(const CScriptFrame& f, const CValue& list, int32_t id, double cx, double y, double threat,
                bool usable) {
  const CValue pip = f.Call(fn_asset_get_index, {CValue("spr_skill_pip")});
  const double pitch = f.Call(skfn_sprite_get_width, {pip}).Real() + 1;
  // Centres the row: its width is pitch times threat, and half of that goes left of cx. With
  // 8-pixel pips the pitch is 9, so threat 3 at cx 16 starts at 16 - 13.5 + 1 = 3.5, and the pips
  // stand at 3.5, 12.5 and 21.5.
  const double x0 = cx - pitch * threat * 0.5 + 1;
  const CValue extra = f.Of(list, sk_skill_target_extra)[id].Get();
  const bool split = Skill_TextOf(extra) != "none";
  double colour = ThreatColour(f, f.Of(list, sk_skill_target)[id].Get());
  double second = split ? ThreatColour(f, extra) : 0;
  if (!usable) {
    colour = Dim(f, colour);
    if (split) second = Dim(f, second);
  }
  for (int32_t i = 0; i < threat; ++i) {
    const double px = x0 + pitch * i;
    f.Call(fn_draw_sprite_ext, {pip, 0, px, y, 1, 1, 0, colour, 1});
    if (!split) continue;
    // Takes the 8 by 4 strip that begins 4 pixels down the sprite and places it at y + 4, so the
    // second colour replaces the lower half of the pip just drawn. It must come after the full pip
    // and before the split overlay, or one would cover the other.
    f.Call(skfn_draw_sprite_part_ext, {pip, 0, 0, 4, 8, 4, px, y + 4, 1, 1, second, 1});
    f.Call(fn_draw_sprite_ext,
           {f.Call(fn_asset_get_index, {CValue("spr_skill_pip_split")}), 0, px, y, 1, 1, 0, kWhite, 1});
  }
}

// Under the card: the bar/slot label on a bar, else the text panel beside it.
void LabelOrPanel(const CScriptFrame& f, const CValue& list, int32_t id, double x, double y, double w, double h,
                  bool on_bar, const BarState& state, double background, double tribe) {
  if (on_bar) {
    Align(f, 0, 0);
    f.Call(fn_draw_set_colour, {255});
    const std::string label = "c:" + std::to_string(state.bar) + ",s:" + std::to_string(state.slot);
    f.Call(fn_draw_text, {x, y + h + 2, label.c_str()});
    return;
  }
  const CValue text = f.Of(list, sk_skill_text)[id].Get();
  if (Skill_TextOf(text) == "none") return;
  const double tx = x + w + 4, ty = y + 2;
  Box(f, background, tx, ty, tx + 54, ty + 48, false);
  Box(f, tribe, tx, ty, tx + 54, ty + 48, true);
  // Filled with the tribe colour that the outline Box has just left set, so moving it above the
  // Box calls would change its colour. The tip reaches back to tx - 8, which is 4 pixels inside
  // the card's right edge.
  f.Call(skfn_draw_triangle, {tx - 8, ty + 24, tx, ty + 8, tx, ty + 40, false});
  f.Call(skfn_draw_set_font, {Font(f)});
  f.Call(fn_draw_set_colour, {kWhite});
  Align(f, 1, 0);
  f.Call(fn_draw_text_ext, {tx + 27, ty + 2, text, 8, 54});
}

// One cost as a row of small pips or a coloured number.
void CostMark(const CScriptFrame& f, const CValue& x, const CValue& y, const std::string& type, const CValue& amount,
              const char* energy, const char* durability, double rowY, bool prefixed) {
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  // Draws one icon per point with a 1-pixel gap: a 7-pixel icon and amount 3 give offsets 0, 8 and
  // 16. Amount 0 draws nothing. Only these rows are lowered by rowY; the number form uses y as it
  // is.
  auto row = [&](const char* sprite) {
    const CValue icon = f.Call(fn_asset_get_index, {CValue(sprite)});
    const double w = f.Call(skfn_sprite_get_width, {icon}).Real();
    for (int32_t i = 0; i < amount.Real(); ++i)
      f.Call(fn_draw_sprite, {icon, 0, x.Real() + (w + 1) * i, y.Real() + rowY});
  };
  auto number = [&](const char* prefix, const CVariableBinding& colour) {
    f.Call(skfn_draw_set_font, {Font(f)});
    f.Call(fn_draw_set_colour, {f.Of(list, colour)});
    Align(f, 0, 0);
    f.Call(fn_draw_text, {x, y, CValue(prefixed ? prefix : "") + f.Call(fn_string, {amount})});
  };
  // A type not named here draws nothing at all, so a new resource needs a branch of its own.
  // Durability is accepted under three spellings.
  if (type == "energy") {
    row(energy);
  } else if (type == "gas") {
    number("Gas: ", sk_tc_gas);
  } else if (type == "money") {
    number("$: ", sk_tc_money);
  } else if (type == "durability" || type == "car_health" || type == "carhealth") {
    row(durability);
  }
}

// The opening the miniature and the earlier layouts share: position rounded,
// alpha set, and the colours and uses of the card (from its bar entry when on a bar).
struct Opening {
  CValue list, skill;
  int32_t id = 0;
  bool on_bar = false;
  double x = 0, y = 0, alpha = 1;
  double background = kCardColour, text_colour = kWhite, tribe = 0;
  CValue most;  // the table's uses
  BarState state;
};
// Reads the argument order the three callers share: x, y, skill, whether it is on a bar, and alpha
// as argument 5. Argument 4 is skipped here and read by scr_draw_skill_old_newer itself. The
// global draw alpha is changed, so a caller has to set it back to 1 when done.
Opening Open(const CScriptFrame& f) {
  Opening o;
  o.list = Game_ObjectIndex(f, "obj_skill_list");
  o.skill = f.Arg(2);
  o.id = o.skill.Int();
  o.on_bar = f.Arg(3).Bool();
  o.alpha = f.Arg(5).Real();
  o.x = f.Call(skfn_round, {f.Arg(0)}).Real();
  o.y = f.Call(skfn_round, {f.Arg(1)}).Real();
  f.Call(skfn_draw_set_alpha, {f.Arg(5)});
  o.most = f.Of(o.list, sk_skill_uses)[o.id].Get();
  o.state.uses = o.most;
  if (o.on_bar) {
    o.state = FindOnBars(f, o.skill);
    if (!o.state.usable) o.background = 0, o.text_colour = 4210752;
  }
  o.tribe = TribeColour(f.Of(o.list, sk_skill_tribe)[o.id].Get());
  if (!o.state.usable) o.tribe = Dim(f, o.tribe);
  return o;
}

// A cost of an earlier layout as shown: on a bar with the player's modifier,
// an energy cost free while "inspired"; never below 0.
double ShownCost(const CScriptFrame& f, const Opening& o, const CValue& resource, double amount) {
  // Off a bar the table amount passes through with only the floor applied. On a bar the free
  // energy rule comes after the modifier and overrides it; a base of 2 with a modifier of -3 gives
  // -1 and is shown as 0.
  if (o.on_bar) {
    amount += Skill_Number(Game_CallByName(f, skcall_scr_skill_stat_adjust_cost, {o.skill, resource}), 0);
    if (Skill_TextOf(resource) == "energy" && Game_CallByName(f, skcall_scr_ailment_got, {"inspired"}).Bool()) {
      amount = 0;
    }
  }
  return amount < 0 ? 0 : amount;
}

// The uses box: "left/most" right- and bottom-aligned at its corner (rx, ry).
void UsesBox(const CScriptFrame& f, const Opening& o, double rx, double ry) {
  Box(f, o.background, rx - 20, ry - 8, rx + 1, ry, false);
  Align(f, 2, 2);
  f.Call(skfn_draw_set_font, {Font(f)});
  f.Call(fn_draw_set_colour, {o.text_colour});
  // Each number is turned into text before joining, so 2 left of 3 gives 2/3. Off a bar both parts
  // are the table value.
  f.Call(fn_draw_text, {rx, ry, f.Call(fn_string, {o.state.uses}) + CValue("/") + f.Call(fn_string, {o.most})});
}

}  // namespace skill_card_forms

void Skill_DrawCostMark(const CScriptFrame& f, bool summary) {
  // The card's row uses the cost icons and "Gas: "/"$: " texts; the strip its small pips and bare numbers.
  skill_card_forms::CostMark(f, f.Arg(0), f.Arg(1), Skill_TextOf(f.Arg(2)), f.Arg(3),
                             summary ? "spr_skill_pip_energy" : "spr_skill_cost_icon_energy",
                             summary ? "spr_skill_pip_durability" : "spr_skill_cost_icon_durability", summary ? 1 : 0,
                             !summary);
}

QXL_SCRIPT(scr_draw_skill_cost_summary) { Skill_DrawCostMark(f, true); }

// Lays the strip out from left to right: threat pips at x, the name after them, costs from x + 48.
// The position is used unrounded and the bars are not consulted, so an unusable skill is not
// dimmed here.
QXL_SCRIPT(scr_draw_skill_summary) {
  using namespace skill_card_forms;
  const double x = f.Arg(0).Real(), y = f.Arg(1).Real();
  const int32_t id = f.Arg(2).Int();
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const double frame = TribeColour(f.Of(list, sk_skill_tribe)[id].Get());
  Box(f, kCardColour, x, y, x + 71, y + 8, false);
  Box(f, frame, x, y - 1, x + 71, y + 8, true);
  double name_x = x;
  if (Skill_TextOf(f.Of(list, sk_skill_type)[id]) == "basic") {
    const double n = f.Of(list, sk_skill_threat)[id].Real();
    const CValue pip = f.Call(fn_asset_get_index, {CValue("spr_skill_pip_small")});
    const double pitch = f.Call(skfn_sprite_get_width, {pip}).Real() + 1;
    const CValue extra = f.Of(list, sk_skill_target_extra)[id].Get();
    const bool split = Skill_TextOf(extra) != "none";
    const double colour = ThreatColour(f, f.Of(list, sk_skill_target)[id].Get());
    const double second = split ? ThreatColour(f, extra) : 0;
    for (int32_t i = 0; i < n; ++i) {
      f.Call(fn_draw_sprite_ext, {pip, 0, x + pitch * i, y + 2, 1, 1, 0, colour, 1});
      if (split) f.Call(skfn_draw_sprite_part_ext, {pip, 0, 0, 2, 4, 2, x + pitch * i, y + 4, 1, 1, second, 1});
    }
    // Moves the name past the pips at 5 pixels each, which fits a 4-pixel pip and its gap: threat
    // 3 starts the name at x + 15. Other card types keep the name at x.
    name_x += 5 * n;
  }
  // The first five characters of the name.
  std::string name = Skill_TextOf(f.Of(list, sk_skill_name)[id]);
  size_t end = 0;
  for (int chars = 0; end < name.size() && chars < 5; ++chars) {
    // Steps over one whole UTF-8 character: the lead byte, then the following bytes of the form
    // 10xxxxxx. Cutting at five bytes could split a character; here Édith! is cut after six bytes,
    // which leaves Édith. A shorter name stays whole and an empty one stays empty.
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  name.resize(end);
  Align(f, 0, 0);
  f.Call(fn_draw_set_colour, {frame});
  f.Call(skfn_draw_set_font, {Font(f)});
  f.Call(fn_draw_text, {name_x, y, name.c_str()});
  const int32_t costs = f.Of(list, sk_skill_costs)[id].Int();
  for (int32_t i = 0; i < costs; ++i) {
    f.Call(qxl_Script_scr_draw_skill_cost_summary,
           {x + 48 + 10 * i, y, f.Of(list, sk_skill_cost)[id][i], f.Of(list, sk_skill_cost_amount)[id][i]});
  }
}

QXL_SCRIPT(scr_draw_skill_passive) {
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const CValue image = f.Arg(4).Kind() == VALUE_UNDEFINED ? CValue(0) : f.Arg(4);
  const double border = f.Of(list, sk_skill_border_w).Real();
  // Argument 2 indexes the passive sprite table, not the skill arrays the other scripts here read.
  // The border width is added to both coordinates below, so the caller passes the card's outer
  // corner.
  const CValue sprite = f.Of(list, sk_passive_skill_sprite)[f.Arg(2).Int()].Get();
  f.Call(fn_draw_sprite_ext, {sprite, image, f.Arg(0).Real() + border, f.Arg(1).Real() + border, 1, 1, 0,
                              skill_card_forms::kWhite, f.Arg(3)});
}

QXL_SCRIPT(scr_draw_skill_hanger) {
  using namespace skill_card_forms;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  const double alpha = f.Arg(2).Real();
  const double colour = f.Arg(3).Kind() == VALUE_UNDEFINED ? kWhite : f.Arg(3).Real();
  const double x = f.Call(skfn_round, {f.Arg(0)}).Real(), y = f.Call(skfn_round, {f.Arg(1)}).Real();
  const double bw = f.Of(list, sk_skill_threat_border_w).Real(), bh = f.Of(list, sk_skill_threat_border_h).Real();
  const double bx = f.Of(list, sk_skill_threat_border_x).Real();
  // Centres the plate vertically on y and lowers it by 2: a height of 20 gives -10 + 2 = -8. The
  // table's own threat_border_y, which scr_draw_skill_old_newer uses, plays no part here.
  const double by = f.Call(skfn_round, {-(bh * 0.5)}).Real() + 2;
  f.Call(fn_draw_sprite_ext, {f.Of(list, sk_skill_threat_border_sprite), 0, x + bx, y + by, 1, 1, 0, colour, alpha});
  f.Call(fn_draw_sprite_ext, {f.Of(list, sk_skill_threat_bg_sprite), 0, x + bx, y + by, 1, 1, 0, 0, alpha});
  // The middle of the plate, one pixel lower. With height 20, by is -8 and ty is y + 3, so the
  // text below is drawn at y + 1.
  const double tx = x + bx + bw * 0.5, ty = y + by + bh * 0.5 + 1;
  f.Call(skfn_draw_set_font, {Font(f)});
  Align(f, 1, 1);
  // White stands for no colour given, whether it was left out or passed in; then the game's global
  // text colour is used instead.
  const CValue text = colour != kWhite ? CValue(colour) : CValue(Global(var_TEXT_COL));
  f.Call(qxl_Script_scr_draw_text_outline, {tx, ty - 2, "_", text, 0});
}

QXL_SCRIPT(scr_draw_skill_miniature) {
  using namespace skill_card_forms;
  const Opening o = Open(f);
  const double x = o.x, y = o.y;
  Box(f, o.background, x, y, x + 32, y + 32, false);
  Box(f, o.tribe, x + 2, y + 2, x + 30, y + 30, true);
  if (Skill_TextOf(f.Of(o.list, sk_skill_type)[o.id]) == "basic") {
    ThreatPips(f, o.list, o.id, x + 16, y + 8, f.Of(o.list, sk_skill_threat)[o.id].Real() + o.state.extra,
               o.state.usable);
  }
  UsesBox(f, o, x + 30, y + 30);
  LabelOrPanel(f, o.list, o.id, x, y, 32, 32, o.on_bar, o.state, o.background, o.tribe);
  // Undoes the alpha set in Open, which would otherwise carry over to whatever is drawn next.
  f.Call(skfn_draw_set_alpha, {1});
}

QXL_SCRIPT(scr_draw_skill_old) {
  using namespace skill_card_forms;
  const Opening o = Open(f);
  // The names bind by position to the fields of Opening, in declaration order. Adding a field
  // there breaks the build, but swapping two of the same type, such as x and y, would compile and
  // silently exchange their values, here and in scr_draw_skill_old_newer.
  [[maybe_unused]] const auto& [list, skill, id, on_bar, x, y, alpha, background, text_colour, tribe, most, state] = o;
  f.Call(fn_draw_sprite_ext,
         {f.Call(fn_asset_get_index, {CValue("spr_skill_old_bg")}), 0, x, y, 1, 1, 0, background, alpha});
  f.Call(fn_draw_sprite_ext,
         {f.Call(fn_asset_get_index, {CValue("spr_skill_old_frame")}), 0, x, y, 1, 1, 0, tribe, alpha});
  // The name plate, measured in the font current before the card's own.
  const CValue name = f.Of(list, sk_skill_name)[id].Get();
  const double cx = x + 24, cy = y + 24;
  const double hw = f.Call(skfn_round, {(f.Call(skfn_string_width, {name}).Real() + 4) * 0.5}).Real();
  Box(f, background, cx - hw, cy - 5, cx + hw, cy + 5, false);
  Box(f, tribe, cx - hw, cy - 5, cx + hw, cy + 5, true);
  f.Call(fn_draw_set_colour, {o.text_colour});
  f.Call(skfn_draw_set_font, {Font(f)});
  Align(f, 1, 0);
  f.Call(fn_draw_text, {cx, cy - 3, name});
  if (Skill_TextOf(f.Of(list, sk_skill_type)[id]) == "basic") {
    ThreatPips(f, list, id, x + 24, y + 8, f.Of(list, sk_skill_threat)[id].Real() + state.extra, state.usable);
  }
  const int32_t costs = f.Of(list, sk_skill_costs)[id].Int();
  for (int32_t i = 0; i < costs; ++i) {
    const CValue resource = f.Of(list, sk_skill_cost)[id][i].Get();
    const double amount = ShownCost(f, o, resource, f.Of(list, sk_skill_cost_amount)[id][i].Real());
    f.Call(qxl_Script_scr_draw_skill_cost, {x + 16, y + 32 + 10 * i, resource, amount});
  }
  UsesBox(f, o, x + 46, y + 46);
  LabelOrPanel(f, list, id, x, y, 48, 48, on_bar, state, background, tribe);
  f.Call(skfn_draw_set_alpha, {1});
}

QXL_SCRIPT(scr_draw_skill_old_newer) {
  using namespace skill_card_forms;
  const Opening o = Open(f);
  [[maybe_unused]] const auto& [list, skill, id, on_bar, x, y, alpha, background, text_colour, tribe, most, state] = o;
  // The glow fades in over ten steps and is not clamped.
  const CValue glow = f.Call(qxl_Script_scr_tween_in_exp, {f.Arg(4), 0, 1, 10});
  f.Call(fn_draw_sprite_ext,
         {f.Call(fn_asset_get_index, {CValue("spr_skill_old_glow")}), 0, x, y, 1, 1, 0, kWhite, glow});
  f.Call(fn_draw_set_colour, {background});
  f.Call(fn_draw_sprite_ext,
         {f.Call(fn_asset_get_index, {CValue("spr_skill_border")}), 0, x, y, 1, 1, 0, tribe, alpha});
  const double tint = state.usable ? kWhite : 4210752;
  const double b = f.Of(list, sk_skill_border_w).Real();
  f.Call(fn_draw_sprite_ext, {f.Call(qxl_Script_scr_skill_get_sprite, {skill}), 0, x + b, y + b, 1, 1, 0, tint, alpha});
  if (Skill_TextOf(f.Of(list, sk_skill_type)[id]) == "basic") {
    const double threat = f.Of(list, sk_skill_threat)[id].Real() + state.extra;
    const double bx = f.Of(list, sk_skill_threat_border_x).Real(), by = f.Of(list, sk_skill_threat_border_y).Real();
    const double bw = f.Of(list, sk_skill_threat_border_w).Real(), bh = f.Of(list, sk_skill_threat_border_h).Real();
    f.Call(fn_draw_sprite_ext, {f.Of(list, sk_skill_threat_border_sprite), 0, x + bx, y + by, 1, 1, 0, tint, 1});
    const CValue fill = f.Call(fn_asset_get_index, {CValue("spr_skill_threat_fill")});
    f.Call(fn_draw_sprite_ext,
           {fill, 0, x + bx, y + by, 1, 1, 0, ThreatColour(f, f.Of(list, sk_skill_target)[id].Get()), alpha});
    const CValue extra = f.Of(list, sk_skill_target_extra)[id].Get();
    if (Skill_TextOf(extra) != "none") {
      const double half = bw * 0.5;
      // The whole plate is already filled with the first target's colour; this repaints its right
      // half. With a width of 20 it copies columns 10 to 19 and places them 10 pixels in, so they
      // land where they came from.
      f.Call(skfn_draw_sprite_part_ext,
             {fill, 0, half, 0, half, bh, x + bx + half, y + by, 1, 1, ThreatColour(f, extra), alpha});
    }
    f.Call(skfn_draw_set_font, {Font(f)});
    Align(f, 1, 1);
    f.Call(fn_draw_set_colour, {kWhite});
    f.Call(qxl_Script_scr_draw_text_outline,
           {x + bx + bw * 0.5, y + by + bh * 0.5 + 1, f.Call(fn_string, {threat}), kWhite, 0});
  }
  // Costs: a glow for each lowered one, then one framed pip per point above the card.
  const int32_t costs = f.Of(list, sk_skill_costs)[id].Int();
  std::vector<CValue> resources;
  std::vector<double> running;
  double total = 0;
  for (int32_t i = 0; i < costs; ++i) {
    const CValue resource = f.Of(list, sk_skill_cost)[id][i].Get();
    const double base = f.Of(list, sk_skill_cost_amount_original)[id][i].Real();
    // Off a bar the amount equals the base, so no glow can appear there. On a bar a base of 2 with
    // a modifier of -1 gives 1, which is lower and glows.
    const double amount = on_bar ? ShownCost(f, o, resource, base) : base;
    if (amount < base) {
      f.Call(fn_draw_sprite_ext, {f.Of(list, sk_cost_effect_sprite), f.Of(list, sk_cost_effect_ii), x, y, 1, 1, 0,
                                  ThreatColour(f, resource), 1});
    }
    resources.push_back(resource);
    total += amount;
    running.push_back(total);
  }
  if (total > 0) {
    const double step = f.Of(list, sk_cost_frame_w).Real();
    const double x0 = x + 16 - step * total * 0.5;
    const CValue cap = f.Call(fn_asset_get_index, {CValue("spr_skill_cost_cap")});
    const CValue pip = f.Call(fn_asset_get_index, {CValue("spr_skill_cost_pip")});
    f.Call(fn_draw_sprite, {cap, 0, x0 - 2, y - 4});
    size_t k = 0;
    for (int32_t j = 0; j < total; ++j) {
      const double px = x0 + step * j;
      f.Call(fn_draw_sprite, {f.Of(list, sk_cost_frame_sprite), 0, px, y - 4});
      if (CValue(double(j)) == CValue(total - 1)) f.Call(fn_draw_sprite, {cap, 1, px + step, y - 4});
      // Moves to the next resource when the pips of the current one are used up: costs of 2 energy
      // and 1 gas give running 2, 3, so pips 0 and 1 take entry 0 and pip 2 takes entry 1. The
      // second test keeps k inside the list.
      if (j >= running[k] && k + 1 < running.size()) ++k;
      f.Call(fn_draw_sprite_ext, {pip, 0, px, y - 4, 1, 1, 0, ThreatColour(f, resources[k]), alpha});
    }
  }
  if (state.uses.Real() <= 10) {
    const double ux = f.Of(list, sk_uses_x).Real(), uy = f.Of(list, sk_uses_y_start).Real();
    const double uh = f.Of(list, sk_uses_h).Real();
    // Stacks the marks upward from uy, since a smaller y is higher. With 2 uses left of 3, marks 0
    // and 1 take frame 1 and mark 2 takes frame 0.
    for (int32_t u = 0; u < most.Real(); ++u) {
      f.Call(fn_draw_sprite, {f.Of(list, sk_uses_sprite), u < state.uses.Real() ? 1 : 0, x + ux, y + uy - uh * u});
    }
  }
  LabelOrPanel(f, list, id, x, y, 32, 32, on_bar, state, background, tribe);
  f.Call(skfn_draw_set_alpha, {1});
}

SK_BIND_SCRIPT(scr_draw_skill_summary)
SK_BIND_SCRIPT(scr_draw_skill_cost_summary)
SK_BIND_SCRIPT(scr_draw_skill_passive)
SK_BIND_SCRIPT(scr_draw_skill_miniature)
SK_BIND_SCRIPT(scr_draw_skill_hanger)
SK_BIND_SCRIPT(scr_draw_skill_old)
SK_BIND_SCRIPT(scr_draw_skill_old_newer)
