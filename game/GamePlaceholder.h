// A script that another part of the game owns and has not built yet: its
// body raises "<script> is not available in this build", and it is listed by
// Game_ListPlaceholders so what is missing stays visible and counted. The
// owner replaces the declaration with the real script.
// Invariant: a placeholder is never a finished script; every one is listed.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

class CGamePlaceholder {
 public:
  explicit CGamePlaceholder(const char* name);
  CGamePlaceholder(const CGamePlaceholder&) = delete;
  CGamePlaceholder& operator=(const CGamePlaceholder&) = delete;
  const char* m_name;
  CGamePlaceholder* m_next;
};

// Raises the script error of a placeholder.
void Game_RaiseUnavailable(const char* name);

// Declares script `name` (qxl_Script_<name>) as a placeholder.
#define GAME_PLACEHOLDER_SCRIPT(name)                    \
  static CGamePlaceholder qxl_placeholder_##name{#name}; \
  QXL_SCRIPT(name) { Game_RaiseUnavailable(#name); }
