// Fuzz target of the camera table's saved-game block: the first input byte
// picks the buffer's alignment and how many cameras exist before the read;
// the rest is the buffer the block is read from. A damaged block must fail
// before the table changes, never read outside the buffer and never grow the
// table beyond what the buffer could describe.
// Built with -DCAMERAS_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus of well-formed blocks to a folder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/graphics/Camera.h"
#include "engine/platform/Console.h"
#include "engine/value/GC.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

// Blocks written by the table itself: empty, one camera, and a gap.
std::vector<std::vector<uint8_t>> CameraSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t shape = 0; shape < 3; ++shape) {
    CameraPool::ResetForTests();
    if (shape >= 1) CameraPool::CreateFromView(0, 0, 320, 180, 10, 10, -1, -1, 100001);
    if (shape == 2) {
      for (int i = 0; i < 3; ++i) CameraPool::CreateCamera();
      CameraPool::DestroyCamera(1);
    }
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    CameraPool::Write(&buffer);
    std::vector<uint8_t> bytes(buffer.data, buffer.data + buffer.usedSize);
    bytes.insert(bytes.begin(), uint8_t(shape));
    seeds.push_back(std::move(bytes));
  }
  CameraPool::ResetForTests();
  return seeds;
}

}  // namespace

#ifdef CAMERAS_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, CameraSeeds());
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  GC_SetEnabled(false);
  const int32_t alignment = 1 << (data[0] & 3);
  const int32_t existing = (data[0] >> 2) & 7;
  std::vector<uint8_t> bytes(data + 1, data + size);
  Buffer_Standard buffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), BUFFER_FIXED, alignment,
                         false);
  CameraPool::ResetForTests();
  for (int32_t i = 0; i < existing; ++i) CameraPool::CreateCamera();
  const int32_t capacity = CameraPool::Capacity();
  const char* error = nullptr;
  if (!CameraPool::Read(&buffer, &error)) {
    if (CameraPool::Capacity() != capacity) __builtin_trap();  // a refused block changed the table
  } else {
    // Every slot read came from at least four bytes of the buffer.
    if (int64_t(CameraPool::Capacity()) > int64_t(capacity) + 2 * int64_t(bytes.size()) / 4 + 16) __builtin_trap();
  }
  CameraPool::ResetForTests();
  return 0;
}

#endif
