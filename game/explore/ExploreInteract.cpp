// The explore view's specials as the walk meets them: whether the player
// faces one, what investigating a bag or a door does (with the punk club's
// chain of consequences), and the claim of carried bags at the start cell.
// Invariants: a done special offers nothing; a shut door changes nothing
// but the message; an opened door is done from both of its cells (the
// club's own cell reopens once, as the finished club); a claim happens only
// on the start cell and only when there is something new to claim.
#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_interact {
using namespace explore_kit;

constexpr int kFindSound = 213;
constexpr int kOpenSound = 214;
constexpr int kShutSound = 215;
constexpr int kClaimSound = 216;

void Sound(const CScriptFrame& f, int sound) { Call(f, excall_scr_sfx_play, {CValue(sound)}); }

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }

// The club's chain once its door opens: the quest done, the memory, the punk out, the dog's level.
void Club(const CScriptFrame& f, int x, int y) {
  f.Self(ex_grid_special_done)[x][y] = CValue(false);
  f.Self(ex_grid_special_id)[x][y] = f.Call(qxl_Script_scr_explore_place_get_id, {CValue("punk_club_done")});
  const CValue punk = Call(f, excall_scr_hh_get_slot, {Call(f, excall_scr_hh_get_id, {CValue("punk")})});
  Call(f, excall_scr_quest_complete, {Call(f, excall_scr_quest_get_id, {CValue("punk_city_club")})});
  Call(f, excall_scr_memory_add, {CValue("help_punk")});
  // The punk may have left the car since (a club door restored with a save): no seat, no kick.
  if (IsNumber(punk) && punk.Real() >= 0) Call(f, excall_scr_hh_kick, {punk, CValue(true)});
  const CValue dogId = Call(f, excall_scr_hh_get_id, {CValue("dog")});
  const CValue dog = Call(f, excall_scr_hh_get_slot, {dogId});
  if (!IsNumber(dog) || dog.Real() < 0 || !Exists(f, "obj_social_ui")) return;
  const CValue social = Obj(f, "obj_social_ui");
  const int slot = dog.Int();
  if (Num(At(FirstField(f, "obj_social_ui", ex_slot_level), slot)) >= 1) return;
  f.Of(social, ex_slot_level)[slot] = CValue(1);
  for (int k = 0; k < 2; ++k) {
    Call(f, excall_scr_hh_add_perk, {dogId, dog, At(FirstField(f, "obj_social_ui", ex_slot_perks), slot)});
  }
}

void Door(const CScriptFrame& f, int x, int y) {
  const CValue place = At(f.Self(ex_grid_special_id).Get(), x, y);
  const CValue r = f.Call(qxl_Script_scr_explore_check_door, {place});
  if (Num(r, -1) < 0) {
    Sound(f, kShutSound);
    f.Call(qxl_Script_scr_explore_create_text_box, {f.Call(qxl_Script_scr_explore_place_get_text_fail, {place})});
    return;
  }
  if (Is(f.Self(ex_env).Get(), "city") && Exists(f, "obj_stats_controller")) {
    const CValue stats = Stats(f);
    f.Of(stats, ex_counter)[58] = CValue(Num(At(FirstField(f, "obj_stats_controller", ex_counter), 58)) + 1);
    const CValue counts = FirstField(f, "obj_stats_controller", ex_counter);
    if (Num(At(counts, 58)) >= Num(At(counts, 59))) Call(f, excall_scr_trait_gain, {CValue("city_kid")});
  }
  Sound(f, kOpenSound);
  const CValue texts = f.Of(Obj(f, "obj_explore_list"), ex_solution_text).Get();
  f.Call(qxl_Script_scr_explore_create_text_box, {At(texts, int(Num(place)), r.Int())});
  f.Self(ex_grid_special_done)[x][y] = CValue(true);
  if (place == f.Call(qxl_Script_scr_explore_place_get_id, {CValue("punk_club")})) Club(f, x, y);
  const int tx = int(Num(At(f.Self(ex_grid_special_twin_x).Get(), x, y), x));
  const int ty = int(Num(At(f.Self(ex_grid_special_twin_y).Get(), x, y), y));
  f.Self(ex_grid_special_done)[tx][ty] = CValue(true);
  const CValue prop = At(f.Self(ex_grid_special_object).Get(), x, y);
  if (prop.IsUndefined() || !f.Call(exfn_instance_exists, {prop}).Bool()) return;
  f.Of(prop, ex_ii) = CValue(1);
  const char* opened = Flag(f.Of(prop, ex_dog).Get())         ? "spr_explore_dog_done"
                       : Flag(f.Of(prop, ex_muggers).Get())   ? "spr_explore_muggers_done"
                       : Flag(f.Of(prop, ex_punk_club).Get()) ? "spr_explore_club_done"
                                                              : nullptr;
  if (opened != nullptr) f.Of(prop, ex_sprite) = f.Call(exfn_asset_get_index, {CValue(opened)});
}

}  // namespace explore_interact

bool explore_interact::Check(const CScriptFrame& f) {
  const int x = int(Num(f.Self(ex_player_x).Get())), y = int(Num(f.Self(ex_player_y).Get()));
  const bool active = Flag(At(f.Self(ex_grid_special).Get(), x, y)) &&
                      !Flag(At(f.Self(ex_grid_special_done).Get(), x, y)) &&
                      f.Self(ex_cam_ang).Get() == At(f.Self(ex_grid_special_dir).Get(), x, y);
  f.Self(ex_investigate_active) = CValue(active);
  return active;
}

void explore_interact::Act(const CScriptFrame& f) {
  const int x = int(Num(f.Self(ex_player_x).Get())), y = int(Num(f.Self(ex_player_y).Get()));
  // Neither the cool-down nor running out of energy holds the investigate action back.
  if (Flag(f.Self(ex_investigate_active).Get()) &&
      (Flag(f.Self(ex_forward_arrow_pressed).Get()) || Flag(Call(f, excall_input_check_pressed, {CValue("accept")})))) {
    const CValue type = At(f.Self(ex_grid_special_type).Get(), x, y);
    if (Is(type, "item_find")) {
      f.Self(ex_grid_special_done)[x][y] = CValue(true);
      f.Call(qxl_Script_scr_explore_collect_item, {At(f.Self(ex_grid_special_id).Get(), x, y)});
      f.Call(qxl_Script_scr_explore_create_text_box, {f.Self(ex_tb_text_item_find).Get()});
      Sound(f, kFindSound);
    } else if (Is(type, "door")) {
      Door(f, x, y);
    }
  }
  if (Num(f.Self(ex_bags_collected).Get()) != Num(f.Self(ex_bags_claimed).Get()) &&
      f.Self(ex_player_x).Get() == f.Self(ex_start_x).Get() && f.Self(ex_player_y).Get() == f.Self(ex_start_y).Get()) {
    f.Call(qxl_Script_scr_explore_create_text_box, {f.Self(ex_tb_text_item_claim).Get()});
    f.Call(qxl_Script_scr_explore_claim_items);
    Sound(f, kClaimSound);
  }
}
