// The one Ogg Vorbis encoder of the tools: the test fixtures and the game's
// placeholder sounds are written through it. It links the reference
// encoder, whose symbols clash with the engine's decoder: nothing that links
// the engine may link this.
// Invariant: the output depends only on the samples, the rate, the channel
// count and the serial number (no clock, no random state), so a build that
// writes the same sounds twice gets the same bytes.
#pragma once

#include <functional>
#include <string>

// Writes `frames` frames of `channels` channels at `rate` Hz; sample(c, i) is
// in [-1, 1]. The stream carries the given serial number. False when the
// file cannot be written.
bool OggEncode_File(int channels, int rate, long frames, const std::function<float(int, long)>& sample, int serial,
                    const std::string& path);
