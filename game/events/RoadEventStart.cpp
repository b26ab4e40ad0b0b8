// The one way a road event starts: open panels close, any earlier road event
// goes (its own clean-up runs first), the new one gets its armour, enemy and
// skill bar, the car stops when the enemy asks it to, the road controller
// takes the enemy's slow driving and road sprite, the kind's scene is built
// and the camera zooms on it.
// Invariants: at most one road event exists after a start; a road event is
// marked `paused_traffic` only when it paused the traffic itself; an enemy
// id outside the table starts nothing and closes nothing.
#include <string>

#include "engine/platform/Console.h"
#include "game/events/RoadEventStart.h"
#include "game/events/TriggerKit.h"

namespace road_event_start {

using namespace trig_kit;

// A panel open by its flag: closed through its own script.
void CloseIfOpen(const CScriptFrame& f, const char* object, const CVariableBinding& flag,
                 const CVariableBinding& closer) {
  if (Flag(Read(f, object, flag))) Call(f, closer);
}

bool ValidEnemy(const CScriptFrame& f, const CValue& id) {
  if (!IsNumber(id) || !Exists(f, "obj_road_event_list")) return false;
  const double n = R(Read(f, "obj_road_event_list", tgv_enemies), -1);
  const double e = id.Real();
  return e >= 0 && e < n && e == double(int64_t(e));
}

void ReadySkillBar(const CScriptFrame& f) {
  const CValue bar = Obj(f, "obj_skill_ui");
  if (!Exists(f, "obj_skill_ui")) return;
  const bool mastery = Trait(f, "driving_mastery");
  QXL_WITH(w, f, bar) {
    w.Self(tgv_rm_frame_y) = Get(f, w.SelfValue(), tgv_rm_frame_y_out);
    w.Self(tgv_skill_bar_y) =
        CValue(R(Get(f, w.SelfValue(), tgv_rm_frame_y)) + R(Get(f, w.SelfValue(), tgv_rm_frame_h)) +
               R(Get(f, w.SelfValue(), tgv_skill_bar_frame_dist)) - R(Get(f, w.SelfValue(), tgv_rm_y_offset)));
    w.Self(tgv_skills_tween_y) = Get(f, w.SelfValue(), tgv_skills_tween_y_start);
    w.Self(tgv_gp_mode) = CValue("skills");
    w.Self(tgv_driving_mastery) = CValue(mastery);
  }
}

void StopTheCar(const CScriptFrame& f, const CValue& event) {
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    TG_AS(g, w);
    Call(g, tgc_scr_car_stop, {CValue("road_event")});
    if (!Flag(Read(g, "obj_traffic_controller", tgv_pause_all_cars))) {
      Call(g, tgc_scr_traffic_pause, {CValue(true)});
      if (Live(g, event)) g.Of(event, tgv_paused_traffic) = CValue(true);
    }
  }
}

}  // namespace road_event_start

QXL_SCRIPT(scr_create_road_event) {
  using namespace road_event_start;
  const CValue id = f.argc > 0 ? f.Arg(0) : CValue();
  if (!ValidEnemy(f, id)) {
    const CValue shown = f.Call(tgf_string, {id});
    const std::string line =
        "scr_create_road_event: enemy " + Text(shown) + " is outside the enemy table, no road event\n";
    Platform_ConsoleWrite(PlatformConsole::Error, line.c_str());
    f.Return(CValue(kNoone));
    return;
  }
  Call(f, tgc_scr_inventory_close);
  CloseIfOpen(f, "obj_journal", tgv_active, tgc_scr_journal_close);
  CloseIfOpen(f, "obj_music_menu", tgv_active, tgc_scr_music_menu_close);
  CloseIfOpen(f, "obj_map", tgv_show, tgc_scr_map_close);
  CloseIfOpen(f, "obj_calendar", tgv_active, tgc_scr_calendar_close);
  if (Exists(f, "obj_road_event")) f.Call(tgf_instance_destroy, {Obj(f, "obj_road_event")});
  const CValue event = Make(f, "obj_road_event", 0, 0, -1);
  RoadEventCamera cam;
  if (Upgrade(f, "seat_sport")) Call(f, tgc_scr_road_event_add_armor, {CValue(1)});
  if (Upgrade(f, "roof_hardcover")) Call(f, tgc_scr_road_event_add_armor, {CValue(1)});
  Call(f, tgc_scr_road_event_set_enemy, {event, id});
  ReadySkillBar(f);
  if (Flag(Read(f, "obj_social_ui", tgv_active))) Write(f, "obj_social_ui", tgv_activate, CValue(true));
  Call(f, tgc_scr_stat_menu_close);

  const CValue list = First(f, "obj_road_event_list");
  const double e = id.Real();
  const std::string kind = Text(At(Get(f, list, tgv_enemy), e));
  if (Live(f, event)) f.Of(event, tgv_enemy_level) = At(Get(f, list, tgv_enemy_level), e);
  bool stop = Flag(At(Get(f, list, tgv_enemy_stop), e));
  if (Is(Read(f, "obj_road_controller", tgv_mode), "destination")) stop = false;
  if (stop) StopTheCar(f, event);
  const CValue speed = At(Get(f, list, tgv_enemy_speed), e);
  if (IsNumber(speed) && speed.Real() != -1) {
    Write(f, "obj_road_controller", tgv_slow_driving, CValue(true));
    Write(f, "obj_road_controller", tgv_slow_driving_goal, speed);
  }
  if (Is(At(Get(f, list, tgv_enemy_sprite_type), e), "on_road")) {
    Write(f, "obj_road_controller", tgv_rp_extra_sprite_chance, CValue(100));
    Write(f, "obj_road_controller", tgv_road_extra_sprite, At(Get(f, list, tgv_enemy_sprite), e));
  }
  if (Live(f, event)) {
    RoadEventScene_Build(f, event, kind, cam);
    QXL_WITH(w, f, event) {
      TG_AS(g, w);
      Call(g, tgc_scr_road_event_create_attack_deck, {event});
    }
  }
  Call(f, tgc_scr_camera_zoom_time, {CValue(cam.x), CValue(cam.y), CValue(cam.scale), CValue(cam.frames)});
  f.Return(event);
}

TG_BIND(scr_create_road_event)
