// The shared body of every program's main (the engine's runner, the game):
// what the environment asks of a program before its start sequence, read in
// one place so that every program answers it the same way.
#pragma once

// Prints the banner ("<banner> (backend: <name>)") and registers what the
// program is built with (registerAll); in validation builds, a hook entry
// left empty stops it with 1 (Engine_CheckHooks). With
// ENGINE_LIST_PLACEHOLDERS set, lists the built-ins and the script-library
// and game scripts not built yet and returns 0; otherwise applies
// ENGINE_FRAMES=N (end after the N-th frame that ran a step) and runs the
// start sequence.
int Engine_ProgramMain(int argc, char** argv, const char* banner, void (*registerAll)());
