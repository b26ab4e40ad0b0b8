// The library's JSON writer: a struct or an array, with everything nested
// in it, as compact or indented text, members in the engine's order or
// sorted byte by byte. The text grows piece by piece in one engine buffer;
// the separator after a last member is dropped by stepping the write
// position back, so that the closing piece overwrites it.
// Invariants: the buffer is zero-filled and every step back is followed by
// a piece at least as long as what it drops, so reading a zero-terminated
// string from offset 0 gives exactly the text written; the buffer is
// deleted however the conversion ends; a value nested deeper than
// kInputSnapMaxDepth (a container inside itself included) gives "" and
// writes nothing, instead of recursing without end.
#include <cmath>
#include <iterator>

#include "engine/data/Buffer.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/input/bindings/InputSettingsExport.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

// The writer object's fields and its three shared methods.
QXL_VAR(__root);
QXL_VAR(__pretty);
QXL_VAR(__alphabetise);
QXL_VAR(__result);
QXL_VAR(__buffer);
QXL_VAR(__indent);
QXL_VAR(__depth);
QXL_VAR(__too_deep);
QXL_VAR(__parse_struct);
QXL_VAR(__parse_array);
QXL_VAR(__write_value);

namespace input_snap_to_json {

QXL_FUNCTION_NAMED(kBufferCreate, "buffer_create");
QXL_FUNCTION_NAMED(kBufferWrite, "buffer_write");
QXL_FUNCTION_NAMED(kBufferSeek, "buffer_seek");
QXL_FUNCTION_NAMED(kBufferRead, "buffer_read");
QXL_FUNCTION_NAMED(kBufferDelete, "buffer_delete");
QXL_FUNCTION_NAMED(kListCreate, "ds_list_create");
QXL_FUNCTION_NAMED(kListSet, "ds_list_set");
QXL_FUNCTION_NAMED(kListSort, "ds_list_sort");
QXL_FUNCTION_NAMED(kListFindValue, "ds_list_find_value");
QXL_FUNCTION_NAMED(kListDestroy, "ds_list_destroy");
QXL_FUNCTION_NAMED(kNames, "variable_struct_get_names");
QXL_FUNCTION_NAMED(kGet, "variable_struct_get");
QXL_FUNCTION_NAMED(kIsMethod, "is_method");
QXL_FUNCTION_NAMED(kIsStruct, "is_struct");
QXL_FUNCTION_NAMED(kIsArray, "is_array");
QXL_FUNCTION_NAMED(kIsString, "is_string");
QXL_FUNCTION_NAMED(kIsUndefined, "is_undefined");
QXL_FUNCTION_NAMED(kIsBool, "is_bool");
QXL_FUNCTION_NAMED(kIsReal, "is_real");
QXL_FUNCTION_NAMED(kString, "string");
QXL_FUNCTION_NAMED(kReplaceAll, "string_replace_all");
QXL_FUNCTION_NAMED(kFormat, "string_format");
QXL_FUNCTION_NAMED(kLength, "string_length");
QXL_FUNCTION_NAMED(kCharAt, "string_char_at");
QXL_FUNCTION_NAMED(kDelete, "string_delete");
QXL_FUNCTION_NAMED(kCopy, "string_copy");
QXL_FUNCTION_NAMED(kShowError, "show_error");

void Piece(CScriptFrame& f, const CValue& text) { f.Call(kBufferWrite, {f.Self(var___buffer), BUFFER_TEXT, text}); }
void StepBack(CScriptFrame& f, int32_t bytes) {
  f.Call(kBufferSeek, {f.Self(var___buffer), BUFFER_SEEK_RELATIVE, -bytes});
}

void Indent(CScriptFrame& f) { f.Self(var___indent) = f.Self(var___indent).Get() + "    "; }
void Outdent(CScriptFrame& f) {
  const CValue indent = f.Self(var___indent).Get();
  f.Self(var___indent) = f.Call(kCopy, {indent, 1, f.Call(kLength, {indent}) - 4});
}

// Opens one more level of nesting; false (and the conversion refused) past
// the limit, which is also where a container inside itself ends up.
bool Enter(CScriptFrame& f) {
  if (f.Self(var___too_deep).Bool()) return false;
  f.Self(var___depth) += CValue(1);
  if (f.Self(var___depth).Real() <= kInputSnapMaxDepth) return true;
  f.Self(var___too_deep) = true;
  return false;
}
void Leave(CScriptFrame& f) { f.Self(var___depth) -= CValue(1); }

void WriteValue(CScriptFrame& f, const CValue& value) {
  f.Self(var___value) = value;
  InputLib_CallMethod(f, f.SelfValue(), var___write_value);
}

// The member names, sorted byte by byte through a list when asked.
CValue NamesOf(CScriptFrame& f, const CValue& record) {
  CValue names = f.Call(kNames, {record});
  if (!f.Self(var___alphabetise).Bool()) return names;
  const int32_t count = names.Length();
  const CValue list = f.Call(kListCreate);
  for (int32_t i = 0; i < count; ++i) f.Call(kListSet, {list, i, names[i]});
  f.Call(kListSort, {list, true});
  for (int32_t i = 0; i < count; ++i) names[i] = f.Call(kListFindValue, {list, i});
  f.Call(kListDestroy, {list});
  return names;
}

// A real as fixed-point text with 10 decimals, trailing zeros and a bare
// point removed. Non-finite reals are written as json_stringify writes
// them, so the indented text reads back as the compact text does.
CValue RealText(CScriptFrame& f, const CValue& value) {
  const double d = value.Real();
  if (std::isnan(d)) return "\"@@nan$$\"";
  if (std::isinf(d)) return d > 0 ? "\"@@infinity$$\"" : "\"@@-infinity$$\"";
  const CValue text = f.Call(kFormat, {value, 0, 10});
  const int32_t length = f.Call(kLength, {text}).Int();
  int32_t i = length;
  for (int32_t n = 0; n < length; ++n) {
    if (f.Call(kCharAt, {text, i}) != CValue("0")) break;
    --i;
  }
  if (f.Call(kCharAt, {text, i}) == CValue(".")) --i;
  return f.Call(kDelete, {text, i + 1, length - i});
}

CValue Escaped(CScriptFrame& f, CValue text) {
  const char* const kEscapes[][2] = {{"\\", "\\\\"}, {"\n", "\\n"}, {"\r", "\\r"}, {"\t", "\\t"}, {"\"", "\\\""}};
  for (const auto& escape : kEscapes) text = f.Call(kReplaceAll, {text, escape[0], escape[1]});
  return text;
}

}  // namespace input_snap_to_json

// Argument: a struct.
QXL_SCRIPT(__input_snap_to_json_parser___parse_struct) {
  namespace sj = input_snap_to_json;
  const CValue record = f.Arg(0);
  if (!sj::Enter(f)) return;
  const CValue names = sj::NamesOf(f, record);
  const int32_t count = names.Length();
  const bool pretty = f.Self(var___pretty).Bool();
  if (pretty && count == 0) {
    sj::Piece(f, "{}");
    sj::Leave(f);
    return;
  }
  sj::Piece(f, pretty ? "{\n" : "{");
  if (pretty) sj::Indent(f);
  bool written = false;
  for (int32_t i = 0; i < count; ++i) {
    const CValue value = f.Call(sj::kGet, {record, names[i]});
    if (f.Call(sj::kIsMethod, {value}).Bool()) continue;
    sj::Piece(f, pretty ? f.Self(var___indent).Get() + "\"" : CValue("\""));
    sj::Piece(f, names[i]);
    sj::Piece(f, pretty ? "\" : " : "\":");
    sj::WriteValue(f, value);
    if (f.Self(var___too_deep).Bool()) return;
    sj::Piece(f, pretty ? ",\n" : ",");
    written = true;
  }
  if (pretty) {
    sj::Outdent(f);
    if (written) sj::StepBack(f, 2);
    sj::Piece(f, "\n" + f.Self(var___indent).Get() + "}");
  } else {
    if (written) sj::StepBack(f, 1);
    sj::Piece(f, "}");
  }
  sj::Leave(f);
}

// Argument: an array. No element is skipped.
QXL_SCRIPT(__input_snap_to_json_parser___parse_array) {
  namespace sj = input_snap_to_json;
  const CValue array = f.Arg(0);
  if (!sj::Enter(f)) return;
  const int32_t count = array.Length();
  const bool pretty = f.Self(var___pretty).Bool();
  if (pretty && count == 0) {
    sj::Piece(f, "[]");
    sj::Leave(f);
    return;
  }
  sj::Piece(f, pretty ? "[\n" : "[");
  if (pretty) sj::Indent(f);
  for (int32_t i = 0; i < count; ++i) {
    if (pretty) sj::Piece(f, f.Self(var___indent).Get());
    sj::WriteValue(f, array[i]);
    if (f.Self(var___too_deep).Bool()) return;
    sj::Piece(f, pretty ? ",\n" : ",");
  }
  if (pretty) {
    sj::Outdent(f);
    sj::StepBack(f, 2);
    sj::Piece(f, "\n" + f.Self(var___indent).Get() + "]");
  } else {
    if (count > 0) sj::StepBack(f, 1);
    sj::Piece(f, "]");
  }
  sj::Leave(f);
}

// Writes the text of `__value`: the first test it passes decides.
QXL_SCRIPT(__input_snap_to_json_parser___write_value) {
  namespace sj = input_snap_to_json;
  const CValue value = f.Self(var___value).Get();
  if (f.Call(sj::kIsMethod, {value}).Bool()) {
    sj::Piece(f, "null");
  } else if (f.Call(sj::kIsStruct, {value}).Bool()) {
    InputLib_CallMethod(f, f.SelfValue(), var___parse_struct, {value});
  } else if (f.Call(sj::kIsArray, {value}).Bool()) {
    InputLib_CallMethod(f, f.SelfValue(), var___parse_array, {value});
  } else if (f.Call(sj::kIsString, {value}).Bool()) {
    f.Self(var___value) = sj::Escaped(f, value);
    sj::Piece(f, "\"");
    sj::Piece(f, f.Self(var___value).Get());
    sj::Piece(f, "\"");
  } else if (f.Call(sj::kIsUndefined, {value}).Bool()) {
    sj::Piece(f, "null");
  } else if (f.Call(sj::kIsBool, {value}).Bool()) {
    sj::Piece(f, value.Bool() ? "true" : "false");
  } else if (f.Call(sj::kIsReal, {value}).Bool()) {
    sj::Piece(f, sj::RealText(f, value));
  } else {
    sj::Piece(f, f.Call(sj::kString, {value}));
  }
}

namespace input_snap_to_json {

const InputMethodRow kMethods[] = {
    {&var___parse_struct, &qxl_Script___input_snap_to_json_parser___parse_struct},
    {&var___parse_array, &qxl_Script___input_snap_to_json_parser___parse_array},
    {&var___write_value, &qxl_Script___input_snap_to_json_parser___write_value},
};

}  // namespace input_snap_to_json

// Arguments: the value, pretty, alphabetise (each undefined counts as false).
QXL_CONSTRUCTOR(__input_snap_to_json_parser) {
  namespace sj = input_snap_to_json;
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_snap_to_json_parser);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___parse_struct).Get()))
    InputLib_BindMethods(statics, sj::kMethods, int32_t(std::size(sj::kMethods)));
  const CValue root = f.Arg(0);
  f.Self(var___root) = root;
  f.Self(var___pretty) = f.Arg(1);
  f.Self(var___alphabetise) = f.Arg(2);
  f.Self(var___result) = "";
  f.Self(var___buffer) = f.Call(sj::kBufferCreate, {1024, BUFFER_GROW, 1});
  f.Self(var___indent) = "";
  f.Self(var___depth) = 0;
  f.Self(var___too_deep) = false;
  const CValue buffer = f.Self(var___buffer).Get();
  const char* refused = nullptr;
  CTryScope guard;
  try {
    if (f.Call(sj::kIsStruct, {root}).Bool()) {
      InputLib_CallMethod(f, f.SelfValue(), var___parse_struct, {root});
    } else if (f.Call(sj::kIsArray, {root}).Bool()) {
      InputLib_CallMethod(f, f.SelfValue(), var___parse_array, {root});
    } else {
      refused = "__value not struct or array. Returning empty string\n ";
    }
    if (f.Self(var___too_deep).Bool()) refused = "__value nesting too deep. Returning empty string\n ";
    if (refused == nullptr) {
      f.Call(sj::kBufferSeek, {buffer, BUFFER_SEEK_START, 0});
      f.Self(var___result) = f.Call(sj::kBufferRead, {buffer, BUFFER_STRING});
    }
  } catch (ZqrQXLException& e) {
    guard.Caught(e);
    f.Call(sj::kBufferDelete, {buffer});
    throw;
  }
  // The buffer goes first: show_error raises unless errors are suppressed.
  f.Call(sj::kBufferDelete, {buffer});
  if (refused != nullptr) f.Call(sj::kShowError, {refused, false});
}
QXL_VAR(__input_snap_to_json_parser);
QXL_GLOBAL_SCRIPT(__input_snap_to_json_parser) {
  Global(var___input_snap_to_json_parser) = CValue::Method(&qxl_Script___input_snap_to_json_parser, nullptr);
}

// Arguments: the value; pretty and alphabetise (default false).
QXL_SCRIPT(__input_snap_to_json) {
  const CValue writer = f.New(qxl_id___input_snap_to_json_parser, {f.Arg(0), f.Arg(1), f.Arg(2)});
  f.Return(Var(writer, var___result).Get());
}
INPUT_SCRIPT_FILE(__input_snap_to_json) {}
