// Where the run stands and what the driving scene looked like: the place
// ids go into globals, and the weather, background strips, props, traffic
// pause and the race and festival flags stay on the calling save controller
// for the scene set-up, the traffic controller and the special objects.
// Invariant: the loader makes nothing and never shortens a list: entries
// past a loaded count keep what they held. The road props and the
// background props share key prefixes; only the section tells them apart.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/LoadKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace load_world {
using namespace load_kit;

CValue Sprite(const CScriptFrame& f, const char* section, int i) {
  const CValue name = ReadText(f, section, Key("tmp_object_sprite_name_", i), "spr_nothing");
  return f.Call(ldrfn_asset_get_index, {name});
}

}  // namespace load_world

QXL_SCRIPT(scr_load_world) {
  using namespace load_kit;
  using load_world::Sprite;
  Global(ldr_DEST_ID) = CValue(ReadReal(f, "world", "dest_id", 0));
  Global(ldr_MAP_DEST_ID) = CValue(ReadReal(f, "world", "map_dest_id", 0));
  Global(ldr_MAP_LAST_DEST_ID) = CValue(ReadReal(f, "world", "map_last_dest_id", 0));
  f.Self(ldr_weather) = ReadText(f, "world", "weather", "clear");

  f.Self(ldr_bg_strips) = CValue(ReadReal(f, "bg_strips", "count", 0));
  for (int i = 0; i < Passes(Num(f.Self(ldr_bg_strips), 0)); ++i) {
    const CValue name = ReadText(f, "bg_strips", Key("bg_strip_", i), "none");
    f.Self(ldr_bg_strip_id)[i] = CallScript(f, ldrcall_scr_bg_get_id, qxl_Script_scr_bg_get_id, {name});
    f.Self(ldr_bg_strip_set_x)[i] = CValue(ReadReal(f, "bg_strips", Key("bg_strip_set_x_", i), -1));
  }

  const char* road = "tmp_objects";
  f.Self(ldr_tmp_objects) = CValue(ReadReal(f, road, "amount", 0));
  for (int i = 0; i < Passes(Num(f.Self(ldr_tmp_objects), 0)); ++i) {
    f.Self(ldr_tmp_object_sprite)[i] = Sprite(f, road, i);
    f.Self(ldr_tmp_object_x)[i] = CValue(ReadReal(f, road, Key("tmp_object_x_", i), 240));
    f.Self(ldr_tmp_object_y)[i] = CValue(ReadReal(f, road, Key("tmp_object_y_", i), 0));
    f.Self(ldr_tmp_object_front)[i] = CValue(ReadReal(f, road, Key("tmp_object_front_", i), 0));
    f.Self(ldr_tmp_object_way_back)[i] = CValue(ReadReal(f, road, Key("tmp_object_way_back_", i), 0));
    f.Self(ldr_tmp_object_loop)[i] = CValue(ReadReal(f, road, Key("tmp_object_loop_", i), 0));
  }

  const char* bg = "tmp_bg_objects";
  f.Self(ldr_tmp_bg_objects) = CValue(ReadReal(f, bg, "amount", 0));
  for (int i = 0; i < Passes(Num(f.Self(ldr_tmp_bg_objects), 0)); ++i) {
    f.Self(ldr_tmp_bg_object_sprite)[i] = Sprite(f, bg, i);
    f.Self(ldr_tmp_bg_object_x)[i] = CValue(ReadReal(f, bg, Key("tmp_object_x_", i), 240));
    f.Self(ldr_tmp_bg_object_y)[i] = CValue(ReadReal(f, bg, Key("tmp_object_y_", i), 0));
    f.Self(ldr_tmp_bg_object_layer)[i] = CValue(ReadReal(f, bg, Key("tmp_object_layer_", i), 0));
    f.Self(ldr_tmp_bg_object_loop)[i] = CValue(ReadReal(f, bg, Key("tmp_object_loop_", i), 0));
  }

  f.Self(ldr_pause_traffic) = CValue(ReadReal(f, "traffic", "traffic_paused", 0));
  f.Self(ldr_create_race_controller) = CValue(ReadReal(f, "special", "race_exists", 0));
  f.Self(ldr_race_controller_ready) = CValue(ReadReal(f, "special", "race_ready", 0));
  f.Self(ldr_race_controller_complete) = CValue(ReadReal(f, "special", "race_complete", 0));
  f.Self(ldr_create_festival_controller) = CValue(ReadReal(f, "special", "festival_exists", 0));
  f.Self(ldr_festival_controller_ticket_used) = CValue(ReadReal(f, "special", "ticket_used", 0));
}

LDR_BIND_SCRIPT(scr_load_world)
