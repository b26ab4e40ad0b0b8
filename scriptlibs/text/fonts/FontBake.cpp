// Baking a font through a shader: the source font's glyph images are packed
// shelf by shelf, with room around each, onto an atlas surface, the atlas is
// drawn once through the caller's shader onto a result surface, and that
// surface becomes the one-frame sprite of a new font whose glyph data point
// into it.
// Invariant: a bake either registers a complete new font or leaves the font
// data map as it found it: on failure the new record is destroyed, any
// record it displaced is put back, and the batches' vertex buffers and the
// batch map are freed before the error is raised.
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/RuntimeFontNames.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace font_bake {

constexpr int32_t kTriangleList = 4;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr double kDefaultSurfaceSize = 2048;

// What a bake has made that must not outlive a failure.
struct Work {
  const CScriptFrame& f;
  CValue map, newName, previous, record, batches;
  std::vector<CValue> buffers;  // vertex buffers not yet deleted
  bool done = false;

  void DeleteBuffer(const CValue& buffer) {
    f.Call(qrf::fn_vertex_delete_buffer, {buffer});
    for (size_t i = 0; i < buffers.size(); ++i) {
      if (buffers[i] == buffer) {
        buffers.erase(buffers.begin() + std::ptrdiff_t(i));
        break;
      }
    }
  }
  void DestroyBatches() {
    if (batches.IsUndefined()) return;
    f.Call(qf::fn_ds_map_destroy, {batches});
    batches = CValue();
  }
  // Undoes the bake; once only.
  void Abandon() {
    if (done) return;
    done = true;
    const std::vector<CValue> open = buffers;
    for (const CValue& buffer : open) DeleteBuffer(buffer);
    DestroyBatches();
    if (!record.IsUndefined()) TextFonts_CallMember(f, record, qf::var___destroy);
    if (f.Call(qf::fn_is_struct, {previous}).Bool()) f.Call(qf::fn_ds_map_set, {map, newName, previous});
  }
};

void NotAName(const CScriptFrame& f) {
  f.Call(qxl_Script___quill_error,
         {"Fonts should be specified using their name as a string.\n(Input was an invalid datatype)"});
}

// One property of every glyph, columns 0 to last.
void AddRow(const CScriptFrame& f, const CValue& grid, const CValue& last, QuillGlyphProperty p, const CValue& v) {
  f.Call(qrf::fn_ds_grid_add_region, {grid, 0, int32_t(p), last, int32_t(p), v});
}
void SetRow(const CScriptFrame& f, const CValue& grid, const CValue& last, QuillGlyphProperty p, const CValue& v) {
  f.Call(qf::fn_ds_grid_set_region, {grid, 0, int32_t(p), last, int32_t(p), v});
}
void MultiplyRows(const CScriptFrame& f, const CValue& grid, const CValue& last, QuillGlyphProperty from,
                  QuillGlyphProperty to, const CValue& v) {
  f.Call(qf::fn_ds_grid_multiply_region, {grid, 0, int32_t(from), last, int32_t(to), v});
}
void AddRows(const CScriptFrame& f, const CValue& grid, const CValue& last, QuillGlyphProperty from,
             QuillGlyphProperty to, const CValue& v) {
  f.Call(qrf::fn_ds_grid_add_region, {grid, 0, int32_t(from), last, int32_t(to), v});
}

void Vertex(const CScriptFrame& f, const CValue& buffer, const CValue& x, const CValue& y, const CValue& u,
            const CValue& v) {
  f.Call(qrf::fn_vertex_position, {buffer, x, y});
  f.Call(qrf::fn_vertex_color, {buffer, kWhite, 1});
  f.Call(qrf::fn_vertex_texcoord, {buffer, u, v});
}

void Bake(const CScriptFrame& f, Work& work) {
  const CValue& source = f.Arg(0);
  const CValue& shader = f.Arg(2);
  const CValue& gap = f.Arg(3);
  const CValue& left = f.Arg(4);
  const CValue& top = f.Arg(5);
  const CValue& right = f.Arg(6);
  const CValue& bottom = f.Arg(7);
  const CValue& advanceChange = f.Arg(8);
  const CValue& smooth = f.Arg(9);
  const CValue S = f.Arg(10).IsUndefined() ? CValue(kDefaultSurfaceSize) : f.Arg(10);

  const CValue sourceRecord = f.Call(qf::fn_ds_map_find_value, {work.map, source});
  const CValue sourceGrid = Var(sourceRecord, qf::var___glyph_data_grid).Get();
  const int32_t n = f.Call(qf::fn_ds_grid_width, {sourceGrid}).Int();

  work.previous = f.Call(qf::fn_ds_map_find_value, {work.map, work.newName});
  work.record = f.New(qxl_id___quill_class_font, {work.newName, n, false});
  Var(work.record, qf::var___runtime) = true;
  TextFonts_CallMember(f, sourceRecord, qf::var___copy_to, {work.record, false});
  const CValue grid = Var(work.record, qf::var___glyph_data_grid).Get();

  // Packing, in grid order, left to right on shelves as tall as their
  // tallest cell; a cell may not end on the surface's right or bottom edge.
  work.batches = f.Call(qf::fn_ds_map_create);
  CValue x = 0, y = 0, shelf = 0;
  for (int32_t i = 0; i < n; ++i) {
    const CValue texture = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_TEXTURE});
    const CValue w = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_WIDTH});
    const CValue h = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_HEIGHT});
    const CValue uL = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_U0});
    const CValue uR = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_U1});
    const CValue vT = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_V0});
    const CValue vB = f.Call(qf::fn_ds_grid_get, {sourceGrid, i, FONT_GLYPH_V1});
    if (f.Call(qrf::fn_is_numeric, {texture}).Bool() || texture.IsUndefined()) continue;

    const CValue cellWidth = w + gap + left + right;
    const CValue cellHeight = h + gap + top + bottom;
    if (x + cellWidth >= S) {
      x = 0;
      y = y + shelf;
      shelf = 0;
    }
    // A cell as wide as the surface fits on no shelf: refused like a full page.
    if (y + cellHeight >= S || x + cellWidth >= S) {
      work.Abandon();
      f.Call(qxl_Script___quill_error,
             {"No space left on ", S, "x", S, " texture page\nPlease increase the size of the texture page"});
      return;
    }

    const CValue key = f.Call(qf::fn_string, {texture});
    CValue batch = f.Call(qf::fn_ds_map_find_value, {work.batches, key});
    if (batch.IsUndefined()) {
      const CVarRef format =
          TextStatic(qxl_id_quill_font_bake_shader, qrf::var__vertex_format, [] { return CValue(); });
      if (format.Get().IsUndefined()) {
        f.Call(qrf::fn_vertex_format_begin);
        f.Call(qrf::fn_vertex_format_add_position);
        f.Call(qrf::fn_vertex_format_add_color);
        f.Call(qrf::fn_vertex_format_add_texcoord);
        TextStatic(qxl_id_quill_font_bake_shader, qrf::var__vertex_format, [] { return CValue(); }) =
            f.Call(qrf::fn_vertex_format_end);
      }
      const CValue buffer = f.Call(qrf::fn_vertex_create_buffer);
      work.buffers.push_back(buffer);
      f.Call(qrf::fn_vertex_begin, {buffer, format.Get()});
      batch = CValue::NewStruct();
      Var(batch, qrf::var___vertex_buffer) = buffer;
      Var(batch, qrf::var___texture) = texture;
      f.Call(qf::fn_ds_map_set, {work.batches, key, batch});
    }

    const CValue buffer = Var(batch, qrf::var___vertex_buffer).Get();
    const CValue L = x + left;
    const CValue T = y + top;
    const CValue R = L + w;
    const CValue B = T + h;
    Vertex(f, buffer, L, T, uL, vT);
    Vertex(f, buffer, R, T, uR, vT);
    Vertex(f, buffer, L, B, uL, vB);
    Vertex(f, buffer, R, T, uR, vT);
    Vertex(f, buffer, R, B, uR, vB);
    Vertex(f, buffer, L, B, uL, vB);

    f.Call(qf::fn_ds_grid_set, {grid, i, FONT_GLYPH_U0, x});
    f.Call(qf::fn_ds_grid_set, {grid, i, FONT_GLYPH_V0, y});
    f.Call(qf::fn_ds_grid_set, {grid, i, FONT_GLYPH_U1, x + w + left + right});
    f.Call(qf::fn_ds_grid_set, {grid, i, FONT_GLYPH_V1, y + h + top + bottom});

    x = x + cellWidth;
    shelf = f.Call(qrf::fn_max, {shelf, cellHeight});
  }

  // First pass: the glyph images onto the atlas, one submit per texture.
  const CValue atlas = f.Call(qrf::fn_surface_create, {S, S});
  f.Call(qrf::fn_surface_set_target, {atlas});
  f.Call(qrf::fn_draw_clear_alpha, {kWhite, 0});
  f.Call(qrf::fn_gpu_set_blendenable, {false});
  const CValue batches = f.Call(qrf::fn_ds_map_values_to_array, {work.batches});
  const int32_t batchCount = batches.Length();
  for (int32_t i = 0; i < batchCount; ++i) {
    const CValue batch = batches[i];
    const CValue buffer = Var(batch, qrf::var___vertex_buffer).Get();
    f.Call(qrf::fn_vertex_end, {buffer});
    f.Call(qrf::fn_vertex_submit, {buffer, kTriangleList, Var(batch, qrf::var___texture).Get()});
    work.DeleteBuffer(buffer);
  }
  work.DestroyBatches();

  // Second pass: the atlas once through the shader onto the result.
  const CValue result = f.Call(qrf::fn_surface_create, {S, S});
  f.Call(qrf::fn_gpu_set_blendenable, {true});
  f.Call(qrf::fn_surface_reset_target);
  const CValue atlasTexture = f.Call(qrf::fn_surface_get_texture, {atlas});
  f.Call(qrf::fn_surface_set_target, {result});
  f.Call(qrf::fn_draw_clear_alpha, {kWhite, 0});
  const CValue filter = f.Call(qrf::fn_gpu_get_tex_filter);
  f.Call(qrf::fn_gpu_set_tex_filter, {smooth});
  f.Call(qrf::fn_gpu_set_blendenable, {false});
  f.Call(qrf::fn_shader_set, {shader});
  f.Call(qrf::fn_shader_set_uniform_f, {f.Call(qrf::fn_shader_get_uniform, {shader, "u_vTexel"}),
                                        f.Call(qf::fn_texture_get_texel_width, {atlasTexture}),
                                        f.Call(qf::fn_texture_get_texel_height, {atlasTexture})});
  f.Call(qrf::fn_draw_surface, {atlas, 0, 0});
  f.Call(qrf::fn_shader_reset);
  f.Call(qrf::fn_gpu_set_tex_filter, {filter});
  f.Call(qrf::fn_gpu_set_blendenable, {true});
  f.Call(qrf::fn_surface_reset_target);
  f.Call(qrf::fn_surface_free, {atlas});

  // The result becomes the new font's own sprite; the hold on any sprite
  // copied from the source goes.
  const CValue sprite = f.Call(qrf::fn_sprite_create_from_surface, {result, 0, 0, S, S, false, false, 0, 0});
  const CValue copied = Var(work.record, qf::var___source_sprite).Get();
  if (!copied.IsUndefined()) TextFonts_ReleaseSprite(f, copied);
  Var(work.record, qf::var___source_sprite) = sprite;
  f.Call(qrf::fn_surface_free, {result});

  // Glyph data: room for the padding, the new texture and filter, and the
  // packed cells mapped into the sprite's frame.
  const CValue last = n - 1;
  AddRow(f, grid, last, FONT_GLYPH_X_OFFSET, 0 - left);
  AddRow(f, grid, last, FONT_GLYPH_Y_OFFSET, 0 - top);
  AddRow(f, grid, last, FONT_GLYPH_WIDTH, left + right);
  AddRow(f, grid, last, FONT_GLYPH_HEIGHT, top + bottom);
  AddRow(f, grid, last, FONT_GLYPH_FONT_HEIGHT, top + bottom);
  AddRow(f, grid, last, FONT_GLYPH_ADVANCE, advanceChange);
  SetRow(f, grid, last, FONT_GLYPH_TEXTURE, f.Call(qf::fn_sprite_get_texture, {sprite, 0}));
  SetRow(f, grid, last, FONT_GLYPH_BILINEAR, smooth);
  const CValue uvs = f.Call(qf::fn_sprite_get_uvs, {sprite, 0});
  const CValue sL = uvs[0], sT = uvs[1], sR = uvs[2], sB = uvs[3];
  MultiplyRows(f, grid, last, FONT_GLYPH_U0, FONT_GLYPH_V1, 1 / S);
  MultiplyRows(f, grid, last, FONT_GLYPH_U0, FONT_GLYPH_U1, sR - sL);
  MultiplyRows(f, grid, last, FONT_GLYPH_V0, FONT_GLYPH_V1, sB - sT);
  AddRows(f, grid, last, FONT_GLYPH_U0, FONT_GLYPH_U1, sL);
  AddRows(f, grid, last, FONT_GLYPH_V0, FONT_GLYPH_V1, sT);
  work.done = true;
}

}  // namespace font_bake

QXL_SCRIPT(quill_font_bake_shader) {
  using namespace font_bake;
  const CValue map = TextStatic(qxl_id_quill_font_bake_shader, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  const CValue& source = f.Arg(0);
  const CValue& newName = f.Arg(1);
  if (!f.Call(qf::fn_is_string, {source}).Bool()) return NotAName(f);
  if (!f.Call(qf::fn_is_string, {newName}).Bool()) return NotAName(f);
  if (source == newName) {
    f.Call(qxl_Script___quill_error, {"Source font and new font cannot share the same name"});
    return;
  }
  const CValue sourceRecord = f.Call(qf::fn_ds_map_find_value, {map, source});
  if (!f.Call(qf::fn_is_struct, {sourceRecord}).Bool()) {
    f.Call(qxl_Script___quill_error,
           {"Source font \"", source, "\" not found\n\"", newName, "\" will not be available"});
    return;
  }
  if (Var(sourceRecord, qf::var___msdf).Get().Bool()) {
    f.Call(qxl_Script___quill_error, {"Source font cannot be an MSDF font"});
    return;
  }

  Work work{f, map, newName, CValue(), CValue(), CValue(), {}, false};
  try {
    Bake(f, work);
  } catch (...) {
    work.Abandon();
    throw;
  }
}

QXL_GLOBAL_SCRIPT(quill_font_bake_shader) {
  Global(qrf::var_quill_font_bake_shader) = CValue::Method(&qxl_Script_quill_font_bake_shader, nullptr);
}
