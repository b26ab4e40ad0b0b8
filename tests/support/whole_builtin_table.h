// The whole built-in table for a test, registered as the first data-file pass
// registers it when start-up has not done so, and emptied again afterwards
// (only then), so the process is left as it was found.
#pragma once

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

class CWholeBuiltinTable {
 public:
  CWholeBuiltinTable() : m_registered(BuiltinFunction_Count() == 0) {
    if (!m_registered) return;
    CConsoleCapture quiet;
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  ~CWholeBuiltinTable() {
    if (m_registered) BuiltinFunction_Free();
  }
  CWholeBuiltinTable(const CWholeBuiltinTable&) = delete;
  CWholeBuiltinTable& operator=(const CWholeBuiltinTable&) = delete;

 private:
  bool m_registered;
};
