// The collector's one record of state, and the public globals GC.h names.
// Invariant: GC_State is constant-initialised (constinit), so it holds its
// starting values before any constructor of a static object runs, whatever
// the order in which files are linked.
#include "engine/value/gc/GCState.h"

constinit GCState GC_State;

GCGeneration GCGenerations[GC_GENERATIONS];
GCHooks GC_Hooks = {};
bool GCMarkForced = false;
int32_t GCMarkGenerationLimit = GC_GENERATIONS;
uint32_t GCCollectionNumber = 1;
