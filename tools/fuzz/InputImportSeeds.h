// Seeds of the input library's import fuzz target: saved player settings
// in the current and the older form, one profile alone, and a whole
// settings document that mixes both forms, over the verbs "up", "fire"
// and "menu".
#pragma once

#include <string>
#include <vector>

namespace inputimportseeds {

// Builds the texts afresh on each call and returns them by value, so a caller may mutate its copy.
// Every verb in a profile holds a list of binding slots, where {} is an empty slot; "up", "fire"
// and "menu" have three slots each, so a change to the verbs or the slot count has to be made in
// all four texts.
inline std::vector<std::string> InputImportSeeds() {
  // Adjacent raw literals join into one string, so only a comma outside the quotes ends a seed;
  // dropping one would fuse two documents into one malformed text. The first text spells its keys
  // with leading underscores and the second without. The third strays on purpose-like edges:
  // "jump" is a fourth verb with just two slots. In the fourth, the third of four players uses the
  // plain keys.
  return {
      R"({"__profiles":{"keyboard_and_mouse":{"up":[{"__type":"key","__value":87},{},{}],)"
      R"("fire":[{"__type":"mouse button","__value":1},{"__type":"key","__value":32},{}],"menu":[{},{},{}]},)"
      R"("gamepad":{"up":[{"__type":"gamepad axis","__value":32786,"__axis_negative":true,"__threshold_min":0.2,)"
      R"("__threshold_max":0.9},{},{}],"fire":[{"__type":"gamepad button","__value":32769},{},{}],)"
      R"("menu":[{},{},{}]},"mine":{"up":[{},{},{}],"fire":[{"__type":"virtual button"},{},{}],"menu":[{},{},{}]}},)"
      R"("__axis_thresholds":{"32785":{"__mini":0.3,"__maxi":0.95},"32776":{"__mini":0.01,"__maxi":1}},)"
      R"("__gyro":{"__axis_x":1,"__axis_y":0,"__sensitivity_x":2,"__sensitivity_y":-2},)"
      R"("__gamepad_type_override":"xbox","__vibration_strength":0.5,"__trigger_effect_strength":1,)"
      R"("__cursor_inverted":true})",
      R"({"profiles":{"gamepad":{"up":[{"type":"gamepad button","value":32781},{},{}],"fire":[{},{},{}],)"
      R"("menu":[{"type":"gamepad axis","value":32787,"axis_negative":false},{},{}]}},)"
      R"("axis_thresholds":{"32787":{"mini":0.1,"maxi":0.8}},"gyro":{"axis_x":2,"axis_y":1,"sensitivity_x":1,)"
      R"("sensitivity_y":1},"gamepad_type_override":null,"vibration_strength":1,"trigger_effect_strength":0.5,)"
      R"("cursor_inverted":false})",
      R"({"up":[{"__type":"key","__value":69},{},{}],"fire":[{},{"__type":"mouse wheel up"},{}],)"
      R"("menu":[{"__type":"key","__value":27},{},{}],"jump":[{},{}]})",
      R"({"accessibility":{"momentary_state":true,"momentary_verbs":["up"],"cooldown_state":false,)"
      R"("cooldown_verbs":["fire","menu"]},"__mouse":{"__capture":false,"__sensitivity":2},"players":[)"
      R"({"__profiles":{"touch":{"up":[{},{},{}],"fire":[{"__type":"virtual button"},{},{}],"menu":[{},{},{}]}},)"
      R"("__axis_thresholds":{},"__vibration_strength":0.5},{"__profiles":{},"__axis_thresholds":{}},)"
      R"({"profiles":{},"axis_thresholds":{"32785":{"mini":0.2,"maxi":0.9}}},)"
      R"({"__profiles":{"keyboard_and_mouse":{"up":[{"__type":"key","__value":87},{},{}],"fire":[{},{},{}],)"
      R"("menu":[{},{},{}]}},"__axis_thresholds":{},"__cursor_inverted":true}]})",
  };
}

}  // namespace inputimportseeds
