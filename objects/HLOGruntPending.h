// Stand-in for the soldier operations that later issues build (speech and face, experience, kill
// counts, uniforms, tasks): the calls are recorded here for tests and reported once per load.
#pragma once

#include <cstdint>
#include <vector>

class CHLO;
class CTmKeyAnim;

struct HLOGruntStandIn {
    struct FaceCall {
        CTmKeyAnim* anim;
        CHLO* soldier;
    };
    std::vector<FaceCall> faceCalls;
    struct ExperienceCall {
        CHLO* soldier;
        int32_t points;
    };
    std::vector<ExperienceCall> experienceCalls;
    std::vector<CHLO*> enemyKills;
    // A test's answer to GetUniformClass for every unit (0: the soldiers answer for themselves),
    // for code a test drives with units that are no soldiers.
    int32_t uniformClass = 0;
    struct TaskCall {
        CHLO* soldier;
        int32_t task;
        CHLO* object;
    };
    std::vector<TaskCall> taskCalls;
};
extern HLOGruntStandIn g_hloGruntStandIn;
