// A vertex declaration decoded from its words (ShaderTokens.h): which input register each
// element of each stream's vertex loads, with its data type and byte offset, and the constant
// values it carries. Declarations that name a stream or register twice, use a data type or a
// token the device does not have, or run past their words are refused with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct VertexElement {
    uint32_t stream = 0;
    uint32_t offset = 0;    // bytes from the start of the stream's vertex
    uint32_t dataType = 0;  // shader::DeclDataType
    uint32_t inputRegister = 0;
};

struct DeclaredConstant {
    uint32_t firstRegister = 0;
    std::vector<float> values;  // four a register
};

class VertexDeclaration {
public:
    static constexpr uint32_t kMaxStreams = 16;
    static constexpr uint32_t kMaxInputs = 16;

    bool Decode(const uint32_t* words, size_t count, std::string& error);

    // Bytes one element of the type takes (0 for an unknown type).
    static uint32_t DataTypeSize(uint32_t dataType);

    std::vector<VertexElement> elements;
    std::vector<DeclaredConstant> constants;
    uint32_t streamsUsed = 0;                  // bit per stream with elements
    uint32_t streamExtent[kMaxStreams] = {};   // bytes of each stream's vertex that are read
    uint32_t inputsLoaded = 0;                 // bit per input register
    size_t wordCount = 0;                      // words up to and including the end word
};

}  // namespace plat
