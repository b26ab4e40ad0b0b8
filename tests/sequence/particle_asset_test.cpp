// Particle-system assets from PSEM and PSYS chunks written by the data-file
// writer: templates and their types, instantiation order and timing, bursts
// into a system, room elements, a restarted game, and refused records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/sequence/particle_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace particle_asset_test {

// Builds small data files in memory, loads them through the registered chunk loaders, and checks
// the templates, particle types and systems that result. A test fills emitter and system
// descriptions, Build writes them as one image, and Load runs the PSEM loader before the PSYS
// loader. From there the tests instantiate assets, burst them into a system or hang them on a room
// layer, and read the state back. Templates, types and assets are global, so a test that loads
// many images frees and initialises them between loads.
class ParticleAssets : public ParticleFixture {
 protected:
  static DataFileImage Build(const std::vector<DataFileParticleEmitterDesc>& emitters,
                             const std::vector<DataFileParticleSystemDesc>& systems) {
    CDataFileWriter w;
    w.StringTable();
    DataFileWrite_PSEM(w, emitters);
    DataFileWrite_PSYS(w, systems);
    return w.Finish();
  }

  // Runs the registered loaders of both chunks over the image.
  static bool Load(DataFileImage& image) {
    // The walk image is set only for the loader calls and reset to null afterwards, since the
    // image belongs to the caller and may end before the next load.
    GameData_SetWalkImage(image.Data(), image.Size());
    bool ok = true;
    for (const char* tag : {"PSEM", "PSYS"}) {
      const uint32_t at = image.ChunkData(tag);
      // The four tag characters are read as a number by the data file's own reader, which gives
      // the key the loader is looked up by.
      const DataFileChunkLoader load = DataFile_GetChunkLoader(DataFile_GetU32(reinterpret_cast<const uint8_t*>(tag)));
      EXPECT_NE(load, nullptr) << tag;
      // The word just before a chunk's data is its size, hence at - 4. A refused PSEM does not end
      // the loop: PSYS is still loaded, and the result is false if either one failed.
      if (load && !load(image.Data() + at, image.GetU32(at - 4), image.Data())) ok = false;
    }
    GameData_SetWalkImage(nullptr, 0);
    return ok;
  }

  static DataFileParticleEmitterDesc Emitter(const char* name, float number, int32_t mode = 0) {
    DataFileParticleEmitterDesc e;
    e.name = name;
    e.number = number;
    e.mode = mode;
    return e;
  }
};

TEST_F(ParticleAssets, TemplatesMakeTypesInFileOrderAndSystemsTakeEmittersLastFirst) {
  DataFileParticleEmitterDesc a = Emitter("A", 0), b = Emitter("B", 0), c = Emitter("", 0);
  // The top byte of each colour is its alpha: 0x80 gives 128/255, 0x00 gives 0 and 0xFF gives 1.
  // The first colour parameter still holds the whole word, alpha included.
  a.colours[0] = 0x80123456u;
  a.colours[1] = 0x00FFFFFFu;
  a.colours[2] = 0xFF000000u;
  // Centre and size become edges, half the size to each side: 100 with 40 gives 80 to 120, and 50
  // with 10 gives 45 to 55.
  a.centre[0] = 100;
  a.centre[1] = 50;
  a.size[0] = 40;
  a.size[1] = 10;
  a.life[0] = 7.9f;
  a.deathType = 9;
  a.deathNumber = 2;
  DataFileParticleEmitterDesc absent;
  absent.present = false;
  DataFileParticleSystemDesc sys;
  sys.name = "ps_fire";
  sys.drawOrder = 1;
  sys.globalSpace = true;
  // Index 1 names the absent entry and 99 lies past the four entries of the file. Both are
  // skipped, so the system ends with three emitters.
  sys.emitters = {0, 1, 2, 3, 99};
  DataFileParticleSystemDesc none;
  none.present = false;
  DataFileImage image = Build({a, absent, b, c}, {none, sys});
  ASSERT_TRUE(Load(image));

  // Types 0, 1, 2 for the present entries A, B, C.
  ASSERT_EQ(ParticleType_TableSize(), 3);
  // Template indexes count every entry of the file, absent ones too, while type numbers count only
  // the present ones. After the gap at entry 1 the two differ: template 2 has type 1.
  EXPECT_EQ(ParticleEmitter_Template(0)->type, 0);
  EXPECT_EQ(ParticleEmitter_Template(1), nullptr);
  EXPECT_EQ(ParticleEmitter_Template(2)->type, 1);
  EXPECT_EQ(ParticleEmitter_Template(3)->type, 2);
  EXPECT_EQ(ParticleEmitter_Template(3)->name, nullptr) << "a name offset of 0 gives no name";
  const ParticleType* ta = ParticleType_Get(0);
  EXPECT_EQ(ta->colourMode, 2);
  EXPECT_EQ(uint32_t(ta->colourParams[0]), 0x80123456u);
  EXPECT_FLOAT_EQ(ta->alpha1, 128.0f / 255.0f);
  EXPECT_EQ(ta->alpha2, 0.0f);
  EXPECT_EQ(ta->alpha3, 1.0f);
  EXPECT_EQ(ta->lifeMin, 7);
  EXPECT_EQ(ta->deathType, 9) << "stored unchanged";
  const ParticleEmitter* ea = ParticleEmitter_Template(0);
  EXPECT_EQ(ea->xmin, 80.0f);
  EXPECT_EQ(ea->xmax, 120.0f);
  EXPECT_EQ(ea->ymin, 45.0f);
  EXPECT_EQ(ea->ymax, 55.0f);
  // A template itself is inactive; the emitter instantiated from it further down is active.
  EXPECT_FALSE(ea->active);

  // Only present PSYS entries take an index.
  ASSERT_EQ(ParticleSystemAsset_Count(), 1);
  // ps_fire is the second entry of the chunk but gets index 0, because the absent entry before it
  // takes none.
  EXPECT_EQ(ParticleSystemAsset_Find("ps_fire"), 0);
  EXPECT_STREQ(Asset_Hooks.particleSystemName(0), "ps_fire");
  const int32_t s = ParticleSystemAsset_Instantiate(0, -1, true, nullptr);
  const ParticleSystem* system = ParticleSystem_Get(s);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->asset, 0);
  EXPECT_FALSE(system->oldToNew);
  EXPECT_TRUE(system->globalSpace);
  // A, B, C fill slots 2, 1, 0; an empty or missing template is skipped.
  ASSERT_EQ(system->emitters.size(), 3u);
  // The list 0, 1, 2, 3, 99 is taken from its end: 99 is skipped, 3 gives C, 2 gives B, 1 is
  // skipped and 0 gives A.
  EXPECT_EQ(ParticleEmitter_NameOf(system->emitters[0]), nullptr) << "C comes first";
  EXPECT_STREQ(ParticleEmitter_NameOf(system->emitters[1]), "B");
  EXPECT_STREQ(ParticleEmitter_NameOf(system->emitters[2]), "A");
  EXPECT_EQ(system->emitters[2]->xmin, 80.0f);
  EXPECT_EQ(system->emitters[2]->type, 0);
  EXPECT_TRUE(system->emitters[2]->active);
}

TEST_F(ParticleAssets, BurstingAnAssetMakesItsEmittersOnceAndReusesThem) {
  DataFileParticleEmitterDesc a = Emitter("A", 3), b = Emitter("B", 2), off = Emitter("off", 5);
  a.life[0] = a.life[1] = 10;
  b.life[0] = b.life[1] = 10;
  a.centre[0] = 10;
  // A disabled emitter still gets its place in the system but releases nothing, so the expected
  // counts are 0, 2 and 3.
  off.enabled = false;
  DataFileParticleSystemDesc sys;
  sys.name = "ps_burst";
  sys.emitters = {0, 1, 2};
  DataFileImage image = Build({a, b, off}, {sys});
  ASSERT_TRUE(Load(image));
  const int32_t s = NewSystem();
  Particles_BurstAsset(s, 100, 200, 0);
  const ParticleSystem* system = ParticleSystem_Get(s);
  ASSERT_EQ(system->emitters.size(), 3u);
  // Target k takes template M - 1 - k: the disabled one, then B, then A.
  EXPECT_EQ(CountOf(s, 0), 0);
  EXPECT_EQ(CountOf(s, 1), 2);
  EXPECT_EQ(CountOf(s, 2), 3);
  // A's centre at x 10 with the burst at 100 gives 110.
  EXPECT_EQ(At(s, 2, 0).x, 110.0f) << "the region moved by (x, y)";
  EXPECT_EQ(At(s, 2, 0).y, 200.0f);
  // The second burst finds the three emitters already there and makes no more. No update ran in
  // between, so A's first 3 particles are still alive and its count becomes 6.
  Particles_BurstAsset(s, 0, 0, 0);
  EXPECT_EQ(system->emitters.size(), 3u);
  EXPECT_EQ(CountOf(s, 2), 6);
  CConsoleCapture capture(PlatformConsole::Debug);
  // Neither call raises an error: an unknown asset and an unknown system are each reported on the
  // debug console.
  Particles_BurstAsset(s, 0, 0, 7);
  Particles_BurstAsset(s + 1, 0, 0, 0);
  EXPECT_NE(capture.Text().find("part_particles_burst :: particle system asset does not exist!"), std::string::npos);
  EXPECT_NE(capture.Text().find("part_particles_burst :: particle system does not exist!"), std::string::npos);
}

TEST_F(ParticleAssets, AssetEmittersKeepTheirTimingAndFractions) {
  DataFileParticleEmitterDesc delayed = Emitter("delayed", 4, 1), quarter = Emitter("quarter", 0.25f, 0);
  delayed.delay[0] = delayed.delay[1] = 0.5f;
  delayed.delayUnit = 0;
  quarter.life[0] = quarter.life[1] = 1;
  DataFileParticleSystemDesc a, b;
  a.name = "ps_delayed";
  a.emitters = {0};
  b.name = "ps_quarter";
  b.emitters = {1};
  DataFileImage image = Build({delayed, quarter}, {a, b});
  ASSERT_TRUE(Load(image));

  const int32_t s = ParticleSystemAsset_Instantiate(0, -1, true, nullptr);
  EXPECT_EQ(CountOf(s, 0), 0) << "no burst at creation while a delay is pending";
  // A step of 200000 microseconds adds 0.2 seconds, so the sums are 0.2, 0.4 and 0.6, and the
  // delay of 0.5 runs out in step 3. The count stays at 4 in step 4 because mode 1 releases once.
  Frame_Timing.stepTime = 200000;
  const int32_t want[4] = {0, 0, 4, 4};
  for (int32_t step = 0; step < 4; ++step) {
    ParticleSystem_Update(s);
    EXPECT_EQ(CountOf(s, 0), want[step]) << "step " << step + 1;
  }

  const int32_t q = ParticleSystemAsset_Instantiate(1, -1, true, nullptr);
  int32_t released = 0;
  for (int32_t step = 0; step < 8000; ++step) {
    ParticleSystem_Update(q);
    // With a life of 1 a particle is gone by the next count, so adding the counts takes each
    // particle once.
    released += CountOf(q, 0);
  }
  // A number of 0.25 releases one particle in a quarter of the steps: 8000 / 4 = 2000. The
  // standard deviation is sqrt(8000 * 0.25 * 0.75), about 39, and the test allows four of them.
  EXPECT_NEAR(released, 2000, 4 * 39);
}

TEST_F(ParticleAssets, ARoomElementNamingAnAssetGetsASystemOfItsOwn) {
  DataFileParticleSystemDesc sys;
  sys.name = "ps_room";
  sys.emitters = {0};
  DataFileImage image = Build({Emitter("A", 1)}, {sys});
  ASSERT_TRUE(Load(image));
  RoomLayer* layer = Layer_Create(&m_room, 30, "effects");
  LayerElement* e = LayerElement_New(ELEMENT_PARTICLE);
  e->particle.systemAsset = 0;
  ASSERT_NE(Layer_AddElement(&m_room, layer, e, true), -1);
  // Adding the element to the layer creates the system and writes its index back into the element.
  const int32_t s = e->particle.systemInstance;
  ASSERT_TRUE(ParticleSystem_Exists(s));
  EXPECT_EQ(ParticleSystem_Get(s)->elementId, e->id);
  EXPECT_TRUE(ParticleSystem_Get(s)->destroyAtRoomEnd);
  // The room ends: the design element stays, without its system.
  ParticleSystem_RoomEnd();
  EXPECT_FALSE(ParticleSystem_Exists(s));
  EXPECT_EQ(e->particle.systemInstance, -1);
}

TEST_F(ParticleAssets, ARestartedGameGetsTheTemplateTypesBack) {
  DataFileParticleEmitterDesc a = Emitter("A", 1);
  a.speed[0] = a.speed[1] = 3;
  DataFileParticleSystemDesc sys;
  sys.name = "ps";
  sys.emitters = {0};
  DataFileImage image = Build({a, a}, {sys});
  ASSERT_TRUE(Load(image));
  // Changes type 0 after loading, so that the check for 3 below can only pass if the type was
  // built again from its template.
  ParticleType_SetSpeed(0, 9, 9, 0, 0);
  // Shutdown does not leave the type table empty: it holds one type for each of the two templates
  // again, with the same numbers.
  Particle_Shutdown();
  ASSERT_EQ(ParticleType_TableSize(), 2);
  EXPECT_EQ(ParticleType_Get(0)->speedMin, 3.0f) << "as the file gave it";
  EXPECT_EQ(ParticleEmitter_Template(1)->type, 1);
}

TEST_F(ParticleAssets, BadRecordsAreRefusedByChunkAndEntry) {
  struct Case {
    const char* name;
    const char* tag;
    uint32_t word;  // word of the chunk to damage
    uint32_t value;
    const char* expected;
  } cases[] = {
      {"emitter count past the chunk", "PSEM", 1, 1000, "emitter offsets"},
      {"emitter record past the file", "PSEM", 2, 0xFFFFFF00u, "chunk PSEM, record 0"},
      {"system record past the file", "PSYS", 2, 0xFFFFFF00u, "chunk PSYS, record 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileParticleSystemDesc sys;
    sys.name = "ps";
    sys.emitters = {0};
    DataFileImage image = Build({Emitter("A", 1)}, {sys});
    // Words are four bytes: word 1 of a chunk is its entry count and word 2 the file offset of its
    // first record.
    image.PutU32(image.ChunkData(c.tag) + 4 * c.word, c.value);
    CConsoleCapture capture(PlatformConsole::Error);
    EXPECT_FALSE(Load(image));
    EXPECT_NE(capture.Text().find(c.expected), std::string::npos) << capture.Text();
    // What the refused load left behind is dropped here, so that each case starts from the same
    // state.
    ParticleAssets_Free();
    Particle_Init();
  }
  // A name or an emitter list that leaves the file.
  DataFileParticleSystemDesc sys;
  sys.name = "ps";
  sys.emitters = {0};
  DataFileImage image = Build({Emitter("A", 1)}, {sys});
  const uint32_t record = image.GetU32(image.ChunkData("PSYS") + 8);
  // The record itself still lies inside the file; only its emitter list no longer fits, which is
  // why the message names the record and then the indexes.
  image.PutU32(record + 20, 0x40000000u);
  CConsoleCapture capture(PlatformConsole::Error);
  EXPECT_FALSE(Load(image));
  EXPECT_NE(capture.Text().find("chunk PSYS, record 0"), std::string::npos);
  EXPECT_NE(capture.Text().find("emitter indexes do not fit the file"), std::string::npos);
  const uint32_t emitter = image.GetU32(image.ChunkData("PSEM") + 8);
  image.PutU32(emitter, 0xFFFFFFF0u);
  EXPECT_FALSE(Load(image));
}

TEST_F(ParticleAssets, EveryDamagedWordIsReadInsideTheImage) {
  // Each word of both chunks in turn takes values that point anywhere; under
  // the sanitizers a read outside the image fails the test.
  DataFileParticleEmitterDesc named = Emitter("A", 2), unnamed = Emitter("", 1, 1), absent;
  absent.present = false;
  DataFileParticleSystemDesc sys{true, "ps", 1, 2, 0, true, {0, 2, 1}};
  // The seed stays unchanged and every pass damages its own copy, so exactly one word differs from
  // a good image at a time.
  const DataFileImage seed = Build({named, absent, unnamed}, {sys, {false, "", 0, 0, 0, false, {}}});
  CConsoleCapture quiet(PlatformConsole::Error);
  for (const char* tag : {"PSEM", "PSYS"}) {
    const uint32_t start = seed.ChunkData(tag), size = seed.GetU32(start - 4);
    for (uint32_t at = start; at + 4 <= start + size; at += 4) {
      // Besides small and extreme numbers, Size() - 2 is an offset where a four-byte read would
      // cross the end of the image, and the old value plus 4 moves an offset on by one word.
      for (uint32_t value : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, seed.Size() - 2, seed.GetU32(at) + 4}) {
        DataFileImage image = seed;
        image.PutU32(at, value);
        // The result is ignored because some damaged words are still valid data. Whatever assets
        // the load leaves must then stand being instantiated, burst and destroyed.
        Load(image);
        for (int32_t a = 0; a < ParticleSystemAsset_Count(); ++a) {
          const int32_t s = ParticleSystemAsset_Instantiate(a, -1, true, nullptr);
          Particles_BurstAsset(s, 0, 0, a);
          ParticleSystem_Destroy(s);
        }
        // The assets are freed while the image they were loaded from still exists; it ends with
        // this pass of the loop.
        ParticleAssets_Free();
        Particle_Init();
      }
    }
  }
}

}  // namespace particle_asset_test
