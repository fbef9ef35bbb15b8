/*
 * Turns a rule text into a flat table of next states and answers lookups in it. Parse makes one
 * forward pass: state names, rule names, then the rule blocks, whose names are resolved to
 * positions in the two lists; a section standing before its turn is passed over and not found.
 * Slots that no block fills stay -1, which NextState gives back as a refusal. ReadStateRuleSets
 * creates the four global sets, which are null before it runs and again after DeleteStateRuleSets.
 */
#include "media/anim/RuleSet.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"

#include <array>
#include <cstring>
#include <string>

CRuleSet* UpperBodyStateRules = nullptr;
CRuleSet* MovementStateRules = nullptr;
CRuleSet* VehicleStateRules = nullptr;
CRuleSet* AnimalStateRules = nullptr;

namespace ruleset {

constexpr size_t kNameSize = 64;  // 63 characters and the 0
// A table beyond this many entries is no rule file of the game; refused rather than allocated.
constexpr int64_t kMaxTableEntries = 1 << 20;

using Name = std::array<char, kNameSize>;

// A forward-only cursor over zero-terminated text; the end pointer serves only the estimate in
// Holds.
struct Reader {
    const char* cursor;
    const char* end;

    // The next token, empty at the end of the text.
    std::string Token() {
        char word[256];
        sscanf1(&cursor, "%s", word);
        return word;
    }
    // Skips tokens up to and including the keyword; false at the end of the text.
    bool SkipTo(const char* keyword) {
        for (;;) {
            const std::string word = Token();
            if (word.empty()) return false;
            if (StrEqualNoCase(word, keyword)) return true;
        }
    }
    bool Name(ruleset::Name& out) {
        // Cleared first so that a read that stores nothing gives false and not an old name.
        out[0] = '\0';
        ReadLabelledString(&cursor, nullptr, out.data(), out.size());
        return out[0] != '\0';
    }
    // True when count names could still stand in the text left.
    bool Holds(int32_t count) const {
        // A name takes at least one character and a separator, the last needing none: 5 characters
        // left hold at most (5 + 1) / 2 = 3 names. This ties the allocation to the file's size
        // before a count from the text is used.
        return count >= 0 && static_cast<size_t>(count) <= (static_cast<size_t>(end - cursor) + 1) / 2;
    }
};

// The first match wins, so a name listed twice resolves to its earlier position and the table
// slots of the later one stay -1.
int FindName(const std::vector<Name>& names, const Name& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (StrEqualNoCase(names[i].data(), name.data())) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace ruleset

int CRuleSet::NextState(int rule, int state) const {
    if (rule < 0 || rule >= ruleCount || state < 0 || state >= stateCount) return -1;
    // With 4 states, rule 2 in state 1 is slot 2 * 4 + 1 = 9.
    const size_t at = static_cast<size_t>(rule) * static_cast<size_t>(stateCount) + static_cast<size_t>(state);
    // The counts are public fields, so the slot is checked against the table itself as well.
    return at < table.size() ? table[at] : -1;
}

int CRuleSet::Parse(const char* text) {
    using ruleset::Name;
    // Emptied first, so a set parsed again keeps nothing of the former text even when this parse
    // fails early.
    ruleCount = 0;
    stateCount = 0;
    table.clear();
    stateHashes.clear();
    ruleset::Reader in{text, text + std::strlen(text)};
    if (!in.SkipTo("VERSION")) return 0;
    int32_t version = 0;
    sscanf1(&in.cursor, "%d", &version);

    if (!in.SkipTo("STATE_NAMES")) return 0;
    int32_t states = 0;
    sscanf1(&in.cursor, "%d", &states);
    if (!in.Holds(states)) {
        DebugMessage("State rules: %d state names cannot fit in the file", states);
        return 0;
    }
    if (states == 0) return 0;
    MEM_OWNER("RuleSet", "CRuleSet::Parse");
    std::vector<Name> stateNames(static_cast<size_t>(states));
    stateHashes.assign(static_cast<size_t>(states), 0);
    stateCount = states;
    for (int32_t i = 0; i < states; ++i) {
        in.Name(stateNames[static_cast<size_t>(i)]);
        stateHashes[static_cast<size_t>(i)] = static_cast<int32_t>(CalcHashNoCase(stateNames[static_cast<size_t>(i)].data()));
    }
    // The declared count must match the list: with one name too many, that name stands here and
    // the parse fails.
    if (!StrEqualNoCase(in.Token(), "END_STATE_NAMES")) return 0;

    if (!in.SkipTo("RULE_NAMES")) return 0;
    int32_t rules = 0;
    sscanf1(&in.cursor, "%d", &rules);
    // The product is taken in 64 bits so that it cannot wrap before the comparison: 2048 rules of
    // 512 states give exactly 1048576 and pass, 2049 rules are refused.
    if (!in.Holds(rules) || static_cast<int64_t>(rules) * states > ruleset::kMaxTableEntries) {
        DebugMessage("State rules: %d rule names cannot fit in the file", rules);
        return 0;
    }
    if (rules == 0) return 0;
    MEM_OWNER("RuleSet", "CRuleSet::Parse");
    // From here on a failed parse leaves a table that can be asked: transitions read so far
    // answer, the rest refuse.
    table.assign(static_cast<size_t>(rules) * static_cast<size_t>(states), -1);
    ruleCount = rules;
    std::vector<Name> ruleNames(static_cast<size_t>(rules));
    for (Name& name : ruleNames) in.Name(name);
    if (!StrEqualNoCase(in.Token(), "END_RULE_NAMES")) return 0;

    if (!in.SkipTo("RULES")) return 0;
    int32_t blocks = 0;
    for (;;) {
        const std::string word = in.Token();
        if (word.empty()) return 0;
        if (StrEqualNoCase(word, "END_RULES")) return 1;
        if (blocks > ruleCount) return 0;
        // Words between the blocks other than RULE are skipped.
        if (!StrEqualNoCase(word, "RULE")) continue;
        Name name;
        in.Name(name);
        const int rule = ruleset::FindName(ruleNames, name);
        if (rule < 0) {
            DebugMessage("State rules: unknown rule \"%s\"", name.data());
            return 0;
        }
        for (;;) {
            Name from, to;
            if (!in.Name(from)) return 0;
            // Tested only in the first place of a pair, so a state without its target would take
            // END_RULE as the target and fail the lookup below, unless a state bears that name.
            if (StrEqualNoCase(from.data(), "END_RULE")) {
                ++blocks;
                break;
            }
            in.Name(to);
            const int first = ruleset::FindName(stateNames, from);
            const int second = ruleset::FindName(stateNames, to);
            if (first < 0 || second < 0) {
                DebugMessage("State rules: unknown state \"%s\" in rule \"%s\"", first < 0 ? from.data() : to.data(),
                             name.data());
                return 0;
            }
            // A later pair for the same rule and state overwrites the earlier one, also from a
            // repeated block.
            table[static_cast<size_t>(rule) * static_cast<size_t>(stateCount) + static_cast<size_t>(first)] = second;
        }
    }
}

int CRuleSet::Read(const char* fileName) {
    char* text = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &text, &length)) return 0;
    // The set keeps only hashes and indexes, so nothing points into the text once it is freed.
    const int ok = Parse(text);
    MEM_OWNER("RuleSet", "CRuleSet::Read");
    delete[] text;
    return ok;
}

int ReadStateRuleSets() {
    struct Entry {
        CRuleSet** set;
        const char* file;
    };
    const Entry entries[] = {{&UpperBodyStateRules, "UpperBodyStateRules.txt"},
                             {&MovementStateRules, "MovementStateRules.txt"},
                             {&VehicleStateRules, "VehicleStateRules.txt"},
                             {&AnimalStateRules, "AnimalStateRules.txt"}};
    int complete = 0;
    for (const Entry& entry : entries) {
        MEM_OWNER("RuleSet", "ReadStateRuleSets");
        // On a second call this replaces the sets, so pointers taken from the old ones are dead.
        // The new set goes in before the file is looked for: a missing file leaves an empty set,
        // not a null pointer.
        delete *entry.set;
        MEM_OWNER("RuleSet", "ReadStateRuleSets");
        *entry.set = new CRuleSet;
        if (!FileExists(entry.file)) {
            DebugMessage("STATE RULES MISSING: \"%s\" was not found; every request of its units is refused", entry.file);
            continue;
        }
        if ((*entry.set)->Read(entry.file)) ++complete;
        else DebugMessage("State rules \"%s\" stopped before END_RULES", entry.file);
    }
    return complete;
}

void DeleteStateRuleSets() {
    // The globals are set to null after the delete, so calling this twice, or reading the sets
    // again later, does not free them a second time.
    for (CRuleSet** set : {&UpperBodyStateRules, &MovementStateRules, &VehicleStateRules, &AnimalStateRules}) {
        MEM_OWNER("RuleSet", "DeleteStateRuleSets");
        delete *set;
        *set = nullptr;
    }
}
