// The hash and base64 built-ins: digest forms, the 16-bit form of text,
// files from either root, and base64 lengths and zero bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/data/FileRoots.h"
#include "engine/run/ZelvonGroup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Hash.h"
#include "tests/support/builtin_call.h"

namespace platform_hashes_test {

namespace {

// Calls the hash and base64 built-ins by name and compares their text results. Well-known digests
// pin the algorithms, and Md5Of then lets a test spell out the exact bytes a built-in should have
// hashed. Text turns a value of the wrong kind into a phrase that no expectation uses, which keeps
// it apart from the empty string a missing file gives.
std::string Text(const CValue& v) { return v.v.kind == VALUE_STRING ? RValue_StringText(&v.v) : "(not a string)"; }

// Takes a std::string because the 16-bit forms contain zero bytes, which a plain C string would
// end at. The output needs 33 characters: 32 hexadecimal digits and the terminator.
std::string Md5Of(const std::string& bytes) {
  MD5Context c;
  MD5_Begin(&c);
  MD5_AddBytes(&c, bytes.data(), static_cast<int64_t>(bytes.size()));
  MD5_Finish(&c);
  char out[33];
  MD5_DigestText(&c, out);
  return out;
}

class PlatformHashes : public ::testing::Test {
 protected:
  void SetUp() override {
    BuiltinFunction_Free();
    ZelvonGroup_Register();
  }
  void TearDown() override { BuiltinFunction_Free(); }
};

}  // namespace

TEST_F(PlatformHashes, DigestsAreLowerCaseHexOfTheirLengthForEmptyTextToo) {
  EXPECT_EQ(Text(CallBuiltin("md5_string_utf8", {CValue("")})), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Text(CallBuiltin("sha1_string_utf8", {CValue("")})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Text(CallBuiltin("md5_string_utf8", {CValue("abc")})), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Text(CallBuiltin("sha1_string_utf8", {CValue("abc")})), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(PlatformHashes, UnicodeFormHashesSixteenBitUnits) {
  const struct {
    const char* text;
    std::string units;
  } cases[] = {
      {"ab", std::string("a\0b\0", 4)},
      {"\xC3\xA9", std::string("\xE9\0", 2)},                    // U+00E9
      {"\xF0\x9F\x98\x80", std::string("\x00\xF6\x01\x00", 4)},  // U+1F600: low 16 bits, then the rest
      {"", std::string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(CallBuiltin("md5_string_unicode", {CValue(c.text)})), Md5Of(c.units));
  }
  EXPECT_EQ(Text(CallBuiltin("sha1_string_unicode", {CValue("")})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(PlatformHashes, FilesFromEitherRootAndEmptyWhenMissing) {
  const std::string savedSave = LoadSave_SaveDirectory(), savedProgram = LoadSave_ProgramDirectory();
  // The process id in the name keeps test runs that overlap from sharing a directory.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("platform_hashes_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "save");
  std::filesystem::create_directories(root / "program");
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before it is hashed. No line end is written, as the digest covers exactly these bytes.
  std::ofstream(root / "save" / "s.txt") << "abc";
  std::ofstream(root / "program" / "p.txt") << "hello";
  LoadSave_SetSaveDirectory((root / "save").string().c_str());
  LoadSave_SetProgramDirectory((root / "program").string().c_str());

  // Each file exists in one root only, so the two lookups show that both the save and the program
  // directory are searched.
  EXPECT_EQ(Text(CallBuiltin("md5_file", {CValue("s.txt")})), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Text(CallBuiltin("md5_file", {CValue("p.txt")})), Md5Of("hello"));
  EXPECT_EQ(Text(CallBuiltin("sha1_file", {CValue("s.txt")})), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A missing file gives an empty text and not the digest of no bytes. The second path uses a file
  // as if it were a directory.
  for (const char* missing : {"none.txt", "../program/p.txt/x"}) {
    EXPECT_EQ(Text(CallBuiltin("md5_file", {CValue(missing)})), "") << missing;
    EXPECT_EQ(Text(CallBuiltin("sha1_file", {CValue(missing)})), "") << missing;
  }

  // The directories are set back before the temporary tree is deleted, so the engine is not left
  // pointing into it.
  LoadSave_SetSaveDirectory(savedSave.c_str());
  LoadSave_SetProgramDirectory(savedProgram.c_str());
  std::filesystem::remove_all(root);
}

TEST_F(PlatformHashes, Base64RoundTripsAndDecodeEndsAtTheFirstZeroByte) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"hello", "aGVsbG8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Text(CallBuiltin("base64_encode", {CValue(c.plain)})), c.encoded);
    EXPECT_EQ(Text(CallBuiltin("base64_decode", {CValue(c.encoded)})), c.plain);
  }
  EXPECT_EQ(Text(CallBuiltin("base64_decode", {CValue("YQBi")})), "a");  // "a\0b"
}

}  // namespace platform_hashes_test
