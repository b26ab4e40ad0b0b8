// The typist side's small public services as other files and tests call
// them: user typist events, external sound aliases, the named markup
// colours and the flush of every cache, with their files' initialisers.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(quill_typists_add_event);
QXL_DECLARE_SCRIPT(quill_external_sound_add);
QXL_DECLARE_SCRIPT(quill_external_sound_remove);
QXL_DECLARE_SCRIPT(quill_external_sound_exists);
QXL_DECLARE_SCRIPT(quill_color_get);
QXL_DECLARE_SCRIPT(quill_color_set);
QXL_DECLARE_SCRIPT(quill_flush_everything);

RValue* qxl_GlobalScript_quill_typists_add_event(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                 RValue** args);
RValue* qxl_GlobalScript_quill_external_sound(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                              RValue** args);
RValue* qxl_GlobalScript_quill_color(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* qxl_GlobalScript_quill_flush_everything(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                RValue** args);
