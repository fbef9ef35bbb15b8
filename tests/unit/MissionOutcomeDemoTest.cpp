// The mission's end in the running demo level, through the game's own frame: the level's end row
// turns the other side's guards on the player and ends his peek; a delayed failure becomes final
// in the mission's update six seconds later, a completion shows at once, and the converge flag
// keeps the guards out of it.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "Core/Input.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "platform/window/Window.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/LevelModule.h"
#include "shell/GameLinks.h"
#include "shell/GameSystem.h"
#include "shell/InterfaceMode.h"
#include "shell/LevelStart.h"
#include "shell/Mission.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/screens/GuiSetup.h"

namespace missionoutcomedemotest {

class CountingLinks : public CGameLinks {
public:
    void ShowMissionEndScreen() override { ++endScreens; }
    int endScreens = 0;
};

class MissionOutcomeDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        SetGameLinks(nullptr);
        DemoLevelWindowTest::TearDown();
    }
    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    // countEndScreens: the test's links count the outcome screens; else the game's own show them.
    void StartDemo(bool countEndScreens = true) {
        // Without the counting links the game's own screens show: their layouts go in too.
        if (!countEndScreens) {
            for (const char* name : {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui", "OW_PC.gui"}) {
                std::error_code error;
                std::filesystem::copy_file(demolevelfiles::DemoData() + "/" + name, root_ + "/" + name,
                                           std::filesystem::copy_options::overwrite_existing, error);
            }
        }
        StartDemoGame();
        if (countEndScreens) SetGameLinks(&links_);
    }
    // The other side's soldiers and dogs, in list order.
    static std::vector<CHLOUnit*> Guards() {
        std::vector<CHLOUnit*> found;
        for (const int32_t type : {HLOT_SOLDIER, HLOT_ANIMAL}) {
            for (CHLO* hlo = g_pHLOManager->GetActiveList(1, type); hlo != nullptr; hlo = hlo->Next) {
                if (hlo->IsUnit()) found.push_back(static_cast<CHLOUnit*>(hlo));
            }
        }
        return found;
    }

    CountingLinks links_;
};

TEST_F(MissionOutcomeDemoTest, ADelayedFailureTurnsTheGuardsOnThePlayerAndEndsSixSecondsLater) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(5);
    CHLO* const player = g_localPlayers[0].controlledUnit;
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(camera, nullptr);
    const std::vector<CHLOUnit*> guards = Guards();
    ASSERT_FALSE(guards.empty());
    ASSERT_EQ(camera->peekEnabled, 1);

    GetGameFuncs()->MissionEnd(MO_FAILED, 1);  // as a level ends a failed mission
    for (CHLOUnit* guard : guards) {
        SCOPED_TRACE(guard->ID);
        EXPECT_EQ(guard->DistractedWord, 1);
        EXPECT_EQ(guard->PrimaryTarget, player);
        EXPECT_EQ(guard->Action, TURN_ON_SPOT_TO_FACE_TARGET);
        if (guard->Brain != nullptr && guard->Brain->FindBehaviour(BEHAVIOUR_DISTRACTED) >= 0) {
            EXPECT_EQ(guard->Brain->GetBehaviourPriority(BEHAVIOUR_DISTRACTED), INT_MAX);
        }
    }
    EXPECT_EQ(camera->peekState, PEEK_NONE);
    EXPECT_EQ(camera->peekEnabled, 0) << "no peeking after the end";
    ASSERT_TRUE(g_pMission->IsOutcomePending());
    const uint32_t due = g_pMission->outcomeTime;

    // A second delayed call, even with the other outcome, changes nothing.
    GetGameFuncs()->MissionEnd(MO_COMPLETED, 1);
    EXPECT_EQ(g_pMission->pendingOutcome, MO_FAILED);
    EXPECT_EQ(g_pMission->outcomeTime, due);
    EXPECT_EQ(GetGameFuncs()->MissionGetEndState(), MO_FAILED);

    RunFrames(250);  // 5 s
    EXPECT_EQ(g_pMission->outcome, MO_RUNNING);
    EXPECT_EQ(links_.endScreens, 0);
    RunFrames(60);  // past 6 s
    EXPECT_EQ(g_pMission->outcome, MO_FAILED);
    EXPECT_FALSE(g_pMission->IsOutcomePending());
    EXPECT_EQ(links_.endScreens, 1);
    EXPECT_EQ(g_interfaceMode, IM_OUTCOME);
}

TEST_F(MissionOutcomeDemoTest, ACompletionShowsAtOnceAndTheConvergeFlagKeepsTheGuardsOut) {
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    RunFrames(5);
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    const std::vector<CHLOUnit*> guards = Guards();
    ASSERT_FALSE(guards.empty());
    std::vector<CHLO*> targets;
    for (CHLOUnit* guard : guards) targets.push_back(guard->PrimaryTarget);

    // Outcome 0 leaves the peek and the guards alone.
    g_pMission->SetOutcome(MO_RUNNING, 0);
    EXPECT_EQ(camera->peekEnabled, 1);
    EXPECT_EQ(links_.endScreens, 0);

    GetGameFuncs()->MissionSetFlag(0);
    GetGameFuncs()->MissionEnd(MO_COMPLETED, 0);
    EXPECT_EQ(g_pMission->outcome, MO_COMPLETED);
    EXPECT_EQ(links_.endScreens, 1);
    EXPECT_EQ(camera->peekEnabled, 0) << "the peek ends even without the guards";
    for (size_t i = 0; i < guards.size(); ++i) {
        EXPECT_EQ(guards[i]->DistractedWord, 0);
        EXPECT_EQ(guards[i]->PrimaryTarget, targets[i]);
    }

    // The same outcome again ends the peek but shows nothing new.
    camera->peekEnabled = 1;
    g_pMission->SetOutcome(MO_COMPLETED, 0);
    EXPECT_EQ(camera->peekEnabled, 0);
    EXPECT_EQ(links_.endScreens, 1);
    RunFrames(2);
    EXPECT_EQ(g_interfaceMode, IM_OUTCOME);
}

// With the game's own links the outcome brings up its screen: a completion at once, and RETURN on
// it continues to the next stage; a delayed failure six seconds later.
TEST_F(MissionOutcomeDemoTest, TheOutcomeShowsItsScreenAndContinueStartsTheNextStage) {
    StartDemo(false);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pGUI, nullptr);
    ASSERT_NE(g_gameScreens.missionComplete, nullptr);
    RunFrames(5);
    const size_t stages = StartedStages().size();
    GetGameFuncs()->MissionEnd(MO_COMPLETED, 0);
    RunFrames(2);
    EXPECT_EQ(g_pMission->state, MO_COMPLETED);
    EXPECT_EQ(g_pGUI->GetCurrentScreen(), g_gameScreens.missionComplete);
    constexpr int kReturn = 0x1C;
    InputHandleMessage(plat::WM_KEYDOWN, 0, static_cast<plat::LPARAM>(kReturn) << 16 | 1);
    RunFrames(1);
    InputHandleMessage(plat::WM_KEYUP, 0, static_cast<plat::LPARAM>(kReturn) << 16 | 1);
    RunFrames(3);
    EXPECT_GT(StartedStages().size(), stages) << "continue starts the next stage";
}

TEST_F(MissionOutcomeDemoTest, ADelayedFailureShowsTheFailedScreenWhenItBecomesFinal) {
    StartDemo(false);
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    ASSERT_NE(g_pGUI, nullptr);
    ASSERT_NE(g_gameScreens.missionFailed, nullptr);
    RunFrames(5);
    GetGameFuncs()->MissionEnd(MO_FAILED, 1);
    RunFrames(250);  // 5 s
    EXPECT_EQ(g_pMission->state, 0);
    EXPECT_NE(g_pGUI->GetCurrentScreen(), g_gameScreens.missionFailed);
    RunFrames(60);  // past 6 s
    EXPECT_EQ(g_pMission->state, MO_FAILED);
    EXPECT_EQ(g_pGUI->GetCurrentScreen(), g_gameScreens.missionFailed);
}

}  // namespace missionoutcomedemotest
