// Game_Register and the placeholder list (see GameRegister.h).
#include "game/GameRegister.h"

#include "engine/all/EngineRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/Error.h"
#include "game/GamePlaceholder.h"
#include "scriptlibs/input/InputLibRegister.h"
#include "scriptlibs/text/system/TextLib.h"

std::vector<std::pair<std::string, double>> Game_BuildFlagOverrides;

namespace {

CGamePlaceholder* g_placeholders = nullptr;
bool g_registered = false;

}  // namespace

CGamePlaceholder::CGamePlaceholder(const char* name) : m_name(name), m_next(g_placeholders) { g_placeholders = this; }

void Game_RaiseUnavailable(const char* name) {
  // While errors are suppressed this returns, and the script answers undefined.
  Error_Raise("%s is not available in this build", name);
}

int32_t Game_ListPlaceholders(void (*visit)(void* user, const char* name), void* user) {
  int32_t count = 0;
  for (CGamePlaceholder* p = g_placeholders; p != nullptr; p = p->m_next) {
    if (visit != nullptr) visit(user, p->m_name);
    ++count;
  }
  return count;
}

void Game_Register() {
  if (g_registered) return;
  g_registered = true;
  Engine_Register();
  // The script libraries go between the engine and the game.
  TextLib_Register();
  InputLib_Register();
  ScriptPlaceholders_AddLister(&Game_ListPlaceholders);
}
