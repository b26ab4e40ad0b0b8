// The UTF-8 codec over engine buffers: decoding by lead byte without
// rejecting anything, the length each form takes, peeking without moving,
// the writer's forms and limits, and the round trip of every code point.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace unicode_test {

// Buffer() records each buffer it makes and TearDown deletes them before the base fixture's own
// teardown, so a test that stops at a failed assertion still gives its buffers back.
class UnicodeTest : public TextLibTest {
 protected:
  void TearDown() override {
    for (const CValue& b : buffers_) CallBuiltin("buffer_delete", {b});
    buffers_.clear();
    TextLibTest::TearDown();
  }
  // A growing buffer holding the bytes, its read position at 0.
  CValue Buffer(const std::vector<int>& bytes) {
    // It starts at 16 bytes and grows on demand: the round trip below writes over four million
    // bytes into one buffer.
    CValue b = CallBuiltin("buffer_create", {CValue(16), CValue(1), CValue(1)});
    buffers_.push_back(b);
    for (int byte : bytes) CallBuiltin("buffer_write", {b, CValue(1), CValue(byte)});
    // The writes leave the position after the last byte, so without this seek a read would start
    // past the data.
    CallBuiltin("buffer_seek", {b, CValue(0), CValue(0)});
    return b;
  }
  static double Tell(const CValue& b) { return CallBuiltin("buffer_tell", {b}).Real(); }
  // The bytes from 0 up to the write position.
  static std::vector<int> Written(const CValue& b) {
    // The writer leaves the position one past its last byte, so the position is also the byte
    // count. This holds only while nothing has read or moved the position since, and the peeks
    // below leave it alone.
    const int n = int(Tell(b));
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(int(CallBuiltin("buffer_peek", {b, CValue(i), CValue(1)}).Real()));
    return out;
  }
  std::vector<CValue> buffers_;
};

namespace {

TEST_F(UnicodeTest, EachLeadByteDecidesTheLengthAndNothingIsRefused) {
  struct Case {
    const char* what;
    std::vector<int> bytes;
    double code;
    int length;
  };
  // The lead byte gives the length and its own low bits, and each following byte gives its low six
  // bits without being checked. E2 41 42 therefore decodes as 2, 1 and 2: 8192 + 64 + 2 = 8258.
  // Lead bytes 0x80 and 0xF8 match no longer form and stand for themselves.
  const Case cases[] = {
      {"ascii", {0x41}, 65, 1},
      {"two bytes", {0xC3, 0xA9}, 0xE9, 2},
      {"three bytes", {0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
      {"an overlong zero", {0xC0, 0x80}, 0, 2},
      {"a lone continuation byte", {0x80}, 128, 1},
      {"0xFF", {0xFF}, 255, 1},
      {"0xF8 is one byte", {0xF8}, 0xF8, 1},
      {"a lead byte before plain letters", {0xE2, 0x41, 0x42}, (2 << 12) + (1 << 6) + 2, 3},
      {"a surrogate", {0xED, 0xA0, 0x80}, 0xD800, 3},
      {"past U+10FFFF", {0xF7, 0xBF, 0xBF, 0xBF}, 0x1FFFFF, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two characters in a row: the second starts where the first ended.
    std::vector<int> bytes = {0x7A};
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    bytes.push_back(0x21);
    const CValue b = Buffer(bytes);
    // Reading the 0x7A in front moves the position to 1, so the character under test does not
    // start at the buffer's beginning.
    EXPECT_EQ(Run(qxl_Script___quill_buffer_read_unicode, {b}).Real(), 0x7A);

    // The peek takes a byte offset of its own; 1 is where the case's bytes start, which is also
    // where the read below begins.
    const CValue peeked = Run(qxl_Script___quill_buffer_peek_unicode, {b, CValue(1)});
    EXPECT_EQ(Tell(b), 1.0) << "a peek moves nothing";
    const CValue read = Run(qxl_Script___quill_buffer_read_unicode, {b});
    EXPECT_EQ(read.Real(), c.code);
    // One byte is the buffer's own number; longer forms are 64-bit integers.
    const uint32_t byteKind = CallBuiltin("buffer_peek", {b, CValue(1), CValue(1)}).Kind();
    // The expected kind for one byte comes from the engine's own peek rather than a constant, so
    // the script must hand that value on unconverted.
    EXPECT_EQ(read.Kind(), c.length == 1 ? byteKind : uint32_t(VALUE_INT64));
    EXPECT_EQ(peeked.Real(), c.code);
    EXPECT_EQ(peeked.Kind(), read.Kind());
    EXPECT_EQ(Tell(b), 1.0 + c.length);
    // The 0x21 comes back only if the read used exactly the expected number of bytes, even for a
    // malformed character.
    EXPECT_EQ(Run(qxl_Script___quill_buffer_read_unicode, {b}).Real(), 0x21);
  }
}

TEST_F(UnicodeTest, TheWriterAppendsEachFormMostSignificantByteFirst) {
  struct Case {
    const char* what;
    CValue code;
    std::vector<int> bytes;
  };
  // The pairs 127/128 and 2047/2048, and 65536, sit on the limits where the form grows by a byte.
  // U+20AC splits into 2, 0x02 and 0x2C, giving E0+2, 80+02 and 80+2C. A negative value keeps its
  // low byte: -5 is 256 - 5 = 251, or 0xFB.
  const Case cases[] = {
      {"127 is one byte", CValue(127), {0x7F}},
      {"128 is two", CValue(128), {0xC2, 0x80}},
      {"U+00E9", CValue(0xE9), {0xC3, 0xA9}},
      {"2047", CValue(2047), {0xDF, 0xBF}},
      {"2048", CValue(2048), {0xE0, 0xA0, 0x80}},
      {"U+20AC", CValue(0x20AC), {0xE2, 0x82, 0xAC}},
      {"a surrogate is three bytes", CValue(0xD800), {0xED, 0xA0, 0x80}},
      {"65536", CValue(65536), {0xF0, 0x90, 0x80, 0x80}},
      {"U+1F600", CValue(0x1F600), {0xF0, 0x9F, 0x98, 0x80}},
      {"U+10FFFF", CValue(0x10FFFF), {0xF4, 0x8F, 0xBF, 0xBF}},
      {"an int64 code point", CValue::Int64(0x20AC), {0xE2, 0x82, 0xAC}},
      {"a negative value is one byte", CValue(-5), {0xFB}},
      {"past U+10FFFF writes nothing", CValue(0x110000), {}},
      {"undefined writes nothing", CValue(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new buffer for each case makes the write position count this case's bytes alone.
    const CValue b = Buffer({});
    EXPECT_TRUE(Run(qxl_Script___quill_buffer_write_unicode, {b, c.code}).IsUndefined());
    EXPECT_EQ(Written(b), c.bytes);
  }
}

TEST_F(UnicodeTest, EveryCodePointRoundTrips) {
  const CValue b = Buffer({});
  constexpr int kLast = 0x10FFFF;
  // Surrogates are written too, since neither side refuses them; that is why the three-byte count
  // below is the full 65,536 - 2,048 = 63,488.
  for (int v = 0; v <= kLast; ++v) Run(qxl_Script___quill_buffer_write_unicode, {b, CValue(v)});
  // 128 one-byte, 1,920 two-byte, 63,488 three-byte and 1,048,576 four-byte forms.
  EXPECT_EQ(Tell(b), 128.0 + 2 * 1920 + 3 * 63488 + 4 * 1048576);
  CallBuiltin("buffer_seek", {b, CValue(0), CValue(0)});
  // One wrong length shifts the reads after it, so the loop gives up after five mismatches instead
  // of reporting up to a million.
  int wrong = 0;
  for (int v = 0; v <= kLast && wrong < 5; ++v) {
    const double got = Run(qxl_Script___quill_buffer_read_unicode, {b}).Real();
    if (got != v) {
      ++wrong;
      ADD_FAILURE() << v << " read back as " << got;
    }
  }
}

TEST_F(UnicodeTest, BytesThatRunOutFailAsTheBuffersError) {
  // A four-byte lead with two bytes after it: the read takes what is there.
  const CValue b = Buffer({0xF0, 0x9F, 0x98});
  // The buffer was created with 16 bytes, so the missing fourth byte would still lie inside it.
  // Cutting it to 3 makes the read really run out.
  CallBuiltin("buffer_resize", {b, CValue(3)});
  EXPECT_EQ(ErrorOf(qxl_Script___quill_buffer_read_unicode, {b}),
            "Attempting to read from outside the buffer, returning 0");
  EXPECT_EQ(Tell(b), 3.0);
  // The first peek starts inside the buffer and runs out, the second starts beyond its end, and
  // the last call names no buffer at all. Here the test asks for some error, not for a given text.
  EXPECT_NE(ErrorOf(qxl_Script___quill_buffer_peek_unicode, {b, CValue(0)}), "(no error)");
  EXPECT_NE(ErrorOf(qxl_Script___quill_buffer_peek_unicode, {b, CValue(7)}), "(no error)");
  EXPECT_NE(ErrorOf(qxl_Script___quill_buffer_read_unicode, {CValue(-1)}), "(no error)");
}

}  // namespace

}  // namespace unicode_test
