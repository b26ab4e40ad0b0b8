// Target room, layer position, vertical speed, visibility and shader
// built-ins, and sequence_instance_exists.
// Invariant: a setter changes only the one field of the layer it finds in the
// target room; a missing layer changes nothing (only layer_set_visible says
// so).
#include "engine/platform/Console.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"

namespace {

using Args = RValue*;

// Writes -1 and finds the layer; the caller then stores the value. The -1 therefore stays on
// success too, and argument 1 is converted only when there is a layer to receive it.
RoomLayer* PropertyLayer(RValue* result, int32_t argc, Args args, const char* name) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return nullptr;
  return LayerArg_Find(Layer_GetTargetRoom(), args, 0);
}

// Stores the index without checking that such a room exists, and leaves the result untouched. The
// choice takes effect at the next Layer_GetTargetRoom call.
void F_LayerSetTargetRoom(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  // The count is not checked; without an argument there is nothing to read.
  if (argc >= 1) Layer_SetTargetRoomIndex(ZqrGI32(args, 0));
}

void F_LayerX(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  if (RoomLayer* layer = PropertyLayer(r, argc, a, "layer_x")) layer->x = ZqrGF(a, 1);
}
void F_LayerY(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  if (RoomLayer* layer = PropertyLayer(r, argc, a, "layer_y")) layer->y = ZqrGF(a, 1);
}
void F_LayerVspeed(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  if (RoomLayer* layer = PropertyLayer(r, argc, a, "layer_vspeed")) layer->vspeed = ZqrGF(a, 1);
}
// The shader is kept as an integer index and not checked here; layer_get_shader reads the same
// field back.
void F_LayerShader(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  if (RoomLayer* layer = PropertyLayer(r, argc, a, "layer_shader")) layer->shader = ZqrGI32(a, 1);
}

// Does the count check and the lookup itself instead of calling PropertyLayer, whose null would
// not show whether the count or the layer was at fault. Only a missing layer should print the
// notice.
void F_LayerSetVisible(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(r, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_set_visible")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), a, 0);
  if (!layer) {
    Platform_ConsoleWrite(PlatformConsole::Output,
                          "layer_set_visible() - could not find specified layer in current room\n");
    return;
  }
  layer->visible = ZqrGB(a, 1);
}

// Answers whether an element in the target room plays the given sequence. The argument is compared
// with the sequence index stored in the element, not with the element's id.
void F_SequenceInstanceExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_Free(result);
  // The preset is a real boolean false, where the other built-ins here use the number -1.
  RValue_InitBool(result, 0);
  if (!LayerBuiltin_CheckCount(argc, 1, "sequence_instance_exists")) return;
  const int32_t sequence = ZqrGI32(args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  for (int32_t id : room->sequenceElementIds) {
    LayerElement* e = Room_FindElement(room, id, nullptr);
    // An id in the list may have no element, or one of another kind, so both are tested before the
    // sequence data is read. The first match ends the search.
    if (e && e->kind == ELEMENT_SEQUENCE && e->sequence.sequence == sequence) {
      // No free is needed before this write, because the result holds only the boolean set above.
      RValue_InitBool(result, 1);
      return;
    }
  }
}

}  // namespace

void LayerBuiltins_BindProperties() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_set_target_room", &F_LayerSetTargetRoom},
      {"layer_x", &F_LayerX},
      {"layer_y", &F_LayerY},
      {"layer_vspeed", &F_LayerVspeed},
      {"layer_set_visible", &F_LayerSetVisible},
      {"layer_shader", &F_LayerShader},
      {"sequence_instance_exists", &F_SequenceInstanceExists},
  };
  // Installs the bodies by name, including the one sequence built-in that lives with the layer
  // properties.
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
