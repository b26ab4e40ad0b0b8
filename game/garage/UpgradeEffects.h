// What installing and removing an upgrade share: the check of the two
// arguments, the resource rescaling, the quest objectives that name the
// upgrade, and the shop flags.
// Invariants: an id outside the table or a position outside the car's
// positions is refused with one debug line before anything changes; the
// rescaling keeps each resource's fraction of its maximum, halves to even.
#pragma once

#include <string>

#include "game/garage/GarageKit.h"

namespace upgrade_effects {

using garage_kit::Num;

// True when the id names a record and the slot a position of the current car.
inline bool Valid(const CScriptFrame& f, const char* script, const CValue& id, const CValue& slot) {
  if (!garage_kit::Exists(f, "obj_upgrade_list") || !garage_kit::Exists(f, "obj_stats_controller")) {
    const std::string line = std::string(script) + ": no upgrade table or run record, refused";
    f.Call(fn_show_debug_message, {CValue(line.c_str())});
    return false;
  }
  const double upgrades = Num(f.Of(garage_kit::List(f), grv_upgrades).Get(), 0);
  const double slots = Num(f.Of(garage_kit::Stats(f), grv_upg_slots).Get(), 0);
  const double u = Num(id, -1), s = Num(slot, -1);
  const bool ok = garage_kit::IsNumber(id) && garage_kit::IsNumber(slot) && u >= 0 && u < upgrades && s >= 0 &&
                  s < slots && u == double(int32_t(u)) && s == double(int32_t(s));
  if (!ok) {
    const std::string line = std::string(script) + ": upgrade " + Game_TextOf(f.Call(fn_string, {id})) +
                             " or slot " + Game_TextOf(f.Call(fn_string, {slot})) + " is out of range, refused";
    f.Call(fn_show_debug_message, {CValue(line.c_str())});
  }
  return ok;
}

struct Fractions {
  double health, gas;
};
inline Fractions Remember(const CScriptFrame& f) {
  const CValue s = garage_kit::Stats(f);
  return {Num(f.Of(s, grv_car_health).Get()) / Num(f.Of(s, grv_car_health_max).Get(), 1),
          Num(f.Of(s, grv_gas).Get()) / Num(f.Of(s, grv_gas_max).Get(), 1)};
}
inline void Rescale(const CScriptFrame& f, const Fractions& k) {
  const CValue s = garage_kit::Stats(f);
  f.Of(s, grv_car_health) = CValue(garage_kit::RoundEven(k.health * Num(f.Of(s, grv_car_health_max).Get())));
  f.Of(s, grv_gas) = CValue(garage_kit::RoundEven(k.gas * Num(f.Of(s, grv_gas_max).Get())));
}

// Each shop of the kinds is multiplied (or divided) by the stats controller's flag discount.
inline void ShopFlag(const CScriptFrame& f, const char* kind, const char* kind2, bool divide) {
  const CValue discount = f.Of(garage_kit::Stats(f), grv_flag_discount).Get();
  QXL_WITH(w, f, garage_kit::Obj(f, "obj_shop")) {
    const CValue type = w.Self(grv_shop_type).Get();
    if (!garage_kit::Is(type, kind) && (kind2 == nullptr || !garage_kit::Is(type, kind2))) continue;
    if (divide) {
      w.Self(grv_buy_multiplier) /= discount;
    } else {
      w.Self(grv_buy_multiplier) *= discount;
    }
  }
}

// The two quests that ask for one upgrade by name, then every objective of
// the log that names it; `script` completes or un-completes.
inline void Objectives(const CScriptFrame& f, const std::string& dev, const CVariableBinding& script) {
  struct Fixed {
    const char* quest;
    const char* upgrade;
  } const fixed[] = {{"race", "roll_cage"}, {"film_extra", "black_spray"}};
  for (const Fixed& q : fixed) {
    const CValue id = garage_kit::Call(f, grc_scr_quest_get_id, {CValue(q.quest)});
    if (garage_kit::Yes(garage_kit::Call(f, grc_scr_quest_got, {id})) && dev == q.upgrade) {
      garage_kit::Call(f, script, {id, CValue(0)});
    }
  }
  if (!garage_kit::Exists(f, "obj_calendar") || !garage_kit::Exists(f, "obj_quest_list")) return;
  const CValue calendar = garage_kit::Obj(f, "obj_calendar");
  const CValue wanted = f.Of(garage_kit::Obj(f, "obj_quest_list"), grv_quest_objective_upgrade).Get();
  const int32_t quests = int32_t(Num(f.Of(calendar, grv_quests).Get()));
  for (int32_t i = 0; i < quests; ++i) {
    const CValue q = f.Of(calendar, grv_quest_id)[i].Get();
    const int32_t objectives = int32_t(Num(f.Of(calendar, grv_quest_objectives)[i].Get()));
    const int32_t qi = int32_t(Num(q, -1));
    if (qi < 0 || qi >= wanted.Length()) continue;
    const CValue row = wanted[qi];
    for (int32_t j = 0; j < objectives && j < row.Length(); ++j) {
      if (Game_TextOf(row[j]) == dev && row[j].Text() != nullptr) garage_kit::Call(f, script, {q, CValue(j)});
    }
  }
}

// The extra space an upgrade of this name owns, -1 for none.
inline CValue ExtraSpace(const CScriptFrame& f, const std::string& dev) {
  return garage_kit::Call(f, grc_scr_inventory_extra_space_get_id, {CValue(dev.c_str())});
}

inline bool IsRack(const std::string& dev) {
  return dev == "cheap_rack" || dev == "classic_rack" || dev == "good_rack" || dev == "tire_holder";
}

}  // namespace upgrade_effects
