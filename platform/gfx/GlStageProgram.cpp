/*
 * Writes the text of a fragment program that runs the texture stages in order and carries the
 * running colour in the register current. BuildStageProgram declares the registers, then for each
 * stage samples the texel, has LoadStageArgument fill a, b, c and aa, and has WriteStageOperation
 * combine them into res, which becomes the next current. The helpers refer to registers only by
 * name inside the text, so the declarations in BuildStageProgram must match what they write.
 * Nothing is kept between calls.
 */
#include "platform/gfx/GlStageProgram.h"

#include <algorithm>

namespace plat {

namespace {

// Register names of the program text below.
const char* StageSourceRegister(uint32_t argument) {
    switch (argument & TA_SELECTMASK) {
    case TA_DIFFUSE: return "diffuse";
    case TA_TEXTURE: return "texel";
    case TA_TFACTOR: return "factor";
    case TA_SPECULAR: return "specular";
    default: return "current";  // current, and the temporary register this device does not offer
    }
}

// Loads an argument into a register with its modifiers; an alpha argument reads alpha.
void LoadStageArgument(std::string& out, const char* into, uint32_t argument, bool alpha) {
    std::string source = StageSourceRegister(argument);
    // The alpha lane is chosen before the complement, and a lone .w spreads to all four lanes: the
    // texture with both modifiers loads as SUB a, one, texel.w.
    if (alpha || (argument & TA_ALPHAREPLICATE)) source += ".w";
    if (argument & TA_COMPLEMENT) {
        out += std::string("SUB ") + into + ", one, " + source + ";\n";
    } else {
        out += std::string("MOV ") + into + ", " + source + ";\n";
    }
}

// dst = operation(a, b, c); aa is the alpha of argument 1 (for the colour-and-alpha operations).
void WriteStageOperation(std::string& out, uint32_t operation, const std::string& dst) {
    auto line = [&out](const std::string& text) { out += text + ";\n"; };
    switch (operation) {
    // Passing current on keeps the value of the stage before. This does not end the stage loop,
    // whose length comes from stageCount alone.
    case TOP_DISABLE: line("MOV_SAT " + dst + ", current"); break;
    case TOP_SELECTARG1: line("MOV_SAT " + dst + ", a"); break;
    case TOP_SELECTARG2: line("MOV_SAT " + dst + ", b"); break;
    case TOP_MODULATE2X:
        line("MUL t, a, b");
        line("ADD_SAT " + dst + ", t, t");
        break;
    case TOP_MODULATE4X:
        line("MUL t, a, b");
        line("MUL_SAT " + dst + ", t, four");
        break;
    case TOP_ADD: line("ADD_SAT " + dst + ", a, b"); break;
    case TOP_ADDSIGNED:
        line("ADD t, a, b");
        line("SUB_SAT " + dst + ", t, half");
        break;
    case TOP_ADDSIGNED2X:
        // Clamping waits for the last step: a 0.75 and b 0.5 give 1.25, then 0.75, then 1.5, which
        // saturates to 1.
        line("ADD t, a, b");
        line("SUB t, t, half");
        line("ADD_SAT " + dst + ", t, t");
        break;
    case TOP_SUBTRACT: line("SUB_SAT " + dst + ", a, b"); break;
    case TOP_ADDSMOOTH:
        line("SUB t, one, a");
        line("MAD_SAT " + dst + ", t, b, a");
        break;
    // LRP weights a by its first operand and b by the rest: alpha 0.25 with a 1 and b 0 gives
    // 0.25.
    case TOP_BLENDDIFFUSEALPHA: line("LRP_SAT " + dst + ", diffuse.w, a, b"); break;
    case TOP_BLENDTEXTUREALPHA: line("LRP_SAT " + dst + ", texel.w, a, b"); break;
    case TOP_BLENDFACTORALPHA: line("LRP_SAT " + dst + ", factor.w, a, b"); break;
    case TOP_BLENDCURRENTALPHA: line("LRP_SAT " + dst + ", current.w, a, b"); break;
    case TOP_BLENDTEXTUREALPHAPM:
        line("SUB t, one, texel.w");
        line("MAD_SAT " + dst + ", b, t, a");
        break;
    case TOP_MODULATEALPHA_ADDCOLOR: line("MAD_SAT " + dst + ", aa, b, a"); break;
    case TOP_MODULATECOLOR_ADDALPHA: line("MAD_SAT " + dst + ", a, b, aa"); break;
    case TOP_MODULATEINVALPHA_ADDCOLOR:
        line("SUB t, one, aa");
        line("MAD_SAT " + dst + ", t, b, a");
        break;
    case TOP_MODULATEINVCOLOR_ADDALPHA:
        line("SUB t, one, a");
        line("MAD_SAT " + dst + ", t, b, aa");
        break;
    case TOP_MULTIPLYADD: line("MAD_SAT " + dst + ", a, b, c"); break;
    case TOP_LERP: line("LRP_SAT " + dst + ", c, a, b"); break;
    default: line("MUL_SAT " + dst + ", a, b"); break;  // MODULATE and those without a counterpart
    }
}

}  // namespace

// Must name each operation that reads c in WriteStageOperation, because c is loaded only when this
// returns true.
bool StageOpReadsArgument0(uint32_t operation) { return operation == TOP_MULTIPLYADD || operation == TOP_LERP; }

std::string BuildStageProgram(const GlStageProgramOptions& options) {
    std::string out = "!!ARBfp1.0\n";
    static const char* const kFog[] = {"", "OPTION ARB_fog_linear;\n", "OPTION ARB_fog_exp;\n",
                                       "OPTION ARB_fog_exp2;\n"};
    out += kFog[std::clamp(options.fogMode, 0, 3)];
    out += "PARAM factor = state.texenv[0].color;\n"
           "PARAM one = {1, 1, 1, 1};\n"
           "PARAM half = {0.5, 0.5, 0.5, 0.5};\n"
           "PARAM four = {4, 4, 4, 4};\n"
           "ATTRIB diffuse = fragment.color.primary;\n"
           "ATTRIB specular = fragment.color.secondary;\n"
           "TEMP current, texel, a, b, c, aa, t, res;\n"
           "MOV current, diffuse;\n";
    const int count = std::clamp(options.stageCount, 0, 8);
    for (int i = 0; i < count; ++i) {
        const GlStageProgramStage& stage = options.stages[i];
        const std::string unit = std::to_string(i);
        // Flat coordinates are divided by q, as the fixed pipeline does.
        if (stage.cube) {
            out += "TEX texel, fragment.texcoord[" + unit + "], texture[" + unit + "], CUBE;\n";
        } else {
            // TXP needs a q of 1 for coordinates that are not projected.
            out += "TXP texel, fragment.texcoord[" + unit + "], texture[" + unit + "], 2D;\n";
        }
        LoadStageArgument(out, "a", stage.colourArgs[1], false);
        LoadStageArgument(out, "b", stage.colourArgs[2], false);
        if (StageOpReadsArgument0(stage.colourOp)) LoadStageArgument(out, "c", stage.colourArgs[0], false);
        LoadStageArgument(out, "aa", stage.colourArgs[1], true);
        // Here 0.5 stands for zero and the factor 4 restores the scale: a and b both (1, 0.5, 0.5)
        // give 0.25, then 1.
        if (stage.colourOp == TOP_DOTPRODUCT3) {
            // The dot product goes to all four channels; the alpha operation is not used.
            out += "SUB a, a, half;\nSUB b, b, half;\nDP3 t, a, b;\nMUL_SAT res, t, four;\n";
        } else {
            WriteStageOperation(out, stage.colourOp, "res.xyz");
            // The colour result is already in res.xyz, so the alpha pass can reuse a, b, c and aa.
            LoadStageArgument(out, "a", stage.alphaArgs[1], true);
            LoadStageArgument(out, "b", stage.alphaArgs[2], true);
            if (StageOpReadsArgument0(stage.alphaOp)) LoadStageArgument(out, "c", stage.alphaArgs[0], true);
            LoadStageArgument(out, "aa", stage.alphaArgs[1], true);
            WriteStageOperation(out, stage.alphaOp, "res.w");
        }
        // Within the loop current changes only here, so the colour and alpha operations both read
        // the value of the stage before.
        out += "MOV current, res;\n";
    }
    // Only xyz takes the specular colour; alpha stays that of the last stage.
    if (options.colourSum) out += "ADD_SAT current.xyz, current, specular;\n";
    out += "MOV result.color, current;\nEND\n";
    return out;
}

}  // namespace plat
