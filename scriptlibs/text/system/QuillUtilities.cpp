// Small shared utilities of the system file: the library's own random
// numbers (apart from the engine's generator, so neither disturbs the
// other's sequence), array search under the language's equality, and a
// sprite's animation speed in frames per game frame.
// Invariant: the generator's state `_lcg` stays a non-negative real below
// 2^31 - 1, so every value it gives lies in [0, 1).
#include <cmath>

#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_SCRIPT(__quill_random) {
  // Seeded from the date once (the fraction kept); the first value is
  // already one step past the seed.
  CVarRef lcg = TextStatic(qxl_id___quill_random, var__lcg, [&] { return f.Call(fn_date_current_datetime) * 100.0; });
  lcg = CValue(std::fmod(48271.0 * lcg.Real(), 2147483647.0));
  f.Return(lcg.Real() / 2147483648.0);
}

QXL_SCRIPT(__quill_array_find_index) {
  const CValue& array = f.Arg(0);
  const CValue& value = f.Arg(1);
  const int32_t size = f.Call(fn_is_array, {array}).Bool() ? f.Call(fn_array_length, {array}).Int() : 0;
  for (int32_t i = 0; i < size; ++i) {
    if (array[i] == value) {
      f.Return(i);
      return;
    }
  }
  f.Return(-1);
}

QXL_SCRIPT(__quill_image_speed_get) {
  const CValue& sprite = f.Arg(0);
  // Speed type 1 is already frames per game frame; otherwise frames per second.
  if (f.Call(fn_sprite_get_speed_type, {sprite}) == 1) {
    f.Return(f.Call(fn_sprite_get_speed, {sprite}));
    return;
  }
  f.Return(f.Call(fn_sprite_get_speed, {sprite}) / f.Call(fn_game_get_speed, {0}));
}
