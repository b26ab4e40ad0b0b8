// The probe game's art and sound, made in code so the data file needs no
// outside files: one 64 x 64 texture page holding a sprite, a backdrop
// sprite, a tileset strip and a 5 x 7 pixel font, and a stereo tone.
// Invariant: every region below lies inside the page and the glyph cells
// keep one clear pixel around each glyph (the font samples one beyond).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datafile/DataFileFontWriter.h"

constexpr int32_t kProbePageSide = 64;

struct ProbeRegion {
  int16_t x, y, width, height;
};
constexpr ProbeRegion kProbeSpriteRegion{0, 0, 16, 16};   // quarters red, green, blue, yellow; white edge
constexpr ProbeRegion kProbeBackdropRegion{16, 0, 8, 8};  // a dark checker, tiled over the room
constexpr ProbeRegion kProbeTilesRegion{0, 16, 48, 16};   // tiles 0 (clear), 1 (bricks), 2 (grass)
constexpr ProbeRegion kProbeFontRegion{0, 32, 64, 16};    // the glyph cells

// The page's RGBA pixels, rows from the top.
std::vector<uint8_t> ProbeArt_Page();
// The font's glyphs, sorted by code, placed relative to kProbeFontRegion.
std::vector<DataFileFontGlyphDesc> ProbeArt_Glyphs();

// The tone: a 375 Hz sine (128 sample frames a period) at amplitude
// kProbeToneAmplitude on both channels of 48 kHz 16-bit stereo, lasting
// kProbeToneFrames sample frames.
constexpr int32_t kProbeToneRate = 48000;
constexpr int32_t kProbeToneFrames = 24000;
constexpr int32_t kProbeToneAmplitude = 8192;
std::vector<int16_t> ProbeArt_Tone();
