// The guard dog's attack and targeting step on the demo level's dog, driven by hand (every brain's
// behaviours inert): which soldiers it seizes, what the seizure does to them and the level, the
// hold broken instead of a seizure, the call-off when the victim dies, and the bite flag with its
// attack sound.
#include <gtest/gtest.h>

#include "Core/Angles.h"
#include "DemoObjectsSupport.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AnimalAttackBehaviour.h"
#include "ai/brain/ScentSearch.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/TraceMarks.h"
#include "player/LocalPlayer.h"

namespace dogattacktest {

using demoobjects::DemoObjectsTest;

class DogAttackTest : public DemoObjectsTest {
protected:
    void SetUp() override
    {
        DemoObjectsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dog_ = CHLOAnimal::AsAnimal(Find("GuardDog"));
        player_ = AsGrunt(g_localPlayers[0].controlledUnit);
        ASSERT_NE(dog_, nullptr);
        ASSERT_NE(player_, nullptr);
        g_pDetectionMonitor->alarmOn = 1;
        Frames(10);  // the soldiers settle into their standing states; the clock moves on
    }
    // The player's soldier straight ahead of the dog at the distance, raised by the height.
    void PlayerAhead(float distance, float height)
    {
        FVEC3 here, rotation;
        dog_->GetPosition(&here);
        dog_->GetRotation(&rotation);
        FVEC3 ahead;
        AnglesToDirection(FVEC3{0.0f, rotation.y, 0.0f}, ahead);
        const FVEC3 at{here.x + ahead.x * distance, here.y + height, here.z + ahead.z * distance};
        player_->SetPosition(&at, 1);
        player_->LastPosition = at;
        dog_->PrimaryTarget = player_;
        dog_->AddSeenTarget(player_, 1);
        for (SeenTarget& r : dog_->SeenTargets)
            if (r.target == player_) r.recognition = 1.0f;
    }
    CHLOAnimal* dog_ = nullptr;
    CHLOGrunt* player_ = nullptr;
};

// A soldier faced within 300 units on about the dog's level is seized where he stands (the dog
// lands on him; he is not carried to the dog), loses a quarter of his life, rises from a crawl to a walk and the level hears event 84;
// one more than 140 units above, or already savaged, is not.
TEST_F(DogAttackTest, TheDogSeizesOnlyAFacedSoldierOnItsOwnLevel)
{
    CBehaviourAnimalAttack attack(dog_);
    struct Case {
        const char* what;
        float height;
        int32_t state;
        bool seized;
    } cases[] = {
        {"150 above", 150.0f, -1, false},
        {"already savaged", 0.0f, 160, false},
        {"on the dog's level", 0.0f, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerAhead(150.0f, c.height);
        if (c.state >= 0) player_->MovementState = c.state;
        player_->MoveMode = MOVE_CRAWL;
        const float life = player_->Life;
        FVEC3 stood;
        player_->GetPosition(&stood);
        ASSERT_EQ(attack.CanStart(), 1);
        attack.Start();
        Events().clear();
        EXPECT_EQ(attack.Update(), 1);
        EXPECT_EQ(dog_->SeizedUnit == player_, c.seized);
        FVEC3 stands, dogAt;
        player_->GetPosition(&stands);
        dog_->GetPosition(&dogAt);
        EXPECT_FLOAT_EQ(stands.x, stood.x);
        EXPECT_FLOAT_EQ(stands.z, stood.z);
        if (!c.seized) {
            EXPECT_FLOAT_EQ(player_->Life, life);
            EXPECT_TRUE(EventsOf(84).empty());
            player_->MovementState = 0;
            continue;
        }
        EXPECT_FLOAT_EQ(player_->Life, life * 0.75f);
        EXPECT_NEAR(dogAt.x, stood.x, 0.01f) << "the dog lands on him";
        EXPECT_NEAR(dogAt.z, stood.z, 0.01f);
        EXPECT_EQ(player_->MoveMode, MOVE_WALK);
        EXPECT_EQ(dog_->LandingTarget, 1) << "the leap keeps its course";
        ASSERT_EQ(EventsOf(84).size(), 1u);
        EXPECT_EQ(EventsOf(84)[0].words[0], player_->ID);
        EXPECT_EQ(EventsOf(84)[0].words[1], dog_->ID);
    }
    // The victim dies in the dog's hold: the dog is called off and the attack ends.
    dog_->AnimalState = 15;
    player_->Life = 0.0f;
    EXPECT_EQ(attack.Update(), 0);
    EXPECT_EQ(dog_->SeizedUnit, nullptr);
}

// The hold through the game's frame: the seized soldier's held state fills the dog's meter from a
// tenth of its life at the dog's savage rate, keeps him on the dog, and at the maximum the level
// hears event 60 once, the dog lets go with its life back, and the soldier has his item again and
// stands up.
TEST_F(DogAttackTest, TheHoldFillsTheDogsMeterUntilTheLevelHearsTheSoldierSavaged)
{
    CHLOInventory* const held = player_->CurrentItem;
    CBehaviourAnimalAttack attack(dog_);
    PlayerAhead(150.0f, 0.0f);
    attack.Start();
    ASSERT_EQ(attack.Update(), 1);
    ASSERT_EQ(dog_->SeizedUnit, player_);
    EXPECT_FLOAT_EQ(dog_->Life, dog_->MaxLife * 0.1f);
    EXPECT_EQ(player_->CurrentItem, player_->Items[0]) << "the first slot's item in hand";
    Events().clear();
    float meter = dog_->Life;
    int frames = 0;
    while (dog_->SeizedUnit == player_ && frames < 2000) {
        Frames(1);
        ++frames;
        if (dog_->SeizedUnit == player_) {
            EXPECT_GE(dog_->Life, meter) << "the meter only grows, frame " << frames;
            meter = dog_->Life;
        }
    }
    ASSERT_EQ(dog_->SeizedUnit, nullptr) << "the dog let go";
    EXPECT_GT(frames, 30) << "the meter takes its time";
    ASSERT_EQ(EventsOf(60).size(), 1u);
    EXPECT_EQ(EventsOf(60)[0].words[0], player_->ID);
    EXPECT_EQ(player_->SeizedBy, nullptr);
    EXPECT_FLOAT_EQ(dog_->Life, dog_->MaxLife);
    EXPECT_EQ(player_->CurrentItem, held) << "the item comes back to the hand";
    Frames(30);
    EXPECT_EQ(EventsOf(60).size(), 1u) << "told once";
    EXPECT_EQ(player_->MovementState, 3) << "let go, the soldier leaves the looping savaged state and stands";
}

// A soldier strangling someone loses his hold instead of being seized.
TEST_F(DogAttackTest, AStranglerIsReleasedInsteadOfSeized)
{
    auto* victim = FindAs<CHLOGrunt>("SleepingGuard");
    ASSERT_NE(victim, nullptr);
    PlayerAhead(150.0f, 0.0f);
    player_->SetStrangleVictim(victim);
    ASSERT_NE(player_->IsStrangling(), 0);
    const float life = player_->Life;
    g_damageLog.lastReleaseRule = -1;
    CBehaviourAnimalAttack attack(dog_);
    attack.Start();
    attack.Update();
    EXPECT_NE(g_damageLog.lastReleaseRule, -1) << "the hold's release was asked of the strangled soldier";
    EXPECT_EQ(dog_->SeizedUnit, nullptr);
    EXPECT_FLOAT_EQ(player_->Life, life);
    player_->SetStrangleVictim(nullptr);
}

// The targeting step: the bite flag while the target is within 200 units in the cone; the attack
// sound at most every 500 ms; a frozen dog turns on the spot instead of running.
TEST_F(DogAttackTest, TheBiteFlagAndTheAttackSoundFollowTheTargetInReach)
{
    PlayerAhead(150.0f, 0.0f);
    dog_->UpdateTargeting();
    EXPECT_EQ(dog_->BiteFlag, 1);
    const uint32_t next = dog_->NextAttackSoundTime;
    EXPECT_EQ(next, GameMilliseconds() + 500);
    dog_->UpdateTargeting();
    EXPECT_EQ(dog_->NextAttackSoundTime, next) << "no second sound within 500 ms";
    PlayerAhead(250.0f, 0.0f);
    dog_->UpdateTargeting();
    EXPECT_EQ(dog_->BiteFlag, 0) << "beyond the unarmed reach";
    PlayerAhead(-150.0f, 0.0f);
    dog_->UpdateTargeting();
    EXPECT_EQ(dog_->BiteFlag, 0) << "behind the dog";

    PlayerAhead(600.0f, 0.0f);
    dog_->Flags |= 0x10;  // frozen
    CBehaviourAnimalAttack attack(dog_);
    attack.Start();
    attack.Update();
    EXPECT_EQ(dog_->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    dog_->Flags &= ~0x10u;
}

// The scent hunt through the game's frame: a dog that is not on alert leaves a trail alone; on
// alert it takes the nearest footprint and follows the trail mark by mark; a mark laid anew under
// the trail ends it there.
TEST_F(DogAttackTest, AnAlertDogFollowsAScentTrailAndStopsAtAReusedMark)
{
    ASSERT_NE(g_pTraceMarks, nullptr);
    g_pDetectionMonitor->alarmOn = 0;
    player_->UnitStateFlags |= UNITF_NOTTARGETABLE;
    const FVEC3 far{600.0f, 5.0f, 600.0f};
    player_->SetPosition(&far, 1);
    dog_->ClearThreats();
    FVEC3 here;
    dog_->GetPosition(&here);
    constexpr int kFirst = 1000, kMarks = 4;
    TraceMark* marks = &g_pTraceMarks->marks[kFirst];
    for (int i = 0; i < kMarks; ++i) {
        TraceMark& m = marks[i];
        ASSERT_EQ(m.Kind, TRACE_FREE);
        m.Kind = TRACE_FOOTPRINT;
        m.Maker = player_;
        m.ExpiryTime = GameMilliseconds() + 600000;
        m.Position = FVEC3{here.x - 90.0f * static_cast<float>(i), here.y, here.z + 100.0f + 20.0f * static_cast<float>(i)};
        if (i > 0) {
            marks[i - 1].NextMark = &m;
            marks[i - 1].NextGeneration = m.Generation;
        }
    }
    dog_->SetAlertness(PASSIVE, 1);
    Frames(40);
    EXPECT_EQ(dog_->Scent.trail.mark, -1) << "not on alert";

    dog_->SetAlertness(ALERT, 1);
    int frames = 0;
    while (dog_->Scent.trail.mark != kFirst + 2 && frames < 400) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(dog_->Scent.trail.mark, kFirst + 2) << "followed along the links";

    ++marks[3].Generation;  // the trail's last entry taken for another mark
    Frames(300);
    EXPECT_EQ(dog_->Scent.trail.mark, -1);
    EXPECT_EQ(dog_->Scent.ended.mark, kFirst + 2) << "the trail ends at the mark before the reused one";
    FVEC3 now;
    dog_->GetPosition(&now);
    EXPECT_LT(Vec3Length(Vec3Sub(now, marks[2].Position)), 120.0f) << "the dog walked to it";
    for (int i = 0; i < kMarks; ++i) marks[i] = TraceMark{};
    player_->UnitStateFlags &= ~UNITF_NOTTARGETABLE;
}

// The scent search keeps the nearest mark the dog can see from its head: a footprint inside the
// crate beside the player's start is hidden, and a farther one on open ground is taken instead
// (the world's cast answers 1 for a clear line).
TEST_F(DogAttackTest, TheScentSearchKeepsTheNearestMarkTheDogCanSee)
{
    ASSERT_NE(g_pTraceMarks, nullptr);
    ClearTraceMarks(g_pTraceMarks);
    FVEC3 here;
    dog_->GetPosition(&here);
    struct Case {
        const char* what;
        FVEC3 at;
        bool seen;
    };
    const Case cases[] = {
        {"inside the crate by the player's start", {-440.0f, 5.0f, -950.0f}, false},
        {"on open ground north of the dog, by the crawl passage", {-556.0f, 16.5f, 395.0f}, true},
    };
    float hiddenSq = 0.0f, seenSq = 0.0f;
    for (int i = 0; i < 2; ++i) {
        TraceMark& m = g_pTraceMarks->marks[i];
        m.Kind = TRACE_FOOTPRINT;
        m.Maker = player_;
        m.ExpiryTime = GameMilliseconds() + 600000;
        m.Position = cases[i].at;
        float sq = 0.0f;
        EXPECT_EQ(scent::IsCandidate(*dog_, i, &sq), cases[i].seen) << cases[i].what;
        (cases[i].seen ? seenSq : hiddenSq) = Vec3LengthSq(Vec3Sub(cases[i].at, here));
    }
    ASSERT_LT(hiddenSq, seenSq) << "the hidden mark is the nearer one";
    scent::Pass pass;
    int32_t found = -1;
    for (int calls = 0; found == -1 && calls < 100; ++calls) found = scent::FindScentMark(*dog_, pass);
    EXPECT_EQ(found, 1);
    ClearTraceMarks(g_pTraceMarks);
}

}  // namespace dogattacktest
