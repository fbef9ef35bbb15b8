// Reading a compiled shader file (".vso", ".pso") into its 32-bit token words.
#pragma once

#include <cstdint>
#include <vector>

// The words of the file (little-endian), or false with the failure reported: the file cannot
// be read, or its length is not a whole number of words.
bool ReadShaderFile(const char* path, std::vector<uint32_t>& words);
