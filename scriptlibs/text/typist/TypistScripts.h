// The typist side's scripts as other files and tests call them: the entry
// `quill` with the retired typewriter functions, the markdown formatter,
// the styles setter, the default styles both read, and the files' global
// initialisers.
// Invariant: the default styles are a fresh record at every call, so
// nothing a caller does to one can reach the next conversion.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(quill);
QXL_DECLARE_SCRIPT(quill_typewriter_add_character_delay);
QXL_DECLARE_SCRIPT(quill_typewriter_add_event);
QXL_DECLARE_SCRIPT(quill_markdown_format);
QXL_DECLARE_SCRIPT(quill_markdown_set_styles);
// The global animation parameters and their reset.
QXL_DECLARE_SCRIPT(quill_anim_wave);
QXL_DECLARE_SCRIPT(quill_anim_shake);
QXL_DECLARE_SCRIPT(quill_anim_rainbow);
QXL_DECLARE_SCRIPT(quill_anim_wobble);
QXL_DECLARE_SCRIPT(quill_anim_pulse);
QXL_DECLARE_SCRIPT(quill_anim_wheel);
QXL_DECLARE_SCRIPT(quill_anim_cycle);
QXL_DECLARE_SCRIPT(quill_anim_jitter);
QXL_DECLARE_SCRIPT(quill_anim_blink);
QXL_DECLARE_SCRIPT(quill_anim_reset);

// A new record holding the built-in look of every markdown style.
CValue QuillMarkdown_DefaultStyles(const CScriptFrame& f);

// Global initialisers (qxl_GlobalScript_<file>): each binds its file's script.
RValue* qxl_GlobalScript_quill(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* qxl_GlobalScript_quill_markdown_format(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args);
RValue* qxl_GlobalScript_quill_markdown_set_styles(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                   RValue** args);
RValue* qxl_GlobalScript_quill_anim_parameters(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args);
