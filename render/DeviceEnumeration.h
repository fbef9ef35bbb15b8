// What the set-up dialogs and the start-up callback read and set of the render device before
// the graphics device exists: its adapters, their devices and display modes, and the few
// choices the player's settings make. The render device offers this view of its enumeration.
#pragma once

#include <cstdint>
#include <string>

// Device type of the hardware device, the only kind the game offers.
constexpr int kHardwareDeviceType = 1;

// Capability bits the settings switch off.
enum DeviceCapability : uint32_t {
    CAP_DETAIL_TEXTURES = 0x0001,
    CAP_DECALS = 0x0008,
    CAP_PIXEL_SHADERS = 0x0400,
    CAP_ENVIRONMENT_MAPS = 0x1000,
};

struct DisplayModeView {
    int32_t width = 0;
    int32_t height = 0;
    int32_t colourBits = 0;
    int32_t stencilBits = 0;
};

class CDeviceEnumeration {
public:
    virtual ~CDeviceEnumeration() = default;

    virtual int GetAdapterCount() const = 0;
    // Indexes out of range give 0 counts, type 0, an empty name, no capabilities and a zero mode.
    virtual int GetDeviceCount(int adapter) const = 0;
    virtual int GetDeviceType(int adapter, int device) const = 0;
    virtual std::string GetDeviceName(int adapter, int device) const = 0;
    virtual uint32_t GetCapabilityFlags(int adapter, int device) const = 0;
    virtual int GetModeCount(int adapter, int device) const = 0;
    virtual DisplayModeView GetMode(int adapter, int device, int mode) const = 0;

    // The choices. Out-of-range indexes are ignored.
    virtual int GetCurrentAdapter() const = 0;
    virtual void SetCurrentAdapter(int adapter) = 0;
    virtual int GetCurrentDevice(int adapter) const = 0;
    virtual int GetCurrentMode(int adapter, int device) const = 0;
    virtual void SetCurrentMode(int adapter, int device, int mode) = 0;
    // The adapter the player confirmed runs full screen.
    virtual int GetFullScreen(int adapter) const = 0;
    virtual void SetFullScreen(int adapter, int fullScreen) = 0;
    // Switched-off features count as unsupported: the device's capability word is and-ed.
    virtual void MaskCapabilityFlags(int adapter, int device, uint32_t mask) = 0;
    // No stencil buffer is used in this mode (shadows off).
    virtual void ClearStencilBits(int adapter, int device, int mode) = 0;
    virtual void SetReducedShrubs(bool reduced) = 0;
    virtual void SetExtendedDrawDistance(bool extended) = 0;
};
