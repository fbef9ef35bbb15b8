// The device settings: their defaults, their application to the render device, and the steps
// of the settings dialogs that read and write them.
#include "shell/DeviceSettings.h"

#include <cstdio>

#include "Core/RegistryKey.h"

const char* const kDeviceSettingsKey = "SOFTWARE\\Quenby Games\\Ostwick\\Device Settings\\";
const char* const kAdapterIndexValue = "AdapterIndex";
const char* const kResolutionIndexValue = "ResolutionIndex";

// writeDefaultDeviceSettings and saveAdvancedSettings both walk this table, so a row is enough to
// give a switch its default and its check box. ShrubLevel runs the other way from the rest: 1
// reduces the shrubs, hence the default of 0.
const RenderSwitch kRenderSwitches[kRenderSwitchCount] = {
    {"Shadows", IDC_SHADOWS, 1},
    {"PShaders", IDC_PIXEL_LIGHTING, 1},
    {"DrawDistance", IDC_DRAW_DISTANCE, 1},
    {"ShrubLevel", IDC_LESS_SHRUBS, 0},
    {"DetailTextures", IDC_DETAIL_TEXTURES, 1},
    {"Decals", IDC_DECALS, 1},
    {"EnvironmentMaps", IDC_ENVIRONMENT_MAPS, 1},
};

namespace {

constexpr int kMinimumShadowStencilBits = 8;

// Ties a stored switch to a capability bit. The table is used in both directions:
// applyDeviceSettings removes the bit of a switch stored as 0, and saveDisplaySettings stores 0
// for a switch whose bit the device lacks.
struct CapabilitySwitch {
    const char* value;
    uint32_t capability;
};
// The switches that stand for a device capability: off, the capability counts as missing.
constexpr CapabilitySwitch kCapabilitySwitches[] = {
    {"PShaders", CAP_PIXEL_SHADERS},
    {"DetailTextures", CAP_DETAIL_TEXTURES},
    {"Decals", CAP_DECALS},
    {"EnvironmentMaps", CAP_ENVIRONMENT_MAPS},
};

// Tells a first start from a later one by the key alone; values missing inside an existing key are
// not noticed here.
bool deviceSettingsExist() {
    CRegistryKey key;
    return key.Open(plat::RegRoot::LocalMachine, kDeviceSettingsKey) == 1;
}

// A switch that reads 0; a missing one is not off.
bool switchedOff(const char* name) {
    int32_t value = 1;
    return readDeviceSetting(name, value) && value == 0;
}

// Not the opposite of switchedOff: for a missing value both are false. Capabilities therefore stay
// on by default, while reduced shrubs and the longer draw distance need a stored non-zero value.
bool switchedOn(const char* name) {
    int32_t value = 0;
    return readDeviceSetting(name, value) && value != 0;
}

// The last 800x600 mode of the device (any depth), else its mode 0.
int defaultMode(const CDeviceEnumeration& enumeration, int adapter, int device) {
    // An empty mode list also gives 0, so the caller has to check the mode count first.
    int chosen = 0;
    const int count = enumeration.GetModeCount(adapter, device);
    for (int mode = 0; mode < count; ++mode) {
        const DisplayModeView view = enumeration.GetMode(adapter, device, mode);
        if (view.width == 800 && view.height == 600) chosen = mode;
    }
    return chosen;
}

}  // namespace

bool isAcceptedResolution(int width, int height) {
    return (width == 640 && height == 480) || (width == 800 && height == 600) || (width == 1024 && height == 768) ||
           (width == 1280 && height == 1024);
}

// The order of the tests matters: each index is checked before it is used to ask for the next
// count or type.
bool isUsableChoice(const CDeviceEnumeration& enumeration, int adapter, int device, int mode) {
    return adapter >= 0 && adapter < enumeration.GetAdapterCount() && device >= 0 &&
           device < enumeration.GetDeviceCount(adapter) &&
           enumeration.GetDeviceType(adapter, device) == kHardwareDeviceType && mode >= 0 &&
           mode < enumeration.GetModeCount(adapter, device);
}

int firstHardwareDevice(const CDeviceEnumeration& enumeration, int adapter) {
    const int count = enumeration.GetDeviceCount(adapter);
    for (int device = 0; device < count; ++device) {
        if (enumeration.GetDeviceType(adapter, device) == kHardwareDeviceType) return device;
    }
    return -1;
}

bool readDeviceSetting(const char* name, int32_t& value) {
    CRegistryKey key;
    uint32_t stored = 0;
    if (!key.Open(plat::RegRoot::LocalMachine, kDeviceSettingsKey) || !key.QueryDWORD(name, &stored)) return false;
    // The bits are kept as they are, so a stored 0xFFFFFFFF reads as -1 and isUsableChoice then
    // rejects it as an index.
    value = static_cast<int32_t>(stored);
    return true;
}

// Create is used here where reading uses Open, so the first write also makes the key.
bool writeDeviceSetting(const char* name, int32_t value) {
    CRegistryKey key;
    return key.Create(plat::RegRoot::LocalMachine, kDeviceSettingsKey) == 1 &&
           key.SetDWORD(name, static_cast<uint32_t>(value)) == 1;
}

void writeDefaultDeviceSettings(SettingsContext& context) {
    context.adapter = 0;
    context.device = 0;
    // Stays -1 when no adapter has a hardware device with modes. That fails isUsableChoice, which
    // is how applyDeviceSettings learns that the defaults found nothing.
    context.mode = -1;
    for (const RenderSwitch& renderSwitch : kRenderSwitches) {
        writeDeviceSetting(renderSwitch.value, static_cast<int32_t>(renderSwitch.defaultValue));
    }
    if (context.enumeration == nullptr) return;
    const CDeviceEnumeration& enumeration = *context.enumeration;
    for (int adapter = 0; adapter < enumeration.GetAdapterCount(); ++adapter) {
        const int device = firstHardwareDevice(enumeration, adapter);
        // Moves on to the next adapter, so the default is not always adapter 0.
        if (device < 0 || enumeration.GetModeCount(adapter, device) <= 0) continue;
        context.adapter = adapter;
        context.device = device;
        context.mode = defaultMode(enumeration, adapter, device);
        // The depth has to follow the mode, because fillResolutionList lists only modes of the
        // context's depth.
        context.colourDepth = enumeration.GetMode(adapter, device, context.mode).colourBits;
        writeDeviceSetting(kAdapterIndexValue, context.adapter);
        writeDeviceSetting(kResolutionIndexValue, context.mode);
        return;
    }
}

int applyDeviceSettings(SettingsContext& context) {
    if (context.enumeration == nullptr) return 0;
    CDeviceEnumeration& enumeration = *context.enumeration;
    // Done before the reads below, so that on a first start they find the values just written.
    if (!deviceSettingsExist()) writeDefaultDeviceSettings(context);
    readDeviceSetting(kAdapterIndexValue, context.adapter);
    readDeviceSetting(kResolutionIndexValue, context.mode);
    // The store may name an adapter or mode of another machine or an older driver.
    if (!isUsableChoice(enumeration, context.adapter, context.device, context.mode)) {
        // The device index is not among the stored values; it comes from the context. If that one
        // does not fit, the adapter's first hardware device is tried with the stored mode before
        // the player's choice is given up for the defaults.
        const int device = firstHardwareDevice(enumeration, context.adapter);
        if (device >= 0 && isUsableChoice(enumeration, context.adapter, device, context.mode)) {
            context.device = device;
        } else {
            writeDefaultDeviceSettings(context);
            // The defaults can fail too, so the choice is checked again before it is used as
            // indexes below.
            if (!isUsableChoice(enumeration, context.adapter, context.device, context.mode)) return 0;
        }
    }

    enumeration.SetCurrentMode(context.adapter, context.device, context.mode);
    enumeration.SetCurrentAdapter(context.adapter);
    enumeration.SetFullScreen(context.adapter, 1);

    // Starts with every bit set and loses one capability for each switch that is off; switching
    // off a capability of 0x4, for example, would leave 0xFFFFFFFB.
    uint32_t mask = 0xFFFFFFFFu;
    for (const CapabilitySwitch& capabilitySwitch : kCapabilitySwitches) {
        if (switchedOff(capabilitySwitch.value)) mask &= ~capabilitySwitch.capability;
    }
    enumeration.MaskCapabilityFlags(context.adapter, context.device, mask);
    // Shadows have no entry in the capability table; they depend on the mode's stencil bits, so
    // those are cleared instead.
    if (switchedOff("Shadows")) enumeration.ClearStencilBits(context.adapter, context.device, context.mode);

    enumeration.SetReducedShrubs(switchedOn("ShrubLevel"));
    enumeration.SetExtendedDrawDistance(switchedOn("DrawDistance"));
    return 1;
}

int saveDisplaySettings(SettingsContext& context, plat::DialogHandle dialog) {
    if (context.mode < 0 || context.enumeration == nullptr ||
        !isUsableChoice(*context.enumeration, context.adapter, context.device, context.mode)) {
        plat::MessageBox(dialog, "Resolution setting is invalid", "Ostwick Settings Error", plat::MB_OK);
        return 0;
    }
    const CDeviceEnumeration& enumeration = *context.enumeration;
    writeDeviceSetting(kAdapterIndexValue, context.adapter);
    writeDeviceSetting(kResolutionIndexValue, context.mode);
    // A mode with fewer than 8 stencil bits turns the stored shadows off. This and the loop below
    // only ever write 0, so saving a better device or mode does not turn a switch back on.
    if (enumeration.GetMode(context.adapter, context.device, context.mode).stencilBits < kMinimumShadowStencilBits) {
        writeDeviceSetting("Shadows", 0);
    }
    const uint32_t caps = enumeration.GetCapabilityFlags(context.adapter, context.device);
    for (const CapabilitySwitch& capabilitySwitch : kCapabilitySwitches) {
        if ((caps & capabilitySwitch.capability) == 0) writeDeviceSetting(capabilitySwitch.value, 0);
    }
    return 1;
}

void saveAdvancedSettings(plat::DialogHandle dialog) {
    for (const RenderSwitch& renderSwitch : kRenderSwitches) {
        writeDeviceSetting(renderSwitch.value,
                           plat::IsDlgButtonChecked(dialog, renderSwitch.controlId) == plat::BST_CHECKED ? 1 : 0);
    }
}

// Fills the list and picks the entry in one pass. The first listed mode is a provisional choice, a
// mode of the wanted size replaces it, and the wanted mode itself settles it. With mode 9 wanted
// at 800x600 and modes 2 (640x480), 5 (800x600) and 9 (1024x768) listed, the choice goes 2, 5, 9;
// without mode 9 it stays at 5.
void fillResolutionList(plat::DialogHandle dialog, SettingsContext& context, int adapter, int device, int wantedMode,
                        int wantedWidth, int wantedHeight) {
    plat::ControlHandle list = plat::GetDlgItem(dialog, IDC_RESOLUTION_LIST);
    plat::ComboResetContent(list);
    int choice = -1;
    int chosenMode = -1;
    bool settled = false;
    const int count = context.enumeration != nullptr ? context.enumeration->GetModeCount(adapter, device) : 0;
    for (int mode = 0; mode < count; ++mode) {
        const DisplayModeView view = context.enumeration->GetMode(adapter, device, mode);
        if (view.colourBits != context.colourDepth || !isAcceptedResolution(view.width, view.height)) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%dx%d", view.width, view.height);
        const int entry = plat::ComboAddString(list, text);
        // Skipped modes make list positions differ from mode indexes, so each entry carries its
        // own mode index.
        plat::ComboSetItemData(list, entry, mode);
        // Once settled, the remaining modes are still listed but can no longer change the choice.
        if (settled) continue;
        if (choice < 0 || mode == wantedMode || (view.width == wantedWidth && view.height == wantedHeight)) {
            choice = entry;
            chosenMode = mode;
            settled = mode == wantedMode;
        }
    }
    // When nothing was listed both values are still -1: no entry is selected, and the context's
    // mode of -1 makes saveDisplaySettings refuse.
    plat::ComboSetCurSel(list, choice);
    context.adapter = adapter;
    context.device = device;
    context.mode = chosenMode;
}

void updateAdvancedAvailability(plat::DialogHandle dialog, const SettingsContext& context) {
    // These zeros stand when the choice is not usable, which disables every box that depends on
    // the device.
    uint32_t caps = 0;
    int32_t stencilBits = 0;
    if (context.enumeration != nullptr &&
        isUsableChoice(*context.enumeration, context.adapter, context.device, context.mode)) {
        caps = context.enumeration->GetCapabilityFlags(context.adapter, context.device);
        stencilBits = context.enumeration->GetMode(context.adapter, context.device, context.mode).stencilBits;
    }
    // Only ever removes a check. A box that becomes available again stays unchecked until
    // something else checks it.
    const auto setAvailable = [dialog](int controlId, bool available) {
        plat::EnableWindow(plat::GetDlgItem(dialog, controlId), available);
        if (!available) plat::CheckDlgButton(dialog, controlId, plat::BST_UNCHECKED);
    };
    setAvailable(IDC_SHADOWS, stencilBits >= kMinimumShadowStencilBits);
    // Detail textures first: two switches need them checked.
    setAvailable(IDC_DETAIL_TEXTURES, (caps & CAP_DETAIL_TEXTURES) != 0);
    // Read back after the call above, which may just have unchecked the box. Pixel lighting and
    // environment maps thus go off both when the device lacks detail textures and when the player
    // has switched them off.
    const bool detail = plat::IsDlgButtonChecked(dialog, IDC_DETAIL_TEXTURES) == plat::BST_CHECKED;
    setAvailable(IDC_PIXEL_LIGHTING, (caps & CAP_PIXEL_SHADERS) != 0 && detail);
    setAvailable(IDC_DECALS, (caps & CAP_DECALS) != 0);
    setAvailable(IDC_ENVIRONMENT_MAPS, (caps & CAP_ENVIRONMENT_MAPS) != 0 && detail);
    setAvailable(IDC_DRAW_DISTANCE, true);
    setAvailable(IDC_LESS_SHRUBS, true);
}
