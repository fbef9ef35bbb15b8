// Stand-in for the object subsystem's soldier (CHLOGrunt) until it lands: the face animation call
// that speech makes, recorded for tests, and whether a soldier surrenders, read from its movement
// state through the unit queries.
#pragma once

#include <vector>

class CHLO;
class CTmKeyAnim;

class CHLOGrunt {
public:
    // Starts a face key animation on the soldier's head (null fades the current one out).
    static void PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier);
    // 1 while the soldier's movement state is one of the helpless states (surrendered, arrested,
    // prone and helpless); 0 for no soldier.
    static int IsSurrendering(const CHLO* soldier);
};

struct HLOGruntStandIn {
    struct FaceCall {
        CTmKeyAnim* anim;
        CHLO* soldier;
    };
    std::vector<FaceCall> faceCalls;
};
extern HLOGruntStandIn g_hloGruntStandIn;
