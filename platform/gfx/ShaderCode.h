// A compiled shader program decoded from its token words (ShaderTokens.h) and checked against
// the rules of vertex and pixel programs of version 1.0 and 1.1: known opcodes with the right
// parameters, registers that exist and are used the way their kind allows, temporaries read only
// after they were written, the order and pairing rules of pixel programs and their instruction
// limits. A program that breaks a rule is refused with the reason, as the device refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct ShaderDestination {
    uint32_t type = 0;
    uint32_t number = 0;
    uint32_t mask = 0xF;  // bit 0 x (red) to bit 3 w (alpha)
    bool saturate = false;
    int shift = 0;  // 1 doubles, 2 quadruples, -1 halves the result
};

struct ShaderSource {
    uint32_t type = 0;
    uint32_t number = 0;
    uint8_t swizzle[4] = {0, 1, 2, 3};  // the component each lane reads
    uint32_t modifier = 0;               // shader::SourceModifier
    bool relative = false;               // c[a0.x + number]
};

struct ShaderInstruction {
    uint32_t opcode = 0;
    bool coissue = false;
    bool hasDestination = false;
    ShaderDestination destination;
    int sourceCount = 0;
    ShaderSource sources[3];
    float values[4] = {};  // the constant of "def"
};

// What an opcode takes and where it may appear.
struct ShaderOpcodeInfo {
    uint32_t opcode;
    const char* name;
    uint8_t sources;
    uint8_t slots;  // vertex program instruction slots it costs
    bool vertex;
    bool pixel;
    bool textureOp;  // a pixel program's texture addressing instruction
};
const ShaderOpcodeInfo* FindShaderOpcode(uint32_t opcode);
// Case-insensitive; null when no opcode has the name.
const ShaderOpcodeInfo* FindShaderOpcode(const char* name);

class ShaderCode {
public:
    enum class Kind { Vertex, Pixel };
    static constexpr uint32_t kVertexTemps = 12;
    static constexpr uint32_t kVertexInputs = 16;
    static constexpr uint32_t kVertexTexCoords = 8;
    static constexpr uint32_t kVertexSlots = 128;
    static constexpr uint32_t kPixelTemps = 2;
    static constexpr uint32_t kPixelInputs = 2;
    static constexpr uint32_t kPixelTextures = 4;
    static constexpr uint32_t kPixelConstants = 8;
    static constexpr uint32_t kPixelArithmetic = 8;

    // Decodes the words as a program of the kind. constantRegisters is the number of vertex
    // constant registers of the device (pixel programs have eight). False with the reason when
    // the words are not a complete program that follows the rules; words after the end word
    // are not read.
    bool Decode(Kind kind, const uint32_t* words, size_t count, uint32_t constantRegisters, std::string& error);

    Kind kind = Kind::Vertex;
    uint32_t major = 0, minor = 0;
    std::vector<ShaderInstruction> instructions;
    size_t wordCount = 0;  // words up to and including the end word

    // Summaries for the translation.
    uint32_t tempsUsed = 0;       // bit per temporary register
    uint32_t inputsRead = 0;      // bit per input register
    bool usesAddress = false;     // a0 and relative constants
    uint32_t positionMask = 0;    // components of oPos written
    bool writesFog = false, writesPointSize = false;
    uint32_t colourMask[2] = {};  // components of oD0 and oD1 written
    uint32_t texCoordMask[kVertexTexCoords] = {};
    uint32_t texturesSampled = 0;  // pixel: stages whose texture is read
    uint32_t texCoordsRead = 0;    // pixel: stages whose coordinates are read

private:
    bool DecodeInstruction(const uint32_t* words, size_t count, size_t& at, std::string& error);
    bool CheckInstruction(ShaderInstruction& instruction, std::string& error);
    bool CheckVertexRegisters(const ShaderInstruction& instruction, const ShaderOpcodeInfo& info, std::string& error);
    bool CheckPixelRegisters(const ShaderInstruction& instruction, const ShaderOpcodeInfo& info, std::string& error);
    bool CheckPixelOrder(const ShaderInstruction& instruction, const ShaderOpcodeInfo& info, std::string& error);
    bool CheckReads(const ShaderInstruction& instruction, std::string& error);
    void MarkWritten(const ShaderInstruction& instruction);
    bool Finish(std::string& error);

    uint32_t m_constantRegisters = 0;
    uint32_t m_slots = 0;
    uint32_t m_textureOps = 0, m_arithmeticOps = 0;
    bool m_arithmeticSeen = false, m_codeSeen = false;
    bool m_addressWritten = false;
    uint32_t m_written[16] = {};        // temporaries (pixel: r0, r1), components written
    uint32_t m_textureWritten = 0;      // pixel: t registers holding a value
    uint32_t m_textureDefined = 0;      // pixel: t registers given by a texture instruction
    int m_matrixStep = 0;               // pixel: place in a texm3x2 or texm3x3 sequence
    uint32_t m_matrixNext = 0;          // the t register the sequence's next instruction must write
    uint32_t m_matrixSource = 0;
};

const char* ShaderKindName(ShaderCode::Kind kind);

}  // namespace plat
