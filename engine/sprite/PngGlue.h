// What the PNG decoder and writer share of libpng: its messages stay out of
// the consoles (each caller prints its own line) and its errors jump back to
// Guarded, whose frame holds only trivially destructible locals, so the jump
// skips no destructor.
#pragma once

#include <png.h>

#include <csetjmp>

inline void PngGlue_SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void PngGlue_SilentWarning(png_structp, png_const_charp) {}

// Runs body with libpng errors returning here; false when one did.
template <class Body>
bool PngGlue_Guarded(png_structp png, Body&& body) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  body();
  return true;
}
