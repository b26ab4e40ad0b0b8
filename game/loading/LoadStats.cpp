// The player's run state from a saved run: date and clock with what the
// running clock derives from them, portrait, road level, skill points and
// traits, ailments with their icons and screen effects, the car with its
// upgrades installed again, resources, the 83 run counters, memories, wear
// marks and the introspection discard pile.
// Invariant: arrays are only written, never cleared or shortened; an index
// taken from the file (portrait, week day, month) is held inside its array,
// so a hand-edited file never reads past an end.
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/car/CarScripts.h"
#include "game/garage/GarageScripts.h"
#include "game/loading/LoadKit.h"
#include "game/scenery/weather/ClockScripts.h"
#include "game/skills/SkillBarScripts.h"
#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsScripts.h"
#include "game/talk/TalkScripts.h"

namespace load_stats {
using namespace load_kit;

// Resources loops to this fixed count instead of one read from the file, so a counter whose key is
// absent is still written, as 0.
constexpr int kCounters = 83;

// Reads from the "stats" section only; the meta counters and the introspection pile sit in other
// sections and call ReadReal directly.
double R(const CScriptFrame& f, const std::string& key, double fallback) { return ReadReal(f, "stats", key, fallback); }
double N(const CValue& v) { return Num(v, 0); }
// Equal as the scripts compare numbers.
bool Same(double a, double b) { return std::fabs(a - b) < 0.00001; }

// The remainder of a whole-part index that is never negative.
int Wrap(double v, int n) {
  // NaN and infinity have no remainder that could be converted to int, so they select entry 0.
  if (!std::isfinite(v)) return 0;
  const double r = std::fmod(std::trunc(v), double(n));
  // fmod keeps the sign of its first operand, so a negative remainder is shifted up by n: with n =
  // 7, -1 becomes 6, while 10 becomes 3.
  return int(r < 0 ? r + n : r);
}

// Element i of an array, clamped to it; undefined for an empty one.
CValue Clamped(const CValue& a, double i) {
  const int n = a.Length();
  if (n <= 0) return CValue();
  const double k = std::isfinite(i) ? std::trunc(i) : 0;
  // The bounds are compared while k is still a double, so a huge value is never converted to int.
  // With four elements, 9.7 picks element 3 and -2 picks element 0.
  return a[k < 0 ? 0 : (k >= n ? n - 1 : int(k))];
}

// A trait entry: a dev name of the trait table, or a bare index.
bool TraitOf(const CScriptFrame& f, const CValue& text, double* trait) {
  // The name lookup comes first; only a text it does not know is tried as a number. On failure the
  // output parameter is left untouched.
  const CValue id = CallScript(f, ldrcall_scr_trait_get_id, qxl_Script_scr_trait_get_id, {text});
  if (IsNumber(id) && id.Real() != -1) {
    *trait = id.Real();
    return true;
  }
  const char* s = text.Text() != nullptr ? text.Text() : "";
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // The whole text has to be one finite number: an empty text or "3x" is refused, "3" is accepted,
  // and a negative number is raised to 0.
  if (end == s || *end != '\0' || !std::isfinite(v)) return false;
  *trait = v < 0 ? 0 : v;
  return true;
}

// Works only from fields already on the stats controller, so the day, month, hour and minute must
// be stored before it runs.
void Clock(const CWith& w) {
  const CValue days = w.Self(ldr_day_name), months = w.Self(ldr_month_name);
  // The start day shifts the week: day 8 with start day 3 gives 10, which wraps to name 3.
  const double day = N(w.Self(ldr_day)) + N(w.Self(ldr_start_day)) - 1;
  if (days.Length() >= 7) w.Self(ldr_current_day_name) = CValue(days[Wrap(day, 7)]);
  if (months.Length() >= 12) w.Self(ldr_current_month_name) = CValue(months[Wrap(N(w.Self(ldr_month)), 12)]);
  const double hour = N(w.Self(ldr_time_hour));
  const double tick = N(w.Self(ldr_time_tick));
  // Adds the part of the current clock step that has already run. With time_t 30, tick 60 and a
  // step of 10 minutes this is 5, so minute 25 gives (25 + 5) / 60 = 0.5 below. A tick of 0 would
  // divide by zero and counts as no progress.
  const double part = tick != 0 ? N(w.Self(ldr_time_t)) / tick * N(w.Self(ldr_time_minute_inc)) : 0;
  const double minutes = (N(w.Self(ldr_time_minute)) + part) / 60;
  // Within the dusk hour both intensities climb from 0 towards 1 with the minutes; within the dawn
  // hour they fall from 1 the same way. At any other hour dusk is 0 and the night script decides
  // the rest.
  if (Same(hour, N(w.Self(ldr_dusk_hour)))) {
    w.Self(ldr_dusk_intensity) = CValue(minutes);
    w.Self(ldr_night_intensity) = CValue(minutes);
  } else if (Same(hour, N(w.Self(ldr_dawn_hour)))) {
    w.Self(ldr_dusk_intensity) = CValue(1 - minutes);
    w.Self(ldr_night_intensity) = CValue(1 - minutes);
  } else {
    w.Self(ldr_dusk_intensity) = CValue(0);
    w.Self(ldr_night_intensity) = w.Call(qxl_Script_scr_is_night);
  }
}

void Traits(const CScriptFrame& f, const CValue& s) {
  f.Of(s, ldr_skill_points) = CValue(R(f, "skill_points", 0));
  f.Of(s, ldr_traits) = CValue(R(f, "traits", 0));
  // Entry i of the file goes to slot i, so an entry that is left out does not move later ones up,
  // and the loaded count stays as read.
  for (int i = 0; i < Passes(N(f.Of(s, ldr_traits))); ++i) {
    const CValue text = ReadText(f, "stats", Key("trait_", i), "0");
    double trait = 0;
    // A text that is neither a trait's name nor a number is left out.
    if (TraitOf(f, text, &trait)) f.Of(s, ldr_trait)[i] = CValue(trait);
  }
  if (Flag(CallScript(f, ldrcall_scr_got_trait, qxl_Script_scr_got_trait, {CValue("have_a_go_nerf")}))) {
    QXL_WITH(w, f, Obj(f, "obj_skill_list")) {
      w.Self(ldr_skill_uses)[0] = CValue(5);
      w.Self(ldr_skill_active_uses)[0] = CValue(5);
    }
  }
}

void Ailments(const CScriptFrame& f, const CValue& s) {
  const double n = R(f, "ailments", 0);
  f.Of(s, ldr_ailments) = CValue(n);
  for (int i = 0; i < Passes(n); ++i) {
    const double ailment = R(f, Key("ailment_", i), 0);
    f.Of(s, ldr_ailment)[i] = CValue(ailment);
    f.Of(s, ldr_ailment_timer)[i] = CValue(R(f, Key("ailment_timer_", i), 0));
    f.Of(s, ldr_ailment_timer_max)[i] = CValue(R(f, Key("ailment_timer_max", i), 0));
    // The icon's tween is not taken from the save: each loaded ailment starts again at time 0,
    // fully transparent and at scale 1.
    f.Of(s, ldr_ailment_tween_in)[i] = CValue(true);
    f.Of(s, ldr_ailment_tween_t)[i] = CValue(0);
    f.Of(s, ldr_ailment_alpha)[i] = CValue(0);
    f.Of(s, ldr_ailment_scale)[i] = CValue(1);
    const struct {
      const char* name;
      const CVariableBinding& flag;
    } effects[] = {{"drunk", ldr_rotate_screen}, {"wasted", ldr_wasted}, {"high", ldr_high}};
    // Ids are looked up by name, so the effects do not depend on the order of the ailment table.
    // Flags are only switched on here; an ailment missing from the save does not switch its flag
    // off.
    for (const auto& e : effects) {
      const CValue id = CallScript(f, ldrcall_scr_ailment_get_id, qxl_Script_scr_ailment_get_id, {CValue(e.name)});
      if (IsNumber(id) && Same(id.Real(), ailment)) save_kit::Write(f, "obj_world_drawer", e.flag, CValue(true));
    }
  }
  f.Of(s, ldr_tired_stacks) = CValue(R(f, "tired_stacks", 0));
  // The maximum is derived, not read: a normal maximum of 100 with 15 tired stacks gives 85. The
  // stacks must therefore be stored first.
  f.Of(s, ldr_energy_max) = CValue(N(f.Of(s, ldr_energy_max_normal)) - N(f.Of(s, ldr_tired_stacks)));
}

// The car is changed before its upgrades are installed, and the slot count is read only after that
// change.
void Car(const CScriptFrame& f, const CValue& s) {
  Global(ldr_CURRENT_CAR) = CValue(R(f, "current_car", 0));
  CallScript(f, ldrcall_scr_change_car_id, qxl_Script_scr_change_car_id, {G(f, ldr_CURRENT_CAR)});
  for (int i = 0; i < Passes(N(f.Of(s, ldr_upg_slots))); ++i) {
    const CValue name = ReadText(f, "stats", Key("upg_", i), "none");
    const CValue id = CallScript(f, ldrcall_scr_upgrade_get_id, qxl_Script_scr_upgrade_get_id, {name});
    if (IsNumber(id) && id.Real() != -1) {
      CallScript(f, ldrcall_scr_upgrade_install, qxl_Script_scr_upgrade_install, {id, CValue(i)});
    } else {
      // A name that gives no usable id marks the slot with -1 and bypasses the install script.
      f.Of(s, ldr_upg_id)[i] = CValue(-1);
    }
  }
}

// Runs after Car, so the saved gas, energy and car health replace whatever the car and upgrade
// scripts may have left in those fields.
void Resources(const CScriptFrame& f, const CValue& s) {
  f.Of(s, ldr_money) = CValue(R(f, "money", 0));
  f.Of(s, ldr_gas) = CValue(R(f, "gas", 0));
  f.Of(s, ldr_energy) = CValue(R(f, "energy", 0));
  f.Of(s, ldr_car_health) = CValue(R(f, "car_health", 0));
  // The drawn amount starts equal to the real one, so the two do not differ right after a load.
  f.Of(s, ldr_money_draw) = CValue(f.Of(s, ldr_money));
  CallScript(f, ldrcall_scr_rc_calc_money, qxl_Script_scr_rc_calc_money);
  const CValue meta = f.Of(s, ldr_counter_meta);
  for (int i = 0; i < kCounters; ++i) {
    f.Of(s, ldr_counter)[i] = CValue(R(f, Key("counter_", i), 0));
    // A counter flagged as meta takes its value from the "meta" section instead: with 3 under
    // "stats" and 12 under "meta", the slot ends as 12.
    if (Flag(At(meta, i))) f.Of(s, ldr_counter)[i] = CValue(ReadReal(f, "meta", Key("counter_", i), 0));
  }
  CallScript(f, ldrcall_scr_stats_copy_from_meta, qxl_Script_scr_stats_copy_from_meta);
}

void Marks(const CScriptFrame& f, const CValue& s) {
  f.Of(s, ldr_memories) = CValue(R(f, "memories", 0));
  for (int i = 0; i < Passes(N(f.Of(s, ldr_memories))); ++i) {
    f.Of(s, ldr_memory)[i] = ReadText(f, "stats", Key("memory_", i), "error");
  }
  f.Of(s, ldr_car_wears) = CValue(R(f, "wears", 0));
  for (int i = 0; i < Passes(N(f.Of(s, ldr_car_wears))); ++i) {
    f.Of(s, ldr_car_wear)[i] = CValue(R(f, Key("wear_", i), -1));
    const double alpha = R(f, Key("wear_alpha_current_", i), 0);
    // Only the lower end is held: -0.2 becomes 0, while a value above 1 is kept.
    f.Of(s, ldr_car_wear_alpha_current)[i] = CValue(alpha < 0 ? 0.0 : alpha);
    f.Of(s, ldr_car_wear_sprites)[i] = CValue(R(f, Key("wear_sprites_", i), 0));
    // Each wear mark has its own number of sprites, stored just above, and that number bounds the
    // second index of the alpha array.
    for (int j = 0; j < Passes(N(At(f.Of(s, ldr_car_wear_sprites), i))); ++j) {
      f.Of(s, ldr_car_wear_alpha)[i][j] = CValue(R(f, Key("wear_sprite_alpha_", i, j), 0));
    }
  }
}

// Discards are saved by name and turned back into ids, and names without an id are dropped. They
// are added to the pile the controller already holds, before the deck is told to add by tag.
void Introspection(const CWith& w, const CScriptFrame& f) {
  const CValue pile = w.Self(ldr_introspection_discard_pile);
  const double n = ReadReal(f, "introspection", "discard_size", 0);
  for (int i = 0; i < Passes(n); ++i) {
    const CValue name = ReadText(f, "introspection", Key("discard_", i), "none");
    const CValue id = CallScript(f, ldrcall_scr_introspection_get_id, qxl_Script_scr_introspection_get_id, {name});
    if (IsNumber(id) && id.Real() != -1) Game_CallMember(f, pile, ldr_add, {id});
  }
  Game_CallMember(f, w.Self(ldr_introspection_deck), ldr_add_from_tag, {CValue("basic")});
}

}  // namespace load_stats

QXL_SCRIPT(scr_load_stats) {
  using namespace load_kit;
  using namespace load_stats;
  // Without a stats controller nothing is loaded, not even the globals for the current car and the
  // roads done.
  if (!Exists(f, "obj_stats_controller")) return;
  const CValue s = Obj(f, "obj_stats_controller");
  f.Of(s, ldr_day) = CValue(R(f, "day", 0));
  f.Of(s, ldr_month) = CValue(R(f, "month", 0));
  f.Of(s, ldr_time_hour) = CValue(R(f, "time_hour", 0));
  f.Of(s, ldr_time_minute) = CValue(R(f, "time_minute", 0));
  f.Of(s, ldr_day_status) = ReadText(f, "stats", "day_status", "day");
  f.Of(s, ldr_rw_portrait_current) = CValue(R(f, "portrait", 0));
  const CValue portrait = Clamped(f.Of(s, ldr_rw_portrait), N(f.Of(s, ldr_rw_portrait_current)));
  // An empty portrait array yields undefined, and the skill UI then keeps the sprite it has.
  if (!portrait.IsUndefined()) save_kit::Write(f, "obj_skill_ui", ldr_player_sprite, portrait);
  f.Of(s, ldr_road_level) = CValue(R(f, "road_level", 1));
  QXL_WITH(w, f, s) Clock(w);
  Traits(f, s);
  Global(ldr_ROADS_DONE) = CValue(R(f, "roads_done", 0));
  Ailments(f, s);
  Car(f, s);
  Resources(f, s);
  Marks(f, s);
  QXL_WITH(w, f, s) Introspection(w, f);
}

LDR_BIND_SCRIPT(scr_load_stats)
