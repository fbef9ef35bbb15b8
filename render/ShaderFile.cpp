/*
 * Loads a whole file and repacks its bytes into 32-bit words, freeing the loaded block whether or
 * not its length was acceptable.
 */
#include "render/ShaderFile.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"

bool ReadShaderFile(const char* path, std::vector<uint32_t>& words) {
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(path, &block, &length)) return false;
    // An empty file is refused too, and words is then left untouched.
    const bool whole = length > 0 && length % 4 == 0;
    if (whole) {
        MEM_OWNER("ShaderFile", "ReadShaderFile");
        words.resize(length / 4);
        const auto* bytes = reinterpret_cast<const uint8_t*>(block);
        for (size_t i = 0; i < words.size(); ++i) {
            // Shifting makes the result independent of the host's byte order: bytes 01 02 03 04
            // become 0x04030201.
            words[i] = static_cast<uint32_t>(bytes[i * 4]) | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
                       static_cast<uint32_t>(bytes[i * 4 + 2]) << 16 | static_cast<uint32_t>(bytes[i * 4 + 3]) << 24;
        }
    } else {
        DebugMessage("Shader file %s is not a whole number of 32-bit words", path);
    }
    MEM_OWNER("ShaderFile", "ReadShaderFile");
    delete[] block;
    return whole;
}
