// The token encoding of compiled shader programs and vertex declarations, as the game's ".vso"
// and ".pso" files and its declaration tables store them: little-endian 32-bit words.
//
// A program is a version word, then instructions, then the end word. An instruction is an
// opcode word followed by its parameter words (bit 31 set): a destination, then sources;
// "def" is followed by four raw floats instead of sources. Comment blocks may sit between
// instructions. Version 1.x opcode words carry no length; the co-issue bit marks a pixel
// instruction that runs together with the one before it.
//
// A declaration is a list of words ending with kDeclEnd: a stream word selects the stream whose
// vertex layout follows, register words load the next element of that layout into an input
// register, skip words pass over unused bytes, and constant words carry values for the constant
// registers (four floats a register follow the word).
#pragma once

#include <cstdint>

namespace plat::shader {

// ---- Program words ----------------------------------------------------------------------------

constexpr uint32_t kVertexVersionTag = 0xFFFE0000u;
constexpr uint32_t kPixelVersionTag = 0xFFFF0000u;
constexpr uint32_t kVersionTagMask = 0xFFFF0000u;
constexpr uint32_t kEndWord = 0x0000FFFFu;
constexpr uint32_t kCommentOpcode = 0xFFFEu;
constexpr uint32_t kCommentLengthShift = 16;
constexpr uint32_t kCommentLengthMask = 0x7FFF0000u;

constexpr uint32_t kOpcodeMask = 0x0000FFFFu;
constexpr uint32_t kCoissueBit = 0x40000000u;
constexpr uint32_t kParameterBit = 0x80000000u;

enum Opcode : uint32_t {
    OP_NOP = 0,
    OP_MOV = 1,
    OP_ADD = 2,
    OP_SUB = 3,
    OP_MAD = 4,
    OP_MUL = 5,
    OP_RCP = 6,
    OP_RSQ = 7,
    OP_DP3 = 8,
    OP_DP4 = 9,
    OP_MIN = 10,
    OP_MAX = 11,
    OP_SLT = 12,
    OP_SGE = 13,
    OP_EXP = 14,
    OP_LOG = 15,
    OP_LIT = 16,
    OP_DST = 17,
    OP_LRP = 18,
    OP_FRC = 19,
    OP_M4X4 = 20,
    OP_M4X3 = 21,
    OP_M3X4 = 22,
    OP_M3X3 = 23,
    OP_M3X2 = 24,
    OP_TEXCOORD = 64,
    OP_TEXKILL = 65,
    OP_TEX = 66,
    OP_TEXBEM = 67,
    OP_TEXBEML = 68,
    OP_TEXREG2AR = 69,
    OP_TEXREG2GB = 70,
    OP_TEXM3X2PAD = 71,
    OP_TEXM3X2TEX = 72,
    OP_TEXM3X3PAD = 73,
    OP_TEXM3X3TEX = 74,
    OP_TEXM3X3SPEC = 76,
    OP_TEXM3X3VSPEC = 77,
    OP_EXPP = 78,
    OP_LOGP = 79,
    OP_CND = 80,
    OP_DEF = 81,
};

// ---- Parameter words --------------------------------------------------------------------------

constexpr uint32_t kRegisterNumberMask = 0x000007FFu;
// Bits 11 and 12 extend the register type in later versions; version 1 keeps them clear.
constexpr uint32_t kRegisterTypeHighMask = 0x00001800u;
constexpr uint32_t kRegisterTypeShift = 28;
constexpr uint32_t kRegisterTypeMask = 0x70000000u;

enum RegisterType : uint32_t {
    REG_TEMP = 0,       // r
    REG_INPUT = 1,      // v
    REG_CONST = 2,      // c
    REG_ADDRESS = 3,    // a0 in vertex programs
    REG_TEXTURE = 3,    // t in pixel programs (the same number)
    REG_RASTOUT = 4,    // oPos, oFog, oPts
    REG_ATTROUT = 5,    // oD0, oD1
    REG_TEXCRDOUT = 6,  // oT0 to oT7
};
enum RastoutRegister : uint32_t { RASTOUT_POSITION = 0, RASTOUT_FOG = 1, RASTOUT_POINTSIZE = 2 };

// Destination words.
constexpr uint32_t kWriteMaskShift = 16;
constexpr uint32_t kWriteMaskMask = 0x000F0000u;
constexpr uint32_t kResultModifierShift = 20;
constexpr uint32_t kResultModifierMask = 0x00F00000u;
constexpr uint32_t kResultSaturate = 1;
constexpr uint32_t kResultShiftShift = 24;
constexpr uint32_t kResultShiftMask = 0x0F000000u;  // signed 4 bits: 1 = x2, 2 = x4, 15 = d2
// Bits a destination word of version 1 leaves clear.
constexpr uint32_t kDestinationReservedMask = 0x0000E000u;

// Source words.
constexpr uint32_t kRelativeAddressBit = 0x00002000u;
constexpr uint32_t kSwizzleShift = 16;
constexpr uint32_t kSwizzleMask = 0x00FF0000u;
constexpr uint32_t kSwizzleIdentity = 0xE4u;  // x y z w, two bits a lane
constexpr uint32_t kSourceModifierShift = 24;
constexpr uint32_t kSourceModifierMask = 0x0F000000u;

enum SourceModifier : uint32_t {
    SRCMOD_NONE = 0,
    SRCMOD_NEGATE = 1,
    SRCMOD_BIAS = 2,          // x - 0.5
    SRCMOD_BIAS_NEGATE = 3,   // -(x - 0.5)
    SRCMOD_SIGN = 4,          // 2x - 1 ("_bx2")
    SRCMOD_SIGN_NEGATE = 5,   // -(2x - 1)
    SRCMOD_COMPLEMENT = 6,    // 1 - x
    SRCMOD_X2 = 7,            // later pixel versions only
    SRCMOD_X2_NEGATE = 8,
    SRCMOD_DIVIDE_Z = 9,
    SRCMOD_DIVIDE_W = 10,
};

constexpr uint32_t SwizzleOf(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { return x | y << 2 | z << 4 | w << 6; }

// ---- Declaration words ------------------------------------------------------------------------

constexpr uint32_t kDeclTypeShift = 29;
enum DeclTokenType : uint32_t {
    DECLTOKEN_NOP = 0,
    DECLTOKEN_STREAM = 1,
    DECLTOKEN_STREAMDATA = 2,
    DECLTOKEN_TESSELLATOR = 3,
    DECLTOKEN_CONSTMEM = 4,
    DECLTOKEN_EXTENSION = 5,
    DECLTOKEN_END = 7,
};
constexpr uint32_t kDeclEnd = 0xFFFFFFFFu;
constexpr uint32_t kDeclStreamNumberMask = 0x0000000Fu;
constexpr uint32_t kDeclStreamTessellatorBit = 0x10000000u;
constexpr uint32_t kDeclSkipBit = 0x10000000u;
constexpr uint32_t kDeclDataTypeShift = 16;
constexpr uint32_t kDeclDataTypeMask = 0x000F0000u;
constexpr uint32_t kDeclRegisterMask = 0x0000001Fu;
constexpr uint32_t kDeclSkipCountShift = 16;
constexpr uint32_t kDeclSkipCountMask = 0x000F0000u;
constexpr uint32_t kDeclConstCountShift = 25;
constexpr uint32_t kDeclConstCountMask = 0x1E000000u;
constexpr uint32_t kDeclConstAddressMask = 0x0000007Fu;
constexpr uint32_t kDeclExtensionCountShift = 24;
constexpr uint32_t kDeclExtensionCountMask = 0x1F000000u;

enum DeclDataType : uint32_t {
    DECLDATA_FLOAT1 = 0,
    DECLDATA_FLOAT2 = 1,
    DECLDATA_FLOAT3 = 2,
    DECLDATA_FLOAT4 = 3,
    DECLDATA_COLOR = 4,   // four bytes B, G, R, A read as (R, G, B, A) from 0 to 1
    DECLDATA_UBYTE4 = 5,  // four bytes read as whole numbers
    DECLDATA_SHORT2 = 6,
    DECLDATA_SHORT4 = 7,
};

constexpr uint32_t DeclStream(uint32_t stream) { return DECLTOKEN_STREAM << kDeclTypeShift | stream; }
constexpr uint32_t DeclRegister(uint32_t inputRegister, uint32_t dataType) {
    return DECLTOKEN_STREAMDATA << kDeclTypeShift | dataType << kDeclDataTypeShift | inputRegister;
}
constexpr uint32_t DeclSkip(uint32_t words) {
    return DECLTOKEN_STREAMDATA << kDeclTypeShift | kDeclSkipBit | words << kDeclSkipCountShift;
}
constexpr uint32_t DeclConstants(uint32_t firstRegister, uint32_t registerCount) {
    return DECLTOKEN_CONSTMEM << kDeclTypeShift | registerCount << kDeclConstCountShift | firstRegister;
}

}  // namespace plat::shader
