// The requirement tags and the enemy deck: one evaluator of the tag language
// for enemies, attack cards and introspections, the deck built from the
// enemies whose tags fit the moment, and the draw that checks requirements,
// level and the no-repeat rule.
// Invariants: a tag of any shape is evaluated and never raises; the deck is
// the one list of the enemy table, cleared and refilled, never made anew;
// no enemy row puts more than 100 copies in it.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "game/frame/TextTables.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace enemy_deck {

using namespace re_kit;
using namespace std::literals;

constexpr double kMaxCopies = 100;

// Removes every occurrence of `prefix` and says whether there was one.
bool Strip(std::string* tag, std::string_view prefix) {
  size_t at = tag->find(prefix);
  if (at == std::string::npos) return false;
  // Left to right in place: what follows a removal is still the original text.
  std::string& s = *tag;
  size_t out = at;
  for (size_t in = at + prefix.size(); in < s.size();) {
    if (s.compare(in, prefix.size(), prefix) == 0) {
      in += prefix.size();
    } else {
      s[out++] = s[in++];
    }
  }
  s.resize(out);
  return true;
}

// The enemy that the instance asking carries (undefined when it carries none).
CValue CallerEnemy(const CScriptFrame& f) { return Mine(f, re_enemy_id); }

bool SameIndex(const CValue& a, double b) { return IsNumber(a) && a.Real() == b; }

double EnemyId(const CScriptFrame& f, const char* name) {
  return Number(f.Call(qxl_Script_scr_road_event_enemy_get_id, {CValue(name)}), 0);
}

bool DrunkOrHigh(const CScriptFrame& f) { return HasAilment(f, "drunk") || HasAilment(f, "high"); }

// Copies of a row: a finite count, truncated, none below zero, at most 100.
double Copies(double copies) { return std::clamp(std::trunc(copies), 0.0, kMaxCopies); }

// How many of an enemy's tags (or requirements) hold, asked as the calling instance.
// The run's state cannot change between the checks of one set-up or draw, so
// it is read once for all of them.
double Holding(const CScriptFrame& f, const CValue& counts, const CValue& rows, double e, const TagWorld& world) {
  const double n = Number(At(counts, e));
  const CValue row = At(rows, e);
  double holding = 0;
  for (double j = 0; j < n; ++j) {
    if (RoadEvent_CheckTag(f, At(row, j), world)) holding += 1;
  }
  return holding;
}

}  // namespace enemy_deck

TagWorld RoadEvent_TagWorld(const CScriptFrame& f) {
  using namespace re_kit;
  TagWorld world;
  world.day = Text(Read(f, "obj_stats_controller", re_day_status));
  const CValue road = Obj(f, "obj_road_controller");
  if (Exists(f, "obj_road_controller")) {
    world.roadType = Text(f.Of(road, re_road_type));
    world.env = Text(f.Of(road, re_road_env));
    world.weather = Text(f.Of(road, re_weather));
  }
  return world;
}

bool RoadEvent_CheckTag(const CScriptFrame& f, const CValue& text, const TagWorld& world) {
  using namespace enemy_deck;
  using namespace std::literals;
  std::string tag = Text(text);
  if (const auto known = world.answers.find(tag); known != world.answers.end()) return known->second;
  const std::string asked = tag;
  bool result = false;
  const bool negated = Strip(&tag, "!"sv);
  // Every other prefix ends in a colon, and removing text never makes one:
  // a tag without a colon has none of them.
  if (tag.find(':') != std::string::npos) {
    if (Strip(&tag, "road:"sv) && tag == world.roadType) result = true;
    if (Strip(&tag, "env:"sv) && tag == world.env) result = true;
    if (Strip(&tag, "hh:"sv)) {
      const CValue rider = Call(f, recall_scr_hh_get_id, {CValue(tag.c_str())});
      if (IsNumber(rider) && rider.Real() != -1 && Holds(f, recall_scr_hh_got, {rider})) result = true;
    }
    if (Strip(&tag, "tribe:"sv)) {
      if (tag == "race"sv && HasTrait(f, "racer")) result = true;
      if (Exists(f, "obj_road_event")) {
        const CValue e = f.Of(Obj(f, "obj_road_event"), re_enemy_id);
        const CValue list = Obj(f, "obj_road_event_list");
        if (IsNumber(e)) {
          const double n = Number(At(f.Of(list, re_enemy_types), e.Real()));
          const CValue types = f.Of(list, re_enemy_type);
          for (double i = 0; i < n; ++i) {
            if (Is(At(types, e.Real(), i), tag.c_str())) result = true;
          }
        }
      }
    }
    if (Strip(&tag, "ail:"sv) && HasAilment(f, tag.c_str())) result = true;
    // "enemy:<name>": the caller's own enemy is the one of that name.
    if (Strip(&tag, "enemy:"sv) && SameIndex(CallerEnemy(f), EnemyId(f, tag.c_str()))) result = true;
  }
  if (tag == world.day) result = true;
  if (tag == world.weather) result = true;
  if (tag == "hh_in_car"sv) {
    if (!world.riders) world.riders = Number(Read(f, "obj_social_ui", re_hhs));
    if (*world.riders > 1) result = true;
  }
  if (tag == "energy_low"sv && Number(Call(f, recall_scr_stat_check, {CValue("energy")}), 99) <= 3) result = true;
  if (tag == "gb_organize"sv && RiderPerk(f, "gb_organize")) result = true;
  if (tag == "durability_low"sv && Number(Call(f, recall_scr_stat_check, {CValue("durability")}), 99) <= 4) {
    result = true;
  }
  if (tag == "specific"sv) result = false;
  if (tag == "moving"sv) {
    const CValue e = CallerEnemy(f);
    if (IsNumber(e) && Flag(At(f.Of(Obj(f, "obj_road_event_list"), re_enemy_stop), e.Real()))) result = true;
  }
  if (tag == "music_playing"sv && Flag(Read(f, "obj_music_menu", re_playing)) &&
      !Flag(Read(f, "obj_music_menu", re_paused))) {
    result = true;
  }
  if (tag == "none"sv) result = true;
  const bool answer = negated ? !result : result;
  world.answers.emplace(asked, answer);
  return answer;
}

QXL_SCRIPT(scr_road_event_deck_check_tag) { f.Return(CValue(RoadEvent_CheckTag(f, f.Arg(0), RoadEvent_TagWorld(f)))); }

QXL_SCRIPT(scr_road_event_deck_setup) {
  using namespace enemy_deck;
  const CValue list = Obj(f, "obj_road_event_list");
  QXL_WITH(w, f, list) {
    const CValue deck = w.Self(re_enemy_deck);
    w.Call(refn_ds_list_clear, {deck});
    const double police = Number(w.Call(qxl_Script_scr_road_event_enemy_get_id, {CValue("police_pull_over")}));
    const double enemies = Number(w.Self(re_enemies));
    RE_AS(asList, w);
    const TagWorld world = RoadEvent_TagWorld(asList);
    // Checking a tag changes no row of the table: its columns are read once.
    const CValue counts = w.Self(re_enemy_tags), tags = w.Self(re_enemy_tag), rarity = w.Self(re_enemy_rarity);
    for (double i = 0; i < enemies; ++i) {
      if (Holding(asList, counts, tags, i, world) < 1) continue;
      double copies = Number(At(rarity, i));
      if (i == police && DrunkOrHigh(asList)) copies += 7;
      copies = Copies(copies);
      for (double k = 0; k < copies; ++k) w.Call(refn_ds_list_add, {deck, CValue(i)});
    }
    w.Call(refn_ds_list_shuffle, {deck});
  }
}

QXL_SCRIPT(scr_road_event_deck_draw) {
  using namespace enemy_deck;
  const CValue list = Obj(f, "obj_road_event_list");
  const CValue deck = f.Of(list, re_enemy_deck);
  auto size = [&] { return Number(f.Call(refn_ds_list_size, {deck})); };
  auto take = [&] {
    const double e = Number(f.Call(refn_ds_list_find_value, {deck, CValue(0)}));
    f.Call(refn_ds_list_delete, {deck, CValue(0)});
    return e;
  };
  double e = 0;
  if (size() > 0) {
    e = take();
    const double police = EnemyId(f, "police_pull_over");
    const double roadLevel = Number(Read(f, "obj_stats_controller", re_road_level));
    const TagWorld world = RoadEvent_TagWorld(f);
    for (;;) {
      const double reqs = Number(At(f.Of(list, re_enemy_reqs), e));
      bool accepted = Holding(f, f.Of(list, re_enemy_reqs), f.Of(list, re_enemy_req), e, world) >= reqs;
      if (accepted && Number(At(f.Of(list, re_enemy_level), e)) > roadLevel) {
        accepted = e == police && DrunkOrHigh(f);
      }
      if (SameIndex(f.Of(list, re_last_road_event_id), e)) accepted = false;
      if (accepted) break;
      if (size() > 0) {
        e = take();
      } else {
        e = 0;
        break;
      }
    }
  }
  f.Of(list, re_last_road_event_id) = CValue(e);
  f.Return(CValue(e));
}

QXL_SCRIPT(scr_road_event_enemy_get_id) {
  using namespace re_kit;
  const CValue list = Obj(f, "obj_road_event_list");
  const CValue names = f.Of(list, re_enemy);
  const double enemies = Number(f.Of(list, re_enemies));
  double found = 0;
  if (f.Arg(0).Text() != nullptr) {
    for (double i = 0; i < enemies; ++i) {
      if (Is(At(names, i), f.Arg(0).Text())) {
        found = i;
        break;
      }
    }
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_road_event_enemy_is_type) {
  using namespace re_kit;
  const CValue enemy = f.Arg(0);
  bool found = false;
  if (IsNumber(enemy) && enemy.Real() != -1 && f.Arg(1).Text() != nullptr) {
    const CValue list = Obj(f, "obj_road_event_list");
    const double n = Number(At(f.Of(list, re_enemy_types), enemy.Real()));
    const CValue types = f.Of(list, re_enemy_type);
    for (double i = 0; i < n && !found; ++i) found = Is(At(types, enemy.Real(), i), f.Arg(1).Text());
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_road_event_enemy_get_from_road_type) {
  using namespace re_kit;
  const CValue list = Obj(f, "obj_road_event_list");
  const std::string roadType = Text(f.Arg(0));
  const double level =
      std::min(std::floor(Number(Read(f, "obj_road_controller", re_road_level))), Number(Global(re_ROAD_MAX_LEVEL), 3));
  double category = 0;
  const double cats = Number(f.Of(list, re_enemy_cats));
  for (double c = 0; c < cats; ++c) {
    if (Is(At(f.Of(list, re_enemy_cat), c), roadType.c_str())) category = c;
  }
  const std::string message =
      "NO ENEMY FOUND FOR ROAD TYPE: " + roadType + " LEVEL: " + Text(f.Call(refn_string, {CValue(level)}));
  const double count = Number(At(f.Of(list, re_ec_count), category));
  if (count <= 0) {
    // An empty category has nothing to draw: say so once and give the first enemy.
    f.Call(refn_show_message, {CValue(message.c_str())});
    f.Return(CValue(0));
    return;
  }
  const CValue ec = f.Of(list, re_ec);
  auto draw = [&] { return Number(f.Call(refn_irandom, {CValue(count - 1)})); };
  double k = draw();
  double e = Number(At(ec, category, k));
  double tries = 0;
  while (Number(At(f.Of(list, re_enemy_level), e)) != level && tries < 100) {
    k = draw();
    e = Number(At(ec, category, k));
    tries += 1;
  }
  if (tries >= 100) f.Call(refn_show_message, {CValue(message.c_str())});
  double result = Number(At(ec, category, k));
  if (HasAilment(f, "drunk") && Number(At(f.Of(list, re_ec_count), 4)) > 0) result = Number(At(ec, 4, 0));
  f.Return(CValue(result));
}

RE_BIND_SCRIPT(scr_road_event_deck_check_tag)
RE_BIND_SCRIPT(scr_road_event_deck_setup)
RE_BIND_SCRIPT(scr_road_event_deck_draw)
RE_BIND_SCRIPT(scr_road_event_enemy_get_id)
RE_BIND_SCRIPT(scr_road_event_enemy_is_type)
RE_BIND_SCRIPT(scr_road_event_enemy_get_from_road_type)
