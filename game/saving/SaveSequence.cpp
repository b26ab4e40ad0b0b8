// The save request and the save sequence: a save copies the old file to the
// backup, builds the whole run save as INI text in memory, leaves the roads
// of the map to the save controller's steps and ends with one asynchronous
// buffer save of the text.
// Invariant: from the start of a save until its end the INI stays open and
// the buffer group "savedata" stays begun, and IS_SAVING holds until the
// completion event; a request during a save is dropped, except the end of a
// run, which is repeated once when the running save completes.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/garage/GarageScripts.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

QXL_SCRIPT(scr_save_game) {
  using namespace save_kit;
  if (!Flag(G(f, sv_IS_SAVING))) {
    f.Call(qxl_Script_scr_save_game_start);
    return;
  }
  if (Flag(G(f, sv_END_SAVE))) {
    Global(sv_END_SAVE) = CValue(false);
    Global(sv_END_SAVE_FAILED) = CValue(true);
  }
}

namespace save_sequence {
using namespace save_kit;

// The end of a run: its car and upgrades become the last car of its kind.
// Slots holding the flowers keep what the meta controller had for them.
void RecordLastCar(const CScriptFrame& f) {
  const CValue meta = Obj(f, "obj_meta_save_controller");
  if (!Exists(f, "obj_meta_save_controller")) return;
  const int car = int(Num(G(f, sv_CURRENT_CAR), 0));
  if (car < 0 || car >= kCarKinds) {
    f.Call(svfn_show_debug_message, {CValue(("last car: no slot for car kind " + std::to_string(car)).c_str())});
    return;
  }
  const CValue flowers =
      CallScript(f, svcall_scr_upgrade_get_id, qxl_Script_scr_upgrade_get_id, {CValue("idiot_flowers")});
  const CValue upgrades = Read(f, "obj_stats_controller", sv_upg_id);
  for (int i = 0; i < kUpgradeSlots; ++i) {
    const CValue u = i < upgrades.Length() ? upgrades[i] : CValue(-1);
    if (Same(u, flowers)) continue;
    f.Of(meta, sv_last_car_upg_id)[car][i] = u;
    f.Of(meta, sv_last_car_upg_name)[car][i] =
        CallScript(f, svcall_scr_upgrade_get_dev_name, qxl_Script_scr_upgrade_get_dev_name, {u});
  }
  f.Of(meta, sv_last_car_exists)[car] = CValue(true);
}

void StartSteps(const CScriptFrame& f, const CValue& roads) {
  Write(f, "obj_save_controller", sv_saving_map, CValue(true));
  Write(f, "obj_save_controller", sv_current_road, CValue(0));
  Write(f, "obj_save_controller", sv_map_roads, roads);
}

}  // namespace save_sequence

QXL_SCRIPT(scr_save_game_start) {
  using namespace save_kit;
  // Without the controller nothing would step the roads or end the save, and
  // the INI would stay open for good: the request is refused instead.
  if (!Exists(f, "obj_save_controller")) {
    f.Call(svfn_show_debug_message, {CValue("save refused: no save controller")});
    return;
  }
  f.Call(svfn_file_delete, {CValue(kBackupFile)});
  f.Call(svfn_file_copy, {CValue(kSaveFile), CValue(kBackupFile)});
  Write(f, "obj_save_controller", sv_save_sprite_show, CValue(true));
  Global(sv_IS_SAVING) = CValue(true);
  f.Call(svfn_buffer_async_group_begin, {CValue("savedata")});
  f.Call(svfn_buffer_async_group_option, {CValue("showdialog"), CValue(0)});
  Global(sv_SAVE_BUFFER) = f.Call(svfn_buffer_create, {CValue(1), CValue(kBufferGrow), CValue(1)});
  f.Call(svfn_ini_open_from_string, {CValue("")});
  const bool fresh = Flag(G(f, sv_NEW_GAME));
  Real(f, "save", "save_done", CValue(0));
  Real(f, "save", "save_exists", CValue(fresh ? 0 : 1));
  Write(f, "obj_meta_save_controller", sv_save_exists, CValue(!fresh));
  Real(f, "save_test", "test", f.Call(svfn_irandom, {CValue(100)}));
  if (!Flag(G(f, sv_END_SAVE))) {
    Section(f, "scr_save_map", [&] { f.Call(qxl_Script_scr_save_map); });
    Section(f, "scr_save_world", [&] { f.Call(qxl_Script_scr_save_world); });
    Section(f, "scr_save_stats", [&] { f.Call(qxl_Script_scr_save_stats); });
    Section(f, "scr_save_hhs", [&] { Game_CallByName(f, svcall_scr_save_hhs); });
    Section(f, "scr_save_calendar", [&] { Game_CallByName(f, svcall_scr_save_calendar); });
    Section(f, "scr_save_inventory", [&] { Game_CallByName(f, svcall_scr_save_inventory); });
    Section(f, "scr_save_journal", [&] { f.Call(qxl_Script_scr_save_journal); });
    f.Call(svfn_show_debug_message, {CValue("starting to save game")});
    Global(sv_LONG_SAVE) = CValue(true);
    save_sequence::StartSteps(f, CValue(Num(Read(f, "obj_map", sv_roads), 0)));
  } else {
    save_sequence::RecordLastCar(f);
    save_sequence::StartSteps(f, CValue(0));
    Real(f, "save", "save_exists", CValue(0));
    Global(sv_LONG_SAVE) = CValue(true);
    Write(f, "obj_meta_save_controller", sv_save_exists, CValue(false));
  }
  Section(f, "scr_save_meta_stuff", [&] { f.Call(qxl_Script_scr_save_meta_stuff); });
}

QXL_SCRIPT(scr_save_game_end) {
  using namespace save_kit;
  Global(sv_LONG_SAVE) = CValue(false);
  Real(f, "save", "save_done", CValue(1));
  Real(f, "map", "path_details_saved", CValue(1));
  const CValue text = f.Call(svfn_ini_close);
  const CValue buffer = G(f, sv_SAVE_BUFFER);
  f.Call(svfn_buffer_write, {buffer, CValue(kBufferString), CValue(TextOf(f, text).c_str())});
  // The file is the whole grown buffer: the text, its zero and the zeros after it.
  const CValue size = f.Call(svfn_buffer_get_size, {buffer});
  f.Call(svfn_buffer_set_used_size, {buffer, size});
  f.Call(svfn_buffer_save_async, {buffer, CValue("savedata.ini"), CValue(0), size});
  Global(sv_SAVE_ID) = f.Call(svfn_buffer_async_group_end);
}

QXL_SCRIPT(scr_actually_save_game) { f.Call(svfn_show_message, {CValue("wrong save script called")}); }

SAVE_BIND_SCRIPT(scr_save_game)
SAVE_BIND_SCRIPT(scr_save_game_start)
SAVE_BIND_SCRIPT(scr_save_game_end)
SAVE_BIND_SCRIPT(scr_actually_save_game)
