// The destination menu of the development test room: a title and a column of
// text buttons, one per option (a few kinds drawn at random plus the base
// options), each labelled with its energy cost; an affordable click closes
// the menu and opens a test event, a shop or the map, or sleeps.
// Invariants: a click passes only when energy and the cost are both numbers
// and the energy covers the cost; a refused click keeps its clicked flag;
// the out-of-energy event opens once, since the mode then leaves "choosing".
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

namespace dest_controller {

CVariableBinding dctl_show_options{"show_options"}, dctl_options{"options"}, dctl_option{"option"},
    dctl_option_cost{"option_cost"}, dctl_option_button{"option_button"}, dctl_destination_name{"destination_name"},
    dctl_destination_name_x{"destination_name_x"}, dctl_destination_name_y{"destination_name_y"}, dctl_mode{"mode"},
    dctl_options_x{"options_x"}, dctl_options_y{"options_y"}, dctl_options_sep{"options_sep"}, dctl_shop{"shop"},
    dctl_active{"active"}, dctl_clicked{"clicked"}, dctl_energy{"energy"}, dctl_energy_max{"energy_max"},
    dctl_show{"show"};
CVariableBinding dctlc_create_button_text{"scr_create_button_text"}, dctlc_draw_button{"scr_draw_button"},
    dctlc_create_event{"scr_create_event"}, dctlc_event_get_id{"scr_event_get_id"},
    dctlc_stat_change{"scr_stat_change"};
CFunctionBinding dctlf_irandom{"irandom"}, dctlf_string{"string"}, dctlf_instance_create_depth{"instance_create_depth"},
    dctlf_instance_exists{"instance_exists"}, dctlf_room_goto{"room_goto"}, dctlf_draw_set_font{"draw_set_font"},
    dctlf_draw_set_halign{"draw_set_halign"}, dctlf_draw_set_valign{"draw_set_valign"}, dctlf_draw_text{"draw_text"},
    dctlf_variable_instance_get{"variable_instance_get"};

constexpr int kFont = 8;
constexpr int kGameRoom = 3;

// Booleans count as numbers here, while text and undefined do not. Step relies on this to refuse a
// click when the energy or the cost is missing.
bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
// The index is tested first, so a name that resolves to no object gives false without asking
// instance_exists.
bool Exists(const CScriptFrame& f, const char* object) {
  const CValue index = Game_ObjectIndex(f, object);
  return index.Real() >= 0 && f.Call(dctlf_instance_exists, {index}).Bool();
}
// With no stats controller the result is an empty value rather than zero. Zero would look like
// exhaustion and set off the out-of-energy event in Step; the empty value fails IsNumber and stops
// both uses there.
CValue Energy(const CScriptFrame& f) {
  return Exists(f, "obj_stats_controller") ? f.Of(Game_ObjectIndex(f, "obj_stats_controller"), dctl_energy).Get()
                                           : CValue();
}
// Takes two calls by name: the key is first turned into an event id, and that id is what
// scr_create_event receives.
void Event(const CScriptFrame& f, const char* key) {
  Game_CallByName(f, dctlc_create_event, {Game_CallByName(f, dctlc_event_get_id, {CValue(key)})});
}
// Reads depth through the instance id, and falls back to 0 when the answer is not a number so that
// callers can negate it or pass it on freely.
double Depth(const CScriptFrame& f) {
  const CValue self(Script_Instance(f.self)->m_id);
  const CValue d = f.Call(dctlf_variable_instance_get, {self, CValue("depth")});
  return IsNumber(d) ? d.Real() : 0;
}

// Carries out a passed click on option `name`; a name the menu does not know opens nothing.
void Act(const CScriptFrame& f, const std::string& name) {
  // Clearing show_options makes later Steps skip the buttons and Draw stop after the title. The
  // button instances themselves are left alone.
  auto close = [&] { f.Self(dctl_show_options) = CValue(false); };
  if (name == "shop") {
    close();
    if (Exists(f, "obj_inventory")) f.Of(Game_ObjectIndex(f, "obj_inventory"), dctl_active) = CValue(true);
    // The shop is created at the negated depth of this controller: a controller at depth 50 puts
    // it at -50. The new instance is kept in shop.
    f.Self(dctl_shop) =
        f.Call(dctlf_instance_create_depth, {CValue(0), CValue(0), CValue(-Depth(f)), Game_ObjectIndex(f, "obj_shop")});
  } else if (name == "gas") {
    close();
    Event(f, "gas_test");
  } else if (name == "phone") {
    close();
    Event(f, "phone_test");
  } else if (name == "map") {
    close();
    if (Exists(f, "obj_map")) f.Of(Game_ObjectIndex(f, "obj_map"), dctl_show) = CValue(true);
    // Leaving "choosing" also switches off the out-of-energy check in Step, which tests for
    // exactly that mode. The other options leave the mode as it is.
    f.Self(dctl_mode) = CValue("map");
  } else if (name == "bar") {
    close();
    Event(f, "bar_test");
  } else if (name == "work") {
    close();
    Event(f, "check_test");
  } else if (name == "sleep") {
    close();
    const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
    // Energy is set to the maximum, not raised by an amount, which is why Step charges no cost for
    // this option.
    if (Exists(f, "obj_stats_controller")) f.Of(stats, dctl_energy) = f.Of(stats, dctl_energy_max).Get();
    // The room changes only after the running event has ended, so the rest of Step still executes
    // and sees the refilled energy.
    f.Call(dctlf_room_goto, {CValue(kGameRoom)});
  }
}

}  // namespace dest_controller

QXL_EVENT(obj_destination_controller, Create, 0) {
  using namespace dest_controller;
  f.Self(dctl_show_options) = CValue(true);
  // irandom includes its upper bound, so this gives 1, 2 or 3.
  f.Self(dctl_options) = CValue(f.Call(dctlf_irandom, {CValue(2)}).Real() + 1);
  f.Self(dctl_destination_name) = CValue("Destination");
  f.Self(dctl_destination_name_x) = CValue(240);
  f.Self(dctl_destination_name_y) = CValue(4);
  f.Self(dctl_mode) = CValue("choosing");
  // The loop below reads option[i], which this event never fills itself, so the call has to come
  // before it. The count is likewise read back only afterwards, so the loop uses whatever value
  // stands in options by then.
  f.Call(qxl_Script_scr_destination_get_options, {f.Self(dctl_options).Get()});
  f.Self(dctl_options_x) = CValue(240);
  f.Self(dctl_options_y) = CValue(50);
  f.Self(dctl_options_sep) = CValue(18);
  const int32_t options = f.Self(dctl_options).Get().Int();
  // option, option_cost and option_button are parallel arrays. Step pairs a clicked button with
  // its cost and name by the same index, so the three must stay in the same order.
  for (int32_t i = 0; i < options; ++i) {
    const CValue key = f.Self(dctl_option)[i].Get();
    const CValue name = f.Call(qxl_Script_scr_destination_option_get_name, {key});
    const CValue cost = f.Call(qxl_Script_scr_destination_option_get_cost, {key});
    f.Self(dctl_option_cost)[i] = cost;
    // No space is put between the parts: a name "Shop" with cost 2 reads "Shop(2)".
    const std::string label = Game_TextOf(name) + "(" + Game_TextOf(f.Call(dctlf_string, {cost})) + ")";
    // Rows start at options_y and go down by options_sep, so the third button (i = 2) sits at 50 +
    // 18 * 2 = 86.
    const CValue button =
        Game_CallByName(f, dctlc_create_button_text,
                        {f.Self(dctl_options_x).Get(),
                         CValue(f.Self(dctl_options_y).Get().Real() + f.Self(dctl_options_sep).Get().Real() * i),
                         CValue(Depth(f)), CValue(label.c_str()), CValue(kFont)});
    f.Self(dctl_option_button)[i] = button;
    // The result of a call by name may be undefined or text, so both are ruled out before it is
    // used as an instance. Only a live button is made active.
    if (button.Kind() != VALUE_UNDEFINED && button.Text() == nullptr &&
        f.Call(dctlf_instance_exists, {button}).Bool()) {
      f.Of(button, dctl_active) = CValue(true);
    }
  }
}

QXL_EVENT(obj_destination_controller, Step, 0) {
  using namespace dest_controller;
  if (f.Self(dctl_show_options).Get().Bool()) {
    const int32_t options = f.Self(dctl_options).Get().Int();
    for (int32_t i = 0; i < options; ++i) {
      const CValue button = f.Self(dctl_option_button)[i].Get();
      // The same test as in Create, repeated each step because a button may have gone since; its
      // slot is then passed over and the others keep their indices.
      if (button.Kind() == VALUE_UNDEFINED || button.Text() != nullptr ||
          !f.Call(dctlf_instance_exists, {button}).Bool())
        continue;
      if (!f.Of(button, dctl_clicked).Get().Bool()) continue;
      const CValue energy = Energy(f), cost = f.Self(dctl_option_cost)[i].Get();
      // Equal energy is enough: cost 3 passes with energy 3 and is refused with 2. Since the flag
      // stays set on refusal, the click is tested again on later steps while the menu is shown.
      if (!IsNumber(energy) || !IsNumber(cost) || energy.Real() < cost.Real()) continue;
      const std::string name = Game_TextOf(f.Self(dctl_option)[i].Get());
      Act(f, name);
      // The cost is taken after the action and as a negative change. Sleep is left out because Act
      // has just refilled the energy, and a charge would leave it below the maximum.
      if (name != "sleep") Game_CallByName(f, dctlc_stat_change, {CValue("energy"), CValue(-cost.Real())});
      f.Of(button, dctl_clicked) = CValue(false);
    }
  }
  // Energy is read afresh, since a click in the loop above may have spent or refilled it. The
  // check waits while an obj_event instance exists.
  const CValue energy = Energy(f);
  const CValue mode = f.Self(dctl_mode).Get();
  if (mode.Text() != nullptr && std::string(mode.Text()) == "choosing" && !Exists(f, "obj_event") && IsNumber(energy) &&
      energy.Real() <= 0) {
    // The mode changes before the event is opened, so the next Step no longer meets the condition
    // and cannot open it again.
    f.Self(dctl_mode) = CValue("go_to_sleep");
    Event(f, "no_energy_dest");
  }
}

// Draw event 64 is the GUI layer, so the positions are GUI coordinates. Horizontal alignment 1
// centres the title on its x.
QXL_EVENT(obj_destination_controller, Draw, 64) {
  using namespace dest_controller;
  f.Call(dctlf_draw_set_font, {CValue(kFont)});
  f.Call(dctlf_draw_set_halign, {CValue(1)});
  f.Call(dctlf_draw_set_valign, {CValue(0)});
  f.Call(dctlf_draw_text, {f.Self(dctl_destination_name_x).Get(), f.Self(dctl_destination_name_y).Get(),
                           f.Self(dctl_destination_name).Get()});
  // The title has already been drawn at this point, so it stays on screen after the menu closes.
  if (!f.Self(dctl_show_options).Get().Bool()) return;
  const int32_t options = f.Self(dctl_options).Get().Int();
  for (int32_t i = 0; i < options; ++i) Game_CallByName(f, dctlc_draw_button, {f.Self(dctl_option_button)[i].Get()});
}
