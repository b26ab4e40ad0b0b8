// A new encounter takes its enemy: the threat row spelled from the enemy's
// pattern (with the rider's and the litterbug's extra threats), every threat
// in its starting state, one bomb at night with lights, the name on the
// dashboard and the reward. Also the unused pick of a road event by tag.
// Invariants: the row holds exactly `threat` threats, each freshly reset;
// an enemy pattern of 10 letters or more gets no extra threat.
#include <string>
#include <vector>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace encounter_setup {

using namespace re_kit;

const char* TargetOf(const std::string& letter) {
  if (letter == "G" || letter == "g") return "gas";
  if (letter == "M" || letter == "m") return "money";
  if (letter == "D" || letter == "d") return "durability";
  return "energy";
}

}  // namespace encounter_setup

QXL_SCRIPT(scr_road_event_set_enemy) {
  using namespace encounter_setup;
  if (f.Arg(0).IsUndefined()) return;
  const CValue enemy = f.Arg(1);
  const double e = Number(enemy, -1);
  QXL_WITH(w, f, f.Arg(0)) {
    RE_AS(g, w);
    const CValue list = Obj(g, "obj_road_event_list");
    g.Self(re_enemy_id) = enemy;
    std::string pattern = Text(At(g.Of(list, re_enemy_pattern), e));
    const size_t n = Characters(pattern).size();
    if (RiderPerk(g, "weather_extra_energy") && !Is(Read(g, "obj_road_controller", re_weather), "clear") && n < 10) {
      pattern += "E";
    }
    if (HasTrait(g, "litterbug") && n < 10) pattern = "G" + pattern;
    const std::vector<std::string> letters = Characters(pattern);
    const int32_t threats = int32_t(letters.size());
    g.Self(re_threat) = CValue(threats);
    g.Self(re_name) = At(g.Of(list, re_enemy_name), e);
    Call(g, recall_scr_dashboard_set_text, {g.Self(re_name)});
    for (int32_t i = 0; i < threats; ++i) {
      g.Self(re_threat_target)[i] = CValue("energy");
      g.Self(re_threat_target)[i] = CValue(TargetOf(letters[size_t(i)]));
    }
    for (int32_t i = 0; i < threats; ++i) {
      g.Self(re_threat_obscured)[i] = CValue(false);
      g.Self(re_threat_alpha)[i] = CValue(0);
      g.Self(re_threat_fade_t)[i] = CValue(0);
      g.Self(re_threat_hovered)[i] = CValue(false);
      g.Self(re_threat_dead)[i] = CValue(false);
      g.Self(re_threat_attacking)[i] = CValue(false);
      g.Self(re_threat_attack_done)[i] = CValue(false);
      g.Self(re_threat_status)[i] = CValue("none");
      g.Self(re_threat_status_flicker_t)[i] = g.Call(refn_irandom, {CValue(12)}) + 12;
      g.Self(re_threat_status_alpha)[i] = CValue(0);
    }
    if (threats > 0 && Holds(g, recall_scr_is_night) &&
        (UpgradeInstalled(g, "headlights_1") || UpgradeInstalled(g, "headlights_2") ||
         UpgradeInstalled(g, "roof_lights"))) {
      const double pick = Number(g.Call(refn_irandom, {CValue(threats - 1)}));
      g.Self(re_threat_status)[int32_t(pick)] = CValue("bomb");
    }
    g.Self(re_reward_string) = At(g.Of(list, re_enemy_reward), e);
    // Known only now: an item among the rewards keeps the glovebox open afterwards.
    g.Self(re_item_reward) = CValue(Text(g.Self(re_reward_string)).find("item:") != std::string::npos);
  }
}

QXL_SCRIPT(scr_road_event_fetch) {
  using namespace re_kit;
  const CValue events = Obj(f, "obj_event_list");
  const CValue tags = Call(f, recall_scr_string_get_tags_arr, {f.Arg(0)});
  const CValue road = f.Of(events, re_road_event);
  const double count = Number(f.Of(events, re_road_events));
  const CValue eventTags = f.Of(events, re_event_tags), eventTag = f.Of(events, re_event_tag);
  std::vector<double> candidates;
  for (int32_t t = 0; t < tags.Length(); ++t) {
    const std::string tag = Text(tags[t]);
    for (double j = 0; j < count; ++j) {
      const double e = Number(At(road, j), -1);
      const double n = Number(At(eventTags, e));
      for (double k = 0; k < n; ++k) {
        if (Is(At(eventTag, e, k), tag.c_str())) candidates.push_back(j);
      }
    }
  }
  if (candidates.empty()) {
    f.Return(At(road, 0));
    return;
  }
  const double r = Number(f.Call(refn_irandom, {CValue(double(candidates.size()) - 1)}));
  f.Return(At(road, candidates[size_t(r)]));
}

RE_BIND_SCRIPT(scr_road_event_set_enemy)
RE_BIND_SCRIPT(scr_road_event_fetch)
