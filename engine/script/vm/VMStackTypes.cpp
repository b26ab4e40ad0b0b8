// The stack-type check: an abstract run of the code over a stack of type
// codes instead of values. Handlers read their operands by the types in
// their own words, so code whose words disagree with what the stack holds
// (a real read as a string pointer) would misread memory; this check refuses
// such code before it runs.
// Invariant: code accepted here pops, at every instruction, exactly the types
// the instruction names, never pops an empty stack, and reaches every
// instruction (and the end) with the same types on the stack whatever the
// path taken. A constant is trusted only when every path brings the same one.
// The map for running code may keep several stack shapes at a word (where an
// effect depends on run-time data): then every shape the code can bring
// there is kept, so the stack's real shape is always among them.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMHandlers.h"

namespace {

// Past this many modelled items the code is refused rather than modelled.
constexpr size_t kStackTypesMaxDepth = 4096;
// Past this many shapes at one word the map refuses the code.
constexpr size_t kStackTypesMaxShapes = VM_STACK_MAX_SHAPES;
// Variable scopes that take their target (and key) from the stack.
constexpr int32_t kStackTypesScopeTarget = -9;
constexpr int32_t kStackTypesScopeKeyed = -10;
constexpr int32_t kStackTypesInstanceBase = 100000;

uint32_t StackTypesWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// A modelled item: its type and, for an int32 the code pushed as a
// constant, the constant (a variable access may take its scope from it).
struct StackTypesItem {
  uint8_t type = 0;
  bool known = false;
  int32_t value = 0;
};

// Types an item of the stack can have: the seven of value instructions.
bool IsStackItemType(uint32_t type) { return type <= VMTYPE_STRING; }

class CStackTypeModel {
 public:
  // With forMap, calls through a value and the array break sub-operations
  // are modelled too (their stack effect is fixed by the word); the
  // verifier of debugger blobs keeps refusing them.
  CStackTypeModel(const VMBuffer* buffer, bool forMap)
      : m_buffer(buffer), m_states(buffer->size / 4 + 1), m_seen(buffer->size / 4 + 1, 0), m_forMap(forMap) {}

  bool Run(std::string* error) {
    const bool ok = Walk();
    if (!ok && error) *error = m_message;
    return ok;
  }

  // After a successful Run: the shapes on entry to each word, flattened.
  void Flatten(VMStackTypeMap* map) const {
    map->starts.assign(m_states.size() * 2, -1);
    for (size_t i = 0; i < m_states.size(); ++i) {
      if (!m_seen[i]) continue;
      map->starts[i * 2] = int32_t(map->shapes.size() / 2);
      map->starts[i * 2 + 1] = int32_t(m_states[i].size());
      for (const Stack& shape : m_states[i]) {
        map->shapes.push_back(int32_t(map->types.size()));
        map->shapes.push_back(int32_t(shape.size()));
        for (const StackTypesItem& item : shape) map->types.push_back(item.type);
      }
    }
  }

 private:
  using Stack = std::vector<StackTypesItem>;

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

  static const char* TypeName(uint32_t type) { return VM_TypeSuffix(type); }

  bool Pop(uint32_t type) {
    if (m_stack.empty()) return Fail(m_at, "pops an empty stack");
    const uint32_t top = m_stack.back().type;
    if (top != type) return Fail(m_at, "pops %s where the stack holds %s", TypeName(type), TypeName(top));
    m_stack.pop_back();
    return true;
  }

  // bt and bf read a 32-bit truth: an int32 or a truth value.
  bool PopTruth() {
    if (!m_stack.empty() && m_stack.back().type == VMTYPE_INT32) return Pop(VMTYPE_INT32);
    return Pop(VMTYPE_BOOL);
  }

  bool PushItem(const StackTypesItem& item) {
    if (m_stack.size() >= kStackTypesMaxDepth) {
      m_refused = true;
      return Fail(m_at, "the stack grows past %zu items", kStackTypesMaxDepth);
    }
    m_stack.push_back(item);
    return true;
  }
  bool Push(uint32_t type) { return PushItem({uint8_t(type), false, 0}); }
  bool PushInt32(int32_t value) { return PushItem({uint8_t(VMTYPE_INT32), true, value}); }

  bool Refuse(const char* what) {
    m_refused = true;
    return Fail(m_at, "%s has a stack effect that is not modelled", what);
  }

  // One of n outcomes of an effect that depends on run-time data (map only):
  // the walk runs the instruction once per combination of outcomes.
  int32_t Choose(int32_t n) {
    if (m_pathAt < m_path.size()) return m_path[m_pathAt++].first;
    m_path.emplace_back(0, n);
    ++m_pathAt;
    return 0;
  }
  // The next combination after a run; false when all were run.
  bool NextPath() {
    m_path.resize(m_pathAt);
    while (!m_path.empty()) {
      if (m_path.back().first + 1 < m_path.back().second) {
        ++m_path.back().first;
        return true;
      }
      m_path.pop_back();
    }
    return false;
  }

  // The index and scope a variable operand takes off the stack, and the
  // target (and key) that scopes -9 and -10 take besides. An operand word
  // that is not a constant (pushv, popv) or a scope on the stack that is not
  // one has each possible effect as an outcome.
  bool TakeVariableAccess(uint32_t word, uint32_t variable, bool variableKnown = true) {
    const bool popIndex = variableKnown ? (!(variable & VMVAR_SCALAR) || (variable & VMVAR_WRITE)) : Choose(2) == 1;
    if (popIndex && !Pop(VMTYPE_INT32)) return false;
    int32_t scope = VM_Field(word);
    bool scopeKnown = variableKnown;
    const bool scopeInField = variableKnown ? (variable & VMVAR_SCOPE_IN_FIELD) != 0 : Choose(2) == 0;
    if (!scopeInField) {
      // How much more the access takes depends on the scope's value.
      if (!m_stack.empty() && m_stack.back().type == VMTYPE_INT32 && m_stack.back().known) {
        scope = m_stack.back().value;
        m_stack.pop_back();
      } else {
        if (!m_forMap) return Refuse("a variable access with a scope not pushed as a constant");
        if (!Pop(VMTYPE_INT32)) return false;
        scopeKnown = false;
      }
    }
    int32_t taken = 0;  // dynamic values the scope takes besides
    if (!scopeKnown) {
      taken = Choose(3);
    } else {
      if (variable & VMVAR_INSTANCE_SCOPE) scope = int32_t(uint32_t(scope) + uint32_t(kStackTypesInstanceBase));
      taken = scope == kStackTypesScopeTarget ? 1 : scope == kStackTypesScopeKeyed ? 2 : 0;
    }
    for (int32_t i = 0; i < taken; ++i)
      if (!Pop(VMTYPE_VALUE)) return false;
    return true;
  }

  bool PushVariable(uint32_t word) {
    return TakeVariableAccess(word, StackTypesWord(m_buffer->code + m_at + 4)) && Push(VMTYPE_VALUE);
  }

  // pushv and popv: the variable operand word is on top of the stack.
  bool TakeStackedOperand(uint32_t* variable, bool* known) {
    *known = !m_stack.empty() && m_stack.back().type == VMTYPE_INT32 && m_stack.back().known;
    *variable = *known ? uint32_t(m_stack.back().value) : 0;
    return Pop(VMTYPE_INT32);
  }

  bool PushStacked(uint32_t word) {
    const uint32_t type = VM_Type1(word);
    if (type == VMTYPE_FIELD) return PushInt32(VM_Field(word));
    if (type > VMTYPE_DEBUG_STRING && type < VMTYPE_FIELD) return true;  // pushes nothing
    if (type != VMTYPE_VALUE) return Refuse("pushv of a constant type");
    uint32_t variable = 0;
    bool known = false;
    return TakeStackedOperand(&variable, &known) && TakeVariableAccess(word, variable, known) && Push(VMTYPE_VALUE);
  }

  bool Binary(uint32_t word, uint32_t result) {
    const uint32_t t = VM_Type1(word), s = VM_Type2(word);
    if (!IsStackItemType(t) || !IsStackItemType(s)) return Fail(m_at, "operand types %u and %u", s, t);
    return Pop(t) && Pop(s) && Push(result);
  }

  bool Arithmetic(uint32_t word, bool* next) {
    const uint32_t t = VM_Type1(word), s = VM_Type2(word);
    // With a dynamic operand the result is dynamic. Between raw types the
    // handler's operation, and so its result type, follows from the word:
    // the map takes that type (a result of 4 or 8 bytes that were only
    // guessed would leave strings beside it in doubt), and a word that
    // always fails goes nowhere.
    if (t != VMTYPE_VALUE && s != VMTYPE_VALUE) {
      if (!m_forMap) return Refuse("arithmetic without a dynamic operand");
      if (!IsStackItemType(t) || !IsStackItemType(s)) return Fail(m_at, "operand types %u and %u", s, t);
      if (!Pop(t) || !Pop(s)) return false;
      const int32_t result = VM_RawArithResultType(word);
      if (result < 0) {
        *next = false;
        return true;
      }
      return Push(uint32_t(result));
    }
    return Binary(word, VMTYPE_VALUE);
  }

  // pop's move form: the top item (of type 2) goes under the items of the
  // n bytes below it, then the items of the word's second byte x 4 bytes
  // leave the top unreleased. Modelled when the byte counts fall on item
  // boundaries.
  bool MoveForm(uint32_t word) {
    if (!m_forMap) return Refuse("this form of pop");
    const uint32_t type2 = VM_Type2(word);
    const int32_t n = int32_t(int8_t(word & 0xFF)) * 4;
    const int32_t move = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
    if (n < 0 || move < 0) return Refuse("a malformed move form");
    if (IsStackItemType(type2)) {
      if (m_stack.empty() || m_stack.back().type != type2) return Pop(type2);
      const StackTypesItem moved = m_stack.back();
      m_stack.pop_back();
      size_t below = m_stack.size();
      int32_t bytes = 0;
      while (bytes < n && below > 0) {
        const uint8_t type = m_stack[below - 1].type;
        if (!IsStackItemType(type)) return Refuse("a move over a with block");
        bytes += int32_t(VM_StackSlotSize(type));
        --below;
      }
      if (bytes != n) return Refuse("a move that splits an item");
      m_stack.insert(m_stack.begin() + long(below), moved);
    }
    int32_t dropped = 0;
    while (dropped < move && !m_stack.empty() && IsStackItemType(m_stack.back().type)) {
      const uint8_t type = m_stack.back().type;
      dropped += int32_t(VM_StackSlotSize(type));
      m_stack.pop_back();
    }
    if (dropped != move) return Refuse("a move that splits an item");
    return true;
  }

  bool Dup(uint32_t word) {
    const uint32_t type = (word >> 16) & 0xFF;
    const uint32_t field = word & 0xFFFF;
    if (!IsStackItemType(type)) return Refuse("dup of a type that is no stack item");
    const bool swap = (field & 0x8000) != 0;
    if (swap && type != VMTYPE_INT32 && type != VMTYPE_VALUE) return Refuse("a swap of this type");
    const size_t items = swap ? (field & 0x7FF) + ((field >> 11) & 0xF) : (field & 0x7FFF) + 1;
    if (items > m_stack.size()) return Fail(m_at, "dup reaches below the stack");
    for (size_t i = m_stack.size() - items; i < m_stack.size(); ++i)
      if (m_stack[i].type != type)
        return Fail(m_at, "dup%s over an item %s", TypeName(type), TypeName(m_stack[i].type));
    const size_t base = m_stack.size() - items;
    if (swap) {
      // The top a items and the b below them trade places.
      const size_t a = field & 0x7FF;
      std::rotate(m_stack.begin() + long(base), m_stack.end() - long(a), m_stack.end());
      return true;
    }
    for (size_t i = 0; i < items; ++i) {
      const StackTypesItem copy = m_stack[base + i];
      if (!PushItem(copy)) return false;
    }
    return true;
  }

  bool Break(uint32_t word) {
    switch (VM_Field(word)) {
      case VMBREAK_CHKINDEX: return Pop(VMTYPE_INT32) && Push(VMTYPE_INT32);
      case VMBREAK_SETOWNER: return Pop(VMTYPE_INT32);
      case VMBREAK_ISNULLISH: return Pop(VMTYPE_VALUE) && Push(VMTYPE_VALUE) && Push(VMTYPE_BOOL);
      case VMBREAK_PUSHREF: return Push(VMTYPE_VALUE);
      case VMBREAK_ISSTATICOK: return Push(VMTYPE_BOOL);
      case VMBREAK_SAVEAREF:
      case VMBREAK_RESTOREAREF: return true;
      case VMBREAK_PUSHAF:
      case VMBREAK_PUSHAC:
        // The array value below the index becomes the element (or a pointer value to it).
        if (!m_forMap) return Refuse("this break sub-operation");
        return Pop(VMTYPE_INT32) && Pop(VMTYPE_VALUE) && Push(VMTYPE_VALUE);
      case VMBREAK_POPAF:
        if (!m_forMap) return Refuse("this break sub-operation");
        return Pop(VMTYPE_INT32) && Pop(VMTYPE_VALUE) && Pop(VMTYPE_VALUE);
      default: return Refuse("this break sub-operation");
    }
  }

  bool PushConstant(uint32_t word) {
    const uint32_t type = VM_Type1(word);
    switch (type) {
      case VMTYPE_DOUBLE:
      case VMTYPE_FLOAT:
      case VMTYPE_INT64:
      case VMTYPE_BOOL:
      case VMTYPE_STRING: return Push(type);
      case VMTYPE_INT32: return PushInt32(int32_t(StackTypesWord(m_buffer->code + m_at + 4)));
      case VMTYPE_DEBUG_STRING: return Push(VMTYPE_STRING);
      case VMTYPE_FIELD: return PushInt32(VM_Field(word));
      case VMTYPE_VALUE: return PushVariable(word);
      default: return Refuse("a push of this type");
    }
  }

  // pop (operand after the word) and popv (operand word on the stack).
  bool Store(uint32_t word, bool stacked) {
    const uint32_t type1 = VM_Type1(word), type2 = VM_Type2(word);
    if (type1 == VMTYPE_FIELD) return MoveForm(word);
    if (stacked && !m_forMap) return Refuse("popv");
    if (type1 != VMTYPE_VALUE && type1 != VMTYPE_INT32) return Refuse("this form of pop");
    if (!IsStackItemType(type2)) return Fail(m_at, "pop of a value of type %u", type2);
    uint32_t variable = 0;
    bool known = true;
    if (stacked) {
      if (!TakeStackedOperand(&variable, &known)) return false;
    } else {
      variable = StackTypesWord(m_buffer->code + m_at + 4);
    }
    // The int32 form has the value on top of the access, the other below it.
    if (type1 == VMTYPE_INT32) return Pop(type2) && TakeVariableAccess(word, variable, known);
    return TakeVariableAccess(word, variable, known) && Pop(type2);
  }

  bool Call(uint32_t word) {
    const int32_t count = VM_Field(word);
    if (VM_Type1(word) != VMTYPE_INT32 || count < 0) return Refuse("this form of call");
    // A try hook with constant handler positions: a throw lands there with
    // the stack as after the hook's call, the thrown value in its result's
    // place.
    std::vector<int32_t> handlers;
    if (m_forMap && count == 2 && m_tryHookId >= 0 && m_stack.size() >= 2 &&
        int32_t(StackTypesWord(m_buffer->code + m_at + 4)) == m_tryHookId) {
      for (size_t i = m_stack.size() - 2; i < m_stack.size(); ++i)
        if (m_stack[i].known && m_stack[i].value != -1) handlers.push_back(m_stack[i].value);
    }
    for (int32_t i = 0; i < count; ++i)
      if (!Pop(VMTYPE_VALUE)) return false;
    if (!Push(VMTYPE_VALUE)) return false;
    for (int32_t target : handlers) m_handlerTargets.push_back(target);
    return true;
  }

  // Where control goes to: the stack is recorded there, or must have the
  // types of the one recorded (the map keeps it as one more shape instead);
  // constants that differ become unknown, and the instruction is run again
  // from the widened stack.
  bool FlowTo(int64_t target, std::vector<uint32_t>* work) {
    const size_t slot = size_t(target) / 4;
    const bool inside = uint32_t(target) < m_buffer->size;
    if (!m_seen[slot]) {
      m_seen[slot] = 1;
      m_states[slot].assign(1, m_stack);
      if (inside) work->push_back(uint32_t(target));
      return true;
    }
    std::vector<Stack>& shapes = m_states[slot];
    Stack* there = nullptr;
    for (Stack& shape : shapes)
      if (SameTypes(shape, m_stack)) there = &shape;
    if (!there) {
      if (!m_forMap) return Fail(uint32_t(target), "the paths reaching here bring different stacks");
      if (shapes.size() >= kStackTypesMaxShapes) return Fail(uint32_t(target), "too many stack shapes reach here");
      shapes.push_back(m_stack);
      if (inside) work->push_back(uint32_t(target));
      return true;
    }
    bool widened = false;
    for (size_t i = 0; i < there->size(); ++i) {
      StackTypesItem& item = (*there)[i];
      if (item.known && (!m_stack[i].known || item.value != m_stack[i].value)) {
        item.known = false;
        widened = true;
      }
    }
    if (widened && inside) work->push_back(uint32_t(target));
    return true;
  }

  static bool SameTypes(const Stack& a, const Stack& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].type != b[i].type) return false;
    return true;
  }

  // Runs one instruction on m_stack; *next and *branch say where it goes.
  bool Step(uint32_t word, bool* next, bool* branch) {
    const uint32_t opcode = VM_Opcode(word);
    *next = true;
    *branch = false;
    switch (opcode) {
      case VMOP_CONV: {
        const uint32_t from = VM_Type1(word), to = VM_Type2(word);
        if (!IsStackItemType(from) || !IsStackItemType(to) || (from == VMTYPE_VALUE && to == VMTYPE_VALUE))
          return Fail(m_at, "conv from type %u to type %u", from, to);
        // A constant made a value stays known (the handler positions of a try).
        if (m_forMap && from == VMTYPE_INT32 && to == VMTYPE_VALUE && !m_stack.empty() && m_stack.back().known) {
          const int32_t value = m_stack.back().value;
          return Pop(from) && PushItem({uint8_t(VMTYPE_VALUE), true, value});
        }
        return Pop(from) && Push(to);
      }
      case VMOP_MUL: case VMOP_DIV: case VMOP_REM: case VMOP_MOD: case VMOP_ADD: case VMOP_SUB:
      case VMOP_AND: case VMOP_OR: case VMOP_XOR: case VMOP_SHL: case VMOP_SHR:
        return Arithmetic(word, next);
      case VMOP_NEG:
      case VMOP_NOT: {
        const uint32_t type = VM_Type1(word);
        if (!IsStackItemType(type)) return Fail(m_at, "operand type %u", type);
        // A raw string is parsed and replaced by a real value (16 bytes).
        return Pop(type) && Push(type == VMTYPE_STRING ? VMTYPE_VALUE : type);
      }
      case VMOP_SET: return Binary(word, VMTYPE_BOOL);
      case VMOP_POP:
        return Store(word, false);
      case VMOP_PUSHI: return PushInt32(VM_Field(word));
      case VMOP_DUP: return Dup(word);
      case VMOP_RET: {
        const uint32_t type = VM_Type1(word);
        if (!IsStackItemType(type)) return Fail(m_at, "ret of type %u", type);
        *next = false;
        return Pop(type);
      }
      case VMOP_EXIT: *next = false; return true;
      case VMOP_POPZ: {
        const uint32_t type = VM_Type1(word);
        if (!IsStackItemType(type)) return Fail(m_at, "popz of type %u", type);
        return Pop(type);
      }
      case VMOP_B: *next = false; *branch = true; return true;
      case VMOP_BT:
      case VMOP_BF: *branch = true; return PopTruth();
      case VMOP_PUSH: return PushConstant(word);
      case VMOP_PUSHLOC:
      case VMOP_PUSHGLB:
      case VMOP_PUSHBLTN:
        return PushVariable(word);
      case VMOP_CALL: return Call(word);
      case VMOP_BREAK: return Break(word);
      case VMOP_POPV:
        return Store(word, true);
      case VMOP_PUSHV:
        if (!m_forMap) return Refuse("pushv");
        return PushStacked(word);
      case VMOP_CALLV: {
        // The function value, the value choosing self, then the arguments.
        const int32_t count = VM_Field(word);
        if (!m_forMap || VM_Type1(word) != VMTYPE_VALUE || count < 0) return Refuse("callv");
        for (int32_t i = 0; i < count + 2; ++i)
          if (!Pop(VMTYPE_VALUE)) return false;
        return Push(VMTYPE_VALUE);
      }
      case VMOP_PUSHENV: {
        if (!m_forMap) return Refuse("pushenv");
        // The target (a struct value, or a scope and for -9 its value)
        // becomes the record; a skipped body goes to the popenv
        // with the record there too.
        if (word & 0x800000u) {
          if (!Pop(VMTYPE_VALUE)) return false;
        } else {
          // A scope that is not a constant takes a target value or not.
          bool takesTarget = false;
          if (!m_stack.empty() && m_stack.back().type == VMTYPE_INT32 && m_stack.back().known) {
            takesTarget = m_stack.back().value == kStackTypesScopeTarget;
            m_stack.pop_back();
          } else {
            if (!Pop(VMTYPE_INT32)) return false;
            takesTarget = Choose(2) == 1;
          }
          if (takesTarget && !Pop(VMTYPE_VALUE)) return false;
        }
        *branch = true;
        return Push(VMSTACKMAP_WITH_RECORD);
      }
      case VMOP_POPENV: {
        if (!m_forMap) return Refuse("popenv");
        if (m_stack.empty() || m_stack.back().type != VMSTACKMAP_WITH_RECORD)
          return Fail(m_at, "popenv without a with record on top");
        // Back to the body with the record, or on without it; the leaving
        // form only goes on.
        if (((word >> 16) & 0xFF) != 0xF0)
          m_extraFlows.emplace_back(int64_t(m_at) + int64_t(VM_BranchOffset(word)) * 4, m_stack);
        m_stack.pop_back();
        return true;
      }
      default: return Fail(m_at, "unknown opcode 0x%02x", opcode);
    }
  }

  bool Walk() {
    const uint32_t size = m_buffer->size;
    if (size % 4 != 0 || (size != 0 && m_buffer->code == nullptr)) return Fail(0, "the code is malformed");
    std::vector<uint32_t> work;
    m_stack.clear();
    if (!FlowTo(0, &work)) return false;
    while (!work.empty()) {
      m_at = work.back();
      work.pop_back();
      uint32_t word = StackTypesWord(m_buffer->code + m_at);
      if (m_forMap && word == VM_BREAKPOINT_WORD) {
        // A breakpoint armed over running code: the instruction it replaced.
        const int32_t slot = Breakpoints_Find(m_buffer->code + m_at);
        if (slot >= 0) word = Breakpoints_Slot(slot)->savedWord;
      }
      const uint32_t length = VM_InstructionSize(word);
      if (length > size - m_at) return Fail(m_at, "the operand runs past the end of the code");
      // Every shape here, with every outcome of the instruction. A shape or
      // outcome whose types the instruction does not take is one the running
      // code never brings; the code is refused when none is left, or when
      // the model cannot follow one (its successors would be missing).
      const std::vector<Stack> shapes = m_states[m_at / 4];
      bool any = false;
      std::string refusal;
      for (const Stack& shape : shapes) {
        m_path.clear();
        do {
          m_pathAt = 0;
          m_stack = shape;
          bool next = false, branch = false;
          m_handlerTargets.clear();
          m_extraFlows.clear();
          m_refused = false;
          if (!Step(word, &next, &branch)) {
            if (!m_forMap || m_refused) return false;
            if (refusal.empty()) refusal = m_message;
            continue;
          }
          any = true;
          if (!Flows(word, length, next, branch, &work)) return false;
        } while (m_forMap && NextPath());
      }
      if (!any) {
        m_message = refusal;
        return false;
      }
    }
    return true;
  }

  // The places the instruction just run leads to, each given its stack.
  bool Flows(uint32_t word, uint32_t length, bool next, bool branch, std::vector<uint32_t>* work) {
    const uint32_t size = m_buffer->size;
    for (auto& flow : m_extraFlows) {
      if (flow.first < 0 || flow.first > int64_t(size) || flow.first % 4 != 0)
        return Fail(m_at, "branch target outside the code");
      std::swap(flow.second, m_stack);
      const bool ok = FlowTo(flow.first, work);
      std::swap(flow.second, m_stack);
      if (!ok) return false;
    }
    for (int32_t target : m_handlerTargets) {
      if (target < 0 || uint32_t(target) >= size || target % 4 != 0)
        return Fail(m_at, "a try handler outside the code");
      if (!FlowTo(target, work)) return false;
    }
    if (branch) {
      const int64_t target = int64_t(m_at) + int64_t(VM_BranchOffset(word)) * 4;
      if (target < 0 || target > int64_t(size) || target % 4 != 0) return Fail(m_at, "branch target outside the code");
      if (!FlowTo(target, work)) return false;
    }
    return !next || FlowTo(int64_t(m_at) + length, work);
  }

  const VMBuffer* m_buffer;
  std::vector<std::vector<Stack>> m_states;  // the shapes on entry to each word, once reached
  std::vector<uint8_t> m_seen;
  Stack m_stack;
  uint32_t m_at = 0;
  std::string m_message;
  bool m_forMap;
  int32_t m_tryHookId = m_forMap ? BuiltinFunction_IndexOf("@@try_hook@@") : -1;
  std::vector<int32_t> m_handlerTargets;  // try handler positions the last instruction named
  std::vector<std::pair<int64_t, Stack>> m_extraFlows;  // targets reached with a stack of their own
  std::vector<std::pair<int32_t, int32_t>> m_path;      // outcomes chosen (and how many there were)
  size_t m_pathAt = 0;                                  // outcomes the running instruction has taken
  bool m_refused = false;                               // the last failure was a stack effect the model does not follow
};

}  // namespace

bool VMBuffer_VerifyStackTypes(const VMBuffer* buffer, std::string* error) {
  return CStackTypeModel(buffer, false).Run(error);
}

bool VMBuffer_StackTypeMap(const VMBuffer* buffer, VMStackTypeMap* map) {
  CStackTypeModel model(buffer, true);
  if (!model.Run(nullptr)) return false;
  model.Flatten(map);
  return true;
}
