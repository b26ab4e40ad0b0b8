// The library's settings as a record of values, in validation order: the
// compiled one by default, a changed copy in tests, so that a wrong value
// takes the same path a wrong compiled constant would.
// Invariant: the record holds every validated setting exactly once, and
// validation stops at the first wrong one in the record's order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct InputSettings {
  std::vector<std::pair<std::string, CValue>> entries;

  // The setting of that name (it must be one of the record's).
  CValue& operator[](const std::string& name);
  const CValue& Get(const std::string& name) const;
};

// The values this build is compiled with.
InputSettings InputSettings_Compiled();
// Raises the library's error for the first wrong setting; nothing when all pass.
void InputLib_ValidateSettings(CScriptFrame& f, const InputSettings& settings);
