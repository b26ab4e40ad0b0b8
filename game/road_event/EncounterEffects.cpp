// The passive effects of what the player owns, played in an encounter's
// execute phase (and the wheel's in place, for the servo and a skill): a
// closed table of effects by dev name that shatter threats, change a
// resource, add armour or retarget threats.
// Invariants: out of keep_mode every entry hands control back to the
// encounter, by shattering or by a wait that ends in "phase_execute" (an
// entry without effect too, so the phase list always moves on); in keep_mode
// no wait is set; a wheel id outside the upgrade table does nothing.
#include <cmath>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace encounter_effects {

using namespace re_kit;

// The dev name at id in a table array of a list object ("" outside it).
std::string DevName(const CScriptFrame& f, const char* object, const CVariableBinding& names, const CValue& id) {
  if (!IsNumber(id) || !std::isfinite(id.Real()) || id.Real() < 0) return std::string();
  return Text(At(f.Of(Obj(f, object), names), std::floor(id.Real())));
}

void Shatter(const CScriptFrame& f, const char* type, double amount, const CValue& returnMode) {
  Call(f, recall_scr_threat_shatter_start, {CValue(type), CValue(amount), returnMode});
}

void Wait(const CScriptFrame& f) {
  if (!Exists(f, "obj_road_event")) return;
  const CValue event = Obj(f, "obj_road_event");
  f.Of(event, re_mode) = CValue("waiting");
  f.Of(event, re_wait_mode) = CValue("phase_execute");
}

bool Shattering(const CScriptFrame& f) { return Is(Read(f, "obj_road_event", re_mode), "shattering"); }

// Winter tyres: up to amount durability threats, leftmost first, now take gas.
void Retarget(const CScriptFrame& f, double amount) {
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    RE_AS(g, w);
    double count = 0;
    const double threats = Number(g.Self(re_threat));
    for (double i = 0; i < threats && count < amount; ++i) {
      if (!Is(At(g.Self(re_threat_target), i), "durability")) continue;
      g.Self(re_threat_target)[int32_t(i)] = CValue("gas");
      Call(g, recall_scr_road_event_threat_hit_effect, {CValue(i)});
      count += 1;
    }
  }
}

}  // namespace encounter_effects

QXL_SCRIPT(scr_road_event_do_item_effect) {
  using namespace encounter_effects;
  const std::string name = DevName(f, "obj_item_list", re_item, f.Arg(0));
  double amount = 0;
  if (name == "sunglasses") amount = 5;
  if (name == "crowbar" || name == "gun") amount = 10;
  if (name == "flash_light") amount = 1;
  if (name == "rope") amount = 2;
  if (amount > 0) {
    Shatter(f, "all", amount, CValue("phase_execute"));
  } else {
    Wait(f);
  }
}

QXL_SCRIPT(scr_road_event_do_trait_effect) {
  using namespace encounter_effects;
  const std::string name = DevName(f, "obj_trait_list", re_trait, f.Arg(0));
  if (name == "broke") Shatter(f, "money", 1, CValue("phase_execute"));
  if (name == "loner") Call(f, recall_scr_stat_change, {CValue("energy"), CValue(1)});
  if (!Shattering(f)) Wait(f);
}

QXL_SCRIPT(scr_road_event_do_upgrade_effect) {
  using namespace encounter_effects;
  const std::string name = DevName(f, "obj_upgrade_list", re_upg, f.Arg(0));
  if (name == "dimmed_windows") {
    Shatter(f, "all", 5, CValue("phase_execute"));
  } else {
    Wait(f);
  }
}

QXL_SCRIPT(scr_road_event_do_wheel_effect) {
  using namespace encounter_effects;
  const bool keepMode = Flag(f.Arg(1)), allowDouble = Flag(f.Arg(2));
  const CValue returnMode = keepMode ? Read(f, "obj_road_event", re_mode) : CValue("phase_execute");
  const bool suspension = UpgradeInstalled(f, "suspension");
  const bool doubled = allowDouble && RiderPerk(f, "double_engine");
  const CValue id = f.Arg(0);
  // The in-place callers pass the wheel slot unchecked: an empty slot (-1) or
  // an id past the table names no wheel (DevName answers "").
  const std::string name = DevName(f, "obj_upgrade_list", re_upg, id);
  const double factor = std::pow(2.0, double(doubled) + double(suspension));
  bool waits = true;
  if (name == "rough_road_tires") {
    Shatter(f, "all", 2 * factor, returnMode);
    waits = false;
  } else if (name == "winter_tires") {
    Retarget(f, 2 * factor);
  } else if (name == "rim_wheels") {
    Shatter(f, "money", 1 * factor, returnMode);
    waits = false;
  } else if (name == "super_wide_tires") {
    f.Call(qxl_Script_scr_road_event_add_armor, {CValue(1 * factor)});
  } else if (name == "sport_tires") {
    Shatter(f, "gas", 1 * factor, returnMode);
    waits = false;
  } else if (name == "rally_wheels") {
    Shatter(f, "durability", 1 * factor, returnMode);
    waits = false;
  } else if (name == "super_tires") {
    Call(f, recall_scr_stat_change, {CValue("durability"), CValue(2 * factor)});
  }
  if (waits && !keepMode) Wait(f);
}

RE_BIND_SCRIPT(scr_road_event_do_item_effect)
RE_BIND_SCRIPT(scr_road_event_do_trait_effect)
RE_BIND_SCRIPT(scr_road_event_do_upgrade_effect)
RE_BIND_SCRIPT(scr_road_event_do_wheel_effect)
