// The null graphics object: the adapters of its configuration, and null devices.
#pragma once

#include <cstdio>

#include "platform/gfx/GfxObjectCommon.h"
#include "platform/gfx/NullGfxConfig.h"
#include "platform/gfx/NullGfxDevice.h"

namespace plat {

class NullGfxObject : public GfxObjectCommon {
public:
    // The trace file (or null) is shared by the devices and closed with the object.
    NullGfxObject(const NullGfxConfig& config, std::FILE* traceFile);
    ~NullGfxObject() override;

    GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow, uint32_t behaviourFlags,
                           PresentParameters& parameters, GfxDevice** device) override;

    // The device made last (null when none was made or it was released).
    NullGfxDevice* LastDevice() const;

private:
    NullGfxConfig m_config;
    std::FILE* m_traceFile;
};

// The run's null object: configuration from OSTWICK_GFX_CONFIG (reported on stderr and replaced
// by the defaults when it cannot be read), trace file from OSTWICK_TRACE.
NullGfxObject* CreateNullGfxObject();

}  // namespace plat
