// Stand-in for the object subsystem's soldier (CHLOGrunt) until it lands: only the face
// animation call that speech makes, recorded for tests.
#pragma once

#include <vector>

class CHLO;
class CTmKeyAnim;

class CHLOGrunt {
public:
    // Starts a face key animation on the soldier's head (null fades the current one out).
    static void PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier);
};

struct HLOGruntStandIn {
    struct FaceCall {
        CTmKeyAnim* anim;
        CHLO* soldier;
    };
    std::vector<FaceCall> faceCalls;
};
extern HLOGruntStandIn g_hloGruntStandIn;
