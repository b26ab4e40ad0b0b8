// Shared body of the vector payload fuzz targets (swfpayload_fuzz.cpp,
// svgpayload_fuzz.cpp): any byte string is read as a payload of one kind; a
// payload that reads must then draw every way the engine draws it (frames,
// fringe on and off, tiled), and its masks must fit the box they cover. A
// payload that does not read must leave the sprite empty. The test suite
// links both targets with -D<NAME>_FUZZ_IN_TESTS and calls the entries itself,
// on its recording device; the fuzz programs make that device once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteInternal.h"
#include "engine/sprite/Vector.h"

int SwfPayloadFuzz_OneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> SwfPayloadFuzz_Seeds();
int SvgPayloadFuzz_OneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> SvgPayloadFuzz_Seeds();

// Reads and draws one input; aborts on a broken promise.
inline int VectorFuzz_Exercise(int32_t kind, const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  CConsoleCapture quiet;
  const bool swfAA = GR_SwfAntialias, svgAA = GR_SvgAntialias;
  {
    CSprite sprite;
    const bool read = Vector_ReadPayload(sprite, kind, data, uint32_t(size), 3, 4);
    if (read != (sprite.vectorPayload != nullptr)) std::abort();
    if (!read && (sprite.frameCount != 0 || sprite.ownedMaskCount != 0)) std::abort();
    if (read) {
      const int64_t rowBytes = (MaskSpan(sprite.bboxLeft, sprite.bboxRight) + 7) / 8;
      for (int32_t m = 0; m < sprite.ownedMaskCount; ++m) {
        if (int64_t(sprite.ownedMasks[m].size) != rowBytes * MaskSpan(sprite.bboxTop, sprite.bboxBottom)) std::abort();
      }
      const int32_t frames = sprite.frameCount < 3 ? sprite.frameCount : 3;
      for (int32_t aa = 0; aa < 2; ++aa) {
        GR_SwfAntialias = GR_SvgAntialias = aa != 0;
        for (int32_t f = -1; f < frames; ++f) {
          if (kind == SPRITE_SWF)
            Vector_DrawSWF(&sprite, f, 1, 2, 10, 20, 1.5f, -0.5f, 30, 0x80FF40, 0.75f);
          else
            Vector_DrawSVG(&sprite, f, 1, 2, 10, 20, 1.5f, -0.5f, 30, 0x80FF40, 0.75f);
        }
      }
      if (kind == SPRITE_SWF)
        Vector_DrawSWFTiled(&sprite, 0, 5, 5, 1, 1, true, true, 0, 0, 8, 8, 0xFFFFFF, 1);
      else
        Vector_DrawSVGTiled(&sprite, 0, 5, 5, 1, 1, true, true, 0, 0, 8, 8, 0xFFFFFF, 1);
    }
  }
  GR_SwfAntialias = swfAA;
  GR_SvgAntialias = svgAA;
  // One input is one frame: the batcher reuses its ring buffers from the next.
  VertexBuilder_Flush();
  VertexBuilder_EndFrame();
  if (auto* recorder = dynamic_cast<CGpuRecordingDevice*>(GR_Device())) recorder->ClearRecording();
  return 0;
}
