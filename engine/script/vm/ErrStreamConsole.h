// A console whose output accumulates in one text, for error reports that
// are built piece by piece and shown whole.
// Invariant: the text is always terminated and its length below the
// capacity; the capacity only grows.
#pragma once

#include <cstdint>

#include "engine/value/ClockUtil.h"

class TErrStreamConsole final : public tagIConsole {
 public:
  static constexpr uint32_t kInitialCapacity = 102400;
  static constexpr uint32_t kScratchSize = 16384;

  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

  bool IsAvailable() override { return true; }
  // Formats through a 16,384-byte scratch text and appends the result.
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  const char* Text() const { return m_text; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t Length() const { return m_length; }
  // Where the last piece begins in the text.
  const char* LastPiece() const { return m_text + m_lastPiece; }

 private:
  char* m_text;
  uint32_t m_capacity;
  uint32_t m_length = 0;
  uint32_t m_lastPiece = 0;
};
