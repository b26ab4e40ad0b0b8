// EXTN records for the data-file writer: packages with their files,
// functions and options, laid out as the engine's extension loader reads
// them. Invariant: an empty text is written as offset 0 (no text), and a
// record marked absent leaves its slot 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

// Argument and return types: 1 string, 2 real.
struct DataFileExtFunctionDesc {
  bool present = true;
  std::string name;
  int32_t id = 0;
  int32_t kind = 1;
  int32_t returnType = 2;
  std::string externalName;
  std::vector<int32_t> argTypes;  // all written, however many
};

struct DataFileExtFileDesc {
  bool present = true;
  std::string fileName;
  std::string finalName;
  std::string initName;
  int32_t kind = 1;
  std::vector<DataFileExtFunctionDesc> functions;
};

// value: the option's text, written as base64. Type: 0 bool, 1 number,
// 2 string.
struct DataFileExtOptionDesc {
  bool present = true;
  std::string name;
  std::string value;
  int32_t type = 2;
};

struct DataFileExtPackageDesc {
  bool present = true;
  std::string folder;
  std::string name;
  std::string version;
  std::string fourth;
  bool hasFileList = true;  // false: the list offset is 0
  std::vector<DataFileExtFileDesc> files;
  bool hasOptionList = true;
  std::vector<DataFileExtOptionDesc> options;
};

CChunkBuilder& DataFileWrite_EXTN(CDataFileWriter& w, const std::vector<DataFileExtPackageDesc>& packages);

// Standard padded base64 of a text.
std::string DataFile_Base64(const std::string& text);
