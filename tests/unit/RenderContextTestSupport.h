// A fixture for the tests that draw through a render context: a fresh temporary folder with the
// file layer running, a render device on the null graphics device with the default adapter,
// texture and material managers and, unless the test asks for none, an order heap and table,
// all handed to one render context.
#pragma once

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "RenderDeviceTestSupport.h"

#include "Core/MemTrack.h"
#include "render/MaterialManager.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderContext.h"
#include "render/TextureManager.h"
#include "render/VertexBuffer.h"

#include <memory>

namespace rendercontexttest {

class NullRenderContextTest : public filetest::FileLayerTest {
protected:
    explicit NullRenderContextTest(bool withOrderTable = true) : withOrderTable_(withOrderTable) {}

    void SetUp() override {
        FileLayerTest::SetUp();
        ASSERT_EQ(device_.Create(NullAdapterConfig()), 1);
        MEM_OWNER("NullRenderContextTest", "SetUp");
        textures_ = std::make_unique<CTextureManager>();
        MEM_OWNER("NullRenderContextTest", "SetUp");
        materials_ = std::make_unique<CMaterialManager>();
        RenderObjects objects;
        objects.device = device_.device.get();
        objects.textures = textures_.get();
        objects.materials = materials_.get();
        if (withOrderTable_) {
            MEM_OWNER("NullRenderContextTest", "SetUp");
            orderHeap_ = std::make_unique<COrderTableHeap>(64);
            ASSERT_EQ(orderHeap_->AllocPool(nullptr), 1);
            MEM_OWNER("NullRenderContextTest", "SetUp");
            orderTable_ = std::make_unique<COrderTable>(1000, device_.device.get(), nullptr, nullptr);
            ASSERT_EQ(orderTable_->AllocBuckets(nullptr), 1);
            objects.orderHeap = orderHeap_.get();
            objects.orderTable = orderTable_.get();
        }
        MEM_OWNER("NullRenderContextTest", "SetUp");
        context_ = std::make_unique<CRenderContext>(objects);
    }
    void TearDown() override {
        CVertexBuffer::ClearStaging();
        FileLayerTest::TearDown();
    }

    // Declared in the order the context needs them, so the context goes first.
    NullRenderDevice device_;
    std::unique_ptr<CTextureManager> textures_;
    std::unique_ptr<CMaterialManager> materials_;
    std::unique_ptr<COrderTableHeap> orderHeap_;
    std::unique_ptr<COrderTable> orderTable_;
    std::unique_ptr<CRenderContext> context_;

private:
    const bool withOrderTable_;
};

}  // namespace rendercontexttest
