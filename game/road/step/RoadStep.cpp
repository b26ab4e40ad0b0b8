// obj_road_controller's Step: one fixed list of sub-steps with the gate of
// each. Sub-steps that later work builds are empty stages here: each keeps
// its place in the list and is counted with the placeholders until it lands,
// so the order never changes when one is filled in. A sub-step that changes
// the mode changes what the later ones of the same frame do (the arrival
// lets the destination block run at once).
// Invariant: outside the game room the Step changes nothing; with the scene
// not set up only the ambient sub-steps run.
#include "game/road/step/RoadStep.h"

#include "game/GamePlaceholder.h"
#include "game/road/step/AmbientSteps.h"

void (*RoadStep_StageRan)(const char* name) = nullptr;

namespace road_step_order {

using namespace road_kit;
using road_step::Ctx;

enum class Gate { Always, InGame, Driving, AtPlace, MenuOpen };

struct Stage {
  const char* name;
  Gate gate;
  void (*run)(const Ctx&);  // null: a sub-step not built yet
};

// clang-format off
const Stage kStages[] = {
    {"lighting and environment layers",        Gate::Always,   &road_ambient::LightingAndLayers},
    {"driver visibility",                      Gate::Always,   &road_ambient::DriverVisibility},
    {"interact button reset",                  Gate::Always,   &road_step::InteractButtonReset},
    {"heat haze",                              Gate::Always,   &road_ambient::HeatHaze},
    {"scripted cars",                          Gate::Always,   &road_ambient::ScriptedCars},
    {"rainbow, rain, thunder and insects",     Gate::Always,   &road_ambient::RainThunderInsects},
    {"debug road-height keys",                 Gate::Always,   &road_step::DebugRoadHeightKeys},
    {"skill-point frame",                      Gate::Always,   &road_step::SkillPointFrame},
    {"driver animation and front window",      Gate::Always,   &road_ambient::DriverAnimation},
    {"camera offsets and road height",         Gate::Always,   &road_step::CameraOffsets},
    {"car menu modes, opening and animation",  Gate::InGame,   &road_step::CarMenuOpening},
    {"car menu hover, choice and closing",     Gate::InGame,   &road_step::CarMenuChoice},
    {"driving",                                Gate::Driving,  &road_step::Driving},
    {"car menu actions",                       Gate::Always,   &road_step::CarMenuActions},
    {"hitchhiker at the roadside",             Gate::Always,   &road_step::Hitchhiker},
    {"car scripts and side-stop pull-in",      Gate::Always,   &road_step::CarScriptsAndPullIn},
    {"destination block",                      Gate::AtPlace,  &road_step::DestinationBlock},
    {"road speed and car motion",              Gate::Always,   &road_step::RoadSpeedAndMotion},
    {"road parts ring",                        Gate::Always,   &road_step::RoadParts},
    {"scenery scroll and destination animations", Gate::Always, &road_ambient::SceneryScroll},
    {"collision box",                          Gate::Always,   &road_step::CollisionBox},
    {"gas-meter blink",                        Gate::Always,   &road_step::GasMeterBlink},
    {"environment wear and fog",               Gate::Always,   &road_ambient::WearAndFog},
    {"car menu icon animation",                Gate::MenuOpen, &road_step::CarMenuIcons},
    {"speed records",                          Gate::Always,   &road_step::SpeedRecords},
    {"passenger lean, world sounds and front flag", Gate::Always, &road_ambient::LeanSoundsFlag},
    {"stat hover boxes",                       Gate::Always,   &road_step::StatHoverBoxes},
};
// clang-format on

// The empty stages, counted and listed with the placeholders.
struct EmptyStages {
  EmptyStages() {
    static std::string names[sizeof kStages / sizeof kStages[0]];
    size_t n = 0;
    for (const Stage& s : kStages) {
      if (s.run != nullptr) continue;
      names[n] = std::string("obj_road_controller Step: ") + s.name;
      new CGamePlaceholder(names[n].c_str());
      ++n;
    }
  }
};
const EmptyStages g_emptyStages;

bool Open(const CScriptFrame& f, Gate gate) {
  switch (gate) {
    case Gate::Always:
      return true;
    case Gate::InGame:
      return B(f, rc_initialized);
    case Gate::Driving:
      return B(f, rc_initialized) && Is(f, rc_mode, "road");
    case Gate::AtPlace:
      return B(f, rc_initialized) && (Is(f, rc_mode, "destination") || Is(f, rc_mode, "side_stop"));
    case Gate::MenuOpen:
      return B(f, rc_cm_active);
  }
  return false;
}

}  // namespace road_step_order

QXL_EVENT(obj_road_controller, Step, 0) {
  using namespace road_step_order;
  if (!InGameRoom()) return;
  const road_step::Ctx c{f, Num(::Global(rc_MX).Get(), -1), Num(::Global(rc_MY).Get(), -1),
                         Flag(Call(f, rcall_input_player_using_gamepad))};
  for (const Stage& s : kStages) {
    if (!Open(f, s.gate)) continue;
    if (RoadStep_StageRan != nullptr) RoadStep_StageRan(s.name);
    if (s.run != nullptr) s.run(c);
  }
}
