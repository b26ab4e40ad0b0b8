// The scene the run is in: the place on the map, the weather, the car's
// position, the background strips and props on screen, the destination strip
// with its options, people and buildings, paused traffic and a race or
// festival under way.
// Invariant: every list writes its count even when empty, and the indices of
// a list run without gaps over the entries actually written.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestScripts.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace save_world {
using namespace save_kit;

// Strips of these backgrounds are kept even when they are on their way out.
const char* const kKeptStrips[] = {"graveyard_6", "forest_grassy_race_crowd_6", "festival_6_campers", "junkyard",
                                   "camping"};

CValue BgId(const CScriptFrame& f, const char* name) {
  return CallScript(f, svcall_scr_bg_get_id, qxl_Script_scr_bg_get_id, {CValue(name)});
}

// The destination-kind id of the map place the run is at (-1 without a map).
CValue CurrentDestKind(const CScriptFrame& f) {
  if (!Exists(f, "obj_map")) return CValue(-1);
  const CValue map = Obj(f, "obj_map");
  const CValue ids = f.Of(map, sv_dest_id);
  const int current = int(Num(f.Of(map, sv_dest_current), -1));
  return current >= 0 && current < ids.Length() ? ids[current] : CValue(-1);
}

void Strips(const CScriptFrame& f) {
  const CValue strip = Obj(f, "obj_bg_strip");
  const int n = strip.Real() < 0 ? 0 : int(Num(f.Call(svfn_instance_number, {strip}), 0));
  int count = 0;
  const CValue names = Read(f, "obj_bg_list", sv_bg_name);
  for (int i = 0; i < n; ++i) {
    const CValue s = f.Call(svfn_instance_find, {strip, CValue(i)});
    bool save = !(Flag(f.Of(s, sv_dead)) || Flag(f.Of(s, sv_kill)));
    const CValue bg = f.Of(s, sv_bg_id);
    for (const char* kept : kKeptStrips) {
      if (Same(bg, BgId(f, kept))) {
        save = true;
        break;
      }
    }
    if (!save) continue;
    const int id = int(Num(bg, -1));
    Text(f, "bg_strips", Key("bg_strip_", count), id >= 0 && id < names.Length() ? names[id] : CValue("none"));
    Real(f, "bg_strips", Key("bg_strip_set_x_", count), f.Of(s, sv_set_x));
    ++count;
  }
  Real(f, "bg_strips", "count", CValue(count));
}

// The temporary props of the road (front and way_back) or of the background (layer).
void Props(const CScriptFrame& f, const char* object, const char* section, bool road) {
  const CValue kind = Obj(f, object);
  const int n = kind.Real() < 0 ? 0 : int(Num(f.Call(svfn_instance_number, {kind}), 0));
  int amount = 0;
  for (int i = 0; i < n; ++i) {
    const CValue o = f.Call(svfn_instance_find, {kind, CValue(i)});
    if (!Flag(f.Of(o, sv_save_me))) continue;
    Text(f, section, Key("tmp_object_sprite_name_", amount), f.Call(svfn_sprite_get_name, {f.Of(o, sv_sprite)}));
    Real(f, section, Key("tmp_object_x_", amount), f.Of(o, sv_draw_x));
    Real(f, section, Key("tmp_object_y_", amount), f.Of(o, sv_draw_y_extra));
    if (road) {
      Real(f, section, Key("tmp_object_front_", amount), f.Of(o, sv_front));
      Real(f, section, Key("tmp_object_way_back_", amount), f.Of(o, sv_way_back));
    } else {
      Real(f, section, Key("tmp_object_layer_", amount), f.Of(o, sv_bg_layer));
    }
    Real(f, section, Key("tmp_object_loop_", amount), f.Of(o, sv_loop));
    ++amount;
  }
  Real(f, section, "amount", CValue(amount));
}

// The destination strip of one road controller (self of the with block).
void Strip(const CWith& w, const CScriptFrame& f) {
  Text(f, "road_controller", "road_type", w.Self(sv_road_type));
  Text(f, "road_controller", "road_env", w.Self(sv_road_env));
  Real(f, "dest", "dest_length", w.Self(sv_next_dest_length));
  Real(f, "dest", "next_dest_options", w.Self(sv_next_dest_options));
  for (int i = 0; i < Num(w.Self(sv_next_dest_options), 0); ++i) {
    const CValue type = w.Self(sv_next_dest_option_type)[i].Get();
    Real(f, "dest", Key("next_dest_option_id_", i), w.Self(sv_next_dest_option_id)[i].Get());
    Real(f, "dest", Key("next_dest_option_x_", i), w.Self(sv_next_dest_option_x)[i].Get());
    Text(f, "dest", Key("next_dest_option_type_", i), type);
    if (IsText(type, "building")) {
      Real(f, "dest", Key("next_dest_option_hh_occupied_", i), w.Self(sv_next_dest_option_hh_occupied)[i].Get());
      CallByNameAs(w, svcall_scr_dest_building_save_asset, {CValue(i)});
    }
    if (IsText(type, "person")) {
      const CValue person = w.Self(sv_next_dest_option_person)[i].Get();
      Real(f, "dest", Key("person_interacted_", i), f.Of(person, sv_interacted));
      Real(f, "dest", Key("person_quest_", i), f.Of(person, sv_quest));
      Real(f, "dest", Key("person_id_", i), w.Self(sv_next_dest_option_person_id)[i].Get());
      Real(f, "dest", Key("person_hh_quest_complete_", i), f.Of(person, sv_hh_quest_complete));
      Real(f, "dest", Key("person_quest_complete_id", i), f.Of(person, sv_quest_complete_id));
    }
  }
  Real(f, "dest", "next_dest_bg_sprites", w.Self(sv_next_dest_bg_sprites));
  for (int j = 0; j < Num(w.Self(sv_next_dest_bg_sprites), 0); ++j) {
    Text(f, "dest", Key("dest_bg_sprite_", j), f.Call(svfn_sprite_get_name, {w.Self(sv_next_dest_bg_sprite)[j].Get()}));
    Real(f, "dest", Key("dest_bg_sprite_x_", j), w.Self(sv_next_dest_bg_sprite_x)[j].Get());
  }
}

}  // namespace save_world

// Without a map or a road controller their keys are left out: a save made in
// a scene without them writes what there is.
QXL_SCRIPT(scr_save_world) {
  using namespace save_kit;
  const bool map = Exists(f, "obj_map");
  const bool road = Exists(f, "obj_road_controller");
  if (map) Real(f, "world", "dest_id", save_world::CurrentDestKind(f));
  Real(f, "world", "map_dest_id", G(f, sv_MAP_DEST_ID));
  Real(f, "world", "map_last_dest_id", G(f, sv_MAP_LAST_DEST_ID));
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) Text(f, "world", "weather", w.Self(sv_weather));
  save_world::Strips(f);
  if (road) Real(f, "world", "car_pos", Read(f, "obj_road_controller", sv_car_pos));
  save_world::Props(f, "obj_road_temp_object", "tmp_objects", true);
  save_world::Props(f, "obj_bg_temp_object", "tmp_bg_objects", false);
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) save_world::Strip(w, f);
  if (Exists(f, "obj_traffic_controller")) {
    Real(f, "traffic", "traffic_paused", Read(f, "obj_traffic_controller", sv_pause_all_cars));
  }
  bool race = Exists(f, "obj_race_controller");
  if (race) {
    const CValue track = CallScript(f, svcall_scr_dest_get_id, qxl_Script_scr_dest_get_id, {CValue("race_track")});
    if (!Same(save_world::CurrentDestKind(f), track)) race = false;
  }
  Real(f, "special", "race_exists", CValue(race));
  if (race) {
    Real(f, "special", "race_ready", Read(f, "obj_race_controller", sv_ready_to_race));
    Real(f, "special", "race_complete", Read(f, "obj_race_controller", sv_race_complete));
  }
  const bool festival = Exists(f, "obj_festival_controller");
  Real(f, "special", "festival_exists", CValue(festival));
  if (festival) Real(f, "special", "ticket_used", Read(f, "obj_festival_controller", sv_ticket_used));
}

SAVE_BIND_SCRIPT(scr_save_world)
