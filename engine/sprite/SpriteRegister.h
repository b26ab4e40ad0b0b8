// The sprite area's one registration entry. Idempotent: a second call does
// nothing.
#pragma once

void Sprite_Register();
