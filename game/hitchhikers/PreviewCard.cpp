// The hitchhiker preview card obj_hh_preview: name, trait and description
// of one table entry with "[PICK UP]" and "[LEAVE]"; either choice sets the
// stopped car driving again and closes the card two steps later.
// Invariants: the card answers the mouse only; a step in which both buttons
// report a click takes the hitchhiker in and leaves no roadside figure, so
// the hitchhiker never rides and stands by the road at once.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "game/hitchhikers/ScreenNames.h"

namespace hh_preview_card {

using namespace hh_screens;

// GameMaker colours are stored blue-green-red: 8421376 is hex 808000, blue 128, green 128 and red
// 0.
constexpr int kMenuFont = 8, kSmallFont = 7, kWhite = 16777215, kTeal = 8421376;

// The road goes on, the roadside hitchhiker no longer shown.
void DriveOn(const CScriptFrame& f) {
  // Without a road controller nothing is written here; the card still closes, because Step sets
  // the alarm itself.
  if (!hh_kit::Exists(f, "obj_road_controller")) return;
  const CValue road = hh_kit::Road(f);
  f.Of(road, hsv_road_mode) = CValue("driving");
  f.Of(road, hsv_hh_exists) = CValue(false);
  f.Of(road, hsv_starting_up) = CValue(true);
  f.Of(road, hsv_start_up_t) = CValue(0);
  f.Of(road, hsv_stopped) = CValue(false);
}

}  // namespace hh_preview_card

QXL_EVENT(obj_hh_preview, Create, 0) {
  using namespace hh_preview_card;
  Game_SetDepth(f, -99);
  f.Self(hkv_w) = CValue(200);
  f.Self(hkv_h) = CValue(100);
  // Gives 140, so the card spans x 140 to 340, centred on 240, and y 16 to 116.
  f.Self(hsv_x) = CValue(240 - 200 * 0.5);
  f.Self(hsv_y) = CValue(16);
  f.Self(hkv_hh_id) = CValue(0);
  // Name and description are fetched once, for entry 0, while Draw looks the trait up from `hh_id`
  // each time. Code that changes `hh_id` must replace both texts too, or the card mixes two
  // hitchhikers.
  f.Self(hkv_name) = f.Call(qxl_Script_scr_hh_get_name, {CValue(0)});
  f.Self(hkv_desc) = f.Call(qxl_Script_scr_hh_get_desc, {CValue(0)});
  f.Self(hsv_name_x) = CValue(100);
  f.Self(hsv_name_y) = CValue(2);
  f.Self(hsv_desc_x) = CValue(100);
  f.Self(hsv_desc_y) = CValue(28);
  f.Self(hsv_accept_x) = CValue(100 - 48);
  f.Self(hsv_decline_x) = CValue(100 + 48);
  f.Self(hsv_buttons_y) = CValue(88);
  // Read after the depth is set above, so the buttons get -100, one in front of the card.
  const double depth = Num(Game_BuiltinVariable(f, "depth")) - 1;
  // Buttons take absolute positions: 140 + 52 = 192 here and 288 for the other, each 48 from the
  // card's centre. They repeat the card's corner as literals, so moving the card means changing
  // these as well.
  f.Self(hsv_accept_button) =
      By(f, hsc_scr_create_button_text, {CValue(140 + 52), CValue(16 + 88), CValue(depth), "[PICK UP]", kMenuFont});
  f.Self(hsv_decline_button) =
      By(f, hsc_scr_create_button_text, {CValue(140 + 148), CValue(16 + 88), CValue(depth), "[LEAVE]", kMenuFont});
}

QXL_EVENT(obj_hh_preview, Step, 0) {
  using namespace hh_preview_card;
  const CValue accept = f.Self(hsv_accept_button), decline = f.Self(hsv_decline_button);
  // Kept in a local because the button's flag is cleared below, before the decline branch needs to
  // know whether the hitchhiker was taken in.
  const bool taken = Live(f, accept) && Yes(f.Of(accept, hsv_clicked));
  if (taken) {
    By(f, hsc_scr_hh_add, {f.Self(hkv_hh_id)});
    DriveOn(f);
    // The card lives on until its alarm fires; a flag left set would add the same hitchhiker again
    // in the next step.
    f.Of(accept, hsv_clicked) = CValue(false);
    f.Call(fn_alarm_set, {CValue(0), CValue(2)});
  }
  if (Live(f, decline) && Yes(f.Of(decline, hsv_clicked))) {
    // Only a plain refusal puts a figure at the roadside, standing in for the hitchhiker that
    // DriveOn is about to stop showing. If both buttons were clicked, DriveOn and the alarm just
    // repeat the same values.
    if (!taken && hh_kit::Exists(f, "obj_road_controller")) {
      const CValue road = hh_kit::Road(f);
      By(f, hkc_scr_create_road_temp_object, {f.Of(road, hsv_hh_sprite), f.Of(road, hsv_hh_x), CValue(0)});
    }
    DriveOn(f);
    f.Of(decline, hsv_clicked) = CValue(false);
    f.Call(fn_alarm_set, {CValue(0), CValue(2)});
  }
}

// Destroying the card also runs its CleanUp event, which removes the buttons.
QXL_EVENT(obj_hh_preview, Alarm, 0) { f.Call(fn_instance_destroy); }

QXL_EVENT(obj_hh_preview, Draw, 73) {
  using namespace hh_preview_card;
  const double x = Num(f.Self(hsv_x)), y = Num(f.Self(hsv_y));
  const double w = Num(f.Self(hkv_w)), h = Num(f.Self(hkv_h));
  By(f, hsc_scr_draw_gui_begin);
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL).Get()});
  f.Call(fn_draw_rectangle, {CValue(x), CValue(y), CValue(x + w), CValue(y + h), CValue(false)});
  f.Call(fn_draw_set_halign, {CValue(1)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(fn_draw_set_font, {CValue(kMenuFont)});
  const double nx = x + Num(f.Self(hsv_name_x)), ny = y + Num(f.Self(hsv_name_y));
  f.Call(fn_draw_text, {CValue(nx), CValue(ny), f.Self(hkv_name)});
  f.Call(fn_draw_set_font, {CValue(kSmallFont)});
  f.Call(fn_draw_set_colour, {CValue(kTeal)});
  const std::string trait = "Trait: " + Game_TextOf(f.Call(qxl_Script_scr_hh_get_trait, {f.Self(hkv_hh_id)}));
  f.Call(fn_draw_text, {CValue(nx), CValue(ny + 16), CValue(trait.c_str())});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(fn_draw_text_ext, {CValue(x + Num(f.Self(hsv_desc_x))), CValue(y + Num(f.Self(hsv_desc_y))), f.Self(hkv_desc),
                            CValue(8), CValue(w * 0.75)});
  // Drawn after the panel so that the buttons lie on top of it; a button that no longer exists is
  // skipped.
  for (const CValue& b : {f.Self(hsv_accept_button).Get(), f.Self(hsv_decline_button).Get()}) {
    if (Live(f, b)) By(f, hsc_scr_draw_button, {b});
  }
  By(f, hsc_scr_draw_gui_end);
}

// The buttons are separate instances and would outlive the card. CleanUp covers the end of the
// room as well as the alarm's destroy.
QXL_EVENT(obj_hh_preview, CleanUp, 0) {
  using namespace hh_preview_card;
  Destroy(f, f.Self(hsv_accept_button));
  Destroy(f, f.Self(hsv_decline_button));
}
