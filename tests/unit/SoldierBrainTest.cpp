// A soldier's brain on hand-made ground (a quad tree of 400-unit cells over -1600..1600 whose
// walkable cells each case chooses): the carried entry that keeps it from running, and its two
// avoidance behaviours. A soldier runs from a grenade to a flight
// point, straight away when every flight point is blocked, and not at all when the search leaves
// the tree (the five seconds still run); a soldier steps aside from a moving vehicle heading at it
// (a reversing one judged by its heading turned round), straight away when both sides are blocked,
// nowhere when all three points are, and never from a parked vehicle, one of a kind that is never
// avoided, or one of another side than 1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/AvoidBehaviours.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/nav/QuadTree.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/ShotHit.h"
#include "objects/Unit.h"

namespace soldierbraintest {

// Walkable cells of the grid by their centres.
using CellTest = std::function<bool(float x, float z)>;

// A tree over -1600..1600 cut three times: 64 leaves of 400 units.
std::unique_ptr<CQuadTree> GridTree(const CellTest& walkable)
{
    auto tree = std::make_unique<CQuadTree>();
    std::vector<QuadNode>& nodes = tree->MutableNodes();
    nodes.push_back(QuadNode{0, 0, kNoQuadChild, 0.0f, 0.0f, 1600.0f});
    std::function<void(uint32_t, int)> split = [&](uint32_t index, int depth) {
        if (depth == 0) {
            QuadNode& leaf = nodes[index];
            if (walkable(leaf.centreX, leaf.centreZ)) leaf.flags = QTF_WALKABLE;
            return;
        }
        const QuadNode parent = nodes[index];
        const uint32_t first = static_cast<uint32_t>(nodes.size());
        nodes[index].firstChild = first;
        const float h = parent.half * 0.5f;
        for (int k = 0; k < 4; ++k)
            nodes.push_back(QuadNode{0, 0, kNoQuadChild, parent.centreX + ((k & 1) != 0 ? h : -h),
                                     parent.centreZ + ((k & 2) != 0 ? h : -h), h});
        for (uint32_t k = 0; k < 4; ++k) split(first + k, depth - 1);
    };
    split(0, 3);
    tree->SetBoundsFromRoot();
    return tree;
}

bool Everywhere(float, float) { return true; }
// The four cells around the origin (-400..400).
bool Centre(float x, float z) { return std::fabs(x) < 400.0f && std::fabs(z) < 400.0f; }

class SoldierBrainTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* model : {"DemoTruck", "DemoCar", "Weapon"}) WriteBox(model, 20.0f, FVEC3{0, 20, 0});
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(5000);
        g_pDetectionMonitor = &monitor_;
        g_localSide = 0;
    }
    void TearDown() override
    {
        if (manager_ != nullptr) manager_->PurgeHLOs();
        g_pQuadTree = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        ObjectWorldTest::TearDown();
    }
    void Ground(const CellTest& walkable)
    {
        tree_ = GridTree(walkable);
        g_pQuadTree = tree_.get();
    }
    // A soldier of side 1 whose brain holds only the behaviour under test.
    CHLOGrunt* Soldier(const FVEC3& at, int32_t behaviour, float yaw = 0.0f)
    {
        HLODefLease def;
        Fill(*def, "Crate", "Guard", "Guard", STAT_HUMAN, at);
        def->Player = 1;
        def->Rotation = FVEC3{0, yaw, 0};
        CHLO* made = manager_->CreateHLO(*def);
        CHLOGrunt* soldier = AsGrunt(made);
        if (soldier == nullptr) return nullptr;
        soldier->MoveInfo.AllocMemory();
        soldier->SetCanMove(1);
        for (int32_t type = 0; type < kBehaviourTypes; ++type) soldier->Brain->DelBehaviour(type);
        EXPECT_GE(soldier->Brain->AddBehaviour(behaviour, -1), 0);
        soldier->MoveMode = MOVE_WALK;
        return soldier;
    }
    // A vehicle without physics (its speed is the one set), of side 1 unless given.
    CHLOVehicle* Vehicle(const FVEC3& at, float yaw, float speed, uint8_t side = 1, const char* stat = "DemoTruck")
    {
        HLODefLease def;
        Fill(*def, stat, stat, stat, STAT_MACHINE, at);
        def->InstanceFlags = 0;
        def->Player = side;
        def->Rotation = FVEC3{0, yaw, 0};
        def->VehicleVectors[0] = FVEC3{};
        def->VehicleVectors[1] = FVEC3{};
        auto* vehicle = dynamic_cast<CHLOVehicle*>(manager_->CreateHLO(*def));
        if (vehicle == nullptr) return nullptr;
        vehicle->CurrentSpeed = speed;
        return vehicle;
    }
    // The clock moves at most 500 ms a step.
    void Wait(uint32_t ms)
    {
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CDetectionMonitor monitor_;
    std::unique_ptr<CQuadTree> tree_;
};

// ---- Movement modes ---------------------------------------------------------------------------

// A soldier carrying an entry flagged 0x2000 walks where the alarm would have it run.
TEST_F(SoldierBrainTest, ACarriedNoRunEntryKeepsTheSoldierWalking)
{
    Ground(&Everywhere);
    monitor_.alarmOn = 1;
    CHLOGrunt* s = Soldier(FVEC3{-800, 0, -800}, BEHAVIOUR_IDLE);
    ASSERT_NE(s, nullptr);
    s->Brain->DelBehaviour(BEHAVIOUR_IDLE);
    ASSERT_NE(s->Items, nullptr);
    s->Action = FOLLOW_ROUTE;
    s->ChooseMovementMode();
    EXPECT_EQ(s->MoveMode, MOVE_RUN) << "the alarm's pace";
    auto* entry = dynamic_cast<CHLOInventory*>(Make("Weapon", "Load", "Rifle", STAT_WEAPON, FVEC3{-800, 0, -700}));
    ASSERT_NE(entry, nullptr);
    entry->Flags |= 0x2000u;
    s->Items[3] = entry;
    s->ChooseMovementMode();
    EXPECT_EQ(s->MoveMode, MOVE_WALK);
    s->Items[3] = nullptr;
}

// ---- Avoid grenade ----------------------------------------------------------------------------

// Where the soldier runs: the first flight point 800 beyond the grenade on its own side when the
// line there is clear; 600 straight away from the grenade (even from a route it already follows)
// when every flight point is blocked; nowhere when a flight point lies off the tree, or when the
// grenade lies where the soldier stands and no flight point is reachable (no NaN). Each run takes
// five seconds whatever happened, ends after that, and the alert bit is cleared.
TEST_F(SoldierBrainTest, TheGrenadeRunGoesToAFlightPointOrStraightAwayOrNowhere)
{
    struct Case {
        const char* what;
        bool (*walkable)(float, float);
        FVEC3 soldier;
        FVEC3 grenade;
        int32_t actionBefore;
        bool ordered;
        FVEC3 destination;
    } cases[] = {
        {"open ground: the flight point on its side", &Everywhere, {0, 0, 200}, {0, 0, 0}, HOLD_POSITION, true, {0, 0, 800}},
        {"boxed in: 600 straight away", &Centre, {0, 0, 200}, {0, 0, 0}, HOLD_POSITION, true, {0, 0, 600}},
        {"boxed in while on a route", &Centre, {200, 0, 0}, {0, 0, 0}, FOLLOW_ROUTE, true, {600, 0, 0}},
        {"boxed in, grenade at its feet", &Centre, {0, 0, 200}, {0, 0, 200}, HOLD_POSITION, true, {0, 0, 200}},
        {"a flight point off the tree", &Everywhere, {0, 0, 1300}, {0, 0, 1000}, HOLD_POSITION, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ground(c.walkable);
        CHLOGrunt* s = Soldier(c.soldier, BEHAVIOUR_AVOID_GRENADE);
        ASSERT_NE(s, nullptr);
        s->Action = c.actionBefore;
        s->Brain->Think();
        EXPECT_EQ(s->GetCurrentBehaviourType(), kBehaviourNone) << "no alert, no run";
        s->GrenadeWarning = c.grenade;
        s->GruntFlags |= GRUNTF_GRENADEALERT;
        s->Brain->Think();
        ASSERT_EQ(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_GRENADE);
        EXPECT_EQ(s->GruntFlags & GRUNTF_GRENADEALERT, 0u) << "cleared by the start";
        if (c.ordered) {
            EXPECT_EQ(s->Action, FOLLOW_ROUTE);
            EXPECT_EQ(s->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
            const FVEC3& to = s->MoveInfo.GetDestination();
            EXPECT_NEAR(to.x, c.destination.x, 0.5f);
            EXPECT_NEAR(to.z, c.destination.z, 0.5f);
            EXPECT_FALSE(std::isnan(to.y));
            EXPECT_EQ(s->MoveMode, MOVE_RUN);
        } else {
            EXPECT_EQ(s->Action, HOLD_POSITION) << "no order";
            EXPECT_EQ(s->MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE);
        }
        Wait(4999);
        s->Brain->Think();
        EXPECT_EQ(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_GRENADE) << "still running at 4999 ms";
        clock_->AdvanceMs(2);
        s->Brain->Think();
        EXPECT_NE(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_GRENADE) << "over after 5000 ms";
        manager_->PurgeHLOs();
    }
}

// A soldier stuck whilst routing keeps its state through the straight run; a second grenade
// re-arms the behaviour; the end time is what is saved.
TEST_F(SoldierBrainTest, TheStraightRunLeavesAStuckSoldierStuckAndTheEndTimeIsSaved)
{
    Ground(&Centre);
    CHLOGrunt* s = Soldier(FVEC3{0, 0, 200}, BEHAVIOUR_AVOID_GRENADE);
    ASSERT_NE(s, nullptr);
    s->Action = STUCK_WHILST_ROUTING;
    s->GrenadeWarning = FVEC3{0, 0, 0};
    s->GruntFlags |= GRUNTF_GRENADEALERT;
    s->Brain->Think();
    ASSERT_EQ(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_GRENADE);
    EXPECT_EQ(s->Action, STUCK_WHILST_ROUTING);
    EXPECT_NEAR(s->MoveInfo.GetDestination().z, 600.0f, 0.5f) << "the destination is set all the same";

    auto* avoid = dynamic_cast<CBehaviourAvoidGrenade*>(s->Brain->GetBehaviour(BEHAVIOUR_AVOID_GRENADE));
    ASSERT_NE(avoid, nullptr);
    ByteWriter out;
    avoid->Save(out);
    ASSERT_EQ(out.Buffer().size(), static_cast<size_t>(BehaviourSaveSize(BEHAVIOUR_AVOID_GRENADE)));
    CBehaviourAvoidGrenade loaded(s);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    loaded.Load(in);
    EXPECT_EQ(loaded.GetEndTime(), avoid->GetEndTime());
    EXPECT_EQ(avoid->GetEndTime(), GameMilliseconds() + 5000u);

    // A second grenade while the first run lasts starts it afresh.
    Wait(1000);
    s->GruntFlags |= GRUNTF_GRENADEALERT;
    EXPECT_EQ(avoid->CanStart(), 1);
}

// ---- Avoid vehicle ----------------------------------------------------------------------------

// Which vehicles are avoided: a truck of side 1 driving at the soldier within the time limit is;
// one parked, one of a kind never avoided, one of another side, one driving away, or too far for
// its speed is not; a reversing truck is judged by its heading turned round.
TEST_F(SoldierBrainTest, OnlyAMovingSideOneVehicleHeadingAtTheSoldierIsAvoided)
{
    struct Case {
        const char* what;
        float yaw;
        float speed;
        uint8_t side;
        int32_t propulsion;  // -1: the truck's own
        float distance;
        bool avoided;
    } cases[] = {
        {"a truck driving at it", 0, 300, 1, -1, 600, true},
        {"parked", 0, 0, 1, -1, 600, false},
        {"an airplane", 0, 300, 1, PROP_AIRPLANE, 600, false},
        {"a goat", 0, 300, 1, PROP_GOAT, 600, false},
        {"a propulsion out of the list", 0, 300, 1, 99, 600, false},
        {"side 0", 0, 300, 0, -1, 600, false},
        {"side 2", 0, 300, 2, -1, 600, false},
        {"driving away", 180, 300, 1, -1, 600, false},
        {"reversing at it", 180, -300, 1, -1, 600, true},
        {"reversing away", 0, -300, 1, -1, 600, false},
        {"a bike's narrow cone misses it at 30 degrees", 30, 300, 1, PROP_BIKE, 600, false},
        {"a truck's wide cone takes it at 30 degrees", 30, 300, 1, -1, 600, true},
        {"too slow for the distance", 0, 0.2f, 1, -1, 600, false},
    };
    Ground(&Everywhere);
    monitor_.alarmOn = 1;  // within 800 the soldier need not see it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHLOGrunt* s = Soldier(FVEC3{0, 0, 0}, BEHAVIOUR_AVOID_VEHICLE);
        ASSERT_NE(s, nullptr);
        CHLOVehicle* v = Vehicle(FVEC3{0, 0, -c.distance}, c.yaw, c.speed, c.side);
        ASSERT_NE(v, nullptr);
        if (c.propulsion >= 0) v->Propulsion = c.propulsion;
        s->Brain->Think();
        EXPECT_EQ(s->GetCurrentBehaviourType() == BEHAVIOUR_AVOID_VEHICLE, c.avoided);
        if (c.avoided) {
            auto* avoid = dynamic_cast<CBehaviourAvoidVehicle*>(s->Brain->GetBehaviour(BEHAVIOUR_AVOID_VEHICLE));
            ASSERT_NE(avoid, nullptr);
            EXPECT_EQ(avoid->GetVehicle(), v);
            EXPECT_EQ(s->MoveMode, MOVE_RUN);
        }
        manager_->PurgeHLOs();
    }
}

// Without an alarm the soldier must see the vehicle (one behind it is not avoided until the alarm
// is on, within 800); a soldier riding a vehicle or scanning for a route never dodges.
TEST_F(SoldierBrainTest, WithoutAnAlarmTheSoldierMustSeeTheVehicleAndARiderNeverDodges)
{
    Ground(&Everywhere);
    CHLOGrunt* facing = Soldier(FVEC3{0, 0, 0}, BEHAVIOUR_AVOID_VEHICLE, 180.0f);
    CHLOGrunt* s = Soldier(FVEC3{0, 0, 0}, BEHAVIOUR_AVOID_VEHICLE, 0.0f);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(facing, nullptr);
    CHLOVehicle* v = Vehicle(FVEC3{0, 0, -600}, 0, 300);
    ASSERT_NE(v, nullptr);
    auto* avoid = dynamic_cast<CBehaviourAvoidVehicle*>(s->Brain->GetBehaviour(BEHAVIOUR_AVOID_VEHICLE));
    ASSERT_NE(avoid, nullptr);
    EXPECT_EQ(facing->Brain->GetBehaviour(BEHAVIOUR_AVOID_VEHICLE)->CanStart(), 1) << "seen";
    EXPECT_EQ(avoid->CanStart(), 0) << "behind its back";
    monitor_.alarmOn = 1;
    EXPECT_EQ(avoid->CanStart(), 1);
    s->Vehicle = v;
    EXPECT_EQ(avoid->CanStart(), 0) << "riding";
    s->Vehicle = nullptr;
    s->Action = ROUTE_SCANNING;
    EXPECT_EQ(avoid->CanStart(), 0) << "scanning for a route";
}

// Where the soldier steps: to the side (the truck holds its line: B for s = 0), straight away when
// both sides are blocked, nowhere when all three are; the dodge ends when the move is over, the
// soldier turned to face the vehicle. The saved state is the vehicle's identifier.
TEST_F(SoldierBrainTest, TheDodgeStepsAsideOrStraightAwayOrNowhere)
{
    struct Case {
        const char* what;
        bool (*walkable)(float, float);
        bool ordered;
        FVEC3 destination;
    } cases[] = {
        {"open ground: to the side", &Everywhere, true, {500, 0, 0}},
        {"a corridor: straight away",
         [](float x, float z) { return std::fabs(x) < 400.0f && z < 800.0f; }, true, {0, 0, 500}},
        {"a pocket: nowhere", [](float x, float z) { return std::fabs(x) < 400.0f && z < 400.0f && z > -800.0f; }, false, {}},
    };
    monitor_.alarmOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ground(c.walkable);
        CHLOGrunt* s = Soldier(FVEC3{0, 0, 0}, BEHAVIOUR_AVOID_VEHICLE);
        ASSERT_NE(s, nullptr);
        CHLOVehicle* v = Vehicle(FVEC3{0, 0, -600}, 0, 300);
        ASSERT_NE(v, nullptr);
        s->Brain->Think();
        auto* avoid = dynamic_cast<CBehaviourAvoidVehicle*>(s->Brain->GetBehaviour(BEHAVIOUR_AVOID_VEHICLE));
        ASSERT_NE(avoid, nullptr);
        EXPECT_EQ(avoid->GetVehicle(), v) << "started";
        if (c.ordered) {
            ASSERT_EQ(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_VEHICLE);
            EXPECT_EQ(s->Action, FOLLOW_ROUTE);
            const FVEC3& to = s->MoveInfo.GetDestination();
            EXPECT_NEAR(to.x, c.destination.x, 0.5f);
            EXPECT_NEAR(to.z, c.destination.z, 0.5f);
            s->Brain->Think();
            EXPECT_EQ(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_VEHICLE) << "the move goes on";
            // The move ends.
            s->RouteDone = 1;
            s->MoveInfo.ClearStatus();
            s->Brain->Think();
            EXPECT_NE(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_VEHICLE);
            EXPECT_EQ(s->Action, TURN_ON_SPOT_TO_FACE_POSITION);
            EXPECT_NEAR(s->FacePosition.z, -600.0f, 0.5f) << "facing the vehicle";
        } else {
            EXPECT_EQ(s->MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE) << "no order";
            EXPECT_NE(s->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_VEHICLE) << "over at its first step";
        }
        ByteWriter out;
        avoid->Save(out);
        ASSERT_EQ(out.Buffer().size(), 4u);
        ByteReader in(out.Buffer().data(), out.Buffer().size());
        EXPECT_EQ(in.I32(), v->ID);
        manager_->PurgeHLOs();
    }
}

// The grenade code warns the soldiers within 800 of a grenade come to rest: the alert is what
// starts the run.
TEST_F(SoldierBrainTest, AGrenadeComeToRestAlertsTheSoldiersNearIt)
{
    Ground(&Everywhere);
    CHLOGrunt* near = Soldier(FVEC3{0, 0, 700}, BEHAVIOUR_AVOID_GRENADE);
    CHLOGrunt* far = Soldier(FVEC3{0, 0, 900}, BEHAVIOUR_AVOID_GRENADE);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    WarnSoldiersOfGrenade(FVEC3{0, 0, 0});
    EXPECT_NE(near->GruntFlags & GRUNTF_GRENADEALERT, 0u);
    EXPECT_EQ(far->GruntFlags & GRUNTF_GRENADEALERT, 0u);
    near->Brain->Think();
    far->Brain->Think();
    EXPECT_EQ(near->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_GRENADE);
    EXPECT_NE(far->GetCurrentBehaviourType(), BEHAVIOUR_AVOID_GRENADE);
}

// ---- Following into vehicles ------------------------------------------------------------------

// A follower whose target rides a moving vehicle holds where it is (no walk to a seat, no order
// after the target); once the vehicle stands still it moves again (the box truck here has no seat
// places, so it walks after its target).
TEST_F(SoldierBrainTest, AFollowerNeverBoardsAMovingVehicle)
{
    Ground(&Everywhere);
    CHLOGrunt* companion = Soldier(FVEC3{0, 0, -400}, BEHAVIOUR_FOLLOW_TARGET);
    CHLOGrunt* leader = Soldier(FVEC3{0, 0, 200}, BEHAVIOUR_IDLE);
    ASSERT_NE(companion, nullptr);
    ASSERT_NE(leader, nullptr);
    CHLOVehicle* truck = Vehicle(FVEC3{0, 0, 200}, 0, 300);
    ASSERT_NE(truck, nullptr);
    leader->Vehicle = truck;
    auto* follow = dynamic_cast<CBehaviourFollowTarget*>(companion->Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET));
    ASSERT_NE(follow, nullptr);
    follow->SetTarget(leader);
    int32_t role = -1, seat = -1;
    ASSERT_EQ(truck->CanEmbark(companion, &role, &seat), 1) << "a seat for the follower";
    for (int turn = 0; turn < 3; ++turn) {
        Wait(600);
        companion->Brain->Think();
        ASSERT_EQ(companion->GetCurrentBehaviourType(), BEHAVIOUR_FOLLOW_TARGET);
        EXPECT_EQ(companion->Action, HOLD_POSITION) << "the vehicle moves";
        EXPECT_EQ(companion->MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE);
        EXPECT_EQ(companion->Vehicle, nullptr);
    }
    truck->CurrentSpeed = 0.0f;
    Wait(600);
    companion->Brain->Think();
    EXPECT_EQ(companion->MoveInfo.GetStatus(), MOVE_HAS_ROUTE) << "on the move once the vehicle stands";
    EXPECT_EQ(companion->Action, FOLLOW_ROUTE);
    leader->Vehicle = nullptr;
}

}  // namespace soldierbraintest
