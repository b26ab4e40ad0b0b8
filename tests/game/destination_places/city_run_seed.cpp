// The city run's save area, built from the first run's saved text (see
// city_run_seed.h): sections are swapped whole, keys one by one.
#include "tests/game/destination_places/city_run_seed.h"

#include <fstream>
#include <sstream>

#include "tests/game/ScenarioHarness.h"

namespace city_run_seed {

const char* const kEnd = "\r\n";

std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + kEnd;
  return out;
}

// Replaces the body of "[name]" up to the next section.
bool SwapSection(std::string* text, const std::string& name, const std::string& body) {
  const std::string head = std::string(kEnd) + "[" + name + "]" + kEnd;
  const size_t at = text->find(head);
  if (at == std::string::npos) return false;
  const size_t from = at + head.size();
  const size_t to = text->find(std::string(kEnd) + "[", from);
  text->replace(from, (to == std::string::npos ? text->size() : to + 2) - from, body);
  return true;
}

bool SwapKey(std::string* text, const std::string& from, const std::string& to) {
  const size_t at = text->find(std::string(kEnd) + from + kEnd);
  if (at == std::string::npos) return false;
  text->replace(at + 2, from.size(), to);
  return true;
}

// Two jobs the city's work place lists (its record keeps rows 0 and 1).
const char* const kJobs =
    "{\n"
    "\tid: parcel_sorting\n"
    "\ttitle: Parcel Sorting\n"
    "\tenv: all\n"
    "\tcost: 3\n"
    "\ttime: 2\n"
    "\tpay: 18\n"
    "\tdesc: Boxes in, boxes out.\n"
    "\tnormal_req: energy: 3\n"
    "}\n"
    "{\n"
    "\tid: sign_painting\n"
    "\ttitle: Sign Painting\n"
    "\tenv: all\n"
    "\tcost: 5\n"
    "\ttime: 4\n"
    "\tpay: 40\n"
    "\tdesc: Steady hand, straight letters.\n"
    "\tnormal_req: energy: 5\n"
    "}\n";

}  // namespace city_run_seed

std::string CityRun_SaveText(std::string* failure) {
  using namespace city_run_seed;
  std::ifstream in(Scenario_SourceRoot() + "/tests/game/golden/save_first_run.ini", std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  const std::string world = Lines({"dest_id=\"19.000000\"", "map_dest_id=\"8.000000\"", "map_last_dest_id=\"0.000000\"",
                                   "weather=\"clear\"", "car_pos=\"50.000000\""});
  const std::string road = Lines({"road_type=\"city\"", "road_env=\"city\""});
  // The grocery (chocolate 1 x 1, baguette 4 x 1 and an item the table
  // does not hold, which the load leaves out), the pump, the work place (the
  // two jobs and a third the work table does not hold, left out too) and
  // the exit, 110 apart: with the car in the middle every dot's label is on
  // the screen, and after each press the next one's label stands where the
  // last one's did.
  const std::string dest = Lines({"dest_length=\"608.000000\"",
                                  "next_dest_options=\"4.000000\"",
                                  "next_dest_option_id_0=\"14.000000\"",
                                  "next_dest_option_x_0=\"120.000000\"",
                                  "next_dest_option_type_0=\"building\"",
                                  "next_dest_option_hh_occupied_0=\"0.000000\"",
                                  "shop_items_0=\"3.000000\"",
                                  "shop_type_0=\"supermarket\"",
                                  "shop_buy_multiplier_0=\"1.250000\"",
                                  "shop_shoplifted_0=\"0.000000\"",
                                  "shop_item_0_0=\"chocolate\"",
                                  "shop_item_x_0_0=\"0.000000\"",
                                  "shop_item_y_0_0=\"0.000000\"",
                                  "shop_item_0_1=\"baguette\"",
                                  "shop_item_x_0_1=\"0.000000\"",
                                  "shop_item_y_0_1=\"2.000000\"",
                                  "shop_item_0_2=\"crate_of_nothing\"",
                                  "shop_item_x_0_2=\"3.000000\"",
                                  "shop_item_y_0_2=\"3.000000\"",
                                  "next_dest_option_id_1=\"37.000000\"",
                                  "next_dest_option_x_1=\"230.000000\"",
                                  "next_dest_option_type_1=\"building\"",
                                  "next_dest_option_hh_occupied_1=\"0.000000\"",
                                  "next_dest_option_id_2=\"1.000000\"",
                                  "next_dest_option_x_2=\"340.000000\"",
                                  "next_dest_option_type_2=\"building\"",
                                  "next_dest_option_hh_occupied_2=\"0.000000\"",
                                  "work_jobs_2=\"3.000000\"",
                                  "work_work_2_0=\"0.000000\"",
                                  "work_work_2_1=\"1.000000\"",
                                  "work_work_2_2=\"5.000000\"",
                                  "work_times_worked_2=\"0.000000\"",
                                  "next_dest_option_id_3=\"50.000000\"",
                                  "next_dest_option_x_3=\"450.000000\"",
                                  "next_dest_option_type_3=\"building\"",
                                  "next_dest_option_hh_occupied_3=\"1.000000\"",
                                  "next_dest_bg_sprites=\"0.000000\""});
  const struct {
    const char* name;
    const std::string& body;
  } sections[] = {{"world", world}, {"road_controller", road}, {"dest", dest}};
  for (const auto& s : sections) {
    if (!SwapSection(&text, s.name, s.body)) {
      *failure = std::string("the seed has no [") + s.name + "]";
      return std::string();
    }
  }
  const struct {
    const char *from, *to;
  } keys[] = {{"save_exists=\"0.000000\"", "save_exists=\"1.000000\""},
              {"dest_current=\"0.000000\"", "dest_current=\"8.000000\""},
              {"counter_52=\"0.000000\"", "counter_52=\"1.000000\""}};
  for (const auto& k : keys) {
    if (!SwapKey(&text, k.from, k.to)) {
      *failure = std::string("the seed has no ") + k.from;
      return std::string();
    }
  }
  return text;
}

std::map<std::string, std::string> CityRun_SaveArea(std::string* failure) {
  const std::string save = CityRun_SaveText(failure);
  if (save.empty()) return {};
  return {{"savedata/savedata.ini", save}, {"work.tmr", city_run_seed::kJobs}};
}
