// The program text carried in the built-in shader blobs. The recording device
// reads only the input signature; a compiling backend replaces these texts
// with programs computing what BuiltinShaderMath.h computes on the CPU.
#include "engine/graphics/DrawSubmit.h"

const char* GR_BuiltinShaderText(GR_BuiltinPair pair, bool pixel) {
  static constexpr const char* kVertex[] = {"builtin colour vertex", "builtin textured vertex", "builtin unlit vertex",
                                            "builtin lit vertex"};
  static constexpr const char* kPixel[] = {"builtin colour pixel", "builtin textured pixel", "builtin unlit pixel",
                                           "builtin lit pixel"};
  const int index = pair >= kPair_Colour && pair <= kPair_Lit ? int(pair) : 0;
  return pixel ? kPixel[index] : kVertex[index];
}
