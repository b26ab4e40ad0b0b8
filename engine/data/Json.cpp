// Conversions between engine values and json-c objects. Every JSON object
// made here is owned by exactly one JsonHold (or handed on to a parent that
// then owns it), so a script error raised by a filter or by the depth limit
// unwinds without leaking; the visited set and the depth count are kept by
// scopes for the same reason. A conversion's values are counted twice: a
// walk over the value as it stands refuses it before anything is made, and
// the conversion spends the same budget as it goes, which bounds what
// filters and getters add.
#include "engine/data/Json.h"

#include <json-c/json.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/CoreBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"

#include "engine/data/JsonState.h"

namespace {

// The id of the marker variable that static initialisation leaves in a
// struct; it is no member of the script's.
constexpr int32_t kJsonStaticMarkerId = 99999;

std::string g_jsonLastError;

// Owns one JSON object until it is released to a parent.
class JsonHold {
 public:
  explicit JsonHold(json_object* object) : m_object(object) {}
  ~JsonHold() {
    if (m_object != nullptr) json_object_put(m_object);
  }
  JsonHold(const JsonHold&) = delete;
  JsonHold& operator=(const JsonHold&) = delete;
  json_object* Get() const { return m_object; }
  json_object* Release() { return std::exchange(m_object, nullptr); }

 private:
  json_object* m_object;
};

// One level of nesting; the limit raises a script error naming the built-in.
class JsonDepthScope {
 public:
  JsonDepthScope() { m_tooDeep = ++JsonState_Depth > kJsonMaxDepth; }
  ~JsonDepthScope() { --JsonState_Depth; }
  JsonDepthScope(const JsonDepthScope&) = delete;
  JsonDepthScope& operator=(const JsonDepthScope&) = delete;
  bool TooDeep() const {
    if (m_tooDeep) {
      Error_Raise("%s : value nested deeper than %d levels",
                  CurrentBuiltin ? BuiltinFunction_Name(CurrentBuiltin) : "JSON", kJsonMaxDepth);
    }
    return m_tooDeep;
  }

 private:
  bool m_tooDeep;
};

// A container in the visited set for the scope's life.
class JsonVisitScope {
 public:
  explicit JsonVisitScope(const void* address) : m_address(address) {
    if (CycleGuard_Contains(address)) return;
    CycleGuard_Insert(address);
    m_entered = true;
  }
  ~JsonVisitScope() {
    if (m_entered) CycleGuard_Remove(m_address);
  }
  JsonVisitScope(const JsonVisitScope&) = delete;
  JsonVisitScope& operator=(const JsonVisitScope&) = delete;
  // False for a container met again inside itself.
  bool Entered() const { return m_entered; }

 private:
  const void* m_address;
  bool m_entered = false;
};

bool JsonFilterActive() { return JsonState_Filter != nullptr && RValue_IsCallable(JsonState_Filter); }

void RaiseTooManyValues() {
  Error_Raise("%s : value holds more than %lld values, counting shared containers each time",
              CurrentBuiltin ? BuiltinFunction_Name(CurrentBuiltin) : "JSON", static_cast<long long>(kJsonMaxValues));
}

// Spends n values of the conversion's budget; past it the bound is raised
// once and every later container converts to null.
bool JsonSpend(int64_t n) {
  if (JsonState_Cut) return false;
  JsonState_Left -= n;
  if (JsonState_Left >= 0) return true;
  JsonState_Cut = true;
  RaiseTooManyValues();
  return false;
}

// The budget of one outermost conversion (nested calls from filters get
// their own through JsonStateScope).
class JsonBudgetScope {
 public:
  JsonBudgetScope() : m_outer(JsonState_Depth == 0) {
    if (!m_outer) return;
    m_left = std::exchange(JsonState_Left, kJsonMaxValues);
    m_cut = std::exchange(JsonState_Cut, false);
  }
  ~JsonBudgetScope() {
    if (!m_outer) return;
    JsonState_Left = m_left;
    JsonState_Cut = m_cut;
  }
  JsonBudgetScope(const JsonBudgetScope&) = delete;
  JsonBudgetScope& operator=(const JsonBudgetScope&) = delete;
  bool Outer() const { return m_outer; }

 private:
  bool m_outer;
  int64_t m_left = 0;
  bool m_cut = false;
};

std::vector<int32_t> JsonMemberIds(ZqrObjectBase* object);
RValue* JsonMemberCell(ZqrObjectBase* object, int32_t id);
constexpr int32_t kJsonMaxChain = 4096;

// Walks a value the way the conversion will (the same containers, members
// and skips, the values as they stand) and spends the budget, allocating
// nothing for JSON; false once it is passed. A container met again inside
// itself, or below the depth limit, is not entered: the conversion makes
// null of the one and raises for the other.
class JsonMeasure {
 public:
  bool Value(const RValue* v) {
    if (v->kind & DS_MARK_MAP) return Map(DsTable_At(&DsMapTable, static_cast<int32_t>(RValue_GetReal(v))));
    if (v->kind & DS_MARK_LIST) return List(DsTable_At(&DsListTable, static_cast<int32_t>(RValue_GetReal(v))));
    switch (RValue_Kind(v)) {
      case VALUE_ARRAY:
        return Array(v->arr);
      case VALUE_OBJECT:
        return v->obj == nullptr || v->obj->m_kind == OBJECT_KIND_METHOD ? true : Struct(v->obj);
      default:
        return true;
    }
  }

  bool Map(void* address) {
    auto* map = static_cast<CDS_Dictionary*>(address);
    if (!Enter(map)) return true;
    bool fits = Spend(map->Size());
    for (const DsMapNode* n = map->First(); fits && n != nullptr; n = map->Next(n)) fits = Value(&n->entry.value);
    m_path.pop_back();
    return fits;
  }

 private:
  bool Spend(int64_t n) {
    m_left -= n;
    return m_left >= 0;
  }

  bool Enter(const void* container) {
    if (container == nullptr || m_path.size() >= static_cast<std::size_t>(kJsonMaxDepth)) return false;
    for (const void* open : m_path) {
      if (open == container) return false;
    }
    m_path.push_back(container);
    return true;
  }

  bool Array(const CountedArray* array) {
    if (!Enter(array)) return true;
    bool fits = Spend(array->length);
    for (int32_t i = 0; fits && i < array->length; ++i) fits = Value(&array->items[i]);
    m_path.pop_back();
    return fits;
  }

  bool List(void* address) {
    auto* list = static_cast<CDS_List*>(address);
    if (!Enter(list)) return true;
    bool fits = Spend(list->Size());
    for (int32_t i = 0; fits && i < list->Size(); ++i) fits = Value(list->GetItem(i));
    m_path.pop_back();
    return fits;
  }

  bool Struct(ZqrObjectBase* object) {
    if (!Enter(object)) return true;
    bool fits = true;
    int32_t chain = 0;
    for (ZqrObjectBase* p = object; fits && p != nullptr && chain < kJsonMaxChain; p = p->m_prototype, ++chain) {
      for (const int32_t id : JsonMemberIds(p)) {
        const RValue* cell = JsonMemberCell(p, id);
        if (cell == nullptr || RValue_Kind(cell) == VALUE_UNSET) continue;
        if (!Spend(1) || !Value(cell)) {
          fits = false;
          break;
        }
      }
    }
    m_path.pop_back();
    return fits;
  }

  int64_t m_left = kJsonMaxValues;
  std::vector<const void*> m_path;
};

// value := filter(key, value), called with the global object as self.
void ApplyJsonFilter(const char* key, CValue* value) {
  CValue args[2] = {CValue(key), *value};
  CValue result;
  if (Function_CallValue(GlobalStruct, &result.v, JsonState_Filter, 2, &args[0].v) == FUNCTION_CALL_NOT_CALLABLE) return;
  *value = result;
}

// ---- values to JSON ---------------------------------------------------------------

json_object* NewJsonReal(double d) {
  if (std::isnan(d)) return json_object_new_string("@@nan$$");
  if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
  char text[48];
  Real_FormatShortest(d, text);
  // A whole real beyond the 32-bit range would read back as a 64-bit
  // integer; a fraction part keeps it a real.
  if (std::strpbrk(text, ".eE") == nullptr && std::fabs(d) > 2147483647.0) std::strcat(text, ".0");
  return json_object_new_double_s(d, text);
}

json_object* NewJsonInt64(int64_t n) {
  if (n >= -2147483647 && n <= 2147483646) return json_object_new_int64(n);
  const double d = static_cast<double>(n);
  // Exactly held: written as its digits, which read back as this integer.
  if (d > -9223372036854775808.0 - 1.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRId64, n);
    return json_object_new_double_s(d, digits);
  }
  char marker[48];
  std::snprintf(marker, sizeof marker, "@i64@%" PRIx64 "$i64$", static_cast<uint64_t>(n));
  return json_object_new_string(marker);
}

json_object* NewJsonRef(const RValue* v) {
  const uint32_t type = RValue_RefType(v);
  const int32_t index = RValue_RefIndex(v);
  std::string text = "@ref ";
  text += RefType_Name(static_cast<int32_t>(type));
  switch (type >> 24) {
    case 0x01: {
      const char* name = Asset_GetName(index, static_cast<int32_t>(type & 0xFFFFFF));
      text += "(";
      text += name != nullptr ? name : "-1";
      text += ")";
      break;
    }
    case 0x02:
    case 0x04:
    case 0x08:
      text += "(" + std::to_string(index) + ")";
      break;
    default:
      break;
  }
  return json_object_new_string(text.c_str());
}

json_object* JsonFromArray(const RValue* v) {
  if (v->arr == nullptr) return nullptr;
  CValue hold(*v);  // keeps the record alive while filters run
  JsonVisitScope visit(hold.v.arr);
  if (!visit.Entered()) return nullptr;
  JsonDepthScope depth;
  if (depth.TooDeep() || !JsonSpend(hold.v.arr->length)) return nullptr;
  JsonHold out(json_object_new_array());
  for (int32_t i = 0; i < hold.v.arr->length; ++i) {
    CValue item(hold.v.arr->items[i]);
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    json_object_array_add(out.Get(), Json_FromRValue(key, &item.v));
  }
  return out.Release();
}

json_object* JsonFromMarkedList(int32_t index) {
  CDS_List* list = static_cast<CDS_List*>(DsTable_At(&DsListTable, index));
  if (list == nullptr) return nullptr;
  JsonVisitScope visit(list);
  if (!visit.Entered()) return nullptr;
  JsonDepthScope depth;
  if (depth.TooDeep()) return nullptr;
  JsonHold out(json_object_new_array());
  // A filter may change or destroy the list: it is looked up at each step.
  for (int32_t i = 0;; ++i) {
    if (DsTable_At(&DsListTable, index) != list) break;
    RValue* entry = list->GetItem(i);
    if (entry == nullptr || !JsonSpend(1)) break;
    CValue item(*entry);
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    json_object_array_add(out.Get(), Json_FromRValue(key, &item.v));
  }
  return out.Release();
}

json_object* JsonFromMarkedMap(int32_t index) {
  CDS_Dictionary* map = static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, index));
  if (map == nullptr) return nullptr;
  return Json_FromDsMap(map);
}

json_object* JsonFromObject(const RValue* v) {
  ZqrObjectBase* object = v->obj;
  if (object == nullptr || object->m_kind == OBJECT_KIND_METHOD) return nullptr;
  JsonVisitScope visit(object);
  if (!visit.Entered()) return nullptr;
  return Json_FromStruct(object);
}

// Ids of an object's own members: slot array first, then the map in bucket
// order. Collected before any value is read, since getters and filters may
// add members (and so rehash the map).
std::vector<int32_t> JsonMemberIds(ZqrObjectBase* object) {
  std::vector<int32_t> ids;
  if (object->m_slots != nullptr) {
    for (uint32_t id = 0; id < object->m_slotCount; ++id) ids.push_back(static_cast<int32_t>(id));
  }
  for (ZqrMemberWalk walk(object); walk.Next();) ids.push_back(walk.Id());
  return ids;
}

RValue* JsonMemberCell(ZqrObjectBase* object, int32_t id) {
  if (object->m_slots != nullptr && id >= 0 && static_cast<uint32_t>(id) < object->m_slotCount)
    return &object->m_slots[id];
  return object->FindOwnVariable(id);
}

}  // namespace

bool Json_Strict() { return !GameOptions_Settings.jsonAllowTrailing; }

json_object* Json_FromRValue(const char* key, const RValue* value) {
  DsLockGuard lock;
  JsonBudgetScope budget;
  // Without a filter the value converts as it stands: measured first, so
  // that nothing is made for a value past the bound.
  if (budget.Outer() && !JsonFilterActive() && !JsonMeasure().Value(value)) {
    JsonSpend(kJsonMaxValues + 1);
    return nullptr;
  }
  CValue filtered;
  const RValue* v = value;
  if (JsonFilterActive()) {
    filtered = CValue(*value);
    ApplyJsonFilter(key, &filtered);
    v = &filtered.v;
  }
  if (v->kind & DS_MARK_MAP) return JsonFromMarkedMap(static_cast<int32_t>(RValue_GetReal(v)));
  if (v->kind & DS_MARK_LIST) return JsonFromMarkedList(static_cast<int32_t>(RValue_GetReal(v)));
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      return NewJsonReal(v->real);
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      return json_object_new_string(text != nullptr ? text : "");
    }
    case VALUE_ARRAY:
      return JsonFromArray(v);
    case VALUE_PTR: {
      if (v->ptr == nullptr) return nullptr;
      char text[32];
      std::snprintf(text, sizeof text, "%p", v->ptr);
      return json_object_new_string(text);
    }
    case VALUE_OBJECT:
      return JsonFromObject(v);
    case VALUE_INT32:
      return json_object_new_int(v->i32);
    case VALUE_INT64:
      return NewJsonInt64(v->i64);
    case VALUE_BOOL:
      return json_object_new_boolean(v->real != 0.0);
    case VALUE_REF:
      return NewJsonRef(v);
    default:
      return nullptr;
  }
}

json_object* Json_FromDsMap(CDS_Dictionary* map) {
  DsLockGuard lock;
  JsonBudgetScope budget;
  if (budget.Outer() && !JsonFilterActive() && !JsonMeasure().Map(map)) {
    JsonSpend(kJsonMaxValues + 1);
    return nullptr;
  }
  JsonVisitScope visit(map);
  if (!visit.Entered()) return nullptr;
  JsonDepthScope depth;
  if (depth.TooDeep()) return nullptr;
  // A snapshot: filters may change the map while its members convert.
  std::vector<std::pair<std::string, CValue>> members;
  members.reserve(static_cast<std::size_t>(map->Size()));
  for (const DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    const RValue* key = &n->entry.key;
    const char* text = RValue_Kind(key) == VALUE_STRING ? RValue_StringText(key) : nullptr;
    members.emplace_back(text != nullptr ? std::string(text) : ValueText_String(key), CValue(n->entry.value));
  }
  if (!JsonSpend(static_cast<int64_t>(members.size()))) return nullptr;
  JsonHold out(json_object_new_object());
  for (auto& member : members) {
    json_object_object_add(out.Get(), member.first.c_str(), Json_FromRValue(member.first.c_str(), &member.second.v));
  }
  return out.Release();
}

json_object* Json_FromStruct(ZqrObjectBase* object) {
  JsonDepthScope depth;
  if (depth.TooDeep()) return nullptr;
  JsonHold out(json_object_new_object());
  int32_t chain = 0;
  for (ZqrObjectBase* p = object; p != nullptr && chain < kJsonMaxChain; p = p->m_prototype, ++chain) {
    for (const int32_t id : JsonMemberIds(p)) {
      if (id == kJsonStaticMarkerId) continue;
      RValue* cell = JsonMemberCell(p, id);
      if (cell == nullptr || RValue_Kind(cell) == VALUE_UNSET) continue;
      if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj != nullptr && cell->obj->m_kind == OBJECT_KIND_METHOD)
        continue;
      const char* name = Variable_GetName(p, id);
      if (name == nullptr || json_object_object_get_ex(out.Get(), name, nullptr)) continue;
      if (!JsonSpend(1)) return out.Release();
      const std::string memberName(name);
      RValue read;
      read.flags = 0;
      RValue_InitUndefined(&read);
      RValue_ArrayGet(&read, cell, reinterpret_cast<CInstance*>(object), ARRAY_INDEX_NONE, false, false);
      CValue member;
      member.v = read;
      json_object_object_add(out.Get(), memberName.c_str(), Json_FromRValue(memberName.c_str(), &member.v));
    }
  }
  return out.Release();
}

std::string Json_Write(json_object* object, bool pretty) {
  const char* text = json_object_to_json_string_ext(object, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN);
  return text != nullptr ? std::string(text) : std::string("null");
}

// ---- JSON to values ---------------------------------------------------------------

namespace {

bool JsonIsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// out (released first) := a string as the parsers read it: markers decoded
// unless raw.
void JsonStringToValue(RValue* out, const char* text, bool raw) {
  if (!raw && text[0] == '@') {
    if (std::strncmp(text, "@ref ", 5) == 0) {
      Json_ParseRef(out, text + 5);
      return;
    }
    const std::size_t length = std::strlen(text);
    if (length > 10 && std::strncmp(text, "@i64@", 5) == 0 && std::strcmp(text + length - 5, "$i64$") == 0) {
      const std::size_t digits = length - 10;
      bool hex = digits <= 16;
      for (std::size_t i = 0; hex && i < digits; ++i) hex = JsonIsHexDigit(text[5 + i]);
      if (hex) {
        const std::string part(text + 5, digits);
        RValue_SetInt64(out, static_cast<int64_t>(std::strtoull(part.c_str(), nullptr, 16)));
        return;
      }
    }
    if (std::strcmp(text, "@@nan$$") == 0) {
      RValue_SetReal(out, std::nan(""));
      return;
    }
    if (std::strcmp(text, "@@infinity$$") == 0) {
      RValue_SetReal(out, HUGE_VAL);
      return;
    }
    if (std::strcmp(text, "@@-infinity$$") == 0) {
      RValue_SetReal(out, -HUGE_VAL);
      return;
    }
  }
  RValue_AssignString(out, text);
}

void JsonToStruct(RValue* out, json_object* object) {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  o->m_className = "___struct___";
  RValue_Free(out);
  RValue_InitObject(out, o);
  json_object_object_foreach(object, name, member) {
    CValue value;
    Json_ToRValue(&value.v, name, member);
    o->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
}

void JsonToArray(RValue* out, json_object* array) {
  RValue_Free(out);
  out->arr = Array_Create();
  out->kind = out->arr != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
  if (out->arr == nullptr) return;
  out->arr->owner = ArrayOwnerContext;
  const std::size_t count = json_object_array_length(array);
  for (std::size_t i = count; i-- > 0;) {
    char key[24];
    std::snprintf(key, sizeof key, "%zu", i);
    CValue item;
    Json_ToRValue(&item.v, key, json_object_array_get_idx(array, i));
    RValue_ArraySetElement(out, &item.v, nullptr, static_cast<int32_t>(i));
  }
}

}  // namespace

void Json_ToRValue(RValue* out, const char* key, json_object* object) {
  switch (json_object_get_type(object)) {
    case json_type_boolean:
      RValue_SetBool(out, json_object_get_boolean(object) ? 1 : 0);
      break;
    case json_type_double:
      RValue_SetReal(out, json_object_get_double(object));
      break;
    case json_type_int: {
      // In the 64-bit range: the parse made reals of wider integers.
      const int64_t n = json_object_get_int64(object);
      if (n > 2147483647 || n < -2147483647)
        RValue_SetInt64(out, n);
      else
        RValue_SetReal(out, static_cast<double>(n));
      break;
    }
    case json_type_object:
      JsonToStruct(out, object);
      break;
    case json_type_array:
      JsonToArray(out, object);
      break;
    case json_type_string:
      JsonStringToValue(out, json_object_get_string(object), JsonState_RawStrings);
      break;
    case json_type_null:
    default:
      RValue_Free(out);
      RValue_InitUndefined(out);
      break;
  }
  if (JsonFilterActive()) {
    CValue value(*out);
    ApplyJsonFilter(key, &value);
    RValue_Assign(out, &value.v);
  }
}

void Json_ToDsValue(json_object* object, RValue* out) {
  switch (json_object_get_type(object)) {
    case json_type_boolean:
      RValue_SetReal(out, json_object_get_boolean(object) ? 1.0 : 0.0);
      break;
    case json_type_double:
      RValue_SetReal(out, json_object_get_double(object));
      break;
    case json_type_int:
      // The nearest real of the whole 64-bit value, not a 32-bit reading
      // that would turn every large id into 2147483647.
      RValue_SetReal(out, static_cast<double>(json_object_get_int64(object)));
      break;
    case json_type_string:
      JsonStringToValue(out, json_object_get_string(object), false);
      break;
    default:
      RValue_Free(out);
      RValue_InitUndefined(out);
      break;
  }
}

namespace {

// value (released first) := the data-structure form of a member: nested
// objects and arrays become new marked children.
void JsonToDsMember(json_object* member, RValue* value) {
  switch (json_object_get_type(member)) {
    case json_type_object:
      RValue_SetReal(value, Json_ToDsMap(member));
      value->kind |= DS_MARK_MAP;
      break;
    case json_type_array:
      RValue_SetReal(value, Json_ToDsList(member));
      value->kind |= DS_MARK_LIST;
      break;
    case json_type_null:
      RValue_Free(value);
      RValue_InitUndefined(value);
      break;
    default:
      Json_ToDsValue(member, value);
      break;
  }
}

}  // namespace

void Json_FillDsMap(json_object* object, CDS_Dictionary* map) {
  DsLockGuard lock;
  json_object_object_foreach(object, name, member) {
    CValue key(static_cast<const char*>(name));
    CValue value;
    JsonToDsMember(member, &value.v);
    // A present key keeps its first value; a child made for the refused
    // value would otherwise be left without a holder.
    if (!map->Add(&key.v, &value.v) && (value.v.kind & DS_MARKS) != 0) DsChild_DestroyMarked(&value.v);
  }
}

void Json_FillDsList(json_object* array, CDS_List* list) {
  DsLockGuard lock;
  const std::size_t count = json_object_array_length(array);
  for (std::size_t i = 0; i < count; ++i) {
    CValue value;
    JsonToDsMember(json_object_array_get_idx(array, i), &value.v);
    list->Add(&value.v);
  }
}

int32_t Json_ToDsMap(json_object* object) {
  DsLockGuard lock;
  CDS_Dictionary* map = new CDS_Dictionary();
  Json_FillDsMap(object, map);
  return DsMap_AllocSlot(map);
}

int32_t Json_ToDsList(json_object* array) {
  DsLockGuard lock;
  CDS_List* list = new CDS_List();
  Json_FillDsList(array, list);
  return DsList_AllocSlot(list);
}

void Json_ParseRef(RValue* out, const char* text) {
  RValue_Free(out);
  RValue_InitUndefined(out);
  const char* open = std::strchr(text, '(');
  if (open == nullptr) return;
  const std::string typeName(text, static_cast<std::size_t>(open - text));
  const int32_t code = RefType_FromName(typeName.c_str());
  if (code == -1) return;
  const char* close = std::strchr(open + 1, ')');
  const std::string inside(open + 1,
                           close != nullptr ? static_cast<std::size_t>(close - open - 1) : std::strlen(open + 1));
  const uint32_t type = static_cast<uint32_t>(code);
  switch (type >> 24) {
    case 0x01: {
      int32_t kind = -1;
      const int32_t index = Asset_FindByName(inside.c_str(), &kind);
      const bool found = index >= 0 && kind == static_cast<int32_t>(type & 0xFFFFFF) && Ref_IsValid(type, index);
      RValue_InitRef(out, type, found ? index : -1);
      return;
    }
    case 0x02:
    case 0x04:
    case 0x08: {
      if (inside.empty() || inside.size() > 11) return;
      char* end = nullptr;
      const long index = std::strtol(inside.c_str(), &end, 10);
      if (end == nullptr || *end != '\0' || index < INT32_MIN || index > INT32_MAX) return;
      if (Ref_IsValid(type, static_cast<int32_t>(index))) RValue_InitRef(out, type, static_cast<int32_t>(index));
      return;
    }
    default:
      return;
  }
}

namespace {

bool JsonIsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the integer digits (sign apart) lie beyond the 64-bit range.
bool JsonBeyondInt64(const char* digits, std::size_t count, bool negative) {
  while (count > 1 && *digits == '0') {
    ++digits;
    --count;
  }
  if (count != 19) return count > 19;
  return std::strncmp(digits, negative ? "9223372036854775808" : "9223372036854775807", 19) > 0;
}

// json-c reads an integer beyond the 64-bit range as the nearest 64-bit
// value. Such a literal is given a fraction part here, so that it reads as
// the nearest double instead, as the same digits in a script do. Strings
// and comments are passed over. False (out untouched) when no literal needs
// it.
bool JsonWidenHugeIntegers(const char* text, std::size_t length, std::string* out) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < length;) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < length && text[i] != c; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '/' && i + 1 < length && text[i + 1] == '*') {
      const char* close = std::strstr(text + i + 2, "*/");
      i = close != nullptr ? static_cast<std::size_t>(close - text) + 2 : length;
    } else if (c == '/' && i + 1 < length && text[i + 1] == '/') {
      while (i < length && text[i] != '\n') ++i;
    } else if (c == '-' || JsonIsDigit(c)) {
      const bool negative = c == '-';
      const std::size_t first = negative ? i + 1 : i;
      std::size_t end = first;
      while (end < length && JsonIsDigit(text[end])) ++end;
      const bool fraction = end < length && (text[end] == '.' || text[end] == 'e' || text[end] == 'E');
      if (!fraction && end > first && JsonBeyondInt64(text + first, end - first, negative)) ends.push_back(end);
      // The rest of a real (fraction, exponent) is one token with it.
      i = end > i ? end : i + 1;
      while (fraction && i < length &&
             (JsonIsDigit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E' || text[i] == '+' ||
              text[i] == '-')) {
        ++i;
      }
    } else {
      ++i;
    }
  }
  if (ends.empty()) return false;
  out->reserve(length + 2 * ends.size());
  std::size_t from = 0;
  for (const std::size_t end : ends) {
    out->append(text + from, end - from);
    out->append(".0");
    from = end;
  }
  out->append(text + from, length - from);
  return true;
}

}  // namespace

bool Json_ParseText(const char* text, bool strict, json_object** parsed, std::string* error) {
  *parsed = nullptr;
  json_tokener* tokener = json_tokener_new_ex(kJsonMaxDepth);
  if (tokener == nullptr) {
    *error = "out of memory";
    return false;
  }
  std::size_t length = std::strlen(text);
  if (length >= static_cast<std::size_t>(INT32_MAX)) {
    json_tokener_free(tokener);
    *error = "text too long";
    return false;
  }
  std::string widened;
  if (JsonWidenHugeIntegers(text, length, &widened)) {
    if (widened.size() >= static_cast<std::size_t>(INT32_MAX)) {
      json_tokener_free(tokener);
      *error = "text too long";
      return false;
    }
    text = widened.c_str();
    length = widened.size();
  }
  // The terminator is passed too, so that a number at the very end ends.
  json_object* object = json_tokener_parse_ex(tokener, text, static_cast<int>(length + 1));
  const json_tokener_error code = json_tokener_get_error(tokener);
  const std::size_t end = json_tokener_get_parse_end(tokener);
  json_tokener_free(tokener);
  if (code != json_tokener_success) {
    if (object != nullptr) json_object_put(object);
    *error = json_tokener_error_desc(code);
    return false;
  }
  if (strict) {
    const char* rest = text + (end < length ? end : length);
    while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r') ++rest;
    if (*rest != '\0') {
      if (object != nullptr) json_object_put(object);
      *error = "extra characters at the end of JSON";
      return false;
    }
  }
  *parsed = object;
  return true;
}

bool Json_Parse(RValue* out, const char* text) {
  JsonStateScope state(nullptr, false);
  json_object* parsed = nullptr;
  if (!Json_ParseText(text != nullptr ? text : "", Json_Strict(), &parsed, &g_jsonLastError)) return false;
  JsonHold hold(parsed);
  Json_ToRValue(out, "", parsed);
  g_jsonLastError.clear();
  return true;
}

const char* Json_LastError() { return g_jsonLastError.c_str(); }

int32_t Json_DecodeToDsMap(const char* text, int32_t mapIndex) {
  json_object* parsed = nullptr;
  std::string error;
  if (!Json_ParseText(text != nullptr ? text : "", false, &parsed, &error)) return -1;
  JsonHold hold(parsed);
  if (json_object_get_type(parsed) != json_type_object) return -1;
  DsLockGuard lock;
  if (mapIndex < 0) return Json_ToDsMap(parsed);
  if (CDS_Dictionary* map = DsMap_Get(mapIndex)) Json_FillDsMap(parsed, map);
  return -1;
}

bool Json_DsMapToText(int32_t mapIndex, std::string* out) {
  DsLockGuard lock;
  CDS_Dictionary* map = static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, mapIndex));
  if (map == nullptr) return false;
  JsonStateScope state(nullptr, false);
  JsonHold json(Json_FromDsMap(map));
  *out = Json_Write(json.Get(), false);
  return true;
}
