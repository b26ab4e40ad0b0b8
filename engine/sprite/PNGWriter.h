// The one image writer: 8-bit RGBA PNG files in the save area, encoded by
// libpng into a file buffer that reaches the disk only when every stage
// succeeded.
// Invariant: a failed write leaves the disk as it was (an existing file of
// that name stays whole); only the folder of the name may have been made.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes width x height RGBA pixels (rows from the top) as the save-area file
// name (UTF-8); 1 when the file was written, 0 otherwise (a name outside the
// save area, no pixels, or a failed stage, which prints its message on the
// debug console).
int write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// A seam for the tests: when set, every chunk of encoded bytes is offered to
// it first, and false makes that write fail as a full disk would.
struct PNGWriterHooks {
  bool (*allowWrite)(size_t length);
};
extern PNGWriterHooks PNGWriter_Hooks;
