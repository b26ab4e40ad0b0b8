// A hitchhiker of the car waiting beside the road at a destination: a person
// slot appended to the strip, by a free building or in a new 120-wide space
// at the strip's end. Invariants: one call appends exactly one slot (none
// for the dog); a building taken stays occupied for the rest of the strip;
// every slot's bar position follows the strip's length afterwards.
#include "game/destination/SceneKit.h"

namespace dest_waiting_hh {

using namespace dest_scene;

DS_LOCAL_SCRIPT(AddHh) {
  const CScriptFrame& g = f;
  const CValue h = f.Arg(0);
  {
    const CValue dev = Call(g, dsc_scr_hh_get_dev_name, {h});
    if (IsText(dev, "dog")) return;
    const CValue pid = Call(g, dsc_scr_hh_get_person_id, {h});
    int32_t b = g.Call(qxl_Script_scr_dest_find_unoccupied_building).Int();
    if (IsText(dev, "idiot") && g.Self(dsv_next_dest_id).Get() == g.Call(qxl_Script_scr_dest_get_id, {"graveyard"})) {
      b = g.Call(qxl_Script_scr_destination_find_option, {"graveyard"}).Int();
    }
    double x;
    if (b != -1) {
      g.Self(dsv_next_dest_option_hh_occupied)[b] = CValue(true);
      const CValue k = g.Self(dsv_next_dest_option_id)[b].Get();
      const CValue list = Dest_List(g);
      x = R(g.Self(dsv_next_dest_option_x)[b].Get()) + R(g.Of(list, dn_option_hh_pos)[k.Int()]) -
          R(g.Of(list, dn_option_interact_x)[k.Int()]);
      g.Self(dsv_hh_building_found) = CValue(true);
    } else {
      g.Self(dsv_next_dest_length) += CValue(120);
      x = R(g.Self(dsv_next_dest_length).Get()) - 120;
      const int32_t leave = g.Call(qxl_Script_scr_destination_find_option, {"dest_leave"}).Int();
      if (leave != -1) g.Self(dsv_next_dest_option_x)[leave] += CValue(120);
    }
    const int32_t slot = g.Self(dsv_next_dest_options).Int();
    const CValue p = g.Call(qxl_Script_scr_dest_add_person, {CValue(slot), pid, CValue(x), CValue("forest")});
    if (Live(g, p)) {
      g.Of(p, dsv_interactable) = CValue(false);
      const CValue lvl = Call(g, dsc_scr_hh_get_level, {h});
      if (IsNumber(lvl) && lvl != CValue(-1)) {
        const CValue sprite = Call(g, dsc_scr_hh_get_sprite, {h, CValue("idle"), CValue(lvl.Real() - 1)});
        g.Of(p, dsv_idle_sprite) = sprite;
        g.Of(p, dsv_talk_sprite) = sprite;
        const CValue n(SprN(g, sprite));
        g.Of(p, dsv_idle_sprite_iis) = n;
        g.Of(p, dsv_talk_sprite_iis) = n;
        g.Of(p, dsv_current_sprite) = sprite;
        g.Of(p, dsv_current_iis) = n;
      }
    }
    if (IsText(dev, "punk")) {
      const CValue dog = Make(g, "obj_hh_road_dog");
      if (Live(g, dog)) {
        g.Of(dog, dsv_draw_x) = g.Self(dsv_next_dest_option_x)[slot].Get();
        g.Of(dog, dsv_draw_y) =
            CValue(R(g.Self(dsv_road_y).Get()) - SprH(g, g.Of(dog, dsv_sprite).Get()));
      }
    }
    g.Self(dsv_next_dest_option_dot)[slot] = CValue(kNoone);
    g.Self(dsv_next_dest_options) = CValue(slot + 1);
    const double length = R(g.Self(dsv_next_dest_length).Get());
    const double top = R(g.Self(dsv_car_pos_max).Get());
    for (int32_t i = 0; i <= slot; ++i) {
      g.Self(dsv_next_dest_option_bar_x)[i] =
          CValue(length != 0 ? R(g.Self(dsv_next_dest_option_x)[i].Get()) / length * top : 0);
      g.Self(dsv_next_dest_option_iis)[i] = CValue(SprN(g, g.Self(dsv_next_dest_option_sprite)[i].Get()));
      g.Self(dsv_next_dest_option_ii)[i] = CValue(0);
    }
  }
}

}  // namespace dest_waiting_hh

QXL_SCRIPT(scr_dest_add_hh) { dest_scene::AsEach(f, dest_scene::RC(f), &dest_waiting_hh::AddHh, {f.Arg(0)}); }

QXL_GLOBAL_SCRIPT(scr_dest_add_hh) { DS_BIND(scr_dest_add_hh); }
