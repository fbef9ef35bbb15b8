#include "player/PlayerStandIn.h"

#include "Core/Input.h"
#include "Core/ServiceTrace.h"
#include "player/LocalPlayer.h"

PlayerStandInAnswers g_playerStandIn;

namespace {

constexpr int kSkipKeys[] = {0x39, 0x1C, 0x01};  // space, Enter, Escape

}  // namespace


void ResetLocalPlayer(int32_t index) {
    TraceStandInCall("player", "ResetLocalPlayer %d", index);
    if (index < 0 || index >= kMaxLocalPlayers) return;
    // The input share is real: the player reads device 0 through binding set 0.
    CLocalPlayer& player = g_localPlayers[index];
    player.deviceIndex = 0;
    player.bindingSet = 0;
    player.Reset();
}

void UpdateLocalPlayerControls(int32_t index) {
    TraceStandInCall("player", "UpdateLocalPlayerControls %d", index);
    if (index >= 0 && index < kMaxLocalPlayers) g_localPlayers[index].UpdateControls();
}

int32_t SkipControlPressed() {
    if (g_playerStandIn.skipControl) return 1;
    for (int key : kSkipKeys) {
        if (InputIsKeyPressed(key)) return 1;
    }
    return 0;
}

int32_t AdvanceFlagSet() { return g_playerStandIn.advanceFlag; }
void ClearKeyMap() { TraceStandInCall("player", "KeyMap::Clear"); }
void RunKeyMap() { TraceStandInCall("player", "KeyMap::Run"); }

int32_t IsRouteDisplayOn() { return g_playerStandIn.routeDisplay; }

void UpdateSpawnZones() { TraceStandInCall("player", "SpawnZones::Update"); }
