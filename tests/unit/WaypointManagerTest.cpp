// The waypoint section and the waypoint queries. Sections are written from the section's field
// table (a small writer below, gated by version like the format), not by the reader under test.
#include <gtest/gtest.h>

#include "GameStateTestSupport.h"

#include "Core/CrtRandom.h"
#include "Core/Hash.h"
#include "world/WaypointManager.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One waypoint as the writer below turns it into text, its fields in the order of the record. The
// version decides which of them reach the text, so a test can fill them all and expect the
// reader's defaults for those left out.
struct WaypointSource {
    std::string name;
    float x, y, z;
    float dx, dy, dz;
    int32_t wait;
    // A plain link is the next waypoint's index, or -1 where a route ends. With a percentage the
    // value is packed, next in the low 16 bits and alternative in the high 16: (2 << 16) | 1 =
    // 131073 means 1 or 2.
    int32_t link;
    int32_t mode, secondMode;
    int32_t percentage;
};

// One "NEWENVWAYPT" record with the fields its version carries.
std::string WriteNewWaypoint(int version, int index, const WaypointSource& w)
{
    // Holds only the three formatted numbers; the name is appended through std::string, so its
    // length does not matter here.
    char text[512];
    std::string out = "NEWENVWAYPT " + std::to_string(index) + "\n";
    if (version >= 10) out += " 0\n";
    out += " \"" + w.name + "\"\n";
    std::snprintf(text, sizeof text, " %g %g %g\n", w.x, w.y, w.z);
    out += text;
    if (version >= 14) {
        std::snprintf(text, sizeof text, " %g %g %g\n", w.dx, w.dy, w.dz);
        out += text;
    }
    out += " " + std::to_string(w.wait) + " " + std::to_string(w.link) + "\n";
    if (version >= 68) out += " " + std::to_string(w.mode) + " " + std::to_string(w.secondMode) + "\n";
    if (version >= 82) out += " " + std::to_string(w.percentage) + "\n";
    if (version >= 88) out += " 0\n";
    return out;
}

// Records are numbered by their place in the list. The default capacity equals the 800 expected
// below version 85, where no capacity line is written, so one expectation serves both kinds of
// section. The text ends in "ENDWAYPTS" and a line feed, ten characters that the last test cuts
// off.
std::string WriteSection(int version, const std::vector<WaypointSource>& waypoints, int capacity = 800)
{
    std::string out;
    if (version >= 85) out += std::to_string(capacity) + "\n";
    for (size_t i = 0; i < waypoints.size(); ++i) out += WriteNewWaypoint(version, static_cast<int>(i), waypoints[i]);
    out += "ENDWAYPTS\n";
    return out;
}

// The cursor is local, so the place where reading stopped is lost; a test that checks it has to
// call Read itself. The end passed is the position of the string's terminator.
int ReadSection(CWaypointManager& manager, const std::string& text, int version, int keep = 0)
{
    const char* cursor = text.c_str();
    return manager.Read(&cursor, text.c_str() + text.size(), version, keep);
}

// The two modes differ from each other and from the -1 of an absent mode, so swapped or skipped
// fields show up.
const WaypointSource kGate{"Gate", 1, 2, 3, 0.5f, 0.25f, -1, 1500, -1, 1, 2, 0};

// A loop 0 -> 1 -> 2 -> 3 -> 0.
std::vector<WaypointSource> Loop(int count)
{
    // Waypoint i stands at x = i * 10, so a position read back names its waypoint: x = 20 is
    // waypoint 2. The modulo links the last one to 0.
    std::vector<WaypointSource> loop;
    for (int i = 0; i < count; ++i)
        loop.push_back({"P" + std::to_string(i), float(i * 10), 0, 0, 0, 0, 0, 0, (i + 1) % count, 0, 0, 0});
    return loop;
}

}  // namespace

TEST(WaypointManagerTest, FieldsFollowTheVersionGates)
{
    struct Case {
        int version;
        bool direction, modes, percentage;
    };
    // Each gate is tried at its first version and the one before it (9 and 10, 13 and 14, and so
    // on), because a gate that is off by one fails only there.
    const Case cases[] = {
        {0, false, false, false},  {9, false, false, false},  {10, false, false, false},
        {13, false, false, false}, {14, true, false, false},  {67, true, false, false},
        {68, true, true, false},   {81, true, true, false},   {82, true, true, true},
        {84, true, true, true},    {85, true, true, true},    {87, true, true, true},
        {88, true, true, true},    {99, true, true, true},
    };
    // Next 1, alternative 0: a plain link to 1 where the file has no percentage.
    WaypointSource branch{"Fork", 4, 5, 6, 1, 0, 0, 0, 1, 0, 3, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CWaypointManager manager;
        gamestate::ReportCatcher reports;
        // The word after the section must neither be taken for a record nor cause a report.
        EXPECT_EQ(ReadSection(manager, WriteSection(c.version, {kGate, branch}) + "NEXT", c.version), 1);
        // The streamed operand is evaluated only when the check fails, so lines[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
        ASSERT_EQ(manager.GetCount(), 2);
        EXPECT_EQ(manager.GetCapacity(), 800);
        EXPECT_EQ(manager.FindWaypoint(CalcHashNoCase("GATE")), 0);
        EXPECT_EQ(manager.GetPosition(0)->z, 3.0f);
        EXPECT_EQ(manager.GetDirection(0)->x, c.direction ? 0.5f : 0.0f);
        EXPECT_EQ(manager.GetWaitTime(0), 1500);
        EXPECT_EQ(manager.GetMode(0), c.modes ? 1 : -1);
        EXPECT_EQ(manager.GetSecondMode(0), c.modes ? 2 : -1);
        EXPECT_EQ(manager.HasMode(0), c.modes ? 1 : 0);
        EXPECT_EQ(manager.GetSecondMode(1), c.modes ? 3 : -1);
        // The link is 1 in both cases. Only the percentage of 40 makes it a packed pair, with 0 as
        // the alternative.
        EXPECT_EQ(manager.IsBranching(1), c.percentage ? 1 : 0);
        EXPECT_EQ(manager.IsOccupied(0), 0);
    }
}

TEST(WaypointManagerTest, CapacityFromVersion85AndOldRecords)
{
    CWaypointManager manager;
    ReadSection(manager, WriteSection(85, {kGate}, 5), 85);
    EXPECT_EQ(manager.GetCapacity(), 5);
    // The old record form: index, name, position and link only.
    const std::string old = "ENVWAYPT 0 Yard 1 2 3 1\nENVWAYPT 1 Wall 4 5 6 0\nENDWAYPTS";
    // Reading into the same manager must replace everything: the capacity returns to 800 instead
    // of staying at the 5 read before.
    ReadSection(manager, old, 84);
    EXPECT_EQ(manager.GetCapacity(), 800);
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetPosition(1)->y, 5.0f);
    EXPECT_EQ(manager.GetNextWaypoint(0), 1);
    EXPECT_EQ(manager.GetMode(1), -1);
    EXPECT_EQ(manager.GetWaitTime(1), 0);
}

TEST(WaypointManagerTest, BranchUsesTheRuntimeSequence)
{
    CWaypointManager manager;
    std::vector<WaypointSource> list = Loop(3);
    list[0].link = (2 << 16) | 1;
    list[0].percentage = 30;
    ReadSection(manager, WriteSection(99, list), 99);
    // GetNextWaypoint draws from the shared runtime sequence. A private generator with the same
    // seed predicts each draw, which holds only while nothing else draws in between.
    CrtSrand(77);
    CCrtRandom expected(77);
    int nexts = 0;
    for (int i = 0; i < 200; ++i) {
        const int r = expected.Next() % 100;
        const int32_t got = manager.GetNextWaypoint(0);
        // The comparison includes the percentage itself: with 30, a draw of 30 still goes to
        // waypoint 1 and 31 goes to 2, so 31 of the 100 values choose the next.
        EXPECT_EQ(got, r <= 30 ? 1 : 2) << "r = " << r;
        nexts += got == 1;
    }
    // Both ways must have been taken, or the loop above would have shown only one side of the
    // choice.
    EXPECT_GT(nexts, 0);
    EXPECT_LT(nexts, 200);
    // A waypoint that does not branch draws nothing.
    const int before = CrtRand();
    // After reseeding, the first number drawn below must still be the seed's first, which shows
    // that the plain link in between used none.
    CrtSrand(77);
    EXPECT_EQ(manager.GetNextWaypoint(1), 2);
    EXPECT_EQ(CrtRand(), CCrtRandom(77).Next());
    (void)before;
}

TEST(WaypointManagerTest, SetLinksStoresABranchOnlyWhenComplete)
{
    CWaypointManager manager;
    ReadSection(manager, WriteSection(99, Loop(4)), 99);
    manager.SetLinks(0, 2, 3, 50);
    EXPECT_EQ(manager.IsBranching(0), 1);
    // Without an alternative the link falls back to a plain one. Without a next, as in the later
    // call, the alternative is not used in its place and the route ends.
    manager.SetLinks(0, 2, -1, 50);
    EXPECT_EQ(manager.IsBranching(0), 0);
    EXPECT_EQ(manager.GetNextWaypoint(0), 2);
    manager.SetLinks(0, -1, 3, 50);
    EXPECT_EQ(manager.GetNextWaypoint(0), -1);
    // A value of 3 is reported back as 1, and the mode beside it stays as it was read.
    manager.SetOccupied(2, 3);
    EXPECT_EQ(manager.IsOccupied(2), 1);
    EXPECT_EQ(manager.GetMode(2), 0);
    manager.SetOccupied(2, 0);
    EXPECT_EQ(manager.IsOccupied(2), 0);
}

TEST(WaypointManagerTest, QueueOfARouteThatEnds)
{
    CWaypointManager manager;
    std::vector<WaypointSource> route = Loop(3);
    route[2].link = -1;
    ReadSection(manager, WriteSection(99, route), 99);
    _WAYPOINTQUEUE queue;
    // Set beforehand, so that the check below proves InitWaypointQueue clears the flag when the
    // route is too short to fill the queue.
    queue.flags = WPQF_FULL;
    manager.InitWaypointQueue(0, queue);
    EXPECT_EQ(queue.entries[0], 0);
    EXPECT_EQ(queue.entries[1], 1);
    EXPECT_EQ(queue.entries[2], 2);
    EXPECT_EQ(queue.entries[3], -1);
    EXPECT_EQ(queue.flags & WPQF_FULL, 0);

    manager.InitWaypointQueue(-1, queue);
    for (int32_t entry : queue.entries) EXPECT_EQ(entry, -1);
    FVEC3 out{7, 7, 7};
    // An empty queue returns 0 and leaves the caller's position untouched, hence the 7s.
    EXPECT_EQ(manager.FollowWaypointQueue(queue, out), 0);
    EXPECT_EQ(out.x, 7.0f);
}

TEST(WaypointManagerTest, FollowingAdvancesAndDropsTheRest)
{
    gamestate::TestClocks clocks;
    CWaypointManager manager;
    ReadSection(manager, WriteSection(99, Loop(5)), 99);
    _WAYPOINTQUEUE queue;
    manager.InitWaypointQueue(0, queue);
    EXPECT_EQ(queue.flags & WPQF_FULL, WPQF_FULL);
    // Close enough to the end that the next frame completes the step. Progress then restarts at
    // exactly 0: the surplus is not carried into the next step.
    queue.progress = 0.9f;
    queue.startTime = 5;
    clocks.source.counter += 5'000'000;  // one frame of 0.5 s
    clocks.game.Tick();
    ASSERT_FLOAT_EQ(clocks.game.GetFrameTime(), 0.5f);
    FVEC3 out;
    EXPECT_EQ(manager.FollowWaypointQueue(queue, out), 1);
    EXPECT_EQ(queue.entries[0], 1);
    // The queue moves up by one and its last place is refilled with the waypoint after 3.
    EXPECT_EQ(queue.entries[3], 4);
    EXPECT_EQ(queue.progress, 0.0f);
    EXPECT_EQ(queue.startTime, clocks.game.GetMilliseconds());
    EXPECT_FLOAT_EQ(out.x, 20.0f);  // at the new second entry

    // A route that ends holds on its last waypoint instead of running off it.
    std::vector<WaypointSource> route = Loop(3);
    route[2].link = -1;
    ReadSection(manager, WriteSection(99, route), 99);
    manager.InitWaypointQueue(1, queue);  // 1, 2, -1, -1
    // Ten frames of 0.4 s are far more than one step needs. With no entry after waypoint 2,
    // progress stops at 1 and the position stays at x = 20.
    for (int i = 0; i < 10; ++i) {
        clocks.source.counter += 4'000'000;
        clocks.game.Tick();
        EXPECT_EQ(manager.FollowWaypointQueue(queue, out), 1);
    }
    EXPECT_EQ(queue.entries[0], 1);
    EXPECT_EQ(queue.progress, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 20.0f);
}

TEST(WaypointManagerTest, BadLinksIndexesAndCapacity)
{
    gamestate::ReportCatcher reports;
    CWaypointManager manager;
    std::vector<WaypointSource> list = Loop(3);
    list[0].link = 9;
    // Only the alternative, 7, is out of range. The branch stays, and the draws that choose it
    // give -1 while the others still give 2.
    list[1].link = (7 << 16) | 2;
    list[1].percentage = 20;
    list[2].link = -5;
    ReadSection(manager, WriteSection(99, list), 99);
    EXPECT_EQ(manager.GetNextWaypoint(0), -1);
    EXPECT_EQ(manager.GetNextWaypoint(2), -1);
    CrtSrand(1);
    for (int i = 0; i < 20; ++i) {
        const int32_t next = manager.GetNextWaypoint(1);
        EXPECT_TRUE(next == 2 || next == -1);
    }
    EXPECT_TRUE(reports.Contains("waypoint 0 links to 9"));
    EXPECT_TRUE(reports.Contains("waypoint 1 links to 2 or 7"));

    // Queries check their index.
    reports.lines.clear();
    // A bad index yields a usable zero position, not a null pointer. This call and the four after
    // it leave one report each, five in all.
    EXPECT_EQ(manager.GetPosition(3)->x, 0.0f);
    EXPECT_EQ(manager.GetMode(-1), -1);
    EXPECT_EQ(manager.GetNextWaypoint(3), -1);
    manager.SetWaitTime(40, 5);
    manager.SetLinks(3, 0, 1, 50);
    EXPECT_EQ(reports.lines.size(), 5u);

    // Two more records than the capacity are read and dropped; a wrong index is stored at the count.
    reports.lines.clear();
    // With room for two, index 0 is stored in its place and index 5 at the count, 1. The last two
    // records must still be parsed, or the cursor would not end right after "ENDWAYPTS".
    std::string text = "2\n" + WriteNewWaypoint(99, 0, kGate) + WriteNewWaypoint(99, 5, kGate) +
                       WriteNewWaypoint(99, 2, kGate) + WriteNewWaypoint(99, 3, kGate) + "ENDWAYPTS NEXT";
    const char* cursor = text.c_str();
    manager.Read(&cursor, text.c_str() + text.size(), 99, 0);
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(std::string(cursor), " NEXT");
    EXPECT_TRUE(reports.Contains("index 5, stored at 1"));
    EXPECT_TRUE(reports.Contains("2 waypoints beyond the capacity of 2"));

    // A restart keeps the array, but a file with more room reallocates it.
    ReadSection(manager, WriteSection(99, Loop(6), 10), 99, 1);
    EXPECT_EQ(manager.GetCapacity(), 10);
    EXPECT_EQ(manager.GetCount(), 6);
    EXPECT_EQ(manager.GetPosition(5)->x, 50.0f);

    reports.lines.clear();
    // A negative capacity becomes 0 and a huge one is cut to the maximum, each with one report.
    ReadSection(manager, "-4 ENDWAYPTS", 99);
    EXPECT_EQ(manager.GetCapacity(), 0);
    ReadSection(manager, "99999999 ENDWAYPTS", 99);
    EXPECT_EQ(manager.GetCapacity(), CWaypointManager::MAX_CAPACITY);
    EXPECT_EQ(reports.lines.size(), 2u);
}

TEST(WaypointManagerTest, TextCutAfterEveryCharacterReadsSafely)
{
    std::vector<WaypointSource> list = Loop(4);
    list[1].link = (3 << 16) | 2;
    list[1].percentage = 60;
    const std::string whole = WriteSection(99, list) + "ENDSECTION";
    gamestate::ReportCatcher reports;
    // Each proper prefix is read, the empty one included, so the text breaks off inside each
    // keyword, number and name in turn.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // A heap copy of exactly the cut length plus its terminator, so that the sanitizer
        // build sees any read past it.
        std::vector<char> text(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        text.push_back('\0');
        CWaypointManager manager;
        const char* cursor = text.data();
        EXPECT_EQ(manager.Read(&cursor, text.data() + cut, 99, 0), 1);
        EXPECT_LE(cursor, text.data() + cut);
        EXPECT_LE(manager.GetCount(), 4);
        // Whatever was cut away, a link must end up as -1 or as an index that was really read; one
        // to a lost waypoint may not survive.
        for (int32_t i = 0; i < manager.GetCount(); ++i) {
            const int32_t next = manager.GetNextWaypoint(i);
            EXPECT_GE(next, -1);
            EXPECT_LT(next, manager.GetCount());
        }
    }
    reports.lines.clear();
    CWaypointManager manager;
    // Takes off exactly the closing "ENDWAYPTS" line: all four records are complete, and only the
    // missing end is reported.
    const std::string unended = WriteSection(99, list).substr(0, WriteSection(99, list).size() - 10);
    ReadSection(manager, unended, 99);
    EXPECT_EQ(manager.GetCount(), 4);
    EXPECT_TRUE(reports.Contains("ends before \"ENDWAYPTS\""));
}
