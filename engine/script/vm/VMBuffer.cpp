// Buffers, their verification and the decode cache. Invariant: the cache
// maps a code pointer to the one live table record made for it; a record
// leaves the cache when its last user lets go, before it is freed.
#include "engine/script/vm/VMBuffer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

// The stack-type map of the code, built when an unwinding first needs it.
struct VMStackMapData {
  bool typed = false;  // the model accepted the code
  // Meaningful only when typed is true; VMBuffer_StackShapesAt returns before reading it
  // otherwise.
  VMStackTypeMap map;
};

// The result of decoding one piece of code, shared by the buffers that have the same code pointer
// and size. A buffer's handlers and index point into this record, so it has to outlive the last of
// them.
struct VMDecodedTables {
  const uint8_t* code;
  uint32_t size;
  // Holds count + 1 entries, one per instruction and one for the position at the end of the code.
  VMHandler* handlers;
  // One entry per 4-byte word plus one for the end: the instruction's number, or -1 for a word
  // inside an instruction.
  int32_t* index;
  int32_t count;
  // Buffers now holding the record; VMBuffer_FreeDecoded frees it when this reaches 0.
  int32_t users;
  // True only when this record's own insertion into the cache succeeded, so that freeing it cannot
  // remove another record's entry.
  bool cached;
  VMStackMapData* stackMap;  // null until first asked for
};

namespace {

// Created by the first decode. The query functions test the pointer themselves, so asking about an
// empty cache does not create one.
OpenHashMap* g_decodeCache = nullptr;
std::string g_decodeError;

OpenHashMap* DecodeCache() {
  if (!g_decodeCache) g_decodeCache = new OpenHashMap(HashMapKeys::Pointer, 8);
  return g_decodeCache;
}

// Copies the bytes instead of casting the pointer, so p needs no alignment.
uint32_t ReadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

bool IsBranchOpcode(uint32_t opcode) {
  return opcode == VMOP_B || opcode == VMOP_BT || opcode == VMOP_BF || opcode == VMOP_PUSHENV ||
         opcode == VMOP_POPENV;
}

// ---- verification ------------------------------------------------------------------

class CBytecodeVerifier {
 public:
  // Both arguments are kept by pointer or reference, so they have to live until Run returns.
  CBytecodeVerifier(const VMBuffer* buffer, const VMVerifyLimits& limits) : m_buffer(buffer), m_limits(limits) {}

  bool Run(std::string* error) {
    const bool ok = Check();
    if (!ok && error) *error = m_message;
    return ok;
  }

 private:
  // Returns false in every case, so a check can record its message and leave in one statement. In
  // the format attribute the hidden this argument counts as 1, which makes the format string
  // argument 3. Overlong text is cut to the buffers, not written past them.
  bool Fail(uint32_t offset, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    char line[512];
    std::snprintf(line, sizeof line, "code entry \"%s\": offset 0x%x: %s",
                  m_buffer->name ? m_buffer->name : "<unnamed>", offset, reason);
    m_message = line;
    return false;
  }

  // Ids form two ranges: from 0 up to the built-in count, and from VARIABLE_NAMED_BASE up to the
  // named count. With 20 named variables, base + 19 passes and base + 20 fails.
  bool VariableIdInTables(int32_t id) const {
    if (id >= 0 && id < m_limits.builtinVariables) return true;
    return id >= VARIABLE_NAMED_BASE && id - VARIABLE_NAMED_BASE < m_limits.namedVariables;
  }

  bool CheckVariable(uint32_t at, uint32_t word, uint32_t operandWord) {
    const int32_t scope = VM_Field(word);
    // Argument scopes pack an argument index and a depth into the id; an
    // unset result reads nothing.
    if ((operandWord & VMVAR_SCOPE_IN_FIELD) && (scope == -13 || scope == -14)) return true;
    const int32_t id = int32_t(operandWord & VMVAR_ID_MASK);
    if (!VariableIdInTables(id)) return Fail(at, "variable id %d is outside the variable tables", id);
    return true;
  }

  // Accepts an id in the built-in, script or extension range, or the single indirect script id.
  // The script range also stops at the extension base, so a large script count cannot claim
  // extension ids.
  bool CheckFunctionId(uint32_t at, int32_t id) {
    if (id >= 0 && id < m_limits.builtinFunctions) return true;
    if (id == VM_INDIRECT_SCRIPT_ID) return true;
    if (id >= VM_SCRIPT_ID_BASE && id < VM_EXTENSION_ID_BASE && id - VM_SCRIPT_ID_BASE < m_limits.scripts) return true;
    if (id >= VM_EXTENSION_ID_BASE && int64_t(id) - VM_EXTENSION_ID_BASE < m_limits.extensions) return true;
    return Fail(at, "function id %d names no function", id);
  }

  // Reads the 4 bytes after the instruction word, so it may be called only for operands of at
  // least that size that the first pass of Check found inside the code.
  bool CheckOperand(uint32_t at, uint32_t word) {
    const uint32_t opcode = VM_Opcode(word);
    const uint32_t type1 = VM_Type1(word);
    const uint8_t* operand = m_buffer->code + at + 4;
    const uint32_t value = ReadWord(operand);
    switch (opcode) {
      case VMOP_PUSH:
        // The unsigned comparison also refuses an index that would be negative as a signed number.
        if (type1 == VMTYPE_STRING && value >= uint32_t(m_limits.stringCount))
          return Fail(at, "string index %u is outside the string table", value);
        if (type1 == VMTYPE_DEBUG_STRING && value >= uint32_t(m_limits.debugStringCount))
          return Fail(at, "string index %u is outside the run-time string list", value);
        if (type1 == VMTYPE_VALUE) return CheckVariable(at, word, value);
        return true;
      case VMOP_PUSHLOC:
      case VMOP_PUSHGLB:
      case VMOP_PUSHBLTN:
        if (type1 != VMTYPE_VALUE) return Fail(at, "%s without a variable operand", VM_OpcodeName(opcode, word));
        return CheckVariable(at, word, value);
      case VMOP_POP:
        if (type1 == VMTYPE_VALUE || type1 == VMTYPE_INT32) return CheckVariable(at, word, value);
        return true;
      case VMOP_CALL:
        if (type1 == VMTYPE_INT32) return CheckFunctionId(at, int32_t(value));
        return true;
      default:
        return true;
    }
  }

  // Walks the code twice. The first pass proves that each instruction fits and marks where it
  // starts; the second checks branches and operands. They cannot be merged, because a forward
  // branch needs starts that have not been marked yet.
  bool Check() {
    const VMBuffer* b = m_buffer;
    const uint32_t size = b->size;
    // The reported offset is that of the incomplete last word: a size of 10 gives offset 8.
    if (size % 4 != 0) return Fail(size & ~3u, "code size %u is not a multiple of 4", size);
    if (size != 0 && b->code == nullptr) return Fail(0, "no code bytes");
    std::vector<uint8_t> starts(size / 4 + 1, 0);
    // The end of the code counts as a start, so a branch may leave there. With 12 bytes, starts
    // has 4 entries and target 12 uses starts[3].
    starts[size / 4] = 1;
    for (uint32_t at = 0; at < size;) {
      const uint32_t word = ReadWord(b->code + at);
      const uint32_t opcode = VM_Opcode(word);
      // Has to precede the size computation, so that only known opcodes decide how far the walk
      // moves.
      if (!VM_IsKnownOpcode(opcode)) return Fail(at, "unknown opcode 0x%02x", opcode);
      const uint32_t length = VM_InstructionSize(word);
      // Comparing with the bytes left avoids adding to at, which could wrap for a huge length.
      if (length > size - at) return Fail(at, "the operand runs past the end of the code");
      starts[at / 4] = 1;
      at += length;
    }
    for (uint32_t at = 0; at < size;) {
      const uint32_t word = ReadWord(b->code + at);
      const uint32_t opcode = VM_Opcode(word);
      if (IsBranchOpcode(opcode)) {
        // A POPENV with 0xF0 in bits 16 to 23 is exempt from the target check.
        const bool leavesWith = opcode == VMOP_POPENV && ((word >> 16) & 0xFF) == 0xF0;
        // Offsets count words from the branch itself, in 64 bits so that a negative target stays
        // visible. At 8, an offset of 1 gives 12, while -3 gives -4 and is refused.
        const int64_t target = int64_t(at) + int64_t(VM_BranchOffset(word)) * 4;
        if (!leavesWith && (target < 0 || target > int64_t(size) || !starts[uint32_t(target) / 4]))
          return Fail(at, "branch target 0x%" PRIx64 " is not an instruction start", uint64_t(target));
      } else if (opcode == VMOP_BREAK) {
        const int32_t sub = VM_Field(word);
        // Valid sub-operations run from VMBREAK_PUSHREF up to 0.
        if (sub > 0 || sub < VMBREAK_PUSHREF) return Fail(at, "unknown break sub-operation %d", sub);
        if (sub == VMBREAK_PUSHREF && (!VM_HasOperand(word) || VM_OperandSize(VM_Type1(word)) != 4))
          return Fail(at, "pushref without its 4-byte operand");
      } else if (VM_HasOperand(word) && VM_OperandSize(VM_Type1(word)) >= 4) {
        if (!CheckOperand(at, word)) return false;
      }
      at += VM_InstructionSize(word);
    }
    return true;
  }

  const VMBuffer* m_buffer;
  const VMVerifyLimits& m_limits;
  std::string m_message;
};

// ---- decoding ----------------------------------------------------------------------

VMHandler ChooseHandler(uint32_t word, const uint8_t* operand) {
  const uint32_t slot = VM_Slot(word);
  if (slot == VMSLOT_CALL && VM_HasOperand(word) && VM_Type1(word) == VMTYPE_INT32) {
    const int32_t id = int32_t(ReadWord(operand));
    if (id == VM_INDIRECT_SCRIPT_ID) return DoCall;
    // The ranges are tested from the highest base down, so each test needs only a lower bound.
    // What remains is taken as a built-in; nothing here checks that the id exists, which is
    // CheckFunctionId's work.
    if (id >= VM_EXTENSION_ID_BASE) return DoCallExtension;
    if (id >= VM_SCRIPT_ID_BASE) return DoCallScript;
    return DoCallBuiltin;
  }
  // Needs bits 8 to 11 clear and bits 16 to 23 equal to 0x52: low 24 bits of 0x520000 match,
  // 0x520100 do not and fall through to the generic handler.
  if (slot == VMSLOT_CONV && (word & 0xF00u) == 0 && ((word >> 16) & 0xFF) == 0x52) return DoConvIntToVar;
  if (slot == VMSLOT_POP && VM_HasOperand(word) && VM_Type1(word) == VMTYPE_VALUE &&
      VM_Type2(word) == VMTYPE_VALUE && VM_Field(word) == -7)
    return DoPopLocal;
  return VM_GenericHandler(slot);
}

// Counts the instructions in one walk to size the handler array, then fills the tables in a
// second. Neither walk checks bounds, so the code must already be known to be well formed. An
// 8-byte instruction followed by two of 4 bytes gives count 3 and index {0, -1, 1, 2, 3}.
VMDecodedTables* MakeTables(const VMBuffer* buffer) {
  const uint32_t size = buffer->size;
  int32_t count = 0;
  for (uint32_t at = 0; at < size; at += VM_InstructionSize(ReadWord(buffer->code + at))) ++count;
  auto* tables = static_cast<VMDecodedTables*>(
      MemoryManager_Allocate(sizeof(VMDecodedTables), __FILE__, __LINE__, true));
  tables->code = buffer->code;
  tables->size = size;
  tables->count = count;
  tables->users = 1;
  tables->handlers = static_cast<VMHandler*>(
      MemoryManager_Allocate(sizeof(VMHandler) * (size_t(count) + 1), __FILE__, __LINE__, true));
  tables->index = static_cast<int32_t*>(
      MemoryManager_Allocate(sizeof(int32_t) * (size_t(size / 4) + 1), __FILE__, __LINE__, false));
  // Words that the walk below does not reach as starts keep -1; VMBuffer_IsLiveInstructionStart
  // relies on this to refuse operand words.
  for (uint32_t i = 0; i < size / 4; ++i) tables->index[i] = -1;
  tables->index[size / 4] = count;  // a branch to the end lands here
  int32_t n = 0;
  for (uint32_t at = 0; at < size; ++n) {
    const uint32_t word = ReadWord(buffer->code + at);
    tables->index[at / 4] = n;
    tables->handlers[n] = ChooseHandler(word, buffer->code + at + 4);
    at += VM_InstructionSize(word);
  }
  return tables;
}

void UseTables(VMBuffer* buffer, VMDecodedTables* tables) {
  buffer->decoded = tables;
  buffer->handlers = tables->handlers;
  buffer->index = tables->index;
  buffer->instructionCount = tables->count;
}

// Gives the buffer its tables, shared from the cache when possible and otherwise newly made. On
// failure the buffer stays undecoded, nothing is cached and the reason is in g_decodeError. A
// buffer that already has handlers is left alone, so repeated calls do not add users.
bool DecodeWith(VMBuffer* buffer, bool verify) {
  if (buffer->handlers) return true;
  OpenHashMap* cache = DecodeCache();
  auto* cached = static_cast<VMDecodedTables*>(cache->Find(reinterpret_cast<uintptr_t>(buffer->code)));
  // The size must match too, since tables made for another length would have a different end
  // entry. A hit skips verification even when verify is true.
  if (cached && cached->size == buffer->size) {
    ++cached->users;
    UseTables(buffer, cached);
    return true;
  }
  // The temporary limits live until this full expression ends, which covers the verifier's
  // reference to them.
  if (verify && !VMBuffer_Verify(buffer, VMVerify_CurrentLimits(), &g_decodeError)) return false;
  VMDecodedTables* tables = MakeTables(buffer);
  // A code pointer already cached with another size keeps its entry; this
  // buffer's tables are its own.
  if (!cached && buffer->code) tables->cached = cache->Insert(reinterpret_cast<uintptr_t>(buffer->code), tables);
  UseTables(buffer, tables);
  return true;
}

}  // namespace

// With ownsCode the bytes are copied, so the caller keeps its own block, and the buffer's code
// pointer is unique to it. Otherwise the pointer is borrowed and must outlive the buffer, as must
// the name in both cases. Nothing is decoded yet.
VMBuffer* VMBuffer_Create(const char* name, const uint8_t* code, uint32_t size, int32_t localsCount,
                          int32_t argumentField, bool ownsCode) {
  auto* buffer = new VMBuffer;
  buffer->name = name;
  buffer->size = size;
  buffer->localsCount = localsCount;
  buffer->argumentField = argumentField;
  buffer->ownsCode = ownsCode;
  if (ownsCode) {
    // Empty code still gets one byte, so the request is never for zero bytes.
    auto* copy = static_cast<uint8_t*>(MemoryManager_Allocate(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(copy, code, size);
    buffer->code = copy;
  } else {
    buffer->code = code;
  }
  return buffer;
}

void VMBuffer_Delete(VMBuffer* buffer) {
  if (!buffer) return;
  // Must come before the code is freed: releasing the tables can write saved breakpoint words back
  // into the code.
  VMBuffer_FreeDecoded(buffer);
  if (buffer->ownsCode) MemoryManager_Free(const_cast<uint8_t*>(buffer->code));
  delete buffer;
}

// Takes the table sizes as they are at the moment of the call. A missing hook means a count of 0,
// except for scripts, which fall back to ScriptTable_Count.
VMVerifyLimits VMVerify_CurrentLimits() {
  VMVerifyLimits limits;
  limits.stringCount = int32_t(GameData_StringCount());
  limits.debugStringCount = VM_Hooks.debugStringCount ? VM_Hooks.debugStringCount() : 0;
  limits.builtinFunctions = BuiltinFunction_Count();
  limits.scripts = VM_Hooks.scriptCount ? VM_Hooks.scriptCount() : ScriptTable_Count();
  limits.extensions = VM_Hooks.extensionCount ? VM_Hooks.extensionCount() : 0;
  limits.builtinVariables = BuiltinVariable_Count();
  const int32_t runtime = Variable_RuntimeCount();
  const int32_t global = Variable_GlobalNameCount();
  // The larger count wins, so an id known to either side passes: 300 and 250 give 300.
  limits.namedVariables = runtime > global ? runtime : global;
  return limits;
}

bool VMBuffer_Verify(const VMBuffer* buffer, const VMVerifyLimits& limits, std::string* error) {
  return CBytecodeVerifier(buffer, limits).Run(error);
}

bool VMBuffer_Decode(VMBuffer* buffer) { return DecodeWith(buffer, true); }
// Skips verification, so the caller vouches for the code; MakeTables would walk malformed code
// without noticing.
bool VMBuffer_DecodeVerified(VMBuffer* buffer) { return DecodeWith(buffer, false); }
// Holds the text of the latest failed verification; a later success does not clear it. The pointer
// may become invalid at the next failure.
const char* VMBuffer_LastError() { return g_decodeError.c_str(); }

// Detaches the buffer first, then releases the shared record only if this was its last user: with
// two buffers on one record, the first call merely lowers users to 1. Calling it again, or on an
// undecoded buffer, does nothing more.
void VMBuffer_FreeDecoded(VMBuffer* buffer) {
  VMDecodedTables* tables = buffer->decoded;
  buffer->decoded = nullptr;
  buffer->handlers = nullptr;
  buffer->index = nullptr;
  buffer->instructionCount = 0;
  if (!tables || --tables->users > 0) return;
  // Leaving the cache before the memory goes keeps later lookups from finding a dead record.
  if (tables->cached) DecodeCache()->Remove(reinterpret_cast<uintptr_t>(tables->code));
  // Code and size are read from the record, so this has to run before the record itself is freed.
  Breakpoints_ForgetRange(tables->code, tables->size);
  MemoryManager_Free(tables->handlers);
  MemoryManager_Free(tables->index);
  delete tables->stackMap;
  MemoryManager_Free(tables);
}

// Writes up to VM_STACK_MAX_SHAPES entries to out, which needs room for them, and returns how
// many. The answer is 0 for an undecoded buffer, an offset that is unaligned or past the end, or
// code the model did not accept.
int32_t VMBuffer_StackShapesAt(VMBuffer* buffer, uint32_t offset, VMStackShape* out) {
  VMDecodedTables* tables = buffer ? buffer->decoded : nullptr;
  if (!tables || offset > tables->size || offset % 4 != 0) return 0;
  if (!tables->stackMap) {
    // Stored before the result is known, so refused code is remembered as untyped and not analysed
    // again on each call.
    tables->stackMap = new VMStackMapData;
    tables->stackMap->typed = VMBuffer_StackTypeMap(buffer, &tables->stackMap->map);
  }
  const VMStackMapData& data = *tables->stackMap;
  if (!data.typed) return 0;
  const size_t word = offset / 4;
  // Each word has a pair in starts: the first shape's number, negative for none, and the shape
  // count. Offset 8 is word 2 and reads starts[4] and starts[5].
  const int32_t first = data.map.starts[word * 2];
  if (first < 0) return 0;
  const int32_t count = std::min(data.map.starts[word * 2 + 1], VM_STACK_MAX_SHAPES);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* shape = &data.map.shapes[size_t(first + i) * 2];
    // The pointer leads into the map's own types, so the result is usable only while the decoded
    // tables live.
    out[i] = {data.map.types.data() + shape[0], shape[1]};
  }
  return count;
}

// Searches the cached records for one whose code contains the address, so tables that did not
// enter the cache are not seen. It consults the index, not the code bytes, and therefore still
// works where a breakpoint word has been written.
bool VMBuffer_IsLiveInstructionStart(const uint8_t* address) {
  if (!g_decodeCache || !address) return false;
  for (uint32_t i = 0; i < g_decodeCache->Capacity(); ++i) {
    const OpenHashMapBucket& bucket = g_decodeCache->Bucket(i);
    // A hash of 0 marks an empty bucket, whose value must not be read.
    if (!bucket.hash) continue;
    const auto* tables = static_cast<const VMDecodedTables*>(bucket.value);
    if (address < tables->code || address >= tables->code + tables->size) continue;
    const size_t at = size_t(address - tables->code);
    // An address 6 bytes in fails the alignment test; one on an operand word finds -1.
    return at % 4 == 0 && tables->index[at / 4] >= 0;
  }
  return false;
}

int32_t VMBuffer_CacheCount() { return g_decodeCache ? int32_t(g_decodeCache->Count()) : 0; }
