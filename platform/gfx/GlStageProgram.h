// The fixed texture stages written as an OpenGL fragment program (!!ARBfp1.0), for the draws
// that OpenGL's combiner units cannot do: a stage argument that reads the specular colour (the
// combiners offer the primary colour only). Text only; the OpenGL device loads and keeps the
// programs (GlGfxTextures.cpp). Not for game code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/GfxTypes.h"

namespace plat {

struct GlStageProgramStage {
    uint32_t colourOp = TOP_DISABLE;
    uint32_t colourArgs[3] = {};  // argument 0, 1 and 2
    uint32_t alphaOp = TOP_DISABLE;
    uint32_t alphaArgs[3] = {};
    bool cube = false;  // the unit samples a cube map
};

struct GlStageProgramOptions {
    int stageCount = 0;
    GlStageProgramStage stages[8];
    bool colourSum = false;  // the secondary colour is added after the stages
    int fogMode = 0;         // 0 none, 1 linear, 2 exp, 3 exp2
};

// True when an operation reads its argument 0 (the third source).
bool StageOpReadsArgument0(uint32_t operation);

std::string BuildStageProgram(const GlStageProgramOptions& options);

}  // namespace plat
