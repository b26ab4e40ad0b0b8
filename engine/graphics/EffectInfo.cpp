// Effect descriptions from JSON text and the FEDS chunk that carries them.
// Invariants: every block a parameter owns holds exactly ValueCount()
// elements of its kind's size, so readers never look past it; a parameter
// whose counts are negative, overflow or pass kEffectMaxValues is refused
// like a malformed one; the chunk's offsets and texts are checked against
// the image before anything is read.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/graphics/Effects.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/ValueText.h"

namespace {

// Text must not be null. The copy comes from new[], so the matching release is delete[], as
// FreeBlock, FreeParam and EffectInfo_Free do.
char* EffectCopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// A set member of a parsed JSON object, or null.
const RValue* JsonMember(ZqrObjectBase* object, const char* name) {
  bool found = false;
  const RValue* cell = Struct_FindMember(object, name, &found);
  return found ? cell : nullptr;
}

// A null pointer is treated as VALUE_UNSET and so is no number. Booleans count as numbers, which
// lets true stand for 1, but numeric text such as "1" does not.
bool JsonIsNumber(const RValue* v) {
  switch (v ? RValue_Kind(v) : VALUE_UNSET) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return true;
    default:
      return false;
  }
}

double JsonNumber(const RValue* v) { return JsonIsNumber(v) ? RValue_GetReal(v) : 0.0; }

// The array pointer is tested along with the kind, so callers may read arr->length without another
// check.
bool JsonIsArray(const RValue* v) { return v && RValue_Kind(v) == VALUE_ARRAY && v->arr; }

// An integer count (truncated): 0 when absent or no number, `bad` when
// outside the int32 range.
int64_t JsonCount(const RValue* v, int64_t bad) {
  if (!JsonIsNumber(v)) return 0;
  const double d = RValue_GetReal(v);
  // Written as a negated range test so that NaN, for which both comparisons are false, also gives
  // bad. Truncation comes after it: 3.7 becomes 3 and -0.5 becomes 0.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return bad;
  return int64_t(d);
}

// A member as text: a string's own text, anything else in the engine's text form.
std::string JsonText(const RValue* v) {
  if (!v) return std::string();
  if (RValue_Kind(v) == VALUE_STRING) {
    const char* t = RValue_StringText(v);
    return t ? t : "";
  }
  return ValueText_String(v);
}

// Converts with saturation, because casting a double outside the int32 range is undefined. NaN
// gives 0, 3e9 gives 2147483647 and -2.9 truncates to -2.
int32_t JsonClampInt(double d) {
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

// Writes one converted element into slot index of a block. The strides 4, 4, 1 and 8 must agree
// with EffectParam_ElementSize, and RawValue in EffectInstance.cpp reads the same layout back. The
// caller keeps index below ValueCount(); an unknown kind writes nothing.
void PutElement(uint8_t* block, int32_t kind, int32_t index, const RValue* v) {
  switch (kind) {
    case kEffectParam_Float: {
      const float f = float(JsonNumber(v));
      std::memcpy(block + 4 * index, &f, 4);
      break;
    }
    case kEffectParam_Int: {
      const int32_t i = JsonClampInt(JsonNumber(v));
      std::memcpy(block + 4 * index, &i, 4);
      break;
    }
    case kEffectParam_Bool:
      block[index] = JsonNumber(v) > 0.5 ? 1 : 0;
      break;
    case kEffectParam_Sampler: {
      // The slot stores the pointer itself and thereby owns the copied text, which FreeBlock later
      // deletes.
      char* text = EffectCopyText(JsonText(v).c_str());
      std::memcpy(block + 8 * index, &text, sizeof text);
      break;
    }
    default:
      break;
  }
}

// A block from an array member (the first min(count, length) entries, the
// rest zero) or, for a scalar parameter, from one scalar value.
uint8_t* BlockFrom(const RValue* array, const RValue* scalar, const EffectParamInfo& p) {
  const int32_t size = EffectParam_ElementSize(p.kind);
  const int32_t count = p.ValueCount();
  if (array) {
    if (count <= 0 || size <= 0) return nullptr;
    // The trailing parentheses zero the block, so entries the JSON array does not reach read as 0
    // or, for samplers, as null pointers that FreeBlock can delete harmlessly. With a count of 4
    // and the array [1, 2], the block holds 1, 2, 0, 0.
    auto* block = new uint8_t[size_t(count) * size_t(size)]();
    const int32_t n = array->arr->length < count ? array->arr->length : count;
    for (int32_t k = 0; k < n; ++k) PutElement(block, p.kind, k, &array->arr->items[k]);
    return block;
  }
  // A lone value is accepted just for a parameter of one element that is no array, because then a
  // block of one element is the full size readers expect. For larger shapes the result is null,
  // meaning no block.
  if (scalar && p.elements == 1 && p.arraySize == 0 && size > 0) {
    auto* block = new uint8_t[size_t(size)]();
    PutElement(block, p.kind, 0, scalar);
    return block;
  }
  return nullptr;
}

// Kind and counts in p must still be those the block was built with, since they decide whether the
// slots are text pointers and how many there are.
void FreeBlock(uint8_t* block, const EffectParamInfo& p) {
  if (block && p.kind == kEffectParam_Sampler) {
    for (int32_t k = 0; k < p.ValueCount(); ++k) {
      char* text = nullptr;
      std::memcpy(&text, block + 8 * k, sizeof text);
      delete[] text;
    }
  }
  delete[] block;
}

void FreeParam(EffectParamInfo& p) {
  delete[] p.name;
  delete[] p.displayName;
  FreeBlock(p.defaults, p);
  FreeBlock(p.min, p);
  FreeBlock(p.max, p);
  // Resetting comes last, as FreeBlock needs the old kind and counts. It also clears the pointers,
  // so freeing the same parameter again finds only nulls.
  p = EffectParamInfo();
}

// One element of "parameters"; false when it is refused.
bool ParseParam(ZqrObjectBase* object, EffectParamInfo* out) {
  EffectParamInfo p;
  p.name = EffectCopyText(JsonText(JsonMember(object, "name")).c_str());
  p.displayName = EffectCopyText(JsonText(JsonMember(object, "displayname")).c_str());
  p.timeModulation = float(JsonNumber(JsonMember(object, "convertValueToTimeModulated")));
  const RValue* type = JsonMember(object, "type");
  // A type that is missing or not a string becomes empty text, matches no branch below, and leaves
  // the kind at its default instead of refusing the parameter.
  const std::string typeText = type && RValue_Kind(type) == VALUE_STRING ? JsonText(type) : std::string();
  if (typeText == "float")
    p.kind = kEffectParam_Float;
  else if (typeText == "int")
    p.kind = kEffectParam_Int;
  else if (typeText == "bool")
    p.kind = kEffectParam_Bool;
  else if (typeText == "sampler")
    p.kind = kEffectParam_Sampler;
  // An out-of-range count such as 3e9 arrives as -1 and is refused by the same test as a negative
  // one. An arraysize of 0 multiplies as 1, so 4 elements without an arraysize count as 4 values,
  // and with an arraysize of 8 as 32.
  const int64_t elements = JsonCount(JsonMember(object, "elements"), -1);
  const int64_t arraySize = JsonCount(JsonMember(object, "arraysize"), -1);
  // Both counts are at most 2^31 - 1, so the product fits 64 bits.
  if (elements < 0 || arraySize < 0 || elements * (arraySize > 0 ? arraySize : 1) > kEffectMaxValues) {
    // No value blocks exist yet at this point, so this releases the two names. The caller's out
    // parameter stays untouched.
    FreeParam(p);
    return false;
  }
  // Both counts must be stored before the first BlockFrom call, which takes the block size from
  // p.ValueCount().
  p.elements = int32_t(elements);
  p.arraySize = int32_t(arraySize);

  const RValue* defaults = JsonMember(object, "defaults");
  const RValue* single = JsonMember(object, "default");
  // Either key may carry the array, with "defaults" preferred. Without an array, "default" is
  // tried first as the scalar and "defaults" second.
  const RValue* array = JsonIsArray(defaults) ? defaults : JsonIsArray(single) ? single : nullptr;
  p.defaults = BlockFrom(array, single ? single : defaults, p);
  if (p.kind == kEffectParam_Float || p.kind == kEffectParam_Int) {
    // The second letter tells the two keys apart when the block is stored: 'i' selects min,
    // otherwise max. A scalar limit again needs a one-element parameter.
    for (const char* which : {"min", "max"}) {
      const RValue* v = JsonMember(object, which);
      if (!v) continue;
      uint8_t* block = BlockFrom(JsonIsArray(v) ? v : nullptr, JsonIsArray(v) ? nullptr : v, p);
      (which[1] == 'i' ? p.min : p.max) = block;
    }
  }
  const RValue* options = JsonMember(object, "options");
  if (p.kind == kEffectParam_Sampler && options && RValue_Kind(options) == VALUE_STRING) {
    const std::string text = JsonText(options);
    size_t start = 0;
    // The comparison includes the end so that the last token is handled too. For "repeat|filter",
    // 13 characters long, start goes 0, 7, 14 and the loop ends. Unknown tokens are ignored.
    while (start <= text.size()) {
      size_t end = text.find('|', start);
      if (end == std::string::npos) end = text.size();
      const std::string token = text.substr(start, end - start);
      if (token == "repeat") p.repeat = true;
      if (token == "filter") p.filter = true;
      start = end + 1;
    }
  }
  *out = p;
  return true;
}

}  // namespace

int32_t EffectParam_ElementSize(int32_t kind) {
  switch (kind) {
    case kEffectParam_Float:
    case kEffectParam_Int:
      return 4;
    case kEffectParam_Bool:
      return 1;
    case kEffectParam_Sampler:
      return 8;
    default:
      return 0;
  }
}

// Returns false for null arguments or text that does not parse, with info unchanged. Valid JSON
// whose top level is no object is accepted and also leaves info as it was. A bad parameter is
// dropped without failing the whole description.
bool EffectInfo_Parse(EffectInfo* info, const char* json) {
  if (!info || !json) return false;
  CHeldValue parsed;
  if (!Json_Parse(&parsed.v, json)) return false;
  if (RValue_Kind(&parsed.v) != VALUE_OBJECT || !parsed.v.obj) return true;
  ZqrObjectBase* top = parsed.v.obj;
  COwnerScope keep(top);
  info->name = EffectCopyText(JsonText(JsonMember(top, "name")).c_str());
  info->displayName = EffectCopyText(JsonText(JsonMember(top, "displayname")).c_str());
  const RValue* type = JsonMember(top, "type");
  if (type && RValue_Kind(type) == VALUE_STRING) {
    const std::string t = JsonText(type);
    if (t == "filter") info->type = kEffectType_Filter;
    if (t == "effect") info->type = kEffectType_Script;
  }
  // Runs after the type is known, because a script effect targets its own name while the others
  // target a shader: "blur" gives "blur_shader".
  info->targetName = EffectCopyText(info->type == kEffectType_Script
                                        ? info->name
                                        : (std::string(info->name) + "_shader").c_str());
  const RValue* params = JsonMember(top, "parameters");
  if (!JsonIsArray(params)) return true;
  std::vector<EffectParamInfo> kept;
  for (int32_t k = 0; k < params->arr->length; ++k) {
    const RValue* element = &params->arr->items[k];
    EffectParamInfo p;
    const bool isStruct = RValue_Kind(element) == VALUE_OBJECT && element->obj &&
                          element->obj->m_kind == OBJECT_KIND_STRUCT;
    if (!isStruct || !ParseParam(element->obj, &p)) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "Malformed parameter in filter/effect %s\n", info->name);
      continue;
    }
    // This copies the pointers, not the blocks. Ownership passes from p through kept to
    // info->params, and FreeParam releases them once from there.
    kept.push_back(p);
  }
  info->paramCount = int32_t(kept.size());
  if (!kept.empty()) {
    info->params = new EffectParamInfo[kept.size()];
    for (size_t k = 0; k < kept.size(); ++k) info->params[k] = kept[k];
  }
  return true;
}

// Expects an info made with new, as FEDS_Load does. The parameters are freed before the array that
// holds them.
void EffectInfo_Free(EffectInfo* info) {
  if (!info) return;
  delete[] info->name;
  delete[] info->displayName;
  delete[] info->targetName;
  for (int32_t k = 0; k < info->paramCount; ++k) FreeParam(info->params[k]);
  delete[] info->params;
  delete info;
}

bool FEDS_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  // The count sits at byte 4 and the offsets start at byte 8, so the offset of record 2 is at byte
  // 16. Table checks the whole range first, which is why the read inside the loop ignores its
  // result.
  if (!c.U32(4, &count) || !c.Table(8, count, "effect record offsets")) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0, nameAt = 0, jsonAt = 0;
    c.U32(8 + 4 * i, &at);
    const char* name = nullptr;
    const char* json = nullptr;
    // A record is two file offsets, the name at 0 and the JSON text at 4. A bad record is reported
    // and skipped, so later effects still load while the function returns false.
    if (!c.FileU32(at, &nameAt) || !c.FileU32(at + 4, &jsonAt) || !c.Name(nameAt, &name, at) ||
        !c.Name(jsonAt, &json, at + 4)) {
      c.RefuseRecord(i, at, "effect record at %u lies outside the file", at);
      ok = false;
      continue;
    }
    if (!name) {
      c.RefuseRecord(i, at, "effect record without a name");
      ok = false;
      continue;
    }
    auto* info = new EffectInfo();
    // A record without JSON text is accepted and registered with a default description.
    if (json && !EffectInfo_Parse(info, json)) {
      // The text is the data file's: a description that does not parse is a
      // load error naming the effect, and the next record is read.
      EffectInfo_Free(info);
      // The name was read from the data file and is not owned by info, so it can still be printed
      // after the free.
      c.RefuseRecord(i, at, "JSON parse error in effect \"%s\"", name);
      ok = false;
      continue;
    }
    g_EffectsManager.AddInfo(name, info);
  }
  return ok;
}
