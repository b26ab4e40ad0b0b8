// The seven checks of double, long and quick presses: the basic checks'
// shape over other pairs of verb-state fields, without the all-verbs form.
// Invariant: of the seven, exactly the two pressed ones, the double-released
// one and the quick one go silent without a buffer while `__cleared` is set;
// the held ones and the long-released one ignore it.
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

constexpr InputVerbCheck kDoublePressed = {&var___double_press, &var___double_press_time, true, false};
constexpr InputVerbCheck kDoubleReleased = {&var___double_release, &var___double_release_time, true, false};
constexpr InputVerbCheck kDouble = {&var___double_held, &var___double_held_time, false, false};
constexpr InputVerbCheck kLongPressed = {&var___long_press, &var___long_press_time, true, false};
constexpr InputVerbCheck kLongReleased = {&var___long_release, &var___long_release_time, false, false};
constexpr InputVerbCheck kLong = {&var___long_held, &var___long_held_time, false, false};
constexpr InputVerbCheck kQuickPressed = {&var___quick_press, &var___quick_press_time, true, false};

}  // namespace

// Arguments of each: verb (name or array), player index, buffer in frames.
#define INPUT_PRESS_CHECK(name, check)                                           \
  QXL_SCRIPT(name) { f.Return(InputLib_RunVerbCheck(f, qxl_id_##name, check)); } \
  INPUT_SCRIPT_FILE(name) {}

INPUT_PRESS_CHECK(input_check_double_pressed, kDoublePressed)
INPUT_PRESS_CHECK(input_check_double_released, kDoubleReleased)
INPUT_PRESS_CHECK(input_check_double, kDouble)
INPUT_PRESS_CHECK(input_check_long_pressed, kLongPressed)
INPUT_PRESS_CHECK(input_check_long_released, kLongReleased)
INPUT_PRESS_CHECK(input_check_long, kLong)
INPUT_PRESS_CHECK(input_check_quick_pressed, kQuickPressed)

#undef INPUT_PRESS_CHECK
