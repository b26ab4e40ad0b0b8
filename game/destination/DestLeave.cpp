// Ending a destination scene: the waiting hitchhikers fade out first, the
// destination's own objects go, the loan sharks may stop the car, otherwise
// the car starts; and the strip left behind becomes scenery that scrolls
// away, its arrays copied into the previous destination's. Invariants: the
// road-start hook runs once per departure; the loan-shark chance is drawn
// only with the perk and outside a race, and never right after that event.
#include "game/destination/SceneKit.h"

namespace dest_leave {

using namespace dest_scene;

// Runs as the road controller, so the Self fields are the controller's. It ends in one of two
// ways: a loan-shark event is requested and the car stays put, or the car starts.
DS_LOCAL_SCRIPT(Depart) {
  const bool afterEvent = OptFlag(f, 0);
  // The order matters for the random sequence: the chance is drawn only once the perk and race
  // tests pass, while afterEvent is looked at after the draw and merely discards its result.
  if (Ask(f, dsc_scr_hh_got_perk, {CValue("loan_sharks")}) && !GlobalFlag(dsv_RACING) && Chance(f, 40) &&
      !afterEvent && !Ask(f, dsc_scr_memory_got, {CValue("help_stranger")})) {
    const CValue event = Call(f, dsc_scr_create_road_event,
                              {Call(f, dsc_scr_road_event_enemy_get_id, {CValue("loan_sharks")})});
    // The mark goes on the event because this path returns without starting the car or running the
    // road-start hook.
    if (Live(f, event)) f.Of(event, dsv_start_road_after_event) = CValue(true);
    return;
  }
  Call(f, dsc_scr_car_start_up);
  // The flag is raised before the hook is called, so a hook that leads back here cannot run a
  // second time.
  if (!Flag(f.Self(dsv_road_start_triggered).Get())) {
    f.Self(dsv_road_start_triggered) = CValue(true);
    Call(f, dsc_scr_trigger_road_start);
  }
}

// A temporary road object of the sprite at strip x v, on the screen.
void Leftover(const CScriptFrame& f, const CValue& sprite, double v) {
  // Turns a strip position into a screen position: with dest_pos at 300, strip x 500 lands at 500
  // - 300 + 240 = 440.
  const double sx = v - R(f.Self(dsv_dest_pos).Get()) + 240;
  Call(f, dsc_scr_create_road_temp_object, {sprite, CValue(sx), CValue(0)});
}

}  // namespace dest_leave

// Works in up to two passes. While hitchhikers are waiting and not yet hidden, it creates the fade
// and does not depart; a call made with hide_dest_hhs set, or with no hitchhikers, goes on to
// Depart.
QXL_SCRIPT(scr_leave_dest) {
  using namespace dest_leave;
  const bool afterEvent = OptFlag(f, 0);
  bool fading = false;
  const CValue rc = RC(f);
  if (R(Read(f, "obj_social_ui", dsv_hhs)) > 0 && Exists(f, "obj_road_controller") &&
      !Flag(f.Of(rc, dsv_hide_dest_hhs).Get())) {
    const CValue fade = Make(f, "obj_hh_fade");
    if (Live(f, fade)) {
      // The two marks tell the fade that it belongs to a departure and that the hitchhikers are to
      // be hidden.
      f.Of(fade, dsv_leaving) = CValue(true);
      f.Of(fade, dsv_hide_them) = CValue(true);
    }
    fading = true;
  }
  DestroyAll(f, "obj_graveyard_music");
  const int32_t temps = Count(f, "obj_road_temp_object");
  // Nothing is destroyed in this loop, so the count taken beforehand and the instance indices stay
  // valid.
  for (int32_t i = 0; i < temps; ++i) f.Of(Find(f, "obj_road_temp_object", i), dsv_dest_locked) = CValue(false);
  // While a race is on, its controller has to outlast the destination it started from.
  if (!GlobalFlag(dsv_RACING)) DestroyAll(f, "obj_race_controller");
  DestroyAll(f, "obj_festival_controller");
  if (!fading) AsEach(f, rc, &Depart, {CValue(afterEvent)});
}

// Must run before scr_destination_load_next refills the next_dest arrays, since those are its only
// source. Sprites are left on the road first, then shops and persons are removed while each slot
// is copied.
QXL_SCRIPT(scr_destination_set_prev) {
  using namespace dest_leave;
  if (!IsNumber(f.Self(dsv_next_dest_options).Get())) return;  // no strip was laid out
  const int32_t n = Num(f.Self(dsv_next_dest_options).Get(), 0).Int();
  for (int32_t i = 0; i < n; ++i) {
    // Persons wait for the loop further down, where the instance tells whether a sprite should
    // stay behind.
    if (IsText(f.Self(dsv_next_dest_option_type)[i].Get(), "person")) continue;
    Leftover(f, f.Self(dsv_next_dest_option_sprite)[i].Get(),
             R(f.Self(dsv_next_dest_option_x)[i].Get()) - R(f.Self(dsv_next_dest_option_x_extra)[i].Get()));
  }
  const int32_t props = Num(f.Self(dsv_next_dest_bg_sprites).Get(), 0).Int();
  for (int32_t i = 0; i < props; ++i) {
    Leftover(f, f.Self(dsv_next_dest_bg_sprite)[i].Get(), R(f.Self(dsv_next_dest_bg_sprite_x)[i].Get()));
  }
  f.Self(dsv_last_dest_name) = f.Self(dsv_next_dest_name).Get();
  f.Self(dsv_last_dest_options) = CValue(n);
  const bool loaded = GlobalFlag(dsv_FIRST_DEST_LOADED);
  const CValue people = Obj(f, "obj_people_list");
  for (int32_t i = 0; i < n; ++i) {
    f.Self(dsv_last_dest_option_type)[i] = f.Self(dsv_next_dest_option_type)[i].Get();
    if (loaded) {
      // Shops and persons are cleaned up only once a first destination has been loaded; before
      // that the slots are just copied.
      if (IsText(f.Call(qxl_Script_scr_destination_option_get_type, {f.Self(dsv_next_dest_option)[i].Get()}), "shop")) {
        Say(f, "shop deleted");
        Call(f, dsc_scr_delete_shop, {f.Self(dsv_next_dest_shop)[i].Get()});
      }
      for (const char* o : {"obj_work_ui", "obj_quest_board", "obj_explore_menu", "obj_junkyard"}) DestroyAll(f, o);
    }
    if (loaded && IsText(f.Self(dsv_last_dest_option_type)[i].Get(), "person")) {
      const CValue p = f.Self(dsv_next_dest_option_person)[i].Get();
      if (Live(f, p)) {
        const CValue id = f.Of(p, dsv_person_id).Get();
        // The type is taken from the people table by id. Without a table or a numeric id it stays
        // undefined, which counts as not a hitchhiker.
        const CValue t = people.Real() >= 0 && IsNumber(id) ? CValue(f.Of(people, dsv_person_type)[id.Int()]) : CValue();
        if (IsText(t, "hh")) {
          // A hitchhiker leaves no sprite behind, and the punk's dog goes along with him.
          if (f.Of(people, dsv_person_hh_id)[id.Int()].Get() == Call(f, dsc_scr_hh_get_id, {CValue("punk")})) {
            DestroyAll(f, "obj_hh_road_dog");
          }
        } else {
          Leftover(f, f.Of(p, dsv_idle_sprite).Get(),
                   R(f.Self(dsv_next_dest_option_x)[i].Get()) - R(f.Self(dsv_next_dest_option_x_extra)[i].Get()));
        }
        // Comes last because the sprite left behind is read from this instance.
        f.Call(dsf_instance_destroy, {p});
      }
    }
    // Only slots below n are overwritten. After a longer strip the higher slots keep old data, so
    // readers must stop at last_dest_options.
    f.Self(dsv_last_dest_option)[i] = f.Self(dsv_next_dest_option)[i].Get();
    f.Self(dsv_last_dest_option_sprite)[i] = f.Self(dsv_next_dest_option_sprite)[i].Get();
    f.Self(dsv_last_dest_option_w)[i] = f.Self(dsv_next_dest_option_w)[i].Get();
    f.Self(dsv_last_dest_option_h)[i] = f.Self(dsv_next_dest_option_h)[i].Get();
    f.Self(dsv_last_dest_option_x)[i] = f.Self(dsv_next_dest_option_x)[i].Get();
    f.Self(dsv_last_dest_option_x_extra)[i] = f.Self(dsv_next_dest_option_x_extra)[i].Get();
    f.Self(dsv_last_dest_option_iis)[i] = f.Self(dsv_next_dest_option_iis)[i].Get();
    f.Self(dsv_last_dest_option_ii)[i] = f.Self(dsv_next_dest_option_ii)[i].Get();
  }
  f.Self(dsv_last_dest_length) = f.Self(dsv_next_dest_length).Get();
}

QXL_GLOBAL_SCRIPT(scr_leave_dest) { DS_BIND(scr_leave_dest); }
QXL_GLOBAL_SCRIPT(scr_destination_set_prev) { DS_BIND(scr_destination_set_prev); }
