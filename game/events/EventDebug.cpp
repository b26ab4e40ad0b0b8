// The event debug browser obj_event_debug: the keys of the road-event enemy
// table as a text list in the interface's top-left corner, scrolled by the
// wheel; a click on a key starts the road event against that enemy and
// closes the browser.
// Invariants: the first row shown stays within [0, max(0, events -
// max_events)]; a row hovers for x <= MX <= x + its width and top <= MY <
// top + text_sep (the lower row owns a shared edge); the list is taken once.
#include <algorithm>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"

namespace event_debug {

using event_kit::Num;

constexpr int kYellow = 65535;
constexpr int kOrange = 4235519;

// The entries shown: from `events_start` while below the end of the page and of the list.
int32_t VisibleEnd(const CScriptFrame& f) {
  const double start = Num(f.Self(evv_events_start));
  return int32_t(std::min(start + Num(f.Self(evv_max_events)), Num(f.Self(evv_events))));
}

}  // namespace event_debug

QXL_EVENT(obj_event_debug, Create, 0) {
  using event_debug::Num;
  event_kit::Set(f, f.SelfValue(), "x", CValue(8));
  event_kit::Set(f, f.SelfValue(), "y", CValue(20));
  f.Self(evv_text_sep) = CValue(10);
  f.Self(evv_max_events) = CValue(20);
  f.Self(evv_events_start) = CValue(0);
  f.Self(evv_event_hovered) = CValue(-1);
  const CValue enemies = event_kit::Obj(f, "obj_road_event_list");
  // Without the enemy table there is nothing to list (a debug tool must not stop the game).
  const bool table = event_kit::Exists(f, "obj_road_event_list");
  if (!table) f.Call(evf_show_debug_message, {CValue("obj_event_debug: no enemy table, nothing to list")});
  const int32_t events = table ? int32_t(Num(f.Of(enemies, evv_enemies))) : 0;
  f.Self(evv_events) = CValue(events);
  for (int32_t i = 0; i < events; ++i) {
    const CValue name = f.Of(enemies, evv_enemy)[i];
    f.Self(evv_event_name)[i] = name;
    f.Call(evf_draw_set_font, {CValue(kEventFontSmall)});
    f.Self(evv_event_text_width)[i] = f.Call(evf_string_width, {name});
  }
}

QXL_EVENT(obj_event_debug, Step, 0) {
  using event_debug::Num;
  const double mx = Num(Global(evv_MX)), my = Num(Global(evv_MY));
  const double events = Num(f.Self(evv_events)), page = Num(f.Self(evv_max_events));
  if (f.Call(evf_mouse_wheel_down).Bool()) {
    double start = Num(f.Self(evv_events_start)) + 1;
    if (start > events - page) start = std::max(0.0, events - page);
    f.Self(evv_events_start) = CValue(start);
  }
  if (f.Call(evf_mouse_wheel_up).Bool()) {
    double start = Num(f.Self(evv_events_start)) - 1;
    if (start <= 0) start = 0;
    f.Self(evv_events_start) = CValue(start);
  }
  f.Self(evv_event_hovered) = CValue(-1);
  const double x = Num(event_kit::Get(f, f.SelfValue(), "x")), y = Num(event_kit::Get(f, f.SelfValue(), "y"));
  const double sep = Num(f.Self(evv_text_sep));
  const int32_t start = int32_t(Num(f.Self(evv_events_start)));
  for (int32_t i = start; i < event_debug::VisibleEnd(f); ++i) {
    const double top = y + sep * (i - start);
    const double width = Num(f.Self(evv_event_text_width)[i]);
    if (x <= mx && mx <= x + width && top <= my && my < top + sep) f.Self(evv_event_hovered) = CValue(i);
  }
  const CValue hovered = f.Self(evv_event_hovered);
  if (Num(hovered) != -1 && Game_CallByName(f, evc_scr_input_lclick_pressed).Bool()) {
    Game_CallByName(f, evc_scr_road_controller_start_road_event, {hovered});
    f.Call(evf_instance_destroy);
  }
}

QXL_EVENT(obj_event_debug, Draw, 73) {
  using event_debug::Num;
  Game_CallByName(f, evc_scr_draw_gui_begin);
  f.Call(evf_draw_set_font, {CValue(kEventFontSmall)});
  f.Call(evf_draw_set_halign, {CValue(0)});
  f.Call(evf_draw_set_valign, {CValue(0)});
  const double x = Num(event_kit::Get(f, f.SelfValue(), "x")), y = Num(event_kit::Get(f, f.SelfValue(), "y"));
  const double sep = Num(f.Self(evv_text_sep));
  const int32_t start = int32_t(Num(f.Self(evv_events_start)));
  const double hovered = Num(f.Self(evv_event_hovered));
  for (int32_t i = start; i < event_debug::VisibleEnd(f); ++i) {
    f.Call(evf_draw_set_colour, {CValue(i == hovered ? event_debug::kYellow : event_debug::kOrange)});
    f.Call(evf_draw_text, {CValue(x), CValue(y + sep * (i - start)), CValue(f.Self(evv_event_name)[i])});
  }
  Game_CallByName(f, evc_scr_draw_gui_end);
}
