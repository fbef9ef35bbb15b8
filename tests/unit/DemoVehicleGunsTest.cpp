// The vehicles' guns in the running game (the demo level started and stepped through the game's
// own frame): the tank with a guard at its gun turns its turret on to its target and fires its
// machine gun, whose rounds strike the target vehicle's hull zone by their bearing; the gunner
// holds the tank's gun as its item; an anti-aircraft gun, fired by the player in its gunner's
// seat, fires its four barrels in turn; the player's FIRE works a fixed gun but not a
// searchlight; rounds striking the demo tank's engine deck and turret hit those zones; the demo
// plane's wing guns fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DemoObjectsSupport.h"
#include "objects/HLODef.h"
#include "objects/Stats.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "objects/WeaponStats.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "PlayerInputTestSupport.h"
#include "shell/InterfaceMode.h"
#include "media/camera/CameraManager.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/EnvObject.h"
#include "Core/Angles.h"

namespace demovehiclegunstest {

using demoobjects::DemoObjectsTest;

constexpr int kKeyCtrl = 0x1D;  // FIRE

class DemoVehicleGunsTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        DemoObjectsTest::TearDown();
    }
    static CHLOVehicle* Vehicle(const char* name) { return dynamic_cast<CHLOVehicle*>(Find(name)); }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
};

TEST_F(DemoVehicleGunsTest, TheTanksGunnerTurnsTheTurretOnToTheLorryAndItsRoundsStrikeTheLorrysSide) {
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOVehicle* truck = Vehicle("YardTruck");
    CHLOGrunt* gunner = Soldier("PatrolGuard");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(gunner, nullptr);
    tank->Activate(1);
    truck->Activate(1);
    ASSERT_EQ(tank->RoleOfSeat(1), kCrewRoleGunner);
    ASSERT_EQ(gunner->EnterVehicle(1, tank, kCrewRoleGunner), 1);
    Frames(2);
    EXPECT_EQ(gunner->GetCurrentItem(), tank->GetWeapon(0)) << "a gunner holds its seat's gun";
    const float lifeBefore = truck->Life;
    const ShotLog before = g_shotLog;
    tank->SetPrimaryTarget(truck);
    Frames(5);
    EXPECT_EQ(tank->GunShotsFired, 0u) << "not before the turret bears";
    Frames(300);
    FVEC3 turret;
    tank->GetTurretAngles(0, &turret);
    EXPECT_NEAR(std::fabs(turret.x), 90.0f, 2.0f) << "the lorry stands abeam";
    EXPECT_GT(tank->GunShotsFired, 3u);
    EXPECT_GT(g_shotLog.objectHits, before.objectHits);
    EXPECT_EQ(g_shotLog.lastObjectId, truck->ID);
    EXPECT_TRUE(truck->LastHitZone == 2 || truck->LastHitZone == 3) << "its side, by the rounds' bearing";
    EXPECT_LT(truck->Life, lifeBefore);
    bool told = false;
    for (const auto& e : EventsOf(32)) told = told || e.words == std::vector<int32_t>{truck->ID, tank->ID};
    EXPECT_TRUE(told) << "the level hears the lorry hit by the tank";
    // The target taken away, the gun stops and fires no more.
    tank->SetPrimaryTarget(nullptr);
    Frames(2);
    EXPECT_EQ(tank->FireWeaponIndex, -1);
    const uint32_t shots = tank->GunShotsFired;
    Frames(20);
    EXPECT_EQ(tank->GunShotsFired, shots);
}

// The lorry's machine gun is loaded with all four of its magazines of 50. Turned on the armoured
// tank, which its rounds cannot stop, it fires every one of the 200 and then falls silent: the
// lorry is on the player's side, whose guns run dry.
TEST_F(DemoVehicleGunsTest, TheLorrysMachineGunHoldsAllFourMagazinesAndFiresEveryRound) {
    CHLOVehicle* truck = Vehicle("YardTruck");
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOGrunt* gunner = Soldier("PatrolGuard");
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(gunner, nullptr);
    CHLOWeapon* gun = AsWeapon(truck->GetWeapon(0));
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->RoundsPerMagazine(), 50);
    EXPECT_EQ(gun->quantity, 200u) << "four magazines, not one";
    truck->Activate(1);
    tank->Activate(1);
    ASSERT_EQ(truck->RoleOfSeat(1), kCrewRoleGunner);
    ASSERT_EQ(gunner->EnterVehicle(1, truck, kCrewRoleGunner), 1);
    Frames(2);
    const uint32_t shots = truck->GunShotsFired;
    truck->SetPrimaryTarget(tank);
    for (int i = 0; i < 2000 && gun->quantity > 0; ++i) Frames(1);
    EXPECT_EQ(gun->quantity, 0u);
    EXPECT_EQ(truck->GunShotsFired - shots, 200u) << "each round fired once";
    EXPECT_GT(tank->Life, 0.0f);
    Frames(50);
    EXPECT_EQ(truck->GunShotsFired - shots, 200u) << "an empty gun fires no more";
}

TEST_F(DemoVehicleGunsTest, TheTanksMachineGunHurtsAGuardStandingBesideIt) {
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOGrunt* gunner = Soldier("PatrolGuard");
    CHLOGrunt* target = Soldier("PlayerSoldier");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(target, nullptr);
    tank->Activate(1);
    ASSERT_EQ(gunner->EnterVehicle(1, tank, kCrewRoleGunner), 1);
    FVEC3 at;
    tank->GetPosition(&at);
    const FVEC3 beside{at.x + 700.0f, 0.0f, at.z + 300.0f};
    target->SetPosition(&beside, 1);
    Frames(2);
    const float life = target->Life;
    const ShotLog before = g_shotLog;
    tank->SetPrimaryTarget(target);
    for (int i = 0; i < 400 && target->Life == life; ++i) Frames(1);
    EXPECT_LT(target->Life, life) << "struck by the tank's rounds";
    EXPECT_EQ(g_shotLog.lastObjectId, target->ID);
    EXPECT_GT(g_shotLog.objectHits, before.objectHits);
}

// A machine-gun round from a point along a heading (level), as a gun's shot flies: struck
// objects take it through the shot's own hit code.
void FireRoundAt(CHLO* gun, const FVEC3& from, float heading)
{
    _PROJECTILEINFO info;
    info.Clear();
    info.kind = CProjectile::KIND_STRAIGHT;
    info.flags = CProjectile::FLAG_COLLIDES;
    info.hitHook = &ShotHit;
    info.userObject = gun;
    info.speed = 3000.0f;
    info.start = from;
    info.heading = heading;
    ASSERT_NE(g_pProjectileManager->Fire(info), nullptr);
}

// The demo tank's model names its engine deck and its turret: a round striking either hits the
// engine's or the upper hull's zones, one striking the hull the hull's, each by its bearing.
TEST_F(DemoVehicleGunsTest, RoundsStrikingTheDemoTanksEngineDeckTurretAndHullHitTheirZones) {
    CHLOVehicle* tank = Vehicle("YardTank");
    CHLOVehicle* truck = Vehicle("YardTruck");
    ASSERT_NE(tank, nullptr);
    ASSERT_NE(truck, nullptr);
    tank->Activate(1);
    Frames(5);
    FVEC3 at, rotation;
    tank->GetPosition(&at);
    tank->GetRotation(&rotation);
    // The tank's own axes: ahead and across (to the side a heading 90 degrees round points).
    const float h = rotation.y;
    const float radians = h * 3.14159265f / 180.0f;
    const FVEC3 ahead{std::sin(radians), 0.0f, std::cos(radians)};
    const FVEC3 across{ahead.z, 0.0f, -ahead.x};
    const auto from = [&](float forward, float side, float height) {
        return Vec3Add(Vec3Add(at, Vec3Scale(ahead, forward)), Vec3Add(Vec3Scale(across, side), FVEC3{0.0f, height, 0.0f}));
    };
    struct Case {
        const char* what;
        FVEC3 from;
        float heading;
        int32_t zone;  // -1: either side of the zones' group (first side zone given)
    };
    const Case cases[] = {
        // From behind, travelling the tank's way, low: the engine deck's back (rear armour).
        {"engine deck from behind", from(-900.0f, 0.0f, 60.0f), h, 5},
        // From ahead, low: the hull's front.
        {"hull from ahead", from(900.0f, 0.0f, 60.0f), h + 180.0f, 0},
        // From the side, high: the turret's side.
        {"turret from the side", from(50.0f, -900.0f, 160.0f), h + 90.0f, 10},
        // From the side, low, by the engine deck.
        {"engine deck from the side", from(-220.0f, -900.0f, 60.0f), h + 90.0f, 6},
        // From the side, low, ahead of the engine deck: the hull's side.
        {"hull from the side", from(150.0f, -900.0f, 60.0f), h + 90.0f, 2},
    };
    for (const Case& c : cases) {
        tank->LastHitZone = -2;
        const int32_t hits = g_shotLog.objectHits;
        FireRoundAt(truck->GetWeapon(0), c.from, c.heading);
        for (int i = 0; i < 30 && g_shotLog.objectHits == hits; ++i) Frames(1);
        EXPECT_EQ(g_shotLog.lastObjectId, tank->ID) << c.what;
        // The side zones' pair (2 and 3, 6 and 7, 10 and 11) by which side the round came from.
        const bool side = c.zone % 4 == 2;
        if (side) EXPECT_TRUE(tank->LastHitZone == c.zone || tank->LastHitZone == c.zone + 1) << c.what << " " << tank->LastHitZone;
        else EXPECT_EQ(tank->LastHitZone, c.zone) << c.what;
    }
}

// The demo plane's guns fire their tracer rounds from the wing guns' connectors along the plane's
// heading, a pair a burst, every 500 ms of game time.
TEST_F(DemoVehicleGunsTest, TheDemoPlanesGunsFireTracerRoundsFromBothWingsAlongItsHeading) {
    CHLOVehicle* plane = Vehicle("YardPlane");
    ASSERT_NE(plane, nullptr);
    plane->Activate(1);
    Frames(2);
    ASSERT_EQ(plane->GetPropulsion(), PROP_AIRPLANE);
    const uint32_t bursts = plane->AirplaneBursts;
    const uint32_t rounds = plane->AirplaneRounds;
    const uint32_t lights = plane->AirplaneLights;
    const uint32_t flashes = plane->AirplaneFlashes;
    plane->GunsFiring = 1;
    plane->GunCountdown = 0.0f;
    Frames(1);
    ASSERT_EQ(plane->AirplaneBursts, bursts + 1);
    EXPECT_EQ(plane->AirplaneRounds, rounds + 2) << "one round from each wing gun";
    EXPECT_EQ(plane->AirplaneLights, lights + 4) << "two lights at each muzzle";
    EXPECT_EQ(plane->AirplaneFlashes, flashes + 2);
    // An aircraft looks from the seat of its first gun object that holds more than a round a
    // magazine: the demo plane's wing guns are no gun objects, so it sees nothing.
    ASSERT_EQ(plane->GetWeaponCount(), 0);
    perception::SightTrace trace;
    perception::g_sightTrace = &trace;
    EXPECT_EQ(plane->CanSee(Soldier("PatrolGuard"), 21, 0, 1, 1, 0, 0), 0);
    perception::g_sightTrace = nullptr;
    EXPECT_EQ(trace.failedStep, 4);
    // Each muzzle's flash, 250 across and living 100 ms, still shines after the frame.
    std::vector<FVEC3> flashAt;
    for (uint32_t i = 0; i < g_pParticleManager->GetCapacity(); ++i) {
        const CParticle* p = g_pParticleManager->Particle(i);
        if (p != nullptr && p->IsLive() && p->kind == PT_FLASH && p->size == 250.0f && p->lifetime == 100u)
            flashAt.push_back(p->position);
    }
    ASSERT_EQ(flashAt.size(), 2u);
    // The two rounds in flight: from the wings, either side of the plane, flying its way.
    FVEC3 at, rotation;
    plane->GetPosition(&at);
    plane->GetRotation(&rotation);
    std::vector<const CProjectile*> flying;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        const CProjectile* p = g_pProjectileManager->Projectile(i);
        if (p != nullptr && p->state == CProjectile::STATE_ACTIVE && p->shooter == plane) flying.push_back(p);
    }
    ASSERT_EQ(flying.size(), 2u);
    const float heading = rotation.y * 3.14159265f / 180.0f;
    const FVEC3 ahead{std::sin(heading), 0.0f, std::cos(heading)};
    const FVEC3 side{ahead.z, 0.0f, -ahead.x};
    Frames(1);
    float sides[2];
    for (size_t i = 0; i < 2; ++i) {
        sides[i] = Vec3Dot(Vec3Sub(flying[i]->origin, at), side);
        EXPECT_GT(Vec3Dot(Vec3Sub(flying[i]->position, flying[i]->origin), ahead), 100.0f) << "flying the plane's way";
        EXPECT_NEAR(std::remainder(flying[i]->heading - rotation.y, 360.0f), 0.0f, 1.0f);
    }
    EXPECT_LT(sides[0] * sides[1], 0.0f) << "one from each wing";
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(Vec3Length(Vec3Sub(flashAt[i], flying[0]->origin)) * Vec3Length(Vec3Sub(flashAt[i], flying[1]->origin)),
                    0.0f, 1.0f)
            << "a flash at each gun's muzzle";
    }
    // Half a second of game time later, the next pair.
    Frames(23);
    EXPECT_EQ(plane->AirplaneRounds, rounds + 2);
    Frames(2);
    EXPECT_EQ(plane->AirplaneRounds, rounds + 4);
}

}  // namespace demovehiclegunstest

namespace demovehiclegunstest {

// The demo's anti-aircraft gun (FlakGun) set up in the yard: its cannon hangs on the mount of the
// gun's model, and the player in its gunner's seat holds FIRE; and the shots leave the four barrels in turn (barrel b = the shot count
// modulo 4: the mount point + S + U, - S - U, - S + U, + S - U, with S 10 to the side and U 50 up
// on the mount), each barrel turning the aim by its own small shift; every bullet has its tracer
// beside it (speed 6000, 1000 ms, yellow at alpha 0.4). The cannon's spread is held at 0 so the
// shift shows.
TEST_F(DemoVehicleGunsTest, ThePlayerAtAnAntiAircraftGunFiresItsFourBarrelsInTurn) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    FVEC3 start;
    player->GetPosition(&start);
    CHLOVehicle* gun = MakeFixed("FlakGun", FVEC3{start.x + 150.0f, start.y, start.z}, player->Player);
    ASSERT_NE(gun, nullptr);
    CHLOWeapon* cannon = AsWeapon(gun->GetWeapon(0));
    ASSERT_NE(cannon, nullptr);
    ASSERT_STREQ(cannon->StatName(), "GER_VWPN_AA_CANNON");
    auto* stat = const_cast<WeaponStat*>(cannon->GetWeaponStat());
    struct KeepSpread {
        WeaponStat* stat;
        float spread;
        ~KeepSpread() { stat->spread = spread; }
    } keep{stat, stat->spread};
    stat->spread = 0.0f;
    FVEC3 at;
    gun->GetPosition(&at);
    const FVEC3 beside{at.x - 150.0f, at.y, at.z};
    player->SetPosition(&beside, 0);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    ASSERT_EQ(player->EnterVehicle(0, gun, kCrewRoleGunner), 1);
    Frames(5);
    ASSERT_EQ(player->GetCurrentItem(), cannon) << "the gunner holds the cannon";
    FVEC3 mount;
    ASSERT_NE(gun->GetMountPoint(cannon, 0, &mount), nullptr) << "the gun's model carries the cannon's mount";

    // Barrel b's place on the mount (side and up signs) and its aim shift (pitch, yaw).
    const float side[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const float up[4] = {1.0f, -1.0f, 1.0f, -1.0f};
    const float pitchShift[4] = {-0.16f, 0.16f, 0.16f, -0.16f};
    const float yawShift[4] = {0.8f, -0.8f, 0.8f, -0.8f};
    std::vector<int32_t> barrels;
    HoldControlKey(CONTROL_FIRE, kKeyCtrl, true);
    for (int frame = 0; frame < 120 && barrels.size() < 6; ++frame) {
        const ShotLog before = g_shotLog;
        Frames(1);
        if (g_shotLog.launches == before.launches) continue;
        const int32_t b = g_shotLog.lastBarrel;
        ASSERT_GE(b, 0) << "a barrel for every shot";
        EXPECT_EQ(static_cast<uint32_t>(b), cannon->shotCounter % 4u);
        if (!barrels.empty()) {
            EXPECT_EQ(b, (barrels.back() + 1) % 4) << "the next barrel in turn";
        }
        barrels.push_back(b);
        // Where the barrel is: the mount point moved along the mount's axes.
        const _MATRIX* matrix = gun->GetMountPoint(cannon, 0, &mount);
        ASSERT_NE(matrix, nullptr);
        FVEC3 s;
        FVEC3 u;
        matrix->TransformNormal(FVEC3{10.0f, 0.0f, 0.0f}, s);
        matrix->TransformNormal(FVEC3{0.0f, 50.0f, 0.0f}, u);
        const FVEC3 wanted = Vec3Add(mount, Vec3Add(Vec3Scale(s, side[b]), Vec3Scale(u, up[b])));
        EXPECT_NEAR(Vec3Length(Vec3Sub(g_shotLog.lastStart, wanted)), 0.0f, 0.5f) << "barrel " << b;
        // The shot's bullets and tracers, launched this frame from the barrel.
        float pitch = 0.0f;
        float yaw = 0.0f;
        gun->GetShotDirection(0, &pitch, &yaw);
        int bullets = 0;
        int tracers = 0;
        for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
            const CProjectile* p = g_pProjectileManager->Projectile(i);
            if (!p->IsActive() || p->launchTime != g_pProjectileManager->NowMs()) continue;
            if (Vec3Length(Vec3Sub(p->origin, g_shotLog.lastStart)) > 0.5f) continue;
            float turn = p->heading - yaw;
            turn -= 360.0f * std::round(turn / 360.0f);
            EXPECT_NEAR(turn, yawShift[b], 0.02f) << "barrel " << b;
            EXPECT_NEAR(p->elevation - pitch, -pitchShift[b], 0.02f) << "barrel " << b;
            if (p->userObject == cannon) {
                ++bullets;
                continue;
            }
            ++tracers;
            EXPECT_EQ(p->kind, CProjectile::KIND_STRAIGHT);
            EXPECT_EQ(p->flags & 0x12u, 0x12u);
            EXPECT_EQ(p->speed, 6000.0f);
            EXPECT_EQ(p->lifetime, 1000u);
            EXPECT_FLOAT_EQ(p->trailColour[0], 1.0f);
            EXPECT_FLOAT_EQ(p->trailColour[1], 53.0f / 255.0f) << "blue";
            EXPECT_FLOAT_EQ(p->trailColour[2], 1.0f) << "green";
            EXPECT_FLOAT_EQ(p->trailColour[3], 0.4f);
        }
        EXPECT_EQ(bullets, stat->numBullets) << "barrel " << b;
        EXPECT_EQ(tracers, bullets) << "a tracer beside every bullet";
    }
    HoldControlKey(CONTROL_FIRE, kKeyCtrl, false);
    Frames(2);
    ASSERT_GE(barrels.size(), 4u);
    std::vector<int32_t> turn(barrels.begin(), barrels.begin() + 4);
    std::sort(turn.begin(), turn.end());
    EXPECT_EQ(turn, (std::vector<int32_t>{0, 1, 2, 3})) << "each barrel once in four shots";
}

// The player seated at a fixed gun fires it while FIRE is held; at a searchlight FIRE fires
// nothing (its lamp is no gun, though the statistics give it a gun's class).
TEST_F(DemoVehicleGunsTest, ThePlayersFireWorksAnAntiAircraftGunButNotASearchlight) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    const struct {
        const char* stat;
        bool fires;
    } cases[] = {{"AAGun", true}, {"Searchlight", false}};
    float apart = 200.0f;
    for (const auto& c : cases) {
        FVEC3 at;
        player->GetPosition(&at);
        auto* vehicle = MakeFixed(c.stat, FVEC3{at.x + apart, at.y, at.z}, player->Player);
        apart = -apart;
        ASSERT_NE(vehicle, nullptr) << c.stat;
        ASSERT_EQ(player->EnterVehicle(0, vehicle, kCrewRoleGunner), 1) << c.stat;
        Frames(5);
        ASSERT_NE(player->GetCurrentItem(), nullptr) << c.stat;
        g_shotLog.Reset();
        HoldControlKey(CONTROL_FIRE, kKeyCtrl, true);
        Frames(20);
        HoldControlKey(CONTROL_FIRE, kKeyCtrl, false);
        Frames(2);
        EXPECT_EQ(g_shotLog.launches > 0, c.fires) << c.stat << ": " << g_shotLog.launches << " shots";
        player->ExitVehicle();
        for (int i = 0; i < 200 && player->Vehicle != nullptr; ++i) Frames(1);
        ASSERT_EQ(player->Vehicle, nullptr) << c.stat;
    }
}

// A guard at a searchlight sees only within its lamp's beam, on both axes; off it he sees as ever.
TEST_F(DemoVehicleGunsTest, AGuardAtASearchlightSeesOnlyWithinItsBeam) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    const float wide = guard->GetFieldOfView();
    const float tall = guard->GetVerticalFieldOfView();
    ASSERT_GT(wide, kSearchlightConeDegrees);
    FVEC3 at;
    guard->GetPosition(&at);
    auto* light = MakeFixed("Searchlight", FVEC3{at.x + 200.0f, at.y, at.z}, guard->Player);
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(guard->EnterVehicle(0, light, kCrewRoleGunner), 1);
    Frames(5);
    EXPECT_EQ(guard->GetFieldOfView(), kSearchlightConeDegrees);
    EXPECT_EQ(guard->GetVerticalFieldOfView(), kSearchlightConeDegrees);
    guard->ExitVehicle();
    for (int i = 0; i < 200 && guard->Vehicle != nullptr; ++i) Frames(1);
    ASSERT_EQ(guard->Vehicle, nullptr);
    EXPECT_EQ(guard->GetFieldOfView(), wide);
    EXPECT_EQ(guard->GetVerticalFieldOfView(), tall);
}

// A guard at a searchlight looks from its lamp along the beam and sees as far as the lamp's light
// reaches, however dark the target: a soldier in the beam within that reach is seen, one beyond it
// is not, though both are well inside the guard's own sight range.
TEST_F(DemoVehicleGunsTest, AGuardAtASearchlightLooksFromTheLampAsFarAsItsLightReaches) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_GT(guard->GetSightRange(nullptr), 1400.0f) << "on foot he sees farther than both cases";
    FVEC3 at;
    guard->GetPosition(&at);
    auto* light = MakeFixed("Searchlight", FVEC3{at.x + 200.0f, at.y, at.z}, guard->Player);
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(guard->EnterVehicle(0, light, kCrewRoleGunner), 1);
    Frames(5);
    ASSERT_EQ(guard->Vehicle, light);
    FVEC3 lamp;
    light->GetShotStart(0, &lamp);
    float elevation = 0.0f, yaw = 0.0f;
    light->GetShotDirection(0, &elevation, &yaw);
    FVEC3 beam;
    AnglesToDirection(FVEC3{0.0f, yaw, 0.0f}, beam);
    player->Visibility = 0.1f;  // in the dark: the normal range would shrink to the least awake one
    struct Case {
        float along;
        int seen;
        int failedStep;
    } cases[] = {{800.0f, 1, 0}, {1400.0f, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.along);
        const FVEC3 there{lamp.x + beam.x * c.along, at.y, lamp.z + beam.z * c.along};
        player->SetPosition(&there, 1);
        perception::SightTrace trace;
        perception::g_sightTrace = &trace;
        const int seen = guard->CanSee(player, 21, 0, 1, 0);
        perception::g_sightTrace = nullptr;
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(trace.failedStep, c.failedStep);
        EXPECT_FLOAT_EQ(trace.sightRange, kSearchlightRange);
        EXPECT_NEAR(trace.eye[0], lamp.x, 0.01f);
        EXPECT_NEAR(trace.eye[1], lamp.y, 0.01f);
        EXPECT_NEAR(trace.eye[2], lamp.z, 0.01f);
        EXPECT_NEAR(trace.angles[1], yaw, 0.01f) << "he looks along the beam";
    }
}

// The player manning a gun whose model has no mount sees from on top of the gun: the head view's
// camera, swept toward the sight, reaches it and looks out past the gun. (Aimed at the gun's own
// position inside its body, the camera stopped against the body's side, and the view and the aim
// ray met nothing but the gun.)
TEST_F(DemoVehicleGunsTest, TheGunnersHeadViewSeesFromTheSightOnTopOfAGunWithoutAMount) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    CLocalPlayer& local = g_localPlayers[0];
    local.SetControlledUnit(player);
    g_interfaceMode = IM_PLAY;
    ASSERT_NE(local.camera, nullptr);
    // The gun stands 200 ahead of him, so that he looks along it once seated.
    FVEC3 at;
    player->GetPosition(&at);
    FVEC3 facing;
    player->GetRotation(&facing);
    FVEC3 ahead;
    AnglesToDirection(FVEC3{0.0f, facing.y, 0.0f}, ahead);
    auto* gun = MakeFixed("AAGun", FVEC3{at.x + 200.0f * ahead.x, at.y, at.z + 200.0f * ahead.z}, player->Player);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->Instance, nullptr);
    ASSERT_NE(gun->Instance->object, nullptr);
    // The player looks through his eyes as he takes the gun: the camera comes from beside it.
    local.headViewRequest = 1;
    Frames(5);
    ASSERT_EQ(local.camera->mode, PLAYER_CAMERA_HEAD);
    ASSERT_EQ(player->EnterVehicle(0, gun, kCrewRoleGunner), 1);
    Frames(30);
    ASSERT_EQ(local.camera->mode, PLAYER_CAMERA_HEAD);
    FVEC3 base;
    gun->GetPosition(&base);
    const float top = base.y + gun->Instance->object->GetBounds().maximum.y;
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(local.camera->camera);
    EXPECT_NEAR(eye.x, base.x, 1.0f);
    EXPECT_NEAR(eye.z, base.z, 1.0f);
    EXPECT_NEAR(eye.y, top + 20.0f, 1.0f) << "20 over the sight on the gun's top";
    EXPECT_NE(local.aimTarget, gun) << "the aim looks past the gun";
    local.headViewRequest = 0;
    player->ExitVehicle();
    for (int i = 0; i < 200 && player->Vehicle != nullptr; ++i) Frames(1);
}

// A searchlight shot to pieces spits sparks from above it on about every other frame while it
// burns. The demo searchlight leaves no wreck, so it goes at its burn-out and its sparks with it.
TEST_F(DemoVehicleGunsTest, AShotUpSearchlightThrowsSparksUntilItGoes) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    FVEC3 at;
    player->GetPosition(&at);
    auto* light = MakeFixed("Searchlight", FVEC3{at.x + 300.0f, at.y, at.z}, player->Player);
    ASSERT_NE(light, nullptr);
    Frames(2);
    EXPECT_EQ(light->SearchlightSparks, 0u);
    light->ApplyDamage(1e6f, player, 1, 1.0f, 0);
    ASSERT_LE(light->Life, 0.0f);
    ASSERT_NE(light->DestroyedTime, 0u);
    int burning = 0;
    for (; burning < 50 && light->Destroyed == 0; ++burning) Frames(1);
    ASSERT_EQ(light->Destroyed, 1) << "the burn-out comes within 400 ms";
    const uint32_t sparks = light->SearchlightSparks;
    EXPECT_GE(sparks, 1u);
    EXPECT_LE(sparks, static_cast<uint32_t>(burning + 1));
    Frames(50);
    EXPECT_EQ(light->SearchlightSparks, sparks) << "a searchlight that is gone throws nothing";
}

}  // namespace demovehiclegunstest
