// Shots in the running game (the demo level started and stepped through the game's own frame):
// a rifle round fired by the player's soldier strikes a guard standing in its way (the figure's
// hit boxes), the guard takes the shot and the impact on the body is heard; rounds across every
// height of his body strike him; the player's line of fire breaks room B's window at once, so his
// round flies on into the room where a guard's stops on the pane; an anti-tank round that runs out
// of time in the air explodes and leaves its glowing remnant for ten seconds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "Core/InputState.h"
#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "objects/Boid.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "player/script/LevelModule.h"
#include "render/Lights.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/Shard.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/Particle.h"
#include "world/Trail.h"
#include "media/camera/CameraManager.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/InterfaceMode.h"
#include "shell/screens/HUDItemCountCtrl.h"

namespace demoshotstest {

using demoobjects::DemoObjectsTest;

constexpr int kKeyFire = 0x39;
// The middle x of the yard's vehicle wall (it runs north-south).
constexpr float kWallX = 935.0f;

class DemoShotsTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_weaponPlayerView = WeaponPlayerView{};
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    // The player stands at `at` facing `facing` with the yard's rifle and fires one round through the
    // scope at `aim`; the shot log as it was before the round, then ten frames for it to strike.
    ShotLog FireRifleFrom(const FVEC3& at, const FVEC3& facing, const FVEC3& aim)
    {
        CHLOGrunt* player = Soldier("PlayerSoldier");
        auto* rifle = static_cast<CHLOWeapon*>(AsInventory(Find("YardRifle")));
        EXPECT_TRUE(player != nullptr && rifle != nullptr);
        if (player == nullptr || rifle == nullptr) return g_shotLog;
        g_localPlayers[0].controlledUnit = player;
        g_interfaceMode = IM_PLAY;
        EXPECT_NE(player->AddItem(rifle, player, 1), nullptr);
        player->SelectItem(rifle, 0);
        player->SetPosition(&at, 1);
        player->SetRotation(&facing);
        Frames(40);
        g_weaponPlayerView.zoomState = 1;
        g_weaponPlayerView.aimPoint = aim;
        const ShotLog before = g_shotLog;
        HoldControlKey(CONTROL_FIRE, kKeyFire, true);
        Frames(1);
        HoldControlKey(CONTROL_FIRE, kKeyFire, false);
        EXPECT_EQ(g_shotLog.launches, before.launches + 1);
        Frames(10);
        return before;
    }
    // The active projectile the weapon launched last; null when none flies.
    static CProjectile* FlyingFrom(const CHLO* weapon)
    {
        CProjectile* found = nullptr;
        for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
            CProjectile* p = g_pProjectileManager->Projectile(i);
            if (p != nullptr && p->IsActive() && p->UserObject() == weapon) found = p;
        }
        return found;
    }
};

TEST_F(DemoShotsTest, ThePlayersRifleRoundStrikesTheGuardInItsWay) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    CHLOInventory* rifle = AsInventory(Find("YardRifle"));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    auto* weapon = static_cast<CHLOWeapon*>(rifle);
    const FVEC3 stand{-600.0f, 0.0f, -150.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    player->SetPosition(&stand, 1);
    player->SetRotation(&north);
    Frames(40);
    // The guard stands 400 ahead, square in the line the rifle fires along.
    FVEC3 muzzle;
    CHLOWeapon::GetFirePosition(weapon, player, &muzzle);
    const FVEC3 ahead{muzzle.x, 0.0f, muzzle.z + 400.0f};
    guard->SetPosition(&ahead, 1);
    Frames(1);
    const float life = guard->Life;
    const ShotLog before = g_shotLog;
    const int32_t missed = g_itemEffects.shotsMissed;
    g_Input.forces[0].startTime = 0;
    g_Input.forces[0].priority = 0;
    // FIRE held through the input layer pulls the trigger.
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(10);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    EXPECT_EQ(weapon->shotsFired, 1u);
    EXPECT_EQ(g_itemEffects.shotsMissed, missed) << "a round that strikes a guard is no miss";
    // The shot is felt: the rumble row the rifle's class picks goes to player 0's controller.
    const int32_t weaponClass = weapon->GetWeaponStat()->weaponClass;
    ASSERT_GE(weaponClass, 0);
    ASSERT_LT(weaponClass, kRumbleEffectCount);
    const RumbleEffect& row = kRumbleEffects[weaponClass];
    EXPECT_NE(g_Input.forces[0].startTime, 0u);
    EXPECT_EQ(g_Input.forces[0].magnitude1, row.motor1);
    EXPECT_EQ(g_Input.forces[0].magnitude2, row.motor2);
    EXPECT_EQ(g_Input.forces[0].duration, row.durationMs);
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits + 1);
    EXPECT_EQ(g_shotLog.lastObjectId, guard->ID) << "the round struck the guard";
    EXPECT_GT(g_shotLog.lastImpact.z, ahead.z - 25.0f) << "on the guard's body, not its far side";
    EXPECT_LT(g_shotLog.lastImpact.z, ahead.z);
    EXPECT_LT(guard->Life, life);
    EXPECT_EQ(g_shotLog.impactSounds, before.impactSounds + 1) << "the round's impact on a body is heard";
}

// Rounds crossing a standing guard at every height from his hips to the top of his head strike
// him: the figure's hit boxes leave no slice of the body (the waist, the neck) between them for a
// round to pass through. Each round is launched as the rifle launches its rounds and flies its
// course through the world's zones.
TEST_F(DemoShotsTest, RoundsAtEveryHeightOfAStandingGuardsBodyStrikeHim) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pProjectileManager, nullptr);
    StopTheSentry(guard);
    auto* rifle = static_cast<CHLOWeapon*>(AsInventory(Find("YardRifle")));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->GetWeaponStat(), nullptr);
    const FVEC3 spot{-600.0f, 0.0f, 250.0f};
    const FVEC3 side{0.0f, 90.0f, 0.0f};
    guard->SetPosition(&spot, 0);
    guard->SetRotation(&side);
    guard->Destructible = 0;  // he stands through the volley
    Frames(2);
    FVEC3 feet;
    guard->GetPosition(&feet);
    // Standing, the hips' box starts some 82 above the feet and the head's ends above 180.
    std::vector<float> heights;
    for (float h = 84.0f; h <= 176.0f; h += 2.0f) heights.push_back(h);
    const size_t batch = g_pProjectileManager->GetCapacity() / 2;
    for (size_t first = 0; first < heights.size(); first += batch) {
        const ShotLog before = g_shotLog;
        int fired = 0;
        for (size_t k = first; k < heights.size() && k < first + batch; ++k) {
            _PROJECTILEINFO info;
            info.Clear();
            info.kind = CProjectile::KIND_BALLISTIC;
            info.flags = CProjectile::FLAG_COLLIDES | CProjectile::FLAG_QUERY_BIT1;
            info.hitHook = &ShotHit;
            info.speed = rifle->GetWeaponStat()->projectileSpeed;
            info.shooter = player;
            info.userObject = rifle;
            info.owner = guard->ParentInstance;
            info.start = FVEC3{feet.x, feet.y + heights[k], feet.z - 300.0f};
            info.heading = 0.0f;
            info.elevation = 0.0f;
            ASSERT_NE(g_pProjectileManager->Fire(info), nullptr) << heights[k];
            ++fired;
        }
        Frames(5);
        EXPECT_EQ(g_shotLog.objectHits - before.objectHits, fired) << "from " << heights[first] << " up";
        EXPECT_EQ(g_shotLog.lastObjectId, guard->ID);
        guard->SetPosition(&feet, 1);
        guard->SetRotation(&side);
        Frames(2);
    }
}

// Room B's window (x -80..80, y 100..200 at z -1000) seen from the yard 200 units north of it; the
// rifle leaves at the sill's height, so both shots aim a little up into the room.
TEST_F(DemoShotsTest, ThePlayersLineOfFireBreaksTheWindowAtOnceSoHisRoundFliesOnWhereAGuardsStopsOnThePane) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    CGlazier* glass = g_pEnvironment->GetGlassManager();
    ASSERT_NE(glass, nullptr);
    StopTheSentry(guard);
    auto* rifle = static_cast<CHLOWeapon*>(AsInventory(Find("YardRifle")));
    ASSERT_NE(rifle, nullptr);
    const FVEC3 far{600.0f, 0.0f, 600.0f};
    const FVEC3 window{0.0f, 0.0f, -800.0f};
    const FVEC3 inRoomB{40.0f, 0.0f, -1250.0f};
    const FVEC3 south{0.0f, 180.0f, 0.0f};
    auto intact = [&] { return (glass->GetPane(0)->flags & PANEF_BROKEN) == 0; };

    // The guard fires at the player in room B: his round meets the pane and ends there.
    ASSERT_NE(guard->AddItem(rifle, guard, 1), nullptr);
    guard->SelectItem(rifle, 0);
    guard->SetPosition(&window, 1);
    guard->SetRotation(&south);
    player->SetPosition(&inRoomB, 1);
    Frames(40);
    glass->ResetPanes();
    ShotLog before = g_shotLog;
    ASSERT_EQ(CHLOWeapon::Fire(guard, rifle, nullptr, 0, player), 1);
    EXPECT_TRUE(intact()) << "nothing breaks before the round arrives";
    Frames(10);
    EXPECT_FALSE(intact());
    EXPECT_EQ(g_shotLog.glassRays, before.glassRays);
    EXPECT_EQ(g_shotLog.glass, before.glass + 1) << "the round broke the pane and stopped";
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits);
    EXPECT_EQ(g_shotLog.impacts, before.impacts);

    // The player's FIRE through his scope at room B's far wall breaks the pane as the shot leaves,
    // and the round goes on into the room.
    guard->RemoveItem(rifle, 0);
    guard->SetPosition(&far, 1);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    player->SetPosition(&window, 1);
    player->SetRotation(&south);
    Frames(40);
    glass->ResetPanes();
    g_weaponPlayerView.zoomState = 1;
    g_weaponPlayerView.aimPoint = FVEC3{150.0f, 150.0f, -1390.0f};
    before = g_shotLog;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    ASSERT_EQ(g_shotLog.launches, before.launches + 1);
    EXPECT_FALSE(intact());
    EXPECT_EQ(g_shotLog.glassRays, before.glassRays + 1);
    Frames(10);
    EXPECT_EQ(g_shotLog.glass, before.glass) << "the round met no pane";
    EXPECT_EQ(g_shotLog.impacts, before.impacts + 1);
    EXPECT_LT(g_shotLog.lastImpact.z, -1000.0f) << "it struck inside room B";
}

TEST_F(DemoShotsTest, AnAntiTankRoundThatRunsOutOfTimeExplodesAndLeavesAGlowingRemnantForTenSeconds) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    CHLOInventory* launcher = AsInventory(player->CreateItem("Panzerfaust", STAT_WEAPON, 1));
    ASSERT_NE(launcher, nullptr);
    // As if the level had held it from its start: the start resolves its statistics' models.
    ResolveLevelStatModels();
    ASSERT_NE(player->AddItem(launcher, player, 1), nullptr);
    player->SelectItem(launcher, 0);
    const FVEC3 stand{-600.0f, 0.0f, -150.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};  // out along the yard's west side: the round meets nothing
    player->SetPosition(&stand, 1);
    player->SetRotation(&north);
    Frames(40);
    const ShotLog before = g_shotLog;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    ASSERT_EQ(g_shotLog.launches, before.launches + 1);
    // The round in flight carries its projectile model, drawn where the round is.
    const WeaponStat* stat = static_cast<CHLOWeapon*>(launcher)->GetWeaponStat();
    ASSERT_NE(stat->projectileModel.model, nullptr);
    CProjectile* round = FlyingFrom(launcher);
    ASSERT_NE(round, nullptr);
    ASSERT_NE(round->particle, nullptr);
    EXPECT_EQ(round->particle->model, stat->projectileModel.model);
    const uint32_t fuse = static_cast<uint32_t>(stat->fuseTime);
    ASSERT_GT(fuse, 0u) << "a missed round does not fly for ever";
    Frames(static_cast<int>(fuse / 20) + 5);
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits);
    EXPECT_EQ(g_shotLog.explosions, before.explosions + 1) << "where it ran out";
    ASSERT_EQ(g_shotLog.remnants, before.remnants + 1);
    // The remnant: a projectile with no hit of its own, carrying a light of range 5000.
    CProjectile* remnant = nullptr;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        CProjectile* p = g_pProjectileManager->Projectile(i);
        if (p != nullptr && p->IsActive() && p->lightSlot != CProjectile::kNoLight && p->hitHook == nullptr) remnant = p;
    }
    ASSERT_NE(remnant, nullptr);
    CLights* lights = g_pEnvironment->GetLights();
    ASSERT_NE(lights, nullptr);
    const LightRecord* light = lights->GetLight(remnant->lightSlot);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->light.range, 5000.0f);
    EXPECT_NEAR(light->givenDiffuse.red, 0.4f, 1e-4f);
    EXPECT_NEAR(light->givenDiffuse.green, 0.2f, 1e-4f);
    const FVEC3 from = remnant->position;
    Frames(9000 / 20);
    EXPECT_TRUE(remnant->IsActive()) << "still glowing after nine seconds";
    EXPECT_EQ(light->localPosition.x, remnant->position.x) << "the light goes with it";
    EXPECT_LT(remnant->position.y, from.y) << "drifting down";
    Frames(1500 / 20);
    EXPECT_FALSE(remnant->IsActive()) << "gone after ten";
}

// A round striking water the camera sees throws up four splash drops: ballistic, timed and
// trailed, white at alpha 0.2, each living 200 to 600 ms with a bright trail 2 to 5 wide. A round striking a soldier standing in it, or water out of view,
// throws up none.
TEST_F(DemoShotsTest, ARoundStrikingWaterInViewThrowsUpFourSplashes) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    Frames(40);
    ASSERT_NE(g_pCameraManager, nullptr);
    const int32_t camera = g_pCameraManager->GetActiveCamera(0);
    ASSERT_GE(camera, 0);
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera);
    // Beyond the player, on the camera's line through his chest.
    FVEC3 chest;
    player->GetPosition(&chest);
    chest.y += 100.0f;
    const FVEC3 seen = Vec3Add(eye, Vec3Scale(Vec3Sub(chest, eye), 2.0f));
    ASSERT_NE(g_pEnvironment->IsPointInAnyViewport(seen), 0);
    const FVEC3 away = Vec3Sub(eye, seen);
    const FVEC3 behind = Vec3Add(eye, Vec3Scale(away, 300.0f / Vec3Length(away)));
    ASSERT_EQ(g_pEnvironment->IsPointInAnyViewport(behind), 0);

    CSurfaceManager* saved = GetSurfaceManager();
    auto surfaces = std::make_unique<CSurfaceManager>();
    for (const uint32_t flags : {0x80000000u, 0x80000200u}) {
        _SURFACEPROP water;
        water.flags = flags;
        surfaces->Add(water);
    }
    SetSurfaceManager(surfaces.get());
    struct RestoreSurfaces {
        CSurfaceManager* saved;
        ~RestoreSurfaces() { SetSurfaceManager(saved); }
    } restore{saved};
    const struct Case {
        int surface;  // 0 plain water, 1 water with the trail bit
        bool soldierHit;
        bool inView;
        int splashes;
        const char* what;
    } cases[] = {
        {0, false, true, 4, "water in view"},
        {1, false, true, 4, "water with bright trails"},
        {0, true, true, 0, "a soldier standing in the water"},
        {0, false, false, 0, "water out of view"},
    };
    for (const Case& c : cases) {
        std::vector<bool> busy;
        for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i)
            busy.push_back(!g_pProjectileManager->Projectile(i)->IsFree());
        uint8_t polygon[FBSPPolygon::kHeaderBytes + 3 * FBSPPolygon::kVertexBytes] = {3, 0};
        polygon[2] = static_cast<uint8_t>(surfaces->Count() - 2 + c.surface);
        CProjectile round;
        round.speed = 3000.0f;
        round.elevation = -30.0f;
        round.position = c.inView ? seen : behind;
        round.previousPosition = Vec3Add(round.position, FVEC3{0.0f, 50.0f, -80.0f});
        _HITINFO hit;
        hit.flags = HITF_POINT;
        hit.worldPoint = round.position;
        hit.triangle = FBSPPolygon(polygon);
        hit.owner = c.soldierHit ? player : nullptr;
        const ShotLog before = g_shotLog;
        ImpactEffects(&round, &hit);
        EXPECT_EQ(g_shotLog.splashes - before.splashes, c.splashes) << c.what;
        int drops = 0;
        for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
            const CProjectile* p = g_pProjectileManager->Projectile(i);
            if (busy[i] || p->IsFree()) continue;
            ++drops;
            EXPECT_EQ(p->kind, CProjectile::KIND_BALLISTIC) << c.what;
            EXPECT_EQ(p->flags & 0x3u, 0x3u) << c.what << ": timed and trailed";
            EXPECT_GE(p->lifetime, 200u) << c.what;
            EXPECT_LE(p->lifetime, 600u) << c.what;
            EXPECT_GE(p->speed, 200.0f) << c.what;
            EXPECT_LE(p->speed, 800.0f) << c.what;
            EXPECT_FLOAT_EQ(p->trailColour[3], 0.2f) << c.what;
            ASSERT_NE(p->trail, nullptr) << c.what;
            EXPECT_GE(p->trail->width, 2.0f) << c.what;
            EXPECT_LE(p->trail->width, 5.0f) << c.what;
            EXPECT_NE(p->trail->flags & CTrail::FLAG_BRIGHT, 0) << c.what;
        }
        EXPECT_EQ(drops, c.splashes) << c.what;
    }
}

// A homing round flies at where a vehicle that cannot move stands, and homes on one that can.
TEST_F(DemoShotsTest, AHomingRoundHomesOnAVehicleOnlyWhenItCanMove) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    WeaponStat stat;
    stat.type = STAT_WEAPON;
    stat.weaponClass = WEAPON_ANTI_TANK;
    stat.movementModel = 2;
    stat.projectileSpeed = 1500.0f;
    std::unique_ptr<CHLOWeapon> rocket(CHLOWeapon::MakeBareWeapon(&stat, 9001));
    FVEC3 at;
    guard->GetPosition(&at);
    CHLOVehicle* gun = MakeFixed("AAGun", FVEC3{at.x + 400.0f, at.y, at.z + 600.0f}, 0);
    ASSERT_NE(gun, nullptr);
    for (const bool movable : {true, false}) {
        if (!movable) gun->Propulsion = PROP_NONE;
        ASSERT_EQ(CHLOWeapon::SpawnShot(guard, rocket.get(), nullptr, 0, gun), 1);
        const CProjectile* round = nullptr;
        for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
            const CProjectile* p = g_pProjectileManager->Projectile(i);
            if (p->IsActive() && p->userObject == rocket.get() && p->launchTime == g_pProjectileManager->NowMs()) round = p;
        }
        ASSERT_NE(round, nullptr);
        EXPECT_EQ(round->kind, CProjectile::KIND_DIRECT);
        EXPECT_EQ((round->flags & CProjectile::FLAG_FOLLOWS_TARGET) != 0, movable) << movable;
        EXPECT_EQ(round->targetObject, movable ? static_cast<CHLO*>(gun) : nullptr) << movable;
        const_cast<CProjectile*>(round)->Release();
    }
}

// The player at the proving ground's pond fires his rifle through the scope into the water before
// him: where the round strikes, four splash drops fly up (the water is in his view).
TEST_F(DemoShotsTest, ThePlayersRoundIntoThePondThrowsUpFourSplashes) {
    ASSERT_NE(g_pEnvironment->FindEnvObject("Pond"), nullptr);
    const ShotLog before =
        FireRifleFrom(FVEC3{16600.0f, 0.0f, 5000.0f}, FVEC3{0.0f, 90.0f, 0.0f}, FVEC3{16950.0f, 2.0f, 5000.0f});
    EXPECT_EQ(g_shotLog.impacts, before.impacts + 1);
    EXPECT_NEAR(g_shotLog.lastImpact.x, 16950.0f, 60.0f) << "in the water";
    EXPECT_EQ(g_shotLog.splashes, before.splashes + 4);
}

// The player's round into the yard's vehicle wall before him leaves the wall's mark for a rifle
// there: a decal group pressed onto the wall's instance, facing him, because the level's surface
// file flags the wall for marks.
TEST_F(DemoShotsTest, ThePlayersRoundLeavesItsMarkOnTheWall) {
    const int32_t missed = g_itemEffects.shotsMissed;
    const ShotLog before = FireRifleFrom(FVEC3{kWallX - 400.0f, 50.0f, 250.0f}, FVEC3{0.0f, 90.0f, 0.0f},
                                         FVEC3{kWallX, 100.0f, 250.0f});
    EXPECT_EQ(g_shotLog.impacts, before.impacts + 1);
    EXPECT_NEAR(g_shotLog.lastImpact.x, kWallX, 60.0f) << "on the wall";
    EXPECT_EQ(g_shotLog.decals, before.decals + 1);
    EXPECT_EQ(g_itemEffects.shotsMissed, missed + 1) << "a round that strikes only the wall counts as a miss";
}

// What lands of a thrown stone is an investigation noise in the world's ring (kind 3, flags 8,
// 10 above where it landed, reach 1000 for 2500 ms, the thrower its source), which the seated
// guard within reach holds: whether the player's FIRE sends the stone straight into the terrace
// or a hand throw lets it bounce until it comes to rest. A grenade that comes to rest posts none.
// The kit's counts as the HUD shows them: its two grenades (one a unit) go one a throw, and the
// last throw empties them; an endless supply (the stone, the knife: a magazine of -1) stays
// endless whatever the kit's count, and the HUD shows no number for it.
TEST_F(DemoShotsTest, TheKitsGrenadesCountDownAndEndlessThrownItemsStayEndless) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    CHLOWeapon* grenade = AsWeapon(player->FindWeaponOfClass(WEAPON_GRENADE));
    CHLOWeapon* stone = AsWeapon(player->FindWeaponOfClass(WEAPON_THROWN_PROJECTILE));
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(stone, nullptr);
    char text[48] = {};
    const auto shown = [&text](CHLOInventory* item) {
        return CHUDItemCountCtrl::CountText(item, 0, text, sizeof text) ? std::string(text) : std::string("none");
    };
    EXPECT_EQ(shown(grenade), "2");
    ASSERT_EQ(CHLOWeapon::Throw(grenade, player), 1);
    EXPECT_EQ(shown(grenade), "1");
    ASSERT_EQ(CHLOWeapon::Throw(grenade, player), 1);
    EXPECT_EQ(grenade->quantity, 0u);
    EXPECT_EQ(stone->quantity, kUnlimitedMagazine);
    ASSERT_EQ(CHLOWeapon::Throw(stone, player), 1);
    EXPECT_EQ(stone->quantity, kUnlimitedMagazine);
    EXPECT_EQ(shown(stone), "none");
    CHLOInventory* knives = player->CreateItem("Knife", STAT_WEAPON, 3);
    ASSERT_NE(knives, nullptr);
    EXPECT_EQ(knives->quantity, kUnlimitedMagazine) << "not 3 x 255 capped at 254";
    CHLOInventory* grenades = player->CreateItem("Grenade", STAT_WEAPON, 3);
    ASSERT_NE(grenades, nullptr);
    EXPECT_EQ(grenades->quantity, 3u);
}

TEST_F(DemoShotsTest, AThrownStoneLandsAsAnInvestigationNoiseTheSeatedGuardHears) {
    struct Case {
        const char* name;
        const char* stat;
        bool fired;   // the player's FIRE, else a hand throw that may bounce
        bool alert;
    };
    const Case cases[] = {
        {"fired stone", "Stone", true, true},
        {"thrown stone", "Stone", false, true},
        {"thrown grenade", "Grenade", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CHLOGrunt* player = Soldier("PlayerSoldier");
        CHLOGrunt* guard = Soldier("SleepingGuard");
        ASSERT_NE(player, nullptr);
        ASSERT_NE(guard, nullptr);
        g_localPlayers[0].controlledUnit = player;
        g_interfaceMode = IM_PLAY;
        // The player's kit carries a stone; a grenade is made for him.
        CHLOInventory* item = player->FindWeaponOfClass(WEAPON_THROWN_PROJECTILE);
        if (std::strcmp(c.stat, "Stone") != 0) {
            item = AsInventory(player->CreateItem(c.stat, STAT_WEAPON, 1));
            ASSERT_NE(item, nullptr);
            ASSERT_NE(player->AddItem(item, player, 1), nullptr);
        }
        ASSERT_NE(item, nullptr);
        ASSERT_STREQ(item->StatName(), c.stat);
        player->SelectItem(item, 0);
        const FVEC3 north{0.0f, 0.0f, 0.0f};  // from the start towards the terrace north of it
        player->SetRotation(&north);
        Frames(40);
        const ShotLog before = g_shotLog;
        if (c.fired) {
            // FIRE held winds the arm up (upper-body state 7, the throw's speed growing), let go
            // it throws (state 8): the stone leaves the hand partway through, never at the pull.
            HoldControlKey(CONTROL_FIRE, kKeyFire, true);
            Frames(5);
            EXPECT_EQ(player->UpperBodyState, 7);
            EXPECT_GT(player->GrenadeThrowVelocity, 500.0f);
            EXPECT_EQ(g_shotLog.launches, before.launches) << "no throw while the arm winds up";
            HoldControlKey(CONTROL_FIRE, kKeyFire, false);
            bool threw = false;
            for (int i = 0; i < 30 && g_shotLog.launches == before.launches; ++i) {
                Frames(1);
                threw = threw || player->UpperBodyState == 8;
            }
            EXPECT_TRUE(threw) << "through the throw's state";
        } else {
            ASSERT_EQ(CHLOWeapon::Throw(static_cast<CHLOWeapon*>(item), player), 1);
        }
        ASSERT_EQ(g_shotLog.launches, before.launches + 1);
        EXPECT_EQ(player->ThrowTime, GameMilliseconds()) << "the thrower's throw is stamped";
        // The throw carries the thrown weapon's own model, which follows it in flight.
        CProjectile* flying = FlyingFrom(item);
        ASSERT_NE(flying, nullptr);
        ASSERT_NE(item->Stat, nullptr);
        ASSERT_NE(item->Stat->model, nullptr) << "the level start resolved the weapon's model";
        ASSERT_NE(flying->particle, nullptr);
        EXPECT_EQ(flying->particle->model, item->Stat->model);
        Frames(1);
        ASSERT_NE(flying->particle, nullptr);
        EXPECT_EQ(flying->particle->position.x, flying->position.x);
        EXPECT_EQ(flying->particle->position.z, flying->position.z);
        Frames(99);
        if (!c.alert) {
            EXPECT_EQ(g_shotLog.rests, before.rests + 1) << "the grenade lies where it came to rest";
            EXPECT_NE(flying->particle, nullptr) << "and is drawn lying there until it goes off";
            EXPECT_EQ(g_shotLog.thrownAlerts, before.thrownAlerts);
            continue;
        }
        ASSERT_EQ(g_shotLog.thrownAlerts, before.thrownAlerts + 1);
        const NoiseEvent* alert = nullptr;
        for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i) {
            const NoiseEvent* e = g_pNoiseEventManager->GetEvent(i);
            if (e != nullptr && e->state == NOISE_LIVE && e->kind == 3) alert = e;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->forced, 8) << "an investigation noise";
        EXPECT_EQ(alert->source, player);
        EXPECT_FLOAT_EQ(alert->radius, 1000.0f);
        EXPECT_EQ(alert->duration, 2500u);
        EXPECT_NEAR(alert->position.y, g_shotLog.lastImpact.y + 10.0f, 0.01f);
        EXPECT_GT(alert->position.z, -700.0f) << "out ahead of the thrower";
        EXPECT_EQ(guard->GetHeardNoise(), alert) << "the seated guard 300 away holds it";
    }
}

// A stone a level's row fires from the player's hand at the yard's vehicle wall flies straight (it
// does not bounce), so where it strikes it breaks: two bursts of three to five loose glass shards,
// 20 and 40 units back along its flight from the wall, and the landing's alert. A stone thrown by
// hand bounces and comes to rest whole.
TEST_F(DemoShotsTest, AStoneStrikingTheWallHeadOnBreaksIntoTwoBurstsOfGlassBackAlongItsFlight) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    auto* stone = static_cast<CHLOWeapon*>(player->FindWeaponOfClass(WEAPON_THROWN_PROJECTILE));
    ASSERT_NE(stone, nullptr);
    CGlazier* glazier = g_pEnvironment->GetGlassManager();
    ASSERT_NE(glazier, nullptr);
    player->SelectItem(stone, 0);
    const FVEC3 stand{kWallX - 400.0f, 50.0f, 250.0f};
    player->SetPosition(&stand, 1);
    Frames(40);
    const int shardsBefore = glazier->CountShardsInUse();
    const ShotLog before = g_shotLog;
    FVEC3 hand;
    ASSERT_NE(player->GetJointPosition(6, &hand), 0);
    const float wall[3] = {kWallX, hand.y, 250.0f};
    ASSERT_NE(GetGameFuncs()->UnitFireAtPosition(player->ID, wall), 0);
    ASSERT_EQ(g_shotLog.launches, before.launches + 1);
    EXPECT_EQ(g_shotLog.lastFlags & CProjectile::FLAG_MAY_BOUNCE, 0u) << "a fired stone flies straight";
    for (int i = 0; i < 60 && g_shotLog.impacts == before.impacts; ++i) Frames(1);
    ASSERT_EQ(g_shotLog.impacts, before.impacts + 1);
    EXPECT_NEAR(g_shotLog.lastImpact.x, kWallX, 60.0f) << "on the wall";
    EXPECT_EQ(g_shotLog.thrownAlerts, before.thrownAlerts + 1);
    const int made = glazier->CountShardsInUse() - shardsBefore;
    EXPECT_GE(made, 6);
    EXPECT_LE(made, 10);
    // Every new shard lies on the thrower's side of the wall, within reach of its two bursts.
    for (uint32_t i = 0; i < glazier->GetShardCapacity(); ++i) {
        const CShard* shard = glazier->GetShard(static_cast<int>(i));
        if (shard == nullptr || !shard->InUse() || shard->pane != glazier->GetPaneCount()) continue;
        EXPECT_LT(shard->position.x, g_shotLog.lastImpact.x - 10.0f);
        EXPECT_GT(shard->position.x, g_shotLog.lastImpact.x - 60.0f);
    }

    // The hand throw of the same stone bounces off what it meets and breaks nothing.
    const int shardsAfter = glazier->CountShardsInUse();
    const ShotLog thrown = g_shotLog;
    ASSERT_EQ(CHLOWeapon::Throw(stone, player), 1);
    Frames(100);
    EXPECT_EQ(g_shotLog.thrownAlerts, thrown.thrownAlerts + 1);
    EXPECT_LE(glazier->CountShardsInUse(), shardsAfter);
}

// A throw leaves the thrower's hand, but never from under the ground he stands on: with the
// ground below his feet it starts at the hand, with the ground above the hand (a body sunk into
// a slope) it starts just above the ground.
TEST_F(DemoShotsTest, AThrowStartsNoLowerThanJustAboveTheThrowersGround) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    auto* stone = static_cast<CHLOWeapon*>(player->FindWeaponOfClass(WEAPON_THROWN_PROJECTILE));
    ASSERT_NE(stone, nullptr);
    player->SelectItem(stone, 0);
    Frames(40);
    struct Case {
        const char* name;
        float groundAboveFeet;
    };
    for (const Case& c : {Case{"on the ground", 0.0f}, Case{"sunk 300 into a slope", 300.0f}}) {
        SCOPED_TRACE(c.name);
        FVEC3 feet, hand;
        player->GetPosition(&feet);
        ASSERT_NE(player->GetJointPosition(6, &hand), 0);
        ASSERT_GT(hand.y, feet.y + 1.0f);
        ASSERT_LT(hand.y, feet.y + 300.0f);
        player->Probe.heightAboveGround = -c.groundAboveFeet;
        ASSERT_EQ(CHLOWeapon::Throw(stone, player), 1);
        const float expected = c.groundAboveFeet > 0.0f ? feet.y + c.groundAboveFeet + 1.0f : hand.y;
        EXPECT_FLOAT_EQ(g_shotLog.lastStart.y, expected);
    }
}

// A round striking one of the yard's birds does it no harm: it startles it, and the bird tumbles
// down for a moment (the round's impact on it is heard as on any unit).
TEST_F(DemoShotsTest, ARoundStrikingABirdStartlesIt) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    CBoid* bird = nullptr;
    for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_BIRD); hlo != nullptr && bird == nullptr; hlo = hlo->Next)
        bird = dynamic_cast<CBoid*>(hlo);
    ASSERT_NE(bird, nullptr) << "the level's set-up puts birds in the yard";
    ASSERT_NE(bird->Box, nullptr);
    // The flock flies (a resting one's birds are hidden), as the level's script sets it.
    bird->Box->State = 1;
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    CHLOInventory* rifle = AsInventory(Find("YardRifle"));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    const FVEC3 stand{-600.0f, 0.0f, -150.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    player->SetPosition(&stand, 1);
    player->SetRotation(&north);
    Frames(40);
    FVEC3 muzzle;
    CHLOWeapon::GetFirePosition(static_cast<CHLOWeapon*>(rifle), player, &muzzle);
    // The bird hovers 300 ahead, in the rifle's line, while the round flies.
    const FVEC3 ahead{muzzle.x, muzzle.y, muzzle.z + 300.0f};
    const ShotLog before = g_shotLog;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    for (int frame = 0; frame < 10 && bird->Startled == 0; ++frame) {
        bird->SetPosition(&ahead, 1);
        bird->Velocity = FVEC3{};
        Frames(1);
    }
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    EXPECT_EQ(g_shotLog.lastObjectId, bird->ID) << "the round struck the bird";
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits + 1);
    EXPECT_EQ(bird->Startled, 1);
    EXPECT_EQ((bird->Flags & HLOF_ACTIVE) != 0, true) << "unharmed";
    FVEC3 at;
    bird->GetPosition(&at);
    Frames(10);
    FVEC3 later;
    bird->GetPosition(&later);
    EXPECT_LT(later.y, at.y) << "it tumbles down";
}

}  // namespace demoshotstest
