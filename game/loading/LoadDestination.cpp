// Rebuilds the road controller's destination strip from a run save: kind
// and name, road type, every option with its sprite, size and place, the
// persons with their state, the buildings' records, the background sprites
// and the car's place. Runs as the road controller, inside its Create.
// Invariant: every option keeps its index n, so the building records keyed
// by n stay with their option; a "building" whose kind the option table
// does not hold keeps its place, without table extras or a record.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

namespace load_destination {
using namespace restore_kit;

// The kid that was helped wears its look after the quest, idle and talking.
constexpr const char* kHelpedKid = "spr_hh_kid_authorised";

// Creates the person of option i, then puts the saved state on it. The option's x must already be
// loaded, since it is read here and passed on as the person's place.
void Person(const CScriptFrame& f, int i, const CValue& destType) {
  const char* s = "dest";
  f.Self(rs_next_dest_option_person_id)[i] = CValue(R(f, s, Key("person_id_", i), 0));
  const CValue pid = At(f.Self(rs_next_dest_option_person_id).Get(), i);
  const CValue x = At(f.Self(rs_next_dest_option_x).Get(), i);
  const CValue p = Call(f, rscall_scr_dest_add_person, {CValue(i), pid, x, destType, CValue(), CValue()});
  // The saved state goes to the person held in the option's slot, while the looks below go to the
  // one the call returned. Each is checked on its own, so one may be absent without stopping the
  // other.
  const CValue person = At(Field(f, f.SelfValue(), rs_next_dest_option_person), i);
  if (Live(f, person)) {
    f.Of(person, rs_interacted) = CValue(R(f, s, Key("person_interacted_", i), 0));
    f.Of(person, rs_quest) = CValue(R(f, s, Key("person_quest_", i), -1));
    f.Of(person, rs_hh_quest_complete) = CValue(R(f, s, Key("person_hh_quest_complete_", i), 0));
    f.Of(person, rs_quest_complete_id) = CValue(R(f, s, Key("person_quest_complete_id", i), -1));
  }
  if (!Live(f, p)) return;
  // Both must hold: the person is the kid, and the memory of having helped it is set. Otherwise
  // the kid keeps the look it was created with.
  if (save_kit::Same(pid, Call(f, rscall_scr_person_get_id_devname, {CValue("kid")})) &&
      Flag(Call(f, rscall_scr_memory_got, {CValue("help_kid")}))) {
    const CValue look = f.Call(rsfn_asset_get_index, {CValue(kHelpedKid)});
    QXL_WITH(w, f, p) {
      w.Self(rs_idle_sprite) = look;
      w.Self(rs_talk_sprite) = look;
      // The frame counts change together with the sprites, so that no count of the former sprite
      // remains beside the new one.
      w.Self(rs_idle_sprite_iis) = Frames(f, look);
      w.Self(rs_talk_sprite_iis) = Frames(f, look);
      w.Self(rs_current_sprite) = look;
      w.Self(rs_current_iis) = w.Self(rs_idle_sprite_iis).Get();
    }
  }
  // The punk comes with a dog that has no record of its own and is made again on each load.
  if (save_kit::Same(pid, Call(f, rscall_scr_person_get_id_devname, {CValue("punk")}))) {
    const CValue dog = Make(f, "obj_hh_road_dog");
    if (Live(f, dog)) {
      f.Of(dog, rs_draw_x) = x;
      // Placed one sprite height above road_y: with road_y 200 and a height of 30, draw_y is 170.
      f.Of(dog, rs_draw_y) = CValue(Num(f.Self(rs_road_y).Get(), 0) - Height(f, f.Of(dog, rs_sprite).Get()));
    }
  }
}

// Fills the slots of option i in a needed order: kind, type, sprite and x come first, because the
// building dispatch and Person read them back from the controller.
void Option(const CScriptFrame& f, int i, const CValue& destType) {
  const char* s = "dest";
  const double id = R(f, s, Key("next_dest_option_id_", i), -1);
  const CValue kinds = FirstField(f, "obj_destination_list", rs_option);
  const int k = int(id);
  // Accepts only a whole id inside the table. 2.5 is cut to 2 and no longer equals the id, the
  // default -1 fails the lower bound, and an id equal to the table length fails the upper one.
  const bool known = id == k && k >= 0 && k < kinds.Length();
  f.Self(rs_next_dest_option_id)[i] = CValue(id);
  f.Self(rs_next_dest_option)[i] = known ? kinds[k] : CValue(-1);
  f.Self(rs_next_dest_option_type)[i] = T(f, s, Key("next_dest_option_type_", i), "building");
  // A sprite variant is chosen anew on every load; an unknown kind has none.
  const CValue sprite =
      known ? Call(f, rscall_scr_destination_option_get_sprite, {At(f.Self(rs_next_dest_option).Get(), i)})
            : CValue(-1);
  f.Self(rs_next_dest_option_sprite)[i] = sprite;
  // The plain sprite width; a building of a known kind replaces it below with one that includes
  // its extras.
  f.Self(rs_next_dest_option_w)[i] = CValue(Width(f, sprite));
  f.Self(rs_next_dest_option_h)[i] = CValue(Height(f, sprite));
  f.Self(rs_next_dest_option_x)[i] = CValue(R(f, s, Key("next_dest_option_x_", i), 0));
  f.Self(rs_next_dest_option_hh_occupied)[i] = CValue(R(f, s, Key("next_dest_option_hh_occupied_", i), 0));
  f.Self(rs_next_dest_option_draw_x)[i] = CValue(0);
  const CValue type = At(f.Self(rs_next_dest_option_type).Get(), i);
  if (save_kit::IsText(type, "building")) {
    if (known) {
      const double pre = Num(At(FirstField(f, "obj_destination_list", rs_option_pre_extra_x), k), 0);
      const double post = Num(At(FirstField(f, "obj_destination_list", rs_option_post_extra_x), k), 0);
      f.Self(rs_next_dest_option_x_extra)[i] =
          CValue(Num(At(FirstField(f, "obj_destination_list", rs_option_interact_x), k), 0) - 64);
      // The extras on both sides count as part of the building: a sprite 120 wide with 10 before
      // and 20 after gives 150.
      f.Self(rs_next_dest_option_w)[i] = CValue(Width(f, sprite) + pre + post);
      // The dispatch finds the building's type through the kind stored above for the same index,
      // so it can only run once that slot is set.
      f.Call(qxl_Script_scr_dest_building_load_asset, {CValue(i)});
    } else {
      Say(f, "option " + std::to_string(i) + " has no building kind " + Str(f, CValue(id)));
      // The dispatch, which normally clears the shop slot, is not run for an unknown kind, so the
      // slot is cleared here.
      f.Self(rs_next_dest_shop)[i] = CValue(kNoone);
    }
  }
  if (save_kit::IsText(type, "person")) Person(f, i, destType);
}

}  // namespace load_destination

QXL_SCRIPT(scr_load_destination) {
  using namespace restore_kit;
  // Checked before anything is written, so without an open save the controller's fields stay as
  // they were.
  if (!IniOpen(f)) {
    Say(f, "no run save open: destination not restored");
    return;
  }
  // A save without a destination id falls back to the current global one.
  const double destId = R(f, "world", "dest_id", Num(save_kit::G(f, rs_DEST_ID), 0));
  f.Self(rs_dest_id) = CValue(destId);
  const CValue destType = At(FirstField(f, "obj_destination_list", rs_dest_type), int(destId));
  f.Self(rs_next_dest_name) = At(FirstField(f, "obj_destination_list", rs_dest_name), int(destId));
  // Without a stored count one option is still built. Lacking an id as well, it becomes a building
  // of unknown kind with its shop set to noone.
  const int options = N(f, "dest", "next_dest_options", 1);
  f.Self(rs_next_dest_options) = CValue(options);
  f.Self(rs_next_dest_id) = CValue(destId);
  f.Self(rs_road_type) = T(f, "road_controller", "road_type", "country");
  f.Self(rs_road_env) = T(f, "road_controller", "road_env", "country");
  const double length = R(f, "dest", "dest_length", 100);
  f.Self(rs_next_dest_length) = CValue(length);
  const double dragBase = Num(f.Self(rs_drag_mult_base).Get(), 0);
  // The longer the destination, the smaller the drag: a base of 50 over a length of 200 gives
  // 0.25. A length of 0 keeps the base and avoids the division.
  f.Self(rs_drag_mult) = CValue(length != 0 ? dragBase / length : dragBase);
  for (int i = 0; i < options; ++i) load_destination::Option(f, i, destType);
  const double carMax = Num(f.Self(rs_car_pos_max).Get(), 0);
  // A second pass, since it needs the x and sprite that Option has stored for each index.
  for (int i = 0; i < options; ++i) {
    const double x = Num(At(f.Self(rs_next_dest_option_x).Get(), i), 0);
    // Scales a place on the strip to the car's range: x 300 of length 1200 with a carMax of 80
    // gives 20.
    f.Self(rs_next_dest_option_bar_x)[i] = CValue(length != 0 ? x / length * carMax : 0);
    f.Self(rs_next_dest_option_iis)[i] = Frames(f, At(f.Self(rs_next_dest_option_sprite).Get(), i));
    f.Self(rs_next_dest_option_ii)[i] = CValue(0);
  }
  const int bgs = N(f, "dest", "next_dest_bg_sprites", 0);
  f.Self(rs_next_dest_bg_sprites) = CValue(bgs);
  for (int j = 0; j < bgs; ++j) {
    const CValue sprite = f.Call(rsfn_asset_get_index, {T(f, "dest", Key("dest_bg_sprite_", j), "spr_button")});
    f.Self(rs_next_dest_bg_sprite)[j] = sprite;
    f.Self(rs_next_dest_bg_sprite_x)[j] = CValue(R(f, "dest", Key("dest_bg_sprite_x_", j), 0));
    f.Self(rs_next_dest_bg_sprite_ii)[j] = CValue(0);
    f.Self(rs_next_dest_bg_sprite_iis)[j] = Frames(f, sprite);
  }
  const double carPos = R(f, "world", "car_pos", 0);
  f.Self(rs_car_pos) = CValue(carPos);
  f.Self(rs_car_pos_world) = CValue(carPos);
  // The old positions are set equal to the new ones, here and for dest_pos, so the restored place
  // does not count as a movement.
  f.Self(rs_old_car_pos) = CValue(carPos);
  // The reverse of the bar scaling above: car position 20 of 80 on a length of 1200 gives 300. A
  // carMax of 0 gives 0.
  const double destPos = carMax != 0 ? carPos / carMax * length : 0;
  f.Self(rs_dest_pos) = CValue(destPos);
  f.Self(rs_old_dest_pos) = CValue(destPos);
  f.Self(rs_road_part_speed) = CValue(0);
  for (int i = 0; i < options; ++i) f.Self(rs_next_dest_option_dot)[i] = CValue(kNoone);
  // Called last, when the options, backgrounds and positions are all in place.
  Call(f, rscall_scr_dest_activate_world_sounds);
}

RESTORE_BIND_SCRIPT(scr_load_destination)
