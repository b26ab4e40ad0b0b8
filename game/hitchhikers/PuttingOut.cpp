// Putting a rider out of the car: the slot is emptied, what the rider set up
// is undone (seat blocks, the drive bonus, pee breaks, its quests, the dog
// that rides with the punk, the songwriter's guitar), the rider is left by
// the road or at the destination with its kicked sprite, and the decks, bars
// and riders drawn in the car are refreshed.
// Invariants: afterwards the slot is empty ("empty", level 0, experience 0,
// no perks, unblocked) and its inventory seat has no passenger; `hhs` falls
// by one per rider put out, the dog's own kick included.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"

namespace hh_putting_out {

using namespace hh_kit;

bool QuestGot(const CScriptFrame& f, const char* quest) {
  return Game_CallByName(f, hkc_scr_quest_got, {Game_CallByName(f, hkc_scr_quest_get_id, {quest})}).Bool();
}
void QuestFail(const CScriptFrame& f, const char* quest) {
  Game_CallByName(f, hkc_scr_quest_fail, {Game_CallByName(f, hkc_scr_quest_get_id, {quest})});
}

CValue KickedSprite(const CScriptFrame& f, int32_t hh) {
  if (hh < 0) return Sprite(f, "spr_hh_idle_default");
  const CValue kicked = f.Of(List(f), hkv_hh_kicked_sprite)[hh];
  return kicked.Length() > 0 ? kicked[0] : CValue(f.Of(List(f), hkv_hh_idle_sprite)[hh][0]);
}

void FailBoundQuests(const CScriptFrame& f, const CValue& hh) {
  if (!Exists(f, "obj_calendar")) return;
  const CValue calendar = Obj(f, "obj_calendar");
  const bool keepClub = Game_CallByName(f, hkc_scr_memory_got, {"help_punk"}).Bool();
  const CValue club = Game_CallByName(f, hkc_scr_quest_get_id, {"punk_city_club"});
  // Failing removes the entry and moves the later ones down; the walk goes on at i + 1.
  for (int32_t i = 0; i < Whole(f.Of(calendar, hkv_quests)); ++i) {
    if (CValue(f.Of(calendar, hkv_quest_hh)[i]) != hh) continue;
    const CValue quest = f.Of(calendar, hkv_quest_id)[i];
    if (keepClub && !club.IsUndefined() && quest == club) continue;
    Game_CallByName(f, hkc_scr_quest_fail, {quest});
  }
}

void ShowKickedPerson(const CScriptFrame& f, const CValue& hh, const CValue& sprite) {
  const CValue person = Obj(f, "obj_person");
  const int32_t n = Whole(f.Call(fn_instance_number, {person}));
  const bool road = RoadMode(f) == "road";
  for (int32_t k = 0; k < n; ++k) {
    const CValue p = f.Call(fn_instance_find, {person, CValue(k)});
    if (CValue(f.Of(p, hkv_hh_id)) != hh) continue;
    f.Of(p, hkv_idle_sprite) = sprite;
    f.Of(p, hkv_current_sprite) = sprite;
    f.Of(p, hkv_idle_sprite_iis) = f.Call(hkf_sprite_get_number, {sprite});
    if (road) f.Of(p, hkv_active) = CValue(false);
  }
}

void Halve(const CScriptFrame& f, const char* resource) {
  const CValue now = Game_CallByName(f, hkc_scr_stat_check, {resource});
  Game_CallByName(f, hkc_scr_stat_change, {resource, CValue(-0.5 * (now.IsUndefined() ? 0.0 : now.Real()))});
}

}  // namespace hh_putting_out

QXL_SCRIPT(scr_hh_kick) {
  using namespace hh_putting_out;
  const int32_t slot = Whole(f.Arg(0), -1);
  const bool keepDog = !f.Arg(1).IsUndefined() && f.Arg(1).Bool();
  // Callers pass occupied slots; any other slot has nobody to put out.
  if (Rider(f, slot) == -1) return;
  Game_CallByName(f, hkc_scr_sfx_play,
                  {Game_CallByName(f, hkc_scr_get_random_asset_from_tag, {"sfx_volvo_door_close"})});
  const bool penalty = GotPerk(f, "kick_penalty");  // the rider's own perk still counts
  const CValue social = Social(f);
  const CValue hh = f.Of(social, hkv_slot_hh)[slot];
  const std::string dev = DevName(f, Record(f, hh));
  if (dev == "convict") {
    const CValue seat = f.Call(qxl_Script_scr_hh_slot_get_seat, {CValue(slot)});
    if (Whole(seat, -1) >= 0) Game_CallByName(f, hkc_scr_inventory_unblock_adjacent_seats, {seat});
    if (GotPerk(f, "hh_drive_faster") && Exists(f, "obj_road_controller")) {
      const CValue road = Road(f);
      f.Of(road, hkv_road_t_inc_base) = CValue(f.Of(road, hkv_road_t_inc_base)) - f.Of(road, hkv_road_t_inc_convict);
    }
  }
  if (dev == "stranger") Game_CallByName(f, hkc_scr_memory_add, {"kicked_stranger"});
  f.Of(social, hkv_slot_hh)[slot] = CValue(-1);
  f.Of(social, hkv_slot_name)[slot] = CValue("empty");
  f.Of(social, hkv_slot_level)[slot] = CValue(0);
  f.Of(social, hkv_slot_exp)[slot] = CValue(0);
  f.Of(social, hkv_slot_blocked)[slot] = CValue(false);
  f.Of(social, hkv_slot_block_id)[slot] = CValue("none");
  f.Of(social, hkv_slot_perks)[slot] = CValue(0);
  f.Call(qxl_Script_scr_hh_slot_inventory_update, {CValue(slot)});
  f.Of(social, hkv_hhs) = CValue(f.Of(social, hkv_hhs)) - 1;
  FailBoundQuests(f, hh);
  const CValue kicked = KickedSprite(f, Record(f, hh));
  ShowKickedPerson(f, hh, kicked);
  Game_CallByName(f, hkc_scr_skill_bars_update);
  Game_CallByName(f, hkc_scr_introspection_deck_update, {"hh"});
  Game_CallByName(f, hkc_scr_banter_deck_shuffle);
  if (dev == "punk" && !keepDog) {
    const int32_t n = Slots(f);
    for (int32_t s = 0; s < n; ++s) {
      const int32_t rider = Rider(f, s);
      if (rider != -1 && DevName(f, Record(f, CValue(rider))) == "dog") {
        f.Call(qxl_Script_scr_hh_kick, {CValue(s)});
        break;
      }
    }
  }
  if (dev == "songwriter" && Exists(f, "obj_inventory")) {
    const CValue inv = Inventory(f);
    const CValue guitar = Game_CallByName(f, hkc_scr_item_get_id, {"songwriter_guitar"});
    const int32_t n = Whole(f.Of(inv, hkv_items));
    for (int32_t i = 0; i < n; ++i) {
      if (CValue(f.Of(inv, hkv_item)[i]) == guitar) {
        Game_CallByName(f, hkc_scr_item_trunk_remove, {CValue(i)});
        break;
      }
    }
  }
  if (penalty) {
    Game_CallByName(f, hkc_scr_create_passive_effect_flash_passive_skill,
                    {Game_CallByName(f, hkc_scr_passive_skill_get_id, {"kick_penalty"})});
    for (const char* resource : {"energy", "durability", "money", "gas"}) Halve(f, resource);
  }
  if (dev == "hurricane" && QuestGot(f, "party")) QuestFail(f, "party");
  if (dev == "kid") {
    if (QuestGot(f, "kid_auth")) QuestFail(f, "kid_auth");
    if (Exists(f, "obj_road_controller")) f.Of(Road(f), hkv_do_pee_breaks) = CValue(false);
  }
  if (RoadMode(f) == "road") {
    const CValue road = Road(f);
    const CValue x = CValue(240) + CValue(20) * f.Of(road, hkv_kicked_hhs_this_stop);
    Game_CallByName(f, hkc_scr_create_road_temp_object, {kicked, x, CValue(0), CValue(false), CValue(true)});
    f.Of(road, hkv_kicked_hhs_this_stop) = CValue(f.Of(road, hkv_kicked_hhs_this_stop)) + 1;
  }
  Game_CallByName(f, hkc_scr_banter_deck_shuffle);
  f.Call(qxl_Script_scr_hhs_in_car_update);
}

HK_BIND_SCRIPT(scr_hh_kick)
