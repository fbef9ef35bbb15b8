// The trace-mark table: marks chain into trails by gap and kind, expire with their links cleared,
// and a full table reuses an entry without ever linking a mark to itself or making a trail loop.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "objects/HLO.h"
#include "objects/TraceMarks.h"

namespace {

// The marks of a trail from this one, walking at most the table's size.
int TrailLength(const TraceMark* mark)
{
    int length = 0;
    for (; mark != nullptr && length < kTraceMarkCount; mark = NextOnTrail(mark)) ++length;
    return length;
}

// A maker standing where a test puts it (no instance: its position is its last position).
class Walker : public CHLO {
public:
    Walker() : CHLO(HLOT_SOLDIER, 0, 1) {}
    void StandAt(float x) { LastPosition = FVEC3{x, 0, 0}; }
};

class TraceMarksTest : public testing::Test {
protected:
    std::unique_ptr<TraceMarkTable> table_ = std::make_unique<TraceMarkTable>();
    Walker walker_;
    Walker other_;

    TraceMark* Lay(Walker& who, float x, int32_t kind, uint32_t lifetime = 30000) {
        who.StandAt(x);
        return AddTraceMark(table_.get(), &who, 0, kind, lifetime);
    }
};

TEST_F(TraceMarksTest, MarksCloseEnoughChainAndFartherOnesStartANewTrail) {
    struct Case {
        int32_t kind;
        float gap;
        bool chains;
    };
    const Case cases[] = {
        {TRACE_FOOTPRINT, 300.0f, true}, {TRACE_FOOTPRINT, 400.0f, false}, {TRACE_BLOOD, 300.0f, true},
        {TRACE_BLOOD, 400.0f, false},    {TRACE_SURFACE, 700.0f, true},    {TRACE_SURFACE, 750.0f, false},
    };
    for (const Case& c : cases) {
        ClearTraceMarks(table_.get());
        TraceMark* first = Lay(walker_, 0.0f, c.kind);
        TraceMark* second = Lay(walker_, c.gap, c.kind);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(NextOnTrail(first), c.chains ? second : nullptr) << c.kind << " " << c.gap;
        EXPECT_EQ(TrailLength(first), c.chains ? 2 : 1);
    }
    // Another maker's mark or another kind never joins the trail.
    ClearTraceMarks(table_.get());
    TraceMark* mine = Lay(walker_, 0.0f, TRACE_FOOTPRINT);
    Lay(other_, 100.0f, TRACE_FOOTPRINT);
    Lay(walker_, 100.0f, TRACE_BLOOD);
    EXPECT_EQ(NextOnTrail(mine), nullptr);
}

TEST_F(TraceMarksTest, AMarkIsFreedOnceItsTimeHasPassedAndTheLinkToItIsCleared) {
    TraceMark* older = Lay(walker_, 0.0f, TRACE_FOOTPRINT, 60000);
    TraceMark* mark = Lay(walker_, 200.0f, TRACE_FOOTPRINT, 30000);
    ASSERT_EQ(NextOnTrail(older), mark);
    ExpireTraceMarks(table_.get(), 30000);
    EXPECT_EQ(mark->Kind, TRACE_FOOTPRINT) << "not yet: its time is not before now";
    ExpireTraceMarks(table_.get(), 30001);
    EXPECT_EQ(mark->Kind, TRACE_FREE);
    EXPECT_EQ(older->NextMark, nullptr) << "the link to the freed entry goes";
    EXPECT_EQ(older->Kind, TRACE_FOOTPRINT);
}

TEST_F(TraceMarksTest, CallsWithoutATableOrAMakerDoNothing) {
    EXPECT_EQ(AddTraceMark(nullptr, &walker_, 0, TRACE_FOOTPRINT, 1000), nullptr);
    EXPECT_EQ(AddTraceMark(table_.get(), nullptr, 0, TRACE_FOOTPRINT, 1000), nullptr);
    ExpireTraceMarks(nullptr, 1000);
    for (const TraceMark& mark : table_->marks) EXPECT_EQ(mark.Kind, TRACE_FREE);
}

TEST_F(TraceMarksTest, AFullTableNeverLinksAMarkToItselfNorMakesATrailLoop) {
    // The maker's previous mark is the one nearest its end: the new mark takes another entry.
    TraceMark* previous = Lay(walker_, 0.0f, TRACE_FOOTPRINT, 100);
    for (int i = 1; i < kTraceMarkCount; ++i) Lay(other_, 5000.0f, TRACE_BLOOD, 1000 + static_cast<uint32_t>(i));
    TraceMark* next = Lay(walker_, 100.0f, TRACE_FOOTPRINT, 200);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, previous);
    EXPECT_EQ(NextOnTrail(previous), next);
    EXPECT_EQ(NextOnTrail(next), nullptr);

    // One maker walking on the spot through many tables' worth of marks: entries are reused, and
    // no walk along any trail visits an entry twice.
    ClearTraceMarks(table_.get());
    for (int i = 0; i < 3 * kTraceMarkCount; ++i) {
        TraceMark* laid = Lay(walker_, static_cast<float>(i % 3) * 10.0f, TRACE_FOOTPRINT,
                              30000 + static_cast<uint32_t>(i));
        ASSERT_NE(laid, nullptr);
        EXPECT_NE(NextOnTrail(laid), laid);
    }
    for (const TraceMark& start : table_->marks) {
        std::set<const TraceMark*> seen;
        for (const TraceMark* at = &start; at != nullptr; at = NextOnTrail(at))
            ASSERT_TRUE(seen.insert(at).second) << "a trail loops";
    }
}

}  // namespace
