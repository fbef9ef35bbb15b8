// Helpers of the set-up dialog tests: an enumeration of adapters, devices and modes built by
// hand, a fixture with an empty settings store and the automatic dialogs, and the English texts
// of the set-up dialogs written as a ".loc" file from the format's table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Locale.h"
#include "FileTestSupport.h"
#include "platform/dialog/DialogAutomation.h"
#include "render/DeviceEnumeration.h"
#include "shell/DeviceSettings.h"
#include "shell/GameSystem.h"
#include "shell/SetupDialogs.h"

namespace setuptest {

constexpr uint32_t kAllCaps = 0x3FFF;

struct FakeDevice {
    int type = kHardwareDeviceType;
    std::string name = "HAL";
    uint32_t caps = kAllCaps;
    std::vector<DisplayModeView> modes;
    int currentMode = 0;
};

struct FakeAdapter {
    std::vector<FakeDevice> devices;
    int fullScreen = 0;
};

class FakeEnumeration : public CDeviceEnumeration {
public:
    FakeEnumeration() = default;
    explicit FakeEnumeration(std::vector<FakeAdapter> list) : adapters(std::move(list)) {}

    int GetAdapterCount() const override { return static_cast<int>(adapters.size()); }
    int GetDeviceCount(int adapter) const override {
        return HasAdapter(adapter) ? static_cast<int>(adapters[adapter].devices.size()) : 0;
    }
    int GetDeviceType(int adapter, int device) const override { return HasDevice(adapter, device) ? Device(adapter, device).type : 0; }
    std::string GetDeviceName(int adapter, int device) const override {
        return HasDevice(adapter, device) ? Device(adapter, device).name : std::string();
    }
    uint32_t GetCapabilityFlags(int adapter, int device) const override {
        return HasDevice(adapter, device) ? Device(adapter, device).caps : 0;
    }
    int GetModeCount(int adapter, int device) const override {
        return HasDevice(adapter, device) ? static_cast<int>(Device(adapter, device).modes.size()) : 0;
    }
    DisplayModeView GetMode(int adapter, int device, int mode) const override {
        return HasMode(adapter, device, mode) ? Device(adapter, device).modes[mode] : DisplayModeView{};
    }
    int GetCurrentAdapter() const override { return currentAdapter; }
    void SetCurrentAdapter(int adapter) override {
        if (HasAdapter(adapter)) currentAdapter = adapter;
    }
    int GetCurrentDevice(int) const override { return 0; }
    int GetCurrentMode(int adapter, int device) const override {
        return HasDevice(adapter, device) ? Device(adapter, device).currentMode : 0;
    }
    void SetCurrentMode(int adapter, int device, int mode) override {
        if (HasMode(adapter, device, mode)) Device(adapter, device).currentMode = mode;
    }
    int GetFullScreen(int adapter) const override { return HasAdapter(adapter) ? adapters[adapter].fullScreen : 0; }
    void SetFullScreen(int adapter, int fullScreen) override {
        if (HasAdapter(adapter)) adapters[adapter].fullScreen = fullScreen;
    }
    void MaskCapabilityFlags(int adapter, int device, uint32_t mask) override {
        if (HasDevice(adapter, device)) Device(adapter, device).caps &= mask;
    }
    void ClearStencilBits(int adapter, int device, int mode) override {
        if (HasMode(adapter, device, mode)) Device(adapter, device).modes[mode].stencilBits = 0;
    }
    void SetReducedShrubs(bool reduced) override { reducedShrubs = reduced; }
    void SetExtendedDrawDistance(bool extended) override { extendedDrawDistance = extended; }

    FakeDevice& Device(int adapter, int device) { return adapters[adapter].devices[device]; }
    const FakeDevice& Device(int adapter, int device) const { return adapters[adapter].devices[device]; }

    std::vector<FakeAdapter> adapters;
    int currentAdapter = 0;
    bool reducedShrubs = false;
    bool extendedDrawDistance = false;

private:
    bool HasAdapter(int adapter) const { return adapter >= 0 && adapter < GetAdapterCount(); }
    bool HasDevice(int adapter, int device) const { return device >= 0 && device < GetDeviceCount(adapter); }
    bool HasMode(int adapter, int device, int mode) const { return mode >= 0 && mode < GetModeCount(adapter, device); }
};

// One adapter with one hardware device offering the modes.
inline FakeEnumeration OneDevice(std::vector<DisplayModeView> modes, uint32_t caps = kAllCaps) {
    FakeDevice device;
    device.modes = std::move(modes);
    device.caps = caps;
    return FakeEnumeration({FakeAdapter{{device}, 0}});
}

// The English texts of the set-up dialogs, as the localised edition's launcher expects them.
inline std::vector<std::pair<uint32_t, std::u16string>> EnglishSetupStrings() {
    return {
        {0x689008B8, u"OK"},
        {0x396FDE64, u"Cancel"},
        {0x13A04984, u"Settings..."},
        {0x93A8C9D5, u"3d Device:"},
        {0x6957D179, u"Resolution:"},
        {0x59F9CB57, u"Color Depth:"},
        {0x41675386, u"Restore Defaults"},
        {0xFA33F976, u"Advanced Settings..."},
        {0xBF913A80, u"Reset Window Position"},
        {0x898EB76A, u"Volumetric shadows"},
        {0x10A47AF5, u"Per pixel lighting"},
        {0x9F836562, u"Extended draw distance"},
        {0x9A207DE1, u"Less shrubs"},
        {0x95CF52AC, u"Detail textures"},
        {0x50D95502, u"Decals"},
        {0x7D030CD6, u"Textured reflections"},
        {0xB0ED920D, u"16 bit"},
        {0x8C468FCC, u"24 bit"},
        {0x575C3AAF, u"32 bit"},
    };
}

// A ".loc" file with one language (0, "English"): "SLOC", header value, language count, string
// count, the LANG section, then the STRN entries {id, language, UTF-16 name, UTF-16 text}.
inline std::vector<uint8_t> LocFileImage(const std::vector<std::pair<uint32_t, std::u16string>>& strings) {
    ByteWriter out;
    out.Bytes("SLOC", 4);
    out.U32(1);
    out.U32(1);
    out.U32(static_cast<uint32_t>(strings.size()));
    out.Bytes("LANG", 4);
    out.U32(0);
    out.CString("English");
    out.Bytes("LEND", 4);
    out.Bytes("STRN", 4);
    int n = 0;
    for (const auto& [id, text] : strings) {
        out.U32(id);
        out.U32(0);
        const std::string name = "SETUP_" + std::to_string(n++);
        for (char c : name) out.U16(static_cast<uint8_t>(c));
        out.U16(0);
        for (char16_t c : text) out.U16(c);
        out.U16(0);
    }
    out.Bytes("SEND", 4);
    return out.Buffer();
}

// Runs in a fresh folder with an empty settings store and the automatic presenter, without a
// script or hook; g_pLocale is null unless a test loads strings.
class SetupTest : public filetest::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        plat::RegReload();
        plat::SetDialogPresenter(plat::DialogPresenterKind::Automatic);
        ResetAutomation();
    }
    void TearDown() override {
        ResetAutomation();
        plat::SetDialogPresenter(std::nullopt);
        g_pLocale = nullptr;
        FileLayerTest::TearDown();
    }

    static void ResetAutomation() {
        plat::SetDialogShownHook({});
        plat::SetDialogScript("");
        plat::TakeDialogMessageLog();
    }

    // Starts over with an empty store (for loops over cases inside one test).
    static void ClearStore() {
        std::error_code ignored;
        std::filesystem::remove(plat::ConfigDirectory() + "/registry.ini", ignored);
        plat::RegReload();
    }

    static int32_t Stored(const char* name) {
        int32_t value = -12345;
        readDeviceSetting(name, value);
        return value;
    }

    // Loads the strings as the current language's table.
    void LoadStrings(CLocale& locale, const std::vector<std::pair<uint32_t, std::u16string>>& strings) {
        filetest::WriteBytes(root_ + "/Setup.loc", LocFileImage(strings));
        locale.SetCurrentLanguage(0);
        ASSERT_EQ(locale.SetLocaleFile("Setup.loc", 0), 1);
        g_pLocale = &locale;
    }
};

}  // namespace setuptest
