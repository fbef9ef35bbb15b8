// The demo guards' senses in the running game (the level started and stepped through the game's
// own frame): a shot passing over a guard puts it on alert, the guards' heads follow what they
// are told to look at, and the AI's slices keep the player's door in reach and the guards' light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Core/Angles.h"
#include "DemoObjectsSupport.h"
#include "FileTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "Core/Hash.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/ArrestBehaviour.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "media/movie/ConversationManager.h"
#include "media/movie/SpeechQueue.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/Stats.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "ai/Behaviour.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/Weather.h"

namespace demoguardsensestest {

using demoobjects::DemoObjectsTest;

class DemoGuardSensesTest : public DemoObjectsTest {
protected:
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    // A straight shot from the shooter's position across the point 150 above the guard.
    static CProjectile* ShootOver(CHLOGrunt* guard, CHLO* shooter, CHLO* item)
    {
        FVEC3 at;
        guard->GetPosition(&at);
        _PROJECTILEINFO info;
        info.Clear();
        info.kind = CProjectile::KIND_STRAIGHT;
        info.flags = CProjectile::FLAG_COLLIDES;
        info.start = FVEC3{at.x - 300.0f, at.y + 150.0f, at.z};
        info.target = FVEC3{at.x + 300.0f, at.y + 150.0f, at.z};
        info.speed = 3000.0f;
        info.heading = 90.0f;
        info.shooter = shooter;
        info.userObject = item;
        return g_pProjectileManager->Fire(info);
    }
    // Loads the demo data's conversation (written by owconv from data/conversations/Demo.txt) after
    // the level's first frame and starts it on the two yard guards; the slot, or -1.
    int StartYardConversation(CHLOGrunt*& first, CHLOGrunt*& second)
    {
        first = Soldier("PatrolGuard");
        second = Soldier("SleepingGuard");
        if (g_pConversationManager == nullptr || first == nullptr || second == nullptr) return -1;
        RunTheLevelsFirstFrame();
        if (g_pConversationManager->Load("Data\\Conversations\\Demo.cnv") != 1) return -1;
        CHLO* pair[2] = {first, second};
        return g_pConversationManager->Start(0, pair, 2);
    }
};

TEST_F(DemoGuardSensesTest, AShotPassingOverAGuardPutsItOnAlert)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pProjectileManager, nullptr);
    Frames(2);
    ASSERT_NE(guard->Alertness, ALERT) << "the guard starts calm";
    ASSERT_NE(ShootOver(guard, player, nullptr), nullptr);
    for (int frame = 0; frame < 10 && guard->Alertness != ALERT; ++frame) Frames(1);
    EXPECT_EQ(guard->Alertness, ALERT);
}

TEST_F(DemoGuardSensesTest, AGuardsHeadAndTorsoFollowTheirDesiredRotationsFrameByFrame)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    Frames(2);
    // Told to look aside and hold the look (as the AI does when it watches the player), the head
    // turns there over a few frames and never snaps; the torso turns with it within its limit.
    // The guard's own AI is off and the look held, so nothing else tells its head where to look
    // (a guard holding its post keeps its idle face and looks ahead).
    guard->AIEnabled = 0;
    guard->HeadHoldUntil = GameMilliseconds() + 60000;
    const FVEC3 aside{0.0f, 30.0f, 0.0f};
    guard->SetDesiredHeadRotation(&aside);
    guard->SetDesiredTorsoRotation(FVEC3{0.0f, 60.0f, 0.0f});
    guard->LastSawEnemyTime = GameMilliseconds();
    Frames(1);
    EXPECT_GT(guard->HeadRotation.y, 0.0f);
    EXPECT_LT(guard->HeadRotation.y, 30.0f) << "not at once";
    for (int frame = 0; frame < 60; ++frame) {
        guard->LastSawEnemyTime = GameMilliseconds();
        Frames(1);
    }
    EXPECT_NEAR(guard->HeadRotation.y, 30.0f, 0.01f);
    EXPECT_GT(guard->TorsoRotation.y, 0.0f);
    EXPECT_LE(guard->TorsoRotation.y, 40.0f);
    FVEC3 view, rotation;
    guard->GetViewDirection(&view);
    guard->GetRotation(&rotation);
    const float expected = std::fmod(rotation.y + guard->TorsoRotation.y + guard->HeadRotation.y + 720.0f, 360.0f);
    EXPECT_NEAR(view.y, expected, 0.01f) << "the view is body, torso and head";

    // While the world plays a movie the head looks straight ahead, and turns again after it.
    ASSERT_NE(g_pEnvironment, nullptr);
    const uint32_t flags = g_pEnvironment->GetFlags();
    g_pEnvironment->SetFlags(flags | 0x1u);
    Frames(1);
    EXPECT_EQ(guard->HeadRotation.y, 0.0f) << "straight ahead in a movie";
    EXPECT_EQ(guard->HeadRotation.x, 0.0f);
    g_pEnvironment->SetFlags(flags);
    guard->LastSawEnemyTime = GameMilliseconds();
    Frames(1);
    EXPECT_GT(guard->HeadRotation.y, 0.0f) << "turning to its look again";
}

TEST_F(DemoGuardSensesTest, TheDeveloperKeyShowsTheDebugTextOfTheSoldierNearestTheCentreOnlyInDebugRuns)
{
    const auto press = [] {
        const plat::LPARAM lParam = static_cast<plat::LPARAM>(kSoldierDebugKey) << 16 | 1;
        InputHandleMessage(plat::WM_KEYDOWN, 0, lParam);
        Frames(1);
        InputHandleMessage(plat::WM_KEYUP, 0, lParam);
        Frames(1);
    };
    g_soldierDebugText = SoldierDebugText{};
    {
        ostest::ScopedEnv off("OSTWICK_DEBUG", "0");
        press();
        EXPECT_FALSE(g_soldierDebugText.shown) << "not without OSTWICK_DEBUG=1";
    }
    ostest::ScopedEnv on("OSTWICK_DEBUG", "1");
    press();
    ASSERT_TRUE(g_soldierDebugText.shown);
    Frames(2);
    EXPECT_GT(g_soldierDebugText.linesDrawn, 0) << "drawn in the frame";
    EXPECT_EQ(g_soldierDebugText.soldier, CHLO::IdOf(SoldierNearestScreenCentre()));
    EXPECT_NE(g_soldierDebugText.soldier, -1);
    // The shown soldier's lines name his lights, his route state, his hit flags, his fall and
    // ground state and his zone.
    const CHLOGrunt* shown = AsGrunt(g_pHLOManager->GetHLO(g_soldierDebugText.soldier));
    ASSERT_NE(shown, nullptr);
    char lines[96][128];
    const int count = shown->FormatDebugText(lines, 96);
    for (const char* want : {"Lights: ", "Fall velocity : ", "Height Above Ground : ", "On Ground : 1", "STILL",
                             "Can be targetted", "Current zone: #0x", "Borged : NO", "Routing Status: ",
                             "Destination Type: DESTINATION_", "Nearest (Dyn) Index ", "Can be hit by ray : 1",
                             "Can be hit by sphere : 1"}) {
        bool found = false;
        for (int i = 0; i < count && !found; ++i) found = std::strncmp(lines[i], want, std::strlen(want)) == 0;
        EXPECT_TRUE(found) << want;
    }
    press();
    EXPECT_FALSE(g_soldierDebugText.shown) << "the key toggles it off";
    g_soldierDebugText = SoldierDebugText{};
}

// Two guards at their post that may converse (the demo data's range of 200 does not reach across
// their posts: the test widens it) start talking in the AI's slices: event 36 asks the level, which
// allows it while the yard is calm, then both talk to each other and drop what they watched.
TEST_F(DemoGuardSensesTest, TwoGuardsAtTheirPostStartAConversationInTheAISlices)
{
    CHLOGrunt* first = AsGrunt(g_pHLOManager->GetHLO(22));
    CHLOGrunt* second = AsGrunt(g_pHLOManager->GetHLO(23));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->Player, second->Player);
    RunTheLevelsFirstFrame();
    for (CHLOGrunt* guard : {first, second}) {
        guard->ConversationRange = 100000.0f;
        guard->SetConversationFlag(1);
        guard->NextConversationTime = 0;
        guard->SetAlertness(PASSIVE, 1);
        guard->SetAction(1, HOLD_POSITION);
    }
    // The level vetoes first: asked, the guards go on as they were.
    static LevelFuncs* recording = nullptr;
    recording = g_pLevelTable;
    LevelFuncs vetoing = *g_pLevelTable;
    // A level that says no answers by itself: the demo's script is not asked.
    vetoing.LevelOnEvent = [](int code, int* block) {
        if (code != 36) return recording->LevelOnEvent(code, block);
        Events().push_back(demoobjects::LevelEvent{code, std::vector<int32_t>(block, block + 3)});
        block[2] = 0;
        return 1;
    };
    g_pLevelTable = &vetoing;
    for (int frame = 0; frame < 120 && EventsOf(36).empty(); ++frame) Frames(1);
    ASSERT_FALSE(EventsOf(36).empty());
    EXPECT_EQ(EventsOf(36)[0].words[2], 1) << "allowed unless the level says no";
    EXPECT_EQ(first->Action, HOLD_POSITION);
    EXPECT_EQ(second->Action, HOLD_POSITION);
    EXPECT_EQ(first->ConversationPartner, nullptr);
    g_pLevelTable = recording;
    Events().clear();
    for (int frame = 0; frame < 120 && EventsOf(36).empty(); ++frame) Frames(1);
    const std::vector<demoobjects::LevelEvent> asked = EventsOf(36);
    ASSERT_FALSE(asked.empty()) << "the level is asked";
    const int32_t starter = asked[0].words[0];
    const int32_t partner = asked[0].words[1];
    EXPECT_TRUE((starter == 22 && partner == 23) || (starter == 23 && partner == 22)) << starter << " " << partner;
    EXPECT_EQ(first->Action, TALKING_TO_SOMEONE);
    EXPECT_EQ(second->Action, TALKING_TO_SOMEONE);
    EXPECT_EQ(first->ConversationPartner, second);
    EXPECT_EQ(second->ConversationPartner, first);
    EXPECT_EQ(first->PrimaryTarget, nullptr);
}

// Hats blow off in the wind high up: the guard's slice step, run 320 times, blows his hat off about
// one time in 16 when the weather is windy and he stands 500 or more up; never lower down or
// without wind.
TEST_F(DemoGuardSensesTest, HatsBlowOffOneTimeInSixteenInTheWindHighUp)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pWeather, nullptr);
    StopTheSentry(guard);
    const uint32_t weather = g_pWeather->GetFlags();
    FVEC3 post;
    guard->GetPosition(&post);
    const auto* model = static_cast<const CAnimInstance*>(guard->Instance);
    const int connector = model->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
    ASSERT_GE(connector, 0);
    ASSERT_NE(model->GetConnectorAttachment(connector), nullptr) << "the sentry wears his cap";
    const struct {
        bool windy;
        float height;
        int least, most;
    } cases[] = {{true, 600.0f, 8, 40}, {true, 400.0f, 0, 0}, {false, 600.0f, 0, 0}};
    for (const auto& c : cases) {
        g_pWeather->SetFlags(c.windy ? (weather | 0x8u) : (weather & ~0x8u));
        const FVEC3 at{post.x, c.height, post.z};
        const int32_t before = guard->HatsBlown;
        for (int turn = 0; turn < 320; ++turn) {
            guard->SetPosition(&at, 1);
            guard->UpdateSliceSenses();
        }
        const int32_t blown = guard->HatsBlown - before;
        EXPECT_GE(blown, c.least) << c.windy << " " << c.height;
        EXPECT_LE(blown, c.most) << c.windy << " " << c.height;
        if (c.least > 0) {
            EXPECT_EQ(model->GetConnectorAttachment(connector), nullptr) << "the cap is off his head";
        }
    }
    g_pWeather->SetFlags(weather);
}

// A guard arrests the player's soldier standing unarmed before it: the level is asked (event 59)
// and told (event 60), and both speak line 276 at range 600. Turned away, the guard does not see
// the player and nothing happens.
TEST_F(DemoGuardSensesTest, AGuardArrestsTheUnarmedPlayerItSeesBeforeIt)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    Frames(160);  // past the monitor's first three seconds
    EXPECT_EQ(g_arrestSwitch, 1) << "arrests are allowed from the level's start";
    FVEC3 at;
    guard->GetPosition(&at);
    const FVEC3 front{at.x, at.y, at.z + 200.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    guard->SetRotation(&north);
    player->SetPosition(&front, 1);
    Frames(1);
    guard->PrimaryTarget = player;
    // Nothing in hand (a weapon in hand refuses the arrest).
    player->CurrentItem = nullptr;
    // The arrester looks for the joint the player's own joint scan is at; that cursor moves every
    // frame and may rest on a toe the ground hides (the arrest behaviour tries again next frame).
    // Here it is the chest, where every scan starts.
    player->SearchJoint = 18;
    SpeechQueueInit();
    Events().clear();
    // The answer says whether the arrested rule applied at once; the arrest itself took place.
    player->SubmitToArrest(guard);
    EXPECT_EQ(player->PendingAction, 124) << "the arrested rule is asked for until it applies";
    ASSERT_FALSE(EventsOf(59).empty());
    ASSERT_FALSE(EventsOf(60).empty());
    EXPECT_EQ(EventsOf(60)[0].words[0], player->ID);
    const SpeechQueue& queue = GetSpeechQueue(0);
    ASSERT_EQ(queue.lineCount, 2);
    EXPECT_EQ(queue.lines[0].speaker, guard);
    EXPECT_EQ(queue.lines[1].speaker, player);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(queue.lines[i].eventId, 276);
        EXPECT_EQ(queue.lines[i].range, 600.0f);
    }
    SpeechQueueInit();
    // The guard turned away: the player is out of its sight.
    const FVEC3 south{0.0f, 180.0f, 0.0f};
    guard->SetRotation(&south);
    guard->PrimaryTarget = player;
    Events().clear();
    EXPECT_EQ(player->SubmitToArrest(guard), 0);
    EXPECT_TRUE(EventsOf(60).empty());
}

// A guard arresting the player who sees a quarter of him or less (here none of his joints) walks
// to the observation point 300 from him that sees him best, the nearest such point: on the ring
// between the two.
TEST_F(DemoGuardSensesTest, AnArrestingGuardThatBarelySeesItsTargetWalksToTheBestViewPoint)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pCollectiveManager, nullptr);
    ASSERT_NE(g_pDetectionMonitor, nullptr);
    Frames(40);  // past the arrest's first half second between orders
    guard->AIEnabled = 0;
    FVEC3 at;
    guard->GetPosition(&at);
    const FVEC3 ahead{at.x, at.y, at.z + 700.0f};
    player->SetPosition(&ahead, 1);
    Frames(1);
    g_pDetectionMonitor->alarmOn = 1;
    guard->PrimaryTarget = player;
    g_pCollectiveManager->UpdateMembership(guard);
    ASSERT_NE(guard->VisibleJoints, nullptr);
    *guard->VisibleJoints = 0;
    ASSERT_LE(guard->GetTargetSeenFraction(), 0.25f);
    FVEC3 best;
    ASSERT_EQ(guard->GetBestViewPoint(&best), 1);
    EXPECT_NEAR(std::hypot(best.x - ahead.x, best.z - ahead.z), 300.0f, 1.0f);
    EXPECT_LT(best.z, ahead.z - 250.0f) << "the nearest of the points that see him";
    CBehaviourArrest arrest(guard);
    ASSERT_EQ(arrest.CanStart(), 1);
    arrest.Start();
    arrest.Update();
    const FVEC3& goal = guard->MoveInfo.GetDestination();
    EXPECT_NEAR(goal.x, best.x, 1.0f);
    EXPECT_NEAR(goal.z, best.z, 1.0f);
}

// A guard facing the player standing still before him sees him close up as well as farther off,
// with his head straight ahead or turned to the player's face (as units look at one another when
// they talk); behind the guard's back the player is not seen.
TEST_F(DemoGuardSensesTest, AGuardSeesThePlayerStandingBeforeHimCloseUpAndFarOff)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    StopTheSentry(guard);
    guard->AIEnabled = 0;
    FVEC3 at;
    guard->GetPosition(&at);
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    const FVEC3 ahead{0.0f, 0.0f, 0.0f};
    struct Case {
        float distance;  // north of the guard, who faces north; negative: behind him
        bool faceHim;    // the guard's head turned to the player's face
        int seen;
    } cases[] = {{60.0f, false, 1}, {100.0f, false, 1}, {200.0f, false, 1}, {60.0f, true, 1},
                 {100.0f, true, 1}, {-100.0f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.faceHim ? " face" : " ahead"));
        guard->SetRotation(&north);
        const FVEC3 spot{at.x, at.y, at.z + c.distance};
        player->SetPosition(&spot, 1);
        guard->SetDesiredHeadRotation(&ahead);
        guard->HeadRotation = ahead;
        Frames(3);
        if (c.faceHim) {
            FVEC3 face;
            ASSERT_TRUE(player->GetJointPosition(kUnitHeadJoint, &face));
            guard->HeadHoldUntil = GameMilliseconds() + 60000;
            guard->LookAt(&face);
            for (int frame = 0; frame < 30; ++frame) Frames(1);
        }
        // As the talk offer asks (the chest joint, the ray, the cone) and as the arrest asks.
        EXPECT_EQ(guard->CanSee(player, 16, 1, 0, 0, 0, 0), c.seen);
        EXPECT_EQ(guard->CanSee(player, 18, 1, 1, 0, 0, 0), c.seen);
    }
}

// The guards think with the game's own behaviours.
class DemoThinkingGuardsTest : public DemoGuardSensesTest {
protected:
    BehaviourFactory BrainFactory() const override { return &CreateGameBehaviour; }
};

// A guard of the plain uniform class idling at his post sees an officer of his side (uniform class
// 8; the demo's uniforms stop at 2, so the yard's uniform is given that class here) close before
// him: he chooses the salute and salutes once its second has passed. An officer who steps out of
// his view before then is not saluted, and the choice is dropped.
TEST_F(DemoThinkingGuardsTest, AGuardSalutesAnOfficerInViewAfterASecondOrDropsTheSalute)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* officer = Soldier("SleepingGuard");
    auto* uniform = static_cast<CHLOInventory*>(Find("YardUniform"));
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(officer, nullptr);
    ASSERT_NE(uniform, nullptr);
    ASSERT_NE(uniform->uniform, nullptr);
    StopTheSentry(guard);
    // The player shut in room A, out of every guard's sight.
    const FVEC3 away{0.0f, 2.0f, -2500.0f};
    Soldier("PlayerSoldier")->SetPosition(&away, 1);
    officer->SetAlertness(PASSIVE, 1);
    ASSERT_NE(officer->AddItem(uniform, officer, 1), nullptr);
    officer->WearUniform(uniform);
    UniformStat officers = *uniform->uniform;
    officers.uniformClass = 8;
    struct Restore {
        CHLOInventory* item;
        const UniformStat* stat;
        ~Restore() { item->uniform = stat; }
    } restore{uniform, uniform->uniform};
    uniform->uniform = &officers;
    ASSERT_EQ(CHLOGrunt::GetUniformClass(officer), 8);
    ASSERT_EQ(CHLOGrunt::GetUniformClass(guard), 1);
    Frames(260);  // past the first 5 s in which a soldier may salute
    ASSERT_EQ(g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmOn : 0, 0);

    const FVEC3 north{0.0f, 0.0f, 0.0f};
    auto placeOfficer = [&](float dz) {
        FVEC3 at;
        guard->GetPosition(&at);
        const FVEC3 there{at.x, at.y, at.z + dz};
        officer->SetPosition(&there, 1);
    };
    auto chooseSalute = [&] {
        guard->SetRotation(&north);
        guard->SaluteTime = 0;
        guard->SaluteTarget = nullptr;
        placeOfficer(200.0f);
        for (int frame = 0; frame < 150 && guard->SaluteTarget == nullptr; ++frame) Frames(1);
    };
    chooseSalute();
    ASSERT_EQ(guard->SaluteTarget, officer) << "chosen";
    const uint32_t due = guard->SaluteTime;
    EXPECT_EQ(due - GameMilliseconds(), 1000u) << "chosen in the frame just run";
    const int32_t before = guard->Salutes;
    Frames(40);  // 800 ms: not yet
    EXPECT_EQ(guard->Salutes, before);
    EXPECT_EQ(guard->SaluteTime, due);
    // The guard's next turn in the AI's slices after the second salutes.
    for (int frame = 0; frame < 150 && guard->Salutes == before; ++frame) Frames(1);
    EXPECT_EQ(guard->Salutes, before + 1) << "saluted";
    EXPECT_GT(guard->LastSaluteTime, due) << "after the second";
    EXPECT_EQ(guard->SaluteTime, 0u);

    // The next may come 5 s after the last: chosen again, then the officer walks behind the guard.
    Frames(260);
    chooseSalute();
    ASSERT_EQ(guard->SaluteTarget, officer);
    placeOfficer(-200.0f);
    for (int frame = 0; frame < 150 && guard->SaluteTime != 0; ++frame) Frames(1);
    EXPECT_EQ(guard->SaluteTime, 0u) << "the choice is dropped";
    EXPECT_EQ(guard->Salutes, before + 1) << "out of view: no salute";
}

// The guards' own senses in the frame: the patrol guard hears a noise the player makes (its AI
// slice listens) and turns to it on alert; the sleeping guard at its post sees the player across
// the yard by itself, keeps him in its records and is raised to ALERT by what it sees.
TEST_F(DemoThinkingGuardsTest, GuardsHearAndSeeThePlayerByThemselvesInTheFrame)
{
    CHLOGrunt* patrol = Soldier("PatrolGuard");
    CHLOGrunt* post = Soldier("SleepingGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(patrol, nullptr);
    ASSERT_NE(post, nullptr);
    ASSERT_NE(player, nullptr);
    patrol->PerceptionOff = 1;  // the patrol guard only listens
    Frames(2);
    ASSERT_EQ(patrol->Alertness, PASSIVE);
    ASSERT_EQ(post->Alertness, PASSIVE);
    // The seated guard sits with his back to the player's start; he is turned to face it.
    FVEC3 seat;
    post->GetPosition(&seat);
    const FVEC3 towardThePlayer{0.0f, 180.0f, 0.0f};
    post->PlaceAt(&seat, &towardThePlayer);
    post->BaseRotation = towardThePlayer;
    FVEC3 at;
    player->GetPosition(&at);
    NoiseEventRequest noise;
    noise.x = at.x;
    noise.y = at.y;
    noise.z = at.z;
    noise.radius = 1500.0f;
    noise.duration = 3000;
    noise.source = player;
    noise.kind = 1;
    noise.forced = 8;
    ASSERT_NE(g_pNoiseEventManager->AddEvent(noise), 0);
    for (int frame = 0; frame < 60 && patrol->Alertness == PASSIVE; ++frame) Frames(1);
    EXPECT_EQ(patrol->Alertness, ALERT) << "heard";
    EXPECT_EQ(patrol->GetCurrentBehaviourType(), BEHAVIOUR_HEARING);
    EXPECT_EQ(patrol->PrimaryTarget, nullptr) << "heard, not seen";
    for (int frame = 0; frame < 100 && post->Alertness == PASSIVE; ++frame) Frames(1);
    EXPECT_EQ(post->Alertness, ALERT) << "raised by what it sees";
    bool seen = false;
    for (const SeenTarget& record : post->SeenTargets) seen = seen || record.target == player;
    EXPECT_TRUE(seen) << "the player in its records";
}

// The demo data's conversation, loaded by the conversation code and started on the two yard
// guards: each real soldier takes his actor's
// lines and plays them in their windows (the patrol guard two, the sleeping one one); when both are
// silent the level hears event 50 for the slot and viewport 0 is back on camera 0.
TEST_F(DemoGuardSensesTest, TheDemoConversationsLinesReachTheTwoYardGuards)
{
    CHLOGrunt* first = nullptr;
    CHLOGrunt* second = nullptr;
    const int slot = StartYardConversation(first, second);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(first), 1);
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(second), 1);
    const int playedFirst = first->SpeechLinesPlayed;
    const int playedSecond = second->SpeechLinesPlayed;
    Events().clear();
    auto finished = [&] {
        for (const demoobjects::LevelEvent& e : EventsOf(kConversationFinishedEvent))
            if (e.words[0] == slot) return true;
        return false;
    };
    int frames = 0;
    for (; frames < 500 && !finished(); ++frames) Frames(1);
    ASSERT_TRUE(finished()) << "the level hears the conversation end";
    EXPECT_GT(frames, 300) << "not before the last line's window (7.7 s) ends";
    EXPECT_EQ(first->SpeechLinesPlayed - playedFirst, 2);
    EXPECT_EQ(second->SpeechLinesPlayed - playedSecond, 1);
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(first), 0);
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(second), 0);
    EXPECT_EQ(g_pCameraManager->GetActiveCamera(0), 0);
    g_pConversationManager->Reset();
}

// A guard shot dead in the middle of his line falls silent: the level hears that his speech
// stopped (event 35), his voice is cut off on the sound device and no later line of his plays
// from the body, while his partner's conversation still runs to its end.
TEST_F(DemoGuardSensesTest, AGuardKilledWhileSpeakingFallsSilent)
{
    ASSERT_NE(g_pSoundManager, nullptr);
    CHLOGrunt* first = nullptr;
    CHLOGrunt* second = nullptr;
    const int slot = StartYardConversation(first, second);
    ASSERT_GE(slot, 0);
    const int played = first->SpeechLinesPlayed;
    for (int frames = 0; frames < 300 && first->SpeechLinesPlayed == played; ++frames) Frames(1);
    ASSERT_EQ(first->SpeechLinesPlayed, played + 1) << "his first line plays in the frame";
    ASSERT_EQ(g_pSoundManager->IsSoundPlaying(first->SoundKey), 1);
    Events().clear();
    first->TakeDamage(first->Life + 1000.0f, nullptr, 0);
    ASSERT_LE(first->Life, 0.0f);
    bool stopped = false;
    for (const demoobjects::LevelEvent& e : EventsOf(35)) stopped = stopped || e.words[0] == first->ID;
    EXPECT_TRUE(stopped) << "the level hears his speech stopped";
    EXPECT_EQ(g_pSoundManager->IsSoundPlaying(first->SoundKey), 0) << "his voice is cut off";
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(first), 0);
    auto finished = [&] {
        for (const demoobjects::LevelEvent& e : EventsOf(kConversationFinishedEvent))
            if (e.words[0] == slot) return true;
        return false;
    };
    for (int frames = 0; frames < 500 && !finished(); ++frames) Frames(1);
    EXPECT_TRUE(finished()) << "the conversation still ends";
    EXPECT_EQ(first->SpeechLinesPlayed, played + 1) << "no later line plays from the body";
    EXPECT_EQ(g_pSoundManager->IsSoundPlaying(first->SoundKey), 0);
    g_pConversationManager->Reset();
}

}  // namespace demoguardsensestest

namespace demoguardsensestest {

// Placed units keep the facing their layout gives them as the one they return to: the patrol
// guard stands turned to 90, the others at 0; turned away and told to face his base again, the
// guard turns back to 90 in the frame and holds his post.
TEST_F(DemoGuardSensesTest, PlacedUnitsTurnBackToTheirPlacedFacing)
{
    const struct {
        const char* name;
        float yaw;
    } placed[] = {{"PatrolGuard", 90.0f}, {"SleepingGuard", 0.0f}, {"PlayerSoldier", 0.0f}, {"GuardDog", 0.0f}};
    for (const auto& p : placed) {
        CHLO* hlo = Find(p.name);
        ASSERT_NE(hlo, nullptr) << p.name;
        ASSERT_TRUE(hlo->IsUnit()) << p.name;
        EXPECT_NEAR(std::fabs(::AngleDifference(static_cast<CHLOUnit*>(hlo)->BaseRotation.y, p.yaw)), 0.0f, 0.01f)
            << p.name << " is placed facing " << p.yaw;
    }
    CHLOGrunt* guard = Soldier("PatrolGuard");
    Frames(2);
    guard->AIEnabled = 0;
    FVEC3 at;
    guard->GetPosition(&at);
    const FVEC3 away{0.0f, 0.0f, 0.0f};
    guard->PlaceAt(&at, &away);
    guard->SetAction(0, TURN_ON_SPOT_TO_BASE_ROTATION);
    for (int frame = 0; frame < 90 && guard->Action != HOLD_POSITION; ++frame) Frames(1);
    EXPECT_EQ(guard->Action, HOLD_POSITION) << "the turn ends";
    FVEC3 facing;
    guard->GetRotation(&facing);
    EXPECT_LT(std::fabs(::AngleDifference(facing.y, 90.0f)), 2.0f) << "facing " << facing.y;
}

// The level's disguise threshold, set through its script row, decides the disguise word of the
// spotting event the level hears about the player each frame: the player wears no uniform (class
// 1), so he is undisguised below any threshold above 1 and counts as disguised at 1.
TEST_F(DemoGuardSensesTest, TheLevelsDisguiseThresholdDecidesWhetherThePlayerIsUndisguised)
{
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    const GameFuncs& game = *GetGameFuncs();
    const struct {
        int32_t threshold;
        int32_t undisguised;
    } cases[] = {{3, 1}, {2, 1}, {1, 0}};
    for (const auto& c : cases) {
        game.SetDisguiseThreshold(c.threshold);
        EXPECT_EQ(game.GetDisguiseThreshold(), c.threshold);
        Events().clear();
        Frames(1);
        int32_t word = -1;
        for (const demoobjects::LevelEvent& e : EventsOf(37))
            if (e.words.size() >= 4 && e.words[0] == player->ID && e.words[1] == -1) word = e.words[3];
        EXPECT_EQ(word, c.undisguised) << "threshold " << c.threshold;
        EXPECT_EQ(DetectionUndisguised(player), c.undisguised) << "threshold " << c.threshold;
    }
}

}  // namespace demoguardsensestest
