// The threat row of an encounter as a whole: adding threats at both ends,
// shuffling and ordering the targets. The row is parallel arrays on the road
// event, one index per threat; only positions below `threat` mean anything.
// Invariants: adding never takes the row past 10 threats; a threat already
// in the row keeps its status and shows at once, a new one fades in;
// shuffling and ordering move only targets, never statuses or flags.
#include <string>
#include <vector>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace threat_row {

using namespace re_kit;

constexpr double kMaxThreats = 10;

const char* TargetOf(const CWith& w, char letter) {
  switch (letter) {
    case 'G':
    case 'g':
      return "gas";
    case 'M':
    case 'm':
      return "money";
    case 'D':
    case 'd':
      return "durability";
    case 'R':
    case 'r': {
      const CValue pick = w.Call(refn_choose, {"energy", "gas", "money", "durability"});
      return Is(pick, "gas") ? "gas" : Is(pick, "money") ? "money" : Is(pick, "durability") ? "durability" : "energy";
    }
    default:
      return "energy";
  }
}

char LetterOf(const std::string& resource) {
  if (resource == "durability") return 'D';
  if (resource == "gas") return 'G';
  if (resource == "money") return 'M';
  if (resource == "random") return 'R';
  return 'E';
}

// A threat already in the row, spelled in lower case; an unknown target is a new energy threat.
char KeptLetter(const CValue& target) {
  if (Is(target, "energy")) return 'e';
  if (Is(target, "durability")) return 'd';
  if (Is(target, "gas")) return 'g';
  if (Is(target, "money")) return 'm';
  return 'E';
}

bool IsNew(char c) { return c == 'E' || c == 'G' || c == 'D' || c == 'M' || c == 'R'; }

}  // namespace threat_row

QXL_SCRIPT(scr_road_event_add_threat) {
  using namespace threat_row;
  const std::string resource = Text(f.Arg(1));
  const double wanted = Number(f.Arg(2));
  QXL_WITH(w, f, f.Arg(0)) {
    RE_AS(g, w);
    const double old = Number(g.Self(re_threat));
    double count = wanted;
    if (old + count > kMaxThreats) count = kMaxThreats - old;
    std::vector<CValue> saved;
    std::string row;
    const CValue statuses = g.Self(re_threat_status), targets = g.Self(re_threat_target);
    for (double i = 0; i < old; ++i) {
      saved.push_back(At(statuses, i));
      row += KeptLetter(At(targets, i));
    }
    const char letter = LetterOf(resource);
    double front = 0;
    for (double k = 0; k < count; ++k) {
      if (int64_t(k) % 2 == 0) {
        row.insert(row.begin(), letter);
        front += 1;
      } else {
        row += letter;
      }
    }
    g.Self(re_threat) = CValue(double(row.size()));
    const CValue fadeTime = g.Self(re_threat_fade_time);
    for (size_t i = 0; i < row.size(); ++i) {
      const int32_t at = int32_t(i);
      g.Self(re_threat_target)[at] = CValue("energy");
      g.Self(re_threat_target)[at] = CValue(TargetOf(w, row[i]));
      const bool fresh = IsNew(row[i]);
      g.Self(re_threat_fade_t)[at] = fresh ? CValue(0) : fadeTime;
      g.Self(re_threat_alpha)[at] = CValue(fresh ? 0 : 1);
    }
    for (size_t i = 0; i < row.size(); ++i) {
      const int32_t at = int32_t(i);
      g.Self(re_threat_hovered)[at] = CValue(false);
      g.Self(re_threat_dead)[at] = CValue(false);
      g.Self(re_threat_attacking)[at] = CValue(false);
      g.Self(re_threat_obscured)[at] = CValue(false);
      g.Self(re_threat_attack_done)[at] = CValue(false);
      const double kept = double(i) - front;
      g.Self(re_threat_status)[at] = kept >= 0 && kept < old ? saved[size_t(kept)] : CValue("none");
      g.Self(re_threat_status_flicker_t)[at] = CValue(0);
      g.Self(re_threat_status_alpha)[at] = CValue(1);
    }
    g.Call(qxl_Script_scr_road_event_remove_dead_threat);
  }
}

namespace threat_row {

// Shuffles (or orders) the targets of every road event's row; icons fly
// from each threat's old place to where its target now stands.
void Rearrange(const CScriptFrame& f, bool order) {
  QXL_WITH(w, f, Obj(f, "obj_road_event")) {
    RE_AS(g, w);
    const CValue list = g.Call(refn_ds_list_create);
    const double n = Number(g.Self(re_threat));
    std::vector<CValue> icons;
    for (double i = 0; i < n; ++i) {
      const std::string key = Text(At(g.Self(re_threat_target), i)) + std::to_string(int64_t(i));
      g.Call(refn_ds_list_add, {list, CValue(key.c_str())});
      icons.push_back(MoveIcon(g, i));
    }
    if (order) {
      g.Call(refn_ds_list_sort, {list, g.Self(re_order_ascending)});
      g.Self(re_order_ascending) = CValue(!Flag(g.Self(re_order_ascending)));
    } else {
      g.Call(refn_ds_list_shuffle, {list});
    }
    for (double i = 0; i < n; ++i) {
      const std::string key = Text(g.Call(refn_ds_list_find_value, {list, CValue(0)}));
      std::string letters, digits;
      for (char c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
        if (c >= '0' && c <= '9') digits += c;
      }
      g.Self(re_threat_target)[int32_t(i)] = CValue(letters.c_str());
      const size_t from = digits.empty() ? 0 : size_t(std::stoul(digits));
      if (from < icons.size()) g.Of(icons[from], re_goal_x) = ThreatX(g, i);
      g.Call(refn_ds_list_delete, {list, CValue(0)});
    }
    g.Call(refn_ds_list_destroy, {list});
  }
}

}  // namespace threat_row

QXL_SCRIPT(scr_road_event_shuffle_threat) { threat_row::Rearrange(f, false); }

QXL_SCRIPT(scr_road_event_order_threat) { threat_row::Rearrange(f, true); }

RE_BIND_SCRIPT(scr_road_event_add_threat)
RE_BIND_SCRIPT(scr_road_event_shuffle_threat)
RE_BIND_SCRIPT(scr_road_event_order_threat)
