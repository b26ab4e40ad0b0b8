// The drawing recorder: each swapped built-in writes one line when its self
// is the recorded object, then calls the built-in it replaced.
#include "tests/game/quests/draw_recorder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Instance.h"

namespace draw_recorder {

// Swaps a fixed set of drawing built-ins for generated recorders that note the calls and pass them
// on. DrawRecorder_Start stores the caller's record, DrawRecorder_Arm saves the current functions
// and installs the recorders, and DrawRecorder_Stop undoes both. The record is borrowed, so it
// must outlive the recording.
DrawRecord* g_record = nullptr;
// A null function marks a built-in whose name was not found; Forward and DrawRecorder_Stop skip
// it.
std::vector<std::pair<std::string, NativeFunction>> g_originals;

std::string Arg(const RValue& v) {
  const uint32_t k = RValue_Kind(&v);
  if (k == VALUE_STRING) return RValue_StringText(&v);
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
    char text[32];
    // Ten significant digits print 23.0 as "23", and adding 0.0 turns a negative zero into plain
    // "0", so expected lines can be written simply.
    std::snprintf(text, sizeof text, "%.10g", RValue_GetReal(&v) + 0.0);
    return text;
  }
  return k == VALUE_UNDEFINED ? "undefined" : "?";
}

std::string SpriteName(const RValue& v) {
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  return name.Text() != nullptr ? name.Text() : Arg(v);
}

// Only an instance has an object; a struct's method (a text element's) draws
// with the struct as self.
bool Recorded(CInstance* self) {
  // The order matters: the instance check guards the read of m_object, and the null checks guard
  // the name comparison.
  return g_record != nullptr && Instance_IsInstance(self) && self->m_object != nullptr &&
         self->m_object->m_name != nullptr && g_record->object == self->m_object->m_name;
}

void Forward(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  for (auto& [n, fn] : g_originals) {
    if (n == name && fn != nullptr) fn(result, self, other, argc, args);
  }
}

// With `named` set, argument 0 is written as a sprite name: a sprite spr_a with arguments 0, 10,
// 20 gives "draw_sprite spr_a 0 10 20". Without a step function, lines collect under step 0.
#define DRAW_RECORDER(builtin, named)                                                                          \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {          \
    if (Recorded(self)) {                                                                                      \
      std::string line = #builtin;                                                                             \
      for (int32_t i = 0; i < argc; ++i) line += " " + (i == 0 && named ? SpriteName(args[i]) : Arg(args[i])); \
      g_record->lines[g_record->step ? g_record->step() : 0].push_back(line);                                  \
    }                                                                                                          \
    Forward(#builtin, result, self, other, argc, args);                                                        \
  }
// This list drives both the recorder definitions and the swap, so a built-in added here gets both.
#define DRAW_RECORDERS(X) \
  X(draw_sprite, 1)       \
  X(draw_sprite_ext, 1)   \
  X(draw_text, 0)         \
  X(draw_text_ext, 0)     \
  X(draw_rectangle, 0)    \
  X(draw_surface, 0)      \
  X(draw_set_colour, 0)   \
  X(draw_set_alpha, 0) X(draw_clear_alpha, 0) X(shader_set, 0) X(surface_set_target, 0) X(surface_reset_target, 0)
DRAW_RECORDERS(DRAW_RECORDER)

}  // namespace draw_recorder

void DrawRecorder_Start(DrawRecord* record) {
  DrawRecorder_Stop();
  draw_recorder::g_record = record;
}

void DrawRecorder_Arm() {
  using namespace draw_recorder;
  if (g_record == nullptr) return;
  // Forward calls every entry with a matching name, so leftovers from an earlier run would draw
  // twice.
  g_originals.clear();
// The entry is read before the replacement; otherwise the recorder would save itself and Forward
// would recurse without end.
#define DRAW_SWAP(builtin, named)                                                                      \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    g_originals.emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  DRAW_RECORDERS(DRAW_SWAP)
#undef DRAW_SWAP
}

void DrawRecorder_Stop() {
  using namespace draw_recorder;
  for (auto& [name, fn] : g_originals) {
    if (fn != nullptr) BuiltinFunction_Replace(name.c_str(), fn);
  }
  g_originals.clear();
  g_record = nullptr;
}

// The match is on text, not whole words: "draw_sprite" also counts "draw_sprite_ext" lines, while
// "draw_sprite " with a trailing space does not.
size_t DrawRecorder_Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return size_t(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Lines stay in call order within a step, so comparing two positions tells which was drawn first.
int DrawRecorder_Find(const std::vector<std::string>& lines, const std::string& line) {
  const auto at = std::find(lines.begin(), lines.end(), line);
  return at == lines.end() ? -1 : int(at - lines.begin());
}
