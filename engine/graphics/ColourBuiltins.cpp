// Colour words and HSV: the colour built-ins, their direct forms and the
// conversions between RGB and HSV on a 0..255 scale. Colour words keep red in
// bits 0-7, green in 8-15 and blue in 16-23; nothing here adds an alpha byte.
#include <algorithm>
#include <cmath>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/Primitives.h"

namespace {

// NaN reads as 0, so every later conversion to an integer is defined.
float ClampByteScale(float v) { return v >= 0.0f ? std::min(v, 255.0f) : 0.0f; }

uint32_t ChannelByte(float x) {
  const float scaled = x * 255.0f + 0.5f;
  if (scaled > 255.0f) return 255;
  if (scaled < 0.0f) return 0;
  const uint32_t b = uint32_t(scaled);
  return b > 254 ? 255 : b;
}

}  // namespace

// Converts through 0..1 channels and a hue in degrees, then scales all three results to 0..255.
// For red 255, green 128, blue 0 the largest channel is 1 and the spread 1, so saturation and
// value are 255; the hue is about 30.1 degrees, stored as about 21.3.
ColourHSV ColourHSV_FromRGB(uint32_t colour) {
  const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
              b = float((colour >> 16) & 0xFF) / 255.0f;
  const float max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  // Black has no largest channel to divide by, so its saturation is set to 0.
  const float saturation = max > 0.0f ? delta / max : 0.0f;
  float hue = 0.0f;
  // Greys have a spread of 0. Skipping them avoids a division by zero and leaves their hue at 0.
  if (saturation != 0.0f) {
    // The largest channel picks the base angle: 0 for red, 120 for green, 240 for blue. On a tie
    // the earlier test wins without harm: pure yellow gives 60 degrees by either the red or the
    // green formula.
    if (r == max) {
      hue = 60.0f * (g - b) / delta;
    } else if (g == max) {
      hue = 60.0f * (b - r) / delta + 120.0f;
    } else {
      hue = 60.0f * (r - g) / delta + 240.0f;
    }
    // The red case goes negative when blue exceeds green: red 1, green 0, blue 0.5 gives -30,
    // which becomes 330.
    if (hue < 0.0f) hue += 360.0f;
  }
  return {ClampByteScale(hue * 255.0f / 360.0f), ClampByteScale(saturation * 255.0f), ClampByteScale(max * 255.0f)};
}

ColourHSV ColourHSV_Set(float hue, float saturation, float value) {
  return {ClampByteScale(hue), ClampByteScale(saturation), ClampByteScale(value)};
}

uint32_t ColourHSV_ToRGB(const ColourHSV& hsv) {
  float h = hsv.hue * 360.0f / 255.0f;
  // A hue of 255 is exactly 360 degrees, the same colour as 0. Without the wrap it would fall in a
  // seventh sector that the table lacks.
  if (h == 360.0f) h = 0.0f;
  const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
  float r = v, g = v, b = v;
  if (s != 0.0f) {
    // Splits the circle into six 60-degree sectors; the fraction says how far the hue lies within
    // its sector. Hue 85 at full saturation and value is 120 degrees, so sector 2 with fraction 0,
    // which yields (0, 1, 0): pure green.
    const int32_t i = int32_t(h / 60.0f);
    const float f = h / 60.0f - float(i);
    const float p = (1.0f - s) * v, q = (1.0f - f * s) * v, t = (1.0f - (1.0f - f) * s) * v;
    const float sextants[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // The clamp keeps the index inside the table even for a struct whose hue was filled in without
    // ColourHSV_Set.
    const float* rgb = sextants[std::clamp(i, 0, 5)];
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
  }
  return ChannelByte(b) << 16 | ChannelByte(g) << 8 | ChannelByte(r);
}

// The masks drop everything above the wanted byte, so a negative word or one with bits above 23
// still gives 0 to 255.
int32_t colour_get_red_direct(int32_t colour) { return colour & 0xFF; }
int32_t colour_get_green_direct(int32_t colour) { return (colour >> 8) & 0xFF; }
int32_t colour_get_blue_direct(int32_t colour) { return (colour >> 16) & 0xFF; }

// No clamping: an excess carries into the next channel (wrapping in 32 bits).
int32_t make_colour_rgb_direct(int32_t red, int32_t green, int32_t blue) {
  // The sum is done unsigned, where wrapping is defined. A red of 300 with the others 0 gives the
  // word 300, which reads back as red 44 and green 1.
  return int32_t((uint32_t(blue) << 16) + uint32_t(green) * 256u + uint32_t(red));
}

void F_ColourGetRed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, colour_get_red_direct(GS_ArgI32(args, argc, 0)));
}
void F_ColourGetGreen(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, colour_get_green_direct(GS_ArgI32(args, argc, 0)));
}
void F_ColourGetBlue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, colour_get_blue_direct(GS_ArgI32(args, argc, 0)));
}
void F_ColourGetHue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The hue comes back on the 0..255 scale and is not rounded, so scripts may see fractions.
  // Saturation and value below behave the same way.
  GS_SetReal(result, ColourHSV_FromRGB(uint32_t(GS_ArgI32(args, argc, 0))).hue);
}
void F_ColourGetSaturation(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, ColourHSV_FromRGB(uint32_t(GS_ArgI32(args, argc, 0))).saturation);
}
void F_ColourGetValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, ColourHSV_FromRGB(uint32_t(GS_ArgI32(args, argc, 0))).value);
}
void F_MakeColourRGB(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result,
             make_colour_rgb_direct(GS_ArgI32(args, argc, 0), GS_ArgI32(args, argc, 1), GS_ArgI32(args, argc, 2)));
}
void F_MakeColourHSV(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Unlike the RGB form, the components are clamped before use: a hue of 300 becomes 255 and
  // therefore gives red.
  const ColourHSV hsv = ColourHSV_Set(GS_ArgF(args, argc, 0), GS_ArgF(args, argc, 1), GS_ArgF(args, argc, 2));
  GS_SetReal(result, ColourHSV_ToRGB(hsv));
}
void F_MergeColour(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, Colour_Merge(uint32_t(GS_ArgI32(args, argc, 0)), uint32_t(GS_ArgI32(args, argc, 1)),
                                  GS_ArgR(args, argc, 2)));
}
