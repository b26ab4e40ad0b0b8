// The text library's two text shaders as SHDR records: the MSDF text
// shader (asset 4) and the standard text shader (asset 5), both reading
// the 44-byte text vertex layout. Their GLSL lives with the library
// (scriptlibs/text/shaders) and is built into this writer.
// Invariant: the vertex stage's inputs are the text vertex format's five
// elements in its order (POSITION0, NORMAL0, COLOR0, TEXCOORD0, COLOR1), and
// each block's table (the vertex block, shared by both, and the MSDF pixel
// block) gives each uniform the std140 offset its GLSL declaration has.
#pragma once

#include <vector>

#include "tools/datafile/DataFileWriter.h"

// "__quill_shd_msdf" then "__quill_shd_standard": the library's shader
// assets 4 and 5, in that order.
std::vector<DataFileShaderDesc> DataFileQuillTextShaders();
