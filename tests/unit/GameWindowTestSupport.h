// A fixture for tests of the game's start-up and stages: the set-up tests' empty settings store
// and automatic dialogs, files from the test's folder, and a main window that nobody dispatches.
#pragma once

#include <gtest/gtest.h>

#include "Core/CommandSwitch.h"
#include "SetupTestSupport.h"
#include "shell/GameSystem.h"
#include "shell/Shell.h"

namespace gamewindow {

class GameWindowTest : public setuptest::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        // Files come from the test's folder, not from a catalogue.
        ClearCommandSwitch('d');
        plat::WindowClass windowClass;
        windowClass.name = "GameWindowTestWindow";
        windowClass.procedure = plat::DefWindowProc;
        plat::RegisterClass(windowClass);
        g_hMainWindow = plat::CreateWindow(0, "GameWindowTestWindow", "Ostwick", plat::WS_OVERLAPPEDWINDOW, 0, 0,
                                           800, 600);
        g_hInstance = &instanceTag_;
        g_startupAbandoned = 0;
    }
    void TearDown() override {
        gameShutDown();
        if (plat::IsWindow(g_hMainWindow)) plat::DestroyWindow(g_hMainWindow);
        g_hMainWindow = nullptr;
        g_hInstance = nullptr;
        DrainMessages();
        g_startupAbandoned = 0;
        SetupTest::TearDown();
    }

    // Starts the game with the launch dialog accepted; stderr (missing sprite sheets) is dropped.
    void StartGame() {
        testing::internal::CaptureStderr();
        const int started = initGameSystem();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(started, 1);
    }

    static void DrainMessages() {
        plat::Msg msg;
        while (plat::PeekMessage(msg, true)) {
        }
    }

    int instanceTag_ = 0;
};

}  // namespace gamewindow
