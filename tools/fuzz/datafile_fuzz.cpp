// Fuzz target of the game data reader: any byte string goes through both
// passes, script preparation and the debug side file reader, laid out as the
// engine lays out a loaded image (the bytes plus one NUL guard). It must
// never read or write outside the image and never hang, and its time must
// stay linear in the input's size: scripts/fuzz.sh gives every input a tight
// time limit, so an input whose work outgrows its size fails as a timeout.
// Built with -DDATAFILE_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus (valid files of every chunk the reader knows) to a folder.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Effects.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/platform/Console.h"
#include "engine/room/Background.h"
#include "engine/room/Room.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/Extension.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceLoad.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/Particle.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "tools/datafile/DataFileEffectWriter.h"
#include "tools/datafile/DataFileExtensionWriter.h"
#include "tools/datafile/DataFileFontWriter.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileSequenceWriter.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

RValue* ScriptStub(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
void EventStub(CInstance*, CInstance*) {}

// The link record is the program's own data, not outside input: it names
// the compiled functions the file must agree with and nothing more.
NameBinding* g_vars[] = {nullptr};
NameBinding g_fn{"qxl_Script_scr_a", 0};
NameBinding* g_fns[] = {&g_fn, nullptr};
CompiledFunctionEntry g_functions[3];
ScriptLinkRecord g_record;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  g_functions[0].name = "qxl_Script_scr_a";
  g_functions[0].script = ScriptStub;
  g_functions[1].name = "qxl_GlobalScript_init";
  g_functions[1].script = ScriptStub;
  g_functions[2].name = "qxl_Object_obj_x_Step_0";
  g_functions[2].event = EventStub;
  g_record = ScriptLinkRecord{nullptr, 0, 0, 0, 3, g_vars, g_fns, g_functions, &StackTraceTop};
  // The built-in functions are registered once, as in a run.
  GameData_Hooks.initQXLFunctions = [] {};
  GameData_Hooks.exitProcess = [](int) {};
  GameData_Hooks.createGlobals = [](uint32_t) {};
  // The texture table with its TXTR and EMBI steps: pages, entries and
  // embedded images are read for real (image headers included).
  Textures_InstallHooks();
  // Texture groups: records, names and lists, then their pages after TXTR.
  TextureGroups_InstallHooks();
  // Sprites: every layout, kind, mask and payload record is checked for real.
  DataFile_SetChunkLoader(DataFile_Tag("SPRT"), &Sprite_Load);
  GameData_Hooks.spriteFreeAll = &Sprite_Init;
  // Rooms: the loader and the table it fills.
  DataFile_SetChunkLoader(DataFile_Tag("ROOM"), &Room_LoadChunk);
  GameData_Hooks.roomInit = &Room_InitTables;
  GameData_Hooks.roomOrderLoad = &Room_LoadOrder;
  // Backgrounds: records, page entries and frame tables are checked for real.
  DataFile_SetChunkLoader(DataFile_Tag("BGND"), &Background_LoadChunk);
  GameData_Hooks.backgroundFreeAll = &Background_FreeAll;
  // Shaders: records and stage blobs are read for real (no device: no program).
  Shader_InstallLoader();
  // Animation curves: every curve, channel and point record is checked.
  DataFile_SetChunkLoader(DataFile_Tag("ACRV"), &AnimCurveTable_LoadChunk);
  // Sequences, in their chunk and embedded in sprites: every record is checked.
  DataFile_SetChunkLoader(DataFile_Tag("SEQN"), &Sequences_LoadChunk);
  Sprite_Hooks.sequenceLoad = &Sequence_LoadEmbedded;
  Sprite_Hooks.sequenceFree = &Sequence_FreeEmbedded;
  // Particle emitters and systems: every record, name and emitter list is checked.
  DataFile_SetChunkLoader(DataFile_Tag("PSEM"), &PSEM_Load);
  DataFile_SetChunkLoader(DataFile_Tag("PSYS"), &PSYS_Load);
  // Fonts: records, glyphs and kerning pairs are read for real.
  DataFile_SetChunkLoader(DataFile_Tag("FONT"), &Font_LoadChunk);
  GameData_Hooks.fontInit = &Font_Init;
  // Extension packages: every record is checked for real. Their libraries
  // are not loaded: a name from fuzzed bytes must never reach the loader.
  GameData_Hooks.extensionLoadChunk = &Extension_LoadChunk;
  GameData_Hooks.extensionLoadLibraries = nullptr;
  // Effect descriptions: record offsets, names and the JSON texts.
  DataFile_SetChunkLoader(DataFile_Tag("FEDS"), &FEDS_Load);
}

// Two packages (one of scripts), a function of 17 argument types, options of
// every type and empty slots.
void WriteExtensions(CDataFileWriter& w) {
  DataFileExtFunctionDesc add{true, "ext_add", 3, 1, 2, "ext_add", {2, 2}};
  DataFileExtFunctionDesc wide{true, "ext_wide", 7, 1, 1, "ext_wide", std::vector<int32_t>(17, 1)};
  DataFileExtFunctionDesc gap;
  gap.present = false;
  DataFileExtPackageDesc native;
  native.folder = "Native";
  native.name = "PkgNative";
  native.version = "1.0";
  native.files = {{true, "native.so", "fin", "init", 1, {add, gap, wide}}, {true, "helpers", "", "", 2, {}}};
  native.options = {{true, "Flag", "True", 0}, {true, "Count", "4", 1}, {true, "Title", "t", 2}, {false, "", "", 0}};
  DataFileExtPackageDesc script;
  script.folder = "Zelvon";
  script.name = "PkgScript";
  script.hasOptionList = false;
  script.files = {{true, "script.qxl", "", "init_script", 2, {{true, "scr_only", 12, 2, 2, "", {}}}}};
  DataFileExtPackageDesc absent;
  absent.present = false;
  DataFileWrite_EXTN(w, {native, absent, script});
}

// Fonts of both record layouts, with kerning pairs, a page entry and an empty slot.
void WriteFonts(CDataFileWriter& w, int version, const DataFileTexturePageLayout& pages) {
  DataFileFontDesc f;
  f.name = "fnt_a";
  f.fontName = "Face";
  f.entry = 0;
  f.sdfSpread = 4;
  DataFileFontGlyphDesc a;
  a.ch = 'A';
  a.w = 3;
  a.h = 4;
  a.shift = 4;
  DataFileFontGlyphDesc v = a;
  v.ch = 'V';
  v.kerning = {{'A', -1}, {'W', 2}};
  f.glyphs = {a, v};
  DataFileFontDesc empty;
  empty.present = false;
  DataFileWrite_FONT(w, version, {f, empty, f}, &pages);
}

// Rooms with every layer type, asset record and a run-length tilemap.
void WriteRooms(CDataFileWriter& w) {
  DataFileRoomDesc a;
  a.name = "rm_a";
  a.caption = "A";
  a.recordVersion = 3;
  a.instances.resize(2);
  a.instances[0].id = 100001;
  a.instances[1].id = 100002;
  a.instances[1].object = -1;
  DataFileLayerDesc inst;
  inst.name = "Instances";
  inst.id = 1;
  inst.instances = {100001, 100002};
  DataFileLayerDesc bg;
  bg.name = "gui_gui_layer bg";
  bg.id = 2;
  bg.type = 1;
  bg.effectType = "_filter";
  bg.params = {{0, "g_A", "4"}, {0, "g_A", "6"}, {1, "g_C", "#FF0000FF"}, {2, "g_T", "t.png"}};
  DataFileLayerDesc assets;
  assets.name = "Assets";
  assets.id = 3;
  assets.type = 3;
  assets.tiles.resize(1);
  assets.sprites.resize(2);
  assets.sequences.resize(1);
  assets.particles.resize(1);
  assets.texts.resize(1);
  assets.texts[0].text = "hello";
  DataFileLayerDesc tiles;
  tiles.name = "Tiles";
  tiles.id = 4;
  tiles.type = 4;
  tiles.tileset = 0;
  tiles.width = 5;
  tiles.height = 3;
  for (uint32_t k = 0; k < 15; ++k) tiles.cells.push_back(k < 6 ? 7 : k);
  DataFileLayerDesc fx;
  fx.name = "fx";
  fx.id = 5;
  fx.type = 6;
  a.layers = {inst, bg, assets, tiles, fx};
  DataFileRoomDesc b;
  b.name = "rm_b";
  b.recordVersion = 1;
  b.physicsWorld = 1;
  DataFileRoomDesc empty;
  empty.present = false;
  DataFileWrite_ROOM(w, {a, empty, b});
}

// A sequence with a track of every kind, curves, tags, links and events.
DataFileSequenceDesc SeedSequence() {
  using Item = DataFileSeqItem;
  DataFileSequenceDesc s;
  s.name = "seq_seed";
  s.loopmode = 2;
  s.length = 30.0f;
  s.xorigin = 4;
  s.messages = {{29.9999f, 5, 0, 0, {DataFileSeq_MessageChannel(0, {"m1", ""})}}};
  s.moments = {{3, 0, 0, 0, {DataFileSeq_MomentChannel(0, 1, "qxl_Script_scr_a")}}};
  s.eventFunctions = {{3, "qxl_Script_scr_a"}, {-1, "x"}};
  const std::vector<DataFileCurveChannelDesc> curve = {{"c", 2, 4, {{0, 0}, {1, 1}}}};
  const auto keyed = [](const char* type, std::vector<Item> data) {
    DataFileSeqTrackDesc t;
    t.model = std::string("Kvg") + type;
    t.name = type;
    t.keyframes = {{0, 10, 1, 0, {{0, data}, {1, data}}}, {12, 2, 0, 1, {{0, data}}}};
    return t;
  };
  DataFileSeqTrackDesc group;
  group.model = "KvgGroupTrack";
  group.tags = {{0, 1}, {1, 0}, {2, 0}, {9, 0}};
  group.resources = {{"KvgAnimCurve", curve}, {"KvgOther", {}}};
  group.subTracks = {keyed("RealTrack", {Item::F(1), Item::I(1), Item::I(0), Item::C(curve)}),
                     keyed("ColourTrack", {Item::I(-1), Item::I(0), Item::I(-1)}),
                     keyed("AudioEffectTrack", {Item::F(0.5f), Item::I(0), Item::I(-1)}),
                     keyed("TextTrack", {Item::S("t"), Item::I(1), Item::I(0x101), Item::I(0)}),
                     keyed("StringTrack", {Item::S("s")}),
                     keyed("AudioTrack", {Item::I(0), Item::I(-1), Item::I(0)})};
  DataFileSeqTrackDesc mask;
  mask.model = "KvgClipMaskTrack";
  mask.subTracks = {keyed("GraphicTrack", {Item::I(0)}), keyed("BoolTrack", {Item::I(1)})};
  DataFileSeqTrackDesc linked = keyed("RealTrack", {Item::F(2), Item::I(0), Item::I(-1)});
  linked.tags = {{0, 1}};
  s.tracks = {group,
              mask,
              linked,
              keyed("SequenceTrack", {Item::I(0)}),
              keyed("InstanceTrack", {Item::I(0)}),
              keyed("SpriteFramesTrack", {Item::I(1)}),
              keyed("ParticleTrack", {Item::I(0)})};
  return s;
}

// Sprites of every layout version and kind, with masks and payloads.
void WriteSprites(CDataFileWriter& w, const DataFileTexturePageLayout& pages) {
  DataFileSpriteDesc plain;
  plain.name = "spr_plain";
  plain.width = 8;
  plain.height = 4;
  plain.bboxRight = 7;
  plain.bboxBottom = 3;
  plain.entries = {0, 1};
  plain.masks = {std::vector<uint8_t>(4, 0xF0), std::vector<uint8_t>(4, 0x0F)};
  DataFileSpriteDesc zero = plain;
  zero.name = "spr_zero";
  zero.zeroFrameWord = true;
  zero.masks.resize(1);
  DataFileSpriteDesc v3 = plain;
  v3.name = "spr_v3";
  v3.layoutVersion = 3;
  v3.sequenceRecord = std::make_shared<DataFileSequenceDesc>(SeedSequence());
  v3.nineSlice = true;
  DataFileSpriteDesc swf = plain;
  swf.name = "spr_swf";
  swf.layoutVersion = 2;
  swf.kind = 1;
  swf.vectorData = {1, 2, 3, 4};
  DataFileSpriteDesc skeletal = plain;
  skeletal.name = "spr_skeletal";
  skeletal.layoutVersion = 1;
  skeletal.kind = 2;
  skeletal.json = "{}";
  skeletal.atlas = "a";
  skeletal.pages = {{4, 4}};
  DataFileSpriteDesc gap;
  gap.present = false;
  DataFileWrite_SPRT(w, {plain, gap, zero, v3, swf, skeletal}, pages);
}

// Tilesets of both data versions, with an animated frame table and a gap.
void WriteBackgrounds(CDataFileWriter& w, const DataFileTexturePageLayout& pages) {
  DataFileTilesetDesc tiles;
  tiles.name = "ts_a";
  tiles.entry = 0;
  tiles.tileWidth = tiles.tileHeight = 2;
  tiles.tileColumns = 2;
  tiles.tileCount = 3;
  tiles.framesPerTile = 2;
  tiles.frameLength = 100000;
  tiles.frames = {0, 0, 1, 2, 2, 2};
  DataFileTilesetDesc old;
  old.name = "bg_old";
  old.dataVersion = 1;
  DataFileTilesetDesc gap;
  gap.present = false;
  DataFileWrite_BGND(w, {tiles, gap, old}, pages);
}

// A few valid files for the corpus.
std::vector<DataFileImage> Seeds() {
  std::vector<DataFileImage> seeds;
  for (int version : {14, 17}) {
    CDataFileWriter w;
    DataFileHeaderDesc h;
    h.version = uint8_t(version);
    h.roomOrder = {0, 1};
    DataFileWrite_GEN8(w, h);
    w.StringTable();
    CChunkBuilder& vari = w.Chunk("VARI");
    std::vector<uint8_t> code = {0,    0,    5, 0xC0, 0, 0, 0, 0xA0, 0, 0, 5, 0xC0, 0, 0, 0, 0x80,
                                 0xF5, 0xFF, 2, 0xD9, 0, 0, 0, 0,    1, 0, 2, 0xD9, 0, 0, 0, 0};
    DataFileCodeLayout layout = DataFileWrite_CODE(
        w, version,
        {{"qxl_Script_scr_a", code, 0, 0}, {"qxl_GlobalScript_init", {}, 0, 0}, {"qxl_Object_obj_x_Step_0", {}, 0, 0}});
    DataFileWrite_SCPT(w, {{"qxl_Script_scr_a", 0}, {"", 0}});
    DataFileWrite_FUNC(w, version, {{"qxl_Script_scr_a", {{layout.chunk, 16}, {layout.chunk, 24}}}});
    DataFileVariablesDesc v{
        1,
        0,
        1,
        {{"score", -1, 0, {{layout.chunk, 0}, {layout.chunk, 8}}}, {"lives", -1, 1, {}}, {"speed", -1, 2, {}}}};
    DataFileFill_VARI(vari, version, v);
    DataFileWrite_CodeList(w, "GLOB", {1});
    DataFileWrite_CodeList(w, "GMEN", {2});
    DataFileWrite_OPTN(w, DataFileOptionsDesc{-1, 2, 0x20000210, 0xFF, {{"@@SleepMargin", "1"}, {"x", "y"}}});
    DataFileWrite_LANG(w, {"k1", "k2"}, {{"English", "en", {"a", "b"}}});
    DataFileWrite_FEAT(w, {"f"});
    DataFileTexturePageEntryDesc e0{1, 2, 3, 4, 1, 1, 3, 4, 5, 6, 0};
    DataFileTexturePageEntryDesc e1 = e0, e2 = e0;
    e1.page = 1;
    e2.page = 5;
    const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, {e0, e1, e2});
    DataFileWrite_TGIN(w, {{"Default", "", ".zqrtex", 0, {0}, {1}, {}, {}},
                           {"Level1", "textures", ".zqrtex", 1, {1, 2, 7}, {}, {0}, {3}},
                           {"__ZQR__Ui", "", ".zqrtex", 1, {2}, {}, {}, {}}});
    // A 1 x 1 raw page, a page outside the file and one of unknown bytes.
    const std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9};
    DataFileWrite_TXTR(w, {{1, 2, 0, 0, 0, raw}, {0, 0, 1, 1, 0, {}}, {0, 0, 2, 2, 0, {1, 2, 3, 4}}});
    DataFileWrite_EMBI(w, {{"pt_shape_disk", 0}, {"fallbacktexture", 1}, {"none", -1}}, pages);
    WriteSprites(w, pages);
    WriteBackgrounds(w, pages);
    DataFileWrite_WordList(w, "INST", {1, 2});
    ShaderBlobDesc stage;
    stage.buffers = {{"b", 0, 32}};
    stage.uniforms = {{"_u", 0, 0, 16, 3, 4, 1, 0}};
    stage.samplers = {{"sampler__t", 1}};
    stage.inputs = {{"POSITION", 0}};
    stage.text = "void main() {}";
    DataFileShaderDesc plain{true, "shd", 1, false, 1, ShaderBlob_Build(stage), ShaderBlob_Build(stage), {"a"}, {}};
    DataFileShaderDesc extended = plain;
    extended.extended = true;
    extended.extra[0] = {1, 2, 3, 4};
    DataFileShaderDesc empty;
    empty.present = false;
    std::vector<DataFileShaderDesc> shaders = {plain, empty, extended};
    for (const DataFileShaderDesc& sdf : DataFileSDFShaders()) shaders.push_back(sdf);
    DataFileWrite_SHDR(w, shaders);
    WriteFonts(w, version, pages);
    DataFileWrite_FEDS(w, {{"tint", R"({"name":"tint","type":"filter","parameters":[{"name":"c","type":"float",
                                "elements":4,"defaults":[1,0,0,1]},{"name":"t","type":"sampler","elements":1,
                                "default":"spr_a","options":"repeat|filter"}]})"},
                           {"effect_rain", R"({"name":"effect_rain","type":"effect"})"},
                           {"none", "", false}});
    WriteRooms(w);
    WriteExtensions(w);
    DataFileCurveDesc curve{
        true, "ac_shake", {{"x", 1, 8, {{0, 0, 0, 0, 0.1f, 0}, {1, 1, -0.1f, 0, 0, 0}}}, {"", 2, 4, {}}}};
    DataFileCurveDesc gap;
    gap.present = false;
    DataFileWrite_ACRV(w, {curve, gap, {true, "", {}}});
    DataFileSequenceDesc absentSequence;
    absentSequence.present = false;
    DataFileWrite_SEQN(w, {SeedSequence(), absentSequence});
    DataFileParticleEmitterDesc spark;
    spark.name = "spark";
    spark.size[0] = spark.size[1] = 8;
    DataFileParticleEmitterDesc unnamed = spark, absentEmitter;
    unnamed.name.clear();
    unnamed.mode = 1;
    absentEmitter.present = false;
    DataFileWrite_PSEM(w, {spark, absentEmitter, unnamed});
    DataFileParticleSystemDesc fire{true, "ps_fire", 4, 4, 1, true, {0, 1, 2, 7}};
    DataFileParticleSystemDesc nameless{true, "", 0, 0, 0, false, {}};
    DataFileWrite_PSYS(w, {fire, {false, "", 0, 0, 0, false, {}}, nameless});
    seeds.push_back(w.Finish());
  }
  return seeds;
}

}  // namespace

#ifdef DATAFILE_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, Seeds(), [](const DataFileImage& image) {
    return FuzzSeedBytes{image.Data(), image.Size()};
  });
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Setup();
  CConsoleCapture quiet;
  std::vector<uint8_t> image(data, data + size);
  image.push_back(0);  // the guard byte of a loaded image
  const uint32_t n = uint32_t(size);
  Code_SetLinkRecord(&g_record);
  // As a run does: page images inside the image are never freed with their textures.
  GameData_SetImage(image.data(), n);
  try {
    Wad_PreScan(image.data(), n);
  } catch (const ZqrQXLException&) {
  }
  if (Wad_ProcessChunks(image.data(), n)) Script_Prepare();
  GameData_LoadDebugImage(image.data(), n);
  Extension_FreeAll();
  Font_Shutdown();
  Sprite_FreeAll();
  Textures_FreeAll();
  EmbeddedImages_Clear();
  Script_Free();
  Room_FreeAll();
  SequenceSystem_Shutdown();  // the sequences and the curves
  AnimCurveTable::Shutdown();
  ParticleAssets_Free();
  ParticleType_DestroyAll();
  g_EffectsManager.ResetForTests();  // the descriptions live until the process ends
  GC_Collect(4);  // the curves it handed to the collector
  GameData_SetWalkImage(nullptr, 0);
  GameData_Free();
  GameData_SetImage(nullptr, 0);
  TexturePageEntries_LearnDataFile();
  return 0;
}

#endif
