// Property tests read and write sequence structs the way script code does
// (through the variable of the property's name, with or without an index),
// or call an accessor directly with an index value scripts cannot produce
// (NaN, -infinity). Every value a test holds is a CValue, so nothing leaks.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/sequence/properties/SequenceProperties.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/sequence/sequence_fixture.h"
#include "tests/support/error_text.h"

class PropertyFixture : public SequenceFixture {
 protected:
  static int32_t PropertyId(const char* name) {
    const int32_t id = BuiltinVariable_Find(name);
    return id >= 0 ? id : Variable_IdForName(name);
  }
  static CValue Get(ZqrObjectBase* o, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    CValue out;
    Variable_GetOnObject(o, PropertyId(name), index, &out.v, false, false);
    return out;
  }
  static void Set(ZqrObjectBase* o, const char* name, const CValue& value, int32_t index = ARRAY_INDEX_NONE) {
    Variable_SetOnObject(o, PropertyId(name), index, &value.v);
  }
  static std::string GetError(ZqrObjectBase* o, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    return MessageOf([&] { Get(o, name, index); });
  }
  static std::string SetError(ZqrObjectBase* o, const char* name, const CValue& value,
                              int32_t index = ARRAY_INDEX_NONE) {
    return MessageOf([&] { Set(o, name, value, index); });
  }
  // The accessor pair of a property, from the object's prototype.
  static PropertyAccessorParts Accessors(ZqrObjectBase* o, const char* name) {
    PropertyAccessorParts parts{};
    RValue* cell = o->m_prototype ? o->m_prototype->FindOwnVariable(PropertyId(name)) : nullptr;
    EXPECT_TRUE(cell && RValue_Kind(cell) == VALUE_OBJECT && Property_GetParts(cell->obj, &parts)) << name;
    return parts;
  }
  // Direct accessor calls with any index value.
  static std::string RawGetError(ZqrObjectBase* o, const char* name, double index) {
    return MessageOf([&] {
      CValue out;
      CValue i(index);
      Accessors(o, name).getter(&out.v, reinterpret_cast<CInstance*>(o), reinterpret_cast<CInstance*>(o), 1, &i.v);
    });
  }
  static std::string RawSetError(ZqrObjectBase* o, const char* name, const CValue& value, const CValue& index) {
    return MessageOf([&] {
      CValue out;
      RValue args[2] = {value.v, index.v};
      Accessors(o, name).setter(&out.v, reinterpret_cast<CInstance*>(o), reinterpret_cast<CInstance*>(o), 2, args);
    });
  }
  static std::string RawSetError(ZqrObjectBase* o, const char* name, const CValue& value, double index) {
    return RawSetError(o, name, value, CValue(index));
  }

  static CValue ArrayOf(const std::vector<CValue>& items) {
    CValue out;
    out.v.arr = Array_Create();
    out.v.kind = VALUE_ARRAY;
    Array_SetLength(out.v.arr, static_cast<int32_t>(items.size()));
    for (size_t k = 0; k < items.size(); ++k) RValue_CopyConstruct(&out.v.arr->items[k], &items[k].v);
    return out;
  }
  // A 64-bit integer, as a script's hexadecimal literal above 0x7FFFFFFF is.
  static CValue Int64(int64_t n) {
    CValue out;
    RValue_InitInt64(&out.v, n);
    return out;
  }
  static CValue Obj(ZqrObjectBase* o) {
    CValue out;
    RValue_InitObject(&out.v, o);
    return out;
  }
  static std::vector<ZqrObjectBase*> Objects(const CValue& array) {
    std::vector<ZqrObjectBase*> out;
    EXPECT_EQ(RValue_Kind(&array.v), VALUE_ARRAY);
    if (RValue_Kind(&array.v) != VALUE_ARRAY || !array.v.arr) return out;
    for (int32_t k = 0; k < array.v.arr->length; ++k) out.push_back(array.v.arr->items[k].obj);
    return out;
  }
  static std::vector<double> Reals(const CValue& array) {
    std::vector<double> out;
    EXPECT_EQ(RValue_Kind(&array.v), VALUE_ARRAY);
    if (RValue_Kind(&array.v) != VALUE_ARRAY || !array.v.arr) return out;
    for (int32_t k = 0; k < array.v.arr->length; ++k) out.push_back(RValue_GetReal(&array.v.arr->items[k]));
    return out;
  }
  static std::string Text(const CValue& v) {
    const char* text = RValue_StringText(&v.v);
    return text ? text : "(not a string)";
  }
};
