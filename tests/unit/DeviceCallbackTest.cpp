// The start-up device callback, the language setting and the window placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/RegistryKey.h"
#include "RenderDeviceTestSupport.h"
#include "SetupTestSupport.h"
#include "platform/os/SystemLibrary.h"
#include "shell/DeviceCallback.h"
#include "shell/Shell.h"
#include "shell/WindowPlacement.h"

namespace {

using setuptest::FakeEnumeration;
using setuptest::OneDevice;

// Fixture for tests that run start-up code on a window and a settings store. Each test writes
// registry values, calls the code and reads back the window, the store or the globals. Libraries
// being absent, the abandoned flag and queued messages outlive a test, so TearDown resets them
// before the base class cleans up.
class DeviceCallback : public setuptest::SetupTest {
protected:
    void TearDown() override {
        // The tests destroy their own windows but leave the old handle in window_, so the handle
        // is asked about first; this destroys a window only when a test returned early.
        if (plat::IsWindow(window_)) plat::DestroyWindow(window_);
        // Showing a window posts its activation; later tests of the queue must not see it.
        plat::Msg msg;
        while (plat::PeekMessage(msg, true)) {
        }
        // The last case of the dialog test leaves the libraries absent and the flag at 1; without
        // these two resets both would carry over into the next test.
        plat::SetSystemLibrariesAbsent(false);
        g_startupAbandoned = 0;
        SetupTest::TearDown();
    }

    // The window starts hidden at (50, 60) with size 320 by 200, a rectangle that no case expects,
    // so code that neither moves nor shows it fails the checks. Each call overwrites window_, so a
    // caller with several cases has to destroy the previous window itself.
    plat::WindowHandle MakeWindow() {
        plat::WindowClass windowClass;
        windowClass.name = "SetupTestWindow";
        windowClass.procedure = plat::DefWindowProc;
        plat::RegisterClass(windowClass);
        window_ = plat::CreateWindow(0, "SetupTestWindow", "Ostwick", plat::WS_OVERLAPPEDWINDOW, 50, 60, 320, 200);
        return window_;
    }

    // With nullopt the key is still created but gets no value. A failed ASSERT here leaves just
    // this helper, and the calling test goes on.
    static void StoreLanguage(std::optional<uint32_t> value) {
        CRegistryKey key;
        ASSERT_TRUE(key.Create(plat::RegRoot::LocalMachine, kGameSettingsKey));
        if (value) {
            ASSERT_TRUE(key.SetDWORD("Language", *value));
        }
    }

    // Writes the first count values in the order of the table, so a count of 7 leaves out
    // RectRight alone.
    static void StorePlacement(const WindowPlacementValues& v, int count = 8) {
        CRegistryKey key;
        ASSERT_TRUE(key.Create(plat::RegRoot::LocalMachine, kWindowPlacementKey));
        const std::pair<const char*, int32_t> values[] = {
            {"MinX", v.minX},           {"MinY", v.minY},       {"MaxX", v.maxX},       {"MaxY", v.maxY},
            {"RectBottom", v.rectBottom}, {"RectLeft", v.rectLeft}, {"RectTop", v.rectTop}, {"RectRight", v.rectRight},
        };
        // The store holds unsigned 32-bit values; the cast keeps the bits of a negative
        // coordinate, which reads back as the same int32_t.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(key.SetDWORD(values[i].first, static_cast<uint32_t>(values[i].second)));
    }

    static plat::Rect WindowRect(plat::WindowHandle window) {
        plat::Rect rect;
        plat::GetWindowRect(window, rect);
        return rect;
    }

    plat::WindowHandle window_ = nullptr;
};

bool SameRect(const plat::Rect& a, const plat::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Of the stored values, 4 selects both strings and speech, 5 to 7 select strings while speech
// stays at 0, and 8, 9 and 0xFFFFFFFF give 0 for both.
TEST_F(DeviceCallback, LanguageSettingAppliesToStringsAndSpeech) {
    struct Case {
        std::optional<uint32_t> stored;  // nullopt: no value; the key is missing in the first case
        int strings;
        int speech;
    };
    const Case cases[] = {
        {std::nullopt, 0, 0}, {0, 0, 0}, {4, 4, 4}, {5, 5, 0}, {6, 6, 0}, {7, 7, 0}, {8, 0, 0}, {9, 0, 0}, {0xFFFFFFFFu, 0, 0},
    };
    CLocale locale;
    g_pLocale = &locale;
    bool first = true;
    for (const Case& c : cases) {
        if (!first) StoreLanguage(c.stored);
        first = false;
        // No case expects 3, so a reading that left the locale untouched would be noticed, also
        // where the expected language is 0.
        locale.SetCurrentLanguage(3);
        readLanguageSetting();
        const std::string name = c.stored ? std::to_string(*c.stored) : "none";
        EXPECT_EQ(locale.GetCurrentLanguage(), c.strings) << name;
        EXPECT_EQ(speechLanguageFor(languageSetting()), c.speech) << name;
    }
}

// With displays known, a placement needs a positive size and enough of itself on a display; with
// none known, the size and the limit on the edges decide.
TEST_F(DeviceCallback, PlacementMustHaveASizeAndBeSeenOnADisplay) {
    const std::vector<plat::Rect> twoDisplays = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    const auto placement = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        WindowPlacementValues values;
        values.rectLeft = left;
        values.rectTop = top;
        values.rectRight = right;
        values.rectBottom = bottom;
        return values;
    };
    struct Case {
        const char* name;
        WindowPlacementValues values;
        std::vector<plat::Rect> displays;
        bool used;
    };
    // The border is at 32 pixels: left -768 plus a width of 800 ends at 32 and is used, while -769
    // ends at 31 and is not. From INT32_MIN to INT32_MAX the width is 4294967295, which does not
    // fit an int32_t, so those cases also guard the size arithmetic against overflow.
    const Case cases[] = {
        {"inside the first display", placement(100, 100, 900, 700), twoDisplays, true},
        {"on the second display", placement(2000, 50, 2800, 650), twoDisplays, true},
        {"across both", placement(1500, 100, 2300, 700), twoDisplays, true},
        {"32 pixels on screen", placement(-768, -568, 32, 32), twoDisplays, true},
        {"31 pixels on screen", placement(-769, 100, 31, 700), twoDisplays, false},
        {"beside every display", placement(3300, 0, 4100, 600), twoDisplays, false},
        {"below the second display", placement(2000, 1030, 2800, 1630), twoDisplays, false},
        {"far away", placement(-2000000000, -2000000000, -1999999000, -1999999000), twoDisplays, false},
        {"no size", placement(100, 100, 100, 700), twoDisplays, false},
        {"inside out", placement(900, 700, 100, 100), twoDisplays, false},
        {"no display known", placement(5000, 5000, 5800, 5600), {}, true},
        {"widest there is, no display known", placement(INT32_MIN, 0, INT32_MAX, 600), {}, false},
        {"an edge past the limit, no display known", placement(0, 0, kPlacementLimit + 1, 600), {}, false},
        {"edges at the limit, no display known", placement(-kPlacementLimit, 0, kPlacementLimit, 600), {}, true},
        {"widest there is over the displays", placement(INT32_MIN, 0, INT32_MAX, 600), twoDisplays, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlacementOnDisplay(c.values, c.displays), c.used) << c.name;
}

TEST_F(DeviceCallback, WindowIsPlacedForTheChosenMode) {
    const std::vector<plat::Rect> display = {{0, 0, 1920, 1080}};
    WindowPlacementValues stored;
    stored.rectLeft = 200;
    stored.rectTop = 150;
    stored.rectRight = 1000;
    stored.rectBottom = 750;
    struct Case {
        const char* name;
        int fullScreen;
        int storedValues;  // how many of the eight are in the store
        bool reset;
        plat::Rect expected;
    };
    // Wherever the stored placement is not used, the window goes to the origin in the size of the
    // chosen mode, here 1024 by 768. One missing value out of eight is enough to drop the whole
    // placement.
    const Case cases[] = {
        {"full screen at the origin", 1, 8, false, {0, 0, 1024, 768}},
        {"windowed at the stored placement", 0, 8, false, {200, 150, 1000, 750}},
        {"seven of the eight values", 0, 7, false, {0, 0, 1024, 768}},
        {"placement reset for this start", 0, 8, true, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        // Without this the seven-value case would still find the RectRight written by the case
        // before it and count as complete.
        ClearStore();
        StorePlacement(stored, c.storedValues);
        plat::WindowHandle window = MakeWindow();
        FakeEnumeration enumeration = OneDevice({{800, 600, 32, 8}, {1024, 768, 32, 8}});
        enumeration.SetCurrentMode(0, 0, 1);
        enumeration.SetFullScreen(0, c.fullScreen);
        placeGameWindow(window, enumeration, c.reset, display);
        EXPECT_TRUE(SameRect(WindowRect(window), c.expected)) << c.name;
        EXPECT_TRUE(plat::IsWindowVisible(window)) << c.name;
        // Comparing two truths checks both directions: the full-screen case must have this style
        // and the windowed cases must not.
        EXPECT_EQ(plat::GetWindowLong(window, plat::GWL_STYLE) == kFullScreenWindowStyle, c.fullScreen == 1) << c.name;
        // The program never writes the placement.
        WindowPlacementValues read;
        EXPECT_EQ(readWindowPlacement(read), c.storedValues == 8) << c.name;
        if (c.storedValues == 8) {
            EXPECT_EQ(read.rectRight, 1000) << c.name;
        }
        plat::DestroyWindow(window);
    }
}

TEST_F(DeviceCallback, CallbackShowsTheLaunchDialogAndReadiesTheWindow) {
    struct Case {
        const char* name;
        bool libraryPresent;
        const char* script;
        int result;
        int abandoned;
        bool windowShown;
    };
    // An empty script lets the presenter confirm the launch dialog. In the last case the missing
    // library ends the start before any window is shown, with the same result and flag as Cancel.
    const Case cases[] = {
        {"OK", true, "", 1, 0, true},
        {"Cancel", true, "106 cancel\n", 0, 1, false},
        {"no network library", false, "", 0, 1, false},
    };
    for (const Case& c : cases) {
        ClearStore();
        plat::SetSystemLibrariesAbsent(!c.libraryPresent);
        plat::SetDialogScript(c.script);
        // The flag starts at the opposite of what is expected, so the callback has to write it
        // both when it succeeds and when it gives up.
        g_startupAbandoned = c.abandoned == 1 ? 0 : 1;
        plat::WindowHandle window = MakeWindow();
        FakeEnumeration enumeration = OneDevice({{640, 480, 32, 8}, {800, 600, 32, 8}});
        testing::internal::CaptureStderr();
        EXPECT_EQ(selectDeviceFromEnumeration(&enumeration, nullptr, window), c.result) << c.name;
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_startupAbandoned, c.abandoned) << c.name;
        EXPECT_EQ(plat::IsWindowVisible(window), c.windowShown) << c.name;
        EXPECT_EQ(errors.find("dpnhpast.dll") != std::string::npos, !c.libraryPresent) << c.name;
        if (c.result == 1) {
            EXPECT_LT(plat::ShowCursor(false), 0) << c.name << ": the pointer is hidden again";
            // The check above lowered the cursor's display count by one to read it; this raises it
            // again for the next case.
            plat::ShowCursor(true);
            EXPECT_TRUE(SameRect(WindowRect(window), plat::Rect{0, 0, 800, 600})) << c.name;
            EXPECT_EQ(plat::GetWindowLong(window, plat::GWL_STYLE), kFullScreenWindowStyle) << c.name;
            EXPECT_EQ(enumeration.GetCurrentMode(0, 0), 1) << c.name;
        }
        plat::DestroyWindow(window);
    }
}

TEST_F(DeviceCallback, RenderDeviceIsCreatedInTheChosenMode) {
    struct Case {
        const char* name;
        const char* script;
        int created;
        int width;
        int height;
        int stencilBits;
    };
    // A script line names a dialog, an action and its control. Nested dialogs are confirmed from
    // the inside out: the third case closes 107, then 108, then 106.
    const Case cases[] = {
        {"first start: the defaults", "", 1, 800, 600, 8},
        {"1024x768 chosen", "106 click 1029\n108 select 1020 1024x768\n108 ok\n106 ok\n", 1, 1024, 768, 8},
        {"shadows switched off",
         "106 click 1029\n108 click 1021\n107 check 1021 0\n107 ok\n108 ok\n106 ok\n", 1, 800, 600, 0},
        {"cancelled", "106 cancel\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Settings confirmed in one case are stored, so without clearing, the 1024x768 of the
        // second case would replace the 800x600 that the third expects.
        ClearStore();
        ASSERT_TRUE(plat::SetDialogScript(c.script)) << c.name;
        NullRenderDevice render;
        testing::internal::CaptureStderr();
        // The null adapter's modes: 640x480, 800x600 and 1024x768 in 16 and 32 bits.
        EXPECT_EQ(render.Create(NullAdapterConfig(), selectDeviceCallback), c.created) << c.name;
        testing::internal::GetCapturedStderr();
        // A step left over would mean that a dialog in the script never opened, so the result
        // would not come from the choices it lists.
        EXPECT_EQ(plat::PendingDialogScriptSteps(), 0u) << c.name;
        // After a cancelled start there is no device, and the checks below go through
        // render.device.
        if (!c.created) continue;
        EXPECT_EQ(render.device->GetWidth(), c.width) << c.name;
        EXPECT_EQ(render.device->GetHeight(), c.height) << c.name;
        EXPECT_EQ(render.device->GetStencilBits(), c.stencilBits) << c.name;
        EXPECT_EQ(render.device->IsWindowed(), 0) << c.name << ": the confirmed adapter runs full screen";
        EXPECT_EQ((render.device->GetEffectMask() & EFFECT_SHADOWS) != 0, c.stencilBits != 0) << c.name;
    }
}

}  // namespace
