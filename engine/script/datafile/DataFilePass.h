// State one loading pass shares between the chunk walk (DataFile.cpp) and the
// chunk reader (DataFileChunk.cpp); internal to the data-file reader.
// Invariant: walkImage and walkSize describe the image the pass reads, and the
// budgets were filled for it; `failed` stays set once anything was refused in
// the pass, and lastError keeps the first refusal's message.
#pragma once

#include <cstdint>
#include <string>

struct DataFilePass {
  uint8_t* image = nullptr;  // the run's image
  uint32_t size = 0;
  uint8_t* walkImage = nullptr;  // the image a pass is walking
  uint32_t walkSize = 0;
  // Work limits of one pass, so that loading stays linear in the file size:
  // bytes of names read in full, and words patched by the VARI and FUNC chains.
  uint64_t textBudget = 0;
  uint64_t patchBudget = 0;
  bool failed = false;
  // Set when the file's code table belongs to another program: every later
  // refusal of a code index follows from that one, so it is recorded but not
  // printed.
  bool anotherProgram = false;
  std::string lastError;
};
extern DataFilePass DataFile_Pass;

uint64_t DataFilePass_TextBudgetFor(uint32_t size);
void DataFilePass_RefillBudgets(uint32_t size);

// Whether a NUL stands at or after `offset` in the image (a string there ends
// inside it), in time amortised over the pass.
bool DataFilePass_NulAtOrAfter(const uint8_t* image, uint32_t size, uint32_t offset);
void DataFilePass_ForgetNulIndexes();

// Records a failure of the pass; the first message is kept for the report.
void DataFilePass_RecordFailure(const char* message);
// Prints the message as an error and records it.
void DataFilePass_Fail(const char* message);
