// The graphics layer's shared device part on the null backend: its configuration text, the
// checks of every draw against the buffers, resource locking and the simulated lost device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/GfxFormatInfo.h"
#include "platform/gfx/NullGfx.h"

using namespace plat;

namespace {

// Runs the null graphics backend without a window or a card and checks what it accepts, refuses
// and records. Configuration text is parsed into adapters, modes and caps. A null object and the
// device made from it then serve the draw, texture, lost-device and trace tests, and the vertex
// format tests need no device at all. This holder makes one such pair per test and gives both back
// when it goes out of scope, so a test releases only the buffers, textures and surfaces it asked
// for itself.
struct NullDevice {
    NullGfxObject* object = nullptr;
    NullGfxDevice* device = nullptr;

    // Makes a 640x480 windowed device with a D24S8 depth buffer. A failed creation is only
    // recorded by EXPECT_EQ, so the constructor still finishes and the pointer may stay null,
    // which the destructor allows for.
    explicit NullDevice(const NullGfxConfig& config = DefaultNullGfxConfig(), std::FILE* traceFile = nullptr) {
        object = new NullGfxObject(config, traceFile);
        PresentParameters parameters;
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.windowed = 1;
        parameters.enableAutoDepthStencil = 1;
        parameters.autoDepthStencilFormat = FMT_D24S8;
        GfxDevice* made = nullptr;
        EXPECT_EQ(object->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, parameters, &made),
                  GFX_OK);
        // CreateDevice hands back the general interface. The downcast holds because a
        // NullGfxObject made the device, and the tests need it for calls such as DrawCount and
        // ClearTrace.
        device = static_cast<NullGfxDevice*>(made);
    }
    ~NullDevice() {
        // The device goes before the object that made it.
        if (device) device->Release();
        object->Release();
    }
};

}  // namespace

TEST(GfxNullConfig, ReadsAdaptersModesCapsAndFormats) {
    NullGfxConfig config;
    std::string error;
    // A setting applies to the adapter named last above it, so the modes, caps and formats here
    // belong to the first card and the second keeps its defaults. The format may be a name or a
    // number: 0x17 is 23, read as R5G6B5. The lose line belongs to the whole configuration.
    ASSERT_TRUE(ParseNullGfxConfig("# two cards\n"
                                   "adapter 0x1002 0x5148 RADEON 8500 Series\n"
                                   "nomodes\n"
                                   "desktop 1024 768 R5G6B5\n"
                                   "mode 800 600 85 0x17  # R5G6B5 by number\n"
                                   "caps maxSimultaneousTextures 6\n"
                                   "depth-formats D16 D24X8\n"
                                   "windowed 0\n"
                                   "adapter 0 0 Second\n"
                                   "lose 3 2\n",
                                   config, error))
        << error;
    ASSERT_EQ(config.adapters.size(), 2u);
    const GfxAdapter& first = config.adapters[0];
    EXPECT_STREQ(first.identifier.description, "RADEON 8500 Series");
    EXPECT_EQ(first.identifier.vendorId, 0x1002u);
    EXPECT_EQ(first.desktop.format, static_cast<uint32_t>(FMT_R5G6B5));
    // The nomodes line dropped the default list before the mode line added one, so a single mode
    // is left instead of seven.
    ASSERT_EQ(first.modes.size(), 1u);
    EXPECT_EQ(first.modes[0].refreshRate, 85u);
    EXPECT_EQ(first.modes[0].format, static_cast<uint32_t>(FMT_R5G6B5));
    EXPECT_EQ(first.caps.maxSimultaneousTextures, 6u);
    EXPECT_EQ(first.depthFormats, (std::vector<uint32_t>{FMT_D16, FMT_D24X8}));
    EXPECT_FALSE(first.windowedRendering);
    // Turning windowed off must clear the caps bit as well as the adapter's own flag, so that both
    // tell the same story.
    EXPECT_EQ(first.caps.caps2 & CAPS2_CANRENDERWINDOWED, 0u);
    EXPECT_EQ(config.adapters[1].modes.size(), 6u);  // the defaults
    EXPECT_EQ(config.loseAfterPresents, 3);
    EXPECT_EQ(config.lostChecks, 2);
}

TEST(GfxNullConfig, RejectsWhatItCannotReadNamingTheLine) {
    // In order: a mode before any adapter, a mode without its refresh rate, an unknown caps field,
    // an unknown format after a good one, an unknown keyword, a vendor that is no number, and a
    // negative width.
    const char* bad[] = {"mode 640 480 60 X8R8G8B8\n", "adapter 1 2 A\nmode 640 480 X8R8G8B8\n",
                         "adapter 1 2 A\ncaps noSuchField 3\n", "adapter 1 2 A\ntexture-formats R5G6B5 BOGUS\n",
                         "adapter 1 2 A\nfrobnicate\n", "adapter x 2 A\n", "adapter 1 2 A\nmode -640 480 60 23\n"};
    for (const char* text : bad) {
        NullGfxConfig config = DefaultNullGfxConfig();
        std::string error;
        EXPECT_FALSE(ParseNullGfxConfig(text, config, error)) << text;
        // The message has to say where the text went wrong, so the word "line" is looked for and
        // the rest of the wording is left free.
        EXPECT_NE(error.find("line"), std::string::npos) << error;
        EXPECT_EQ(config.adapters.size(), 1u);  // left as it was
    }
}

TEST(GfxNullDevice, DrawsAreCheckedAgainstTheirBuffers) {
    NullDevice null;
    GfxDevice* device = null.device;
    const uint32_t fvf = FVF_XYZ | FVF_DIFFUSE;  // 16 bytes
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    // Room for exactly four vertices: three floats of position make 12 bytes and the packed colour
    // 4 more. The limits tested below follow from this count.
    ASSERT_EQ(device->CreateVertexBuffer(16 * 4, 0, fvf, POOL_MANAGED, &vertices), GFX_OK);
    ASSERT_EQ(device->CreateIndexBuffer(2 * 6, 0, FMT_INDEX16, POOL_MANAGED, &indices), GFX_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), GFX_OK);
    // Two triangles of a quad that use vertices 0 to 3, so the highest index is the last vertex
    // the buffer holds.
    const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(data, list, sizeof list);
    indices->Unlock();
    device->SetVertexShader(fvf);
    device->SetStreamSource(0, vertices, 16);
    device->SetIndices(indices, 0);
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), GFX_OK);
    // A strip of two triangles needs 2 + 2 = 4 vertices, which just fits.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), GFX_OK);
    // Taken after the accepted draws, so that the count at the end shows which of the later calls
    // were counted.
    const uint64_t good = null.device->DrawCount();
    // Past the end of the index buffer, past the vertex buffer through the base vertex or an
    // index, a stride below the format's size, no primitives, an unknown primitive type.
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 3, 2), GFXERR_INVALIDCALL);
    // With a base vertex of 1 the index 3 means vertex 4, one past the last. The indices
    // themselves are unchanged, so the check has to add the base.
    device->SetIndices(indices, 1);
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), GFXERR_INVALIDCALL);
    device->SetIndices(indices, 0);
    // Byte 10 is the start of the sixth index, the last of the second triangle. Writing 4 there
    // names a vertex the buffer does not have.
    ASSERT_EQ(indices->Lock(10, 2, &data, 0), GFX_OK);
    const uint16_t beyond = 4;
    std::memcpy(data, &beyond, 2);
    indices->Unlock();
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 1), GFX_OK);  // the first triangle is fine
    // Starting at vertex 2, one triangle needs vertices 2, 3 and 4, and the buffer ends at 3.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 2, 1), GFXERR_INVALIDCALL);
    // Twelve bytes hold the position but not the colour that the format also asks for.
    device->SetStreamSource(0, vertices, 12);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), GFXERR_INVALIDCALL);
    device->SetStreamSource(0, vertices, 16);
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(9, 0, 1), GFXERR_INVALIDCALL);
    // Only the one-triangle draw was added. Refused draws leave the count alone.
    EXPECT_EQ(null.device->DrawCount(), good + 1);
    // Memory draws: indices outside the stated range are refused; afterwards stream 0 and the
    // indices are unbound.
    const float triangle[3 * 4] = {};
    // Three vertices are stated, so indices 0 to 2 are allowed and 3 is one too many.
    const uint16_t memoryIndices[3] = {0, 1, 3};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 3, 1, memoryIndices, FMT_INDEX16, triangle, 16),
              GFXERR_INVALIDCALL);
    // This draw would fit the vertex buffer bound above, so its refusal shows that stream 0 was
    // unbound, even though the memory draw itself was refused.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), GFXERR_INVALIDCALL);
    vertices->Release();
    indices->Release();
}

TEST(GfxNullDevice, TexturesKeepTheirLevelsForLocking) {
    NullDevice null;
    GfxTexture* texture = nullptr;
    // Zero levels asks for the whole chain down to 1x1.
    ASSERT_EQ(null.device->CreateTexture(64, 16, 0, 0, FMT_DXT1, POOL_MANAGED, &texture), GFX_OK);
    EXPECT_EQ(texture->GetLevelCount(), 7u);  // 64x16 down to 1x1
    SurfaceDesc desc;
    // Level 2 is 64 >> 2 = 16 wide and 16 >> 2 = 4 high. In blocks of 4x4 texels that is 4 by 1,
    // at 8 bytes a block.
    ASSERT_EQ(texture->GetLevelDesc(2, desc), GFX_OK);
    EXPECT_EQ(desc.width, 16u);
    EXPECT_EQ(desc.height, 4u);
    EXPECT_EQ(desc.size, 32u);  // four DXT1 blocks
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), GFX_OK);
    // The pitch of a compressed level counts a row of blocks, not of texels: 64 / 4 = 16 blocks of
    // 8 bytes.
    EXPECT_EQ(locked.pitch, 128);
    const Rect block{4, 4, 8, 8};
    ASSERT_EQ(texture->LockRect(0, locked, &block, 0), GFX_OK);
    // A partial lock must start and end on block edges. The left edge 2 lies inside a block, and
    // the right edge 65 of the other rectangle is past the 64 texels of the level.
    const Rect unaligned{2, 0, 8, 4};
    const Rect outside{0, 0, 65, 4};
    EXPECT_EQ(texture->LockRect(0, locked, &unaligned, 0), GFXERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(0, locked, &outside, 0), GFXERR_INVALIDCALL);
    // Seven levels are numbered 0 to 6.
    EXPECT_EQ(texture->LockRect(7, locked, nullptr, 0), GFXERR_INVALIDCALL);
    // The locks above were for writing, so their marks are cleared first. A read-only lock must
    // then leave the texture unmarked, while a plain lock marks its own level and no other.
    texture->ClearDirty();
    ASSERT_EQ(texture->LockRect(3, locked, nullptr, LOCK_READONLY), GFX_OK);
    EXPECT_FALSE(texture->AnyDirty());
    ASSERT_EQ(texture->LockRect(3, locked, nullptr, 0), GFX_OK);
    EXPECT_EQ(texture->DirtyLevels(0), 1u << 3);
    // Formats the adapter lacks and sizes beyond its limit are refused.
    GfxTexture* refused = nullptr;
    EXPECT_EQ(null.device->CreateTexture(4096, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &refused), GFXERR_INVALIDCALL);
    EXPECT_EQ(null.device->CreateTexture(4, 4, 1, 0, FMT_D24S8, POOL_MANAGED, &refused), GFXERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
    // A bound texture is held by the device until another is bound.
    ASSERT_EQ(null.device->SetTexture(0, texture), GFX_OK);
    // The count returned is the reference the device still holds. Unbinding on the next line gives
    // that one up too, so the texture must not be used after it.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(null.device->SetTexture(0, nullptr), GFX_OK);
}

TEST(GfxNullDevice, LostDeviceReportsLostThenNotResetUntilReset) {
    NullGfxConfig config = DefaultNullGfxConfig();
    // The device is lost once two presents have gone through, and then answers two checks with
    // "lost" before it says that it can be reset.
    config.loseAfterPresents = 2;
    config.lostChecks = 2;
    NullDevice null(config);
    GfxDevice* device = null.device;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), GFX_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), GFX_OK);  // the device is lost from here
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), GFXERR_DEVICELOST);
    PresentParameters parameters;
    parameters.backBufferWidth = 800;
    parameters.backBufferHeight = 600;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = FMT_D24S8;
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICELOST);
    // A reset is refused while the device is still lost, and it does not use up a check: the lost
    // answers before and after it are the two configured ones.
    EXPECT_EQ(device->Reset(parameters), GFXERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICENOTRESET);
    // Asking again changes nothing. Only a successful Reset leaves this state.
    EXPECT_EQ(device->TestCooperativeLevel(), GFXERR_DEVICENOTRESET);
    // States survive the reset; the back buffer takes the new size.
    device->SetRenderState(RS_FOGCOLOR, 0xFF123456);
    EXPECT_EQ(device->Reset(parameters), GFX_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), GFX_OK);
    uint32_t value = 0;
    device->GetRenderState(RS_FOGCOLOR, value);
    EXPECT_EQ(value, 0xFF123456u);
    GfxSurface* back = nullptr;
    // GetBackBuffer hands out a reference of its own, which is released at the end of the test.
    ASSERT_EQ(device->GetBackBuffer(0, &back), GFX_OK);
    SurfaceDesc desc;
    back->GetDesc(desc);
    EXPECT_EQ(desc.width, 800u);
    back->Release();
}

// The trace goes to memory only while the process keeps it there, and to the trace file in
// either case; a device made while it is off keeps it off after the switch turns back.
TEST(GfxNullDevice, TraceGoesToMemoryOnlyWhenKeptAndToTheFileAlways) {
    struct Case {
        bool keep;
        bool file;
    };
    // The four pairs of the two switches show that neither output depends on the other.
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "kept " << c.keep << " file " << c.file);
        std::FILE* file = c.file ? std::tmpfile() : nullptr;
        if (c.file) {
            ASSERT_NE(file, nullptr);
        }
        KeepNullTraceInMemory(c.keep);
        NullDevice null(DefaultNullGfxConfig(), file);
        // The device took the setting when it was made, so the switch is turned back at once.
        // Tests that follow then get their memory trace, and this device still has to keep to the
        // old setting.
        KeepNullTraceInMemory(true);
        EXPECT_TRUE(NullTraceKeptInMemory());
        // Drops the lines written while the device was made, so that memory holds only the calls
        // below.
        null.device->ClearTrace();
        null.device->SetRenderState(RS_FOGCOLOR, 5);
        null.device->Present(nullptr, nullptr, nullptr);
        const std::vector<std::string> kept = null.device->TraceLinesStartingWith("SetRenderState");
        EXPECT_EQ(kept.size(), c.keep ? 1u : 0u);
        // A failed size check does not stop the test, so the list is checked again before its
        // first line is read.
        if (c.keep && !kept.empty()) {
            EXPECT_EQ(kept[0], "SetRenderState " + std::to_string(RS_FOGCOLOR) + " 5");
        }
        if (c.file) {
            char text[4096] = {};
            // The stream was last written to, and it has to be repositioned before it can be read
            // from the beginning.
            std::rewind(file);
            const size_t length = std::fread(text, 1, sizeof text - 1, file);
            const std::string written(text, length);
            // The text is searched rather than compared whole, so lines traced while the device
            // was made do no harm. The two calls must follow each other directly.
            EXPECT_NE(written.find("SetRenderState " + std::to_string(RS_FOGCOLOR) + " 5\nPresent\n"),
                      std::string::npos)
                << written;
        }
    }
}

TEST(GfxFormatInfo, VertexLayoutsOfTheGameFormats) {
    // diffuse and texCoord0 are byte offsets within a vertex, with -1 for a part the format lacks.
    struct Case {
        uint32_t fvf;
        uint32_t stride;
        int diffuse, texCoord0;
    };
    // The offsets are running sums. In the first case position and normal take 12 bytes each, so
    // the colour is at 24, the coordinates at 28 and the end at 36. A transformed position has a
    // fourth float and takes 16. In the last case the first coordinate set has three floats, which
    // gives 12 + 12 + 8 = 32.
    const Case cases[] = {
        {FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1, 36, 24, 28},
        {FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, 28, 16, 20},
        {FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, 24, 12, 16},
        {FVF_XYZ, 12, -1, -1},
        {FVF_XYZ | FVF_TEX2 | FvfTexCoordSize3(0), 32, -1, 12},
    };
    for (const Case& c : cases) {
        VertexLayout layout;
        ASSERT_TRUE(DescribeVertexFormat(c.fvf, layout)) << c.fvf;
        EXPECT_EQ(layout.stride, c.stride) << c.fvf;
        EXPECT_EQ(layout.diffuse, c.diffuse) << c.fvf;
        EXPECT_EQ(layout.texCoord[0], c.texCoord0) << c.fvf;
    }
    VertexLayout layout;
    EXPECT_FALSE(DescribeVertexFormat(FVF_NORMAL | FVF_DIFFUSE, layout));  // no position
    EXPECT_FALSE(DescribeVertexFormat(FVF_XYZ | 0x900, layout));           // nine coordinate sets
}
