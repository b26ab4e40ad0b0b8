// What the sprite built-in files share: the sprite argument readers and the
// bodies each file lists for SpriteBuiltins.cpp to bind.
// Invariant: a sprite argument is resolved once, through SpriteBuiltin_Arg,
// so every built-in refuses (or, lenient, answers for) a missing sprite the
// same way, and a suppressed refusal always reads as "missing".
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CSprite;

constexpr uint32_t kSpriteBuiltinRefType = 0x1000001;

// Argument n as a sprite index (a number or a sprite handle) and its sprite.
// Strict: a missing sprite raises "%s argument %d invalid reference to
// (sprite) - requested %d max is %d"; lenient: no message. Null for missing.
CSprite* SpriteBuiltin_Arg(const RValue* args, int32_t n, bool lenient, int32_t* index);

// A reference handle of type sprite with that index (-1 reads 0xFFFFFFFF).
void SpriteBuiltin_SetHandle(RValue* result, int32_t index);

// SpriteBuiltinsTextures.cpp: prefetching, flushing and PNG saving.
void F_SpritePrefetch(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SpritePrefetchMulti(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SpriteFlush(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SpriteFlushMulti(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SpriteSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SpriteSaveStrip(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// SpriteQueryBuiltins.cpp: the "Graphic.." and "Zelvon.." query bodies.
void SpriteQueryBuiltins_Bind();
