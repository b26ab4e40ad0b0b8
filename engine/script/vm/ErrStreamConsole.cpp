// The collecting console. Invariant: a piece that would leave fewer than two
// free bytes grows the text by the piece's length plus 1,024 first.
#include "engine/script/vm/ErrStreamConsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/value/MemoryManager.h"

TErrStreamConsole::TErrStreamConsole()
    : m_text(static_cast<char*>(MemoryManager_Allocate(kInitialCapacity, __FILE__, __LINE__, true))),
      m_capacity(kInitialCapacity) {}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...) {
  char scratch[kScratchSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(scratch, sizeof scratch, format, args);
  va_end(args);
  if (n < 0) return;
  const uint32_t piece = uint32_t(n) < kScratchSize ? uint32_t(n) : kScratchSize - 1;
  if (m_length + piece + 2 >= m_capacity) {
    m_capacity += piece + 1024;
    m_text = static_cast<char*>(MemoryManager_Reallocate(m_text, m_capacity, __FILE__, __LINE__));
  }
  m_lastPiece = m_length;
  std::memcpy(m_text + m_length, scratch, piece);
  m_length += piece;
  m_text[m_length] = '\0';
}
