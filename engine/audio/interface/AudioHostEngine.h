// The host function sets the engine hands the audio library at start-up:
// the engine allocator, C-runtime files, the output console, re-entrant
// critical sections and engine thread records with a stop flag.
#pragma once

#include "engine/audio/AudioHost.h"

ZqrALAllocatorFunctions AudioHost_EngineAllocator();
ZqrALFileFunctions AudioHost_EngineFiles();
ZqrALLogFunctions AudioHost_EngineLog();
ZqrALMutexFunctions AudioHost_EngineMutex();
ZqrALThreadFunctions AudioHost_EngineThreads();
