// The "Shaders.." group: the shader built-ins, then the vertex-format
// built-ins with the format under construction. Every built-in stores its
// result before it raises; a refused call leaves the builder as it was.
#include "engine/graphics/ShaderBuiltins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/run/RunServices.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "engine/value/Struct.h"

// Turns script calls into work on the shader table, the active shader's uniforms and a single
// vertex format under construction. Handlers convert and check their script arguments, then hand
// plain values to the Shader_, VertexFormat_ or hook functions. Uniform setters gather their
// values in local arrays, and the write lands on whichever shader is active once the batch has
// been flushed. The format calls share one static builder, so they work only in the order begin,
// add, end. Shaders_Register puts the loader, the group and the hooks in place; the texture calls
// go through the hook table below, whose entries may be null.
ShaderBuiltinsHooks ShaderBuiltins_Hooks{};

namespace {

// ---- arguments ----

const CountedArray* ArrayArg(const RValue* v) {
  return RValue_Kind(v) == VALUE_ARRAY && v->arr != nullptr ? v->arr : nullptr;
}

// A shader index checked against the table ("Illegal shader handle").
ShaderAsset* ShaderArg(const RValue* args, int32_t n) {
  const int32_t index = ZqrGI32(args, n);
  // The range test comes before the lookup, and an empty slot inside the range also ends as null,
  // so both cases raise. Callers test for null and keep the result they have already stored.
  ShaderAsset* a = index >= 0 && index < Shader_Count() ? Shader_Get(index) : nullptr;
  if (a == nullptr) Error_Raise("Illegal shader handle");
  return a;
}

// ---- shader built-ins ----

void F_ShaderSet(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  (void)result;
  shader_set_direct(ZqrGI32(args, 0));
}

void F_ShaderGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = ZqrGI32(args, 0);
  RValue_Free(result);
  RValue_InitUndefined(result);
  // Only the range is checked here. An empty slot inside the table raises nothing and yields the
  // "<undefined>" text of Shader_GetName, whereas ShaderArg raises for it.
  if (index < 0 || index >= Shader_Count()) {
    Error_Raise("Illegal shader index %d", index);
    return;
  }
  RValue_InitString(result, Shader_GetName(index));
}

void F_ShaderReset(RValue*, CInstance*, CInstance*, int32_t, RValue*) { shader_reset_direct(); }

void F_ShaderCurrent(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, shader_current_direct());
}

void F_ShaderGetUniform(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The -1 goes in before the shader is checked, so it is what remains after a refused index. The
  // name in args[1] is read only once the shader is known to exist.
  RValue_SetReal(result, -1);
  const ShaderAsset* a = ShaderArg(args, 0);
  if (a != nullptr) RValue_SetReal(result, Shader_FindUniform(a, ZqrGS(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1);
  const ShaderAsset* a = ShaderArg(args, 0);
  if (a != nullptr) RValue_SetReal(result, Shader_FindSampler(a, ZqrGS(args, 1)));
}

void F_ShaderSetUniformI(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A handle without values is dropped with no error, which also keeps n below from being 0.
  if (argc < 2) return;
  const int32_t handle = ZqrGI32(args, 0);
  int32_t v[4] = {};
  // Values past the fourth are ignored and missing ones stay 0. With argc 3, n is 2 and the last
  // two entries of v are 0; with argc 7, n is capped at 4.
  const int32_t n = std::min(argc - 1, 4);
  for (int32_t i = 0; i < n; ++i) v[i] = ZqrGI32(args, i + 1);
  shader_set_uniform_i_direct(handle, n, v);
}

void F_ShaderSetUniformF(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 2) return;
  const int32_t handle = ZqrGI32(args, 0);
  float v[4] = {};
  const int32_t n = std::min(argc - 1, 4);
  for (int32_t i = 0; i < n; ++i) v[i] = ZqrGF(args, i + 1);
  shader_set_uniform_f_direct(handle, n, v);
}

// The array setters check the type before the flush and the count after it.
const CountedArray* UniformArray(RValue* args, int32_t minimum) {
  const CountedArray* array = ArrayArg(&args[1]);
  if (array == nullptr) {
    Error_Raise("Illegal argument type");
    return nullptr;
  }
  // The flush and the switch to the pending shader happen here, so a short array raises with both
  // already done, while a wrong type leaves the batch and the active shader alone. Callers need no
  // prepare step of their own.
  Shader_PrepareForUniforms();
  if (array->length < minimum) {
    Error_Raise("Illegal array count");
    return nullptr;
  }
  return array;
}

void F_ShaderSetUniformIArray(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t handle = ZqrGI32(args, 0);
  const CountedArray* array = UniformArray(args, 1);
  if (array == nullptr) return;
  // The minimum of 1 has refused empty arrays, so the length is positive and values.data() points
  // at real elements.
  std::vector<int32_t> values(size_t(array->length));
  for (int32_t i = 0; i < array->length; ++i)
    values[size_t(i)] = Script_TruncateToInt32(RValue_AsReal(&array->items[i]));
  Shader_SetUniformIntArray(handle, array->length, values.data());
}

void F_ShaderSetUniformFArray(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t handle = ZqrGI32(args, 0);
  const CountedArray* array = UniformArray(args, 1);
  if (array == nullptr) return;
  // The four extra zeros lie past the count passed on below. The uniform gets array->length
  // values, and a read of up to four floats beyond them still stays inside the vector.
  std::vector<float> values(size_t(array->length) + 4, 0.0f);
  for (int32_t i = 0; i < array->length; ++i) values[size_t(i)] = float(RValue_AsReal(&array->items[i]));
  Shader_SetUniformFloatArray(handle, array->length, values.data());
}

void F_ShaderSetUniformFBuffer(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t handle = ZqrGI32(args, 0);
  const int32_t index = ZqrGI32(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  const int32_t count = ZqrGI32(args, 3);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Error_Raise("Illegal Buffer Index %d", index);
    return;
  }
  if (offset < 0) {
    Error_Raise("Illegal Buffer Offset %d", offset);
    return;
  }
  // The sum is taken in 64 bits because 4 * count can overflow 32: a count of 1073741824 would
  // wrap to 0 and pass. With a size of 64 and an offset of 16, a count of 12 ends exactly at 64
  // and is accepted, while 13 ends at 68 and is refused.
  if (count <= 0 || int64_t(offset) + 4 * int64_t(count) > int64_t(buffer->size)) {
    Error_Raise("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
    return;
  }
  std::vector<float> values(static_cast<size_t>(count));
  // Copying bytes allows an offset that is not a multiple of 4, which reading through a float
  // pointer into the buffer would not.
  std::memcpy(values.data(), buffer->data + offset, size_t(count) * 4);
  // Here every check comes before the flush, so a refused call neither draws the batch nor
  // switches the shader, unlike a short array in UniformArray.
  Shader_PrepareForUniforms();
  Shader_SetUniformRaw(handle, values.data(), uint32_t(count) * 4);
}

void F_ShaderSetUniformMatrix(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t handle = ZqrGI32(args, 0);
  // Vertices queued so far must be drawn with the old uniform value, so the flush comes before the
  // write.
  Shader_PrepareForUniforms();
  float world[16];
  GR_GetMatrix(kMatrix_World, world);
  Shader_SetUniformMatrices(handle, 1, world);
}

void F_ShaderSetUniformMatrixArray(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t handle = ZqrGI32(args, 0);
  const CountedArray* array = UniformArray(args, 16);
  if (array == nullptr) return;
  // Integer division drops an incomplete last matrix: 40 items give 2 matrices and 32 values, and
  // the last 8 items are not read. The minimum of 16 ensures at least one matrix.
  const int32_t matrices = array->length / 16;
  std::vector<float> values(size_t(matrices) * 16);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(RValue_AsReal(&array->items[i]));
  Shader_SetUniformMatrices(handle, matrices, values.data());
}

void F_ShaderIsCompiled(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, 0);
  const ShaderAsset* a = ShaderArg(args, 0);
  if (a != nullptr) RValue_SetBool(result, a->hasError ? 0 : 1);
}

void F_ShadersAreSupported(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, 1); }

void F_TextureSetStage(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t stage = ZqrGI32(args, 0);
  // Flushed first so that vertices already queued are drawn with the texture still bound to the
  // stage.
  VertexBuilder_Flush();
  if (ShaderBuiltins_Hooks.setStage != nullptr) ShaderBuiltins_Hooks.setStage(stage, &args[1]);
}

void F_TextureGetTexelWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, ShaderBuiltins_Hooks.texelWidth != nullptr ? ShaderBuiltins_Hooks.texelWidth(&args[0]) : 1.0);
}

void F_TextureGetTexelHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result,
                 ShaderBuiltins_Hooks.texelHeight != nullptr ? ShaderBuiltins_Hooks.texelHeight(&args[0]) : 1.0);
}

// ---- vertex formats ----

struct FormatBuilderState {
  // Null means that no format is open. Otherwise the builder owns it until vertex_format_end hands
  // it on or VertexFormat_AbandonBuilder deletes it.
  VertexFormat* format = nullptr;
  // The single bit given to the next element: 1, 2, 4 and so on. 0 means that no format is open or
  // that all 32 bits are used up.
  int32_t nextBit = 0;
};
FormatBuilderState& FmtBuilder() {
  static FormatBuilderState builder;
  return builder;
}

void F_VertexFormatBegin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  RValue_SetReal(result, -1);
  if (argc != 0) {
    Error_Raise("vertex_format_begin(): Illegal argument count");
    return;
  }
  FormatBuilderState& b = FmtBuilder();
  // The open format is kept and has to be ended first; overwriting the pointer would leak it.
  if (b.format != nullptr) {
    Error_Raise("vertex_format_begin(): Can't start a new format, still creating another one.");
    return;
  }
  b.format = new VertexFormat();
  b.nextBit = 1;
}

void FmtAddElement(const char* name, int32_t type, int32_t usage) {
  FormatBuilderState& b = FmtBuilder();
  if (b.format == nullptr) {
    Error_Raise("%s(): haven't started a new format.", name);
    return;
  }
  // A used-up bit is caught before AddElement is called, and a refusal by AddElement ends in the
  // same message. Either way nextBit does not advance and the format stays open, so it can still
  // be ended.
  if (b.nextBit == 0 || !b.format->AddElement(type, usage, b.nextBit)) {
    Error_Raise("%s(): Too many elements", name);
    return;
  }
  // The shift is done unsigned because the bit passes through the sign position. After the 32nd
  // element it falls off the top and leaves 0, which stops the next add.
  b.nextBit = int32_t(uint32_t(b.nextBit) << 1);
}

void F_AddPosition(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  FmtAddElement("vertex_format_add_position", kVET_Float2, kVU_Position);
}
void F_AddPosition3d(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  FmtAddElement("vertex_format_add_position_3d", kVET_Float3, kVU_Position);
}
void F_AddColour(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  FmtAddElement("vertex_format_add_colour", kVET_Colour, kVU_Colour);
}
void F_AddNormal(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  FmtAddElement("vertex_format_add_normal", kVET_Float3, kVU_Normal);
}
void F_AddTexcoord(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  FmtAddElement("vertex_format_add_textcoord", kVET_Float2, kVU_TexCoord);
}

void F_AddCustom(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t type = ZqrGI32(args, 0);
  int32_t usage = ZqrGI32(args, 1);
  // This range test relies on the element types having consecutive values from kVET_Float1 to
  // kVET_UByte4.
  if (type < kVET_Float1 || type > kVET_UByte4) {
    Error_Raise("vertex_format_add_custom(): illegal types");
    return;
  }
  if (usage < 1 || usage > 14) {
    Error_Raise("vertex_format_add_custom(): illegal usage");
    return;
  }
  // Blend weights and indices are entered as texture coordinates, so from here on nothing tells
  // them apart from the ones added by vertex_format_add_texcoord.
  if (usage == kVU_BlendWeight || usage == kVU_BlendIndices) usage = kVU_TexCoord;
  FmtAddElement("vertex_format_add_custom", type, usage);
}

void F_VertexFormatEnd(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, -1);
  FormatBuilderState& b = FmtBuilder();
  if (b.format == nullptr) {
    Error_Raise("vertex_format_end(): Can't end format, you haven't started one yet.");
    return;
  }
  VertexFormat* format = b.format;
  // The builder lets go before the format is entered, so VertexFormat_AbandonBuilder cannot delete
  // a format that has been handed over, and the next vertex_format_begin is accepted.
  b.format = nullptr;
  b.nextBit = 0;
  const int32_t id = VertexFormat_Enter(format);
  RValue_Free(result);
  RValue_InitRef(result, kVertexFormatRefType, id);
}

int32_t FormatArg(const RValue* args) { return int32_t(uint32_t(ZqrGRefIndex(args, 0, kVertexFormatRefType, false))); }

void F_VertexFormatDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  VertexFormat_Delete(FormatArg(args));
}

void PutReal(ZqrObjectBase* object, const char* name, double value) {
  RValue v;
  RValue_InitReal(&v, value);
  JS_Put(object, &v, name, false);
}

void F_VertexFormatGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const VertexFormat* f = VertexFormat_Get(FormatArg(args));
  // An unknown format raises nothing and leaves the result as it was passed in.
  if (f == nullptr) return;
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* info = result->obj;
  PutReal(info, "stride", f->stride);
  PutReal(info, "num_elements", f->elementCount);
  RValue elements;
  elements.flags = 0;
  elements.arr = Array_Create();
  elements.kind = VALUE_ARRAY;
  // The array gets its full length first, so each slot exists before JS_NewObject fills it in
  // place.
  Array_SetLength(elements.arr, f->elementCount);
  for (int32_t i = 0; i < f->elementCount; ++i) {
    const VertexFormatElement& e = f->elements[i];
    RValue* slot = &elements.arr->items[i];
    JS_NewObject(slot);
    PutReal(slot->obj, "usage", e.usage);
    PutReal(slot->obj, "type", e.type);
    PutReal(slot->obj, "size", VertexFormat_TypeBytes(e.type));
    PutReal(slot->obj, "offset", e.offset);
  }
  JS_Put(info, &elements, "elements", false);
  // Drops the local's own hold on the array once the info object has it.
  RValue_Free(&elements);
}

// A count of -1 marks the two setters that take a varying number of values and read argc
// themselves. The colour/color and textcoord/texcoord spellings share one handler each, so a
// change to the handler covers both names.
void RegisterShadersGroup() {
  static const BuiltinListEntry kList[] = {
      {"shader_set", F_ShaderSet, 1},
      {"shader_get_name", F_ShaderGetName, 1},
      {"shader_reset", F_ShaderReset, 1},
      {"shader_current", F_ShaderCurrent, 0},
      {"shader_get_uniform", F_ShaderGetUniform, 2},
      {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
      {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
      {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
      {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
      {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
      {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
      {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
      {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
      {"shader_is_compiled", F_ShaderIsCompiled, 1},
      {"shaders_are_supported", F_ShadersAreSupported, 0},
      {"texture_set_stage", F_TextureSetStage, 2},
      {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
      {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
      {"vertex_format_begin", F_VertexFormatBegin, 0},
      {"vertex_format_add_position", F_AddPosition, 0},
      {"vertex_format_add_position_3d", F_AddPosition3d, 0},
      {"vertex_format_add_colour", F_AddColour, 0},
      {"vertex_format_add_color", F_AddColour, 0},
      {"vertex_format_add_normal", F_AddNormal, 0},
      {"vertex_format_add_textcoord", F_AddTexcoord, 0},
      {"vertex_format_add_texcoord", F_AddTexcoord, 0},
      {"vertex_format_add_custom", F_AddCustom, 2},
      {"vertex_format_end", F_VertexFormatEnd, 0},
      {"vertex_format_delete", F_VertexFormatDelete, 1},
      {"vertex_format_get_info", F_VertexFormatGetInfo, 1},
  };
  BuiltinGroup_RegisterList(kList);
}

}  // namespace

void VertexFormat_AbandonBuilder() {
  // Deleting null does nothing, so this may be called with no format open. The reset that follows
  // clears the stale pointer and lets a new format begin.
  delete FmtBuilder().format;
  FmtBuilder() = FormatBuilderState{};
}

void Shaders_Register() {
  static bool registered = false;
  if (registered) return;
  // Set before the work, so a call that comes back here during registration returns at once.
  registered = true;
  Shader_InstallLoader();
  Shader_InstallHooks();
  BuiltinGroup_Install(BUILTIN_GROUP_SHADERS, &RegisterShadersGroup);
  VertexBuffer_RegisterBuiltins();
  // Filled only when empty, so a selector installed earlier stays in force.
  if (RunServices_Hooks.selectVertexWriters == nullptr)
    RunServices_Hooks.selectVertexWriters = VertexBuffer_SelectWriters;
}
