// The fonts made while the game runs: sprite fonts, fonts baked through a
// shader (outlines and shadows), duplicates and deletion, superfonts, and
// the glyph property calls on any registered font.
// Invariant: every such font is an ordinary record of the font data map;
// nothing here keeps a font of its own outside that map.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Sprite fonts.
QXL_DECLARE_SCRIPT(__quill_font_add_sprite);
QXL_DECLARE_SCRIPT(__quill_font_add_sprite_ext);
QXL_DECLARE_SCRIPT(__quill_font_add_sprite_common);
// Baking.
QXL_DECLARE_SCRIPT(quill_font_bake_shader);
QXL_DECLARE_SCRIPT(quill_font_bake_outline_4dir);
QXL_DECLARE_SCRIPT(quill_font_bake_outline_8dir);
QXL_DECLARE_SCRIPT(quill_font_bake_outline_8dir_2px);
QXL_DECLARE_SCRIPT(quill_font_bake_shadow);
QXL_DECLARE_SCRIPT(quill_font_bake_outline);
// Copies.
QXL_DECLARE_SCRIPT(quill_font_duplicate);
QXL_DECLARE_SCRIPT(quill_font_delete);
QXL_DECLARE_SCRIPT(quill_font_combine);
// Superfonts.
QXL_DECLARE_SCRIPT(quill_super_create);
QXL_DECLARE_SCRIPT(quill_super_glyph_copy_all);
QXL_DECLARE_SCRIPT(quill_super_glyph_copy);
QXL_DECLARE_SCRIPT(quill_super_glyph_delete);
QXL_DECLARE_SCRIPT(quill_super_clear);
QXL_DECLARE_SCRIPT(__quill_super_glyph_copy_common);
QXL_DECLARE_SCRIPT(__quill_prepare_super_work_array);
QXL_DECLARE_SCRIPT(__quill_glyph_duplicate);
// Glyph properties.
QXL_DECLARE_SCRIPT(quill_glyph_get);
QXL_DECLARE_SCRIPT(quill_glyph_set);

// The bake shaders' asset numbers (the project's first four shaders).
enum QuillBakeShader : int32_t {
  QUILL_BAKE_OUTLINE_4DIR_SHADER = 0,
  QUILL_BAKE_OUTLINE_8DIR_2PX_SHADER = 1,
  QUILL_BAKE_OUTLINE_8DIR_SHADER = 2,
  QUILL_BAKE_SHADOW_SHADER = 3,
};

// The files' global initialisers: each binds its file's functions.
RValue* qxl_GlobalScript___quill_font_add_sprite(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                 RValue** args);
RValue* qxl_GlobalScript_quill_font_bake_shader(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                RValue** args);
RValue* qxl_GlobalScript___quill_font_bake_effects(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                   RValue** args);
RValue* qxl_GlobalScript___quill_font_copies(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                             RValue** args);
RValue* qxl_GlobalScript___quill_super(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* qxl_GlobalScript___quill_glyph_properties(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                  RValue** args);
