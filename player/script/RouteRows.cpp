// The route, waypoint, input and clock rows: a level rewires the route-marker graph its units
// plan on and sends the units whose routes cross a cut link off to plan again, reads and changes
// waypoints, asks whether units stand near one, reads keys and local player 0's controls and asks
// whether the game clock stands still. The one piece of state is the list of recorded cuts, which
// every level start empties so that one level's cuts are never matched against another's graph.
#include "player/script/UnitQueryRows.h"

#include <cstdio>

#include "Core/Clock.h"
#include "Core/Input.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "player/camera/KeyMap.h"
#include "player/script/UnitRowHelpers.h"
#include "shell/Terminal.h"
#include "world/EnvInstance.h"
#include "world/WaypointManager.h"

namespace routerows {

struct Cut {
    uint16_t a = kNoMarker;
    uint16_t b = kNoMarker;
    int32_t twoWay = 0;
};

constexpr int32_t kCutCapacity = 10;
Cut g_cuts[kCutCapacity];
int32_t g_cutCount = 0;

// A marker index that names a marker of the running level's graph.
bool IsMarker(int32_t index) {
    return g_pMarkerManager != nullptr && index >= 0 && static_cast<uint32_t>(index) < g_pMarkerManager->GetCount();
}

bool IsWaypoint(int32_t index) {
    return g_pWaypointManager != nullptr && index >= 0 && index < g_pWaypointManager->GetCount();
}

bool UsesCut(const CMoveInfo& route, uint32_t entry, const Cut& cut) {
    const uint16_t here = route.GetEntry(entry);
    const uint16_t next = route.GetEntry(entry + 1);
    if (here == cut.a && next == cut.b) return true;
    return cut.twoWay == 1 && here == cut.b && next == cut.a;
}

// The unit plans again to its route's destination; a unit the router cannot serve is treated as
// stuck, as the stuck handling does (a unit already stuck or turning to face its target stays so),
// and the stuck recovery takes it from there.
void Replan(CHLOUnit& unit, const Cut& cut) {
    // Written before the order, so the log reads the cause ahead of the new route it gives.
    char text[48];
    std::snprintf(text, sizeof text, "over cut %u %u", static_cast<unsigned>(cut.a), static_cast<unsigned>(cut.b));
    MovementObserve(&unit, "replan", text);
    const FVEC3 destination = unit.MoveInfo.GetDestination();
    // The movement order keeps the route of a unit already following one to the same place: the
    // old route is dropped first, so that the order really plans again round the cut.
    unit.MoveInfo.ClearStatus();
    if (unit.MoveTo(&destination, kNoMarker, 0) != 0) return;
    unit.ClearObstacleState();
    if (unit.Action != STUCK_WHILST_ROUTING && unit.Action != TURN_ON_SPOT_TO_FACE_TARGET)
        unit.EnterAIState(STUCK_WHILST_ROUTING);
}

void ReplanUnitsOver(const Cut& cut) {
    for (const int type : {HLOT_SOLDIER, HLOT_ANIMAL, HLOT_VEHICLE}) {
        for (int player = 0; player < kHLOPlayers; ++player) {
            for (CHLO* object = g_pHLOManager->GetActiveList(player, type); object != nullptr;) {
                CHLO* next = object->Next;
                CHLOUnit* unit = unitrows::AsUnit(object);
                if (unit != nullptr && unit->MoveInfo.RouteStatus() == MOVE_HAS_ROUTE) {
                    // The route may be replaced while it is walked: its entries are read afresh.
                    for (uint32_t k = unit->MoveInfo.GetPosition(); k + 1 < unit->MoveInfo.GetLength(); ++k)
                        if (UsesCut(unit->MoveInfo, k, cut)) Replan(*unit, cut);
                }
                object = next;
            }
        }
    }
}

void RepathAfterCuts() {
    if (g_pHLOManager != nullptr)
        for (int32_t i = 0; i < g_cutCount; ++i) ReplanUnitsOver(g_cuts[i]);
    g_cutCount = 0;
}

// Row 220 and 221: an active unit of the kinds of the player within the radius of the waypoint.
int32_t AnyNear(int32_t waypoint, int32_t player, float radius, bool soldiersOnly) {
    const FVEC3* at = unitrows::WaypointPosition(waypoint);
    if (at == nullptr || g_pHLOManager == nullptr || player < 0 || player >= kHLOPlayers) return 0;
    for (const int type : {HLOT_VEHICLE, HLOT_SOLDIER, HLOT_ANIMAL}) {
        if (soldiersOnly && type != HLOT_SOLDIER) continue;
        for (CHLO* object = g_pHLOManager->GetActiveList(player, type); object != nullptr; object = object->Next) {
            FVEC3 position;
            object->GetPosition(&position);
            const FVEC3 d = Vec3Sub(position, *at);
            if (Vec3Dot(d, d) < radius * radius) return 1;
        }
    }
    return 0;
}

void RouteAddLink(int32_t a, int32_t b) {
    if (IsMarker(a)) g_pMarkerManager->AddLink(static_cast<uint16_t>(a), static_cast<uint16_t>(b), 1.0f);
}

void RouteRemoveLink(int32_t a, int32_t b) {
    if (IsMarker(a) && IsMarker(b)) g_pMarkerManager->RemoveLink(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
}

float* WaypointGetPosition(float* out, int32_t waypoint) {
    const FVEC3* position = unitrows::WaypointPosition(waypoint);
    if (out == nullptr || position == nullptr) return nullptr;
    unitrows::WriteVector(out, *position);
    return out;
}

float* WaypointGetDirection(float* out, int32_t waypoint) {
    const FVEC3* direction = unitrows::WaypointDirection(waypoint);
    if (out == nullptr || direction == nullptr) return nullptr;
    unitrows::WriteVector(out, *direction);
    return out;
}

void WaypointSetNext(int32_t waypoint, int32_t next) {
    if (!IsWaypoint(waypoint) || (next != -1 && !IsWaypoint(next))) return;
    g_pWaypointManager->SetLinks(waypoint, next, next == -1 ? -1 : 0, 0);
}

int32_t WaypointGetNext(int32_t waypoint) {
    return IsWaypoint(waypoint) ? g_pWaypointManager->GetNextWaypoint(waypoint) : -1;
}

void WaypointSetValue(int32_t waypoint, uint32_t waitTime) {
    if (IsWaypoint(waypoint)) g_pWaypointManager->SetWaitTime(waypoint, static_cast<int32_t>(waitTime));
}

int32_t AnyUnitNearWaypoint(int32_t waypoint, int32_t player, float radius) {
    return AnyNear(waypoint, player, radius, false);
}

int32_t AnyGruntNearWaypoint(int32_t waypoint, int32_t player, float radius) {
    return AnyNear(waypoint, player, radius, true);
}

// Links one way with a kind and a stored value (the door code reads the value; routing does not).
void ConnectOneWay(uint16_t a, uint16_t b, int32_t kind, float value) {
    g_pMarkerManager->AddLinkWithKind(a, b, kind);
    CRouteMarker* marker = g_pMarkerManager->GetMarker(a);
    const uint16_t slot = marker->GetLinkIndex(b);
    if (slot < kMarkerLinks) marker->links[slot].value = value;
}

void RouteConnect(int32_t a, int32_t b, int32_t twoWay, int32_t kind, float value) {
    if (!IsMarker(a) || !IsMarker(b)) return;
    ConnectOneWay(static_cast<uint16_t>(a), static_cast<uint16_t>(b), kind, value);
    if (twoWay != 0) ConnectOneWay(static_cast<uint16_t>(b), static_cast<uint16_t>(a), kind, value);
}

int32_t RouteDisconnect(int32_t a, int32_t b, int32_t twoWay) {
    if (!IsMarker(a) || !IsMarker(b)) return g_cutCount;
    // A full list is worked off first, so it never overflows.
    if (g_cutCount >= kCutCapacity) RepathAfterCuts();
    const uint16_t ma = static_cast<uint16_t>(a);
    const uint16_t mb = static_cast<uint16_t>(b);
    g_pMarkerManager->RemoveLink(ma, mb);
    if (twoWay != 0) g_pMarkerManager->RemoveLink(mb, ma);
    g_cuts[g_cutCount++] = Cut{ma, mb, twoWay};
    return g_cutCount;
}

void RouteRepathAfterCuts() { RepathAfterCuts(); }

int32_t RouteIsConnected(int32_t a, int32_t b) {
    if (!IsMarker(a) || !IsMarker(b)) return 0;
    return g_pMarkerManager->IsLinked(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
}

void ScriptDebugPrint(const char* /*text*/) {}

int32_t TerminalSwapValue(int32_t value) { return g_pTerminal != nullptr ? g_pTerminal->SwapSpare(value) : 0; }

// The input layer answers 0 during a key capture and for codes outside its keys, and reads the
// no-key code as never down and always released.
int32_t ScriptIsKeyDown(int32_t key) { return InputIsKeyDown(key) != 0 ? 1 : 0; }
int32_t ScriptIsKeyPressed(int32_t key) { return InputIsKeyPressed(key) != 0 ? 1 : 0; }
int32_t ScriptIsKeyReleased(int32_t key) { return InputIsKeyReleased(key) != 0 ? 1 : 0; }

// Local player 0's control states; a control outside the map reads idle.
int32_t InputIsControlPressed(int32_t control) { return g_localPlayers[0].Pressed(control) ? 1 : 0; }
int32_t InputIsControlHeld(int32_t control) { return g_localPlayers[0].Held(control) ? 1 : 0; }

// The key map's debug switch: off unless a developer key map was loaded, so the levels' debug
// output stays off in a player's game.
int32_t IsDebugOutputOn() { return KeyMapDebugOn(); }

// 1 while the game clock stands still: the levels run their frame-time animations only while this
// answers 0 (as it does without a game clock).
int32_t TimeIsRunning() { return g_pGameClock != nullptr && g_pGameClock->IsRunning() == 0 ? 1 : 0; }

}  // namespace routerows

void FillRouteRows(GameFuncs& t) {
    using namespace routerows;
    t.RouteAddLink = &RouteAddLink;
    t.RouteRemoveLink = &RouteRemoveLink;
    t.WaypointGetPosition = &WaypointGetPosition;
    t.WaypointGetDirection = &WaypointGetDirection;
    t.WaypointSetNext = &WaypointSetNext;
    t.WaypointGetNext = &WaypointGetNext;
    t.WaypointSetValue = &WaypointSetValue;
    t.AnyUnitNearWaypoint = &AnyUnitNearWaypoint;
    t.AnyGruntNearWaypoint = &AnyGruntNearWaypoint;
    t.RouteConnect = &RouteConnect;
    t.RouteDisconnect = &RouteDisconnect;
    t.RouteRepathAfterCuts = &RouteRepathAfterCuts;
    t.RouteIsConnected = &RouteIsConnected;
    t.ScriptDebugPrint = &ScriptDebugPrint;
    t.TerminalSwapValue = &TerminalSwapValue;
    t.ScriptIsKeyDown = &ScriptIsKeyDown;
    t.ScriptIsKeyPressed = &ScriptIsKeyPressed;
    t.ScriptIsKeyReleased = &ScriptIsKeyReleased;
    t.InputIsControlPressed = &InputIsControlPressed;
    t.InputIsControlHeld = &InputIsControlHeld;
    t.IsDebugOutputOn = &IsDebugOutputOn;
    t.TimeIsRunning = &TimeIsRunning;
}

void ClearRouteCuts() { routerows::g_cutCount = 0; }

