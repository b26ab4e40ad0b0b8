// The buffer built-ins called through the built-in table as scripts call
// them: registration order, references in and out, results, the fixed error
// texts, files through the save-area mapping, digests, compression, strided
// copies and the vertex-buffer forms over fake graphics hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferBuiltins.h"
#include "engine/data/BufferIO.h"
#include "engine/data/BufferTable.h"
#include "engine/platform/Lock.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "tests/data/file_temp_root.h"
#include "tests/support/error_text.h"

namespace buffer_builtins_test {

namespace {

// One script argument.
struct Arg {
  // The constructors are implicit so that a braced list such as {BufferRef(b), 1, BUFFER_U8, 200}
  // converts element by element into the initializer_list<Arg> that Call takes.
  Arg(double d) { RValue_InitReal(&v, d); }       // NOLINT: scripts pass numbers, texts and handles alike
  Arg(int i) { RValue_InitReal(&v, i); }          // NOLINT
  Arg(const char* s) { RValue_InitString(&v, s); }  // NOLINT
  Arg(const RValue& raw) { RValue_CopyConstruct(&v, &raw); }  // NOLINT
  // Case tables and argument lists copy Args, and the destructor frees the value of each one. The
  // copy is therefore built by RValue_CopyConstruct; a plain member copy would leave two Args
  // freeing the same value.
  Arg(const Arg& other) { RValue_CopyConstruct(&v, &other.v); }
  // An assignment would have to free the value already held before taking the new one. Nothing
  // here needs that, so it is ruled out.
  Arg& operator=(const Arg&) = delete;
  ~Arg() { RValue_Free(&v); }
  RValue v{};
};

// Builds a buffer handle from a bare index. The index is not checked here, so tests can also name
// empty or out-of-range slots, as BufferRef(1000) does.
RValue BufferRef(int32_t index) {
  RValue r{};
  RValue_InitRef(&r, BUFFER_REF_TYPE, index);
  return r;
}

RValue Undefined() {
  RValue r{};
  RValue_InitUndefined(&r);
  return r;
}

// What one call left behind: the error text, and the returned value spread over fields by its
// kind. Only the field that matches kind is filled; the others keep their defaults, so refIndex
// stays -1 unless a handle came back.
struct Outcome {
  std::string error;  // "" when nothing was raised
  uint32_t kind = VALUE_UNDEFINED;
  double real = 0;
  std::string text;
  uint32_t refType = 0;
  int32_t refIndex = -1;
  void* pointer = nullptr;
};

// The expected registration order. The index in this array is also the distance from buffer_create
// in the built-in table, so moving a name here asserts a different table slot.
constexpr const char* kNames[] = {
    "buffer_create", "buffer_delete", "buffer_write", "buffer_read", "buffer_poke", "buffer_peek",
    "buffer_seek", "buffer_save", "buffer_save_ext", "buffer_load", "buffer_load_ext", "buffer_load_partial",
    "buffer_save_async", "buffer_load_async", "buffer_async_group_begin", "buffer_async_group_end",
    "buffer_async_group_option", "buffer_copy", "buffer_copy_stride", "buffer_exists", "buffer_get_type",
    "buffer_get_alignment", "buffer_fill", "buffer_get_size", "buffer_tell", "buffer_resize", "buffer_md5",
    "buffer_sha1", "buffer_crc32", "buffer_base64_encode", "buffer_base64_decode", "buffer_base64_decode_ext",
    "buffer_sizeof", "buffer_get_address", "buffer_get_surface", "buffer_get_surface_depth",
    "buffer_set_surface", "buffer_set_surface_depth", "buffer_set_used_size",
    "buffer_create_from_vertex_buffer", "buffer_create_from_vertex_buffer_ext",
    "buffer_copy_from_vertex_buffer", "buffer_compress", "buffer_decompress",
};
// Runs parallel to kNames: entry i is the argument count of name i. For example entry 15 is 0 for
// buffer_async_group_end and entry 18 is 8 for buffer_copy_stride.
constexpr int32_t kCounts[] = {3, 1, 3, 2, 4, 3, 3, 2, 4, 1, 3, 5, 4, 4, 1, 0, 2, 5, 8, 1, 1, 1,
                               5, 1, 1, 2, 3, 3, 3, 3, 1, 3, 1, 1, 3, 3, 3, 3, 2, 3, 5, 5, 3, 1};
// The registration test walks both arrays with one index, so a name added without its count has to
// stop the build rather than shift the pairs or read past the end.
static_assert(std::size(kNames) == 44 && std::size(kCounts) == 44);

// Buffers live in one table shared by the whole program, so the fixture empties it on both sides
// of a test. That is what lets tests rely on slot numbers starting at 0.
class BufferBuiltinsTest : public FileTempRoot {
 protected:
  // The built-in table outlives a single test, so registration happens per suite. The lookup keeps
  // it from running twice, since BufferVertexTest inherits this function and its suite calls it
  // again.
  static void SetUpTestSuite() {
    if (BuiltinFunction_IndexOf("buffer_create") < 0) InitBufferFunctions();
  }
  // Clears buffers left by any earlier code, so that the first Create of a test gets index 0.
  void SetUp() override {
    FileTempRoot::SetUp();
    Buffer_DestroyAll();
  }
  // The two error flags are globals, so they are put back to false before the next test can see
  // them. Buffers go before the base class tears down its folders, the reverse of SetUp.
  void TearDown() override {
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    Buffer_DestroyAll();
    FileTempRoot::TearDown();
  }

  // Runs one built-in the way a script would: looks it up by name, invokes it with copies of the
  // arguments, and flattens the error and the result into an Outcome. A raised error does not end
  // the test; it comes back in Outcome::error.
  static Outcome Call(const char* name, std::initializer_list<Arg> args) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    EXPECT_GE(index, 0) << name;
    // Invoke wants a count and one contiguous array of RValue, so the values are copied out of the
    // const Arg list. The vector's elements are freed at the end; the local copy is not, because
    // its contents went into the vector.
    std::vector<RValue> values;
    for (const Arg& a : args) {
      RValue copy{};
      RValue_CopyConstruct(&copy, &a.v);
      values.push_back(copy);
    }
    // Starts as undefined so that a built-in which sets no result shows up as VALUE_UNDEFINED. The
    // MD5 of an empty buffer is checked that way.
    RValue result{};
    RValue_InitUndefined(&result);
    Outcome out;
    out.error = MessageOf(
        [&] {
          BuiltinFunction_Invoke(index, &result, nullptr, nullptr, static_cast<int32_t>(values.size()), values.data());
        },
        "");
    // The result is read even when an error was raised, since some built-ins give both:
    // buffer_create with size -1 yields a message and the number -1.
    out.kind = RValue_Kind(&result);
    // All number kinds and booleans end up in real, so a test can compare a value without caring
    // how it was stored. Tests that do care look at kind: a U16 read gives VALUE_INT32 with real
    // 513.
    switch (out.kind) {
      case VALUE_REAL: case VALUE_BOOL: out.real = result.real; break;
      case VALUE_INT32: out.real = result.i32; break;
      case VALUE_INT64: out.real = static_cast<double>(result.i64); break;
      // A std::string cannot be built from a null pointer, so a string value without text is
      // reported as "".
      case VALUE_STRING: out.text = RValue_StringText(&result) ? RValue_StringText(&result) : ""; break;
      case VALUE_REF:
        out.refType = RValue_RefType(&result);
        out.refIndex = RValue_RefIndex(&result);
        break;
      case VALUE_PTR: out.pointer = result.ptr; break;
      default: break;
    }
    // The text was copied into the Outcome above, so the result can be freed here. A returned
    // pointer is only copied as an address and must not be followed after its buffer is gone.
    RValue_Free(&result);
    for (RValue& v : values) RValue_Free(&v);
    return out;
  }

  // A new buffer through buffer_create; its index.
  static int32_t Create(int32_t size, int32_t kind, int32_t alignment = 1) {
    // These are EXPECT checks because ASSERT cannot be used in a function that returns a value. If
    // creation fails the test goes on with index -1, the default of refIndex.
    const Outcome o = Call("buffer_create", {size, kind, alignment});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.kind, VALUE_REF);
    EXPECT_EQ(o.refType, BUFFER_REF_TYPE);
    return o.refIndex;
  }

  // A buffer holding the text, rewound to the start. The used size is the length of the text
  // without a terminator, so "abc" in a fixed buffer of 8 gives 3 used bytes and 5 untouched zero
  // bytes.
  static int32_t WithText(const char* text, int32_t kind = BUFFER_GROW, int32_t size = 0) {
    const int32_t b = Create(size, kind);
    Call("buffer_write", {BufferRef(b), BUFFER_TEXT, text});
    Call("buffer_seek", {BufferRef(b), BUFFER_SEEK_START, 0});
    return b;
  }

  // Every byte of the buffer up to its size, not just the used part, so untouched zeros show in
  // comparisons. It reads the storage directly and leaves the position alone. An empty slot gives
  // "(none)", which no expected content equals.
  static std::string Bytes(int32_t index) {
    IBuffer* b = Buffer_Get(index);
    return b ? std::string(reinterpret_cast<char*>(b->data), static_cast<size_t>(b->size)) : "(none)";
  }

  // The expected text for an index outside the slot table. The maximum is read from the table when
  // the text is built, so tests need not know how many slots exist at that moment.
  static std::string RangeError(const char* name, int32_t requested) {
    return std::string(name) + " argument 1 invalid reference to (buffer) - requested " + std::to_string(requested) +
           " max is " + std::to_string(Buffer_SlotCount());
  }
};

// ---- registration ----------------------------------------------------------------

TEST_F(BufferBuiltinsTest, RegisteredInTheirOrderWithTheirArgumentCounts) {
  std::size_t count = 0;
  const BuiltinListEntry* list = BufferBuiltins_List(&count);
  // Must stop the test on a mismatch: the loops below use count to index the 44-entry arrays.
  ASSERT_EQ(count, 44u);
  // The entries are expected to sit next to each other in the built-in table, so entry i is looked
  // up at first + i.
  const int32_t first = BuiltinFunction_IndexOf("buffer_create");
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_STREQ(list[i].name, kNames[i]);
    EXPECT_EQ(list[i].argCount, kCounts[i]) << kNames[i];
    const BuiltinFunction* entry = BuiltinFunction_Entry(first + static_cast<int32_t>(i));
    // Stops here on null, because the next two lines read through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, kNames[i]);
    EXPECT_EQ(entry->argCount, kCounts[i]) << kNames[i];
  }
  // The asynchronous entries get their bodies from their own module, as the
  // group's registration does; then no placeholder is left.
  AsyncSaveLoad_ProvideBuiltins();
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(first + static_cast<int32_t>(i))) << kNames[i];
  }
  // buffer_tell is registered with one argument and gets none here, so the call is refused with a
  // text that carries the built-in's name.
  EXPECT_EQ(Call("buffer_tell", {}).error, "buffer_tell() - wrong number of arguments");
}

// ---- create, delete, typed access ------------------------------------------------

TEST_F(BufferBuiltinsTest, CreateChecksSizeAlignmentAndKind) {
  // Each row breaks one argument and keeps the other two valid, so the message can only come from
  // the check for that argument.
  struct Case {
    int32_t size, kind, alignment;
    const char* error;
  };
  const Case cases[] = {
      {-1, BUFFER_GROW, 1, "buffer_create: Illegal size -1"},
      {8, BUFFER_GROW, 0, "buffer_create: Illegal alignment size 0"},
      {8, BUFFER_GROW, 1025, "buffer_create: Illegal alignment size 1025"},
      {8, 7, 1, "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer"},
  };
  for (const Case& c : cases) {
    const Outcome o = Call("buffer_create", {c.size, c.kind, c.alignment});
    EXPECT_EQ(o.error, c.error);
    // A refused create returns the plain number -1, not a handle, so the kind is VALUE_REAL rather
    // than VALUE_REF.
    EXPECT_EQ(o.kind, VALUE_REAL);
    EXPECT_EQ(o.real, -1);
  }
  // None of the refused calls left a buffer behind. That is also why the next Create is expected
  // to return slot 0, which the literal indices below rely on.
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), 0);
  EXPECT_EQ(Create(8, BUFFER_WRAP, 300), 0);
  // An alignment is rounded up to a power of two: 300 lies between 256 and 512, so 512 is stored.
  EXPECT_EQ(Call("buffer_get_alignment", {BufferRef(0)}).real, 512);
  EXPECT_EQ(Call("buffer_get_type", {BufferRef(0)}).real, BUFFER_WRAP);
  EXPECT_EQ(Call("buffer_get_size", {0}).real, 8);  // a plain number names a buffer too
}

TEST_F(BufferBuiltinsTest, DeleteRefusesABufferInUseAndReusesTheSlot) {
  // Fills slots 0 to 4; the table was emptied in SetUp.
  for (int i = 0; i < 5; ++i) Create(4, BUFFER_FIXED);
  Buffer_Get(2)->useCount = 1;  // a pending asynchronous load
  EXPECT_EQ(Call("buffer_delete", {BufferRef(2)}).error, "Cannot delete buffer, it's in use by 1 others");
  // The refused delete must leave the buffer in place, not only report the error.
  EXPECT_NE(Buffer_Get(2), nullptr);

  EXPECT_EQ(Call("buffer_delete", {BufferRef(3)}).error, "");
  EXPECT_EQ(Buffer_Get(3), nullptr);
  EXPECT_EQ(Call("buffer_delete", {BufferRef(3)}).error, "");  // an empty slot: nothing
  // The freed slot 3 is taken again instead of a new slot 5. An old handle with index 3 therefore
  // names the new buffer from here on.
  EXPECT_EQ(Create(4, BUFFER_FIXED), 3);

  // 1 << 20 is 1048576, far past the table, and raises the range error. An index inside the table
  // whose slot is empty, like 3 above, is ignored quietly.
  EXPECT_EQ(Call("buffer_delete", {1 << 20}).error, RangeError("buffer_delete", 1 << 20));
  // Every way out released "Buffer_Alloc": another thread can take it.
  bool free = false;
  // The check has to run on another thread: a lock that its owner may enter again would let this
  // thread in even if a call had left it held. The thread that enters also leaves.
  std::thread other([&free] {
    free = Buffer_AllocMutex().TryEnter();
    if (free) Buffer_AllocMutex().Leave();
  });
  // Joining before free is read makes sure the other thread has finished writing it.
  other.join();
  EXPECT_TRUE(free);
}

TEST_F(BufferBuiltinsTest, WriteAndReadReportTheirFailures) {
  const int32_t b = Create(4, BUFFER_FIXED);
  EXPECT_EQ(Call("buffer_write", {BufferRef(b), BUFFER_U16, 0x0201}).real, 0);
  // The U16 before it moved the position to 2, so only 2 of 4 bytes remain and an 8-byte F64
  // cannot fit. Lack of room and an unknown type come back as result codes, whereas a value of the
  // wrong kind raises.
  EXPECT_EQ(Call("buffer_write", {BufferRef(b), BUFFER_F64, 1.5}).real, BUFFER_ERR_NO_ROOM);
  EXPECT_EQ(Call("buffer_write", {BufferRef(b), 99, 1}).real, BUFFER_ERR_TYPE);
  EXPECT_EQ(Call("buffer_write", {BufferRef(b), BUFFER_U8, Undefined()}).error,
            "buffer_write: argument 3 incorrect type (undefined) expecting a Number (ZqrGR)");

  Call("buffer_seek", {BufferRef(b), BUFFER_SEEK_START, 0});
  const Outcome u16 = Call("buffer_read", {BufferRef(b), BUFFER_U16});
  EXPECT_EQ(u16.kind, VALUE_INT32);
  EXPECT_EQ(u16.real, 0x0201);
  // The U16 read left 2 bytes and a U32 needs 4. Reading past the end raises and also returns 0.
  const Outcome past = Call("buffer_read", {BufferRef(b), BUFFER_U32});
  EXPECT_EQ(past.error, "Attempting to read from outside the buffer, returning 0");
  EXPECT_EQ(past.real, 0);
  EXPECT_EQ(Call("buffer_read", {BufferRef(b), 42}).error, "");  // an unknown type: 0 quietly

  // A stored -3.0 is a value, not a failure.
  const int32_t f = Create(8, BUFFER_FIXED);
  Call("buffer_write", {BufferRef(f), BUFFER_F64, -3.0});
  Call("buffer_seek", {BufferRef(f), BUFFER_SEEK_START, 0});
  const Outcome minusThree = Call("buffer_read", {BufferRef(f), BUFFER_F64});
  EXPECT_EQ(minusThree.error, "");
  EXPECT_EQ(minusThree.real, -3.0);

  Call("buffer_delete", {BufferRef(f)});
  // After the delete the index is still inside the table but its slot is empty. buffer_read and
  // buffer_tell raise for that, unlike buffer_delete.
  EXPECT_EQ(Call("buffer_read", {BufferRef(f), BUFFER_U8}).error, "Illegal Buffer Index " + std::to_string(f));
  const Outcome emptySlot = Call("buffer_tell", {BufferRef(f)});
  EXPECT_EQ(emptySlot.error, "Illegal Buffer Index " + std::to_string(f));
  EXPECT_EQ(emptySlot.real, -1);
}

TEST_F(BufferBuiltinsTest, PeekPokeSeekFillAndResize) {
  const int32_t b = Create(6, BUFFER_FIXED);
  Call("buffer_poke", {BufferRef(b), 1, BUFFER_U8, 200});
  EXPECT_EQ(Call("buffer_peek", {BufferRef(b), 1, BUFFER_U8}).real, 200);
  // A U32 at offset 5 would need bytes 5 to 8 of a 6-byte buffer, so the peek gives undefined.
  EXPECT_EQ(Call("buffer_peek", {BufferRef(b), 5, BUFFER_U32}).kind, VALUE_UNDEFINED);
  // Poke and peek work at the offset they are given; the position is still 0 after both.
  EXPECT_EQ(Call("buffer_tell", {BufferRef(b)}).real, 0);
  // From the end the offset counts backwards: 6 - 2 = 4. The call returns the new position.
  EXPECT_EQ(Call("buffer_seek", {BufferRef(b), BUFFER_SEEK_END, 2}).real, 4);

  // Size -1 means the rest of the buffer, here all 6 bytes from offset 0.
  Call("buffer_fill", {BufferRef(b), 0, BUFFER_U8, 7, -1});
  EXPECT_EQ(Bytes(b), std::string(6, '\x07'));
  // The position is 4 from the seek above. Cutting the size to 3 leaves it outside, so it goes
  // back to 0 rather than to the new end.
  Call("buffer_resize", {BufferRef(b), 3});
  EXPECT_EQ(Call("buffer_get_size", {BufferRef(b)}).real, 3);
  EXPECT_EQ(Call("buffer_tell", {BufferRef(b)}).real, 0);  // the position fell outside

  EXPECT_EQ(Call("buffer_sizeof", {BUFFER_F64}).real, 8);
  // Strings have no fixed length, so their size is reported as 0.
  EXPECT_EQ(Call("buffer_sizeof", {BUFFER_STRING}).real, 0);
  const Outcome address = Call("buffer_get_address", {BufferRef(b)});
  EXPECT_EQ(address.kind, VALUE_PTR);
  // The pointer is the buffer's own storage, not a copy.
  EXPECT_EQ(address.pointer, Buffer_Get(b)->data);
}

TEST_F(BufferBuiltinsTest, ExistsNeverRaises) {
  const int32_t b = Create(1, BUFFER_GROW);
  RValue list{};
  RValue_InitRef(&list, 0x2000001, b);  // a ds_list handle with the same index
  RValue i64{};
  RValue_InitInt64(&i64, b);
  const std::string number = std::to_string(b);
  struct Case {
    Arg arg;
    bool exists;
  };
  // The buffer may be named by a handle, a number, a 64-bit integer or a text of digits. A handle
  // of another type with the same index does not count, and neither do undefined, other text, or
  // indices that hold no buffer.
  const Case cases[] = {
      {BufferRef(b), true}, {b, true},        {number.c_str(), true},        {i64, true},     {Undefined(), false},
      {-1, false},          {b + 1, false},   {"text", false},     {list, false},   {BufferRef(1000), false},
  };
  for (const Case& c : cases) {
    const Outcome o = Call("buffer_exists", {c.arg});
    EXPECT_EQ(o.error, "");
    // The answer is a boolean for each of these arguments, even those that are not numbers at all.
    EXPECT_EQ(o.kind, VALUE_BOOL);
    EXPECT_EQ(o.real != 0, c.exists) << RValue_KindName(&c.arg.v);
  }
}

TEST_F(BufferBuiltinsTest, QuietAndLoudEmptySlots) {
  const int32_t b = Create(1, BUFFER_GROW);
  Call("buffer_delete", {BufferRef(b)});
  // These two answer -1 without an error for an empty slot and for text that is not a number,
  // where buffer_tell raises for an empty slot.
  for (const char* name : {"buffer_get_type", "buffer_get_alignment"}) {
    const Outcome empty = Call(name, {BufferRef(b)});
    EXPECT_EQ(empty.error, "") << name;
    EXPECT_EQ(empty.real, -1) << name;
    const Outcome text = Call(name, {"abc"});
    EXPECT_EQ(text.error, "") << name;
    EXPECT_EQ(text.real, -1) << name;
  }
  // An index outside the table raises the range error, even from buffer_get_type, which stays
  // quiet about an empty slot.
  EXPECT_EQ(Call("buffer_get_size", {-1}).error, RangeError("buffer_get_size", -1));
  EXPECT_EQ(Call("buffer_get_type", {-1}).error, RangeError("buffer_get_type", -1));
}

// ---- digests, Base64, the two ranges ---------------------------------------------

TEST_F(BufferBuiltinsTest, DigestVectors) {
  // The buffer is exactly 3 bytes long, because digests with size -1 cover the full size; spare
  // zero bytes would change each of them.
  const int32_t b = WithText("abc", BUFFER_FIXED, 3);
  EXPECT_EQ(Call("buffer_md5", {BufferRef(b), 0, -1}).text, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Call("buffer_sha1", {BufferRef(b), 0, -1}).text, "a9993e364706816aba3e25717850c26c9cd0d89d");
  const Outcome crc = Call("buffer_crc32", {BufferRef(b), 0, -1});
  EXPECT_EQ(crc.kind, VALUE_REAL);
  // The complement of the usual CRC-32 of "abc": 4294967295 - 891568578 = 3403398717.
  EXPECT_EQ(crc.real, 3403398717.0);
  EXPECT_EQ(Call("buffer_base64_encode", {BufferRef(b), 0, -1}).text, "YWJj");
  // Offset 1 and size 1 select just the "b".
  EXPECT_EQ(Call("buffer_base64_encode", {BufferRef(b), 1, 1}).text, "Yg==");

  const Outcome decoded = Call("buffer_base64_decode", {"YWJj"});
  ASSERT_EQ(decoded.kind, VALUE_REF);
  EXPECT_EQ(Bytes(decoded.refIndex), "abc");
  EXPECT_EQ(Call("buffer_get_type", {BufferRef(decoded.refIndex)}).real, BUFFER_GROW);
  // The decoded buffer is handed over with its position at the start, ready to be read.
  EXPECT_EQ(Call("buffer_tell", {BufferRef(decoded.refIndex)}).real, 0);

  const int32_t live = Buffer_CountInfo(nullptr, nullptr);
  EXPECT_EQ(Call("buffer_base64_decode", {"==="}).real, -1);
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), live);  // the empty result was discarded

  const int32_t wrap = Create(4, BUFFER_WRAP);
  // Writing from offset 3 of a 4-byte wrap buffer puts "a" at 3, then "b" and "c" at 0 and 1. Byte
  // 2 is never touched and stays 0.
  Call("buffer_base64_decode_ext", {BufferRef(wrap), "YWJj", 3});
  EXPECT_EQ(Bytes(wrap), std::string("bc\0a", 4));

  const int32_t empty = Create(0, BUFFER_GROW);
  // With no bytes to digest the result is left undefined instead of the MD5 of an empty input.
  EXPECT_EQ(Call("buffer_md5", {BufferRef(empty), 0, -1}).kind, VALUE_UNDEFINED);
}

TEST_F(BufferBuiltinsTest, ContentsUseTheUsedSizeDigestsTheFullSize) {
  const int32_t b = WithText("abc", BUFFER_FIXED, 8);  // 3 of 8 bytes used
  // For Base64, compression and saving, size -1 stops at the used size, so only "abc" is taken.
  EXPECT_EQ(Call("buffer_base64_encode", {BufferRef(b), 0, -1}).text, "YWJj");
  // The CRC with size -1 takes all 8 bytes, including five zeros, and so differs from that of
  // "abc". Asking for 3 bytes outright gives the known value.
  EXPECT_NE(Call("buffer_crc32", {BufferRef(b), 0, -1}).real, 3403398717.0);
  EXPECT_EQ(Call("buffer_crc32", {BufferRef(b), 0, 3}).real, 3403398717.0);

  const Outcome packed = Call("buffer_compress", {BufferRef(b), 0, -1});
  ASSERT_EQ(packed.kind, VALUE_REF);
  const Outcome unpacked = Call("buffer_decompress", {BufferRef(packed.refIndex)});
  ASSERT_EQ(unpacked.kind, VALUE_REF);
  EXPECT_EQ(Bytes(unpacked.refIndex), "abc");

  Call("buffer_save", {BufferRef(b), "used.bin"});
  EXPECT_EQ(ReadBytes(save + "/used.bin"), "abc");
}

// ---- compression -----------------------------------------------------------------

TEST_F(BufferBuiltinsTest, CompressionKeepsTheKindAndRefusesBadInput) {
  std::string text;
  // The rows repeat every 17 lines, so the text of 19232 bytes compresses well below the quarter
  // of its length that is demanded below.
  for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i % 17) + ";";
  const int32_t b = WithText(text.c_str(), BUFFER_GROW, 0);
  const Outcome packed = Call("buffer_compress", {BufferRef(b), 0, -1});
  ASSERT_EQ(packed.kind, VALUE_REF);
  IBuffer* p = Buffer_Get(packed.refIndex);
  EXPECT_EQ(p->kind, BUFFER_GROW);
  EXPECT_LT(p->size, static_cast<int32_t>(text.size()) / 4);
  // A grow result starts at position 0, unlike the fast result further down.
  EXPECT_EQ(p->position, 0);
  const Outcome back = Call("buffer_decompress", {BufferRef(packed.refIndex)});
  ASSERT_EQ(back.kind, VALUE_REF);
  EXPECT_EQ(Bytes(back.refIndex), text);

  // A fast source gives a fast result whose position is its end.
  const int32_t fast = Create(64, BUFFER_FAST);
  for (int i = 0; i < 64; ++i) Call("buffer_write", {BufferRef(fast), BUFFER_U8, i % 4});
  const Outcome fastPacked = Call("buffer_compress", {BufferRef(fast), 0, -1});
  ASSERT_EQ(fastPacked.kind, VALUE_REF);
  EXPECT_EQ(Call("buffer_get_type", {BufferRef(fastPacked.refIndex)}).real, BUFFER_FAST);
  EXPECT_EQ(Call("buffer_tell", {BufferRef(fastPacked.refIndex)}).real,
            Call("buffer_get_size", {BufferRef(fastPacked.refIndex)}).real);

  // A bad stream raises no script error: the call returns -1 and the reason goes to the output
  // console, so the capture must exist before the call.
  CConsoleCapture output(PlatformConsole::Output);
  const int32_t junk = WithText("not compressed at all");
  EXPECT_EQ(Call("buffer_decompress", {BufferRef(junk)}).real, -1);
  EXPECT_NE(output.Text().find("inflate failed with error:"), std::string::npos);
  // The buffer has a size of 8 but a used size of 0, so there is nothing to compress and no buffer
  // is made.
  EXPECT_EQ(Call("buffer_compress", {BufferRef(Create(8, BUFFER_FIXED)), 0, -1}).real, -1);  // nothing used

  Call("buffer_delete", {BufferRef(junk)});
  // Both raise for an empty slot, with a text that names the built-in but not the index.
  EXPECT_EQ(Call("buffer_compress", {BufferRef(junk), 0, -1}).error, "Error in buffer_compress(): Illegal Buffer Index");
  EXPECT_EQ(Call("buffer_decompress", {BufferRef(junk)}).error, "Error in buffer_decompress(): Illegal Buffer Index");
}

// ---- copies ------------------------------------------------------------------------

TEST_F(BufferBuiltinsTest, CopyChecksBothBuffers) {
  const int32_t a = WithText("abcdef", BUFFER_FIXED, 6);
  const int32_t b = Create(4, BUFFER_FIXED);
  // Takes "cde" from offset 2 and places it at offset 1, so byte 0 of the destination keeps its
  // zero.
  EXPECT_EQ(Call("buffer_copy", {BufferRef(a), 2, 3, BufferRef(b), 1}).real, 0);
  EXPECT_EQ(Bytes(b), std::string("\0cde", 4));
  // One buffer as both ends is refused outright, even though byte 0 and byte 1 do not overlap.
  EXPECT_EQ(Call("buffer_copy", {BufferRef(a), 0, 1, BufferRef(a), 1}).error,
            "Source and Destination buffers can't be the same");
  Call("buffer_delete", {BufferRef(b)});
  // The same empty slot is tried on either side, since source and destination have separate texts.
  EXPECT_EQ(Call("buffer_copy", {BufferRef(b), 0, 1, BufferRef(a), 0}).error,
            "Illegal Source Buffer Index " + std::to_string(b));
  EXPECT_EQ(Call("buffer_copy", {BufferRef(a), 0, 1, BufferRef(b), 0}).error,
            "Illegal Destination Buffer Index " + std::to_string(b));
}

TEST_F(BufferBuiltinsTest, CopyStrideFollowsTheDestinationKind) {
  const int32_t src = WithText("ABCDEFGHIJKL", BUFFER_FIXED, 12);
  // Three elements of 2 bytes taken every 4 bytes, placed every 3 bytes.
  struct Case {
    int32_t kind, size;
    int32_t destOffset;
    std::string bytes;
    int32_t used;
  };
  const Case cases[] = {
      // Fixed: element 2 would need offsets 8 and 9; 8 is outside, so it all stops there.
      {BUFFER_FIXED, 8, 2, std::string("\0\0AB\0EF\0", 8), 7},
      // Wrap: the third element continues at offset 0.
      {BUFFER_WRAP, 8, 2, std::string("IJAB\0EF\0", 8), 7},
      // Grow: resized to exactly max(q, q + r(c - 1)) + n = 2 + 6 + 2.
      {BUFFER_GROW, 4, 2, std::string("\0\0AB\0EF\0IJ", 10), 10},
  };
  for (const Case& c : cases) {
    const int32_t dst = Create(c.size, c.kind);
    // The arguments are source, source offset 0, element size 2, source stride 4, count 3,
    // destination, destination offset, destination stride 3. Element i is read at 4i and written
    // at 2 + 3i: "AB" to 2, "EF" to 5 and "IJ" to 8.
    EXPECT_EQ(Call("buffer_copy_stride", {BufferRef(src), 0, 2, 4, 3, BufferRef(dst), c.destOffset, 3}).error, "");
    EXPECT_EQ(Bytes(dst), c.bytes) << c.kind;
    // The used size is the end of the furthest byte written. "EF" at 5 ends at 7 for the fixed and
    // wrap buffers, and the part that wrapped to offset 0 does not change it; in the grow buffer
    // "IJ" ends at 10.
    EXPECT_EQ(Buffer_Get(dst)->usedSize, c.used) << c.kind;
  }
  // A negative source offset counts from the end.
  const int32_t tail = Create(2, BUFFER_FIXED);
  // Offset -2 in 12 bytes is 10, which gives "KL". With a count of 1 the zero strides are never
  // needed.
  Call("buffer_copy_stride", {src, -2, 2, 0, 1, tail, 0, 0});
  EXPECT_EQ(Bytes(tail), "KL");

  EXPECT_EQ(Call("buffer_copy_stride", {src, 0, -1, 1, 1, tail, 0, 1}).error, "Size cannot be a negative number");
  EXPECT_EQ(Call("buffer_copy_stride", {src, 0, 1, 1, -1, tail, 0, 1}).error, "Count cannot be a negative number");
  EXPECT_EQ(Call("buffer_copy_stride", {src, 0, 1, 1, 1, src, 0, 1}).error,
            "Source and Destination buffers can't be the same");
  // An index without a buffer is reported as source or destination together with its number, not
  // with the range text that buffer_delete uses.
  EXPECT_EQ(Call("buffer_copy_stride", {77, 0, 1, 1, 1, tail, 0, 1}).error, "Illegal Source Buffer Index 77");
  EXPECT_EQ(Call("buffer_copy_stride", {src, 0, 1, 1, 1, 77, 0, 1}).error, "Illegal Destination Buffer Index 77");
}

TEST_F(BufferBuiltinsTest, SetUsedSizeNeverLowersIt) {
  const int32_t b = WithText("abcd", BUFFER_FIXED, 10);
  // The used size is 4 after the text. Asking for 0 leaves it at 4, 7 raises it, 70 is cut to the
  // buffer size of 10, and a negative value raises an error.
  Call("buffer_set_used_size", {BufferRef(b), 0});
  EXPECT_EQ(Buffer_Get(b)->usedSize, 4);
  Call("buffer_set_used_size", {BufferRef(b), 7});
  EXPECT_EQ(Buffer_Get(b)->usedSize, 7);
  Call("buffer_set_used_size", {BufferRef(b), 70});
  EXPECT_EQ(Buffer_Get(b)->usedSize, 10);
  EXPECT_EQ(Call("buffer_set_used_size", {BufferRef(b), -2}).error, "Illegal size passed to buffer_set_used_size -2");
}

// ---- files ---------------------------------------------------------------------------

TEST_F(BufferBuiltinsTest, SaveAndLoadThroughTheSaveArea) {
  const int32_t b = WithText("0123456789", BUFFER_GROW);
  // The name is relative to the save area and may contain a folder; the file is then found under
  // save + "/slot". Success is reported as the number 0.
  const Outcome saved = Call("buffer_save", {BufferRef(b), "slot/one.dat"});
  EXPECT_EQ(saved.kind, VALUE_REAL);
  EXPECT_EQ(saved.real, 0);
  EXPECT_EQ(ReadBytes(save + "/slot/one.dat"), "0123456789");
  // Offset 4 and size 3 select "456". This file is the source for the buffer_load_ext check below.
  Call("buffer_save_ext", {BufferRef(b), "slot/two.dat", 4, 3});
  EXPECT_EQ(ReadBytes(save + "/slot/two.dat"), "456");

  const Outcome loaded = Call("buffer_load", {"slot/one.dat"});
  ASSERT_EQ(loaded.kind, VALUE_REF);
  EXPECT_EQ(Bytes(loaded.refIndex), "0123456789");
  // buffer_load always has to choose a kind itself; the loaded buffer is a grow buffer with
  // alignment 1.
  EXPECT_EQ(Call("buffer_get_type", {BufferRef(loaded.refIndex)}).real, BUFFER_GROW);
  EXPECT_EQ(Call("buffer_get_alignment", {BufferRef(loaded.refIndex)}).real, 1);

  const int32_t fixed = Create(6, BUFFER_FIXED);
  Call("buffer_load_ext", {BufferRef(fixed), "slot/two.dat", 2});
  // The literal is split because "\0456" would be read as the octal escape \045 followed by a 6.
  EXPECT_EQ(Bytes(fixed), std::string("\0\0" "456\0", 6));
  // Reads from file offset 8 with size 5 into buffer offset 0. The file has 10 bytes, so only "89"
  // arrives, and the bytes from the earlier load stay where they were.
  Call("buffer_load_partial", {BufferRef(fixed), "slot/one.dat", 8, 5, 0});
  EXPECT_EQ(Bytes(fixed), std::string("89" "456\0", 6));

  // The name exists only in the program folder, so the load has to fall back to it after the save
  // area.
  WriteBytes(prog + "/shipped.dat", "bundle");
  const Outcome shipped = Call("buffer_load", {"shipped.dat"});
  ASSERT_EQ(shipped.kind, VALUE_REF);
  EXPECT_EQ(Bytes(shipped.refIndex), "bundle");

  CConsoleCapture debug(PlatformConsole::Debug);
  const int32_t live = Buffer_CountInfo(nullptr, nullptr);
  // A file that cannot be opened is not a script error: the call returns -1, writes one line to
  // the debug console, and leaves no extra buffer in the table.
  const Outcome missing = Call("buffer_load", {"nowhere.dat"});
  EXPECT_EQ(missing.error, "");
  EXPECT_EQ(missing.real, -1);
  EXPECT_EQ(debug.Text(), "ERROR!!! :: Failed to open file: nowhere.dat for buffer_load()\n");
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), live);
}

// ---- surfaces and vertex buffers --------------------------------------------------------

TEST_F(BufferBuiltinsTest, SurfaceFormsRaiseForAMissingSurface) {
  // With an empty set of hooks no surface can be found, so the calls must raise. The earlier hooks
  // are kept and put back at the end, since they are shared by the whole program.
  const BufferGraphicsHooks previous = Buffer_SetGraphicsHooks(BufferGraphicsHooks{});
  const int32_t b = Create(16, BUFFER_GROW);
  for (const char* name : {"buffer_get_surface", "buffer_set_surface"}) {
    EXPECT_EQ(Call(name, {BufferRef(b), 3, 0}).error, "surface does not exist 3") << name;
  }
  for (const char* name : {"buffer_get_surface_depth", "buffer_set_surface_depth"}) {
    const Outcome o = Call(name, {BufferRef(b), 3, 0});
    EXPECT_EQ(o.error, "surface does not exist 3") << name;
    // The depth forms also return a false boolean next to the error.
    EXPECT_EQ(o.kind, VALUE_BOOL);
    EXPECT_EQ(o.real, 0);
  }
  Buffer_SetGraphicsHooks(previous);
}

// Vertex buffers 0 (4 vertices of format 7, 3 bytes each), 1 frozen,
// 2 empty, 3 with a format that does not exist.
struct FakeVertices {
  // Vertex i holds the values 10i, 10i + 1 and 10i + 2 and starts at byte 3i, so a copied byte
  // shows which vertex it came from.
  static inline uint8_t bytes[12] = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32};
  // Each index above 0 carries exactly one fault, which lets a test pick the check it wants to
  // reach. Any index outside 0 to 3 is reported as not existing.
  static bool Get(int32_t index, BufferVertexSource* out) {
    if (index < 0 || index > 3) return false;
    out->data = bytes;
    out->vertexCount = index == 2 ? 0 : 4;
    out->format = index == 3 ? 9 : 7;
    out->frozen = index == 1;
    return true;
  }
  // A size of 0 stands for an unknown format; only format 7 is known.
  static int32_t FormatBytes(int32_t format) { return format == 7 ? 3 : 0; }
};

// Adds the fake vertex hooks to the base fixture. They are installed after the base SetUp and
// removed before the base TearDown.
class BufferVertexTest : public BufferBuiltinsTest {
 protected:
  void SetUp() override {
    BufferBuiltinsTest::SetUp();
    BufferGraphicsHooks hooks;
    hooks.vertexBufferGet = &FakeVertices::Get;
    hooks.vertexFormatBytes = &FakeVertices::FormatBytes;
    // Setting hooks returns the set that was active, which TearDown restores.
    previous_ = Buffer_SetGraphicsHooks(hooks);
  }
  void TearDown() override {
    Buffer_SetGraphicsHooks(previous_);
    BufferBuiltinsTest::TearDown();
  }
  BufferGraphicsHooks previous_;
};

TEST_F(BufferVertexTest, ChecksRunInTheirOrder) {
  const int32_t dest = Create(4, BUFFER_FIXED);
  struct Case {
    const char* name;
    std::vector<int32_t> args;  // the destination buffer is passed as a number
    const char* error;
  };
  // Some rows break two rules to show which is checked first: {1, 0, 0} has a frozen buffer and
  // alignment 0 and reports frozen. Start vertex 4 is one past the last, 3. An unknown format
  // counts as empty in buffer_create_from_vertex_buffer, but the other two forms name it.
  const Case cases[] = {
      {"buffer_create_from_vertex_buffer", {8, 0, 1}, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
      {"buffer_create_from_vertex_buffer", {1, 0, 0}, "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
      {"buffer_create_from_vertex_buffer", {2, 0, 0}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
      {"buffer_create_from_vertex_buffer", {3, 0, 1}, "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
      {"buffer_create_from_vertex_buffer", {0, 0, 0}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
      {"buffer_create_from_vertex_buffer_ext", {0, 0, 2048, 0, 1}, "buffer_create_from_vertex_buffer_ext: Illegal alignment size"},
      {"buffer_create_from_vertex_buffer_ext", {0, 0, 1, 0, 0}, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
      {"buffer_create_from_vertex_buffer_ext", {0, 0, 1, 4, 1}, "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
      {"buffer_create_from_vertex_buffer_ext", {3, 0, 1, 0, 1}, "buffer_create_from_vertex_buffer_ext: vertex format is invalid."},
      {"buffer_copy_from_vertex_buffer", {-1, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
      {"buffer_copy_from_vertex_buffer", {1, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
      {"buffer_copy_from_vertex_buffer", {2, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
      {"buffer_copy_from_vertex_buffer", {0, 0, -3, dest, 0}, "buffer_copy_from_vertex_buffer: Specified number of verts invalid."},
      {"buffer_copy_from_vertex_buffer", {0, -1, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
      {"buffer_copy_from_vertex_buffer", {3, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: vertex format is invalid."},
      {"buffer_copy_from_vertex_buffer", {0, 0, 1, 500, 0}, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
  };
  for (const Case& c : cases) {
    Outcome o;
    // An initializer_list cannot be made from a vector of run-time length, so the two shapes in
    // the table are written out: three arguments for the plain create, five for the others.
    if (c.args.size() == 3) {
      o = Call(c.name, {c.args[0], c.args[1], c.args[2]});
    } else {
      o = Call(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
    }
    EXPECT_EQ(o.error, c.error) << c.name;
  }
  // The single buffer left is dest.
  EXPECT_EQ(Buffer_CountInfo(nullptr, nullptr), 1);  // no buffer was left behind
  EXPECT_EQ(Call("buffer_create_from_vertex_buffer", {8, 0, 1}).real, -1);
}

TEST_F(BufferVertexTest, CopiesVertexBytes) {
  RValue vb{};
  RValue_InitRef(&vb, 0x8000002, 0);
  // Takes all 4 vertices of 3 bytes, so size and used size are both 12. The vertex buffer is named
  // by a handle here, where the table above used plain numbers.
  const Outcome all = Call("buffer_create_from_vertex_buffer", {vb, BUFFER_FIXED, 4});
  ASSERT_EQ(all.kind, VALUE_REF);
  EXPECT_EQ(Bytes(all.refIndex), std::string(reinterpret_cast<char*>(FakeVertices::bytes), 12));
  EXPECT_EQ(Buffer_Get(all.refIndex)->usedSize, 12);
  EXPECT_EQ(Buffer_Get(all.refIndex)->alignment, 4);

  // Starts at vertex 2 and asks for 10, but only vertices 2 and 3 exist. The expected bytes are
  // 20, 21, 22, 30, 31, 32 in hexadecimal.
  const Outcome run = Call("buffer_create_from_vertex_buffer_ext", {vb, BUFFER_GROW, 1, 2, 10});  // cut to 2
  ASSERT_EQ(run.kind, VALUE_REF);
  EXPECT_EQ(Bytes(run.refIndex), std::string("\x14\x15\x16\x1e\x1f\x20", 6));

  const int32_t grow = Create(2, BUFFER_GROW);
  // Copies vertex 1 to offset 4 of a 2-byte grow buffer. It grows to 4 + 3 = 7 bytes and the gap
  // before the vertex is zero.
  Call("buffer_copy_from_vertex_buffer", {vb, 1, 1, BufferRef(grow), 4});
  EXPECT_EQ(Bytes(grow), std::string("\0\0\0\0\x0a\x0b\x0c", 7));
  const int32_t wrap = Create(4, BUFFER_WRAP);
  // Vertex 3 is 30, 31, 32. From offset 2 of 4 bytes the first two land at 2 and 3 and the last
  // wraps to 0, leaving byte 1 at zero.
  Call("buffer_copy_from_vertex_buffer", {vb, 3, 1, BufferRef(wrap), 2});
  EXPECT_EQ(Bytes(wrap), std::string("\x20\0\x1e\x1f", 4));
}

}  // namespace

}  // namespace buffer_builtins_test
