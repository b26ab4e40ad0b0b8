// The carry-over list: persistent instances held between one room's end and
// the next room's start, each with the name of the layer it stood on.
// Invariant: the two arrays move in step (entry i of the names belongs to
// entry i of the instances), keep at least 10 slots and grow to the used
// count plus 5 when full; the names are owned copies.
#pragma once

#include <cstdint>

class CInstance;

// Both lists back to 10 slots and nothing held.
void PersistentInstances_Reset();
// Holds an instance; layerName (may be null) is copied.
void PersistentInstances_Add(CInstance* instance, const char* layerName);
int32_t PersistentInstances_Count();
int32_t PersistentInstances_Capacity();
CInstance* PersistentInstances_Get(int32_t i);
const char* PersistentInstances_LayerName(int32_t i);
// Empties both lists (the instances are not deleted).
void PersistentInstances_Clear();
// Shutdown: frees every held instance (with the collector enabled, hands it
// to the collector, whose container still refers to it) and empties both lists.
void PersistentInstances_Free();
