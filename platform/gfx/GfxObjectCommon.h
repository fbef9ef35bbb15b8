// What the two backends' graphics objects share: a table of adapters, each with its identifier,
// desktop and full-screen modes, capabilities and the formats it accepts, answering every query
// of GfxObject. A backend fills the table and creates its own devices. Not for game code.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/GfxObject.h"

namespace plat {

struct GfxAdapter {
    AdapterIdentifier identifier;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    GfxCaps caps;
    std::vector<uint32_t> displayFormats;   // back-buffer formats that pass CheckDeviceType
    std::vector<uint32_t> textureFormats;
    std::vector<uint32_t> cubeFormats;
    std::vector<uint32_t> depthFormats;
    bool windowedRendering = true;           // windowed only in the desktop's format
};

// Copies the text into a fixed character field, cut to fit and always terminated.
void CopyText(char* field, size_t size, const std::string& text);

class GfxObjectCommon : public GfxObject {
public:
    uint32_t Release() override;
    uint32_t GetAdapterCount() override;
    GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& identifier) override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    GfxResult EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& displayMode) override;
    GfxResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode& displayMode) override;
    GfxResult CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                              uint32_t backBufferFormat, bool windowed) override;
    GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                                uint32_t resourceType, uint32_t checkFormat) override;
    GfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                     uint32_t renderTargetFormat, uint32_t depthStencilFormat) override;
    GfxResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps& caps) override;

    const std::vector<GfxAdapter>& Adapters() const { return m_adapters; }

protected:
    GfxObjectCommon() = default;
    virtual ~GfxObjectCommon() = default;
    // Checks the creation arguments shared by both backends; the adapter on success.
    const GfxAdapter* CheckCreation(uint32_t adapter, uint32_t deviceType, const PresentParameters& parameters);

    std::vector<GfxAdapter> m_adapters;
};

}  // namespace plat
