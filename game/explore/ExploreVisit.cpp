// What surrounds a walk through an explore view: making the view for an
// environment, testing a door's solutions against the party, the bags
// collected and claimed at the entrance, the message box, and closing,
// which pays out the claimed bags.
// Invariants: claimed bags always form a prefix of the collected ones;
// closing gives every claimed bag's reward in one call and leaves the view
// with no bag, collected or claimed, so a later opening starts clean; a
// door check removes at most one item, and only for the solution it met.
#include <string>

#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_visit {
using namespace explore_kit;

void Remove(std::string* text, const std::string& what) { Text_ReplaceAll(text, what, ""); }
void RemoveFirst(std::string* text, char c) {
  const size_t at = text->find(c);
  if (at != std::string::npos) text->erase(at, 1);
}

// Whether the party meets solution `k` of `place`; consumes its item when it says so.
bool Meets(const CScriptFrame& f, const CValue& list, int place, int k) {
  std::string s = Text(At(f.Of(list, ex_solution).Get(), place, k));
  const char* const markers[] = {"item:", "hh:", "trait:"};
  int kind = -1;
  for (int m = 0; m < 3 && kind < 0; ++m) {
    if (s.find(markers[m]) != std::string::npos) kind = m;
  }
  if (kind < 0) return false;
  Remove(&s, markers[kind]);
  RemoveFirst(&s, ' ');
  Remove(&s, "\"");
  Remove(&s, "\t");
  const CValue name(s.c_str());
  if (kind == 0) {
    const CValue id = Call(f, excall_scr_item_get_id, {name});
    if (!Flag(Call(f, excall_scr_item_got, {id}))) return false;
    if (Flag(At(f.Of(list, ex_solution_consume).Get(), place, k))) {
      Call(f, excall_scr_item_trunk_remove, {Call(f, excall_scr_item_get_slot, {id})});
    }
    return true;
  }
  if (kind == 1) return Flag(Call(f, excall_scr_hh_got, {Call(f, excall_scr_hh_get_id, {name})}));
  return Flag(Call(f, excall_scr_got_trait, {name}));
}

}  // namespace explore_visit

QXL_SCRIPT(scr_create_explore) {
  using namespace explore_visit;
  const CValue view = f.Call(exfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_explore_menu")});
  f.Of(view, ex_env) = f.Arg(0);
  if (Is(f.Arg(0), "city")) {
    const CValue wall = f.Call(exfn_asset_get_index, {CValue("spr_explore_city_wall")});
    f.Of(view, ex_wall_sprite) = wall;
    f.Of(view, ex_floor_sprite) = f.Call(exfn_asset_get_index, {CValue("spr_explore_city_floor")});
    f.Of(view, ex_passage_sprite) = wall;
  }
  f.Return(view);
}

QXL_SCRIPT(scr_explore_check_door) {
  using namespace explore_visit;
  const CValue list = Obj(f, "obj_explore_list");
  const CValue place = f.Arg(0);
  // A place from a saved grid may lie outside the table: it meets nothing.
  const double count = Num(f.Of(list, ex_explore_places).Get());
  if (!IsNumber(place) || place.Real() < 0 || place.Real() >= count) {
    f.Return(CValue(-1));
    return;
  }
  const int p = place.Int();
  const int n = int(Num(At(f.Of(list, ex_solutions).Get(), p)));
  int result = -1;
  for (int k = 0; k < n; ++k) {
    if (Meets(f, list, p, k)) {
      result = k;
      break;
    }
  }
  f.Return(CValue(result));
}

QXL_SCRIPT(scr_explore_collect_item) {
  const int n = int(explore_kit::Num(f.Self(ex_bags_collected).Get()));
  f.Self(ex_bag_id)[n] = f.Arg(0);
  f.Self(ex_bag_claimed)[n] = CValue(false);
  f.Self(ex_bags_collected) = CValue(n + 1);
}

QXL_SCRIPT(scr_explore_claim_items) {
  const int n = int(explore_kit::Num(f.Self(ex_bags_collected).Get()));
  for (int i = 0; i < n; ++i) f.Self(ex_bag_claimed)[i] = CValue(true);
  f.Self(ex_bags_claimed) = CValue(n);
}

QXL_SCRIPT(scr_explore_create_text_box) {
  f.Self(ex_text_box_active) = CValue(true);
  f.Self(ex_text_box_text) = f.Arg(0);
  f.Self(ex_text_box_t) = CValue(0);
}

QXL_SCRIPT(scr_close_explore) {
  using namespace explore_visit;
  f.Self(ex_active) = CValue(false);
  f.Self(ex_player_x) = f.Self(ex_start_x).Get();
  f.Self(ex_player_y) = f.Self(ex_start_y).Get();
  const CValue size = f.Self(ex_grid_size).Get();
  f.Self(ex_cam_x) = f.Self(ex_player_x).Get() * size + 8;
  f.Self(ex_cam_y) = f.Self(ex_player_y).Get() * size + 8;
  f.Self(ex_cam_x_goal) = f.Self(ex_cam_x).Get();
  f.Self(ex_cam_y_goal) = f.Self(ex_cam_y).Get();
  f.Self(ex_cam_target_x) = CValue(Num(Game_BuiltinVariable(f, "room_width")) * 0.5);
  f.Self(ex_cam_target_y) = CValue(Num(Game_BuiltinVariable(f, "room_height")) * 0.5);
  f.Self(ex_cam_target_z) = f.Self(ex_cam_z).Get();
  std::string rewards;
  int claimed = 0;
  const int n = int(Num(f.Self(ex_bags_collected).Get()));
  const CValue ids = f.Self(ex_bag_id).Get(), flags = f.Self(ex_bag_claimed).Get();
  for (int i = 0; i < n; ++i) {
    if (!Flag(At(flags, i))) continue;
    const CValue reward = f.Call(qxl_Script_scr_explore_place_get_reward_item_string, {At(ids, i)});
    rewards += (claimed > 0 ? "," : "") + Text(reward);
    ++claimed;
  }
  Call(f, excall_scr_give_reward, {CValue(rewards.c_str()), CValue()});
  if (claimed > 0 && Exists(f, "obj_stats_controller")) {
    f.Of(Obj(f, "obj_stats_controller"), ex_counter)[46] = CValue(true);
  }
  Call(f, excall_scr_sound_ambience_change_back_to_outside);
  f.Self(ex_bags_collected) = CValue(0);
  // Left at the old count, the next opening would claim nothing with a message.
  f.Self(ex_bags_claimed) = CValue(0);
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), ex_car_draw_driver) = CValue(true);
}

QXL_GLOBAL_SCRIPT(scr_create_explore) { EX_BIND(scr_create_explore); }
QXL_GLOBAL_SCRIPT(scr_close_explore) { EX_BIND(scr_close_explore); }
QXL_GLOBAL_SCRIPT(scr_explore_check_door) { EX_BIND(scr_explore_check_door); }
QXL_GLOBAL_SCRIPT(scr_explore_claim_items) { EX_BIND(scr_explore_claim_items); }
QXL_GLOBAL_SCRIPT(scr_explore_collect_item) { EX_BIND(scr_explore_collect_item); }
QXL_GLOBAL_SCRIPT(scr_explore_create_text_box) { EX_BIND(scr_explore_create_text_box); }
