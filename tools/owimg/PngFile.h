// A small PNG writer (8-bit RGBA, one IDAT) and a reader of the size in a PNG header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba holds width x height x 4 bytes, top row first.
bool WritePngFile(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);
bool ReadPngSize(const std::string& path, uint32_t& width, uint32_t& height);
