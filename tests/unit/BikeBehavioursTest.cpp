// The bikers' behaviours on the demo level's motorbike and its rider, driven by hand (every
// brain's behaviours inert): the bike attack's target and its end, the run past a standing target,
// and the remount's walk back to a bike that still stands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "DemoObjectsSupport.h"
#include "ai/DetectionMonitor.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/BikeBehaviours.h"
#include "dynamics/BikeDynObject.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "player/LocalPlayer.h"

namespace bikebehaviourstest {

using demoobjects::DemoObjectsTest;

class BikeBehavioursTest : public DemoObjectsTest {
protected:
    void SetUp() override
    {
        DemoObjectsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bike_ = dynamic_cast<CHLOVehicle*>(Find("YardBike"));
        rider_ = AsGrunt(Find("BikeRider"));
        ASSERT_NE(bike_, nullptr);
        ASSERT_NE(rider_, nullptr);
        Frames(2);
        // The demo parks the bike beyond the yard's routes: it is brought into the yard.
        ASSERT_TRUE(bike_->SetPlacement(FVEC3{-300.0f, 2.0f, -200.0f}, FVEC3{}, 0, 1));
        Frames(1);
    }
    // The demo's truck with its driver woken 400 ahead of the bike, turned `turn` degrees from the
    // bike's heading, moving at 300 as the vehicle reports it without a running body (the demo
    // wakes the truck and its driver later).
    CHLOVehicle* TruckAhead(float turn)
    {
        auto* truck = dynamic_cast<CHLOVehicle*>(Find("YardTruck"));
        CHLO* driver = Find("TruckDriver");
        if (truck == nullptr || driver == nullptr) return nullptr;
        FVEC3 at, rotation, ahead;
        bike_->GetPosition(&at);
        bike_->GetRotation(&rotation);
        AnglesToDirection(FVEC3{0.0f, rotation.y, 0.0f}, ahead);
        truck->Activate(1);
        if (!truck->SetPlacement(FVEC3{at.x + ahead.x * 400.0f, at.y, at.z + ahead.z * 400.0f},
                                 FVEC3{0.0f, rotation.y + turn, 0.0f}, 0, 1))
            return nullptr;
        driver->Activate(1);
        Frames(1);
        truck->DynamicsActive = 0;
        truck->CurrentSpeed = 300.0f;
        return truck;
    }
    CHLOVehicle* bike_ = nullptr;
    CHLOGrunt* rider_ = nullptr;
};

// The attack wants a rider who drives, a target and the fought alarm; a target vehicle without an
// active driver leaves it no target, and its first update ends it.
TEST_F(BikeBehavioursTest, ADriverlessTargetVehicleEndsTheBikeAttackAtOnce)
{
    ASSERT_EQ(rider_->Vehicle, bike_) << "the rider starts on his bike";
    ASSERT_EQ(bike_->GetDriver(), rider_);
    auto* tank = dynamic_cast<CHLOVehicle*>(Find("YardTank"));
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->GetActiveDriver(), nullptr);
    CBehaviourBikeAttack attack(rider_);
    rider_->PrimaryTarget = tank;
    g_pDetectionMonitor->alarmOn = 1;
    g_pDetectionMonitor->alarmLevel = 0;
    EXPECT_EQ(attack.CanStart(), 0) << "not under the fought alarm";
    g_pDetectionMonitor->alarmLevel = 1;
    ASSERT_EQ(attack.CanStart(), 1);
    attack.Start();
    EXPECT_EQ(attack.GetTarget(), nullptr);
    EXPECT_EQ(attack.Update(), 0);

    // A soldier standing 300 ahead of the bike: the attack takes him, marks the bike and, once
    // 250 ms have passed, rides 1000 past him.
    CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(player, nullptr);
    FVEC3 at, rotation, ahead;
    bike_->GetPosition(&at);
    bike_->GetRotation(&rotation);
    AnglesToDirection(FVEC3{0.0f, rotation.y, 0.0f}, ahead);
    const FVEC3 there{at.x + ahead.x * 300.0f, at.y, at.z + ahead.z * 300.0f};
    player->SetPosition(&there, 1);
    player->LastPosition = there;
    rider_->PrimaryTarget = player;
    attack.Start();
    EXPECT_EQ(attack.GetTarget(), player);
    EXPECT_EQ(bike_->BikeAttackActive, 1);
    EXPECT_EQ(rider_->LockedOnTarget, 1);
    EXPECT_EQ(attack.Update(), 1) << "the first 250 ms";
    attack.SetLastOrderTime(GameMilliseconds() - 251);
    EXPECT_EQ(attack.Update(), 1);
    const FVEC3 goal = bike_->Destination;
    EXPECT_GT(brain::DistanceSq(goal, at), 500.0f * 500.0f) << "ridden past (or back), not stopped at him";
    // The order drives the bike (the demo keeps it switched off until then): it follows its route
    // and, a little later, stands elsewhere.
    EXPECT_EQ(bike_->VehicleAction, VA_FOLLOW_ROUTE);
    bike_->Activate(1);
    Frames(50);
    FVEC3 later;
    bike_->GetPosition(&later);
    EXPECT_GT(brain::DistanceSq(later, at), 40.0f * 40.0f) << "the bike stood still";
    attack.Stop();
    EXPECT_EQ(bike_->BikeAttackActive, 0);
    EXPECT_EQ(rider_->LockedOnTarget, 0);
}

// A vehicle driving at the bike whose course crosses the bike's within 500 units: the bike is
// stopped there (throttle 0) rather than sent at it.
TEST_F(BikeBehavioursTest, AnOncomingVehicleStopsTheBike)
{
    // 400 ahead of the bike, turned to face it.
    CHLOVehicle* truck = TruckAhead(180.0f);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(truck->GetActiveDriver(), nullptr) << "the truck has its driver";
    ASSERT_GT(truck->GetSpeed(), 50.0f);
    g_pDetectionMonitor->alarmOn = 1;
    g_pDetectionMonitor->alarmLevel = 1;
    CBehaviourBikeAttack attack(rider_);
    rider_->PrimaryTarget = truck;
    ASSERT_EQ(attack.CanStart(), 1);
    attack.Start();
    EXPECT_EQ(attack.GetTarget(), truck->GetActiveDriver()) << "the attack is on the driver";
    bike_->SetThrottle(0.8f, 1);
    attack.SetLastOrderTime(GameMilliseconds() - 251);
    EXPECT_EQ(attack.Update(), 1);
    EXPECT_EQ(bike_->VehicleAction, VA_HOLD_POSITION);
    EXPECT_FLOAT_EQ(bike_->Throttle, 0.0f);
    attack.Stop();
}

// Close behind a vehicle going its way, the attacking rider runs alongside it: his bike's body
// speeds up by half; the attack's end gives the body its own pace back.
TEST_F(BikeBehavioursTest, ChasingAVehicleGoingItsWaySpeedsTheBikesBodyUpUntilTheAttackEnds)
{
    auto* body = dynamic_cast<CBikeDynObject*>(bike_->Dynamics);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bike_->DynamicsActive, 0) << "the demo bike's physics run";
    CHLOVehicle* truck = TruckAhead(0.0f);
    ASSERT_NE(truck, nullptr);
    g_pDetectionMonitor->alarmOn = 1;
    g_pDetectionMonitor->alarmLevel = 1;
    CBehaviourBikeAttack attack(rider_);
    rider_->PrimaryTarget = truck;
    ASSERT_EQ(attack.CanStart(), 1);
    attack.Start();
    EXPECT_FLOAT_EQ(body->GetSpeedScale(), 1.0f);
    attack.SetLastOrderTime(GameMilliseconds() - 251);
    ASSERT_EQ(attack.Update(), 1);
    EXPECT_FLOAT_EQ(body->GetSpeedScale(), 1.5f);
    attack.Stop();
    EXPECT_FLOAT_EQ(body->GetSpeedScale(), 1.0f);
}

// A thrown rider wants to remount: not when his bike was destroyed meanwhile, and from afar he
// walks back until within 500 units.
TEST_F(BikeBehavioursTest, ARemountWalksBackOnlyToABikeThatStands)
{
    CBehaviourRemountVehicle remount(rider_);
    remount.SetVehicle(bike_);
    remount.SetRemountWanted(1);
    EXPECT_EQ(remount.CanStart(), 0) << "still on the bike";
    CHLOGrunt* walker = AsGrunt(Find("PatrolGuard"));
    ASSERT_NE(walker, nullptr);
    CBehaviourRemountVehicle back(walker);
    back.SetVehicle(bike_);
    EXPECT_EQ(back.CanStart(), 0) << "no throw yet";
    NoteThrownFromBike(walker);  // nothing: the patrol guard's brain has no remount behaviour
    back.SetRemountWanted(1);
    ASSERT_EQ(back.CanStart(), 1);
    back.Start();
    FVEC3 bikeAt;
    bike_->GetPosition(&bikeAt);
    EXPECT_LT(brain::DistanceSq(walker->Destination, bikeAt), 1.0f) << "walks to the bike";
    EXPECT_EQ(back.Update(), 1) << "the walk goes on";

    const float life = bike_->Life;
    bike_->Life = 0.0f;
    EXPECT_EQ(back.CanStart(), 0);
    EXPECT_EQ(back.Update(), 0) << "a destroyed bike is not walked to";
    bike_->Life = life;

    // The save keeps the three words; a saved vehicle that is no vehicle loads as none.
    ByteWriter out;
    back.Save(out);
    ASSERT_EQ(out.Buffer().size(), 12u);
    std::vector<uint8_t> bytes = out.Buffer();
    const int32_t soldierId = walker->ID;
    std::memcpy(bytes.data(), &soldierId, 4);
    CBehaviourRemountVehicle loaded(walker);
    ByteReader in(bytes.data(), bytes.size());
    loaded.Load(in);
    EXPECT_EQ(loaded.GetVehicle(), nullptr);
    EXPECT_EQ(loaded.IsRemountWanted(), 1);
}

// A soldier 150 to the right of the attacking rider: the rider kicks out to his right only while
// his bike stands on its wheels; a crashed bike gives no kick, and the body's word says why.
TEST_F(BikeBehavioursTest, TheRightKickWaitsForABikeOnItsWheels)
{
    auto* body = dynamic_cast<CBikeDynObject*>(bike_->Dynamics);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(rider_->Vehicle, bike_);
    LogEvents();
    CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(player, nullptr);
    g_pDetectionMonitor->alarmOn = 1;
    g_pDetectionMonitor->alarmLevel = 1;
    const uint32_t flags = body->GetFlags();
    const struct {
        uint32_t extraFlags;
        int32_t word;
        bool kicks;
    } cases[] = {
        {0u, CBikeDynObject::kStateOnWheels, true},
        {CBikeDynObject::kFlagCrashed, CBikeDynObject::kStateDown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        body->SetFlags(flags | c.extraFlags);
        EXPECT_EQ(bike_->GetBikeBodyState(), c.word);
        FVEC3 at, rotation, ahead;
        bike_->GetPosition(&at);
        bike_->GetRotation(&rotation);
        AnglesToDirection(FVEC3{0.0f, rotation.y, 0.0f}, ahead);
        const FVEC3 right{at.x + ahead.z * 150.0f, at.y, at.z - ahead.x * 150.0f};
        player->SetPosition(&right, 1);
        player->LastPosition = right;
        rider_->PrimaryTarget = player;
        CBehaviourBikeAttack attack(rider_);
        ASSERT_EQ(attack.CanStart(), 1);
        attack.Start();
        attack.SetLastOrderTime(GameMilliseconds() - 251);
        const size_t before = LoggedLines().size();
        attack.Update();
        EXPECT_EQ(LoggedLines().find("bike kick right", before) != std::string::npos, c.kicks);
        attack.Stop();
    }
    body->SetFlags(flags);
    EventLogReset();
}

}  // namespace bikebehaviourstest
