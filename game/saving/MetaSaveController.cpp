// The meta save controller: the progress that outlasts a run, held in memory
// from room 0 on. At its creation it starts the one read of the save file;
// the completion event in room 0 takes the lasting progress from it and
// raises load_done, which the first setup waits for.
// Invariant: every field has its first-start value before the file is read,
// and every read has its default, so a missing or hand-edited file loads as
// far as it goes and never stops the start.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/garage/GarageScripts.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"

namespace meta_save {
using namespace save_kit;

struct Unlock {
  const char* name;
  const char* text;
};
// Our own words for what each unlock brings.
const Unlock kUnlocks[kUnlocks] = {
    {"car_truck", "A new car waits in the garage: the Truck"},
    {"car_muscle", "A new car waits in the garage: the Muscle"},
    {"anomalies", "Strange things now turn up on the road!"},
    {"camping_gear", "New starting loadout: Camping gear!"},
    {"veteran_start_trait", "New starting trait: Veteran!"},
    {"true_ending", "Every ending is open to you now!"},
    {"prison", "New starting loadout: Shady things!"},
    {"rehab", "New starting trait: Rehabilitated"},
    {"vistas", "Quiet vistas now show along the roads"},
    {"racer", "New starting trait: Racer"},
    {"harder", "Tougher events now come sooner."},
    {"worker", "New starting trait: Worker!"},
    {"music_lover", "New starting loadout: Festival kit!"},
    {"art_stuff", "New starting loadout: Art supplies!"},
    {"mourning", "New starting trait: Downer!"},
};

// An empty wheel slot of a last car counts as the first upgrade.
void WheelDefault(const CScriptFrame& f, int car) {
  if (f.Self(sv_last_car_upg_id)[car][kWheelSlot].Get() == -1.0)
    f.Self(sv_last_car_upg_id)[car][kWheelSlot] = CValue(0);
}

double Answer(const CValue& v) { return IsNumber(v) ? v.Real() : -1; }

void ReadLastCars(const CScriptFrame& f) {
  for (int c = 0; c < kCarKinds; ++c) {
    f.Self(sv_last_car_exists)[c] = CValue(ReadReal(f, "meta", Key("last_car_exists_", c), 0) != 0);
    for (int s = 0; s < kUpgradeSlots; ++s) {
      f.Self(sv_last_car_upg_id)[c][s] = CValue(-1);
      f.Self(sv_last_car_upg_name)[c][s] = ReadText(f, "meta", Key("last_car_upg_", c, s), "none");
    }
    WheelDefault(f, c);
  }
}

void ReadEndings(const CScriptFrame& f) {
  f.Self(sv_endings_done) = CValue(Count(ReadReal(f, "meta", "endings_done", 0)));
  for (int i = 0; i < Num(f.Self(sv_endings_done), 0); ++i) {
    const CValue name = ReadText(f, "meta", Key("ending_done_", i), "error");
    // An ending the table no longer has keeps a value the lookups accept.
    f.Self(sv_ending_done)[i] = CValue(Answer(Game_CallByName(f, svcall_scr_ending_get_id, {name})));
    f.Self(sv_ending_hhs)[i] = CValue(Count(ReadReal(f, "meta", Key("ending_hhs_", i), 0)));
    for (int j = 0; j < Num(f.Self(sv_ending_hhs)[i].Get(), 0); ++j) {
      f.Self(sv_hh_dev_name)[i][j] = ReadText(f, "meta", Key("ending_hh_", i, j), "error");
    }
    f.Self(sv_ending_km)[i] = CValue(ReadReal(f, "meta", Key("ending_km_", i), 0));
    f.Self(sv_ending_memories)[i] = CValue(Count(ReadReal(f, "meta", Key("ending_memories_", i), 0)));
    for (int j = 0; j < Num(f.Self(sv_ending_memories)[i].Get(), 0); ++j) {
      f.Self(sv_ending_memory)[i][j] = ReadText(f, "meta", Key("ending_memory_", i, j), "error");
    }
  }
}

// Only an ending's own unlock is granted again; counted ones come from the file.
void GrantEndingUnlocks(const CScriptFrame& f) {
  for (int i = 0; i < Num(f.Self(sv_endings_done), 0); ++i) {
    const CValue unlock = Game_CallByName(f, svcall_scr_ending_get_unlock, {f.Self(sv_ending_done)[i].Get()});
    const double u = Answer(Game_CallByName(f, svcall_scr_ending_unlock_get_id, {unlock}));
    if (!(u >= 0 && u < Num(f.Self(sv_unlocks), 0))) continue;
    if (!Flag(Game_CallByName(f, svcall_scr_ending_unlock_got, {CValue(u)}))) {
      f.Self(sv_unlock_got)[int(u)] = CValue(true);
    }
  }
}

}  // namespace meta_save

QXL_EVENT(obj_meta_save_controller, Create, 0) {
  using namespace save_kit;
  f.Self(sv_load_done) = CValue(false);
  f.Self(sv_save_exists) = CValue(false);
  for (int c = 0; c < kCarKinds; ++c) {
    f.Self(sv_last_car_exists)[c] = CValue(false);
    for (int s = 0; s < kUpgradeSlots; ++s) {
      f.Self(sv_last_car_upg_id)[c][s] = CValue(-1);
      f.Self(sv_last_car_upg_name)[c][s] = CValue("none");
    }
    meta_save::WheelDefault(f, c);
  }
  for (int i = 0; i < kCounters; ++i) f.Self(sv_meta_counter)[i] = CValue(-1);
  f.Self(sv_endings_done) = CValue(0);
  f.Self(sv_skill_trees) = CValue(1);
  f.Self(sv_skill_tree_id)[0] = CValue(0);
  Global(sv_IS_LOADING) = CValue(true);
  Global(sv_LOAD_BUFFER) = f.Call(svfn_buffer_create, {CValue(1), CValue(kBufferGrow), CValue(1)});
  f.Call(svfn_buffer_async_group_begin, {CValue("savedata")});
  f.Call(svfn_buffer_async_group_option, {CValue("showdialog"), CValue(false)});
  f.Call(svfn_buffer_load_async, {G(f, sv_LOAD_BUFFER), CValue("savedata.ini"), CValue(0), CValue(-1)});
  Global(sv_LOAD_ID) = f.Call(svfn_buffer_async_group_end);
  for (int u = 0; u < kUnlocks; ++u) {
    f.Self(sv_unlock)[u] = CValue(meta_save::kUnlocks[u].name);
    f.Self(sv_unlock_text)[u] = CValue(meta_save::kUnlocks[u].text);
  }
  f.Self(sv_unlocks) = CValue(kUnlocks);
  f.Self(sv_reset_tutorials) = CValue(false);
  f.Self(sv_unlock_music_text) = CValue(" added to music library.");
  for (int u = 0; u < Num(f.Self(sv_unlocks), 0); ++u) f.Self(sv_unlock_got)[u] = CValue(false);
  f.Self(sv_playlist_exists) = CValue(false);
  f.Self(sv_song_groups_unlocked) = CValue(0);
  f.Self(sv_playlist_length) = CValue(0);
}

QXL_EVENT(obj_meta_save_controller, Other, 72) {
  using namespace save_kit;
  if (Game_BuiltinVariable(f, "room") != kFirstRoom) return;
  const CValue map = Game_BuiltinVariable(f, "async_load");
  const CValue id = f.Call(svfn_ds_map_find_value, {map, CValue("id")});
  if (!Same(id, G(f, sv_LOAD_ID))) return;
  const CValue read = f.Call(svfn_buffer_read, {G(f, sv_LOAD_BUFFER), CValue(kBufferString)});
  const std::string text = read.Text() != nullptr ? read.Text() : "";
  f.Call(svfn_ini_open_from_string, {CValue(text.c_str())});
  meta_save::ReadLastCars(f);
  for (int i = 0; i < kCounters; ++i) f.Self(sv_meta_counter)[i] = CValue(ReadReal(f, "meta", Key("counter_", i), -1));
  f.Self(sv_skill_trees) = CValue(Count(ReadReal(f, "meta", "skill_trees", 1)));
  for (int i = 0; i < Num(f.Self(sv_skill_trees), 0); ++i) {
    f.Self(sv_skill_tree_id)[i] = CValue(ReadReal(f, "meta", Key("skill_tree_id_", i), 0));
  }
  f.Self(sv_save_exists) = CValue(ReadReal(f, "save", "save_exists", 0) != 0);
  meta_save::ReadEndings(f);
  for (int u = 0; u < Num(f.Self(sv_unlocks), 0); ++u) {
    f.Self(sv_unlock_got)[u] = CValue(ReadReal(f, "meta", Key("unlock_got_", u), 0) != 0);
  }
  meta_save::GrantEndingUnlocks(f);
  Game_CallByName(f, svcall_scr_load_music);
  f.Call(svfn_ini_close);
  f.Call(svfn_buffer_delete, {G(f, sv_LOAD_BUFFER)});
  f.Call(svfn_show_debug_message, {CValue(("read string from buffer " + text).c_str())});
  Global(sv_IS_LOADING) = CValue(false);
  f.Self(sv_load_done) = CValue(true);
}

// The names stay what the file holds; the indices follow today's tables.
QXL_EVENT(obj_meta_save_controller, Other, 4) {
  using namespace save_kit;
  if (Game_BuiltinVariable(f, "room") != kTitleRoom) return;
  for (int c = 0; c < kCarKinds; ++c) {
    for (int s = 0; s < kUpgradeSlots; ++s) {
      const CValue id = CallScript(f, svcall_scr_upgrade_get_id, qxl_Script_scr_upgrade_get_id,
                                   {f.Self(sv_last_car_upg_name)[c][s].Get()});
      f.Self(sv_last_car_upg_id)[c][s] = CValue(meta_save::Answer(id));
    }
    meta_save::WheelDefault(f, c);
  }
  // An ending without its riders' list (set by hand, not read) has none to turn.
  const CValue riders = f.Self(sv_ending_hhs);
  const CValue names = f.Self(sv_hh_dev_name);
  for (int i = 0; i < Num(f.Self(sv_endings_done), 0) && i < riders.Length() && i < names.Length(); ++i) {
    for (int j = 0; j < Num(riders[i], 0) && j < names[i].Length(); ++j) {
      const CValue id = Game_CallByName(f, svcall_scr_hh_get_id, {names[i][j]});
      f.Self(sv_ending_hh_id)[i][j] = CValue(meta_save::Answer(id));
    }
  }
}
