// The four JSON built-ins of the file group. Each sets up its own filter and
// raw-strings state in a JsonStateScope, so nested calls from filters see
// their own and give the caller's back.
#include <json-c/json.h>

#include <string>

#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/Json.h"
#include "engine/data/JsonState.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Error.h"

RValue* JsonState_Filter = nullptr;
bool JsonState_RawStrings = false;
int32_t JsonState_Depth = 0;
// The constructor of JsonStateScope saves this count and the cut flag but leaves their values
// alone; its destructor puts both back.
int64_t JsonState_Left = kJsonMaxValues;
bool JsonState_Cut = false;

namespace {

// Releases the JSON object when the built-in ends, however it ends.
struct JsonBuiltinHold {
  // Holds one reference. Null is a normal value here, since it stands for JSON null, so the
  // destructor tests for it.
  json_object* object;
  ~JsonBuiltinHold() {
    if (object != nullptr) json_object_put(object);
  }
};

void F_JsonEncode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set first, so that a missing argument or an index naming no map gives the empty string.
  RValue_AssignString(result, "");
  if (argc < 1) return;
  const int32_t index = ZqrGI32(args, 0);
  const bool pretty = argc > 1 && ZqrGB(args, 1);
  // Taken before the lookup and held until the text is made, so the map found cannot be changed or
  // destroyed under the conversion by code that honours the lock.
  DsLockGuard lock;
  CDS_Dictionary* map = static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, index));
  if (map == nullptr) return;
  JsonStateScope state(nullptr, false);
  JsonBuiltinHold json{Json_FromDsMap(map)};
  RValue_AssignString(result, Json_Write(json.object, pretty).c_str());
}

// Always works towards a map: a JSON object becomes the map itself, and anything else is wrapped
// under the key "default". So "[1,2]" gives a map whose "default" holds the array.
void F_JsonDecode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_DS_MAP, -1);
  if (argc < 1) return;
  JsonStateScope state(nullptr, false);
  json_object* parsed = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    const char* text = RValue_StringText(&args[0]);
    std::string error;
    // Text after the value is accepted whatever the game option says. The literal null also fails
    // this test, as its parsed pointer is null, and so ends up as the string "null" under
    // "default".
    if (Json_ParseText(text != nullptr ? text : "", false, &parsed, &error) && parsed != nullptr) {
      JsonBuiltinHold hold{parsed};
      if (json_object_get_type(parsed) == json_type_object) {
        RValue_InitRef(result, REFTYPE_DS_MAP, Json_ToDsMap(parsed));
        return;
      }
      // Without this the hold would release an object that the wrapper is about to own.
      hold.object = nullptr;  // handed to the wrapper below
    } else {
      parsed = json_object_new_string(text != nullptr ? text : "");
    }
  } else {
    parsed = Json_FromRValue("default", &args[0]);
  }
  JsonBuiltinHold wrapper{json_object_new_object()};
  // The wrapper takes over the reference to parsed, so releasing the wrapper releases both.
  json_object_object_add(wrapper.object, "default", parsed);
  RValue_InitRef(result, REFTYPE_DS_MAP, Json_ToDsMap(wrapper.object));
}

// The filter argument as a method value (a function id becomes one); null
// when it is missing or nothing that can be called.
RValue* JsonFilterArg(RValue* args, int32_t argc, int32_t n, CInstance* self, CInstance* other) {
  // The count is tested first because args[n] exists only when argc is greater than n.
  if (argc <= n || RValue_Kind(&args[n]) == VALUE_UNDEFINED || !RValue_IsCallable(&args[n])) return nullptr;
  return ZqrGMethod(args, n, self, other);
}

void F_JsonStringify(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (argc < 1) {
    Error_Raise("json_stringify expects a parameter");
    return;
  }
  const bool pretty = argc > 1 && ZqrGB(args, 1);
  RValue* filter = JsonFilterArg(args, argc, 2, self, other);
  // Replaces any filter of an enclosing call, so a json_stringify made inside a filter uses only
  // its own argument.
  JsonStateScope state(filter, false);
  JsonBuiltinHold json{Json_FromRValue("", &args[0])};
  RValue_AssignString(result, Json_Write(json.object, pretty).c_str());
}

void F_JsonParse(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
    Error_Raise("json_parse : expects a string argument");
    return;
  }
  RValue* filter = JsonFilterArg(args, argc, 1, self, other);
  const bool raw = argc > 2 && ZqrGB(args, 2);
  JsonStateScope state(filter, raw);
  const char* text = RValue_StringText(&args[0]);
  json_object* parsed = nullptr;
  std::string error;
  // Unlike json_decode, this follows the configured strictness and raises an error for text that
  // does not parse.
  if (!Json_ParseText(text != nullptr ? text : "", Json_Strict(), &parsed, &error)) {
    Error_Raise("JSON parse error : %s", error.c_str());
    return;
  }
  JsonBuiltinHold hold{parsed};
  // Converted into a local first: when a filter throws, result has not been touched.
  CValue value;
  Json_ToRValue(&value.v, "", parsed);
  RValue_Assign(result, &value.v);
}

const BuiltinListEntry kJsonBuiltins[] = {
    {"json_encode", &F_JsonEncode, -1},
    {"json_decode", &F_JsonDecode, 1},
    {"json_stringify", &F_JsonStringify, -1},
    {"json_parse", &F_JsonParse, -1},
};

}  // namespace

// The table is static, so the pointer stays valid, and the count follows the array when a row is
// added.
const BuiltinListEntry* Json_BuiltinList(std::size_t* count) {
  *count = sizeof kJsonBuiltins / sizeof kJsonBuiltins[0];
  return kJsonBuiltins;
}
