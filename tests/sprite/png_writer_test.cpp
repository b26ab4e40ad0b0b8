// write_png_file: files read back through libpng match the pixels, names map
// into the save area, and every failing stage prints its message and leaves
// the disk as it was.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include "engine/sprite/PNGWriter.h"
#include "tests/data/file_temp_root.h"

namespace png_writer_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes a PNG file with libpng's simplified reader as RGBA8.
bool ReadBack(const std::string& bytes, int32_t* width, int32_t* height, Bytes* rgba) {
  // libpng's simplified reader wants the struct zeroed and its version set before the first call.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which computes the buffer size from it. With RGBA that is width x height x 4 bytes.
  image.format = PNG_FORMAT_RGBA;
  rgba->resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, the layout write_png_file was given. The sizes
  // are stored after this succeeds, so a failed read leaves them as they were.
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  return true;
}

class PngWriter : public FileTempRoot {
 protected:
  // The hook is global; left set, it would limit the writes of later tests.
  void TearDown() override {
    PNGWriter_Hooks.allowWrite = nullptr;
    FileTempRoot::TearDown();
  }
};

TEST_F(PngWriter, FilesReadBackAsWritten) {
  // The cases cover a single pixel, several rows with mixed alpha, and a fully transparent white
  // pixel. That last one must keep its 255s, so colour may not be multiplied by alpha or cleared.
  struct Case {
    const char* name;
    int32_t w, h;
    Bytes rgba;
  } cases[] = {
      {"one.png", 1, 1, {10, 20, 30, 255}},
      {"three_by_two.png", 3, 2, {1, 2, 3, 255, 4, 5, 6, 200, 7, 8, 9, 128, 10, 11, 12, 64, 13, 14, 15, 1, 16, 17, 18, 255}},
      {"clear.png", 2, 1, {255, 255, 255, 0, 0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(write_png_file(c.name, c.rgba.data(), c.w, c.h), 1);
    int32_t w = 0, h = 0;
    Bytes back;
    ASSERT_TRUE(ReadBack(ReadBytes(save + "/" + c.name), &w, &h, &back));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(back, c.rgba);
  }
}

// A relative name may create folders below the save area. A name that climbs out with "..", an
// absolute path, an empty name and null pixels each return 0.
TEST_F(PngWriter, NamesMapIntoTheSaveArea) {
  const Bytes px = {1, 2, 3, 4};
  EXPECT_EQ(write_png_file("shots/day1/a.png", px.data(), 1, 1), 1);
  EXPECT_TRUE(Exists(save + "/shots/day1/a.png"));
  EXPECT_EQ(write_png_file("../outside.png", px.data(), 1, 1), 0);
  EXPECT_FALSE(Exists(root + "/outside.png"));
  EXPECT_EQ(write_png_file((root + "/abs.png").c_str(), px.data(), 1, 1), 0);
  EXPECT_FALSE(Exists(root + "/abs.png"));
  EXPECT_EQ(write_png_file("", px.data(), 1, 1), 0);
  EXPECT_EQ(write_png_file("nopixels.png", nullptr, 1, 1), 0);
  // The file cannot be stored (a folder has its name): that is a failure too.
  std::filesystem::create_directories(save + "/taken.png");
  EXPECT_EQ(write_png_file("taken.png", px.data(), 1, 1), 0);
}

// Bytes that Budget still lets through. A test sets it before a write, and Budget counts it down.
size_t g_budget = 0;

// A write larger than what is left is refused whole and costs nothing, so the budget cannot wrap
// below zero.
bool Budget(size_t length) {
  if (length > g_budget) return false;
  g_budget -= length;
  return true;
}

TEST_F(PngWriter, EachFailingStagePrintsItsMessageAndKeepsTheOldFile) {
  // 3 x 2 RGBA: signature (8) and IHDR (25) make the header; IEND is 12 bytes.
  const Bytes px(3 * 2 * 4, 77);
  ASSERT_EQ(write_png_file("size.png", px.data(), 3, 2), 1);
  // The cases write the same pixels at the same size, so this length tells where their IEND chunk
  // begins.
  const size_t total = ReadBytes(save + "/size.png").size();
  // 20 bytes cover the signature but not the 25-byte IHDR. 33 is exactly 8 + 25, so the first
  // write after the header fails. total - 12 leaves no room for IEND alone.
  struct Case {
    const char* name;
    size_t budget;
    const char* message;
  } cases[] = {
      {"header", 0, "[write_png_file] Error during writing header\n"},
      {"header, part written", 20, "[write_png_file] Error during writing header\n"},
      {"rows", 33, "[write_png_file] Error during writing bytes"},
      {"end", total - 12, "[write_png_file] Error during end of write"},
  };
  // Known contents, so that a failed write which truncated or replaced the file would show.
  WriteBytes(save + "/old.png", "old bytes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quiet.Clear();
    PNGWriter_Hooks.allowWrite = Budget;
    g_budget = c.budget;
    EXPECT_EQ(write_png_file("old.png", px.data(), 3, 2), 0);
    // The first call used up part of the budget; without the reset this call would fail at an
    // earlier stage.
    g_budget = c.budget;
    EXPECT_EQ(write_png_file("new/none.png", px.data(), 3, 2), 0);
    PNGWriter_Hooks.allowWrite = nullptr;
    // Both calls fail at the same stage, so the message appears twice, once for the existing file
    // and once for the new name.
    EXPECT_EQ(quiet.Text(), std::string(c.message) + c.message);
    EXPECT_EQ(ReadBytes(save + "/old.png"), "old bytes");
    EXPECT_FALSE(Exists(save + "/new/none.png"));  // the folder may exist, the file never
  }
  // A width of 0 is refused at the header stage even with no hook set.
  quiet.Clear();
  EXPECT_EQ(write_png_file("zero.png", px.data(), 0, 2), 0);
  EXPECT_EQ(quiet.Text(), "[write_png_file] Error during writing header\n");
  EXPECT_FALSE(Exists(save + "/zero.png"));
}

}  // namespace

}  // namespace png_writer_test
