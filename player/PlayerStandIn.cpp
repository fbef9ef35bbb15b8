#include "player/PlayerStandIn.h"

#include "Core/Input.h"
#include "Core/ServiceTrace.h"

PlayerStandInAnswers g_playerStandIn;

namespace {

void tracePlayerCall(const char* operation) {
    RegisterStandIn("player");
    ServiceTrace("%s", operation);
}

constexpr int kSkipKeys[] = {0x39, 0x1C, 0x01};  // space, Enter, Escape

}  // namespace

void CreateControlMapper() { tracePlayerCall("CControlMapper::Create"); }
void DestroyControlMapper() { tracePlayerCall("CControlMapper::Destroy"); }

void ResetLocalPlayer(int32_t index) {
    RegisterStandIn("player");
    ServiceTrace("ResetLocalPlayer %d", index);
}

void UpdateLocalPlayerControls(int32_t index) {
    RegisterStandIn("player");
    ServiceTrace("UpdateLocalPlayerControls %d", index);
}

int32_t SkipControlPressed() {
    if (g_playerStandIn.skipControl) return 1;
    for (int key : kSkipKeys) {
        if (InputIsKeyPressed(key)) return 1;
    }
    return 0;
}

int32_t AdvanceFlagSet() { return g_playerStandIn.advanceFlag; }
void ClearKeyMap() { tracePlayerCall("KeyMap::Clear"); }
void RunKeyMap() { tracePlayerCall("KeyMap::Run"); }

void CreatePlayerCamera(int32_t viewport) {
    RegisterStandIn("player");
    ServiceTrace("CPlayerCamera::Create %d", viewport);
}

void DeletePlayerCameras() { tracePlayerCall("CPlayerCamera::DeleteAll"); }
int32_t PlayerCameraMode(int32_t) { return g_playerStandIn.cameraMode; }
void CreateLevelScriptObjects() { tracePlayerCall("LevelScript::Create"); }
void DeleteLevelScriptObjects() { tracePlayerCall("LevelScript::Delete"); }
void StartLevelScript() { tracePlayerCall("LevelScript::Start"); }

int32_t LoadResourceList(const char* fileName) {
    RegisterStandIn("player");
    ServiceTrace("CLoader::Load %s", fileName ? fileName : "");
    return g_playerStandIn.resourceListLoads;
}

void UpdateSpawnZones() { tracePlayerCall("SpawnZones::Update"); }
