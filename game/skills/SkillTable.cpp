// The skill table (obj_skill_list): skill cards from skills.tmr and passive
// skills from passive_skills.tmr as parallel arrays by id, the fields derived
// from them, the card layout constants and the shared cost-effect frame.
// Invariants: every counted record has every field the rest of the game reads
// (a missing one is reported and takes its default); record 0 starts as the
// test record, so a first record that leaves a field out keeps its value; the
// table is read once and never again.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_table {

// The placeholder in card texts that StoreText replaces with the name of the skill's target.
const char kSection[] = "\xC2\xA7target";

// Element i of a field, undefined when the field never reached it.
CValue At(ZqrObjectBase* list, const CVariableBinding& field, int32_t i) {
  // Arrays grow only as far as the last record that wrote the field. If the last record with a
  // value is 4, the array has 5 entries, and asking for record 7 gives undefined instead of
  // reading past the end.
  const CValue array = Var(list, field);
  if (array.Kind() != VALUE_ARRAY || i < 0 || i >= array.Length()) return CValue();
  return array[i];
}

// Only writes a debug message; loading goes on, and the caller supplies the default.
void Report(const CScriptFrame& f, const char* file, int32_t record, const char* key, const std::string& what) {
  const std::string line = std::string(file) + ": record " + std::to_string(record) + ", key " + key + ": " + what;
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
}

// Defaults for a record about to be read, placed before its lines so that they can overwrite them.
// Fields that are required have no default here, because CloseSkill could then no longer tell that
// they were missing.
void OpenSkill(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  Var(list, sk_skill_target_extra)[r] = CValue("none");
  Var(list, sk_skill_condition)[r] = CValue("none");
  // Also a marker: StoreType takes a sprite equal to this one as a card without art of its own.
  Var(list, sk_skill_sprite)[r] = f.Call(fn_asset_get_index, {CValue("spr_skill_art_basic")});
  Var(list, sk_skill_pattern)[r] = CValue("EXE");
  Var(list, sk_skill_swift)[r] = CValue(false);
  Var(list, sk_skill_pierce)[r] = CValue(false);
  Var(list, sk_skill_target)[r] = CValue("error");
  Var(list, sk_skill_amount)[r] = CValue(0);
}

// The fields every reader of the table needs: a record without one would
// stop the first card or play that reads it, so it is said once and defaulted.
void CloseSkill(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  struct Required {
    const CVariableBinding* field;
    const char* key;
    const char* text;  // null: the number 0
  };
  // The defaults suit Derive: an empty tribe keeps the skill out of the player's list, and "none"
  // takes its branch for skills without costs.
  const Required required[] = {{&sk_skill_tribe, "tribe:", ""},
                               {&sk_skill_type, "type:", ""},
                               {&sk_skill_cost_string, "cost_string:", "none"},
                               {&sk_skill_uses, "uses:", nullptr}};
  for (const Required& q : required) {
    // Only undefined counts as missing. An empty text or a 0 from the file is kept and not
    // reported.
    if (At(list, *q.field, r).Kind() != VALUE_UNDEFINED) continue;
    Report(f, "skills.tmr", r, q.key, "missing, the default is taken");
    Var(list, *q.field)[r] = q.text != nullptr ? CValue(q.text) : CValue(0);
  }
}

// A non-basic skill still showing the basic art shows the special art.
void StoreType(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& type) {
  Var(list, sk_skill_type)[r] = type;
  // Basic skills keep the basic art. For the others the order of lines doesn't matter: a sprite
  // read before the type is kept if it isn't the basic one, and a sprite read later overwrites the
  // special art.
  if (Skill_TextOf(type) == "basic") return;
  const CValue basic = f.Call(fn_asset_get_index, {CValue("spr_skill_art_basic")});
  const CValue sprite = At(list, sk_skill_sprite, r);
  if (sprite.Kind() != VALUE_UNDEFINED && sprite == basic) {
    Var(list, sk_skill_sprite)[r] = f.Call(fn_asset_get_index, {CValue("spr_skill_art_special")});
  }
}

// "swift:" and "target:" count only when they came before the text.
void StoreText(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& value) {
  CValue text = value;
  // The prefix is added before the definitions are replaced, so it goes through the same
  // replacement: a swift card with "Gain 2" is processed as "SWIFT: Gain 2".
  if (At(list, sk_skill_swift, r).Bool()) text = CValue("SWIFT: ") + value;
  text = f.Call(qxl_Script_scr_string_replace_definitions, {text});
  std::string body = Skill_TextOf(text);
  // The target is looked up only if the placeholder occurs. This comes after the definitions, so
  // the inserted name isn't expanded again.
  if (body.find(kSection) != std::string::npos) {
    const CValue name = f.Call(qxl_Script_scr_definition_get_name, {At(list, sk_skill_target, r)});
    Text_ReplaceAll(&body, kSection, Skill_TextOf(f.Call(fn_string, {name})));
  }
  Var(list, sk_skill_text)[r] = CValue(body.c_str());
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;

// Each row ties a key to its field, cleaning and conversion; "type:" and "text:" name a function
// that stores the value itself. "threat:", "resource:" and "discount:" get no default from
// OpenSkill or CloseSkill, so a new reader must allow for undefined.
const TextTableDesc kSkills{
    "skills.tmr",
    &sk_skills,
    true,
    {
        {"dev_name:", &sk_skill, kClean, TextTableConv::Text},
        {"title:", &sk_skill_name, TABLE_CLEAN_QUOTES, TextTableConv::Text},
        {"sprite:", &sk_skill_sprite, kClean, TextTableConv::Asset},
        {"pattern:", &sk_skill_pattern, kClean, TextTableConv::Text},
        {"swift:", &sk_skill_swift, kClean, TextTableConv::Number},
        {"pierce:", &sk_skill_pierce, kClean, TextTableConv::Number},
        {"tribe:", &sk_skill_tribe, kClean, TextTableConv::Text},
        {"type:", &sk_skill_type, kClean, TextTableConv::Text, 0, nullptr, &StoreType},
        {"cost_string:", &sk_skill_cost_string, kClean, TextTableConv::Text},
        {"threat:", &sk_skill_threat, kClean, TextTableConv::Number},
        {"target:", &sk_skill_target, kClean, TextTableConv::Text},
        {"target_extra:", &sk_skill_target_extra, kClean, TextTableConv::Text},
        {"resource:", &sk_skill_resource_string, kClean, TextTableConv::Text},
        {"condition:", &sk_skill_condition, kClean, TextTableConv::Text},
        {"discount:", &sk_skill_discount, kClean, TextTableConv::Number},
        {"amount:", &sk_skill_amount, kClean, TextTableConv::Number},
        {"uses:", &sk_skill_uses, kClean, TextTableConv::Number},
        {"text:", &sk_skill_text, kClean | TABLE_CLEAN_TABS, TextTableConv::Text, 0, nullptr, &StoreText},
    },
    &OpenSkill,
    &CloseSkill,
};

// Gives a default to each of the four fields in the passive table, which is why that table needs
// no closing check.
void OpenPassive(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  Var(list, sk_passive_skill)[r] = CValue("error");
  Var(list, sk_passive_skill_name)[r] = CValue("error");
  Var(list, sk_passive_skill_desc)[r] = CValue("error");
  Var(list, sk_passive_skill_sprite)[r] = f.Call(fn_asset_get_index, {CValue("spr_skill_art_passive")});
}

const TextTableDesc kPassives{
    "passive_skills.tmr",
    &sk_passive_skills,
    true,
    {
        {"dev_name:", &sk_passive_skill, kClean, TextTableConv::Text},
        {"title:", &sk_passive_skill_name, kClean, TextTableConv::Text},
        {"desc:", &sk_passive_skill_desc, kClean, TextTableConv::Text},
        {"sprite:", &sk_passive_skill_sprite, kClean, TextTableConv::Asset},
    },
    &OpenPassive,
};

// A cost or resource list: entries "name:amount", amounts from the digits of
// the whole entry, times the stat's modifier. Returns the entry count.
int32_t ParseList(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& text, const char* key,
                  const CVariableBinding& names, const CVariableBinding& amounts, const CVariableBinding* originals) {
  // The entry "gas:12" with a modifier of 0.5 stores the name "gas", the amount 6 and, where
  // originals are kept, 12.
  const CValue entries = f.Call(qxl_Script_scr_string_get_tags_arr, {text});
  const int32_t count = entries.Length();
  for (int32_t j = 0; j < count; ++j) {
    const std::string entry = Skill_TextOf(entries[j]);
    const size_t colon = entry.find(':');
    // An entry without a colon gets an empty name but still counts as an entry.
    const std::string name = colon == std::string::npos ? std::string() : entry.substr(0, colon);
    std::string digits;
    for (char c : entry) {
      // Keeps digits only, from the name as well: "gas2:3" would give 23, and "gas:1.5" would give
      // 15. Names must be free of digits and amounts must be whole and not negative.
      if (c >= '0' && c <= '9') digits += c;
    }
    double amount = 0;
    // The entry is kept with an amount of 0, so the indexes of the following entries don't shift.
    if (digits.empty()) {
      Report(f, "skills.tmr", i, key, "no amount in \"" + entry + "\", the default is kept");
    } else {
      amount = f.Call(fn_real, {CValue(digits.c_str())}).Real();
    }
    const CValue modifier = f.Call(qxl_Script_scr_skill_get_stat_modifier, {CValue(name.c_str())});
    Var(list, names)[i][j] = CValue(name.c_str());
    Var(list, amounts)[i][j] = CValue(amount * modifier.Real());
    // The amount before the modifier. Costs keep it beside the modified one; resources pass null
    // and don't.
    if (originals != nullptr) Var(list, *originals)[i][j] = CValue(amount);
  }
  return count;
}

// Needs the finished skill records, with the defaults from CloseSkill, and runs once over all of
// them. It doesn't touch the passive skills.
void Derive(const CScriptFrame& f, ZqrObjectBase* list) {
  Var(list, sk_player_skills) = CValue(0);
  Var(list, sk_player_skill_id) = f.Call(fn_array_create, {CValue(0)});
  const int32_t skills = Var(list, sk_skills).Int();
  for (int32_t i = 0; i < skills; ++i) {
    Var(list, sk_skill_costs)[i] = CValue(0);
    const CValue costs = At(list, sk_skill_cost_string, i);
    if (Skill_TextOf(costs) != "none") {
      Var(list, sk_skill_costs)[i] = CValue(ParseList(f, list, i, costs, "cost_string:", sk_skill_cost,
                                                      sk_skill_cost_amount, &sk_skill_cost_amount_original));
    } else {
      // The count stays 0, so a loop over the costs doesn't reach this entry. It is there for code
      // that reads entry 0 without looking at the count.
      Var(list, sk_skill_cost)[i][0] = CValue("0");
      Var(list, sk_skill_cost_amount)[i][0] = CValue(-1);
      Var(list, sk_skill_cost_amount_original)[i][0] = CValue(-1);
    }
    // Only skills of type "resource" get a resource count; for the others this loop writes none.
    if (Skill_TextOf(At(list, sk_skill_type, i)) == "resource") {
      const CValue resources = At(list, sk_skill_resource_string, i);
      Var(list, sk_skill_resources)[i] =
          CValue(ParseList(f, list, i, resources, "resource:", sk_skill_resource, sk_skill_resource_amount, nullptr));
    }
    if (Skill_TextOf(At(list, sk_skill_tribe, i)) == "player") {
      // The count is also the next free index, so it must grow after the write. If skills 0, 2 and
      // 5 are the player's, the list is 0, 2, 5 and the count 3.
      Var(list, sk_player_skill_id)[Var(list, sk_player_skills).Int()] = CValue(i);
      ++Var(list, sk_player_skills);
    }
    Var(list, sk_skill_active_uses)[i] = At(list, sk_skill_uses, i);
    const CValue pattern = At(list, sk_skill_pattern, i);
    // A pattern of one character marks a single target. The default "EXE" has three and gives
    // false, as does a pattern that isn't text.
    Var(list, sk_skill_single_target)[i] = CValue(pattern.Text() != nullptr && Skill_Characters(pattern) == 1);
    Var(list, sk_skill_tree)[i] = CValue("none");
  }
}

// The order matters: sprites are stored before they are measured, and the card size and border are
// set before the positions worked out from them.
void Layout(const CScriptFrame& f, ZqrObjectBase* list) {
  auto self = [&](const CVariableBinding& b) { return Var(list, b); };
  auto round = [&](double x) { return f.Call(skfn_round, {CValue(x)}); };
  self(sk_skill_threat_border_sprite) = f.Call(fn_asset_get_index, {CValue("spr_skill_threat_border")});
  self(sk_skill_threat_bg_sprite) = f.Call(fn_asset_get_index, {CValue("spr_skill_threat_bg")});
  self(sk_skill_wh) = CValue(32);
  self(sk_skill_wh_patch) = CValue(40);
  self(sk_skill_border_w) = CValue(0);
  self(sk_skill_threat_border_w) = f.Call(skfn_sprite_get_width, {self(sk_skill_threat_border_sprite)});
  self(sk_skill_threat_border_h) = f.Call(skfn_sprite_get_height, {self(sk_skill_threat_border_sprite)});
  const double wh = self(sk_skill_wh).Real(), bw = self(sk_skill_threat_border_w).Real();
  const double bh = self(sk_skill_threat_border_h).Real();
  self(sk_skill_threat_border_x) = round(wh * 0.5 - bw * 0.5);
  // The patch card is 8 wider, which moves its centre by 4, and the 4 is taken off again. With a
  // border width of 12 both cards get 10: 16 - 6, and 20 - 6 - 4.
  self(sk_skill_threat_border_x_patch) = CValue(round(self(sk_skill_wh_patch).Real() * 0.5 - bw * 0.5).Real() - 4);
  // Centres the border on the card's bottom edge, then lifts it by 2: a height of 10 gives 32 - 5
  // - 2 = 25.
  self(sk_skill_threat_border_y) = CValue(round(wh - bh * 0.5).Real() - 2);
  self(sk_uses_sprite) = f.Call(fn_asset_get_index, {CValue("spr_skill_uses")});
  self(sk_uses_w) = f.Call(skfn_sprite_get_width, {self(sk_uses_sprite)});
  self(sk_uses_h) = f.Call(skfn_sprite_get_height, {self(sk_uses_sprite)});
  const double border = self(sk_skill_border_w).Real();
  // Places the uses mark in the bottom right corner, inside the border: with a mark 8 wide, x is
  // 32 - 0 - 8 = 24.
  self(sk_uses_x) = CValue(wh - border - self(sk_uses_w).Real());
  self(sk_uses_y_start) = CValue(wh - border - self(sk_uses_h).Real());
  self(sk_cost_frame_sprite) = f.Call(fn_asset_get_index, {CValue("spr_skill_cost_frame")});
  self(sk_cost_frame_w) = f.Call(skfn_sprite_get_width, {self(sk_cost_frame_sprite)});
  self(sk_cost_effect_sprite) = f.Call(fn_asset_get_index, {CValue("spr_skill_cost_effect")});
  self(sk_cost_effect_ii) = CValue(0);
  self(sk_cost_effect_iis) = f.Call(skfn_sprite_get_number, {self(sk_cost_effect_sprite)});
  // Frames per step: each frame of the cost effect lasts about 5 steps.
  self(sk_cost_effect_is) = CValue(0.2);
  self(sk_tc_energy) = CValue(4831836);
  self(sk_tc_gas) = CValue(5740031);
  self(sk_tc_money) = CValue(48639);
  self(sk_tc_durability) = CValue(15773184);
  self(sk_tc_all) = CValue(989454);
}

// Record 0 before the file: what a first record leaves out comes from here.
void TestRecord(ZqrObjectBase* list) {
  Var(list, sk_skills) = CValue(1);
  Var(list, sk_skill)[0] = CValue("test_skill");
  Var(list, sk_skill_name)[0] = CValue("Test Skill");
  Var(list, sk_skill_tribe)[0] = CValue("player");
  Var(list, sk_skill_type)[0] = CValue("basic");
  Var(list, sk_skill_cost_string)[0] = CValue("energy:1,gas:1");
  Var(list, sk_skill_threat)[0] = CValue(3);
  Var(list, sk_skill_target)[0] = CValue("energy");
  Var(list, sk_skill_uses)[0] = CValue(2);
  Var(list, sk_skill_text)[0] = CValue("test skill");
  // Sets the count back, so the test record isn't counted and the file's first record takes index
  // 0. If that record has no "uses:" line, it keeps the 2 from above and CloseSkill reports
  // nothing.
  Var(list, sk_skills) = CValue(0);
}

}  // namespace skill_table

QXL_EVENT(obj_skill_list, Create, 0) {
  // The order is fixed: the test record must be in place before the file is read over it, and
  // Derive needs the skill count and texts from that read.
  skill_table::Layout(f, f.self);
  skill_table::TestRecord(f.self);
  TextTable_Read(f, f.self, skill_table::kSkills);
  skill_table::Derive(f, f.self);
  TextTable_Read(f, f.self, skill_table::kPassives);
}

QXL_EVENT(obj_skill_list, Step, 0) {
  f.Self(sk_cost_effect_ii) += f.Self(sk_cost_effect_is);
  // Compares with >= because the frame grows in fractions and may step past the frame count
  // without meeting it exactly. Restarting at 0 drops any excess.
  if (f.Self(sk_cost_effect_ii) >= f.Self(sk_cost_effect_iis)) f.Self(sk_cost_effect_ii) = CValue(0);
}
