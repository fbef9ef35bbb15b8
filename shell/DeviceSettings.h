// The player's device settings: the adapter, the display mode and seven rendering switches, kept
// as 32-bit values under "SOFTWARE\Quenby Games\Ostwick\Device Settings\" of the settings store
// and applied to the render device's enumeration before the graphics device is created.
#pragma once

#include <cstdint>

#include "platform/dialog/Dialog.h"
#include "render/DeviceEnumeration.h"

// The record the start-up callback hands to the set-up dialogs (their creation parameter).
struct SettingsContext {
    void* instance = nullptr;
    CDeviceEnumeration* enumeration = nullptr;
    int32_t adapter = 0;
    int32_t device = 0;
    int32_t mode = 0;  // index in the device's mode list; -1 = none
    int32_t colourDepth = 0;
    int32_t resetWindowPlacement = 0;
};

extern const char* const kDeviceSettingsKey;
extern const char* const kAdapterIndexValue;
extern const char* const kResolutionIndexValue;

// The seven switches, in the order of the advanced dialog, with their check boxes and defaults.
struct RenderSwitch {
    const char* value;
    int controlId;
    uint32_t defaultValue;
};
constexpr int kRenderSwitchCount = 7;
extern const RenderSwitch kRenderSwitches[kRenderSwitchCount];

// Advanced-settings check boxes.
enum : int {
    IDC_SHADOWS = 1021,
    IDC_PIXEL_LIGHTING = 1022,
    IDC_DRAW_DISTANCE = 1024,
    IDC_LESS_SHRUBS = 1027,
    IDC_DETAIL_TEXTURES = 1028,
    IDC_DECALS = 1030,
    IDC_ENVIRONMENT_MAPS = 1031,
};
// Settings-dialog lists.
enum : int { IDC_DEVICE_LIST = 1018, IDC_RESOLUTION_LIST = 1020, IDC_DEPTH_LIST = 1029 };

// True for the four sizes the game offers: 640x480, 800x600, 1024x768 and 1280x1024.
bool isAcceptedResolution(int width, int height);
// True when the adapter and device exist, the device is a hardware device and the mode is in its
// list.
bool isUsableChoice(const CDeviceEnumeration& enumeration, int adapter, int device, int mode);
// The first hardware device of the adapter, or -1.
int firstHardwareDevice(const CDeviceEnumeration& enumeration, int adapter);

// Reads one value of the "Device Settings" key; false (value untouched) when it cannot be read.
bool readDeviceSetting(const char* name, int32_t& value);
bool writeDeviceSetting(const char* name, int32_t value);

// Writes the seven switches' defaults and the default adapter and mode (the last 800x600 mode of
// the first hardware device, else its mode 0), and puts that choice into the context.
void writeDefaultDeviceSettings(SettingsContext& context);
// Applies the stored settings to the enumeration. Stored indexes that do not name a usable
// choice in the current enumeration are replaced by the defaults (and written back). 0 when the
// enumeration offers no usable mode at all, else 1.
int applyDeviceSettings(SettingsContext& context);
// The OK step of the settings dialog. 0 (with a message box over the dialog) when no
// resolution is chosen; else writes the choice, switches off what the device cannot do, and 1.
int saveDisplaySettings(SettingsContext& context, plat::DialogHandle dialog);
// Each switch = 1 when its box is checked, else 0.
void saveAdvancedSettings(plat::DialogHandle dialog);
// Lists the device's modes of the context's colour depth at an accepted size and chooses one:
// the wanted mode when listed, else the last entry of the wanted size, else the first entry.
void fillResolutionList(plat::DialogHandle dialog, SettingsContext& context, int adapter, int device, int wantedMode,
                        int wantedWidth, int wantedHeight);
// Enables each advanced switch the chosen device and mode can use, and unchecks the others.
void updateAdvancedAvailability(plat::DialogHandle dialog, const SettingsContext& context);
