// The game's verbs and the bindings every player starts with, per default
// profile: "keyboard_and_mouse" (14 verbs), "gamepad" (all 34) and "touch"
// (9 on-screen buttons).
// Invariant: each call builds a new configuration in which every binding is
// a struct of its own, made by one constructor call, so that changing one
// verb's binding (or one call's result) never changes another; the script
// reads and changes no library state.
#include <iterator>

#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_config_verbs {

// The engine's gamepad constants the configuration uses.
enum GamepadConstant : int {
  kFace1 = 32769,
  kFace2 = 32770,
  kFace3 = 32771,
  kFace4 = 32772,
  kShoulderL = 32773,
  kShoulderR = 32774,
  kShoulderLb = 32775,
  kShoulderRb = 32776,
  kSelect = 32777,
  kStart = 32778,
  kStickL = 32779,
  kStickR = 32780,
  kPadU = 32781,
  kPadD = 32782,
  kPadL = 32783,
  kPadR = 32784,
  kAxisLh = 32785,
  kAxisLv = 32786,
  kAxisRh = 32787,
  kAxisRv = 32788,
};

// One binding as the constructor call that makes it.
enum class Make { kKeyCode, kKeyLetter, kMouseButton, kPadButton, kPadAxis, kVirtual };
struct Bind {
  Make make;
  int value = 0;
  const char* letter = nullptr;
  bool negative = false;
};
constexpr Bind Key(int code) { return {Make::kKeyCode, code}; }
constexpr Bind Letter(const char* letter) { return {Make::kKeyLetter, 0, letter}; }
constexpr Bind Mouse(int button) { return {Make::kMouseButton, button}; }
// On a trigger the button constructor gives the trigger's positive axis.
constexpr Bind Button(int constant) { return {Make::kPadButton, constant}; }
constexpr Bind Axis(int constant, bool negative) { return {Make::kPadAxis, constant, nullptr, negative}; }
constexpr Bind Touch() { return {Make::kVirtual}; }

// A verb: one binding (`single`) or an array of up to three alternates.
struct Verb {
  const char* name;
  bool single;
  int count;
  Bind alternates[3];
};
constexpr Verb One(const char* name, Bind b) { return {name, true, 1, {b, b, b}}; }
constexpr Verb Two(const char* name, Bind a, Bind b) { return {name, false, 2, {a, b, b}}; }
constexpr Verb Three(const char* name, Bind a, Bind b, Bind c) { return {name, false, 3, {a, b, c}}; }

constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

constexpr Verb kKeyboardAndMouse[] = {
    Two("up", Key(kUp), Letter("W")),
    Two("down", Key(kDown), Letter("S")),
    Two("left", Key(kLeft), Letter("A")),
    Two("right", Key(kRight), Letter("D")),
    Two("car_left", Key(kLeft), Letter("A")),
    Two("car_right", Key(kRight), Letter("D")),
    One("accept", Key(32)),   // Space, like "honk": each keeps its own struct
    One("cancel", Key(8)),    // Backspace
    One("action", Key(13)),   // Enter
    One("special", Key(16)),  // Shift
    One("honk", Key(32)),
    One("car_menu", Letter("C")),
    One("shoot", Mouse(1)),  // the left button
    One("pause", Key(27)),
};

constexpr Verb kGamepad[] = {
    Two("up", Axis(kAxisLv, true), Button(kPadU)),
    Two("down", Axis(kAxisLv, false), Button(kPadD)),
    Two("left", Axis(kAxisLh, true), Button(kPadL)),
    Two("right", Axis(kAxisLh, false), Button(kPadR)),
    Three("car_left", Axis(kAxisLh, true), Axis(kShoulderLb, false), Button(kPadL)),
    Three("car_right", Axis(kAxisLh, false), Axis(kShoulderRb, false), Button(kPadR)),
    One("dpad_up", Button(kPadU)),
    One("dpad_down", Button(kPadD)),
    One("dpad_left", Button(kPadL)),
    One("dpad_right", Button(kPadR)),
    One("only_A", Button(kFace1)),
    One("only_B", Button(kFace2)),
    One("accept", Button(kFace1)),
    One("cancel", Button(kFace2)),
    One("action", Button(kFace3)),
    One("special", Button(kFace4)),
    One("car_menu", Button(kFace4)),
    One("honk", Button(kStickL)),
    One("right_stick_press", Button(kStickR)),
    One("rb", Button(kShoulderR)),
    One("lb", Button(kShoulderL)),
    One("lt", Button(kShoulderLb)),  // on a trigger the button gives its positive axis
    One("rt", Button(kShoulderRb)),
    One("right_up", Axis(kAxisRv, true)),
    One("right_down", Axis(kAxisRv, false)),
    One("right_left", Axis(kAxisRh, true)),
    One("right_right", Axis(kAxisRh, false)),
    One("left_up", Axis(kAxisLv, true)),
    One("left_down", Axis(kAxisLv, false)),
    One("left_left", Axis(kAxisLh, true)),
    One("left_right", Axis(kAxisLh, false)),
    Two("shoot", Button(kShoulderLb), Button(kShoulderRb)),
    One("pause", Button(kStart)),
    One("select", Button(kSelect)),
};

constexpr Verb kTouch[] = {
    One("up", Touch()),     One("down", Touch()),    One("left", Touch()),
    One("right", Touch()),  One("accept", Touch()),  One("cancel", Touch()),
    One("action", Touch()), One("special", Touch()), One("pause", Touch()),
};

struct Profile {
  const char* name;
  const Verb* verbs;
  int count;
};
constexpr Profile kProfiles[] = {
    {"keyboard_and_mouse", kKeyboardAndMouse, int(std::size(kKeyboardAndMouse))},
    {"gamepad", kGamepad, int(std::size(kGamepad))},
    {"touch", kTouch, int(std::size(kTouch))},
};

CValue Made(const CScriptFrame& f, const Bind& b) {
  switch (b.make) {
    case Make::kKeyCode:
      return f.Call(qxl_Script_input_binding_key, {b.value});
    case Make::kKeyLetter:
      return f.Call(qxl_Script_input_binding_key, {b.letter});
    case Make::kMouseButton:
      return f.Call(qxl_Script_input_binding_mouse_button, {b.value});
    case Make::kPadButton:
      return f.Call(qxl_Script_input_binding_gamepad_button, {b.value});
    case Make::kPadAxis:
      return f.Call(qxl_Script_input_binding_gamepad_axis, {b.value, b.negative});
    case Make::kVirtual:
      break;
  }
  return f.Call(qxl_Script_input_binding_virtual_button);
}

}  // namespace input_config_verbs

QXL_SCRIPT(__input_config_verbs) {
  namespace cv = input_config_verbs;
  CValue configuration = CValue::NewStruct();
  for (const cv::Profile& p : cv::kProfiles) {
    CValue profile = CValue::NewStruct();
    for (int v = 0; v < p.count; ++v) {
      const cv::Verb& verb = p.verbs[v];
      CValue value;
      if (verb.single) {
        value = cv::Made(f, verb.alternates[0]);
      } else {
        value = f.Call(fn_array_create, {verb.count});
        for (int a = 0; a < verb.count; ++a) value[a] = cv::Made(f, verb.alternates[a]);
      }
      f.Call(fn_variable_struct_set, {profile, verb.name, value});
    }
    f.Call(fn_variable_struct_set, {configuration, p.name, profile});
  }
  f.Return(configuration);
}
INPUT_SCRIPT_FILE(__input_config_verbs) {}
