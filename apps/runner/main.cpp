// The runner executable: main stands in for the system's GUI entry and hands
// argv, token by token, to the start sequence, with every engine area
// registered. ENGINE_LIST_PLACEHOLDERS and ENGINE_FRAMES are read by
// Engine_ProgramMain.
#include "engine/all/EngineRegister.h"
#include "engine/all/ProgramMain.h"

int main(int argc, char** argv) { return Engine_ProgramMain(argc, argv, "runner " ENGINE_VERSION, &Engine_Register); }
