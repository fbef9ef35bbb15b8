// Vertex programs of version 1.x as OpenGL assembly vertex programs. The instruction sets match
// closely; what differs is handled here: an OpenGL instruction may read only one parameter and
// one vertex attribute (further ones are copied to scratch registers first), relative offsets
// beyond -64..63 move the address register for the read, the macro instructions become their
// dot products, results the program leaves unwritten get the defaults, and the position passes
// through the device's clip-space fix-up.
#include <cstdio>
#include <string>
#include <vector>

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

// Enough for a three-source instruction whose operands all need copying. The names S0 to S2 are
// declared in Write and must grow with this number.
constexpr int kScratch = 3;

// A source suffix has either one letter or four: {0, 0, 0, 0} becomes .x, {1, 0, 2, 3} becomes
// .yxzw, and the plain order needs none.
std::string VertexSwizzleText(const uint8_t swizzle[4]) {
    if (swizzle[0] == 0 && swizzle[1] == 1 && swizzle[2] == 2 && swizzle[3] == 3) return "";
    if (swizzle[0] == swizzle[1] && swizzle[1] == swizzle[2] && swizzle[2] == swizzle[3]) {
        return std::string(".") + kLanes[swizzle[0]];
    }
    std::string text = ".";
    for (int lane = 0; lane < 4; ++lane) text += kLanes[swizzle[lane]];
    return text;
}

// Builds the program text in m_out in a fixed order: declarations, defaults, translated
// instructions, epilogue. WriteInstruction chooses the OpenGL opcode and hands the operands to
// Emit, which has Sources put any needed copies ahead of the instruction. Position and fog go to
// the temporaries HPOS and FOG, because results cannot be read back, and the epilogue turns them
// into results. The writer keeps references to the code and the options, so both must outlive it.
class VertexProgramWriter {
public:
    VertexProgramWriter(const ShaderCode& code, const GlVertexProgramOptions& options)
        : m_code(code), m_options(options) {
        // Finds the constants the program defines itself before any text is written, so that
        // RegisterText can choose between D and c names. Without definitions the table stays empty
        // and its size check sends the reads to c.
        for (const ShaderInstruction& in : code.instructions) {
            if (in.opcode == OP_DEF && in.destination.number < 256) {
                m_defined.resize(256, false);
                m_defined[in.destination.number] = true;
            }
        }
    }

    std::string Write() {
        const uint32_t constants = m_options.constantRegisters;
        m_out = "!!ARBvp1.0\n";
        // The array ends at the last constant and the fix-up takes the next register: 96 constants
        // give 0..95 and fix at 96. The count must be at least 1, as the subtraction is unsigned.
        m_out += "PARAM c[" + std::to_string(constants) + "] = { program.env[0.." + std::to_string(constants - 1) +
                 "] };\n";
        m_out += "PARAM fix = program.env[" + std::to_string(constants) + "];\n";
        for (const ShaderInstruction& in : m_code.instructions) {
            if (in.opcode != OP_DEF) continue;
            m_out += "PARAM D" + std::to_string(in.destination.number) + " = " +
                     Vector(in.values[0], in.values[1], in.values[2], in.values[3]) + ";\n";
        }
        // AS keeps the unrounded address and AT the shifted one, since A0 can be loaded but not
        // read back. Both exist only if usesAddress is set, so it must be set for any program that
        // touches the address register.
        if (m_code.usesAddress) m_out += "ADDRESS A0;\nTEMP AS, AT;\n";
        for (uint32_t r = 0; r < ShaderCode::kVertexTemps; ++r) {
            if (m_code.tempsUsed & (1u << r)) m_out += "TEMP R" + std::to_string(r) + ";\n";
        }
        m_out += "TEMP HPOS, FOG, EP, JUNK, S0, S1, S2;\n";
        WriteDefaults();
        for (const ShaderInstruction& in : m_code.instructions) WriteInstruction(in);
        WriteEpilogue();
        m_out += "END\n";
        return m_out;
    }

private:
    struct Operand {
        const ShaderSource* source;
        uint32_t row;
    };

    void WriteDefaults() {
        // Result components the program never writes get fixed values: white diffuse, no
        // specular, texture coordinates (0, 0, 0, 1).
        auto fill = [&](const std::string& name, uint32_t written, const std::string& value) {
            // A texture coordinate written as .xy has mask 3, so missing is 12 and the line sets
            // .zw from (0, 0, 0, 1): z 0 and w 1.
            const uint32_t missing = ~written & 0xFu;
            if (missing) m_out += "MOV " + name + MaskText(missing) + ", " + value + ";\n";
        };
        fill("result.color.primary", m_code.colourMask[0], Vector(1, 1, 1, 1));
        // With specular off the mask counts as 0, so all four lanes are set here, and
        // DestinationText sends the program's own writes to JUNK. The two checks must agree.
        fill("result.color.secondary", m_options.specular ? m_code.colourMask[1] : 0u, Vector(0, 0, 0, 0));
        for (uint32_t n = 0; n < ShaderCode::kVertexTexCoords && n < m_options.textureCoordinates; ++n) {
            fill("result.texcoord[" + std::to_string(n) + "]", m_code.texCoordMask[n], Vector(0, 0, 0, 1));
        }
        if (!m_code.writesFog) m_out += "MOV FOG, " + Vector(1, 1, 1, 1) + ";\n";
    }

    void WriteEpilogue() {
        // Scaling by HPOS.w lets the shift survive the later division by w: x + w * fix.x divides
        // to x / w + fix.x.
        m_out += "MAD result.position.xy, HPOS.w, fix, HPOS;\n";
        // The depth is a sum of two products, so the first waits in EP: with fix.z 2 and fix.w -1,
        // a z from 0 to w becomes -w to w.
        m_out += "MUL EP.z, HPOS.w, fix.w;\n";
        m_out += "MAD result.position.z, HPOS.z, fix.z, EP.z;\n";
        m_out += "MOV result.position.w, HPOS.w;\n";
        // A factor of 0.25 gives coordinate 0.75, which linear fog from 0 to 1 turns back into
        // 0.25.
        if (m_options.fogFromProgram) {
            // The program's fog value is the fog factor; the device fogs linearly from 0 to 1.
            m_out += "SUB result.fogcoord.x, " + Vector(1, 1, 1, 1) + ", FOG.x;\n";
        } else {
            m_out += "MOV result.fogcoord.x, HPOS.w;\n";
        }
    }

    std::string DestinationText(const ShaderDestination& d, uint32_t mask) const {
        switch (d.type) {
        case REG_TEMP: return "R" + std::to_string(d.number) + MaskText(mask);
        case REG_RASTOUT:
            if (d.number == RASTOUT_POSITION) return "HPOS" + MaskText(mask);
            if (d.number == RASTOUT_FOG) return "FOG.x";
            return "result.pointsize.x";
        case REG_ATTROUT:
            if (d.number == 1 && !m_options.specular) return "JUNK" + MaskText(mask);
            return std::string(d.number == 0 ? "result.color.primary" : "result.color.secondary") + MaskText(mask);
        case REG_TEXCRDOUT:
            // Writes to sets the driver lacks go to JUNK, since naming such a set would stop the
            // program from loading.
            if (d.number >= m_options.textureCoordinates) return "JUNK" + MaskText(mask);
            return "result.texcoord[" + std::to_string(d.number) + "]" + MaskText(mask);
        default: return "JUNK" + MaskText(mask);
        }
    }

    // The register an operand names, with the kind of OpenGL register it is: 'p' parameter,
    // 'a' attribute, 't' temporary; and the offset a relative read needs.
    std::string RegisterText(const Operand& operand, char& kind, bool& rebase, int& offset) const {
        const ShaderSource& s = *operand.source;
        // The row is added before the range check below, so a matrix at relative offset 62 reads
        // rows 0 and 1 inline and rebases from row 2 on.
        const uint32_t number = s.number + operand.row;
        rebase = false;
        offset = 0;
        switch (s.type) {
        case REG_TEMP: kind = 't'; return "R" + std::to_string(number);
        case REG_INPUT: kind = 'a'; return "vertex.attrib[" + std::to_string(number) + "]";
        default: break;
        }
        kind = 'p';
        if (!s.relative) {
            if (number < m_defined.size() && m_defined[number]) return "D" + std::to_string(number);
            return "c[" + std::to_string(number) + "]";
        }
        offset = static_cast<int>(number);
        if (offset > 63) {
            rebase = true;
            return "c[A0.x]";
        }
        return offset == 0 ? std::string("c[A0.x]") : "c[A0.x + " + std::to_string(offset) + "]";
    }

    // Source texts for one OpenGL instruction, copying extra parameters and attributes (and
    // relative reads beyond the offset range) to scratch registers first.
    std::vector<std::string> Sources(const std::vector<Operand>& operands, bool scalar) {
        std::vector<std::string> texts;
        std::string inlineParameter, inlineAttribute;
        int scratch = 0;
        for (const Operand& operand : operands) {
            char kind = 't';
            bool rebase = false;
            int offset = 0;
            std::string base = RegisterText(operand, kind, rebase, offset);
            // The first inline parameter and the first attribute stay in place, and repeats of
            // them need no copy: MAD with c1, v0, c1 copies nothing, while with c1, v0, c2 the
            // last becomes S0.
            bool copy = rebase;
            if (kind == 'p' && !copy) {
                if (inlineParameter.empty()) inlineParameter = base;
                copy = base != inlineParameter;
            } else if (kind == 'a') {
                if (inlineAttribute.empty()) inlineAttribute = base;
                copy = base != inlineAttribute;
            }
            if (copy && scratch < kScratch) {
                const std::string name = "S" + std::to_string(scratch++);
                if (rebase) {
                    // A0 is moved for one MOV and then restored from AS, because later reads may
                    // still go through it. With AS.x 2.5 and offset 70, AT.x is 72.5, ARL floors
                    // it to 72 and c[72] is read.
                    const float shift = static_cast<float>(offset);
                    m_out += "ADD AT.x, AS.x, " + Vector(shift, shift, shift, shift) + ";\n";
                    m_out += "ARL A0.x, AT.x;\n";
                    m_out += "MOV " + name + ", " + base + ";\n";
                    m_out += "ARL A0.x, AS.x;\n";
                } else {
                    m_out += "MOV " + name + ", " + base + ";\n";
                }
                base = name;
            }
            const ShaderSource& s = *operand.source;
            std::string text = s.modifier == SRCMOD_NEGATE ? "-" + base : base;
            // Scalar operations accept a single lane. The fourth swizzle entry picks it, so an
            // unswizzled source reads w.
            if (scalar) text += std::string(".") + kLanes[s.swizzle[3]];
            else text += VertexSwizzleText(s.swizzle);
            texts.push_back(text);
        }
        return texts;
    }

    void Emit(const char* op, const std::string& destination, const std::vector<Operand>& operands,
              bool scalar = false) {
        // Must run before the opcode is appended, since Sources writes its copies straight into
        // m_out.
        const std::vector<std::string> sources = Sources(operands, scalar);
        m_out += op;
        m_out += " " + destination;
        for (const std::string& source : sources) m_out += ", " + source;
        m_out += ";\n";
    }

    void WriteInstruction(const ShaderInstruction& in) {
        const ShaderDestination& d = in.destination;
        std::vector<Operand> operands;
        for (int s = 0; s < in.sourceCount; ++s) operands.push_back({&in.sources[s], 0});
        const std::string destination = in.hasDestination ? DestinationText(d, d.mask) : std::string();
        switch (in.opcode) {
        case OP_NOP:
        case OP_DEF: return;
        case OP_MOV:
            if (d.type == REG_ADDRESS) {
                Emit("MOV", "AS.x", operands);
                m_out += "ARL A0.x, AS.x;\n";
                return;
            }
            Emit("MOV", destination, operands);
            return;
        case OP_ADD: Emit("ADD", destination, operands); return;
        case OP_SUB: Emit("SUB", destination, operands); return;
        case OP_MAD: Emit("MAD", destination, operands); return;
        case OP_MUL: Emit("MUL", destination, operands); return;
        case OP_DP3: Emit("DP3", destination, operands); return;
        case OP_DP4: Emit("DP4", destination, operands); return;
        case OP_MIN: Emit("MIN", destination, operands); return;
        case OP_MAX: Emit("MAX", destination, operands); return;
        case OP_SLT: Emit("SLT", destination, operands); return;
        case OP_SGE: Emit("SGE", destination, operands); return;
        case OP_LIT: Emit("LIT", destination, operands); return;
        case OP_DST: Emit("DST", destination, operands); return;
        case OP_FRC: Emit("FRC", destination, operands); return;
        case OP_RCP: Emit("RCP", destination, operands, true); return;
        case OP_RSQ: Emit("RSQ", destination, operands, true); return;
        // The names cross over: the full exp and log map to EX2 and LG2, while the
        // partial-precision pair maps to EXP and LOG, which put different values in each lane.
        case OP_EXP: Emit("EX2", destination, operands, true); return;
        case OP_LOG: Emit("LG2", destination, operands, true); return;
        case OP_EXPP: Emit("EXP", destination, operands, true); return;
        case OP_LOGP: Emit("LOG", destination, operands, true); return;
        default: break;
        }
        // The matrix instructions: one dot product per row of the second source.
        uint32_t rows = 0;
        bool four = false;
        switch (in.opcode) {
        case OP_M4X4: rows = 4; four = true; break;
        case OP_M4X3: rows = 3; four = true; break;
        case OP_M3X4: rows = 4; break;
        case OP_M3X3: rows = 3; break;
        case OP_M3X2: rows = 2; break;
        default: return;
        }
        for (uint32_t row = 0; row < rows; ++row) {
            // Each row fills one lane from the next register of the second source: M4X3 on c4
            // reads c4, c5 and c6 for x, y and z.
            Emit(four ? "DP4" : "DP3", DestinationText(d, 1u << row), {{&in.sources[0], 0}, {&in.sources[1], row}});
        }
    }

    const ShaderCode& m_code;
    const GlVertexProgramOptions& m_options;
    std::vector<bool> m_defined;
    std::string m_out;
};

}  // namespace

std::string TranslateVertexProgram(const ShaderCode& code, const GlVertexProgramOptions& options) {
    return VertexProgramWriter(code, options).Write();
}

}  // namespace plat
