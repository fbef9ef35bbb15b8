// The watch and check behaviours on test units and bare soldiers in the small walled world of the
// behaviour tests: suspicion and investigation, the identity checks, the search of pockets, the
// arrest, the bikers' behaviours and the guard dog's attack with its targeting step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AnimalAttackBehaviour.h"
#include "ai/brain/ArrestBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/BikeBehaviours.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/brain/SearchInventoryBehaviour.h"
#include "ai/brain/WatchBehaviours.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/SoldierPapers.h"
#include "objects/Stats.h"
#include "tests/support/TestUnit.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "shell/screens/HUDMessages.h"
#include "tools/owenv/NavText.h"
#include "world/NoiseEventManager.h"
#include "world/RegionManager.h"

namespace watchchecktest {

const char kOpenTree[] =
    "node 0 0 1 0 0 400\n"
    "node 3 0 - -200 -200 200\nnode 3 1 - 200 -200 200\nnode 3 2 - -200 200 200\nnode 3 3 - 200 200 200\n"
    "markers 4\nblocked 0\n";

std::vector<int> g_events;
std::vector<std::vector<int>> g_blocks;
int g_answer68 = 0;
int g_answer78 = 0;
int Record(int code, int* block)
{
    g_events.push_back(code);
    const LevelEventInfo& info = GetLevelEventInfo(code);
    g_blocks.emplace_back(block != nullptr ? std::vector<int>(block, block + info.wordCount) : std::vector<int>{});
    if (block != nullptr && code == 68) block[2] = g_answer68;
    if (block != nullptr && code == 78) block[1] = g_answer78;
    return 0;
}

int Count(int code)
{
    int n = 0;
    for (int c : g_events) n += c == code ? 1 : 0;
    return n;
}

std::vector<std::string> g_lines;
void Observe(const CHLOUnit* /*unit*/, const char* kind, const char* text) { g_lines.push_back(std::string(kind) + " " + text); }

bool Said(const char* text)
{
    for (const std::string& l : g_lines)
        if (l == text) return true;
    return false;
}

bool Logged(const std::string& prefix)
{
    for (const std::string& l : g_lines)
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

class WatchCheckTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        Wait(5000);
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        g_blocks.clear();
        g_lines.clear();
        g_answer68 = 0;
        g_answer78 = 0;
        g_localSide = 0;
        g_pDetectionMonitor = &monitor_;
        g_pCollectiveManager = &collective_;
        g_pRegionManager = &regions_;
        navtext::TreeFile file;
        std::string error;
        ASSERT_TRUE(navtext::ParseQtd(kOpenTree, file, error)) << error;
        const std::vector<uint8_t> bytes = navtext::WriteQtd(file);
        tree_ = ParseQuadTree(bytes.data(), bytes.size(), &error);
        ASSERT_NE(tree_, nullptr) << error;
        g_pQuadTree = tree_.get();
        markers_ = std::make_unique<CMarkerManager>(4u);
        const FVEC3 at[4] = {{-200, 0, -200}, {200, 0, -200}, {-200, 0, 200}, {200, 0, 200}};
        for (uint32_t i = 0; i < 4; ++i) {
            markers_->SetMarkerPosition(i, at[i]);
            markers_->GetMarker(i)->flags = RMF_QUADTREE;
        }
        g_pMarkerManager = markers_.get();
        router_ = std::make_unique<CRouter>(4u);
        g_pRouter = router_.get();
        g_hudMessagesShown.shown.clear();
        SetMovementObserver(&Observe);
        std::memcpy(savedRelation_, g_sideRelation, sizeof savedRelation_);
        for (int a = 0; a < kSideCount; ++a)
            for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a != b ? 1 : 0;
    }
    void TearDown() override
    {
        SetMovementObserver(nullptr);
        soldiers_.clear();
        if (manager_ != nullptr) manager_->PurgeHLOs();
        for (CLocalPlayer& p : g_localPlayers) {
            p.controlledUnit = nullptr;
            p.controlSuspended = 0;
            p.camera = nullptr;
        }
        g_pQuadTree = nullptr;
        g_pMarkerManager = nullptr;
        g_pRouter = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pCollectiveManager = nullptr;
        g_pRegionManager = nullptr;
        g_pLevelTable = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        std::memcpy(g_sideRelation, savedRelation_, sizeof savedRelation_);
        ObjectWorldTest::TearDown();
    }
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player = 1)
    {
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = player;
        def->StartWaypoint = -1;
        def->KindParam(HLOKP_AITYPE).i = -1;
        CHLO* made = manager_->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        auto* unit = made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
        if (unit != nullptr) {
            unit->MoveInfo.AllocMemory();
            unit->SetCanMove(1);
            unit->MoveMode = MOVE_WALK;
            unit->FieldOfView = 120.0f;
            unit->VerticalFieldOfView = 120.0f;
            for (int32_t type = 0; type < kBehaviourTypes; ++type) unit->Brain->DelBehaviour(type);
        }
        return unit;
    }
    // The unit holds the target in a seen-target record at full recognition.
    static void Knows(CHLOUnit* unit, CHLO* target)
    {
        unit->AddSeenTarget(target, 1);
        for (SeenTarget& r : unit->SeenTargets)
            if (r.target == target) r.recognition = 1.0f;
        unit->PrimaryTarget = target;
    }
    // A bare soldier registered with the manager (so that saves find it by identifier).
    CHLOGrunt* Soldier(uint8_t player, const FVEC3& at)
    {
        const int32_t id = manager_->GetNextFreeID();
        soldiers_.emplace_back(CHLOGrunt::MakeBare(player, id, 100.0f));
        CHLOGrunt* s = soldiers_.back().get();
        s->LastPosition = at;  // a bare soldier has no instance to place
        s->MoveMode = MOVE_WALK;
        return s;
    }
    void Wait(uint32_t ms)
    {
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }
    // Regions are added first and read back with R once all are in (the array is rebuilt after
    // every addition).
    int32_t Box(const char* name, const FVEC3& centre, float half, int32_t restriction, int32_t itemCheck)
    {
        _REGION r;
        r.kind = REGION_BOX;
        r.nameHash = CalcHash(name);
        r.box.centre = centre;
        r.box.halfExtents = FVEC3{half, 200.0f, half};
        r.scriptWords[0] = static_cast<uint32_t>(restriction);
        r.scriptWords[2] = static_cast<uint32_t>(itemCheck);
        return regions_.Add(r);
    }
    _REGION* R(int32_t index)
    {
        regions_.ArrayFromList(0);
        return regions_.GetRegion(index);
    }

    int32_t savedRelation_[kSideCount][kSideCount] = {};
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    LevelFuncs table_{};
    CDetectionMonitor monitor_;
    CCollectiveManager collective_;
    CRegionManager regions_;
    std::unique_ptr<CQuadTree> tree_;
    std::unique_ptr<CMarkerManager> markers_;
    std::unique_ptr<CRouter> router_;
    std::vector<std::unique_ptr<CHLOGrunt>> soldiers_;
};

// ---- Suspicion and investigation --------------------------------------------------------------

// A crawling player watched from the start: the 2418 remark once the watch passes 7.5 s, the
// alarm (monitor on, a shout) once it reaches 15 s; the guard faces him within 400 units.
TEST_F(WatchCheckTest, SuspicionRemarksAtSevenAndAHalfSecondsAndRaisesTheAlarmAtFifteen)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{0, 0, -300});
    CHLOGrunt* player = Soldier(0, FVEC3{0, 0, 0});
    g_localPlayers[0].controlledUnit = player;
    player->MoveMode = MOVE_CRAWL;
    Knows(guard, player);
    CBehaviourSuspicion suspicion(guard);
    ASSERT_EQ(suspicion.CanStart(), 1);
    suspicion.Start();
    EXPECT_TRUE(Said("say 2485")) << "the first remark of a fresh watch";
    // Steps of 500 ms: the watch lands on 7500 ms exactly, and that update makes the remark.
    int remarkAt = -1;
    for (int step = 1; step <= 40; ++step) {
        Wait(500);
        const bool had = Said("say 2418");
        const int answer = suspicion.Update();
        if (!had && Said("say 2418")) remarkAt = step * 500;
        if (answer == 0) {
            EXPECT_EQ(step * 500, 15000) << "the alarm once 15 s are reached";
            break;
        }
        EXPECT_EQ(guard->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    }
    EXPECT_EQ(remarkAt, 7500) << "the update that reaches 7500 ms";
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(suspicion.GetWatchTime(), 15000u);
    EXPECT_EQ(Count(52), 1) << "one shout";
    EXPECT_EQ(player->Conspicuousness, 3) << "crawling";
    EXPECT_NE(player->GruntFlags2 & GRUNTF2_CONSPICUOUS, 0u) << "marked for the shout";
}

// Who is watched: a player-controlled soldier only (investigate takes any soldier); a disguised
// player who walks, carries nothing and whom the level clears (78 answered 0) never, unless he
// pushed a door open by hand less than 2000 ms ago; an enemy's door is no cause of itself.
TEST_F(WatchCheckTest, SuspicionWatchesOnlyPlayersWhoGiveCause)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{0, 0, -300});
    CHLOGrunt* soldier = Soldier(1, FVEC3{0, 0, 0});
    soldier->MoveMode = MOVE_KNEEL;
    Knows(guard, soldier);
    CBehaviourSuspicion suspicion(guard);
    CBehaviourInvestigate investigate(guard);
    EXPECT_EQ(suspicion.CanStart(), 0) << "no local player controls him";
    EXPECT_EQ(investigate.CanStart(), 1) << "investigate watches any soldier";

    CHLOGrunt* player = Soldier(1, FVEC3{50, 0, 0});  // disguised: the guard's own side
    g_localPlayers[0].controlledUnit = player;
    Knows(guard, player);
    EXPECT_EQ(suspicion.CanStart(), 0);
    EXPECT_EQ(Count(78), 1) << "the level was asked";
    g_answer78 = 1;
    EXPECT_EQ(suspicion.CanStart(), 1) << "the level's answer 1 gives cause";
    EXPECT_EQ(player->Conspicuousness, 1);

    // The disguised player pushes a door open (the door stamps his conspicuous time).
    g_answer78 = 0;
    player->Conspicuousness = 0;
    Wait(100);
    player->ConspicuousTime = GameMilliseconds();
    Wait(1900);
    EXPECT_EQ(suspicion.CanStart(), 1);
    EXPECT_EQ(player->Conspicuousness, 1);
    Wait(200);
    EXPECT_EQ(suspicion.CanStart(), 0) << "2000 ms after the door";

    CHLOGrunt* enemy = Soldier(0, FVEC3{-50, 0, 0});
    g_localPlayers[0].controlledUnit = enemy;
    Knows(guard, enemy);
    enemy->ConspicuousTime = GameMilliseconds();
    EXPECT_EQ(suspicion.CanStart(), 0) << "an enemy walking through a door is judged by his conduct";
    enemy->Sneaking = 1;
    EXPECT_EQ(suspicion.CanStart(), 1) << "sneaking gives cause";
    EXPECT_EQ(enemy->Conspicuousness, 5);
    enemy->Sneaking = 0;

    // Out of sight (behind the guard) nobody is watched.
    enemy->MoveMode = MOVE_CRAWL;
    ASSERT_EQ(suspicion.CanStart(), 1);
    enemy->LastPosition = FVEC3{0, 0, -900};
    EXPECT_EQ(suspicion.CanStart(), 0);
}

// An investigator whose suspect is no longer its primary target walks to him once, then ends with
// event 79 and a 5 s search window; Stop tells the level again.
TEST_F(WatchCheckTest, InvestigateWalksToALostSuspectThenTellsTheLevelTwice)
{
    CHLOTestUnit* ferret = Unit("ferret", FVEC3{0, 0, -300});
    CHLOGrunt* suspect = Soldier(1, FVEC3{0, 0, 100});
    suspect->MoveMode = MOVE_CRAWL;
    Knows(ferret, suspect);
    CBehaviourInvestigate investigate(ferret);
    ASSERT_EQ(investigate.CanStart(), 1);
    investigate.Start();
    EXPECT_EQ(investigate.Update(), 1);
    EXPECT_EQ(investigate.GetWatchTime(), 0u) << "the first update only stamps";
    Wait(1000);
    EXPECT_EQ(investigate.Update(), 1);
    EXPECT_EQ(investigate.GetWatchTime(), 1000u);

    ferret->PrimaryTarget = nullptr;
    EXPECT_EQ(investigate.Update(), 1);
    EXPECT_EQ(investigate.IsLost(), 1);
    EXPECT_EQ(Count(79), 0);
    brain::CancelMove(*ferret);  // the walk has ended
    ferret->Action = HOLD_POSITION;
    EXPECT_EQ(investigate.Update(), 0);
    EXPECT_EQ(Count(79), 1);
    EXPECT_EQ(SearchUntilOf(*ferret), GameMilliseconds() + 5000);
    investigate.Stop();
    EXPECT_EQ(Count(79), 2);
    EXPECT_EQ(g_blocks.back()[0], ferret->ID);

    // The save keeps the watch in the record's word order, the suspect by identifier (the bare
    // soldier is unknown to the manager, so the load finds nobody by it).
    ByteWriter out;
    investigate.Save(out);
    ASSERT_EQ(out.Buffer().size(), static_cast<size_t>(BehaviourSaveSize(BEHAVIOUR_INVESTIGATE)));
    ByteReader id(out.Buffer().data(), out.Buffer().size());
    EXPECT_EQ(id.I32(), suspect->ID);
    CBehaviourInvestigate back(ferret);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    back.Load(in);
    EXPECT_EQ(back.GetWatchTime(), 1000u);
    EXPECT_EQ(back.IsLost(), 1);
}

// ---- Identity checks --------------------------------------------------------------------------

class CheckIdTest : public WatchCheckTest {
protected:
    static void Place(CHLOGrunt* s, const FVEC3& at) { s->LastPosition = at; }
    // What a soldier shows: any object the manager finds by identifier (an object of the tool's
    // kind here, far off), judged by its statistics name.
    CHLO* Papers(const char* name)
    {
        CHLO* item = Unit(name, FVEC3{5000, 0, 5000}, 2);
        if (item != nullptr) item->StatNameHash = CalcHash(name);
        return item;
    }
    // A carried item outside the manager (the search reads the soldier's slots).
    CHLOInventory* Item(const char* name)
    {
        auto stat = std::make_unique<ItemStat>();
        stat->type = STAT_PHRASE_BOOK;
        CHLOInventory* item = CHLOInventory::MakeBare(stat.get(), 1000 + static_cast<int32_t>(items_.size()));
        item->StatNameHash = CalcHash(name);
        stats_.push_back(std::move(stat));
        items_.emplace_back(item);
        return item;
    }
    std::vector<std::unique_ptr<ItemStat>> stats_;
    std::vector<std::unique_ptr<CHLOInventory>> items_;
};

// The region check's answers: far or unrestricted regions never challenge; a good uniform is asked
// for papers, a bad one told he may not be here and watched until he leaves.
TEST_F(CheckIdTest, TheOfficerChallengesByRegionUniformAndDistance)
{
    CHLOTestUnit* officer = Unit("officer", FVEC3{0, 0, -300});
    Box("Gate", FVEC3{0, 0, 0}, 150.0f, 1, 0);
    Box("Open", FVEC3{0, 0, 1000}, 150.0f, 0, 0);
    Box("Barracks", FVEC3{300, 0, 0}, 100.0f, 3, 0);
    _REGION* gate = R(0);
    _REGION* open = R(1);
    _REGION* barracks = R(2);
    CBehaviourCheckId check(officer);
    for (_REGION* r : {gate, open, barracks}) ASSERT_EQ(check.AddRegion(r, nullptr), 1);
    CHLOGrunt* s = Soldier(0, FVEC3{0, 0, 0});
    officer->PrimaryTarget = s;

    struct Case {
        FVEC3 at;
        int32_t start;
        int32_t result;
        const char* why;
    } cases[] = {
        {{0, 0, 0}, 1, 2, "clearance 1 meets restriction 1: papers"},
        {{300, 0, 0}, 1, 1, "restriction 3 exceeds clearance 1"},
        {{0, 0, 1000}, 0, 0, "restriction 0 never challenged"},
        {{0, 0, 260}, 0, 0, "500 units or more away"},
    };
    for (const Case& c : cases) {
        Place(s, c.at);
        EXPECT_EQ(check.CanStart(), c.start) << c.why;
        if (c.start != 0) {
            EXPECT_EQ(check.GetCheckResult(), c.result) << c.why;
        }
    }
    Place(s, FVEC3{0, 0, 0});
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    EXPECT_TRUE(Said("say 91")) << "asked for papers";
    EXPECT_EQ(GetPapersShown(s), kPapersAsked);
    EXPECT_EQ(Count(68), 1);
    EXPECT_EQ(check.Update(), 1) << "waits for the papers";

    g_lines.clear();
    Place(s, FVEC3{300, 0, 0});
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    EXPECT_TRUE(Said("say 3769")) << "not allowed here";
    EXPECT_EQ(GetPapersShown(s), 0);
    EXPECT_EQ(check.Update(), 1) << "watched while in the region";
    Place(s, FVEC3{600, 0, 600});
    EXPECT_EQ(check.Update(), 0) << "gone from every listed region";

    // Event 68 answered 1 suppresses the opening line and the request.
    g_lines.clear();
    g_answer68 = 1;
    Place(s, FVEC3{0, 0, 0});
    SetPapersShown(s, 0);
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    EXPECT_FALSE(Logged("say"));
    EXPECT_EQ(GetPapersShown(s), 0);
}

// The officer examines his primary target: a soldier the level only turned him to face (the face
// target) is not examined until perception gives him that soldier.
TEST_F(CheckIdTest, TheOfficerExaminesHisPrimaryTargetOnly)
{
    CHLOTestUnit* officer = Unit("officer", FVEC3{0, 0, -300});
    Box("Gate", FVEC3{0, 0, 0}, 150.0f, 1, 0);
    _REGION* gate = R(0);
    CBehaviourCheckId check(officer);
    ASSERT_EQ(check.AddRegion(gate, nullptr), 1);
    CHLOGrunt* s = Soldier(0, FVEC3{0, 0, 0});
    officer->FollowTarget = s;
    EXPECT_EQ(check.CanStart(), 0) << "a face target alone is not examined";
    officer->PrimaryTarget = s;
    ASSERT_EQ(check.CanStart(), 1);
    EXPECT_EQ(check.GetTarget(), s);
    check.Start();
    EXPECT_EQ(check.Update(), 1);
    officer->PrimaryTarget = nullptr;
    EXPECT_EQ(check.Update(), 0) << "the target lost ends the check, whatever he faces";
}

// Shown papers: judged after the examination (or at once with the examine flag 0), accepted ones
// clear the soldier for 30 s with event 54 {.., 1}, others are refused with 0 and a 2.5 s pause; a
// soldier in an item-check region without accepted papers is reported at once, even in the pause.
TEST_F(CheckIdTest, PapersAreJudgedAndAnItemCheckRegionWithoutThemIsReportedAtOnce)
{
    CHLOTestUnit* officer = Unit("officer", FVEC3{0, 0, -300});
    Box("Gate", FVEC3{0, 0, 0}, 150.0f, 1, 0);
    Box("Office", FVEC3{-300, 0, -300}, 100.0f, 1, 1);
    _REGION* gate = R(0);
    _REGION* office = R(1);
    CBehaviourCheckId check(officer);
    check.AddRegion(gate, nullptr);
    check.AddRegion(office, nullptr);
    CHLO* papers = Papers("PAPERS");
    CHLO* letter = Papers("LETTER");
    ASSERT_NE(papers, nullptr);
    ASSERT_EQ(check.AddItemKind(papers->StatNameHash), 1);
    CHLOGrunt* s = Soldier(0, FVEC3{0, 0, 0});
    officer->PrimaryTarget = s;

    check.SetValue(0);  // no examination
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    ShowPapers(s, letter);
    EXPECT_EQ(check.Update(), 1) << "noticed";
    EXPECT_EQ(std::count(officer->rules.begin(), officer->rules.end(), 216), 0) << "no examination with the flag 0";
    EXPECT_EQ(check.Update(), 0) << "judged at the next update";
    EXPECT_TRUE(Said("say 2972")) << "refused";
    ASSERT_EQ(Count(54), 1);
    EXPECT_EQ(g_blocks.back()[2], 0);
    EXPECT_EQ(check.GetValue(), 1) << "the examine flag is set again";
    EXPECT_EQ(check.CanStart(), 0) << "the 2.5 s pause";

    // In the pause, an item-check region without papers: the shout at once, the monitor on.
    Place(s, FVEC3{-300, 0, -300});
    SetPapersShown(s, 0);
    ASSERT_EQ(check.CanStart(), 1);
    EXPECT_EQ(check.GetCheckResult(), 3);
    check.Start();
    EXPECT_EQ(check.Update(), 0);
    EXPECT_EQ(check.GetAlarmPhase(), 1);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(Count(52), 1);
    monitor_.alarmOn = 0;

    // Accepted papers in the gate: cleared, mode 1 for 30 s.
    Wait(3000);
    Place(s, FVEC3{0, 0, 0});
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    ShowPapers(s, papers);
    EXPECT_EQ(check.Update(), 1);
    EXPECT_EQ(officer->rules.back(), 216) << "the examination";
    EXPECT_EQ(check.Update(), 0);
    EXPECT_TRUE(Said("say 3875")) << "accepted";
    EXPECT_EQ(g_blocks.back()[2], 1);
    EXPECT_EQ(check.GetMode(), 1);
    EXPECT_EQ(check.GetModeTime(), GameMilliseconds() + 30000);
    EXPECT_EQ(check.CanStart(), 0) << "cleared";
}

// A saved check keeps its lists by name hash; a hash that names nothing is dropped, counts beyond
// the lists are cut, and every region speaks the default lines after the load.
TEST_F(CheckIdTest, ALoadedCheckSpeaksTheDefaultLinesAndDropsRegionsThatNameNothing)
{
    CHLOTestUnit* officer = Unit("officer", FVEC3{0, 0, -300});
    _REGION* gate = R(Box("Gate", FVEC3{0, 0, 0}, 150.0f, 1, 0));
    CBehaviourCheckId check(officer);
    CheckIdSpeech own;
    own.lines[0] = 11;
    check.AddRegion(gate, &own);
    check.AddItemKind(0x1234);
    ByteWriter out;
    check.Save(out);
    ASSERT_EQ(out.Buffer().size(), 76u);
    std::vector<uint8_t> bytes = out.Buffer();
    CBehaviourCheckId back(officer);
    {
        ByteReader in(bytes.data(), bytes.size());
        back.Load(in);
    }
    ASSERT_EQ(back.GetRegionCount(), 1);
    EXPECT_EQ(back.GetRegion(0), gate);
    EXPECT_EQ(back.GetSpeech(0)->lines[0], 91) << "the default lines again";
    EXPECT_EQ(back.GetItemKindCount(), 1);
    // Region word 3 names nothing; the region count says 99.
    const int32_t nothing = 0x7777;
    std::memcpy(&bytes[3 * 4], &nothing, 4);
    const int32_t count = 99;
    std::memcpy(&bytes[15 * 4], &count, 4);
    CBehaviourCheckId bad(officer);
    ByteReader in(bytes.data(), bytes.size());
    bad.Load(in);
    EXPECT_EQ(bad.GetRegionCount(), 0);
    EXPECT_EQ(in.Remaining(), 0u);
}

// The suspicious check: 3 s of grace, a soldier who moves after it is reported; one who stands is
// asked within 500 units, then cleared by any item shown, or reported after 10 s.
TEST_F(CheckIdTest, TheSuspiciousCheckAsksAStillSoldierAndReportsAMover)
{
    CHLOTestUnit* officer = Unit("officer", FVEC3{0, 0, -300});
    CHLOGrunt* s = Soldier(0, FVEC3{0, 0, 0});
    s->MoveMode = MOVE_KNEEL;
    officer->PrimaryTarget = s;
    CBehaviourCheckIdSuspicious check(officer);
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    EXPECT_EQ(officer->LockedOnTarget, 1);
    ASSERT_FALSE(g_hudMessagesShown.shown.empty());
    EXPECT_EQ(g_hudMessagesShown.shown.back().stringId, 0xFC4D4ED0u);
    Wait(3000);
    EXPECT_EQ(check.Update(), 1);
    EXPECT_EQ(check.GetAskedTime(), 0u) << "still in the grace";
    Wait(100);
    EXPECT_EQ(check.Update(), 1);
    EXPECT_EQ(check.GetAskedTime(), GameMilliseconds());
    EXPECT_EQ(g_hudMessagesShown.shown.back().stringId, 0xC742B4A3u);
    EXPECT_EQ(GetPapersShown(s), kPapersAsked);
    ShowPapers(s, Papers("ANYTHING"));
    EXPECT_EQ(check.Update(), 0);
    EXPECT_EQ(g_hudMessagesShown.shown.back().stringId, 0x3F01D4EEu);
    EXPECT_EQ(check.GetNextCheckTime(), GameMilliseconds() + 30000);
    check.Stop();
    EXPECT_EQ(officer->LockedOnTarget, 0);
    EXPECT_EQ(check.CanStart(), 0) << "cleared for 30 s";

    Wait(30001);
    ASSERT_EQ(check.CanStart(), 1);
    check.Start();
    Wait(3100);
    s->CurrentSpeed = 100.0f;
    EXPECT_EQ(check.Update(), 0);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(Count(52), 1);
}

// ---- Search of pockets ------------------------------------------------------------------------

class SearchInventoryTest : public CheckIdTest {
protected:
    CHLOInventory* Give(CHLOGrunt* s, int32_t slot, const char* name)
    {
        if (s->Items == nullptr) {
            slots_.emplace_back(std::make_unique<CHLOInventory*[]>(kGruntItemSlots));
            s->Items = slots_.back().get();
            for (int32_t i = 0; i < kGruntItemSlots; ++i) s->Items[i] = nullptr;
        }
        CHLOInventory* item = Item(name);
        s->Items[slot] = item;
        return item;
    }
    void TearDown() override
    {
        for (auto& s : soldiers_) s->Items = nullptr;
        CheckIdTest::TearDown();
    }
    std::vector<std::unique_ptr<CHLOInventory*[]>> slots_;
};

// A clean soldier: one occupied slot a second, empty slots passed, released after the last with
// 2791; local player 0 loses control meanwhile and gets it back at Stop.
TEST_F(SearchInventoryTest, ACleanSoldierIsSearchedSlotBySlotAndReleased)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{0, 0, -200});
    CHLOGrunt* s = Soldier(0, FVEC3{0, 0, 0});
    s->MoveMode = MOVE_KNEEL;
    Give(s, 2, "FOOD");
    Give(s, 7, "KEY");
    g_localPlayers[0].controlledUnit = s;
    guard->PrimaryTarget = s;
    CBehaviourSearchInventory search(guard);
    ASSERT_EQ(search.CanStart(), 1);
    search.Start();
    EXPECT_TRUE(Said("say 2664"));
    EXPECT_EQ(search.Update(), 1);
    EXPECT_EQ(search.GetPhase(), 1) << "within 300 units";
    EXPECT_EQ(search.Update(), 1);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 1);
    EXPECT_EQ(s->ItemSearchCursor, 2) << "the empty slots 0 and 1 passed";
    int updates = 0;
    while (search.Update() != 0 && updates < 20) {
        Wait(600);
        ++updates;
    }
    EXPECT_TRUE(Said("say 2791"));
    EXPECT_EQ(g_hudMessagesShown.shown.back().stringId, 0x1C43AF76u);
    EXPECT_EQ(monitor_.alarmOn, 0);
    EXPECT_EQ(updates, 6) << "two items, a second each";
    search.Stop();
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 0);
    EXPECT_EQ(search.CanStart(), 0) << "15 s of rest";
}

// A forbidden item switches the monitor on without a shout; a soldier searched under another local
// player keeps that player's control; a mover after 3 s is reported with a shout; a soldier with
// every slot empty is released.
TEST_F(SearchInventoryTest, AForbiddenItemOrAMoverEndsTheSearch)
{
    CHLOTestUnit* guard = Unit("guard", FVEC3{0, 0, -200});
    CHLOGrunt* s = Soldier(0, FVEC3{0, 0, 0});
    s->MoveMode = MOVE_KNEEL;
    auto stat = std::make_unique<WeaponStat>();
    stat->type = STAT_WEAPON;
    stat->weaponClass = WEAPON_PISTOL;
    std::unique_ptr<CHLOWeapon> pistol(CHLOWeapon::MakeBareWeapon(stat.get(), 300));
    Give(s, 0, "FOOD");
    s->Items[1] = pistol.get();
    g_localPlayers[1].controlledUnit = s;
    guard->PrimaryTarget = s;
    CBehaviourSearchInventory search(guard);
    ASSERT_EQ(search.CanStart(), 1);
    search.Start();
    search.Update();
    int guardStop = 0;
    while (search.Update() != 0 && guardStop++ < 10) {
        EXPECT_EQ(g_localPlayers[1].controlSuspended, 0) << "another local player is left alone";
        Wait(600);
    }
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_EQ(Count(52), 0) << "no shout";
    EXPECT_EQ(g_hudMessagesShown.shown.back().stringId, 0x0034DE8Au);
    search.Stop();
    s->Items[1] = nullptr;

    // A mover after the first 3 s of the approach.
    monitor_.alarmOn = 0;
    Wait(15001);
    Place(s, FVEC3{0, 0, 400});
    ASSERT_EQ(search.CanStart(), 1);
    search.Start();
    s->CurrentSpeed = 50.0f;
    EXPECT_EQ(search.Update(), 1) << "the grace";
    Wait(3100);
    EXPECT_EQ(search.Update(), 0);
    EXPECT_EQ(Count(52), 1);
    search.Stop();

    // Every slot empty: released at the first judging step.
    monitor_.alarmOn = 0;
    s->Items[0] = nullptr;
    s->CurrentSpeed = 0.0f;
    Place(s, FVEC3{0, 0, 0});
    Wait(15001);
    ASSERT_EQ(search.CanStart(), 1);
    search.Start();
    search.Update();
    search.Update();
    Wait(1100);
    EXPECT_EQ(search.Update(), 0);
    EXPECT_EQ(monitor_.alarmOn, 0);
}

}  // namespace watchchecktest

namespace watchchecktest {

// ---- Arrest -----------------------------------------------------------------------------------

class ArrestTest : public WatchCheckTest {
protected:
    // Guards of side 1 on the player's soldier, in one collective group.
    CCollectiveGroup* Group(const std::vector<CHLOTestUnit*>& guards, CHLO* target)
    {
        for (CHLOTestUnit* g : guards) {
            g->PrimaryTarget = target;
            g->Flags |= HLOF_ACTIVE;
            collective_.UpdateMembership(g);
        }
        CCollectiveGroup* group = collective_.GetGroupOf(guards[0]);
        if (group != nullptr) collective_.UpdateMemberFlags(*group);
        return group;
    }
    int SlotOf(const CHLOTestUnit* g) const
    {
        CCollectiveGroup* group = nullptr;
        return collective_.FindMember(g, &group);
    }
};

// Holding back needs more than two members and more than one of them near: in a group of two
// nobody holds back; in a group of three the near guards that are not the nearest do while more
// than one near guard would still close in; a stunned guard always holds back.
TEST_F(ArrestTest, OnlyAGroupOfThreeOrMoreHoldsGuardsBack)
{
    CHLOTestUnit* player = Unit("player", FVEC3{0, 0, 0}, 0);
    monitor_.alarmOn = 1;
    CHLOTestUnit* a = Unit("a", FVEC3{0, 0, -500});
    CHLOTestUnit* b = Unit("b", FVEC3{0, 0, -600});
    CCollectiveGroup* group = Group({a, b}, player);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->memberCount, 2u);
    ASSERT_EQ(group->nearCount, 2u);
    CBehaviourArrest arrestB(b);
    ASSERT_EQ(arrestB.CanStart(), 1);
    arrestB.Start();
    EXPECT_EQ(arrestB.Update(), 1);
    EXPECT_EQ(group->memberFlags[SlotOf(b)] & COLLF_HOLD_BACK, 0) << "a group of two";

    CHLOTestUnit* c = Unit("c", FVEC3{0, 0, -700});
    Group({a, b, c}, player);
    ASSERT_EQ(group->memberCount, 3u);
    CBehaviourArrest arrestC(c);
    arrestC.Start();
    arrestB.Update();
    EXPECT_NE(group->memberFlags[SlotOf(b)] & COLLF_HOLD_BACK, 0) << "b is near but not the nearest";
    arrestC.Update();
    EXPECT_NE(group->memberFlags[SlotOf(c)] & COLLF_HOLD_BACK, 0) << "a and c were near and free: c holds back too";

    CBehaviourArrest arrestA(a);
    arrestA.Start();
    a->StunUntil = GameMilliseconds() + 5000;
    arrestA.Update();
    EXPECT_NE(group->memberFlags[SlotOf(a)] & COLLF_HOLD_BACK, 0) << "a stunned guard holds back, nearest or not";

    // A guard in no group ends the arrest at once.
    CHLOTestUnit* lone = Unit("lone", FVEC3{300, 0, 0});
    lone->PrimaryTarget = player;
    CBehaviourArrest alone(lone);
    alone.Start();
    EXPECT_EQ(alone.Update(), 0);
}

// The surrender clock runs within 300 units only, starts again after a step out, and stays off
// while the guard is stunned.
TEST_F(ArrestTest, TheSurrenderClockResetsOnSteppingOutAndWhileStunned)
{
    CHLOTestUnit* player = Unit("player", FVEC3{0, 0, 0}, 0);
    monitor_.alarmOn = 1;
    CHLOTestUnit* g = Unit("g", FVEC3{0, 0, -250});
    Group({g}, player);
    CBehaviourArrest arrest(g);
    arrest.Start();
    EXPECT_EQ(arrest.Update(), 1);
    const uint32_t since = arrest.GetCloseSince();
    EXPECT_EQ(since, GameMilliseconds());
    Wait(1000);
    arrest.Update();
    EXPECT_EQ(arrest.GetCloseSince(), since) << "the clock keeps running";
    const FVEC3 out{0, 0, -350};
    g->SetPosition(&out, 1);
    g->LastPosition = out;
    arrest.Update();
    EXPECT_EQ(arrest.GetCloseSince(), 0u) << "stepped out";
    const FVEC3 in{0, 0, -250};
    g->SetPosition(&in, 1);
    g->LastPosition = in;
    g->StunUntil = GameMilliseconds() + 5000;
    arrest.Update();
    EXPECT_EQ(arrest.GetCloseSince(), 0u) << "stunned";
    // The save keeps the clock in word 2, word 1 written as 0.
    g->StunUntil = 0;
    arrest.Update();
    ByteWriter save;
    arrest.Save(save);
    ASSERT_EQ(save.Buffer().size(), 16u);
    int32_t words[4];
    std::memcpy(words, save.Buffer().data(), sizeof words);
    EXPECT_EQ(words[0], player->ID);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(static_cast<uint32_t>(words[2]), arrest.GetCloseSince());
}

// The facing cone: ahead at 30 degrees on one side and 40 on the other; a target ahead within 180
// units makes the guard back off to 230 units, one outside the cone does not.
TEST_F(ArrestTest, AGuardBacksOffOnlyFromATargetInsideItsCone)
{
    struct Case {
        float bearing;
        bool backs;
    } cases[] = {{25.0f, true}, {35.0f, false}, {325.0f, true}, {315.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        const float r = c.bearing * kDegreesToRadians;
        CHLOTestUnit* player = Unit("player", FVEC3{100.0f * std::sin(r), 0, 100.0f * std::cos(r)}, 0);
        monitor_.alarmOn = 1;
        CHLOTestUnit* g = Unit("g", FVEC3{0, 0, 0});
        CHLOTestUnit* other = Unit("other", FVEC3{0, 0, -800});
        CCollectiveGroup* group = Group({g, other}, player);
        ASSERT_NE(group, nullptr);
        ASSERT_GT(group->closeCount, 0u);
        CBehaviourArrest arrest(g);
        arrest.Start();
        arrest.Update();
        const bool moved = g->Destination.z < -100.0f;
        EXPECT_EQ(moved, c.backs);
        if (c.backs) {
            EXPECT_NEAR(g->Destination.x, -230.0f * std::sin(r), 1.0f);
            EXPECT_NEAR(g->Destination.z, -230.0f * std::cos(r), 1.0f);
        }
        collective_.Reset();
        manager_->PurgeHLOs();
    }
}

}  // namespace watchchecktest

