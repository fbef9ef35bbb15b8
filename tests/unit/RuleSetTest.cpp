// State-rule sets read from their text: the table each file gives, early stops and missing
// files.
#include "FileTestSupport.h"

#include "Core/Hash.h"
#include "media/anim/RuleSet.h"

#include <fstream>
#include <string>

namespace {

// Feeds rule texts to CRuleSet::Parse and checks the table through NextState, which gives the next
// state for a rule and a current state, or -1 where there is none. Parse gives 1 for a text read
// to its end and 0 for one that stops early. The last test goes through ReadStateRuleSets, which
// fills global set pointers that DeleteStateRuleSets must clear again. This text mixes the case of
// its words, quotes a name with a space and puts stray words between sections, all of which the
// parser has to accept.
const char* const kRules = R"(
Anything before the version is ignored
version 2
STATE_NAMES 3 Stand "Walk Slow" Crouch END_STATE_NAMES
notes between sections
Rule_Names 2 GoFaster Sit end_rule_names
RULES
 stray words
 RULE GoFaster stand "walk slow" STAND CROUCH END_RULE
 between blocks
 rule Sit Stand Crouch Stand Stand end_rule
END_RULES
)";

TEST(RuleSetTest, TableFromTheText) {
    CRuleSet set;
    ASSERT_EQ(set.Parse(kRules), 1);
    ASSERT_EQ(set.stateCount, 3);
    ASSERT_EQ(set.ruleCount, 2);
    // The text spells this name "Walk Slow" and the hash ignores case, so a rule may write a
    // state's name in any case and still find it.
    EXPECT_EQ(set.stateHashes[1], static_cast<int32_t>(CalcHashNoCase("walk slow")));
    EXPECT_EQ(set.stateHashes[2], static_cast<int32_t>(CalcHashNoCase("CROUCH")));
    const struct {
        int rule, state, next;
    } cases[] = {
        {0, 0, 2},   // the later pair for Stand wins
        {0, 1, -1},  // Walk Slow is named by no pair of the rule
        {0, 2, -1},
        {1, 0, 0},   // Stand Crouch, then Stand Stand
        {1, 2, -1},
        {2, 0, -1},  // outside the table
        {0, 3, -1},
        {-1, 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(set.NextState(c.rule, c.state), c.next) << c.rule << "," << c.state;
}

// A stop gives 0 but does not undo the rules before it. In the first three cases R has stored A to
// B, so NextState(0, 0) is 1. S got no further than its pair B to A, which says nothing about
// state A, so NextState(1, 0) is -1.
TEST(RuleSetTest, EarlyStopsKeepWhatWasRead) {
    const struct {
        const char* what;
        std::string text;
        int next00;  // NextState(0, 0) afterwards
        int next10;
    } cases[] = {
        {"unknown state", "VERSION 1 STATE_NAMES 2 A B END_STATE_NAMES RULE_NAMES 2 R S END_RULE_NAMES RULES "
                          "RULE R A B END_RULE RULE S B A Q A END_RULE END_RULES", 1, -1},
        {"unknown rule", "VERSION 1 STATE_NAMES 2 A B END_STATE_NAMES RULE_NAMES 2 R S END_RULE_NAMES RULES "
                         "RULE R A B END_RULE RULE T A A END_RULE END_RULES", 1, -1},
        {"no end words", "VERSION 1 STATE_NAMES 2 A B END_STATE_NAMES RULE_NAMES 2 R S END_RULE_NAMES RULES "
                         "RULE R A B END_RULE RULE S B A", 1, -1},
        {"lying rule count", "VERSION 1 STATE_NAMES 2 A B END_STATE_NAMES RULE_NAMES 900 R S", -1, -1},
        {"lying state count", "VERSION 1 STATE_NAMES 2000000000 A B", -1, -1},
        {"no END_STATE_NAMES", "VERSION 1 STATE_NAMES 2 A B C RULE_NAMES 1 R END_RULE_NAMES", -1, -1},
        {"no version", "STATE_NAMES 2 A B END_STATE_NAMES", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filetest::ReportCatcher reports;
        CRuleSet set;
        EXPECT_EQ(set.Parse(c.text.c_str()), 0);
        EXPECT_EQ(set.NextState(0, 0), c.next00);
        EXPECT_EQ(set.NextState(1, 0), c.next10);
    }
}

// A name keeps 63 characters, so the 80 here hash as 63. The names inside the rule must be cut the
// same way: otherwise their hashes would miss state 0 and Parse would stop with 0.
TEST(RuleSetTest, LongNamesAreCut) {
    const std::string longName(80, 'x');
    const std::string text = "VERSION 1 STATE_NAMES 1 " + longName + " END_STATE_NAMES RULE_NAMES 1 R END_RULE_NAMES "
                             "RULES RULE R " + longName + " " + longName + " END_RULE END_RULES";
    filetest::ReportCatcher reports;
    CRuleSet set;
    EXPECT_EQ(set.Parse(text.c_str()), 1);
    EXPECT_EQ(set.stateHashes[0], static_cast<int32_t>(CalcHashNoCase(std::string(63, 'x').c_str())));
    EXPECT_EQ(set.NextState(0, 0), 0);
    EXPECT_TRUE(reports.Contains("was cut"));
}

class RuleFilesTest : public filetest::FileLayerTest {};

TEST_F(RuleFilesTest, StartUpReadsTheFourSetsAndReportsAMissingOne) {
    for (const char* name : {"UpperBodyStateRules.txt", "MovementStateRules.txt", "VehicleStateRules.txt"}) {
        std::ofstream(name) << kRules;
    }
    filetest::ReportCatcher reports;
    // The result counts the sets read from a file, 3 of 4 here. The missing one still gets an
    // object with no states, so callers can ask it for a next state and get -1.
    EXPECT_EQ(ReadStateRuleSets(), 3);
    ASSERT_NE(MovementStateRules, nullptr);
    EXPECT_EQ(MovementStateRules->NextState(0, 0), 2);
    ASSERT_NE(AnimalStateRules, nullptr);
    EXPECT_EQ(AnimalStateRules->NextState(0, 0), -1);
    EXPECT_EQ(AnimalStateRules->stateCount, 0);
    EXPECT_TRUE(reports.Contains("AnimalStateRules.txt"));
    DeleteStateRuleSets();
    EXPECT_EQ(UpperBodyStateRules, nullptr);
    EXPECT_EQ(AnimalStateRules, nullptr);
}

}  // namespace
