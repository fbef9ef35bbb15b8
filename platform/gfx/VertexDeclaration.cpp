/*
 * Walks the words of a vertex declaration and builds from them the list of register loads, the
 * constants and the bytes read from each stream. A stream word selects the stream that the data
 * words after it add to, and streamExtent serves as that stream's running offset, so the order of
 * the words fixes where an element lies. Constant and extension words carry their own payload,
 * which the walk steps over. Decode begins by resetting the object; a refused declaration may keep
 * what was read up to the bad word, so the members are for use only after it returns true.
 */
#include "platform/gfx/VertexDeclaration.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/ShaderTokens.h"

namespace plat {

using namespace shader;

// Decode adds this size to the stream's running offset, so a wrong value here would shift the
// elements that follow in the same stream.
uint32_t VertexDeclaration::DataTypeSize(uint32_t dataType) {
    switch (dataType) {
    case DECLDATA_FLOAT1: return 4;
    case DECLDATA_FLOAT2: return 8;
    case DECLDATA_FLOAT3: return 12;
    case DECLDATA_FLOAT4: return 16;
    case DECLDATA_COLOR: return 4;
    case DECLDATA_UBYTE4: return 4;
    case DECLDATA_SHORT2: return 4;
    case DECLDATA_SHORT4: return 8;
    default: return 0;
    }
}

bool VertexDeclaration::Decode(const uint32_t* words, size_t count, std::string& error) {
    *this = VertexDeclaration{};
    char text[160];
    // Returns false itself, so a check can store its reason, with the index of the word, and leave
    // Decode in one statement.
    auto fail = [&](size_t at, const char* what) {
        std::snprintf(text, sizeof text, "declaration word %zu: %s", at, what);
        error = text;
        return false;
    };
    if (!words) return fail(0, "no words");
    // Stream 0 is a valid number, so a separate flag records whether a stream word has been met.
    bool haveStream = false;
    uint32_t stream = 0;
    uint32_t streamsSeen = 0;
    // The loop has no end condition of its own: running out of words is an error, and only the end
    // word leads to success.
    for (size_t at = 0;; ++at) {
        if (at >= count) return fail(at, "the declaration ends without its end word");
        const uint32_t word = words[at];
        if (word == kDeclEnd) {
            wordCount = at + 1;
            break;
        }
        switch (word >> kDeclTypeShift) {
        case DECLTOKEN_NOP:
            if (word != 0) return fail(at, "a no-op word with bits set");
            break;
        case DECLTOKEN_STREAM:
            if (word & kDeclStreamTessellatorBit) return fail(at, "tessellator streams are not supported");
            if (word & ~(DECLTOKEN_STREAM << kDeclTypeShift | kDeclStreamNumberMask)) {
                return fail(at, "a stream word with reserved bits set");
            }
            stream = word & kDeclStreamNumberMask;
            if (streamsSeen & (1u << stream)) return fail(at, "a stream is declared twice");
            // Marks the stream as declared. streamsUsed is set later, when an element loads from
            // it, so a stream with only skip words stays out of streamsUsed.
            streamsSeen |= 1u << stream;
            haveStream = true;
            break;
        case DECLTOKEN_STREAMDATA: {
            if (!haveStream) return fail(at, "vertex data before any stream word");
            if (word & kDeclSkipBit) {
                const uint32_t skip = (word & kDeclSkipCountMask) >> kDeclSkipCountShift;
                if (word & ~(DECLTOKEN_STREAMDATA << kDeclTypeShift | kDeclSkipBit | kDeclSkipCountMask)) {
                    return fail(at, "a skip word with reserved bits set");
                }
                // The skip is counted in 32-bit words. A FLOAT3, a skip of 1 and a COLOR give the
                // elements offsets 0 and 16, and the stream an extent of 20 bytes.
                streamExtent[stream] += skip * 4;
                break;
            }
            if (word & ~(DECLTOKEN_STREAMDATA << kDeclTypeShift | kDeclDataTypeMask | kDeclRegisterMask)) {
                return fail(at, "a register word with reserved bits set");
            }
            VertexElement element;
            element.stream = stream;
            // Taken before the element's own size is added below, so it is the end of what came
            // before.
            element.offset = streamExtent[stream];
            element.dataType = (word & kDeclDataTypeMask) >> kDeclDataTypeShift;
            element.inputRegister = word & kDeclRegisterMask;
            const uint32_t size = DataTypeSize(element.dataType);
            if (size == 0) return fail(at, "an unknown data type");
            if (element.inputRegister >= kMaxInputs) return fail(at, "an input register above v15");
            // The bits are shared by the streams, so two streams cannot load the same register
            // either.
            if (inputsLoaded & (1u << element.inputRegister)) return fail(at, "an input register is loaded twice");
            inputsLoaded |= 1u << element.inputRegister;
            streamsUsed |= 1u << stream;
            streamExtent[stream] += size;
            elements.push_back(element);
            break;
        }
        case DECLTOKEN_TESSELLATOR: return fail(at, "tessellator data is not supported");
        case DECLTOKEN_CONSTMEM: {
            const uint32_t registers = (word & kDeclConstCountMask) >> kDeclConstCountShift;
            if (word & ~(DECLTOKEN_CONSTMEM << kDeclTypeShift | kDeclConstCountMask | kDeclConstAddressMask)) {
                return fail(at, "a constant word with reserved bits set");
            }
            if (registers == 0) return fail(at, "a constant word with no registers");
            // at is below count here, so the subtraction cannot wrap; it gives the words left
            // after this one.
            if (registers * 4 > count - at - 1) return fail(at, "constant values run past the end");
            DeclaredConstant constant;
            constant.firstRegister = word & kDeclConstAddressMask;
            constant.values.resize(static_cast<size_t>(registers) * 4);
            for (size_t i = 0; i < constant.values.size(); ++i) {
                // The words hold the bit patterns of floats, so the bits are copied and not
                // converted as integers.
                std::memcpy(&constant.values[i], &words[at + 1 + i], sizeof(float));
                if (!std::isfinite(constant.values[i])) return fail(at, "a constant value that is not a finite number");
            }
            constants.push_back(std::move(constant));
            // Stops on the last value, and the loop's own step moves on. With two registers
            // declared at word 5, the values are words 6 to 13 and the next token is word 14.
            at += static_cast<size_t>(registers) * 4;
            break;
        }
        case DECLTOKEN_EXTENSION: {
            // Extension data is for other devices: passed over.
            const size_t extra = (word & kDeclExtensionCountMask) >> kDeclExtensionCountShift;
            if (extra > count - at - 1) return fail(at, "extension data runs past the end");
            at += extra;
            break;
        }
        default: return fail(at, "an unknown word");
        }
    }
    // Constants alone do not make a usable declaration: at least one element must load a register.
    if (elements.empty()) {
        error = "the declaration loads no input register";
        return false;
    }
    return true;
}

}  // namespace plat
