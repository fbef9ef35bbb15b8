// The headless window and its message queue, and the scripted messages.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/input/InputBackend.h"
#include "platform/input/InputScripted.h"
#include "platform/window/InputScript.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace {

// Tests a message-queue window and a text script that feeds input to it. The window tests record
// each message reaching the window procedure in a shared list, then compare its contents and order
// with what creating, showing and closing a window should yield. The script tests parse
// frame-numbered lines, deliver them up to a given frame through a callback, and check the posted
// messages or the resulting device state. The message queue, the scripted devices and the scripted
// cursor outlive a single test, so tests drain or reset what would disturb the next one.
std::vector<uint32_t> g_seen;

plat::LRESULT RecordingProc(plat::WindowHandle window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    g_seen.push_back(message);
    // The 7 travels as the exit code and comes back as wParam of WM_QUIT, which the close test
    // checks.
    if (message == plat::WM_DESTROY) plat::PostQuitMessage(7);
    // Default handling must still run, because it is what turns WM_CLOSE into destruction of the
    // window.
    return plat::DefWindowProc(window, message, wParam, lParam);
}

plat::WindowHandle MakeWindow() {
    // The class is registered once and shared by the tests; a failed registration leaves this
    // false, so the next call tries again.
    static bool registered = false;
    if (!registered) {
        plat::WindowClass windowClass;
        windowClass.name = "TestClass";
        windowClass.procedure = RecordingProc;
        windowClass.style = plat::CS_DBLCLKS;
        registered = plat::RegisterClass(windowClass);
    }
    // The name differs in case from the registered "TestClass", so creation succeeds only if class
    // lookup ignores case.
    return plat::CreateWindow(0, "testclass", "Test", plat::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480);
}

}  // namespace

TEST(Window, CloseDestroysAndQuitEndsTheLoop) {
    g_seen.clear();
    plat::WindowHandle window = MakeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(plat::IsWindowVisible(window));
    EXPECT_EQ(g_seen, std::vector<uint32_t>{plat::WM_CREATE});

    // Showing the window activates it.
    plat::ShowWindow(window, plat::SW_SHOWNORMAL);
    plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
    plat::Msg msg;
    int dispatched = 0;
    while (plat::GetMessage(msg)) {
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
        ++dispatched;
    }
    EXPECT_EQ(msg.message, static_cast<uint32_t>(plat::WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // WM_CREATE was recorded before the loop and WM_QUIT ends it uncounted. Of the other three
    // messages, two were dispatched from the queue and one reached the procedure by a direct call.
    EXPECT_EQ(dispatched, 2);
    EXPECT_EQ(g_seen, (std::vector<uint32_t>{plat::WM_CREATE, plat::WM_ACTIVATE, plat::WM_CLOSE, plat::WM_DESTROY}));
    EXPECT_FALSE(plat::IsWindow(window));
}

TEST(Window, TranslateGivesControlCharactersOnly) {
    plat::WindowHandle window = MakeWindow();
    ASSERT_NE(window, nullptr);
    struct Case {
        plat::WPARAM virtualKey;
        bool givesChar;
    } cases[] = {{plat::VK_RETURN, true}, {plat::VK_ESCAPE, true}, {plat::VK_BACK, true}, {'A', false}};
    for (const Case& c : cases) {
        plat::Msg down{window, plat::WM_KEYDOWN, c.virtualKey, 0, 0};
        EXPECT_EQ(plat::TranslateMessage(down), c.givesChar) << c.virtualKey;
        plat::Msg next;
        const bool queued = plat::PeekMessage(next, true);
        // For Return, Escape and Backspace the virtual key equals the control character (0x0D,
        // 0x1B, 0x08), so wParam can be compared with the key itself.
        EXPECT_EQ(queued && next.message == plat::WM_CHAR && next.wParam == c.virtualKey, c.givesChar);
    }
    plat::DestroyWindow(window);
    plat::Msg rest;
    // Destroying the window makes RecordingProc post WM_QUIT. Left in the queue, it would end a
    // later test's message loop early, so messages are removed up to and including it.
    while (plat::PeekMessage(rest, true) && rest.message != plat::WM_QUIT) {
    }
}

TEST(Window, KeyParamCarriesScanCodeAndExtendedBit) {
    const uint32_t enterDown = static_cast<uint32_t>(plat::MakeKeyParam(0x1C, true, false, false));
    // The mask covers bits 16 to 24: eight bits of scan code plus the extended-key flag, which is
    // the 0x100 in 0x11C below.
    EXPECT_EQ((enterDown >> 16) & 0x1FF, 0x1Cu);
    EXPECT_EQ(enterDown >> 30, 0u);
    const uint32_t keypadEnterUp = static_cast<uint32_t>(plat::MakeKeyParam(0x11C, false, false, false));
    EXPECT_EQ((keypadEnterUp >> 16) & 0x1FF, 0x11Cu);
    // Bits 30 and 31 mean the key was down before and is now being released; a release sets both,
    // giving 3, while a first press leaves both 0.
    EXPECT_EQ(keypadEnterUp >> 30, 3u);
}

TEST(InputScript, DeliversByFrameAndSkipsBadLines) {
    plat::InputScript script;
    const bool clean = script.Parse("# comment\n"
                                    "3 key down 0x1C\n"
                                    "1 mouse move 10 20\n"
                                    "1 mouse down left\n"
                                    "2 bogus\n"
                                    "x close\n"
                                    "5 close\n",
                                    "test");
    EXPECT_FALSE(clean);
    // The two malformed lines make Parse return false, yet the four valid ones are kept.
    EXPECT_EQ(script.Pending(), 4u);

    // Being static, the list can be used by the lambda without a capture, but it also survives a
    // repeated run and so is cleared first.
    static std::vector<plat::Msg> posted;
    posted.clear();
    auto post = [](plat::WindowHandle w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
        posted.push_back(plat::Msg{w, m, wp, lp, 0});
    };
    EXPECT_FALSE(script.Deliver(0, nullptr, post));
    // Delivery catches up: frame 2 brings both frame 1 lines, while the frame 3 key waits although
    // it comes first in the text.
    EXPECT_TRUE(script.Deliver(2, nullptr, post));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, static_cast<uint32_t>(plat::WM_MOUSEMOVE));
    EXPECT_EQ(posted[1].message, static_cast<uint32_t>(plat::WM_LBUTTONDOWN));
    // The button line has no coordinates of its own; it takes the last move's, with y 20 in the
    // high word and x 10 in the low word.
    EXPECT_EQ(posted[1].lParam, (20 << 16) | 10);
    EXPECT_TRUE(script.Deliver(10, nullptr, post));
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[2].message, static_cast<uint32_t>(plat::WM_KEYDOWN));
    EXPECT_EQ((static_cast<uint32_t>(posted[2].lParam) >> 16) & 0x1FF, 0x1Cu);
    EXPECT_EQ(posted[3].message, static_cast<uint32_t>(plat::WM_CLOSE));
    EXPECT_EQ(script.Pending(), 0u);
    plat::ClearScriptedCursor();  // the mouse line made the cursor the script's
    plat::input::ScriptReset();   // and left its button down for every later test
}

TEST(InputScript, DeviceLinesDriveTheInputDevicesWithoutMessages) {
    plat::InputScript script;
    EXPECT_TRUE(script.Parse("0 wheel -1\n0 joy add Pad\n0 joy axis 0 X -32768\n"
                             "0 joy button 0 3 down\n0 joy hat 0 0 1\n",
                             "test"));
    // Both lines are rejected, for an unknown axis and an out-of-range hat value, and the five
    // entries parsed earlier stay pending.
    EXPECT_FALSE(script.Parse("0 joy axis 0 Q 1\n0 joy hat 0 0 99\n", "test"));
    EXPECT_EQ(script.Pending(), 5u);
    auto post = [](plat::WindowHandle, uint32_t, plat::WPARAM, plat::LPARAM) { FAIL() << "no message expected"; };
    // Device lines post nothing, so the frame they belong to still runs.
    EXPECT_FALSE(script.Deliver(0, nullptr, post));
    EXPECT_EQ(script.Pending(), 0u);
}

// A script with mouse or controller lines drives the devices in a windowed run too: the
// controllers it adds at frame 0 are there before the game's one look for them, and its mouse
// moves place the cursor in client coordinates.
TEST(InputScript, MouseAndControllerLinesTakeOverTheDevices) {
    plat::InputScript keysOnly;
    ASSERT_TRUE(keysOnly.Parse("0 activate 1\n5 key down 0x1C\n", "test"));
    EXPECT_FALSE(keysOnly.DrivesDevices());

    // Scripted controllers are shared state, so one left by an earlier test would upset the counts
    // below.
    plat::input::ScriptReset();
    plat::InputScript script;
    ASSERT_TRUE(script.Parse("0 joy add Pad\n3 joy add Late\n4 mouse move 30 40\n", "test"));
    EXPECT_TRUE(script.DrivesDevices());
    script.PlugInStartingControllers();
    std::unique_ptr<plat::InputBackend> backend(plat::MakeScriptedBackend());
    EXPECT_EQ(backend->JoystickCount(), 1) << "only frame 0's controller is plugged in at once";
    // Plugging in the frame 0 controller also consumes its line, so it is not added again on
    // delivery; three entries become two.
    EXPECT_EQ(script.Pending(), 2u);

    plat::input::ForceScriptedBackend(true);
    auto post = [](plat::WindowHandle, uint32_t, plat::WPARAM, plat::LPARAM) {};
    // Frame 4 covers both the late controller of frame 3 and the mouse move.
    script.Deliver(4, nullptr, post);
    EXPECT_EQ(backend->JoystickCount(), 2);
    plat::Point cursor{0, 0};
    ASSERT_TRUE(plat::GetCursorPos(cursor));
    EXPECT_EQ(cursor.x, 30);
    EXPECT_EQ(cursor.y, 40);
    plat::input::ForceScriptedBackend(false);
    plat::ClearScriptedCursor();
    plat::input::ScriptReset();
}
