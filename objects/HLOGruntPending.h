// Stand-in for the soldier's tasks (SetTask), which a later soldier issue builds: the calls are
// recorded here for tests and reported once per load.
#pragma once

#include <cstdint>
#include <vector>

class CHLO;

struct HLOGruntStandIn {
    struct TaskCall {
        CHLO* soldier;
        int32_t task;
        CHLO* object;
    };
    std::vector<TaskCall> taskCalls;
};
extern HLOGruntStandIn g_hloGruntStandIn;
