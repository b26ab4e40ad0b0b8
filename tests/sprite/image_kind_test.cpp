// Blob kinds by their first bytes: the choice every caller of the decoders
// (and the fuzz target) makes before decoding.
#include <gtest/gtest.h>

#include "engine/sprite/ImageDecode.h"

namespace image_kind_test {

namespace {

TEST(ImageBlobKind, ByTheFirstBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    ImageBlobKind kind;
  } cases[] = {
      {{'R', 'A', 'W', ' '}, ImageBlobKind::Raw},
      {{'f', 'i', 'o', 'q'}, ImageBlobKind::QIOF},
      {{'2', 'z', 'o', 'q'}, ImageBlobKind::QIOFWrapped},
      {{0x89, 'P', 'N', 'G', 13, 10}, ImageBlobKind::PNG},
      {{'G', 'I', 'F', '8', '9', 'a'}, ImageBlobKind::GIF},
      {{0xFF, 0xD8, 0xFF, 0xE1}, ImageBlobKind::JPEG},
      {{0xFF, 0xD8, 0xFF, 0x00}, ImageBlobKind::JPEG},
      {{0xFF, 0xD8, 0xFE, 0xE0}, ImageBlobKind::Unknown},
      {{'D', 'D', 'S', ' '}, ImageBlobKind::DDS},
      {{'f', 'i', 'o'}, ImageBlobKind::Unknown},  // shorter than any magic
      {{'f', 'i', 'o', 'Q'}, ImageBlobKind::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Image_BlobKind(c.bytes.data(), c.bytes.size()), c.kind) << c.bytes.size() << " bytes";
  }
  EXPECT_EQ(Image_BlobKind(nullptr, 10), ImageBlobKind::Unknown);
}

}  // namespace

}  // namespace image_kind_test
