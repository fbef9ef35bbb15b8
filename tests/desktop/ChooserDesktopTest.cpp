// The start-level chooser as a desktop window: its caption and the level names in its list as
// the widgets show them, the player's pick returned by OK, and a picture kept as a PNG file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DesktopTestSupport.h"
#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/os/Os.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "unit/OsTestSupport.h"
#include "unit/SetupTestSupport.h"

namespace {

using DesktopChooser = desktoptest::DesktopDialogTest;

TEST_F(DesktopChooser, GameSetupListsTheLevelsAndOkReturnsThePick) {
    const std::string levels = root_ + "/levels";
    std::filesystem::create_directories(levels);
    for (const char* name : {"LEVEL01.so", "LevelTest.so"}) {
        filetest::WriteBytes(levels + "/" + name, {});
    }
    ostest::ScopedEnv levelsEnv("OSTWICK_LEVELS", levels);
    const std::string pictures = desktoptest::ScreenshotDirectory();
    std::filesystem::create_directories(pictures);

    std::string caption;
    int entries = 0;
    plat::SetDialogShownHook([&](plat::DialogHandle dialog) {
        caption = plat::ShownDialogCaption(dialog);
        entries = plat::ComboGetCount(plat::GetDlgItem(dialog, 1000));
        EXPECT_TRUE(plat::SelectDialogEntryText(dialog, 1000, "LevelTest.dll"));
        EXPECT_EQ(plat::ShownControlText(dialog, 1000), "LevelTest.dll");
        EXPECT_TRUE(plat::SaveDialogSnapshot(dialog, pictures + "/game-setup-dialog.png"));
        EXPECT_TRUE(plat::ClickDialogControl(dialog, plat::IDOK));
    });
    const char* chosen = chooseStartLevel();
    EXPECT_EQ(caption, "Game Setup");
    EXPECT_EQ(entries, 2);
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "LevelTest.dll");
}

}  // namespace
