// The festival ground behind its ticket gate: traffic paused, the car held
// at the gate until the ticket is handed over, the festival props, and the
// ambience; the ticket opens the gate and the hitchhikers' festival talks
// once. Invariants: the open transition happens once; whenever the
// controller goes, the car may drive the whole strip again.
#include "game/destination/SceneKit.h"

namespace festival {

using namespace dest_scene;

constexpr int kSprOpenGate = 1507, kSndAmbience = 122;

// A prop's sprite and its place along the strip, counted from the strip's start before the shift
// of 240 that the placing script adds.
struct Prop {
  int sprite;
  double offset;
  double yExtra;  // 0: left as created
};
const Prop kProps[] = {{1499, 1245, 0},   {1499, 1080, 0},   {1500, 1626, -26}, {1501, 1899, -30}, {1502, 2460, -20},
                       {1501, 2567, -30}, {1503, 3014, -20}, {1500, 3419, -22}, {1503, 3612, -20}};

// Talk names that the Step event switches on together, once, when the ticket is handed over.
const char* const kTalks[] = {"hh_suit_festival",   "hh_convict_festival",  "hh_kid_festival",
                              "hh_songwriter_festival", "hh_bride_festival", "hh_punk_festival",
                              "hh_hiker_festival",  "hh_mechanic_festival", "hh_stranger_festival",
                              "hh_girl_festival",   "hh_idiot_festival"};

}  // namespace festival

QXL_SCRIPT(scr_festival_create_temp_objects) {
  using namespace festival;
  // Turns strip offsets into view positions by taking off how far the strip has scrolled. At
  // dest_pos 0 the first prop lands at 240 + 1245 = 1485, at dest_pos 500 it lands at 985.
  const double base = 240 - R(Field(f, RC(f), dsv_dest_pos));
  for (const Prop& p : kProps) {
    const CValue o = Call(f, dsc_scr_create_road_temp_object,
                          {CValue(p.sprite), CValue(base + p.offset), CValue(0), CValue(false), CValue(true),
                           CValue(false), CValue(true), CValue(false)});
    // The extra height can only be set on an instance that was really created.
    if (p.yExtra != 0 && Live(f, o)) f.Of(o, dsv_draw_y_extra) = CValue(p.yExtra);
  }
}

QXL_EVENT(obj_festival_controller, Create, 0) {
  using namespace festival;
  if (Exists(f, "obj_traffic_controller")) f.Of(Obj(f, "obj_traffic_controller"), dsv_pause_all_cars) = CValue(true);
  // The search answers -1 when the strip has no such option. The gate position is then left unset
  // and the car's limit is not lowered.
  const int32_t gate = f.Call(qxl_Script_scr_destination_find_option, {"festival_info"}).Int();
  f.Self(dsv_ticket_gate_index) = CValue(gate);
  const CValue rc = RC(f);
  if (gate != -1) {
    const double x = R(f.Of(rc, dsv_next_dest_option_x)[gate].Get()) + 72;
    f.Self(dsv_ticket_gate_x) = CValue(x);
    // car_pos_max is a percentage of the strip, so the gate's x is divided by the strip's length.
    // An option at 1128 puts the gate at 1200, and on a strip of 4000 the car stops at 30. The
    // strip must be loaded before this controller is created.
    const double pos = x / R(f.Of(rc, dsv_next_dest_length).Get()) * 100;
    f.Self(dsv_ticket_gate_car_pos) = CValue(pos);
    f.Of(rc, dsv_car_pos_max) = CValue(pos);
  }
  f.Self(dsv_ticket_use) = CValue(false);
  f.Self(dsv_ticket_used) = CValue(false);
  f.Call(qxl_Script_scr_festival_create_temp_objects);
}

QXL_EVENT(obj_festival_controller, Step, 0) {
  using namespace festival;
  // ticket_use is the request and ticket_used the latch. Once the latch is set, a further request
  // changes nothing.
  if (Flag(f.Self(dsv_ticket_use).Get()) && !Flag(f.Self(dsv_ticket_used).Get())) {
    // The talks are enabled before the check below, so that it runs with the festival talks
    // already available.
    for (const char* talk : kTalks) Call(f, dsc_scr_hh_enable_talk, {CValue(talk)});
    f.Call(qxl_Script_scr_dest_hhs_check_for_talks);
    const CValue rc = RC(f);
    // Without a road controller there is no gate to redraw, but the ticket still counts as used.
    if (rc.Real() >= 0) {
      f.Of(rc, dsv_car_pos_max) = CValue(100);
      const int32_t gate = f.Self(dsv_ticket_gate_index).Int();
      f.Of(rc, dsv_next_dest_option_sprite)[gate] = CValue(kSprOpenGate);
      // Frame count and current frame change together with the sprite, otherwise the open gate
      // would be animated with the closed gate's numbers.
      f.Of(rc, dsv_next_dest_option_iis)[gate] = CValue(SprN(f, CValue(kSprOpenGate)));
      f.Of(rc, dsv_next_dest_option_ii)[gate] = CValue(0);
    }
    f.Self(dsv_ticket_use) = CValue(false);
    f.Self(dsv_ticket_used) = CValue(true);
  }
  Call(f, dsc_scr_sound_ambience_change, {CValue(kSndAmbience)});
}

QXL_EVENT(obj_festival_controller, Destroy, 0) {
  using namespace festival;
  // Lifts the limit even if the ticket was never used. The check is needed because the road
  // controller may already be gone.
  if (Exists(f, "obj_road_controller")) f.Of(RC(f), dsv_car_pos_max) = CValue(100);
}

QXL_GLOBAL_SCRIPT(scr_festival_create_temp_objects) { DS_BIND(scr_festival_create_temp_objects); }
