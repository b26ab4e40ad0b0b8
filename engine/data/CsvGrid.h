// load_csv's reader: a CSV file from the save area (else the program's
// folder) into a new script grid.
// Invariant: the reader never writes a cell outside the grid it made, and a
// file it cannot read or that holds no line makes no grid.
#pragma once

#include <cstdint>

// A grid of the file's fields (columns from the first line), or -1.
int32_t Csv_LoadToGrid(const char* name);
