// The layout steps of the generator that run on the shared working state
// with the model being built as self: words, neutral directions, and the
// padding sides. Each reads only what earlier steps wrote.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__quill_gen_4_build_words);
QXL_DECLARE_SCRIPT(__quill_gen_5_finalize_bidi);
QXL_DECLARE_SCRIPT(__quill_gen_10_set_padding_flags);

RValue* qxl_GlobalScript___quill_gen_4_build_words(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                   RValue** args);
RValue* qxl_GlobalScript___quill_gen_5_finalize_bidi(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                     RValue** args);
RValue* qxl_GlobalScript___quill_gen_10_set_padding_flags(CInstance* self, CInstance* other, RValue* result,
                                                          int32_t argc, RValue** args);
