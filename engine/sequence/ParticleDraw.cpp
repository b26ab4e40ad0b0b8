// Drawing particle systems: the built-in shape textures, the embedded
// images of the data file that replace them, and one quad (or sprite frame)
// per particle. Invariants: the blend states found at the start of an
// emitter's particles are in place again when it ends, however the drawing
// stops; a shape with neither a replacement image nor a texture is skipped.
#include <cmath>
#include <cstring>

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/WindowControl.h"
#include "engine/sequence/Particle.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/TextureTable.h"

namespace {

// The position is the shape number, shared with both arrays below. Particle_FindShapeImages
// searches by these names, so reordering them would pair shapes with the wrong images.
constexpr const char* kParticleShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

// Owned here: loaded by Particle_InitShapeTextures and released by Particle_FreeShapeTextures.
GPUTexture* g_particleShapeTextures[kParticleShapeCount] = {};
// Borrowed entries that are not freed here. One with a page takes precedence over the texture of
// the same shape.
const EmbeddedImageEntry* g_particleShapeImages[kParticleShapeCount] = {};

constexpr int32_t kParticleWorldMatrix = 2;
constexpr float kParticleIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The blend states an emitter's additive particles change.
struct ParticleBlendStates {
  int32_t values[4];
  static constexpr int32_t kIndices[4] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
  // Captures the current states, so it must be constructed before the first GR_SetBlendMode call
  // of the emitter.
  ParticleBlendStates() {
    for (int i = 0; i < 4; ++i) values[i] = GR_RenderStates().GetRenderState(kIndices[i]);
  }
  void Restore() const {
    for (int i = 0; i < 4; ++i) GR_RenderStates().SetRenderState(kIndices[i], values[i]);
  }
};

// The built-in texture's quad: 64 x 64 at size 1, centred on whole pixels.
void ParticleShapeQuad(GPUTexture* texture, float x, float y, float xsize, float ysize, float degrees, uint32_t colour,
                       float alpha) {
  // Only the centre is cut to whole pixels, so 10.7 becomes 10; the corners may still fall between
  // pixels.
  const float cx = std::trunc(x), cy = std::trunc(y);
  const float hx = 32.0f * xsize, hy = 32.0f * ysize;
  // Corners run clockwise from the top left, the order that kU, kV and the colours are indexed by.
  float dx[4] = {-hx, hx, hx, -hx};
  float dy[4] = {-hy, -hy, hy, hy};
  if (std::fabs(degrees) >= 0.0001f) {
    const float theta = degrees * 0.017453292f;
    const float c = std::cos(theta), s = std::sin(theta);
    for (int i = 0; i < 4; ++i) {
      // With y pointing down this turns anticlockwise on screen: at 90 degrees the corner (-32,
      // -32) moves to (-32, 32).
      const float rx = dx[i] * c + dy[i] * s;
      const float ry = -dx[i] * s + dy[i] * c;
      dx[i] = rx;
      dy[i] = ry;
    }
  }
  const uint32_t* colours = GR_GetQuadColours(colour, alpha);
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, texture, kVF_TextureColourPosition, 6));
  if (v == nullptr) return;
  // Two triangles share corners 0 and 2, so four corners fill the six reserved vertices.
  static constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
  static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    const int k = kCorner[i];
    v[i].u = kU[k];
    v[i].v = kV[k];
    v[i].colour = colours[k];
    v[i].x = cx + dx[k];
    v[i].y = cy + dy[k];
    v[i].z = GR_Depth;
  }
}

// Draws one particle; false when the emitter's drawing must stop.
bool ParticleDrawOne(const ParticleSystem* s, Particle* p, float ox, float oy, uint32_t colour, float alpha,
                     bool* additive, const ParticleBlendStates& saved) {
  const ParticleType* t = ParticleType_Get(p->type);
  // A particle whose type is gone is skipped, and the rest of the emitter still draws.
  if (!t) return true;
  CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
  GPUTexture* texture = nullptr;
  const EmbeddedImageEntry* image = nullptr;
  if (sprite) {
    if (sprite->frameCount <= 0) return false;
    if (t->animate) {
      if (t->stretch) {
        // Spreads the frames over the lifetime: age 15 of 30 with 8 frames gives 4, plus the start
        // frame. ParticleDrawEmitter guarantees a positive life.
        p->frame = float(p->age) * float(sprite->frameCount) / float(p->life) + float(p->startFrame);
      } else {
        const double fps = sprite->kind == SPRITE_SKELETON ? GameClock_GetFPS(GameClock_Main()) : 1.0;
        // The frame advances as part of drawing: by 1 for ordinary sprites, and by 1/60 for a
        // skeleton at 60 frames per second.
        if (fps > 0.0) p->frame += float(1.0 / fps);
      }
    }
  } else {
    if (t->shape < 0 || t->shape >= kParticleShapeCount) return false;
    image = g_particleShapeImages[t->shape];
    if (!image || !image->page) {
      image = nullptr;
      texture = g_particleShapeTextures[t->shape];
      if (!texture) return true;
    }
  }
  const float angle =
      p->angle + (t->angleRelative ? p->direction : 0.0f) + Particle_Wiggle(p->age, p->seed, 16, 2) * t->angleWiggle;
  const float sizeWiggle = Particle_Wiggle(p->age, p->seed, 16, 1);
  // Wiggle is added before scaling: size 1 with a wiggle of 0.1 and scale 2 gives 2.2. Both axes
  // share one wiggle value.
  const float xs = (p->xsize + sizeWiggle * t->sizeXWiggle) * t->xscale;
  const float ys = (p->ysize + sizeWiggle * t->sizeYWiggle) * t->yscale;
  // Blend states change only when a particle differs from the one before, which spares state
  // changes in a uniform run.
  if (t->additive && !*additive) {
    GR_SetBlendMode(1);
    *additive = true;
  } else if (!t->additive && *additive) {
    saved.Restore();
    *additive = false;
  }
  const uint32_t c = Colour_Multiply(s->colour, Colour_Multiply(p->colour, colour));
  const float a = s->alpha * p->alpha * alpha;
  const float x = ox + p->x, y = oy + p->y;
  if (sprite) {
    sprite->Draw(p->frame, x, y, xs, ys, angle, c, a);
  } else if (image) {
    // The origin 32, 32 centres a 64-pixel image. This call takes radians, while the sprite and
    // quad paths take degrees.
    GR_TPE_DrawExt(const_cast<TexturePageEntry*>(image->page), 32.0f, 32.0f, x, y, xs, ys, angle * 0.017453292f,
                   int32_t(c), a);
  } else {
    ParticleShapeQuad(texture, x, y, xs, ys, angle, c, a);
  }
  return true;
}

void ParticleDrawEmitter(const ParticleSystem* s, ParticleEmitter* e, uint32_t colour, float alpha) {
  // Global-space particles already hold room positions, so adding the system's position would
  // shift them twice.
  const float ox = s->globalSpace ? 0.0f : s->x;
  const float oy = s->globalSpace ? 0.0f : s->y;
  const ParticleBlendStates saved;
  bool additive = false;
  const int32_t n = e->particleCount;
  for (int32_t k = 0; k < n; ++k) {
    // With 3 particles, old to new visits 0, 1, 2 and the other order 2, 1, 0.
    Particle* p = e->particles[size_t(s->oldToNew ? k : n - 1 - k)];
    // A particle without life ends the pass, which also keeps the division by life in
    // ParticleDrawOne from meeting zero.
    if (p->life <= 0) break;
    if (!ParticleDrawOne(s, p, ox, oy, colour, alpha, &additive, saved)) break;
  }
  if (additive) saved.Restore();
}

void ParticleTranslation(float out[16], float x, float y) {
  Matrix_Identity(out);
  // Elements 12 and 13 hold the translation, so in the products below the left matrix applies
  // first.
  out[12] = x;
  out[13] = y;
}

}  // namespace

const char* Particle_ShapeName(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? kParticleShapeNames[shape] : nullptr;
}

// Mirrors the choice of picture in ParticleDrawOne; the two must change together.
bool Particle_ShapeDrawable(int32_t shape) {
  if (shape < 0 || shape >= kParticleShapeCount) return false;
  const EmbeddedImageEntry* image = g_particleShapeImages[shape];
  return (image && image->page) || g_particleShapeTextures[shape];
}

void ParticleSystem_Draw(int32_t system, uint32_t colour, float alpha) {
  const ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  float saved[16];
  if (s->globalSpace) {
    // Global-space systems draw under an identity world matrix. The caller's matrix is put back
    // afterwards, and the view is marked changed after each switch.
    GR_GetMatrix(kParticleWorldMatrix, saved);
    GR_SetMatrix(kParticleWorldMatrix, kParticleIdentity);
    View_MarkChanged();
  }
  for (ParticleEmitter* e : s->emitters)
    if (e->enabled) ParticleDrawEmitter(s, e, colour, alpha);
  if (s->globalSpace) {
    GR_SetMatrix(kParticleWorldMatrix, saved);
    View_MarkChanged();
  }
}

void ParticleSystem_DrawIt(int32_t system) {
  const ParticleSystem* s = ParticleSystem_Get(system);
  if (!s) return;
  float to[16], rotation[16], back[16], current[16], a[16], b[16], world[16];
  // Moves the system's position to the origin, rotates, and moves back, so a system at (100, 50)
  // turns about that point before the current world matrix applies.
  ParticleTranslation(to, -s->x, -s->y);
  Matrix_BuildRotationZ(rotation, s->angle);
  ParticleTranslation(back, s->x, s->y);
  GR_GetMatrix(kParticleWorldMatrix, current);
  Matrix_Multiply(a, to, rotation);
  Matrix_Multiply(b, a, back);
  Matrix_Multiply(world, b, current);
  // White and alpha 1 leave the system's own tint unchanged.
  ParticleSystem_DrawWithWorld(system, world, 0xFFFFFF, 1.0f);
}

void ParticleSystem_DrawWithWorld(int32_t system, const float world[16], uint32_t colour, float alpha) {
  if (!ParticleSystem_Exists(system)) return;
  float saved[16];
  // Saved before the switch and restored after drawing, so the caller's world matrix survives.
  GR_GetMatrix(kParticleWorldMatrix, saved);
  ParticleSystem_SetDrawMatrix(system, world);
  GR_SetMatrix(kParticleWorldMatrix, world);
  ParticleSystem_Draw(system, colour, alpha);
  GR_SetMatrix(kParticleWorldMatrix, saved);
}

void Particle_InitShapeTextures() {
  // Slots already filled are kept, so a repeated call does not leak textures. Image numbers start
  // at 1, so shape 0 loads image 1.
  for (int32_t i = 0; i < kParticleShapeCount; ++i)
    if (!g_particleShapeTextures[i]) g_particleShapeTextures[i] = EmbeddedImage_Load(i + 1);
}

void Particle_FreeShapeTextures() {
  // Iterating by reference lets the slot itself be cleared, so a later Particle_InitShapeTextures
  // loads it again.
  for (GPUTexture*& t : g_particleShapeTextures) {
    if (t) FreeD3DTexture(t);
    t = nullptr;
  }
}

// Refreshes the whole array, so entries from an earlier lookup do not linger.
void Particle_FindShapeImages() {
  for (int32_t i = 0; i < kParticleShapeCount; ++i)
    g_particleShapeImages[i] = EmbeddedImages_Find(kParticleShapeNames[i], true);
}
