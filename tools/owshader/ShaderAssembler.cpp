/*
 * Translates shader assembly text into a stream of 32-bit words, and turns decoded shader code
 * back into text. AssembleShader strips comments from each line and hands what remains to one
 * Assembler, which expects the version statement first and then one instruction per line. An
 * instruction appends its opcode word followed by its operand words to the shared output vector,
 * so the order of the calls is the order of the stream. Each statement also records where its
 * words begin, which lets LineOf map a word back to its source line. DisassembleShader works from
 * the decoded instruction list, not from the words, and prints a syntax close to what the
 * assembler reads.
 */
#include "ShaderAssembler.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/gfx/ShaderTokens.h"

using namespace plat::shader;

namespace {

// Returns an empty string when the text is all whitespace. The cast to unsigned char matters
// because isspace is undefined for negative char values.
std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Accepts plain decimal digits only: the whole text must be consumed, so "3x" fails, as do an
// empty text, a sign, or a value above limit. Overflow of 32 bits is reported through the error
// code.
bool ParseNumber(const std::string& text, uint32_t& value, uint32_t limit) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= limit;
}

bool ParseFloat(const std::string& text, float& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return false;
    const char* begin = trimmed.data();
    // from_chars does not accept a leading plus sign, so it is skipped here to let "+1.5" through.
    if (*begin == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, trimmed.data() + trimmed.size(), value);
    return error == std::errc() && end == trimmed.data() + trimmed.size();
}

// Splits at commas outside brackets.
std::vector<std::string> SplitOperands(const std::string& text) {
    // The bracket depth keeps a comma inside an index from splitting an operand. Pieces come back
    // trimmed.
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // Blank text yields no operands at all, which is what an instruction without operands needs.
    // After a comma the last piece is kept even if empty, so "r0," gives two operands and the
    // count check or the operand parser sees the gap.
    if (!Trim(current).empty() || !parts.empty()) parts.push_back(Trim(current));
    return parts;
}

// Maps position letters and colour letters to the same lanes 0 to 3, in either case. Anything else
// gives -1, which both callers treat as an error.
int ComponentOf(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'x':
    case 'r': return 0;
    case 'y':
    case 'g': return 1;
    case 'z':
    case 'b': return 2;
    case 'w':
    case 'a': return 3;
    default: return -1;
    }
}

// Holds the parsing state for one shader. It keeps a reference to the output, which must outlive
// it. Once a statement has failed, the output may hold part of an instruction, so the caller has
// to stop there.
class Assembler {
public:
    explicit Assembler(AssembledShader& out) : m_out(out) {}

    bool Statement(const std::string& statement, int line, std::string& error) {
        // Recorded before anything is appended, so the stored index is that of the statement's
        // first word.
        m_out.statements.emplace_back(m_out.words.size(), line);
        if (!m_haveVersion) return Version(statement, error);
        return Instruction(statement, error);
    }

    // Closes the stream with the end word. Text holding only blanks and comments reaches this
    // point without a version and is refused.
    bool Finish(std::string& error) {
        if (!m_haveVersion) {
            error = "the text has no version statement";
            return false;
        }
        m_out.words.push_back(kEndWord);
        return true;
    }

private:
    bool Version(const std::string& statement, std::string& error) {
        const std::string text = Lower(statement);
        uint32_t major = 0, minor = 0;
        char kind[3] = {};
        char separator1 = 0, separator2 = 0;
        int used = 0;
        // sscanf does not count %n, so a full match returns 5. The position it stores must equal
        // the text length, which rejects trailing characters. The scan set also matches pairs such
        // as "sp", hence the comparisons with "vs" and "ps". Both separators must be the same, so
        // "vs_1_1" passes and "vs.1_1" does not.
        if (std::sscanf(text.c_str(), "%2[vps]%c%u%c%u%n", kind, &separator1, &major, &separator2, &minor, &used) != 5 ||
            used != static_cast<int>(text.size()) || (separator1 != '.' && separator1 != '_') ||
            separator2 != separator1 || (std::strcmp(kind, "vs") != 0 && std::strcmp(kind, "ps") != 0) || major > 255 ||
            minor > 255) {
            error = "the first statement must be the version (vs.1.1 or ps.1.1)";
            return false;
        }
        m_vertex = kind[0] == 'v';
        // Major and minor take one byte each, which is why both were limited to 255: version 1.1
        // becomes 0x0101 below the tag.
        m_out.words.push_back((m_vertex ? kVertexVersionTag : kPixelVersionTag) | major << 8 | minor);
        m_haveVersion = true;
        return true;
    }

    // Resolves a register name, ignoring case, to its type and number. Which names exist depends
    // on m_vertex, so the version must have been read first. The outputs mean something only when
    // it returns true.
    bool Register(const std::string& text, uint32_t& type, uint32_t& number, bool& relative, std::string& error) {
        const std::string name = Lower(text);
        relative = false;
        // Reads the digits after the prefix. The limit is the register number mask, so a number
        // cannot spill into the neighbouring bits of the parameter word.
        auto numbered = [&](size_t prefix, uint32_t registerType) {
            type = registerType;
            return ParseNumber(name.substr(prefix), number, kRegisterNumberMask);
        };
        bool ok = false;
        // The exact output names are tested first, and output names are known only to vertex
        // shaders. In a pixel shader they fall through to the switch, which has no case for 'o'.
        if (m_vertex && name == "opos") {
            type = REG_RASTOUT, number = RASTOUT_POSITION, ok = true;
        } else if (m_vertex && name == "ofog") {
            type = REG_RASTOUT, number = RASTOUT_FOG, ok = true;
        } else if (m_vertex && name == "opts") {
            type = REG_RASTOUT, number = RASTOUT_POINTSIZE, ok = true;
        } else if (m_vertex && name.rfind("od", 0) == 0) {
            ok = numbered(2, REG_ATTROUT);
        } else if (m_vertex && name.rfind("ot", 0) == 0) {
            ok = numbered(2, REG_TEXCRDOUT);
        } else if (m_vertex && name == "a0") {
            type = REG_ADDRESS, number = 0, ok = true;
        } else if (name.rfind("c[", 0) == 0 && name.back() == ']') {
            type = REG_CONST;
            std::string inside;
            // Drops the "c[" and the "]", then the inner spaces, so "c[a0.x + 5]" leaves "a0.x+5".
            for (char c : name.substr(2, name.size() - 3)) {
                if (!std::isspace(static_cast<unsigned char>(c))) inside += c;
            }
            std::string offset = inside;
            const size_t at = inside.find("a0.x");
            if (at != std::string::npos) {
                relative = true;
                // Cuts the address register out and strips the plus sign left at either end:
                // "a0.x+5" leaves "+5" and then "5", while "5+a0.x" leaves "5+" and then "5". A
                // bare "a0.x" means offset 0. A negative offset fails in ParseNumber.
                offset = inside.substr(0, at) + inside.substr(at + 4);
                if (!offset.empty() && offset.front() == '+') offset.erase(0, 1);
                if (!offset.empty() && offset.back() == '+') offset.pop_back();
                if (offset.empty()) offset = "0";
            }
            ok = ParseNumber(offset, number, kRegisterNumberMask);
        } else if (!name.empty()) {
            switch (name[0]) {
            case 'r': ok = numbered(1, REG_TEMP); break;
            case 'v': ok = numbered(1, REG_INPUT); break;
            case 'c': ok = numbered(1, REG_CONST); break;
            case 't': ok = !m_vertex && numbered(1, REG_TEXTURE); break;
            default: break;
            }
        }
        if (!ok) error = "\"" + text + "\" is not a register";
        return ok;
    }

    // Appends one parameter word with the register, its write mask and the result modifiers from
    // the opcode name. Without a mask, all four components are written.
    bool Destination(const std::string& text, uint32_t modifiers, std::string& error) {
        std::string name = text;
        uint32_t mask = 0xF;
        const size_t dot = text.find('.');
        if (dot != std::string::npos) {
            name = text.substr(0, dot);
            mask = 0;
            int previous = -1;
            for (char letter : text.substr(dot + 1)) {
                const int component = ComponentOf(letter);
                // Components must strictly ascend, so "yx" and "xx" are refused. An unknown letter
                // is -1, which is never above the starting value of -1, so this test catches it
                // too. For ".xz" the mask becomes 1 | 4 = 5.
                if (component <= previous) {
                    error = "\"" + text + "\" does not name components in order";
                    return false;
                }
                mask |= 1u << component;
                previous = component;
            }
            if (mask == 0) {
                error = "\"" + text + "\" names no component";
                return false;
            }
        }
        uint32_t type = 0, number = 0;
        bool relative = false;
        if (!Register(Trim(name), type, number, relative, error)) return false;
        if (relative) {
            error = "a destination cannot be addressed relatively";
            return false;
        }
        m_out.words.push_back(kParameterBit | type << kRegisterTypeShift | number | mask << kWriteMaskShift | modifiers);
        return true;
    }

    // Appends one parameter word for a source operand. The sign or "1-" prefix is peeled off
    // first, then the suffix, then the swizzle, so that only the register name is left for
    // Register.
    bool Source(const std::string& source, std::string& error) {
        std::string text = Trim(source);
        bool negate = false, complement = false;
        if (!text.empty() && text[0] == '-') {
            negate = true;
            // "1-r0" and "1 - r0" both end up as "r0": the inner trim removes space before the
            // minus, the outer one space after it.
            text = Trim(text.substr(1));
        } else if (text.size() > 2 && text[0] == '1' && Trim(text.substr(1)).rfind('-', 0) == 0) {
            complement = true;
            text = Trim(Trim(text.substr(1)).substr(1));
        }
        // Suffixes: "_bias", "_bx2", "_x2" and ".swizzle", in either order.
        std::string suffix;
        const size_t bracket = text.find(']');
        // Searching starts at the closing bracket, so the dot in "c[a0.x + 5].y" that belongs to
        // a0.x is not taken for the start of the swizzle.
        const size_t searchFrom = bracket == std::string::npos ? 0 : bracket;
        const size_t underscore = text.find('_', searchFrom);
        if (underscore != std::string::npos) {
            // The suffix ends at the next dot or at the end of the text, and is then cut out.
            // "r0_bias.x" and "r0.x_bias" therefore both leave "r0.x".
            size_t end = text.find('.', underscore);
            if (end == std::string::npos) end = text.size();
            suffix = Lower(text.substr(underscore + 1, end - underscore - 1));
            text.erase(underscore, end - underscore);
        }
        std::string name = text, swizzleText;
        const size_t dot = text.find('.', searchFrom);
        if (dot != std::string::npos) {
            name = text.substr(0, dot);
            swizzleText = text.substr(dot + 1);
        }
        // The word has a single modifier field, so negation is not a separate flag: each suffix
        // has its own negated variant.
        uint32_t modifier = SRCMOD_NONE;
        if (suffix == "bias") modifier = negate ? SRCMOD_BIAS_NEGATE : SRCMOD_BIAS;
        else if (suffix == "bx2") modifier = negate ? SRCMOD_SIGN_NEGATE : SRCMOD_SIGN;
        else if (suffix == "x2") modifier = negate ? SRCMOD_X2_NEGATE : SRCMOD_X2;
        else if (!suffix.empty()) {
            error = "\"" + source + "\" has an unknown modifier";
            return false;
        } else if (negate) modifier = SRCMOD_NEGATE;
        // Complement occupies the same modifier field as the suffixes, so the two cannot be
        // combined.
        if (complement) {
            if (!suffix.empty()) {
                error = "\"" + source + "\" cannot be complemented and modified";
                return false;
            }
            modifier = SRCMOD_COMPLEMENT;
        }
        uint32_t swizzle = kSwizzleIdentity;
        if (!swizzleText.empty()) {
            if (swizzleText.size() > 4) {
                error = "\"" + source + "\" has more than four components";
                return false;
            }
            int lanes[4];
            for (size_t lane = 0; lane < 4; ++lane) {
                // A short swizzle repeats its last letter: ".x" reads as xxxx and ".xy" as xyyy.
                const char letter = swizzleText[std::min(lane, swizzleText.size() - 1)];
                lanes[lane] = ComponentOf(letter);
                if (lanes[lane] < 0) {
                    error = "\"" + source + "\" has an unknown component";
                    return false;
                }
            }
            swizzle = SwizzleOf(lanes[0], lanes[1], lanes[2], lanes[3]);
        }
        uint32_t type = 0, number = 0;
        bool relative = false;
        if (!Register(Trim(name), type, number, relative, error)) return false;
        m_out.words.push_back(kParameterBit | type << kRegisterTypeShift | number | (relative ? kRelativeAddressBit : 0u) |
                              swizzle << kSwizzleShift | modifier << kSourceModifierShift);
        return true;
    }

    // Expects a trimmed, non-empty statement, which AssembleShader ensures by skipping blank
    // lines. The opcode word is appended before the operands are checked.
    bool Instruction(const std::string& statement, std::string& error) {
        std::string text = statement;
        bool coissue = false;
        // A leading plus sets the co-issue bit on the opcode word.
        if (text[0] == '+') {
            coissue = true;
            text = Trim(text.substr(1));
        }
        size_t space = 0;
        while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
        const std::string head = Lower(text.substr(0, space));
        const std::vector<std::string> operands = SplitOperands(Trim(text.substr(space)));

        // The opcode name, then result modifiers joined by '_'.
        std::istringstream parts(head);
        std::string name, part;
        std::getline(parts, name, '_');
        uint32_t modifiers = 0;
        while (std::getline(parts, part, '_')) {
            if (part == "sat") modifiers |= kResultSaturate << kResultModifierShift;
            else if (part == "x2") modifiers |= 1u << kResultShiftShift;
            else if (part == "x4") modifiers |= 2u << kResultShiftShift;
            else if (part == "d2") modifiers |= 15u << kResultShiftShift;
            else {
                error = "\"" + head + "\" has an unknown result modifier";
                return false;
            }
        }
        const plat::ShaderOpcodeInfo* info = plat::FindShaderOpcode(name.c_str());
        if (!info) {
            error = "\"" + name + "\" is not an instruction";
            return false;
        }
        m_out.words.push_back(info->opcode | (coissue ? kCoissueBit : 0u));
        if (info->opcode == OP_NOP) {
            if (!operands.empty()) error = "\"nop\" takes no operands";
            return operands.empty();
        }
        // "def" is handled apart because its four operands after the register are literal numbers,
        // not registers that Source could parse.
        if (info->opcode == OP_DEF) {
            if (operands.size() != 5) {
                error = "\"def\" takes a constant register and four numbers";
                return false;
            }
            if (!Destination(operands[0], modifiers, error)) return false;
            for (size_t i = 1; i < 5; ++i) {
                float value = 0;
                if (!ParseFloat(operands[i], value)) {
                    error = "\"" + operands[i] + "\" is not a number";
                    return false;
                }
                uint32_t bits;
                // Copies the float's bit pattern unchanged into the stream; a cast would convert
                // the value to an integer instead.
                std::memcpy(&bits, &value, sizeof bits);
                m_out.words.push_back(bits);
            }
            return true;
        }
        // The table counts only sources, so one is added for the destination.
        if (operands.size() != static_cast<size_t>(info->sources) + 1) {
            error = "\"" + name + "\" takes " + std::to_string(info->sources + 1) + " operands";
            return false;
        }
        if (!Destination(operands[0], modifiers, error)) return false;
        for (size_t i = 1; i < operands.size(); ++i) {
            if (!Source(operands[i], error)) return false;
        }
        return true;
    }

    AssembledShader& m_out;
    bool m_haveVersion = false;
    bool m_vertex = true;
};

// ---- Disassembly ------------------------------------------------------------------------------

std::string RegisterName(bool vertex, uint32_t type, uint32_t number, bool relative) {
    const std::string n = std::to_string(number);
    switch (type) {
    case REG_TEMP: return "r" + n;
    case REG_INPUT: return "v" + n;
    case REG_CONST:
        if (relative) return number == 0 ? std::string("c[a0.x]") : "c[a0.x + " + n + "]";
        return "c" + n;
    // The address type doubles as the texture type, so the shader kind decides between "a0" and
    // "t" with its number.
    case REG_ADDRESS: return vertex ? "a0" : "t" + n;
    case REG_RASTOUT: return number == RASTOUT_POSITION ? "oPos" : number == RASTOUT_FOG ? "oFog" : "oPts";
    case REG_ATTROUT: return "oD" + n;
    case REG_TEXCRDOUT: return "oT" + n;
    default: return "?" + n;
    }
}

}  // namespace

// Start indexes ascend, so the last statement starting at or before the word is the one that owns
// it. With statements starting at words 0, 1 and 7, word 3 belongs to the second. Returns 0 when
// no statement was recorded.
int AssembledShader::LineOf(size_t word) const {
    int line = 0;
    for (const auto& [first, sourceLine] : statements) {
        if (first <= word) line = sourceLine;
    }
    return line;
}

// Clears out first, so nothing from an earlier run remains. On failure, error is set and out keeps
// the words produced so far; on success, error is left untouched.
bool AssembleShader(const std::string& text, AssembledShader& out, std::string& error) {
    out = AssembledShader{};
    Assembler assembler(out);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so reported numbers match the source text.
        ++number;
        const size_t semicolon = line.find(';');
        if (semicolon != std::string::npos) line.erase(semicolon);
        const size_t slashes = line.find("//");
        if (slashes != std::string::npos) line.erase(slashes);
        const std::string statement = Trim(line);
        if (statement.empty()) continue;
        std::string reason;
        if (!assembler.Statement(statement, number, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    if (!assembler.Finish(error)) return false;
    return true;
}

std::string DisassembleShader(const plat::ShaderCode& code) {
    const bool vertex = code.kind == plat::ShaderCode::Kind::Vertex;
    // Pixel shaders print colour letters and vertex shaders position letters; ComponentOf reads
    // both.
    const char* letters = vertex ? "xyzw" : "rgba";
    std::string out = std::string(vertex ? "vs." : "ps.") + std::to_string(code.major) + "." +
                      std::to_string(code.minor) + "\n";
    for (const plat::ShaderInstruction& in : code.instructions) {
        const plat::ShaderOpcodeInfo* info = plat::FindShaderOpcode(in.opcode);
        std::string line = in.coissue ? "+" : "";
        line += info->name;
        const plat::ShaderDestination& d = in.destination;
        if (in.hasDestination) {
            if (d.shift == 1) line += "_x2";
            else if (d.shift == 2) line += "_x4";
            else if (d.shift == -1) line += "_d2";
            if (d.saturate) line += "_sat";
            line += " " + RegisterName(vertex, d.type, d.number, false);
            // A full mask is left out, since a destination without one writes all four components.
            if (d.mask != 0xF) {
                line += ".";
                for (int lane = 0; lane < 4; ++lane) {
                    if (d.mask & (1u << lane)) line += letters[lane];
                }
            }
        }
        if (in.opcode == OP_DEF) {
            for (float value : in.values) {
                char number[32];
                // Nine significant digits are enough to get the same float back when the text is
                // parsed again.
                std::snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
                line += std::string(", ") + number;
            }
        }
        for (int s = 0; s < in.sourceCount; ++s) {
            const plat::ShaderSource& src = in.sources[s];
            std::string text;
            const uint32_t m = src.modifier;
            if (m == SRCMOD_NEGATE || m == SRCMOD_BIAS_NEGATE || m == SRCMOD_SIGN_NEGATE || m == SRCMOD_X2_NEGATE) {
                text += "-";
            }
            if (m == SRCMOD_COMPLEMENT) text += "1-";
            text += RegisterName(vertex, src.type, src.number, src.relative);
            // The suffix goes before the swizzle, giving for example "-r0_bx2.x".
            if (m == SRCMOD_BIAS || m == SRCMOD_BIAS_NEGATE) text += "_bias";
            if (m == SRCMOD_SIGN || m == SRCMOD_SIGN_NEGATE) text += "_bx2";
            if (m == SRCMOD_X2 || m == SRCMOD_X2_NEGATE) text += "_x2";
            const uint8_t* w = src.swizzle;
            // Four equal lanes shrink to one letter, which Source expands again. The identity
            // swizzle is omitted because it is the default, and any other order is written out
            // with four letters.
            if (w[0] == w[1] && w[1] == w[2] && w[2] == w[3]) {
                text += std::string(".") + letters[w[0]];
            } else if (!(w[0] == 0 && w[1] == 1 && w[2] == 2 && w[3] == 3)) {
                text += ".";
                for (int lane = 0; lane < 4; ++lane) text += letters[w[lane]];
            }
            // The first operand on the line follows the opcode after a space. With a destination
            // already printed, even the first source needs a comma.
            line += (s == 0 && !in.hasDestination ? " " : ", ") + text;
        }
        out += line + "\n";
    }
    return out;
}
