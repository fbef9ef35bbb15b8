// Small text pieces shared by the vertex and fragment program writers: numbers, vectors and
// write masks in the OpenGL assembly syntax. Not for game code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat::gltext {

inline constexpr char kLanes[] = "xyzw";

// A float with every digit it needs to read back the same.
inline std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

inline std::string Vector(float x, float y, float z, float w) {
    return "{" + Number(x) + ", " + Number(y) + ", " + Number(z) + ", " + Number(w) + "}";
}

// ".xz" for a partial write mask, nothing for all four lanes.
inline std::string MaskText(uint32_t mask) {
    if (mask == 0xF) return "";
    std::string text = ".";
    for (int lane = 0; lane < 4; ++lane) {
        if (mask & (1u << lane)) text += kLanes[lane];
    }
    return text;
}

}  // namespace plat::gltext
