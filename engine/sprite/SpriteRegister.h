// The sprite area's one registration entry. Idempotent: a second call does
// nothing.
#pragma once

void Sprite_Register();
// Fills the texture and sprite entries of Font_Hooks (FontTextures.cpp).
void FontTextures_InstallHooks();
// Fills PhysicsService_Hooks.spriteFrame, the frames particles are drawn with
// (SpriteParticleFrames.cpp).
void SpriteParticleFrames_InstallHooks();
