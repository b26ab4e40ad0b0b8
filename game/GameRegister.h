// The game's one registration: the engine and both script libraries first,
// then the game's own hooks. Programs that run the game (apps/game, the
// data-file builder, the scenario tests) call it once before anything else.
// Invariant: idempotent, and nothing of the game registers from a static
// initialiser except compiled functions, which the registry orders by name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

void Game_Register();

// Lists the game's scripts and stages whose bodies another issue still has
// to write ("... is not available in this build"); returns their count.
int32_t Game_ListPlaceholders(void (*visit)(void* user, const char* name), void* user);

// Build flags a scenario sets for the first setup (for example
// DEBUG_COMMANDS = 1): the first setup writes them as globals after its own
// values. Empty in a normal run.
extern std::vector<std::pair<std::string, double>> Game_BuildFlagOverrides;
