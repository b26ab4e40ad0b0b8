// The one-call drawing functions as other files and tests call them, with
// their files' initialisers.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(draw_text_quill);
QXL_DECLARE_SCRIPT(draw_text_quill_ext);

RValue* qxl_GlobalScript_draw_text_quill(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                         RValue** args);
RValue* qxl_GlobalScript_draw_text_quill_ext(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                             RValue** args);
