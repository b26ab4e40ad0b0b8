// The text library's four bake shaders as SHDR records, in the order the
// library numbers them (assets 0 to 3): three outlines and a shadow, each
// drawn once over an atlas of glyph images.
// Invariant: each program declares exactly the uniforms its bake call sets
// ("u_vTexel", one texel of the atlas, and its colour and offset uniforms),
// so a name the call sets is always found on the shader.
#pragma once

#include <vector>

#include "tools/datafile/DataFileWriter.h"

// "__quill_bake_outline_4dir_shader", "__quill_bake_outline_8dir_2px_shader",
// "__quill_bake_outline_8dir_shader" and "__quill_bake_shadow_shader".
std::vector<DataFileShaderDesc> DataFileQuillBakeShaders();
