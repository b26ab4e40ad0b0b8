// The sprite services of layer effects: sprites found by name for sampler
// parameters, and the size and frame-0 texture a filter binds for one.
#pragma once

// Fills Effects_Hooks; Sprite_Register calls it.
void SpriteEffectTextures_InstallHooks();
