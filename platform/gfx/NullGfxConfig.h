// The null graphics device's adapters, display modes and capabilities, and its simulated lost
// device, read from a small text file.
//
// Configuration text, one directive a line, '#' starts a comment; numbers are decimal or 0x hex,
// formats are numbers or names without the prefix (X8R8G8B8, R5G6B5, DXT1, D24S8, ...):
//   adapter <vendor id> <device id> <description ...>   starts an adapter (the defaults below)
//   driver <name>
//   desktop <width> <height> <format>
//   mode <width> <height> <refresh> <format>           a full-screen mode, in listing order
//   nomodes                                            forgets the modes listed so far
//   caps <field> <value>                                one field of the capability record
//                                                       (names as in GfxCaps, e.g. rasterCaps)
//   display-formats <format> ...                        replaces the list; also
//   texture-formats, cube-formats, depth-formats
//   windowed <0|1>                                      whether the adapter renders windowed
//   lose <after presents> <lost checks>                 the device is lost after that many
//                                                       presents, for that many checks
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/GfxObjectCommon.h"

namespace plat {

struct NullGfxConfig {
    std::vector<GfxAdapter> adapters;
    int loseAfterPresents = -1;  // -1: never
    int lostChecks = 0;
};

// One adapter with 640x480, 800x600 and 1024x768 in 16 and 32 bits, the capabilities of a
// capable fixed-function card of the time (four simultaneous textures, no shaders).
GfxAdapter DefaultNullAdapter();
NullGfxConfig DefaultNullGfxConfig();
// Reads configuration text; false with a message naming the line for anything it cannot read.
bool ParseNullGfxConfig(const std::string& text, NullGfxConfig& config, std::string& error);

}  // namespace plat
