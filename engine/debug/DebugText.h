// On-screen debug text in the built-in bitmap font (built-in image 15),
// drawn straight into the frame through the batcher, outside the GUI.
// Invariants: a call reserves six vertices per character it may draw and
// hands back those of the characters that drew nothing, so the batch holds
// exactly the quads drawn; only codes 32 to 136 have glyphs: a tab moves the
// pen to the next multiple of 64 window pixels, every other code draws
// nothing and does not move the pen.
#pragma once

#include <cstdint>

// Draws up to maxChars characters at (x, y) scaled by (xScale, yScale) at
// depth 0.7; the width drawn (pen end minus the whole-number start).
int32_t DebugText_Draw(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                       int32_t maxChars);
// The formatted text (cut to 2,047 bytes) four times a pixel off diagonally
// in the outline colour, then in the text colour; its width + 2.
int32_t DebugText_DrawOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The sum of the advances of up to maxChars characters.
int32_t DebugText_Width(const char* text, int32_t maxChars);
// The line height (the font height + 2).
int32_t DebugText_LineHeight();
