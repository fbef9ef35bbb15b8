// The render device on the null graphics device: enumeration, card quirks, effect switches,
// viewports, lost-device recovery, the state cache, shader modes and draw preparation.
#include <algorithm>
#include <cstring>

#include "RenderDeviceTestSupport.h"

using namespace plat;

namespace {

// Matches a whole trace line exactly, so the state, the value and the formatting all have to agree
// with the expected text. A line that merely contains the text doesn't count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whole-line matches again. The cast makes the count unsigned, so it can be compared with literals
// such as 1u without a signed/unsigned mismatch.
size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

// ---- Enumeration ----------------------------------------------------------------------------

TEST(RenderDeviceEnumeration, ModesAreFilteredDeduplicatedAndSorted) {
    NullRenderDevice r;
    // Seven modes go in. 320 x 200 and 640 x 350 fall below the minimum, and the 75 Hz entry
    // merges with the 60 Hz one of the same size and format, which leaves four.
    ASSERT_EQ(r.Create(NullAdapterConfig("nomodes\n"
                                          "mode 800 600 60 X8R8G8B8\n"
                                          "mode 1024 768 60 X8R8G8B8\n"
                                          "mode 800 600 75 X8R8G8B8\n"
                                          "mode 320 200 60 X8R8G8B8\n"
                                          "mode 640 350 60 R5G6B5\n"
                                          "mode 800 600 60 R5G6B5\n"
                                          "mode 640 480 60 R5G6B5\n")),
              1);
    const DeviceInfo& info = r.device->GetAdapter(0)->devices[0];
    // Format descending (R5G6B5 = 23 before X8R8G8B8 = 22), then width, then height; the two
    // refresh rates of 800 x 600 give one mode; modes below 640 x 400 are gone.
    const int32_t expected[][3] = {{640, 480, FMT_R5G6B5}, {800, 600, FMT_R5G6B5}, {800, 600, FMT_X8R8G8B8},
                                   {1024, 768, FMT_X8R8G8B8}};
    // An assertion rather than an expectation, because the loop below indexes four entries and
    // must not run on a shorter list.
    ASSERT_EQ(info.modeCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.modes[i].width, expected[i][0]) << i;
        EXPECT_EQ(info.modes[i].height, expected[i][1]) << i;
        EXPECT_EQ(info.modes[i].format, expected[i][2]) << i;
    }
    // Colour bits are the full pixel size: 5 + 6 + 5 gives 16, and the unused X8 byte still counts
    // towards 32.
    EXPECT_EQ(info.modes[0].colourBits, 16);
    EXPECT_EQ(info.modes[3].colourBits, 32);
    // The first 800 x 600 mode in a 16-bit format is the default.
    EXPECT_EQ(info.currentMode, 1);
    EXPECT_EQ(info.canWindow, 1);
    EXPECT_STREQ(info.name, "HAL");
}

TEST(RenderDeviceEnumeration, DefaultModeFallsBackToLast800x600ThenToModeZero) {
    struct Case {
        const char* modes;
        int expected;
    };
    // Neither row has a 16-bit mode. The first sorts to 800 x 600 and 1024 x 768 in X8R8G8B8, then
    // 800 x 600 in A8R8G8B8, so 800 x 600 stands at indices 0 and 2 and the last one wins. The
    // second has no 800 x 600 at all and ends at index 0, which after sorting is 640 x 480
    // although it was listed second.
    const Case cases[] = {
        {"mode 800 600 60 X8R8G8B8\nmode 1024 768 60 X8R8G8B8\nmode 800 600 60 A8R8G8B8\n", 2},
        {"mode 1024 768 60 X8R8G8B8\nmode 640 480 60 X8R8G8B8\n", 0},
    };
    for (const Case& c : cases) {
        NullRenderDevice r;
        ASSERT_EQ(r.Create(NullAdapterConfig(std::string("nomodes\ndisplay-formats X8R8G8B8 A8R8G8B8\n") + c.modes)),
                  1);
        const DeviceInfo& info = r.device->GetAdapter(0)->devices[0];
        EXPECT_EQ(info.currentMode, c.expected) << c.modes;
        if (c.expected == 2) {
            EXPECT_EQ(info.modes[2].format, FMT_A8R8G8B8);  // A8R8G8B8 (21) sorts last
        }
    }
}

TEST(RenderDeviceEnumeration, DepthFormatPrefersStencil) {
    struct Case {
        const char* formats;
        uint32_t depth;
        int depthBits, stencilBits;
    };
    // A format with stencil wins over a deeper one without: D24S8 is taken although D32 is
    // offered. The choice isn't for the most stencil bits either, as D24X4S4 is expected with
    // D24S8 also on offer. Only when no usable stencil format remains does a plain depth format
    // come out, with 0 stencil bits.
    const Case cases[] = {
        {"depth-formats D16 D24S8 D32\n", FMT_D24S8, 24, 8},
        {"depth-formats D16 D24X4S4 D24S8\n", FMT_D24X4S4, 24, 4},
        {"depth-formats D15S1 D16\n", FMT_D16, 16, 0},  // D15S1 needs a minimum of 15 depth bits
        {"depth-formats D24X8 D32\n", FMT_D24X8, 24, 0},
    };
    for (const Case& c : cases) {
        NullRenderDevice r;
        ASSERT_EQ(r.Create(NullAdapterConfig(c.formats)), 1) << c.formats;
        const DisplayModeInfo& mode = r.device->GetAdapter(0)->devices[0].modes[0];
        EXPECT_EQ(static_cast<uint32_t>(mode.depthFormat), c.depth) << c.formats;
        EXPECT_EQ(mode.depthBits, c.depthBits) << c.formats;
        EXPECT_EQ(mode.stencilBits, c.stencilBits) << c.formats;
    }
}

TEST(RenderDeviceEnumeration, AdapterWithOnlySmallModesHasNoDevice) {
    NullRenderDevice r;
    // Both modes fail the size minimum, 320 x 240 on both sides and 512 x 384 on both as well, so
    // no device is listed and creation returns 0.
    EXPECT_EQ(r.Create(NullAdapterConfig("nomodes\nmode 320 240 60 X8R8G8B8\nmode 512 384 60 R5G6B5\n")), 0);
    // With a second, usable adapter the first stays listed without a device.
    NullRenderDevice two;
    ASSERT_EQ(two.Create(NullAdapterConfig("nomodes\nmode 320 240 60 X8R8G8B8\n") +
                         "adapter 0x1002 0x4C57 Second card\n"),
              0);  // the device is made on adapter 0, which has none
    NullRenderDevice second;
    // The callback runs after enumeration and before the device is made, so changing the current
    // adapter here decides where the device is created. Returning 1 lets creation go on.
    auto chooseSecond = [](CRenderDevice* device, void*, WindowHandle, int) {
        device->SetCurrentAdapter(1);
        return 1;
    };
    ASSERT_EQ(second.Create(NullAdapterConfig("nomodes\nmode 320 240 60 X8R8G8B8\n") +
                                "adapter 0x1002 0x4C57 Second card\n",
                            chooseSecond),
              1);
    // Adapter 0 keeps its index even with an empty device list. Code that walks the adapters
    // therefore has to check the device count before it reads devices[0].
    EXPECT_EQ(second.device->GetAdapterCount(), 2);
    EXPECT_EQ(second.device->GetDeviceCount(0), 0);
    EXPECT_EQ(second.device->GetDeviceCount(1), 1);
}

TEST(RenderDeviceEnumeration, CallbackChoosesModeAndCanCancel) {
    NullRenderDevice cancelled;
    // A callback result of 0 cancels creation: Create returns 0 too, and no graphics object is
    // left behind on the render device.
    EXPECT_EQ(cancelled.Create(NullAdapterConfig(), [](CRenderDevice*, void*, WindowHandle, int) { return 0; }), 0);
    EXPECT_EQ(cancelled.device->GetGfxObject(), nullptr);

    NullRenderDevice chosen;
    // The callback edits the enumerated records before they are used. The three indices are
    // adapter, device and mode, and the final int is the value handed through from the creating
    // call.
    auto choose = [](CRenderDevice* device, void*, WindowHandle, int value) {
        EXPECT_EQ(value, 1);
        device->SetCurrentMode(0, 0, 0);  // 640 x 480, 16 bits
        device->ClearStencilBits(0, 0, 0);
        // The argument is a mask of flags to keep, not of flags to drop, hence the complement.
        // Passing RCAPS_CUBEMAPS itself would remove everything else.
        device->MaskCapabilityFlags(0, 0, ~static_cast<uint32_t>(RCAPS_CUBEMAPS));
        return 1;
    };
    ASSERT_EQ(chosen.Create(NullAdapterConfig(), choose), 1);
    EXPECT_EQ(chosen.device->GetWidth(), 640);
    EXPECT_EQ(chosen.device->GetHeight(), 480);
    EXPECT_EQ(chosen.device->GetStencilBits(), 0);
    // The masked flag must stay off after creation, even though the active flags also depend on
    // the device that was made.
    EXPECT_EQ(chosen.device->GetActiveCaps() & RCAPS_CUBEMAPS, 0u);
    // Shadows off: the stencil-capable depth format stays, but the stencil is never cleared.
    EXPECT_EQ(chosen.device->GetEffectMask() & EFFECT_SHADOWS, 0u);
    chosen.ClearTrace();
    chosen.device->Clear(1);
    // Flags 3 ask for colour and depth only. The line is matched in full, so an added stencil flag
    // would make it fail.
    EXPECT_TRUE(Has(chosen.Trace(), "Clear 0 flags 3 colour FF000000 z 1 stencil 0"));
}

// ---- Capability flags and the card table ----------------------------------------------------

TEST(RenderDeviceCaps, FlagsFollowTheCapabilityRecord) {
    // A local copy of the record: the edits below change neither the default adapter nor other
    // tests.
    GfxCaps caps = DefaultNullAdapter().caps;
    const uint32_t all = CRenderDevice::CapabilityFlagsOf(caps);
    EXPECT_EQ(all, 0x19FFu);  // everything but shaders and the card bit
    // Each edit removes the support behind one flag, so the checks below can tie every missing
    // flag to its own cause.
    caps.maxSimultaneousTextures = 1;
    caps.alphaCmpCaps &= ~PCMPCAPS_GREATEREQUAL;
    caps.rasterCaps &= ~PRASTERCAPS_ZBIAS;
    caps.vertexShaderVersion = VertexShaderVersion(1, 1);
    // One constant short of the 27 required. Version 1.1 alone would be enough, so the missing
    // vertex shader flag can come only from this count.
    caps.maxVertexShaderConst = 26;
    caps.pixelShaderVersion = PixelShaderVersion(1, 0);
    const uint32_t some = CRenderDevice::CapabilityFlagsOf(caps);
    EXPECT_EQ(some & RCAPS_MULTITEXTURE, 0u);
    EXPECT_EQ(some & RCAPS_ALPHATEST, 0u);
    EXPECT_EQ(some & RCAPS_ZBIAS, 0u);
    EXPECT_EQ(some & RCAPS_VERTEXSHADERS, 0u);  // 27 constants are needed
    EXPECT_NE(some & RCAPS_PIXELSHADERS, 0u);
}

TEST(RenderDeviceCaps, CardTable) {
    struct Case {
        uint32_t vendor;
        const char* description;
        uint32_t cleared;
        uint32_t set;
    };
    const uint32_t fog = RCAPS_TABLEFOG, multi = RCAPS_MULTITEXTURE, temp = RCAPS_TSSARGTEMP;
    // Vendor and description rules add up. Vendor 0x1002 clears table fog by itself, and a
    // matching description clears more: RADEON 7200 loses fog and cube maps, while Radeon 7000
    // with vendor 0 loses cube maps only. Rows with vendor 0 show what the description does alone,
    // and the mixed spellings of Radeon show that its case doesn't matter.
    const Case cases[] = {
        {0x10DE, "GeForce3", 0, 0},
        {0x1002, "ATI Technologies Generic", fog, 0},
        {0x1002, "ATI Rage 128", fog | multi | temp, 0},
        {0x0000, "Radeon 7000 series", RCAPS_CUBEMAPS, 0},
        {0x1002, "RADEON 7200", fog | RCAPS_CUBEMAPS, 0},
        {0x0000, "radeon 8500", fog, 0},
        {0x121A, "3dfx Voodoo3", fog | multi | temp, 0},
        {0x0000, "Some Dozer card", fog | multi | temp, 0},
        {0x102B, "Matrox Parhelia", 0, RCAPS_PARHELIA},
    };
    // These flags hold everything but the shaders and the card bit, so every bit a row clears was
    // set before and every bit a row sets was not.
    const uint32_t start = CRenderDevice::CapabilityFlagsOf(DefaultNullAdapter().caps);
    for (const Case& c : cases) {
        // A new identifier for each row, so no text or vendor from the row before carries over.
        AdapterIdentifier identifier;
        identifier.vendorId = c.vendor;
        std::strcpy(identifier.description, c.description);
        // The whole flag word is compared, so a rule that touches a flag outside its row fails as
        // well.
        EXPECT_EQ(CRenderDevice::ApplyCardTable(start, identifier), (start & ~c.cleared) | c.set) << c.description;
    }
}

TEST(RenderDeviceCaps, EffectMaskFollowsCapabilitiesAndStencil) {
    struct Case {
        const char* config;
        uint32_t mask;
        int detail, reflections, dot3;
    };
    // One texture stage leaves only shadows; losing cube maps drops only reflections; a depth
    // format without stencil drops only shadows. The dot3 effect bit and g_dot3BumpOn are not the
    // same thing: the bit is set in rows where the global stays 0, and the global becomes 1 only
    // in the row with shaders.
    const Case cases[] = {
        {"", EFFECT_DETAIL | EFFECT_REFLECTIONS | EFFECT_DOT3 | EFFECT_SHADOWS, 1, 1, 0},
        {"caps maxSimultaneousTextures 1\n", EFFECT_SHADOWS, 0, 0, 0},
        {"caps textureCaps 0x4005\n", EFFECT_DETAIL | EFFECT_DOT3 | EFFECT_SHADOWS, 1, 0, 0},
        {"depth-formats D16\n", EFFECT_DETAIL | EFFECT_REFLECTIONS | EFFECT_DOT3, 1, 1, 0},
        {"caps vertexShaderVersion 0xFFFE0101\ncaps maxVertexShaderConst 96\ncaps pixelShaderVersion 0xFFFF0101\n",
         0x3F, 1, 1, 1},
    };
    for (const Case& c : cases) {
        NullRenderDevice r;
        ASSERT_EQ(r.Create(NullAdapterConfig(c.config)), 1) << c.config;
        EXPECT_EQ(r.device->GetEffectMask(), c.mask) << c.config;
        // The switches are globals shared by all render devices, so they are read here, before the
        // next row creates another device and sets them again.
        EXPECT_EQ(g_detailTexturesOn, c.detail) << c.config;
        EXPECT_EQ(g_reflectionsOn, c.reflections) << c.config;
        EXPECT_EQ(g_dot3BumpOn, c.dot3) << c.config;
    }
}

TEST(RenderDeviceCaps, ShaderVersionsAreComparedPartByPart) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig("caps vertexShaderVersion 0xFFFE0101\ncaps maxVertexShaderConst 96\n"
                                         "caps pixelShaderVersion 0xFFFF0103\n")),
              1);
    // The arguments are major version, minor version and constants needed. A lower version and a
    // smaller count than the device offers both pass.
    EXPECT_EQ(r.device->HasVertexShaders(1, 0, 28), 1);
    // Both limits are inclusive: exactly 1.1 with exactly 96 constants passes, and 97 on the next
    // line is one too many.
    EXPECT_EQ(r.device->HasVertexShaders(1, 1, 96), 1);
    EXPECT_EQ(r.device->HasVertexShaders(1, 1, 97), 0);
    // No constants are asked for, so the refusal is due to the version alone.
    EXPECT_EQ(r.device->HasVertexShaders(2, 0, 0), 0);
    EXPECT_EQ(r.device->HasPixelShaders(1, 3), 1);
    EXPECT_EQ(r.device->HasPixelShaders(1, 4), 0);
    // Without the capability flags the versions count as absent.
    NullRenderDevice plain;
    ASSERT_EQ(plain.Create(NullAdapterConfig()), 1);
    // A request for version 0.0 and no constants would be met by any version number, so a result
    // of 0 here can come only from the missing flag.
    EXPECT_EQ(plain.device->HasVertexShaders(0, 0, 0), 0);
    EXPECT_EQ(plain.device->HasPixelShaders(0, 0), 0);
}

// ---- Viewports ------------------------------------------------------------------------------

TEST(RenderDeviceViewports, SplitUsesTheModeSizeAndStopsAtTheEnd) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);  // 800 x 600
    const Viewport& before = r.device->GetCurrentViewport();
    // The viewport is held by reference, so the width is copied out before the split. Comparing
    // through the reference afterwards could compare the object with itself.
    const uint32_t beforeWidth = before.width;
    // The first field marks an entry as used. The third entry has 0 there and ends the table, so
    // its full-screen rectangle never becomes a viewport.
    const ViewportSplit halves[] = {{1, 0.0f, 0.0f, 0.5f, 1.0f}, {1, 0.5f, 0.0f, 0.5f, 1.0f}, {0, 0, 0, 1, 1}};
    r.device->SplitViewports(halves);
    ASSERT_EQ(r.device->GetViewportCount(), 2);
    // Fractions are scaled by the mode size: 0.5 x 800 gives 400 for both x and width, and 1.0 x
    // 600 gives the height.
    EXPECT_EQ(r.device->GetViewport(1).x, 400u);
    EXPECT_EQ(r.device->GetViewport(1).width, 400u);
    EXPECT_EQ(r.device->GetViewport(1).height, 600u);
    // Splitting only fills the table of viewports. The current one stays as it was until it is set
    // separately.
    EXPECT_EQ(r.device->GetCurrentViewport().width, beforeWidth);
    // Thirds truncate; a table of five entries gives four viewports.
    const ViewportSplit many[] = {{1, 0.0f, 0.0f, 1.0f / 3, 0.5f}, {1, 1.0f / 3, 0, 1.0f / 3, 0.5f},
                                  {1, 0, 0.5f, 0.5f, 0.5f},         {1, 0.5f, 0.5f, 0.5f, 0.5f},
                                  {1, 0, 0, 1, 1}};
    // This table has no entry with 0 to end it, so the limit of four is what stops the reading.
    r.device->SplitViewports(many);
    ASSERT_EQ(r.device->GetViewportCount(), 4);
    // 800 / 3 is 266.67 and is cut to 266. The second third starts at 266 as well, so the two join
    // without a gap.
    EXPECT_EQ(r.device->GetViewport(0).width, 266u);
    EXPECT_EQ(r.device->GetViewport(1).x, 266u);
    EXPECT_EQ(r.device->GetViewport(3).y, 300u);
}

TEST(RenderDeviceViewports, SetViewportSetsCentreAndPointTest) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetViewport(Viewport{100, 50, 301, 201, 0.0f, 1.0f});
    // The centre is relative to the viewport's own corner: a width of 301 gives 150 and a height
    // of 201 gives 100. The offset of 100, 50 isn't added, so callers that need screen positions
    // must add it themselves.
    EXPECT_FLOAT_EQ(r.device->GetScreenCentre().x, 150.0f);
    EXPECT_FLOAT_EQ(r.device->GetScreenCentre().y, 100.0f);
    EXPECT_EQ(r.device->IsPointInViewport(100.0f, 50.0f), 1);
    // The far edges count as inside: 100 + 301 = 401 and 50 + 201 = 251. Half a pixel further
    // right is outside.
    EXPECT_EQ(r.device->IsPointInViewport(401.0f, 251.0f), 1);
    EXPECT_EQ(r.device->IsPointInViewport(401.5f, 100.0f), 0);
    EXPECT_EQ(r.device->IsPointInViewport(200.0f, 49.0f), 0);
}

// ---- Lost device ----------------------------------------------------------------------------

TEST(RenderDeviceLost, ResetReturnsZeroUntilTheDeviceCanBeRestored) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetState(RS_FOGCOLOR, 0xFF336699);
    r.device->SetCullMode(CULL_CW);
    // On a working device Reset reports success without resetting anything, which is why the reset
    // count further down is 1 and not 2.
    EXPECT_EQ(r.device->Reset(), 1);
    // Three attempts will find the device still lost; the fourth can restore it.
    r.gfx->SimulateLost(3);
    r.ClearTrace();
    // The counter is global and carries on from earlier tests, so only differences from this value
    // mean anything.
    const uint32_t drawsBefore = g_userDrawCount;
    for (int loop = 0; loop < 3; ++loop) {
        EXPECT_EQ(r.device->Reset(), 0) << loop;
    }
    // Draws while lost do nothing and are not counted.
    uint8_t vertices[4 * 28] = {};
    // A fan of 2 triangles needs 4 vertices, here of 28 bytes each, which is the size of the
    // buffer above.
    r.device->SetVertexShader(CRenderDevice::kScreenFvf);
    r.device->DrawFanUP(2, vertices, 28);
    EXPECT_EQ(g_userDrawCount, drawsBefore);
    EXPECT_TRUE(r.Lines("DrawPrimitiveUP").empty());
    // While the device can't be restored yet, the failed attempts don't even reach its own reset
    // call.
    EXPECT_TRUE(r.Lines("Reset").empty());

    r.ClearTrace();
    EXPECT_EQ(r.device->Reset(), 1);
    EXPECT_EQ(r.gfx->ResetCount(), 1);
    const std::vector<std::string> trace = r.Trace();
    ASSERT_FALSE(r.Lines("Reset").empty());
    // Every initial state reaches the device again, even where the value is unchanged.
    for (const auto& [state, value] : std::vector<std::pair<uint32_t, uint32_t>>{
             {RS_SHADEMODE, SHADE_GOURAUD}, {RS_ZFUNC, CMP_LESSEQUAL}, {RS_DITHERENABLE, 1},
             {RS_FILLMODE, FILL_SOLID}, {RS_CULLMODE, CULL_CCW}, {RS_LIGHTING, 1}, {RS_ZENABLE, 1},
             {RS_ZWRITEENABLE, 1}, {RS_CLIPPING, 1}, {RS_AMBIENT, 0xFF000000}, {RS_FOGENABLE, 0},
             {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA}}) {
        // The cull mode was CULL_CW before the loss, yet CULL_CCW is expected: recovery brings
        // back the initial states, not the last ones the caller set.
        EXPECT_TRUE(Has(trace, RenderStateLine(state, value))) << state;
    }
    // And every later cached set is sent once, whatever the value held before.
    r.ClearTrace();
    // The same colour as before the loss. A cache that survived the reset would swallow this call
    // and leave the new device state without it; the second call is the one to be swallowed.
    r.device->SetState(RS_FOGCOLOR, 0xFF336699);
    r.device->SetState(RS_FOGCOLOR, 0xFF336699);
    EXPECT_EQ(Count(r.Trace(), RenderStateLine(RS_FOGCOLOR, 0xFF336699)), 1u);
    r.device->DrawFanUP(2, vertices, 28);
    EXPECT_EQ(g_userDrawCount, drawsBefore + 1);
}

// Draws while withheld reach nothing and are not counted; the next one after goes through.
TEST(RenderDeviceWithheld, DrawsWhileWithheldReachNothing) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    uint8_t vertices[4 * 28] = {};
    r.device->SetVertexShader(CRenderDevice::kScreenFvf);
    r.ClearTrace();
    const uint32_t drawsBefore = g_userDrawCount;
    // The device itself is fine here; draws are held back by this switch alone, and it stays on
    // until it is called with 0.
    r.device->WithholdDraws(1);
    r.device->DrawFanUP(2, vertices, 28);
    EXPECT_EQ(g_userDrawCount, drawsBefore);
    EXPECT_TRUE(r.Lines("DrawPrimitiveUP").empty());
    r.device->WithholdDraws(0);
    r.device->DrawFanUP(2, vertices, 28);
    EXPECT_EQ(g_userDrawCount, drawsBefore + 1);
    // Exactly one draw arrives, so the withheld one was dropped and not kept for later.
    EXPECT_EQ(r.Lines("DrawPrimitiveUP").size(), 1u);
}

TEST(RenderDeviceLost, ResentLightsGoThroughTheLightSet) {
    // Static, so that the lambda below can count in it without a capture.
    static int resent = 0;
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    CLights* lights = reinterpret_cast<CLights*>(&resent);
    r.device->SetLights(lights);
    r.device->SetLightResender([](CLights*) { ++resent; });
    r.gfx->SimulateLost(1);
    EXPECT_EQ(r.device->Reset(), 0);
    // A failed attempt must not resend the lights, since the device can't take them yet. They go
    // out once, with the attempt that succeeds.
    EXPECT_EQ(resent, 0);
    EXPECT_EQ(r.device->Reset(), 1);
    EXPECT_EQ(resent, 1);
}

// ---- State cache ----------------------------------------------------------------------------

TEST(RenderDeviceStateCache, SendsOnlyChanges) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.ClearTrace();
    // The setter returns the value it replaces, here CULL_CCW from the initial states, so a caller
    // can put it back later. The repeated call returns CULL_NONE and sends nothing.
    EXPECT_EQ(r.device->SetCullMode(CULL_NONE), static_cast<uint32_t>(CULL_CCW));
    EXPECT_EQ(r.device->SetCullMode(CULL_NONE), static_cast<uint32_t>(CULL_NONE));
    r.device->SetTextureFactor(0x80FFFFFF);
    r.device->SetTextureFactor(0x80FFFFFF);
    EXPECT_EQ(Count(r.Trace(), RenderStateLine(RS_CULLMODE, CULL_NONE)), 1u);
    EXPECT_EQ(Count(r.Trace(), RenderStateLine(RS_TEXTUREFACTOR, 0x80FFFFFF)), 1u);
    // After a cache reset every first set is sent, whatever the value.
    r.device->ResetStateCache();
    r.ClearTrace();
    r.device->SetCullMode(CULL_NONE);
    EXPECT_EQ(Count(r.Trace(), RenderStateLine(RS_CULLMODE, CULL_NONE)), 1u);
    // The flag setters act on changes only and return the previous flag.
    r.ClearTrace();
    // Mip filtering is already on after creation, so this returns 1 and no stage state is sent.
    EXPECT_EQ(r.device->SetMipFiltering(1), 1);
    EXPECT_TRUE(r.Lines("SetTextureStageState").empty());
    EXPECT_EQ(r.device->SetBilinearFiltering(0), 1);
    // The whole trace is compared, so order matters and nothing else may be sent: minification
    // then magnification, for stage 0 and then stage 1.
    EXPECT_EQ(r.Trace(), (std::vector<std::string>{StageLine(0, TSS_MINFILTER, TEXF_POINT),
                                                   StageLine(0, TSS_MAGFILTER, TEXF_POINT),
                                                   StageLine(1, TSS_MINFILTER, TEXF_POINT),
                                                   StageLine(1, TSS_MAGFILTER, TEXF_POINT)}));
}

TEST(RenderDeviceStateCache, BlendAlphaTestAndTextureCache) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.ClearTrace();
    EXPECT_EQ(r.device->SetAlphaBlend(1), 0);
    EXPECT_EQ(r.device->SetAlphaBlend(1), 1);
    EXPECT_TRUE(Has(r.Trace(), RenderStateLine(RS_ALPHABLENDENABLE, 1)));
    // Turning on blending also turns on the alpha test, so one call changes two states.
    EXPECT_TRUE(Has(r.Trace(), RenderStateLine(RS_ALPHATESTENABLE, 1)));
    r.device->SetAlphaTest(1, 16);
    EXPECT_EQ(r.device->GetState(RS_ALPHAREF), 16u);
    EXPECT_EQ(r.device->GetState(RS_ALPHAFUNC), static_cast<uint32_t>(CMP_GREATEREQUAL));
    EXPECT_EQ(r.device->GetAlphaTest(), 1);
    // Textures are sent only when they differ; the scene start forgets them.
    GfxTexture* texture = nullptr;
    ASSERT_EQ(r.gfx->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), GFX_OK);
    r.ClearTrace();
    r.device->SetTexture(0, texture);
    r.device->SetTexture(0, texture);
    // The space at the end of the search text keeps SetTextureStageState lines out of the count.
    EXPECT_EQ(r.Lines("SetTexture ").size(), 1u);
    r.device->BeginScene();
    r.device->SetTexture(0, texture);
    // The trace was not cleared in between, so 2 means one send before the scene start and one
    // after it.
    EXPECT_EQ(r.Lines("SetTexture ").size(), 2u);
    r.device->ClearTexture(0);
    EXPECT_TRUE(Has(r.Trace(), "SetTexture 0 null"));
    r.device->EndScene();
    // Gives back the reference from CreateTexture. Stage 0 was cleared first, so the texture is no
    // longer bound when it goes.
    texture->Release();
}

TEST(RenderDeviceStateCache, FogFollowsTheFogCapabilities) {
    struct Case {
        const char* config;
        uint32_t tableMode, vertexMode;
        bool states;
    };
    // Table fog is used where the card has it, and vertex fog is the fallback; the mode not in use
    // is set to FOG_NONE. With neither, no state is expected and the two mode columns are not
    // read.
    const Case cases[] = {
        {"", FOG_LINEAR, FOG_NONE, true},
        {"caps rasterCaps 0x4090\n", FOG_NONE, FOG_LINEAR, true},
        {"caps rasterCaps 0x4010\n", 0, 0, false},
    };
    for (const Case& c : cases) {
        NullRenderDevice r;
        ASSERT_EQ(r.Create(NullAdapterConfig(c.config)), 1);
        r.ClearTrace();
        r.device->SetFog(0xFF808080, 100.0f, 400.0f, 0.5f);
        // The ratio is start over end, 100 / 400 = 0.25, and the scale is 1 / (1 - ratio) = 1 /
        // 0.75. Both are worked out even on a card without fog, where nothing is sent.
        EXPECT_FLOAT_EQ(r.device->GetFogRatio(), 0.25f);
        EXPECT_FLOAT_EQ(r.device->GetFogScale(), 1.0f / 0.75f);
        if (!c.states) {
            EXPECT_TRUE(r.Trace().empty()) << c.config;
            continue;
        }
        EXPECT_TRUE(Has(r.Trace(), RenderStateLine(RS_FOGTABLEMODE, c.tableMode))) << c.config;
        EXPECT_TRUE(Has(r.Trace(), RenderStateLine(RS_FOGVERTEXMODE, c.vertexMode))) << c.config;
        // Render states are 32-bit words, so a float distance travels as its bit pattern and not
        // as a converted integer.
        EXPECT_TRUE(Has(r.Trace(), RenderStateLine(RS_FOGSTART, FloatBits(100.0f))));
    }
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetFog(0, 0.0f, 0.0f, 1.0f);  // a range of nothing gives no division by zero
    // With an end of 0 the ratio is set to 0 instead of 0 / 0, and the scale follows as 1 / (1 -
    // 0) = 1.
    EXPECT_FLOAT_EQ(r.device->GetFogRatio(), 0.0f);
    EXPECT_FLOAT_EQ(r.device->GetFogScale(), 1.0f);
}

namespace {

// A graphics object whose enumeration reports cube maps that the devices it makes do not have.
class CubeMapsAtEnumerationOnly : public plat::NullGfxObject {
public:
    using plat::NullGfxObject::NullGfxObject;
    plat::GfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, plat::GfxCaps& caps) override {
        // The base class fills the record first; adding the bit before this call would risk having
        // it overwritten.
        const plat::GfxResult result = plat::NullGfxObject::GetDeviceCaps(adapter, deviceType, caps);
        caps.textureCaps |= plat::PTEXTURECAPS_CUBEMAP;
        return result;
    }
};

}  // namespace

TEST(RenderDeviceCaps, CubeMapFlagComesFromTheCreatedDevice) {
    plat::NullGfxConfig config;
    std::string error;
    ASSERT_TRUE(plat::ParseNullGfxConfig(NullAdapterConfig("caps textureCaps 0x4005\n"), config, error)) << error;
    CRenderDevice device;
    ASSERT_EQ(device.CreateWith(new CubeMapsAtEnumerationOnly(config, nullptr), nullptr, nullptr, nullptr, 1), 1);
    // The two records differ on purpose: the enumerated one keeps the cube map flag, while the
    // active flags lose it. Code that decides what to draw has to ask GetActiveCaps.
    EXPECT_NE(device.GetAdapter(0)->devices[0].capabilityFlags & RCAPS_CUBEMAPS, 0u);  // as enumerated
    EXPECT_EQ(device.GetActiveCaps() & RCAPS_CUBEMAPS, 0u);
    // The effect mask and the global switch follow the active flags. Built from the enumerated
    // ones, they would turn reflections on for a device without cube maps.
    EXPECT_EQ(device.GetEffectMask() & EFFECT_REFLECTIONS, 0u);
    EXPECT_EQ(g_reflectionsOn, 0);
}
