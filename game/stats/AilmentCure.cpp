// Curing ailments: one by name, all of them, or one held ailment of a type
// at random. A cure undoes what the kind's gain switched on and rebuilds the
// held slots without it, keeping the others in their order.
// Invariant: the kind, timer and timer-maximum arrays are rebuilt together
// (element 0 is -1 when none is kept); the display arrays stay with their
// slot numbers, so a slot's look passes to the ailment that moves into it.
#include <vector>

#include "game/stats/AilmentKit.h"
#include "game/stats/AilmentScripts.h"

namespace ailment_cure {

using namespace stats_kit;
using namespace ailment_kit;

void StopEventTimerUnless(const CScriptFrame& f, const char* other) {
  if (Exists(f, "obj_road_event") && !Got(f, CValue(other))) {
    f.Of(Obj(f, "obj_road_event"), var_do_timer) = CValue(false);
  }
}

// The held slots without `id`; curing "hungry" turns "starving" back into a
// "hungry" that never runs out, and curing "starving" takes "hungry" too.
void Rebuild(const CScriptFrame& f, const CValue& s, const CValue& name, const CValue& id) {
  CValue kinds = f.Call(fn_array_create, {CValue(1), CValue(-1)});
  CValue timers = f.Call(fn_array_create, {CValue(1), CValue(-1)});
  CValue maxima = f.Call(fn_array_create, {CValue(1), CValue(-1)});
  int kept = 0;
  auto keep = [&](const CValue& kind, const CValue& timer, const CValue& max) {
    kinds[kept] = kind;
    timers[kept] = timer;
    maxima[kept] = max;
    ++kept;
  };
  const int held = CValue(f.Of(s, var_ailments)).Int();
  const CValue rows = Num(Read(f, "obj_ailment_list", var_ailments), 0);
  for (int i = 0; i < held; ++i) {
    const CValue x = f.Of(s, var_ailment)[i].Get();
    if (x == id) continue;
    // A kind outside the table (an old or edited save) is held by no name: it goes.
    if (!IsNumber(x) || x < 0 || x >= rows) {
      f.Call(fn_show_debug_message,
             {CValue("scr_ailment_cure: dropped an ailment outside the table, ") + f.Call(fn_string, {x})});
      continue;
    }
    const CValue key = f.Call(qxl_Script_scr_ailment_get_dev_name, {x});
    if (IsText(key, "starving") && IsText(name, "hungry")) {
      keep(f.Call(qxl_Script_scr_ailment_get_id, {"hungry"}), CValue(0), CValue(-1));
    } else if (!(IsText(key, "hungry") && IsText(name, "starving"))) {
      keep(x, f.Of(s, var_ailment_timer)[i].Get(), f.Of(s, var_ailment_timer_max)[i].Get());
    }
  }
  f.Of(s, var_ailments) = CValue(kept);
  f.Of(s, var_ailment) = kinds;
  f.Of(s, var_ailment_timer_max) = maxima;
  f.Of(s, var_ailment_timer) = timers;
}

// The dev names of the held slots as they stand (each cure rebuilds them).
std::vector<CValue> HeldNames(const CScriptFrame& f, const CValue& s) {
  std::vector<CValue> names;
  const int held = CValue(f.Of(s, var_ailments)).Int();
  for (int i = 0; i < held; ++i) {
    names.push_back(f.Call(qxl_Script_scr_ailment_get_dev_name, {f.Of(s, var_ailment)[i].Get()}));
  }
  return names;
}

// Picks held slots at random until one of the type comes up; the count says one exists.
void CureRandom(const CScriptFrame& f, ScriptFunction count, const char* type) {
  if (!(f.Call(count) > 0)) return;
  const CValue s = Obj(f, "obj_stats_controller");
  CValue kind;
  do {
    kind = f.Of(s, var_ailment)[f.Call(fn_irandom, {CValue(f.Of(s, var_ailments)) - 1}).Int()].Get();
  } while (!IsText(f.Call(qxl_Script_scr_ailment_get_type, {kind}), type));
  Cure(f, f.Call(qxl_Script_scr_ailment_get_dev_name, {kind}));
}

}  // namespace ailment_cure

QXL_SCRIPT(scr_ailment_cure) {
  using namespace stats_kit;
  using namespace ailment_kit;
  using namespace ailment_cure;
  const CValue name = f.Arg(0);
  const bool show = f.Arg(1).IsUndefined() || f.Arg(1).Bool();
  const CValue s = Obj(f, "obj_stats_controller");
  if (show && Got(f, name)) {
    Game_CallByName(f, call_scr_create_ailment_effect, {name, CValue(false)});
    PlaySound(f, "snd_ailment_cured");
  }
  if (IsText(name, "drunk")) {
    SetOn(f, "obj_world_drawer", var_rotate_screen, CValue(false));
    Game_CallByName(f, call_scr_drive_ui_drunk, {CValue(false)});
    if (HasTrait(f, "alcoholic")) f.Call(qxl_Script_scr_ailment_add, {"sad"});
    SetOn(f, "obj_road_controller", var_road_started_drunk, CValue(false));
    StopEventTimerUnless(f, "high");
  }
  if (IsText(name, "wasted")) SetOn(f, "obj_world_drawer", var_wasted, CValue(false));
  if (IsText(name, "sad") && Exists(f, "obj_junkyard") && Flag(f.Of(Obj(f, "obj_junkyard"), var_active))) {
    Game_CallByName(f, call_scr_trait_gain, {"happy_place"});
  }
  if (IsText(name, "dirty")) SetOn(f, "obj_dashboard", var_gp_bg_sprite, Game_ObjectIndex(f, "spr_dash_footwell"));
  const CValue id = f.Call(qxl_Script_scr_ailment_get_id, {name});
  if (IsText(name, "tired")) {
    f.Of(s, var_tired_stacks) = CValue(0);
    f.Of(s, var_energy_max) = CValue(f.Of(s, var_energy_max_normal)) - CValue(f.Of(s, var_tired_stacks));
  }
  Rebuild(f, s, name, id);
  if (IsText(name, "tired") && HasPerk(f, "demanding")) f.Call(qxl_Script_scr_ailment_add, {"tired"});
  if (IsText(name, "low") && HasTrait(f, "junkie")) f.Call(qxl_Script_scr_ailment_add, {"low"});
  if (IsText(name, "high")) {
    SetOn(f, "obj_world_drawer", var_high, CValue(false));
    StopEventTimerUnless(f, "drunk");
  }
  Game_CallByName(f, call_scr_introspection_deck_update, {"ailment"});
}

QXL_SCRIPT(scr_ailment_cure_all) {
  for (const CValue& name : ailment_cure::HeldNames(f, stats_kit::Obj(f, "obj_stats_controller"))) {
    ailment_kit::Cure(f, name);
  }
}

QXL_SCRIPT(scr_ailment_cure_random_negative) {
  ailment_cure::CureRandom(f, qxl_Script_scr_count_negative_ailments, "negative");
}

QXL_SCRIPT(scr_ailment_cure_random_positive) {
  ailment_cure::CureRandom(f, qxl_Script_scr_count_positive_ailments, "positive");
}

STATS_BIND_SCRIPT(scr_ailment_cure)
STATS_BIND_SCRIPT(scr_ailment_cure_all)
STATS_BIND_SCRIPT(scr_ailment_cure_random_negative)
STATS_BIND_SCRIPT(scr_ailment_cure_random_positive)
