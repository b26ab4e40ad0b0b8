// Hash and base64 built-ins of the platform group. Invariant: results are
// lower-case hex of the digest of exactly the bytes described (UTF-8 text,
// its 16-bit units, or a file from the save area or the program folder);
// a missing or refused file gives the empty string.
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Hash.h"

namespace {

// The 16-bit form of UTF-8 text: a code point below 0x10000 is one unit; a
// larger one is two, its low 16 bits then the rest (code point >> 16),
// little-endian. A malformed byte stands for itself.
std::vector<uint8_t> PlatformHashUnicodeUnits(const char* text) {
  std::vector<uint8_t> bytes;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t n = std::strlen(text);
  const auto put = [&](uint32_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
  };
  for (size_t i = 0; i < n;) {
    const uint32_t c = s[i];
    size_t extra = 0;
    uint32_t cp = c;
    if (c >= 0xF0 && c < 0xF8) {
      extra = 3;
      cp = c & 0x07;
    } else if (c >= 0xE0) {
      extra = c < 0xF0 ? 2 : 0;
      cp = extra != 0 ? (c & 0x0F) : c;
    } else if (c >= 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    }
    bool ok = i + extra < n || extra == 0;
    for (size_t k = 1; ok && k <= extra; ++k) ok = (s[i + k] & 0xC0) == 0x80;
    if (!ok) {
      put(c);
      ++i;
      continue;
    }
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += extra + 1;
    if (cp < 0x10000) {
      put(cp);
    } else {
      put(cp & 0xFFFF);
      put(cp >> 16);
    }
  }
  return bytes;
}

// The file's bytes from the save area, else the program folder; false when
// it is in neither (or the name is refused there).
bool PlatformHashReadFile(const char* name, std::string* out) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, out);
  if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, out);
  return false;
}

std::string PlatformMd5Hex(const void* data, int64_t length) {
  MD5Context c;
  MD5_Begin(&c);
  MD5_AddBytes(&c, data, length);
  MD5_Finish(&c);
  char text[33];
  MD5_DigestText(&c, text);
  return text;
}

std::string PlatformSha1Hex(const void* data, int64_t length) {
  SHA1Context c;
  SHA1_Begin(&c);
  SHA1_AddBytes(&c, data, length);
  SHA1_Finish(&c);
  char text[41];
  SHA1_DigestText(&c, text);
  return text;
}

using PlatformDigestFn = std::string (*)(const void*, int64_t);

void PlatformHashUtf8(RValue* result, RValue* args, PlatformDigestFn digest) {
  const char* text = ZqrGS(args, 0);
  if (text == nullptr) text = "";
  RValue_AssignString(result, digest(text, static_cast<int64_t>(std::strlen(text))).c_str());
}

void PlatformHashUnicode(RValue* result, RValue* args, PlatformDigestFn digest) {
  const char* text = ZqrGS(args, 0);
  const std::vector<uint8_t> units = PlatformHashUnicodeUnits(text == nullptr ? "" : text);
  RValue_AssignString(result, digest(units.data(), static_cast<int64_t>(units.size())).c_str());
}

void PlatformHashFile(RValue* result, RValue* args, PlatformDigestFn digest) {
  const char* name = ZqrGS(args, 0);
  std::string bytes;
  if (name == nullptr || !PlatformHashReadFile(name, &bytes)) {
    RValue_AssignString(result, "");
    return;
  }
  RValue_AssignString(result, digest(bytes.data(), static_cast<int64_t>(bytes.size())).c_str());
}

}  // namespace

void F_Md5StringUtf8(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  PlatformHashUtf8(result, args, &PlatformMd5Hex);
}
void F_Md5StringUnicode(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  PlatformHashUnicode(result, args, &PlatformMd5Hex);
}
void F_Md5File(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  PlatformHashFile(result, args, &PlatformMd5Hex);
}
void F_Sha1StringUtf8(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  PlatformHashUtf8(result, args, &PlatformSha1Hex);
}
void F_Sha1StringUnicode(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  PlatformHashUnicode(result, args, &PlatformSha1Hex);
}
void F_Sha1File(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  PlatformHashFile(result, args, &PlatformSha1Hex);
}

void F_Base64Encode(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = ZqrGS(args, 0);
  if (text == nullptr) text = "";
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  // Room for the whole padded text and its terminator (a smaller buffer would
  // cut the text of two bytes and more).
  std::vector<char> out(static_cast<size_t>((length + 2) / 3) * 4 + 1, '\0');
  Base64_EncodeToBuffer(text, length, out.data(), static_cast<int32_t>(out.size()));
  RValue_AssignString(result, out.data());
}

void F_Base64Decode(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = ZqrGS(args, 0);
  if (text == nullptr) text = "";
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  std::vector<char> out(static_cast<size_t>(length) * 3 / 4 + 4, '\0');
  Base64_DecodeToBuffer(text, static_cast<int32_t>(out.size()), out.data(), true);
  RValue_AssignString(result, out.data());  // ends at the first zero byte
}
