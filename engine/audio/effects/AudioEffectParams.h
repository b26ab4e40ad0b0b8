// Effect types and their parameter rows: name, range, default and whether
// the value is used as an integer. Row 0 of every type is bypass. Effects
// and the script structs clamp with the same rows, so a value means the
// same on both sides of the library.
#pragma once

#include <cstdint>

enum : int32_t {
  kEffectBitcrusher = 0,
  kEffectDelay = 1,
  kEffectGain = 2,
  kEffectHPF2 = 3,
  kEffectLPF2 = 4,
  kEffectReverb1 = 5,
  kEffectTremolo = 6,
  kEffectPeakEQ = 7,
  kEffectHiShelf = 8,
  kEffectLoShelf = 9,
  kEffectEQ = 10,
  kEffectCompressor = 11,
  kEffectTypeCount = 12,
};

struct AudioEffectParam {
  const char* name;
  double minimum;
  double maximum;
  double defaultValue;
  bool integer;
};

struct AudioEffectParamTable {
  const AudioEffectParam* rows;
  int32_t count;
};

// Empty for a type outside 0-11.
AudioEffectParamTable AudioEffect_ParamTable(int32_t type);

// Above the maximum gives the maximum; not above the minimum (NaN too) the
// minimum.
inline double AudioEffect_Clamp(double value, double minimum, double maximum) {
  if (!(value > minimum)) return minimum;
  return value > maximum ? maximum : value;
}
// Clamps to row `row` of `type`; an unknown row passes the value unchanged.
double AudioEffect_ClampParam(int32_t type, int32_t row, double value);
