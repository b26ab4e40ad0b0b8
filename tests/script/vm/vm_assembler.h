// A small assembler for interpreter tests: programs are written as text, one
// instruction per line (or separated by ';'), and come out as the bytes of a
// code buffer. Labels ("name:") may be branch targets ("@name").
//   <op>[.<t1>[.<t2>]] [operands]     suffixes: d f i l b v s ds ~ u e
//   add.i.d            two types: type 1 (top) then type 2
//   set.i.i ==         comparison kinds < <= == != >= >
//   push.d 1.5 / push.i 7 / push.l 9 / push.b 1 / push.s 3 (string index)
//   push.v <scope> <id> (variable operand: scope in the field, scalar)
//   pushi <n|@label>   the 16-bit push (opcode 0x84, type .e); a label gives its offset
//   call.i <id> <argc> b/bt/bf/pushenv/popenv <@label|offset>
//   break <sub> [operand]   field <n> sets the 16-bit field of the last word
//   .word 0x...        a raw word     conv.i.v etc. as two-type words
// Invariant: a mistake in a program fails the test that wrote it (the
// assembler throws), never yields a silently different program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vmtest {

inline uint32_t AsmTypeCode(const std::string& suffix) {
  static const std::map<std::string, uint32_t> kTypes = {{"d", 0}, {"f", 1}, {"i", 2},  {"l", 3}, {"b", 4},
                                                         {"v", 5}, {"s", 6}, {"ds", 7}, {"~", 8}, {"u", 9},
                                                         {"e", 15}};
  auto it = kTypes.find(suffix);
  if (it == kTypes.end()) throw std::runtime_error("unknown type suffix ." + suffix);
  return it->second;
}

inline uint32_t AsmOpcode(const std::string& name) {
  static const std::map<std::string, uint32_t> kOps = {
      {"popv", 0x05},  {"conv", 0x07},    {"mul", 0x08},    {"div", 0x09},  {"rem", 0x0A},  {"mod", 0x0B},
      {"add", 0x0C},   {"sub", 0x0D},     {"and", 0x0E},    {"or", 0x0F},   {"xor", 0x10},  {"neg", 0x11},
      {"not", 0x12},   {"shl", 0x13},     {"shr", 0x14},    {"set", 0x15},  {"pop", 0x45},  {"pushv", 0x80},
      {"pushi", 0x84}, {"dup", 0x86},     {"callv", 0x99},  {"ret", 0x9C},  {"exit", 0x9D}, {"popz", 0x9E},
      {"b", 0xB6},     {"bt", 0xB7},      {"bf", 0xB8},     {"pushenv", 0xBA}, {"popenv", 0xBB}, {"push", 0xC0},
      {"pushloc", 0xC1}, {"pushglb", 0xC2}, {"pushbltn", 0xC3}, {"call", 0xD9}, {"break", 0xFF}};
  auto it = kOps.find(name);
  if (it == kOps.end()) throw std::runtime_error("unknown mnemonic " + name);
  return it->second;
}

inline int64_t AsmInteger(const std::string& text) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end) throw std::runtime_error("not an integer: " + text);
  return v;
}

class CAssembler {
 public:
  std::vector<uint8_t> Assemble(const std::string& program) {
    // Two passes: labels first, then the words.
    for (int pass = 0; pass < 2; ++pass) {
      m_bytes.clear();
      std::string text = program;
      for (char& c : text)
        if (c == ';') c = '\n';
      std::istringstream lines(text);
      std::string line;
      while (std::getline(lines, line)) Line(line, pass == 1);
    }
    return m_bytes;
  }

 private:
  void Word(uint32_t w) { Bytes(&w, 4); }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
  }
  uint32_t Here() const { return uint32_t(m_bytes.size()); }

  int64_t Target(const std::string& token, bool final) {
    if (token.empty()) throw std::runtime_error("branch without a target");
    if (token[0] != '@') return AsmInteger(token);
    auto it = m_labels.find(token.substr(1));
    if (it == m_labels.end()) {
      if (final) throw std::runtime_error("unknown label " + token);
      return Here();
    }
    return it->second;
  }

  void Line(const std::string& raw, bool final) {
    std::istringstream in(raw);
    std::string head;
    if (!(in >> head) || head[0] == '#') return;
    if (head.back() == ':') {
      // A label, then (optionally) the instruction it marks.
      m_labels[head.substr(0, head.size() - 1)] = Here();
      std::string rest;
      std::getline(in, rest);
      Line(rest, final);
      return;
    }
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (head == ".word") {
      Word(uint32_t(AsmInteger(args.at(0))));
      return;
    }
    std::vector<std::string> parts;
    std::string part;
    std::istringstream dotted(head);
    while (std::getline(dotted, part, '.')) parts.push_back(part);
    const uint32_t opcode = AsmOpcode(parts[0]);
    uint32_t t1 = parts.size() > 1 ? AsmTypeCode(parts[1]) : 0;
    uint32_t t2 = parts.size() > 2 ? AsmTypeCode(parts[2]) : 0;
    const std::string name = parts[0];
    // Words without an operand of their own carry type .e (no operand bytes).
    if (name == "pushi" || (name == "break" && parts.size() == 1)) t1 = 15;
    uint32_t word = opcode << 24;
    if (opcode >= 0xB6 && opcode <= 0xBB) {
      const int64_t distance = (Target(args.at(0), final) - int64_t(Here())) / 4;
      Word(word | (uint32_t(distance) & 0x7FFFFF));
      return;
    }
    word |= (t1 << 16) | (t2 << 20);
    if (name == "set") {
      static const std::map<std::string, uint32_t> kKinds = {{"<", 1},  {"<=", 2}, {"==", 3},
                                                             {"!=", 4}, {">=", 5}, {">", 6}};
      word |= kKinds.at(args.at(0)) << 8;
      Word(word);
      return;
    }
    if (name == "pushi" || name == "break" || name == "dup" || name == "popenv") {
      // pushi @label pushes the label's byte offset (try handler positions).
      word |= uint32_t(name == "pushi" ? Target(args.at(0), final) : AsmInteger(args.at(0))) & 0xFFFF;
      Word(word);
      if (name == "break" && args.size() > 1) {
        const uint32_t operand = uint32_t(AsmInteger(args[1]));
        Word(operand);
      }
      return;
    }
    if (name == "call") {
      Word(word | (uint32_t(AsmInteger(args.at(1))) & 0xFFFF));
      const uint32_t id = uint32_t(AsmInteger(args.at(0)));
      Bytes(&id, 4);
      return;
    }
    if (opcode & 0x40) {
      if (t1 == 5) {
        // <scope> <id>: scope in the field, scalar access.
        word |= uint32_t(AsmInteger(args.at(0))) & 0xFFFF;
        Word(word);
        const uint32_t operand = (uint32_t(AsmInteger(args.at(1))) & 0x07FFFFFF) | (1u << 29) | (1u << 31);
        Bytes(&operand, 4);
        return;
      }
      Word(word);
      const std::string& v = args.at(0);
      switch (t1) {
        case 0: { const double d = std::strtod(v.c_str(), nullptr); Bytes(&d, 8); break; }
        case 1: { const float f = std::strtof(v.c_str(), nullptr); Bytes(&f, 4); break; }
        case 3: { const int64_t l = AsmInteger(v); Bytes(&l, 8); break; }
        default: { const uint32_t u = uint32_t(AsmInteger(v)); Bytes(&u, 4); break; }
      }
      return;
    }
    if (!args.empty()) word |= uint32_t(AsmInteger(args[0])) & 0xFFFF;
    Word(word);
  }

  std::vector<uint8_t> m_bytes;
  std::map<std::string, uint32_t> m_labels;
};

inline std::vector<uint8_t> Assemble(const std::string& program) { return CAssembler().Assemble(program); }

// The first word of a one-instruction program.
inline uint32_t AsmWord(const std::string& instruction) {
  const std::vector<uint8_t> bytes = Assemble(instruction);
  uint32_t w = 0;
  std::memcpy(&w, bytes.data(), 4);
  return w;
}

// Sets bit 23 of the first pushenv word (the struct form), which the
// assembler has no mnemonic for.
inline void MarkPushenvStructForm(std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t w = 0;
    std::memcpy(&w, &bytes[i], 4);
    if ((w >> 24) == 0xBA) {
      w |= 0x800000u;
      std::memcpy(&bytes[i], &w, 4);
      return;
    }
  }
}

}  // namespace vmtest
