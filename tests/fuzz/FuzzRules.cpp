// A state-rule file read as the start-up reads it, then every lookup of its table.
#include "FuzzSupport.h"

#include "media/anim/RuleSet.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::WriteFile("MovementStateRules.txt", fuzz::Text(data, size));
    CRuleSet set;
    set.Read("MovementStateRules.txt");
    for (int rule = -1; rule <= set.ruleCount; ++rule) {
        for (int state = -1; state <= set.stateCount; ++state) (void)set.NextState(rule, state);
    }
    return 0;
}
