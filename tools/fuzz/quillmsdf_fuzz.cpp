// Fuzz target of the text library's MSDF font adder: the input is written
// as the description of sprite 0 ("fuzz_msdf.json" in the program folder)
// and the adder runs on it. It must either register the font or stop with
// the library's own error ("Quill:\n..."); on a refusal no decoded map may
// stay behind, and on success only the record's shared kerning map does
// once the record is destroyed.
// Standalone (scripts/fuzz.sh) it sets up a runtime with a one-sprite
// project on its first input. The test suite links it with
// -DQUILLMSDF_FUZZ_IN_TESTS and calls QuillMsdfFuzz_OneInput inside its own
// fixture, whose project has the sprite.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/data/DsCore.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"

extern "C" int QuillMsdfFuzz_OneInput(const uint8_t* data, size_t size);

namespace {

CValue QuillMsdfBuiltin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// A broken promise: says which before stopping.
[[noreturn]] void QuillMsdfFail(const char* why, const std::string& detail = "") {
  std::fprintf(stderr, "quillmsdf: %s %s\n", why, detail.c_str());
  __builtin_trap();
}

}  // namespace

extern "C" int QuillMsdfFuzz_OneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  const std::string path = LoadSave_ProgramDirectory() + "fuzz_msdf.json";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  CConsoleCapture quiet;
  CConsoleCapture quietDebug(PlatformConsole::Debug);
  const int32_t maps = DsMap_Stats(nullptr, nullptr);
  const int32_t lists = DsList_Stats(nullptr, nullptr);
  CValue sprite(0);
  RValue* args[] = {&sprite.v};
  CTryBlock t;
  try {
    CValue result;
    qxl_Script___quill_font_add_msdf_from_project(nullptr, nullptr, &result.v, 1, args);
  } catch (ZqrQXLException& e) {
    t.Caught(e);
    if (std::string(e.what()).rfind("Quill:\n", 0) != 0) QuillMsdfFail("not the library's error:", e.what());
    if (DsMap_Stats(nullptr, nullptr) != maps || DsList_Stats(nullptr, nullptr) != lists)
      QuillMsdfFail("a refused description left maps behind");
    return 0;
  }
  CValue fonts;
  qxl_Script___quill_get_font_data_map(nullptr, nullptr, &fonts.v, 0, nullptr);
  const CValue font = QuillMsdfBuiltin("ds_map_find_value", {fonts, "fuzz_msdf"});
  if (font.Obj() == nullptr) QuillMsdfFail("no font registered");
  CValue destroy = QuillMsdfBuiltin("variable_struct_get", {font, "__destroy"});
  CValue ignored;
  Method_Call(Script_Instance(font.Obj()), nullptr, &ignored.v, 0, &destroy.v, nullptr);
  if (DsMap_Stats(nullptr, nullptr) != maps + 1 || DsList_Stats(nullptr, nullptr) != lists)
    QuillMsdfFail("an added font left more than its kerning map behind");
  return 0;
}

#ifndef QUILLMSDF_FUZZ_IN_TESTS

#include <cstdlib>

#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/text/system/TextHooks.h"

namespace {

void Put(RValue* result, const CValue& value) { RValue_Assign(result, &value.v); }
void SpriteName(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Put(r, "fuzz_msdf"); }
void SpriteSide(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Put(r, 64); }
void SpriteTexture(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Put(r, 2000); }
void Texel(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Put(r, 1.0 / 256); }
void SpriteUvs(RValue* r, CInstance* self, CInstance* other, int32_t, RValue*) {
  const double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  CValue array = Script_CallBuiltin(self, other, BuiltinFunction_IndexOf("array_create"), {8, 0});
  for (int32_t i = 0; i < 8; ++i) array[i] = CValue(uvs[i]);
  Put(r, array);
}
void NoTags(RValue* r, CInstance* self, CInstance* other, int32_t, RValue*) {
  Put(r, Script_CallBuiltin(self, other, BuiltinFunction_IndexOf("array_create"), {0}));
}
RValue* GlyphData(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  RValue* cell = GlobalStruct->FindNamedVariable("quillmsdf_glyph_data");
  if (cell != nullptr) RValue_Assign(result, cell);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    CConsoleCapture quiet;
    TextLib_Register();
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    static char folder[] = "/tmp/quillmsdf_fuzz_XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    LoadSave_SetProgramDirectory(folder);
    LoadSave_SetSaveDirectory(folder);
    BuiltinFunction_Replace("sprite_get_name", &SpriteName);
    BuiltinFunction_Replace("sprite_get_width", &SpriteSide);
    BuiltinFunction_Replace("sprite_get_height", &SpriteSide);
    BuiltinFunction_Replace("sprite_get_texture", &SpriteTexture);
    BuiltinFunction_Replace("sprite_get_uvs", &SpriteUvs);
    BuiltinFunction_Replace("texture_get_texel_width", &Texel);
    BuiltinFunction_Replace("texture_get_texel_height", &Texel);
    BuiltinFunction_Replace("asset_get_tags", &NoTags);
    CValue glyphData = CValue::NewStruct();
    const CValue bidi = QuillMsdfBuiltin("ds_map_create", {});
    glyphData.Obj()->SetNamedValue("__bidi_map", &bidi.v, RVALUE_FLAG_ALL_PROPERTIES);
    GlobalStruct->SetNamedValue("quillmsdf_glyph_data", &glyphData.v, RVALUE_FLAG_ALL_PROPERTIES);
    TextLib_Hooks.glyphData = &GlyphData;
    // The font data map lives for the run: made before any count is taken.
    CValue fonts;
    qxl_Script___quill_get_font_data_map(nullptr, nullptr, &fonts.v, 0, nullptr);
    return true;
  }();
  (void)ready;
  return QuillMsdfFuzz_OneInput(data, size);
}

#endif
