// Entry points of the skeletal fuzz targets (skeleton_fuzz.cpp, atlas_fuzz.cpp) for the test suite, which links them
// with -DSKELETON_FUZZ_IN_TESTS and -DATLAS_FUZZ_IN_TESTS and mutates their seeds itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

int SkeletonFuzz_OneInput(const uint8_t* data, size_t size);
std::vector<std::string> SkeletonFuzz_Seeds();
int AtlasFuzz_OneInput(const uint8_t* data, size_t size);
std::vector<std::string> AtlasFuzz_Seeds();
