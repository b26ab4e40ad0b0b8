// The race and the festival of the current place, made again when the game
// room starts after a load, in the state the save noted on the save
// controller: the race ambience and the car's race number, or the festival
// gate as it stands once the ticket has been used.
// Invariant: each create flag is consumed by the controller it makes, so a
// later start of the game room makes no second one; the state flags keep
// their loaded values.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/LoadKit.h"
#include "game/sound/SoundScripts.h"

namespace load_special {
using namespace load_kit;

// The gate's sprite once the ticket has been handed over (the festival
// controller shows the same one when the ticket is used).
constexpr double kUsedGateSprite = 1507;

CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(ldrfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, object)});
}

void Race(const CScriptFrame& f, const CValue& save) {
  const CValue race = Make(f, "obj_race_controller");
  f.Of(race, ldr_ready_to_race) = CValue(f.Of(save, ldr_race_controller_ready));
  f.Of(race, ldr_race_complete) = CValue(f.Of(save, ldr_race_controller_complete));
  f.Of(save, ldr_create_race_controller) = CValue(false);
  const CValue ambience =
      CallScript(f, ldrcall_scr_sound_ambience_get_asset, qxl_Script_scr_sound_ambience_get_asset, {CValue("race")});
  CallScript(f, ldrcall_scr_sound_ambience_change, qxl_Script_scr_sound_ambience_change, {ambience});
  if (Flag(f.Of(save, ldr_race_controller_ready))) {
    save_kit::Write(f, "obj_road_controller", ldr_race_number_draw, CValue(true));
  }
}

void Festival(const CScriptFrame& f, const CValue& save) {
  const CValue festival = Make(f, "obj_festival_controller");
  f.Of(festival, ldr_ticket_used) = CValue(f.Of(save, ldr_festival_controller_ticket_used));
  if (Flag(f.Of(festival, ldr_ticket_used))) {
    save_kit::Write(f, "obj_road_controller", ldr_car_pos_max, CValue(100));
    const CValue gate = f.Of(festival, ldr_ticket_gate_index);
    // A festival without its gate among the options has no slot to show.
    if (IsNumber(gate) && gate.Real() >= 0) {
      const int slot = int(gate.Real());
      const CValue frames = f.Call(ldrfn_sprite_get_number, {CValue(kUsedGateSprite)});
      QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
        w.Self(ldr_next_dest_option_sprite)[slot] = CValue(kUsedGateSprite);
        w.Self(ldr_next_dest_option_iis)[slot] = frames;
        w.Self(ldr_next_dest_option_ii)[slot] = CValue(0);
      }
    }
  }
  f.Of(save, ldr_create_festival_controller) = CValue(false);
}

}  // namespace load_special

QXL_SCRIPT(scr_load_special_objects) {
  using namespace load_kit;
  if (!Exists(f, "obj_save_controller")) return;
  const CValue save = Obj(f, "obj_save_controller");
  if (Flag(f.Of(save, ldr_create_race_controller)) && Obj(f, "obj_race_controller").Real() >= 0) {
    load_special::Race(f, save);
  }
  if (Flag(f.Of(save, ldr_create_festival_controller)) && Obj(f, "obj_festival_controller").Real() >= 0) {
    load_special::Festival(f, save);
  }
}

LDR_BIND_SCRIPT(scr_load_special_objects)
