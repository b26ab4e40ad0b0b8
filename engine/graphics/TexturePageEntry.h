// The record that places an image on a texture page. It is read in place from
// the game data, which need not align it, so the struct is packed; the texture
// table (sprite area) rewrites its texture field, and fonts below that area
// read its rectangle, which is why the layout lives here.
#pragma once

#include <cstdint>

struct __attribute__((packed)) TexturePageEntry {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
  int16_t xOffset;
  int16_t yOffset;
  int16_t targetWidth;
  int16_t targetHeight;
  int16_t frameWidth;
  int16_t frameHeight;
  int16_t texture;
};
static_assert(sizeof(TexturePageEntry) == 22, "TexturePageEntry is the 22-byte file record");
