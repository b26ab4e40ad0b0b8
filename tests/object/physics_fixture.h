// The object world with a physics world as the current room's: objects that
// use physics get bodies from a box or circle shape, a fake sprite makes
// them eligible, the phy_ variables are reachable by name, and debug
// drawing is recorded.
// Invariant: every test leaves the physics hooks, the instance hooks, the
// variable table, the templates and the check reports as it found them; the
// world is freed before the room's instances.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/physics/PhysicsBuiltins.h"
#include "engine/object/physics/PhysicsWorld.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Variable.h"
#include "tests/object/object_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

// One call of the recording draw hooks.
struct PhysicsDrawCall {
  std::string what;  // "line", "triangle", "ellipse", "filled ellipse"
  uint32_t colour;
  float a, b, c, d;
};

inline std::vector<PhysicsDrawCall> g_physicsDraws;
inline uint32_t g_physicsDrawColour = 0;
inline CRoomPhysicsWorld* g_physicsWorld = nullptr;
inline double g_physicsGameSpeed = 60.0;

// A built-in called with self and other, the way an event calls it.
inline CValue PhysicsCall(CInstance* self, const char* name, std::initializer_list<CValue> args,
                          CInstance* other = nullptr) {
  return CallBuiltin(name, args, self, other);
}

class PhysicsWorldTest : public ObjectWorldTest {
 protected:
  void SetUp() override {
    ObjectWorldTest::SetUp();
    savedPhysics_ = PhysicsService_Hooks;
    savedInstance_ = Instance_Hooks;
    savedRoom_ = Room_Hooks;
    g_physicsDraws.clear();
    g_physicsDrawColour = 0;
    g_physicsGameSpeed = 60.0;
    PhysicsServiceHooks h{};
    h.currentWorld = [] { return g_physicsWorld; };
    h.getDrawColour = [] { return g_physicsDrawColour; };
    h.setDrawColour = [](uint32_t c) { g_physicsDrawColour = c; };
    h.drawLine = [](float x1, float y1, float x2, float y2) {
      g_physicsDraws.push_back({"line", g_physicsDrawColour, x1, y1, x2, y2});
    };
    h.drawTriangle = [](float x1, float y1, float x2, float y2, float, float, bool) {
      g_physicsDraws.push_back({"triangle", g_physicsDrawColour, x1, y1, x2, y2});
    };
    h.drawEllipse = [](float x1, float y1, float x2, float y2, bool outline) {
      g_physicsDraws.push_back({outline ? "ellipse" : "filled ellipse", g_physicsDrawColour, x1, y1, x2, y2});
    };
    h.setCurrentWorld = [](CRoomPhysicsWorld* w) {
      if (!g_room || !g_room->exists) return false;
      delete g_physicsWorld;
      g_physicsWorld = w;
      return true;
    };
    PhysicsService_Hooks = h;
    Instance_Hooks.spriteInfo = [](int32_t index, InstanceSpriteInfo* out) {
      if (index != 0) return false;
      *out = InstanceSpriteInfo{16, 16, 0, 0, 1, 0, 0, false};
      return true;
    };
    Room_Hooks.gameClockGetFPS = [] { return g_physicsGameSpeed; };
    if (BuiltinVariable_Find("phy_position_x") < 0) {
      Physics_RegisterVariables();
      registeredVariables_ = true;
    }
    g_physicsWorld = nullptr;
  }

  void TearDown() override {
    FreeWorld();
    FixtureTemplate_DeleteAll();
    Physics_DisableAssertReports();
    if (registeredVariables_) BuiltinVariable_Free();
    PhysicsService_Hooks = savedPhysics_;
    Instance_Hooks = savedInstance_;
    Room_Hooks = savedRoom_;
    g_physicsDraws.clear();
    ObjectWorldTest::TearDown();
  }

  CRoomPhysicsWorld* MakeWorld(float scale = 0.1f, int32_t speed = 60) {
    FreeWorld();
    g_physicsWorld = new CRoomPhysicsWorld(scale, speed);
    return g_physicsWorld;
  }
  void FreeWorld() {
    delete g_physicsWorld;
    g_physicsWorld = nullptr;
  }

  // A physics object with a 10 x 10 px box centred on its origin (or a circle).
  static DataFileObjectDesc PhysicsObj(const std::string& name, float density,
                                       std::vector<DataFileObjectEventDesc> events = {}, bool sensor = false) {
    DataFileObjectDesc d = Obj(name, -1, std::move(events));
    d.sprite = 0;
    d.usesPhysics = true;
    d.shape = 1;
    d.density = density;
    d.restitution = 0.0f;
    d.linearDamping = 0.0f;
    d.angularDamping = 0.0f;
    d.isSensor = sensor;
    d.vertices = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    return d;
  }

  // An instance of the object with its body in the current world.
  CInstance* Body(int32_t object, float x, float y) {
    CInstance* in = Spawn(object, x, y);
    Physics_CreateObjectBody(in, g_physicsWorld);
    return in;
  }

  static b2Body* B(const CInstance* in) { return Physics_BodyOf(in) ? Physics_BodyOf(in)->body : nullptr; }

  // A built-in variable of the instance (array index i).
  static RValue Get(CInstance* self, const char* name, int32_t i = int32_t(0x80000000)) {
    RValue out;
    out.kind = VALUE_UNDEFINED;
    BuiltinVariable_Get(self, BuiltinVariable_Find(name), i, &out);
    return out;
  }
  static bool Set(CInstance* self, const char* name, double value) {
    RValue v;
    v.kind = VALUE_REAL;
    v.real = value;
    return BuiltinVariable_Set(self, BuiltinVariable_Find(name), int32_t(0x80000000), &v);
  }

  PhysicsServiceHooks savedPhysics_{};
  InstanceHooks savedInstance_{};
  RoomHooks savedRoom_{};
  bool registeredVariables_ = false;
};
