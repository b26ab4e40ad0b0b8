// The traffic car kind table on obj_traffic_list, and the four scripts that
// read it: the weighted pick by environment, the key look-up, the
// environment slots and the defaults every row starts from.
// Invariant: the Create event writes each kind's defaults before its own
// values, and nothing writes the table afterwards; only the two siren
// counters of the Step event change while the game runs.
#include <cmath>
#include <string>

#include "game/scenery/traffic/TrafficKit.h"

namespace traffic_list {

using namespace traffic_kit;

// One row of the table. Sprite assets follow the key: spr_traffic_<key>_bg,
// _wheel_<n>, _window_<n>, _driver_<n>, _inner_<n>, _outer_<n>, and _body for
// a kind built from a single body sprite.
enum class Body { kTag, kSingleKept, kSingleAligned };
// Holds only what differs between kinds. Values that match the defaults are left for
// scr_traffic_list_set_default_values to supply.
struct Row {
  const char* key;
  // Indexed by environment slot, not by the name order in scr_traffic_env_get_id: country, forest,
  // town_country, city, desert. The mountain slot has no column and keeps its default weight of 0.
  double weights[5];
  const char* size;  // null keeps the default
  // A capital letter, turned into the lower-case suffix of the engine sound's asset name.
  char sound;        // 'A' is the default
  double yoff;
  double light[2], back_light[2], wheel_front[2], wheel_back[2];
  Body body;
  // Read only for Body::kTag; the single-body kinds leave it null.
  const char* tag;
  // Each count must match the numbered sprites that exist for the key, starting at 1. The wheel
  // count of btruck refers to truck_ford's wheel sprites, so those two rows go together.
  int wheels, windows, drivers;
  int inner;
  // A percentage copied to each inner variant, and without effect when the count before it is 0.
  // The outer pair works the same way.
  double inner_chance;
  int outer;
  double outer_chance;
};

// A row's position is its kind index, which the lane and the per-kind arrays use, so new rows
// belong at the end. A row with five zero weights, such as ambulance, is never drawn at random but
// can still be found by key.
constexpr Row kRows[] = {
    {"t01",
     {4, 2, 3, 5, 4},
     nullptr,
     'A',
     0,
     {130, 23},
     {4, 22},
     {111, 36},
     {33, 36},
     Body::kTag,
     "t01_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"boring_mini",
     {3, 1, 1, 4, 1},
     "small",
     'B',
     0,
     {96, 30},
     {3, 26},
     {82, 42},
     {13, 42},
     Body::kTag,
     "boring_mini_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"bug",
     {2, 1, 2, 2, 2},
     "small",
     'B',
     0,
     {110, 30},
     {6, 29},
     {96, 36},
     {25, 36},
     Body::kTag,
     "bug_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"bus",
     {1, 1, 1, 1, 2},
     "big",
     'C',
     0,
     {118, 49},
     {4, 59},
     {171, 73},
     {60, 73},
     Body::kTag,
     "bus_car",
     1,
     1,
     2,
     2,
     100,
     0,
     0},
    {"golf_cab",
     {1, 1, 2, 2, 3},
     "small",
     'B',
     0,
     {110, 27},
     {2, 18},
     {91, 35},
     {21, 35},
     Body::kTag,
     "golf_cab_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"hatchback_golf",
     {3, 1, 2, 4, 3},
     "small",
     'B',
     0,
     {109, 27},
     {7, 25},
     {92, 41},
     {23, 41},
     Body::kTag,
     "hatchback_golf_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"malibu",
     {2, 1, 1, 1, 2},
     nullptr,
     'D',
     0,
     {151, 21},
     {2, 22},
     {125, 34},
     {36, 34},
     Body::kTag,
     "malibu_car",
     2,
     1,
     1,
     0,
     0,
     0,
     0},
    {"minivan",
     {2, 1, 1, 1, 3},
     "big",
     'C',
     0,
     {136, 32},
     {5, 42},
     {109, 54},
     {30, 54},
     Body::kTag,
     "minivan_car",
     1,
     1,
     2,
     0,
     0,
     1,
     25},
    {"transport_truck",
     {2, 1, 2, 4, 4},
     "big",
     'C',
     0,
     {184, 74},
     {173, 30},
     {158, 90},
     {66, 90},
     Body::kTag,
     "transporter_car",
     1,
     1,
     1,
     0,
     0,
     2,
     25},
    {"workvan",
     {4, 1, 3, 5, 3},
     "big",
     'C',
     0,
     {151, 38},
     {4, 31},
     {132, 52},
     {32, 52},
     Body::kTag,
     "workvan_car",
     1,
     1,
     1,
     0,
     0,
     1,
     25},
    {"semitruck",
     {4, 2, 3, 1, 3},
     "big",
     'E',
     0,
     {318, 97},
     {318, 93},
     {284, 106},
     {77, 106},
     Body::kTag,
     "semitruck_car",
     1,
     1,
     1,
     0,
     0,
     4,
     25},
    {"saab",
     {2, 1, 2, 2, 3},
     "medium",
     'A',
     0,
     {123, 21},
     {3, 17},
     {103, 34},
     {24, 34},
     Body::kTag,
     "saab_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"stationwagon",
     {1, 1, 1, 1, 1},
     "medium",
     'A',
     0,
     {142, 25},
     {4, 24},
     {115, 36},
     {33, 36},
     Body::kTag,
     "stationwagon_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"taxi",
     {0, 0, 1, 5, 0},
     "medium",
     'A',
     0,
     {141, 29},
     {5, 30},
     {120, 42},
     {34, 42},
     Body::kTag,
     "taxi_car",
     1,
     1,
     1,
     0,
     0,
     1,
     90},
    {"transam",
     {1, 1, 1, 2, 3},
     "medium",
     'F',
     0,
     {126, 21},
     {3, 23},
     {104, 33},
     {26, 33},
     Body::kTag,
     "transam_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"truck_b2000",
     {2, 3, 3, 1, 4},
     "big",
     'G',
     -2,
     {147, 29},
     {5, 31},
     {126, 44},
     {36, 44},
     Body::kTag,
     "truck_b2000_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"truck_ford",
     {3, 4, 4, 1, 2},
     "big",
     'G',
     2,
     {155, 25},
     {7, 33},
     {131, 47},
     {40, 47},
     Body::kTag,
     "truck_ford_car",
     4,
     1,
     1,
     0,
     0,
     1,
     25},
    {"truck_small",
     {3, 3, 3, 1, 3},
     "big",
     'G',
     0,
     {143, 25},
     {3, 30},
     {122, 43},
     {34, 43},
     Body::kTag,
     "truck_small_car",
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"volvo_245",
     {3, 3, 3, 2, 1},
     nullptr,
     'A',
     0,
     {135, 22},
     {3, 23},
     {115, 36},
     {35, 36},
     Body::kTag,
     "volvo245_car",
     1,
     2,
     2,
     0,
     0,
     1,
     10},
    {"btruck",
     {3, 3, 3, 1, 2},
     "big",
     'C',
     4,
     {146, 25},
     {4, 31},
     {125, 44},
     {38, 44},
     Body::kTag,
     "btruck_car",
     4,
     1,
     1,
     0,
     0,
     0,
     0},
    {"boring2door",
     {3, 1, 1, 5, 1},
     "small",
     'B',
     0,
     {98, 27},
     {6, 21},
     {86, 40},
     {14, 40},
     Body::kTag,
     "boring2door_car",
     2,
     1,
     1,
     0,
     0,
     0,
     0},
    {"boring4door",
     {3, 1, 1, 5, 2},
     "small",
     'B',
     0,
     {104, 24},
     {5, 20},
     {89, 38},
     {14, 38},
     Body::kTag,
     "boring4door_car",
     2,
     1,
     1,
     0,
     0,
     0,
     0},
    {"ambulance",
     {0, 0, 0, 0, 0},
     nullptr,
     'C',
     0,
     {175, 48},
     {10, 50},
     {160, 62},
     {48, 62},
     Body::kSingleKept,
     nullptr,
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"police",
     {1, 1, 1, 3, 3},
     nullptr,
     'A',
     0,
     {152, 41},
     {10, 40},
     {127, 54},
     {41, 54},
     Body::kSingleKept,
     nullptr,
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"rally_240",
     {0, 0, 0, 0, 0},
     "medium",
     'A',
     0,
     {130, 23},
     {4, 22},
     {122, 54},
     {41, 54},
     Body::kSingleAligned,
     nullptr,
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"rally_corolla",
     {0, 0, 0, 0, 0},
     "medium",
     'A',
     0,
     {130, 23},
     {4, 22},
     {111, 36},
     {33, 36},
     Body::kSingleAligned,
     nullptr,
     1,
     1,
     1,
     0,
     0,
     0,
     0},
    {"rally_saab",
     {0, 0, 0, 0, 0},
     "medium",
     'A',
     0,
     {130, 23},
     {4, 22},
     {102, 33},
     {24, 33},
     Body::kSingleAligned,
     nullptr,
     1,
     1,
     1,
     0,
     0,
     0,
     0},
};

std::string Name(const char* key, const char* part) { return std::string("spr_traffic_") + key + "_" + part; }
// Name("bus", "driver", 2) gives "spr_traffic_bus_driver_2".
std::string Name(const char* key, const char* part, int n) { return Name(key, part) + "_" + std::to_string(n); }
CValue Sprite(const CScriptFrame& f, const std::string& name) { return Asset(f, name.c_str()); }
CValue Engine(const CScriptFrame& f, char letter) {
  // The arithmetic expects a capital letter: 'C' gives "snd_traffic_engine_c".
  const std::string name = std::string("snd_traffic_engine_") + char(letter - 'A' + 'a');
  return Asset(f, name.c_str());
}

// A per-kind array of variants: entry n of `field`[kind] is the n-th sprite.
void Variants(const CScriptFrame& f, const CVariableBinding& field, const CVariableBinding& count, int32_t kind,
              const char* key, const char* part, int n) {
  // Asset names count from 1 while the array counts from 0, so entry 0 holds the sprite ending in
  // _1.
  for (int v = 0; v < n; ++v) f.Self(field)[kind][v] = Sprite(f, Name(key, part, v + 1));
  f.Self(count)[kind] = CValue(n);
}

// Works like Variants but stores a chance beside every sprite. The bus gets two inner sprites at
// 100 each, the taxi one outer sprite at 90.
void Extras(const CScriptFrame& f, const CVariableBinding& field, const CVariableBinding& chance,
            const CVariableBinding& count, int32_t kind, const char* key, const char* part, int n, double percent) {
  for (int v = 0; v < n; ++v) {
    f.Self(field)[kind][v] = Sprite(f, Name(key, part, v + 1));
    f.Self(chance)[kind][v] = CValue(percent);
  }
  f.Self(count)[kind] = CValue(n);
}

// The sprites go in before the offset call, so the list is already filled when it receives the
// reference sprite. The caller gets a new list each time.
CValue AlignedList(const CScriptFrame& f, const char* tag, const CValue& reference) {
  const CValue list = f.New(qxl_id_struct_sprite_list);
  Call(f, list, tr_add_from_tag, {tag});
  Call(f, list, tr_change_offset_from_sprite, {reference});
  return list;
}

// Must run after the defaults for the same index, because several fields are written only when the
// row departs from them. Self has to be the obj_traffic_list instance, where the readers look the
// table up.
void WriteRow(const CScriptFrame& f, int32_t i, const Row& r) {
  f.Self(tr_car_type)[i] = CValue(r.key);
  // Overwrites slots 0 to 4 and leaves slot 5 at 0. Since this holds for every row, a mountain
  // road finds no candidates and its lanes spawn nothing at random.
  for (int e = 0; e < 5; ++e) f.Self(tr_car_rarity_env)[i][e] = CValue(r.weights[e]);
  // The background sprite is also the reference for aligning the body lists and the lorry lists
  // below, so it is resolved first.
  const CValue bg = Sprite(f, Name(r.key, "bg"));
  f.Self(tr_car_bg_sprite)[i] = bg;
  if (r.body == Body::kTag) {
    f.Self(tr_car_sprite_list)[i] = AlignedList(f, r.tag, bg);
  } else if (r.body == Body::kSingleKept) {
    // The body goes straight to the constructor and no offset change follows, which is the one
    // difference from kSingleAligned.
    f.Self(tr_car_sprite_list)[i] = f.New(qxl_id_struct_sprite_list, {Sprite(f, Name(r.key, "body"))});
  } else {
    const CValue list = f.New(qxl_id_struct_sprite_list);
    Call(f, list, tr_add, {Sprite(f, Name(r.key, "body"))});
    Call(f, list, tr_change_offset_from_sprite, {bg});
    f.Self(tr_car_sprite_list)[i] = list;
  }
  // The bulk truck rides on the pickup's wheels.
  Variants(f, tr_car_wheel_sprite, tr_car_wheel_sprites, i, std::strcmp(r.key, "btruck") == 0 ? "truck_ford" : r.key,
           "wheel", r.wheels);
  Variants(f, tr_car_window_sprite, tr_car_window_sprites, i, r.key, "window", r.windows);
  // Runs after Variants so that it replaces the entry just written. The window count stays at 1,
  // so a reader finds one variant whose sprite is -1.
  if (std::strcmp(r.key, "rally_240") == 0) f.Self(tr_car_window_sprite)[i][0] = CValue(-1);
  Variants(f, tr_car_driver_sprite, tr_car_driver_sprites, i, r.key, "driver", r.drivers);
  f.Self(tr_car_light_x)[i] = CValue(r.light[0]);
  f.Self(tr_car_light_y)[i] = CValue(r.light[1]);
  f.Self(tr_car_back_light_x)[i] = CValue(r.back_light[0]);
  f.Self(tr_car_back_light_y)[i] = CValue(r.back_light[1]);
  f.Self(tr_car_wheel_front_x)[i] = CValue(r.wheel_front[0]);
  f.Self(tr_car_wheel_front_y)[i] = CValue(r.wheel_front[1]);
  f.Self(tr_car_wheel_back_x)[i] = CValue(r.wheel_back[0]);
  f.Self(tr_car_wheel_back_y)[i] = CValue(r.wheel_back[1]);
  // Zero is already the default, so only lifted or lowered kinds write here, such as btruck with 4
  // and truck_b2000 with -2.
  if (r.yoff != 0) f.Self(tr_car_overall_yoff)[i] = CValue(r.yoff);
  if (r.size != nullptr) f.Self(tr_car_size)[i] = CValue(r.size);
  if (r.sound != 'A') f.Self(tr_car_sound)[i] = Engine(f, r.sound);
  // A kind without extras keeps the default count of 0 and has no sprite or chance entries written
  // for it, so readers have to check the count before indexing.
  if (r.inner > 0)
    Extras(f, tr_extra_sprite_inner, tr_extra_sprite_inner_chance, tr_extra_sprites_inner, i, r.key, "inner", r.inner,
           r.inner_chance);
  if (r.outer > 0)
    Extras(f, tr_extra_sprite_outer, tr_extra_sprite_outer_chance, tr_extra_sprites_outer, i, r.key, "outer", r.outer,
           r.outer_chance);
  // These fields belong to the table as a whole and are not indexed by kind, so a second kind that
  // wrote them would overwrite the semitruck's values.
  if (std::strcmp(r.key, "semitruck") == 0) {
    f.Self(tr_car_wheel_extra_st_x) = CValue(112);
    f.Self(tr_car_wheel_extra_st_y) = CValue(106);
    f.Self(tr_semitruck_lorry_list_normal) = AlignedList(f, "semitruck_lorry_n", bg);
    f.Self(tr_semitruck_lorry_list_flipped) = AlignedList(f, "semitruck_lorry_f", bg);
  }
  // The Step event reads these counters on every step, so this row has to stay in the table even
  // if police cars are no longer wanted; setting its weights to 0 does that.
  if (std::strcmp(r.key, "police") == 0) {
    f.Self(tr_police_siren_ii) = CValue(0);
    f.Self(tr_police_siren_is) = CValue(0.5);
    // Two frames at half a frame per step run 0, 0.5, 1, 1.5 and back to 0, a cycle of four steps.
    f.Self(tr_police_siren_iis) = CValue(2);
    f.Self(tr_police_siren_light_ii) = CValue(0);
    f.Self(tr_police_siren_light_is) = CValue(0.5);
    // The length comes from the glow sprite itself, so the cycle follows when frames are added to
    // it.
    f.Self(tr_police_siren_light_iis) = f.Call(trfn_sprite_get_number, {Asset(f, "spr_traffic_siren_glow")});
  }
}

// counter += step; back to 0 (not wrapped by subtraction) at the count.
void Advance(const CScriptFrame& f, const CVariableBinding& at, const CVariableBinding& step,
             const CVariableBinding& count) {
  f.Self(at) = f.Self(at).Get() + f.Self(step).Get();
  // The reset keeps the counter below the count after every step, so its whole part stays a valid
  // frame number.
  if (f.Self(at).Get() >= f.Self(count).Get()) f.Self(at) = CValue(0);
}

}  // namespace traffic_list

QXL_SCRIPT(scr_traffic_env_get_id) {
  static const char* const kNames[] = {"country", "town_country", "forest", "city", "desert", "mountain"};
  // Paired with kNames by position: "town_country" is second in the names but owns slot 2, and
  // "forest" is third but owns slot 1. An entry added to one array needs its partner in the other,
  // and the loop bound has to grow with them.
  static const int kSlots[] = {0, 2, 1, 3, 4, 5};
  for (int n = 0; n < 6; ++n) {
    if (traffic_kit::IsText(f.Arg(0), kNames[n])) return f.Return(CValue(kSlots[n]));
  }
  // An unknown name, or an argument that is not text, falls back to the country slot, so such a
  // road still gets traffic.
  f.Return(CValue(0));
}

// Writes to the calling instance and does not look the table up, so it has to be called from
// obj_traffic_list itself, as the Create event does.
QXL_SCRIPT(scr_traffic_list_set_default_values) {
  const int32_t kind = f.Arg(0).Int();
  f.Self(tr_car_overall_yoff)[kind] = CValue(0);
  f.Self(tr_car_size)[kind] = CValue("medium");
  f.Self(tr_car_sound)[kind] = traffic_kit::Asset(f, "snd_traffic_engine_a");
  // Slots 0 to 4 start at 1 and slot 5 at 0. A kind that received only its defaults would
  // therefore be drawn everywhere except on mountain roads.
  for (int e = 0; e < 6; ++e) f.Self(tr_car_rarity_env)[kind][e] = CValue(e == 5 ? 0 : 1);
  // Both counts need their zero here, because WriteRow touches them only for kinds that have
  // extras.
  f.Self(tr_extra_sprites_inner)[kind] = CValue(0);
  f.Self(tr_extra_sprites_outer)[kind] = CValue(0);
}

// Puts each kind into a pool as many times as its weight, shuffles, and takes the first entry, so
// the odds are weight over total. On a country road the weights add up to 53, which gives t01,
// with weight 4, a chance of 4 in 53.
QXL_SCRIPT(scr_traffic_car_get_from_env) {
  using namespace traffic_kit;
  const int32_t slot = f.Call(qxl_Script_scr_traffic_env_get_id, {f.Arg(0)}).Int();
  const CValue table = List(f);
  const int32_t kinds = f.Of(table, tr_car_types).Int();
  const CValue rarity = f.Of(table, tr_car_rarity_env);
  // This list is freed by hand at the end, so an early return added in between would leak one list
  // per call.
  const CValue pool = f.Call(trfn_ds_list_create);
  for (int32_t i = 0; i < kinds; ++i) {
    // Truncated towards zero: 0.9 and negative weights add nothing.
    const double copies = std::trunc(rarity[i][slot].Real());
    for (double c = 0; c < copies; ++c) f.Call(trfn_ds_list_add, {pool, CValue(i)});
  }
  // Stays -1 when the pool is empty, and the lane takes that as a sign to add no car.
  CValue result(-1);
  if (f.Call(trfn_ds_list_size, {pool}).Int() > 0) {
    f.Call(trfn_ds_list_shuffle, {pool});
    result = f.Call(trfn_ds_list_find_value, {pool, CValue(0)});
  }
  f.Call(trfn_ds_list_destroy, {pool});
  f.Return(result);
}

// Returns the index whose key matches the text. An unknown key or a non-text argument gives 0,
// which is also the index of t01, so the caller cannot tell a miss from a real match.
QXL_SCRIPT(scr_traffic_get_car_id) {
  using namespace traffic_kit;
  const CValue table = List(f);
  const int32_t kinds = f.Of(table, tr_car_types).Int();
  const CValue types = f.Of(table, tr_car_type);
  // The scan runs on: of two equal keys the later wins.
  const CValue key = f.Arg(0);
  int32_t found = 0;
  // The text test sits in the loop condition, so an argument without text skips the scan and
  // key.Text() is never passed on as null.
  for (int32_t i = 0; i < kinds && key.Text() != nullptr; ++i) {
    if (IsText(types[i], key.Text())) found = i;
  }
  f.Return(CValue(found));
}

TR_BIND_SCRIPT(scr_traffic_env_get_id)
TR_BIND_SCRIPT(scr_traffic_list_set_default_values)
TR_BIND_SCRIPT(scr_traffic_car_get_from_env)
TR_BIND_SCRIPT(scr_traffic_get_car_id)

QXL_EVENT(obj_traffic_list, Create, 0) {
  using namespace traffic_list;
  int32_t i = 0;
  for (const Row& r : kRows) {
    // Comes before WriteRow for the same index; the other way round the defaults would wipe the
    // row's size, sound, weights and extra counts.
    f.Call(qxl_Script_scr_traffic_list_set_default_values, {CValue(i)});
    WriteRow(f, i, r);
    ++i;
  }
  // After the last row i equals the number of rows. The pick and the key look-up both use it as
  // their bound, so it is taken from the loop and not kept by hand.
  f.Self(tr_car_types) = CValue(i);
}

QXL_EVENT(obj_traffic_list, Step, 0) {
  using namespace traffic_list;
  // The siren and its glow advance separately because their frame counts can differ. The counters
  // are shared by the whole table, so everything that reads them sees the same phase.
  Advance(f, tr_police_siren_ii, tr_police_siren_is, tr_police_siren_iis);
  Advance(f, tr_police_siren_light_ii, tr_police_siren_light_is, tr_police_siren_light_iis);
}
