// A world of plain structs for the skill scripts: asset_get_index answers a
// struct for each object the skills read (so obj_skill_list, obj_skill_ui and
// the others are separate, as in a game), a number for each art name, and -1
// otherwise; sprite sizes come from a small table. Scripts of other parts are
// stand-ins bound to their global names: each call is logged as
// "name(arg,arg)" and answers what the test set for it (undefined otherwise).
#pragma once

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/frame/FrameScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace skill_fixture {

// Kept in a function static, so the map outlives a test and SetUp has to clear it. FakeAssetIndex
// looks names up here, FakeExists goes from a struct back to its name, and FakeCreate files the
// latest struct it made under "created". The pointers are plain ones, so the structs must be kept
// alive elsewhere. Reading with [] adds an unknown name with a null pointer that FakeAssetIndex
// would then find, so register a name before asking for it.
inline std::map<std::string, ZqrObjectBase*>& Objects() {
  static std::map<std::string, ZqrObjectBase*> objects;
  return objects;
}
// Position is identity: the art at index i has the asset number 1000 + i, and SizeOf and ArtOrText
// turn that number back into a name. Entries can be appended during set-up, but reordering or
// removing them after a script has read a number would change what that number means.
inline std::vector<std::string>& Art() {
  static std::vector<std::string> art;
  return art;
}
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// Answers by "name" or by "name(first argument)" (the latter wins).
inline std::map<std::string, CValue>& Answers() {
  // Answers stay in force until they are replaced, erased or cleared by SetUp, so an answer given
  // early in a test also holds for its later steps.
  static std::map<std::string, CValue> answers;
  return answers;
}

// Gives the form in which arguments appear in the log and in the keys of Answers. Text is tested
// first, then the kinds that have no number, and the rest is read as a real.
inline std::string TextOfArg(const RValue& r) {
  const CValue v(r);
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_UNDEFINED) return "undefined";
  if (v.Kind() == VALUE_OBJECT) return "object";
  char buffer[32];
  // Ten significant digits keep colours whole: 8492697 prints as it stands, where a plain %g would
  // give 8.4927e+06. Whole numbers come out without a decimal point, so 100.0 is logged as "100".
  std::snprintf(buffer, sizeof buffer, "%.10g", v.Real());
  return buffer;
}

// Objects are searched before art, so a name registered in both answers its struct. With the list
// from SetUp, "spr_skill_art_basic" answers 1000 and "spr_skill_threat_border", the fourth entry,
// 1003.
inline void FakeAssetIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string name = TextOfArg(args[0]);
  auto object = Objects().find(name);
  if (object != Objects().end()) {
    const CValue value = CValue::Object(object->second);
    RValue_Assign(result, &value.v);
    return;
  }
  for (size_t i = 0; i < Art().size(); ++i) {
    if (Art()[i] == name) {
      RValue_SetReal(result, double(1000 + i));
      return;
    }
  }
  RValue_SetReal(result, -1);
}

// Sizes of the art by name: {width, height, frames}; anything else 8 x 8, 1 frame.
struct ArtSize {
  const char* name;
  int w, h, frames;
};
inline const ArtSize kArtSizes[] = {
    {"spr_skill_threat_border", 14, 10, 1},
    {"spr_skill_uses", 4, 4, 2},
    {"spr_skill_cost_frame", 8, 8, 1},
    {"spr_skill_cost_effect", 32, 32, 5},
    {"spr_skill_pip_small", 4, 4, 1},
    {"spr_skill_pip_energy", 3, 3, 1},
    {"spr_skill_pip", 8, 8, 1},
};
// Undoes the 1000 + i of FakeAssetIndex. The sign is tested before the cast to size_t, because an
// index such as -1 becomes -1001 here and would turn into a huge unsigned number.
inline ArtSize SizeOf(double index) {
  const int32_t i = int32_t(index) - 1000;
  if (i >= 0 && size_t(i) < Art().size()) {
    for (const ArtSize& s : kArtSizes) {
      if (Art()[size_t(i)] == s.name) return s;
    }
  }
  return {"", 8, 8, 1};
}
// Reads the real member without looking at the kind, as the two functions below do, so the sprite
// must be passed as a real number.
inline void FakeWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, SizeOf(args[0].real).w);
}
inline void FakeHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, SizeOf(args[0].real).h);
}
inline void FakeFrames(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, SizeOf(args[0].real).frames);
}

// Logs the call first and looks for its answer after, so a call without an answer still shows in
// the log. Script arguments arrive as an array of pointers, unlike those of the built-ins, which
// are one array of values.
inline RValue* Record(const char* name, RValue* result, int32_t argc, RValue** args) {
  std::string line = std::string(name) + "(";
  for (int32_t i = 0; i < argc; ++i) line += (i ? "," : "") + TextOfArg(*args[i]);
  Calls().push_back(line + ")");
  // The key holds only the first argument: a call f(cancel,0) looks for "f(cancel)" and then for
  // "f". A call without arguments looks for "f()" first.
  auto answer = Answers().find(std::string(name) + "(" + (argc > 0 ? TextOfArg(*args[0]) : "") + ")");
  if (answer == Answers().end()) answer = Answers().find(name);
  // Whatever the result slot held is released before it is overwritten, and undefined is put in
  // place so that a call with no answer set still leaves a valid value.
  RValue_Free(result);
  RValue_InitUndefined(result);
  if (answer != Answers().end()) RValue_Assign(result, &answer->second.v);
  return result;
}

// The scripts of other parts the skills call, each with a stand-in.
struct StandInName {
  const char* name;
  const CVariableBinding* binding;
};
// The index of a row is the template argument of its StandIn, and SetUp takes the number of rows
// from std::size, so a new script needs only a new row here. The name is what appears in the log
// and what Answers is searched for.
inline const StandInName kStandIns[] = {
    {"scr_skill_bars_update", &skcall_scr_skill_bars_update},
    {"scr_skill_ui_reload_skills", &skcall_scr_skill_ui_reload_skills},
    {"scr_skill_ui_calc_wheel_w", &skcall_scr_skill_ui_calc_wheel_w},
    {"scr_journal_set_active_skill_tree", &skcall_scr_journal_set_active_skill_tree},
    {"scr_upgrade_get_id", &skcall_scr_upgrade_get_id},
    {"scr_upgrade_got", &skcall_scr_upgrade_got},
    {"scr_got_trait", &skcall_scr_got_trait},
    {"scr_trait_get_id", &skcall_scr_trait_get_id},
    {"scr_trait_gain", &skcall_scr_trait_gain},
    {"scr_create_floating_text_effect", &skcall_scr_create_floating_text_effect},
    {"scr_create_passive_effect_flash_trait", &skcall_scr_create_passive_effect_flash_trait},
    {"scr_create_passive_effect_flash_upgrade", &skcall_scr_create_passive_effect_flash_upgrade},
    {"scr_sfx_play", &skcall_scr_sfx_play},
    {"scr_skill_stat_adjust_cost", &skcall_scr_skill_stat_adjust_cost},
    {"scr_skill_stat_adjust_cost_multipliers", &skcall_scr_skill_stat_adjust_cost_multipliers},
    {"scr_stat_change", &skcall_scr_stat_change},
    {"scr_ailment_got", &skcall_scr_ailment_got},
    {"scr_ailment_cure", &skcall_scr_ailment_cure},
    {"scr_ailment_add", &skcall_scr_ailment_add},
    {"scr_hh_got_perk", &skcall_scr_hh_got_perk},
    {"scr_road_event_add_armor", &skcall_scr_road_event_add_armor},
    {"scr_quest_objective_progress", &skcall_scr_quest_objective_progress},
    {"scr_threat_shatter_start", &skcall_scr_threat_shatter_start},
    {"scr_threat_shatter", &skcall_scr_threat_shatter},
    {"scr_road_event_add_threat", &skcall_scr_road_event_add_threat},
    {"scr_road_event_select_attackers", &skcall_scr_road_event_select_attackers},
    {"scr_road_event_do_wheel_effect", &skcall_scr_road_event_do_wheel_effect},
    {"scr_road_event_threat_hit_effect", &skcall_scr_road_event_threat_hit_effect},
    {"scr_road_event_threat_death_effect", &skcall_scr_road_event_threat_death_effect},
    {"scr_re_sound_threat_disappear", &skcall_scr_re_sound_threat_disappear},
    {"scr_ailment_cure_all", &skcall_scr_ailment_cure_all},
    {"scr_ailment_cure_random_negative", &skcall_scr_ailment_cure_random_negative},
    {"scr_item_get_id", &skcall_scr_item_get_id},
    {"scr_item_get_price", &skcall_scr_item_get_price},
    {"scr_item_trunk_remove", &skcall_scr_item_trunk_remove},
    {"scr_gb_add_item", &skcall_scr_gb_add_item},
    {"scr_trunk_get_random_item_tag", &skcall_scr_trunk_get_random_item_tag},
    {"scr_skill_threat_get_color", &skcall_scr_skill_threat_get_color},
    {"scr_skill_threat_get_note_sprite", &skcall_scr_skill_threat_get_note_sprite},
    {"scr_skill_threat_get_note_icon_sprite", &skcall_scr_skill_threat_get_note_icon_sprite},
    {"scr_threat_get_icon_status", &skcall_scr_threat_get_icon_status},
    {"scr_draw_threat_pattern", &skcall_scr_draw_threat_pattern},
    {"scr_get_crafty_pattern", &skcall_scr_get_crafty_pattern},
    {"scr_queue_add_entry", &skcall_scr_queue_add_entry},
    {"scr_trait_get_dev_name", &skcall_scr_trait_get_dev_name},
    {"scr_create_skill_point_effect", &skcall_scr_create_skill_point_effect},
    {"scr_upgrade_install", &skcall_scr_upgrade_install},
    {"scr_upgrade_uninstall", &skcall_scr_upgrade_uninstall},
    {"scr_hh_get_dev_name", &skcall_scr_hh_get_dev_name},
    {"scr_hh_add_perk", &skcall_scr_hh_add_perk},
    {"scr_map_add_hiker_paths", &skcall_scr_map_add_hiker_paths},
};
// A bare function pointer carries no data, so the row number is part of the type: each row gets
// its own function, which finds its name again through N.
template <int N>
RValue* StandIn(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  return Record(kStandIns[N].name, result, argc, args);
}
// The fold expression writes one method value into the global behind each binding. Scripts that
// call through such a global then reach StandIn<N>, until a test puts another method there.
template <int... N>
void BindStandIns(std::integer_sequence<int, N...>) {
  ((Global(*kStandIns[N].binding) = CValue::Method(&StandIn<N>, nullptr)), ...);
}

// instance_exists answers true for the objects named here; instance_create_depth
// answers a fresh struct, kept as "created" (the last one made).
inline std::vector<std::string>& Existing() {
  static std::vector<std::string> existing;
  return existing;
}
// Finds the names under which the given struct is registered and tests each against Existing(). A
// registered object therefore does not exist by itself; and a struct registered under two names
// exists as soon as one of them is listed.
inline void FakeExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CValue target(args[0]);
  bool exists = false;
  for (const auto& [name, object] : Objects()) {
    if (target.Obj() == object) {
      for (const std::string& e : Existing()) exists = exists || e == name;
    }
  }
  RValue_SetBool(result, exists);
}
inline void FakeCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = "instance_create_depth(";
  for (int32_t i = 0; i < argc; ++i) line += (i ? "," : "") + TextOfArg(args[i]);
  Calls().push_back(line + ")");
  CValue made = CValue::NewStruct();
  // Objects() keeps only a raw pointer, so the struct is also stored on the global struct, which
  // holds a reference to it. The next call replaces both, and a test that needs an earlier
  // instance must have kept it in its own way.
  GlobalStruct->SetNamedValue("created", &made.v, RVALUE_FLAG_ALL_PROPERTIES);
  Objects()["created"] = made.Obj();
  RValue_Assign(result, &made.v);
}

// The drawing built-ins, recorded like the stand-ins ("draw_sprite_ext(art,frame,...)",
// with art and fonts by name) and drawing nothing.
inline const char* const kDrawing[] = {
    "draw_sprite_ext", "draw_sprite",     "draw_text",      "draw_set_colour", "draw_set_alpha",       "draw_set_font",
    "draw_set_halign", "draw_set_valign", "draw_rectangle", "draw_triangle",   "draw_sprite_part_ext", "draw_text_ext"};
// Names a number only when it is whole and inside the art range. 1003 becomes
// "spr_skill_threat_border", while 1003.5 is cut to index 3, fails the comparison with the
// original value and is logged as "1003.5".
inline std::string ArtOrText(const RValue& r) {
  const CValue v(r);
  const int32_t i = v.Text() == nullptr && v.Kind() != VALUE_UNDEFINED ? int32_t(v.Real()) - 1000 : -1;
  if (i >= 0 && size_t(i) < Art().size() && double(i + 1000) == v.Real()) return Art()[size_t(i)];
  return TextOfArg(r);
}
// Only the first argument is turned into an art name. The others are positions, scales, colours
// and the like, where a value of 1000 or more must stay a number.
template <int N>
void Drawn(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = std::string(kDrawing[N]) + "(";
  for (int32_t i = 0; i < argc; ++i) line += (i ? "," : "") + (i == 0 ? ArtOrText(args[i]) : TextOfArg(args[i]));
  Calls().push_back(line + ")");
  RValue_SetReal(result, 0);
}

}  // namespace skill_fixture

class SkillWorldTest : public FrameScriptTest {
 protected:
  void SetUp() override {
    FrameScriptTest::SetUp();
    using namespace skill_fixture;
    // These statics still hold what the previous test left, so they are emptied or assigned anew
    // here before anything reads them.
    Objects().clear();
    Calls().clear();
    Answers().clear();
    Art() = {"spr_skill_art_basic",
             "spr_skill_art_special",
             "spr_skill_art_passive",
             "spr_skill_threat_border",
             "spr_skill_threat_bg",
             "spr_skill_uses",
             "spr_skill_cost_frame",
             "spr_skill_cost_effect",
             "spr_skill_uses_icon",
             "spr_skill_solution_energy",
             "spr_skill_solution_gas",
             "spr_skill_solution_money",
             "spr_skill_solution_durability",
             "spr_skill_solution_none",
             "spr_skill_solution_all",
             "spr_custom",
             "snd_skill_uses",
             "snd_skill_mastery_1",
             "snd_skill_mastery_2",
             "snd_skill_point",
             "spr_skill_swift_mark",
             "spr_skill_cost_backdrop",
             "spr_skill_cost_number",
             "spr_skill_frame_even",
             "spr_skill_frame_odd",
             "spr_skill_master_emblem",
             "spr_skill_cost_icon_energy",
             "spr_skill_cost_icon_durability",
             "fnt_skill_card",
             "spr_note",
             "spr_note_icon",
             "spr_status",
             "spr_skill_pip_small",
             "spr_skill_pip_energy",
             "spr_skill_pip",
             "spr_skill_pip_split",
             "spr_skill_old_bg",
             "spr_skill_old_frame",
             "spr_skill_old_glow",
             "spr_skill_border",
             "spr_skill_threat_fill",
             "spr_skill_cost_cap",
             "spr_skill_cost_pip",
             "spr_skill_pip_durability"};
    // Registered before the built-ins are swapped and before the glossary is set below, since that
    // step already looks up obj_definition_list.
    for (const char* name : {"obj_skill_list", "obj_skill_ui", "obj_definition_list", "obj_journal", "obj_hh_list",
                             "obj_stats_controller", "obj_road_controller", "obj_road_event", "obj_social_ui",
                             "obj_inventory", "obj_skill_tree_list", "obj_popup_window", "obj_skill_tree_get_menu"}) {
      Objects()[name] = RootedStruct(name);
    }
    Swap("asset_get_index", &FakeAssetIndex);
    Swap("sprite_get_width", &FakeWidth);
    Swap("sprite_get_height", &FakeHeight);
    Swap("sprite_get_number", &FakeFrames);
    // An empty glossary until a test reads one.
    InFrame([](CScriptFrame&) { Var(Objects()["obj_definition_list"], var_definitions) = CValue(0); });
    Existing() = {"obj_road_event"};
    Swap("instance_exists", &FakeExists);
    Swap("instance_create_depth", &FakeCreate);
    InFrame([](CScriptFrame&) { BindStandIns(std::make_integer_sequence<int, int(std::size(kStandIns))>{}); });
  }

  // Drawing is recorded from here on.
  template <int... N>
  void RecordDrawing(std::integer_sequence<int, N...>) {
    (Swap(skill_fixture::kDrawing[N], &skill_fixture::Drawn<N>), ...);
  }
  // Makes one index per entry of kDrawing and passes the pack to the overload above, so a built-in
  // added to that list is recorded without a change here.
  void RecordDrawing() { RecordDrawing(std::make_integer_sequence<int, int(std::size(skill_fixture::kDrawing))>{}); }

  static ZqrObjectBase* Object(const char* name) { return skill_fixture::Objects()[name]; }
  // Asks FakeAssetIndex through a script call, so a test compares with the same number a script
  // gets; an unknown name gives -1.
  static double ArtIndex(const char* name) {
    CValue v = CallScript(&skill_fixture_asset, nullptr, nullptr, {CValue(name)});
    return v.Real();
  }
  static std::vector<std::string>& Calls() { return skill_fixture::Calls(); }
  static void Answer(const std::string& key, const CValue& value) { skill_fixture::Answers()[key] = value; }
  // The calls logged whose text starts with `prefix`, joined by "; ".
  static std::string CallsOf(const std::string& prefix) {
    // An empty string means no call matched. The prefix decides how wide the net is: "draw_sprite"
    // also takes in draw_sprite_ext, while "draw_sprite(" does not.
    std::string out;
    for (const std::string& c : Calls()) {
      if (c.compare(0, prefix.size(), prefix) == 0) out += (out.empty() ? "" : "; ") + c;
    }
    return out;
  }

  // Builds the skill table from the two files (and the glossary, when given).
  ZqrObjectBase* LoadTable(const std::string& skills, const std::string& passives = "",
                           const std::string& definitions = "") {
    // The glossary's Create runs before that of the skill list, and each file is shipped before
    // the Create that follows it. Empty definitions leave the glossary as SetUp set it.
    if (!definitions.empty()) {
      Ship("definitions.tmr", definitions);
      qxl_Object_obj_definition_list_Create_0(Script_Instance(Object("obj_definition_list")), nullptr);
    }
    Ship("skills.tmr", skills);
    Ship("passive_skills.tmr", passives);
    qxl_Object_obj_skill_list_Create_0(Script_Instance(Object("obj_skill_list")), nullptr);
    return Object("obj_skill_list");
  }
  static CValue Field(const char* object, const char* field) { return Member(Object(object), field); }
  // A field that is no array, or an index past its end, gives the text "(no entry)", so the
  // comparison in the test fails with a readable value. The index must not be negative.
  static CValue At(const char* object, const char* field, int32_t i) {
    const CValue a = Member(Object(object), field);
    return a.Kind() == VALUE_ARRAY && i < a.Length() ? a[i] : CValue("(no entry)");
  }

 private:
  // Adapts the built-in to the signature of a script: args[0] is a pointer to one value, which
  // serves as an argument array of length 1.
  static RValue* skill_fixture_asset(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
    skill_fixture::FakeAssetIndex(result, nullptr, nullptr, 1, args[0]);
    return result;
  }
};
