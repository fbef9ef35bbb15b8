// Turns decoded shader programs (ShaderCode.h) into the text of OpenGL assembly programs: vertex
// programs (!!ARBvp1.0) and fragment programs (!!ARBfp1.0). Text only; the OpenGL device loads
// them (GlGfxShaders.cpp). Not for game code.
//
// Register mapping:
// - Vertex constants cN are program.env[N] (shared by all vertex programs, as the device's
//   constant registers are); program.env[constants] carries the device's clip-space fix-up
//   (x and y: the half-pixel step times w; z and w: depth = z * fix.z + w * fix.w).
// - Vertex inputs vN are vertex.attrib[N]; oPos, oD0, oD1, oTn, oPts map to the results of the
//   same meaning; oFog becomes the fog coordinate when the device fogs by vertex, otherwise the
//   fog coordinate is the clip-space w (the eye depth), as Direct3D fogs by depth. oD1 is black
//   when drawn with the fixed texture stages and the device's specular state off.
// - Pixel constants cN are program.env[N] of fragment programs (0 to 7, kept within -1..1);
//   program.env[8 + n] holds stage n's bump matrix (00, 01, 10, 11) and program.env[12 + n] its
//   luminance scale and offset. Texture register tN samples texture unit n with texture
//   coordinate set n; v0 and v1 are the primary and secondary colours. Every arithmetic result
//   is kept within -1..1 as on the cards these programs were written for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/ShaderCode.h"

namespace plat {

struct GlVertexProgramOptions {
    uint32_t constantRegisters = 96;
    uint32_t textureCoordinates = 8;  // result.texcoord sets the driver has
    bool fogFromProgram = false;      // oFog is the fog factor (vertex fog)
    // False makes the specular result black: OpenGL always adds it after a vertex program,
    // the fixed texture stages add it only when the device's specular state is on.
    bool specular = true;
};

enum class GlTextureTarget : uint8_t { Flat, Cube, Volume };

struct GlFragmentProgramOptions {
    int fogMode = 0;  // 0 none, 1 linear, 2 exp, 3 exp2
    GlTextureTarget targets[4] = {};
    uint32_t projectedStages = 0;  // stages whose coordinates are divided by their last one
};

constexpr uint32_t kGlFragmentBumpParameter = 8;
constexpr uint32_t kGlFragmentLuminanceParameter = 12;

std::string TranslateVertexProgram(const ShaderCode& code, const GlVertexProgramOptions& options);
std::string TranslateFragmentProgram(const ShaderCode& code, const GlFragmentProgramOptions& options);

}  // namespace plat
