// The legacy effects: twelve one-call bursts (explosion, ring, smoke, rain
// ...) on two shared systems, or on a per-layer system, using 35 particle
// types made once and re-tuned before every burst. Invariants: the types
// are either all made (their indexes recorded) or all forgotten together;
// every burst sets each property group it uses in full, so nothing one
// effect sets leaks into another's burst; speeds and lives scale with the
// measured frame rate so effects look alike at any rate.
#include <cmath>

#include "engine/room/LayerBuiltins.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/sequence/Particle.h"
#include "engine/value/Error.h"
#include "engine/value/Random.h"

namespace {

constexpr int32_t kEffectTypeCount = 35;

int32_t g_effectBelow = -1;
int32_t g_effectAbove = -1;
bool g_effectTypesMade = false;
int32_t g_effectTypes[kEffectTypeCount];

// Type slots, in the order they are made.
enum EffectType : int32_t {
  ET_EXPLOSION_SMALL_1 = 0,  // then small 2, medium 1, medium 2, large 1, large 2
  ET_RING = 6,               // small, medium, large
  ET_ELLIPSE = 9,
  ET_FIREWORK = 12,  // three; the second is used
  ET_SMOKE = 15,
  ET_SMOKE_UP = 18,
  ET_STAR = 21,
  ET_SPARK = 24,
  ET_FLARE = 27,
  ET_CLOUD = 30,
  ET_RAIN = 33,
  ET_SNOW = 34,
};

// 0 small, 2 large, anything else medium.
int32_t EffectSizeIndex(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

// Lives in steps at the speed factor: a / e rounded.
int32_t EffectLife(double a, double e) { return Particle_ClampToInt(std::round(a / e)); }

void EffectLifeRange(int32_t t, double a, double b, double e) {
  ParticleType_SetLife(t, EffectLife(a, e), EffectLife(b, e));
}

void EffectSpinAll(int32_t t) { ParticleType_SetOrientation(t, 0, 360, 0, 0, false); }

void EffectBurst(int32_t system, int32_t t, float x, float y, uint32_t colour, int32_t count) {
  Particles_CreateColour(system, x, y, t, colour, count);
}

// Smoke puffs one at a time, spread over an s x s square around (x, y).
void EffectSpread(int32_t system, int32_t t, float x, float y, uint32_t colour, int32_t count, int32_t s) {
  for (int32_t k = 0; k < count; ++k) {
    const int32_t dy = int32_t(Random_Int(s));
    const int32_t dx = int32_t(Random_Int(s));
    EffectBurst(system, t, x - float(s) / 2 + float(dx), y - float(s) / 2 + float(dy), colour, 1);
  }
}

// Rain and snow fall over the whole room from just above it.
void EffectWeather(int32_t system, int32_t t, uint32_t colour, int32_t count, float xShift) {
  const CRoom* room = Room_Current();
  if (!room) return;
  for (int32_t k = 0; k < count; ++k) {
    const double x = Random_Real(1.0) * 1.2 * room->width + xShift;
    const double y = Random_Real(20.0) - 30.0;
    EffectBurst(system, t, float(x), float(y), colour, 1);
  }
}

void EffectRun(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  const double e = Effect_SpeedFactor();
  const float ef = float(e);
  const int32_t z = EffectSizeIndex(size);
  auto type = [](int32_t slot) { return g_effectTypes[slot]; };
  switch (kind) {
    case 0: {  // explosion: a burst of puffs and one dark core
      static const float kSize1[3][2] = {{0.1f, 0.05f}, {0.3f, 0.1f}, {0.4f, 0.2f}};
      static const float kSize2[3][2] = {{0.1f, 0.1f}, {0.3f, 0.2f}, {0.4f, 0.4f}};
      static const float kSpeed[3][2] = {{2, -0.1f}, {4, -0.18f}, {7, -0.2f}};
      static const double kLife[3][2] = {{10, 15}, {12, 17}, {15, 20}};
      const int32_t t1 = type(ET_EXPLOSION_SMALL_1 + 2 * z), t2 = type(ET_EXPLOSION_SMALL_1 + 2 * z + 1);
      ParticleType_SetShape(t1, 10);
      ParticleType_SetSize(t1, kSize1[z][0], kSize1[z][0], kSize1[z][1] * ef, 0);
      EffectSpinAll(t1);
      ParticleType_SetDirection(t1, 0, 360, 0, 0);
      ParticleType_SetSpeed(t1, kSpeed[z][0] * ef, kSpeed[z][0] * ef, kSpeed[z][1] * ef, 0);
      ParticleType_SetAlpha2(t1, 0.6f, 0);
      EffectLifeRange(t1, kLife[z][0], kLife[z][1], e);
      EffectBurst(system, t1, x, y, colour, 20);
      ParticleType_SetShape(t2, 10);
      ParticleType_SetSize(t2, kSize2[z][0], kSize2[z][0], kSize2[z][1] * ef, 0);
      EffectSpinAll(t2);
      ParticleType_SetAlpha2(t2, 0.8f, 0);
      const int32_t life = ParticleType_Get(t1)->lifeMax;
      ParticleType_SetLife(t2, life, life);
      EffectBurst(system, t2, x, y, 0, 1);
      return;
    }
    case 1:
    case 2: {  // ring and ellipse: one growing, fading ring
      static const float kGrow[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
      static const double kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
      const int32_t t = type((kind == 1 ? ET_RING : ET_ELLIPSE) + z);
      ParticleType_SetShape(t, 6);
      ParticleType_SetSize(t, 0, 0, kGrow[kind - 1][z] * ef, 0);
      ParticleType_SetAlpha2(t, 1, 0);
      if (kind == 2) ParticleType_SetScale(t, 1, 0.5f);
      EffectLifeRange(t, kLife[z][0], kLife[z][1], e);
      EffectBurst(system, t, x, y, colour, 1);
      return;
    }
    case 3: {  // firework: flares thrown out and pulled down
      static const float kSpeed[3] = {3, 6, 8};
      static const float kGravity[3] = {0.1f, 0.15f, 0.17f};
      static const double kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}};
      static const int32_t kCount[3] = {75, 150, 250};
      const int32_t t = type(ET_FIREWORK + 1);
      ParticleType_SetShape(t, 8);
      ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
      ParticleType_SetSpeed(t, 0.5f * ef, kSpeed[z] * ef, 0, 0);
      ParticleType_SetDirection(t, 0, 360, 0, 0);
      ParticleType_SetAlpha2(t, 1, 0.4f);
      ParticleType_SetGravity(t, kGravity[z] * ef, 270);
      EffectLifeRange(t, kLife[z][0], kLife[z][1], e);
      EffectBurst(system, t, x, y, colour, kCount[z]);
      return;
    }
    case 4:
    case 5: {  // smoke, standing or rising
      static const float kSize[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
      static const float kRise[3][2] = {{3, 4}, {5, 6}, {6, 7}};
      static const double kLife[3] = {25, 30, 50};
      static const int32_t kCount[3] = {6, 11, 16};
      static const int32_t kSpread[3] = {10, 30, 60};
      const int32_t t = type((kind == 4 ? ET_SMOKE : ET_SMOKE_UP) + z);
      ParticleType_SetShape(t, 10);
      ParticleType_SetSize(t, kSize[z][0], kSize[z][1], -0.01f * ef, 0);
      ParticleType_SetAlpha2(t, 0.4f, 0);
      EffectLifeRange(t, kLife[z], kLife[z], e);
      if (kind == 5) {
        ParticleType_SetSpeed(t, kRise[z][0] * ef, kRise[z][1] * ef, 0, 0);
        ParticleType_SetDirection(t, 90, 90, 0, 0);
      }
      EffectSpread(system, t, x, y, colour, kCount[z], kSpread[z]);
      return;
    }
    case 6:
    case 7:
    case 8: {  // star, spark and flare: one shrinking, turned shape
      static const float kSize[3][3] = {{0.4f, 0.4f, -0.02f}, {0.75f, 0.75f, -0.03f}, {1.2f, 1.2f, -0.04f}};
      static const int32_t kShape[3] = {4, 9, 8};
      static const int32_t kFirst[3] = {ET_STAR, ET_SPARK, ET_FLARE};
      static const double kLife[3] = {20, 25, 30};
      const int32_t t = type(kFirst[kind - 6] + z);
      ParticleType_SetShape(t, kShape[kind - 6]);
      // The small star's bounds are 0.4 and 0.3: sizes fall between them.
      const float max = kind == 6 && z == 0 ? 0.3f : kSize[z][1];
      ParticleType_SetSize(t, kSize[z][0], max, kSize[z][2] * ef, 0);
      EffectSpinAll(t);
      EffectLifeRange(t, kLife[z], kLife[z], e);
      EffectBurst(system, t, x, y, colour, 1);
      return;
    }
    case 9: {  // cloud: one large, flat, faint puff
      static const float kSize[3] = {2, 4, 8};
      const int32_t t = type(ET_CLOUD + z);
      ParticleType_SetShape(t, 10);
      ParticleType_SetSize(t, kSize[z], kSize[z], 0, 0);
      ParticleType_SetScale(t, 1, 0.5f);
      ParticleType_SetAlpha3(t, 0, 0.3f, 0);
      EffectLifeRange(t, 100, 100, e);
      EffectBurst(system, t, x, y, colour, 1);
      return;
    }
    case 10:
    case 11: {  // rain and snow over the current room
      const CRoom* room = Room_Current();
      static const int32_t kCount[2][3] = {{2, 5, 9}, {1, 3, 7}};
      const int32_t t = type(kind == 10 ? ET_RAIN : ET_SNOW);
      const double height = room ? double(room->height) : 0.0;
      if (kind == 10) {
        ParticleType_SetShape(t, 3);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * ef, 7 * ef, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha1(t, 0.4f);
        EffectLifeRange(t, height * 0.2, height * 0.2, e);
      } else {
        ParticleType_SetShape(t, 13);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(t, 0.6f);
        EffectSpinAll(t);
        ParticleType_SetSpeed(t, 2.5f * ef, 3 * ef, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        EffectLifeRange(t, height * 0.5, height * 0.5, e);
      }
      EffectWeather(system, t, colour, kCount[kind - 10][z], kind == 10 ? 0.0f : -60.0f);
      return;
    }
    default:
      return;
  }
}

// The system a layer's effects go to, made on that layer when it has none.
int32_t EffectLayerSystem(RoomLayer* layer) {
  if (!layer) return -1;
  // An index naming a system of another layer (its slot reused) is not this layer's.
  if (!ParticleSystem_Exists(layer->effectSystem) || ParticleSystem_GetLayer(layer->effectSystem) != layer->id)
    layer->effectSystem = ParticleSystem_CreateOnLayer(layer->id, false);
  return layer->effectSystem;
}

const char* EffectRunning() { return BuiltinFunction_Name(CurrentBuiltin); }

void EffectArgs(const RValue* args, int32_t first, int32_t* kind, float* x, float* y, int32_t* size, uint32_t* colour) {
  *kind = ZqrGI32(args, first);
  *x = ZqrGF(args, first + 1);
  *y = ZqrGF(args, first + 2);
  *size = ZqrGI32(args, first + 3);
  *colour = uint32_t(ZqrGI32(args, first + 4));
}

// below or above: the shared system, prepared first when never made.
void EffectCreateShared(const RValue* args, bool above) {
  int32_t kind = 0, size = 0;
  float x = 0, y = 0;
  uint32_t colour = 0;
  EffectArgs(args, 0, &kind, &x, &y, &size, &colour);
  if ((above ? g_effectAbove : g_effectBelow) == -1) Effect_Prepare();
  Effect_Create(above ? g_effectAbove : g_effectBelow, kind, x, y, size, colour);
}

}  // namespace

double Effect_SpeedFactor() {
  const int32_t f = Particle_ClampToInt(GameClock_GetFPS(GameClock_Main()));
  const int32_t m = Frame_Timing.framesLastSecond;
  if (f <= 30 || m <= 30) return 1.0;
  return double(f) / double(m) < 1.2 ? 30.0 / double(f) : 30.0 / double(m);
}

void Effect_Prepare() {
  if (!ParticleSystem_Exists(g_effectBelow)) {
    g_effectBelow = ParticleSystem_CreateOnLayer(-1, true);
    ParticleSystem_SetDepth(g_effectBelow, 50);
  }
  if (!ParticleSystem_Exists(g_effectAbove)) {
    g_effectAbove = ParticleSystem_CreateOnLayer(-1, true);
    ParticleSystem_SetDepth(g_effectAbove, -15000);
  }
  if (!g_effectTypesMade) {
    for (int32_t& t : g_effectTypes) t = ParticleType_Create();
    g_effectTypesMade = true;
  }
}

void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
  Effect_Prepare();
  EffectRun(system, kind, x, y, size, colour);
}

void Effect_Clear() {
  Particles_Clear(g_effectBelow);
  Particles_Clear(g_effectAbove);
}

void Effect_ForgetTypes() { g_effectTypesMade = false; }

void Effect_ForgetSystems() {
  g_effectBelow = g_effectAbove = -1;
  g_effectTypesMade = false;
}

int32_t Effect_SharedSystem(bool above) { return above ? g_effectAbove : g_effectBelow; }

int32_t Effect_TypeIndex(int32_t slot) {
  return g_effectTypesMade && slot >= 0 && slot < kEffectTypeCount ? g_effectTypes[slot] : -1;
}

void F_EffectCreateBelow(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { EffectCreateShared(args, false); }

void F_EffectCreateAbove(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { EffectCreateShared(args, true); }

void F_EffectCreateDepth(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t depth = ZqrGI32(args, 0);
  int32_t kind = 0, size = 0;
  float x = 0, y = 0;
  uint32_t colour = 0;
  EffectArgs(args, 1, &kind, &x, &y, &size, &colour);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  RoomLayer* layer = Layer_FindAtDepth(room, depth, true);
  if (!layer) layer = Layer_CreateDynamic(room, depth);
  Effect_Create(EffectLayerSystem(layer), kind, x, y, size, colour);
}

void F_EffectCreateLayer(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    const char* name = ZqrGS(args, 0);
    layer = room ? Layer_FindByName(room, name) : nullptr;
    if (!layer) Error_Raise("%s invalid argument %d layer name (%s) does not exist", EffectRunning(), 1, name);
  } else {
    const int32_t id = ZqrGRefRanged(args, 0, REFTYPE_LAYER, 0, nullptr, true, false);
    layer = room ? Layer_FindById(room, id) : nullptr;
    if (!layer) Error_Raise("%s invalid argument %d layer ID (%d) does not exist", EffectRunning(), 1, id);
  }
  if (!layer) return;
  int32_t kind = 0, size = 0;
  float x = 0, y = 0;
  uint32_t colour = 0;
  EffectArgs(args, 1, &kind, &x, &y, &size, &colour);
  Effect_Create(EffectLayerSystem(layer), kind, x, y, size, colour);
}

void F_EffectClear(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Effect_Clear(); }
