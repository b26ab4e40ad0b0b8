// Fuzz target of fonts made from font files: any byte string is stored as a
// font file in the save area and goes through construction (FreeType's face,
// the glyph table, kerning, the cache texture) and glyph rendering into the
// cache, plain and as signed-distance fields. Nothing may be read or written
// outside the font's bytes, the glyph records or the cache texture.
// Built with -DFONT_FUZZ_WRITE_SEEDS it is instead a program that writes the
// installed DejaVu fonts to a folder as seeds (they are never stored here).
// The test suite links this file with -DFONT_FUZZ_IN_TESTS and calls
// FontFuzz_OneInput itself, under its own fixture.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/platform/Console.h"
#include "engine/platform/FontFolders.h"
#include "engine/value/Error.h"
#include "tools/fuzz/FuzzSeeds.h"

// One input against a prepared font table and save area.
extern "C" int FontFuzz_OneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  if (!LoadSave_WriteSaveFile("fuzz.ttf", data, size)) return 0;
  try {
    const int32_t index = Font_AddFile("fuzz.ttf", 12, false, false, 0, 255);
    CFontKvg* f = Font_Get(index);
    if (f != nullptr) {
      for (int32_t i = 0; i < f->GlyphCount() && i < 48; ++i) f->GetGlyph(f->Glyph(i)->ch, true);
      f->EnableSDF(true);
      for (int32_t i = 0; i < f->GlyphCount() && i < 8; ++i) f->GetGlyph(f->Glyph(i)->ch, true);
      Font_Delete(index);
    }
  } catch (const ZqrQXLException&) {
  }
  return 0;
}

#if defined(FONT_FUZZ_WRITE_SEEDS)

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* name : {"DejaVuSansMono.ttf", "DejaVuSans.ttf", "DejaVuSerif-Bold.ttf"}) {
    std::string bytes;
    if (LoadSave_ReadWholeFile((std::string("/usr/share/fonts/truetype/dejavu/") + name).c_str(), &bytes))
      seeds.emplace_back(bytes.begin(), bytes.end());
  }
  return FuzzSeeds_Main(argc, argv, seeds);
}

#elif !defined(FONT_FUZZ_IN_TESTS)

#include "engine/sprite/SpriteRegister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    Sprite_Register();
    char folder[] = "/tmp/font_fuzz_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    LoadSave_SetSaveDirectory(folder);
    Platform_SetFontFolders({});
    CConsoleCapture quiet;
    Font_Init();
  }
  return FontFuzz_OneInput(data, size);
}

#endif
