// The push between units in the running demo level (stepped through the game's own frame), around
// a guard seated on the flat field with another unit standing on his lap: the push keeps soldiers
// apart over the ground and never drives one into the floor.
#include <gtest/gtest.h>

#include <algorithm>

#include "DemoObjectsSupport.h"
#include "ai/SeatTable.h"
#include "objects/HLOGrunt.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace demoseparationtest {

class DemoSeparationTest : public demoobjects::DemoObjectsTest {
protected:
    void SetUp() override {
        DemoObjectsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        seated_ = AsGrunt(Find("SleepingGuard"));
        guard_ = AsGrunt(Find("PatrolGuard"));
        player_ = AsGrunt(Find("PlayerSoldier"));
        ASSERT_NE(seated_, nullptr);
        ASSERT_NE(guard_, nullptr);
        ASSERT_NE(player_, nullptr);
        RunTheLevelsFirstFrame();
        // The sitting guard on the field (flat, its top at y 0), entered in the seat table as the
        // seat rows leave the units they seat: a seated unit pushes nobody.
        seated_->SetPosition(&kSeat, 1);
        ASSERT_EQ(seatAdd(g_pSeatTable, 0), 1);
        g_pSeatTable->occupants[seatFindByKey(g_pSeatTable, 0)] = seated_;
        guard_->PerceptionOff = 1;
        g_localPlayers[0].controlledUnit = player_;
        g_localPlayers[0].active = 0;
        g_interfaceMode = IM_PLAY;
        Frames(3);
    }
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        DemoObjectsTest::TearDown();
    }
    static FVEC3 At(const CHLO* o) {
        FVEC3 p;
        o->GetPosition(&p);
        return p;
    }
    static void Place(CHLOGrunt* s, const FVEC3& at) {
        s->SetPosition(&at, 1);
        s->SetAction(1, HOLD_POSITION);
    }
    // Frames of the recordings' fixed step, keeping the lowest and highest height of the unit.
    static void Steps(int count, const CHLO* watched, float* lowest, float* highest) {
        for (int i = 0; i < count; ++i) {
            demolevelfiles::RunSteppedFrames(1, 33);
            *lowest = std::min(*lowest, At(watched).y);
            *highest = std::max(*highest, At(watched).y);
        }
    }

    static constexpr FVEC3 kSeat{3000.0f, 0.0f, 2000.0f};
    // Dropped onto the seated guard from above, a unit comes to stand on him.
    static constexpr FVEC3 kAbove{3000.0f, 120.0f, 2000.0f};
    CHLOGrunt* seated_ = nullptr;
    CHLOGrunt* guard_ = nullptr;
    CHLOGrunt* player_ = nullptr;
};

}  // namespace demoseparationtest
