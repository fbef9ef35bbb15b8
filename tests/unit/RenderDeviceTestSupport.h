// A render device on the null graphics device, made from a configuration text, with helpers to
// read the device's call trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/NullGfx.h"
#include "render/RenderDevice.h"

// One adapter like the null device's default one; lines are appended to it.
inline std::string NullAdapterConfig(const std::string& extra = std::string()) {
    return "adapter 0x10DE 0x0200 Test card\n" + extra;
}

struct NullRenderDevice {
    std::unique_ptr<CRenderDevice> device = std::make_unique<CRenderDevice>();
    plat::NullGfxDevice* gfx = nullptr;

    // 1 when the device was created from the configuration text.
    int Create(const std::string& configText, RenderDeviceCallback callback = nullptr) {
        plat::NullGfxConfig config;
        std::string error;
        EXPECT_TRUE(plat::ParseNullGfxConfig(configText, config, error)) << error;
        const int created = device->CreateWith(new plat::NullGfxObject(config, nullptr), nullptr, nullptr,
                                               callback, 1);
        gfx = created ? static_cast<plat::NullGfxDevice*>(device->GetGfxDevice()) : nullptr;
        return created;
    }
    const std::vector<std::string>& Trace() const { return gfx->TraceLines(); }
    std::vector<std::string> Lines(const std::string& prefix) const { return gfx->TraceLinesStartingWith(prefix); }
    void ClearTrace() { gfx->ClearTrace(); }
};

inline std::string RenderStateLine(uint32_t state, uint32_t value) {
    return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
}
inline std::string StageLine(uint32_t stage, uint32_t type, uint32_t value) {
    return "SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " + std::to_string(value);
}
