/*
 * Lets a guard stop and search a soldier who gives cause. Start sends him over, Update runs the
 * approach and then goes through the items one by one, and Stop unlocks the guard and gives the
 * player control and camera back. The place reached among the items is kept on the searched
 * soldier, while the phase and the times are kept in the behaviour. A forbidden item, or a target
 * that moves during the approach after a short grace, switches the monitor on.
 */
#include "ai/brain/SearchInventoryBehaviour.h"

#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/brain/SoldierJudgement.h"
#include "ai/brain/WatchBehaviours.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/screens/HUDMessages.h"

namespace searchinventory {

constexpr uint32_t kRestMs = 15000;
constexpr uint32_t kGraceMs = 3000;
constexpr float kReachSq = 90000.0f;
constexpr uint32_t kItemMs = 1000;
constexpr uint32_t kHudClean = 0x1C43AF76u;
constexpr uint32_t kHudFound = 0x0034DE8Au;

bool IsSoldier(const CHLO* object) { return object != nullptr && object->Type == HLOT_SOLDIER; }

CHLOInventory* SlotItem(const CHLO* target, int32_t slot)
{
    const CHLOGrunt* soldier = AsGrunt(target);
    if (soldier == nullptr || soldier->Items == nullptr || slot < 0 || slot >= kGruntItemSlots) return nullptr;
    return soldier->Items[slot];
}

// The first occupied slot from `from` on; 25 when none is left.
int32_t NextOccupied(const CHLO* target, int32_t from)
{
    for (int32_t slot = from < 0 ? 0 : from; slot < kGruntItemSlots; ++slot)
        if (SlotItem(target, slot) != nullptr) return slot;
    return kGruntItemSlots;
}

// The searched soldier's own item-search cursor; a target that is no soldier has no slots to
// search and reads as searched through.
int32_t Cursor(const CHLO* target)
{
    const CHLOGrunt* soldier = AsGrunt(target);
    return soldier != nullptr ? soldier->ItemSearchCursor : kGruntItemSlots;
}

void SetCursor(CHLO* target, int32_t slot)
{
    if (CHLOGrunt* soldier = AsGrunt(target)) soldier->ItemSearchCursor = slot;
}

bool IsPlayerZeroUnit(const CHLO* target) { return target != nullptr && g_localPlayers[0].controlledUnit == target; }

}  // namespace searchinventory

// Weapons give 0 here; IsForbiddenItem judges them by their class before it asks for this value.
float brain::SuspicionValue(const CHLO* item)
{
    const CHLOInventory* inventory = AsInventory(item);
    if (inventory == nullptr || CHLOInventory::WeaponClassOf(inventory) >= 0) return 0.0f;
    const ItemStat* stat = inventory->GetItemStat();
    return stat != nullptr ? stat->itemValue : 0.0f;
}

bool brain::IsForbiddenItem(const CHLO* item)
{
    const int32_t weaponClass = CHLOInventory::WeaponClassOf(AsInventory(item));
    if (weaponClass >= 0) return weaponClass != WEAPON_FIST;
    return SuspicionValue(item) > 0.0f;
}

int CBehaviourSearchInventory::CanStart()
{
    using namespace searchinventory;
    CHLOUnit& unit = *GetOwner();
    CHLO* t = unit.PrimaryTarget;
    if (!IsSoldier(t) || brain::AlarmOn()) return 0;
    // m_stopTime stays 0 until a first search has ended, so the rest of 15 s applies only between
    // searches.
    if (m_stopTime != 0 && brain::Now() - m_stopTime <= kRestMs) return 0;
    m_target = t;
    // Asked last because the conduct test also changes the soldier's offence level; an earlier
    // refusal leaves it alone.
    return CheckOffence(t) != 0 ? 1 : 0;
}

void CBehaviourSearchInventory::Start()
{
    CHLOUnit& unit = *GetOwner();
    brain::Say(unit, 2664, 600.0f);
    m_startTime = brain::Now();
    if (m_target != nullptr && m_target->IsUnit()) CHLOUnit::MoveToUnit(static_cast<CHLOUnit*>(m_target), &unit);
    m_phase = 0;
    m_firstItem = 0;
    unit.LockedOnTarget = 1;
    brain::Log(unit, "pockets", "approach %d", static_cast<int>(brain::IdOf(m_target)));
}

int CBehaviourSearchInventory::Update()
{
    using namespace searchinventory;
    CHLOUnit& unit = *GetOwner();
    if (m_target == nullptr || !m_target->IsUnit()) return 0;
    const uint32_t now = brain::Now();
    CHLOUnit& target = *static_cast<CHLOUnit*>(m_target);
    if (m_phase == 0) {
        // Moving is forgiven for the first 3 s after Start; past that, any speed above 0 during
        // the approach ends the search with a reaction to the target.
        if (now - m_startTime > kGraceMs && target.CurrentSpeed > 0.0f) {
            brain::Log(unit, "pockets", "moved %d", static_cast<int>(target.ID));
            unit.ReactToUnit(m_target, 0xFFFF);
            brain::SwitchMonitorOn();
            return 0;
        }
        // The reach is squared: 90000 stands for a distance of 300. m_firstItem makes the next
        // update set up the cursor and the clock.
        if (brain::DistanceSq(brain::PositionOf(unit), brain::PositionOf(target)) < kReachSq) {
            brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
            m_phase = 1;
            m_firstItem = 1;
            brain::Log(unit, "pockets", "search %d", static_cast<int>(target.ID));
            return 1;
        }
        // An answer other than 0 means no walk is under way, so the approach is ordered again
        // towards the target.
        if (unit.StartFollowingRoute() != 0) CHLOUnit::MoveToUnit(&target, &unit);
        return 1;
    }
    // Set again on each update of the search phase and undone in Stop.
    if (IsPlayerZeroUnit(m_target)) {
        g_localPlayers[0].controlSuspended = 1;
        if (g_localPlayers[0].camera != nullptr) g_localPlayers[0].camera->SetTarget(&unit);
    }
    if (m_firstItem != 0) {
        m_lastItemTime = now;
        m_firstItem = 0;
        // An empty first slot is passed like any other: the search starts at the first item.
        SetCursor(m_target, NextOccupied(m_target, 0));
    }
    // Each slot waits its own second. With harmless items in slots 3 and 7, slot 3 is judged just
    // over 1 s in and slot 7 a second later; after one more wait the cursor stands past the last
    // slot and the search ends with nothing found.
    if (now - m_lastItemTime > kItemMs) {
        const int32_t cursor = Cursor(m_target);
        if (cursor >= kGruntItemSlots || cursor < 0) {
            brain::Say(unit, 2791, 600.0f);
            ShowHUDMessage(kHudClean, 0.0f);
            brain::Log(unit, "pockets", "clean %d", static_cast<int>(target.ID));
            return 0;
        }
        const CHLOInventory* item = SlotItem(m_target, cursor);
        if (brain::IsForbiddenItem(item)) {
            brain::Say(unit, 3, 800.0f);
            ShowHUDMessage(kHudFound, 0.0f);
            brain::SwitchMonitorOn();
            brain::Log(unit, "pockets", "found %d slot %d", static_cast<int>(target.ID), static_cast<int>(cursor));
            return 0;
        }
        SetCursor(m_target, NextOccupied(m_target, cursor + 1));
        m_lastItemTime = now;
    }
    return 1;
}

void CBehaviourSearchInventory::Stop()
{
    CHLOUnit& unit = *GetOwner();
    m_stopTime = brain::Now();
    unit.LockedOnTarget = 0;
    // Control is taken only in phase 1, so a search broken off during the approach has nothing to
    // give back.
    if (searchinventory::IsPlayerZeroUnit(m_target) && m_phase == 1) {
        g_localPlayers[0].controlSuspended = 0;
        if (g_localPlayers[0].camera != nullptr) g_localPlayers[0].camera->SetTarget(m_target);
    }
}
