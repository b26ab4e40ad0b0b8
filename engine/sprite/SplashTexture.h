// The start-up splash's texture: made from the bundle's PNG bytes, drawn whole
// over the window through an orthographic view, and freed. Fills the window's
// splash hooks; the texture is an ordinary entry of the texture table.
#pragma once

#include <cstdint>
#include <string>

// A texture id for the PNG bytes (its size out), or -1 when they do not decode.
int32_t Splash_CreateTexture(const std::string& png, int32_t* width, int32_t* height);
// Draws the texture stretched to (x, y, width, height) under a 2D view of the whole window.
void Splash_DrawTexture(int32_t texture, float x, float y, float width, float height, int32_t windowWidth,
                        int32_t windowHeight);
void Splash_FreeTexture(int32_t texture);
// Installs the three functions in the window's splash hooks.
void Splash_InstallHooks();
