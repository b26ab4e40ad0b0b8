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

#include "tools/datafile/DataFileEffectWriter.h"
#include "tools/datafile/DataFileWriter.h"

// "__quill_shd_msdf" then "__quill_shd_standard": the library's shader
// assets 4 and 5, in that order.
std::vector<DataFileShaderDesc> DataFileQuillTextShaders();

// The members of the shaders' blocks, in their GLSL order: the nineteen
// that the element and the typist send to both shaders (the vertex block,
// after the matrices), and the MSDF pixel block: the page's four (set per
// texture by the model's submission), then the element's five MSDF effects.
std::vector<DataFileFilterUniform> DataFileQuillTextSharedUniforms();
std::vector<DataFileFilterUniform> DataFileQuillTextMsdfUniforms();
