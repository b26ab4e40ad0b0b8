// The probe game: one object whose events each print one line, in rooms the
// writer builds, so that a whole run (start, frames, room switch, end) shows
// up on stdout. The variant picks what the scripts do beyond printing.
// Invariant: the CODE chunk lists exactly this program's compiled functions
// in their table order, so the file only runs with the program that wrote it.
#include "apps/runner/probe/ProbeGame.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/PlatformFile.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Instance.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileWriter.h"

QXL_BUILTIN(show_debug_message);
QXL_BUILTIN(game_end);
QXL_BUILTIN(room_goto);
QXL_BUILTIN(game_restart);

namespace {

int g_steps = 0;
int g_endAtStep = 0;
bool g_endAgain = false;
int g_restartAtStep = 0;
int g_gotoAtStep = 0;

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
  if (g_steps == g_endAtStep) f.Call(fn_game_end, {CValue(3)});
  if (g_steps == g_restartAtStep) f.Call(fn_game_restart);
  if (g_steps == g_gotoAtStep) f.Call(fn_room_goto, {CValue(1)});
}
QXL_EVENT(obj_probe, Other, 2) { Say(f, "Game Start"); }
QXL_EVENT(obj_probe, Other, 3) { Say(f, "Game End"); }
QXL_EVENT(obj_probe, Other, 4) { Say(f, "Room Start"); }
QXL_EVENT(obj_probe, Other, 5) { Say(f, "Room End"); }
QXL_EVENT(obj_probe, CleanUp, 0) { Say(f, "CleanUp" + Where(f)); }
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

}  // namespace

bool ProbeGame_Write(const char* path, const char* variant) {
  const std::string kind = variant ? variant : "";
  CDataFileWriter w;
  DataFileHeaderDesc header;
  header.gameName = "probe";
  header.roomOrder = {0, 1};
  header.frameRate = 60.0f;
  DataFileWrite_GEN8(w, header);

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
      {0, 0, "qxl_Object_obj_probe_Create_0"},   {2, 0, "qxl_Object_obj_probe_Alarm_0"},
      {3, 0, "qxl_Object_obj_probe_Step_0"},     {7, 2, "qxl_Object_obj_probe_Other_2"},
      {7, 3, "qxl_Object_obj_probe_Other_3"},    {7, 4, "qxl_Object_obj_probe_Other_4"},
      {7, 5, "qxl_Object_obj_probe_Other_5"},    {12, 0, "qxl_Object_obj_probe_CleanUp_0"},
  };
  for (const auto& e : kEvents) probe.events.push_back(DataFileObjectEventDesc{e.type, e.number, CodeIndex(e.name)});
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
    room.instances.push_back(instance);
    DataFileLayerDesc layer;
    layer.name = "Instances";
    layer.id = 1 + r;
    layer.instances = {instance.id};
    room.layers.push_back(layer);
  }
  if (kind == "goto") rooms[0].creationCode = CodeIndex("qxl_Object_probe_GotoSecondRoom_0");
  DataFileWrite_ROOM(w, rooms);
  DataFileWrite_CodeList(w, "GMEN", {CodeIndex("qxl_GlobalScript_probe_game_end")});

  DataFileImage image = w.Finish();
  if (kind == "corrupt") image.Truncate(image.Size() - 12);
  return PlatformFile_WriteWholeFile(path, image.Data(), image.Size());
}
