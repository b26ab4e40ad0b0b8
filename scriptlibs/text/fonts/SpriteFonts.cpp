// Sprite fonts: the engine makes the font from a sprite's frames, and the
// library describes it as a record found by the sprite's name and by the
// engine font's name. Placement, size and texture coordinates come from the
// frames; the space is as wide as its advance and as high as the frame.
// Invariant: one texture value per texture page, for every sprite font of
// the run: the first glyph frame seen on a page names the page's texture,
// so glyphs that share a page batch together when drawn.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/RuntimeFontNames.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace sprite_fonts {

constexpr int32_t kAssetSprite = 1;
// Added to the code of a Krutidev glyph, so that its map key differs from the plain character's:
// 65 becomes 65600. The range limit in Superfonts.cpp allows for the same shift, so the two must
// change together.
constexpr double kKrutidevShift = 0xFFFF;

// The proportional flag: missing or undefined counts as false.
CValue Proportional(const CValue& flag) { return flag.IsUndefined() ? CValue(false) : flag; }

}  // namespace sprite_fonts

// The engine font has to exist first, because the common step reads the glyph list back from it.
// The second argument therefore goes to the engine only, and the caller gets the engine's font,
// not the record.
QXL_SCRIPT(__quill_font_add_sprite) {
  const CValue font = f.Call(qrf::fn_font_add_sprite, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)});
  f.Call(qxl_Script___quill_font_add_sprite_common, {f.Arg(0), font, f.Arg(2), f.Arg(3)});
  f.Return(font);
}

QXL_SCRIPT(__quill_font_add_sprite_ext) {
  const CValue font = f.Call(qrf::fn_font_add_sprite_ext, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)});
  f.Call(qxl_Script___quill_font_add_sprite_common, {f.Arg(0), font, f.Arg(2), f.Arg(3)});
  f.Return(font);
}

// Fills the record in one pass over the engine font's glyph list: glyph i of that list takes grid
// column i, and the glyph map then leads from its code to i. Offsets are stored relative to the
// sprite's origin.
QXL_SCRIPT(__quill_font_add_sprite_common) {
  using namespace sprite_fonts;
  const CValue& sprite = f.Arg(0);
  const CValue& font = f.Arg(1);
  const bool proportional = Proportional(f.Arg(2)).Bool();
  const CValue& separation = f.Arg(3);

  f.Call(qxl_Script___quill_initialize);
  const CValue map = TextStatic(qxl_id___quill_font_add_sprite_common, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  // Leads from a frame's page entry to the texture value chosen for that page. It is kept between
  // calls, so a later sprite on a known page reuses the value.
  const CValue pages = TextStatic(qxl_id___quill_font_add_sprite_common, qrf::var__tex_index_lookup_map, [&] {
                         return f.Call(qf::fn_ds_map_create);
                       }).Get();

  const CValue info = f.Call(qf::fn_font_get_info, {font});
  const CValue name = f.Call(qf::fn_sprite_get_name, {sprite});
  // The old record is destroyed before the new one is made under the same name further down.
  if (f.Call(qf::fn_ds_map_exists, {map, name}).Bool()) {
    f.Call(qxl_Script___quill_trace, {CValue("Warning! A spritefont for \"") + name +
                                      CValue("\" has already been added. Destroying the old spritefont and creating "
                                             "a new one")});
    TextFonts_CallMember(f, f.Call(qf::fn_ds_map_find_value, {map, name}), qf::var___destroy);
  }

  const bool krutidev = f.Call(qxl_Script___quill_asset_is_krutidev, {sprite, kAssetSprite}).Bool();
  const CValue bidiMap = Var(TextLib_Call(f, &TextLibHooks::glyphData), qf::var___bidi_map).Get();

  const CValue state = f.Call(qxl_Script___quill_get_state);
  // Only a font added while no default is set becomes the default; later ones leave it alone.
  if (Var(state, qf::var___default_font).Get().IsUndefined()) Var(state, qf::var___default_font) = name;

  const CValue W = f.Call(qf::fn_sprite_get_width, {sprite});
  const CValue H = f.Call(qf::fn_sprite_get_height, {sprite});
  const CValue frames = Var(f.Call(qrf::fn_sprite_get_info, {sprite}), qrf::var_frames).Get();
  const int32_t frameCount = f.Call(qf::fn_array_length, {frames}).Int();
  const CValue X0 = f.Call(qrf::fn_sprite_get_xoffset, {sprite});
  const CValue Y0 = f.Call(qrf::fn_sprite_get_yoffset, {sprite});

  const CValue glyphs = Var(info, qf::var_glyphs).Get();
  const CValue names = f.Call(qf::fn_variable_struct_get_names, {glyphs});
  // Without an array of names the count is 0: the loop is skipped and the record stays without
  // glyphs.
  const int32_t n = f.Call(qf::fn_is_array, {names}).Bool() ? names.Length() : 0;

  const CValue record = f.New(qxl_id___quill_class_font, {name, n, false});
  if (krutidev) Var(record, qf::var___is_krutidev) = true;
  f.Call(qf::fn_ds_map_set, {map, f.Call(qf::fn_font_get_name, {font}), record});
  const CValue grid = Var(record, qf::var___glyph_data_grid).Get();
  const CValue glyphsMap = Var(record, qf::var___glyphs_map).Get();

  for (int32_t i = 0; i < n; ++i) {
    const CValue g = names[i];
    CValue u = f.Call(qf::fn_ord, {g});
    const CValue frame = Var(f.Call(qf::fn_variable_struct_get, {glyphs, g}), qf::var_char).Get();
    // Elements 0 to 3 go to U0, V0, U1 and V1, while the grid rows run U0, U1, V0, V1, so the two
    // orders must not be matched by index.
    const CValue C = f.Call(qf::fn_sprite_get_uvs, {sprite, frame});
    const auto set = [&](QuillGlyphProperty property, const CValue& value) {
      TextFonts_SetGlyph(f, grid, i, property, value);
    };

    if (u == 32) {
      // The engine's own space may name a frame past the last one.
      CValue s;
      // With separation 2, a space whose frame is cropped to 6 pixels becomes 8 wide. The frame
      // number is tested first, since indexing past the last frame would fail.
      if (proportional && frame < frameCount) {
        s = Var(frames[frame.Int()], qrf::var_crop_width).Get() + separation;
      } else if (proportional) {
        // The box edges are inclusive, hence the 1: a box from 3 to 9 with separation 2 gives 1 +
        // 9 - 3 + 2 = 9.
        s = (1 + f.Call(qrf::fn_sprite_get_bbox_right, {sprite})) - f.Call(qrf::fn_sprite_get_bbox_left, {sprite}) +
            separation;
      } else {
        s = W + separation;
      }
      set(FONT_GLYPH_CHARACTER, g);
      set(FONT_GLYPH_UNICODE, 32);
      set(FONT_GLYPH_BIDI, 0);
      set(FONT_GLYPH_X_OFFSET, 0 - X0);
      set(FONT_GLYPH_Y_OFFSET, 0 - Y0);
      set(FONT_GLYPH_WIDTH, s);
      set(FONT_GLYPH_HEIGHT, H);
      set(FONT_GLYPH_FONT_HEIGHT, H);
      set(FONT_GLYPH_ADVANCE, s);
      set(FONT_GLYPH_LEFT_OFFSET, 0);
      set(FONT_GLYPH_FONT_SCALE, 1);
      set(FONT_GLYPH_TEXTURE, Var(frames[0], qrf::var_texture).Get());
      for (QuillGlyphProperty p : {FONT_GLYPH_U0, FONT_GLYPH_V0, FONT_GLYPH_U1, FONT_GLYPH_V1}) set(p, 0);
    } else {
      const CValue fr = frames[frame.Int()];
      const CValue page = Var(fr, qrf::var_texture).Get();
      CValue T = f.Call(qf::fn_ds_map_find_value, {pages, page});
      if (T.IsUndefined()) {
        T = f.Call(qf::fn_sprite_get_texture, {sprite, frame});
        f.Call(qf::fn_ds_map_set, {pages, page, T});
      }
      // Proportional glyphs drop the blank left of the crop. With offset 3, crop width 6, sprite
      // width 16 and separation 1, the advance is 7 and the left offset 0; otherwise the advance
      // is 17 and the left offset -3.
      const CValue xo = proportional ? CValue(0) : Var(fr, qrf::var_x_offset).Get();
      const CValue a = (proportional ? Var(fr, qrf::var_crop_width).Get() : W) + separation;

      CValue bidi = TextFonts_BidiClass(f, bidiMap, u.Real());
      // The class is looked up with the plain code, so the shift has to come after it. Glyphs of
      // class 0 keep both their class and their code.
      if (krutidev && bidi != 0) {
        bidi = 5;
        u = u + kKrutidevShift;
      }
      set(FONT_GLYPH_CHARACTER, g);
      set(FONT_GLYPH_UNICODE, u);
      set(FONT_GLYPH_BIDI, bidi);
      set(FONT_GLYPH_X_OFFSET, xo - X0);
      set(FONT_GLYPH_Y_OFFSET, Var(fr, qrf::var_y_offset).Get() - Y0);
      set(FONT_GLYPH_WIDTH, Var(fr, qrf::var_crop_width).Get());
      set(FONT_GLYPH_HEIGHT, Var(fr, qrf::var_crop_height).Get());
      set(FONT_GLYPH_FONT_HEIGHT, H);
      set(FONT_GLYPH_ADVANCE, a);
      set(FONT_GLYPH_LEFT_OFFSET, 0 - xo);
      set(FONT_GLYPH_FONT_SCALE, 1);
      set(FONT_GLYPH_TEXTURE, T);
      set(FONT_GLYPH_U0, C[0]);
      set(FONT_GLYPH_V0, C[1]);
      set(FONT_GLYPH_U1, C[2]);
      set(FONT_GLYPH_V1, C[3]);
    }
    // Both branches share these rows: a sprite font has no MSDF values, so they hold undefined
    // rather than a number.
    for (QuillGlyphProperty p : {FONT_GLYPH_MSDF_PXRANGE, FONT_GLYPH_MSDF_THICKNESS_OFFSET, FONT_GLYPH_BILINEAR})
      set(p, CValue());
    // Uses the code as it stands after any shift, so the key agrees with the glyph's Unicode row.
    f.Call(qf::fn_ds_map_set, {glyphsMap, u, i});
  }

  TextFonts_CallMember(f, record, qf::var___calculate_font_height);
  f.Return(font);
}

QXL_GLOBAL_SCRIPT(__quill_font_add_sprite) {
  Global(qrf::var___quill_font_add_sprite) = CValue::Method(&qxl_Script___quill_font_add_sprite, nullptr);
  Global(qrf::var___quill_font_add_sprite_ext) = CValue::Method(&qxl_Script___quill_font_add_sprite_ext, nullptr);
  Global(qrf::var___quill_font_add_sprite_common) = CValue::Method(&qxl_Script___quill_font_add_sprite_common, nullptr);
}
