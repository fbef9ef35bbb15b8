// A fixture for dialogs shown as desktop windows: the set-up tests' empty settings store with the
// GTK presenter (skipped without a display), and the folder the dialogs' pictures go to.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dialog/DialogAutomation.h"
#include "platform/os/Os.h"
#include "unit/SetupTestSupport.h"

namespace desktoptest {

inline std::string ScreenshotDirectory() {
    const char* named = std::getenv("OSTWICK_SCREENSHOT_DIR");
    return named != nullptr && named[0] != '\0' ? named : std::filesystem::current_path().string() + "/screenshots";
}

class DesktopDialogTest : public setuptest::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        if (!plat::HasDisplay()) GTEST_SKIP() << "no display";
        plat::SetDialogPresenter(plat::DialogPresenterKind::Desktop);
        ASSERT_EQ(plat::ActiveDialogPresenter(), plat::DialogPresenterKind::Desktop) << "GTK did not start";
    }
};

}  // namespace desktoptest
