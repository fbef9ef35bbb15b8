// A door (HLO type 7): swings or slides between its closed and open poses over its stat's time,
// closes and opens the two portals of its doorway, keeps a second copy of itself in the room on the
// other side so it is drawn from both rooms, can be locked and keyed, notices units standing in its
// way (the blocked-unit table, objects/DoorTables.h) and tells the level every change (event 23).
#pragma once

#include <cstdint>

#include "objects/HLO.h"

class ByteReader;
class ByteWriter;
class CHLOUnit;
class CPortal;
struct DoorStat;
struct HLOKindEntry;

// The point the local player's character pushes toward while it moves (the soldier's movement step
// registers it each frame; the frame start clears the valid flag and keeps the position).
struct DoorPushPoint {
    FVEC3 position{};
    int32_t valid = 0;
};
extern DoorPushPoint g_doorPushPoint;
void RegisterDoorPushPoint(const FVEC3& position);
void ClearDoorPushPointValid();

// The states event 23 carries.
enum DoorState : int32_t {
    DOOR_OPENING = 0,
    DOOR_CLOSING = 1,
    DOOR_OPEN = 2,
    DOOR_SHUT = 3,
    DOOR_LOCKED = 4,
    DOOR_UNLOCKED = 5,
};

class CHLODoor : public CHLO {
public:
    // DoorFlags bits (level scripts pass these masks, so the values are fixed).
    static constexpr uint32_t kMoving = 0x1;
    static constexpr uint32_t kClosed = 0x2;  // shut or closing
    static constexpr uint32_t kPortalDoor = 0x4;
    static constexpr uint32_t kAutoOpen = 0x8;
    static constexpr uint32_t kAutoClose = 0x10;
    static constexpr uint32_t kLocked = 0x20;
    static constexpr uint32_t kKeysDisabled = 0x40;
    static constexpr uint32_t kSwingsAway = 0x80;
    static constexpr uint32_t kQuiet = 0x200;

    static constexpr int kMaxKeys = 10;
    static constexpr int kSoundBump = 756;
    static constexpr int kSoundOpening = 2782;
    static constexpr int kSoundShut = 3221;
    static constexpr int kSoundForced = 3557;
    static constexpr int kNoSound = 0xFFFF;
    static constexpr int kDefaultSound = -2;
    static constexpr uint32_t kSaveSize = 24;

    CHLODoor(const _HLODEF& def, const StatHead* stat);
    ~CHLODoor() override;

    void Process() override;
    void Activate(int on) override;
    // A hit on a door does nothing.
    void Hit(const FVEC3* /*point*/, float /*amount*/, CHLO* /*attacker*/) override {}

    // action 0 opens, 1 closes; 1 when the door starts (or reverses) its movement. sound -2 is the
    // bump sound, 0xFFFF none. Locked is not tested: scripts and switches open locked doors.
    int Operate(int action, CHLOUnit* unit, int byHand, int sound, int forced);
    void Lock();
    void Unlock();
    int IsStandingOpen() const;
    // The item's stat-name hash against the key list (0 for a locked door: it must be unlocked).
    int KeyFits(const CHLO* item) const;
    // A locked door: a lock pick (needs picking) or a listed key (no picking) unlocks it.
    int CanUnlockWith(const CHLO* item, int* needsPicking) const;
    // 1 when the object stands on the side the door faces.
    int IsBehind(const CHLO* unit, int useStoredRotation) const;
    // The keyhole view's reads: shut (or closing), moving, and the point looked through (the
    // door's own position).
    int IsClosed() const { return (DoorFlags & kClosed) != 0 ? 1 : 0; }
    int IsMoving() const { return (DoorFlags & kMoving) != 0 ? 1 : 0; }
    FVEC3 GetKeyholePoint() const;
    void GetApproachPoint(FVEC3* out, int useStoredPosition, int useStoredRotation) const;
    void PlayBumpSound(CHLOUnit* unit, int sound);
    // The script's kill: portals opened, links freed, pieces thrown off, the door switched off.
    void Destroy();
    // Before a viewport draws: which copy of a shut door is drawn from where the camera stands.
    void ChooseDrawnCopy(const FVEC3& camera);
    // 1 when a unit stands in the way of the door's movement (0 opening, 1 closing).
    int SweepBlocked(int direction);
    // Half the width of the door's model (its bounds' x half extent).
    float HalfWidth() const;
    // Steps a unit standing within the door's swing out of it, straight away from the doorway on
    // the side it stands (a door forced open past it).
    void PushUnitAside(CHLOUnit* unit);

    // The type-7 install callback: links each door of the list to its doorway's portals and makes
    // the copy on the other side.
    static void LinkPortals(CHLO* head);
    // The switches' handler for a door linked to a switch.
    static void OnSwitch(CHLO* door, float value);
    // The door of that identifier (HLO type 7 only), or null.
    static CHLODoor* Find(int32_t id);
    static CHLODoor* AsDoor(CHLO* hlo);

    // The level's doors: LinkPortals over each player's active doors (the level start, once the
    // zones exist), and ChooseDrawnCopy of every active door before a viewport draws.
    static void LinkLevelDoors();
    static void ChooseDrawnCopies(const FVEC3& camera);

    static const HLOKindEntry& KindEntry();
    static bool SaveKind(const CHLO* hlo, ByteWriter& out);
    static void RestoreKind(CHLO* hlo, ByteReader& in);

    const DoorStat* GetDoorStat() const;

    uint32_t LastAttemptTime = 0;
    uint32_t DoorFlags = 0;
    CPortal* Portals[2] = {nullptr, nullptr};
    CEnvInstance* OtherSideCopy = nullptr;
    int32_t LinkedDoorId = -1;
    uint32_t ZoneSourceId = 0;  // name hash of the instance whose zone is the second side's
    int32_t SideA = 1;
    int32_t SideB = 0;
    int32_t Blocked = 0;
    FVEC3 Position;
    FVEC3 ClosedRotation;
    FVEC3 SwingPoint;
    FVEC3 OpenRotation;
    uint32_t MoveStartTime = 0;
    uint32_t MoveDuration = 0;
    uint32_t AutoCloseTime = 0;
    uint32_t KeyHashes[kMaxKeys] = {};
    int32_t KeyCount = 0;
    CHLOUnit* Operator = nullptr;
    int32_t SwingReversed = 0;
    int32_t Mode = 0;
    int32_t Forced = 0;
    // The zone roots of the two sides (the own instance's, and the other side's).
    CEnvInstance* ZoneRoots[2] = {nullptr, nullptr};
    uint32_t NextBumpSoundTime = 0;
    // The index the environment file gave the door's instance (-1 none), and the child of the
    // door's root instance that carries the same index, found once the file is read.
    int32_t ModelReference = -1;
    CEnvInstance* ReferencedChild = nullptr;

private:
    // A restored door's movement share and auto-close time left, made absolute at its next update.
    int32_t m_restorePending = 0;
    float m_restoredFraction = 0.0f;
    float m_restoredLeft = 0.0f;
    // The unit the last sweep check stopped at (null: none or not a unit).
    CHLOUnit* m_lastBlocker = nullptr;
    // The movement's progress 0..1 at the time (0 shut, 1 open), finishing the movement on arrival.
    float Progress(uint32_t now);
    void ApplyPose(float p);
    void SetPortalsClosed(int closed);
    void SendState(int32_t state, const CHLO* unit) const;
    void MakeOperatorNoise(CHLOUnit* unit, const FVEC3& at) const;
    int IsQuiet() const { return (DoorFlags & kQuiet) != 0 ? 1 : 0; }
    void LinkOwnPortals();
    void MakeOtherSideCopy();
};

// The level-script functions of doors; each finds the door by identifier and does nothing (0) when
// the identifier names no door.
namespace doorscript {
void DoorMove(int32_t id, float amount);
CHLO* DoorSetFlags(int32_t id, int32_t clearMask, int32_t setMask);
int32_t DoorClose(int32_t id, int32_t forced);
int32_t DoorOpen(int32_t id);
int32_t DoorIsOpen(int32_t id);
int32_t DoorGetMode(int32_t id);
}  // namespace doorscript
