// The save controller: the one persistent object that carries a save and a
// load across frames and rooms. It steps the roads of a save one a frame,
// shows the save icon, takes the completion of the file operations, runs the
// loaders in their fixed order and puts up the loading screen.
// Invariant: the loaded INI is open from the load's completion event until
// the first alarm after it has run every loader; nothing here checks a room
// in the completion event, so the object exists only after the start-up load.
#include <cmath>

#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestScripts.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

namespace save_controller {
using namespace save_kit;

// A measure of one of the controller's pictures; 0 in a game without it.
double SpriteSize(const CScriptFrame& f, int sprite, const CFunctionBinding& measure) {
  if (!f.Call(svfn_sprite_exists, {CValue(sprite)}).Bool()) return 0;
  // A measure that comes back as something other than a number also counts as 0.
  return Num(f.Call(measure, {CValue(sprite)}), 0);
}

}  // namespace save_controller

// Sets every field before the other events read it. The Step and Draw events test the flags set
// false here, so a fresh controller draws nothing and steps nothing until a flag is raised.
QXL_EVENT(obj_save_controller, Create, 0) {
  using namespace save_kit;
  Global(sv_IS_SAVING) = CValue(false);
  // The completion event compares its id with these two globals to tell a load from a save; -1
  // fills them until a request puts its own id there.
  Global(sv_LOAD_ID) = CValue(-1);
  Global(sv_SAVE_ID) = CValue(-1);
  Game_SetDepth(f, -1000);
  f.Self(sv_save_sprite) = CValue(kSpriteSaveIcon);
  f.Self(sv_save_sprite_ii) = CValue(0);
  // The frame count is where the icon's animation wraps. Without the picture it is 0, so the Step
  // event puts the index back to 0 on every pass and it never runs away.
  f.Self(sv_save_sprite_iis) = CValue(save_controller::SpriteSize(f, kSpriteSaveIcon, svfn_sprite_get_number));
  f.Self(sv_save_sprite_is) = CValue(0.1);
  f.Self(sv_save_sprite_x) = CValue(2);
  f.Self(sv_save_sprite_y) = CValue(2);
  f.Self(sv_save_sprite_show_t) = CValue(0);
  // Counted in steps. While a save runs, each step resets the counter to 0 and then raises it to
  // 1; the first step after the save raises it to 2 and hides the icon.
  f.Self(sv_save_sprite_show_time) = CValue(2);
  f.Self(sv_save_sprite_show) = CValue(false);
  f.Self(sv_load_sprite) = CValue(kSpriteLoading);
  f.Self(sv_load_sprite_ii) = CValue(0);
  f.Self(sv_load_sprite_iis) = CValue(save_controller::SpriteSize(f, kSpriteLoading, svfn_sprite_get_number));
  f.Self(sv_load_sprite_is) = CValue(0.2);
  const double w = save_controller::SpriteSize(f, kSpriteLoading, svfn_sprite_get_width);
  const double h = save_controller::SpriteSize(f, kSpriteLoading, svfn_sprite_get_height);
  f.Self(sv_load_sprite_w) = CValue(w);
  f.Self(sv_load_sprite_h) = CValue(h);
  // Centres the picture on x 240 and y 130, rounded to whole pixels: a width of 64 gives 240 - 32
  // = 208. A missing picture has width 0 and gives 240.
  f.Self(sv_load_sprite_x) = CValue(std::nearbyint(240 - w / 2));
  f.Self(sv_load_sprite_y) = CValue(std::nearbyint(130 - h / 2));
  f.Self(sv_load_sprite_show) = CValue(false);
  f.Self(sv_loading_screen_active) = CValue(false);
  f.Self(sv_loading_screen_t) = CValue(0);
  // Steps the loading screen stays up once the game room runs; the bar fills over the same span.
  f.Self(sv_loading_screen_time) = CValue(60);
  f.Self(sv_loading_bg_col) = CValue(2441189);
  // With x 180 the bar spans 180 to 300, so its middle is 240, the same centre as the loading
  // picture. A new width needs a new x to stay centred.
  f.Self(sv_loading_bar_w) = CValue(120);
  f.Self(sv_loading_bar_h) = CValue(8);
  f.Self(sv_loading_bar_x) = CValue(180);
  f.Self(sv_loading_bar_y) = CValue(155);
  f.Self(sv_loading_bar_perc) = CValue(0);
  f.Self(sv_loading_bar_border) = CValue(1);
  f.Self(sv_saving_map) = CValue(false);
  f.Self(sv_map_roads) = CValue(0);
  f.Self(sv_current_road) = CValue(0);
  f.Self(sv_save_map_t) = CValue(0);
  // Steps between two roads of a map save; 1 means one road on every step.
  f.Self(sv_save_map_tick) = CValue(1);
  f.Self(sv_bg_strips) = CValue(0);
  f.Self(sv_bg_layers) = CValue(10);
  // The bound is read back from the field, so the ten entries follow a change of sv_bg_layers
  // alone.
  for (int i = 0; i < CValue(f.Self(sv_bg_layers)).Int(); ++i) f.Self(sv_bg_layer_type)[i] = CValue("none");
  f.Self(sv_pause_traffic) = CValue(false);
  f.Self(sv_create_race_controller) = CValue(false);
  f.Self(sv_race_controller_ready) = CValue(false);
  f.Self(sv_create_festival_controller) = CValue(false);
  f.Self(sv_festival_controller_ticket_used) = CValue(false);
}

// The order matters: the saving flag is looked at first, so the icon's counter at the end of the
// event starts from 0 on every step of a save. The map save runs in between, one road at a time,
// to spread its cost over many frames.
QXL_EVENT(obj_save_controller, Step, 0) {
  using namespace save_kit;
  if (Flag(G(f, sv_IS_SAVING))) {
    f.Self(sv_save_sprite_show_t) = CValue(0);
    f.Self(sv_save_sprite_show) = CValue(true);
  }
  if (Flag(f.Self(sv_load_sprite_show))) {
    f.Self(sv_load_sprite_ii) += CValue(f.Self(sv_load_sprite_is));
    // The index grows by a fraction, 0.2 a step, so each picture stays for about five steps before
    // the next; at the frame count it starts over.
    if (CValue(f.Self(sv_load_sprite_ii)) >= CValue(f.Self(sv_load_sprite_iis))) f.Self(sv_load_sprite_ii) = CValue(0);
    // The picture turns in whatever room is shown, but time counts only in the game room. The bar
    // therefore stays where it is while the load room is up, however long the loading takes.
    if (Game_BuiltinVariable(f, "room") == kGameRoom && Flag(f.Self(sv_loading_screen_active))) {
      f.Self(sv_loading_screen_t) += CValue(1);
      f.Self(sv_loading_bar_perc) =
          f.Call(qxl_Script_scr_tween_in_out_sin,
                 {f.Self(sv_loading_screen_t), CValue(0), CValue(1), f.Self(sv_loading_screen_time)});
      // Both flags go down before the script is called, so the screen is already off when others
      // hear that the loading is done, and the call is made once for each loading screen.
      if (CValue(f.Self(sv_loading_screen_t)) >= CValue(f.Self(sv_loading_screen_time))) {
        f.Self(sv_load_sprite_show) = CValue(false);
        f.Self(sv_loading_screen_active) = CValue(false);
        Game_CallByName(f, svcall_scr_trigger_load_screen_done);
      }
    }
  }
  if (Flag(f.Self(sv_saving_map))) {
    f.Self(sv_save_map_t) += CValue(1);
    if (CValue(f.Self(sv_save_map_t)) >= CValue(f.Self(sv_save_map_tick))) {
      f.Self(sv_save_map_t) = CValue(0);
      // Section catches a script error, so a road that fails loses its own keys while the index
      // still moves on. Without it, the same road would be tried again on every step and the save
      // would never end.
      Section(f, "scr_save_map_iterative",
              [&] { f.Call(qxl_Script_scr_save_map_iterative, {f.Self(sv_current_road)}); });
      f.Self(sv_current_road) += CValue(1);
      // The index is raised before the test, so the step that writes the last road also ends the
      // save. With three roads, indices 0, 1 and 2 go out on three steps, and the third calls
      // scr_save_game_end.
      if (CValue(f.Self(sv_current_road)) >= CValue(f.Self(sv_map_roads))) {
        f.Call(qxl_Script_scr_save_game_end);
        f.Self(sv_saving_map) = CValue(false);
      }
    }
  }
  if (Flag(f.Self(sv_save_sprite_show))) {
    f.Self(sv_save_sprite_ii) += CValue(f.Self(sv_save_sprite_is));
    if (CValue(f.Self(sv_save_sprite_ii)) >= CValue(f.Self(sv_save_sprite_iis))) f.Self(sv_save_sprite_ii) = CValue(0);
    f.Self(sv_save_sprite_show_t) += CValue(1);
    if (CValue(f.Self(sv_save_sprite_show_t)) >= CValue(f.Self(sv_save_sprite_show_time))) {
      f.Self(sv_save_sprite_show_t) = CValue(0);
      f.Self(sv_save_sprite_show) = CValue(false);
    }
  }
}

// The engine's asynchronous save and load event. It fires for other requests too, so the id
// decides: a match with SAVE_ID or LOAD_ID is handled, and an id that matches neither is left
// alone.
QXL_EVENT(obj_save_controller, Other, 72) {
  using namespace save_kit;
  const CValue map = Game_BuiltinVariable(f, "async_load");
  const CValue id = f.Call(svfn_ds_map_find_value, {map, CValue("id")});
  const CValue status = f.Call(svfn_ds_map_find_value, {map, CValue("status")});
  const CValue error = f.Call(svfn_ds_map_find_value, {map, CValue("error")});
  if (Same(id, G(f, sv_SAVE_ID))) {
    // The buffer must live until the engine reports completion, since the write runs in the
    // background; this is the first point where it may be freed.
    f.Call(svfn_buffer_delete, {G(f, sv_SAVE_BUFFER)});
    const std::string line = "saved data status " + TextOf(f, status) + " error " + TextOf(f, error);
    f.Call(svfn_show_debug_message, {CValue(line.c_str())});
    // A save that did not reach the disk is the player's loss: it is said
    // where it is seen; the backup still holds the save before it.
    if (IsNumber(status) && status.Real() == 0) Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", line.c_str());
    Global(sv_IS_SAVING) = CValue(false);
    // A request for an end save that is still waiting is started now. Its flag goes down first, so
    // the completion of that second save does not start a third, and IS_SAVING was cleared before
    // the call so that it cannot wipe what the new save sets.
    if (Flag(G(f, sv_END_SAVE_FAILED))) {
      Global(sv_END_SAVE_FAILED) = CValue(false);
      Global(sv_END_SAVE) = CValue(true);
      f.Call(qxl_Script_scr_save_game);
    }
  }
  if (Same(id, G(f, sv_LOAD_ID))) {
    const CValue text = f.Call(svfn_buffer_read, {G(f, sv_LOAD_BUFFER), CValue(kBufferString)});
    // The text is copied before the buffer is deleted. A read without text becomes an empty
    // string, so an INI is still opened and the loaders get their fallbacks.
    const std::string loaded = text.Text() != nullptr ? text.Text() : "";
    f.Call(svfn_ini_open_from_string, {CValue(loaded.c_str())});
    f.Call(svfn_buffer_delete, {G(f, sv_LOAD_BUFFER)});
    f.Call(svfn_show_debug_message, {CValue(("read string from buffer " + loaded).c_str())});
    // The loaders run two steps later in alarm 0, outside this event.
    f.Call(svfn_alarm_set, {CValue(0), CValue(2)});
  }
}

namespace save_controller {
using namespace save_kit;

// The memories come back before the scene is built: its set-up reads them.
void LoadMemories(const CScriptFrame& f) {
  const CValue stats = Obj(f, "obj_stats_controller");
  if (!Exists(f, "obj_stats_controller")) return;
  // Count makes the number whole and keeps it between 0 and 1000: 3.7 becomes 3, and -2 becomes 0.
  // The loop then reads the stored value, and a missing line comes back as "error".
  f.Of(stats, sv_memories) = CValue(Count(ReadReal(f, "stats", "memories", 0)));
  for (int i = 0; i < Num(f.Of(stats, sv_memories), 0); ++i) {
    f.Of(stats, sv_memory)[i] = ReadText(f, "stats", Key("memory_", i), "error");
  }
}

// What the place the run is at changes in the scene once it is built.
void FinishScene(const CScriptFrame& f) {
  if (!Exists(f, "obj_map") || !Exists(f, "obj_road_controller")) return;
  const CValue map = Obj(f, "obj_map");
  const CValue road = Obj(f, "obj_road_controller");
  // A place that is not a number becomes -1, which fails both range checks below: no city
  // reflection is set, and the trail offset becomes 0.
  const int current = int(Num(f.Of(map, sv_dest_current), -1));
  const CValue types = f.Of(map, sv_dest_type);
  const CValue ids = f.Of(map, sv_dest_id);
  // This only ever turns the reflection on; elsewhere the road controller keeps the value it has.
  if (current >= 0 && current < types.Length() && IsText(types[current], "city")) {
    f.Of(road, sv_city_reflection) = CValue(true);
  }
  const CValue top = CallScript(f, svcall_scr_dest_get_id, qxl_Script_scr_dest_get_id, {CValue("mountain_top")});
  const bool onTop = current >= 0 && current < ids.Length() && Same(ids[current], top);
  // Written in both cases, so an offset from an earlier place does not stay behind.
  f.Of(road, sv_mountain_trail_y_extra) = onTop ? CValue(f.Of(road, sv_mountain_trail_y_extra_max)) : CValue(0);
}

}  // namespace save_controller

// The alarm fires twice for a load. The first time IS_LOADING is set: the loaders run, the flag is
// cleared and the alarm is set again. Two steps later the flag is down, and the event only moves
// on to the game room.
QXL_EVENT(obj_save_controller, Alarm, 0) {
  using namespace save_kit;
  if (!Flag(G(f, sv_IS_LOADING))) {
    f.Call(svfn_room_goto, {CValue(kGameRoom)});
    return;
  }
  Game_CallByName(f, svcall_scr_load_map);
  Game_CallByName(f, svcall_scr_load_world);
  save_controller::LoadMemories(f);
  Game_CallByName(f, svcall_scr_setup_road_controller);
  Game_CallByName(f, svcall_scr_load_journal);
  Game_CallByName(f, svcall_scr_load_stats);
  Game_CallByName(f, svcall_scr_load_hhs);
  Game_CallByName(f, svcall_scr_load_music);
  Game_CallByName(f, svcall_scr_introspection_deck_update, {CValue("all")});
  Game_CallByName(f, svcall_scr_load_calendar);
  Game_CallByName(f, svcall_scr_load_inventory);
  // Called on w, so the alarm set is the stats controller's own alarm 0, not this object's.
  QXL_WITH(w, f, Obj(f, "obj_stats_controller")) w.Call(svfn_alarm_set, {CValue(0), CValue(1)});
  save_controller::FinishScene(f);
  // Closed only after the last reader; a read placed below this line would no longer see the
  // loaded save.
  f.Call(svfn_ini_close);
  // Must be cleared before the alarm fires again, or the loaders would run a second time, with the
  // INI already closed.
  Global(sv_IS_LOADING) = CValue(false);
  f.Call(svfn_alarm_set, {CValue(0), CValue(2)});
}

// The room start event. Entering the load room raises the loading screen; entering the game room
// adds the street life that fits the surroundings.
QXL_EVENT(obj_save_controller, Other, 4) {
  using namespace save_kit;
  const CValue room = Game_BuiltinVariable(f, "room");
  if (room == kLoadRoom) {
    f.Self(sv_load_sprite_show) = CValue(true);
    f.Self(sv_loading_screen_active) = CValue(true);
    // Frees the texture pages held in video memory at the change of scene; the engine loads them
    // again when they are next drawn.
    f.Call(svfn_draw_texture_flush);
  }
  // Coming back to the game room from a pause must not add the pedestrians, lights and animals a
  // second time.
  if (room != kGameRoom || Flag(G(f, sv_PAUSE_FROM_GAME))) return;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    const CValue env = w.Self(sv_road_env);
    const CValue length = w.Self(sv_next_dest_length);
    if (IsText(w.Self(sv_mode), "destination") && IsText(env, "city")) {
      // CallByNameAs makes the road controller self inside the script; a plain call by name
      // through f would run it as the save controller.
      CallByNameAs(w, svcall_scr_pedestrian_controller_activate, {CValue(true)});
      CallByNameAs(w, svcall_scr_city_spawn_initial_pedestrians, {CValue()});
      CallByNameAs(w, svcall_scr_dest_add_street_lights, {length});
      CallByNameAs(w, svcall_scr_dest_add_birds, {length});
    }
    // Unlike the city case, these two do not ask for the "destination" mode; the surroundings
    // alone decide.
    if (IsText(env, "rural")) CallByNameAs(w, svcall_scr_dest_add_butterflies, {length});
    if (IsText(env, "forest")) CallByNameAs(w, svcall_scr_dest_add_forest_critters, {length});
  }
}

// The draw end event, which runs after the normal drawing, so the icon and the loading screen lie
// on top of the scene.
QXL_EVENT(obj_save_controller, Draw, 73) {
  using namespace save_kit;
  // A game without the pictures (a test world) draws the rest.
  const bool icon = Flag(f.Self(sv_save_sprite_show)) && !Flag(G(f, sv_TRAILER_BUILD)) &&
                    f.Call(svfn_sprite_exists, {f.Self(sv_save_sprite)}).Bool();
  const bool screen = Flag(f.Self(sv_load_sprite_show)) && Flag(f.Self(sv_loading_screen_active));
  // Leaves before the begin script, so begin and end are always called as a pair.
  if (!icon && !screen) return;
  CallScript(f, svcall_scr_draw_gui_begin, qxl_Script_scr_draw_gui_begin);
  if (icon) {
    f.Call(svfn_draw_sprite,
           {f.Self(sv_save_sprite), f.Self(sv_save_sprite_ii), f.Self(sv_save_sprite_x), f.Self(sv_save_sprite_y)});
  }
  if (screen) {
    // Clears the whole target to one colour, so the scene and a save icon drawn just above are
    // both covered.
    f.Call(svfn_draw_clear_alpha, {f.Self(sv_loading_bg_col), CValue(1)});
    if (f.Call(svfn_sprite_exists, {f.Self(sv_load_sprite)}).Bool()) {
      f.Call(svfn_draw_sprite,
             {f.Self(sv_load_sprite), f.Self(sv_load_sprite_ii), f.Self(sv_load_sprite_x), f.Self(sv_load_sprite_y)});
    }
    f.Call(svfn_draw_set_colour, {G(f, sv_TEXT_COL)});
    // With the values from Create, the corners are 180, 155 and 300, 163. The first rectangle is
    // drawn as an outline, the second filled.
    const double x1 = Num(f.Self(sv_loading_bar_x), 0), y1 = Num(f.Self(sv_loading_bar_y), 0);
    const double bw = Num(f.Self(sv_loading_bar_w), 0), x2 = x1 + bw, y2 = y1 + Num(f.Self(sv_loading_bar_h), 0);
    const double b = Num(f.Self(sv_loading_bar_border), 0), perc = Num(f.Self(sv_loading_bar_perc), 0);
    f.Call(svfn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(true)});
    f.Call(svfn_draw_rectangle,
           {CValue(x1 + b), CValue(y1 + b), CValue(x1 + (bw - 2 * b) * perc), CValue(y2 - b), CValue(false)});
    f.Call(svfn_draw_set_font, {CValue(kFontCaption)});
    f.Call(svfn_draw_set_halign, {CValue(1)});
    f.Call(svfn_draw_set_valign, {CValue(0)});
    // Alignment 1 centres the text and 0 hangs it from its top, so "loading" stands in the middle
    // at x 240, four pixels under the bar at y 167.
    f.Call(svfn_draw_text, {CValue(x1 + bw / 2), CValue(y2 + 4), CValue("loading")});
  }
  CallScript(f, svcall_scr_draw_gui_end, qxl_Script_scr_draw_gui_end);
}
