// Explains why a library file failed to load, for the load failure line. It
// reads at most the first 64 bytes and the six bytes of the header the file
// points at, and every read is checked against the file's size, so a file of
// any content gives one finding and nothing else.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/script/extensions/NativeLibrary.h"

namespace {

// The program's own machine.
constexpr uint16_t kInspectGameMachine = 0x8664;

using InspectRead = std::function<bool(uint64_t at, void* out, size_t length)>;

// A linear search that gives "Unknown" for a value outside the table, so the result can always be
// printed with %s.
const char* InspectMachineName(uint16_t machine) {
  struct Entry {
    uint16_t machine;
    const char* name;
  };
  static constexpr Entry kMachines[] = {
      {0x14C, "x86/I386"},   {0x162, "R3000"},     {0x166, "R4000"},   {0x168, "R10000"}, {0x169, "WCEMIPSV2"},
      {0x184, "ALPHA"},      {0x1A2, "SH3"},       {0x1A3, "SH3DSP"},  {0x1A4, "SH3E"},   {0x1A6, "SH4"},
      {0x1A8, "SH5"},        {0x1C0, "ARM"},       {0x1C2, "THUMB"},   {0x1C4, "ARMNT"},  {0x1D3, "AM33"},
      {0x1F0, "POWERPC"},    {0x1F1, "POWERPCFP"}, {0x200, "IA64"},    {0x266, "MIPS16"}, {0x284, "ALPHA64"},
      {0x366, "MIPSFPU"},    {0x466, "MIPSFPU16"}, {0x520, "TRICORE"}, {0xCEF, "CEF"},    {0xEBC, "EBC"},
      {0x8664, "x64/AMD64"}, {0x9041, "M32R"},     {0xAA64, "ARM64"},  {0xC0EE, "CEE"},   {1, "TARGET_HOST"},
  };
  for (const Entry& e : kMachines) {
    if (e.machine == machine) return e.name;
  }
  return "Unknown";
}

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters: 4D
// 5A reads as 0x5A4D.
uint16_t InspectU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24 as
// an int would reach the sign bit.
uint32_t InspectU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Works through the file in stages and returns at the first that fails; an empty text means that
// nothing was found wrong. The bytes come through read, so the same checks serve a file on disk
// and a block in memory.
std::string InspectContent(uint64_t size, const InspectRead& read) {
  if (size == 0) return "The file is empty.";
  if (size <= 64) return "The file is too small to be a valid DLL.";
  uint8_t head[64];
  if (!read(0, head, sizeof(head))) return "Couldn't open the file for inspection.";
  const uint16_t word = InspectU16(head);
  if (word != 0x5A4D) {
    const uint16_t second = InspectU16(head + 2);
    const char* hint = "";
    // An ELF file starts 7F 45 4C 46, which reads as the words 0x457F and 0x464C.
    if (word == 0x457F && second == 0x464C) {
      hint = " Looks like a Mac/Linux binary (ELF).";
    } else if (((word == 0xFACE || word == 0xFACF) && second == 0xFEED) || (word == 0xFECA && second == 0xBEBA)) {
      // CE FA ED FE and CF FA ED FE are the 32-bit and 64-bit Mach-O starts, and CA FE BA BE is
      // the universal one.
      hint = " Looks like a Mac binary (DyLib).";
    }
    return Platform_Format("The file is not a valid DLL (expected a 0x5a4d signature, got 0x%04x).%s", word, hint);
  }
  // The last four bytes of the 64-byte head hold the position of the PE header.
  const uint32_t offset = InspectU32(head + 60);
  // Widened to 64 bits first, since an offset near 0xFFFFFFFF would wrap to a small number and
  // pass. With a size of 100, offset 81 is accepted and 82 is refused.
  if (uint64_t(offset) + 18 >= size) {
    return Platform_Format("The file is not a valid DLL (file size of %" PRIu64
                           "B is too small to fit a PE header at reported offset %u).",
                           size, offset);
  }
  uint8_t header[6];
  if (!read(offset, header, 4)) return "Couldn't check the PE signature for the file.";
  const uint32_t signature = InspectU32(header);
  // The bytes are 50 45 00 00, "PE" and two zeros.
  if (signature != 0x00004550) {
    return Platform_Format(
        "The file is not a valid DLL (expected PE header at offset %u to start with 0x00004550, got 0x%08x).", offset,
        signature);
  }
  if (!read(uint64_t(offset) + 4, header + 4, 2)) return "Couldn't check the PE signature for the file.";
  const uint16_t machine = InspectU16(header + 4);
  if (machine == kInspectGameMachine) return "";
  // These machines get the firm wording and others "Possible machine type". An x86 library reads
  // "Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64)."
  const bool known = machine == 0x14C || machine == 0x200 || machine == 0x8664 || machine == 0xAA64;
  return Platform_Format("%s mismatch - DLL is type %u (%s), game is type %u (%s).",
                         known ? "Machine type" : "Possible machine type", unsigned(machine),
                         InspectMachineName(machine), unsigned(kInspectGameMachine),
                         InspectMachineName(kInspectGameMachine));
}

}  // namespace

std::string DLL_InspectBytes(const uint8_t* data, uint64_t size) {
  return InspectContent(size, [&](uint64_t at, void* out, size_t length) {
    // Compares against the room left instead of adding at and length, which could wrap. At 60 of
    // 64 bytes, a read of 8 fails because only 4 remain.
    if (at > size || length > size - at) return false;
    std::memcpy(out, data + at, length);
    return true;
  });
}

std::string DLL_InspectFile(const char* path) {
  PlatformFileInfo info;
  if (path == nullptr || !PlatformFile_Stat(path, &info)) return "File doesn't exist.";
  if (info.isDirectory) return "Path points to a directory, not a file.";
  std::FILE* file = PlatformFile_Open(path, "rb");
  if (file == nullptr) return "Couldn't open the file for inspection.";
  // A size that is negative or zero counts as 0 and is reported as an empty file.
  const uint64_t size = info.size > 0 ? uint64_t(info.size) : 0;
  std::string finding = InspectContent(size, [&](uint64_t at, void* out, size_t length) {
    if (at > size || length > size - at) return false;
    if (std::fseek(file, long(at), SEEK_SET) != 0) return false;
    // A short read counts as a failure, for instance when the file shrank after its size was
    // taken.
    return std::fread(out, 1, length, file) == length;
  });
  // Nothing returns between the open and this close, so the file is closed whatever the finding.
  std::fclose(file);
  return finding;
}
