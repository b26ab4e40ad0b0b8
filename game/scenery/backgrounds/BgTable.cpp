// The bgs table on obj_bg_list: its Create reads bgs.tmr (26 keys, each
// matched anywhere in a line), completes every record, then builds the
// environments, the 22 background sets and the parked-car list.
// Invariants: a record counts only at its "}"; a key outside a record, a
// structure key before the record's first "struct:", a sprite name that
// names nothing, a layer outside -1..9 and a lifetime below 1 are each
// refused with one debug line (file, record, key) and the reading goes on;
// a field whose value is no number keeps its default.
#include <string>
#include <unordered_map>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace bg_table {

using namespace bg_kit;

// Whether a "{" has opened the record being read (keys outside one are refused).
bool g_open = false;

// What every record starts with, made once a read: asset indices do not
// change while a table is read, and the default texts are shared (strings
// are counted, so each record holds the same text without a copy).
struct Placeholders {
  // BgTable_Read fills these three by position, so their order here must match the order of its
  // initializer.
  CValue begin, end, space;
  CValue default_bg{"default_bg"}, none{"none"}, chance{"chance"}, random{"random"};
};
// Null except during a read. Open and Struct use it without a test, so they may only run from
// within BgTable_Read.
Placeholders* g_placeholders = nullptr;

// Only writes the debug line. Whether the old value stays or a substitute is stored is up to the
// caller.
void Refuse(const CScriptFrame& f, int32_t record, const char* key, const std::string& why) {
  Say(f, "bgs.tmr: record " + std::to_string(record) + ", key " + key + ": " + why);
}

// Gives a reference, so indexing it and assigning writes into the list object's own array; Get
// reads the value out.
CVarRef At(ZqrObjectBase* list, const CVariableBinding& field) { return Var(list, field); }

// Writes a default into the fields of row i before a key is read, so keys may be absent and the
// code that uses the table needs no test for a missing entry. If an unfinished record left values
// at the same index, they are replaced here.
void Open(const CScriptFrame& f, ZqrObjectBase* list, int32_t i) {
  g_open = true;
  const CValue& begin = g_placeholders->begin;
  const CValue& end = g_placeholders->end;
  // Makes a new array on each call, so the fields that use it do not start out sharing one.
  const auto empty = [&] { return f.Call(fn_array_create, {CValue(0)}); };
  At(list, var_bg_name)[i] = g_placeholders->default_bg;
  // scr_bg_strip_create refuses layer -1, so a record that never names its layer stays in the
  // table but gets no strip.
  At(list, var_bg_layer)[i] = CValue(-1);
  // Here -1 means no lifetime: the strip goes on until it is killed.
  At(list, var_bg_short_lived)[i] = CValue(-1);
  At(list, var_bg_animate)[i] = CValue(false);
  At(list, var_bg_biome)[i] = g_placeholders->none;
  At(list, var_bg_env_tag_string)[i] = g_placeholders->none;
  At(list, var_bg_sprite_list)[i] = f.New(qxl_id_struct_sprite_list);
  // The begin and end sprites are used by scr_bg_strip_add_part without a check, so they start as
  // real placeholder pictures rather than -1.
  At(list, var_bg_sprite_begin)[i] = begin;
  At(list, var_bg_sprite_end)[i] = end;
  // For the coast pictures -1 means there is none, and scr_bg_strip_add_part then stays with the
  // ordinary begin or end sprite.
  At(list, var_bg_sprite_coast_begin)[i] = CValue(-1);
  At(list, var_bg_sprite_coast_end)[i] = CValue(-1);
  At(list, var_bg_sprite_iis)[i] = CValue(1);
  At(list, var_bg_height)[i] = CValue(0);
  At(list, var_bg_y)[i] = CValue(0);
  At(list, var_bg_tags)[i] = CValue(0);
  At(list, var_bg_tag)[i] = empty();
  // Doubles as the index of the next structure entry. The arrays emptied below are filled together
  // by Struct, so they keep one length, equal to this count.
  At(list, var_bg_structs)[i] = CValue(0);
  for (const CVariableBinding* group :
       {&var_bg_struct_sprite_list, &var_bg_struct_wind, &var_bg_struct_building, &var_bg_struct_number,
        &var_bg_struct_chance, &var_bg_struct_x_min, &var_bg_struct_x_max, &var_bg_struct_y_min, &var_bg_struct_y_max,
        &var_bg_struct_spawn_mode}) {
    At(list, *group)[i] = empty();
  }
  // Fields no key sets keep these values.
  At(list, var_bg_sprites)[i] = CValue(1);
  // One entry, to agree with the count of 1 in bg_sprites.
  At(list, var_bg_sprite)[i] = empty();
  At(list, var_bg_sprite)[i][0] = begin;
  At(list, var_bg_height_randomize)[i] = CValue(false);
  At(list, var_bg_height_rand_min)[i] = CValue(0);
  At(list, var_bg_height_rand_max)[i] = CValue(0);
  At(list, var_bg_height_hill)[i] = CValue(false);
  At(list, var_bg_height_hill_min)[i] = CValue(0);
  At(list, var_bg_height_hill_max)[i] = CValue(0);
  At(list, var_bg_height_hill_zero)[i] = CValue(0);
  At(list, var_bg_base_h)[i] = CValue(0);
  At(list, var_bg_spacing_min)[i] = CValue(0);
  At(list, var_bg_spacing_max)[i] = CValue(0);
  At(list, var_bg_space_mode)[i] = g_placeholders->chance;
  At(list, var_bg_space_chance)[i] = CValue(0);
  At(list, var_bg_space_sprite)[i] = g_placeholders->space;
}

// Nothing is left to copy: the keys wrote straight into the row. Lowering the flag makes later
// keys count as outside until the next record opens.
void Close(const CScriptFrame&, ZqrObjectBase*, int32_t) { g_open = false; }

// A "}" that closes no record counts nothing: its arrays were never written.
bool Unopened(const CScriptFrame& f, ZqrObjectBase*, int32_t record) {
  // True asks for the brace to be dropped. The record number serves only the message.
  if (!g_open) Refuse(f, record, "}", "closes no record, ignored");
  return !g_open;
}

// A key outside a record is refused; true when the record may take it.
bool Inside(const CScriptFrame& f, int32_t record, const char* key) {
  if (!g_open) Refuse(f, record, key, "outside a record, ignored");
  return g_open;
}

// Field and Key are template parameters because the table holds plain function pointers, which
// cannot carry captured values. Each field and key pair thus becomes a function of its own with
// the common signature.
template <const CVariableBinding& Field, const char* Key>
void Plain(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (Inside(f, i, Key)) At(list, Field)[i] = value;
}

// These are named arrays because a string literal cannot be a template argument. The colon belongs
// to each key: keys are matched anywhere in a line, and "bg_sprite" without it would also be found
// in "bg_sprite_begin:".
constexpr char kName[] = "bg_name:", kLayer[] = "bg_layer:", kShort[] = "bg_short_lived:", kAnimate[] = "bg_animate:",
               kBiome[] = "bg_biome:", kEnv[] = "bg_env:", kTag[] = "bg_sprite_tag:", kSprite[] = "bg_sprite:",
               kCoastBegin[] = "bg_sprite_coast_begin:", kCoastEnd[] = "bg_sprite_coast_end:",
               kBegin[] = "bg_sprite_begin:", kEnd[] = "bg_sprite_end:", kIis[] = "bg_iis:", kHeight[] = "bg_height:",
               kY[] = "bg_y:", kBgTag[] = "bg_tag:", kStruct[] = "struct:", kWind[] = "struct_wind:",
               kBuilding[] = "struct_building:", kNumber[] = "struct_number:", kChance[] = "struct_chance:",
               kXMin[] = "struct_x_min:", kXMax[] = "struct_x_max:", kYMin[] = "struct_y_min:",
               kYMax[] = "struct_y_max:", kSpawn[] = "struct_spawn_mode:";

void Layer(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (!Inside(f, i, kLayer)) return;
  const double l = value.Real();
  // The range is tested first, so the conversion to int only sees small numbers. The last test
  // turns away fractions: 2.5 becomes 2 and no longer matches.
  if (l < -1 || l > 9 || l != double(int32_t(l))) {
    Refuse(f, i, kLayer, "layer " + Str(f, value) + " is outside -1..9, the background has no layer");
    // Written even if the record gave a good layer earlier: 4 followed by 12 ends as -1, not 4.
    At(list, var_bg_layer)[i] = CValue(-1);
    return;
  }
  At(list, var_bg_layer)[i] = value;
}

// Stores the number of parts after which a strip of this background is told to end; -1 passes
// through and means no such limit.
void ShortLived(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (!Inside(f, i, kShort)) return;
  // A strip must be able to end: a count below 1 counts as 1.
  if (value != -1 && value < 1) {
    Refuse(f, i, kShort, "a lifetime of " + Str(f, value) + " counts as 1");
    // A value of 0, 0.5 or -2 lands here. With 1, the begin part already sets the strip's kill
    // flag and the next part is the end.
    At(list, var_bg_short_lived)[i] = CValue(1);
    return;
  }
  At(list, var_bg_short_lived)[i] = value;
}

// Hands the tag to the sprite list that Open made. That list is not replaced, so several tag and
// sprite keys in a record all go to the same one.
void SpriteTag(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (Inside(f, i, kTag)) Call(f, At(list, var_bg_sprite_list)[i].Get(), var_add_from_tag, {value, CValue(true)});
}

// Sprite indices start at 0, so 0 is a valid sprite and only a negative index means that the name
// was not found.
bool Named(const CScriptFrame& f, int32_t i, const char* key, const CValue& sprite) {
  if (sprite.Real() >= 0) return true;
  Refuse(f, i, key, "names no sprite, not used");
  return false;
}

void Sprite(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  // The order matters for the messages: a key outside a record is refused once for that, and its
  // sprite is not looked at.
  if (Inside(f, i, kSprite) && Named(f, i, kSprite, value)) {
    Call(f, At(list, var_bg_sprite_list)[i].Get(), var_add, {value, CValue(true)});
  }
}

// For keys that hold one sprite. A refused name leaves Open's value in place: the placeholder for
// begin and end, -1 for the coast pictures.
template <const CVariableBinding& Field, const char* Key>
void Picture(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (Inside(f, i, Key) && Named(f, i, Key, value)) At(list, Field)[i] = value;
}

void Tag(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (!Inside(f, i, kBgTag)) return;
  // The count is also the next free index: a second tag goes to entry 1 and leaves the count at 2.
  const int32_t k = At(list, var_bg_tags)[i].Int();
  At(list, var_bg_tag)[i][k] = value;
  At(list, var_bg_tags)[i] = CValue(k + 1);
}

// Starts a new structure entry at index k with a full set of defaults. From here on the structure
// keys change this entry, until another "struct:" follows.
void Struct(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  if (!Inside(f, i, kStruct)) return;
  const int32_t k = At(list, var_bg_structs)[i].Int();
  At(list, var_bg_structs)[i] = CValue(k + 1);
  // Tall sprites only on the foreground layer, as far as the record has said so yet.
  const bool tall = At(list, var_bg_layer)[i].Get() == 9;
  // A list of its own for each entry, filled from the tag in the value, from which
  // scr_bg_strip_part_add_structs takes one sprite for each successful try.
  const CValue sprites = f.New(qxl_id_struct_sprite_list);
  Call(f, sprites, var_add_from_tag, {value, CValue(tall)});
  Call(f, sprites, var_change_offset);
  At(list, var_bg_struct_sprite_list)[i][k] = sprites;
  // Without further keys an entry makes 2 tries at 25 percent on each middle part, spread over the
  // part's whole width (0 to 1) and up to 16 in y. Each array must get its value at k here,
  // because that script reads them without checking for gaps.
  At(list, var_bg_struct_wind)[i][k] = CValue(false);
  At(list, var_bg_struct_building)[i][k] = CValue(false);
  At(list, var_bg_struct_number)[i][k] = CValue(2);
  At(list, var_bg_struct_chance)[i][k] = CValue(25);
  At(list, var_bg_struct_x_min)[i][k] = CValue(0);
  At(list, var_bg_struct_x_max)[i][k] = CValue(1);
  At(list, var_bg_struct_y_min)[i][k] = CValue(0);
  At(list, var_bg_struct_y_max)[i][k] = CValue(16);
  At(list, var_bg_struct_spawn_mode)[i][k] = g_placeholders->random;
}

// A structure key changes the record's newest structure entry.
template <const CVariableBinding& Field, const char* Key>
void Entry(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CValue& value) {
  // The checks run from the outside in: first an open record, then an entry to change. Without the
  // second, a count of 0 would lead to index -1.
  if (!Inside(f, i, Key)) return;
  const int32_t k = At(list, var_bg_structs)[i].Int();
  if (k == 0) {
    Refuse(f, i, Key, "before the record's first struct:, ignored");
    return;
  }
  // The count is one past the newest entry. After two "struct:" lines, a chance of 50 goes to
  // entry 1 and entry 0 keeps its 25; there is no way back to an older entry.
  At(list, Field)[i][k - 1] = value;
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;

// Each key is built with the same field, var_bg_name, whatever it sets; the store function decides
// where the value goes and whether it is accepted.
TextTableKey Key(const char* key, TextTableConv conv, double fallback,
                 void (*store)(const CScriptFrame&, ZqrObjectBase*, int32_t, const CValue&)) {
  TextTableKey k{key, &var_bg_name, kClean, conv, fallback};
  k.store = store;
  return k;
}

// The comma lists, split and trimmed.
void Split(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CVariableBinding& from,
           const CVariableBinding& into, const CVariableBinding& count) {
  // A text without a comma becomes an array of one, so readers treat both cases alike: "forest"
  // gives one entry and count 1, "forest,country" two and count 2. The default "none" is also a
  // single entry.
  const CValue text = At(list, from)[i].Get();
  const std::string s = Game_TextOf(text);
  CValue parts = f.Call(fn_array_create, {CValue(1), text});
  if (s.find(',') != std::string::npos) parts = f.Call(qxl_Script_scr_string_get_tags_arr, {text});
  At(list, into)[i] = parts;
  // Taken from the finished array, so the count and the entries cannot disagree.
  At(list, count)[i] = CValue(parts.Length());
}

// Gathers the distinct environment names in order of first appearance and enters each background
// under every name it lists. It reads the arrays and counts that Split makes, so it must run after
// them. Records without a "bg_env:" key come together under "none".
void Environments(const CScriptFrame& f, ZqrObjectBase* list) {
  At(list, var_envs) = CValue(0);
  At(list, var_env) = f.Call(fn_array_create, {CValue(0)});
  At(list, var_env_struct) = f.Call(fn_array_create, {CValue(0)});
  const int32_t n = At(list, var_bgs).Int();
  for (int32_t b = 0; b < n; ++b) {
    const CValue names = At(list, var_bg_env)[b].Get();
    for (int32_t d = 0; d < At(list, var_bg_envs)[b].Int(); ++d) {
      const CValue name = names[d];
      const int32_t envs = At(list, var_envs).Int();
      int32_t e = -1;
      // The loop stops at the first match, and e stays -1 when the name is new. With the records
      // "country" and "forest,country", country becomes 0 and forest 1, and the second record is
      // entered under both.
      for (int32_t k = 0; k < envs && e < 0; ++k) {
        if (Same(At(list, var_env)[k].Get(), name)) e = k;
      }
      if (e < 0) {
        e = envs;
        At(list, var_env)[e] = name;
        At(list, var_env_struct)[e] = f.New(qxl_id_struct_env);
        // The old count was the new entry's index, so the count becomes one more. It is raised
        // before the next name is looked up, which then finds this entry.
        At(list, var_envs) = CValue(e + 1);
      }
      Call(f, At(list, var_env_struct)[e].Get(), var_add, {CValue(b), At(list, var_bg_layer)[b].Get()});
    }
  }
}

// One background set: its name, environment, whether only its name finds it,
// and per layer (1..7, 9) an environment, "bg:" and a fixed background, or
// nothing for the set's own environment.
struct SetRow {
  // The name a set is found by. Environment names are matched by text when the sets are built, so
  // a misspelt one still compiles.
  const char* name;
  const char* env;
  bool specific;
  const char* layers[10];  // index = layer; 0 and 8 stay with the set's environment
};

// Rows that end in an empty brace pair have null in all ten places, which means the same as
// writing kOwn ten times.
constexpr const char* kOwn = nullptr;
// A row's position becomes the set's number: country_mix is 0, desert_mix 1. A row put in between
// renumbers the ones after it. Each full row must list ten entries in layer order, as a skipped
// one would move the rest to the wrong layer.
const SetRow kSets[] = {
    {"country_mix", "country", false, {}},
    {"desert_mix", "desert", false, {}},
    {"forest_mix", "forest", true, {}},
    {"city_mix", "city", false, {}},
    {"rural_wheat",
     "rural",
     false,
     {kOwn, "country", "country", "country", "country", "bg:wheat_5", "bg:wheat_6", "bg:wheat_7", kOwn, kOwn}},
    {"rural_raps",
     "rural",
     false,
     {kOwn, "country", "country", "country", "country", "bg:raps_5", "bg:raps_6", "bg:raps_7", kOwn, kOwn}},
    {"rural_apple_orchard",
     "rural",
     false,
     {kOwn, "country", "country", "country", "country", "bg:apple_orchard_5", "bg:apple_orchard_6",
      "bg:apple_orchard_7", kOwn, kOwn}},
    {"rural_sunflower",
     "rural",
     false,
     {kOwn, "country", "country", "bg:sunflower_3", "country", "bg:sunflower_5", "bg:sunflower_6", "bg:sunflower_7",
      kOwn, kOwn}},
    {"rural_lavender",
     "rural",
     false,
     {kOwn, "country", "country", "rural", "country", "bg:lavender_5", "bg:lavender_6", "bg:highgrass_7_clean", kOwn,
      kOwn}},
    {"birch_hills",
     "country",
     false,
     {kOwn, "country", "country", "country", "none", "bg:birch_hill_5", "bg:birch_hill_6", "bg:birch_hill_7", kOwn,
      kOwn}},
    {"town_country",
     "country",
     false,
     {kOwn, "country", "country", "country", "none", "bg:town_country_5", "bg:town_country_6", "bg:highgrass_7_clean",
      kOwn, kOwn}},
    {"lighthouse",
     "forest",
     true,
     {kOwn, "water", "water", "water", "none", "bg:desert_beach_5", "bg:forest_earthly_6", "bg:highgrass_7", kOwn,
      "bg:basic_fg"}},
    {"home",
     "country",
     true,
     {kOwn, "country", "country", "bg:yellowgrass_3", "none", "bg:town_country_5", "bg:town_country_6",
      "bg:highgrass_7_clean", kOwn, kOwn}},
    {"forest_mossy",
     "forest",
     false,
     {kOwn, "forest", "forest", "forest", "forest", "bg:forest_mossy_5", "bg:forest_mossy_6", "bg:forest_mossy_7", kOwn,
      kOwn}},
    {"forest_earth",
     "forest",
     false,
     {kOwn, "forest", "forest", "forest", "forest", "bg:forest_earthly_5", "bg:forest_earthly_6", "bg:forest_earthly_7",
      kOwn, kOwn}},
    {"mountain_trail",
     "mountain",
     false,
     {kOwn, "bg:mountain_1_bottom", "bg:mountain_2_bottom", "bg:mountain_3", "bg:mountain_4", "none", "bg:mountain_6",
      "bg:mountain_7", kOwn, "bg:basic_fg"}},
    {"mountain_forest",
     "mountain",
     false,
     {kOwn, "bg:mountain_1_bottom", "bg:mountain_2_bottom", "bg:mountain_3", "bg:mountain_4", "forest", "forest",
      "forest", kOwn, "bg:basic_fg"}},
    {"mountain_top",
     "specific",
     false,
     {kOwn, "bg:mountain_1_top", "bg:mountain_2_top", "bg:mountain_3", "bg:mountain_4", "none", "bg:mountain_6",
      "bg:mountain_7", kOwn, "bg:basic_fg"}},
    {"inherited_land",
     "specific",
     true,
     {kOwn, "country", "country", "bg:yellowgrass_3", "none", "bg:yellowgrass_5", "bg:yellowgrass_6",
      "bg:highgrass_7_clean", kOwn, kOwn}},
    {"graveyard",
     "specific",
     true,
     {kOwn, "country", "country", "bg:flatgrass_3", "none", "bg:lowgrass_clean_5", "bg:graveyard_6",
      "bg:lowgrass_clean_7", kOwn, kOwn}},
    {"festival",
     "specific",
     true,
     {kOwn, "country", "country", "bg:festival_3", "none", "bg:festival_5", "bg:festival_6_tents",
      "bg:lowgrass_clean_7", kOwn, "bg:festival_fg"}},
    {"race",
     "specific",
     true,
     {kOwn, "forest", "forest", "forest", "forest", "forest", "bg:forest_grassy_6", "bg:forest_grassy_race_7", kOwn,
      kOwn}},
};

// Each name's last record (of two equal names the later wins, as the
// look-up's scan gives): the sets name about a hundred fixed backgrounds.
std::unordered_map<std::string, int32_t> NameIndex(ZqrObjectBase* list) {
  // Maps a name to its row in one pass, so that Sets need not scan the whole table for each fixed
  // background.
  std::unordered_map<std::string, int32_t> index;
  const int32_t n = At(list, var_bgs).Int();
  const CValue names = At(list, var_bg_name).Get();
  for (int32_t b = 0; b < n; ++b) {
    const CValue name = names[b];
    // An entry that is not text gives a null pointer, from which no string can be built, so it is
    // left out. Assigning through the brackets overwrites, which is what lets the later of two
    // equal names win.
    if (name.Text() != nullptr) index[name.Text()] = b;
  }
  return index;
}

// Copies kSets into the list object in two passes: first each set's own data and layers, then its
// environment's number. It needs the records' names and the finished environments.
void Sets(const CScriptFrame& f, ZqrObjectBase* list) {
  const std::unordered_map<std::string, int32_t> ids = NameIndex(list);
  At(list, var_bgset) = f.Call(fn_array_create, {CValue(0)});
  At(list, var_bgset_env) = f.Call(fn_array_create, {CValue(0)});
  At(list, var_bgset_specific) = f.Call(fn_array_create, {CValue(0)});
  At(list, var_bgset_layer_env) = f.Call(fn_array_create, {CValue(0)});
  At(list, var_bgset_bg) = f.Call(fn_array_create, {CValue(0)});
  At(list, var_bgset_env_id) = f.Call(fn_array_create, {CValue(0)});
  int32_t s = 0;
  for (const SetRow& row : kSets) {
    At(list, var_bgset)[s] = CValue(row.name);
    At(list, var_bgset_env)[s] = CValue(row.env);
    // Comes before the writes to this set's specific flag and layers, so the row's own values are
    // the ones that remain. Where the row has nothing to say, nothing is written over this call's
    // result.
    f.Call(qxl_Script_scr_bg_set_setup_layers, {CValue(s)});
    if (row.specific) At(list, var_bgset_specific)[s] = CValue(true);
    for (int32_t l = 0; l < 10; ++l) {
      const char* entry = row.layers[l];
      if (entry == nullptr) continue;
      const std::string text = entry;
      // The prefix separates the two kinds of entry: "bg:wheat_5" is cut to "wheat_5" and stored
      // as a row number, while "country" is stored as an environment name.
      if (text.compare(0, 3, "bg:") == 0) {
        // A missing name goes through the look-up, which says so and answers none.
        const auto found = ids.find(text.substr(3));
        At(list, var_bgset_bg)[s][l] =
            found != ids.end() ? CValue(found->second) : f.Call(qxl_Script_scr_bg_get_id, {text.substr(3).c_str()});
      } else {
        At(list, var_bgset_layer_env)[s][l] = CValue(entry);
      }
    }
    ++s;
  }
  // After the loop s is one past the last set's number, hence the number of sets.
  At(list, var_bgsets) = CValue(s);
  for (int32_t k = 0; k < s; ++k) {
    const CValue e = f.Call(qxl_Script_scr_bg_get_env_id, {At(list, var_bgset_env)[k].Get()});
    At(list, var_bgset_env_id)[k] = e;
    // A set marked specific is not entered in its environment, so it cannot be picked from there.
    // The test for -1 must come first, because e is used as an index on the next line.
    if (e != -1 && !At(list, var_bgset_specific)[k].Bool()) {
      Call(f, At(list, var_env_struct)[e.Int()].Get(), var_add_bgset, {CValue(k)});
    }
  }
}

// Finishes the table after the last record. The order is fixed: Split makes the name arrays that
// Environments reads, and Sets looks up the environments that Environments made.
void After(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t n = At(list, var_bgs).Int();
  for (int32_t i = 0; i < n; ++i) {
    // A single sprite from the list supplies bg_w for the whole background. The standing sprites
    // do not depend on it: they are placed by the width of the sprite their part really got.
    const CValue sprite = Call(f, At(list, var_bg_sprite_list)[i].Get(), var_get);
    At(list, var_bg_w)[i] = f.Call(fn_sprite_get_width, {sprite});
    Split(f, list, i, var_bg_env_tag_string, var_bg_env, var_bg_envs);
    Split(f, list, i, var_bg_biome, var_bg_biome_type, var_bg_biome_types);
    const CValue groups = At(list, var_bg_struct_sprite_list)[i].Get();
    // The number of entries comes from the structure count, so a record without structures does
    // nothing here.
    for (int32_t k = 0; k < At(list, var_bg_structs)[i].Int(); ++k) Call(f, groups[k], var_change_offset);
  }
  Environments(f, list);
  Sets(f, list);
  // Belongs to no record: one list for the whole object, filled by tag.
  At(list, var_parked_car_sprite_list) = f.New(qxl_id_struct_sprite_list);
  Call(f, At(list, var_parked_car_sprite_list).Get(), var_add_from_tag, {CValue("parked_car")});
  At(list, var_rural_type) = CValue("sunflowers");
}

const TextTableDesc& Desc() {
  using C = TextTableConv;
  // Built on the first call and kept, so the returned reference stays valid. The number keys'
  // fallbacks repeat the defaults of Open and Struct, such as 25 for the chance and 16 for y_max;
  // a change to one belongs in the other as well.
  static const TextTableDesc desc = [] {
    TextTableDesc d{
        "bgs.tmr",
        &var_bgs,
        true,
        {Key(kName, C::Text, 0, &Plain<var_bg_name, kName>),
         Key(kLayer, C::Number, -1, &Layer),
         Key(kShort, C::Number, -1, &ShortLived),
         Key(kAnimate, C::Flag, 0, &Plain<var_bg_animate, kAnimate>),
         Key(kBiome, C::Text, 0, &Plain<var_bg_biome, kBiome>),
         Key(kEnv, C::Text, 0, &Plain<var_bg_env_tag_string, kEnv>),
         Key(kTag, C::Text, 0, &SpriteTag),
         Key(kSprite, C::Asset, 0, &Sprite),
         Key(kCoastBegin, C::Asset, 0, &Picture<var_bg_sprite_coast_begin, kCoastBegin>),
         Key(kCoastEnd, C::Asset, 0, &Picture<var_bg_sprite_coast_end, kCoastEnd>),
         Key(kBegin, C::Asset, 0, &Picture<var_bg_sprite_begin, kBegin>),
         Key(kEnd, C::Asset, 0, &Picture<var_bg_sprite_end, kEnd>),
         Key(kIis, C::Number, 1, &Plain<var_bg_sprite_iis, kIis>),
         Key(kHeight, C::Number, 0, &Plain<var_bg_height, kHeight>),
         Key(kY, C::Number, 0, &Plain<var_bg_y, kY>),
         Key(kBgTag, C::Text, 0, &Tag),
         Key(kStruct, C::Text, 0, &Struct),
         Key(kWind, C::Number, 0, &Entry<var_bg_struct_wind, kWind>),
         Key(kBuilding, C::Number, 0, &Entry<var_bg_struct_building, kBuilding>),
         Key(kNumber, C::Number, 2, &Entry<var_bg_struct_number, kNumber>),
         Key(kChance, C::Number, 25, &Entry<var_bg_struct_chance, kChance>),
         Key(kXMin, C::Number, 0, &Entry<var_bg_struct_x_min, kXMin>),
         Key(kXMax, C::Number, 1, &Entry<var_bg_struct_x_max, kXMax>),
         Key(kYMin, C::Number, 0, &Entry<var_bg_struct_y_min, kYMin>),
         Key(kYMax, C::Number, 16, &Entry<var_bg_struct_y_max, kYMax>),
         Key(kSpawn, C::Text, 0, &Entry<var_bg_struct_spawn_mode, kSpawn>)},
        &Open,
        &Close,
        &After,
    };
    // Set apart from the list above, this is the handler for a "}", asked whether to discard it.
    d.drop = &Unopened;
    return d;
  }();
  return desc;
}

}  // namespace bg_table

// Sets up the shared state the key functions rely on, reads the table into list and takes the
// state down again. Both globals must be set before the read starts, since Open uses the
// placeholders for the first record.
void BgTable_Read(const CScriptFrame& f, ZqrObjectBase* list) {
  using namespace bg_table;
  Placeholders placeholders{Asset(f, "spr_bg_placeholder_begin"), Asset(f, "spr_bg_placeholder_end"),
                            Asset(f, "spr_bg_space_64")};
  // Kept so that a read started inside another one gives the outer read its own placeholders back.
  Placeholders* outer = g_placeholders;
  g_placeholders = &placeholders;
  g_open = false;
  // A script error ends the run, but the pointer must not outlive the read either way.
  struct Restore {
    Placeholders* outer;
    // Runs on a normal return and on an exception alike. The placeholders live on this function's
    // stack, so a pointer left behind would dangle; clearing the flag keeps a record left open at
    // the end of the text from reaching into the next read.
    ~Restore() {
      g_placeholders = outer;
      g_open = false;
    }
  } restore{outer};
  TextTable_Read(f, list, Desc());
}

// The table is filled on the new instance itself. The strip scripts index these arrays directly,
// so the list object has to be created before the first strip.
QXL_EVENT(obj_bg_list, Create, 0) { BgTable_Read(f, f.self); }
