// obj_warning_signs_list: the table of road warnings (name, sign sprite and
// a sequence of wheel and wait actions each), with each counted warning's
// total duration and the average over them.
// Invariant: only the first `road_warnings` rows (2) are scaled by the road
// speed multiplier and timed; row 2 keeps its durations and has no rw_time,
// yet its sign sprite is there for the readers.
#include "game/road/draw/DrawKit.h"

namespace road_warning_table {

using namespace road_draw;

struct Action {
  const char* kind;
  double time, amount;
};
struct Row {
  const char* name;
  const char* sprite;
  std::initializer_list<Action> actions;
};

// clang-format off
const Row kRows[] = {
    {"big_turn_left", "spr_road_warning_bend_a",
     {{"wheel", 40, 90}, {"wheel", 120, 0}, {"wait", 30, 0}, {"wheel", 120, 90}}},
    {"big_turn_left", "spr_road_warning_bend_b",
     {{"wheel", 40, 90}, {"wheel", 120, 180}, {"wait", 30, 0}, {"wheel", 120, 90}}},
    {"s_turn", "spr_road_warning_s_bend",
     {{"wheel", 40, 90}, {"wheel", 120, 30}, {"wait", 20, 0}, {"wheel", 200, 180}, {"wait", 20, 0},
      {"wheel", 240, 0}, {"wait", 20, 0}, {"wheel", 120, 90}}},
};
// clang-format on

}  // namespace road_warning_table

QXL_EVENT(obj_warning_signs_list, Create, 0) {
  using namespace road_warning_table;
  f.Self(rd_road_warnings) = CValue(2);
  f.Self(rd_rw_current) = CValue(-1);
  f.Self(rd_rw_current_action) = CValue(0);
  f.Self(rd_rw_sign_x) = CValue(240);
  f.Self(rd_rw_sign_y) = CValue(60);
  f.Self(rd_rw_t) = CValue(0);
  f.Self(rd_rw_time) = CValue(0);
  int32_t w = 0;
  for (const Row& row : kRows) {
    f.Self(rd_rw)[w] = CValue(row.name);
    f.Self(rd_rw_sprite)[w] = Asset(f, row.sprite);
    f.Self(rd_rw_actions)[w] = CValue(double(row.actions.size()));
    int32_t a = 0;
    for (const Action& act : row.actions) {
      f.Self(rd_rw_action)[w][a] = CValue(act.kind);
      f.Self(rd_rw_action_time)[w][a] = CValue(act.time);
      f.Self(rd_rw_action_amount)[w][a] = CValue(act.amount);
      ++a;
    }
    ++w;
  }
  f.Self(rd_total_time) = CValue(0);
  const int32_t counted = int32_t(N(f, rd_road_warnings));
  const double multiplier = GNum(rd_ROAD_SPEED_MULTIPLIER, 1);
  for (w = 0; w < counted; ++w) {
    for (int32_t a = 0; a < int32_t(AtNum(f, rd_rw_actions, w)); ++a) {
      f.Self(rd_rw_action_time)[w][a] = CValue(Num(f.Self(rd_rw_action_time)[w][a].Get()) * multiplier);
    }
  }
  f.Self(rd_rw_time) = f.Call(rdf_array_create, {CValue(counted), CValue(0)});
  for (w = 0; w < counted; ++w) {
    double sum = 0;
    for (int32_t a = 0; a < int32_t(AtNum(f, rd_rw_actions, w)); ++a) sum += Num(f.Self(rd_rw_action_time)[w][a].Get());
    f.Self(rd_rw_time)[w] = CValue(sum);
    RD_ADD(total_time, sum);
  }
  f.Self(rd_rw_average_time) = CValue(counted != 0 ? N(f, rd_total_time) / counted : 0);
}
