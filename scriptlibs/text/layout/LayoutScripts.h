// The text model and its pages, and the layout steps of the generator that
// run on the shared working state with the model being built as self:
// words, neutral directions, lines, pages, glyph positions and the padding
// sides. Each step reads only what earlier steps wrote.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__quill_gen_4_build_words);
QXL_DECLARE_SCRIPT(__quill_gen_5_finalize_bidi);
QXL_DECLARE_SCRIPT(__quill_gen_6_build_lines);
QXL_DECLARE_SCRIPT(__quill_gen_7_build_pages);
QXL_DECLARE_SCRIPT(__quill_gen_8_position_glyphs);
QXL_DECLARE_SCRIPT(__quill_gen_10_set_padding_flags);

// The model: constructed with the element and the model cache name.
QXL_DECLARE_SCRIPT(__quill_class_model);
QXL_DECLARE_SCRIPT(__quill_class_model___submit);
QXL_DECLARE_SCRIPT(__quill_class_model___freeze);
QXL_DECLARE_SCRIPT(__quill_class_model___flush);
QXL_DECLARE_SCRIPT(__quill_class_model___reset);
QXL_DECLARE_SCRIPT(__quill_class_model___get_bbox);
QXL_DECLARE_SCRIPT(__quill_class_model___get_bbox_revealed);
QXL_DECLARE_SCRIPT(__quill_class_model___get_width);
QXL_DECLARE_SCRIPT(__quill_class_model___get_height);
QXL_DECLARE_SCRIPT(__quill_class_model___get_page_array);
QXL_DECLARE_SCRIPT(__quill_class_model___get_page_count);
QXL_DECLARE_SCRIPT(__quill_class_model___get_text);
QXL_DECLARE_SCRIPT(__quill_class_model___get_glyph_data);
QXL_DECLARE_SCRIPT(__quill_class_model___get_wrapped);
QXL_DECLARE_SCRIPT(__quill_class_model___get_line_count);
QXL_DECLARE_SCRIPT(__quill_class_model___get_glyph_count);
QXL_DECLARE_SCRIPT(__quill_class_model___get_glyph_data_grid);
QXL_DECLARE_SCRIPT(__quill_class_model___new_page);
QXL_DECLARE_SCRIPT(__quill_class_model___finalize_vertex_buffers);
// The page: constructed with no arguments by the model's __new_page.
QXL_DECLARE_SCRIPT(__quill_class_page);
QXL_DECLARE_SCRIPT(__quill_class_page___get_vertex_buffer);
QXL_DECLARE_SCRIPT(__quill_class_page___finalize_vertex_buffers);
QXL_DECLARE_SCRIPT(__quill_class_page___freeze);
QXL_DECLARE_SCRIPT(__quill_class_page___submit);
QXL_DECLARE_SCRIPT(__quill_class_page___flush);
QXL_DECLARE_SCRIPT(__quill_class_page___get_glyph_data);

RValue* qxl_GlobalScript___quill_gen_4_build_words(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                   RValue** args);
RValue* qxl_GlobalScript___quill_gen_5_finalize_bidi(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                     RValue** args);
RValue* qxl_GlobalScript___quill_gen_6_build_lines(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                   RValue** args);
RValue* qxl_GlobalScript___quill_gen_7_build_pages(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                   RValue** args);
RValue* qxl_GlobalScript___quill_gen_8_position_glyphs(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                       RValue** args);
RValue* qxl_GlobalScript___quill_gen_10_set_padding_flags(CInstance* self, CInstance* other, RValue* result,
                                                          int32_t argc, RValue** args);
RValue* qxl_GlobalScript___quill_class_model(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                             RValue** args);
RValue* qxl_GlobalScript___quill_class_page(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                            RValue** args);

// The scale search of a text fitted to its box, one call after each layout
// pass: halving while no pass has fitted, doubling (capped at the largest
// scale) while every pass has, bisection between the two bounds once both
// exist, settling on the lower bound from the sixth pass, and never more
// than seven passes. False when the pass just run is the layout; otherwise
// *scale is the next pass's scale.
class QuillFitSearch {
 public:
  explicit QuillFitSearch(double maxScale) : maxScale_(maxScale) {}
  bool Next(bool fitted, double* scale);

 private:
  double maxScale_;
  double lower_ = 0, upper_ = 0;
  bool hasLower_ = false, hasUpper_ = false;
  int32_t passes_ = 0;
};
