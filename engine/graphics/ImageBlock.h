// The block of built-in images the program carries: int32 count, count
// {int32 size, int32 offset from the block's start} entries, then the
// encoded images. Textures made from a built-in image point into the block,
// so code that frees a texture's source data asks here first.
// Invariant: the bounds are set once and cover the whole block, header
// included, so every byte of every image lies inside them.
#pragma once

#include <cstdint>

// Records the block's address and extent; later calls change nothing.
void ImageBlock_Register(const uint8_t* block);
// True for an address from the block's start up to (not including) its end.
bool ImageBlock_Contains(const void* address);
// The registered block and its extent in bytes (null and 0 before).
const uint8_t* ImageBlock_Start();
int64_t ImageBlock_Bytes();
