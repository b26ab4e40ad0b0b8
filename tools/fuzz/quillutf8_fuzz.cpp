// Fuzz target of the text library's UTF-8 reader and peeker: the input
// bytes fill an engine buffer of exactly their size; one loop reads
// characters until the read position reaches the end, another peeks at every
// offset and reads from there. Bytes run out in the middle of a character
// only as the engine's script error, never as a read outside the buffer; a
// peek equals the read from the same position and moves nothing; every read
// moves forward.
// Standalone (scripts/fuzz.sh) it sets up a runtime on its first input. The
// test suite links it with -DQUILLUTF8_FUZZ_IN_TESTS and calls
// QuillUtf8Fuzz_OneInput inside its own fixture.
#include <cstddef>
#include <cstdint>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/ValueOps.h"
#include "scriptlibs/text/system/TextLib.h"

extern "C" int QuillUtf8Fuzz_OneInput(const uint8_t* data, size_t size);

namespace {

CValue QuillFuzzBuiltin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// The script's result, or false when it raised a script error.
bool QuillFuzzRun(ScriptFunction script, CArgs args, CValue* out) {
  RValue* pointers[4];
  int32_t n = 0;
  for (const CArg& a : args) pointers[n++] = a.Get();
  CTryBlock t;
  try {
    CValue result;
    script(nullptr, nullptr, &result.v, n, pointers);
    *out = result;
    return true;
  } catch (ZqrQXLException& e) {
    t.Caught(e);
    return false;
  }
}

double QuillFuzzTell(const CValue& buffer) { return QuillFuzzBuiltin("buffer_tell", {buffer}).Real(); }

}  // namespace

extern "C" int QuillUtf8Fuzz_OneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 12)) return 0;
  CConsoleCapture quiet;
  const CValue buffer = QuillFuzzBuiltin("buffer_create", {int(size), 0, 1});
  for (size_t i = 0; i < size; ++i) QuillFuzzBuiltin("buffer_write", {buffer, 1, int(data[i])});
  const double end = double(size);

  QuillFuzzBuiltin("buffer_seek", {buffer, 0, 0});
  for (double at = 0; at < end;) {
    CValue code;
    if (!QuillFuzzRun(&qxl_Script___quill_buffer_read_unicode, {buffer}, &code)) break;
    const double next = QuillFuzzTell(buffer);
    if (!(next > at && next <= at + 4)) __builtin_trap();
    at = next;
  }

  for (size_t offset = 0; offset <= size + 4; ++offset) {
    QuillFuzzBuiltin("buffer_seek", {buffer, 0, int(offset < size ? offset : 0)});
    const double before = QuillFuzzTell(buffer);
    CValue peeked;
    const bool peekedOk = QuillFuzzRun(&qxl_Script___quill_buffer_peek_unicode, {buffer, int(offset)}, &peeked);
    if (QuillFuzzTell(buffer) != before) __builtin_trap();
    if (offset >= size) {
      if (peekedOk) __builtin_trap();
      continue;
    }
    CValue read;
    const bool readOk = QuillFuzzRun(&qxl_Script___quill_buffer_read_unicode, {buffer}, &read);
    if (readOk != peekedOk || (readOk && !RValue_Equal(&read.v, &peeked.v))) __builtin_trap();
  }
  QuillFuzzBuiltin("buffer_delete", {buffer});
  return 0;
}

#ifndef QUILLUTF8_FUZZ_IN_TESTS

#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    CConsoleCapture quiet;
    TextLib_Register();
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    return true;
  }();
  (void)ready;
  return QuillUtf8Fuzz_OneInput(data, size);
}

#endif
