// JSON text and engine values: structs and arrays (json_stringify /
// json_parse), ds_map trees (json_encode / json_decode, secure map files).
// json-c parses and writes; this module decides how each value maps.
// Invariants: every number written reads back as the same number (reals
// through their shortest round-trip text, kept real when the text would
// read as a wide integer; 64-bit integers a double cannot hold through the
// "@i64@" marker); a container is never converted inside itself (the
// visited set, shared with the value printer, turns a cycle into null);
// nothing nested deeper than kJsonMaxDepth is parsed or converted; a value
// is converted only when its walk goes through at most kJsonMaxValues
// values (a container met along n paths counts n times), else one error
// naming the bound is raised before any JSON is made; the
// filter and raw-strings state of a call is restored when it ends, also
// when a filter throws.
#pragma once

#include <cstdint>
#include <string>

#include "engine/value/RValue.h"

struct json_object;
class CDS_Dictionary;
class CDS_List;

constexpr int32_t kJsonMaxDepth = 512;
// Most values (array elements, list items, map and struct members) one
// conversion to JSON goes through, counted along every path: containers
// shared level after level would otherwise make text exponential in the
// value's size.
constexpr int64_t kJsonMaxValues = int64_t{1} << 22;

// StrictJson: text after the parsed value is an error (game option bit 30
// clear, which is also the state before the options are read).
bool Json_Strict();

// ---- values to JSON ------------------------------------------------------------
// Each gives a new JSON object the caller releases (json_object_put); null
// stands for JSON null. The ds forms take the data-structure lock. A value
// past kJsonMaxValues raises "<built-in> : value holds more than 4194304
// values, counting shared containers each time" (while errors are
// suppressed: null).

json_object* Json_FromRValue(const char* key, const RValue* value);
// The map in its iteration order (a later member of the same name replaces
// an earlier one); null when the map is already being converted.
json_object* Json_FromDsMap(CDS_Dictionary* map);
// The struct's variables and those of its prototype chain, nearest first.
json_object* Json_FromStruct(ZqrObjectBase* object);

// Text of a JSON object: plain, or the library's pretty form.
std::string Json_Write(json_object* object, bool pretty);

// ---- JSON to values --------------------------------------------------------------

// out (released first) := the value, with the active filter applied bottom-up.
void Json_ToRValue(RValue* out, const char* key, json_object* object);
// A new registered map or list filled from the object or array; its index.
int32_t Json_ToDsMap(json_object* object);
int32_t Json_ToDsList(json_object* array);
void Json_FillDsMap(json_object* object, CDS_Dictionary* map);
void Json_FillDsList(json_object* array, CDS_List* list);
// out (released first) := a scalar as a data structure holds it.
void Json_ToDsValue(json_object* object, RValue* out);
// out (released first) := the reference a "@ref " text names (text after
// the prefix), or undefined.
void Json_ParseRef(RValue* out, const char* text);

// Parses text whole (depth kJsonMaxDepth). *parsed is the JSON value (null
// for the literal null). An integer beyond the 64-bit range is read as the
// nearest double, as script numbers are. False with the library's error text in *error; with
// strict set, text after the value also fails ("extra characters at the end
// of JSON").
bool Json_ParseText(const char* text, bool strict, json_object** parsed, std::string* error);

// For engine callers: out (released first) := the value of text, no filter,
// strictness as configured. False with the error text kept (Json_LastError).
bool Json_Parse(RValue* out, const char* text);
const char* Json_LastError();

// A negative index: a new map filled from text, its index (-1 when text does
// not parse to an object). Otherwise the members are added to that map
// (present keys keep their values) and the result is -1.
int32_t Json_DecodeToDsMap(const char* text, int32_t mapIndex);
// Compact JSON text of a valid map; false when the index names no map.
bool Json_DsMapToText(int32_t mapIndex, std::string* out);

// The built-ins' registration list (file group), in order.
struct BuiltinListEntry;
const BuiltinListEntry* Json_BuiltinList(std::size_t* count);
