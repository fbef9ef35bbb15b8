// Writes ARGB pictures as 8-bit RGBA PNG files, so that the scenes of the gl tests can be
// looked at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pixels are ARGB words, top row first. False when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height);
