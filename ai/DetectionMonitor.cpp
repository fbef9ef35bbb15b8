/*
 * Runs the AI of a level in small turns and keeps the alarm that the player sets off. For each
 * kind of object a cursor walks the active lists of players 0 to 3, and an Update serves objects
 * from where the previous one stopped. Update also escalates a lasting alarm, rolls over the
 * units' attack and view counts, asks the level about an expired alarm and renumbers the soldiers.
 * The cursors are bare pointers, so activation, switching off and destruction must reach the
 * monitor through OnActivate and Forget. The free functions that use the monitor accept its
 * absence.
 */
#include "ai/DetectionMonitor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/AIBrain.h"
#include "ai/AIPartScope.h"
#include "ai/nav/RouteMarker.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/MemTrack.h"
#include "objects/Boid.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/PlayLevelSettings.h"
#include "objects/Unit.h"
#include "platform/os/Os.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/GameLinks.h"
#include "shell/StageSequencer.h"
#include "world/BlastManager.h"

CDetectionMonitor* g_pDetectionMonitor = nullptr;

namespace detectionmonitor {

constexpr int32_t kAlarmEvent = 61;
constexpr uint32_t kTimeOut = 45000;
constexpr uint32_t kHighTimeOut = 30000;
constexpr int32_t kEscalatedOffence = 12;
constexpr uint32_t kDogSkipAge = 1000;
constexpr int32_t kInvestigate = 27;
constexpr int32_t kSuspicion = 28;

// The unit of local player 0; only compared with the units' targets and named by id, except by
// the escalation and the time-out of a running monitor.
CHLO* PlayerUnit() { return g_localPlayers[0].controlledUnit; }

// Calls visit for every active object of the type, players 0 to 3 in list order; a visit that
// answers false stops the walk.
template <typename Visit> void ForEachActive(int32_t type, Visit visit)
{
    if (g_pHLOManager == nullptr) return;
    // Next is read after the visit, so a visit must leave the object linked in its active list.
    for (int player = 0; player < kHLOPlayers; ++player)
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next)
            if (!visit(hlo)) return;
}

// Whether the AI of the unit's side is switched on.
bool SideAIOn(const CDetectionMonitor& monitor, const CHLOUnit& unit)
{
    return (unit.IsPlayerSide() ? monitor.playerSideAIOn : monitor.otherSideAIOn) != 0;
}

const char* const kKindNames[CDetectionMonitor::KIND_COUNT] = {"soldier", "vehicle", "dog", "feature", "target", "building"};

// These names follow the order in which Save writes its words. Load finds a name by position:
// index 12, after six sides and six cursors, is soldiersPerFrame and index 13 is dogsPerFrame.
const char* const kSaveWordNames[CDetectionMonitor::kSaveWords] = {
    "soldierSide", "vehicleSide", "dogSide", "featureSide", "targetSide", "buildingSide",
    "soldierCursor", "vehicleCursor", "dogCursor", "featureCursor", "targetCursor", "buildingCursor",
    "soldiersPerFrame", "dogsPerFrame", "vehiclesPerFrame", "featuresPerFrame", "targetsPerFrame",
    "buildingsPerFrame", "passWord0", "passWord1", "passWord2", "passWord3", "alarmLevel", "alarmOn",
    "lastHostileSightingTime", "disguiseThreshold", "sightingWord", "timeTargeted", "alarmStartTime"};

// The per-frame counts are kept in the monitor's own order (soldiers, dogs, vehicles, ...).
constexpr int kPerFrameOrder[CDetectionMonitor::KIND_COUNT] = {
    CDetectionMonitor::SOLDIERS, CDetectionMonitor::DOGS,    CDetectionMonitor::VEHICLES,
    CDetectionMonitor::FEATURES, CDetectionMonitor::TARGETS, CDetectionMonitor::BUILDINGS};

}  // namespace detectionmonitor

void AILogLine(const char* format, ...)
{
    // The variable is read once, at the first call, so a later change has no effect. Only the
    // exact text "1" switches the output on; "10" does not.
    static const bool debug = [] {
        const char* value = std::getenv("OSTWICK_DEBUG");
        return value != nullptr && value[0] == '1' && value[1] == 0;
    }();
    if (!debug && !EventLogOn()) return;
    char line[256];
    va_list args;
    va_start(args, format);
    // A longer line is cut to 255 characters and the closing zero.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished line goes through "%s" so that a percent sign in it is not taken for a format
    // again.
    EventLogLine("ai", "%s", line);
    if (debug) plat::OutputDebugString(std::string("ai ") + line + "\n");
}

CDetectionMonitor::CDetectionMonitor() { InitCursors(); }

int32_t CDetectionMonitor::KindType(int kind)
{
    // Indexed by kind, in the same order as kKindNames. A kind out of range gives -1.
    static constexpr int32_t kTypes[KIND_COUNT] = {HLOT_SOLDIER, HLOT_VEHICLE, HLOT_ANIMAL,
                                                   HLOT_FEATURE, HLOT_TARGET,  HLOT_BUILDING};
    return kind >= 0 && kind < KIND_COUNT ? kTypes[kind] : -1;
}

const char* CDetectionMonitor::SaveWordName(int word)
{
    return word >= 0 && word < kSaveWords ? detectionmonitor::kSaveWordNames[word] : "?";
}

void CDetectionMonitor::InitCursors()
{
    for (int kind = 0; kind < KIND_COUNT; ++kind) PlaceCursor(kind);
}

void CDetectionMonitor::PlaceCursor(int kind)
{
    // The empty state is set first, so without a manager or an active object of the kind the
    // cursor stays null and the side 0. Otherwise the first player with a non-empty list supplies
    // its head.
    cursor[kind] = nullptr;
    side[kind] = 0;
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        if (CHLO* head = g_pHLOManager->GetActiveList(player, KindType(kind))) {
            cursor[kind] = head;
            side[kind] = player;
            return;
        }
    }
}

void CDetectionMonitor::CheckCursor(int kind)
{
    // A kind whose objects do not all tell the monitor when they switch off (buildings, targets)
    // could leave its cursor on one now in an inactive list: the walk starts again from the lists.
    const CHLO* c = cursor[kind];
    if (c != nullptr && ((c->Flags & HLOF_ACTIVE) == 0 || c->Type != KindType(kind))) PlaceCursor(kind);
}

void CDetectionMonitor::PlaceUnitsOnMarkers()
{
    if (g_pHLOManager == nullptr || g_pMarkerManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
            for (CHLO* hlo = g_pHLOManager->GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next) {
                if (!hlo->IsUnit()) continue;
                FVEC3 at;
                hlo->GetPosition(&at);
                // This value is what the unit receives if FindNearest writes no index.
                uint16_t index = 0xFFFF;
                g_pMarkerManager->FindNearest(at, &index);
                static_cast<CHLOUnit*>(hlo)->MoveInfo.SetNearestMarker(index, at);
            }
        }
    }
}

void CDetectionMonitor::NextUnit(int kind)
{
    // A reference, so the assignments to c below move the stored cursor itself.
    CHLO*& c = cursor[kind];
    if (c == nullptr) return;
    if (c->Next != nullptr) {
        c = c->Next;
        return;
    }
    CHLO* const from = c;
    // The walk tries the other sides first and the cursor's own side last: from side 1 it looks at
    // 2, 3, 0 and then 1. Coming back to its own list restarts that list at its head.
    for (int tries = 0; tries < kHLOPlayers; ++tries) {
        side[kind] = (side[kind] + 1) % kHLOPlayers;
        CHLO* head = g_pHLOManager != nullptr ? g_pHLOManager->GetActiveList(side[kind], KindType(kind)) : nullptr;
        if (head == nullptr) continue;
        // The head of the own list is the object just left, so it is the only active one of its
        // kind. Null tells the callers that there is no other object to go to.
        if (head == from) {
            c = nullptr;
            side[kind] = 0;
        } else {
            c = head;
        }
        return;
    }
    // All four lists are empty, so the object just left is in none of them.
    c = nullptr;
}

void CDetectionMonitor::OnActivate(CHLO* hlo, int on)
{
    if (hlo == nullptr) return;
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        if (hlo->Type != KindType(kind)) continue;
        if (on == 0) {
            // Stepping on reads hlo->Next, so the object's link must still lead through the active
            // list when it is reported as going off.
            if (cursor[kind] == hlo) NextUnit(kind);
            // The only object of its kind going off leaves no cursor on it.
            if (cursor[kind] == hlo) cursor[kind] = nullptr;
        } else if (cursor[kind] == nullptr) {
            // The first object to become active after the kind had none restarts its walk. A
            // player number outside the four lists is stored as side 0, because side is used to
            // pick a list.
            cursor[kind] = hlo;
            side[kind] = hlo->Player < kHLOPlayers ? hlo->Player : 0;
        }
    }
}

void CDetectionMonitor::Forget(const CHLO* hlo)
{
    // Only addresses are compared; hlo itself is not read. This must happen before the object's
    // memory goes, since CheckCursor reads the flags through the cursor. The kind then gets no
    // turns until an activation or PlaceCursor sets a cursor again.
    for (CHLO*& c : cursor)
        if (c == hlo) c = nullptr;
}

void CDetectionMonitor::GetAlarmTimes(uint32_t* timeout, int32_t* left) const
{
    const float factor = g_pPlayLevelSettings != nullptr ? g_pPlayLevelSettings->GetModifierA(CPlayLevelSettings::kCurrentLevel) : 1.0f;
    // At level 2 the alarm runs out sooner: with a factor of 1 after 30 seconds instead of 45.
    const uint32_t base = alarmLevel == 2 ? detectionmonitor::kHighTimeOut : detectionmonitor::kTimeOut;
    const uint32_t out = static_cast<uint32_t>(static_cast<float>(base) * factor);
    if (timeout != nullptr) *timeout = out;
    // The result is signed and turns negative once the time is over. With a factor of 1, level 1,
    // a start point of 100000 and the clock at 120000, 25000 ms are left.
    if (left != nullptr) *left = static_cast<int32_t>(TimeOutFrom() + out - GameMilliseconds());
}

uint32_t CDetectionMonitor::TimeOutFrom() const
{
    // An alarm raised on an old sighting (a defence against a unit nobody else is hunting, a script
    // row) would otherwise be over in the frame that raised it, and raised again in the next.
    return static_cast<int32_t>(alarmStartTime - lastHostileSightingTime) > 0 ? alarmStartTime : lastHostileSightingTime;
}

void CDetectionMonitor::RaiseAlarm(int32_t level)
{
    // Only the change from off to on stamps the start time. Raising an alarm that is already up
    // leaves it alone and can only lift the level, so a call with level 1 does not lower a 2.
    if (alarmOn == 0) {
        alarmStartTime = GameMilliseconds();
        AILogLine("alarm on");
    }
    alarmOn = 1;
    if (alarmLevel < level) {
        alarmLevel = level;
        AILogLine("alarm level %d", static_cast<int>(alarmLevel));
    }
}

void CDetectionMonitor::Update()
{
    const CAIPartScope aiPart;
    // The counts roll over before the slices, so what the slices add goes into the fresh totals.
    // The time-out is checked after them, so a sighting time they renew still counts in this
    // frame.
    Escalate();
    RollCountsOver();
    RunAISlices();
    CheckTimeOut();
    NumberSoldiers();
}

void CDetectionMonitor::Escalate()
{
    using namespace detectionmonitor;
    // Only an alarm at level 0 escalates here; once the level is above that, the time the player
    // was hunted no longer grows.
    if (alarmOn != 1 || alarmLevel != 0 || g_stageSequencer.HasFlag(SF_NOALARMTIME)) return;
    CHLO* const player = PlayerUnit();
    if (player == nullptr) return;
    bool hunted = false;
    for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
        ForEachActive(type, [&](CHLO* hlo) {
            hunted = hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->PrimaryTarget == player;
            return !hunted;
        });
        if (hunted) break;
    }
    if (!hunted) return;
    // Time adds up only in frames in which a soldier or animal has the player as its primary
    // target, and a gap does not reset it. The fraction of a millisecond is dropped: a frame of
    // 0.0167 s adds 16.
    timeTargeted += static_cast<uint32_t>(GameFrameTime() * 1000.0f);
    if (timeTargeted <= kEscalationTime) return;
    if (CHLOGrunt* soldier = AsGrunt(player)) soldier->RaiseConspicuousness(kEscalatedOffence);
    // The level was 0 on entry but is tested again, so that a higher one set during
    // RaiseConspicuousness is not overwritten.
    if (alarmLevel < 1) {
        alarmLevel = 1;
        AILogLine("alarm level 1 escalated");
    }
}

void CDetectionMonitor::RollCountsOver()
{
    using namespace detectionmonitor;
    for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_VEHICLE), static_cast<int32_t>(HLOT_ANIMAL)}) {
        ForEachActive(type, [](CHLO* hlo) {
            if (!hlo->IsUnit()) return true;
            CHLOUnit* unit = static_cast<CHLOUnit*>(hlo);
            // The Last fields keep the finished totals for readers while the current ones start
            // from zero. The copy must come before the clearing.
            unit->AttackedByCountLast = unit->AttackedByCount;
            unit->AttackedByCount = 0;
            unit->ViewedByCountLast = unit->ViewedByCount;
            unit->ViewedByCount = 0;
            return true;
        });
    }
}

void CDetectionMonitor::RunAISlices()
{
    UpdateSoldiers();
    UpdateVehicles();
    UpdateDogs();
    UpdateSlowObjects(FEATURES);
    UpdateSlowObjects(TARGETS);
    UpdateSlowObjects(BUILDINGS);
}

template <typename Serve> void CDetectionMonitor::RunUnitSlice(int kind, Serve serve)
{
    CheckCursor(kind);
    // The start is remembered so that the walk ends after one round, even if no unit accepts a
    // turn.
    CHLO* const start = cursor[kind];
    if (start == nullptr) return;
    const int32_t startSide = side[kind];
    uint32_t served = 0;
    while (served < perFrame[kind]) {
        CHLO* const unit = cursor[kind];
        // A unit that refuses its turn does not use up the count. With one turn a frame and the
        // cursor on a dead A followed by a living B and C, A is passed over, B is served and C is
        // next.
        if (unit->IsUnit() && serve(static_cast<CHLOUnit*>(unit))) {
            ++served;
            AILogLine("turn %s %d", detectionmonitor::kKindNames[kind], static_cast<int>(unit->ID));
        }
        NextUnit(kind);
        if (cursor[kind] == nullptr) {
            // No other object was found, or the serve itself cleared the cursor. Going back to the
            // start keeps the kind running; if that object has since been switched off, the next
            // CheckCursor places the cursor anew.
            cursor[kind] = start;
            side[kind] = startSide;
            break;
        }
        // The walk has come round to its start or has not moved, so nobody gets a second turn in
        // this frame.
        if (cursor[kind] == start || cursor[kind] == unit) break;
    }
}

void CDetectionMonitor::UpdateSoldiers()
{
    RunUnitSlice(SOLDIERS, [this](CHLOUnit* unit) {
        if (!unit->IsAlive()) {
            // One killed outside his turn (shot in another object's frame) comes back here when
            // the level lets him; a dead soldier is never served.
            if (!unit->IsLocallyControlled()) unit->CheckRespawn();
            return false;
        }
        CHLOGrunt* soldier = AsGrunt(unit);
        // The slice state advances before the skip test, so a soldier who gives up his turn still
        // has it updated.
        if (soldier != nullptr) soldier->UpdateSliceState();
        if (soldier != nullptr && soldier->CanSkipAITurn()) return false;
        if (unit->IsIncapacitated()) return false;
        // A soldier whose AI or side is switched off still uses up the turn, because the function
        // answers true below.
        if (unit->AIEnabled && detectionmonitor::SideAIOn(*this, *unit)) {
            // A unit under local control does not think for itself but still has its perception
            // updated.
            if (!unit->IsLocallyControlled() && unit->Brain != nullptr) unit->Brain->Think();
            unit->UpdatePerception();
            if (soldier != nullptr && !soldier->IsAISuspended()) soldier->UpdateSliceSenses();
        }
        return true;
    });
}

void CDetectionMonitor::UpdateVehicles()
{
    RunUnitSlice(VEHICLES, [](CHLOUnit* unit) {
        if (!unit->IsAlive()) return false;
        auto* vehicle = dynamic_cast<CHLOVehicle*>(unit);
        // The vehicle's own slice work: the ram damage of its collisions, and leaving the active
        // area (which switches it off: nothing more is done for it this turn).
        if (vehicle != nullptr) {
            vehicle->SliceUpdate();
            // The turn counts as served although the vehicle has just left the active lists.
            if ((vehicle->Flags & HLOF_ACTIVE) == 0) return true;
        }
        if (vehicle != nullptr) {
            const int32_t propulsion = vehicle->GetPropulsion();
            // Only these three propulsion types have their perception updated in this slice.
            if (propulsion == PROP_CHINOOK || propulsion == PROP_APACHE || propulsion == PROP_AIRPLANE)
                unit->UpdatePerception();
        }
        if (g_pBlastManager != nullptr) g_pBlastManager->DamageUnit(unit, nullptr);
        // A route laid while the vehicle held its place is driven.
        if (vehicle != nullptr && unit->Action == FOLLOW_ROUTE && vehicle->GetVehicleAction() == VA_HOLD_POSITION)
            vehicle->SetVehicleAction(VA_FOLLOW_ROUTE);
        return true;
    });
}

void CDetectionMonitor::UpdateDogs()
{
    RunUnitSlice(DOGS, [](CHLOUnit* unit) {
        // A guard dog's slice is its own: its state (a dead dog may respawn), the brain and
        // perception unless it is out of play, then its senses.
        if (CHLOAnimal* dog = CHLOAnimal::AsAnimal(unit)) {
            // The answer is true whatever the dog's state, so a dead dog uses up a turn, unlike a
            // dead soldier or vehicle.
            dog->SliceUpdate();
            return true;
        }
        if (!unit->IsAlive()) return false;
        if (unit->IsAIActive()) {
            if (!unit->IsLocallyControlled() && unit->Brain != nullptr) unit->Brain->Think();
            unit->UpdatePerception();
        }
        return true;
    });
}

void CDetectionMonitor::UpdateSlowObjects(int kind)
{
    CheckCursor(kind);
    CHLO* const start = cursor[kind];
    if (start == nullptr) return;
    for (uint32_t served = 0; served < perFrame[kind]; ++served) {
        CHLO* const object = cursor[kind];
        // These objects cannot refuse, so each one visited counts as served.
        object->SliceUpdate();
        NextUnit(kind);
        if (cursor[kind] == nullptr) {
            cursor[kind] = start;
            break;
        }
        // Round once: a count larger than the objects would serve them again in the same frame.
        if (cursor[kind] == start || cursor[kind] == object) break;
    }
}

void CDetectionMonitor::CheckTimeOut()
{
    using namespace detectionmonitor;
    if (alarmOn != 1 || g_pLevelTable == nullptr) return;
    uint32_t timeout = 0;
    GetAlarmTimes(&timeout, nullptr);
    const uint32_t now = GameMilliseconds();
    // With a factor of 1, level 1 and a start point of 100000, the level is first asked at 145001.
    if (now <= TimeOutFrom() + timeout) return;
    CHLO* const player = PlayerUnit();
    const int32_t answer = AskLevel(kAlarmEvent, {CHLO::IdOf(player)});
    AILogLine("alarm time-out asked: %d", static_cast<int>(answer));
    if (answer == -1) {
        alarmOn = 0;
        // The next alarm must collect the whole escalation time again.
        timeTargeted = 0;
        if (CHLOGrunt* soldier = AsGrunt(player)) soldier->Conspicuousness = 0;
        AILogLine("alarm off");
    } else {
        // Any answer but -1 keeps the alarm up and starts a full time-out from now. Without this
        // the level would be asked again in every following frame.
        lastHostileSightingTime = now;
    }
}

void CDetectionMonitor::NumberSoldiers()
{
    const uint32_t now = GameMilliseconds();
    if (now < nextNumberingTime) return;
    nextNumberingTime = now + kNumberingInterval;
    int32_t number = 0;
    detectionmonitor::ForEachActive(HLOT_SOLDIER, [&](CHLO* hlo) {
        // The unit's own update advances the counter each frame and spreads periodic work by it.
        if (hlo->IsUnit()) static_cast<CHLOUnit*>(hlo)->ProcessCount = number;
        // The number runs on across all four sides, so the soldiers' counters are staggered. With
        // work due at every fourth count, soldiers 0 and 4 share a frame while 1, 2 and 3 fall in
        // others.
        ++number;
        return true;
    });
}

// ---- Save ------------------------------------------------------------------------------------

void CDetectionMonitor::Save(ByteWriter& out) const
{
    // Load reads the words back by position, so the order here, the order there and kSaveWordNames
    // must change together.
    for (int32_t s : side) out.I32(s);
    // Cursors are written as object ids, with -1 for none. The vehicle cursor is written as -1
    // even when it is set.
    for (int kind = 0; kind < KIND_COUNT; ++kind) out.I32(kind == VEHICLES || cursor[kind] == nullptr ? -1 : GameLinks().GetHLOId(cursor[kind]));
    for (int kind : detectionmonitor::kPerFrameOrder) out.U32(perFrame[kind]);
    for (uint32_t word : passWords) out.U32(word);
    out.I32(alarmLevel);
    out.I32(alarmOn);
    out.U32(lastHostileSightingTime);
    out.I32(disguiseThreshold);
    out.I32(sightingWord);
    out.U32(timeTargeted);
    out.U32(alarmStartTime);
}

void CDetectionMonitor::Load(ByteReader& in)
{
    using namespace detectionmonitor;
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        // The sides come before the cursors because replacing an inactive soldier below needs his
        // side. A value of 7 becomes 3 and -2 becomes 0, so the side can always pick a list.
        const int32_t s = in.I32();
        if (s < 0 || s >= kHLOPlayers) DebugMessage("Load: the monitor's %s side %d is kept to 0..3", kKindNames[kind], s);
        side[kind] = s < 0 ? 0 : (s >= kHLOPlayers ? kHLOPlayers - 1 : s);
    }
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        // The id is read even for vehicles, where it is ignored, to keep the reader in step. Ids
        // are turned into pointers here, so the objects must already exist.
        const int32_t id = in.I32();
        CHLO* hlo = id == -1 || kind == VEHICLES ? nullptr : GameLinks().GetHLO(id);
        if (hlo != nullptr && GameLinks().GetHLOType(hlo) != KindType(kind)) {
            DebugMessage("Load: the monitor's %s cursor %d is no %s", kKindNames[kind], id, kKindNames[kind]);
            hlo = nullptr;
        }
        if (hlo != nullptr && !GameLinks().IsHLOActive(hlo)) {
            // A soldier cursor on an inactive soldier moves to the first active one of its side.
            hlo = kind == SOLDIERS ? GameLinks().FirstActiveSoldier(side[kind]) : nullptr;
        }
        cursor[kind] = hlo;
    }
    constexpr int kFirstCountWord = 2 * KIND_COUNT;
    for (int i = 0; i < KIND_COUNT; ++i) {
        // The game writes one turn a frame for every kind: any other count is no game's and is
        // put back to one (a huge count would hold the frame, none would stop the kind).
        const uint32_t count = in.U32();
        if (count != kTurnsPerFrame)
            DebugMessage("Load: the monitor's %s %u is put back to %u", kSaveWordNames[kFirstCountWord + i], count,
                         kTurnsPerFrame);
        perFrame[kPerFrameOrder[i]] = kTurnsPerFrame;
    }
    for (uint32_t& word : passWords) word = in.U32();
    alarmLevel = in.I32();
    alarmOn = in.I32();
    lastHostileSightingTime = in.U32();
    disguiseThreshold = in.I32();
    sightingWord = in.I32();
    timeTargeted = in.U32();
    alarmStartTime = in.U32();
    // A kind left without a cursor while it has active objects would never get a turn again (the
    // vehicle cursor is never saved).
    for (int kind = 0; kind < KIND_COUNT && g_pHLOManager != nullptr; ++kind)
        if (cursor[kind] == nullptr) PlaceCursor(kind);
}

// ---- The shell's calls -----------------------------------------------------------------------

void CreateDetectionMonitorForLevel()
{
    // Removing the previous monitor first lets this be called again without leaking one.
    DeleteDetectionMonitor();
    MEM_OWNER("levelInitialise", "CDetectionMonitor");
    g_pDetectionMonitor = new CDetectionMonitor;
}

void DeleteDetectionMonitor()
{
    delete g_pDetectionMonitor;
    // The null pointer is what makes the wrappers below do nothing or give neutral answers.
    g_pDetectionMonitor = nullptr;
}

void StartDetectionMonitor()
{
    if (g_pDetectionMonitor == nullptr) return;
    // The constructor could only find objects that were active at that moment, so the cursors are
    // placed again at the start. The units get their markers before either side's AI is switched
    // on.
    g_pDetectionMonitor->InitCursors();
    g_pDetectionMonitor->PlaceUnitsOnMarkers();
    g_pDetectionMonitor->otherSideAIOn = 1;
    g_pDetectionMonitor->playerSideAIOn = 1;
    AILogLine("ai on: player side %d, other side %d", 1, 1);
}

void UpdateDetectionMonitor()
{
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->Update();
    // One flock's slow work a call, the flocks in turn.
    updateNextBoidBox();
}

void DetectionMonitorOnActivate(CHLO* hlo, int on)
{
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->OnActivate(hlo, on);
}

void DetectionMonitorForget(const CHLO* hlo)
{
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->Forget(hlo);
}

int32_t DetectionAlarmUp() { return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmOn : 0; }

int32_t DetectionAlarmLevel() { return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmLevel : 0; }

int32_t DetectionAlarmHasTarget()
{
    CHLO* const player = detectionmonitor::PlayerUnit();
    if (player == nullptr) return 0;
    bool found = false;
    for (int32_t type : {static_cast<int32_t>(HLOT_SOLDIER), static_cast<int32_t>(HLOT_ANIMAL)}) {
        // The same search as in Escalate: soldiers and animals count, a vehicle hunting the player
        // does not. It works without a monitor.
        detectionmonitor::ForEachActive(type, [&](CHLO* hlo) {
            found = hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->PrimaryTarget == player;
            return !found;
        });
        if (found) return 1;
    }
    return 0;
}

void DetectionAlarmTimes(float* remaining, float* total)
{
    uint32_t timeout = 0;
    int32_t left = 0;
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->GetAlarmTimes(&timeout, &left);
    // Milliseconds become seconds, so 25000 gives 25.0. The remaining time can be negative when an
    // alarm has run out or none is up.
    if (remaining != nullptr) *remaining = static_cast<float>(left) / 1000.0f;
    if (total != nullptr) *total = static_cast<float>(timeout) / 1000.0f;
}

int32_t CountPlayerChasers()
{
    using namespace detectionmonitor;
    CHLO* const player = PlayerUnit();
    if (player == nullptr) return 0;
    int32_t count = 0;
    if (g_pHLOManager == nullptr) return 0;
    g_pHLOManager->ForEach(-1, [&](CHLO* hlo) {
        if (!hlo->IsUnit()) return 1;
        const CHLOUnit* unit = static_cast<CHLOUnit*>(hlo);
        const int32_t type = unit->GetCurrentBehaviourType();
        // Both conditions must hold: a unit in one of these behaviours with another primary target
        // is not counted.
        if ((type == kInvestigate || type == kSuspicion) && unit->PrimaryTarget == player) ++count;
        return 1;
    }, 0);
    return count;
}

int32_t DetectionUndisguised(const CHLO* soldier)
{
    if (g_pDetectionMonitor == nullptr || soldier == nullptr || GameLinks().GetHLOType(soldier) != HLOT_SOLDIER) return 0;
    // The type test above comes first because the uniform class is asked of soldiers only. With a
    // threshold of 2, classes 0 and 1 give 1, and class 2 gives 0.
    return CHLOGrunt::GetUniformClass(soldier) < g_pDetectionMonitor->disguiseThreshold ? 1 : 0;
}
