// The active road effects per road type: which installed upgrades, skills
// on the skill bars and riding hitchhikers' perks act on each road type, and
// the box text the map shows for a highlighted or hovered type.
// Invariants: the lists are rebuilt whole on every call (opening the map
// twice never doubles them); entries beyond bonuses[rt] are ignored; the
// shown type is a road-type index 0..3 or -1.
#include <string>

#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"

namespace road_bonuses {

using namespace map_kit;

void Add(const CScriptFrame& f, int32_t rt, const CValue& value, const char* type, bool positive) {
  f.Call(qxl_Script_scr_map_add_road_bonus, {CValue(rt), value, CValue(type), CValue(positive)});
}

void Upgrade(const CScriptFrame& f, int32_t rt, const char* name) {
  const CValue id = Call(f, mcall_scr_upgrade_get_id, {CValue(name)});
  if (Flag(Call(f, mcall_scr_upgrade_got, {id}))) Add(f, rt, id, "upgrade", true);
}

std::string Name(const CScriptFrame& f, const CValue& type, const CValue& value) {
  if (IsText(type, "upgrade")) return Str(f, Call(f, mcall_scr_upgrade_get_name, {value}));
  if (IsText(type, "hh_perk")) return Str(f, Call(f, mcall_scr_passive_skill_get_name, {value}));
  if (IsText(type, "skill")) return Str(f, Call(f, mcall_scr_skill_get_name, {value}));
  return "";
}

}  // namespace road_bonuses

QXL_SCRIPT(scr_map_set_road_bonuses) {
  using namespace road_bonuses;
  for (int32_t rt = 0; rt < 4; ++rt) {
    f.Self(mv_bonuses)[rt] = CValue(0);
    const CValue name = Elem(f.Self(mv_rl_road_type).Get(), rt);
    if (IsText(name, "rough")) {
      Upgrade(f, rt, "rally_wheels");
      const CValue skill = Call(f, mcall_scr_skill_get_id, {CValue("take_in_nature")});
      if (Flag(Call(f, mcall_scr_skill_got, {skill}))) Add(f, rt, skill, "skill", true);
      Upgrade(f, rt, "spoiler_2");
    } else if (IsText(name, "motorway")) {
      for (const char* u : {"sport_tires", "spoiler_1", "exhaustpipe"}) Upgrade(f, rt, u);
    } else if (IsText(name, "country")) {
      Upgrade(f, rt, "muffler");
    } else if (IsText(name, "city")) {
      if (Flag(Call(f, mcall_scr_hh_got_perk, {CValue("hh_city_hate")}))) {
        Add(f, rt, Call(f, mcall_scr_passive_skill_get_id, {CValue("hh_city_hate")}), "hh_perk", false);
      }
    }
  }
  for (int32_t rt = 0; rt < 4; ++rt) {
    std::string text = "Active Road Effects:\n";
    const int32_t n = Int(Elem(f.Self(mv_bonuses).Get(), rt), 0);
    const CValue values = Elem(f.Self(mv_bonus).Get(), rt), types = Elem(f.Self(mv_bonus_type).Get(), rt);
    const CValue positive = Elem(f.Self(mv_bonus_positive).Get(), rt);
    for (int32_t i = 0; i < n; ++i) {
      const std::string name = Name(f, Elem(types, i), Elem(values, i));
      text += Flag(Elem(positive, i)) ? "[c_bonus_pos] + " : "[c_bonus_neg] - ";
      text += name + "\n[/color]";
    }
    f.Self(mv_bonus_string)[rt] = CValue(text.c_str());
  }
}
GAME_BIND_SCRIPT(scr_map_set_road_bonuses);

QXL_SCRIPT(scr_map_add_road_bonus) {
  using namespace road_bonuses;
  const int32_t rt = Int(f.Arg(0), 0);
  const int32_t n = Int(Elem(f.Self(mv_bonuses).Get(), rt), 0);
  f.Self(mv_bonus)[rt][n] = f.Arg(1);
  f.Self(mv_bonus_type)[rt][n] = f.Arg(2);
  f.Self(mv_bonus_positive)[rt][n] = f.Arg(3);
  f.Self(mv_bonuses)[rt] = CValue(n + 1);
}
GAME_BIND_SCRIPT(scr_map_add_road_bonus);

QXL_SCRIPT(scr_map_show_rt_bonus) {
  using namespace road_bonuses;
  const CValue id = Call(f, mcall_scr_road_type_get_id, {f.Arg(0)});
  road_kit::Write(f, "obj_map", mv_current_bonus_show, IsNumber(id) ? id : CValue(-1));
}
GAME_BIND_SCRIPT(scr_map_show_rt_bonus);
