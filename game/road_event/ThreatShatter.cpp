// Shattering: threats struck one at a time, a fixed pause apart, by skills,
// items, traits, upgrades and wheels. The start enters the mode or adds
// hits to the one running; the Step ticks it; one hit strikes a random live
// threat of the type, lets a bomb take its neighbours and closes the row.
// Invariants: a running shattering keeps its type and wait mode; a hit that
// finds nothing ends the mode (but under "one_of_each", which moves on to
// its next resource); a blast never spreads past the bomb's neighbours.
#include <algorithm>
#include <vector>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStep.h"
#include "game/road_event/RoadEventStepNames.h"

namespace threat_shatter {

using namespace re_kit;

// Strikes threats out of the encounter's row. The start script puts the road event into
// "shattering" with a type and an amount, or raises the amount if it is already there. The Step
// function then counts a pause, works out the type for this hit and calls Hit, which marks threats
// dead, plays their effects and has the row cleaned up. They share the hit counter, the amount and
// the flag for "nothing left", which Hit raises and the Step reads straight afterwards. The
// single-hit script reaches Hit directly, without entering the mode.
double Num(const CScriptFrame& f, const CVariableBinding& name) { return Number(f.Self(name)); }
// Both effects look the threat up by its index, so this has to run before the dead are removed and
// the row closes up.
void Death(const CScriptFrame& f, double i, bool blast) {
  f.Call(qxl_Script_scr_road_event_threat_death_effect, {CValue(i), CValue(blast)});
  f.Call(qxl_Script_scr_road_event_threat_hit_effect, {CValue(i)});
}

// One hit, run as the road event.
void Hit(const CScriptFrame& f, const CValue& type, const CValue& index) {
  // Taken once, before anything is removed; the right-hand limit of a bomb's blast relies on it.
  const double threats = Num(f, re_threat);
  std::vector<double> candidates;
  for (double i = 0; i < threats; ++i) {
    const bool matches =
        Is(type, "all") || (type.Text() != nullptr && Is(At(f.Self(re_threat_target), i), type.Text()));
    if (matches && !Flag(At(f.Self(re_threat_dead), i))) candidates.push_back(i);
  }
  // An index passed in replaces the whole candidate list, so neither its type nor its dead flag is
  // tested here. Undefined or -1 means a random pick.
  const double explicitIndex = index.IsUndefined() ? -1 : Number(index, -1);
  if (explicitIndex != -1) candidates = {explicitIndex};
  if (candidates.empty()) {
    // This tests the stored type, not the argument: under "one_of_each" the Step has already
    // turned the argument into one resource, and running out of that one must not end the mode.
    if (!Is(f.Self(rq_shatter_type), "one_of_each")) f.Self(rq_no_more_threat_to_shatter) = CValue(true);
  } else {
    // irandom includes its upper bound, hence the minus one: three candidates give 0, 1 or 2.
    const double pick = Number(f.Call(refn_irandom, {CValue(double(candidates.size()) - 1)}));
    const double p = candidates[size_t(std::clamp(pick, 0.0, double(candidates.size()) - 1))];
    const int32_t k = int32_t(p);
    // Kept now because the gambler test comes after the removal-prone part and needs the target of
    // the threat that was struck.
    const CValue target = At(f.Self(re_threat_target), p);
    f.Self(re_threat_hovered)[k] = CValue(1);
    Death(f, p, false);
    f.Call(qxl_Script_scr_re_sound_threat_disappear);
    if (!Flag(At(f.Self(re_threat_dead), p))) {
      f.Self(re_threat_dead)[k] = CValue(1);
      if (Is(At(f.Self(re_threat_status), p), "bomb")) {
        // At an end of the row the limit folds back onto the bomb itself: with four threats and p
        // = 0, left is 0 and right is 1. The neighbours' own status is not looked at, so a second
        // bomb beside this one sets off nothing further.
        const double left = std::max(0.0, p - 1), right = std::min(threats - 1, p + 1);
        f.Self(re_threat_hovered)[int32_t(left)] = CValue(1);
        f.Self(re_threat_hovered)[int32_t(right)] = CValue(1);
        f.Self(re_threat_dead)[int32_t(right)] = CValue(1);
        f.Self(re_threat_dead)[int32_t(left)] = CValue(1);
        Death(f, left, true);
        Death(f, right, true);
      }
      Death(f, p, false);
    }
    // A struck "money" threat pays for itself: an amount of 3 becomes 4, and the running mode gets
    // one more hit.
    if (Flag(f.Self(rq_shatter_gambler)) && Is(target, "money")) {
      f.Self(rq_shatter_amount) = CValue(Num(f, rq_shatter_amount) + 1);
    }
  }
  f.Call(qxl_Script_scr_road_event_remove_dead_threat);
}

}  // namespace threat_shatter

// The bonus hits are added before the mode is looked at, so they count for a fresh start and for a
// running one alike. With the carburetor and the double_engine perk, an amount of 2 becomes 4.
QXL_SCRIPT(scr_threat_shatter_start) {
  using namespace threat_shatter;
  double amount = Number(f.Arg(1));
  const CValue type = f.Arg(0), waitMode = f.Arg(2);
  if (UpgradeInstalled(f, "carburetor")) {
    Call(f, recall_scr_create_passive_effect_flash_upgrade,
         {Call(f, recall_scr_upgrade_get_id, {CValue("carburetor")})});
    amount += 1;
    if (RiderPerk(f, "double_engine")) amount += 1;
  }
  if (!Exists(f, "obj_road_event")) return;
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    RE_AS(g, w);
    // A second start while one runs lends its hits and nothing else; its type and wait mode are
    // dropped.
    if (Is(g.Self(re_mode), "shattering")) {
      g.Self(rq_shatter_amount) = CValue(Num(g, rq_shatter_amount) + amount);
      continue;
    }
    if (Exists(g, "obj_skill_ui")) g.Of(Obj(g, "obj_skill_ui"), re_mode) = CValue("waiting");
    g.Self(rq_mode_before_shattering) = CValue(g.Self(re_mode));
    g.Self(rq_shatter_type) = type;
    g.Self(rq_shatter_amount) = CValue(amount);
    g.Self(re_mode) = CValue("shattering");
    g.Self(rq_current_shatter) = CValue(0);
    g.Self(re_wait_mode) = waitMode;
    // Neither of these may stay as the wait mode, so the mode from before takes its place, and
    // "attacking" stands in if that one is no better. Starting from "waiting" with wait mode
    // "waiting" leaves both fields at "attacking".
    if (Is(waitMode, "shattering") || Is(waitMode, "waiting")) {
      const CValue before = g.Self(rq_mode_before_shattering);
      if (Is(before, "shattering") || Is(before, "waiting")) g.Self(rq_mode_before_shattering) = CValue("attacking");
      g.Self(re_wait_mode) = CValue(g.Self(rq_mode_before_shattering));
    }
    g.Self(re_current_attack) = CValue(0);
  }
}

QXL_SCRIPT(scr_threat_shatter) {
  using namespace threat_shatter;
  if (!Exists(f, "obj_road_event")) return;
  // Read before the loop, while f is still the caller's frame; inside it, g runs as the road
  // event.
  const CValue type = f.Arg(0), index = f.Arg(1);
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    RE_AS(g, w);
    Hit(g, type, index);
  }
}

// Each hit waits until the tick count reaches rq_shatter_time; until then the function leaves
// everything else alone.
void RoadEventStep_Shattering(const CScriptFrame& f) {
  using namespace threat_shatter;
  if (!Is(f.Self(re_mode), "shattering")) return;
  f.Self(rq_shatter_t) = CValue(Num(f, rq_shatter_t) + 1);
  if (Num(f, rq_shatter_t) < Num(f, rq_shatter_time)) return;
  CValue type = f.Self(rq_shatter_type);
  if (Is(type, "one_of_each")) {
    const char* order[] = {"energy", "gas", "durability", "money"};
    const double c = Num(f, rq_current_shatter);
    // The hit counter doubles as the position in the order: 0 is "energy", 3 is "money", and from
    // 4 on any live threat will do.
    type = CValue(c >= 0 && c < 4 && c == double(int(c)) ? order[int(c)] : "all");
  }
  // Tested before the hit, so the mode outlasts its final hit by one pause: with an amount of 2,
  // hits fall at counts 0 and 1, and count 2 ends it.
  const bool done = Num(f, rq_current_shatter) >= Num(f, rq_shatter_amount);
  if (!done) threat_shatter::Hit(f, type, CValue());
  if (done || Flag(f.Self(rq_no_more_threat_to_shatter))) {
    f.Self(rq_shatter_gambler) = CValue(false);
    f.Self(rq_turn_flash) = CValue(false);
    f.Self(rq_no_more_threat_to_shatter) = CValue(false);
    // The mode is changed before the skill trigger is called, so that script already finds the
    // encounter out of "shattering".
    f.Self(re_mode) = CValue("waiting");
    f.Call(qxl_Script_scr_road_event_remove_dead_threat);
    Call(f, rqcall_scr_trigger_skill_played);
  }
  f.Self(rq_current_shatter) = CValue(Num(f, rq_current_shatter) + 1);
  f.Self(rq_shatter_t) = CValue(0);
}

RE_BIND_SCRIPT(scr_threat_shatter_start)
RE_BIND_SCRIPT(scr_threat_shatter)
