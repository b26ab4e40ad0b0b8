// The overlay's built-ins, bound in the places their placeholders hold in
// the graphic group's list, so their ids do not move: the two questions
// about what the overlay takes from the game, and dbg_add_font_glyphs.
#include "engine/debug/DebugBuiltins.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/RValue.h"

namespace {

BuiltinGroupRegister g_graphicBeforeDebug = nullptr;

void F_IsKeyboardUsedDebugOverlay(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetBool(result, DebugOverlay_WantsKeyboard() ? 1 : 0);
}

void F_IsMouseOverDebugOverlay(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetBool(result, DebugOverlay_WantsMouse() ? 1 : 0);
}

// dbg_add_font_glyphs (file, [pixel size = 8], [range kind = -1]): the file
// through the save area's mapping first, then the program folder's.
void F_DbgAddFontGlyphs(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const char* name = ZqrGS(args, 0);
  const int32_t pixels = argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED ? ZqrGI32(args, 1) : 8;
  const int32_t kind = argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED ? ZqrGI32(args, 2) : -1;
  std::string bytes;
  if (!LoadSave_ReadSaveFile(name, &bytes) && !LoadSave_ReadBundleFile(name, &bytes)) return;
  if (bytes.empty()) return;
  auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (copy == nullptr) return;
  std::memcpy(copy, bytes.data(), bytes.size());
  DebugOverlay_QueueFont(copy, int32_t(bytes.size()), pixels, kind);
}

const BuiltinListEntry kDebugBuiltins[] = {
    {"dbg_add_font_glyphs", &F_DbgAddFontGlyphs, -1},
    {"is_mouse_over_debug_overlay", &F_IsMouseOverDebugOverlay, -1},
    {"is_keyboard_used_debug_overlay", &F_IsKeyboardUsedDebugOverlay, -1},
};

void GraphicWithDebug() {
  if (g_graphicBeforeDebug) g_graphicBeforeDebug();
  DebugBuiltins_Bind();
}

}  // namespace

void DebugBuiltins_Bind() {
  for (const BuiltinListEntry& e : kDebugBuiltins) {
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
  }
}

void DebugBuiltins_Install() { g_graphicBeforeDebug = BuiltinGroup_Install(BUILTIN_GROUP_GRAPHIC, &GraphicWithDebug); }
