// The probe game: one object whose events each print one line, in rooms the
// writer builds, so that a whole run (start, frames, room switch, end) shows
// up on stdout. The variant picks what the scripts do beyond printing.
// The "draw" variant adds art, a tile layer, a backdrop and a camera view
// scaled 2x to the window; its Draw and Draw GUI events draw through every
// stage of the pipeline and save the screen at steps 1, 10 and 60, it plays
// a tone at step 5 and prints each press of K with its frame number.
// Invariant: the CODE chunk lists exactly this program's compiled functions
// in their table order, so the file only runs with the program that wrote it.
#include "apps/runner/probe/ProbeGame.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/runner/probe/ProbeArt.h"
#include "engine/graphics/Display.h"
#include "engine/platform/Clock.h"
#include "engine/platform/PlatformFile.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Instance.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/qiof/QiofEncoder.h"

QXL_BUILTIN(show_debug_message);
QXL_BUILTIN(game_end);
QXL_BUILTIN(room_goto);
QXL_BUILTIN(game_restart);
QXL_BUILTIN(random_set_seed);
QXL_BUILTIN(draw_sprite_ext);
QXL_BUILTIN(draw_sprite);
QXL_BUILTIN(gpu_set_blendmode);
QXL_BUILTIN(draw_set_colour);
QXL_BUILTIN(draw_set_alpha);
QXL_BUILTIN(draw_rectangle);
QXL_BUILTIN(draw_line_width);
QXL_BUILTIN(draw_set_font);
QXL_BUILTIN(draw_text);
QXL_BUILTIN(draw_text_transformed);
QXL_BUILTIN(surface_exists);
QXL_BUILTIN(surface_create);
QXL_BUILTIN(surface_set_target);
QXL_BUILTIN(surface_reset_target);
QXL_BUILTIN(draw_clear_alpha);
QXL_BUILTIN(draw_surface_ext);
QXL_BUILTIN(part_system_create);
QXL_BUILTIN(part_type_create);
QXL_BUILTIN(part_type_sprite);
QXL_BUILTIN(part_type_size);
QXL_BUILTIN(part_type_speed);
QXL_BUILTIN(part_type_direction);
QXL_BUILTIN(part_type_life);
QXL_BUILTIN(part_type_colour2);
QXL_BUILTIN(part_particles_create);
QXL_BUILTIN(audio_play_sound);
QXL_BUILTIN(screen_save);

namespace {

int g_steps = 0;
int g_endAtStep = 0;
bool g_endAgain = false;
int g_restartAtStep = 0;
int g_gotoAtStep = 0;
bool g_draw = false;
int32_t g_surface = -1;
int32_t g_particles = -1;
int32_t g_particleType = -1;
// Colours are written blue-green-red, as the drawing built-ins take them.
constexpr int32_t kWhite = 0xFFFFFF, kYellow = 0x20E0F0, kCyan = 0xF0E040, kOrange = 0x2080FF, kPurple = 0x602048;

void Say(CScriptFrame& f, const std::string& text) { f.Call(fn_show_debug_message, {CValue(text.c_str())}); }

std::string Where(CScriptFrame& f) {
  return " (instance " + std::to_string(reinterpret_cast<CInstance*>(f.self)->m_id) + ")";
}

}  // namespace

QXL_EVENT(obj_probe, Create, 0) {
  reinterpret_cast<CInstance*>(f.self)->SetAlarm(0, 2);
  Say(f, "Create" + Where(f));
}
QXL_EVENT(obj_probe, Alarm, 0) { Say(f, "Alarm 0 in step " + std::to_string(g_steps + 1)); }
QXL_EVENT(obj_probe, Step, 0) {
  ++g_steps;
  Say(f, "Step " + std::to_string(g_steps));
  if (g_draw) {
    // The process clock at the first step and 120 frames on: the pacing a test reads.
    if (g_steps == 1 || g_steps == 121)
      Say(f, "Clock at step " + std::to_string(g_steps) + ": " + std::to_string(Platform_ClockNow()) + " us");
    if (g_steps == 1) {
      f.Call(fn_random_set_seed, {CValue(117)});
      g_particles = f.Call(fn_part_system_create).Int();
      g_particleType = f.Call(fn_part_type_create).Int();
      const CValue type(g_particleType);
      f.Call(fn_part_type_sprite, {type, CValue(0), CValue(false), CValue(false), CValue(false)});
      f.Call(fn_part_type_size, {type, CValue(0.25), CValue(0.5), CValue(0), CValue(0)});
      f.Call(fn_part_type_speed, {type, CValue(0.5), CValue(2.0), CValue(0), CValue(0)});
      f.Call(fn_part_type_direction, {type, CValue(0), CValue(360), CValue(0), CValue(0)});
      f.Call(fn_part_type_life, {type, CValue(90), CValue(120)});
      f.Call(fn_part_type_colour2, {type, CValue(kWhite), CValue(kOrange)});
      f.Call(fn_part_particles_create, {CValue(g_particles), CValue(160), CValue(120), type, CValue(24)});
    }
    if (g_steps == 5) {
      f.Call(fn_audio_play_sound, {CValue(0), CValue(10), CValue(false)});
      Say(f, "Tone in step 5 at " + std::to_string(Platform_ClockNow()) + " us");
    }
  }
  if (g_steps == g_endAtStep) f.Call(fn_game_end, {CValue(3)});
  if (g_steps == g_restartAtStep) f.Call(fn_game_restart);
  if (g_steps == g_gotoAtStep) f.Call(fn_room_goto, {CValue(1)});
}
QXL_EVENT(obj_probe, Other, 2) { Say(f, "Game Start"); }
QXL_EVENT(obj_probe, Other, 3) {
  Say(f, "Game End");
  if (!g_draw) return;
  Say(f, "Swaps: " + std::to_string(ProbeWindow_Swaps()) + " in " + std::to_string(g_steps) + " steps");
  // The recording device's command stream, as a hash a golden file keeps.
  if (auto* recorder = dynamic_cast<CGpuRecordingDevice*>(GR_Device())) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : recorder->Dump()) hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    Say(f, std::string("Command stream: ") + text + " (" + std::to_string(recorder->Commands().size()) + " commands)");
  }
}
QXL_EVENT(obj_probe, Other, 4) { Say(f, "Room Start"); }
QXL_EVENT(obj_probe, Other, 5) { Say(f, "Room End"); }
QXL_EVENT(obj_probe, CleanUp, 0) { Say(f, "CleanUp" + Where(f)); }
// Key press K: the frame number counts as the input script does (0 = the first).
QXL_EVENT(obj_probe, KeyPress, 75) { Say(f, "Key press K on frame " + std::to_string(Frame_Timing.framesRun)); }
// Room space, seen through a 320 x 240 view scaled to the 640 x 480 window.
QXL_EVENT(obj_probe, Draw, 0) {
  const int turn = g_steps * 3;
  f.Call(fn_draw_sprite_ext, {CValue(0), CValue(0), CValue(64), CValue(64), CValue(2), CValue(2), CValue(30 + turn),
                              CValue(kWhite), CValue(1)});
  f.Call(fn_gpu_set_blendmode, {CValue(1)});  // additive
  f.Call(fn_draw_sprite_ext, {CValue(0), CValue(0), CValue(84), CValue(76), CValue(1.5), CValue(1.5),
                              CValue(-20 - turn), CValue(kCyan), CValue(0.75)});
  f.Call(fn_gpu_set_blendmode, {CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(kYellow)});
  f.Call(fn_draw_rectangle, {CValue(140), CValue(20), CValue(190), CValue(50), CValue(false)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(fn_draw_rectangle, {CValue(140), CValue(60), CValue(190), CValue(90), CValue(true)});
  f.Call(fn_draw_line_width, {CValue(10), CValue(200), CValue(300), CValue(130), CValue(2)});
  // A surface painted off screen, then drawn back into the room.
  if (g_surface < 0 || !f.Call(fn_surface_exists, {CValue(g_surface)})) {
    g_surface = f.Call(fn_surface_create, {CValue(40), CValue(30)}).Int();
  }
  f.Call(fn_surface_set_target, {CValue(g_surface)});
  f.Call(fn_draw_clear_alpha, {CValue(kPurple), CValue(1)});
  f.Call(fn_draw_sprite, {CValue(0), CValue(0), CValue(4 + g_steps % 20), CValue(7)});
  f.Call(fn_surface_reset_target);
  f.Call(fn_draw_surface_ext,
         {CValue(g_surface), CValue(230), CValue(150), CValue(1.5), CValue(1.5), CValue(0), CValue(kWhite), CValue(1)});
}
// Window space: text in the data file's font, then the screen saved.
QXL_EVENT(obj_probe, Draw, 64) {
  f.Call(fn_draw_set_font, {CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  f.Call(fn_draw_text, {CValue(16), CValue(440), CValue("PROBE 42")});
  f.Call(fn_draw_text_transformed, {CValue(400), CValue(420), CValue("BOOP"), CValue(3), CValue(3), CValue(10)});
  if (ProbeGame_SavesAt(g_steps))
    f.Call(fn_screen_save, {CValue(("probe_frame_" + std::to_string(g_steps) + ".png").c_str())});
}
// Instance creation code of the "end" variant.
QXL_EVENT(probe, EndAtThree, 0) { g_endAtStep = 3; }
// Instance creation code of the "end_twice" variant: the game-end script ends the game again.
QXL_EVENT(probe, EndAtThreeTwice, 0) {
  g_endAtStep = 3;
  g_endAgain = true;
}
// Instance creation code of the "restart" variant (the count of steps goes on across the restart).
QXL_EVENT(probe, RestartAtTwo, 0) {
  if (g_steps < 2) g_restartAtStep = 2;
}
// Instance creation code of the "draw" variant.
QXL_EVENT(probe, DrawScene, 0) {
  g_draw = true;
  // The recording device keeps every frame, so the hash at the end covers the whole run.
  GpuRecord_Config().keepFrames = 0;
}
// Instance creation code of the "persist" variant.
QXL_EVENT(probe, GotoAtTwo, 0) { g_gotoAtStep = 2; }
// Room creation code of the "goto" variant.
QXL_EVENT(probe, GotoSecondRoom, 0) {
  Say(f, "Room creation code");
  f.Call(fn_room_goto, {CValue(1)});
}
QXL_GLOBAL_SCRIPT(probe_game_end) {
  Say(f, "Game-end script");
  if (g_endAgain) f.Call(fn_game_end);
}

namespace {

int32_t CodeIndex(const char* name) {
  const CompiledFunctionEntry* table = ScriptRegistry_Functions();
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i)
    if (std::strcmp(table[i].name, name) == 0) return i;
  return -1;
}

DataFileTexturePageEntryDesc PageEntry(const ProbeRegion& r) {
  DataFileTexturePageEntryDesc e;
  e.x = r.x;
  e.y = r.y;
  e.width = e.targetWidth = e.frameWidth = r.width;
  e.height = e.targetHeight = e.frameHeight = r.height;
  return e;
}

// The "draw" variant's assets: texture page 0 and its entries (0 sprite, 1
// backdrop, 2 tileset, 3 font), sprites 0 spr_probe and 1 spr_backdrop,
// tileset 0, font 0 and sound 0 (the tone, in the file).
void WriteDrawAssets(CDataFileWriter& w) {
  const std::vector<uint8_t> page = ProbeArt_Page();
  const DataFileTexturePageLayout pages =
      DataFileWrite_TPAGEntries(w, {PageEntry(kProbeSpriteRegion), PageEntry(kProbeBackdropRegion),
                                    PageEntry(kProbeTilesRegion), PageEntry(kProbeFontRegion)});
  DataFileTexturePageDesc texture;
  texture.image = Qiof_Encode(page.data(), kProbePageSide, kProbePageSide);
  DataFileWrite_TXTR(w, {texture});

  DataFileSpriteDesc sprite;
  sprite.name = "spr_probe";
  sprite.width = sprite.height = 16;
  sprite.bboxRight = sprite.bboxBottom = 15;
  sprite.xOrigin = sprite.yOrigin = 8;
  sprite.entries = {0};
  DataFileSpriteDesc backdrop;
  backdrop.name = "spr_backdrop";
  backdrop.width = backdrop.height = 8;
  backdrop.bboxRight = backdrop.bboxBottom = 7;
  backdrop.entries = {1};
  DataFileWrite_SPRT(w, {sprite, backdrop}, pages);

  DataFileTilesetDesc tiles;
  tiles.name = "ts_probe";
  tiles.entry = 2;
  tiles.tileWidth = tiles.tileHeight = 16;
  tiles.tileColumns = 3;
  tiles.tileCount = 3;
  tiles.framesPerTile = 1;
  tiles.frames = {0, 1, 2};
  DataFileWrite_BGND(w, {tiles}, pages);

  DataFileFontDesc font;
  font.name = "fnt_probe";
  font.fontName = "Probe Pixel";
  font.size = 7.0f;
  font.first = 32;
  font.last = 90;
  font.entry = 3;
  font.ascender = 7;
  font.lineHeight = 9;
  font.glyphs = ProbeArt_Glyphs();
  DataFileWrite_FONT(w, 17, {font}, &pages);

  DataFileSoundDesc tone;
  tone.name = "snd_probe";
  tone.audioIndex = 0;
  DataFileWrite_SOND(w, {tone});
  DataFileWrite_AUDO(w, {{true, DataFileWrite_Wave(kProbeToneRate, 2, ProbeArt_Tone())}});
  DataFileWrite_AGRP(w, {{true, "audiogroup_default"}});
}

// The first room of the "draw" variant: 320 x 240 through view 0 onto the
// whole 640 x 480 window, a row of bricks under grass on a tile layer and
// the checker backdrop tiled behind everything.
void AddDrawRoomParts(DataFileRoomDesc& room) {
  room.width = 320;
  room.height = 240;
  room.colour = 0x202020;
  room.flags = 1;  // views on
  DataFileRoomViewDesc& view = room.views[0];
  view.visible = 1;
  view.width = 320;
  view.height = 240;
  view.portWidth = 640;
  view.portHeight = 480;
  DataFileLayerDesc tiles;
  tiles.name = "Tiles";
  tiles.id = 10;
  tiles.type = 4;
  tiles.depth = 100;
  tiles.tileset = 0;
  tiles.width = 20;
  tiles.height = 15;
  tiles.cells.assign(size_t(tiles.width) * size_t(tiles.height), 0);
  for (int32_t x = 0; x < tiles.width; ++x) {
    tiles.cells[size_t(13 * tiles.width + x)] = 2;
    tiles.cells[size_t(14 * tiles.width + x)] = 1;
  }
  for (int32_t y = 6; y < 13; ++y) tiles.cells[size_t(y * tiles.width + 17)] = 1;
  room.layers.push_back(tiles);
  DataFileLayerDesc backdrop;
  backdrop.name = "Backdrop";
  backdrop.id = 11;
  backdrop.type = 1;
  backdrop.depth = 200;
  backdrop.background.sprite = 1;
  backdrop.background.htiled = backdrop.background.vtiled = 1;
  room.layers.push_back(backdrop);
}

}  // namespace

int32_t ProbeGame_Step() { return g_steps; }
bool ProbeGame_SavesAt(int32_t step) { return g_draw && (step == 1 || step == 10 || step == 60); }

bool ProbeGame_Write(const char* path, const char* variant) {
  const std::string kind = variant ? variant : "";
  CDataFileWriter w;
  DataFileHeaderDesc header;
  header.gameName = "probe";
  header.roomOrder = {0, 1};
  header.frameRate = 60.0f;
  DataFileWrite_GEN8(w, header);

  const bool draw = kind == "draw";
  if (draw) WriteDrawAssets(w);

  std::vector<DataFileCodeDesc> code;
  const CompiledFunctionEntry* table = ScriptRegistry_Functions();
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i) code.push_back(DataFileCodeDesc{table[i].name, {}});
  DataFileWrite_CODE(w, header.version, code);

  DataFileObjectDesc probe;
  probe.name = "obj_probe";
  probe.persistent = kind == "persist";
  const struct {
    int32_t type, number;
    const char* name;
  } kEvents[] = {
      {0, 0, "qxl_Object_obj_probe_Create_0"}, {2, 0, "qxl_Object_obj_probe_Alarm_0"},
      {3, 0, "qxl_Object_obj_probe_Step_0"},   {7, 2, "qxl_Object_obj_probe_Other_2"},
      {7, 3, "qxl_Object_obj_probe_Other_3"},  {7, 4, "qxl_Object_obj_probe_Other_4"},
      {7, 5, "qxl_Object_obj_probe_Other_5"},  {12, 0, "qxl_Object_obj_probe_CleanUp_0"},
  };
  for (const auto& e : kEvents) probe.events.push_back(DataFileObjectEventDesc{e.type, e.number, CodeIndex(e.name)});
  if (draw) {
    probe.events.push_back({8, 0, CodeIndex("qxl_Object_obj_probe_Draw_0")});
    probe.events.push_back({8, 64, CodeIndex("qxl_Object_obj_probe_Draw_64")});
    probe.events.push_back({9, 75, CodeIndex("qxl_Object_obj_probe_KeyPress_75")});
  }
  DataFileWrite_OBJT(w, header.version, {probe});

  std::vector<DataFileRoomDesc> rooms(2);
  for (int32_t r = 0; r < 2; ++r) {
    DataFileRoomDesc& room = rooms[size_t(r)];
    room.name = r == 0 ? "rm_first" : "rm_second";
    DataFileRoomInstanceDesc instance;
    instance.object = 0;
    instance.id = 100001 + r;
    if (r == 0 && kind == "end") instance.creationCode = CodeIndex("qxl_Object_probe_EndAtThree_0");
    if (r == 0 && kind == "end_twice") instance.creationCode = CodeIndex("qxl_Object_probe_EndAtThreeTwice_0");
    if (r == 0 && kind == "restart") instance.creationCode = CodeIndex("qxl_Object_probe_RestartAtTwo_0");
    if (r == 0 && kind == "persist") instance.creationCode = CodeIndex("qxl_Object_probe_GotoAtTwo_0");
    if (r == 0 && draw) instance.creationCode = CodeIndex("qxl_Object_probe_DrawScene_0");
    room.instances.push_back(instance);
    DataFileLayerDesc layer;
    layer.name = "Instances";
    layer.id = 1 + r;
    layer.instances = {instance.id};
    room.layers.push_back(layer);
  }
  if (draw) AddDrawRoomParts(rooms[0]);
  if (kind == "goto") rooms[0].creationCode = CodeIndex("qxl_Object_probe_GotoSecondRoom_0");
  DataFileWrite_ROOM(w, rooms);
  DataFileWrite_CodeList(w, "GMEN", {CodeIndex("qxl_GlobalScript_probe_game_end")});

  DataFileImage image = w.Finish();
  if (kind == "corrupt") image.Truncate(image.Size() - 12);
  return PlatformFile_WriteWholeFile(path, image.Data(), image.Size());
}
