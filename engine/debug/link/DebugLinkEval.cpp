// Watch and condition blobs. A blob's code is copied before any fixup or
// patch touches it, every fixup and patch lands on an aligned word inside that
// copy, and the copy runs only after the bytecode verifier has accepted it
// against the tables as they stand (with the blob's own strings as the
// debugger's string list) and the stack-type check has accepted it; the
// game's code is never written here.
#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/link/DebugLink.h"
#include "engine/debug/link/DebugWire.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMContext.h"
#include "engine/script/vm/VMDebug.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/VariableNames.h"

namespace {

constexpr uint32_t kDebugPatchWord = 0xC0070000u;
constexpr const char* kUnableToEvaluate = "Unable to evaluate";

struct DebugCodeBlob {
  std::vector<uint8_t> code;
  std::vector<std::string> strings;
  bool usable = true;  // every name resolved, every fixup and patch inside the code
};

// A text of the blob: used up to its first NUL, never past its count.
bool EvalReadName(DebugReader* in, std::string* out) {
  const uint32_t count = in->U32();
  const uint8_t* bytes = in->Bytes(count);
  if (bytes == nullptr) return false;
  const auto* text = reinterpret_cast<const char*>(bytes);
  out->assign(text, strnlen(text, count));
  return true;
}

// The word at offset of the blob's code, when it lies wholly inside it.
uint8_t* EvalWordAt(DebugCodeBlob* blob, uint64_t offset) {
  if (offset % 4 != 0 || offset + 4 > blob->code.size()) return nullptr;
  return blob->code.data() + offset;
}

void EvalPutWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

bool EvalReadBlob(DebugReader* in, bool condition, DebugCodeBlob* blob) {
  std::string name;
  if (!EvalReadName(in, &name)) return false;
  const uint32_t codeSize = in->U32();
  const uint8_t* code = in->Bytes(codeSize);
  if (code == nullptr) return false;
  blob->code.assign(code, code + codeSize);
  const uint32_t variableGroups = in->Count(8);
  for (uint32_t g = 0; g < variableGroups && !in->failed; ++g) {
    if (!EvalReadName(in, &name)) return false;
    const uint32_t fixups = in->Count(8);
    for (uint32_t f = 0; f < fixups && !in->failed; ++f) {
      const uint32_t scope = in->U32();
      const uint32_t offset = in->U32();
      if (in->failed) return false;
      const int32_t id = Variable_FindIdForKind(name.c_str(), int32_t(scope));
      uint8_t* at = EvalWordAt(blob, uint64_t(offset) + 4);
      if (id < 0 || at == nullptr) {
        blob->usable = false;
        continue;
      }
      uint32_t word;
      std::memcpy(&word, at, 4);
      EvalPutWord(at, (word & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
    }
  }
  const uint32_t functionGroups = in->Count(8);
  for (uint32_t g = 0; g < functionGroups && !in->failed; ++g) {
    if (!EvalReadName(in, &name)) return false;
    int32_t id = -1;
    const bool found = Function_Find(name.c_str(), &id);
    const uint32_t fixups = in->Count(4);
    for (uint32_t f = 0; f < fixups && !in->failed; ++f) {
      const uint32_t offset = in->U32();
      if (in->failed) return false;
      uint8_t* at = EvalWordAt(blob, uint64_t(offset) + (condition ? 4 : 0));
      if (!found || id < 0 || at == nullptr) {
        blob->usable = false;
        continue;
      }
      EvalPutWord(at, uint32_t(id));
    }
  }
  const uint32_t strings = in->Count(4);
  for (uint32_t s = 0; s < strings && !in->failed; ++s) {
    std::string text;
    if (!EvalReadName(in, &text)) return false;
    blob->strings.push_back(std::move(text));
  }
  const uint32_t patches = in->Count(4);
  for (uint32_t p = 0; p < patches && !in->failed; ++p) {
    const uint32_t offset = in->U32();
    if (in->failed) return false;
    uint8_t* at = offset >= 4 ? EvalWordAt(blob, uint64_t(offset) - 4) : nullptr;
    if (at == nullptr) {
      blob->usable = false;
      continue;
    }
    EvalPutWord(at, kDebugPatchWord);
  }
  return !in->failed;
}

// The blob whose strings the running evaluation names (type 7 strings).
const DebugCodeBlob* g_evalStrings = nullptr;
CInstance* g_evalInstance = nullptr;

int32_t EvalStringCount() { return g_evalStrings ? int32_t(g_evalStrings->strings.size()) : 0; }
const char* EvalString(int32_t index) {
  if (g_evalStrings == nullptr || index < 0 || index >= EvalStringCount()) return "";
  return g_evalStrings->strings[size_t(index)].c_str();
}

// The plain instance watches run on when no code is running.
// It lives in the global container; a collector shutdown frees it with the
// container, so the pointer is trusted only while the container holds it.
CInstance* EvalInstance() {
  const bool held = g_evalInstance != nullptr && GlobalObjectContainer != nullptr &&
                    GlobalObjectContainer->Contains(g_evalInstance);
  if (!held) {
    g_evalInstance = new CInstance(0.0f, 0.0f, 0, 0, false);
    GlobalContainer_Add(g_evalInstance);
  }
  return g_evalInstance;
}

// Runs the blob's code: false when it was refused or raised an error.
bool EvalRun(const DebugCodeBlob& blob, RValue* result) {
  const auto savedCount = VM_Hooks.debugStringCount;
  const auto savedString = VM_Hooks.debugString;
  const DebugCodeBlob* savedBlob = g_evalStrings;
  g_evalStrings = &blob;
  VM_Hooks.debugStringCount = &EvalStringCount;
  VM_Hooks.debugString = &EvalString;
  VMBuffer* buffer = VMBuffer_Create("watch", blob.code.data(), uint32_t(blob.code.size()), 0, 0, true);
  bool ok = VMBuffer_Verify(buffer, VMVerify_CurrentLimits(), nullptr) && VMBuffer_VerifyStackTypes(buffer, nullptr);
  if (ok) {
    VMContext* ctx = VM_CurrentContext;
    CInstance* self = ctx != nullptr ? ctx->self : EvalInstance();
    CInstance* other = ctx != nullptr ? ctx->other : EvalInstance();
    CCode watch(0, 0);
    watch.m_bytecode = buffer;
    watch.m_name = "watch";
    const bool suppressed = VM_ErrorsSuppressed;
    const bool evaluationError = VM_EvaluationError;
    const int32_t stepMode = VM_StepMode;
    VM_ErrorsSuppressed = true;
    VM_EvaluationError = false;
    VM_StepMode = -1;
    try {
      VM_Execute(&watch, self, other, result, ctx != nullptr ? ctx->locals : nullptr, 0, nullptr);
    } catch (...) {
      ok = false;
    }
    ok = ok && !VM_EvaluationError;
    VM_ErrorsSuppressed = suppressed;
    VM_EvaluationError = evaluationError;
    VM_StepMode = stepMode;
    VM_CurrentContext = ctx;
    watch.m_bytecode = nullptr;
  }
  VMBuffer_Delete(buffer);
  VM_Hooks.debugStringCount = savedCount;
  VM_Hooks.debugString = savedString;
  g_evalStrings = savedBlob;
  return ok;
}

}  // namespace

CInstance* Debug_EvalInstance() {
  const bool held =
      g_evalInstance != nullptr && GlobalObjectContainer != nullptr && GlobalObjectContainer->Contains(g_evalInstance);
  return held ? g_evalInstance : nullptr;
}

void Debug_EvaluateWatch(DebugReader* reader, bool condition, RValue* result) {
  DebugCodeBlob blob;
  const bool read = EvalReadBlob(reader, condition, &blob);
  RValue_Free(result);
  RValue_InitUnset(result);
  if (read && blob.usable && EvalRun(blob, result)) return;
  RValue_Free(result);
  RValue_InitString(result, kUnableToEvaluate);
}

bool Debug_EvaluateCondition(const uint8_t* data, uint32_t size) {
  DebugReader reader;
  reader.data = data;
  reader.size = size;
  DebugCodeBlob blob;
  if (!EvalReadBlob(&reader, true, &blob) || !blob.usable) return true;
  RValue result;
  RValue_InitUnset(&result);
  const bool ran = EvalRun(blob, &result);
  const uint32_t kind = RValue_Kind(&result);
  const bool above = (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) &&
                     RValue_GetReal(&result) > 0.5;
  RValue_Free(&result);
  return !ran || above;
}
