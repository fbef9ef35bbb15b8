// Shader programs beyond what the demo data's shaders use, on the OpenGL backend: a vertex
// program with every instruction and the reads OpenGL's assembly language cannot take directly
// (relative constants far from a0, two constants in one instruction), pixel arithmetic with
// every modifier checked against the value worked out by hand, and each texture instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../unit/ShaderTestSupport.h"
#include "GlScene.h"

using namespace shadertest;

namespace {

// A quad in clip space (x, y from -1 to 1) with a colour, for vertex programs.
struct ClipVertex {
    float x, y, z;
    uint32_t colour;
};

class ShaderProgramScene : public GlScene {
protected:
    uint32_t VertexShader(const std::vector<uint32_t>& declaration, const std::vector<uint32_t>& program) {
        uint32_t handle = 0;
        EXPECT_EQ(m_device->CreateVertexShader(declaration.data(), static_cast<uint32_t>(declaration.size()),
                                               program.data(), static_cast<uint32_t>(program.size()), handle, 0),
                  plat::GFX_OK);
        return handle;
    }
    uint32_t PixelShader(const std::vector<uint32_t>& program) {
        uint32_t handle = 0;
        EXPECT_EQ(m_device->CreatePixelShader(program.data(), static_cast<uint32_t>(program.size()), handle),
                  plat::GFX_OK);
        return handle;
    }
    void Constant(uint32_t reg, float x, float y, float z, float w, bool pixel = false) {
        const float value[4] = {x, y, z, w};
        if (pixel) m_device->SetPixelShaderConstant(reg, value, 1);
        else m_device->SetVertexShaderConstant(reg, value, 1);
    }
};

uint32_t Channel(float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

TEST_F(ShaderProgramScene, VertexProgramWithEveryInstruction) {
    const std::vector<uint32_t> declaration = {DeclStream(0), DeclReg(0, FLOAT3), DeclReg(5, COLOR), kDeclEnd};
    const uint32_t X = 0x00, Y = 0x55, Z = 0xAA;  // replicated swizzles
    const std::vector<uint32_t> program = {
        VertexVersion(1, 1),
        Op(DEF), Dst(C, 90), FloatWord(0.25f), FloatWord(0.5f), FloatWord(0.75f), FloatWord(1.0f),
        Op(MOV), Dst(RASTOUT, 0), Src(V, 0),
        Op(MOV), Dst(R, 0), Src(C, 0),
        Op(MOV), Dst(A, 0, 0x1), Src(R, 0),
        Op(MOV), Dst(R, 1), Src(C, 70, kIdentity, 0, true),             // c[a0.x + 70]
        Op(ADD), Dst(R, 2), Src(C, 5, kIdentity, 0, true), Src(C, 6),   // two constants
        Op(16), Dst(R, 3), Src(C, 8),                                   // lit
        Op(17), Dst(R, 4), Src(C, 9), Src(C, 10),                       // dst
        Op(78), Dst(R, 5), Src(C, 11, X),                               // expp
        Op(79), Dst(R, 6), Src(C, 12, Y),                               // logp
        Op(19), Dst(R, 7), Src(C, 13),                                  // frc
        Op(24), Dst(R, 8, 0x3), Src(V, 5), Src(C, 14),                  // m3x2
        Op(21), Dst(R, 9, 0x7), Src(V, 5), Src(C, 20),                  // m4x3
        Op(RCP), Dst(R, 10, 0x1), Src(C, 15, Y),
        Op(7), Dst(R, 10, 0x2), Src(C, 15, Z),                          // rsq
        Op(14), Dst(R, 10, 0x4), Src(C, 16, X),                         // exp
        Op(15), Dst(R, 10, 0x8), Src(C, 16, Y),                         // log
        Op(12), Dst(R, 11), Src(C, 17), Src(C, 18),                     // slt
        Op(13), Dst(R, 11, 0x1), Src(R, 3), Src(C, 90),                 // sge
        Op(10), Dst(R, 11, 0x2), Src(R, 4), Src(R, 5),                  // min
        Op(11), Dst(R, 11, 0x4), Src(R, 6), Src(R, 7, kIdentity, 1),    // max with a negated source
        Op(M4X4), Dst(TEXCRDOUT, 1), Src(V, 5), Src(C, 30),
        Op(DP3), Dst(TEXCRDOUT, 3, 0x1), Src(R, 8, 0x04), Src(R, 8, 0x04),  // r8.xyyy: only x and y are set
        Op(DP3), Dst(TEXCRDOUT, 2, 0x1), Src(R, 9), Src(R, 10),
        Op(MAD), Dst(TEXCRDOUT, 2, 0x2), Src(R, 11), Src(C, 90), Src(R, 2),
        Op(MOV), Dst(ATTROUT, 0), Src(R, 1),
        Op(MUL), Dst(ATTROUT, 1, 0x7), Src(V, 5), Src(C, 90, X),
        Op(MOV), Dst(RASTOUT, 1, 0x1), Src(C, 90),                      // oFog
        Op(MOV), Dst(RASTOUT, 2, 0x1), Src(C, 90, Y),                   // oPts
        kEnd};
    const uint32_t handle = VertexShader(declaration, program);
    ASSERT_NE(handle, 0u);
    for (uint32_t reg = 0; reg < 40; ++reg) Constant(reg, 0.0f, 0.0f, 0.0f, 0.0f);
    Constant(15, 1, 2, 4, 1);
    Constant(70, 0.2f, 0.4f, 0.6f, 1.0f);
    m_device->SetVertexShader(handle);
    m_device->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const ClipVertex quad[4] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF},
                                {1, -1, 0.5f, 0xFFFFFFFF}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(plat::PT_TRIANGLEFAN, 2, quad, sizeof(ClipVertex)), plat::GFX_OK);
    Finish();
    // The colour is the constant 70 registers beyond a0.
    EXPECT_TRUE(ColourNear(Pixel(64, 64), 0x336699, 2));

    // The specular result (a quarter of white) is added only while the state asks for it.
    m_device->SetRenderState(plat::RS_SPECULARENABLE, 1);
    ASSERT_EQ(m_device->DrawPrimitiveUP(plat::PT_TRIANGLEFAN, 2, quad, sizeof(ClipVertex)), plat::GFX_OK);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(64, 64), 0x73A6D9, 2));
}

TEST_F(ShaderProgramScene, PixelArithmeticWithItsModifiers) {
    const uint32_t B = 0xAA, A = kAlpha;  // blue and alpha replicated
    const std::vector<uint32_t> program = {
        PixelVersion(1, 1),
        Op(DEF), Dst(C, 7), FloatWord(1.0f), FloatWord(0.5f), FloatWord(0.25f), FloatWord(1.0f),
        Op(TEX), Dst(T, 0),                                                            // no texture: white
        Op(MUL), Dst(R, 0, 0xF, false, 1), Src(V, 0), Src(C, 0),                       // mul_x2 r0, v0, c0
        Op(ADD), Dst(R, 1, 0xF, false, 15), Src(R, 0), Src(C, 1, kIdentity, 6),        // add_d2 r1, r0, 1-c1
        Op(LRP), Dst(R, 0, 0x7), Src(C, 7, B), Src(R, 1), Src(R, 0),                   // lrp r0.rgb, c7.b, r1, r0
        Op(MOV, true), Dst(R, 0, 0x8), Src(C, 1, B),                                   // +mov r0.a, c1.b
        Op(CND), Dst(R, 1), Src(R, 0, A), Src(T, 0), Src(C, 1),                        // cnd r1, r0.a, t0, c1
        Op(DP3), Dst(R, 1, 0xF, true), Src(R, 1, kIdentity, 4), Src(C, 7, kIdentity, 4),  // dp3_sat with _bx2
        Op(MUL), Dst(R, 0, 0x7), Src(R, 0), Src(R, 1),
        Op(SUB), Dst(R, 0, 0x8, true), Src(R, 0), Src(V, 0, kIdentity, 3),            // sub_sat r0.a, r0, -v0_bias
        kEnd};
    const uint32_t handle = PixelShader(program);
    ASSERT_NE(handle, 0u);
    Constant(0, 0.5f, 0.5f, 0.5f, 0.5f, true);
    Constant(1, 0.2f, 0.4f, 0.6f, 0.8f, true);
    m_device->SetPixelShader(handle);
    m_device->Clear(0, nullptr, plat::CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const uint32_t colour = 0xFF402010;
    DrawScreenQuad(0, 0, 128, 128, colour);
    Finish();

    // Worked out as the card does it.
    const float v[4] = {0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 1.0f};
    float r0[4], r1[4];
    for (int i = 0; i < 4; ++i) r0[i] = std::clamp(2.0f * v[i] * 0.5f, -1.0f, 1.0f);
    const float c1[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    for (int i = 0; i < 4; ++i) r1[i] = (r0[i] + (1.0f - c1[i])) * 0.5f;
    for (int i = 0; i < 3; ++i) r0[i] = 0.25f * r1[i] + 0.75f * r0[i];
    r0[3] = 0.6f;
    // r0.a above one half picks t0 (white); white and (1, 0.5, 0.25) signed give 1 + 0 - 0.5.
    const float dot = 0.5f;
    for (int i = 0; i < 3; ++i) r0[i] *= dot;
    const uint32_t expected = Channel(r0[0]) << 16 | Channel(r0[1]) << 8 | Channel(r0[2]);
    EXPECT_TRUE(ColourNear(Pixel(64, 64), expected, 3));
}

TEST_F(ShaderProgramScene, EveryTextureInstructionLoadsAndDraws) {
    const std::vector<std::vector<uint32_t>> programs = {
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(TEXCOORD), Dst(T, 1), Op(65), Dst(T, 2),  // texkill
         Op(ADD), Dst(R, 0), Src(T, 0), Src(T, 1), kEnd},
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(67), Dst(T, 1), Src(T, 0), Op(68), Dst(T, 2), Src(T, 0),
         Op(MOV), Dst(R, 0), Src(T, 2), kEnd},  // texbem, texbeml
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(69), Dst(T, 1), Src(T, 0), Op(70), Dst(T, 2), Src(T, 0),
         Op(MUL), Dst(R, 0), Src(T, 1), Src(T, 2), kEnd},  // texreg2ar, texreg2gb
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(TEXM3X2PAD), Dst(T, 1), Src(T, 0, kIdentity, 4),
         Op(TEXM3X2TEX), Dst(T, 2), Src(T, 0, kIdentity, 4), Op(MOV), Dst(R, 0), Src(T, 2), kEnd},
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(73), Dst(T, 1), Src(T, 0), Op(73), Dst(T, 2), Src(T, 0), Op(74),
         Dst(T, 3), Src(T, 0), Op(MOV), Dst(R, 0), Src(T, 3), kEnd},  // texm3x3tex
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(73), Dst(T, 1), Src(T, 0), Op(73), Dst(T, 2), Src(T, 0), Op(76),
         Dst(T, 3), Src(T, 0), Src(C, 0), Op(MOV), Dst(R, 0), Src(T, 3), kEnd},  // texm3x3spec
        {PixelVersion(1, 1), Op(TEX), Dst(T, 0), Op(73), Dst(T, 1), Src(T, 0), Op(73), Dst(T, 2), Src(T, 0), Op(77),
         Dst(T, 3), Src(T, 0), Op(MOV), Dst(R, 0), Src(T, 3), kEnd},  // texm3x3vspec
    };
    plat::GfxTexture* grey = MakeTexture(2, 2, {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080});
    for (uint32_t stage = 0; stage < 4; ++stage) m_device->SetTexture(stage, grey);
    for (size_t i = 0; i < programs.size(); ++i) {
        const uint32_t handle = PixelShader(programs[i]);
        ASSERT_NE(handle, 0u) << i;
        EXPECT_EQ(m_device->SetPixelShader(handle), plat::GFX_OK);
        DrawScreenQuad(0, 0, 128, 128, 0xFFFFFFFF, 0.25f, 0.25f, 0.75f, 0.75f);
        m_device->SetPixelShader(0);
        EXPECT_EQ(m_device->DeletePixelShader(handle), plat::GFX_OK);
    }
    Finish();
}
