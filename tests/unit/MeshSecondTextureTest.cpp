// The second texture of a mesh part on the null device: the detail texture reads the part's own
// coordinate set, scaled; reflections take camera-space reflection vectors (three components for
// a cube page, two for a flat one); the detail wins on a page with alpha, the reflection on an
// opaque one; and after the draw stage 1 is left empty, untransformed and on coordinate set 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "RenderDeviceTestSupport.h"
#include "render/RenderContext.h"
#include "render/TexturePage.h"
#include "render/VertexBuffer.h"

namespace {

class MeshSecondTextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(device_.Create(NullAdapterConfig()), 1);
        ASSERT_TRUE(g_detailTexturesOn && g_reflectionsOn) << "the null device offers no second textures";
        RenderObjects objects;
        objects.device = device_.device.get();
        MEM_OWNER("MeshSecondTextureTest", "SetUp");
        context_ = std::make_unique<CRenderContext>(objects);
        MEM_OWNER("MeshSecondTextureTest", "SetUp");
        part_ = std::make_unique<CVertexBuffer>(context_.get());
        for (int i = 0; i < 3; ++i) {
            MeshVertex v;
            v.position = FVEC3{static_cast<float>(i), static_cast<float>(i % 2), 5.0f};
            v.colour = 0xFFFFFFFF;
            v.u = static_cast<float>(i % 2);
            v.v = static_cast<float>(i / 2);
            part_->AddIndex(static_cast<uint16_t>(part_->AddVertex(v)));
        }
        ASSERT_EQ(part_->Close(0), 1);
        plat::GfxDevice* gfx = device_.device->GetGfxDevice();
        for (CTexturePage* page : {&base_, &detail_, &flat_}) {
            ASSERT_EQ(gfx->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &page->texture),
                      plat::GFX_OK);
        }
        ASSERT_EQ(gfx->CreateCubeTexture(4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &cube_.texture),
                  plat::GFX_OK);
        part_->texture = &base_;
    }
    void TearDown() override
    {
        part_.reset();
        CVertexBuffer::ClearStaging();
    }

    // Draws the part at once and keeps the trace, with the position of its draw.
    void Draw()
    {
        device_.ClearTrace();
        part_->DrawNow(nullptr, nullptr);
        trace_ = device_.Trace();
        draw_ = Find("DrawIndexedPrimitive");
        ASSERT_LT(draw_, trace_.size());
    }
    // The first line at or after from that begins with the text (the trace's size when none).
    size_t Find(const std::string& text, size_t from = 0) const
    {
        for (size_t i = from; i < trace_.size(); ++i) {
            if (trace_[i].rfind(text, 0) == 0) return i;
        }
        return trace_.size();
    }
    bool BeforeDraw(const std::string& line) const { return Find(line) < draw_; }
    bool AfterDraw(const std::string& line) const { return Find(line, draw_) < trace_.size(); }
    static std::string Texture(const CTexturePage& page)
    {
        char name[16];
        std::snprintf(name, sizeof name, "#%u", page.texture->Serial());
        return std::string("SetTexture 1 ") + name;
    }
    // The stage-1 texture matrix sent before the draw.
    std::string StageOneMatrix() const
    {
        size_t found = trace_.size();
        for (size_t i = 0; i < draw_; ++i) {
            if (trace_[i].rfind("SetTransform 17 ", 0) == 0) found = i;
        }
        return found < trace_.size() ? trace_[found] : std::string();
    }
    void ExpectStageOneCleared() const
    {
        EXPECT_TRUE(AfterDraw(StageLine(1, plat::TSS_TEXTURETRANSFORMFLAGS, plat::TTFF_DISABLE)));
        EXPECT_TRUE(AfterDraw(StageLine(1, plat::TSS_TEXCOORDINDEX, 0)));
        EXPECT_TRUE(AfterDraw("SetTransform 17 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
        EXPECT_TRUE(AfterDraw("SetTexture 1 null"));
    }

    NullRenderDevice device_;
    std::unique_ptr<CRenderContext> context_;
    std::unique_ptr<CVertexBuffer> part_;
    CTexturePage base_, detail_, flat_, cube_;
    std::vector<std::string> trace_;
    size_t draw_ = 0;
};

TEST_F(MeshSecondTextureTest, DetailReadsThePartsCoordinatesScaled)
{
    part_->SetDetail(&detail_, CRenderDevice::SHADERMODE_DETAILMODULATE, 0.5f, 4.0f, 8.0f);
    Draw();
    EXPECT_TRUE(BeforeDraw(Texture(detail_)));
    EXPECT_TRUE(BeforeDraw(StageLine(1, plat::TSS_TEXCOORDINDEX, 0)));
    EXPECT_TRUE(BeforeDraw(StageLine(1, plat::TSS_TEXTURETRANSFORMFLAGS, plat::TTFF_COUNT2)));
    EXPECT_TRUE(BeforeDraw(StageLine(1, plat::TSS_ADDRESSU, plat::TADDRESS_WRAP)));
    EXPECT_EQ(StageOneMatrix(), "SetTransform 17 4 0 0 0 0 8 0 0 0 0 1 0 0 0 0 1");
    EXPECT_FALSE(BeforeDraw(StageLine(1, plat::TSS_TEXCOORDINDEX, 1)));
    ExpectStageOneCleared();
    // A second draw still reads set 0 (the clean-up left nothing that a cache could skip).
    Draw();
    EXPECT_FALSE(BeforeDraw(StageLine(1, plat::TSS_TEXCOORDINDEX, 1)));
    uint32_t index = 1;
    ASSERT_EQ(device_.gfx->GetTextureStageState(1, plat::TSS_TEXCOORDINDEX, index), plat::GFX_OK);
    EXPECT_EQ(index, 0u);
}

TEST_F(MeshSecondTextureTest, ReflectionsTakeReflectionVectors)
{
    const uint32_t reflection = plat::TCI_CAMERASPACEREFLECTIONVECTOR | 1;
    struct Case {
        CTexturePage* page;
        uint32_t count, address;
        const char* what;
    };
    for (const Case& c : {Case{&cube_, plat::TTFF_COUNT3, plat::TADDRESS_CLAMP, "cube"},
                          Case{&flat_, plat::TTFF_COUNT2, plat::TADDRESS_WRAP, "flat"}}) {
        part_->SetTexture(c.page, 0.5f);
        Draw();
        EXPECT_TRUE(BeforeDraw(Texture(*c.page))) << c.what;
        EXPECT_TRUE(BeforeDraw(StageLine(1, plat::TSS_TEXCOORDINDEX, reflection))) << c.what;
        EXPECT_TRUE(BeforeDraw(StageLine(1, plat::TSS_TEXTURETRANSFORMFLAGS, c.count))) << c.what;
        EXPECT_TRUE(BeforeDraw(StageLine(1, plat::TSS_ADDRESSU, c.address))) << c.what;
        EXPECT_TRUE(BeforeDraw(RenderStateLine(plat::RS_TEXTUREFACTOR, 0x7FFFFFFFu))) << c.what;
        ExpectStageOneCleared();
    }
    // The flat page's matrix turns the vector round (the view is the identity here).
    EXPECT_EQ(StageOneMatrix(), "SetTransform 17 -1 0 0 0 0 -1 0 0 0 0 -1 0 0 0 0 1");
}

TEST_F(MeshSecondTextureTest, DetailOnPagesWithAlphaReflectionOnOpaqueOnes)
{
    part_->SetDetail(&detail_, CRenderDevice::SHADERMODE_DETAILMODULATE, 0.5f, 2.0f, 2.0f);
    part_->SetTexture(&flat_, 0.5f);
    Draw();
    EXPECT_TRUE(BeforeDraw(Texture(flat_)));
    EXPECT_FALSE(BeforeDraw(Texture(detail_)));
    base_.hasAlpha = 1;
    Draw();
    EXPECT_TRUE(BeforeDraw(Texture(detail_)));
    EXPECT_FALSE(BeforeDraw(Texture(flat_)));
}

}  // namespace
