// The three set-up dialogs as desktop windows: opened through the dialog layer, their captions
// and control texts read back from the widgets, their buttons pressed through the layer, and a
// picture of each kept as a PNG file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "DesktopTestSupport.h"
#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/os/Os.h"
#include "unit/SetupTestSupport.h"

namespace {

using setuptest::FakeEnumeration;
using setuptest::OneDevice;

using desktoptest::ScreenshotDirectory;

class DesktopDialogs : public desktoptest::DesktopDialogTest {
protected:

    // Caption (id 0) and the text of every button, box and label, as the widgets show them.
    static std::map<int, std::string> ShownTexts(plat::DialogHandle dialog) {
        std::map<int, std::string> texts{{0, plat::ShownDialogCaption(dialog)}};
        for (const plat::ControlTemplate& control : plat::FindDialogTemplate(plat::DialogTemplateId(dialog))->controls) {
            if (control.kind != plat::ControlKind::DropDownList && control.kind != plat::ControlKind::Picture) {
                texts[control.id] = plat::ShownControlText(dialog, control.id);
            }
        }
        return texts;
    }
};

TEST_F(DesktopDialogs, EachDialogShowsItsTextsAndAnswersItsButtons) {
    CLocale locale;
    LoadStrings(locale, setuptest::EnglishSetupStrings());
    // The default is the last 800x600 mode, of 32 bits.
    FakeEnumeration enumeration = OneDevice({{800, 600, 16, 0}, {640, 480, 32, 8}, {800, 600, 32, 8}, {1024, 768, 32, 8}});
    SettingsContext context;
    context.enumeration = &enumeration;

    const std::string pictures = ScreenshotDirectory();
    std::filesystem::create_directories(pictures);
    std::map<int, std::map<int, std::string>> shown;
    std::map<int, std::string> lists;
    std::map<int, int> results;
    plat::SetDialogShownHook([&](plat::DialogHandle dialog) {
        const int id = plat::DialogTemplateId(dialog);
        shown[id] = ShownTexts(dialog);
        switch (id) {
        case plat::kLaunchDialog:
            EXPECT_TRUE(plat::SaveDialogSnapshot(dialog, pictures + "/launch-dialog.png"));
            EXPECT_TRUE(plat::ClickDialogControl(dialog, 1029));
            EXPECT_TRUE(plat::ClickDialogControl(dialog, plat::IDOK));
            break;
        case plat::kSettingsDialog:
            // The player picks 1024x768 in the real list; the closed list shows it.
            EXPECT_TRUE(plat::SelectDialogEntryText(dialog, IDC_RESOLUTION_LIST, "1024x768"));
            lists[IDC_RESOLUTION_LIST] = plat::ShownControlText(dialog, IDC_RESOLUTION_LIST);
            lists[IDC_DEPTH_LIST] = plat::ShownControlText(dialog, IDC_DEPTH_LIST);
            lists[IDC_DEVICE_LIST] = plat::ShownControlText(dialog, IDC_DEVICE_LIST);
            EXPECT_TRUE(plat::SaveDialogSnapshot(dialog, pictures + "/settings-dialog.png"));
            EXPECT_TRUE(plat::ClickDialogControl(dialog, 1021));
            EXPECT_TRUE(plat::ClickDialogControl(dialog, plat::IDOK));
            break;
        case plat::kAdvancedSettingsDialog:
            EXPECT_TRUE(plat::SaveDialogSnapshot(dialog, pictures + "/advanced-settings-dialog.png"));
            // Unticking less shrubs is kept only if OK is pressed; Cancel drops it.
            EXPECT_TRUE(plat::ClickDialogControl(dialog, IDC_LESS_SHRUBS));
            EXPECT_EQ(plat::IsDlgButtonChecked(dialog, IDC_LESS_SHRUBS), plat::BST_CHECKED);
            EXPECT_TRUE(plat::ClickDialogControl(dialog, plat::IDCANCEL));
            break;
        default:
            ADD_FAILURE() << "unexpected dialog " << id;
        }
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
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(lists, (std::map<int, std::string>{{IDC_DEVICE_LIST, "HAL"}, {IDC_RESOLUTION_LIST, "1024x768"}, {IDC_DEPTH_LIST, "32 bit"}}));

    // OK on the settings stored 1024x768, and OK on the launch dialog applied it.
    EXPECT_EQ(Stored(kResolutionIndexValue), 3);
    EXPECT_EQ(Stored("ShrubLevel"), 0);
    EXPECT_EQ(enumeration.GetCurrentMode(0, 0), 3);
    EXPECT_EQ(enumeration.GetFullScreen(0), 1);
    for (const char* name : {"launch-dialog.png", "settings-dialog.png", "advanced-settings-dialog.png"}) {
        const std::filesystem::path path = std::filesystem::path(pictures) / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_GT(std::filesystem::file_size(path), 4000u) << name << " looks empty";
    }
}

TEST_F(DesktopDialogs, CancelEndsTheLaunchDialogWithoutApplying) {
    FakeEnumeration enumeration = OneDevice({{800, 600, 32, 8}});
    SettingsContext context;
    context.enumeration = &enumeration;
    std::string caption;
    plat::SetDialogShownHook([&caption](plat::DialogHandle dialog) {
        caption = plat::ShownDialogCaption(dialog);
        // Without language data the template's texts stand, short-cut marks and all.
        EXPECT_EQ(plat::ShownControlText(dialog, 1029), "&Settings...");
        EXPECT_TRUE(plat::ClickDialogControl(dialog, plat::IDCANCEL));
    });
    EXPECT_EQ(showLaunchDialog(context, nullptr), 2);
    EXPECT_EQ(caption, "Ostwick");
    EXPECT_EQ(enumeration.GetFullScreen(0), 0);
}

TEST_F(DesktopDialogs, ScriptedStepsDriveTheDesktopWidgets) {
    FakeEnumeration enumeration = OneDevice({{640, 480, 32, 8}, {800, 600, 32, 8}});
    SettingsContext context;
    context.enumeration = &enumeration;
    ASSERT_TRUE(plat::SetDialogScript("106 click 1029\n108 select 1020 640x480\n108 ok\n106 ok\n"));
    EXPECT_EQ(showLaunchDialog(context, nullptr), 1);
    EXPECT_EQ(plat::PendingDialogScriptSteps(), 0u);
    EXPECT_EQ(enumeration.GetCurrentMode(0, 0), 0);
}

}  // namespace

int main(int argc, char** argv) {
    // Real dialogs: never headless, and the desktop presenter unless the caller says otherwise.
    setenv("OSTWICK_HEADLESS", "0", 1);
    setenv("OSTWICK_SETUP", "dialog", 0);
    if (!std::getenv("OSTWICK_HOME")) setenv("OSTWICK_HOME", "test-home-desktop", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
