// What a map place is: its type, environment, background set and coast
// flags from the terrain markers at its point, a random name, and the
// destination kind for its type; with the lookups between kind names and
// indices. Invariants: the classification's later steps overwrite earlier
// ones, but the mountain flags keep their effect on the background set; the
// two probes never outlive one classification; the first request for a
// small place in a map generation is answered with "city_small_3".
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace dest_kinds {

// The second test turns away a value that holds no text, so something Game_TextOf merely renders
// as the same letters does not match.
bool Is(const CValue& v, const char* text) { return Game_TextOf(v) == text && v.Text() != nullptr; }

// Tests the single point against the object's instances; the caller's own position and mask play
// no part.
bool Covers(const CScriptFrame& f, const CValue& x, const CValue& y, const char* object) {
  return f.Call(dnf_position_meeting, {x, y, Game_ObjectIndex(f, object)}).Bool();
}

// The sprites whose masks say how far from a place water counts, per water layer.
constexpr int32_t kCoastProbe[3] = {3387, 3388, 3390};

// Works on entry d of the map's parallel arrays, so dest_x and dest_y must be filled in before the
// call. A random default is overwritten by terrain, the final environment picks the background
// set, and the coast flags come last.
void Classify(const CScriptFrame& f, const CWith& map, int32_t d) {
  const CValue x = map.Self(dn_dest_x)[d], y = map.Self(dn_dest_y)[d];
  // The two draws are independent, but a rural environment forces the type too. The default is
  // therefore rural in half the cases, and city_small or country in a quarter each, with country
  // as the environment.
  map.Self(dn_dest_type)[d] = f.Call(dnf_choose, {"city_small", "country"});
  map.Self(dn_dest_env)[d] = f.Call(dnf_choose, {"country", "rural"});
  if (Is(map.Self(dn_dest_env)[d], "rural")) map.Self(dn_dest_type)[d] = CValue("rural");
  bool onMountain = false, forestBesideMountain = false;
  // Terrain always writes environment and type together, so the random pair cannot survive in one
  // of them only.
  auto set = [&](const char* both) {
    map.Self(dn_dest_env)[d] = CValue(both);
    map.Self(dn_dest_type)[d] = CValue(both);
  };
  // The tests run forest, desert, mountain, city, and the last hit wins: a point under both forest
  // and city markers ends as "city". Reordering them changes the map.
  if (Covers(f, x, y, "obj_map_forest")) {
    set("forest");
    // distance_to_object measures from an instance, and a map place is only a pair of coordinates,
    // so a temporary instance stands at the point for the measurement.
    const CValue probe =
        f.Call(dnf_instance_create_depth, {x, y, CValue(0), Game_ObjectIndex(f, "obj_map_mountain_checker")});
    QXL_WITH(w, f, probe) {
      // A forest place with a mountain at most 2 pixels away is reclassified as mountain, and the
      // flag remembers that it began as forest.
      if (w.Call(dnf_distance_to_object, {Game_ObjectIndex(f, "obj_map_mountain")}) <= 2.0) {
        set("mountain");
        forestBesideMountain = true;
      }
    }
    f.Call(dnf_instance_destroy, {probe});
  }
  if (Covers(f, x, y, "obj_map_desert")) set("desert");
  if (Covers(f, x, y, "obj_map_mountain")) {
    set("mountain");
    // Kept apart from the type because the city test below may still overwrite it: a place under
    // both markers has type "city" but gets the "mountain_trail" set.
    onMountain = true;
  }
  if (Covers(f, x, y, "obj_map_city")) set("city");

  // An environment the bgs table lacks is outside data: no set, one line.
  const CValue env = map.Self(dn_dest_env)[d];
  const CValue e = f.Call(qxl_Script_scr_bg_get_env_id, {env});
  // A negative id must not reach the env_struct index below. The place keeps -1 unless one of the
  // three overrides further down applies.
  if (e.Real() < 0) {
    map.Self(dn_dest_bgset)[d] = CValue(-1);
    Dest_Say(f, "no background environment " + Game_TextOf(env) + " for map place " + std::to_string(d));
  } else {
    const CValue record = f.Of(Game_ObjectIndex(f, "obj_bg_list"), dn_env_struct)[e.Int()];
    map.Self(dn_dest_bgset)[d] = f.CallMethod(f.Of(record, dn_get_bgset));
  }
  // These overrides run from weakest to strongest: "mountain_trail" replaces "mountain_forest",
  // and place 0 gets "home" whatever its terrain.
  if (forestBesideMountain) map.Self(dn_dest_bgset)[d] = f.Call(qxl_Script_scr_bgset_get_id, {"mountain_forest"});
  if (onMountain) map.Self(dn_dest_bgset)[d] = f.Call(qxl_Script_scr_bgset_get_id, {"mountain_trail"});
  if (d == 0) map.Self(dn_dest_bgset)[d] = f.Call(qxl_Script_scr_bgset_get_id, {"home"});

  // The probing below only ever sets flags to true, so all three are cleared first; otherwise
  // classifying a place again would keep old values.
  for (int32_t k = 0; k < 3; ++k) map.Self(dn_dest_coast)[d][k] = CValue(false);
  const CValue probe =
      f.Call(dnf_instance_create_depth, {x, y, CValue(0), Game_ObjectIndex(f, "obj_map_dest_checker")});
  for (int32_t k = 0; k < 3; ++k) {
    // place_meeting tests with the mask of the calling instance, so one probe wearing the three
    // sprites in turn gives three separate answers, one per water layer.
    f.Call(dnf_variable_instance_set, {probe, "sprite_index", CValue(kCoastProbe[k])});
    QXL_WITH(w, f, probe) {
      const CValue px = w.Call(dnf_variable_instance_get, {w.SelfValue(), "x"});
      const CValue py = w.Call(dnf_variable_instance_get, {w.SelfValue(), "y"});
      if (w.Call(dnf_place_meeting, {px, py, Game_ObjectIndex(f, "obj_map_lake")}).Bool()) {
        map.Self(dn_dest_coast)[d][k] = CValue(true);
      }
    }
  }
  // The inherited land lies inland whatever the water beside it.
  const CValue special = map.Self(dn_special_dest);
  // Index 6 exists only in a list of at least seven entries, hence the length test before the
  // read. This must follow the probing, which would set the flags again.
  if (special.Length() > 6 && special[6] == CValue(d)) {
    for (int32_t k = 0; k < 3; ++k) map.Self(dn_dest_coast)[d][k] = CValue(false);
  }
  f.Call(dnf_instance_destroy, {probe});
}

}  // namespace dest_kinds

// The argument is the place's index in the map's arrays. Without an obj_map nothing is written.
QXL_SCRIPT(scr_destination_set_env_and_type) {
  const int32_t d = f.Arg(0).Int();
  if (!Game_InstanceExists(f, "obj_map")) return;
  QXL_WITH(map, f, Game_ObjectIndex(f, "obj_map")) { dest_kinds::Classify(f, map, d); }
}

QXL_SCRIPT(scr_destination_generate_name) {
  // irandom includes its upper bound, so this gives 2 or 3 parts: a beginning and an ending, with
  // a middle syllable between them when there are 3, as in "Lin" + "ta" + "ville".
  const int32_t parts = f.Call(dnf_irandom, {CValue(1)}).Int() + 2;
  CValue name(""), previous("");
  for (int32_t i = 0; i < parts; ++i) {
    CValue part;
    if (i == 0) {
      part = f.Call(dnf_choose, {"Ta",  "Sko",  "Hon",  "Han", "Got",  "Fre", "Po",  "Lin",  "Par",  "Dus",
                                 "Tor", "Lang", "Kort", "Lon", "Stol", "Tim", "Far", "Karl", "Mead", "Inn"});
    } else if (i == parts - 1) {
      part = f.Call(dnf_choose,
                    {"burgh", "dilly", "stown", "sby", "rby",   "sta", "rud",   "ville", "hamn", "ston", "is",
                     "dorf",  "ol",    "ing",   "o",   "schol", "y",   "polis", "erry",  "grad", "sund", "mouth"});
    } else {
      do {
        part = f.Call(dnf_choose, {"er", "o", "e", "a", "ims", "do", "kop", "um", "tar", "le", "ta", "ska"});
      } while (part == previous);
    }
    name = name + part;
    previous = part;
  }
  f.Return(name);
}

// Collects the destination kinds of the wanted type and draws one evenly. The result is 0 when no
// kind matches, so callers cannot tell a miss from kind 0.
QXL_SCRIPT(scr_destination_get_from_type) {
  using dest_kinds::Is;
  CValue t = f.Arg(0);
  // Mountain places share the forest kinds; the lookup below never searches for "mountain".
  if (Is(t, "mountain")) t = CValue("forest");
  const CValue list = Dest_List(f);
  const int32_t n = f.Of(list, dn_destinations).Int();
  const CValue types = f.Of(list, dn_dest_type);
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < n; ++i) {
    if (types[i] == t) candidates.push_back(i);
  }
  CValue result(0);
  if (!candidates.empty()) {
    // The upper bound is inclusive, hence size minus one: with 3 candidates the draw is 0, 1 or 2.
    result = CValue(candidates[size_t(f.Call(dnf_irandom, {CValue(int32_t(candidates.size()) - 1)}).Int())]);
  }
  // The flag lives on the calling instance, and only the three small types use it up; a forest or
  // city request leaves it waiting. The random draw above has already been made and is replaced.
  if (!f.Self(dn_added_work_dest).Bool() && (Is(t, "country") || Is(t, "rural") || Is(t, "city_small"))) {
    result = f.Call(qxl_Script_scr_dest_get_id, {"city_small_3"});
    f.Self(dn_added_work_dest) = CValue(true);
  }
  f.Return(result);
}

// Every type other than the two city ones and forest, mountain and desert included, falls through
// to "forest_pine".
QXL_SCRIPT(scr_destination_get_env_from_type) {
  using dest_kinds::Is;
  const CValue t = f.Arg(0);
  if (Is(t, "city_small") || Is(t, "city")) return f.Return(CValue("town_country"));
  f.Return(CValue(Is(t, "forest") ? "forest" : "forest_pine"));
}

// A linear search by name: the first match wins, and -1 means there is none.
QXL_SCRIPT(scr_dest_get_id) {
  const CValue list = Dest_List(f);
  const int32_t n = f.Of(list, dn_destinations).Int();
  const CValue names = f.Of(list, dn_dest_name);
  for (int32_t i = 0; i < n; ++i) {
    if (names[i] == f.Arg(0)) return f.Return(CValue(i));
  }
  f.Return(CValue(-1));
}

QXL_SCRIPT(scr_dest_get_devname) {
  // Turns the miss value of scr_dest_get_id into a printable word. Any other argument is used as
  // an index unchecked, so it must come from the table.
  if (f.Arg(0) == -1.0) return f.Return(CValue("none"));
  f.Return(f.Of(Dest_List(f), dn_dest_name)[f.Arg(0).Int()].Get());
}

// The first group of the environment; the country backdrop for any other.
QXL_SCRIPT(scr_dest_get_bg_group) {
  const CValue list = Dest_List(f);
  const int32_t n = f.Of(list, dn_bg_groups).Int();
  const CValue envs = f.Of(list, dn_bg_environment);
  for (int32_t i = 0; i < n; ++i) {
    if (envs[i] == f.Arg(0)) return f.Return(CValue(i));
  }
  f.Return(CValue(4));
}

// Each name listed needs both a QXL_SCRIPT above and a DEST_VAR of the same name in DestNames.h,
// since the macro pastes it into both.
#define DEST_BIND(name) \
  QXL_GLOBAL_SCRIPT(name) { Global(dn_##name) = CValue::Method(&qxl_Script_##name, nullptr); }
DEST_BIND(scr_destination_set_env_and_type)
DEST_BIND(scr_destination_generate_name)
DEST_BIND(scr_destination_get_from_type)
DEST_BIND(scr_destination_get_env_from_type)
DEST_BIND(scr_dest_get_id)
DEST_BIND(scr_dest_get_devname)
DEST_BIND(scr_dest_get_bg_group)
#undef DEST_BIND
