// Stand-ins for the screens the car's tests only need to exist: bare children
// of the real objects (so every lookup of the parent finds them) whose events
// do nothing, so the real screens' own events never run in the car's world.
#include "engine/script/authoring/ScriptAuthoring.h"

namespace car_stand_ins {

QXL_EVENT(obj_car_upgrade_list, Create, 0) {}
QXL_EVENT(obj_car_road_event, Create, 0) {}
QXL_EVENT(obj_car_road_event, Step, 0) {}
QXL_EVENT(obj_car_road_event, Destroy, 0) {}
QXL_EVENT(obj_car_road_event, Draw, 73) {}
QXL_EVENT(obj_car_music, Create, 0) {}
QXL_EVENT(obj_car_music, Step, 0) {}
QXL_EVENT(obj_car_music, Step, 2) {}
QXL_EVENT(obj_car_music, Draw, 73) {}
QXL_EVENT(obj_car_music, CleanUp, 0) {}
QXL_EVENT(obj_car_options, Create, 0) {}
QXL_EVENT(obj_car_options, Step, 0) {}
QXL_EVENT(obj_car_options, Step, 2) {}
QXL_EVENT(obj_car_options, Draw, 73) {}
QXL_EVENT(obj_car_options, Destroy, 0) {}
QXL_EVENT(obj_car_options, CleanUp, 0) {}
QXL_EVENT(obj_car_dialogue, Create, 0) {}
QXL_EVENT(obj_car_dialogue, Step, 0) {}
QXL_EVENT(obj_car_dialogue, Destroy, 0) {}
QXL_EVENT(obj_car_dialogue, CleanUp, 0) {}
QXL_EVENT(obj_car_dialogue, Draw, 73) {}
QXL_EVENT(obj_car_garage_ui, Create, 0) {}
QXL_EVENT(obj_car_garage_ui, Step, 0) {}
QXL_EVENT(obj_car_garage_ui, Step, 2) {}
QXL_EVENT(obj_car_garage_ui, CleanUp, 0) {}
QXL_EVENT(obj_car_garage_ui, Draw, 73) {}
QXL_EVENT(obj_car_introspection, Create, 0) {}
QXL_EVENT(obj_car_introspection, Step, 0) {}
QXL_EVENT(obj_car_introspection, Draw, 73) {}
QXL_EVENT(obj_car_quest_window, Create, 0) {}
QXL_EVENT(obj_car_quest_window, Step, 0) {}
QXL_EVENT(obj_car_quest_window, Destroy, 0) {}
QXL_EVENT(obj_car_quest_window, Draw, 73) {}
QXL_EVENT(obj_car_time_pass, Create, 0) {}
QXL_EVENT(obj_car_time_pass, Step, 0) {}
QXL_EVENT(obj_car_time_pass, Draw, 73) {}
QXL_EVENT(obj_car_map, Create, 0) {}
QXL_EVENT(obj_car_map, Draw, 0) {}
QXL_EVENT(obj_car_map, Draw, 73) {}
QXL_EVENT(obj_car_map, CleanUp, 0) {}
QXL_EVENT(obj_car_hh_list, Create, 0) {}
QXL_EVENT(obj_car_hh_list, Step, 0) {}

}  // namespace car_stand_ins
