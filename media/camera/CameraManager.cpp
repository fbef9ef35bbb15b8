#include "media/camera/CameraManager.h"

CameraManagerStandIn g_cameraManagerStandIn;

int CCameraManager::FindCamera(uint32_t nameHash) {
    const std::vector<uint32_t>& hashes = g_cameraManagerStandIn.cameraHashes;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == nameHash) return static_cast<int>(i);
    }
    return -1;
}

void CCameraManager::SetActiveCamera(int viewport, int camera) {
    g_cameraManagerStandIn.activeCalls.emplace_back(viewport, camera);
}
