// Texture stages on the OpenGL backend as the original interface keeps them: filters and
// addressing belong to a stage, so one texture bound on two stages is sampled two ways in one
// draw; and a stage argument that names the specular colour reads the specular colour.
#include <gtest/gtest.h>

#include "GlScene.h"

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"

namespace {

// XYZRHW | DIFFUSE | SPECULAR | TEX1, 32 bytes.
struct SpecularScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

class StageSampling : public GlScene {
protected:
    void DrawSpecularQuad(float top, float bottom, uint32_t diffuse, uint32_t specular)
    {
        const SpecularScreenVertex quad[4] = {{0, top, 0, 1, diffuse, specular, 0, 0},
                                              {128, top, 0, 1, diffuse, specular, 1, 0},
                                              {128, bottom, 0, 1, diffuse, specular, 1, 1},
                                              {0, bottom, 0, 1, diffuse, specular, 0, 1}};
        m_device->SetVertexShader(plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_SPECULAR | plat::FVF_TEX1);
        ASSERT_EQ(m_device->DrawPrimitiveUP(plat::PT_TRIANGLEFAN, 2, quad, sizeof(SpecularScreenVertex)),
                  plat::GFX_OK);
    }
};

TEST_F(StageSampling, OneTextureOnTwoStagesKeepsEachStagesAddressing)
{
    m_device->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
    // Left texel dark red, right texel dark green; point sampling on both stages.
    plat::GfxTexture* pair = MakeTexture(2, 1, {0xFF400000, 0xFF004000});
    for (uint32_t stage = 0; stage < 2; ++stage) {
        m_device->SetTexture(stage, pair);
        m_device->SetTextureStageState(stage, plat::TSS_MINFILTER, plat::TEXF_POINT);
        m_device->SetTextureStageState(stage, plat::TSS_MAGFILTER, plat::TEXF_POINT);
        m_device->SetTextureStageState(stage, plat::TSS_MIPFILTER, plat::TEXF_NONE);
        m_device->SetTextureStageState(stage, plat::TSS_ALPHAOP, plat::TOP_SELECTARG1);
        m_device->SetTextureStageState(stage, plat::TSS_ALPHAARG1, plat::TA_DIFFUSE);
    }
    m_device->SetTextureStageState(0, plat::TSS_COLOROP, plat::TOP_SELECTARG1);
    m_device->SetTextureStageState(0, plat::TSS_COLORARG1, plat::TA_TEXTURE);
    m_device->SetTextureStageState(0, plat::TSS_ADDRESSU, plat::TADDRESS_CLAMP);
    m_device->SetTextureStageState(1, plat::TSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(1, plat::TSS_COLOROP, plat::TOP_ADD);
    m_device->SetTextureStageState(1, plat::TSS_COLORARG1, plat::TA_TEXTURE);
    m_device->SetTextureStageState(1, plat::TSS_COLORARG2, plat::TA_CURRENT);
    m_device->SetTextureStageState(1, plat::TSS_ADDRESSU, plat::TADDRESS_WRAP);
    // u runs from 0 to 2: stage 0 clamps beyond 1, stage 1 repeats.
    DrawScreenQuad(0, 0, 128, 128, 0xFFFFFFFF, 0.0f, 0.0f, 2.0f, 1.0f);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(16, 64), 0xFF800000, 2));   // red + red
    EXPECT_TRUE(ColourNear(Pixel(48, 64), 0xFF008000, 2));   // green + green
    EXPECT_TRUE(ColourNear(Pixel(80, 64), 0xFF404000, 2));   // clamped green + repeated red
    EXPECT_TRUE(ColourNear(Pixel(112, 64), 0xFF008000, 2));  // green + green
}

TEST_F(StageSampling, StageArgumentsReadTheSpecularColour)
{
    m_device->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
    plat::GfxTexture* grey = MakeTexture(1, 1, {0xFF808080});
    m_device->SetTexture(0, grey);
    m_device->SetRenderState(plat::RS_SPECULARENABLE, 0);  // no sum after the stages
    m_device->SetTextureStageState(0, plat::TSS_ALPHAOP, plat::TOP_SELECTARG1);
    m_device->SetTextureStageState(0, plat::TSS_ALPHAARG1, plat::TA_DIFFUSE);
    m_device->SetTextureStageState(1, plat::TSS_COLOROP, plat::TOP_DISABLE);
    const uint32_t blue = 0xFF0000FF, green = 0xFF00C000;
    // Band 1: the specular colour alone.
    m_device->SetTextureStageState(0, plat::TSS_COLOROP, plat::TOP_SELECTARG1);
    m_device->SetTextureStageState(0, plat::TSS_COLORARG1, plat::TA_SPECULAR);
    DrawSpecularQuad(0, 32, blue, green);
    // Band 2: the texture times the specular colour.
    m_device->SetTextureStageState(0, plat::TSS_COLOROP, plat::TOP_MODULATE);
    m_device->SetTextureStageState(0, plat::TSS_COLORARG1, plat::TA_TEXTURE);
    m_device->SetTextureStageState(0, plat::TSS_COLORARG2, plat::TA_SPECULAR);
    DrawSpecularQuad(32, 64, blue, green);
    // Band 3: the complement of the specular colour.
    m_device->SetTextureStageState(0, plat::TSS_COLOROP, plat::TOP_SELECTARG1);
    m_device->SetTextureStageState(0, plat::TSS_COLORARG1, plat::TA_SPECULAR | plat::TA_COMPLEMENT);
    DrawSpecularQuad(64, 96, blue, green);
    // Band 4: the diffuse again, through the ordinary stages.
    m_device->SetTextureStageState(0, plat::TSS_COLORARG1, plat::TA_DIFFUSE);
    DrawSpecularQuad(96, 128, blue, green);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(64, 16), 0xFF00C000, 1));
    EXPECT_TRUE(ColourNear(Pixel(64, 48), 0xFF006000, 2));
    EXPECT_TRUE(ColourNear(Pixel(64, 80), 0xFFFF3FFF, 1));
    EXPECT_TRUE(ColourNear(Pixel(64, 112), 0xFF0000FF, 1));
}

}  // namespace
