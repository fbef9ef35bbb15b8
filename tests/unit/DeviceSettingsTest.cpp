// The device settings and the three set-up dialogs, driven through the automatic presenter over
// enumerations built by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "platform/dialog/DialogTemplate.h"

namespace {

using setuptest::FakeAdapter;
using setuptest::FakeDevice;
using setuptest::FakeEnumeration;
using setuptest::kAllCaps;
using setuptest::OneDevice;

// Fixture for the chain from stored settings through the dialogs to the enumeration. A test fills
// a fake enumeration, stores values, then either applies them directly or runs a dialog, and
// compares the store with what the enumeration was told. Dialogs left alone by hook and script are
// confirmed by the presenter, so a plain call acts like pressing OK.
class DeviceSettings : public setuptest::SetupTest {
protected:
    // Reads the switches back from the store by value name, so a test can compare them all at once
    // and a failure names the one that differs.
    static std::map<std::string, int32_t> Switches() {
        std::map<std::string, int32_t> values;
        for (const RenderSwitch& renderSwitch : kRenderSwitches) values[renderSwitch.value] = Stored(renderSwitch.value);
        return values;
    }

    // ShrubLevel is the one that defaults to 0, because its 1 means fewer shrubs; for the others 1
    // means that the feature is on.
    static std::map<std::string, int32_t> DefaultSwitches() {
        return {{"Shadows", 1}, {"PShaders", 1}, {"DrawDistance", 1}, {"ShrubLevel", 0},
                {"DetailTextures", 1}, {"Decals", 1}, {"EnvironmentMaps", 1}};
    }

    static std::vector<std::string> ListTexts(plat::DialogHandle dialog, int controlId) {
        std::vector<std::string> texts;
        plat::ControlHandle list = plat::GetDlgItem(dialog, controlId);
        for (int i = 0; i < plat::ComboGetCount(list); ++i) texts.push_back(plat::ComboGetItemText(list, i));
        return texts;
    }

    // Finds the entry by its data, since its place depends on sorting and filtering, and returns
    // false if no entry has it. Selecting goes through the dialog, so the dependent lists and the
    // context follow as they would for a user.
    static bool SelectData(plat::DialogHandle dialog, int controlId, intptr_t data) {
        plat::ControlHandle list = plat::GetDlgItem(dialog, controlId);
        for (int i = 0; i < plat::ComboGetCount(list); ++i) {
            if (plat::ComboGetItemData(list, i) == data) return plat::SelectDialogEntry(dialog, controlId, i);
        }
        return false;
    }

    // Opens the settings dialog over the launch dialog and runs the check in it; then cancels
    // both, so that nothing is applied.
    void InSettingsDialog(SettingsContext& context, const std::function<void(plat::DialogHandle)>& check) {
        // The hook runs for each dialog as it is shown. Clicking 1029 in the launch dialog opens
        // the settings dialog from within the hook, which then runs again, nested, for that
        // dialog; afterwards the outer call cancels the launch dialog.
        plat::SetDialogShownHook([&check](plat::DialogHandle dialog) {
            if (plat::DialogTemplateId(dialog) == plat::kLaunchDialog) {
                plat::ClickDialogControl(dialog, 1029);
                plat::ClickDialogControl(dialog, plat::IDCANCEL);
            } else if (plat::DialogTemplateId(dialog) == plat::kSettingsDialog) {
                check(dialog);
                // The check may have closed the dialog itself with OK, and then there is nothing
                // left to cancel.
                if (plat::IsDialog(dialog)) plat::ClickDialogControl(dialog, plat::IDCANCEL);
            }
        });
        // The launch dialog returns 2 for Cancel and 1 for OK, so this also proves that the hook
        // closed it rather than the presenter.
        EXPECT_EQ(showLaunchDialog(context, nullptr), 2);
    }
};

TEST_F(DeviceSettings, FirstStartWritesAndAppliesTheDefaults) {
    FakeDevice reference;
    // Type 2 marks a device that does not count as hardware; an adapter with no other device is
    // passed over when the default is chosen.
    reference.type = 2;
    reference.modes = {{800, 600, 32, 8}};
    FakeDevice hardware;
    hardware.modes = {{800, 600, 16, 0}, {1024, 768, 16, 0}};
    struct Case {
        const char* name;
        FakeEnumeration enumeration;
        int adapter;
        int mode;
    };
    // In the first list 800x600 stands at index 1 with 16 bits and at index 2 with 32 bits, and
    // the later one wins. In the last case adapter 0 has the reference device alone, so adapter 1
    // is taken, whose last 800x600 is mode 0.
    std::vector<Case> cases = {
        {"last 800x600 of any depth",
         OneDevice({{640, 480, 16, 0}, {800, 600, 16, 0}, {800, 600, 32, 8}, {1024, 768, 32, 8}}), 0, 2},
        {"no 800x600: mode 0", OneDevice({{640, 480, 32, 8}, {1024, 768, 32, 8}}), 0, 0},
        {"first adapter without a hardware device",
         FakeEnumeration({FakeAdapter{{reference}, 0}, FakeAdapter{{hardware}, 0}}), 1, 0},
    };
    // The cases are not const because applying the settings writes the chosen adapter, mode and
    // flags into the enumeration.
    for (Case& c : cases) {
        ClearStore();
        SettingsContext context;
        context.enumeration = &c.enumeration;
        EXPECT_EQ(showLaunchDialog(context, nullptr), 1) << c.name;
        EXPECT_EQ(Stored(kAdapterIndexValue), c.adapter) << c.name;
        EXPECT_EQ(Stored(kResolutionIndexValue), c.mode) << c.name;
        EXPECT_EQ(Switches(), DefaultSwitches()) << c.name;
        EXPECT_EQ(c.enumeration.GetCurrentAdapter(), c.adapter) << c.name;
        EXPECT_EQ(c.enumeration.GetCurrentMode(c.adapter, 0), c.mode) << c.name;
        EXPECT_EQ(c.enumeration.GetFullScreen(c.adapter), 1) << c.name;
        // With the switches at their defaults nothing is masked out, so the device keeps the full
        // set of capabilities it was built with.
        EXPECT_EQ(c.enumeration.GetCapabilityFlags(c.adapter, 0), kAllCaps) << c.name;
        EXPECT_FALSE(c.enumeration.reducedShrubs) << c.name;
        EXPECT_TRUE(c.enumeration.extendedDrawDistance) << c.name;
    }
}

TEST_F(DeviceSettings, StoredIndexesOutsideTheEnumerationFallBackToTheDefaults) {
    FakeDevice reference;
    reference.type = 2;
    reference.modes = {{800, 600, 32, 8}};
    FakeDevice hardware;
    hardware.modes = {{640, 480, 32, 8}, {800, 600, 32, 8}, {1024, 768, 32, 8}};
    struct Case {
        const char* name;
        uint32_t adapter;
        uint32_t mode;
    };
    // All four cases must end at adapter 0, mode 1, the 800x600 of the hardware device. The last
    // one stores a mode that exists on adapter 1, yet it becomes 1 as well: the mode is chosen
    // anew together with the adapter and not kept from the rejected one.
    const Case cases[] = {
        {"adapter beyond the count", 5, 1},
        {"mode beyond the list", 0, 99},
        {"negative adapter", 0xFFFFFFFFu, 1},
        {"adapter without a hardware device", 1, 0},
    };
    for (const Case& c : cases) {
        ClearStore();
        FakeEnumeration enumeration({FakeAdapter{{hardware}, 0}, FakeAdapter{{reference}, 0}});
        // 0xFFFFFFFF becomes -1 here, so a check against the upper bound alone would let it
        // through.
        ASSERT_TRUE(writeDeviceSetting(kAdapterIndexValue, static_cast<int32_t>(c.adapter)));
        ASSERT_TRUE(writeDeviceSetting(kResolutionIndexValue, static_cast<int32_t>(c.mode)));
        SettingsContext context;
        context.enumeration = &enumeration;
        EXPECT_EQ(applyDeviceSettings(context), 1) << c.name;
        EXPECT_EQ(Stored(kAdapterIndexValue), 0) << c.name << ": written back";
        EXPECT_EQ(Stored(kResolutionIndexValue), 1) << c.name << ": written back";
        EXPECT_EQ(enumeration.GetCurrentAdapter(), 0) << c.name;
        EXPECT_EQ(enumeration.GetCurrentMode(0, 0), 1) << c.name;
        EXPECT_EQ(enumeration.GetFullScreen(0), 1) << c.name;
    }

    // Nothing usable anywhere: OK on the launch dialog says so and only Cancel is left.
    ClearStore();
    FakeEnumeration empty({FakeAdapter{{reference}, 0}});
    SettingsContext context;
    context.enumeration = &empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(showLaunchDialog(context, nullptr), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(plat::TakeDialogMessageLog(),
              std::vector<std::string>{"Ostwick Settings Error: Resolution setting is invalid"});
    // A successful apply sets full screen to 1, as above; 0 shows that the refused OK left the
    // enumeration alone.
    EXPECT_EQ(empty.GetFullScreen(0), 0);
}

TEST_F(DeviceSettings, ApplyingMasksCapabilitiesAndSwitchesShadowsOffByTheStencil) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> stored;
        uint32_t caps;
        int32_t stencil;
        bool reducedShrubs;
        bool extendedDrawDistance;
    };
    // Each switch at 0 removes its own capability bit: PShaders 0x0400, Decals 0x0008, and
    // DetailTextures with EnvironmentMaps 0x0001 and 0x1000, together 0x1001. Shadows has no bit
    // and works through the stencil depth instead. Values such as 2 and -1 count as on.
    const Case cases[] = {
        {"defaults", {}, kAllCaps, 8, false, true},
        {"no per-pixel lighting", {{"PShaders", 0}}, kAllCaps & ~0x0400u, 8, false, true},
        {"no detail textures or maps", {{"DetailTextures", 0}, {"EnvironmentMaps", 0}}, kAllCaps & ~0x1001u, 8, false, true},
        {"no decals", {{"Decals", 0}}, kAllCaps & ~0x0008u, 8, false, true},
        {"only 0 switches off", {{"PShaders", 2}, {"Decals", -1}}, kAllCaps, 8, false, true},
        {"no shadows", {{"Shadows", 0}}, kAllCaps, 0, false, true},
        {"fewer shrubs, near drawing", {{"ShrubLevel", 1}, {"DrawDistance", 0}}, kAllCaps, 8, true, false},
    };
    for (const Case& c : cases) {
        ClearStore();
        SettingsContext defaults;
        FakeEnumeration enumeration = OneDevice({{800, 600, 32, 8}, {1024, 768, 32, 8}});
        defaults.enumeration = &enumeration;
        // The defaults choose mode 0, the one 800x600 here, and the values of the case are then
        // written over them.
        writeDefaultDeviceSettings(defaults);
        for (const auto& [name, value] : c.stored) ASSERT_TRUE(writeDeviceSetting(name.c_str(), value));

        // A fresh context holds nothing from writing the defaults, so the values can reach the
        // enumeration only by way of the store.
        SettingsContext context;
        context.enumeration = &enumeration;
        EXPECT_EQ(applyDeviceSettings(context), 1) << c.name;
        EXPECT_EQ(enumeration.GetCapabilityFlags(0, 0), c.caps) << c.name;
        EXPECT_EQ(enumeration.GetMode(0, 0, 0).stencilBits, c.stencil) << c.name;
        // Switching shadows off sets the stencil bits of mode 0 to 0; mode 1 has to keep its 8, or
        // a later change of resolution would find no stencil there.
        EXPECT_EQ(enumeration.GetMode(0, 0, 1).stencilBits, 8) << c.name << ": only the chosen mode";
        EXPECT_EQ(enumeration.reducedShrubs, c.reducedShrubs) << c.name;
        EXPECT_EQ(enumeration.extendedDrawDistance, c.extendedDrawDistance) << c.name;
    }
}

TEST_F(DeviceSettings, SavingTheDisplaySettingsSwitchesOffWhatTheDeviceLacks) {
    struct Case {
        const char* name;
        uint32_t caps;
        int32_t stencil;
        std::vector<std::string> off;
    };
    // Four stencil bits are too few for shadows, so that case loses them though the stencil is not
    // 0. Even with no capabilities at all, DrawDistance and ShrubLevel keep their defaults, as
    // they do not depend on the device.
    const Case cases[] = {
        {"everything", kAllCaps, 8, {}},
        {"no pixel shaders", kAllCaps & ~0x0400u, 8, {"PShaders"}},
        {"4 stencil bits", kAllCaps, 4, {"Shadows"}},
        {"nothing", 0, 0, {"Shadows", "PShaders", "DetailTextures", "Decals", "EnvironmentMaps"}},
    };
    for (const Case& c : cases) {
        ClearStore();
        FakeEnumeration enumeration = OneDevice({{800, 600, 32, c.stencil}}, c.caps);
        SettingsContext context;
        context.enumeration = &enumeration;
        // The defaults switch on features the device may lack, so a 0 found afterwards was written
        // by the dialog's OK.
        writeDefaultDeviceSettings(context);
        EXPECT_EQ(showSettingsDialog(context, nullptr), 1) << c.name;
        std::map<std::string, int32_t> expected = DefaultSwitches();
        for (const std::string& name : c.off) expected[name] = 0;
        EXPECT_EQ(Switches(), expected) << c.name;
    }
}

TEST_F(DeviceSettings, AdvancedSwitchesFollowTheDeviceAndMode) {
    struct Case {
        const char* name;
        uint32_t caps;
        int32_t stencil;
        std::vector<int> unavailable;
    };
    // A missing bit can disable more than one box: without 0x0001 detail textures go, and pixel
    // lighting and environment maps with them, while without 0x1000 environment maps alone are
    // lost.
    const Case cases[] = {
        {"everything", kAllCaps, 8, {}},
        {"no pixel shaders", kAllCaps & ~0x0400u, 8, {IDC_PIXEL_LIGHTING}},
        {"no multitexturing", kAllCaps & ~0x0001u, 8, {IDC_DETAIL_TEXTURES, IDC_PIXEL_LIGHTING, IDC_ENVIRONMENT_MAPS}},
        {"no depth bias", kAllCaps & ~0x0008u, 8, {IDC_DECALS}},
        {"no cube maps", kAllCaps & ~0x1000u, 8, {IDC_ENVIRONMENT_MAPS}},
        {"4 stencil bits", kAllCaps, 4, {IDC_SHADOWS}},
    };
    for (const Case& c : cases) {
        ClearStore();
        FakeEnumeration enumeration = OneDevice({{800, 600, 32, c.stencil}}, c.caps);
        SettingsContext context;
        context.enumeration = &enumeration;
        writeDefaultDeviceSettings(context);
        // ShrubLevel is the one switch that defaults to 0. With it at 1 the boxes all start
        // ticked, and one rule serves them below: ticked if available, unticked if not.
        ASSERT_TRUE(writeDeviceSetting("ShrubLevel", 1));
        std::map<int, std::pair<bool, uint32_t>> shown;
        // The states are copied while the dialog is open, because its controls are gone once
        // showAdvancedDialog returns. The hook clicks nothing, so the presenter then confirms the
        // dialog.
        plat::SetDialogShownHook([&shown](plat::DialogHandle dialog) {
            for (const RenderSwitch& renderSwitch : kRenderSwitches) {
                shown[renderSwitch.controlId] = {plat::IsWindowEnabled(plat::GetDlgItem(dialog, renderSwitch.controlId)),
                                                 plat::IsDlgButtonChecked(dialog, renderSwitch.controlId)};
            }
        });
        EXPECT_EQ(showAdvancedDialog(context, nullptr), 1) << c.name;
        for (const RenderSwitch& renderSwitch : kRenderSwitches) {
            const bool unavailable = std::find(c.unavailable.begin(), c.unavailable.end(), renderSwitch.controlId) !=
                                     c.unavailable.end();
            EXPECT_EQ(shown[renderSwitch.controlId].first, !unavailable) << c.name << ": " << renderSwitch.value;
            EXPECT_EQ(shown[renderSwitch.controlId].second, unavailable ? plat::BST_UNCHECKED : plat::BST_CHECKED)
                << c.name << ": " << renderSwitch.value;
            // OK stores the boxes as shown.
            EXPECT_EQ(Stored(renderSwitch.value), unavailable ? 0 : 1) << c.name << ": " << renderSwitch.value;
        }
    }
}

TEST_F(DeviceSettings, UncheckingDetailTexturesTakesPixelLightingAndMapsWithIt) {
    FakeEnumeration enumeration = OneDevice({{800, 600, 32, 8}});
    SettingsContext context;
    context.enumeration = &enumeration;
    writeDefaultDeviceSettings(context);
    plat::SetDialogShownHook([](plat::DialogHandle dialog) {
        using State = std::pair<bool, uint32_t>;
        // Pairs whether the box is enabled with whether it is ticked; the two change separately
        // when detail textures come back.
        const auto state = [dialog](int id) {
            return State(plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)), plat::IsDlgButtonChecked(dialog, id));
        };
        // The box starts ticked from the defaults, so this click unticks it and the second one
        // below ticks it again. A failed ASSERT leaves only the hook, and the dialog still
        // finishes.
        ASSERT_TRUE(plat::ClickDialogControl(dialog, IDC_DETAIL_TEXTURES));
        EXPECT_EQ(state(IDC_PIXEL_LIGHTING), State(false, plat::BST_UNCHECKED));
        EXPECT_EQ(state(IDC_ENVIRONMENT_MAPS), State(false, plat::BST_UNCHECKED));
        // Decals do not depend on detail textures and must stay as they were.
        EXPECT_EQ(state(IDC_DECALS), State(true, plat::BST_CHECKED));
        // Ticked again, the two come back unticked.
        ASSERT_TRUE(plat::ClickDialogControl(dialog, IDC_DETAIL_TEXTURES));
        EXPECT_EQ(state(IDC_PIXEL_LIGHTING), State(true, plat::BST_UNCHECKED));
        EXPECT_EQ(state(IDC_ENVIRONMENT_MAPS), State(true, plat::BST_UNCHECKED));
    });
    EXPECT_EQ(showAdvancedDialog(context, nullptr), 1);
    // OK stores the boxes as the two clicks left them: detail textures on again, its two
    // dependents off although they started on.
    EXPECT_EQ(Stored("DetailTextures"), 1);
    EXPECT_EQ(Stored("PShaders"), 0);
    EXPECT_EQ(Stored("EnvironmentMaps"), 0);
}

TEST_F(DeviceSettings, ResolutionListChoosesTheWantedModeThenTheWantedSize) {
    // Two 800x600 modes of 32 bits (two formats of that depth), as the enumeration may give.
    const std::vector<DisplayModeView> modes = {
        {640, 480, 32, 8}, {800, 600, 32, 8}, {800, 600, 32, 0}, {1024, 768, 32, 8},
        {640, 480, 16, 0}, {1024, 768, 16, 0}, {800, 600, 16, 0}, {1280, 1024, 32, 8},
    };
    struct Case {
        const char* name;
        int storedMode;
        int depth;  // 0: keep the stored depth
        std::string shown;
        int mode;
    };
    // Traced by index: mode 3 is 1024x768 in 32 bits, and its 16-bit match is 5. Mode 7,
    // 1280x1024, has no 16-bit match, so the first 16-bit mode, 4, is taken. From mode 6 to 32
    // bits both 1 and 2 fit, and the last, 2, wins; but a stored 1 stays 1 while the depth is left
    // alone.
    const Case cases[] = {
        {"the stored mode, though a later one has its size", 1, 0, "800x600", 1},
        {"32 to 16 keeps 1024x768", 3, 16, "1024x768", 5},
        {"32 to 16 keeps 800x600", 2, 16, "800x600", 6},
        {"32 to 16 without 1280x1024 takes the first", 7, 16, "640x480", 4},
        {"16 to 32 takes the last of the size", 6, 32, "800x600", 2},
    };
    for (const Case& c : cases) {
        ClearStore();
        FakeEnumeration enumeration = OneDevice(modes);
        SettingsContext context;
        context.enumeration = &enumeration;
        writeDefaultDeviceSettings(context);
        // The defaults alone would choose mode 6, the last 800x600, so the mode of the case is
        // stored after them.
        ASSERT_TRUE(writeDeviceSetting(kResolutionIndexValue, c.storedMode));
        InSettingsDialog(context, [&](plat::DialogHandle dialog) {
            if (c.depth != 0) {
                ASSERT_TRUE(SelectData(dialog, IDC_DEPTH_LIST, c.depth)) << c.name;
            }
            EXPECT_EQ(plat::ShownControlText(dialog, IDC_RESOLUTION_LIST), c.shown) << c.name;
            // The text cannot tell modes 1 and 2 apart, as both read 800x600; the index in the
            // context can.
            EXPECT_EQ(context.mode, c.mode) << c.name;
        });
    }
}

TEST_F(DeviceSettings, OnlyTheFourResolutionsAreListed) {
    // The default is the last 800x600 mode: the one of 32 bits.
    FakeEnumeration enumeration = OneDevice({{800, 600, 16, 0}, {640, 480, 32, 8}, {800, 600, 32, 8},
                                             {1024, 768, 32, 8}, {1152, 864, 32, 8}, {1280, 960, 32, 8},
                                             {1280, 1024, 32, 8}, {1600, 1200, 32, 8}});
    SettingsContext context;
    context.enumeration = &enumeration;
    InSettingsDialog(context, [&](plat::DialogHandle dialog) {
        // 1152x864, 1280x960 and 1600x1200 are in the enumeration but must not be offered. The
        // list shows the sizes of the current depth, 32 bits.
        EXPECT_EQ(ListTexts(dialog, IDC_RESOLUTION_LIST),
                  (std::vector<std::string>{"640x480", "800x600", "1024x768", "1280x1024"}));
        EXPECT_EQ(ListTexts(dialog, IDC_DEPTH_LIST), (std::vector<std::string>{"16 bit", "32 bit"}));
        EXPECT_EQ(plat::ShownControlText(dialog, IDC_DEPTH_LIST), "32 bit");
        EXPECT_EQ(ListTexts(dialog, IDC_DEVICE_LIST), std::vector<std::string>{"HAL"});
        // These are the window mode box and the button that resets the window position; they exist
        // in the template but stay hidden.
        EXPECT_FALSE(plat::IsWindowVisible(plat::GetDlgItem(dialog, 1025)));
        EXPECT_FALSE(plat::IsWindowVisible(plat::GetDlgItem(dialog, 1017)));
    });
}

TEST_F(DeviceSettings, OkWithAnEmptyResolutionListKeepsTheDialogOpen) {
    // The only 16-bit mode has a size that the dialog does not list, so choosing 16 bits leaves
    // the resolution list empty.
    FakeEnumeration enumeration = OneDevice({{800, 600, 32, 8}, {1152, 864, 16, 0}});
    SettingsContext context;
    context.enumeration = &enumeration;
    writeDefaultDeviceSettings(context);
    ASSERT_TRUE(writeDeviceSetting(kResolutionIndexValue, 0));
    InSettingsDialog(context, [&](plat::DialogHandle dialog) {
        ASSERT_TRUE(SelectData(dialog, IDC_DEPTH_LIST, 16));
        EXPECT_EQ(plat::ComboGetCount(plat::GetDlgItem(dialog, IDC_RESOLUTION_LIST)), 0);
        // An empty list sets the mode to -1, and that is what OK refuses: it reports the error and
        // leaves the dialog open for another choice.
        EXPECT_EQ(context.mode, -1);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(plat::ClickDialogControl(dialog, plat::IDOK));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(plat::IsDialog(dialog));
        EXPECT_EQ(plat::TakeDialogMessageLog(),
                  std::vector<std::string>{"Ostwick Settings Error: Resolution setting is invalid"});
    });
    // The refused OK and the Cancel after it store nothing, so the index written before the dialog
    // opened remains.
    EXPECT_EQ(Stored(kResolutionIndexValue), 0);
}

TEST_F(DeviceSettings, DeviceListOffersHardwareDevicesSortedByName) {
    FakeDevice reference;
    reference.type = 2;
    reference.name = "REF";
    reference.modes = {{800, 600, 32, 8}};
    FakeDevice second;
    second.name = "Zeta card";
    second.modes = {{800, 600, 32, 8}, {1024, 768, 32, 8}};
    FakeDevice first;
    first.name = "Alpha card";
    first.modes = {{640, 480, 32, 8}, {1024, 768, 32, 8}};
    // Zeta card is the second device of adapter 0 and Alpha card the first of adapter 1, so the
    // sorted list reverses the enumeration's order. The selection still starts on Zeta card, since
    // adapter 0 is the first with a hardware device.
    FakeEnumeration enumeration({FakeAdapter{{reference, second}, 0}, FakeAdapter{{first}, 0}});
    SettingsContext context;
    context.enumeration = &enumeration;
    InSettingsDialog(context, [&](plat::DialogHandle dialog) {
        EXPECT_EQ(ListTexts(dialog, IDC_DEVICE_LIST), (std::vector<std::string>{"Alpha card", "Zeta card"}));
        EXPECT_EQ(plat::ShownControlText(dialog, IDC_DEVICE_LIST), "Zeta card");
        // Another device: its list, 800x600 preferred, else its first mode.
        ASSERT_TRUE(SelectData(dialog, IDC_DEVICE_LIST, 1));
        EXPECT_EQ(ListTexts(dialog, IDC_RESOLUTION_LIST), (std::vector<std::string>{"640x480", "1024x768"}));
        EXPECT_EQ(context.adapter, 1);
        EXPECT_EQ(context.device, 0);
        EXPECT_EQ(context.mode, 0);
        // OK in the settings dialog stores the choice at once. Cancelling the launch dialog
        // afterwards does not take it back, as the two stored values below show.
        ASSERT_TRUE(plat::ClickDialogControl(dialog, plat::IDOK));
    });
    EXPECT_EQ(Stored(kAdapterIndexValue), 1);
    EXPECT_EQ(Stored(kResolutionIndexValue), 0);
}

TEST_F(DeviceSettings, DialogsShowTheLocalisedTexts) {
    CLocale locale;
    LoadStrings(locale, setuptest::EnglishSetupStrings());
    FakeEnumeration enumeration = OneDevice({{800, 600, 32, 8}});
    SettingsContext context;
    context.enumeration = &enumeration;

    // Keyed by dialog and then by control, because control ids repeat between dialogs: 1021 opens
    // the advanced settings in one and is the shadow box in the other. Key 0 holds the caption.
    std::map<int, std::map<int, std::string>> shown;
    plat::SetDialogShownHook([&shown](plat::DialogHandle dialog) {
        const int id = plat::DialogTemplateId(dialog);
        const plat::DialogTemplate* source = plat::FindDialogTemplate(id);
        shown[id][0] = plat::ShownDialogCaption(dialog);
        for (const plat::ControlTemplate& control : source->controls) {
            // Lists and pictures have no fixed text to translate, so they are left out.
            if (control.kind != plat::ControlKind::DropDownList && control.kind != plat::ControlKind::Picture) {
                shown[id][control.id] = plat::GetWindowText(plat::GetDlgItem(dialog, control.id));
            }
        }
        // Each click opens the next dialog from within the hook, so a single call shows all three.
        // Nothing here closes them; the presenter confirms each one.
        if (id == plat::kLaunchDialog) plat::ClickDialogControl(dialog, 1029);
        if (id == plat::kSettingsDialog) plat::ClickDialogControl(dialog, 1021);
    });
    EXPECT_EQ(showLaunchDialog(context, nullptr), 1);

    const std::map<int, std::map<int, std::string>> expected = {
        {plat::kLaunchDialog, {{0, "Ostwick"}, {1, "OK"}, {2, "Cancel"}, {1029, "Settings..."}}},
        {plat::kSettingsDialog,
         {{0, "Settings..."}, {1, "OK"}, {2, "Cancel"}, {1035, "3d Device:"}, {1036, "Resolution:"},
          {1037, "Color Depth:"}, {1034, "Restore Defaults"}, {1021, "Advanced Settings..."},
          {1017, "Reset Window Position"}, {1025, "&Windowed"}}},
        {plat::kAdvancedSettingsDialog,
         {{0, "Advanced Settings..."}, {1, "OK"}, {2, "Cancel"}, {1021, "Volumetric shadows"},
          {1022, "Per pixel lighting"}, {1024, "Extended draw distance"}, {1027, "Less shrubs"},
          {1028, "Detail textures"}, {1030, "Decals"}, {1031, "Textured reflections"}}},
    };
    // Comparing whole maps also catches a text control that the expected table does not name, not
    // just a wrong text.
    EXPECT_EQ(shown, expected);

    // A string the language data lacks leaves the template's text, not a placeholder.
    auto partial = setuptest::EnglishSetupStrings();
    partial.erase(partial.begin() + 2);  // 0x13A04984
    CLocale fewer;
    LoadStrings(fewer, partial);
    // The map is used again with key 0 for the launch dialog. The new hook replaces the first and
    // opens no further dialogs.
    shown.clear();
    plat::SetDialogShownHook([&shown](plat::DialogHandle dialog) {
        shown[0][0] = plat::GetWindowText(plat::GetDlgItem(dialog, 1029));
        shown[0][1] = plat::GetWindowText(plat::GetDlgItem(dialog, 1));
    });
    EXPECT_EQ(showLaunchDialog(context, nullptr), 1);
    // The ampersand tells the two sources apart: the template has it, the language data's text
    // above does not. The OK button, whose string is still there, is unaffected.
    EXPECT_EQ(shown[0][0], "&Settings...");
    EXPECT_EQ(shown[0][1], "OK");
}

}  // namespace
