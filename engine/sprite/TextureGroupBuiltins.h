// The texture and texture-group built-ins: they take the places of their
// placeholders in the "Resource.." group's list, so their ids do not move.
#pragma once

#include <cstdint>

// Bits of the engine's debug flag word that texturegroup_set_mode switches.
constexpr uint32_t kDebugFlagTextureGroupPanel = 0x80;
constexpr uint32_t kDebugFlagOverlay = 0x40000000;

// What the built-ins reach of the debug overlay (not built yet); null: nothing.
struct TextureGroupHooks {
  // Sets the bits of `set`, then clears those of `clear`.
  void (*debugFlags)(uint32_t set, uint32_t clear);
  // The overlay's outlined text: the text four times offset by a pixel
  // diagonally in the outline colour, then once in the text colour.
  void (*drawOutlinedText)(float x, float y, uint32_t outline, uint32_t colour, const char* text);
  float (*textWidth)(const char* text);
  float (*lineHeight)();  // null: 14
};
extern TextureGroupHooks TextureGroup_Hooks;

// Wraps the installed "Resource.." group so that its registration ends with
// the bodies bound; Bind replaces registered placeholders at once.
void TextureGroupBuiltins_Install();
void TextureGroupBuiltins_Bind();

// The "Texture Group Info" panel, drawn by the overlay while its bit is set:
// each non-internal group's name and status.
void TextureGroup_DrawDebugInfo();
