// Physics particles of our own layer: group definitions and shapes, the
// group table, colours, removal at the next step, export to buffers,
// drawing in batcher-sized chunks and a particle coming to rest on a box.
#include "engine/data/Buffer.h"
#include "tests/object/physics_fixture.h"

namespace physics_particle_test {

struct RecordedBatch {
  void* texture;
  int32_t count;
};
std::vector<RecordedBatch> g_batches;
std::vector<PhysicsVertex> g_vertices;
int32_t g_frameWidth = 8;

class PhysicsParticleTest : public PhysicsWorldTest {
 protected:
  void SetUp() override {
    PhysicsWorldTest::SetUp();
    ASSERT_TRUE(Load({PhysicsObj("obj_box", 0.0f)}));
    MakeWorld(0.1f, 60);
    g_batches.clear();
    g_vertices.clear();
    g_frameWidth = 8;
    PhysicsService_Hooks.spriteFrame = [](int32_t sprite, int32_t frame, PhysicsSpriteFrame* out) {
      if (sprite != 3) return false;
      *out = PhysicsSpriteFrame{&g_batches, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 2.0f, g_frameWidth, 4, 4.0f, 2.0f, 2};
      out->u0 = float(frame);  // shows which frame was taken
      return true;
    };
    PhysicsService_Hooks.reserveTriangles = [](void* texture, int32_t count) {
      g_batches.push_back({texture, count});
      g_vertices.resize(g_vertices.size() + size_t(count));
      return g_vertices.data() + g_vertices.size() - size_t(count);
    };
  }
  void TearDown() override {
    g_vertices.clear();
    g_batches.clear();
    PhysicsWorldTest::TearDown();
  }
};

TEST_F(PhysicsParticleTest, GroupDefinitionsConvertTheirUnits) {
  g_physicsWorld->BeginParticleGroup(1, 2, 10, 20, 90, 30, 40, 90, 0x00332211u, 0.5f, 1.5f, 7);
  const PhysicsParticleGroupDef& d = g_physicsWorld->m_groupDef;
  EXPECT_FLOAT_EQ(d.angle, -PHYSICS_PI / 2.0f);
  EXPECT_FLOAT_EQ(d.angularVelocity, PHYSICS_PI / 2.0f);
  EXPECT_FLOAT_EQ(d.position.x, 1.0f);
  EXPECT_FLOAT_EQ(d.linearVelocity.y, 4.0f);
  EXPECT_EQ(d.colour[0], 0x11);
  EXPECT_EQ(d.colour[2], 0x33);
  EXPECT_EQ(d.colour[3], 127);  // trunc(0.5 x 255)
  EXPECT_EQ(d.userData, 7);
  g_physicsWorld->SetGroupShapeBox(0, 5);
  const auto* box = static_cast<const b2PolygonShape*>(d.shape);
  EXPECT_FLOAT_EQ(box->m_vertices[2].x, 0.1f);
  EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.5f);
  g_physicsWorld->SetGroupShapePolygon();
  for (int k = 0; k < 9; ++k) g_physicsWorld->AddGroupPoint(float(k), float(k * k));
  EXPECT_EQ(static_cast<const b2PolygonShape*>(d.shape)->m_count, 8);
}

TEST_F(PhysicsParticleTest, TheGroupTableGrowsAndReusesSlots) {
  g_physicsWorld->m_particles.m_radius = 0.25f;
  g_physicsWorld->BeginParticleGroup(0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
  g_physicsWorld->SetGroupShapeBox(10, 10);
  const size_t sizes[] = {1, 3, 3, 6, 6, 6};
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(g_physicsWorld->EndParticleGroup(), k);
    EXPECT_EQ(g_physicsWorld->m_groupTable.size(), sizes[k]);
  }
  // Two groups of one shape hold as many particles each.
  const float n0 = g_physicsWorld->ParticleGroupValue(0, PHYSICS_GROUP_COUNT);
  EXPECT_GT(n0, 0.0f);
  EXPECT_EQ(g_physicsWorld->ParticleGroupValue(1, PHYSICS_GROUP_COUNT), n0);
  g_physicsWorld->DeleteParticleGroup(0);
  EXPECT_EQ(g_physicsWorld->ParticleGroupValue(0, PHYSICS_GROUP_COUNT), 0.0f);
  EXPECT_EQ(g_physicsWorld->EndParticleGroup(), 0);
  // Deleted particles leave at the next step; the others keep their order.
  const int32_t before = g_physicsWorld->m_particles.Count();
  g_physicsWorld->Update(60, false);
  EXPECT_EQ(g_physicsWorld->m_particles.Count(), before - int32_t(n0));
  EXPECT_EQ(g_physicsWorld->ParticleGroupValue(0, PHYSICS_GROUP_COUNT), n0);
  g_physicsWorld->JoinParticleGroups(1, 2);
  EXPECT_EQ(g_physicsWorld->ParticleGroupValue(1, PHYSICS_GROUP_COUNT), 2 * n0);
  EXPECT_EQ(g_physicsWorld->ParticleGroup(2), nullptr);
}

TEST_F(PhysicsParticleTest, ExportWritesTheFieldsAndKeepsThePosition) {
  g_physicsWorld->CreateParticle(5, 10, 20, 0, 0, 0x0000FF, 1.0f, 3);
  g_physicsWorld->CreateParticle(6, 30, 40, 0, 0, 0xFF0000, 0.5f, -4);
  IBuffer buffer(64, BUFFER_GROW, 1);
  buffer.Seek(0, 4);
  g_physicsWorld->WriteParticleData(&buffer, 3, 0, 2);
  EXPECT_EQ(buffer.position, 4);
  EXPECT_EQ(buffer.usedSize, 4 + 24);
  RValue v;
  RValue_InitUndefined(&v);
  const double expected[] = {5, 10, 20, 6, 30, 40};
  const int32_t types[] = {BUFFER_U32, BUFFER_F32, BUFFER_F32, BUFFER_U32, BUFFER_F32, BUFFER_F32};
  for (int k = 0; k < 6; ++k) {
    buffer.Read(types[k], &v);
    EXPECT_NEAR(RValue_GetReal(&v), expected[k], 1e-4) << k;
  }
  // Colour as 0xAARRGGBB and the category.
  buffer.Seek(0, 0);
  g_physicsWorld->WriteParticleData(&buffer, 8 | 16, 1, 2);
  buffer.Read(BUFFER_U32, &v);
  EXPECT_EQ(uint32_t(RValue_GetReal(&v)), 0x7F0000FFu);
  buffer.Read(BUFFER_S32, &v);
  EXPECT_EQ(RValue_GetReal(&v), -4.0);
  // Bad ranges write nothing.
  const int32_t used = buffer.usedSize;
  for (auto range : {std::pair{-1, 1}, std::pair{2, 2}, std::pair{1, 0}, std::pair{0, 3}}) {
    g_physicsWorld->WriteParticleData(&buffer, 31, range.first, range.second);
    EXPECT_EQ(buffer.usedSize, used);
  }
}

TEST_F(PhysicsParticleTest, DrawingMakesOneQuadPerSelectedParticleInChunks) {
  for (int32_t k = 0; k < 2731; ++k) g_physicsWorld->CreateParticle(0, float(k), 0, 0, 0, 0x123456, 1.0f, 0);
  g_physicsWorld->CreateParticle(4, 0, 0, 0, 0, 0, 1.0f, 9);  // flags not in the mask below
  g_physicsWorld->DrawParticleSprites(1, 0, 3, 5);
  ASSERT_EQ(g_batches.size(), 2u);
  EXPECT_EQ(g_batches[0].count, 16380);
  EXPECT_EQ(g_batches[1].count, 6);
  EXPECT_EQ(g_vertices[0].u, 1.0f);  // frame 5 of 2 is frame 1
  // The first quad: left = x + 1 - 4, top = y + 2 - 2, the particle's colour.
  EXPECT_FLOAT_EQ(g_vertices[0].x, -3.0f);
  EXPECT_FLOAT_EQ(g_vertices[0].y, 0.0f);
  EXPECT_FLOAT_EQ(g_vertices[2].x, 5.0f);
  EXPECT_EQ(g_vertices[0].colour, 0xFF123456u);
  // A frame of width 0 draws one pixel wide; an unknown sprite draws nothing.
  g_batches.clear();
  g_vertices.clear();
  g_frameWidth = 0;
  g_physicsWorld->DrawParticleSprites(4, 9, 3, 0);
  ASSERT_EQ(g_batches.size(), 1u);
  EXPECT_EQ(g_batches[0].count, 6);
  EXPECT_FLOAT_EQ(g_vertices[1].x - g_vertices[0].x, 1.0f);
  g_batches.clear();
  g_physicsWorld->DrawParticleSprites(0, 0, 4, 0);
  EXPECT_TRUE(g_batches.empty());
}

TEST_F(PhysicsParticleTest, AParticleComesToRestOnAStaticBox) {
  Body(0, 50, 100);  // top at y = 95
  g_physicsWorld->m_particles.m_radius = 0.2f;
  const int32_t p = g_physicsWorld->CreateParticle(0, 50, 0, 0, 0, 0xFFFFFF, 1.0f, 0);
  for (int frame = 0; frame < 180; ++frame) g_physicsWorld->Update(60, false);
  const b2Vec2 at = g_physicsWorld->m_particles.m_positions[size_t(p)];
  EXPECT_FLOAT_EQ(at.x, 5.0f);
  // Resting on the box's skin: its top (9.5 m) less the skin (0.01 m) and the radius.
  EXPECT_EQ(at.y, 0x1.2947aep+3f);
  EXPECT_LT(g_physicsWorld->m_particles.m_velocities[size_t(p)].Length(), 0.2f);
  // Flag 2 removes it at the next step.
  g_physicsWorld->DeleteParticle(p);
  EXPECT_EQ(g_physicsWorld->m_particles.Count(), 1);
  g_physicsWorld->Update(60, false);
  EXPECT_EQ(g_physicsWorld->m_particles.Count(), 0);
}

}  // namespace physics_particle_test
