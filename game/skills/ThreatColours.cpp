// A resource's letter or word to its colour, note sprite and note icon.
// Invariants: keys compare as whole, case-sensitive strings; "A"/"all" is
// white and "X"/"none" black, while anything outside the table takes
// tc_all; the colours are read from the skill table at each call.
#include <cstring>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace threat_colours {

// The order carries meaning: the first four values index kNotes, and Sprite picks them out with c
// <= kDurability. Adding or moving a resource means changing the enum, kNotes and that test
// together.
enum Class { kEnergy, kGas, kMoney, kDurability, kAll, kNone, kOutside };

struct Key {
  const char* text;
  Class cls;
};
// Both cases of a letter are listed because the comparison is exact; "Gas" matches no entry and
// ends up as kOutside.
const Key kKeys[] = {{"energy", kEnergy},
                     {"E", kEnergy},
                     {"e", kEnergy},
                     {"gas", kGas},
                     {"G", kGas},
                     {"g", kGas},
                     {"money", kMoney},
                     {"M", kMoney},
                     {"m", kMoney},
                     {"durability", kDurability},
                     {"car_health", kDurability},
                     {"carhealth", kDurability},
                     {"D", kDurability},
                     {"d", kDurability},
                     {"all", kAll},
                     {"A", kAll},
                     {"a", kAll},
                     {"none", kNone},
                     {"X", kNone},
                     {"x", kNone}};

Class ClassOf(const CValue& v) {
  const char* text = v.Text();
  // A value that yields no text counts as outside the table, and the check keeps a null pointer
  // away from strcmp.
  if (text == nullptr) return kOutside;
  for (const Key& k : kKeys) {
    if (std::strcmp(k.text, text) == 0) return k.cls;
  }
  return kOutside;
}

const char* const kNotes[] = {"energy", "gas", "money", "durability"};

CValue Sprite(const CScriptFrame& f, const CValue& v, const char* prefix) {
  const Class c = ClassOf(v);
  // Only the four resources have a name of their own: with the prefix "spr_skill_note_", "G" gives
  // spr_skill_note_gas, while "A", "X" and unknown text give spr_skill_note_neutral.
  const std::string name = std::string(prefix) + (c <= kDurability ? kNotes[c] : "neutral");
  return f.Call(fn_asset_get_index, {CValue(name.c_str())});
}

}  // namespace threat_colours

// The resource colours are fields of obj_skill_list, so a change made there shows in the next
// call; only the colours for kAll and kNone are fixed here.
QXL_SCRIPT(scr_skill_threat_get_color) {
  using namespace threat_colours;
  const CValue list = Game_ObjectIndex(f, "obj_skill_list");
  switch (ClassOf(f.Arg(0))) {
    case kEnergy:
      f.Return(f.Of(list, sk_tc_energy).Get());
      return;
    case kGas:
      f.Return(f.Of(list, sk_tc_gas).Get());
      return;
    case kMoney:
      f.Return(f.Of(list, sk_tc_money).Get());
      return;
    case kDurability:
      f.Return(f.Of(list, sk_tc_durability).Get());
      return;
    case kAll:
      f.Return(CValue(16777215));
      return;
    case kNone:
      f.Return(CValue(0));
      return;
    case kOutside:
      // Unknown text follows the list's tc_all field, which need not equal the fixed white
      // returned for "all".
      f.Return(f.Of(list, sk_tc_all).Get());
      return;
  }
}
QXL_SCRIPT(scr_skill_threat_get_note_sprite) { f.Return(threat_colours::Sprite(f, f.Arg(0), "spr_skill_note_")); }
QXL_SCRIPT(scr_skill_threat_get_note_icon_sprite) {
  f.Return(threat_colours::Sprite(f, f.Arg(0), "spr_skill_note_icon_"));
}
SK_BIND_SCRIPT(scr_skill_threat_get_color);
SK_BIND_SCRIPT(scr_skill_threat_get_note_sprite);
SK_BIND_SCRIPT(scr_skill_threat_get_note_icon_sprite);
