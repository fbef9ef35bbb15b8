// Items and weapons in the running game (the demo level started through the game's own frame):
// the soldiers carry the items the level start made for them and the HUD reads them; the
// player's soldier picks up a rifle lying in the yard and its rounds, fires at the range target
// through its scope (the level hears event 27), a guard is hit dead into a rag doll, a grenade
// thrown in the yard comes to rest and goes off when its time ends, and a save with carried,
// held, worn and planted items restores into a fresh level start and saves the same bytes again;
// a region asking more than a soldier's uniform restricts him, and the identity check answers by it.
// A rifle topped up by a second one reloads by itself when its magazine is spent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Files.h"
#include "Core/Hash.h"
#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "dynamics/DynamicsManager.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HUDUnitReads.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "render/TexturePage.h"
#include "objects/WeaponStats.h"
#include "world/Environment.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/HitInfo.h"
#include "world/RegionManager.h"
#include "ai/brain/SoldierJudgement.h"
#include "media/anim/AnimInstance.h"
#include "player/LocalPlayer.h"
#include "shell/Game.h"
#include "shell/InterfaceMode.h"
#include "shell/SaveState.h"
#include "shell/screens/InventoryScreen.h"

namespace demoitemstest {

using demoobjects::DemoObjectsTest;
using demoobjects::LevelEvent;

constexpr int kKeyFire = 0x39;
constexpr int kKeyAction = 0x12;

class DemoItemsTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_weaponPlayerView = WeaponPlayerView{};
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    static void Control(CHLOGrunt* s) {
        g_localPlayers[0].controlledUnit = s;
        g_interfaceMode = IM_PLAY;
    }
    // The player stands south of the range target and looks at it through the scope.
    static void AimAtTheRangeTarget(CHLOGrunt* player) {
        const FVEC3 stand{-850.0f, 0.0f, -150.0f};
        player->SetPosition(&stand, 1);
        const FVEC3 north{0.0f, 0.0f, 0.0f};
        player->SetRotation(&north);
        g_weaponPlayerView.zoomState = 1;
        g_weaponPlayerView.aimPoint = FVEC3{-850.0f, 40.0f, 150.0f};
        Frames(40);
    }
    // An item lying in the yard, made as a level's object is.
    static CHLOInventory* Lay(const char* name, const char* stat, int32_t statType, const FVEC3& at) {
        HLODefLease def;
        std::snprintf(def->ObjectName, sizeof def->ObjectName, "%s", statType == STAT_WEAPON ? "Weapon" : "Item");
        std::snprintf(def->ScriptName, sizeof def->ScriptName, "%s", name);
        def->ScriptNameHash = CalcHashNoCase(name);
        std::snprintf(def->StatName, sizeof def->StatName, "%s", stat);
        def->StatType = statType;
        def->Position = at;
        def->Flags = HLOF_ACTIVE;
        CHLO* made = g_pHLOManager->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = g_pHLOManager->GetNextFreeID();
        return AsInventory(made);
    }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
};

TEST_F(DemoItemsTest, SoldiersCarryTheirItemsFromTheLevelStartAndTheHUDReadsThem) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    // The fist, the stat's rifle (its pack of rounds merged in), grenade and worn uniform.
    ASSERT_NE(guard->CurrentItem, nullptr);
    EXPECT_STREQ(guard->CurrentItem->StatName(), "Rifle") << "the guard holds its rifle";
    // A magazine and the pack of 10 x 5 merged into it (the pack counts are the player side's).
    EXPECT_EQ(guard->CurrentItem->quantity, 5u + 10u * 5u);
    EXPECT_NE(guard->FindWeaponOfClass(WEAPON_FIST), nullptr);
    ASSERT_NE(guard->GetWornUniform(), nullptr);
    EXPECT_STREQ(guard->GetWornUniform()->StatName(), "GuardUniform");
    EXPECT_EQ(CHLOGrunt::GetUniformClass(guard), FindUniformStat("GUARD")->uniformClass);
    EXPECT_EQ(guard->HasWeapon(), 1);

    // The HUD's queries answer from the item itself.
    CHLOInventory* held = HLOUnitGetCurrentItem(guard);
    ASSERT_EQ(held, guard->CurrentItem);
    HLOItemInfo info;
    ASSERT_TRUE(HLOInventoryGetItemInfo(held, &info));
    EXPECT_EQ(info.kind, STAT_WEAPON);
    EXPECT_EQ(info.subtype, WEAPON_ASSAULT_RIFLE);
    EXPECT_EQ(info.roundsPerMagazine, 5);
    EXPECT_EQ(info.loadedRounds, 5);
    EXPECT_EQ(info.spriteIndex, FindWeaponStat("Rifle")->interfaceImage);
    int slots = 0;
    for (int i = 0; i < kUnitInventorySlots; ++i) slots += HLOUnitGetInventorySlot(guard, i) != nullptr ? 1 : 0;
    EXPECT_GE(slots, 4);
    // The inventory screen offers the carried items but the worn uniform.
    CHLOInventory* offered[CInventoryScreen::kMaxOffered] = {};
    const int32_t count = CInventoryScreen::CollectItems(guard, offered);
    EXPECT_EQ(count, slots - 1);
    for (int32_t i = 0; i < count; ++i) EXPECT_NE(offered[i], guard->GetWornUniform());
}

TEST_F(DemoItemsTest, ThePlayerPicksUpARifleHitsTheRangeTargetThroughTheFrameAndDropsIt) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    Control(player);
    // The yard's rifle and the pack of its rounds lie east of the player's start.
    CHLOInventory* rifle = AsInventory(Find("YardRifle"));
    CHLOInventory* rounds = AsInventory(Find("YardRifleAmmo"));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rounds, nullptr);
    EXPECT_NE(rifle->Flags & HLOF_ACTIVE, 0u) << "lying in the level";
    const FVEC3 by{-245.0f, -22.0f, -790.0f};
    player->SetPosition(&by, 1);
    Frames(2);
    // The nearer rifle first, then the pack, whose rounds go into the rifle. (The player's
    // context action also looks for the item in reach every frame, which asks the level too.)
    const size_t asked = EventsOf(45).size();
    ASSERT_EQ(player->PickUpItem(player->FindNearestPickup()), 1);
    ASSERT_EQ(player->PickUpItem(player->FindNearestPickup()), 1);
    EXPECT_EQ(EventsOf(45).size(), asked + 2u) << "the level was asked before each";
    EXPECT_GE(player->SlotOf(rifle), 0);
    EXPECT_EQ(player->SlotOf(rounds), -1);
    EXPECT_EQ(rifle->quantity, 5u + 10u * 5u);
    EXPECT_EQ(rifle->Flags & HLOF_ACTIVE, 0u) << "carried, out of the world";
    player->SelectItem(rifle, 0);
    ASSERT_EQ(player->CurrentItem, rifle);

    // Through the scope at the board; the trigger held fires once a pull.
    AimAtTheRangeTarget(player);
    auto* weapon = static_cast<CHLOWeapon*>(rifle);
    // FIRE held through the input layer pulls the trigger; the rifle fires once a pull.
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(60);
    EXPECT_EQ(weapon->shotsFired, 1u) << "one shot a pull";
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    Frames(5);
    EXPECT_EQ(weapon->triggerPressed, 0) << "FIRE let go releases the trigger";
    const std::vector<LevelEvent> hits = EventsOf(27);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].words, (std::vector<int32_t>{17, player->ID}));
    // A reload of the part-used magazine moves the rest to the loose rounds.
    CHLOWeapon::Reload(weapon);
    EXPECT_EQ(weapon->shotsFired, 0u);
    EXPECT_EQ(weapon->looseRounds, 4u);
    EXPECT_EQ(weapon->quantity, 50u);

    // Dropped (the inventory screen's drop), the rifle rides its flight frame by frame rather
    // than waiting at the launch point until the flight hits the ground.
    HLOUnitDropItem(player, rifle, 0);
    ASSERT_EQ(player->SlotOf(rifle), -1);
    ASSERT_NE(rifle->Instance, nullptr);
    FVEC3 launch;
    rifle->Instance->GetPosition(launch);
    Frames(5);
    FVEC3 flying;
    rifle->Instance->GetPosition(flying);
    const float dx = flying.x - launch.x;
    const float dz = flying.z - launch.z;
    EXPECT_GT(dx * dx + dz * dz, 20.0f * 20.0f) << "a tenth of a second at 350 units a second";
    Frames(100);
    FVEC3 rest;
    rifle->Instance->GetPosition(rest);
    EXPECT_LT(rest.y, launch.y - 50.0f) << "it came down from 100 above the soldier's feet";
}

// A second rifle picked up adds its magazine to the first: the rounds carried then outlast the
// magazine in the gun, and the spent magazine is reloaded by itself, so the next pull fires. The
// last magazine spent leaves nothing to reload, and the pull clicks.
TEST_F(DemoItemsTest, ARifleToppedUpByASecondOneReloadsWhenItsMagazineIsSpentAndRunsDryAfterTheLast) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    Control(player);
    CHLOInventory* rifle = AsInventory(Find("YardRifle"));
    ASSERT_NE(rifle, nullptr);
    const FVEC3 by{-245.0f, -22.0f, -790.0f};
    player->SetPosition(&by, 1);
    Frames(2);
    ASSERT_EQ(player->PickUpItem(player->FindNearestPickup()), 1);
    // A second rifle where the first lay, nearer than the yard's pack of rounds.
    CHLOInventory* second = Lay("SecondRifle", "Rifle", STAT_WEAPON, FVEC3{-250.0f, -21.66f, -780.0f});
    ASSERT_NE(second, nullptr);
    Frames(2);
    ASSERT_EQ(player->FindNearestPickup(), second);
    ASSERT_EQ(player->PickUpItem(second), 1);
    auto* weapon = static_cast<CHLOWeapon*>(rifle);
    const uint32_t magazine = static_cast<uint32_t>(weapon->RoundsPerMagazine());
    ASSERT_GE(player->SlotOf(rifle), 0);
    ASSERT_EQ(weapon->quantity, 2u * magazine) << "the second rifle's magazine went into the first";
    player->SelectItem(rifle, 0);

    AimAtTheRangeTarget(player);
    // One pull a second (the rifle fires once a pull, 0.8 s apart); 20 ms frames.
    const auto pull = [] {
        HoldControlKey(CONTROL_FIRE, kKeyFire, true);
        Frames(5);
        HoldControlKey(CONTROL_FIRE, kKeyFire, false);
        Frames(45);
    };
    const ShotLog start = g_shotLog;
    for (uint32_t i = 0; i < magazine; ++i) pull();
    ASSERT_EQ(g_shotLog.launches, start.launches + static_cast<int32_t>(magazine));
    // The reload has started and played by now: a full magazine again, the other one gone.
    EXPECT_EQ(weapon->shotsFired, 0u) << "the spent magazine was reloaded";
    EXPECT_EQ(weapon->quantity, magazine);
    pull();
    EXPECT_EQ(g_shotLog.launches, start.launches + static_cast<int32_t>(magazine) + 1) << "the next pull fires";

    for (uint32_t i = 1; i < magazine; ++i) pull();
    EXPECT_EQ(weapon->quantity, 0u);
    EXPECT_EQ(weapon->shotsFired, magazine) << "nothing left to reload from";
    const int32_t launched = g_shotLog.launches;
    pull();
    EXPECT_EQ(g_shotLog.launches, launched) << "a dry rifle fires nothing";
}

TEST_F(DemoItemsTest, AGuardHitDeadFallsIntoARagDollAndAThrownGrenadeRestsThenGoesOff) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    Frames(2);
    const FVEC3 along{0.0f, 0.0f, 1.0f};
    while (guard->Life > 0.0f) guard->Hit(&along, 40.0f, player);
    Frames(1);
    EXPECT_NE(guard->HeldProp, nullptr) << "in a rag doll of the pool";
    EXPECT_EQ(EventsOf(85).size(), 1u);
    EXPECT_EQ(EventsOf(1).size(), 1u);
    EXPECT_EQ(CHLOInventory::WeaponClassOf(guard->CurrentItem), WEAPON_FIST) << "its rifle fell from its hand";

    Control(player);
    CHLOInventory* grenade = Lay("YardGrenade", "Grenade", STAT_WEAPON, FVEC3{-450.0f, 2.0f, -760.0f});
    ASSERT_NE(grenade, nullptr);
    ASSERT_NE(player->AddItem(grenade, player, 1), nullptr);
    player->SelectItem(grenade, 0);
    const FVEC3 turn{0.0f, 20.0f, 0.0f};
    player->SetRotation(&turn);
    const ShotLog before = g_shotLog;
    ASSERT_EQ(CHLOWeapon::Throw(static_cast<CHLOWeapon*>(grenade), player), 1);
    Frames(100);
    EXPECT_EQ(g_shotLog.rests, before.rests + 1) << "rolled to a rest";
    EXPECT_EQ(g_shotLog.explosions, before.explosions) << "not at once";
    Frames(200);
    EXPECT_EQ(g_shotLog.explosions, before.explosions + 1) << "when its time ends";
}

TEST_F(DemoItemsTest, WithEveryRagDollTakenThePlayersSoldierGetsTheOldestAndAGuardNone) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    Control(player);
    Frames(2);
    ASSERT_NE(g_pDynamicsManager, nullptr);
    // Six owners take the pool, oldest first.
    int owners[CDynamicsManager::kRagDollCount] = {};
    int taken = 0;
    for (int& owner : owners) {
        int index = -1;
        taken += g_pDynamicsManager->TakeFreeRagDoll(&index, &owner) != nullptr ? 1 : 0;
    }
    ASSERT_EQ(taken, CDynamicsManager::kRagDollCount) << "the demo figure prepared the pool";
    EXPECT_EQ(guard->StartRagDoll(), nullptr) << "an AI soldier only takes a free one";
    EXPECT_EQ(guard->HeldProp, nullptr);
    CRagDollDynObject* got = player->StartRagDoll();
    EXPECT_NE(got, nullptr) << "the player's soldier takes the least recently used";
    EXPECT_EQ(player->HeldProp, got);
    player->EndRagDollInPlace();
    for (int i = 0; i < CDynamicsManager::kRagDollCount; ++i) g_pDynamicsManager->ReleaseRagDoll(i);
}

TEST_F(DemoItemsTest, CarriedHeldWornAndPlantedItemsRestoreIntoAFreshLevelStartAndSaveTheSameBytes) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    // One of the player's charges is planted by its feet in remote mode.
    CHLOInventory* charge = player->FindWeaponOfClass(WEAPON_C4_CHARGE);
    ASSERT_NE(charge, nullptr);
    player->RemoveItem(charge, 1);
    charge->fireMode = FIRE_MODE_128;
    charge->usedFlag = 1;
    const int32_t chargeId = charge->ID;
    CHLOInventory* pistol = player->FindWeaponOfClass(WEAPON_PISTOL);
    ASSERT_NE(pistol, nullptr);
    player->SelectItem(pistol, 0);
    pistol->quantity = 7;
    Frames(5);
    const std::vector<uint8_t> first = Save();
    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    CHLOGrunt* again = Soldier("PlayerSoldier");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->CurrentItem, nullptr);
    EXPECT_EQ(CHLOInventory::WeaponClassOf(again->CurrentItem), WEAPON_PISTOL);
    EXPECT_EQ(again->CurrentItem->quantity, 7u);
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard->GetWornUniform(), nullptr) << "the uniform is worn again";
    CHLOWeapon* planted = AsWeapon(g_pHLOManager->GetHLO(chargeId));
    ASSERT_NE(planted, nullptr);
    EXPECT_EQ(again->SlotOf(planted), -1) << "it lies where it was planted";
    EXPECT_NE(planted->Flags & HLOF_ACTIVE, 0u);
    EXPECT_EQ(planted->fireMode, FIRE_MODE_128);
    EXPECT_EQ(planted->usedFlag, 1);
    const std::vector<uint8_t> second = Save();
    size_t differs = kSaveChainOffset;
    while (differs < first.size() && differs < second.size() && first[differs] == second[differs]) ++differs;
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(differs, first.size()) << "saved again to the same bytes";
    if (differs != first.size() && std::getenv("OSTWICK_KEEP_SAVES") != nullptr) {
        std::FILE* a = std::fopen("/tmp/first.sav", "wb");
        std::fwrite(first.data(), 1, first.size(), a);
        std::fclose(a);
        std::FILE* b = std::fopen("/tmp/second.sav", "wb");
        std::fwrite(second.data(), 1, second.size(), b);
        std::fclose(b);
    }
}

// The yard's box region asks a class of its script word 0 (and papers by word 2): the guard's
// uniform class decides whether he is restricted there and what the identity check answers.
TEST_F(DemoItemsTest, ARegionAskingMoreThanTheWornUniformRestrictsTheSoldierAndTheIdCheckAnswersByIt) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pRegionManager, nullptr);
    StopTheSentry(guard);
    _REGION* yard = g_pRegionManager->FindRegionByName("YardBox");
    ASSERT_NE(yard, nullptr);
    const FVEC3 inYard{300.0f, 0.0f, -300.0f};
    guard->SetPosition(&inYard, 1);
    Frames(2);
    ASSERT_NE(guard->GetWornUniform(), nullptr);
    const uint32_t worn = static_cast<uint32_t>(CHLOGrunt::GetUniformClass(guard));
    const _REGION* list[] = {yard};
    struct Case {
        uint32_t required, papers;
        int restricted;
        int32_t access;
        const char* what;
    };
    for (const Case& c : {Case{0, 0, 0, 0, "a region that asks nothing"}, Case{worn, 0, 0, 2, "his own class"},
                          Case{worn + 1, 0, 1, 1, "one class above his uniform"},
                          Case{worn + 1, 1, 1, 3, "papers asked and none shown"}}) {
        yard->scriptWords[0] = c.required;
        yard->scriptWords[2] = c.papers;
        const _REGION* in = nullptr;
        EXPECT_EQ(guard->IsInRestrictedRegion(&in), c.restricted) << c.what;
        EXPECT_EQ(in, yard) << c.what << ": the region that holds him is named even when allowed";
        const _REGION* found = nullptr;
        EXPECT_EQ(CheckIdRegions(guard, nullptr, nullptr, list, 1, &found), c.access) << c.what;
        EXPECT_EQ(found, c.required > 0 ? yard : nullptr) << c.what;
    }
    // Out of every region (room B, beyond the yard's box): nothing restricts and nothing is named.
    const FVEC3 inRoomB{100.0f, 0.0f, -1200.0f};
    guard->SetPosition(&inRoomB, 1);
    const _REGION* in = yard;
    EXPECT_EQ(guard->IsInRestrictedRegion(&in), 0);
    EXPECT_EQ(in, nullptr);
    yard->scriptWords[0] = 0;
    yard->scriptWords[2] = 0;
}

// The officer's uniform lying in the yard was prepared for the player's side at the level start:
// picking it up and putting it on through the inventory reads no file, it is worn, and the
// player's look becomes the uniform's: its body page for his skins ("<face>_Officer"), its body
// mesh ("Body_Officer") as his model, kept through the level-of-detail switch, and its cap on his
// hat connector.
TEST_F(DemoItemsTest, PuttingOnTheUniformPreparedAtTheLevelStartReadsNoFileAndChangesTheLook) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    auto* uniform = AsInventory(Find("YardUniform"));
    ASSERT_NE(uniform, nullptr);
    ASSERT_NE(uniform->uniform, nullptr);
    Frames(2);
    CAnimInstance* anim = player->GetAnimInstance();
    ASSERT_NE(anim, nullptr);
    const FaceStat* face = SoldierFace(player);
    ASSERT_NE(face, nullptr);
    const std::string page = UniformTextureName(*face, *uniform->uniform);
    CEnvObject* mesh = g_pEnvironment->FindEnvObject("Body_Officer");
    CEnvObject* cap = g_pEnvironment->FindEnvObject("Cap");
    ASSERT_NE(mesh, nullptr) << "prepared at the level start";
    ASSERT_NE(cap, nullptr) << "prepared at the level start";
    const int hat = anim->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
    ASSERT_GE(hat, 0);
    auto skinName = [&] {
        const auto* skin = static_cast<const CTexturePage*>(anim->skinContext);
        return std::string(skin != nullptr ? skin->name : "");
    };
    EXPECT_NE(skinName() + ".bmp", page);
    EXPECT_NE(anim->object, mesh);
    EXPECT_NE(anim->GetConnectorAttachment(hat), cap);

    ASSERT_EQ(player->PickUpItem(uniform), 1);
    const uint32_t opened = FileOpenCount();
    HLOUnitWearUniform(player, uniform);
    EXPECT_EQ(FileOpenCount(), opened);
    EXPECT_EQ(player->GetWornUniform(), uniform);
    EXPECT_EQ(CHLOGrunt::GetUniformClass(player), FindUniformStat("OFFICER")->uniformClass);
    EXPECT_EQ(skinName() + ".bmp", page);
    EXPECT_EQ(anim->object, mesh);
    EXPECT_EQ(anim->creationObject, mesh);
    EXPECT_EQ(anim->GetConnectorAttachment(hat), cap);
    // The look stays through the game's frames, near and far.
    Frames(5);
    EXPECT_EQ(anim->GetConnectorAttachment(hat), cap);
    EXPECT_EQ(skinName() + ".bmp", page);
}

}  // namespace demoitemstest

namespace demoitemstest {

// The player's FIRE through the input layer and the game's frame: the held rifle's shots reach a
// guard standing in its line (the world's cast meets his body), hurt him (event 76) and kill him
// into a rag doll (events 85 and 1).
// A charge laid at the player's feet: one laid to go off at a touch blows up under him in the next
// slices (the level hears event 26), one waiting for its fuse or for the detonator does not, and one
// laid out of everyone's way lies there.
TEST_F(DemoItemsTest, AChargeLaidToGoOffAtATouchBlowsUpUnderTheSoldierOverIt) {
    struct Case {
        const char* what;
        int32_t mode;
        float away;  // from the player's feet, along x
        bool goesOff;
    };
    const Case cases[] = {
        {"at a touch, underfoot", FIRE_MODE_64, 0.0f, true},
        {"remote, underfoot", FIRE_MODE_128, 0.0f, false},
        {"timed, underfoot", FIRE_TIMED, 0.0f, false},
        {"at a touch, 300 away", FIRE_MODE_64, 300.0f, false},
    };
    for (const Case& c : cases) {
        levelShutDown();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        CHLOGrunt* player = Soldier("PlayerSoldier");
        ASSERT_NE(player, nullptr);
        CHLOInventory* charge = player->FindWeaponOfClass(WEAPON_C4_CHARGE);
        ASSERT_NE(charge, nullptr);
        player->RemoveItem(charge, 1);
        FVEC3 feet;
        player->GetPosition(&feet);
        const FVEC3 laid{feet.x + c.away, feet.y, feet.z};
        charge->SetPosition(&laid, 1);
        charge->fireMode = c.mode;
        charge->usedFlag = 1;
        const int32_t before = g_itemEffects.chargesDetonated;
        Events().clear();
        Frames(60);
        EXPECT_EQ(g_itemEffects.chargesDetonated - before, c.goesOff ? 1 : 0) << c.what;
        EXPECT_EQ(EventsOf(26).size(), c.goesOff ? 1u : 0u) << c.what;
        EXPECT_EQ((charge->Flags & HLOF_ACTIVE) == 0, c.goesOff) << c.what;
    }
}

TEST_F(DemoItemsTest, ThePlayersFireShootsAGuardDeadIntoARagDoll) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    StopTheSentry(guard);
    Control(player);
    CHLOInventory* rifle = AsInventory(Find("YardRifle"));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    // The guard 400 units north; the player faces north with the rifle's muzzle in line with him.
    const FVEC3 at{-300.0f, 2.0f, -600.0f};
    guard->SetPosition(&at, 1);
    const FVEC3 from{-282.0f, 2.0f, -1000.0f};
    player->SetPosition(&from, 1);
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    player->SetRotation(&north);
    // (A weapon's first shot waits for its fire interval from the level's start.)
    Frames(50);

    // The world's cast along that line stops at the guard's body, not before or beyond it.
    FVEC3 chest;
    ASSERT_TRUE(guard->GetJointPosition(17, &chest));
    _HITINFO* hit = nullptr;
    ASSERT_EQ(g_pEnvironment->CastRay(player->ParentInstance, FVEC3{-300.0f, chest.y, -900.0f},
                                      FVEC3{-300.0f, chest.y, -300.0f}, 0x85C, nullptr, &hit, nullptr),
              0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->owner, guard);
    EXPECT_NEAR(hit->GetWorldPoint().z, -600.0f, 40.0f);

    auto* weapon = static_cast<CHLOWeapon*>(rifle);
    const float full = guard->Life;
    const ItemEffects effects = g_itemEffects;
    // The player's soldier is on the local side (its cases fly out).
    struct LocalSide {
        uint8_t was = g_localSide;
        ~LocalSide() { g_localSide = was; }
    } keep;
    g_localSide = static_cast<uint8_t>(player->Player);
    int pulls = 0;
    for (; pulls < 12 && guard->Life > 0.0f; ++pulls) {
        HoldControlKey(CONTROL_FIRE, kKeyFire, true);
        Frames(3);
        HoldControlKey(CONTROL_FIRE, kKeyFire, false);
        Frames(40);
    }
    EXPECT_EQ(guard->Life, 0.0f) << "dead after " << pulls << " pulls, " << weapon->shotsFired << " shots";
    EXPECT_EQ(weapon->shotsFired, static_cast<uint32_t>(pulls)) << "one shot a pull";
    const std::vector<LevelEvent> hurt = EventsOf(76);
    ASSERT_FALSE(hurt.empty());
    EXPECT_EQ(hurt[0].words, (std::vector<int32_t>{guard->ID, player->ID, 1})) << "unhurt before the first";
    EXPECT_EQ(hurt.size(), static_cast<size_t>(weapon->shotsFired)) << "every shot hit him, from " << full;
    ASSERT_EQ(EventsOf(1).size(), 1u);
    EXPECT_EQ(EventsOf(1)[0].words, (std::vector<int32_t>{guard->ID, player->ID}));
    EXPECT_NE(guard->HeldProp, nullptr) << "in a rag doll";
    // Each shot flashed at the muzzle with its two lights and threw out a case.
    const int shots = static_cast<int>(weapon->shotsFired);
    EXPECT_EQ(g_itemEffects.muzzleFlashes - effects.muzzleFlashes, shots);
    EXPECT_EQ(g_itemEffects.muzzleLights - effects.muzzleLights, 2 * shots);
    EXPECT_EQ(g_itemEffects.casesEjected - effects.casesEjected, shots);
}

}  // namespace demoitemstest

namespace demoitemstest {

// A blow with the reach test lands only on a target near the hand, in front and in sight; the
// frame carries the blow out once its swing reaches the hit frame.
// The fist's blow goes through the hit rules: on an enemy it stuns instead of hurting, and the
// level hears it (event 76 {guard, player, 0}); it lands only within reach in front of the soldier.
TEST_F(DemoItemsTest, AFistBlowWithinReachInFrontStunsTheGuardThroughTheHitRules) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    StopTheSentry(guard);
    player->SelectItem(nullptr, 0);
    struct Case {
        const char* what;
        float dz;           // the guard's distance north of the player
        float facing;       // the player's yaw
        float guardFacing;  // the guard's yaw: 0 turns his back on the player
        bool lands;
    };
    const Case cases[] = {
        {"close in front, at his face", 70.0f, 0.0f, 180.0f, true},
        {"close in front, at his back", 70.0f, 0.0f, 0.0f, true},
        {"close behind", 70.0f, 180.0f, 0.0f, false},
        // The soldier's reach (the one his close contacts are found within), not the weapon's
        // attack range, bounds the blow.
        {"at the edge of his reach in front", 140.0f, 0.0f, 0.0f, true},
        {"just beyond his reach in front", 160.0f, 0.0f, 0.0f, false},
        {"out of reach in front", 400.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        const FVEC3 from{-300.0f, 2.0f, -1000.0f};
        const FVEC3 at{-300.0f, 2.0f, -1000.0f + c.dz};
        player->SetPosition(&from, 1);
        guard->SetPosition(&at, 1);
        const FVEC3 turn{0.0f, c.facing, 0.0f};
        player->SetRotation(&turn);
        const FVEC3 guardTurn{0.0f, c.guardFacing, 0.0f};
        guard->SetRotation(&guardTurn);
        Frames(5);
        const float before = guard->Life;
        const size_t told = EventsOf(76).size();
        player->StartMeleeHit(guard, 1, 10.0f, 0);
        player->MeleeReachTest = 1;
        Frames(40);
        EXPECT_EQ(player->GruntFlags & 0x20000000u, 0u) << c.what << ": the blow is over";
        EXPECT_FLOAT_EQ(guard->Life, before) << c.what << ": a fist never hurts an enemy";
        const std::vector<demoobjects::LevelEvent> stuns = EventsOf(76);
        ASSERT_EQ(stuns.size(), told + (c.lands ? 1u : 0u)) << c.what;
        if (c.lands) {
            EXPECT_EQ(stuns.back().words, (std::vector<int32_t>{guard->ID, player->ID, 0})) << c.what;
            EXPECT_GT(guard->StunUntil, GameMilliseconds()) << c.what << ": stunned for a while";
        }
        guard->StunUntil = 0;
    }
}

}  // namespace demoitemstest

namespace demoitemstest {

// FIRE behind an unaware guard takes him in a strangle hold; FIRE again squeezes him by the
// strangler's strength (on the default difficulty, strength x 0.5 / 0.7).
TEST_F(DemoItemsTest, FireOnAHeldGuardSqueezesHim) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    StopTheSentry(guard);
    Control(player);
    const FVEC3 at{-300.0f, 2.0f, -400.0f};
    const FVEC3 behind{-300.0f, 2.0f, -460.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    guard->SetPosition(&at, 1);
    guard->SetRotation(&north);
    player->SetPosition(&behind, 1);
    player->SetRotation(&north);
    player->SelectItem(nullptr, 0);
    int frames = 0;
    for (; frames < 30 && !(player->ContactKind == 3 && player->ContactUnit == guard); ++frames) Frames(1);
    ASSERT_EQ(player->ContactKind, 3) << "a strangle from behind after " << frames << " frames";
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    Frames(2);
    ASSERT_EQ(player->StrangleVictim, guard);
    const float held = guard->Life;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    Frames(1);
    EXPECT_GT(g_damageLog.lastSqueeze, 0.0f);
    EXPECT_LT(guard->Life, held) << "squeezed";
    EXPECT_NEAR(guard->Life, held - g_damageLog.lastSqueeze, 1.0f) << "by the strangler's strength";
    // ACTION lets him go (context action 36): with life to spare he breaks away (rule 131) and
    // turns on the one who held him.
    ASSERT_EQ(g_localPlayers[0].contextActionKind, 36);
    HoldControlKey(CONTROL_ACTION, kKeyAction, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyAction, false);
    Frames(2);
    EXPECT_EQ(player->StrangleVictim, nullptr);
    EXPECT_EQ(guard->Strangler, nullptr);
    EXPECT_EQ(g_damageLog.lastReleaseRule, 131);
    EXPECT_GT(guard->Life, 0.0f);
    EXPECT_EQ(guard->PrimaryTarget, player) << "the freed guard turns on his attacker";
    EXPECT_EQ(guard->Alertness, ALARMED);
}

}  // namespace demoitemstest

namespace demoitemstest {

// A hat hung on a soldier's hat connector flies off when he falls into a rag doll: the connector
// is emptied, the hat-off flag set, and the hat falls as a spinning particle.
TEST_F(DemoItemsTest, AGuardsHatFliesOffWhenHeFalls) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    StopTheSentry(guard);
    CAnimInstance* anim = guard->GetAnimInstance();
    ASSERT_NE(anim, nullptr);
    const int connector = anim->FindConnector(GetNameHash("BIP01 HAT CONNECTOR"));
    ASSERT_GE(connector, 0) << "the figure has a hat connector";
    CEnvObject* cap = g_pEnvironment->FindEnvObject("Cap");
    ASSERT_NE(cap, nullptr);
    anim->AttachToConnector(connector, cap);
    Frames(2);
    const int32_t before = g_damageLog.hatsKnockedOff;
    const FVEC3 along{0.0f, 0.0f, 1.0f};
    while (guard->Life > 0.0f) guard->Hit(&along, 40.0f, player);
    Frames(1);
    ASSERT_NE(guard->HeldProp, nullptr);
    EXPECT_EQ(anim->GetConnectorAttachment(connector), nullptr) << "off the head";
    EXPECT_NE(guard->GruntFlags2 & GRUNTF2_HATOFF, 0u);
    EXPECT_EQ(g_damageLog.hatsKnockedOff, before + 1);
    // Without a hat nothing more flies.
    guard->KnockOffHat(FVEC3{}, 1);
    EXPECT_EQ(g_damageLog.hatsKnockedOff, before + 1);
}

}  // namespace demoitemstest
