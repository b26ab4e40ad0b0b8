// Text inputs of the builder beside the manifest: the ".tmr" tables and the
// GLSL programs. Internal to the builder (the public pieces are declared in
// DataBuild.h).
// Invariant: readers never throw and never read past their text, whatever
// it holds (the fuzz target feeds them arbitrary bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TableField {
  std::string key, value;
  int32_t line = 0;
};
struct TableRecord {
  int32_t line = 0;  // the "{" line
  std::vector<TableField> fields;
};

// Lints a table and returns its records (fields of well-formed lines only).
std::vector<TableRecord> Table_Read(const std::string& file, const std::string& text,
                                    const std::vector<std::string>& keys, const std::string& idKey,
                                    std::vector<std::string>* errors);

// A member of a std140 uniform block, with its place in the block.
struct GlslUniform {
  std::string name;
  int32_t offset = 0, size = 0, type = 3, columns = 1, arrayLength = 0;
};
struct GlslProgram {
  std::string block;  // the first uniform block's name, empty when none
  int32_t blockSize = 0;
  std::vector<GlslUniform> uniforms;       // members of that block
  std::vector<std::string> looseUniforms;  // uniforms outside a block
  std::vector<std::string> samplers;
};
// Reads the declarations of a program; false with a reason when a block's
// member has a type the layout does not know.
bool Glsl_Read(const std::string& text, GlslProgram* out, std::string* error);
