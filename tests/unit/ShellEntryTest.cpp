// The program entry's own rules: the mutex name, the option switches, and what the window
// procedure does with input and activation messages.
#include <gtest/gtest.h>

#include "Core/CommandSwitch.h"
#include "Core/Input.h"
#include "platform/window/Window.h"
#include "shell/Shell.h"

TEST(ShellEntry, MutexNameIsBuiltFromTheFixedNumbers) {
    EXPECT_STREQ(instanceMutexName(), "TOW-D3BCE827-2A75-11D4-8A490A0C9DF5BA0");
}

TEST(ShellEntry, InitialStateClearsEveryLetterButDAndF) {
    // Turned on first, so the loop shows that initGameState clears a set switch, not just that q
    // was off already.
    SetCommandSwitch('q', 1);
    initGameState("");
    for (char letter = 'a'; letter <= 'z'; ++letter)
        EXPECT_EQ(IsCommandSwitchSet(letter) != 0, letter == 'd' || letter == 'f') << letter;
    EXPECT_EQ(g_gameState, GS_STAGESTART);
}

TEST(ShellEntry, KeyMessagesReachInputUnlessTheKeyIs255) {
    InputClearKeys();
    // Bits 16 to 23 of a key message's lParam hold the scan code and the low word the repeat
    // count: scan code 0x1C, pressed once. InputIsKeyDown is asked by that scan code.
    const plat::LPARAM enter = static_cast<plat::LPARAM>(0x1C << 16 | 1);
    // Both messages carry the same lParam, so only the virtual key differs between them.
    gameWindowProc(nullptr, plat::WM_KEYDOWN, 255, enter);
    EXPECT_FALSE(InputIsKeyDown(0x1C));
    gameWindowProc(nullptr, plat::WM_KEYDOWN, plat::VK_RETURN, enter);
    EXPECT_TRUE(InputIsKeyDown(0x1C));
    // No key-up was sent, so the key would otherwise still count as down for later tests.
    InputClearKeys();
}

TEST(ShellEntry, ActivationSwitchesFramesAndThePointer) {
    g_softwarePointer = 1;
    EXPECT_EQ(gameWindowProc(nullptr, plat::WM_ACTIVATE, plat::WA_ACTIVE, 0), 1);
    EXPECT_EQ(g_appActive, 1);
    EXPECT_EQ(g_pointerShown, 1);
    g_softwarePointer = 0;
    gameWindowProc(nullptr, plat::WM_ACTIVATE, plat::WA_INACTIVE, 0);
    EXPECT_EQ(g_appActive, 0);
    EXPECT_EQ(g_pointerShown, 0);
}
