// Stand-in for the soldier's tasks (SetTask), which a later soldier issue builds: the calls are
// recorded here for tests and reported once per load; and, until the HUD's unit queries reach
// real units, a test's answer to GetUniformClass for units that are no soldiers.
#pragma once

#include <cstdint>
#include <vector>

class CHLO;

struct HLOGruntStandIn {
    // A test's answer to GetUniformClass for every unit (0: the soldiers answer for themselves).
    int32_t uniformClass = 0;
    struct TaskCall {
        CHLO* soldier;
        int32_t task;
        CHLO* object;
    };
    std::vector<TaskCall> taskCalls;
};
extern HLOGruntStandIn g_hloGruntStandIn;
