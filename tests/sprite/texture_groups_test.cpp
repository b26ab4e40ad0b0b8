// Texture groups and the texture load manager over a game data file built
// with the writer (TGIN before TXTR, dynamic pages outside the file) and page
// files in a scratch save area and program folder, on the recording device.
// File reads and decode jobs run where they are queued (the deterministic
// mode), or wait in a held queue when a test needs them in flight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/TextureGroupBuiltins.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "tests/sprite/image_fixtures.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"
#include "tools/datafile/DataFileWriter.h"

namespace texture_groups_test {

namespace {

// File reads queued instead of run, so that a test can hold them in flight.
struct HeldJobs {
  // Shared by the whole test program, so a job left here would leak into the next test; TearDown
  // runs whatever is still waiting.
  static inline std::vector<std::pair<void (*)(void*), void*>> jobs;
  // Matches the function type LoadSave_SetJobPush takes. It only stores the job with its raw
  // argument and reports it as accepted, so the argument has to stay alive until RunAll.
  static bool Push(void (*job)(void*), void* argument) {
    jobs.emplace_back(job, argument);
    return true;
  }
  static void RunAll() {
    // The list is moved out before the jobs run: a job that queues another one then appends to the
    // emptied member instead of invalidating the loop. Such a new job waits for the next RunAll.
    auto pending = std::move(jobs);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
    jobs.clear();
    for (auto& j : pending) j.first(j.second);
  }
};

// Gives each test a fresh recording device, an idle load manager and two scratch roots, save and
// prog. The usual order in a test is Build, Load, write the page files, then ask the manager for a
// load and step it with Update. The image Build returns is a local of the test body and has to
// outlive the loading that reads from it.
class TextureGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hooks and render states are global, so they are copied before the reset below and put back
    // in TearDown.
    m_hooks = GR_Hooks;
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet;
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/engine-tgroups-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/save");
    std::filesystem::create_directories(m_root + "/prog");
    LoadSave_SetSaveDirectory((m_root + "/save/").c_str());
    LoadSave_SetProgramDirectory((m_root + "/prog/").c_str());
    // The manager is a single object shared by the tests, so requests and switches left by an
    // earlier one are dropped before this one starts.
    Manager()->Clear();
    ResetSwitches();
  }
  void TearDown() override {
    // Held jobs go first, while the requests, textures and scratch files they may refer to still
    // exist. Clearing the manager before this could leave a job with a dangling argument.
    HeldJobs::RunAll();
    LoadSave_SetJobPush(nullptr);
    Manager()->Clear();
    ResetSwitches();
    TextureGroups_Clear();
    VertexBuilder_ResetForTests();
    Textures_FreeAll();
    GR_Textures_ResetForTests();
    while (GR_Texture_List() != nullptr) FreeD3DTexture(GR_Texture_List());
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = m_states;
    GR_Hooks = m_hooks;
    GR_SetTextureDebugLevel(0);
    // The test's DataFileImage is already destroyed when TearDown runs, so the game data must not
    // keep pointers into it.
    GameData_SetWalkImage(nullptr, 0);
    GameData_SetImage(nullptr, 0);
    Script_Free();
    GameData_Free();
    GameData_Header = GameDataHeader{};
    LoadSave_SetSaveDirectory(nullptr);
    LoadSave_SetProgramDirectory(nullptr);
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  static TextureLoadManager* Manager() { return TextureLoadManager::Get(); }
  // The switches as start-up leaves them.
  static void ResetSwitches() {
    // Run on both sides of a test because some tests change these switches, for example
    // loadOnDemand, on the shared manager.
    TextureLoadManager* m = Manager();
    m->loadOnDemand = true;
    m->showDebugInfo = false;
    m->asynchronous = true;
    m->fallbackSprite = -1;
  }

  // TXTR records: 0 a default page in the file; 1 and 2 the pages of
  // "Level1" (slots 0, 1); 3 the page of "__ZQR__Ui". Groups: 0 "Default",
  // 1 "Level1" (dynamic, folder "textures"), 2 "__ZQR__Ui" (dynamic, no
  // folder), 3 "Later" (default, lists record 0 again).
  DataFileImage Build(int32_t tginVersion = 1) {
    // Writes a complete small file: header, strings, groups, then pages. tginVersion goes only to
    // the group chunk, so passing 2 changes nothing else in the file.
    CDataFileWriter w;
    DataFileHeaderDesc h;
    h.version = 17;
    DataFileWrite_GEN8(w, h);
    w.StringTable();
    DataFileTextureGroupDesc d0{"Default", "", ".zqrtex", 0, {0}, {}, {}, {}};
    // The four lists are pages, sprites, fonts and tilesets in that order. Here the pages are TXTR
    // records 1 and 2, the sprites 5 and 6, the font 1 and the tileset 2, which is what the
    // round-trip test reads back.
    DataFileTextureGroupDesc d1{"Level1", "textures", ".zqrtex", 1, {1, 2}, {5, 6}, {1}, {2}};
    DataFileTextureGroupDesc d2{"__ZQR__Ui", "", ".zqrtex", 1, {3}, {}, {}, {}};
    DataFileTextureGroupDesc d3{"Later", "", ".zqrtex", 0, {0}, {}, {}, {}};
    DataFileWrite_TGIN(w, {d0, d1, d2, d3}, tginVersion);
    // Only record 0 carries an image: 4 x 2 pixels of 4 bytes are the 32 bytes given. The others
    // have a size, a slot within their group and empty data, so their pixels must come from page
    // files. Records 1 and 2 take slots 0 and 1, which become the number in the file name.
    DataFileWrite_TXTR(w, {{0, 0, 0, 0, 0, MakeRgbaPng(4, 2, Bytes(32, 0x80))},
                           {0, 0, 8, 8, 0, {}},
                           {0, 0, 8, 8, 1, {}},
                           {0, 0, 8, 8, 0, {}}});
    return w.Finish();
  }

  // Runs the real chunk loader with two hooks replaced by empty functions, so no script functions
  // or globals are set up. The hooks are restored before the result is returned, so a failed load
  // leaves them intact too.
  bool Load(DataFileImage& image) {
    const auto savedInit = GameData_Hooks.initQXLFunctions;
    const auto savedGlobals = GameData_Hooks.createGlobals;
    GameData_Hooks.initQXLFunctions = [] {};
    GameData_Hooks.createGlobals = [](uint32_t) {};
    GameData_SetImage(image.Data(), image.Size());
    Wad_PreScan(image.Data(), image.Size());
    const bool ok = Wad_ProcessChunks(image.Data(), image.Size());
    GameData_Hooks.initQXLFunctions = savedInit;
    GameData_Hooks.createGlobals = savedGlobals;
    return ok;
  }

  // The texture made from a TXTR record.
  static int32_t TextureOf(int32_t record) {
    // Texture ids need not equal record numbers, so the table is searched for the entry that
    // remembers the record. Empty table places are skipped, and -1 means no entry came from that
    // record.
    for (int32_t id = 0; id < Texture_Count(); ++id) {
      const TextureEntry* e = Texture_GetEntry(id);
      if (e != nullptr && e->dataIndex == record) return id;
    }
    return -1;
  }
  // A page can be drawing with a borrowed fallback image, in which case gpuTexture is set although
  // its own pixels are missing. The substitute flag tells the two apart.
  static bool HasOwn(int32_t id) {
    const TextureEntry* e = Texture_GetEntry(id);
    return e != nullptr && e->gpuTexture != nullptr && !e->substitute;
  }

  // The relative path starts with save/ or prog/ to choose the root. The stream is a temporary,
  // closed at the end of its statement, so the file is complete before a load can read it.
  void WriteFile(const std::string& relative, const Bytes& bytes) {
    const std::string path = m_root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Sizes differ so that a test can tell the pages apart: 8 x 8 x 4 is 256 bytes for slot 0, and 8
  // x 4 x 4 is 128 bytes for slot 1.
  void WriteLevelPages() {
    WriteFile("prog/textures/Level1_0.zqrtex", MakeRgbaPng(8, 8, Bytes(256, 0x40)));
    WriteFile("prog/textures/Level1_1.zqrtex", MakeRgbaPng(8, 4, Bytes(128, 0x40)));
  }

  // Runs the per-frame update until no request is queued (at most n frames).
  void UpdateUntilIdle(int n = 20) {
    // The frame limit keeps a request that never completes from hanging the test. Reaching it is
    // not reported here, so callers check the state afterwards.
    for (int i = 0; i < n && (Manager()->PageRequestCount() > 0 || Manager()->GroupRequestCount() > 0); ++i)
      Manager()->Update();
  }

  std::string m_root;
  // Captures debug output for the fixture's whole life. Tests that compare messages call Clear
  // first, so that only the lines they provoke are left.
  CConsoleCapture m_quiet{PlatformConsole::Debug};

 private:
  GraphicsHooks m_hooks{};
  RenderStateManager m_states;
};

TEST_F(TextureGroupsTest, TginRoundTripsThroughTheWriter) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  ASSERT_EQ(TextureGroup_Count(), 4);
  const TextureGroup* level = TextureGroup_Get(1);
  EXPECT_STREQ(level->name, "Level1");
  EXPECT_STREQ(level->directory, "textures");
  EXPECT_STREQ(level->extension, ".zqrtex");
  EXPECT_EQ(level->textures, (std::vector<int32_t>{TextureOf(1), TextureOf(2)})) << "record indexes became ids";
  EXPECT_EQ(level->sprites, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(level->fonts, (std::vector<int32_t>{1}));
  EXPECT_EQ(level->tilesets, (std::vector<int32_t>{2}));
  EXPECT_TRUE(TextureGroup_Get(0)->loaded) << "default groups start loaded";
  EXPECT_FALSE(level->loaded);
  EXPECT_FALSE(TextureGroup_Get(2)->loaded);
  EXPECT_EQ(Texture_GetEntry(TextureOf(0))->group, 3) << "a page in two groups keeps the later one";
  EXPECT_EQ(Texture_GetEntry(TextureOf(1))->group, 1);
  EXPECT_TRUE(Texture_GetEntry(TextureOf(3))->internal);
  EXPECT_FALSE(Texture_GetEntry(TextureOf(1))->internal);
  int32_t index = -1;
  // The lookup ignores case: "level1" finds the group stored as "Level1" and also gives back its
  // index.
  EXPECT_EQ(TextureGroup_FindByName("level1", &index), level);
  EXPECT_EQ(index, 1);
  // Record 0 is listed by groups 0 and 3. The entry itself says 3, while this search walks the
  // table from the front and answers 0, so the two must not be used interchangeably.
  EXPECT_EQ(TextureGroup_FindByTexture(TextureOf(0)), TextureGroup_Get(0)) << "first group in table order";
}

TEST_F(TextureGroupsTest, ATginVersionAboveOneLeavesNoTable) {
  DataFileImage newer = Build(2);
  CConsoleCapture quiet;
  // The result is not checked, because the point is what remains: the texture entries are still
  // made from TXTR, but they belong to no group.
  Load(newer);
  EXPECT_EQ(TextureGroup_Count(), 0);
  EXPECT_EQ(Texture_GetEntry(TextureOf(1))->group, -1);
}

TEST_F(TextureGroupsTest, PageFileNamesFollowTheGroup) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  // A hand-made entry is enough, since the name depends on group, slot and dataIndex. With a known
  // group the slot is used; without one, dataIndex is.
  TextureEntry entry;
  entry.group = 1;
  entry.groupSlot = 3;
  EXPECT_EQ(TextureGroup_PageFileName(&entry), "textures/Level1_3.zqrtex");
  entry.group = 2;
  EXPECT_EQ(TextureGroup_PageFileName(&entry), "__ZQR__Ui_3.zqrtex") << "no folder";
  entry.group = -1;
  entry.dataIndex = 7;
  EXPECT_EQ(TextureGroup_PageFileName(&entry), "texture_7.zqrtex");
  // The table has four groups, so index 9 is out of range. dataIndex is still 7 from the step
  // above.
  entry.group = 9;
  EXPECT_EQ(TextureGroup_PageFileName(&entry), "texture_7.zqrtex") << "an unknown group is no group";
}

TEST_F(TextureGroupsTest, ASynchronousGroupLoadReadsEveryPageBeforeReturning) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  // The save area comes before the program folder.
  WriteFile("save/textures/Level1_0.zqrtex", MakeRgbaPng(2, 2, Bytes(16, 0x10)));
  // With the last argument false the pages are read inside the call, so no Update is needed before
  // the checks.
  EXPECT_TRUE(Manager()->LoadGroup(1, false, false));
  EXPECT_EQ(Manager()->GroupRequestCount(), 0) << "never queued";
  EXPECT_EQ(Manager()->PageRequestCount(), 0);
  ASSERT_TRUE(HasOwn(TextureOf(1)));
  ASSERT_TRUE(HasOwn(TextureOf(2)));
  // The save area's copy is 2 x 2 and the program folder's is 8 x 8, so a width of 2 proves which
  // one was read.
  EXPECT_EQ(Texture_GetEntry(TextureOf(1))->width, 2);
  EXPECT_EQ(Texture_GetEntry(TextureOf(2))->height, 4);
  EXPECT_TRUE(TextureGroup_Get(1)->loaded);
  // Status 2 is loaded but not yet resident. The same call with true as its second argument
  // reaches 3, as UnloadingFreesTheGroupsPages shows.
  EXPECT_EQ(TextureGroup_GetStatus(1), 2);
  EXPECT_TRUE(Manager()->LoadGroup(1, false, false)) << "already loaded";
}

TEST_F(TextureGroupsTest, AMissingSecondPageFailsTheGroupAfterItWasLoading) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  // Only slot 0 is written, so the read for slot 1 finds no file.
  WriteFile("prog/textures/Level1_0.zqrtex", MakeRgbaPng(8, 8, Bytes(256, 0x40)));
  EXPECT_TRUE(Manager()->LoadGroup(1, true, true));
  EXPECT_FALSE(Manager()->LoadGroup(1, true, true)) << "a load of the group is queued";
  EXPECT_EQ(TextureGroup_GetStatus(1), 1);
  UpdateUntilIdle();
  // The status returns to 0 as if nothing had been loaded; the failed flag is what records the
  // attempt. The page that did load keeps its texture.
  EXPECT_EQ(TextureGroup_GetStatus(1), 0);
  EXPECT_TRUE(TextureGroup_Get(1)->failed);
  EXPECT_TRUE(HasOwn(TextureOf(1)));
  EXPECT_FALSE(HasOwn(TextureOf(2)));
  EXPECT_EQ(Texture_GetEntry(TextureOf(2))->loadError, -1);
}

TEST_F(TextureGroupsTest, PageRequestStatesWalkedFramebyFrame) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  // Starts like a PNG but holds no image, so the read succeeds and the failure comes in the decode
  // step. Only Level1_1 is replaced; Level1_0 stays valid.
  WriteFile("prog/textures/Level1_1.zqrtex", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5});  // decodes to nothing
  const struct {
    const char* name;
    int32_t record;
    bool prefetch;
    std::vector<int32_t> states;  // after the first step, then after each update
    bool textured;
  } cases[] = {
      {"plain: read, then made", 1, false, {PAGE_START, PAGE_CREATE, PAGE_DONE, PAGE_FINISHED}, true},
      {"prefetch: read, decoded by a job, then made", 1, true,
       {PAGE_START, PAGE_DECODE, PAGE_DECODED, PAGE_DONE, PAGE_FINISHED}, true},
      {"a decode without pixels", 2, true, {PAGE_START, PAGE_DECODE, PAGE_DECODE_FAILED, PAGE_FINISHED}, false},
      {"no such texture", 99, false, {PAGE_NO_ENTRY, PAGE_FINISHED}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is passed on as the id itself. TextureOf would turn it into -1, which is a different
    // request.
    const int32_t texture = c.record == 99 ? 99 : TextureOf(c.record);
    // Two cases use record 1, so its texture is dropped first; otherwise the second would start
    // with a page that is already loaded.
    if (texture != 99) Texture_Unload(texture);
    TexturePageRequest* r = Manager()->NewPageRequest(texture, c.prefetch);
    // The first step is made by hand, so the recorded list begins with the state after it. For the
    // plain case the updates then add PAGE_CREATE, PAGE_DONE and finally PAGE_FINISHED.
    Manager()->StepPageRequest(r, true);
    std::vector<int32_t> seen{r->state};
    // The id is kept because the manager may drop the request during an update. From then on r
    // must not be read, so each use of it follows a lookup by id.
    const int32_t id = r->id;
    while (Manager()->FindPageRequest(id) != nullptr && seen.size() < 10) {
      const int32_t before = r->state;
      Manager()->Update();
      // A request that has left the manager is recorded as PAGE_FINISHED, since its own state can
      // no longer be read.
      seen.push_back(Manager()->FindPageRequest(id) != nullptr ? int32_t(r->state) : int32_t(PAGE_FINISHED));
      // A state that did not change means the request is stuck. Stopping here lets the comparison
      // below show the short list instead of looping on.
      if (seen.back() == before && before != PAGE_FINISHED) break;
    }
    EXPECT_EQ(seen, c.states);
    if (texture != 99) {
      EXPECT_EQ(HasOwn(texture), c.textured);
    }
  }
  // Contrast with a missing file, which sets loadError to -1.
  EXPECT_EQ(Texture_GetEntry(TextureOf(2))->loadError, 0) << "a decode failure sets no load error";
}

TEST_F(TextureGroupsTest, ADecodeWithoutPixelsLeavesTheGroupWaiting) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  WriteFile("prog/textures/Level1_1.zqrtex", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5});
  EXPECT_TRUE(Manager()->LoadGroup(1, true, true));
  // A fixed number of frames, because this group never becomes idle by itself. Six are enough for
  // both pages to reach their end.
  for (int i = 0; i < 6; ++i) Manager()->Update();
  EXPECT_EQ(Manager()->GroupRequestCount(), 1) << "neither loaded nor failed: it waits";
  EXPECT_EQ(TextureGroup_GetStatus(1), 1);
  EXPECT_FALSE(TextureGroup_Get(1)->failed);
  // Cancelling is what lets the waiting request end; the updates after it then remove it.
  Manager()->CancelGroupRequests(1, false);
  UpdateUntilIdle();
  EXPECT_EQ(Manager()->GroupRequestCount(), 0);
}

TEST_F(TextureGroupsTest, CancellingWhileReadsAreInFlightEndsEachPageCancelled) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  // From here reads are collected in HeldJobs instead of running at once, so the test decides when
  // they complete.
  LoadSave_SetJobPush(&HeldJobs::Push);
  EXPECT_TRUE(Manager()->LoadGroup(1, false, true));
  ASSERT_EQ(Manager()->PageRequestCount(), 2);
  Manager()->Update();
  EXPECT_EQ(HeldJobs::jobs.size(), 2u) << "both reads in flight";
  // The id is taken before cancelling, so the request can still be looked up by it afterwards.
  const int32_t group = Manager()->FindGroupRequest(1, false);
  Manager()->CancelGroupRequests(1, true);
  Manager()->Update();
  EXPECT_EQ(Manager()->PageRequestCount(), 2) << "a page waits for its read";
  // Completing the reads does not end the requests. The next Update moves both pages to cancelled,
  // and the one after that removes them.
  HeldJobs::RunAll();
  ASSERT_NE(Manager()->FindGroupRequestById(group), nullptr);
  Manager()->Update();  // each page frees its data and ends cancelled (9)
  EXPECT_EQ(Manager()->PageRequestCount(), 2);
  Manager()->Update();
  EXPECT_EQ(Manager()->PageRequestCount(), 0);
  EXPECT_FALSE(HasOwn(TextureOf(1)));
  EXPECT_FALSE(HasOwn(TextureOf(2)));
  EXPECT_EQ(Manager()->GroupRequestCount(), 0) << "the cancelled group finished";
}

TEST_F(TextureGroupsTest, RequestLoadQueuesWholeDynamicGroupsAndHonoursTheMode) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  // Group 2 has no folder, so its page lies directly in the program folder.
  WriteFile("prog/__ZQR__Ui_0.zqrtex", MakeRgbaPng(2, 2, Bytes(16, 0x20)));
  Manager()->loadOnDemand = false;
  EXPECT_TRUE(Texture_RequestLoad(TextureOf(1), true, false, false, true)) << "substitutes allowed";
  EXPECT_EQ(Manager()->GroupRequestCount(), 0) << "explicit mode loads nothing on demand";
  EXPECT_TRUE(Texture_RequestLoad(TextureOf(3), false, false, true, true)) << "internal pages load anyway";
  // No Update has run since the request, so the internal page was loaded within the call.
  EXPECT_TRUE(HasOwn(TextureOf(3)));
  Manager()->loadOnDemand = true;
  // False means the page cannot be used yet. The request is for the whole of Level1, which is why
  // asking for its other page below adds no second one.
  EXPECT_FALSE(Texture_RequestLoad(TextureOf(1), false, false, false, true));
  EXPECT_EQ(Manager()->GroupRequestCount(), 1);
  EXPECT_FALSE(Texture_RequestLoad(TextureOf(2), false, false, false, true)) << "the queued request serves";
  EXPECT_EQ(Manager()->GroupRequestCount(), 1);
  UpdateUntilIdle();
  EXPECT_EQ(TextureGroup_GetStatus(1), 3) << "loaded and resident";
}

TEST_F(TextureGroupsTest, AnUnloadedGroupLoadsAgain) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  // Unloading cancels the queued request; a load in the same frame is not
  // refused because of it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Manager()->LoadGroup(1, true, true));
    // Stops as soon as the group is resident rather than when the queue is empty, so the request
    // may still be queued when UnloadGroup is called. The load that opens the next round follows
    // without an Update in between.
    for (int frame = 0; frame < 20 && TextureGroup_GetStatus(1) != 3; ++frame) Manager()->Update();
    EXPECT_EQ(TextureGroup_GetStatus(1), 3);
    EXPECT_TRUE(Manager()->UnloadGroup(1));
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
  }
  EXPECT_TRUE(Manager()->LoadGroup(1, true, true));
  UpdateUntilIdle();
  EXPECT_EQ(TextureGroup_GetStatus(1), 3);
}

TEST_F(TextureGroupsTest, UnloadingFreesTheGroupsPages) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  ASSERT_TRUE(Manager()->LoadGroup(1, true, false));
  EXPECT_EQ(TextureGroup_GetStatus(1), 3);
  EXPECT_TRUE(Manager()->UnloadGroup(1));
  EXPECT_FALSE(HasOwn(TextureOf(1)));
  EXPECT_EQ(TextureGroup_GetStatus(1), 0);
  EXPECT_TRUE(Texture_GetEntry(TextureOf(1)) != nullptr) << "the entry stays for the next load";
  // Drops earlier output so that the comparison sees just the two refusals: a default group, and
  // an index beyond the four groups.
  m_quiet.Clear();
  EXPECT_FALSE(Manager()->UnloadGroup(0));
  EXPECT_FALSE(Manager()->UnloadGroup(7));
  EXPECT_EQ(m_quiet.Text(),
            "TextureLoadManager::UnloadGroup(): Texture group Default is in WAD and can't be unloaded\n"
            "TextureLoadManager::UnloadGroup(): Texture group with index 7 not found\n");
}

// Adds the builtin table for calls by name. As a member it exists before SetUp and until after
// TearDown.
class TextureGroupBuiltinsTest : public TextureGroupsTest {
 protected:
  CWholeBuiltinTable m_table;
};

TEST_F(TextureGroupBuiltinsTest, GroupsAreLoadedFlushedAndAskedAboutByName) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  EXPECT_EQ(CallBuiltin("texturegroup_get_status", {"Level1"}).v.real, 0);
  // Lookup by name ignores case, so this queues Level1 and the differently spelled call below is
  // refused as a repeat. 0 means accepted and -1 refused.
  EXPECT_EQ(CallBuiltin("texturegroup_load", {"level1"}).v.real, 0);
  EXPECT_EQ(CallBuiltin("texturegroup_load", {"Level1"}).v.real, -1) << "already queued";
  EXPECT_EQ(CallBuiltin("texturegroup_get_status", {"Level1"}).v.real, 1);
  UpdateUntilIdle();
  EXPECT_EQ(CallBuiltin("texturegroup_get_status", {"Level1"}).v.real, 3);
  EXPECT_EQ(CallBuiltin("texture_is_ready", {"Level1"}).v.real, 1);
  EXPECT_EQ(CallBuiltin("texture_is_ready", {double(TextureOf(0))}).v.real, 0) << "a page not yet resident";
  // Loading the other group did not touch this page. The prefetch makes it resident, so the check
  // after the flush can show that only Level1 lost its pages.
  CallBuiltin("texture_prefetch", {double(TextureOf(0))});

  // The -1 is not a sign that nothing happened: the next check finds the group no longer ready.
  EXPECT_EQ(CallBuiltin("texture_flush", {"Level1"}).v.real, -1);
  EXPECT_EQ(CallBuiltin("texture_is_ready", {"Level1"}).v.real, 0);
  EXPECT_EQ(CallBuiltin("texture_is_ready", {double(TextureOf(0))}).v.real, 1) << "other groups keep theirs";
  // Works by group name as well as by texture id, and the group is ready again without an Update.
  CallBuiltin("texture_prefetch", {"Level1"});
  EXPECT_EQ(CallBuiltin("texture_is_ready", {"Level1"}).v.real, 1);

  m_quiet.Clear();
  // Returns 0 although the group is not dynamic; the refusal shows only in the printed message.
  EXPECT_EQ(CallBuiltin("texturegroup_load", {"Default"}).v.real, 0);
  EXPECT_EQ(CallBuiltin("texturegroup_unload", {"Default"}).v.real, -1);
  EXPECT_EQ(CallBuiltin("texturegroup_unload", {"Nowhere"}).v.real, -1);
  EXPECT_EQ(m_quiet.Text(),
            "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - "
            "\"Default\" is of type Default\n"
            "TextureLoadManager::UnloadGroup(): Texture group Default is in WAD and can't be unloaded\n"
            "texturegroup_load(): Texture group Nowhere not found\n");
}

TEST_F(TextureGroupBuiltinsTest, ListsAndNames) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  CValue sprites = CallBuiltin("texturegroup_get_sprites", {"Level1"});
  ASSERT_EQ(RValue_Kind(&sprites.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(sprites.v.arr->length, 2);
  EXPECT_EQ(sprites.v.arr->items[1].real, 6);
  m_quiet.Clear();
  CValue none = CallBuiltin("texturegroup_get_textures", {"Nowhere"});
  ASSERT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(none.v.arr->length, 0);
  EXPECT_EQ(m_quiet.Text(), "") << "an unknown name prints nothing";
  // The extra argument makes the call raise an error, and MessageOf hands back its text.
  EXPECT_EQ(MessageOf([] { CallBuiltin("texturegroup_get_sprites", {"Level1", 2}); }),
            "texturegroup_get_sprites() - needs the name of the texture group");
  CValue names = CallBuiltin("texturegroup_get_names", {});
  ASSERT_EQ(names.v.arr->length, 4);
  EXPECT_STREQ(RValue_StringText(&names.v.arr->items[2]), "__ZQR__Ui") << "internal groups included";

  // The first argument selects explicit loading, so loadOnDemand turns false. Sprite 12 does not
  // exist, so the fallback stays at -1 and a message is printed.
  CallBuiltin("texturegroup_set_mode", {true, false, 12});
  EXPECT_FALSE(Manager()->loadOnDemand);
  EXPECT_EQ(Manager()->fallbackSprite, -1);
  EXPECT_NE(m_quiet.Text().find("texturegroup_mode: Specified sprite 12 does not exist, switching back to default\n"),
            std::string::npos);
}

struct PanelLine {
  float x, y;
  std::string text;
  // Exact float comparison is fine here, as the coordinates are small whole numbers.
  bool operator==(const PanelLine& o) const { return x == o.x && y == o.y && text == o.text; }
};
// Static storage lets the drawing hook, a lambda without captures, reach the list. It outlives the
// test, so it is cleared before use.
std::vector<PanelLine>& PanelLines() {
  static std::vector<PanelLine> lines;
  return lines;
}

TEST_F(TextureGroupsTest, ThePanelListsVisibleGroupsWithTheirStatus) {
  DataFileImage image = Build();
  ASSERT_TRUE(Load(image));
  WriteLevelPages();
  // TearDown does not restore these hooks, so the test puts them back itself, right after drawing
  // and before any comparison.
  const TextureGroupHooks saved = TextureGroup_Hooks;
  PanelLines().clear();
  TextureGroup_Hooks.drawOutlinedText = [](float x, float y, uint32_t outline, uint32_t colour, const char* text) {
    EXPECT_EQ(outline, 0xFF000000u);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    PanelLines().push_back({x, y, text});
  };
  // 40 units a character: the widest name, internal ones included, sets the
  // column ("__ZQR__Ui": 360 + 20).
  TextureGroup_Hooks.textWidth = [](const char* text) { return 40.0f * float(std::strlen(text)); };
  TextureGroup_Hooks.lineHeight = nullptr;
  // Queued but never updated, so the panel is drawn while Level1 is still loading.
  EXPECT_TRUE(Manager()->LoadGroup(1, true, true));
  TextureGroup_DrawDebugInfo();
  TextureGroup_Hooks = saved;
  const float w = 380.0f;
  // Without a line height hook the rows are 14 apart, from 128 to 142, 156 and 170. The hidden
  // group takes no row: Later follows Level1 directly.
  EXPECT_EQ(PanelLines(), (std::vector<PanelLine>{{10, 100, "Texture Group Info"},
                                                   {10, 128, "Name:"},
                                                   {w + 10, 128, "Status:"},
                                                   {10, 142, "Default"},
                                                   {w + 10, 142, "Loaded"},
                                                   {10, 156, "Level1"},
                                                   {w + 10, 156, "Loading"},
                                                   {10, 170, "Later"},
                                                   {w + 10, 170, "Loaded"}}))
      << "the internal group is hidden";
}

}  // namespace

}  // namespace texture_groups_test
