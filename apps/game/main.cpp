// The game executable: the runner's entry with the engine, both script
// libraries and the game registered. It runs data.win beside it (or -game
// <file>), which the data-file builder writes from the manifest and this
// program's compiled functions. ENGINE_LIST_PLACEHOLDERS and ENGINE_FRAMES
// are read by Engine_ProgramMain.
#include "engine/all/ProgramMain.h"
#include "game/GameRegister.h"

int main(int argc, char** argv) { return Engine_ProgramMain(argc, argv, "game", &Game_Register); }
