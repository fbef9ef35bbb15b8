// Pixel programs of version 1.x as OpenGL assembly fragment programs. Texture instructions
// become texture reads on the unit of their register (bump and matrix instructions compute
// their coordinates first); arithmetic instructions apply their source modifiers in scratch
// registers, then scale, keep the result within -1..1 (or 0..1 when saturated) and write the
// masked components. A co-issued pair reads its sources before either result is written.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/gfx/GlProgramText.h"
#include "platform/gfx/GlShaderTranslate.h"
#include "platform/gfx/ShaderTokens.h"

namespace plat {

using namespace shader;

namespace {

using gltext::kLanes;
using gltext::MaskText;
using gltext::Number;
using gltext::Vector;

std::string Splat(float value) { return Vector(value, value, value, value); }

// An identity swizzle gives no text, which leaves the operand whole. Otherwise the four lane
// letters are picked by index, so 3,3,3,3 repeats the letter at index 3 four times.
std::string FragmentSwizzleText(const uint8_t swizzle[4]) {
    if (swizzle[0] == 0 && swizzle[1] == 1 && swizzle[2] == 2 && swizzle[3] == 3) return "";
    std::string text = ".";
    for (int lane = 0; lane < 4; ++lane) text += kLanes[swizzle[lane]];
    return text;
}

std::string Coordinates(uint32_t stage) { return "fragment.texcoord[" + std::to_string(stage) + "]"; }

// Builds the program text by appending to m_out. It keeps references to the code and the options,
// so both must outlive it. Write starts m_out afresh but not m_padRows, so a writer serves one
// translation.
class FragmentProgramWriter {
public:
    FragmentProgramWriter(const ShaderCode& code, const GlFragmentProgramOptions& options)
        : m_code(code), m_options(options) {}

    std::string Write() {
        m_out = "!!ARBfp1.0\n";
        static const char* const kFog[] = {"", "OPTION ARB_fog_linear;\n", "OPTION ARB_fog_exp;\n",
                                           "OPTION ARB_fog_exp2;\n"};
        // Mode 0 adds no option. The fixed-function fog stage does not run while a fragment
        // program is enabled, so the option makes the program fog its own colour result. The clamp
        // keeps a mode outside 0..3 within the table.
        m_out += kFog[std::clamp(m_options.fogMode, 0, 3)];
        // These three declarations fix the layout of the environment parameters: 0 to 7 hold the
        // shader constants, 8 to 11 one bump matrix per stage, 12 to 15 one luminance pair per
        // stage. Code that sets the parameters has to use the same slots.
        m_out += "PARAM c[8] = { program.env[0..7] };\n";
        m_out += "PARAM bump[4] = { program.env[8..11] };\n";
        m_out += "PARAM luminance[4] = { program.env[12..15] };\n";
        for (const ShaderInstruction& in : m_code.instructions) {
            if (in.opcode != OP_DEF) continue;
            // The defined registers are gathered before the first instruction is written, because
            // RegisterText uses these bits to choose between D and c.
            m_defined |= 1u << in.destination.number;
            // Constants are kept within -1..1 as the device's constant registers are.
            float v[4];
            for (int i = 0; i < 4; ++i) v[i] = std::clamp(in.values[i], -1.0f, 1.0f);
            m_out += "PARAM D" + std::to_string(in.destination.number) + " = " + Vector(v[0], v[1], v[2], v[3]) +
                     ";\n";
        }
        m_out += "TEMP R0, R1, T0, T1, T2, T3, X0, X1, M, S0, S1, S2, S3, S4, S5;\n";
        // Temporaries start undefined in these programs. Clearing both gives a component the
        // shader leaves unwritten a known value, which matters for R0 because it is copied whole
        // to the result.
        m_out += "MOV R0, " + Splat(0) + ";\nMOV R1, " + Splat(0) + ";\n";
        const size_t count = m_code.instructions.size();
        for (size_t i = 0; i < count; ++i) {
            const ShaderInstruction& in = m_code.instructions[i];
            const ShaderOpcodeInfo* info = FindShaderOpcode(in.opcode);
            if (in.opcode == OP_DEF || in.opcode == OP_NOP) continue;
            if (info->textureOp) {
                WriteTexture(in);
                continue;
            }
            // The flag sits on the second instruction of a pair, hence the look ahead. Both
            // results are computed into X0 and X1 before the first Commit, and the extra step of i
            // keeps the second from being written twice.
            const bool paired = i + 1 < count && m_code.instructions[i + 1].coissue;
            WriteArithmetic(in, "X0");
            if (paired) {
                WriteArithmetic(m_code.instructions[i + 1], "X1");
                Commit(in, "X0");
                Commit(m_code.instructions[i + 1], "X1");
                ++i;
            } else {
                Commit(in, "X0");
            }
        }
        m_out += "MOV result.color, R0;\nEND\n";
        return m_out;
    }

private:
    std::string Target(uint32_t stage) const {
        switch (m_options.targets[stage & 3]) {
        case GlTextureTarget::Cube: return "CUBE";
        case GlTextureTarget::Volume: return "3D";
        default: return "2D";
        }
    }

    std::string Sample(uint32_t stage, const std::string& coordinates, bool allowProjected) const {
        // TXP divides the coordinates by their fourth component. Stage 1 with its bit set gives
        // "TXP T1, fragment.texcoord[1], texture[1], 2D;" for a flat texture. Callers that compute
        // the coordinates themselves pass false, as their fourth component is no divisor.
        const bool projected = allowProjected && (m_options.projectedStages & (1u << stage));
        return std::string(projected ? "TXP" : "TEX") + " T" + std::to_string(stage) + ", " + coordinates +
               ", texture[" + std::to_string(stage) + "], " + Target(stage) + ";\n";
    }

    std::string RegisterText(const ShaderSource& s) const {
        switch (s.type) {
        case REG_TEMP: return "R" + std::to_string(s.number);
        case REG_TEXTURE: return "T" + std::to_string(s.number);
        case REG_INPUT: return s.number == 0 ? "fragment.color.primary" : "fragment.color.secondary";
        default:
            // A constant defined in the shader hides the environment parameter of the same number.
            if (m_defined & (1u << s.number)) return "D" + std::to_string(s.number);
            return "c[" + std::to_string(s.number) + "]";
        }
    }

    // The source with its modifier applied, in a scratch register where the modifier needs one.
    std::string Source(const ShaderSource& s, const std::string& scratch) {
        // The returned text is an operand, possibly with a leading minus, and any helper
        // instruction is already in m_out by then. The caller must therefore fetch its sources
        // before it appends its own instruction.
        const std::string value = RegisterText(s) + FragmentSwizzleText(s.swizzle);
        switch (s.modifier) {
        case SRCMOD_NEGATE: return "-" + value;
        case SRCMOD_BIAS:
        case SRCMOD_BIAS_NEGATE:
            // With an input of 0.75, bias gives 0.25, sign gives 0.5 and complement gives 0.25.
            // The negated forms need no further instruction, since the minus goes into the operand
            // text.
            m_out += "SUB " + scratch + ", " + value + ", " + Splat(0.5f) + ";\n";
            return s.modifier == SRCMOD_BIAS ? scratch : "-" + scratch;
        case SRCMOD_SIGN:
        case SRCMOD_SIGN_NEGATE:
            m_out += "MAD " + scratch + ", " + value + ", " + Splat(2.0f) + ", " + Splat(-1.0f) + ";\n";
            return s.modifier == SRCMOD_SIGN ? scratch : "-" + scratch;
        case SRCMOD_COMPLEMENT:
            m_out += "SUB " + scratch + ", " + Splat(1.0f) + ", " + value + ";\n";
            return scratch;
        default: return value;
        }
    }

    // Leaves the full four-component result in X0 or X1 and does not touch the destination
    // register; Commit applies the mask later. The scratch names allow for at most three sources.
    void WriteArithmetic(const ShaderInstruction& in, const std::string& result) {
        std::string s[3];
        // The second of a pair uses its own scratch registers.
        const int base = result == "X0" ? 0 : 3;
        for (int i = 0; i < in.sourceCount; ++i) s[i] = Source(in.sources[i], "S" + std::to_string(base + i));
        switch (in.opcode) {
        case OP_MOV: m_out += "MOV " + result + ", " + s[0] + ";\n"; break;
        case OP_ADD: m_out += "ADD " + result + ", " + s[0] + ", " + s[1] + ";\n"; break;
        case OP_SUB: m_out += "SUB " + result + ", " + s[0] + ", " + s[1] + ";\n"; break;
        case OP_MUL: m_out += "MUL " + result + ", " + s[0] + ", " + s[1] + ";\n"; break;
        case OP_MAD: m_out += "MAD " + result + ", " + s[0] + ", " + s[1] + ", " + s[2] + ";\n"; break;
        case OP_DP3: m_out += "DP3 " + result + ", " + s[0] + ", " + s[1] + ";\n"; break;
        case OP_LRP: m_out += "LRP " + result + ", " + s[0] + ", " + s[1] + ", " + s[2] + ";\n"; break;
        case OP_CND:
            // Above one half chooses the second source: 0.5 - a is negative exactly then.
            m_out += "SUB " + result + ", " + Splat(0.5f) + ", " + s[0] + ";\n";
            // CMP takes its second operand when the first is below zero. For a = 0.75 the
            // difference is -0.25 and s[1] is chosen; for a = 0.5 it is 0 and s[2] is chosen.
            m_out += "CMP " + result + ", " + result + ", " + s[1] + ", " + s[2] + ";\n";
            break;
        // An opcode without a case here yields zero, so Commit still has a defined value to write.
        default: m_out += "MOV " + result + ", " + Splat(0) + ";\n"; break;
        }
        const ShaderDestination& d = in.destination;
        if (d.shift != 0) {
            // Shift 1 doubles, 2 multiplies by four and other non-zero values halve. Scaling comes
            // before the clamp: 0.4 with shift 2 becomes 1.6 and is then held at 1.
            const float scale = d.shift == 1 ? 2.0f : d.shift == 2 ? 4.0f : 0.5f;
            m_out += "MUL " + result + ", " + result + ", " + Splat(scale) + ";\n";
        }
        if (d.saturate) {
            m_out += "MOV_SAT " + result + ", " + result + ";\n";
        } else {
            m_out += "MAX " + result + ", " + result + ", " + Splat(-1.0f) + ";\n";
            m_out += "MIN " + result + ", " + result + ", " + Splat(1.0f) + ";\n";
        }
    }

    void Commit(const ShaderInstruction& in, const std::string& result) {
        const ShaderDestination& d = in.destination;
        const std::string name = (d.type == REG_TEMP ? "R" : "T") + std::to_string(d.number);
        // The mask on the destination keeps the components that this instruction does not write,
        // so the two halves of a pair can share a register.
        m_out += "MOV " + name + MaskText(d.mask) + ", " + result + ";\n";
    }

    // The source texture register of a texture instruction, signed when it asks for it.
    std::string TextureSource(const ShaderSource& s) {
        const std::string value = "T" + std::to_string(s.number);
        if (s.modifier != SRCMOD_SIGN) return value;
        // S0 is reserved for this value while a texture instruction is written; the other steps of
        // WriteTexture work in S1 to S3 and M, so it can still be read after the sample.
        m_out += "MAD S0, " + value + ", " + Splat(2.0f) + ", " + Splat(-1.0f) + ";\n";
        return "S0";
    }

    // The reflection of the eye vector about the normal in M, sampled on the stage.
    void Reflect(uint32_t stage, const std::string& eye) {
        // Computes 2 * (M.eye / M.M) * M - eye. Dividing by M.M means the normal need not have
        // unit length: M = (0,0,2) and eye = (0,0,1) give a ratio of 0.5 and the reflection
        // (0,0,1).
        m_out += "DP3 S1.x, M, " + eye + ";\n";
        m_out += "DP3 S1.y, M, M;\n";
        m_out += "RCP S1.y, S1.y;\n";
        m_out += "MUL S1.x, S1.x, S1.y;\n";
        m_out += "MUL S2, M, S1.x;\n";
        m_out += "MAD S2, S2, " + Splat(2.0f) + ", -" + eye + ";\n";
        m_out += Sample(stage, "S2", false);
    }

    void WriteTexture(const ShaderInstruction& in) {
        const uint32_t t = in.destination.number;
        const std::string coordinates = Coordinates(t);
        const std::string dest = "T" + std::to_string(t);
        switch (in.opcode) {
        case OP_TEX: m_out += Sample(t, coordinates, true); return;
        case OP_TEXCOORD:
            m_out += "MOV_SAT " + dest + ", " + coordinates + ";\n";
            m_out += "MOV " + dest + ".w, " + Splat(1.0f) + ";\n";
            return;
        // KIL discards the pixel when a component is negative. Repeating z in the last place keeps
        // the fourth coordinate out of the test.
        case OP_TEXKILL: m_out += "KIL " + coordinates + ".xyzz;\n"; return;
        case OP_TEXBEM:
        case OP_TEXBEML: {
            const std::string source = TextureSource(in.sources[0]);
            const std::string matrix = "bump[" + std::to_string(t) + "]";
            // The matrix is stored as four numbers in one vector. The product with xxyy followed
            // by the sum of the halves gives u = m0*x + m2*y and v = m1*x + m3*y. With matrix
            // (0.5, 0, 0, 0.5) and source (0.2, -0.4) the offset is (0.1, -0.2).
            m_out += "MUL S1, " + matrix + ", " + source + ".xxyy;\n";
            m_out += "ADD S1.xy, S1, S1.zwzw;\n";
            m_out += "ADD S1.xy, S1, " + coordinates + ";\n";
            // The zw half still holds partial products; without this move a cube or volume read
            // would take one of them as its third coordinate.
            m_out += "MOV S1.zw, " + coordinates + ";\n";
            m_out += Sample(t, "S1", false);
            if (in.opcode == OP_TEXBEML) {
                const std::string scale = "luminance[" + std::to_string(t) + "]";
                // The third component of the bump source is scaled, offset and clamped to 0..1,
                // then multiplied into the colour; the alpha of the sample is kept.
                m_out += "MAD_SAT S2.x, " + source + ".z, " + scale + ".x, " + scale + ".y;\n";
                m_out += "MUL " + dest + ".xyz, " + dest + ", S2.x;\n";
            }
            return;
        }
        case OP_TEXREG2AR:
        case OP_TEXREG2GB: {
            const std::string source = TextureSource(in.sources[0]);
            // The first form reads u from alpha and v from red, the second u from green and v from
            // blue.
            m_out += "MOV S1, " + source + (in.opcode == OP_TEXREG2AR ? ".wxxx" : ".yzzz") + ";\n";
            m_out += Sample(t, "S1", false);
            return;
        }
        case OP_TEXM3X2PAD:
            // TextureSource may append a line of its own to m_out. The whole right side is
            // evaluated before the append, so that line lands ahead of the DP3 that needs it.
            m_out += "DP3 M.x, " + coordinates + ", " + TextureSource(in.sources[0]) + ";\n";
            return;
        case OP_TEXM3X2TEX:
            m_out += "DP3 M.y, " + coordinates + ", " + TextureSource(in.sources[0]) + ";\n";
            m_out += "MOV M.zw, " + Vector(0, 0, 0, 1) + ";\n";
            m_out += Sample(t, "M", false);
            return;
        case OP_TEXM3X3PAD: {
            // The first pad writes M.x, the second M.y.
            const bool second = m_padRows++ % 2 == 1;
            m_out += std::string("DP3 M.") + (second ? "y" : "x") + ", " + coordinates + ", " +
                     TextureSource(in.sources[0]) + ";\n";
            return;
        }
        case OP_TEXM3X3TEX:
        case OP_TEXM3X3SPEC:
        case OP_TEXM3X3VSPEC: {
            m_out += "DP3 M.z, " + coordinates + ", " + TextureSource(in.sources[0]) + ";\n";
            m_out += "MOV M.w, " + Splat(1.0f) + ";\n";
            if (in.opcode == OP_TEXM3X3TEX) {
                m_out += Sample(t, "M", false);
            } else if (in.opcode == OP_TEXM3X3SPEC) {
                // Reflect puts a minus before the name it is given, so it gets the bare register
                // without a modifier.
                Reflect(t, RegisterText(in.sources[1]));
            } else {
                // The eye vector is the fourth coordinate of the three rows.
                m_out += "MOV S3.x, " + Coordinates(t - 2) + ".w;\n";
                // The rows are the two stages before this one and the stage itself: for t = 3 they
                // are 1, 2 and 3. The stage number must be at least 2.
                m_out += "MOV S3.y, " + Coordinates(t - 1) + ".w;\n";
                m_out += "MOV S3.z, " + coordinates + ".w;\n";
                Reflect(t, "S3");
            }
            return;
        }
        default: return;
        }
    }

    const ShaderCode& m_code;
    const GlFragmentProgramOptions& m_options;
    // Bit n is set when the shader defines constant n.
    uint32_t m_defined = 0;
    int m_padRows = 0;
    std::string m_out;
};

}  // namespace

std::string TranslateFragmentProgram(const ShaderCode& code, const GlFragmentProgramOptions& options) {
    return FragmentProgramWriter(code, options).Write();
}

}  // namespace plat
