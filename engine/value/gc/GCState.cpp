// The collector's one record of state. Invariant: it is constant-initialised
// (constinit), so it holds its starting values before any constructor of a
// static object runs, whatever the order in which files are linked.
#include "engine/value/gc/GCState.h"

constinit GCState GC_State;
