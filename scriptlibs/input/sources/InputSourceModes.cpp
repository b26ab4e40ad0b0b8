// The source mode: who moves sources between players. A change runs the
// new mode's entry action once; the tick runs the mode's step each frame.
// Invariant: the mode is stored after the entry action (which still sees
// the old mode), and setting the mode in force again changes nothing but
// the stored value.
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/sources/InputJoin.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace {

constexpr double kModeJoin = 1;
constexpr double kModeHotswap = 2;
constexpr double kModeMixed = 3;
constexpr double kModeMultidevice = 4;

}  // namespace

QXL_SCRIPT(input_source_mode_get) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_mode_get);
  f.Return(Var(state, var___source_mode).Get());
}
INPUT_SCRIPT_FILE(input_source_mode_get) {}

// Argument: the mode, not validated: a value outside the modes acts as fixed.
QXL_SCRIPT(input_source_mode_set) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_source_mode_set);
  const CValue mode = f.Arg(0);
  if (!(mode == Var(state, var___source_mode).Get())) {
    Var(state, var___previous_source_mode) = Var(state, var___source_mode).Get();
    if (mode == kModeJoin) {
      f.Call(qxl_Script___input_trace, {"Storing previous source mode (", Var(state, var___previous_source_mode), ")"});
    } else if (mode == kModeHotswap) {
      for (int32_t p = 1; p < int32_t(INPUT_MAX_PLAYERS); ++p) f.Call(qxl_Script_input_source_clear, {p});
    } else if (mode == kModeMixed || mode == kModeMultidevice) {
      f.Call(qxl_Script_input_source_set, {INPUT_ALL, 0, false, true});
    }
  }
  Var(state, var___source_mode) = mode;
}
INPUT_SCRIPT_FILE(input_source_mode_set) {}

void input_sources::FillHooks(InputLibHooks& hooks) {
  hooks.sourceModeSet = &qxl_Script_input_source_mode_set;
  hooks.sourceDetectInput = &qxl_Script_input_source_detect_input;
  hooks.hotswapTick = &qxl_Script___input_hotswap_tick;
  hooks.multiplayerAssignmentTick = &qxl_Script___input_multiplayer_assignment_tick;
}
