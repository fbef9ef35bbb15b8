/*
 * Decodes a vertex or pixel program from 32-bit words into a list of instructions and refuses one
 * that breaks the rules for versions 1.0 and 1.1. Decode checks the version word, skips comments
 * and passes the rest to DecodeInstruction, which reads the parameters and has CheckInstruction
 * approve them before storing the result. The checks depend on what earlier instructions left
 * behind, such as registers written, counts and an open matrix sequence, so instructions must be
 * handled in program order. Finish tests what only the whole program can show.
 */
#include "platform/gfx/ShaderCode.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/gfx/ShaderTokens.h"

namespace plat {

using namespace shader;

namespace {

// name, sources, vertex slots, vertex, pixel, texture instruction
constexpr ShaderOpcodeInfo kOpcodes[] = {
    {OP_NOP, "nop", 0, 1, true, true, false},
    {OP_MOV, "mov", 1, 1, true, true, false},
    {OP_ADD, "add", 2, 1, true, true, false},
    {OP_SUB, "sub", 2, 1, true, true, false},
    {OP_MAD, "mad", 3, 1, true, true, false},
    {OP_MUL, "mul", 2, 1, true, true, false},
    {OP_RCP, "rcp", 1, 1, true, false, false},
    {OP_RSQ, "rsq", 1, 1, true, false, false},
    {OP_DP3, "dp3", 2, 1, true, true, false},
    {OP_DP4, "dp4", 2, 1, true, false, false},
    {OP_MIN, "min", 2, 1, true, false, false},
    {OP_MAX, "max", 2, 1, true, false, false},
    {OP_SLT, "slt", 2, 1, true, false, false},
    {OP_SGE, "sge", 2, 1, true, false, false},
    {OP_EXP, "exp", 1, 1, true, false, false},
    {OP_LOG, "log", 1, 1, true, false, false},
    {OP_LIT, "lit", 1, 1, true, false, false},
    {OP_DST, "dst", 2, 1, true, false, false},
    {OP_LRP, "lrp", 3, 1, false, true, false},
    {OP_FRC, "frc", 1, 1, true, false, false},
    {OP_M4X4, "m4x4", 2, 4, true, false, false},
    {OP_M4X3, "m4x3", 2, 3, true, false, false},
    {OP_M3X4, "m3x4", 2, 4, true, false, false},
    {OP_M3X3, "m3x3", 2, 3, true, false, false},
    {OP_M3X2, "m3x2", 2, 2, true, false, false},
    {OP_TEXCOORD, "texcoord", 0, 0, false, true, true},
    {OP_TEXKILL, "texkill", 0, 0, false, true, true},
    {OP_TEX, "tex", 0, 0, false, true, true},
    {OP_TEXBEM, "texbem", 1, 0, false, true, true},
    {OP_TEXBEML, "texbeml", 1, 0, false, true, true},
    {OP_TEXREG2AR, "texreg2ar", 1, 0, false, true, true},
    {OP_TEXREG2GB, "texreg2gb", 1, 0, false, true, true},
    {OP_TEXM3X2PAD, "texm3x2pad", 1, 0, false, true, true},
    {OP_TEXM3X2TEX, "texm3x2tex", 1, 0, false, true, true},
    {OP_TEXM3X3PAD, "texm3x3pad", 1, 0, false, true, true},
    {OP_TEXM3X3TEX, "texm3x3tex", 1, 0, false, true, true},
    {OP_TEXM3X3SPEC, "texm3x3spec", 2, 0, false, true, true},
    {OP_TEXM3X3VSPEC, "texm3x3vspec", 1, 0, false, true, true},
    {OP_EXPP, "expp", 1, 1, true, false, false},
    {OP_LOGP, "logp", 1, 1, true, false, false},
    {OP_CND, "cnd", 3, 1, false, true, false},
    {OP_DEF, "def", 0, 0, true, true, false},
};

// One bit a component, x in bit 0 up to w in bit 3; the bare masks further down read the same way,
// so 0xB is x, y and w.
constexpr uint32_t kMaskX = 0x1, kMaskXY = 0x3, kMaskXYZ = 0x7, kMaskW = 0x8, kMaskAll = 0xF;
// DecodeSource looks only at the low part of the register type. Refusing the high type bits keeps
// such a word from being taken for a different register type.
constexpr uint32_t kSourceReservedMask = 0x0000C000u | kRegisterTypeHighMask;

bool Fail(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns false so that callers can report and leave in one statement. The message is cut to 255
// characters.
bool Fail(std::string& error, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    return false;
}

// Folds only the ASCII letters, so the result does not depend on the locale. The final comparison
// needs both names to end together: "tex" does not match "texbem".
bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// Rows a matrix instruction reads from its second source, and the write mask it requires.
void MatrixShape(uint32_t opcode, uint32_t& rows, uint32_t& mask, uint32_t& lanes) {
    // Each row gives one dot product and so one written component, while lanes tells how many
    // components each product takes from the first source. For m4x3 that is three products of four
    // components: rows 3, mask xyz, lanes xyzw.
    switch (opcode) {
    case OP_M4X4: rows = 4; mask = kMaskAll; lanes = kMaskAll; break;
    case OP_M4X3: rows = 3; mask = kMaskXYZ; lanes = kMaskAll; break;
    case OP_M3X4: rows = 4; mask = kMaskAll; lanes = kMaskXYZ; break;
    case OP_M3X3: rows = 3; mask = kMaskXYZ; lanes = kMaskXYZ; break;
    case OP_M3X2: rows = 2; mask = kMaskXY; lanes = kMaskXYZ; break;
    default: rows = 0; mask = 0; lanes = 0; break;
    }
}

// Relies on the five matrix opcodes having consecutive numbers from m4x4 to m3x2.
bool IsMatrixOp(uint32_t opcode) { return opcode >= OP_M4X4 && opcode <= OP_M3X2; }

// The lanes of a source that an instruction reads (before the swizzle picks components).
uint32_t LanesRead(const ShaderInstruction& in, int source) {
    switch (in.opcode) {
    case OP_DP3: return kMaskXYZ;
    case OP_DP4: return kMaskAll;
    // These take a single number, looked up in lane w. A source that repeats one component, such
    // as r1.x, has x in that lane too, so the swizzle still leads to the right component.
    case OP_RCP:
    case OP_RSQ:
    case OP_EXP:
    case OP_LOG:
    case OP_EXPP:
    case OP_LOGP: return kMaskW;
    case OP_LIT: return 0xB;
    // The first source gives y and z, the second y and w.
    case OP_DST: return source == 0 ? 0x6u : 0xAu;
    case OP_TEXBEM: return kMaskXY;
    case OP_TEXBEML: return kMaskXYZ;
    // Red and alpha, that is x and w; the next case reads green and blue, y and z.
    case OP_TEXREG2AR: return 0x9;
    case OP_TEXREG2GB: return 0x6;
    case OP_TEXM3X2PAD:
    case OP_TEXM3X2TEX:
    case OP_TEXM3X3PAD:
    case OP_TEXM3X3TEX:
    case OP_TEXM3X3SPEC:
    case OP_TEXM3X3VSPEC: return kMaskXYZ;
    default: break;
    }
    if (IsMatrixOp(in.opcode)) {
        uint32_t rows, mask, lanes;
        MatrixShape(in.opcode, rows, mask, lanes);
        return lanes;
    }
    // The remaining instructions work component by component, so they read just the lanes they
    // write.
    return in.destination.mask;
}

// Sends the lanes read through the swizzle to find the register components that must hold a value.
// For "mov r0.xy, r1.wzyx" lanes x and y lead to w and z, so the result is 0xC.
uint32_t ComponentsRead(const ShaderInstruction& in, int source) {
    const uint32_t lanes = LanesRead(in, source);
    uint32_t components = 0;
    for (int lane = 0; lane < 4; ++lane) {
        if (lanes & (1u << lane)) components |= 1u << in.sources[source].swizzle[lane];
    }
    return components;
}

// Left out are the texture instructions that sample nothing: texcoord, texkill and the two pads.
bool SamplesTexture(uint32_t opcode) {
    switch (opcode) {
    case OP_TEX:
    case OP_TEXBEM:
    case OP_TEXBEML:
    case OP_TEXREG2AR:
    case OP_TEXREG2GB:
    case OP_TEXM3X2TEX:
    case OP_TEXM3X3TEX:
    case OP_TEXM3X3SPEC:
    case OP_TEXM3X3VSPEC: return true;
    default: return false;
    }
}

// The two exceptions take their coordinates from the value of another texture register. The answer
// has meaning for texture instructions only, and MarkWritten asks for no others.
bool ReadsOwnCoordinates(uint32_t opcode) {
    return opcode != OP_TEXREG2AR && opcode != OP_TEXREG2GB;
}

void DecodeDestination(uint32_t word, ShaderDestination& d) {
    d.type = (word & kRegisterTypeMask) >> kRegisterTypeShift;
    d.number = word & kRegisterNumberMask;
    d.mask = (word & kWriteMaskMask) >> kWriteMaskShift;
    d.saturate = ((word & kResultModifierMask) >> kResultModifierShift) & kResultSaturate;
    const uint32_t shift = (word & kResultShiftMask) >> kResultShiftShift;
    // The value 15 stands for -1. DecodeInstruction has already refused scales other than 0, 1, 2
    // and 15, so no further case is needed here.
    d.shift = shift == 15 ? -1 : static_cast<int>(shift);
}

void DecodeSource(uint32_t word, ShaderSource& s) {
    s.type = (word & kRegisterTypeMask) >> kRegisterTypeShift;
    s.number = word & kRegisterNumberMask;
    s.relative = (word & kRelativeAddressBit) != 0;
    const uint32_t swizzle = (word & kSwizzleMask) >> kSwizzleShift;
    // Two bits a lane, lane x lowest: 0xE4 gives 0, 1, 2, 3, the identity, and 0xFF gives
    // component w in all four lanes.
    for (int lane = 0; lane < 4; ++lane) s.swizzle[lane] = static_cast<uint8_t>((swizzle >> (lane * 2)) & 3);
    s.modifier = (word & kSourceModifierMask) >> kSourceModifierShift;
}

bool IsReplicate(const ShaderSource& s, uint8_t component) {
    return s.swizzle[0] == component && s.swizzle[1] == component && s.swizzle[2] == component &&
           s.swizzle[3] == component;
}

bool IsIdentity(const ShaderSource& s) {
    return s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Null means there is no such opcode.
const ShaderOpcodeInfo* FindShaderOpcode(uint32_t opcode) {
    for (const ShaderOpcodeInfo& info : kOpcodes) {
        if (info.opcode == opcode) return &info;
    }
    return nullptr;
}

const ShaderOpcodeInfo* FindShaderOpcode(const char* name) {
    if (!name) return nullptr;
    for (const ShaderOpcodeInfo& info : kOpcodes) {
        if (SameNameIgnoringCase(info.name, name)) return &info;
    }
    return nullptr;
}

const char* ShaderKindName(ShaderCode::Kind kind) { return kind == ShaderCode::Kind::Vertex ? "vertex" : "pixel"; }

// Starts from a fresh object, so one ShaderCode can decode several programs in turn. After a
// failure it still holds whatever was decoded up to that point, so its contents count only when
// the result is true.
bool ShaderCode::Decode(Kind programKind, const uint32_t* words, size_t count, uint32_t constantRegisters,
                        std::string& error) {
    *this = ShaderCode{};
    kind = programKind;
    // The number of vertex constants depends on the device and comes from the caller; for a pixel
    // program the argument is ignored.
    m_constantRegisters = kind == Kind::Vertex ? constantRegisters : kPixelConstants;
    if (!words || count == 0) return Fail(error, "the program is empty");
    const uint32_t tag = kind == Kind::Vertex ? kVertexVersionTag : kPixelVersionTag;
    if ((words[0] & kVersionTagMask) != tag) {
        return Fail(error, "the first word (%08X) is not the version of a %s program", words[0],
                    ShaderKindName(kind));
    }
    // The low half of the word holds the version, major above minor: 0x0101 is 1.1.
    major = (words[0] >> 8) & 0xFF;
    minor = words[0] & 0xFF;
    if (major != 1 || minor > 1) {
        return Fail(error, "%s program version %u.%u is not supported (1.0 and 1.1 are)", ShaderKindName(kind), major,
                    minor);
    }
    size_t at = 1;
    for (;;) {
        // Tested on each round before a word is read, so a program without an end word is refused
        // at count and nothing beyond it is touched.
        if (at >= count) return Fail(error, "the program ends without its end word");
        const uint32_t word = words[at];
        if (word == kEndWord) {
            // Includes the version word and the end word. It may be smaller than count, since
            // words after the end word are not looked at.
            wordCount = at + 1;
            break;
        }
        if ((word & kOpcodeMask) == kCommentOpcode && !(word & kParameterBit)) {
            const size_t length = (word & kCommentLengthMask) >> kCommentLengthShift;
            // at is below count here, so the subtraction cannot wrap. With count 10 and at 4 five
            // words remain, and a comment of six is refused.
            if (length > count - at - 1) return Fail(error, "word %zu: a comment of %zu words runs past the end", at, length);
            at += 1 + length;
            continue;
        }
        // DecodeInstruction moves at forward even when it fails; the message should name the word
        // where the instruction began.
        const size_t start = at;
        std::string reason;
        if (!DecodeInstruction(words, count, at, reason)) return Fail(error, "word %zu: %s", start, reason.c_str());
    }
    return Finish(error);
}

// Moves at past each word it uses. The instruction is stored only after its checks, so during them
// instructions.back() is still the one before it, which CheckPixelOrder needs for co-issued pairs.
bool ShaderCode::DecodeInstruction(const uint32_t* words, size_t count, size_t& at, std::string& error) {
    const uint32_t word = words[at++];
    // Parameters carry this bit and instructions do not, so this catches a previous instruction
    // that was given too many parameters.
    if (word & kParameterBit) return Fail(error, "a parameter word (%08X) where an instruction should begin", word);
    const uint32_t opcode = word & kOpcodeMask;
    const ShaderOpcodeInfo* info = FindShaderOpcode(opcode);
    if (!info) return Fail(error, "unknown opcode %u", opcode);
    if (kind == Kind::Vertex ? !info->vertex : !info->pixel) {
        return Fail(error, "\"%s\" is not an instruction of %s programs", info->name, ShaderKindName(kind));
    }
    // Only pixel programs may ask for an instruction to be issued together with the one before it.
    const uint32_t allowed = kOpcodeMask | (kind == Kind::Pixel ? kCoissueBit : 0u);
    if (word & ~allowed) return Fail(error, "\"%s\" has reserved bits set (%08X)", info->name, word);

    ShaderInstruction in;
    in.opcode = opcode;
    in.coissue = (word & kCoissueBit) != 0;
    // Leaves out unchanged and returns false at the end of the words, so that each caller can name
    // the instruction in its message.
    auto take = [&](uint32_t& out) {
        if (at >= count) return false;
        out = words[at++];
        return true;
    };
    // nop is the one instruction without a destination.
    if (opcode != OP_NOP) {
        uint32_t destination = 0;
        if (!take(destination)) return Fail(error, "\"%s\" runs past the end of the program", info->name);
        if (!(destination & kParameterBit)) return Fail(error, "\"%s\" lacks its destination", info->name);
        if (destination & (kDestinationReservedMask | kRegisterTypeHighMask)) {
            return Fail(error, "\"%s\" destination has reserved bits set (%08X)", info->name, destination);
        }
        const uint32_t modifier = (destination & kResultModifierMask) >> kResultModifierShift;
        const uint32_t shift = (destination & kResultShiftMask) >> kResultShiftShift;
        // Checked on the raw word because DecodeDestination keeps only the saturate bit and would
        // drop the others without notice.
        if (modifier & ~kResultSaturate) return Fail(error, "\"%s\" has an unknown result modifier", info->name);
        if (shift != 0 && shift != 1 && shift != 2 && shift != 15) {
            return Fail(error, "\"%s\" has an unknown result scale", info->name);
        }
        in.hasDestination = true;
        DecodeDestination(destination, in.destination);
    }
    if (opcode == OP_DEF) {
        for (float& value : in.values) {
            uint32_t bits = 0;
            if (!take(bits)) return Fail(error, "\"def\" runs past the end of the program");
            // Copies the bits unchanged into the float. These words are not tested for the
            // parameter bit as others are, since they may hold any number: -1.0 is 0xBF800000,
            // with its top bit set.
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) return Fail(error, "\"def\" gives a value that is not a finite number");
        }
    } else {
        in.sourceCount = info->sources;
        for (int s = 0; s < in.sourceCount; ++s) {
            uint32_t source = 0;
            if (!take(source)) return Fail(error, "\"%s\" runs past the end of the program", info->name);
            if (!(source & kParameterBit)) return Fail(error, "\"%s\" lacks source %d", info->name, s + 1);
            if (source & kSourceReservedMask) {
                return Fail(error, "\"%s\" source %d has reserved bits set (%08X)", info->name, s + 1, source);
            }
            DecodeSource(source, in.sources[s]);
        }
    }
    if (!CheckInstruction(in, error)) return false;
    instructions.push_back(in);
    return true;
}

// Runs the checks in a fixed order: registers, then pixel order, then reads, and records the
// writes last. A def takes a path of its own and counts neither as an instruction slot nor as a
// write.
bool ShaderCode::CheckInstruction(ShaderInstruction& in, std::string& error) {
    const ShaderOpcodeInfo& info = *FindShaderOpcode(in.opcode);
    if (in.opcode == OP_DEF) {
        // Any other instruction, nop included, closes the part of the program where def is
        // allowed.
        if (m_codeSeen) return Fail(error, "\"def\" must come before the instructions");
        const ShaderDestination& d = in.destination;
        if (d.type != REG_CONST || d.number >= m_constantRegisters || d.mask != kMaskAll || d.saturate || d.shift) {
            return Fail(error, "\"def\" must name a whole constant register of the device");
        }
        return true;
    }
    m_codeSeen = true;
    if (in.hasDestination && in.destination.mask == 0) return Fail(error, "\"%s\" writes no component", info.name);
    if (kind == Kind::Vertex) {
        if (!CheckVertexRegisters(in, info, error)) return false;
        // A matrix instruction costs one slot for each row, so m4x4 adds 4 and m3x2 adds 2.
        m_slots += info.slots;
        if (m_slots > kVertexSlots) return Fail(error, "the program needs more than %u instruction slots", kVertexSlots);
    } else {
        if (!CheckPixelRegisters(in, info, error) || !CheckPixelOrder(in, info, error)) return false;
    }
    // Must come before MarkWritten. The other way round, "add r0, r0, v0" as a first instruction
    // would be seen as reading a value it has only just written itself.
    if (!CheckReads(in, error)) return false;
    MarkWritten(in);
    return true;
}

bool ShaderCode::CheckVertexRegisters(const ShaderInstruction& in, const ShaderOpcodeInfo& info,
                                      std::string& error) {
    if (in.hasDestination) {
        const ShaderDestination& d = in.destination;
        bool valid = false;
        switch (d.type) {
        case REG_TEMP: valid = d.number < kVertexTemps; break;
        case REG_ADDRESS:
            // The address register exists from version 1.1 on, and only a mov to its x component
            // may set it.
            valid = d.number == 0 && minor >= 1 && in.opcode == OP_MOV && d.mask == kMaskX;
            break;
        // The position takes any mask, since it may be put together by several instructions; fog
        // and point size are single numbers in x.
        case REG_RASTOUT: valid = d.number == RASTOUT_POSITION || (d.number <= RASTOUT_POINTSIZE && d.mask == kMaskX); break;
        case REG_ATTROUT: valid = d.number < 2; break;
        case REG_TEXCRDOUT: valid = d.number < kVertexTexCoords; break;
        default: break;
        }
        if (!valid) return Fail(error, "\"%s\" cannot write register type %u number %u", info.name, d.type, d.number);
        if (d.saturate || d.shift) return Fail(error, "vertex programs have no result modifiers");
        if (IsMatrixOp(in.opcode)) {
            uint32_t rows, mask, lanes;
            MatrixShape(in.opcode, rows, mask, lanes);
            if (d.mask != mask) return Fail(error, "\"%s\" must write exactly its %u components", info.name, rows);
            // The rows are worked out one after another, so "m4x4 r0, r0, c0" would overwrite r0.x
            // with the first row while the next rows still need it.
            if (d.type == REG_TEMP && in.sources[0].type == REG_TEMP && in.sources[0].number == d.number) {
                return Fail(error, "\"%s\" cannot write the register it reads", info.name);
            }
        }
    }
    for (int s = 0; s < in.sourceCount; ++s) {
        const ShaderSource& src = in.sources[s];
        // The second source of a matrix instruction names the first of several consecutive
        // registers, and all of them must exist: m4x4 with c92 reads c92 to c95 and needs at least
        // 96 constants. Other sources span one register.
        uint32_t rows = 1, mask, lanes;
        if (IsMatrixOp(in.opcode) && s == 1) MatrixShape(in.opcode, rows, mask, lanes);
        bool valid = false;
        switch (src.type) {
        case REG_TEMP: valid = !src.relative && src.number + rows <= kVertexTemps; break;
        case REG_INPUT: valid = !src.relative && src.number + rows <= kVertexInputs; break;
        // For a relative constant this tests the base number only, because the value of a0 is not
        // known until the program runs.
        case REG_CONST: valid = src.number + rows <= m_constantRegisters && (!src.relative || minor >= 1); break;
        default: break;
        }
        if (!valid) {
            return Fail(error, "\"%s\" cannot read register type %u number %u%s", info.name, src.type, src.number,
                        src.relative ? " (relative)" : "");
        }
        if (src.modifier != SRCMOD_NONE && src.modifier != SRCMOD_NEGATE) {
            return Fail(error, "vertex program sources can only be negated");
        }
    }
    return true;
}

bool ShaderCode::CheckPixelRegisters(const ShaderInstruction& in, const ShaderOpcodeInfo& info,
                                     std::string& error) {
    if (in.hasDestination) {
        const ShaderDestination& d = in.destination;
        if (info.textureOp) {
            // Texture instructions fill a register as a whole, so no partial mask, saturation or
            // scale is accepted.
            if (d.type != REG_TEXTURE || d.number >= kPixelTextures || d.mask != kMaskAll || d.saturate || d.shift) {
                return Fail(error, "\"%s\" must name a whole texture register", info.name);
            }
        } else {
            const bool valid = (d.type == REG_TEMP && d.number < kPixelTemps) ||
                               (d.type == REG_TEXTURE && d.number < kPixelTextures);
            if (!valid) return Fail(error, "\"%s\" cannot write register type %u number %u", info.name, d.type, d.number);
            // Only these three masks exist for pixel results, which lets CheckPixelOrder pair a
            // colour result with an alpha result by comparing masks.
            if (d.mask != kMaskAll && d.mask != kMaskXYZ && d.mask != kMaskW) {
                return Fail(error, "pixel results are written whole, as colour or as alpha");
            }
        }
    }
    for (int s = 0; s < in.sourceCount; ++s) {
        const ShaderSource& src = in.sources[s];
        bool valid = !src.relative;
        switch (src.type) {
        case REG_TEMP: valid = valid && src.number < kPixelTemps; break;
        case REG_TEXTURE: valid = valid && src.number < kPixelTextures; break;
        case REG_INPUT: valid = valid && src.number < kPixelInputs; break;
        case REG_CONST: valid = valid && src.number < kPixelConstants; break;
        default: valid = false; break;
        }
        if (!valid) return Fail(error, "\"%s\" cannot read register type %u number %u", info.name, src.type, src.number);
        if (src.modifier > SRCMOD_COMPLEMENT) return Fail(error, "\"%s\" source %d has an unknown modifier", info.name, s + 1);
        // Component 3 is alpha and component 2 is blue.
        if (!IsIdentity(src) && !IsReplicate(src, 3) && !IsReplicate(src, 2)) {
            return Fail(error, "pixel sources read all components, alpha or blue only");
        }
        if (info.textureOp) {
            // The second source of texm3x3spec is the one texture instruction source that is not a
            // texture register. The others must have a lower number than the destination, so
            // "texbem t1, t0" passes and "texbem t0, t1" does not.
            const bool constant = in.opcode == OP_TEXM3X3SPEC && s == 1;
            if (constant) {
                if (src.type != REG_CONST || src.modifier != SRCMOD_NONE || !IsIdentity(src)) {
                    return Fail(error, "\"texm3x3spec\" takes the eye vector from a constant register");
                }
            } else if (src.type != REG_TEXTURE || src.number >= in.destination.number || !IsIdentity(src) ||
                       (src.modifier != SRCMOD_NONE && src.modifier != SRCMOD_SIGN)) {
                return Fail(error, "\"%s\" must read an earlier texture register", info.name);
            }
        }
    }
    return true;
}

bool ShaderCode::CheckPixelOrder(const ShaderInstruction& in, const ShaderOpcodeInfo& info, std::string& error) {
    if (info.textureOp) {
        if (m_arithmeticSeen) return Fail(error, "texture instructions must come before arithmetic ones");
        if (in.coissue) return Fail(error, "texture instructions cannot be issued together");
        // Pads count like any other texture instruction, so a sequence of three rows uses three of
        // them.
        if (++m_textureOps > kPixelTextures) return Fail(error, "more than %u texture instructions", kPixelTextures);
        const uint32_t t = in.destination.number;
        // This set includes registers named by pads and texkill, which hold no readable value;
        // m_textureWritten leaves those out.
        if (m_textureDefined & (1u << t)) return Fail(error, "texture register t%u is given twice", t);
        const uint32_t source = in.sourceCount > 0 ? in.sources[0].number : 0;
        const bool pad2 = in.opcode == OP_TEXM3X2PAD, pad3 = in.opcode == OP_TEXM3X3PAD;
        const bool end2 = in.opcode == OP_TEXM3X2TEX;
        const bool end3 = in.opcode == OP_TEXM3X3TEX || in.opcode == OP_TEXM3X3SPEC || in.opcode == OP_TEXM3X3VSPEC;
        // Step 0 means no open sequence, 1 waits for texm3x2tex, 2 for the second texm3x3pad and 3
        // for one of the three instructions that end three rows. Pads on t1 and t2 followed by
        // texm3x3tex on t3, all reading t0, go through steps 2, 3 and 0.
        if (m_matrixStep != 0) {
            // Inside a matrix sequence: the next row, on the next register, with the same source.
            const bool expected = (m_matrixStep == 1 && end2) || (m_matrixStep == 2 && pad3) ||
                                  (m_matrixStep == 3 && end3);
            if (!expected || t != m_matrixNext || source != m_matrixSource) {
                return Fail(error, "\"%s\" breaks a texture matrix sequence", info.name);
            }
            m_matrixStep = m_matrixStep == 2 ? 3 : 0;
            m_matrixNext = t + 1;
        } else if (pad2 || pad3) {
            m_matrixStep = pad2 ? 1 : 2;
            m_matrixNext = t + 1;
            m_matrixSource = source;
        } else if (end2 || end3) {
            return Fail(error, "\"%s\" without its pad instructions", info.name);
        }
        return true;
    }
    // Covers an arithmetic instruction that arrives between pads and their end; Finish repeats the
    // test for a program that stops there.
    if (m_matrixStep != 0) return Fail(error, "a texture matrix sequence is not finished");
    m_arithmeticSeen = true;
    if (in.coissue) {
        if (instructions.empty()) return Fail(error, "a co-issued instruction needs one before it");
        const ShaderInstruction& previous = instructions.back();
        const ShaderOpcodeInfo* before = FindShaderOpcode(previous.opcode);
        // A pair must share no component and together cover all four, as xyz (0x7) and w (0x8) do.
        const uint32_t a = previous.destination.mask, b = in.destination.mask;
        // Testing previous.coissue keeps a third instruction from joining a pair.
        if (before->textureOp || previous.coissue || previous.opcode == OP_DEF || previous.opcode == OP_NOP ||
            in.opcode == OP_NOP || (a | b) != kMaskAll || (a & b) != 0) {
            return Fail(error, "co-issued instructions must pair a colour result with an alpha result");
        }
        // Leaves before the count below, so a pair uses up one arithmetic instruction and not two.
        return true;
    }
    if (++m_arithmeticOps > kPixelArithmetic) return Fail(error, "more than %u arithmetic instructions", kPixelArithmetic);
    return true;
}

// Refuses reads of temporaries, texture registers and a0 that no earlier instruction has filled,
// and notes which vertex inputs the program uses.
bool ShaderCode::CheckReads(const ShaderInstruction& in, std::string& error) {
    const ShaderOpcodeInfo& info = *FindShaderOpcode(in.opcode);
    for (int s = 0; s < in.sourceCount; ++s) {
        const ShaderSource& src = in.sources[s];
        uint32_t rows = 1, mask, lanes;
        if (IsMatrixOp(in.opcode) && s == 1) MatrixShape(in.opcode, rows, mask, lanes);
        const uint32_t components = ComponentsRead(in, s);
        if (src.relative) {
            if (!m_addressWritten) return Fail(error, "\"%s\" reads a relative constant before a0 is written", info.name);
            usesAddress = true;
        }
        if (src.type == REG_TEMP) {
            for (uint32_t row = 0; row < rows; ++row) {
                // Judged by component: after "mov r0.xy, c0" the register holds 0x3, so reading
                // r0.x passes and reading r0.z (0x4) fails. A matrix source needs this of each of
                // its rows.
                if ((m_written[src.number + row] & components) != components) {
                    return Fail(error, "\"%s\" reads r%u before it is written", info.name, src.number + row);
                }
            }
        } else if (src.type == REG_INPUT && kind == Kind::Vertex) {
            for (uint32_t row = 0; row < rows; ++row) inputsRead |= 1u << (src.number + row);
        } else if (src.type == REG_TEXTURE && kind == Kind::Pixel) {
            if (!(m_textureWritten & (1u << src.number))) {
                return Fail(error, "\"%s\" reads t%u before it holds a value", info.name, src.number);
            }
        }
    }
    return true;
}

// Records what an accepted instruction leaves behind, both for the checks on later ones and as the
// summary of the program that its users read.
void ShaderCode::MarkWritten(const ShaderInstruction& in) {
    if (!in.hasDestination) return;
    const ShaderDestination& d = in.destination;
    if (kind == Kind::Pixel) {
        const ShaderOpcodeInfo& info = *FindShaderOpcode(in.opcode);
        if (d.type == REG_TEMP) {
            m_written[d.number] |= d.mask;
            tempsUsed |= 1u << d.number;
        } else if (d.type == REG_TEXTURE) {
            const uint32_t bit = 1u << d.number;
            if (info.textureOp) {
                m_textureDefined |= bit;
                // texkill and the pads take up their register but leave no value in it, so a later
                // read of it is refused.
                if (in.opcode != OP_TEXKILL && in.opcode != OP_TEXM3X2PAD && in.opcode != OP_TEXM3X3PAD) {
                    m_textureWritten |= bit;
                }
                if (SamplesTexture(in.opcode)) texturesSampled |= bit;
                if (ReadsOwnCoordinates(in.opcode)) texCoordsRead |= bit;
                // The eye vector of texm3x3vspec is in the fourth coordinate of all three rows.
                if (in.opcode == OP_TEXM3X3VSPEC) texCoordsRead |= bit | bit >> 1 | bit >> 2;
            } else {
                // An arithmetic instruction may also use a texture register as a place for its
                // result, which makes it readable whatever it held before.
                m_textureWritten |= bit;
            }
        }
        return;
    }
    switch (d.type) {
    case REG_TEMP:
        m_written[d.number] |= d.mask;
        tempsUsed |= 1u << d.number;
        break;
    case REG_ADDRESS:
        m_addressWritten = true;
        usesAddress = true;
        break;
    case REG_RASTOUT:
        // Masks are gathered over the whole program, so writing oPos.xyz and oPos.w separately
        // satisfies Finish.
        if (d.number == RASTOUT_POSITION) positionMask |= d.mask;
        else if (d.number == RASTOUT_FOG) writesFog = true;
        else writesPointSize = true;
        break;
    case REG_ATTROUT: colourMask[d.number] |= d.mask; break;
    case REG_TEXCRDOUT: texCoordMask[d.number] |= d.mask; break;
    default: break;
    }
}

// Reached only after the end word, when the required results can be judged: a complete position
// for a vertex program, a value in r0 for a pixel program.
bool ShaderCode::Finish(std::string& error) {
    if (kind == Kind::Vertex) {
        if (positionMask != kMaskAll) return Fail(error, "the program does not write all of oPos");
        return true;
    }
    if (m_matrixStep != 0) return Fail(error, "a texture matrix sequence is not finished");
    // One written component of r0 is enough here, unlike the position, which needs all four.
    if (m_written[0] == 0) return Fail(error, "the program does not write r0");
    return true;
}

}  // namespace plat
