// Helpers of the shader tests: a writer of shader token words written from the token format's
// tables (not from the decoder under test) - version, instruction, parameter and declaration
// words - and a fixture with the game's shader files and a render device on a null device that
// has shaders.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/gfx/NullGfx.h"
#include "render/PixelShaderManager.h"
#include "render/RenderDevice.h"
#include "render/ShaderWavingDraw.h"
#include "render/VertexShaderManager.h"

namespace shadertest {

// Register types.
constexpr uint32_t R = 0, V = 1, C = 2, A = 3, T = 3, RASTOUT = 4, ATTROUT = 5, TEXCRDOUT = 6;
// Opcodes.
enum : uint32_t {
    NOP = 0, MOV = 1, ADD = 2, SUB = 3, MAD = 4, MUL = 5, RCP = 6, DP3 = 8, DP4 = 9, M4X4 = 20, TEXCOORD = 64,
    TEX = 66, TEXM3X2PAD = 71, TEXM3X2TEX = 72, CND = 80, DEF = 81, LRP = 18,
};
constexpr uint32_t kEnd = 0x0000FFFF;
constexpr uint32_t kIdentity = 0xE4;  // x y z w, two bits a lane
constexpr uint32_t kAlpha = 0xFF;     // w w w w

inline uint32_t VertexVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
inline uint32_t PixelVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }
// Instruction word: opcode in bits 0-15, bit 30 co-issue.
inline uint32_t Op(uint32_t opcode, bool coissue = false) { return opcode | (coissue ? 0x40000000u : 0u); }
// Destination: bit 31, type in bits 28-30, number in bits 0-10, write mask in 16-19, saturate in
// bit 20, result scale in 24-27.
inline uint32_t Dst(uint32_t type, uint32_t number, uint32_t mask = 0xF, bool saturate = false, uint32_t scale = 0) {
    return 0x80000000u | type << 28 | number | mask << 16 | (saturate ? 1u << 20 : 0u) | scale << 24;
}
// Source: bit 31, type, number, bit 13 relative to a0.x, swizzle in 16-23, modifier in 24-27.
inline uint32_t Src(uint32_t type, uint32_t number, uint32_t swizzle = kIdentity, uint32_t modifier = 0,
                    bool relative = false) {
    return 0x80000000u | type << 28 | number | (relative ? 1u << 13 : 0u) | swizzle << 16 | modifier << 24;
}
inline uint32_t FloatWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Declaration words: stream (type 1 in bits 29-31), register load (type 2, data type in bits
// 16-19, register in 0-4), constants (type 4, register count in 25-28, first register in 0-6).
inline uint32_t DeclStream(uint32_t stream) { return 1u << 29 | stream; }
inline uint32_t DeclReg(uint32_t reg, uint32_t dataType) { return 2u << 29 | dataType << 16 | reg; }
inline uint32_t DeclConst(uint32_t first, uint32_t count) { return 4u << 29 | count << 25 | first; }
constexpr uint32_t kDeclEnd = 0xFFFFFFFFu;
constexpr uint32_t FLOAT2 = 1, FLOAT3 = 2, COLOR = 4;

inline std::vector<uint32_t> Words(std::initializer_list<uint32_t> words) { return std::vector<uint32_t>(words); }

// The smallest whole programs: a vertex program that passes the position through, and a pixel
// program that takes the diffuse colour.
inline std::vector<uint32_t> PassVertexProgram() {
    return {VertexVersion(1, 1), Op(MOV), Dst(RASTOUT, 0), Src(V, 0), kEnd};
}
inline std::vector<uint32_t> PassPixelProgram() { return {PixelVersion(1, 1), Op(MOV), Dst(R, 0), Src(V, 0), kEnd}; }

inline std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

// ---- A render device on a null device with shaders, and the game's shader files ----------------

// A null device whose constant registers a test can read.
class ConstantProbeDevice : public plat::NullGfxDevice {
public:
    using plat::NullGfxDevice::NullGfxDevice;
    float VertexConstant(uint32_t reg, uint32_t component) const { return m_vertexConstants.at(reg * 4 + component); }
    float PixelConstant(uint32_t reg, uint32_t component) const { return m_pixelConstants.at(reg * 4 + component); }
};

class ConstantProbeObject : public plat::NullGfxObject {
public:
    explicit ConstantProbeObject(const plat::NullGfxConfig& config) : plat::NullGfxObject(config, nullptr) {}
    plat::GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, plat::WindowHandle, uint32_t,
                                 plat::PresentParameters& parameters, plat::GfxDevice** device) override {
        const plat::GfxAdapter* info = CheckCreation(adapter, deviceType, parameters);
        if (!info || !device) return plat::GFXERR_INVALIDCALL;
        last = new ConstantProbeDevice(*info, parameters, nullptr, -1, 0);
        *device = last;
        return plat::GFX_OK;
    }
    ConstantProbeDevice* last = nullptr;
};

inline const char* const kShaderCaps =
    "adapter 0x10DE 0x0200 Shader card\n"
    "caps vertexShaderVersion 0xFFFE0101\n"
    "caps maxVertexShaderConst 96\n"
    "caps pixelShaderVersion 0xFFFF0101\n";

// The file names the game registers, in registration order: seven named vertex shaders, then
// the light combinations.
inline std::vector<std::string> VertexShaderFiles() {
    std::vector<std::string> files = {"vsSky.vso", "vsTest.vso", "vsDot3.vso", "vsDot3Reflect_d.vso",
                                      "vsPerterb.vso", "vsPerterbFade.vso", "vsPerterbFade_d.vso"};
    for (int place = 0; place < CVertexShaderManager::kLightShaderCount; ++place) {
        files.push_back(std::string("vsDot3_") + CVertexShaderManager::LightShaderLetters(place) + ".vso");
    }
    return files;
}

// Runs in a fresh folder holding a shader file under every name the game registers (vertex
// shader i has i no-ops, so the device's trace tells which file made which shader), with a
// render device on a null device that has vertex and pixel shaders 1.1 and the two shader
// managers made.
class ShaderFilesTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        const std::vector<std::string> files = VertexShaderFiles();
        for (size_t i = 0; i < files.size(); ++i) WriteProgram(files[i], NopProgram(static_cast<uint32_t>(i)));
        for (const char* pixel : {"psDot3.pso", "psDot3Reflect.pso"}) WriteProgram(pixel, PassPixelProgram());
        const char* const paths[] = {"@Shaders", nullptr};
        SetPathList(paths);
    }
    void TearDown() override {
        if (device) {
            RemoveShaderDraws(*device);
            device->SetLights(nullptr);
        }
        MEM_OWNER("ShaderTest", "TearDown");
        delete g_pVertexShaderManager;
        g_pVertexShaderManager = nullptr;
        MEM_OWNER("ShaderTest", "TearDown");
        delete g_pPixelShaderManager;
        g_pPixelShaderManager = nullptr;
        device.reset();
        FileLayerTest::TearDown();
    }

    // The device from the configuration (shader caps by default) and the managers on it.
    void MakeDevice(const std::string& config = kShaderCaps, int vertexSlots = 128, int pixelSlots = 16) {
        plat::NullGfxConfig parsed;
        std::string error;
        ASSERT_TRUE(plat::ParseNullGfxConfig(config, parsed, error)) << error;
        MEM_OWNER("ShaderTest", "MakeDevice");
        device = std::make_unique<CRenderDevice>();
        auto* object = new ConstantProbeObject(parsed);
        ASSERT_EQ(device->CreateWith(object, nullptr, nullptr, nullptr, 1), 1);
        gfx = object->last;
        MEM_OWNER("ShaderTest", "MakeDevice");
        g_pVertexShaderManager = new CVertexShaderManager(device.get(), vertexSlots);
        MEM_OWNER("ShaderTest", "MakeDevice");
        g_pPixelShaderManager = new CPixelShaderManager(device.get(), pixelSlots);
        InstallShaderDraws(*device);
    }

    static std::vector<uint32_t> NopProgram(uint32_t nops) {
        std::vector<uint32_t> words = {VertexVersion(1, 1)};
        for (uint32_t i = 0; i < nops; ++i) words.push_back(Op(NOP));
        for (uint32_t w : {Op(MOV), Dst(RASTOUT, 0), Src(V, 0), kEnd}) words.push_back(w);
        return words;
    }
    void WriteProgram(const std::string& name, const std::vector<uint32_t>& words) const {
        const std::vector<uint8_t> bytes = Bytes(words);
        WriteFile("Shaders/" + name, std::string(bytes.begin(), bytes.end()));
    }
    void RemoveProgram(const std::string& name) const { std::filesystem::remove(root_ + "/Shaders/" + name); }

    // Lines of the device trace that begin with the text.
    std::vector<std::string> Lines(const std::string& prefix) const { return gfx->TraceLinesStartingWith(prefix); }
    bool Traced(const std::string& line) const {
        for (const std::string& traced : gfx->TraceLines()) {
            if (traced == line) return true;
        }
        return false;
    }

    std::unique_ptr<CRenderDevice> device;
    ConstantProbeDevice* gfx = nullptr;
};

}  // namespace shadertest
