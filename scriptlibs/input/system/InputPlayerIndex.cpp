// The shared player-index check.
// Invariant: the error comes before any conversion, so a bad value never
// reaches an integer cast.
#include "scriptlibs/input/system/InputPlayerIndex.h"

#include <algorithm>
#include <cmath>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/system/InputScripts.h"

int32_t InputLib_PlayerIndex(CScriptFrame& f, const CValue& index) {
  if (index.IsUndefined()) return 0;
  // NaN fails both bounds; the value comparison would order it above them.
  const uint32_t kind = index.Kind();
  const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
  if ((number && std::isnan(index.Real())) || index < 0.0) {
    f.Call(qxl_Script___input_error, {"Invalid player index provided (", index, ")"});
    return 0;
  }
  if (index >= INPUT_MAX_PLAYERS) {
    f.Call(qxl_Script___input_error, {"Player index too large (", index, " must be less than ", INPUT_MAX_PLAYERS,
                                      ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return 0;
  }
  return int32_t(std::clamp(std::floor(index.Real()), 0.0, INPUT_MAX_PLAYERS - 1));
}
