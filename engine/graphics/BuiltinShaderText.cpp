// The GLSL 330 programs of the four built-in shader pairs, computing exactly
// what BuiltinShaderMath.cpp computes on the CPU. Blocks are std140 and
// row-major so the constant buffers are read byte for byte as uploaded and
// row vectors multiply matrices unchanged; attribute locations are the
// positions in the pair's input signature (DrawSubmit.cpp). The recording
// device reads only the signature.
#include "engine/graphics/DrawSubmit.h"

namespace {

// Opens every vertex program, because GLSL wants #version ahead of any other statement. Matrices
// is three 64-byte matrices, 192 bytes, and Material four 4-byte scalars, 16 bytes, the sizes
// GR_BuiltinConstantsFromBuffers reads. Adding or moving a member here shifts the offsets behind
// it.
#define GR_SHADER_BLOCKS                                                                  \
  "#version 330 core\n"                                                                   \
  "layout(std140, row_major) uniform Matrices {\n"                                        \
  "  mat4 world; mat4 worldView; mat4 worldViewProjection;\n"                             \
  "};\n"                                                                                  \
  "layout(std140) uniform Material {\n"                                                   \
  "  int lightingEnable; int fogEnable; float fogStart; float rcpFogRange;\n"             \
  "};\n"

// Pasted inside main, so the program around it must declare inPosition and vFog. The position
// takes w = 1 so that the view's translation counts. With fogStart 100 and rcpFogRange 0.01, a
// vertex at view depth 150 gets 0.5 and one at 50 gets -0.5; the pixel program clamps after
// interpolation. The lit program pastes it before its early return, so fog is still computed with
// lighting off.
#define GR_SHADER_FOG                                                                     \
  "  vFog = 0.0;\n"                                                                       \
  "  if (fogEnable != 0) vFog = ((vec4(inPosition, 1.0) * worldView).z - fogStart) * rcpFogRange;\n"

// This pair has no texture coordinate, so it must be linked with kColourPixel, which reads only
// vColour and vFog. The vector stands left of the matrix, which makes it a row vector.
constexpr const char* kColourVertex = GR_SHADER_BLOCKS
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "out vec4 vColour;\n"
    "out float vFog;\n"
    "void main() {\n"
    "  gl_Position = vec4(inPosition, 1.0) * worldViewProjection;\n"
    "  vColour = inColour;\n" GR_SHADER_FOG "}\n";

// vUv is matched by name with the input of kTexturedPixel, so a rename has to be made in both
// programs and in the unlit and lit ones.
constexpr const char* kTexturedVertex = GR_SHADER_BLOCKS
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 1) in vec4 inColour;\n"
    "layout(location = 2) in vec2 inUv;\n"
    "out vec4 vColour;\n"
    "out vec2 vUv;\n"
    "out float vFog;\n"
    "void main() {\n"
    "  gl_Position = vec4(inPosition, 1.0) * worldViewProjection;\n"
    "  vColour = inColour;\n"
    "  vUv = inUv;\n" GR_SHADER_FOG "}\n";

// The normal is declared so the signature matches the lit pair's; unused.
constexpr const char* kUnlitVertex = GR_SHADER_BLOCKS
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 1) in vec3 inNormal;\n"
    "layout(location = 2) in vec4 inColour;\n"
    "layout(location = 3) in vec2 inUv;\n"
    "out vec4 vColour;\n"
    "out vec2 vUv;\n"
    "out float vFog;\n"
    "void main() {\n"
    "  gl_Position = vec4(inPosition, 1.0) * worldViewProjection;\n"
    "  vColour = inColour;\n"
    "  vUv = inUv;\n" GR_SHADER_FOG "}\n";

// Lights: {position or direction, range} then {colour}, eight of each kind.
// A point light cuts hard at its range; a vertex at the light itself has no
// direction to it and takes nothing (instead of dividing by zero).
constexpr const char* kLitVertex = GR_SHADER_BLOCKS
    "layout(std140) uniform Lights {\n"
    "  vec4 ambient; vec4 dirLights[16]; vec4 pointLights[16];\n"
    "};\n"
    "layout(location = 0) in vec3 inPosition;\n"
    "layout(location = 1) in vec3 inNormal;\n"
    "layout(location = 2) in vec4 inColour;\n"
    "layout(location = 3) in vec2 inUv;\n"
    "out vec4 vColour;\n"
    "out vec2 vUv;\n"
    "out float vFog;\n"
    "void main() {\n"
    "  vec4 p = vec4(inPosition, 1.0);\n"
    "  gl_Position = p * worldViewProjection;\n"
    "  vColour = inColour;\n"
    "  vUv = inUv;\n" GR_SHADER_FOG
    "  if (lightingEnable == 0) return;\n"
    "  vec3 n = (vec4(inNormal, 0.0) * world).xyz;\n"
    "  n = n / sqrt(dot(n, n));\n"
    "  vec3 negN = -n;\n"
    "  vec3 q = (p * world).xyz;\n"
    "  vec3 sum = vec3(0.0);\n"
    "  for (int i = 0; i < 8; ++i) {\n"
    "    sum += max(dot(negN, dirLights[2 * i].xyz), 0.0) * dirLights[2 * i + 1].rgb;\n"
    "  }\n"
    "  for (int i = 0; i < 8; ++i) {\n"
    "    vec3 d = q - pointLights[2 * i].xyz;\n"
    "    float distance = sqrt(dot(d, d));\n"
    "    if (!(distance < pointLights[2 * i].w) || distance == 0.0) continue;\n"
    "    sum += max(dot(negN, d / distance), 0.0) * pointLights[2 * i + 1].rgb;\n"
    "  }\n"
    "  vColour.rgb = min(sum * inColour.rgb + ambient.rgb, vec3(1.0));\n"
    "}\n";

// The fog colour is three floats because std140 would align a vec3 to 16 bytes and move it off
// offset 4. As written, the fog colour sits at 4, 8 and 12, alphaTestEnable at 16 and alphaRef at
// 20, and the block rounds up to 32 bytes.
#define GR_SHADER_PIXEL_HEAD                                                              \
  "#version 330 core\n"                                                                   \
  "layout(std140) uniform PixelConstants {\n"                                             \
  "  int pixelFogEnable; float fogR; float fogG; float fogB;\n"                           \
  "  int alphaTestEnable; float alphaRef;\n"                                              \
  "};\n"                                                                                  \
  "in vec4 vColour;\n"                                                                    \
  "in float vFog;\n"                                                                      \
  "out vec4 outColour;\n"

// Alpha is tested before fog and never fogged.
#define GR_SHADER_PIXEL_TAIL                                                              \
  "  if (alphaTestEnable != 0 && alphaRef >= c.a) discard;\n"                             \
  "  if (pixelFogEnable != 0) {\n"                                                        \
  "    float f = clamp(vFog, 0.0, 1.0);\n"                                                \
  "    c.rgb = c.rgb + f * (vec3(fogR, fogG, fogB) - c.rgb);\n"                           \
  "  }\n"                                                                                 \
  "  outColour = c;\n"                                                                    \
  "}\n"

// The local must be called c: the shared tail tests, fogs and outputs that name, and also closes
// main's brace.
constexpr const char* kColourPixel = GR_SHADER_PIXEL_HEAD
    "void main() {\n"
    "  vec4 c = vColour;\n" GR_SHADER_PIXEL_TAIL;

// The vertex alpha scales the texel's before the alpha test in the tail: 0.5 times 0.5 is tested
// as 0.25, so an alphaRef of 0.25 discards the pixel.
constexpr const char* kTexturedPixel = GR_SHADER_PIXEL_HEAD
    "in vec2 vUv;\n"
    "uniform sampler2D BaseTexture;\n"
    "void main() {\n"
    "  vec4 c = texture(BaseTexture, vUv) * vColour;\n" GR_SHADER_PIXEL_TAIL;

#undef GR_SHADER_BLOCKS
#undef GR_SHADER_FOG
#undef GR_SHADER_PIXEL_HEAD
#undef GR_SHADER_PIXEL_TAIL

}  // namespace

// Returns a pointer to a string literal, which lives as long as the program and must not be freed.
const char* GR_BuiltinShaderText(GR_BuiltinPair pair, bool pixel) {
  // Both tables are indexed by the pair's numeric value, so their order must follow the
  // enumerators of GR_BuiltinPair.
  static constexpr const char* kVertex[] = {kColourVertex, kTexturedVertex, kUnlitVertex, kLitVertex};
  // Three pairs share one pixel program because lighting is done per vertex and reaches the pixel
  // already folded into vColour.
  static constexpr const char* kPixel[] = {kColourPixel, kTexturedPixel, kTexturedPixel, kTexturedPixel};
  // A value outside the enumerators falls back to entry 0 instead of reading past the tables.
  const int index = pair >= kPair_Colour && pair <= kPair_Lit ? int(pair) : 0;
  return pixel ? kPixel[index] : kVertex[index];
}
