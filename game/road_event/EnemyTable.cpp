// The enemy table object: the road-type target chances, the enemies of
// enemies.tmr as parallel arrays with their split tag lists, the index by
// road type and the (empty) road-event deck.
// Invariants: the table is built once, at Create; record n is filled at
// index `enemies` and counted only at a "}" that closes an opened "{"; a
// value that cannot be read keeps its default and is reported once.
#include <algorithm>
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace enemy_table {

using namespace re_kit;

// Whether the current record was opened by a "{" (a lone "}" counts nothing).
bool g_open = false;

// Marks the record as open and gives slot n a value in each field, so a field without a line in
// the record still reads sensibly. Record 3 with no name lines, for example, stays "noname3" in
// both name fields. Unopened accepts the next "}" only because g_open is set here.
void Defaults(const CScriptFrame&, ZqrObjectBase* list, int32_t n) {
  g_open = true;
  const std::string noname = "noname" + std::to_string(n);
  Var(list, re_enemy)[n] = CValue(noname.c_str());
  Var(list, re_enemy_name)[n] = CValue(noname.c_str());
  Var(list, re_enemy_pattern)[n] = CValue("EE");
  Var(list, re_enemy_level)[n] = CValue(1);
  Var(list, re_enemy_rarity)[n] = CValue(4);
  Var(list, re_enemy_tag_string)[n] = CValue("none");
  Var(list, re_enemy_req_string)[n] = CValue("none");
  Var(list, re_enemy_type_string)[n] = CValue("none");
  Var(list, re_enemy_stop)[n] = CValue(false);
  Var(list, re_enemy_reward)[n] = CValue("none");
  Var(list, re_enemy_sprite)[n] = CValue(-1);
  Var(list, re_enemy_sprite_type)[n] = CValue("normal");
  Var(list, re_enemy_effect)[n] = CValue("none");
  Var(list, re_enemy_speed)[n] = CValue(-1);
  Var(list, re_enemy_clear_items)[n] = CValue(0);
  Var(list, re_enemy_clear_item)[n] = CValue(0);
  Var(list, re_enemy_rt)[n] = CValue("country");
}

// Consumes the open mark: the "}" that closes a record clears g_open and returns false, while a
// second "}" in a row finds it cleared, is reported and returns true. The message is built only on
// that second path.
bool Unopened(const CScriptFrame& f, ZqrObjectBase*, int32_t n) {
  if (g_open) {
    g_open = false;
    return false;
  }
  const std::string line = "enemies.tmr: a \"}\" without its \"{\" after record " + std::to_string(n) + " is ignored";
  f.Call(refn_show_debug_message, {CValue(line.c_str())});
  return true;
}

// Appends instead of overwriting, because a record may hold several clear_item: lines. The stored
// count is the next free index: the first item goes to [n][0] and makes the count 1, the second
// goes to [n][1] and makes it 2.
void AddClearItem(const CScriptFrame&, ZqrObjectBase* list, int32_t n, const CValue& item) {
  const CValue count = At(Var(list, re_enemy_clear_items).Get(), n);
  const int32_t k = int32_t(Number(count));
  if (At(Var(list, re_enemy_clear_item).Get(), n).Kind() != VALUE_ARRAY) Var(list, re_enemy_clear_item)[n] = CValue(0);
  Var(list, re_enemy_clear_item)[n][k] = item;
  Var(list, re_enemy_clear_items)[n] = CValue(k + 1);
}

// Turns the tag string of enemy i into a list plus its length. If the script returns no array, the
// list becomes 0 and the count 0, so a loop bounded by the count never indexes the placeholder.
void Split(const CScriptFrame& f, ZqrObjectBase* list, int32_t i, const CVariableBinding& from,
           const CVariableBinding& to, const CVariableBinding& count) {
  const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {At(Var(list, from).Get(), i)});
  Var(list, to)[i] = tags.Kind() == VALUE_ARRAY ? tags : CValue(0);
  Var(list, count)[i] = CValue(tags.Kind() == VALUE_ARRAY ? tags.Length() : 0);
}

// Needs the final record count and all tag strings, so it is the step after the reading. Clearing
// g_open first keeps a record left open at the end of the file from vouching for a "}" in a later
// read.
void Derive(const CScriptFrame& f, ZqrObjectBase* list) {
  g_open = false;
  const int32_t enemies = int32_t(Number(Var(list, re_enemies).Get()));
  for (int32_t i = 0; i < enemies; ++i) {
    Split(f, list, i, re_enemy_tag_string, re_enemy_tag, re_enemy_tags);
    Split(f, list, i, re_enemy_req_string, re_enemy_req, re_enemy_reqs);
    Split(f, list, i, re_enemy_type_string, re_enemy_type, re_enemy_types);
  }
  const char* cats[] = {"country", "motorway", "rough", "city", "drunk"};
  Var(list, re_enemy_cats) = CValue(5);
  // The counts must be zero before the fill below, which reads them back to find each next free
  // slot.
  for (int32_t c = 0; c < 5; ++c) {
    Var(list, re_enemy_cat)[c] = CValue(cats[c]);
    Var(list, re_ec_count)[c] = CValue(0);
    Var(list, re_ec)[c] = CValue(0);
  }
  // Builds the reverse index from road type to enemy ids, in ascending order. With enemies 0, 1
  // and 2 all on the default "country", re_ec[0] becomes 0, 1, 2 with count 3 and the other lists
  // stay at 0. A road type that is not in cats puts the enemy in no list.
  for (int32_t i = 0; i < enemies; ++i) {
    for (int32_t c = 0; c < 5; ++c) {
      if (!Is(At(Var(list, re_enemy_rt).Get(), i), cats[c])) continue;
      const int32_t k = int32_t(Number(Var(list, re_ec_count)[c].Get()));
      Var(list, re_ec)[c][k] = CValue(i);
      Var(list, re_ec_count)[c] = CValue(k + 1);
    }
  }
  Var(list, re_enemy_deck) = f.Call(refn_ds_list_create);
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
// Used for the name: row alone; it differs from kClean by leaving out the first-space flag.
constexpr uint32_t kCleanName = TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
using C = TextTableConv;

// Ties each key to its array, cleaning and conversion. The numeric fallbacks repeat those in
// Defaults (-1, 1, 4 and 0), so change both together. clear_item: has no array of its own because
// AddClearItem stores it.
const TextTableDesc kEnemies{
    "enemies.tmr",
    &re_enemies,
    true,
    {
        {"dev_name:", &re_enemy, kClean, C::Text},
        {"name:", &re_enemy_name, kCleanName, C::Text},
        {"tags:", &re_enemy_tag_string, kClean, C::Text},
        {"reqs:", &re_enemy_req_string, kClean, C::Text},
        {"clear_item:", nullptr, kClean, C::Text, 0, nullptr, &AddClearItem},
        {"types:", &re_enemy_type_string, kClean, C::Text},
        {"reward:", &re_enemy_reward, kClean, C::Text},
        {"effect:", &re_enemy_effect, kClean, C::Text},
        {"speed:", &re_enemy_speed, kClean, C::Number, -1},
        {"level:", &re_enemy_level, kClean, C::Number, 1},
        {"rarity:", &re_enemy_rarity, kClean, C::Number, 4},
        {"stop:", &re_enemy_stop, kClean, C::Number, 0},
        {"pattern:", &re_enemy_pattern, kClean, C::Text},
        {"sprite:", &re_enemy_sprite, kClean, C::Asset},
        {"sprite_type:", &re_enemy_sprite_type, kClean, C::Text},
    },
    &Defaults,
    nullptr,
    &Derive,
    false,
    &Unopened,
};

// The four numbers are filled by position and sum to 100 in each row, for example 35 + 5 + 10 + 50
// for "motorway".
struct RoadTypeRow {
  const char* name;
  int energy, money, durability, gas;
};
// "other" is stored but lies past `road_types`: no lookup finds it.
constexpr RoadTypeRow kRoadTypes[] = {{"country", 30, 10, 30, 30},
                                      {"motorway", 35, 5, 10, 50},
                                      {"rough", 10, 0, 70, 20},
                                      {"city", 50, 20, 0, 30},
                                      {"other", 0, 0, 100, 0}};

}  // namespace enemy_table

QXL_EVENT(obj_road_event_list, Create, 0) {
  using namespace enemy_table;
  ZqrObjectBase* list = f.self;
  Var(list, re_road_types) = CValue(4);
  // The bound is the row count of kRoadTypes, written by hand, and is one more than re_road_types.
  // A new searchable type must go before "other" and raise both numbers.
  for (int32_t i = 0; i < 5; ++i) {
    Var(list, re_road_type)[i] = CValue(kRoadTypes[i].name);
    Var(list, re_rt_energy_perc)[i] = CValue(kRoadTypes[i].energy);
    Var(list, re_rt_money_perc)[i] = CValue(kRoadTypes[i].money);
    Var(list, re_rt_durability_perc)[i] = CValue(kRoadTypes[i].durability);
    Var(list, re_rt_gas_perc)[i] = CValue(kRoadTypes[i].gas);
  }
  Var(list, re_last_road_event_id) = CValue(-1);
  TextTable_Read(f, list, kEnemies);
}

// The debug listing of the deck, while debug commands are on and Alt is held.
QXL_EVENT(obj_road_event_list, Draw, 73) {
  using namespace re_kit;
  // The global is tested first, so the keyboard is not queried while debug commands are off.
  if (!Flag(Global(re_DEBUG_COMMANDS)) || !f.Call(refn_keyboard_check, {CValue(18)}).Bool()) return;
  const CValue deck = f.Self(re_enemy_deck);
  // Type 2 is a ds_list; the test keeps the size and lookup calls below away from a handle that is
  // no list.
  if (!f.Call(refn_ds_exists, {deck, CValue(2)}).Bool()) return;
  // At most 15 lines are shown, at y 40 to 180 in steps of 10.
  const double shown = std::min(15.0, Number(f.Call(refn_ds_list_size, {deck})));
  f.Call(qxl_Script_scr_draw_gui_begin);
  f.Call(refn_draw_set_colour, {CValue(255)});
  // Alignment 2 is right, so each line ends at x 472 and grows to the left.
  f.Call(refn_draw_set_halign, {CValue(2)});
  f.Call(refn_draw_set_valign, {CValue(0)});
  for (int32_t i = 0; i < int32_t(shown); ++i) {
    const CValue id = f.Call(refn_ds_list_find_value, {deck, CValue(i)});
    const std::string line = std::to_string(i) + " id:" + Text(f.Call(refn_string, {id})) + ", " +
                             Text(At(f.Self(re_enemy), Number(id, -1)));
    f.Call(refn_draw_text, {CValue(472), CValue(40 + 10 * i), CValue(line.c_str())});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
