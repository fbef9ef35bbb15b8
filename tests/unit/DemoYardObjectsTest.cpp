// The demo yard's game objects in the running game (the demo level started through the game's own
// frame): a physical crate pushed by hits, the oil drum's destruction with its blast, pieces and
// level event, a board pushed along a track and turned over time, the hut's two-step fall into
// its ruin, the target's moves and hits, and a save with a tumbling crate, a destroyed drum and a
// fallen hut restored into a fresh level start and saved again to the same bytes, the common
// part's restore rules as a table, and a record whose object is gone skipped by its size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "DemoObjectsSupport.h"
#include "Core/Hash.h"
#include "world/WorldLinks.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "dynamics/DynOwnerQuery.h"
#include "FileTestSupport.h"
#include "dynamics/PropPool.h"
#include "dynamics/SimpleDynObject.h"
#include "media/sound/Sound.h"
#include "objects/Building.h"
#include "objects/Feature.h"
#include "objects/PlayLevelSettings.h"
#include "objects/Target.h"
#include "objects/TraceMarks.h"
#include "objects/GruntMoveStep.h"
#include "objects/HLOGrunt.h"
#include "media/anim/AnimManager.h"
#include "PlayerInputTestSupport.h"
#include "shell/InterfaceMode.h"
#include "player/LocalPlayer.h"
#include "platform/os/Os.h"
#include "render/SpriteRender.h"
#include "player/SpawnSystem.h"
#include "shell/Game.h"
#include "shell/GameLinks.h"
#include "player/script/LevelModule.h"
#include "shell/Mission.h"
#include "shell/SaveState.h"
#include "world/BlastManager.h"
#include "objects/HLOManager.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "world/LadderList.h"
#include "world/EnvInstance.h"
#include "world/ParticleManager.h"
#include "world/Zone.h"

namespace demoyardobjectstest {

using demoobjects::DemoObjectsTest;

class DemoYardObjectsTest : public DemoObjectsTest {
protected:
    static const Blast* BlastOf(const CHLO* source) {
        for (uint32_t i = 0; i < g_pBlastManager->GetCapacity(); ++i) {
            const Blast* blast = g_pBlastManager->GetBlast(i);
            if (blast != nullptr && (blast->flags & BLASTF_LIVE) != 0 && blast->source == source) return blast;
        }
        return nullptr;
    }
    // The base priorities of the pieces in flight.
    static std::vector<uint32_t> PiecePriorities() {
        std::vector<uint32_t> priorities;
        for (int i = 0; i < g_pPropPool->Capacity(); ++i) {
            const PropPiece* piece = g_pPropPool->PieceAt(i);
            if (piece != nullptr && piece->InUse()) priorities.push_back(piece->basePriority);
        }
        return priorities;
    }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
};

TEST_F(DemoYardObjectsTest, APhysicalCrateIsPushedByHitsAndPushes) {
    auto* crate = FindAs<CHLOFeature>("YardCrate2");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->Dynamics, nullptr) << "instance flag 0x200000 and the Crate record give it a body";
    EXPECT_EQ(crate->HasDynamics, 1);
    // The impulses act at the next physics step: a hit of 300 on the 20 kg crate gives it 5 m/s
    // (500 units a second) along the blow.
    FVEC3 before, angular, after;
    crate->Dynamics->GetVelocityState(before, angular);
    const FVEC3 north{0, 0, 1};
    crate->Hit(&north, 300.0f, nullptr);
    Frames(1);
    crate->Dynamics->GetVelocityState(after, angular);
    EXPECT_NEAR(after.z - before.z, 500.0f, 100.0f) << "a third of the blow along the direction";
    // Thrown up first, so that the slope's friction takes nothing from the push's step.
    const FVEC3 up{0, 1, 0};
    crate->Hit(&up, 300.0f, nullptr);
    Frames(2);
    FVEC3 at;
    crate->GetPosition(&at);
    const FVEC3 east{at.x + 300.0f, at.y, at.z};  // pushed from the east: it goes west
    crate->Dynamics->GetVelocityState(before, angular);
    crate->Push(&east, 1000.0f);
    Frames(1);
    crate->Dynamics->GetVelocityState(after, angular);
    EXPECT_NEAR(after.x - before.x, -500.0f, 100.0f) << "a tenth of the push";
    Frames(3);
    crate->GetPosition(&after);
    EXPECT_NE(after.x, at.x) << "the body moves its instance";
}

TEST_F(DemoYardObjectsTest, TheOilDrumBlowsUpThrowsPiecesAndTellsTheLevel) {
    auto* drum = FindAs<CHLOFeature>("OilDrum");
    auto* board = FindAs<CHLOFeature>("YardFence1");
    auto* crate = FindAs<CHLOFeature>("YardCrate1");
    ASSERT_NE(drum, nullptr);
    ASSERT_NE(board, nullptr);
    FVEC3 at;
    drum->GetPosition(&at);
    const int calls = g_pPropPool->CallCount();
    drum->Destroy(nullptr, 15.0f, 0, 0);
    EXPECT_FLOAT_EQ(drum->Life, 25.0f) << "life left: nothing more";
    EXPECT_EQ(BlastOf(drum), nullptr);
    drum->Destroy(nullptr, 100.0f, 0, 0);
    EXPECT_FLOAT_EQ(drum->Life, 0.0f);
    EXPECT_EQ(drum->Flags & HLOF_ACTIVE, 0u);
    const Blast* blast = BlastOf(drum);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->flags & 0x25B1Au, 0x25B1Au);
    EXPECT_FLOAT_EQ(blast->position.y, at.y + 75.0f);
    EXPECT_FLOAT_EQ(blast->radius, 400.0f);
    EXPECT_FLOAT_EQ(blast->damage, 120.0f);
    EXPECT_EQ(blast->owner, drum);
    EXPECT_EQ(g_pPropPool->CallCount(), calls + 1);
    for (uint32_t priority : PiecePriorities()) EXPECT_EQ(priority, 0x3FFFFFFFu);
    ASSERT_EQ(EventsOf(EvFeatureDestroyed::code).size(), 1u);
    EXPECT_EQ(EventsOf(EvFeatureDestroyed::code)[0].words, (std::vector<int32_t>{13, -1}));

    // A board whose pieces take the wider mask, broken by a crate.
    board->Flags |= HLOF_WIDEPIECES;
    board->Destroy(crate, 1000.0f, 0, 0);
    EXPECT_EQ(g_pPropPool->CallCount(), calls + 2);
    bool wide = false;
    for (uint32_t priority : PiecePriorities()) wide |= priority == 0x4FFFFFFFu;
    EXPECT_TRUE(wide);
    EXPECT_EQ(EventsOf(EvFeatureDestroyed::code).back().words, (std::vector<int32_t>{14, 10}));
    EXPECT_EQ(BlastOf(board), nullptr) << "no blast in a fence's object stat";
}

TEST_F(DemoYardObjectsTest, ABoardPushedAlongItsTrackNeverLeavesItAndScrapesWhileItMoves) {
    auto* board = FindAs<CHLOFeature>("YardFence2");
    ASSERT_NE(board, nullptr);
    FVEC3 start;
    board->GetPosition(&start);
    const FVEC3 end{start.x + 200.0f, start.y, start.z};
    board->SetTrack(&end, &start, 20.0f, 1);
    EXPECT_FLOAT_EQ(board->TrackLength, 200.0f);
    EXPECT_FLOAT_EQ(board->TrackAngle, 0.5f * 3.14159265f);
    // The level script gives the track its scrape loop: event 1 of the features' bank, whose
    // sample is in the level's sound cache (copied with the level's files).
    g_pSoundManager->SetSoundCache("Demo.sch");
    board->ScrapeBank = g_pSoundManager->LoadSoundBank("Features.sbk", 0);
    ASSERT_NE(board->ScrapeBank, nullptr);
    board->ScrapeSound = 1;
    int moves = 0;
    for (int i = 0; i < 12; ++i) {
        const int moved = board->PushAlongTrack(nullptr, 10.0f, 40.0f);  // its side part is dropped
        FVEC3 at;
        board->GetPosition(&at);
        EXPECT_GE(at.x, start.x - 1e-3f);
        EXPECT_LE(at.x, end.x + 1e-3f);
        EXPECT_FLOAT_EQ(at.z, start.z) << "on the track";
        EXPECT_FLOAT_EQ(at.y, start.y);
        moves += moved;
        if (moved != 0) { EXPECT_NE(g_pSoundManager->FindEmitter(board->ScrapeEmitter), nullptr) << i; }
    }
    EXPECT_GT(moves, 0);
    // Pushed on at the end of the track: held, and the scrape stops.
    for (int i = 0; i < 40 && board->PushAlongTrack(nullptr, 10.0f, 0.0f) != 0; ++i) {
    }
    FVEC3 at;
    board->GetPosition(&at);
    EXPECT_EQ(board->PushAlongTrack(nullptr, 10.0f, 0.0f), 0);
    EXPECT_EQ(board->ScrapeEmitter, 0u);
    EXPECT_LE(at.x, end.x + 1e-3f);
}

TEST_F(DemoYardObjectsTest, RotateToBlendsOverItsTime) {
    auto* board = FindAs<CHLOFeature>("YardFence2");
    ASSERT_NE(board, nullptr);
    const FVEC3 turned{0, 90, 0};
    board->RotateTo(&turned, 1000);
    Frames(25);
    FVEC3 rotation;
    board->GetRotation(&rotation);
    EXPECT_GT(rotation.y, 30.0f);
    EXPECT_LT(rotation.y, 60.0f) << "half way through the blend";
    Frames(30);
    board->GetRotation(&rotation);
    EXPECT_NEAR(rotation.y, 90.0f, 0.01f);
    EXPECT_EQ(board->RotateStartTime, -1);
}

TEST_F(DemoYardObjectsTest, TheHutFallsInTwoStepsIntoItsRuin) {
    auto* hut = FindAs<CHLOBuilding>("Hut");
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(hut->DestroyedInstance, nullptr);
    CEnvInstance* whole = hut->Instance;
    FVEC3 at;
    hut->GetPosition(&at);
    hut->Hit(nullptr, 500.0f, nullptr);
    EXPECT_FLOAT_EQ(hut->Life, 300.0f);
    hut->Hit(nullptr, 500.0f, nullptr);
    EXPECT_FLOAT_EQ(hut->Life, 0.0f);
    EXPECT_NE(hut->Flags & HLOF_FALLING, 0u);
    EXPECT_EQ(EventsOf(EvBuildingDamaged::code).size(), 2u);
    ASSERT_EQ(EventsOf(EvBuildingDestroyed::code).size(), 1u);
    EXPECT_EQ(EventsOf(EvBuildingDestroyed::code)[0].words, (std::vector<int32_t>{16, -1}));
    hut->Hit(nullptr, 500.0f, nullptr);
    EXPECT_EQ(EventsOf(EvBuildingDamaged::code).size(), 2u) << "a hit while it falls does nothing";
    EXPECT_FALSE(hut->ShowsDestroyedModel());
    const uint32_t particles = g_pParticleManager->GetLiveCount();
    // The slices run the building's step: the next after a second finishes the fall.
    Frames(60);
    EXPECT_EQ(hut->Flags & HLOF_FALLING, 0u);
    EXPECT_TRUE(hut->ShowsDestroyedModel());
    EXPECT_NE(hut->Instance, whole);
    EXPECT_EQ(hut->DestroyedInstance, whole);
    EXPECT_NE(whole->flags & INSTF_HIDDEN, 0u);
    EXPECT_EQ(hut->Instance->flags & (INSTF_HIDDEN | INSTF_DISABLED), 0u);
    FVEC3 ruin;
    hut->GetPosition(&ruin);
    EXPECT_NEAR(ruin.x, at.x, 1e-3f);
    EXPECT_NEAR(ruin.z, at.z, 1e-3f);
    EXPECT_EQ(EventsOf(EvBuildingDestroyed::code).size(), 2u) << "event 7 at both steps";
    EXPECT_NE(hut->Flags & HLOF_ACTIVE, 0u) << "with a destroyed model it stays";
    EXPECT_GT(g_pParticleManager->GetLiveCount(), particles) << "smoke";
}

TEST_F(DemoYardObjectsTest, TheTargetMovesWhenRestingAndTellsTheLevelWhoHitIt) {
    auto* target = FindAs<CHLOTarget>("RangeTarget");
    CHLO* crate = Find("YardCrate3");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetFlags, CHLOTarget::kBack) << "the stat's first flags: resting at its start";
    target->Move(0.0f);
    EXPECT_EQ(target->TargetFlags, CHLOTarget::kBack) << "already back";
    target->Move(1.0f);
    EXPECT_EQ(target->TargetFlags, CHLOTarget::kMoving);
    Frames(20);
    target->Move(0.0f);
    EXPECT_EQ(target->TargetFlags, CHLOTarget::kMoving) << "told to go back while it moves: ignored";
    Frames(200);
    EXPECT_EQ(target->TargetFlags, 0);
    FVEC3 at;
    target->GetPosition(&at);
    EXPECT_NEAR(at.x, target->EndPosition.x, 1e-3f);

    target->Hit(nullptr, 10.0f, nullptr);
    EXPECT_TRUE(EventsOf(EvTargetHit::code).empty()) << "no attacker, no event";
    target->Hit(nullptr, 10.0f, crate);
    ASSERT_EQ(EventsOf(EvTargetHit::code).size(), 1u);
    EXPECT_EQ(EventsOf(EvTargetHit::code)[0].words, (std::vector<int32_t>{17, 12}));
}

TEST_F(DemoYardObjectsTest, ASaveRestoredIntoAFreshLevelStartSavesBackTheSameBytes) {
    auto* crate = FindAs<CHLOFeature>("YardCrate3");
    auto* drum = FindAs<CHLOFeature>("OilDrum");
    auto* hut = FindAs<CHLOBuilding>("Hut");
    ASSERT_NE(crate, nullptr);
    drum->Destroy(nullptr, 1000.0f, 0, 0);
    hut->Hit(nullptr, 2000.0f, nullptr);
    Frames(60);
    ASSERT_TRUE(hut->ShowsDestroyedModel());
    const FVEC3 up{0, 1, 0};
    crate->Hit(&up, 300.0f, nullptr);  // 5 m/s up for the 20 kg crate
    Frames(3);
    ASSERT_EQ(crate->Dynamics->IsAwake(), 1) << "tumbling when saved";
    g_pPlayLevelSettings->SetLevel(2);
    // How the crates lie: two at rest on the slope, one in the air.
    const char* const crates[] = {"YardCrate1", "YardCrate2", "YardCrate3"};
    std::vector<_MATRIX> lying;
    for (const char* name : crates) lying.push_back(Find(name)->Instance->worldMatrix);
    const std::vector<uint8_t> first = Save();

    // Loaded as the game loads a save: the level starts again and restores it (the restore's
    // events, sent during the level start, are read from the event log).
    levelShutDown();
    g_pPlayLevelSettings->SetLevel(0);
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    const std::string log = root_ + "/events.log";
    {
        ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
        EventLogReset();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        EventLogReset();
    }
    std::ifstream logFile(log);
    const std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(g_pPlayLevelSettings->GetLevel(), 2) << "the header's difficulty";
    auto* restoredDrum = FindAs<CHLOFeature>("OilDrum");
    auto* restoredHut = FindAs<CHLOBuilding>("Hut");
    EXPECT_EQ(restoredDrum->Life, 0.0f);
    EXPECT_EQ(restoredDrum->Flags & HLOF_ACTIVE, 0u);
    EXPECT_EQ(BlastOf(restoredDrum), nullptr) << "broken again without its blast";
    EXPECT_NE(logged.find("event 9 13 -1"), std::string::npos) << "event 9 all the same\n" << logged;
    EXPECT_TRUE(restoredHut->ShowsDestroyedModel());
    EXPECT_EQ(logged.find("event 7 "), std::string::npos) << "the restore swaps the model without events";
    // Each crate's model lies as its body does, tilt and all (the saved angles alone hold no
    // roll, and a body asleep would never turn it back).
    for (size_t i = 0; i < lying.size(); ++i) {
        const _MATRIX& was = lying[i];
        const _MATRIX& now = Find(crates[i])->Instance->worldMatrix;
        const float a[] = {was._11, was._12, was._13, was._21, was._22, was._23, was._31, was._32, was._33,
                           was._41, was._42, was._43};
        const float b[] = {now._11, now._12, now._13, now._21, now._22, now._23, now._31, now._32, now._33,
                           now._41, now._42, now._43};
        for (size_t k = 0; k < std::size(a); ++k) EXPECT_NEAR(b[k], a[k], k < 9 ? 1e-5f : 1e-3f) << crates[i] << " " << k;
    }
    const std::vector<uint8_t> second = Save();
    ASSERT_EQ(first.size(), second.size());
    size_t differ = kSaveChainOffset;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the saves first differ at byte " << differ;

    // owsave prints the object records field by field.
    const std::string owsave = plat::ProgramDirectory() + "/owsave";
    if (!std::filesystem::exists(owsave)) return;
    const std::string path = root_ + "/objects.sav";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(second.data()),
                                                static_cast<std::streamsize>(second.size()));
    int code = -1;
    const std::string dump = filetest::RunCommand(owsave + " dump " + path + " --objects 2>&1", code);
    EXPECT_EQ(code, 0) << dump;
    for (const char* text : {"record at 27796: feature 15", "CHLOFeature: Life 0 LinearX 0", "building 16",
                             "CHLOBuilding: Life 0", "door 1", "CHLODoor: DoorFlags 0x",
                             "type 2 player 0 flags 0x200"})
        EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
}

// A saved game brings the mission back as it was: the level makes its objectives and map again,
// and the save's states lie over them (the second objective shown, the first not yet done).
TEST_F(DemoYardObjectsTest, TheMissionsObjectivesComeBackWithASavedGame) {
    ASSERT_NE(g_pMission, nullptr);
    ASSERT_EQ(g_pMission->objectiveCount, 2);
    MissionObjective* second = g_pMission->FindObjective(1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->flags & OBJ_SHOWN, 0);
    // Shown as the level's script shows it, through the script-function table.
    GetGameFuncs()->MissionShowObjective(1, 1);
    ASSERT_NE(second->flags & OBJ_SHOWN, 0);
    Save();
    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    ASSERT_NE(g_pMission, nullptr);
    ASSERT_EQ(g_pMission->objectiveCount, 2);
    EXPECT_EQ(g_pMission->FindObjective(0)->targetUnit, Find("Hut"));
    EXPECT_NE(g_pMission->FindObjective(1)->flags & OBJ_SHOWN, 0) << "the saved state, not the new one";
    EXPECT_EQ(g_pMission->FindObjective(0)->flags & OBJ_COMPLETED, 0);
    EXPECT_EQ(g_pMission->markers.count, 1) << "the map comes back with its marker";
}

bool ListedAsMover(const CZone* zone, const CEnvInstance* instance) {
    for (const CEnvInstance* i = zone != nullptr ? zone->movingList : nullptr; i != nullptr; i = i->nextMover)
        if (i == instance) return true;
    return false;
}

// The common part's restore rules on the yard's fence board, one row each: the saved record taken
// from the board, changed as the row says, restored over the running board.
TEST_F(DemoYardObjectsTest, TheCommonRestoreRules) {
    CHLO* board = Find("YardFence1");
    CHLO* hut = Find("Hut");
    ASSERT_NE(board, nullptr);
    ASSERT_NE(hut, nullptr);
    CGameLinks& links = GameLinks();
    HLOCommonState saved;
    links.GetHLOCommonState(board, saved);
    CEnvInstance* zone = board->ParentInstance;
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(saved.parentInstanceId, 0u);
    CEnvInstance* other = hut->Instance;
    const uint32_t otherId = links.GetInstanceId(other);
    ASSERT_NE(otherId, 0u);
    const FVEC3 moved{saved.position.x + 40.0f, saved.position.y, saved.position.z};

    struct Rule {
        const char* name;
        void (*live)(CHLO* board);                 // done to the running board first
        void (*change)(HLOCommonState& record, uint32_t otherId, const FVEC3& moved);
        bool (*holds)(const CHLO* board, const CEnvInstance* zone, const CEnvInstance* other, const FVEC3& moved);
    };
    const Rule rules[] = {
        {"an inactive record switches the object off",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3&) { r.hloFlags &= ~HLOF_ACTIVE; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3&) {
             return (b->Flags & HLOF_ACTIVE) == 0 && !GameLinks().IsHLOActive(b) &&
                    g_pHLOManager->GetActiveList(b->Player, b->Type) != b;
         }},
        {"an active record switches it on again",
         [](CHLO* b) { b->Activate(0); },
         nullptr,
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3&) {
             return (b->Flags & HLOF_ACTIVE) != 0 && GameLinks().IsHLOActive(b);
         }},
        {"the object's two words come back",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3&) { r.words[0] = 1234; r.words[1] = 5678; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3&) {
             return b->ActivationTime == 1234u && b->Timer == 5678u;
         }},
        {"the parent is found by its instance id",
         [](CHLO* b) { b->ParentInstance = nullptr; },
         nullptr,
         [](const CHLO* b, const CEnvInstance* z, const CEnvInstance*, const FVEC3&) { return b->ParentInstance == z; }},
        {"the zone source named by id",
         nullptr,
         [](HLOCommonState& r, uint32_t id, const FVEC3&) { r.zoneSourceId = id; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance* o, const FVEC3&) { return b->LightSource == o; }},
        {"the zone source marked as the parent",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3&) { r.zoneSourceId = 0xFFFFFFFFu; },
         [](const CHLO* b, const CEnvInstance* z, const CEnvInstance*, const FVEC3&) { return b->LightSource == z; }},
        {"no parent: nothing after the words is restored",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3& m) { r.parentInstanceId = 0; r.position = m; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3& m) {
             FVEC3 at;
             b->GetPosition(&at);
             return at.x != m.x;
         }},
        {"the place comes back",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3& m) { r.position = m; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3& m) {
             FVEC3 at;
             b->GetPosition(&at);
             return at.x == m.x && at.y == m.y && at.z == m.z;
         }},
        {"the owned-static and animated bits stay as the running instance has them",
         [](CHLO* b) { b->Instance->stateFlags |= INSTS_OWNEDSTATIC; },
         [](HLOCommonState& r, uint32_t, const FVEC3&) {
             r.stateFlags = (r.stateFlags & ~INSTS_OWNEDSTATIC) | INSTS_ANIMATED;
         },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3&) {
             return (b->Instance->stateFlags & INSTS_OWNEDSTATIC) != 0 && (b->Instance->stateFlags & INSTS_ANIMATED) == 0;
         }},
        {"the between-zones and sphere-valid bits are cleared",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3&) { r.stateFlags |= INSTS_BETWEENZONES | INSTS_SPHEREVALID; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3&) {
             return (b->Instance->stateFlags & (INSTS_BETWEENZONES | INSTS_SPHEREVALID)) == 0;
         }},
        {"a live instance between zones is detached first",
         [](CHLO* b) {
             // Hung again under its parent as the world hangs an instance flagged as between
             // zones: it waits in the world root's list, not its zone's.
             CEnvInstance* i = b->Instance;
             i->Detach();
             i->flags |= INSTF_BETWEENZONES;
             b->ParentInstance->AddChild(i);
             i->flags &= ~INSTF_BETWEENZONES;
             EXPECT_TRUE(ListedAsMover(g_pRootZone, i));
             EXPECT_NE(i->stateFlags & INSTS_BETWEENZONES, 0u);
         },
         nullptr,
         [](const CHLO* b, const CEnvInstance* z, const CEnvInstance*, const FVEC3&) {
             const CEnvInstance* i = b->Instance;
             return i->parent == z && ListedAsMover(z->zone, i) && !ListedAsMover(g_pRootZone, i) &&
                    (i->stateFlags & INSTS_BETWEENZONES) == 0;
         }},
        {"other saved state bits come back",
         nullptr,
         [](HLOCommonState& r, uint32_t, const FVEC3&) { r.stateFlags |= INSTS_NOCULL; },
         [](const CHLO* b, const CEnvInstance*, const CEnvInstance*, const FVEC3&) {
             return (b->Instance->stateFlags & INSTS_NOCULL) != 0;
         }},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        if (rule.live != nullptr) rule.live(board);
        HLOCommonState record = saved;
        if (rule.change != nullptr) rule.change(record, otherId, moved);
        links.RestoreHLOCommonState(board, record);
        EXPECT_TRUE(rule.holds(board, zone, other, moved)) << rule.name;
        // Back as it was for the next row.
        board->Instance->stateFlags &= ~INSTS_OWNEDSTATIC;
        links.RestoreHLOCommonState(board, saved);
        board->SetLightSource(zone);
    }
}

// A save record naming an object the level no longer has (here: the drum's identifier changed to
// one no object holds) is skipped by its size: the records after it are restored all the same.
TEST_F(DemoYardObjectsTest, ARecordWhoseObjectIsGoneIsSkippedByItsSize) {
    auto* drum = FindAs<CHLOFeature>("OilDrum");
    auto* hut = FindAs<CHLOBuilding>("Hut");
    drum->Destroy(nullptr, 1000.0f, 0, 0);
    hut->Hit(nullptr, 2000.0f, nullptr);
    Frames(60);
    ASSERT_TRUE(hut->ShowsDestroyedModel());
    const int32_t drumId = drum->ID;
    Save();

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    // The object block: records one after another, each as long as its type's record.
    bool renamed = false;
    // Behind the spawn block (the level's block is empty).
    for (size_t at = kSaveChainOffset + SpawnPointTable::kSaveSize; at + 8 <= g_pGame->saveBufferSize;) {
        int32_t id, type;
        std::memcpy(&id, g_pGame->saveBuffer + at, 4);
        std::memcpy(&type, g_pGame->saveBuffer + at + 4, 4);
        if (type < 0 || type > 15 || HLORecordSize(type) == 0) break;
        if (id == drumId && type == HLOT_FEATURE) {
            const int32_t gone = 4321;
            std::memcpy(g_pGame->saveBuffer + at, &gone, 4);
            renamed = true;
            break;
        }
        at += HLORecordSize(type);
    }
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    auto* freshDrum = FindAs<CHLOFeature>("OilDrum");
    EXPECT_GT(freshDrum->Life, 0.0f) << "nothing restored into the drum";
    EXPECT_NE(freshDrum->Flags & HLOF_ACTIVE, 0u);
    EXPECT_TRUE(FindAs<CHLOBuilding>("Hut")->ShowsDestroyedModel()) << "the records after it are read in step";
    EXPECT_EQ(FindAs<CHLOBuilding>("Hut")->Life, 0.0f);
}

// A save holding fewer records of a type than the fresh level has objects of it (a crate the save
// walk passed over) is read with the counts the save brings, so the records after it stay in step.
TEST_F(DemoYardObjectsTest, ARestoreReadsTheRecordCountsOfTheSaveNotOfTheFreshLevel) {
    auto* hut = FindAs<CHLOBuilding>("Hut");
    hut->Hit(nullptr, 2000.0f, nullptr);
    Frames(60);
    ASSERT_TRUE(hut->ShowsDestroyedModel());
    CHLO* crate = Find("YardCrate1");
    crate->Instance->flags |= kInstanceNotSaved;
    Save();
    crate->Instance->flags &= ~kInstanceNotSaved;

    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    EXPECT_TRUE(FindAs<CHLOBuilding>("Hut")->ShowsDestroyedModel()) << "the building's record read in step";
    EXPECT_EQ(FindAs<CHLOBuilding>("Hut")->Life, 0.0f);
    EXPECT_GT(FindAs<CHLOFeature>("YardCrate1")->Life, 0.0f);
}

// The player's soldier run forward over the yard's grass by the forward key: the walk's foot
// events fire from the soldier's frame, so his steps make the run's noise and leave a trail of
// footprints on the grass; while a movie holds the animation events back he leaves none.
TEST_F(DemoYardObjectsTest, ThePlayersStepsOnTheYardsGrassMakeNoiseAndLeaveAFootprintTrail) {
    ASSERT_NE(g_pTraceMarks, nullptr);
    CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(player, nullptr);
    g_interfaceMode = IM_PLAY;
    const auto footprints = [&] {
        std::vector<const TraceMark*> found;
        for (const TraceMark& m : g_pTraceMarks->marks)
            if (m.Kind == TRACE_FOOTPRINT && m.Maker == player) found.push_back(&m);
        return found;
    };
    constexpr int kKeyForward = 0x11;
    struct Case {
        const char* what;
        int eventsOn;
        bool steps;
    } cases[] = {{"a movie holds the events back", 0, false}, {"in play", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_footsteps.Clear();
        const size_t before = footprints().size();
        g_AnimEventsEnabled = c.eventsOn;
        HoldControlKey(CONTROL_FORWARD, kKeyForward, true);
        Frames(60);
        HoldControlKey(CONTROL_FORWARD, kKeyForward, false);
        Frames(10);
        g_AnimEventsEnabled = 1;
        const std::vector<const TraceMark*> laid = footprints();
        if (!c.steps) {
            EXPECT_TRUE(g_footsteps.steps.empty());
            EXPECT_EQ(laid.size(), before);
            continue;
        }
        ASSERT_FALSE(g_footsteps.steps.empty());
        EXPECT_EQ(g_footsteps.steps.back().soldier, player->ID);
        EXPECT_EQ(g_footsteps.steps.back().noise, 500.0f) << "a running step's noise";
        EXPECT_EQ(g_footsteps.steps.back().noiseMs, 1000u);
        ASSERT_GE(laid.size(), before + 2) << "the left foot's prints";
        int chained = 0;
        for (const TraceMark* m : laid) chained += NextOnTrail(m) != nullptr ? 1 : 0;
        EXPECT_GE(chained, 1) << "the prints form a trail";
    }
}

// The game's table: a mark laid at t for 30000 ms is still there at the frame that reaches
// t + 30000 and freed, with the link to it, by the first frame after.
TEST_F(DemoYardObjectsTest, TheFrameFreesATraceMarkOnceItsTimeHasPassed) {
    ASSERT_NE(g_pTraceMarks, nullptr);
    CHLO* crate = Find("YardCrate1");
    const uint32_t laid = GameMilliseconds();
    TraceMark* older = AddTraceMark(g_pTraceMarks, crate, 0, TRACE_FOOTPRINT, 60000);
    TraceMark* mark = AddTraceMark(g_pTraceMarks, crate, 0, TRACE_FOOTPRINT, 30000);
    ASSERT_EQ(NextOnTrail(older), mark);
    // The clock taken to one frame before the mark's end, as a long wait would.
    g_pGameClock->SetAccumulatedTicks(static_cast<int64_t>(laid + 30000 - 20) * g_pGameClock->GetFrequency() / 1000);
    // A slow frame (a loaded machine, the sanitizer build) may add its own few milliseconds: the
    // mark is there at every frame up to its time and gone at the first one after.
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        if (GameMilliseconds() > laid + 30000) break;
        EXPECT_EQ(mark->Kind, TRACE_FOOTPRINT) << GameMilliseconds();
    }
    ASSERT_GT(GameMilliseconds(), laid + 30000);
    EXPECT_EQ(mark->Kind, TRACE_FREE);
    EXPECT_EQ(older->NextMark, nullptr);
    EXPECT_EQ(older->Kind, TRACE_FOOTPRINT);
}

// The level start filled the one settings record: play level 2 scales by the tables' third
// entries.
TEST_F(DemoYardObjectsTest, TheLevelStartFillsThePlayLevelSettings) {
    ASSERT_NE(g_pPlayLevelSettings, nullptr);
    g_pPlayLevelSettings->SetLevel(2);
    EXPECT_FLOAT_EQ(g_pPlayLevelSettings->GetModifierA(CPlayLevelSettings::kCurrentLevel), 2.0f);
    EXPECT_FLOAT_EQ(g_pPlayLevelSettings->GetModifierB(CPlayLevelSettings::kCurrentLevel), 1.5f);
    EXPECT_EQ(GameLinks().GetDifficulty(), 2) << "the save header's difficulty reads it";
}

// The seams answered by the real objects in the running game: the world's owner queries, the
// physics' owner queries, the cut-scene queries, and a blast reaching a crate through its slice.
TEST_F(DemoYardObjectsTest, TheSeamsAnswerFromTheLevelsObjects) {
    auto* crate = FindAs<CHLOFeature>("YardCrate3");
    CHLO* door = Find("DoorB");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(door, nullptr);
    CWorldLinks& links = WorldLinks();
    EXPECT_EQ(links.GetOwnerId(crate), 12);
    EXPECT_EQ(links.GetOwnerFlags(crate) & 0x1u, 0x1u) << "active";
    EXPECT_EQ(links.GetHLO(12), crate);
    EXPECT_EQ(links.GetModelInstance(crate), crate->Instance);
    EXPECT_EQ(links.GetSide(crate), 0);
    FVEC3 at, own;
    ASSERT_TRUE(links.GetObjectPosition(crate, at));
    crate->GetPosition(&own);
    EXPECT_EQ(at.x, own.x);

    // The physics asks the instance's owner: a crate stands in the way and is no rider.
    EXPECT_EQ(DynOwnerActsAsObstacle(crate->Instance), 1);
    EXPECT_EQ(DynOwnerSkipsBikeCrash(crate->Instance), 0);

    // The cut-scenes find the door by its script name.
    ASSERT_NE(g_cutSceneObjectQueries.findByScriptName, nullptr);
    EXPECT_EQ(g_cutSceneObjectQueries.findByScriptName(CalcHashNoCase("DoorB")), door);
    EXPECT_EQ(g_cutSceneObjectQueries.getIdFromScriptName(CalcHashNoCase("DoorB")), 1);
    EXPECT_EQ(g_cutSceneObjectQueries.getType(door), static_cast<int>(HLOT_DOOR));

    // The drum's blast reaches the crate beside it through the crate's slice, which keeps the
    // blast's number.
    auto* drum = FindAs<CHLOFeature>("OilDrum");
    drum->Destroy(nullptr, 1000.0f, 0, 0);
    const Blast* blast = BlastOf(drum);
    ASSERT_NE(blast, nullptr);
    const int32_t number = blast->number;
    Frames(20);
    EXPECT_EQ(links.GetLastBlast(crate), number);
}

// A level's map sheet is read into the running game's mission on its device (here a sheet the
// level's folder holds), and a sheet that does not read leaves no map rather than an empty one.
TEST_F(DemoYardObjectsTest, TheMapSheetALevelNamesIsReadIntoTheMission) {
    ASSERT_NE(g_pMission, nullptr);
    GetGameFuncs()->MissionLoadMapImages("KeyHole.img");
    ASSERT_NE(g_pMission->mapImage, nullptr);
    EXPECT_GT(g_pMission->mapImage->GetSpriteCount(), 0);
    EXPECT_EQ(g_pMission->mapImage->GetPageCount(), 1);
    Frames(1);
    testing::internal::CaptureStderr();
    GetGameFuncs()->MissionLoadMapImages("NoSuchMap.img");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_pMission->mapImage, nullptr);
}

// The ladder list of the running level asks the level's own objects through the world's seam: a
// ladder is registered through the object that owns its model. (The noise ring's case runs on
// the units, the kind that listens.)
TEST_F(DemoYardObjectsTest, ALadderIsRegisteredThroughItsOwner) {
    ASSERT_NE(g_pLadderList, nullptr);
    const auto make = [](const char* model, const char* name, const char* stat, const FVEC3& at) {
        HLODefLease def;
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, model, "model name");
        _HLODEF::CopyName(def->ScriptName, sizeof def->ScriptName, name, "script name");
        def->ScriptNameHash = CalcHashNoCase(name);
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat, "stat name");
        def->StatType = 4;  // a feature's stat
        def->Position = at;
        def->ID = g_pHLOManager->GetNextFreeID();
        def->Flags = HLOF_ACTIVE;
        return g_pHLOManager->CreateHLO(*def);
    };
    CHLO* crate = Find("YardCrate1");

    // A ladder model's owner registers when it is made: its ends come from the owner's
    // instance's connectors 3 and 4.
    const int before = g_pLadderList->GetCount();
    CHLO* ladderOwner = make("Ladder", "YardLadder", "Fence", FVEC3{250.0f, 200.0f, -650.0f});
    ASSERT_NE(ladderOwner, nullptr);
    ASSERT_EQ(g_pLadderList->GetCount(), before + 1);
    const Ladder& ladder = g_pLadderList->Get(before);
    FVEC3 base;
    ladderOwner->GetPosition(&base);
    EXPECT_EQ(ladder.owner, ladderOwner);
    EXPECT_NEAR(ladder.foot.x, base.x, 1e-3f);
    EXPECT_NEAR(ladder.foot.y, base.y, 1e-3f);
    EXPECT_NEAR(ladder.foot.z, base.z - 40.0f, 1e-3f);
    EXPECT_NEAR(ladder.head.y - ladder.foot.y, 300.0f - kLadderHeadRaise, 1e-3f) << "on the rungs below the top";
    EXPECT_NEAR(ladder.head.z, base.z, 1e-3f);
    EXPECT_NEAR(ladder.heading, 0.0f, 1e-3f) << "climbed facing the rungs, from the foot's side";
    // A crate's model has no ladder connectors: nothing is added.
    EXPECT_EQ(g_pLadderList->Register(crate), 1);
    EXPECT_EQ(g_pLadderList->GetCount(), before + 1);

    // The level switches the made ladder off and on through its script row; characters find
    // only a ladder that is on.
    int index = -1, end = 0;
    EXPECT_EQ(GetGameFuncs()->LadderSetEnabled(ladderOwner->ID, 0), 1);
    EXPECT_NE(g_pLadderList->Get(before).flags & LADDER_OFF, 0u);
    Frames(1);
    g_pLadderList->FindNearestEnd(ladder.foot, &index, &end);
    EXPECT_NE(index, before);
    EXPECT_EQ(GetGameFuncs()->LadderSetEnabled(ladderOwner->ID, 1), 1);
    g_pLadderList->FindNearestEnd(ladder.foot, &index, &end);
    EXPECT_EQ(index, before);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(GetGameFuncs()->LadderSetEnabled(crate->ID, 1), 0);
}

}  // namespace demoyardobjectstest
