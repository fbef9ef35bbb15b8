// Shader programs and vertex declarations as the graphics device decodes and checks them, and
// the device's shader calls on the null backend: refused programs, declaration constants, and
// the checks of shader draws against the streams the declaration reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "platform/gfx/NullGfx.h"
#include "platform/gfx/ShaderCode.h"
#include "platform/gfx/VertexDeclaration.h"

using namespace shadertest;
using plat::ShaderCode;

namespace {

// Highest register count passed to the decoder, so c0 to c95 exist and c96 is the first refused.
// The ShaderDevice fixture gives its card the same number through maxVertexShaderConst, which
// keeps the direct decoding cases and the device cases on one limit; change the two together.
constexpr uint32_t kDeviceConstants = 96;

// Passes the length in words, not bytes, and the same constant limit for vertex and pixel
// programs. An empty vector is allowed and arrives as a length of 0, which the "no words" case
// relies on. On refusal the reason is left in error.
bool Decode(ShaderCode::Kind kind, const std::vector<uint32_t>& words, std::string& error, ShaderCode& code) {
    return code.Decode(kind, words.data(), words.size(), kDeviceConstants, error);
}

// Four dot products write all of oPos: the part every vertex program needs.
std::vector<uint32_t> WithPosition(std::vector<uint32_t> words) {
    // Row r writes the single component 1 << r of oPos from v0 and c(1 + r), so rows 0 to 3 use
    // masks 1, 2, 4 and 8, which together make 0xF, and read c1 to c4. The four instructions add
    // 16 words after those given. The version word must already be in the list, because it has to
    // come first, and the end word is left to the caller.
    for (uint32_t row = 0; row < 4; ++row) {
        const std::vector<uint32_t> dp4 = {Op(DP4), Dst(RASTOUT, 0, 1u << row), Src(V, 0), Src(C, 1 + row)};
        words.insert(words.end(), dp4.begin(), dp4.end());
    }
    return words;
}

// Takes the first list by value, so the caller's list stays unchanged and one prefix can serve
// many cases.
std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Decodes one valid program that touches several register files and checks the summary masks the
// decoder gathers on the way. The program also holds a comment block, a relative constant read and
// a stray word after the end, none of which may disturb the counts.
TEST(ShaderCode, VertexProgramDecodesWithTheRegistersItUses) {
    std::vector<uint32_t> words = WithPosition({VertexVersion(1, 1)});
    // Order matters here: r0 is written before a0 reads it, and a0 is written before the relative
    // read of c[a0.x + 3], since the decoder refuses reads of registers that hold nothing yet. In
    // the comment word 0x0002FFFE the upper half is the number of words to skip, here 2.
    words = Join(words, {Op(MOV), Dst(ATTROUT, 0), Src(V, 5),                          // mov oD0, v5
                         Op(MOV), Dst(TEXCRDOUT, 0, 0x3), Src(V, 7),                   // mov oT0.xy, v7
                         Op(MOV), Dst(R, 0), Src(C, 0, 0x00),                          // mov r0, c0.x
                         Op(MOV), Dst(A, 0, 0x1), Src(R, 0),                           // mov a0.x, r0
                         Op(MOV), Dst(TEXCRDOUT, 1), Src(C, 3, kIdentity, 1, true),    // mov oT1, -c[a0.x + 3]
                         0x0002FFFE, 0x12345678, 0x9ABCDEF0,                           // a comment of two words
                         Op(M4X4), Dst(R, 1), Src(V, 2), Src(C, 10),                   // m4x4 r1, v2, c10
                         kEnd, 0xDEADBEEF});
    ShaderCode code;
    std::string error;
    ASSERT_TRUE(Decode(ShaderCode::Kind::Vertex, words, error, code)) << error;
    EXPECT_EQ(code.major, 1u);
    EXPECT_EQ(code.minor, 1u);
    // Four dp4 from WithPosition, five mov and one m4x4 make 10. The comment block adds no
    // instruction, and the matrix instruction stays a single entry although it reads four
    // constants.
    EXPECT_EQ(code.instructions.size(), 10u);
    EXPECT_EQ(code.wordCount, words.size() - 1);  // the word after the end word is not read
    // The mask is gathered over the whole program: the four single-component writes 1, 2, 4 and 8
    // add up to 0xF.
    EXPECT_EQ(code.positionMask, 0xFu);
    EXPECT_EQ(code.colourMask[0], 0xFu);
    EXPECT_EQ(code.texCoordMask[0], 0x3u);
    EXPECT_EQ(code.texCoordMask[1], 0xFu);
    // One bit for each input register read: v0 by the dot products, then v5, v7 and v2.
    EXPECT_EQ(code.inputsRead, (1u << 0) | (1u << 2) | (1u << 5) | (1u << 7));
    EXPECT_EQ(code.tempsUsed, 0x3u);
    EXPECT_TRUE(code.usesAddress);
    // Index 8 is the mov to oT1: the dot products take 0 to 3 and the movs start at 4. Its source
    // keeps the offset 3 as the register number, with the relative flag and the negation (modifier
    // 1) held separately.
    const plat::ShaderSource& relative = code.instructions[8].sources[0];
    EXPECT_TRUE(relative.relative);
    EXPECT_EQ(relative.number, 3u);
    EXPECT_EQ(relative.modifier, 1u);
}

// Decodes a valid pixel program in the order the decoder demands: the constant definition, then
// the texture reads, then arithmetic. The last two instructions form a pair that writes r0.rgb and
// r0.a, so r0 is complete at the end.
TEST(ShaderCode, PixelProgramDecodesWithItsTexturesAndPairs) {
    const std::vector<uint32_t> words = {
        PixelVersion(1, 1),
        Op(DEF), Dst(C, 5), FloatWord(0.5f), FloatWord(0.5f), FloatWord(1.0f), FloatWord(1.0f),
        Op(TEX), Dst(T, 0),
        Op(TEX), Dst(T, 1),
        Op(DP3), Dst(R, 1, 0xF, true), Src(T, 1, kIdentity, 4), Src(V, 0, kIdentity, 4),  // dp3_sat r1, t1_bx2, v0_bx2
        Op(MUL), Dst(R, 0, 0x7), Src(T, 0), Src(R, 1),                                    // mul r0.rgb, t0, r1
        Op(MOV, true), Dst(R, 0, 0x8), Src(T, 0, kAlpha),                                 // +mov r0.a, t0.a
        kEnd};
    ShaderCode code;
    std::string error;
    ASSERT_TRUE(Decode(ShaderCode::Kind::Pixel, words, error, code)) << error;
    // Stages 0 and 1 are both sampled, giving bits 0 and 1. Each tex instruction also uses the
    // coordinates of its own stage, so texCoordsRead has the same value.
    EXPECT_EQ(code.texturesSampled, 0x3u);
    EXPECT_EQ(code.texCoordsRead, 0x3u);
    // The def counts as an instruction here, so it sits at index 0 with its four values, the two
    // tex follow at 1 and 2, dp3 is at 3, mul at 4 and the paired mov at 5.
    ASSERT_EQ(code.instructions.size(), 6u);
    EXPECT_FLOAT_EQ(code.instructions[0].values[2], 1.0f);
    EXPECT_TRUE(code.instructions[3].destination.saturate);
    EXPECT_TRUE(code.instructions[5].coissue);
}

// Runs a table of programs that the decoder must refuse, each for a stated reason. Most vertex
// cases start from WithPosition so that oPos is complete and the refusal comes from the rule under
// test.
TEST(ShaderCode, MalformedProgramsAreRefusedWithTheReason) {
    using Kind = ShaderCode::Kind;
    const uint32_t VV = VertexVersion(1, 1), PV = PixelVersion(1, 1);
    // Built by a loop to go one past the limit of 8 arithmetic instructions. Each mov reads v0 and
    // writes r0, which is legal by itself, so the number of them is what gets the program refused.
    const std::vector<uint32_t> nineArithmetic = [&] {
        std::vector<uint32_t> w = {PV};
        for (int i = 0; i < 9; ++i) w = Join(w, {Op(MOV), Dst(R, 0), Src(V, 0)});
        w.push_back(kEnd);
        return w;
    }();
    struct Case {
        const char* what;
        // The kind is stated apart from the version word because the two may disagree: "a pixel
        // version" hands a pixel version word to the vertex decoder.
        Kind kind;
        std::vector<uint32_t> words;
        // A fragment of the expected error text, not the whole message. Rewording the decoder's
        // messages can therefore break these cases.
        const char* reason;
    };
    // Boundary cases follow kDeviceConstants. The plain mov reads c96, one past the last register,
    // while the matrix starts at c94, which exists, but needs c94 to c97. The comment case
    // announces five words when two remain. To add a case, keep the rest of its program valid, or
    // an earlier check may answer with another reason.
    const Case cases[] = {
        {"no words", Kind::Vertex, {}, "empty"},
        {"a pixel version", Kind::Vertex, WithPosition({PV}), "not the version"},
        {"version 2.0", Kind::Vertex, Join(WithPosition({VertexVersion(2, 0)}), {kEnd}), "not supported"},
        {"no end word", Kind::Vertex, WithPosition({VV}), "without its end word"},
        {"a comment past the end", Kind::Vertex, {VV, 0x0005FFFE, 1, kEnd}, "runs past the end"},
        {"an unknown opcode", Kind::Vertex, Join(WithPosition({VV}), {Op(99), Dst(R, 0), kEnd}), "unknown opcode"},
        {"a pixel instruction", Kind::Vertex,
         Join(WithPosition({VV}), {Op(LRP), Dst(R, 0), Src(V, 0), Src(V, 0), Src(V, 0), kEnd}), "not an instruction"},
        {"reserved instruction bits", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV) | 0x00010000u, Dst(R, 0), Src(V, 0), kEnd}), "reserved bits"},
        {"co-issue in a vertex program", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV, true), Dst(R, 0), Src(V, 0), kEnd}), "reserved bits"},
        {"a destination without its parameter bit", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 0) & 0x7FFFFFFFu, Src(V, 0), kEnd}), "lacks its destination"},
        {"reserved destination bits", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 0) | 0x4000u, Src(V, 0), kEnd}), "reserved bits"},
        {"an instruction cut short", Kind::Vertex, Join(WithPosition({VV}), {Op(MAD), Dst(R, 0), Src(V, 0)}),
         "runs past the end"},
        {"writing an input", Kind::Vertex, Join(WithPosition({VV}), {Op(MOV), Dst(V, 0), Src(C, 0), kEnd}),
         "cannot write"},
        {"a temporary read unwritten", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 1), Src(R, 0), kEnd}), "before it is written"},
        {"a component read unwritten", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 0, 0x1), Src(V, 0), Op(MOV), Dst(R, 1), Src(R, 0), kEnd}),
         "before it is written"},
        {"a relative read before a0", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 0), Src(C, 0, kIdentity, 0, true), kEnd}), "before a0"},
        {"a constant the device lacks", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 0), Src(C, kDeviceConstants), kEnd}), "cannot read"},
        {"a matrix past the constants", Kind::Vertex,
         Join(WithPosition({VV}), {Op(M4X4), Dst(R, 0), Src(V, 0), Src(C, kDeviceConstants - 2), kEnd}),
         "cannot read"},
        {"a biased vertex source", Kind::Vertex,
         Join(WithPosition({VV}), {Op(MOV), Dst(R, 0), Src(V, 0, kIdentity, 2), kEnd}), "only be negated"},
        {"part of oPos", Kind::Vertex, {VV, Op(MOV), Dst(RASTOUT, 0, 0x7), Src(V, 0), kEnd}, "all of oPos"},
        {"a matrix with the wrong mask", Kind::Vertex,
         Join(WithPosition({VV}), {Op(M4X4), Dst(R, 0, 0x7), Src(V, 0), Src(C, 0), kEnd}), "exactly"},
        {"def after an instruction", Kind::Vertex,
         Join(WithPosition({VV}), {Op(DEF), Dst(C, 0), 0, 0, 0, 0, kEnd}), "before the instructions"},
        {"def of a value that is not a number", Kind::Pixel,
         {PV, Op(DEF), Dst(C, 0), 0x7FC00000u, 0, 0, 0, Op(MOV), Dst(R, 0), Src(C, 0), kEnd}, "finite number"},
        {"nine arithmetic instructions", Kind::Pixel, nineArithmetic, "more than 8 arithmetic"},
        {"a texture read after arithmetic", Kind::Pixel, {PV, Op(MOV), Dst(R, 0), Src(V, 0), Op(TEX), Dst(T, 0), kEnd},
         "before arithmetic"},
        {"a pair writing the same components", Kind::Pixel,
         {PV, Op(MOV), Dst(R, 0), Src(V, 0), Op(MOV, true), Dst(R, 1, 0x8), Src(V, 0), kEnd}, "pair a colour"},
        {"no r0", Kind::Pixel, {PV, Op(MOV), Dst(R, 1), Src(V, 0), kEnd}, "does not write r0"},
        {"a free swizzle", Kind::Pixel, {PV, Op(MOV), Dst(R, 0), Src(V, 0, 0x1B), kEnd}, "alpha or blue"},
        {"a two-component mask", Kind::Pixel, {PV, Op(MOV), Dst(R, 0, 0x3), Src(V, 0), kEnd}, "written whole"},
        {"a texture register without a value", Kind::Pixel, {PV, Op(MOV), Dst(R, 0), Src(T, 0), kEnd},
         "before it holds"},
        {"an unknown result scale", Kind::Pixel, {PV, Op(MOV), Dst(R, 0, 0xF, false, 3), Src(V, 0), kEnd},
         "result scale"},
        {"a later pixel modifier", Kind::Pixel, {PV, Op(MOV), Dst(R, 0), Src(V, 0, kIdentity, 7), kEnd},
         "unknown modifier"},
        {"a matrix read without its pad", Kind::Pixel,
         {PV, Op(TEX), Dst(T, 0), Op(TEXM3X2TEX), Dst(T, 1), Src(T, 0), Op(MOV), Dst(R, 0), Src(T, 1), kEnd},
         "without its pad"},
        {"a texture register given twice", Kind::Pixel,
         {PV, Op(TEX), Dst(T, 0), Op(TEXCOORD), Dst(T, 0), Op(MOV), Dst(R, 0), Src(T, 0), kEnd}, "given twice"},
    };
    for (const Case& c : cases) {
        ShaderCode code;
        std::string error;
        EXPECT_FALSE(Decode(c.kind, c.words, error, code)) << c.what;
        // Checking the reason as well as the refusal shows that the intended rule fired; a program
        // turned down for something else fails here and prints the text it got.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// Decodes a declaration with two streams, a skipped word and a constant block, and checks the byte
// offsets derived from the element sizes. Offsets start again at 0 with each stream word.
TEST(VertexDeclaration, StreamsOffsetsAndConstants) {
    const std::vector<uint32_t> words = {
        DeclStream(0), DeclReg(0, FLOAT3), DeclReg(1, FLOAT3), DeclReg(2, COLOR), DeclReg(3, FLOAT2),
        DeclStream(1), DeclReg(4, FLOAT3), 2u << 29 | 1u << 28 | 1u << 16,  // skip one word
        DeclReg(6, FLOAT3),
        DeclConst(20, 1), FloatWord(1), FloatWord(2), FloatWord(3), FloatWord(4),
        kDeclEnd};
    plat::VertexDeclaration declaration;
    std::string error;
    ASSERT_TRUE(declaration.Decode(words.data(), words.size(), error)) << error;
    ASSERT_EQ(declaration.elements.size(), 6u);
    // Rows are stream, byte offset, input register. In stream 0 the sizes 12, 12, 4 and 8 give
    // offsets 0, 12, 24 and 28. In stream 1, v4 ends at 12 and the skipped word takes 4 more
    // bytes, so v6 starts at 16. The skip is not an element itself, hence six rows.
    const uint32_t expected[6][3] = {{0, 0, 0}, {0, 12, 1}, {0, 24, 2}, {0, 28, 3}, {1, 0, 4}, {1, 16, 6}};
    for (size_t i = 0; i < 6; ++i) {
        const plat::VertexElement& e = declaration.elements[i];
        EXPECT_EQ(e.stream, expected[i][0]) << i;
        EXPECT_EQ(e.offset, expected[i][1]) << i;
        EXPECT_EQ(e.inputRegister, expected[i][2]) << i;
    }
    EXPECT_EQ(declaration.streamsUsed, 0x3u);
    // The extent is the end of the last element in bytes: 28 + 8 = 36 for stream 0, and 16 + 12 =
    // 28 for stream 1, skipped word included.
    EXPECT_EQ(declaration.streamExtent[0], 36u);
    EXPECT_EQ(declaration.streamExtent[1], 28u);
    // Bits 0 to 4 and bit 6; v5 is not loaded, so its bit stays clear: 0x1F + 0x40 = 0x5F.
    EXPECT_EQ(declaration.inputsLoaded, 0x5Fu);
    ASSERT_EQ(declaration.constants.size(), 1u);
    EXPECT_EQ(declaration.constants[0].firstRegister, 20u);
    EXPECT_FLOAT_EQ(declaration.constants[0].values[3], 4.0f);
}

// Each declaration breaks a rule and must be refused with a message holding the given fragment. In
// "constants past the end" two registers are announced, which need eight values, but four words
// follow.
TEST(VertexDeclaration, MalformedDeclarationsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        const char* reason;
    };
    const Case cases[] = {
        {"no end word", {DeclStream(0), DeclReg(0, FLOAT3)}, "end word"},
        {"data before a stream", {DeclReg(0, FLOAT3), kDeclEnd}, "before any stream"},
        {"a register loaded twice", {DeclStream(0), DeclReg(0, FLOAT3), DeclReg(0, FLOAT2), kDeclEnd}, "twice"},
        {"a stream declared twice", {DeclStream(0), DeclReg(0, FLOAT3), DeclStream(0), DeclReg(1, FLOAT3), kDeclEnd},
         "twice"},
        {"an unknown data type", {DeclStream(0), DeclReg(0, 9), kDeclEnd}, "unknown data type"},
        {"a tessellator word", {DeclStream(0), DeclReg(0, FLOAT3), 3u << 29, kDeclEnd}, "tessellator"},
        {"constants past the end", {DeclStream(0), DeclReg(0, FLOAT3), DeclConst(0, 2), 0, 0, 0, 0}, "past the end"},
        {"reserved stream bits", {DeclStream(0) | 0x100u, DeclReg(0, FLOAT3), kDeclEnd}, "reserved"},
        {"no register at all", {DeclStream(0), kDeclEnd}, "no input register"},
    };
    for (const Case& c : cases) {
        plat::VertexDeclaration declaration;
        std::string error;
        EXPECT_FALSE(declaration.Decode(c.words.data(), c.words.size(), error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

namespace {

// A null device whose constant registers a test can read.
class ConstantProbe : public plat::NullGfxDevice {
public:
    using plat::NullGfxDevice::NullGfxDevice;
    // The registers lie in one flat array of four floats each, so c7.w is element 7 * 4 + 3 = 31.
    // The bounds-checked at() turns a register outside the array into an exception instead of a
    // stray read.
    float VertexConstant(uint32_t reg, uint32_t component) const { return m_vertexConstants.at(reg * 4 + component); }
};

// Gives each test a new null device that supports vertex and pixel programs of version 1.1 and has
// 96 vertex constants. The fixture owns the device and the buffers made through Buffer(), so tests
// must not release them.
class ShaderDevice : public testing::Test {
protected:
    void SetUp() override {
        plat::NullGfxConfig config;
        std::string error;
        // A fatal failure here skips the test body but still runs TearDown, where device is then
        // null.
        ASSERT_TRUE(plat::ParseNullGfxConfig("adapter 0x10DE 0x0200 Shader card\n"
                                             "caps vertexShaderVersion 0xFFFE0101\n"
                                             "caps maxVertexShaderConst 96\n"
                                             "caps pixelShaderVersion 0xFFFF0101\n",
                                             config, error))
            << error;
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 64;
        parameters.backBufferHeight = 64;
        // Built directly as a ConstantProbe, because the tests need its register reader and not
        // just the device interface. The adapter line in the text above supplies adapters[0].
        device = new ConstantProbe(config.adapters[0], parameters, nullptr, -1, 0);
    }
    void TearDown() override {
        // Buffers are released while the device that created them still exists.
        for (plat::GfxBuffer* buffer : buffers) buffer->Release();
        if (device) device->Release();
    }

    // Creates a vertex buffer and records it for release in TearDown. The check is EXPECT because
    // the fatal ASSERT form cannot be used in a function that returns a value.
    plat::GfxBuffer* Buffer(uint32_t bytes) {
        plat::GfxBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(bytes, 0, 0, plat::POOL_MANAGED, &buffer), plat::GFX_OK);
        buffers.push_back(buffer);
        return buffer;
    }

    ConstantProbe* device = nullptr;
    std::vector<plat::GfxBuffer*> buffers;
};

}  // namespace

// Offers the device programs and declarations it must refuse, then good ones, to show that a
// refusal clears the handle and does not prevent a later creation.
TEST_F(ShaderDevice, RefusedProgramsGiveNoHandle) {
    const std::vector<uint32_t> declaration = {DeclStream(0), DeclReg(0, FLOAT3), kDeclEnd};
    const std::vector<uint32_t> good = PassVertexProgram();
    const std::vector<uint32_t> unended = {VertexVersion(1, 1), Op(MOV), Dst(RASTOUT, 0), Src(V, 0)};
    // Adding 1 to the version word raises the minor number, giving version 1.2 on a device that
    // reports 1.1. The program is otherwise complete, end word included.
    const std::vector<uint32_t> tooNew = {VertexVersion(1, 1) + 1, Op(MOV), Dst(RASTOUT, 0), Src(V, 0), kEnd};
    // Starts at a nonzero value so that the zero found after the refusal must have been written by
    // the call.
    uint32_t handle = 99;
    EXPECT_EQ(device->CreateVertexShader(declaration.data(), 3, unended.data(), 4, handle, 0), plat::GFXERR_INVALIDCALL);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(device->CreateVertexShader(declaration.data(), 3, tooNew.data(), 5, handle, 0), plat::GFXERR_INVALIDCALL);
    const std::vector<uint32_t> badDeclaration = {DeclStream(0), kDeclEnd};
    EXPECT_EQ(device->CreateVertexShader(badDeclaration.data(), 2, good.data(), 5, handle, 0),
              plat::GFXERR_INVALIDCALL);
    // Constants the device does not have.
    const std::vector<uint32_t> farConstants = {DeclStream(0), DeclReg(0, FLOAT3), DeclConst(95, 2), 0, 0, 0, 0,
                                                0, 0, 0, 0, kDeclEnd};
    // The twelve words are a stream, a register, the constant word, eight values and the end. The
    // block covers c95 and c96, and just the second lies outside the device's range, so the check
    // has to look at the end of the block as well as its start.
    EXPECT_EQ(device->CreateVertexShader(farConstants.data(), 12, good.data(), 5, handle, 0),
              plat::GFXERR_INVALIDCALL);
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), 3, good.data(), 5, handle, 0), plat::GFX_OK);
    // Tests rely on bit 0 being set in a vertex program's handle, not on a particular number.
    EXPECT_EQ(handle & 1u, 1u);

    const std::vector<uint32_t> pixel = PassPixelProgram();
    const std::vector<uint32_t> vertexAsPixel = PassVertexProgram();
    uint32_t pixelHandle = 0;
    EXPECT_EQ(device->CreatePixelShader(vertexAsPixel.data(), 5, pixelHandle), plat::GFXERR_INVALIDCALL);
    EXPECT_EQ(pixelHandle, 0u);
    ASSERT_EQ(device->CreatePixelShader(pixel.data(), 5, pixelHandle), plat::GFX_OK);
    EXPECT_NE(pixelHandle, 0u);
    EXPECT_EQ(device->SetPixelShader(pixelHandle), plat::GFX_OK);
    // The program is still bound when it is deleted, and the deletion succeeds. Its handle is dead
    // afterwards, so binding it again is refused.
    EXPECT_EQ(device->DeletePixelShader(pixelHandle), plat::GFX_OK);
    EXPECT_EQ(device->SetPixelShader(pixelHandle), plat::GFXERR_INVALIDCALL);
}

// Checks when the values in a declaration reach the registers: at SetVertexShader, overwriting
// what was there.
TEST_F(ShaderDevice, DeclarationConstantsAreLoadedWhenTheShaderIsSet) {
    const std::vector<uint32_t> declaration = {DeclStream(0), DeclReg(0, FLOAT3), DeclConst(7, 1),
                                               FloatWord(1.5f), FloatWord(2.5f), FloatWord(3.5f), FloatWord(4.5f),
                                               kDeclEnd};
    const std::vector<uint32_t> program = PassVertexProgram();
    uint32_t handle = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), 8, program.data(), 5, handle, 0), plat::GFX_OK);
    const float zero[4] = {};
    // Clears c7 after the shader was created but before it is set. The 1.5 and 4.5 read later can
    // then come from SetVertexShader alone, not from CreateVertexShader.
    device->SetVertexShaderConstant(7, zero, 1);
    EXPECT_EQ(device->VertexConstant(7, 1), 0.0f);
    ASSERT_EQ(device->SetVertexShader(handle), plat::GFX_OK);
    EXPECT_EQ(device->VertexConstant(7, 0), 1.5f);
    EXPECT_EQ(device->VertexConstant(7, 3), 4.5f);
}

// Draws one triangle with one stream binding wrong at a time. Each wrong binding is put right
// before the next is tried, so every refusal has a single cause, and the final draw proves that
// the corrected setup is accepted.
TEST_F(ShaderDevice, ShaderDrawsAreCheckedAgainstEveryStreamTheyRead) {
    // Position and colour in stream 0 (16 bytes), a normal in stream 1 (12 bytes).
    const std::vector<uint32_t> declaration = {DeclStream(0), DeclReg(0, FLOAT3), DeclReg(5, COLOR), DeclStream(1),
                                               DeclReg(3, FLOAT3), kDeclEnd};
    const std::vector<uint32_t> program = PassVertexProgram();
    uint32_t handle = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration.data(), 6, program.data(), 5, handle, 0), plat::GFX_OK);
    ASSERT_EQ(device->SetVertexShader(handle), plat::GFX_OK);
    plat::GfxBuffer* positions = Buffer(3 * 16);
    plat::GfxBuffer* normals = Buffer(3 * 12);
    // Holds two normals. A triangle's third vertex would read bytes 24 to 35 of a 24-byte buffer.
    plat::GfxBuffer* shortNormals = Buffer(2 * 12);
    device->SetStreamSource(0, positions, 16);

    // Refused draws must leave this count alone; it is compared again after the four refusals.
    const uint64_t before = device->DrawCount();
    EXPECT_EQ(device->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GFXERR_INVALIDCALL) << "stream 1 unbound";
    device->SetStreamSource(1, shortNormals, 12);
    EXPECT_EQ(device->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GFXERR_INVALIDCALL) << "stream 1 too short";
    // Three vertices at stride 8 end at 2 * 8 + 12 = 28 bytes, inside the 36-byte buffer, so the
    // size is sufficient and the stride alone is wrong.
    device->SetStreamSource(1, normals, 8);
    EXPECT_EQ(device->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GFXERR_INVALIDCALL) << "stride below 12";
    device->SetStreamSource(1, normals, 12);
    // Again the stride alone is wrong: 2 * 12 + 16 = 40 bytes fit in the 48 of the buffer, but a
    // vertex of this stream needs 16.
    device->SetStreamSource(0, positions, 12);
    EXPECT_EQ(device->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GFXERR_INVALIDCALL) << "stride below 16";
    device->SetStreamSource(0, positions, 16);
    EXPECT_EQ(device->DrawCount(), before);
    EXPECT_EQ(device->DrawPrimitive(plat::PT_TRIANGLELIST, 0, 1), plat::GFX_OK);
    EXPECT_EQ(device->DrawCount(), before + 1);

    // Memory draws carry stream 0 only.
    const float vertices[3 * 4] = {};
    // The array holds 48 bytes, three vertices of 16, so stream 0 is satisfied. The draw is
    // refused because the declaration also reads stream 1, even though normals was bound there for
    // the draw before.
    EXPECT_EQ(device->DrawPrimitiveUP(plat::PT_TRIANGLELIST, 1, vertices, 16), plat::GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawCount(), before + 1);

    // Deleting the bound shader leaves no shader to draw with.
    EXPECT_EQ(device->DeleteVertexShader(handle), plat::GFX_OK);
    // Starts at 1 so that the zero checked below must come from GetVertexShader.
    uint32_t bound = 1;
    device->GetVertexShader(bound);
    EXPECT_EQ(bound, 0u);
}
