/*
 * Answers adapter and format queries from the in-memory table m_adapters, so the answers are only
 * as good as what was put there. A query that fails on an adapter or mode index returns
 * GFXERR_INVALIDCALL, while a valid adapter that lacks the device type or format returns
 * GFXERR_NOTAVAILABLE. The format checks search the adapter's own lists through Contains.
 * CheckCreation applies the same lists to a caller's presentation parameters, and hands back the
 * table entry instead of a result code.
 */
#include "platform/gfx/GfxObjectCommon.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxFormatInfo.h"

namespace plat {

namespace {
// An empty list contains nothing, so an adapter with no depth formats refuses every depth request.
bool Contains(const std::vector<uint32_t>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

// Size counts the terminator: "abcdef" into a field of 4 copies 3 bytes, "abc", and puts the zero
// at field[3]. A size of 0 must leave first, because size - 1 would wrap to a huge count.
void CopyText(char* field, size_t size, const std::string& text) {
    if (size == 0) return;
    const size_t length = std::min(size - 1, text.size());
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// There is no reference count here: the first call destroys the object, so it must have been made
// with new and must not be touched afterwards. The virtual destructor lets the derived part go
// too.
uint32_t GfxObjectCommon::Release() {
    delete this;
    return 0;
}

uint32_t GfxObjectCommon::GetAdapterCount() { return static_cast<uint32_t>(m_adapters.size()); }

GfxResult GfxObjectCommon::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier& identifier) {
    if (adapter >= m_adapters.size()) return GFXERR_INVALIDCALL;
    identifier = m_adapters[adapter].identifier;
    return GFX_OK;
}

uint32_t GfxObjectCommon::GetAdapterModeCount(uint32_t adapter) {
    // An unknown adapter has no modes rather than an error, so a loop up to this count simply does
    // not run.
    return adapter < m_adapters.size() ? static_cast<uint32_t>(m_adapters[adapter].modes.size()) : 0;
}

GfxResult GfxObjectCommon::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& displayMode) {
    // The adapter test has to come first, since the mode test already indexes the table with it.
    if (adapter >= m_adapters.size() || mode >= m_adapters[adapter].modes.size()) return GFXERR_INVALIDCALL;
    displayMode = m_adapters[adapter].modes[mode];
    return GFX_OK;
}

GfxResult GfxObjectCommon::GetAdapterDisplayMode(uint32_t adapter, DisplayMode& displayMode) {
    if (adapter >= m_adapters.size()) return GFXERR_INVALIDCALL;
    displayMode = m_adapters[adapter].desktop;
    return GFX_OK;
}

GfxResult GfxObjectCommon::CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                           uint32_t backBufferFormat, bool windowed) {
    if (adapter >= m_adapters.size()) return GFXERR_INVALIDCALL;
    const GfxAdapter& info = m_adapters[adapter];
    if (deviceType != DEVTYPE_HAL) return GFXERR_NOTAVAILABLE;
    if (!Contains(info.displayFormats, displayFormat)) return GFXERR_NOTAVAILABLE;
    // A back buffer in the display format has just passed the lookup above; only a differing one,
    // such as FMT_A8R8G8B8 over FMT_X8R8G8B8, needs its own.
    if (backBufferFormat != displayFormat && !Contains(info.displayFormats, backBufferFormat)) {
        return GFXERR_NOTAVAILABLE;
    }
    if (windowed && (!info.windowedRendering || displayFormat != info.desktop.format)) return GFXERR_NOTAVAILABLE;
    return GFX_OK;
}

GfxResult GfxObjectCommon::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                             uint32_t usage, uint32_t resourceType, uint32_t checkFormat) {
    if (adapter >= m_adapters.size()) return GFXERR_INVALIDCALL;
    const GfxAdapter& info = m_adapters[adapter];
    if (deviceType != DEVTYPE_HAL || !Contains(info.displayFormats, adapterFormat)) return GFXERR_NOTAVAILABLE;
    // Usage outranks the resource type, and depth outranks render target: with both bits set
    // (0x003) only depthFormats is consulted.
    if (usage & USAGE_DEPTHSTENCIL) return Contains(info.depthFormats, checkFormat) ? GFX_OK : GFXERR_NOTAVAILABLE;
    if (usage & USAGE_RENDERTARGET) {
        return Contains(info.displayFormats, checkFormat) ? GFX_OK : GFXERR_NOTAVAILABLE;
    }
    switch (resourceType) {
    case RTYPE_TEXTURE:
    case RTYPE_SURFACE:
        return Contains(info.textureFormats, checkFormat) ? GFX_OK : GFXERR_NOTAVAILABLE;
    case RTYPE_CUBETEXTURE:
        return Contains(info.cubeFormats, checkFormat) ? GFX_OK : GFXERR_NOTAVAILABLE;
    // Buffers have no format list, so checkFormat is ignored for them.
    case RTYPE_VERTEXBUFFER:
    case RTYPE_INDEXBUFFER:
        return GFX_OK;
    default:
        return GFXERR_NOTAVAILABLE;
    }
}

GfxResult GfxObjectCommon::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                                  uint32_t renderTargetFormat, uint32_t depthStencilFormat) {
    if (adapter >= m_adapters.size()) return GFXERR_INVALIDCALL;
    const GfxAdapter& info = m_adapters[adapter];
    if (deviceType != DEVTYPE_HAL || !Contains(info.displayFormats, adapterFormat) ||
        !Contains(info.displayFormats, renderTargetFormat) || !Contains(info.depthFormats, depthStencilFormat)) {
        return GFXERR_NOTAVAILABLE;
    }
    return GFX_OK;
}

GfxResult GfxObjectCommon::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, GfxCaps& caps) {
    if (adapter >= m_adapters.size()) return GFXERR_INVALIDCALL;
    if (deviceType != DEVTYPE_HAL) return GFXERR_NOTAVAILABLE;
    caps = m_adapters[adapter].caps;
    // Written after the copy, which would otherwise overwrite it with the table's own value.
    caps.adapterOrdinal = adapter;
    return GFX_OK;
}

// The result points into m_adapters, so it stays valid only while that vector is not changed. Null
// stands for every kind of refusal.
const GfxAdapter* GfxObjectCommon::CheckCreation(uint32_t adapter, uint32_t deviceType,
                                                 const PresentParameters& parameters) {
    if (adapter >= m_adapters.size() || deviceType != DEVTYPE_HAL) return nullptr;
    const GfxAdapter& info = m_adapters[adapter];
    // A side of 16384 still passes; 0 and 16385 do not.
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0 ||
        parameters.backBufferWidth > 16384 || parameters.backBufferHeight > 16384) {
        return nullptr;
    }
    // FMT_UNKNOWN passes unchecked, so success does not promise that the parameters name a real
    // format.
    if (parameters.backBufferFormat != FMT_UNKNOWN && !Contains(info.displayFormats, parameters.backBufferFormat)) {
        return nullptr;
    }
    if (parameters.enableAutoDepthStencil && !Contains(info.depthFormats, parameters.autoDepthStencilFormat)) {
        return nullptr;
    }
    return &info;
}

}  // namespace plat
