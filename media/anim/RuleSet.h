// A state-rule set: a transition table read from a text file. For each rule (a requested
// change) and each current state it gives the state that follows, or -1 (the request is
// refused). The units' state machines ask the sets read at start-up; their state and rule
// numbers are the positions of the names in the file.
#pragma once

#include <cstdint>
#include <vector>

class CRuleSet {
public:
    CRuleSet() = default;
    ~CRuleSet() = default;
    CRuleSet(const CRuleSet&) = delete;
    CRuleSet& operator=(const CRuleSet&) = delete;

    // 1 when "END_RULES" was reached; 0 when the file failed to load or the read stopped early
    // (what was filled before stays).
    int Read(const char* fileName);
    int Parse(const char* text);
    // The state that follows the rule in the state; -1 when refused, also for a set without a
    // table or an index outside it.
    int NextState(int rule, int state) const;

    int32_t ruleCount = 0;
    int32_t stateCount = 0;
    std::vector<int32_t> table;        // row by rule: table[rule * stateCount + state]
    std::vector<int32_t> stateHashes;  // in file order
};

// The four sets of the game, read at start-up in this order and deleted at game shut-down.
extern CRuleSet* UpperBodyStateRules;
extern CRuleSet* MovementStateRules;
extern CRuleSet* VehicleStateRules;
extern CRuleSet* AnimalStateRules;
// Reads the four files (a missing one is reported and its set refuses every lookup); the
// number of sets read completely.
int ReadStateRuleSets();
void DeleteStateRuleSets();
