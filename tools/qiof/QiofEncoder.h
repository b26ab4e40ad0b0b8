// A QIOF encoder for the data-file builder and the tests. It mirrors the
// decoder's state exactly (current pixel, 64-entry index updated only by the
// difference and colour ops), so every blob it writes decodes back to the
// pixels it was given.
#pragma once

#include <cstdint>
#include <vector>

// A "fioq" blob of width x height RGBA pixels (sides 1 .. 65535).
std::vector<uint8_t> Qiof_Encode(const uint8_t* pixels, int32_t width, int32_t height);

// The same stream wrapped in bzip2 as a "2zoq" blob.
std::vector<uint8_t> Qiof_EncodeWrapped(const uint8_t* pixels, int32_t width, int32_t height);
