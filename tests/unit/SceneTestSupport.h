// Helpers of the scene-rendering tests: a render device on a null graphics device that also
// keeps the vertices of every draw (so tests can check quads and glyph positions, not only the
// call trace), hand-moved program clocks, a world whose sky and flags the test sets, and a
// writer of ".img" sprite sheets made from the format's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "GameStateTestSupport.h"
#include "platform/gfx/NullGfx.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SceneWorld.h"

namespace scene {

// One draw as it reached the graphics device.
struct DrawRecord {
    uint32_t type = 0;
    uint32_t primitives = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    // Where the first stage's alpha comes from when the draw was made (TOP_*).
    uint32_t alphaOp = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;

    uint32_t VertexCount() const { return stride ? static_cast<uint32_t>(vertices.size() / stride) : 0; }
    // Float f of vertex v (positions, rhw, texture coordinates).
    float F(uint32_t v, uint32_t f) const
    {
        float value;
        std::memcpy(&value, vertices.data() + v * stride + f * 4, 4);
        return value;
    }
    uint32_t U(uint32_t v, uint32_t f) const
    {
        uint32_t value;
        std::memcpy(&value, vertices.data() + v * stride + f * 4, 4);
        return value;
    }
};

class RecordingNullDevice : public plat::NullGfxDevice {
public:
    using plat::NullGfxDevice::NullGfxDevice;
    std::vector<DrawRecord> draws;

protected:
    void DoDraw(const plat::GfxDrawRequest& request) override
    {
        DrawRecord record;
        record.type = request.type;
        record.primitives = request.primitiveCount;
        record.fvf = request.fvf;
        record.stride = request.stride;
        GetTextureStageState(0, plat::TSS_ALPHAOP, record.alphaOp);
        if (request.userVertices) {
            record.vertices.assign(request.userVertices, request.userVertices + request.vertexEnd * request.stride);
        }
        if (request.indexed && request.userIndices && request.indexFormat == plat::FMT_INDEX16) {
            const uint16_t* indices = static_cast<const uint16_t*>(request.userIndices) + request.startIndex;
            record.indices.assign(indices, indices + request.indexCount);
        }
        draws.push_back(std::move(record));
    }
};

class RecordingNullObject : public plat::NullGfxObject {
public:
    RecordingNullObject() : plat::NullGfxObject(plat::DefaultNullGfxConfig(), nullptr) {}
    plat::GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, plat::WindowHandle, uint32_t,
                                 plat::PresentParameters& parameters, plat::GfxDevice** device) override
    {
        const plat::GfxAdapter* info = CheckCreation(adapter, deviceType, parameters);
        if (!info || !device) return plat::GFXERR_INVALIDCALL;
        last = new RecordingNullDevice(*info, parameters, nullptr, -1, 0);
        *device = last;
        return plat::GFX_OK;
    }
    RecordingNullDevice* last = nullptr;
};

// A world whose answers the test sets.
class TestWorld : public CSceneWorld {
public:
    float GetTimeOfDay() const override { return timeOfDay; }
    uint32_t GetFlags() const override { return flags; }
    uint32_t GetRenderFlags() const override { return renderFlags; }
    CEnvInstance* FindInstance(const char* name) override
    {
        return (instanceName == name) ? reinterpret_cast<CEnvInstance*>(&instanceMatrix) : nullptr;
    }
    const _MATRIX* GetInstanceMatrix(CEnvInstance* instance) override
    {
        return instance == reinterpret_cast<CEnvInstance*>(&instanceMatrix) ? &instanceMatrix : nullptr;
    }
    int FramesSinceRendered(CEnvInstance* instance) override
    {
        for (CEnvInstance* hidden : notDrawn) {
            if (hidden == instance) return 1;
        }
        return 0;
    }
    int SetupInstanceLights(CEnvInstance*) override { return ++lightSetups, 0; }
    void DrawInstance(CEnvInstance* instance, const CFrustum* volume, int mode) override
    {
        drawnInstances.push_back(instance);
        drawModes.push_back(mode);
        (void)volume;
    }
    uint32_t GetCameraTargetFlags() const override { return targetFlags; }
    int CastRay(const FVEC3&, const FVEC3&) override { return rayClear; }
    CSpriteRender* GetEffectSprites() const override { return effectSprites; }
    int GetCurrentViewportIndex() const override { return viewport; }

    float timeOfDay = 12.0f;
    uint32_t flags = 0;
    uint32_t renderFlags = 0x81;
    std::string instanceName = "Lamp";
    _MATRIX instanceMatrix;
    std::vector<CEnvInstance*> notDrawn;
    int lightSetups = 0;
    std::vector<CEnvInstance*> drawnInstances;
    std::vector<int> drawModes;
    uint32_t targetFlags = 0;
    int rayClear = 1;
    CSpriteRender* effectSprites = nullptr;
    int viewport = 0;
};

// A render device on the recording null device, the program clocks, a world and a current
// camera, installed for the length of a test.
class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        object = new RecordingNullObject();
        ASSERT_EQ(device.CreateWith(object, nullptr, nullptr, nullptr, 0), 1);
        gfx = object->last;
        world.instanceMatrix.Identity();
        SetSceneWorld(&world);
        camera->SetProjection(70.0f, 8.0f, 10000.0f);
        camera->UpdateFrustum();
        camera->MakeCurrent();
        gfx->draws.clear();
        gfx->ClearTrace();
    }
    void TearDown() override
    {
        CRenderCamera::ClearCurrent();
        SetSceneWorld(nullptr);
    }
    std::vector<std::string> Lines(const std::string& prefix) const { return gfx->TraceLinesStartingWith(prefix); }
    bool Traced(const std::string& line) const
    {
        for (const std::string& l : gfx->TraceLines()) {
            if (l == line) return true;
        }
        return false;
    }
    void ClearRecords()
    {
        gfx->draws.clear();
        gfx->ClearTrace();
    }

    gamestate::TestClocks clocks;
    CRenderDevice device;
    RecordingNullObject* object = nullptr;
    RecordingNullDevice* gfx = nullptr;
    TestWorld world;
    std::unique_ptr<CRenderCamera> camera = std::make_unique<CRenderCamera>();
};

// A scene with an order table of 100 buckets and its entry heap, both allocated, lit by an empty
// light list, seen by the camera at the origin looking along +z out to 1000.
class OrderTableSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_EQ(table.AllocBuckets(nullptr), 1);
        ASSERT_EQ(heap.AllocPool(nullptr), 1);
        camera->SetView(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});
        camera->SetFarDistance(1000.0f);
        camera->UpdateFrustum();
    }

    CLights lights{16, 0};
    COrderTable table{100, &device, camera.get(), &lights};
    COrderTableHeap heap{COrderTableHeap::kWorldEntries};
};

inline std::string RenderStateLineFor(uint32_t state, uint32_t value)
{
    return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
}

// ".img" sprite sheets written field by field from the format's tables: a 284-byte header
// (4 unread bytes, version, sprite count, 2 unread bytes, page count, 17 page names of 16 bytes)
// and one entry per sprite: page, the 256-byte name from version 2, x, y, width, height, X and Y
// offsets, and two reserved bytes.
struct ImgSprite {
    uint16_t page = 0;
    std::string name;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0;
};

inline std::vector<uint8_t> WriteImg(uint16_t version, const std::vector<std::string>& pages,
                                     const std::vector<ImgSprite>& sprites, int pageCountOverride = -1,
                                     int spriteCountOverride = -1)
{
    ByteWriter out;
    out.Bytes("SHT1", 4);
    out.U16(version);
    out.U16(static_cast<uint16_t>(spriteCountOverride >= 0 ? static_cast<size_t>(spriteCountOverride) : sprites.size()));
    out.U16(0);
    out.U16(static_cast<uint16_t>(pageCountOverride >= 0 ? static_cast<size_t>(pageCountOverride) : pages.size()));
    for (size_t p = 0; p < 17; ++p) out.FixedString(p < pages.size() ? pages[p] : std::string(), 16);
    for (const ImgSprite& s : sprites) {
        out.U16(s.page);
        if (version >= 2) out.FixedString(s.name.substr(0, 255), 256);
        out.U16(s.x);
        out.U16(s.y);
        out.U16(s.width);
        out.U16(s.height);
        out.I16(s.xOffset);
        out.I16(s.yOffset);
        out.U16(0);
    }
    return out.Buffer();
}

}  // namespace scene
