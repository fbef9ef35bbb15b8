// Stand-in for the camera manager (CCameraManager) until the camera issue lands: no camera is
// loaded, so FindCamera answers -1 unless a test sets names; SetActiveCamera records its calls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CCameraManager {
public:
    // The index of the camera whose name hash is `nameHash`, or -1.
    static int FindCamera(uint32_t nameHash);
    // Makes the camera the active camera of the viewport.
    static void SetActiveCamera(int viewport, int camera);
};

struct CameraManagerStandIn {
    std::vector<uint32_t> cameraHashes;
    std::vector<std::pair<int, int>> activeCalls;  // {viewport, camera}
};
extern CameraManagerStandIn g_cameraManagerStandIn;
