#version 330
// The text shaders' vertex stage, shared by the standard and the MSDF text
// shader. Each vertex is the corner of a glyph quad in the text vertex
// layout; the quad's centre is its corner moved by the signed half sizes and
// the corner is rebuilt from the centre, so that everything that moves,
// scales or turns a glyph works about its centre. Every glyph lies at depth
// 0: the position's z is the packed reveal index, not a depth. All colour
// work is done here, per corner; the pixel stages only sample.
//
// Vertex inputs (per quad the same except the corner, uv and signs):
//   in_Position  x, y the corner; z the reveal index x 1000 + the line on
//                the page. On a curve x is the curve parameter and y the
//                glyph's centre height (the quad collapsed to its centre).
//   in_Normal    x half the width, + at the left corners; y the sprite word;
//                z the effect flags.
//   in_Colour    the glyph's colour and alpha, or a cycle's four values.
//   in_Colour2   x the glyph scale; y half the height, + at the top corners.
//
// Glyph index i = floor(z / 1000), line = z - 1000 i. Clock t = u_fTime in
// clock units (about one per sixtieth of a second, wrapping at 16383).
// Every uniform is read through fin(): NaN and infinities read as 0, and no
// division has an unguarded divisor, so settings cannot poison a draw.
//
// Colour, in this order:
//   cycle (flag 7)  the colour bytes are up to four hues (byte / 255 of a
//                   turn; 0 ends the list); the glyph moves through them,
//                   D14 x t / 100 stops in all, blending between
//                   neighbours, in saturation D15 / 255 and value D16 / 255,
//                   at full alpha.
//   rainbow (3)     rgb mixed by D5 toward the hue fract(D6 t + i / 12).
//   region          glyphs with u_vRegionActive.x <= i <= .y: rgb mixed
//                   toward u_vRegionColour.rgb by its alpha.
//   gradient        the bottom corners (extra y < 0) mixed toward
//                   u_vGradient.rgb by its alpha; the quad blends between.
//   blend           rgba x u_vColourBlend.
//   flash           rgb mixed toward u_vFlash.rgb by its alpha.
//   blink (9)       alpha 0 while u_fBlinkState is 0.
//   reveal          alpha x the reveal's alpha (below).
// Shape, about the centre, in this order: shear (skew, slant), scale
// (pulse, jitter, reveal), turn (wobble, reveal, the curve's tangent), then
// offsets (wave, shake, wheel, reveal) and the matrix.
//   skew            a corner moves by (u_vSkew.x x its half height, u_vSkew.y
//                   x its half width): + x leans the top to the right.
//   slant (10)      as a skew of D20 in x.
//   wave (1)        y += D0 sin(D2 t - radians(D1) i): D0 pixels, D1 degrees
//                   of phase per glyph, D2 radians per clock unit.
//   shake (2)       x, y += D3 x a random -1..1, new every 1 / D4 clock units.
//   wobble (4)      turn by D8 sin(2 pi t / D7) radians (D7 the period).
//   pulse (5)       scale 1 + D9 (1 + sin(D10 t - i)) / 2.
//   wheel (6)       offset D11 (cos a, sin a), a = D13 t + D12 i.
//   jitter (8)      scale from D17 to D18 at random, new every 1 / D19 units.
// Dk is entry k of u_aDataFields.
//
// In-line sprites (flag 0, animated): word = 4096 S + 64 F + image, so
// S = floor(word / 4096), F = floor(rest / 64) (0 reads as 64, taking its
// carry back from S), image = rest mod 64. The quad shows only while
// image = floor(t S / 1024) (mod F); the other frames' quads collapse. At
// S = 4096 (speed 4) the word passes 2^24 and loses its lowest bit.
//
// Curve: when (b0, b1) differs from (b4, b5) of u_aBezier (the layout's own
// test for laying glyphs on a curve, so six zeros leave positions alone),
// the glyph's centre is the cubic from (0, 0) through (b0, b1), (b2, b3),
// (b4, b5) at the parameter in_Position.x (0..1), moved along the curve's
// normal by the glyph's height in_Position.y, and the glyph turns with the
// tangent.
//
// Reveal (u_iTypewriter*, u_fTypewriter*, u_vTypewriter*): method 0 shows
// every glyph. Otherwise q is the glyph's index (its line with
// u_iTypewriterUseLines), counted from the end (charMax - 1 - q) when
// u_iTypewriterCharMax is not 0. Each of the three (head h, tail w) windows
// of u_fTypewriterWindowArray gives f = (h - q) / L clamped to 0..1, with
// L = min(smoothness, h - w); L <= 0 is a hard edge (f = 1 when q < h). The
// glyph takes the largest f. Methods 1 to 14 type in (v = f), 15 and up type
// out (v = 1 - f, ease method - 15). The ease e = ease(v): 1 linear,
// 2 quadratic, 3 cubic, 4 sine, 5 back, 6 elastic, 7 bounce (all easing
// out), anything else linear. The glyph starts offset by StartPos, scaled
// by StartScale and turned by StartRotation degrees, each easing away as e
// goes to 1; its alpha is v / AlphaDuration clamped (AlphaDuration <= 0:
// full alpha as soon as v > 0).
layout(std140) uniform VSBlock {
  mat4 kvg_Matrices[5];
  float u_fTime;
  vec4 u_vColourBlend;
  float u_fBlinkState;
  vec4 u_vGradient;
  vec2 u_vSkew;
  vec4 u_vFlash;
  vec2 u_vRegionActive;
  vec4 u_vRegionColour;
  float u_aDataFields[21];
  float u_aBezier[6];
  int u_iTypewriterUseLines;
  int u_iTypewriterMethod;
  int u_iTypewriterCharMax;
  float u_fTypewriterWindowArray[6];
  float u_fTypewriterSmoothness;
  vec2 u_vTypewriterStartPos;
  vec2 u_vTypewriterStartScale;
  float u_fTypewriterStartRotation;
  float u_fTypewriterAlphaDuration;
};
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec4 in_Colour;
layout(location = 3) in vec2 in_TextureCoord;
layout(location = 4) in vec2 in_Colour2;
out vec4 v_colour;
out vec2 v_uv;

const float kTau = 6.28318530718;

float fin(float v) { return isnan(v) || isinf(v) ? 0.0 : v; }
vec2 fin(vec2 v) { return vec2(fin(v.x), fin(v.y)); }
vec4 fin(vec4 v) { return vec4(fin(v.x), fin(v.y), fin(v.z), fin(v.w)); }
float D(int k) { return fin(u_aDataFields[k]); }
float safeDiv(float a, float b) { return abs(b) > 1e-6 ? a / b : 0.0; }
bool flag(int flags, int bit) { return ((flags >> bit) & 1) != 0; }

// A value 0..1 from two integers, the same on every run.
float random01(float a, float b, uint salt) {
  uint x = uint(int(a)) * 0x9E3779B9u ^ (uint(int(b)) + salt) * 0x85EBCA6Bu;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return float(x & 0xFFFFu) / 65535.0;
}

vec3 hsv(float h, float s, float v) {
  vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return v * mix(vec3(1.0), k, s);
}

// Turns by degrees with y pointing down: positive turns anticlockwise on screen.
vec2 turn(vec2 r, float degrees) {
  float a = radians(degrees);
  float c = cos(a), s = sin(a);
  return vec2(r.x * c + r.y * s, -r.x * s + r.y * c);
}

float ease(int method, float x) {
  float y = 1.0 - x;
  if (method == 2) return 1.0 - y * y;
  if (method == 3) return 1.0 - y * y * y;
  if (method == 4) return sin(x * kTau / 4.0);
  if (method == 5) return 1.0 + 2.70158 * -y * y * y + 1.70158 * y * y;
  if (method == 6) return x <= 0.0 || x >= 1.0 ? x : pow(2.0, -10.0 * x) * sin((x * 10.0 - 0.75) * kTau / 3.0) + 1.0;
  if (method == 7) {
    if (x < 1.0 / 2.75) return 7.5625 * x * x;
    if (x < 2.0 / 2.75) return 7.5625 * (x - 1.5 / 2.75) * (x - 1.5 / 2.75) + 0.75;
    if (x < 2.5 / 2.75) return 7.5625 * (x - 2.25 / 2.75) * (x - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (x - 2.625 / 2.75) * (x - 2.625 / 2.75) + 0.984375;
  }
  return x;
}

// How far the reveal has reached the glyph at q, 0..1.
float revealed(float q) {
  float smoothness = max(fin(u_fTypewriterSmoothness), 0.0);
  float best = 0.0;
  for (int w = 0; w < 3; ++w) {
    float head = fin(u_fTypewriterWindowArray[2 * w]);
    float tail = fin(u_fTypewriterWindowArray[2 * w + 1]);
    float trail = min(smoothness, head - tail);
    float f = trail > 1e-4 ? clamp((head - q) / trail, 0.0, 1.0) : (q < head ? 1.0 : 0.0);
    best = max(best, f);
  }
  return best;
}

vec3 cycleColour(vec4 values, float t) {
  float hues[4] = float[4](values.r, values.g, values.b, values.a);
  int n = 0;
  for (int k = 0; k < 4 && hues[k] > 0.0; ++k) n = k + 1;
  if (n == 0) return vec3(1.0);
  float stops = fract(D(14) * t / 100.0 / float(n)) * float(n);
  int k = int(floor(stops));
  float hue = mix(hues[k % n], hues[(k + 1) % n], stops - float(k));
  return hsv(hue, D(15) / 255.0, D(16) / 255.0);
}

void main() {
  float t = fin(u_fTime);
  int flags = int(in_Normal.z + 0.5);
  float glyph = floor(in_Position.z / 1000.0);
  float line = in_Position.z - 1000.0 * glyph;
  vec2 halfSize = vec2(in_Normal.x, in_Colour2.y);
  vec2 r = -halfSize;
  vec2 offset = vec2(0.0);
  float scaleBy = 1.0;
  vec2 scaleXY = vec2(1.0);
  float degrees = 0.0;
  bool hidden = false;

  // Colour.
  vec4 c = in_Colour;
  if (flag(flags, 7)) c = vec4(cycleColour(in_Colour, t), 1.0);
  if (flag(flags, 3)) c.rgb = mix(c.rgb, hsv(fract(D(6) * t + glyph / 12.0), 1.0, 1.0), D(5));
  vec2 region = fin(u_vRegionActive);
  vec4 regionColour = fin(u_vRegionColour);
  if (glyph >= region.x && glyph <= region.y) c.rgb = mix(c.rgb, regionColour.rgb, regionColour.a);
  vec4 gradient = fin(u_vGradient);
  if (in_Colour2.y < 0.0) c.rgb = mix(c.rgb, gradient.rgb, gradient.a);
  c *= fin(u_vColourBlend);
  vec4 flash = fin(u_vFlash);
  c.rgb = mix(c.rgb, flash.rgb, flash.a);
  if (flag(flags, 9) && fin(u_fBlinkState) < 0.5) c.a = 0.0;

  // Effects.
  vec2 skew = fin(u_vSkew);
  if (flag(flags, 10)) skew.x += D(20);
  r += vec2(skew.x * halfSize.y, skew.y * halfSize.x);
  if (flag(flags, 1)) offset.y += D(0) * sin(D(2) * t - radians(D(1)) * glyph);
  if (flag(flags, 2)) {
    float step = floor(t * D(4));
    offset += D(3) * (vec2(random01(glyph, step, 1u), random01(glyph, step, 2u)) * 2.0 - 1.0);
  }
  if (flag(flags, 4)) degrees += D(8) * sin(kTau * safeDiv(t, D(7))) * 360.0 / kTau;
  if (flag(flags, 5)) scaleBy *= 1.0 + D(9) * (1.0 + sin(D(10) * t - glyph)) * 0.5;
  if (flag(flags, 6)) {
    float a = D(13) * t + D(12) * glyph;
    offset += D(11) * vec2(cos(a), sin(a));
  }
  if (flag(flags, 8)) scaleBy *= mix(D(17), D(18), random01(glyph, floor(t * D(19)), 3u));

  // Animated in-line sprites show one frame's quad at a time.
  if (flag(flags, 0)) {
    float word = in_Normal.y;
    float speed = floor(word / 4096.0);
    float rest = word - speed * 4096.0;
    float frames = floor(rest / 64.0);
    float image = rest - frames * 64.0;
    if (frames < 0.5) {
      frames = 64.0;
      speed -= 1.0;
    }
    float shown = mod(floor(t * speed / 1024.0), frames);
    hidden = hidden || abs(mod(image, frames) - shown) > 0.5;
  }

  // Reveal.
  int method = u_iTypewriterMethod;
  if (method > 0) {
    float q = u_iTypewriterUseLines != 0 ? line : glyph;
    if (u_iTypewriterCharMax != 0) q = float(u_iTypewriterCharMax) - 1.0 - q;
    float f = revealed(q);
    float v = method >= 15 ? 1.0 - f : f;
    float e = ease(method >= 15 ? method - 15 : method, v);
    float alphaDuration = fin(u_fTypewriterAlphaDuration);
    c.a *= alphaDuration > 0.0 ? clamp(v / alphaDuration, 0.0, 1.0) : (v > 0.0 ? 1.0 : 0.0);
    offset += fin(u_vTypewriterStartPos) * (1.0 - e);
    scaleXY = mix(fin(u_vTypewriterStartScale), vec2(1.0), e);
    degrees += fin(u_fTypewriterStartRotation) * (1.0 - e);
  }

  r = turn(r * scaleBy * scaleXY, degrees);

  vec2 centre = in_Position.xy + halfSize;
  float b[6] = float[6](fin(u_aBezier[0]), fin(u_aBezier[1]), fin(u_aBezier[2]), fin(u_aBezier[3]),
                        fin(u_aBezier[4]), fin(u_aBezier[5]));
  if (b[0] != b[4] || b[1] != b[5]) {
    vec2 p1 = vec2(b[0], b[1]), p2 = vec2(b[2], b[3]), p3 = vec2(b[4], b[5]);
    float s = clamp(in_Position.x, 0.0, 1.0), u = 1.0 - s;
    vec2 at = 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s * p3;
    vec2 tangent = 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (p3 - p2);
    // Where the curve stops (both control offsets at its end), the chord leads.
    if (dot(tangent, tangent) < 1e-8) tangent = p3;
    tangent = dot(tangent, tangent) < 1e-8 ? vec2(1.0, 0.0) : normalize(tangent);
    vec2 normal = vec2(-tangent.y, tangent.x);
    centre = at + normal * in_Position.y;
    r = vec2(r.x * tangent.x - r.y * tangent.y, r.x * tangent.y + r.y * tangent.x);
  }

  vec2 corner = centre + r + offset;
  gl_Position = hidden ? vec4(2.0, 2.0, 2.0, 1.0) : vec4(corner, 0.0, 1.0) * kvg_Matrices[4];
  v_colour = c;
  v_uv = in_TextureCoord;
}
