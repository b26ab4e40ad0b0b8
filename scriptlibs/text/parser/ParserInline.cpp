// In-line content and event tags: page breaks, no-break and zero-width
// spaces, direction marks, in-line sprites and surfaces, regions, typewriter
// events, typist sounds and sound playback.
// Invariant: content tags write fixed glyph rows only (each reserved before
// it is written, a space count all at once, so a huge count fails once and
// writes nothing); marking tags add control records and write no row.
#include <cmath>

#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserNames.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"

namespace quill_parser {
namespace inline_names {

QXL_BUILTIN(asset_get_index);
QXL_BUILTIN(asset_get_type);
QXL_BUILTIN(sprite_get_width);
QXL_BUILTIN(sprite_get_height);
QXL_BUILTIN(sprite_get_number);
QXL_BUILTIN(surface_get_width);
QXL_BUILTIN(surface_get_height);
QXL_BUILTIN(surface_get_texture);
QXL_BUILTIN(array_delete);

// asset_get_type's answers.
constexpr int kAssetSprite = 1;
constexpr int kAssetSound = 2;

}  // namespace inline_names

using namespace inline_names;

namespace {

// The columns an in-line image sets beyond a fixed row's; 15 and 17 belong
// to fonts and are cleared so that no font's value leaks into an image.
void SetImageColumns(const CScriptFrame& f, const CValue& grid, int32_t row) {
  f.Call(fn_ds_grid_set, {grid, row, GLYPH_SCALE, 1});
  f.Call(fn_ds_grid_set, {grid, row, GLYPH_MSDF_RANGE, CValue()});
  f.Call(fn_ds_grid_set, {grid, row, GLYPH_TEXTURE_FILTER, CValue()});
}

}  // namespace

void ParserRun::AddEvent(const CValue& name, const CValue& data) {
  AddControl(CONTROL_EVENT, f.New(qxl_id___quill_class_event, {name, data}));
}

bool ParserRun::RunInlineHandler(int32_t code) {
  switch (code) {
    case TAG_PAGE:
      WriteFixedRow(0, BIDI_ISOLATED, 0, fontLineHeight, 0);
      return true;
    case TAG_NBSP: {
      const double n = std::floor(QuillTag_NbspCount(f, tagParameters, tagParameterCount).Real());
      // Written so that NaN writes nothing too.
      if (!(n >= 1)) return true;
      // All rows reserved at once: a count past the grid's limit is one error.
      const double needed = glyphCount + n + 1;
      ReserveGlyphRows(needed);
      if (glyphCapacity < needed) return false;
      for (double i = 0; i < n; ++i) WriteFixedRow(160, BIDI_SYMBOL, fontSpaceWidth, fontLineHeight, fontSpaceWidth);
      return true;
    }
    case TAG_ZWSP:
      WriteFixedRow(8203, BIDI_WHITESPACE, 0, fontLineHeight, 0);
      return true;
    case TAG_R2L:
      WriteFixedRow(8207, BIDI_R2L, 0, fontLineHeight, 0);
      return true;
    case TAG_L2R:
      WriteFixedRow(8206, BIDI_L2R, 0, fontLineHeight, 0);
      return true;
    case TAG_SURFACE: {
      const CValue surface = f.Call(fn_real, {Part(1)});
      const CValue w = f.Call(fn_surface_get_width, {surface});
      const CValue h = f.Call(fn_surface_get_height, {surface});
      const CValue texture = f.Call(fn_surface_get_texture, {surface});
      WriteFixedRow(-2, BIDI_SYMBOL, w, h, w);
      const int32_t row = glyphCount - 1;
      SetImageColumns(f, glyphGrid, row);
      f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_TEXTURE, texture});
      f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_U0, 0});
      f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_U1, 1});
      f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_V0, 0});
      f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_V1, 1});
      return true;
    }
    case TAG_REGION:
      if (f.Call(fn_array_length, {tagParameters}) != 2) {
        Error("[region] tags must contain a name e.g. [region,This is a region]");
        return false;
      }
      AddControl(CONTROL_REGION, Part(1));
      return true;
    case TAG_REGION_END:
      AddControl(CONTROL_REGION, CValue());
      return true;
    case TAG_TYPIST_SOUND:
      if (f.Call(fn_array_length, {tagParameters}) != 5) {
        Error("[typistSound] tags must use the same arguments as .sound()");
        return false;
      }
      AddEvent("__quill_typist_sound__", tagParameters);
      return true;
    case TAG_TYPIST_SOUND_PER_CHAR: {
      const CValue parts = f.Call(fn_array_length, {tagParameters});
      if (parts != 4 && parts != 5) {
        Error("[typistSoundPerChar] tags must use the same arguments as .sound_per_char()");
        return false;
      }
      AddEvent("__quill_typist_sound_per_char__", tagParameters);
      return true;
    }
    default:
      // A code without a handler reads as an unknown name.
      Unrecognised();
      return true;
  }
}

bool ParserRun::TypewriterEvent() {
  // The event's data is the tag's arguments, still strings, without the name.
  f.Call(fn_array_delete, {tagParameters, 0, 1});
  AddEvent(tagCommandName, tagParameters);
  return true;
}

bool ParserRun::AssetTag() {
  const CValue& name = tagCommandName;
  const CValue type = f.Call(fn_asset_get_type, {name});
  if (type == kAssetSprite) {
    const CValue sprite = f.Call(fn_asset_get_index, {name});
    const CValue w = f.Call(fn_sprite_get_width, {sprite});
    const CValue h = f.Call(fn_sprite_get_height, {sprite});
    CValue image = 0;
    CValue speed = 1;
    if (tagParameterCount >= 2) {
      image = f.Call(fn_real, {Part(1)});
      speed = tagParameterCount >= 3 ? f.Call(fn_real, {Part(2)}) : CValue(0);
    }
    speed = speed * f.Call(qxl_Script___quill_image_speed_get, {sprite});
    if (speed != 0 && f.Call(fn_sprite_get_number, {sprite}) > 1) f.Self(var___has_animation) = true;
    WriteFixedRow(-1, BIDI_SYMBOL, w, h, w);
    const int32_t row = glyphCount - 1;
    SetImageColumns(f, glyphGrid, row);
    f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_SPRITE_INDEX, sprite});
    f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_IMAGE_INDEX, image});
    f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_IMAGE_SPEED, speed});
    return true;
  }
  if (type == kAssetSound) {
    AddEvent("__quill_audio_playback__", tagParameters);
    return true;
  }
  if (f.Call(fn_ds_map_exists, {externalSoundMap, name}).Bool()) {
    CValue data = f.Call(fn_array_create, {1});
    data[0] = f.Call(fn_ds_map_find_value, {externalSoundMap, name});
    AddEvent("__quill_audio_playback__", data);
    return true;
  }
  return false;
}

}  // namespace quill_parser
