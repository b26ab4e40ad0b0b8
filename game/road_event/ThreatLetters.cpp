// The threat keys and their lookups: twenty exact strings in six groups
// (energy, gas, money, durability, none, all), each giving a sprite by role
// or a menu text. Invariants: comparison is byte-exact (no folding, no
// trimming, non-strings match nothing); every other value gets the fallback
// row, and the text fallback "error" is never looked up.
#include <cstring>
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace threat_letters {

// The order matters: the values index the rows of kSprites and the entries of kGroupNames.
// kNotAKey must stay last, as its value 6 is the fallback row.
enum Group { kEnergy, kGas, kMoney, kDurability, kNone, kAll, kNotAKey };

struct KeyGroup {
  const char* key;
  Group group;
};
// Each key appears once, so the order of entries does not affect the result. The letter R, which
// the threat row uses for a random target, has no entry and gets the fallback.
constexpr KeyGroup kKeys[] = {{"E", kEnergy},
                              {"e", kEnergy},
                              {"energy", kEnergy},
                              {"G", kGas},
                              {"g", kGas},
                              {"gas", kGas},
                              {"M", kMoney},
                              {"m", kMoney},
                              {"money", kMoney},
                              {"D", kDurability},
                              {"d", kDurability},
                              {"durability", kDurability},
                              {"car_health", kDurability},
                              {"carhealth", kDurability},
                              {"X", kNone},
                              {"x", kNone},
                              {"none", kNone},
                              {"A", kAll},
                              {"a", kAll},
                              {"all", kAll}};

// Kind and null text are tested before the text is read. Then the whole string is compared with
// each key in turn: "gas" gives kGas, while "Gas" and "gas " give kNotAKey.
Group GroupOf(const CValue& key) {
  if (key.Kind() != VALUE_STRING || key.Text() == nullptr) return kNotAKey;
  const std::string text = re_kit::Text(key);
  for (const KeyGroup& k : kKeys) {
    if (text == k.key) return k.group;
  }
  return kNotAKey;
}

// The values are the column numbers of kSprites, so a new role needs a column in each row there.
enum Role { kIcon, kStatus, kFade, kSolution };

// Sprite asset names by group (rows) and role (columns); the last row is the fallback.
constexpr const char* kSprites[7][4] = {
    {"spr_threat_icon_energy", "spr_threat_status_energy", "spr_threat_fade_energy", "spr_threat_solution_energy"},
    {"spr_threat_icon_gas", "spr_threat_status_gas", "spr_threat_fade_gas", "spr_threat_solution_gas"},
    {"spr_threat_icon_money", "spr_threat_status_money", "spr_threat_fade_money", "spr_threat_solution_money"},
    {"spr_threat_icon_durability", "spr_threat_status_durability", "spr_threat_fade_durability",
     "spr_threat_solution_durability"},
    {"spr_threat_none", "spr_threat_none", "spr_threat_none_fade", "spr_threat_none"},
    {"spr_threat_all", "spr_threat_all", "spr_threat_all", "spr_threat_all"},
    {"spr_threat_icon_energy", "spr_threat_status_energy", "spr_threat_fade_energy", "spr_threat_icon_energy"},
};
// There is no entry for kNotAKey; indexing with it would read past the end, which is why Text
// returns before it gets here.
constexpr const char* kGroupNames[6] = {"energy", "gas", "money", "durability", "none", "all"};

// Needs no check for an unknown key because row 6 exists: "m" with kFade reads kSprites[2][2],
// spr_threat_fade_money. An unknown key shows the energy sprites, with the plain energy icon in
// the solution column.
void Sprite(CScriptFrame& f, Role role) { f.Return(re_kit::Obj(f, kSprites[GroupOf(f.Arg(0))][role])); }
// Builds the menu text key from the group, not from the spelling passed in, so "D" and "carhealth"
// with "_desc" both look up "target_durability_desc".
void Text(CScriptFrame& f, const char* suffix) {
  const Group g = GroupOf(f.Arg(0));
  if (g == kNotAKey) {
    f.Return(CValue("error"));
    return;
  }
  const std::string key = std::string("target_") + kGroupNames[g] + suffix;
  f.Return(f.Call(qxl_Script_scr_menu_text_get, {CValue(key.c_str())}));
}

}  // namespace threat_letters

// The six scripts take the key as their first argument and differ only in the role or suffix they
// pass on.
QXL_SCRIPT(scr_threat_get_icon) { threat_letters::Sprite(f, threat_letters::kIcon); }
QXL_SCRIPT(scr_threat_get_icon_status) { threat_letters::Sprite(f, threat_letters::kStatus); }
QXL_SCRIPT(scr_threat_get_fade_icon) { threat_letters::Sprite(f, threat_letters::kFade); }
QXL_SCRIPT(scr_threat_get_solution_icon) { threat_letters::Sprite(f, threat_letters::kSolution); }
// The title and description suffixes differ, so "g" looks up "target_gas_desc_title" here and
// "target_gas_desc" in the script below. The pattern's hover test passes both results to one
// tooltip.
QXL_SCRIPT(scr_threat_get_name) { threat_letters::Text(f, "_desc_title"); }
QXL_SCRIPT(scr_threat_get_desc) { threat_letters::Text(f, "_desc"); }

RE_BIND_SCRIPT(scr_threat_get_icon)
RE_BIND_SCRIPT(scr_threat_get_icon_status)
RE_BIND_SCRIPT(scr_threat_get_fade_icon)
RE_BIND_SCRIPT(scr_threat_get_solution_icon)
RE_BIND_SCRIPT(scr_threat_get_name)
RE_BIND_SCRIPT(scr_threat_get_desc)
