// The unit part of a unit's save record (260 bytes), written and read field by field, and the
// save sections of the unit types whose kinds come later (vehicle, soldier, guard dog): the unit
// part, then zeros for the kind's own part until that kind writes it.
#include <cstring>

#include "Core/ByteStream.h"
#include "ai/CollectiveManager.h"
#include "ai/DetectionMonitor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "shell/SaveState.h"
#include "world/WaypointManager.h"

namespace unitsave {

const HLOSaveField kFields[] = {
    {"Life", 'f'},           {"MaxLife", 'f'},          {"OrderWaypoint", 'i'},    {"OrderX", 'f'},
    {"OrderY", 'f'},         {"OrderZ", 'f'},           {"OrderMode", 'i'},        {"WaypointRoutePending", 'i'},
    {"UnitStateFlags", 'x'}, {"Alertness", 'i'},        {"MoveStatus", 'x'},       {"RoutePoint", 'i'},
    {"NearestMarker", 'i'},  {"ProcessCount", 'i'},     {"LastAttacker", 'i'},     {"RememberedAttacker", 'i'},
    {"RememberUntil", 'i'},  {"RememberValue", 'i'},    {"FollowTarget", 'i'},     {"PrimaryTarget", 'i'},
    {"Seen0", 'i'},          {"Seen1", 'i'},            {"Seen2", 'i'},            {"Seen0Word0", 'i'},
    {"Seen1Word0", 'i'},     {"Seen2Word0", 'i'},       {"Seen0Word1", 'i'},       {"Seen1Word1", 'i'},
    {"Seen2Word1", 'i'},     {"Seen0Time", 'i'},        {"Seen1Time", 'i'},        {"Seen2Time", 'i'},
    {"Seen0Concern", 'f'},   {"Seen1Concern", 'f'},     {"Seen2Concern", 'f'},     {"Seen0Extra", 'i'},
    {"Seen1Extra", 'i'},     {"Seen2Extra", 'i'},       {"MinAlertness", 'i'},     {"StartWaypoint", 'i'},
    {"MoveStartX", 'f'},     {"MoveStartY", 'f'},       {"MoveStartZ", 'f'},       {"MoveDirectionX", 'f'},
    {"MoveDirectionY", 'f'}, {"MoveDirectionZ", 'f'},   {"NearDestination", 'i'},  {"BaseX", 'f'},
    {"BaseY", 'f'},          {"BaseZ", 'f'},            {"BasePitch", 'f'},        {"BaseYaw", 'f'},
    {"BaseRoll", 'f'},       {"BaseMoveMode", 'i'},     {"StartDistance", 'f'},    {"Speed", 'f'},
    {"CurrentSpeed", 'f'},   {"LastSighting", 'i'},     {"MoveState", 'i'},        {"WaitUntil", 'i'},
    {"ActionTime", 'i'},     {"RespawnOnDeath", 'i'},   {"AnimationId", 'i'},      {"Destructible", 'i'},
    {"AIEnabled", 'i'},
};
static_assert(sizeof kFields / sizeof kFields[0] * 4 == kUnitSaveSize, "the unit part is 65 words");

void WriteVec(ByteWriter& out, const FVEC3& v) { WriteSaveVector(out, v); }
FVEC3 ReadVec(ByteReader& in) { return ReadSaveVector(in); }
CHLO* FindObject(int32_t id) { return FindSavedObject(id); }

CHLOUnit* FindUnit(int32_t id)
{
    CHLO* hlo = FindObject(id);
    return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr;
}

bool SaveSection(const CHLO* hlo, ByteWriter& out)
{
    const int32_t type = hlo != nullptr ? hlo->Type : -1;
    const size_t section = HLORecordSize(type) - kHLOCommonSize;
    size_t written = 0;
    if (hlo != nullptr && hlo->IsUnit()) {
        static_cast<const CHLOUnit*>(hlo)->SaveUnit(out);
        written = kUnitSaveSize;
    }
    // The kind's own part and the brain's block: the kinds write them with their issues.
    return out.Zeros(section - written) && out.Ok();
}

void RestoreSection(CHLO* hlo, ByteReader& in)
{
    if (hlo != nullptr && hlo->IsUnit()) static_cast<CHLOUnit*>(hlo)->RestoreUnit(in);
}

CHLO* MakeUnitTypePlain(const _HLODEF& def, const StatHead* stat) { return MakePlainHLO(def, stat); }

}  // namespace unitsave

const HLOSaveField* CHLOUnit::SaveFields(int32_t* count)
{
    if (count != nullptr) *count = static_cast<int32_t>(sizeof unitsave::kFields / sizeof unitsave::kFields[0]);
    return unitsave::kFields;
}

void CHLOUnit::SaveUnit(ByteWriter& out) const
{
    out.F32(Life);
    out.F32(MaxLife);
    out.I32(Waypoint);
    // A unit on a route steers to the route's next marker; its order is the route's end, which
    // the restore orders it to again. A unit still scanning for markers or waiting for the router
    // holds its order only there too (its destination is still the one it had before).
    const bool onRoute = DestinationKind == 2 && MoveInfo.GetStatus() == MOVE_HAS_ROUTE;
    const bool routing = Action == ROUTE_SCANNING || Action == WAITING_FOR_ROUTER;
    unitsave::WriteVec(out, onRoute || routing ? MoveInfo.GetDestination() : Destination);
    out.I32(DestinationKind);
    out.I32(WaypointRoutePending);
    out.U32(UnitStateFlags);
    out.I32(Alertness);
    out.U32(MoveInfo.GetStatusWord());
    out.I32(MoveInfo.GetCurrentIndex());
    out.I32(MoveInfo.HasNearestMarker() ? MoveInfo.GetNearestMarker() : -1);
    out.I32(ProcessCount);
    out.I32(IdOf(LastAttacker));
    out.I32(IdOf(RememberedAttacker));
    out.U32(RememberUntil);
    out.I32(RememberValue);
    out.I32(IdOf(FollowTarget));
    out.I32(IdOf(PrimaryTarget));
    for (const SeenTarget& s : SeenTargets) out.I32(IdOf(s.target));
    for (const SeenTarget& s : SeenTargets) out.U32(s.timeAdded);
    for (const SeenTarget& s : SeenTargets) out.U32(s.timeConfirmed);
    for (const SeenTarget& s : SeenTargets) out.U32(s.timeRecognised);
    for (const SeenTarget& s : SeenTargets) out.F32(s.recognition);
    for (const SeenTarget& s : SeenTargets) out.U32(s.missCount);
    out.I32(MinAlertness);
    out.I32(StartWaypoint);
    unitsave::WriteVec(out, MoveStartPosition);
    unitsave::WriteVec(out, MoveDirection);
    out.I32(NearDestination);
    unitsave::WriteVec(out, BasePosition);
    unitsave::WriteVec(out, BaseRotation);
    out.I32(BaseMoveMode);
    out.F32(StartDistance);
    out.F32(Speed);
    out.F32(CurrentSpeed);
    // When the unit last held anything in its sight records: without it a restored guard in an
    // alarm would count as seeing its target afresh and call out again.
    out.U32(LastSawEnemyTime);
    out.I32(Action);
    out.U32(WaitUntil);
    out.U32(ActionTime);
    out.I32(RespawnOnDeath);
    out.I32(AnimationId);
    out.I32(Destructible);
    out.I32(AIEnabled);
}

void CHLOUnit::RestoreUnit(ByteReader& in)
{
    if (!in.CanRead(1, kUnitSaveSize)) return;
    Life = in.F32();
    MaxLife = in.F32();
    Waypoint = in.I32();
    if (Waypoint != -1 && (g_pWaypointManager == nullptr || Waypoint < 0 || Waypoint >= g_pWaypointManager->GetCount()))
        Waypoint = -1;
    Destination = unitsave::ReadVec(in);
    DestinationKind = in.I32();
    WaypointRoutePending = in.I32();
    UnitStateFlags = in.U32();
    Alertness = in.I32();
    const uint32_t status = in.U32();
    const int32_t routePoint = in.I32();
    const int32_t nearest = in.I32();
    ProcessCount = in.I32();
    LastAttacker = unitsave::FindObject(in.I32());
    RememberedAttacker = unitsave::FindUnit(in.I32());
    RememberUntil = in.U32();
    RememberValue = in.I32();
    FollowTarget = unitsave::FindObject(in.I32());
    PrimaryTarget = unitsave::FindObject(in.I32());
    for (SeenTarget& s : SeenTargets) s.target = unitsave::FindObject(in.I32());
    for (SeenTarget& s : SeenTargets) s.timeAdded = in.U32();
    for (SeenTarget& s : SeenTargets) s.timeConfirmed = in.U32();
    for (SeenTarget& s : SeenTargets) s.timeRecognised = in.U32();
    for (SeenTarget& s : SeenTargets) s.recognition = in.F32();
    for (SeenTarget& s : SeenTargets) s.missCount = in.U32();
    MinAlertness = in.I32();
    StartWaypoint = in.I32();
    MoveStartPosition = unitsave::ReadVec(in);
    MoveDirection = unitsave::ReadVec(in);
    NearDestination = in.I32();
    BasePosition = unitsave::ReadVec(in);
    BaseRotation = unitsave::ReadVec(in);
    BaseMoveMode = in.I32();
    StartDistance = in.F32();
    Speed = in.F32();
    CurrentSpeed = in.F32();
    LastSawEnemyTime = in.U32();
    Action = in.I32();
    if (Action < 0 || Action >= kUnitActionCount) Action = HOLD_POSITION;
    WaitUntil = in.U32();
    ActionTime = in.U32();
    RespawnOnDeath = in.I32();
    AnimationId = in.I32();
    Destructible = in.I32();
    AIEnabled = in.I32();

    // The detection monitor hears of a restored active unit as of one switched on (its own chunk,
    // read after the objects, then puts its cursors back).
    if ((Flags & HLOF_ACTIVE) != 0) DetectionMonitorOnActivate(this, 1);
    // The route is rebuilt from the movement info: a direct route to the order.
    if (MoveRouteStatusOf(status) == MOVE_HAS_ROUTE) {
        MoveInfo.SetDirectRoute(Destination);
        MoveInfo.SetCurrentIndex(routePoint);
        MoveInfo.SetStatusWord(status);
    }
    // A unit waiting for the router asks again each frame for the route to its order.
    if (Action == WAITING_FOR_ROUTER) MoveInfo.SetRouteDestination(Destination);
    // The level start placed the unit on a marker; the saved unit's own says which, or none.
    if (nearest >= 0 && nearest < 0xFFFF)
        MoveInfo.SetNearestMarker(static_cast<uint16_t>(nearest), Destination);
    else
        MoveInfo.ClearNearestMarker();
    // A unit on its way is ordered there again from where it stands. The order clears the flag
    // that says the walk ends at the unit's waypoint; a patrol walking to its next waypoint is
    // still doing so, and without the flag it would stop there instead of going on round.
    // The order is stamped with the clock of the fresh level start, which the load sets back to
    // the saved time only after the objects: a unit that is back in the action it was saved in
    // keeps the time it began it, as the game that was never interrupted does. A unit whose route
    // has ended (no route, no order) while its brain still holds it in the route's action is not
    // on its way: ordered again it would walk a new route to where it already stands.
    const bool routeEnded = Action == FOLLOW_ROUTE && DestinationKind == 0 && MoveRouteStatusOf(status) != MOVE_HAS_ROUTE;
    if (!routeEnded && (Action == FOLLOW_ROUTE || Action == ROUTE_SCANNING || Action == QUEUING)) {
        const int32_t savedAction = Action;
        const uint32_t savedActionTime = ActionTime;
        Action = HOLD_POSITION;
        MoveInfo.Reset();
        const FVEC3 order = Destination;
        const int32_t toWaypoint = WaypointRoutePending;
        const int answer = MoveTo(&order, 0xFFFF, 1);
        if (answer != 0 || Action == WAITING_FOR_ROUTER || Action == ROUTE_SCANNING) WaypointRoutePending = toWaypoint;
        if (Action == savedAction) ActionTime = savedActionTime;
    }
    // Order modes: a waypoint order keeps its position (the waypoint's); a route order of a unit
    // that was following waypoints goes back to its waypoint, or to a plain position without one.
    if (DestinationKind == 2 && Action == FOLLOW_WAYPOINTS) {
        if (Waypoint == -1) {
            DestinationKind = 0;
        } else {
            GetPosition(&Destination);
            DestinationKind = 1;
        }
    }
    // The groups are not saved: a restored hunter joins its target's group again.
    if (g_pCollectiveManager != nullptr) g_pCollectiveManager->UpdateMembership(this);
}

void WriteSaveVector(ByteWriter& out, const FVEC3& v)
{
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

FVEC3 ReadSaveVector(ByteReader& in)
{
    FVEC3 v;
    v.x = in.F32();
    v.y = in.F32();
    v.z = in.F32();
    return v;
}

CHLO* FindSavedObject(int32_t id) { return g_pHLOManager != nullptr && id != -1 ? g_pHLOManager->GetHLO(id) : nullptr; }

void RegisterUnitSaveSections()
{
    int32_t count = 0;
    const HLOSaveField* fields = CHLOUnit::SaveFields(&count);
    for (int32_t type : {static_cast<int32_t>(HLOT_VEHICLE), static_cast<int32_t>(HLOT_SOLDIER),
                         static_cast<int32_t>(HLOT_ANIMAL)}) {
        HLOKindEntry entry;
        entry.className = "CHLOUnit";
        entry.construct = &unitsave::MakeUnitTypePlain;
        entry.save = &unitsave::SaveSection;
        entry.restore = &unitsave::RestoreSection;
        entry.saveFields = fields;
        entry.saveFieldCount = count;
        RegisterHLOKind(type, entry);
    }
}

HLOKindEntry UnitKindEntry(const char* className, CHLO* (*construct)(const _HLODEF&, const StatHead*))
{
    HLOKindEntry entry;
    entry.className = className;
    entry.construct = construct;
    entry.save = &unitsave::SaveSection;
    entry.restore = &unitsave::RestoreSection;
    entry.saveFields = CHLOUnit::SaveFields(&entry.saveFieldCount);
    return entry;
}
