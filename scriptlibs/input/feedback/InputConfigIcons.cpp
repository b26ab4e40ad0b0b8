// The game's icons: the three fallback icons, the empty keyboard-and-mouse
// category and one chain of rows per gamepad category, made through the
// public registration functions when the script files' steps run at start.
// Invariant: after this step the registry holds thirteen categories; a
// table cell left null is a label that category has no row for.
#include <cstdint>

#include "scriptlibs/input/feedback/InputIcons.h"
#include "scriptlibs/input/players/InputRecords.h"

namespace input_config_icons {

// The gamepad categories, in the order their chains are made.
constexpr const char* kCategories[] = {
    "xbox one", "ps5", "switch", "switch joycon left", "switch joycon right", "xbox 360", "ps4", "psx", "gamecube",
};
// Nine at present, worked out from the array so that the loop bound and the width of each row
// follow the list. With the four calls made ahead of the loop, that gives the thirteen categories.
constexpr int32_t kCategoryCount = int32_t(sizeof kCategories / sizeof kCategories[0]);

// One row serves every gamepad category at once: a row is a label, a column is a category. The
// members are plain pointers to string literals, which lets the whole table be constexpr.
struct IconRow {
  // Passed unchanged to icon_add for each category that has an icon in this row. Nothing here
  // looks for duplicates, so a label listed twice would be added twice to the same category.
  const char* label;
  // The position alone ties an icon to its category: for "gamepad face east", index 0 gives "B"
  // for "xbox one", index 2 gives "A" for "switch" and index 8 gives "X" for "gamecube". A
  // category inserted in the middle of kCategories therefore needs a cell at the same place in
  // every row. A row with too few cells still compiles: the cells left out at its end become null
  // and are skipped without an error, while one cell too many is a compile error.
  const char* icons[kCategoryCount];  // by category, in kCategories' order
};

// These four names are shared by seven of the nine columns; the two joycon columns spell out their
// own text without the "l".
constexpr const char* kThumbLLeft = "thumbstick l left";
constexpr const char* kThumbLRight = "thumbstick l right";
constexpr const char* kThumbLUp = "thumbstick l up";
constexpr const char* kThumbLDown = "thumbstick l down";

// clang-format off
constexpr IconRow kRows[] = {
    {"gamepad face south", {"A", "cross", "B", "face south", "face south", "A", "cross", "cross", "A"}},
    {"gamepad face east", {"B", "circle", "A", "face east", "face east", "B", "circle", "circle", "X"}},
    {"gamepad face west", {"X", "square", "Y", "face west", "face west", "X", "square", "square", "B"}},
    {"gamepad face north", {"Y", "triangle", "X", "face north", "face north", "Y", "triangle", "triangle", "Y"}},
    {"gamepad shoulder l", {"LB", "L1", "L", "SL", "SL", "LB", "L1", "L1", nullptr}},
    {"gamepad shoulder r", {"RB", "R1", "R", "SR", "SR", "RB", "R1", "R1", "Z"}},
    {"gamepad trigger l", {"LT", "L2", "ZL", nullptr, nullptr, "LT", "L2", "L2", "L"}},
    {"gamepad trigger r", {"RT", "R2", "ZR", nullptr, nullptr, "RT", "R2", "R2", "R"}},
    {"gamepad select", {"view", "create", "minus", "capture", "home", "back", "share", "select", nullptr}},
    {"gamepad start", {"menu", "options", "plus", "minus", "plus", "start", "options", "start", "start"}},
    {"gamepad dpad left", {"dpad left", "dpad left", "dpad left", nullptr, nullptr, "dpad left", "dpad left", "dpad left", "dpad left"}},
    {"gamepad dpad right", {"dpad right", "dpad right", "dpad right", nullptr, nullptr, "dpad right", "dpad right", "dpad right", "dpad right"}},
    {"gamepad dpad up", {"dpad up", "dpad up", "dpad up", nullptr, nullptr, "dpad up", "dpad up", "dpad up", "dpad up"}},
    {"gamepad dpad down", {"dpad down", "dpad down", "dpad down", nullptr, nullptr, "dpad down", "dpad down", "dpad down", "dpad down"}},
    {"gamepad thumbstick l left", {kThumbLLeft, kThumbLLeft, kThumbLLeft, "thumbstick left", "thumbstick left", kThumbLLeft, kThumbLLeft, kThumbLLeft, kThumbLLeft}},
    {"gamepad thumbstick l right", {kThumbLRight, kThumbLRight, kThumbLRight, "thumbstick right", "thumbstick right", kThumbLRight, kThumbLRight, kThumbLRight, kThumbLRight}},
    {"gamepad thumbstick l up", {kThumbLUp, kThumbLUp, kThumbLUp, "thumbstick up", "thumbstick up", kThumbLUp, kThumbLUp, kThumbLUp, kThumbLUp}},
    {"gamepad thumbstick l down", {kThumbLDown, kThumbLDown, kThumbLDown, "thumbstick down", "thumbstick down", kThumbLDown, kThumbLDown, kThumbLDown, kThumbLDown}},
    {"gamepad thumbstick l click", {"thumbstick l click", "L3", "thumbstick l click", "thumbstick click", "thumbstick click", "thumbstick l click", "L3", "L3", "thumbstick l click"}},
    {"gamepad thumbstick r left", {"thumbstick r left", "thumbstick r left", "thumbstick r left", nullptr, nullptr, "thumbstick r left", "thumbstick r left", "thumbstick r left", "thumbstick r left"}},
    {"gamepad thumbstick r right", {"thumbstick r right", "thumbstick r right", "thumbstick r right", nullptr, nullptr, "thumbstick r right", "thumbstick r right", "thumbstick r right", "thumbstick r right"}},
    {"gamepad thumbstick r up", {"thumbstick r up", "thumbstick r up", "thumbstick r up", nullptr, nullptr, "thumbstick r up", "thumbstick r up", "thumbstick r up", "thumbstick r up"}},
    {"gamepad thumbstick r down", {"thumbstick r down", "thumbstick r down", "thumbstick r down", nullptr, nullptr, "thumbstick r down", "thumbstick r down", "thumbstick r down", "thumbstick r down"}},
    {"gamepad thumbstick r click", {"thumbstick r click", "R3", "thumbstick r click", nullptr, nullptr, "thumbstick r click", "R3", "R3", "thumbstick r click"}},
    {"gamepad misc 1", {"share", "mic", "capture", nullptr, nullptr, nullptr, nullptr, nullptr, "capture"}},
    {"gamepad paddle 1", {"P1", "RB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gamepad paddle 2", {"P2", "LB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gamepad paddle 3", {"P3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gamepad paddle 4", {"P4", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"gamepad touchpad click", {nullptr, "touchpad click", nullptr, nullptr, nullptr, nullptr, "touchpad click", nullptr, nullptr}},
    {"gamepad guide", {nullptr, nullptr, "home", nullptr, nullptr, nullptr, nullptr, nullptr, "home"}},
};
// clang-format on

}  // namespace input_config_icons

// The table is written by label but read by column, because each category's icons are added in one
// unbroken chain before the next category is begun.
QXL_GLOBAL_SCRIPT(__input_config_icons) {
  namespace ici = input_config_icons;
  f.Call(qxl_Script_input_icon_not_a_binding, {"Not a binding"});
  f.Call(qxl_Script_input_icon_empty, {"Empty"});
  f.Call(qxl_Script_input_icon_touch, {"Virtual button"});
  // Takes no rows: the result is dropped and no icon_add follows, so this category stays empty
  // here.
  f.Call(qxl_Script_input_icons_keyboard_and_mouse);
  for (int32_t c = 0; c < ici::kCategoryCount; ++c) {
    // The value returned here is what the first icon_add of this category is called on, so it must
    // be fetched anew for each column.
    CValue category = f.Call(qxl_Script_input_icons_gamepad, {ici::kCategories[c]});
    for (const ici::IconRow& row : ici::kRows) {
      // Each icon_add is called on the result of the one before, so its return value has to be
      // kept. A null cell leaves the category as it was and the chain goes on: for "gamecube" (c =
      // 8) "gamepad shoulder l" is skipped, then "gamepad shoulder r" is added with "Z". The test
      // also keeps a null pointer from being passed as an icon.
      if (row.icons[c] != nullptr) category = InputLib_CallMethod(f, category, icon_add, {row.label, row.icons[c]});
    }
  }
}
