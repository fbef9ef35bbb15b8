// The navigation layer: route markers and their file, the quad tree and its file, the router,
// the routing data of a level start, and the climb-box cache. Fixtures come from owenv's
// navigation writers (tools/owenv/NavText.h), hostile ones included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "Core/RandomTables.h"
#include "ai/ClimbBoxCache.h"
#include "QueryWorldSupport.h"
#include "render/SurfaceManager.h"
#include "render/TextDisplayRenderer.h"
#include "world/WaypointManager.h"
#include "tools/evowriter/SurfaceWriter.h"
#include "ai/nav/MoveInfo.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "ai/nav/RoutingData.h"
#include "platform/os/Os.h"
#include "tools/owenv/NavText.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace navigationtest {

// Writes whatever was parsed even after a parse error: the failed EXPECT marks the test as failed
// but does not stop it. The text may carry a false count or a value that is not finite, so the
// same helper makes valid and hostile files.
std::vector<uint8_t> RmdBytes(const std::string& text) {
    navtext::MarkerFile file;
    std::string error;
    EXPECT_TRUE(navtext::ParseRmd(text, file, error)) << error;
    return navtext::WriteRmd(file);
}

// The tree's counterpart of RmdBytes, with the same rule: a text that does not parse fails the
// test, and the bytes of what was read are still returned to the caller.
std::vector<uint8_t> QtdBytes(const std::string& text) {
    navtext::TreeFile file;
    std::string error;
    EXPECT_TRUE(navtext::ParseQtd(text, file, error)) << error;
    return navtext::WriteQtd(file);
}

// Goes through the loader's own parser, so a refusal shows as a null pointer, with the cause in
// reason when the caller passes one.
std::unique_ptr<CMarkerManager> ReadRmd(const std::vector<uint8_t>& bytes, std::string* reason = nullptr) {
    return ParseRouteMarkers(bytes.data(), bytes.size(), reason);
}

// Null means the tree was refused. The caller owns the returned tree, and node pointers taken from
// it are good only while that tree lives.
std::unique_ptr<CQuadTree> ReadQtd(const std::vector<uint8_t>& bytes, std::string* reason = nullptr) {
    return ParseQuadTree(bytes.data(), bytes.size(), reason);
}

// A point as text, for comparing points.
std::string P(const FVEC3& p) {
    // Three %g floats take at most 12 characters each, as in -1.23457e+38, so 96 bytes cannot be
    // outgrown. Six significant digits are kept, so two points that differ further down compare
    // equal as text.
    char text[96];
    std::snprintf(text, sizeof text, "(%g %g %g)", p.x, p.y, p.z);
    return text;
}

// The stream is a temporary, closed at the end of the statement. The file is therefore complete on
// disk before the caller's next line starts a loader on it.
void WriteBytesTo(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A clock the tests step by hand, installed as the game clock.
class GameClockScope {
public:
    // The old clock is read into saved_ before the body replaces the global, so scopes may be
    // nested and each one puts back what it found.
    GameClockScope() : clock_(&time_), saved_(g_pGameClock) { g_pGameClock = &clock_; }
    ~GameClockScope() { g_pGameClock = saved_; }
    CClock& clock() { return clock_; }

private:
    // This member must stay ahead of clock_: members are built in declaration order and destroyed
    // in reverse, and the clock holds the address of this time source.
    CHandTimeSource time_;
    CClock clock_;
    CClock* saved_;
};

// ---- Route markers -------------------------------------------------------------------------

TEST(RouteMarkerFile, TheTwoRecordFormsAndTheLaterCostFactorWins) {
    // One text serves all header forms. Its first marker carries both cost values and a link with
    // all its fields set, so a record read with the wrong length or offset shows up in a field;
    // the second marker links back and proves that the next record starts where it should.
    const std::string markers = "marker 10 20 30 flags 0x200 island 7 cost 1.5 cost2 2.5\nlink 1 kind 0x40 weight 3 value 9\n"
                                "marker 40 50 60\nlink 0\n";
    // The byte sizes tell the two record forms apart: two markers without a header take 4 + 160 =
    // 164 bytes, with a version 0 header 12 + 160 = 172, and from version 1 on 12 + 168 = 180. The
    // cost expected is the first float in the short form and the second in the long one.
    struct Case {
        const char* header;
        size_t size;
        float cost;
    } cases[] = {
        {"", 4 + 2 * 80, 1.5f},                    // the count first: 80-byte records
        {"version 0\n", 12 + 2 * 80, 1.5f},        // a header of version 0: still 80 bytes
        {"version 1\n", 12 + 2 * 84, 2.5f},        // version 1: 84 bytes, the second float wins
        {"version 7\n", 12 + 2 * 84, 2.5f},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = RmdBytes(std::string(c.header) + markers);
        ASSERT_EQ(bytes.size(), c.size) << c.header;
        std::unique_ptr<CMarkerManager> m = ReadRmd(bytes);
        ASSERT_NE(m, nullptr) << c.header;
        ASSERT_EQ(m->GetCount(), 2u);
        const CRouteMarker& first = *m->GetMarker(0);
        EXPECT_EQ(first.position.z, 30.0f);
        EXPECT_EQ(first.flags, 0x200);
        EXPECT_EQ(first.island, 7);
        EXPECT_EQ(first.costFactor, c.cost) << c.header;
        EXPECT_EQ(first.links[0].neighbour, 1);
        EXPECT_EQ(first.links[0].kind, 0x40);
        EXPECT_EQ(first.links[0].weight, 3.0f);
        EXPECT_EQ(first.links[0].value, 9.0f);
        EXPECT_EQ(first.links[1].neighbour, kNoMarker);
        // Read from the second record, so it fails if the reader steps by 80 bytes through 84-byte
        // records or the other way round.
        EXPECT_EQ(m->GetMarker(1)->links[0].neighbour, 0);
    }
}

TEST(RouteMarkerFile, HostileFilesAreRefusedWithTheirReason) {
    // This pair is valid by itself, so in the count cases the false count is the sole cause of
    // refusal. The limit of 65535 is tested before the file size: 0xFFFFFFFF is refused for its
    // number, while 65535 passes that limit and then fails because two records cannot fill it. The
    // value 1e39 lies beyond the float range of about 3.4e38 and so is not finite.
    const std::string two = "marker 0 0 0\nlink 1\nmarker 100 0 0\nlink 0\n";
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"count 65536\n" + two, "more markers than 65535"},
        {"version 1\ncount 0xFFFFFFFF\n" + two, "more markers than 65535"},
        {"count 3\n" + two, "the marker records do not fit in the file"},
        {"version 1\ncount 65535\n" + two, "the marker records do not fit in the file"},
        {"marker nan 0 0\n", "a marker position is not finite"},
        {"marker 0 1e39 0\n", "a marker position is not finite"},
        {"marker 0 0 0 cost nan\n", "a cost factor is not finite"},
        {"version 1\nmarker 0 0 0 cost 1 cost2 inf\n", "a cost factor is not finite"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a reason left by the case before cannot satisfy this
        // one.
        std::string reason;
        EXPECT_EQ(ReadRmd(RmdBytes(c.text), &reason), nullptr) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
    // Cut at every byte, both forms: refused, nothing read past the end.
    for (const char* header : {"", "version 1\n"}) {
        const std::vector<uint8_t> whole = RmdBytes(header + two);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            // The cut bytes are copied into a vector of their own length, so a read past the cut
            // leaves the allocation, where a memory checker can see it, instead of landing in the
            // rest of the whole file.
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(ReadRmd(part), nullptr) << header << cut;
        }
        // The uncut file must load, or the refusals above would prove nothing about the cuts.
        EXPECT_NE(ReadRmd(whole), nullptr);
    }
    // A count of 0 is an empty, valid table.
    std::unique_ptr<CMarkerManager> empty = ReadRmd(RmdBytes(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCount(), 0u);
    EXPECT_EQ(empty->Validate(), 1);
}

// Validate answers two questions: whether the table can be used at all, which a self link or a
// neighbour outside the table denies, and which markers have no links of their own, which it flags
// while still answering 1.
TEST(RouteMarkers, ValidateRefusesBadLinksAndFlagsIsolatedMarkers) {
    struct Case {
        const char* text;
        int valid;
    } cases[] = {
        {"marker 0 0 0\nlink 0\nmarker 1 0 0\n", 0},               // a self link
        {"marker 0 0 0\nlink 2\nmarker 1 0 0\n", 0},               // a neighbour equal to the count
        {"marker 0 0 0\nlink 1\nlink 1\nmarker 1 0 0\n", 1},       // two links to one neighbour: kept
        {"marker 0 0 0\nlink - \nlink 1\nmarker 1 0 0\nmarker 2 0 0 flags 0x1\n", 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CMarkerManager> m = ReadRmd(RmdBytes(c.text));
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(m->Validate(), c.valid) << c.text;
    }
    // The managers of the loop are gone, so the last case is read and validated again to look at
    // the flags. Marker 0 has an empty slot 0 and its link in slot 1; a test of the first slot
    // alone would wrongly call it isolated.
    std::unique_ptr<CMarkerManager> m = ReadRmd(RmdBytes(cases[3].text));
    ASSERT_EQ(m->Validate(), 1);
    EXPECT_EQ(m->GetMarker(0)->flags & RMF_ISOLATED, 0) << "a link in slot 1 is a link";
    EXPECT_EQ(m->GetMarker(1)->flags, RMF_ISOLATED) << "links into a marker do not count";
    // The flag 0x1 that came from the file is still there: validation adds the isolated bit and
    // leaves the others as they were.
    EXPECT_EQ(m->GetMarker(2)->flags, RMF_ISOLATED | RMF_QUADTREE);
}

TEST(RouteMarkers, LinksAreAddedRemovedAndKindedAsTheTableSays) {
    // The rows run in order on one table and depend on each other. With three markers, index 3 is
    // already outside; 0 to 1 succeeds once and is refused the second time, while 1 to 0 is a link
    // of its own and succeeds. A source outside the table, 7, is refused as well.
    CMarkerManager m(3);
    struct Case {
        uint16_t from, to;
        int added;
    } cases[] = {
        {0, kNoMarker, 0}, {0, 3, 0}, {0, 0, 0}, {0, 1, 1}, {0, 1, 0}, {0, 2, 1}, {1, 0, 1}, {7, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(m.AddLink(c.from, c.to, 2.0f), c.added) << c.from << "->" << c.to;
    EXPECT_EQ(m.GetMarker(0)->CountLinks(), 2);
    EXPECT_EQ(m.GetMarker(0)->links[0].weight, 2.0f);
    EXPECT_EQ(m.IsLinked(0, 2), 1);
    EXPECT_EQ(m.IsLinked(2, 0), 0) << "links are one-way";
    // A full marker refuses; AddLinkWithKind does not look for an existing link.
    CMarkerManager full(7);
    // Links to markers 1 to 5 fill the slots 0 to 4 in that order, and that is all a marker holds.
    // Marker 6 exists, so the two refusals after this can come only from the lack of a slot.
    for (uint16_t n = 1; n <= 5; ++n) ASSERT_EQ(full.AddLink(0, n, 1.0f), 1);
    EXPECT_EQ(full.AddLink(0, 6, 1.0f), 0);
    EXPECT_EQ(full.AddLinkWithKind(0, 6, 0x40), 0);
    // Marker 3 sits in slot 2. Removing it leaves a hole there and does not move the later links
    // up, which is why the next link added is found in slot 2.
    EXPECT_EQ(full.RemoveLink(0, 3), 1);
    EXPECT_EQ(full.RemoveLink(0, 3), 0);
    EXPECT_EQ(full.AddLinkWithKind(0, 1, 0x40), 1) << "into the freed slot, a second link to 1";
    EXPECT_EQ(full.GetMarker(0)->links[2].neighbour, 1);
    EXPECT_EQ(full.GetMarker(0)->links[2].kind, 0x40);
    EXPECT_EQ(full.GetMarker(0)->links[0].kind, 0x40) << "the kind is set on every slot leading there";
    // SetLinkKind without and with the way back.
    m.SetLinkKind(0, 1, 0x7, 0);
    // With a last argument of 0 the link from 1 back to 0 keeps its kind of 0; with 1, as in the
    // next call, both directions take the new kind.
    EXPECT_EQ(m.GetMarker(0)->links[0].kind, 0x7);
    EXPECT_EQ(m.GetMarker(1)->links[0].kind, 0);
    m.SetLinkKind(0, 1, 0x9, 1);
    EXPECT_EQ(m.GetMarker(0)->links[0].kind, 0x9);
    EXPECT_EQ(m.GetMarker(1)->links[0].kind, 0x9);
    // An index equal to the count gives null, not the place past the last marker.
    EXPECT_EQ(m.GetMarker(3), nullptr);
}

TEST(RouteMarkers, NearestSearchesOnEmptyAndFarTables) {
    CMarkerManager empty;
    uint16_t index = 0;
    // The two searches report an empty table differently. FindNearestIndex still answers 0, so its
    // result alone does not prove that a marker exists; FindNearest gives null and sets the index
    // to kNoMarker.
    EXPECT_EQ(empty.FindNearestIndex(FVEC3{}), 0);
    EXPECT_EQ(empty.FindNearest(FVEC3{}, &index), nullptr);
    EXPECT_EQ(index, kNoMarker);
    CMarkerManager m(3);
    // The positions straddle no limit as seen from the origin, since all three lie beyond 1e6, and
    // markers 1 and 2 share one place to make a tie. The value 1e6 + 10 is exact in a float, so
    // the tie is a true one.
    m.SetMarkerPosition(0, FVEC3{2e6f, 0, 0});
    m.SetMarkerPosition(1, FVEC3{1e6f + 10, 0, 0});
    m.SetMarkerPosition(2, FVEC3{1e6f + 10, 0, 0});
    EXPECT_EQ(m.FindNearest(FVEC3{}, &index), nullptr) << "nothing beyond 1e6 is found";
    EXPECT_EQ(index, kNoMarker);
    EXPECT_EQ(m.FindNearestIndex(FVEC3{}), 1) << "ties go to the lowest index";
    // Asked from 1e6 the same marker is 10 units away and is found: the limit applies to the
    // distance from the query point, not to the coordinates.
    EXPECT_EQ(m.FindNearest(FVEC3{1e6f, 0, 0}, &index), m.GetMarker(1));
    EXPECT_EQ(index, 1);
}

// Update works through the table in turns, 100 markers a call from a cursor that wraps round. With
// 250 markers three calls take 0 to 99, then 100 to 199, then 200 to 249 followed by 0 to 49, and
// each marker reached loses the frame time, never going below 1.
TEST(RouteMarkers, CostFactorsDecayAHundredAFrameAndTheSightTestsRestart) {
    GameClockScope clock;
    CMarkerManager m(250);
    for (uint32_t i = 0; i < 250; ++i) m.GetMarker(i)->costFactor = 1.9f;
    // Starts under the floor on purpose: the decay must lift it to 1, not merely stop lowering it.
    m.GetMarker(0)->costFactor = 0.5f;
    clock.clock().AdvanceMs(500);
    // Half a second of frame time is the amount each cost factor loses here, so 1.9 becomes 1.4
    // after one turn. If the clock gave another value, all the numbers below would be wrong, hence
    // the fatal check.
    ASSERT_FLOAT_EQ(GameFrameTime(), 0.5f);
    // One sight test is used up before the update so that the count of 0 afterwards shows a reset
    // and not just an untouched counter.
    ASSERT_EQ(m.TakeSightTest(), 1);
    m.Update();
    EXPECT_EQ(m.GetSightTests(), 0u);
    EXPECT_EQ(m.GetMarker(0)->costFactor, 1.0f) << "below 1 becomes 1";
    EXPECT_FLOAT_EQ(m.GetMarker(99)->costFactor, 1.4f);
    EXPECT_FLOAT_EQ(m.GetMarker(100)->costFactor, 1.9f);
    EXPECT_EQ(m.GetDecayCursor(), 100u);
    m.Update();
    EXPECT_FLOAT_EQ(m.GetMarker(199)->costFactor, 1.4f);
    EXPECT_FLOAT_EQ(m.GetMarker(200)->costFactor, 1.9f);
    m.Update();
    EXPECT_FLOAT_EQ(m.GetMarker(249)->costFactor, 1.4f);
    // Marker 49 has had two turns, 1.9 to 1.4 and then 0.9 raised to 1, whereas marker 50 has had
    // one. The pair marks the exact place where the third call stopped.
    EXPECT_FLOAT_EQ(m.GetMarker(49)->costFactor, 1.0f) << "1.4 less 0.5, held at 1";
    EXPECT_FLOAT_EQ(m.GetMarker(50)->costFactor, 1.4f);
    EXPECT_EQ(m.GetDecayCursor(), 50u);
    // Three sight tests a frame, shared.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.TakeSightTest(), 1);
    EXPECT_EQ(m.TakeSightTest(), 0);
    // No markers: nothing to decay and no division by the count.
    CMarkerManager none;
    // The cursor wraps by the marker count, which is 0 here; the update has to leave early or it
    // would divide by zero.
    none.Update();
    EXPECT_EQ(none.GetDecayCursor(), 0u);
}

// ---- Quad tree -----------------------------------------------------------------------------

// A 16-leaf tree over -400..400: the root's four children each split in four. Leaves are
// walkable except the column x in 0..200 (a wall across z) and the leaf at (-300, 300).
//   node 0 root (0, 0) half 400, children 1..4 (half 200), each with four leaves (half 100).
const char kSixteenLeaves[] =
    "node 0 0 1 0 0 400\n"
    "node 0 0 5 -200 -200 200\nnode 0 0 9 200 -200 200\nnode 0 0 13 -200 200 200\nnode 0 0 17 200 200 200\n"
    // children of (-200,-200)
    "node 3 0 - -300 -300 100\nnode 3 1 - -100 -300 100\nnode 3 2 - -300 -100 100\nnode 3 3 - -100 -100 100\n"
    // children of (200,-200): x 0..200 blocked
    "node 0 1 - 100 -300 100\nnode 3 4 - 300 -300 100\nnode 0 3 - 100 -100 100\nnode 3 5 - 300 -100 100\n"
    // children of (-200,200): (-300, 300) blocked
    "node 3 6 - -300 100 100\nnode 3 7 - -100 100 100\nnode 0 6 - -300 300 100\nnode 3 8 - -100 300 100\n"
    // children of (200,200)
    "node 0 7 - 100 100 100\nnode 3 9 - 300 100 100\nnode 0 8 - 100 300 100\nnode 3 10 - 300 300 100\n"
    "markers 11\nblocked 5\n";

// Each test reads its own copy of the tree, so a change made by one cannot reach another. A fatal
// failure in SetUp keeps the test body from running, and the tests can therefore use tree_ without
// checking it.
class SixteenLeafTree : public testing::Test {
protected:
    void SetUp() override {
        tree_ = ReadQtd(QtdBytes(kSixteenLeaves), &reason_);
        ASSERT_NE(tree_, nullptr) << reason_;
    }
    // Null for a point outside the tree or with a NaN coordinate. Tests that follow the result at
    // once must pass a point inside.
    const QuadNode* Leaf(float x, float z) const { return tree_->GetLeaf(QuadPoint{x, z}); }
    std::unique_ptr<CQuadTree> tree_;
    std::string reason_;
};

TEST_F(SixteenLeafTree, LeavesBoundsAndCentreLines) {
    EXPECT_EQ(tree_->loadedFromFile, 1);
    // The count matches the text: eleven leaves are marked walkable and own the markers 0 to 10,
    // the other five are blocked and borrow the number of a marker near them, together the sixteen
    // leaves.
    EXPECT_EQ(tree_->markerCount, 11u);
    EXPECT_EQ(tree_->blockedLeaves, 5u);
    EXPECT_EQ(tree_->minX, -400.0f);
    EXPECT_EQ(tree_->maxZ, 400.0f);
    // The point (0, 0) lies on every centre line: the lower child in GetLeaf, the upper one in
    // IsWalkableFast. (-100,-100) is walkable, (100, 100) is blocked.
    EXPECT_EQ(Leaf(0, 0)->centreX, -100.0f);
    EXPECT_EQ(Leaf(0, 0)->centreZ, -100.0f);
    // The same point gives opposite answers in this line and the next. IsWalkable goes down to the
    // leaf at (-100, -100), which is walkable; IsWalkableFast goes to the one at (100, 100), which
    // is blocked. Code that swaps one call for the other changes its answer on such lines.
    EXPECT_EQ(tree_->IsWalkable(FVEC3{0, 0, 0}), 1);
    EXPECT_EQ(tree_->IsWalkableFast(FVEC3{0, 0, 0}), 0);
    // Bounds are inclusive; outside, only IsWalkableFast answers (from an edge leaf).
    ASSERT_NE(Leaf(400, 400), nullptr);
    EXPECT_EQ(Leaf(400, 400)->centreX, 300.0f);
    EXPECT_EQ(Leaf(-400, -400)->centreX, -300.0f);
    EXPECT_EQ(Leaf(400.5f, 0), nullptr);
    EXPECT_EQ(tree_->IsWalkable(FVEC3{-500, 0, -350}), 0);
    // The x of -500 lies past the west side, yet the descent without a bounds test still ends in a
    // leaf, here the walkable one at (-300, -300). A caller that needs points outside refused has
    // to use IsWalkable or test IsInBounds first.
    EXPECT_EQ(tree_->IsWalkableFast(FVEC3{-500, 0, -350}), 1);
    EXPECT_EQ(tree_->IsInBounds(FVEC3{0, 0, 400}), 1);
    EXPECT_EQ(tree_->IsInBounds(FVEC3{0, 0, 401}), 0) << "x inside, z outside";
    // A NaN coordinate is outside.
    const float nan = std::nanf("");
    // Comparisons with NaN are false, so a bounds test written as "less than the minimum or
    // greater than the maximum" would let it in. These checks hold the functions to refusing it.
    EXPECT_EQ(Leaf(nan, 0), nullptr);
    EXPECT_EQ(tree_->IsWalkable(FVEC3{0, 0, nan}), 0);
    // Although this function answers for points outside, a NaN must still give 0 and not the
    // answer of some edge leaf.
    EXPECT_EQ(tree_->IsWalkableFast(FVEC3{nan, 0, 0}), 0);
}

// A line is clear when both ends lie in the tree and the leaves along it are walkable. The answer
// rests on the leaves alone, so a short line inside one blocked leaf fails just as a long one
// through the wall does.
TEST_F(SixteenLeafTree, ClearLinesAndBlockedPoints) {
    struct Case {
        FVEC3 from, to;
        int clear;
    } cases[] = {
        {{-350, 0, -350}, {-250, 0, -250}, 1},  // one walkable leaf
        {{110, 0, 110}, {190, 0, 190}, 0},      // one blocked leaf
        {{-350, 0, -350}, {-150, 0, -150}, 1},  // two walkable leaves
        {{-350, 0, -150}, {350, 0, -150}, 0},   // through the wall at x 0..200
        {{-350, 0, -350}, {-350, 0, 150}, 1},   // up the west edge
        {{-350, 0, -350}, {-350, 0, 350}, 0},   // into the blocked corner
        {{-350, 0, 0}, {500, 0, 0}, 0},         // the end outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_->IsClearLine(c.from, c.to), c.clear) << c.from.x << "," << c.from.z << " " << c.to.x << "," << c.to.z;

    QuadPoint out{7, 7};
    // A result of 1 says that a point was written, not that the way is blocked. This line passes
    // the leaves at (-300, -100), (-300, -300) and (-100, -300), all walkable, so the point is the
    // target itself.
    EXPECT_EQ(tree_->FindBlockedPoint(QuadPoint{-350, -150}, QuadPoint{-150, -350}, &out), 1);
    EXPECT_EQ(out.x, -150.0f) << "a walkable way ends at the target";
    EXPECT_EQ(out.z, -350.0f);
    EXPECT_EQ(tree_->FindBlockedPoint(QuadPoint{-350, -150}, QuadPoint{350, -150}, &out), 1);
    // The line enters the wall at x = 0 and the point reported lies a quarter of 75, which is
    // 18.75 units, further in. It is inside the blocked leaf, so it must not be taken for the last
    // walkable place.
    EXPECT_FLOAT_EQ(out.x, 0.0f + 75.0f * 0.25f) << "a probe just inside the wall's first leaf";
    EXPECT_EQ(out.z, -150.0f);
    // The value 7 is a mark that no result here would give; finding it again after the call shows
    // that nothing was written.
    out = QuadPoint{7, 7};
    EXPECT_EQ(tree_->FindBlockedPoint(QuadPoint{150, -150}, QuadPoint{-350, -150}, &out), 0);
    EXPECT_EQ(out.x, 7.0f) << "a blocked start leaves out alone";
    EXPECT_EQ(out.z, 7.0f);
}

// A caller's hint answers a point asked again as the descent does, and never from another tree.
TEST_F(SixteenLeafTree, AHintAnswersAsTheDescentAndOnlyForItsOwnTree) {
    const float nan = std::nanf("");
    // The points cover a corner shared by four leaves, plain inner points, the outer corner, a
    // negative zero, a point just outside and a NaN. The last two have no leaf and must give null
    // with a hint as well as without.
    const FVEC3 points[] = {{0, 0, 0}, {-300, 0, -300}, {150, 0, -150}, {400, 0, 400}, {0, 0, -0.0f}, {400.5f, 0, 0}, {nan, 0, 0}};
    // One hint serves the whole list, so at each new point it still remembers the leaf of the
    // point before. That makes the first question a test of a stale hint and the second a test of
    // a fresh one.
    QuadLeafHint hint;
    for (const FVEC3& p : points) {
        const QuadNode* leaf = tree_->GetLeafAt(p);
        EXPECT_EQ(tree_->GetLeafAt(p, hint), leaf) << p.x << "," << p.z << " first";
        EXPECT_EQ(tree_->GetLeafAt(p, hint), leaf) << p.x << "," << p.z << " asked again";
    }
    // The same tree read again, and a one-leaf tree: each answers with its own nodes.
    ASSERT_NE(tree_->GetLeafAt(FVEC3{-300, 0, -300}, hint), nullptr);
    // Read from the same text, this tree has equal bounds and leaves but other node addresses. A
    // hint that compared only positions would hand back a node of the first tree, and the pointer
    // comparison below would catch it.
    std::unique_ptr<CQuadTree> again = ReadQtd(QtdBytes(kSixteenLeaves));
    std::unique_ptr<CQuadTree> one = ReadQtd(QtdBytes("node 3 0 - 0 0 400\nmarkers 1\n"));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(again->GetLeafAt(FVEC3{-300, 0, -300}, hint), again->GetLeafAt(FVEC3{-300, 0, -300}));
    // A tree of one node has its root as its leaf, and the hint arriving here names a node of yet
    // another tree.
    EXPECT_EQ(one->GetLeafAt(FVEC3{-300, 0, -300}, hint), one->Root());
    EXPECT_EQ(tree_->GetLeafAt(FVEC3{-300, 0, -300}, hint), Leaf(-300, -300));

    // A hint carried along a walk (small steps, jumps, points on the centre lines and the edges,
    // outside and NaN) answers every point as the descent does.
    std::mt19937 random(7);
    // The generator starts from a fixed seed, so a failing step number can be found again in the
    // next run on the same library. The range of 450 reaches 50 units past each side and so also
    // gives points outside.
    std::uniform_int_distribution<int> pick(0, 9), line(0, 8);
    std::uniform_real_distribution<float> step(-30.0f, 30.0f), anywhere(-450.0f, 450.0f);
    // These values hold the lines where the descent chooses a side (0 and 200 either way), the
    // outer edges at 400, and the centres of the leaves at 100 and 300.
    const float lines[] = {-400.0f, -300.0f, -200.0f, -100.0f, 0.0f, 100.0f, 200.0f, 300.0f, 400.0f};
    QuadLeafHint walker;
    FVEC3 p{0, 0, 0};
    for (int i = 0; i < 20000; ++i) {
        const int how = pick(random);
        // Of ten draws, 0 jumps anywhere, 1 puts x exactly on a line, and 2 puts z one float step
        // above or below a line, by the parity of i. Draw 3 gives a NaN x when i is a multiple of
        // 97. All else is a step of up to 30 units, which often stays in the leaf; it sets a NaN x
        // back to 0, since adding to a NaN would keep it for good.
        if (how == 0) p = FVEC3{anywhere(random), 0, anywhere(random)};
        else if (how == 1) p.x = lines[line(random)];
        else if (how == 2) p.z = std::nextafter(lines[line(random)], (i & 1) != 0 ? 1000.0f : -1000.0f);
        else if (how == 3 && i % 97 == 0) p.x = nan;
        else p = FVEC3{std::isnan(p.x) ? 0.0f : p.x + step(random), 0, p.z + step(random)};
        // Fatal, so that a wrong hint is reported once with its step and point instead of
        // thousands of times.
        ASSERT_EQ(tree_->GetLeafAt(p, walker), tree_->GetLeafAt(p)) << i << ": " << p.x << "," << p.z;
    }
}

TEST_F(SixteenLeafTree, ClippingExitsSnapsAndSideNeighbours) {
    QuadPoint out;
    // The segment leaves through the side x = 400 halfway along, where z has risen to 100. That is
    // within bounds, so no second cut is needed.
    tree_->ClipToBounds(QuadPoint{0, 0}, QuadPoint{800, 200}, &out);
    EXPECT_FLOAT_EQ(out.x, 400.0f);
    EXPECT_FLOAT_EQ(out.z, 100.0f);
    tree_->ClipToBounds(QuadPoint{0, 0}, QuadPoint{600, 1200}, &out);
    // Here both cuts are made: x = 400 gives z = 800, still outside, and cutting z to 400 on the
    // same segment brings x back to 200. Clamping the two coordinates separately would give (400,
    // 400), which is not on the segment.
    EXPECT_FLOAT_EQ(out.x, 200.0f) << "x first, then z recomputed on the segment";
    EXPECT_FLOAT_EQ(out.z, 400.0f);
    // The leaf spans -400 to -200 both ways. From its centre the segment runs 200 in x and 50 in
    // z, meets the side x = -200 halfway, and so leaves at z = -275.
    const QuadNode& leaf = *Leaf(-300, -300);
    tree_->GetLeafExit(leaf, QuadPoint{-300, -300}, QuadPoint{-100, -250}, &out);
    EXPECT_FLOAT_EQ(out.x, -200.0f);
    EXPECT_FLOAT_EQ(out.z, -275.0f);

    // Eleven markers, because the leaves name the numbers 0 to 10 and the snap looks up its leaf's
    // number in this table.
    CMarkerManager markers(11);
    markers.SetMarkerPosition(3, FVEC3{-100, 12, -100});
    // The point lies in the blocked leaf at (100, -100), whose record names marker 3. The snap
    // copies the whole position of that marker, so the height goes from 0 to 12 too.
    FVEC3 p{110, 0, -110};
    tree_->SnapToMarker(&p, markers);
    EXPECT_EQ(p.x, -100.0f) << "a blocked leaf gives its nearest marker";
    EXPECT_EQ(p.y, 12.0f);
    p = FVEC3{-310, 0, -310};
    tree_->SnapToMarker(&p, markers);
    EXPECT_EQ(p.x, -310.0f) << "a walkable point stays";

    const QuadNode& centre = *Leaf(-100, 100);
    // Null stands for two things, a blocked neighbour and no neighbour at all; the east side here
    // and the outermost leaf below show one of each. South is towards lower z and north towards
    // higher z.
    EXPECT_EQ(tree_->GetWestNeighbour(centre), Leaf(-300, 100));
    EXPECT_EQ(tree_->GetEastNeighbour(centre), nullptr) << "blocked";
    EXPECT_EQ(tree_->GetSouthNeighbour(centre), Leaf(-100, -100));
    EXPECT_EQ(tree_->GetNorthNeighbour(centre), Leaf(-100, 300));
    EXPECT_EQ(tree_->GetWestNeighbour(*Leaf(-300, 100)), nullptr) << "outside the tree";
}

// A level's numbered places take the built markers nearest them: numbers swap, the links and the
// tree's leaves follow, and a place cannot take a marker an earlier place took.
TEST(NumberedPlaces, TheNearestBuiltMarkerTakesThePlacesNumber) {
    // The places are served in order and each one swaps numbers. The markers start at x 0, 100,
    // 200, 300. Place 0 takes the one at 300, giving 300, 100, 200, 0. Place 1 takes the one at 0,
    // now number 3, giving 300, 0, 200, 100. Place 2 finds that one taken and takes the one at
    // 100, giving 300, 0, 100, 200.
    navtext::MarkerFile markers;
    std::string error;
    // Four markers in a row 100 apart, each linked to the next; leaf k owns marker k.
    ASSERT_TRUE(navtext::ParseRmd("marker 0 0 0\nlink 1\nmarker 100 0 0\nlink 0\nlink 2\n"
                                  "marker 200 0 0\nlink 1\nlink 3\nmarker 300 0 0\nlink 2\n",
                                  markers, error))
        << error;
    // The root also carries the marker number 0, though it is no leaf. It is there to show that
    // renumbering changes the leaves and not the inner nodes.
    navtext::TreeFile tree;
    ASSERT_TRUE(navtext::ParseQtd("node 0 0 1 150 0 200\nnode 3 0 - 0 0 50\nnode 3 1 - 100 0 50\n"
                                  "node 3 2 - 200 0 50\nnode 3 3 - 300 0 50\n",
                                  tree, error))
        << error;
    // Number 0 at the last marker's place; number 1 at the first marker's, which has moved to 3;
    // number 2 nearest the first marker again, which is taken, so the next nearest free one;
    // number 9 is past the built ones and number 0 is given twice.
    int skipped = 0;
    // The last two places are the ones counted as skipped: number 9 does not exist among four
    // markers, and number 0 already has its place, so its second one does not move it.
    navtext::NumberMarkersAtPlaces({{0, 290, 0, 0}, {1, 10, 0, 0}, {2, 40, 0, 0}, {9, 0, 0, 0}, {0, 150, 0, 0}},
                                   markers, tree, skipped);
    EXPECT_EQ(skipped, 2);
    // The arrays below are indexed up to 3, so a wrong count has to stop the test here.
    ASSERT_EQ(markers.markers.size(), 4u);
    const float xs[4] = {300, 0, 100, 200};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(markers.markers[n].x, xs[n]) << "number " << n;
    // Each marker still links its old neighbours, under their new numbers.
    auto neighbours = [&](int n) {
        std::vector<uint32_t> out;
        for (const navtext::Link& link : markers.markers[n].links) out.push_back(link.neighbour);
        return out;
    };
    EXPECT_EQ(neighbours(0), (std::vector<uint32_t>{3}));
    EXPECT_EQ(neighbours(1), (std::vector<uint32_t>{2}));
    EXPECT_EQ(neighbours(2), (std::vector<uint32_t>{1, 3}));
    // The marker at 200 linked 1 and then 3, its neighbours at 100 and 300, which are now 2 and 0.
    // The order of the links is that of the slots and is not sorted by number.
    EXPECT_EQ(neighbours(3), (std::vector<uint32_t>{2, 0}));
    // The root keeps its number; each leaf names its own marker's new number.
    EXPECT_EQ(tree.nodes[0].marker, 0u);
    // The leaves stay where they are, at x 0, 100, 200 and 300, and the markers found there now
    // have the numbers 1, 2, 3 and 0.
    const uint32_t leafMarkers[4] = {1, 2, 3, 0};
    for (int leaf = 0; leaf < 4; ++leaf) EXPECT_EQ(tree.nodes[1 + leaf].marker, leafMarkers[leaf]) << "leaf " << leaf;
}

TEST(QuadTreeFile, OneNodeIsOneLeafAndHostileTreesAreRefused) {
    // The square has its centre at (50, 60) and half size 75, so it spans -25 to 125 in x and -15
    // to 135 in z. Both ends of the line tested below lie just inside it.
    std::unique_ptr<CQuadTree> one = ReadQtd(QtdBytes("node 3 0 - 50 60 75\nmarkers 1\n"));
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->Nodes().size(), 1u);
    EXPECT_EQ(one->GetLeaf(QuadPoint{0, 0}), one->Root());
    EXPECT_EQ(one->IsClearLine(FVEC3{-20, 0, -10}, FVEC3{120, 0, 130}), 1);

    // These four leaves fit exactly under a root of half size 100 at the origin. Most of the
    // broken trees below are made from them by changing one thing, so the reason reported can be
    // tied to that change.
    const std::string leaves = "node 3 0 - -50 -50 50\nnode 3 0 - 50 -50 50\nnode 3 0 - -50 50 50\nnode 3 0 - 50 50 50\n";
    // The child blocks decide several cases. With five nodes a block starting at 2 would need node
    // 5. A block starting at 1 named by a child leads back to itself, an endless descent. Two
    // children sharing the block at 5 make no loop, yet those nodes would belong to two places and
    // are refused likewise.
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "the tree has no nodes"},
        {"count 2\nnode 3 0 - 0 0 75\n", "the nodes do not fit in the file"},
        {"count 0xFFFFFFFF\nnode 3 0 - 0 0 75\n", "the nodes do not fit in the file"},
        {"count 65536\nnode 3 0 - 0 0 75\n", "the nodes do not fit in the file"},
        {"node 0 0 @21 0 0 100\n" + leaves, "a child offset is not on a node"},
        {"node 0 0 2 0 0 100\n" + leaves, "a child block lies outside the nodes"},
        {"node 0 0 1 0 0 100\nnode 3 0 - -50 -50 50\nnode 0 0 1 50 -50 50\nnode 3 0 - -50 50 50\n"
         "node 3 0 - 50 50 50\n",
         "a node is reached twice from the root"},
        {"node 0 0 1 0 0 100\nnode 0 0 1 -50 -50 50\n" + leaves.substr(leaves.find('\n') + 1),
         "a node is reached twice from the root"},
        {"node 0 0 1 0 0 100\nnode 0 0 5 -50 -50 50\nnode 0 0 5 50 -50 50\nnode 3 0 - -50 50 50\nnode 3 0 - 50 50 50\n" +
             leaves,
         "a node is reached twice from the root"},
        {"node 0 0 1 0 0 100\nnode 3 0 - -50 -50 nan\n" + leaves.substr(leaves.find('\n') + 1),
         "a half size is not positive and finite"},
        {"node 3 0 - 0 0 0\n", "a half size is not positive and finite"},
        {"node 3 0 - 0 0 -5\n", "a half size is not positive and finite"},
    };
    for (const Case& c : cases) {
        // The reason is compared whole, since a tree refused by an earlier check than the one
        // meant would otherwise pass as a success.
        std::string reason;
        EXPECT_EQ(ReadQtd(QtdBytes(c.text), &reason), nullptr) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
    const std::vector<uint8_t> whole = QtdBytes(kSixteenLeaves);
    // This includes the cut at 0 bytes, where not even the node count can be read. Each part has
    // its own allocation, as in the marker test.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(ReadQtd(part), nullptr) << cut;
    }
}

// ---- Router --------------------------------------------------------------------------------

// Markers from "x z" pairs and one-way links "a>b" (both ways with "a-b").
std::unique_ptr<CMarkerManager> Graph(const std::vector<FVEC3>& points, const std::vector<std::string>& links) {
    // Markers take their numbers from the order of the points. Links take their slots from the
    // order of the strings, which matters to the tests: link filters name slots, and equal ways
    // are decided by the order in which links are looked at.
    auto m = std::make_unique<CMarkerManager>(static_cast<uint32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) m->SetMarkerPosition(static_cast<uint32_t>(i), points[i]);
    for (const std::string& l : links) {
        const size_t at = l.find_first_of(">-");
        const uint16_t a = static_cast<uint16_t>(std::stoi(l.substr(0, at)));
        const uint16_t b = static_cast<uint16_t>(std::stoi(l.substr(at + 1)));
        // Adds without looking for an existing link, so the same string given twice makes two
        // links to one neighbour. A test of duplicate links relies on that.
        m->AddLinkWithKind(a, b, -1);
        if (l[at] == '-') m->AddLinkWithKind(b, a, -1);
    }
    return m;
}

// After a search the parent pointers lead from the first node of the route towards its end, so the
// path comes out in walking order. The limit of 1000 ends the loop if the chain should ever close
// on itself; no graph that reads its path here needs that many nodes.
std::vector<int> Path(const CRouter& router) {
    std::vector<int> path;
    for (const CRouteNode* n = router.GetPath(); n != nullptr && path.size() < 1000; n = n->parent) path.push_back(n->marker);
    return path;
}

int32_t g_refusedMarker = -1;
int32_t g_refusedSlot = -1;
// The filter receives a marker and a slot and no user pointer, so the link to refuse is handed
// over in the two globals. A return of 1 lets the link be used and 0 refuses it; at -1 the globals
// match no link.
int32_t RefuseOne(int32_t marker, int32_t slot) { return marker == g_refusedMarker && slot == g_refusedSlot ? 0 : 1; }

// The clock is part of the test: three searches run within one millisecond and a fourth is turned
// away, so the advances between groups are what lets the next ones run. A search answered at once,
// such as start equal to goal, uses up one of the three as well.
TEST(Router, BudgetModesAndResultsAsTheTableSays) {
    GameClockScope clock;
    clock.clock().AdvanceMs(10);
    // Five in a row along x, then a corner up z: 0-1-2-3-4, 4-5.
    auto m = Graph({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}, {400, 0, 100}, {900, 0, 900}},
                   {"0-1", "1-2", "2-3", "3-4", "4-5"});
    // The router is sized by the marker count. Marker 6 is in the table but has no link, which
    // gives the tests both a start that leads nowhere and a goal out of reach.
    CRouter router(m->GetCount());
    EXPECT_EQ(router.Search(2, 2, 0, m.get()), ROUTE_FOUND);
    EXPECT_EQ(Path(router), (std::vector<int>{2})) << "start = goal: one node, counted";
    EXPECT_EQ(router.Search(0, 4, 1, m.get()), ROUTE_FOUND);
    // The raw way is 0, 1, 2, 3, 4. The inner three share their z with both neighbours and are
    // dropped, while the ends are kept whatever their position.
    EXPECT_EQ(Path(router), (std::vector<int>{0, 4})) << "a straight run keeps its ends";
    EXPECT_EQ(router.Search(0, 5, 1, m.get()), ROUTE_FOUND);
    EXPECT_EQ(Path(router), (std::vector<int>{0, 4, 5})) << "the corner stays";
    EXPECT_EQ(router.Search(0, 5, 1, m.get()), ROUTE_BUSY) << "the fourth search in one millisecond";
    EXPECT_EQ(router.GetStatus(), ROUTE_BUSY);
    EXPECT_EQ(Path(router), (std::vector<int>{0, 4, 5})) << "the last result stays";
    clock.clock().AdvanceMs(1);
    EXPECT_EQ(router.Search(0, 5, 0, m.get()), ROUTE_FOUND) << "the next millisecond runs";
    // Mode 0 begins with the neighbours of the start, so the raw way is 1, 2, 3, 4, 5. Marker 1 is
    // now an end and is kept, although it was dropped as an inner node when the route began at 0.
    EXPECT_EQ(Path(router), (std::vector<int>{1, 4, 5})) << "mode 0 leaves the start out";
    EXPECT_EQ(router.Search(6, 0, 0, m.get()), ROUTE_NONE) << "no links in mode 0";
    EXPECT_TRUE(Path(router).empty());
    EXPECT_EQ(router.Search(0, 6, 1, m.get()), ROUTE_PARTIAL);
    // Marker 5 is about 943 units from the goal and marker 4 about 1030, so the way to 5 is the
    // one given when marker 6 cannot be reached.
    EXPECT_EQ(Path(router).back(), 5) << "the partial path ends nearest the goal";
    // Three searches have been made since the last advance. Without another one the next would
    // answer ROUTE_BUSY, and the check for a bad start index would not be reached.
    clock.clock().AdvanceMs(1);
    EXPECT_EQ(router.Search(kNoMarker, 0, 1, m.get()), ROUTE_NONE) << "an unfinished scan's 0xFFFF";
    EXPECT_EQ(router.Search(0, 7, 1, m.get()), ROUTE_NONE) << "a goal equal to the count";
    EXPECT_TRUE(Path(router).empty());

    // The only link refused by the filter: mode 1 gives the start alone.
    clock.clock().AdvanceMs(1);
    auto pair = Graph({{0, 0, 0}, {100, 0, 0}}, {"0-1"});
    CRouter two(2);
    // Slot 0 of marker 0 holds its one link, so the start is cut off while marker 1 keeps its way
    // back.
    g_refusedMarker = 0, g_refusedSlot = 0;
    two.SetLinkFilter(&RefuseOne);
    // In mode 1 the start itself is opened and becomes the best marker reached, hence a partial
    // route of one node. In mode 0 the search opens the neighbours instead, and with none allowed
    // there is nothing to return.
    EXPECT_EQ(two.Search(0, 1, 1, pair.get()), ROUTE_PARTIAL);
    EXPECT_EQ(Path(two), (std::vector<int>{0}));
    EXPECT_EQ(two.Search(0, 1, 0, pair.get()), ROUTE_NONE);
}

TEST(Router, CostsTiesAndDuplicateLinks) {
    GameClockScope clock;
    // A square: 0 (0,0), 1 (100,0) 2 (100,100) on one side, 3 (0,100) on the other; goal 2.
    auto m = Graph({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}, {"0-1", "1-2", "0-3", "3-2"});
    CRouter router(4);
    // Each call moves the clock on by a millisecond so that the limit on searches cannot
    // interfere, then returns the path. The marker table is taken by reference, so cost factors
    // changed between calls take effect.
    auto step = [&](uint32_t from, uint32_t to) {
        clock.clock().AdvanceMs(1);
        EXPECT_NE(router.Search(from, to, 1, m.get()), ROUTE_BUSY);
        return Path(router);
    };
    // Equal ways: the one inserted last (3, the later link of 0) wins.
    EXPECT_EQ(step(0, 2), (std::vector<int>{0, 3, 2}));
    // A step costs its length times the factor of the marker entered. The way by 3 now weighs 300
    // + 100 against 100 + 100 by 1.
    m->GetMarker(3)->costFactor = 3.0f;
    EXPECT_EQ(step(0, 2), (std::vector<int>{0, 1, 2})) << "a costly marker is gone round";
    m->GetMarker(3)->costFactor = 1.0f;
    m->GetMarker(2)->costFactor = 50.0f;
    // The last step of both ways enters marker 2, so they are equal again and the later link
    // decides once more.
    EXPECT_EQ(step(0, 2), (std::vector<int>{0, 3, 2})) << "the goal's cost scales every way alike";

    // A detour beats a raised inner marker on a longer way round.
    auto line = Graph({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {100, 0, 100}}, {"0-1", "1-2", "0-3", "3-2"});
    // By marker 1 the cost is 100 x 2 + 100 = 300; by marker 3 it is twice 141.4, about 283. The
    // longer way is cheaper, which a search on plain distance would miss.
    line->GetMarker(1)->costFactor = 2.0f;
    clock.clock().AdvanceMs(1);
    ASSERT_EQ(router.Search(0, 2, 1, line.get()), ROUTE_FOUND);
    EXPECT_EQ(Path(router), (std::vector<int>{0, 3, 2}));

    // Two links to one neighbour seed it once (mode 0): the open list stays a list.
    auto twice = Graph({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {"0>1", "0>1", "1>2"});
    clock.clock().AdvanceMs(1);
    ASSERT_EQ(router.Search(0, 2, 0, twice.get()), ROUTE_FOUND);
    EXPECT_EQ(Path(router), (std::vector<int>{1, 2}));
}

// The router's search as a plain unsorted open list scanned from its head (the last insert first,
// replaced only when strictly cheaper): the order the router's heap must keep exactly.
struct ListRoute {
    int32_t status = ROUTE_NONE;
    std::vector<int> path;  // the raw chain from start to the result, before the straight-run pass
};

// The model against which the router is compared, written for clearness and not for speed: each
// round scans the whole open list. Its details of order, which node is inserted first and which
// comparisons are strict, are the behaviour under test, so they may not be tidied up.
ListRoute ListSearch(const CMarkerManager& m, uint32_t start, uint32_t goal, int32_t mode, RouteLinkFilter filter) {
    struct Node {
        // The g starts at the largest float, so the first way found to a node counts as cheaper. A
        // node that has been touched already has its h, and a parent of -1 marks the head of a
        // chain.
        float g = 3.4028235e38f, h = 0.0f;
        int parent = -1;
        bool open = false, closed = false, touched = false;
    };
    const uint32_t count = m.GetCount();
    std::vector<Node> nodes(count);
    std::vector<int> open;  // front = the last insert
    const auto cost = [&](uint32_t a, uint32_t b) {
        // The factor is that of the second marker, so the cost depends on the direction. The order
        // of the multiplications fixes the rounding and with it which sums count as equal, and
        // equal sums are what the comparison is about.
        return Vec3Length(Vec3Sub(m.GetMarkerPosition(a), m.GetMarkerPosition(b))) * 0.00001f * m.GetMarker(b)->costFactor;
    };
    const auto passes = [&](uint32_t a, int slot) { return filter == nullptr || filter(static_cast<int32_t>(a), slot) == 1; };
    const auto insert = [&](int n) {
        // New nodes go to the front. Together with the strict comparison in the scan this makes
        // the last insert win among equal sums.
        open.insert(open.begin(), n);
        nodes[n].open = true, nodes[n].closed = false, nodes[n].touched = true;
    };
    ListRoute out;
    // Answered before the modes part, so even mode 0, which otherwise leaves the start out,
    // returns the start here.
    if (start == goal) return ListRoute{ROUTE_FOUND, {static_cast<int>(start)}};
    if (mode == 1) {
        nodes[start].g = 0.0f, nodes[start].h = cost(start, goal);
        insert(static_cast<int>(start));
    } else {
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t n = m.GetLinkNeighbour(start, slot);
            // The test for an open node passes over a second link to the same neighbour; the first
            // one has already set its values.
            if (n == kNoMarker || !passes(start, slot) || nodes[n].open) continue;
            // The start stands second in the cost, so its factor applies to this first step and
            // not the neighbour's. The parent stays -1, and the finished chain therefore begins at
            // the neighbour.
            nodes[n].g = cost(n, start), nodes[n].h = cost(n, goal), nodes[n].parent = -1;
            insert(n);
        }
    }
    int result = -1, best = -1;
    while (!open.empty()) {
        // The front is chosen first and replaced only by a strictly smaller sum. In the square of
        // the cost test marker 3 is inserted after 1 with an equal sum, so it stands in front and
        // is taken first.
        size_t chosen = 0;
        for (size_t i = 1; i < open.size(); ++i)
            if (nodes[open[i]].g + nodes[open[i]].h < nodes[open[chosen]].g + nodes[open[chosen]].h) chosen = i;
        const int c = open[chosen];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(chosen));
        nodes[c].open = nodes[c].closed = false;
        // The goal counts when it is taken from the list, not when it is first seen, because a
        // cheaper way to it may still turn up while it waits.
        if (static_cast<uint32_t>(c) == goal) {
            result = c;
            break;
        }
        // Remembers the node nearest the goal by h among those taken out, in case the goal is
        // never reached. On equal h the earlier one stays.
        if (best < 0 || nodes[c].h < nodes[best].h) best = c;
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t n = m.GetLinkNeighbour(static_cast<uint32_t>(c), slot);
            if (n == kNoMarker || !passes(static_cast<uint32_t>(c), slot)) continue;
            const float g = nodes[c].g + cost(static_cast<uint32_t>(c), n);
            // Going straight back to the parent is skipped, and an equal cost does not replace the
            // way already known. The negated comparison also drops a NaN cost.
            if (nodes[c].parent == n || !(g < nodes[n].g)) continue;
            const bool fresh = !nodes[n].touched, wasOpen = nodes[n].open;
            nodes[n].g = g, nodes[n].parent = c;
            // The h depends on the two positions and the goal's factor, not on the way taken, so
            // it is worked out once and kept when g falls.
            if (fresh) nodes[n].h = cost(n, goal);
            // A node still in the list keeps its place when it becomes cheaper. One that was taken
            // out earlier is put back in at the front, so leaving the list is not final.
            if (!wasOpen) insert(n);
        }
        nodes[c].closed = true;
    }
    // Partial as soon as one node was taken out. In mode 1 that is at least the start, so there
    // the result is never ROUTE_NONE.
    out.status = result >= 0 ? ROUTE_FOUND : (best >= 0 ? ROUTE_PARTIAL : ROUTE_NONE);
    if (result < 0) result = best;
    for (int n = result; n >= 0; n = nodes[n].parent) out.path.insert(out.path.begin(), n);
    return out;
}

// The straight-run pass of a raw chain (start to result), as the router makes it.
std::vector<int> Straightened(const CMarkerManager& m, const std::vector<int>& chain) {
    // Inner nodes are judged by their neighbours in the raw chain, not by those kept so far, and
    // just for runs along x or z with exactly equal coordinates. In the chain 0 to 5 of the budget
    // test, 1 to 3 go and the corner 4 stays; a diagonal run would keep all its nodes.
    std::vector<int> kept;
    for (size_t i = 0; i < chain.size(); ++i) {
        bool drop = false;
        if (i > 0 && i + 1 < chain.size()) {
            const FVEC3& a = m.GetMarkerPosition(static_cast<uint32_t>(chain[i + 1]));
            const FVEC3& b = m.GetMarkerPosition(static_cast<uint32_t>(chain[i]));
            const FVEC3& c = m.GetMarkerPosition(static_cast<uint32_t>(chain[i - 1]));
            drop = (a.x == b.x && b.x == c.x) || (a.z == b.z && b.z == c.z);
        }
        if (!drop) kept.push_back(chain[i]);
    }
    return kept;
}

// The answer follows from marker and slot alone, so the model and the router see the same links in
// any order of asking. Marker 1 loses slot 1, as 5 + 1 divides by 3, and keeps slot 0.
int32_t RefuseEveryThird(int32_t marker, int32_t slot) { return (marker * 5 + slot) % 3 == 0 ? 0 : 1; }

// Searches between random markers of the graph in both modes: the router gives the list's status
// and path every time.
template <class Next>
void ExpectHeapKeepsTheListsOrder(const CMarkerManager& m, RouteLinkFilter filter, int searches, Next& next, CClock& clock) {
    const uint32_t count = m.GetCount();
    // One router serves all the searches on a graph, so anything a search leaves behind in its
    // nodes would upset a later comparison.
    CRouter router(count);
    router.SetLinkFilter(filter);
    for (int search = 0; search < searches; ++search) {
        // Start and goal may come out equal, which tests the short answer in both modes too.
        const uint32_t start = next(count), goal = next(count);
        const int32_t mode = static_cast<int32_t>(next(2));
        // One search a millisecond stays within the limit; otherwise the fourth would answer
        // ROUTE_BUSY, a status the model does not have.
        clock.AdvanceMs(1);
        const ListRoute list = ListSearch(m, start, goal, mode, filter);
        // A wrong status leaves this helper at once, since comparing the paths would add nothing,
        // but the caller goes on with its next graph.
        ASSERT_EQ(router.Search(start, goal, mode, &m), list.status) << start << " to " << goal << " mode " << mode;
        EXPECT_EQ(Path(router), Straightened(m, list.path)) << start << " to " << goal << " mode " << mode;
    }
}

// The heap keeps the list's order exactly: on grids full of equal sums, on scattered graphs with
// one-way links, raised costs, refused links and unreachable goals, in both modes, every search
// gives the list's status and path.
TEST(Router, TheHeapTakesNodesInTheListsOrder) {
    GameClockScope clock;
    // A small generator of its own gives the same graphs and searches on each run and platform.
    // Its low bits repeat after short periods, which is why eight of them are shifted away before
    // the remainder is taken.
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int graph = 0; graph < 24; ++graph) {
        SCOPED_TRACE(graph);
        // Even numbers give grids, odd ones scattered graphs. The filter goes by the remainder of
        // 3, so it meets both kinds.
        const bool grid = graph % 2 == 0;
        // Sides run from 6 to 15, so grids have 36 to 225 markers; scattered graphs have 20 to
        // 219. The side is drawn for both kinds, which keeps the sequence of numbers independent
        // of the branch.
        const uint32_t side = 6 + next(10);
        const uint32_t count = grid ? side * side : 20 + next(200);
        auto m = std::make_unique<CMarkerManager>(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Scattered markers lie on a lattice of 20 by 20 places, 50 units apart, so some share
            // a coordinate or even a place. That gives equal sums and straight runs there as well.
            const FVEC3 at = grid ? FVEC3{100.0f * static_cast<float>(i % side), 0, 100.0f * static_cast<float>(i / side)}
                                  : FVEC3{50.0f * static_cast<float>(next(20)), 0, 50.0f * static_cast<float>(next(20))};
            m->SetMarkerPosition(i, at);
            if (next(4) == 0) m->GetMarker(i)->costFactor = 1.0f + static_cast<float>(next(3));
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (grid) {
                // Each marker adds its own links to east, west, north and south, so neighbours are
                // joined both ways. Four at most leaves one slot of the five empty, and no link is
                // refused for lack of room.
                if (i % side + 1 < side) m->AddLinkWithKind(static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), -1);
                if (i % side > 0) m->AddLinkWithKind(static_cast<uint16_t>(i), static_cast<uint16_t>(i - 1), -1);
                if (i + side < count) m->AddLinkWithKind(static_cast<uint16_t>(i), static_cast<uint16_t>(i + side), -1);
                if (i >= side) m->AddLinkWithKind(static_cast<uint16_t>(i), static_cast<uint16_t>(i - side), -1);
            } else {
                // Up to five tries; a try that hits the marker itself or a neighbour it already
                // has is refused, so a marker may end with fewer links or none. The links go one
                // way, which leaves some goals out of reach.
                for (uint32_t k = next(6); k > 0; --k)
                    m->AddLink(static_cast<uint16_t>(i), static_cast<uint16_t>(next(count)), 1.0f);
            }
        }
        ExpectHeapKeepsTheListsOrder(*m, graph % 3 == 2 ? &RefuseEveryThird : nullptr, 40, next, clock.clock());
    }
}

// The same on every level's own marker graph as the data build wrote it, with and without refused
// links: the kept recordings walk only a few of its routes.
TEST(Router, TheHeapTakesNodesInTheListsOrderOnEveryLevelsGraph) {
    const std::string data = plat::ProgramDirectory() + "/data";
    std::vector<std::filesystem::path> files;
    // The iterator throws on a missing directory, and a build without levels has none.
    if (std::filesystem::exists(data)) {
        for (const auto& entry : std::filesystem::directory_iterator(data))
            if (entry.path().extension() == ".rmd") files.push_back(entry.path());
    }
    if (files.empty()) GTEST_SKIP() << "no level's route markers are built (target levels)";
    // The order of a directory listing is not fixed, and the random numbers run on from file to
    // file. Sorted, each level gets the same searches on each run with the same files.
    std::sort(files.begin(), files.end());
    GameClockScope clock;
    uint32_t seed = 11;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        // The extra brackets round the first iterator keep the line from being read as the
        // declaration of a function.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string reason;
        const std::unique_ptr<CMarkerManager> m = ParseRouteMarkers(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(m, nullptr) << reason;
        // This also covers an empty table, where drawing a marker number would take a remainder by
        // 0.
        if (m->GetCount() < 2) continue;  // one marker: nothing to route between
        // The cast gives both entries of the list one type; a bare nullptr beside a function
        // pointer could not be deduced.
        for (const RouteLinkFilter filter : {static_cast<RouteLinkFilter>(nullptr), &RefuseEveryThird})
            ExpectHeapKeepsTheListsOrder(*m, filter, 150, next, clock.clock());
    }
}

// ---- Routing data at level start -----------------------------------------------------------

class RoutingDataTest : public filetest::FileLayerTest {
protected:
    // The base fixture comes first, because the tests write their navigation files by bare name.
    // The level name set here is the stem of those files, NavTest.qtd and NavTest.rmd.
    void SetUp() override {
        filetest::FileLayerTest::SetUp();
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        saved_ = g_pEnvironment;
        g_pEnvironment = env_.get();
        env_->SetLevelName("NavTest");
        SetDebugMessageSink(&Keep, &reports_);
    }
    // Takes things down against the order of building: the routing data while the environment
    // still exists, then the message sink, which points into this object, then the environment
    // with the global already turned away from it.
    void TearDown() override {
        FreeRoutingData();
        SetDebugMessageSink(nullptr, nullptr);
        g_pEnvironment = saved_;
        env_.reset();
        filetest::FileLayerTest::TearDown();
    }
    // The sink is a plain function, so the fixture's list travels through the user pointer. Lines
    // are copied, as the text is lent for the call.
    static void Keep(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); }
    // Looks for a part of a line, so the tests depend on the telling words of a message and not on
    // its full wording.
    bool Reported(const std::string& text) const {
        for (const std::string& r : reports_)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<CEnvironment> env_;
    CEnvironment* saved_ = nullptr;
    std::vector<std::string> reports_;
};

// A one-leaf tree and two linked markers: the valid pair.
const char kPairTree[] = "node 3 1 - 0 0 500\nmarkers 1\n";
// The third marker has no links, so validation has to flag it. The tree claims one marker while
// this file has three, which lets the test see which of the two counts the router was sized by.
const char kPairMarkers[] = "version 1\nmarker 0 50 0\nlink 1\nmarker 300 60 0\nlink 0\nmarker 0 0 300\n";

// Loading is all or nothing: one bad or absent file of the pair means both the tree and the
// markers are built from the world instead. The three globals are set in each case, so code that
// runs after a level start need not expect null.
TEST_F(RoutingDataTest, TheLevelStartTableOfLoadedBuiltAndMinimalData) {
    struct Case {
        const char* what;
        const char* tree;   // null: no file
        const char* marks;  // null: no file
        uint32_t noRouting;
        bool loaded;
        const char* report;
    } cases[] = {
        {"a valid pair", kPairTree, kPairMarkers, 0, true, "routing data loaded"},
        {"a self-linking marker file", kPairTree, "marker 0 0 0\nlink 0\n", 0, false, "links to itself"},
        {"no tree file", nullptr, kPairMarkers, 0, false, "routing data built"},
        {"no marker file", kPairTree, nullptr, 0, false, "cannot open"},
        {"a cell naming marker 3 of 3", "node 3 3 - 0 0 500\n", kPairMarkers, 0, false, "a cell names a marker"},
        {"a cut marker file", kPairTree, "count 2\nmarker 0 0 0\n", 0, false, "do not fit"},
        {"no routing", kPairTree, kPairMarkers, kNoRoutingFlag, false, "none for this level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports_.clear();
        // A null in the table means no file, so those of the case before must go; the list of
        // reports is emptied above for the same reason.
        std::remove("NavTest.qtd");
        std::remove("NavTest.rmd");
        if (c.tree) WriteBytesTo("NavTest.qtd", QtdBytes(c.tree));
        if (c.marks) WriteBytesTo("NavTest.rmd", RmdBytes(c.marks));
        env_->SetFlags(c.noRouting);
        StartLevelRouting(*env_, 0);
        ASSERT_NE(g_pQuadTree, nullptr);
        ASSERT_NE(g_pMarkerManager, nullptr);
        ASSERT_NE(g_pRouter, nullptr);
        EXPECT_TRUE(Reported(c.report));
        EXPECT_EQ(g_pQuadTree->loadedFromFile, c.loaded ? 1 : 0) << "never a mixture";
        if (c.loaded) {
            // The tree's own count says 1. A router of that size would have no nodes for the
            // markers 1 and 2.
            EXPECT_EQ(g_pRouter->GetNodeCount(), 3u) << "the marker file's count, not the tree's";
            EXPECT_EQ(g_pMarkerManager->GetMarkerPosition(1).y, 60.0f) << "loaded heights stay";
            EXPECT_EQ(g_pMarkerManager->GetMarker(2)->flags & RMF_ISOLATED, RMF_ISOLATED);
        } else if (c.noRouting) {
            // Without routing the level still gets working objects: one node, one marker and one
            // router node.
            EXPECT_EQ(g_pQuadTree->Nodes().size(), 1u);
            EXPECT_EQ(g_pMarkerManager->GetCount(), 1u);
            EXPECT_EQ(g_pRouter->GetNodeCount(), 1u);
            // The line runs from corner to corner of the whole square, so its being clear shows
            // that the single leaf is walkable throughout.
            EXPECT_EQ(g_pQuadTree->IsClearLine(FVEC3{g_pQuadTree->minX, 0, g_pQuadTree->minZ},
                                               FVEC3{g_pQuadTree->maxX, 0, g_pQuadTree->maxZ}),
                      1);
        } else {
            EXPECT_EQ(g_pRouter->GetNodeCount(), g_pQuadTree->markerCount) << "built: one node per marker";
            // A refusal is expected where both files were there to be refused. With one absent,
            // the table's own message is the thing to look for.
            if (c.tree != nullptr && c.marks != nullptr) {
                EXPECT_TRUE(Reported("navigation files of NavTest.env refused"));
            }
        }
        // The globals must be null again after the release, or the checks at the top of the next
        // round could be met by old pointers.
        FreeRoutingData();
        EXPECT_EQ(g_pQuadTree, nullptr);
        EXPECT_EQ(g_pMarkerManager, nullptr);
        EXPECT_EQ(g_pRouter, nullptr);
    }
    // A kept world keeps all three objects.
    WriteBytesTo("NavTest.qtd", QtdBytes(kPairTree));
    WriteBytesTo("NavTest.rmd", RmdBytes(kPairMarkers));
    env_->SetFlags(0);
    StartLevelRouting(*env_, 0);
    // The addresses are kept to tell the same objects from equal new ones. The tree file is then
    // deleted, so a start that did reload would have to build and would give a different tree.
    const CQuadTree* tree = g_pQuadTree;
    const CMarkerManager* markers = g_pMarkerManager;
    const CRouter* router = g_pRouter;
    std::remove("NavTest.qtd");
    StartLevelRouting(*env_, 1);
    EXPECT_EQ(g_pQuadTree, tree);
    EXPECT_EQ(g_pMarkerManager, markers);
    EXPECT_EQ(g_pRouter, router);
}

TEST_F(RoutingDataTest, LoadedQuadTreeMarkersGetTheirReverseLinksWhenTheirLeavesTouch) {
    // Two touching leaves and one far one; 0->1 touches (reverse added), 0->2 does not.
    WriteBytesTo("NavTest.qtd", QtdBytes("node 0 0 1 0 0 400\nnode 3 0 - -200 -200 200\nnode 3 1 - 200 -200 200\n"
                                       "node 3 0 - -200 200 200\nnode 3 2 - 200 200 200\nmarkers 3\n"));
    // Marker 0 lies in the south-west leaf and marker 1 beside it in the south-east one, both with
    // flag 1. Marker 2 lacks the flag, and its leaf meets that of marker 0 at one corner only.
    WriteBytesTo("NavTest.rmd", RmdBytes("marker -200 0 -200 flags 1\nlink 1\nlink 2\nmarker 200 0 -200 flags 1\n"
                                      "marker 200 0 200\n"));
    // Takes the name of the environment file and finds the two navigation files by its stem. The
    // reverse links are added during the load, so the table already has them when the call
    // returns.
    ASSERT_EQ(loadInRoutingData("NavTest.env"), 1);
    EXPECT_EQ(g_pMarkerManager->IsLinked(1, 0), 1);
    EXPECT_EQ(g_pMarkerManager->IsLinked(2, 0), 0) << "not a quad-tree marker";
}

// ---- Climb-box cache -----------------------------------------------------------------------

TEST_F(RoutingDataTest, TheClimbBoxCacheFollowsTheInstanceListAndKeepsOnlyTheLastLevel) {
    CClimbBoxCache cache;
    // The list ends with a null entry and can be walked before the first update, so readers need
    // no separate test for an empty cache.
    ASSERT_NE(cache.GetBoxes(), nullptr);
    EXPECT_EQ(cache.GetBoxes()[0], nullptr);
    cache.UpdateCache(env_.get());
    EXPECT_EQ(cache.GetCount(), 0) << "no box: the null entry alone";
    EXPECT_EQ(cache.GetBoxes()[0], nullptr);
    // One box has the flag alone, one has it beside another bit, and one instance lacks it. The
    // cache has to test the bit, not compare the whole flag word.
    CEnvInstance* a = env_->CreateInstance("boxA", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, kClimbBoxInstanceFlag);
    env_->CreateInstance("plain", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    CEnvInstance* b = env_->CreateInstance("boxB", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, kClimbBoxInstanceFlag | 1);
    cache.UpdateCache(env_.get());
    ASSERT_EQ(cache.GetCount(), 2);
    // The expected order is read from the environment's own list, so the test does not depend on
    // whether new instances join at the front or the back.
    std::vector<CEnvInstance*> order;
    for (CEnvInstance* i = env_->GetFirstInstance(); i != nullptr; i = i->nextInstance)
        if (i == a || i == b) order.push_back(i);
    EXPECT_EQ(cache.GetBoxes()[0], order[0]) << "the instance list's order";
    EXPECT_EQ(cache.GetBoxes()[1], order[1]);
    EXPECT_EQ(cache.GetBoxes()[2], nullptr);
    // The next level's world: only its own boxes.
    CEnvironment next(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEnvInstance* c = next.CreateInstance("boxC", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, kClimbBoxInstanceFlag);
    cache.UpdateCache(&next);
    ASSERT_EQ(cache.GetCount(), 1);
    EXPECT_EQ(cache.GetBoxes()[0], c);
    // The list has become shorter, so a null must now stand where the second box of the old world
    // was. Left there, that pointer would outlive its world.
    EXPECT_EQ(cache.GetBoxes()[1], nullptr);
}

}  // namespace navigationtest

// ---- Unit route state ----------------------------------------------------------------------

namespace navigationtest {

// Ties a clock, an environment and one instance together for the route tests. The marker table,
// tree and router are made in each test, and the globals are pointed at those locals.
class RouteStateTest : public testing::Test {
protected:
    void SetUp() override {
        // A fixed seed, so that whatever is drawn from the tables comes out alike on each run.
        SeedRandomTables(7);
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        saved_ = g_pEnvironment;
        g_pEnvironment = env_.get();
        instance_ = env_->CreateInstance("ground", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    }
    void TearDown() override {
        // These point at locals of the finished test, which no longer exist at this moment, so
        // they are cleared and not used. The environment stays alive until the fixture is
        // destroyed, after the global has been put back.
        g_pMarkerManager = nullptr;
        g_pQuadTree = nullptr;
        g_pEnvironment = saved_;
    }
    // Lays the router's path from start to goal (mode 1) into the route.
    int Lay(CMoveInfo& move, CRouter& router, const CMarkerManager& markers, uint32_t start, uint32_t goal, uint32_t flags,
            const FVEC3& end = FVEC3{5, 0, 5}) {
        // A millisecond passes before each search, so that several routes can be laid in a test
        // without the answer ROUTE_BUSY. What comes back is SetRoute's own result, 0 for a whole
        // route and 1 for one that was cut.
        clock_.clock().AdvanceMs(1);
        EXPECT_NE(router.Search(start, goal, 1, &markers), ROUTE_BUSY);
        return move.SetRoute(FVEC3{-1, 0, -1}, end, flags, &router);
    }
    std::vector<uint16_t> Entries(const CMoveInfo& move) const {
        std::vector<uint16_t> entries;
        for (uint32_t i = 0; i < move.GetLength(); ++i) entries.push_back(move.GetEntry(i));
        return entries;
    }
    GameClockScope clock_;
    std::unique_ptr<CEnvironment> env_;
    CEnvironment* saved_ = nullptr;
    CEnvInstance* instance_ = nullptr;
};

TEST_F(RouteStateTest, RoutesAreLaidWalkedAndReadAsTheFlagsSay) {
    // The way turns at marker 1, so the straight-run pass keeps it and the entries can be compared
    // one by one.
    auto m = Graph({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}, {"0-1", "1-2"});
    g_pMarkerManager = m.get();
    CRouter router(3);
    CMoveInfo move;
    EXPECT_EQ(move.GetWaypoint(), nullptr);
    ASSERT_EQ(Lay(move, router, *m, 0, 2, 0), 0);
    // The entry 0xFFFF is no marker. At the end of a route it means walking on from the last
    // marker to the destination, and at the beginning it stands for the start point.
    EXPECT_EQ(Entries(move), (std::vector<uint16_t>{0, 1, 2, 0xFFFF}));
    EXPECT_EQ(move.GetStatus(), MOVE_HAS_ROUTE);
    EXPECT_EQ(P(*move.GetWaypoint()), P(FVEC3{0, 0, 0})) << "an authored marker is steered to exactly";
    // Two values have to be kept apart here: 0xFFFF is a real entry, the walk-on after marker 2,
    // while -1 says that there is no entry. GetMarkerBefore uses 0xFFFF when nothing comes before.
    EXPECT_EQ(move.GetMarkerAfter(2), 0xFFFF);
    EXPECT_EQ(move.GetMarkerAfter(0xFFFF), -1) << "the last entry has none after it";
    EXPECT_EQ(move.GetMarkerBefore(0), 0xFFFF) << "the first entry has none before it";
    EXPECT_EQ(move.GetMarkerBefore(1), 0);
    // Answers 0 while entries remain. The route has four, so the first three calls move on and the
    // fourth ends it, which also clears the length and the marker last visited.
    EXPECT_EQ(move.Advance(1), 0);
    EXPECT_EQ(move.GetLastVisited(), 0);
    EXPECT_EQ(move.Advance(1), 0);
    EXPECT_EQ(move.Advance(1), 0);
    EXPECT_EQ(P(*move.GetWaypoint()), P(FVEC3{5, 0, 5})) << "the walk-on entry steers to the destination";
    EXPECT_EQ(move.IsOnLastLeg(), 1);
    EXPECT_EQ(move.Advance(1), 1) << "Advance on the last entry ends the route";
    EXPECT_EQ(move.GetStatus(), MOVE_HAS_NO_ROUTE);
    EXPECT_EQ(move.GetLength(), 0u);
    EXPECT_EQ(move.GetLastVisited(), 0xFFFF);

    // Begin at the start point, end at the last marker.
    ASSERT_EQ(Lay(move, router, *m, 0, 2, ROUTEF_FROM_START | ROUTEF_END_AT_MARKER), 0);
    EXPECT_EQ(Entries(move), (std::vector<uint16_t>{0xFFFF, 0, 1, 2}));
    // Ending at the marker replaces the destination passed in, (5, 0, 5), by the position of
    // marker 2, so reading the destination gives the point where the walk really ends.
    EXPECT_EQ(P(move.GetDestination()), P(FVEC3{100, 0, 100}));
    EXPECT_EQ(P(*move.GetWaypoint()), P(FVEC3{-1, 0, -1}));
    // No end entry; a direct route.
    ASSERT_EQ(Lay(move, router, *m, 0, 2, ROUTEF_NO_END_ENTRY), 0);
    EXPECT_EQ(Entries(move), (std::vector<uint16_t>{0, 1, 2}));
    move.SetDirectRoute(FVEC3{9, 0, 9});
    // A direct route has no entries at all. The destination alone steers, an index past the
    // entries gives that point, and the unit is on its last leg from the start.
    EXPECT_EQ(move.GetLength(), 0u);
    EXPECT_EQ(move.GetCurrentMarker(), 0xFFFF);
    EXPECT_EQ(move.IsOnLastLeg(), 1);
    EXPECT_EQ(P(move.GetRoutePoint(3)), P(FVEC3{9, 0, 9}));
    EXPECT_EQ(move.GetMarkerAfter(0), -1);
}

TEST_F(RouteStateTest, QuadTreeMarkersSpreadUnitsAndRaiseTheirCost) {
    std::unique_ptr<CQuadTree> tree = ReadQtd(QtdBytes(kSixteenLeaves));
    g_pQuadTree = tree.get();
    // Markers 0 and 1 stand at the centres of their leaves. Marker 2 lies outside the tree and
    // does not get the quad-tree flag, so it is the one to which neither the spreading nor the
    // cost applies.
    auto m = Graph({{-300, 0, -300}, {-100, 0, -300}, {500, 0, 500}}, {"0-1", "1-2"});
    m->GetMarker(0)->flags = RMF_QUADTREE;
    m->GetMarker(1)->flags = RMF_QUADTREE;
    g_pMarkerManager = m.get();
    CRouter router(3);
    CMoveInfo a, b;
    // Both routes run through marker 0, and each raises its cost factor, from 1 to 1.6 in total.
    // The higher cost cannot turn the second route away, since there is a single way from 0 to 1.
    ASSERT_EQ(Lay(a, router, *m, 0, 1, 0), 0);
    ASSERT_EQ(Lay(b, router, *m, 0, 1, 0), 0);
    EXPECT_FLOAT_EQ(m->GetMarker(0)->costFactor, 1.6f) << "two units through one marker";
    EXPECT_FLOAT_EQ(m->GetMarker(2)->costFactor, 1.0f);
    CMoveInfo c;
    ASSERT_EQ(Lay(c, router, *m, 0, 1, ROUTEF_NO_COST), 0);
    EXPECT_FLOAT_EQ(m->GetMarker(0)->costFactor, 1.6f) << "flag 8 raises nothing";
    // The steering point lies within 0.6 x the leaf's half size (100) of the marker, by the
    // route's random offset.
    for (CMoveInfo* move : {&a, &b}) {
        // A spread of 60 is 0.6 of the half size 100. An offset of 0.5 would steer to x = -270,
        // still well inside the leaf, which ends at -200.
        const FVEC3& w = *move->GetWaypoint();
        EXPECT_LE(std::fabs(w.x + 300.0f), 60.0f);
        EXPECT_LE(std::fabs(w.z + 300.0f), 60.0f);
        EXPECT_NEAR(w.x + 300.0f, 60.0f * move->GetRandomOffset().x, 1e-3f);
    }
    EXPECT_NE(a.GetWaypoint()->x, b.GetWaypoint()->x) << "two units, two offsets";
}

TEST_F(RouteStateTest, APathLongerThanTheBufferIsCutToAPartialRoute) {
    std::vector<FVEC3> points;
    std::vector<std::string> links;
    for (int i = 0; i < 600; ++i) {
        // Each point moves 10 along x and z swaps between 0 and 10, so no three in a row share a
        // coordinate. The straight-run pass therefore drops none, and the path is longer than the
        // route can hold.
        points.push_back(FVEC3{10.0f * static_cast<float>(i), 0, (i % 2) != 0 ? 10.0f : 0.0f});
        if (i > 0) links.push_back(std::to_string(i - 1) + "-" + std::to_string(i));
    }
    auto m = Graph(points, links);
    g_pMarkerManager = m.get();
    CRouter router(600);
    CMoveInfo move;
    // The counter lives as long as the process and other tests may have raised it, so the test
    // compares the difference.
    const uint32_t before = g_routesCut;
    clock_.clock().AdvanceMs(1);
    ASSERT_EQ(router.Search(0, 599, 1, m.get()), ROUTE_FOUND);
    ASSERT_EQ(Path(router).size(), 600u) << "a zigzag keeps every node";
    EXPECT_EQ(move.SetRoute(FVEC3{}, FVEC3{9999, 0, 0}, ROUTEF_FROM_START, &router), 1);
    EXPECT_EQ(move.GetLength(), kRouteEntries);
    EXPECT_EQ(move.GetEntry(0), 0xFFFF);
    // Entry 0 is the start point, so entry i holds marker i - 1, and the last of 500 entries holds
    // marker 498. Nothing is reserved for a walk-on entry, since walking straight to the far
    // destination from there would leave the graph.
    EXPECT_EQ(move.GetEntry(kRouteEntries - 1), 498) << "the route ends at the last marker it keeps";
    // The destination is moved to the place of marker 498 as well, at x = 4980, so that the unit
    // ends the partial route at a marker and not at the 9999 asked for.
    EXPECT_EQ(P(move.GetDestination()), P(m->GetMarkerPosition(498)));
    EXPECT_EQ(g_routesCut, before + 1);
}

TEST_F(RouteStateTest, ScansFindTheNearestVisibleMarkerThreeSightTestsAFrame) {
    // Marker 0 isolated, 1 at the scan point, 2 and 3 in sight range, 4 far away.
    auto m = Graph({{0, 0, 0}, {50.05f, 0, 0}, {400, 0, 0}, {0, 0, 400}, {5000, 0, 0}}, {"1-2", "2-3", "3-4"});
    // Marker 0 is set aside although it has no links anyway: the scan goes by the flag, which is
    // normally set by Validate, and that is not called here.
    m->GetMarker(0)->SetIsolated(1);
    g_pMarkerManager = m.get();
    CMoveInfo move;
    // Rays are counted from here on as a difference, so that a scan which needs none can be told
    // from one that casts.
    const uint32_t casts = env_->GetRayCastCount();
    EXPECT_EQ(move.ScanForNearestMarker(nullptr, FVEC3{50, 0, 0}, kScanBudget, 0), 0) << "no instance, no scan";
    EXPECT_EQ(move.ScanForNearestMarker(instance_, FVEC3{50, 0, 0}, 0, 0), 0) << "no budget";
    EXPECT_EQ(move.ScanForNearestMarker(instance_, FVEC3{50, 0, 0}, kScanBudget, 0), 1);
    // Marker 1 is 0.05 from the scan point. It still uses up one sight test of the frame, as the
    // count after the second scan shows, but no ray.
    EXPECT_EQ(env_->GetRayCastCount(), casts) << "a marker within 0.1 is seen without a ray";
    EXPECT_EQ(move.GetScanResult(0, 1), 1) << "the isolated marker 0 is skipped";
    EXPECT_EQ(move.GetNearestMarker(), 1);
    EXPECT_EQ(move.HasNearestMarker(), 1);
    EXPECT_EQ(move.IsScanValid(0, nullptr), 1);
    // Validity depends on how far the asker has moved since the scan: 50 units are accepted and
    // 100.1 are not. With null in place of a point, the distance is left out of the question.
    const FVEC3 near{50, 0, 50}, far{50, 0, 100.1f};
    EXPECT_EQ(move.IsScanValid(0, &near), 1);
    EXPECT_EQ(move.IsScanValid(0, &far), 0);

    // Far from every marker: nothing in sight range, so no sight test; the nearest by distance
    // stands in for the nearest visible.
    move.ResetScan(0);
    EXPECT_EQ(move.GetScanResult(0, 0), 0xFFFF) << "not complete";
    ASSERT_EQ(move.ScanForNearestMarker(instance_, FVEC3{3000, 0, 3000}, kScanBudget, 0), 1);
    EXPECT_EQ(m->GetSightTests(), 1u) << "only the first scan's close marker was tested";
    // From (3000, 3000) marker 4 is about 3606 away and markers 2 and 3 about 3970, so 4 is the
    // nearest by distance, and it is given for both kinds of result.
    EXPECT_EQ(move.GetScanResult(0, 1), 4);
    EXPECT_EQ(move.GetScanResult(0, 0), 4);

    // Ten units scanning in one frame share three sight tests; the next frame brings three more.
    m->Update();
    std::vector<std::unique_ptr<CMoveInfo>> units;
    for (int i = 0; i < 10; ++i) units.push_back(std::make_unique<CMoveInfo>());
    // The return values are ignored on purpose: with ten units and three tests most of these scans
    // cannot finish in this frame. What matters is that the sum over all units stops at the limit.
    for (auto& u : units) u->ScanForNearestMarker(instance_, FVEC3{200, 0, 200}, kScanBudget, 0);
    EXPECT_EQ(m->GetSightTests(), kSightTestsPerFrame);
    EXPECT_GT(env_->GetRayCastCount(), casts);
    m->Update();
    for (auto& u : units) u->ScanForNearestMarker(instance_, FVEC3{200, 0, 200}, kScanBudget, 0);
    EXPECT_EQ(m->GetSightTests(), kSightTestsPerFrame);

    // With no markers a scan completes at once with none.
    CMarkerManager none;
    g_pMarkerManager = &none;
    CMoveInfo empty;
    // An empty table gives a complete scan at once, and 0xFFFF then means that there is no marker
    // and not that the scan is still going.
    EXPECT_EQ(empty.ScanForNearestMarker(instance_, FVEC3{}, kScanBudget, 0), 1);
    EXPECT_EQ(empty.GetScanResult(0, 1), 0xFFFF);
    EXPECT_EQ(empty.HasNearestMarker(), 0);
}

TEST_F(RouteStateTest, EachScanCallIsRecordedWithTheMarkersItLookedAtAndReplaysToTheirNearest) {
    // Marker 0 isolated; the scan's sight test of marker 1 ends the first call, the second looks
    // at the rest, the third finds the scan complete and looks at none.
    auto m = Graph({{0, 0, 0}, {50.05f, 0, 0}, {400, 0, 0}, {0, 0, 400}, {5000, 0, 0}}, {"1-2", "2-3", "3-4"});
    m->GetMarker(0)->SetIsolated(1);
    g_pMarkerManager = m.get();
    CAIQueryRecorder recorder;
    // Installed just around the three scans, so the records hold nothing else.
    g_pAIQueryRecorder = &recorder;
    CMoveInfo move;
    // The scan point is about 250 from marker 1 and about 283 from markers 2 and 3. Marker 1 uses
    // the sight test that ends this call; the later ones are no nearer, and one ray in all is what
    // the recorder sees.
    EXPECT_EQ(move.ScanForNearestMarker(instance_, FVEC3{200, 0, 200}, kScanBudget, 0), 0);
    EXPECT_EQ(move.ScanForNearestMarker(instance_, FVEC3{200, 0, 200}, kScanBudget, 0), 1);
    EXPECT_EQ(move.ScanForNearestMarker(instance_, FVEC3{200, 0, 200}, kScanBudget, 0), 1);
    // Removed before the first fatal check. A test that stopped there would otherwise leave the
    // global pointing at a recorder that no longer exists.
    g_pAIQueryRecorder = nullptr;
    std::vector<AIQueryRecord> steps;
    for (const AIQueryRecord& r : recorder.records)
        if (r.kind == AIQUERY_MARKER_SCAN) steps.push_back(r);
    ASSERT_EQ(steps.size(), 2u);
    // Each record holds the first marker looked at in a and the number of markers in b. The two
    // calls cover 0 to 1 and 2 to 4, so together they take in the table of five without a gap or
    // an overlap.
    EXPECT_EQ(steps[0].a, 0u);
    EXPECT_EQ(steps[0].b, 2u) << "the isolated marker and the one sight-tested";
    EXPECT_EQ(steps[1].a, 2u);
    EXPECT_EQ(steps[1].b, 3u);
    EXPECT_EQ(recorder.rays, 1u) << "marker 1's sight ray";
    EXPECT_EQ(ReplayAIQuery(steps[0]), 1) << "the isolated marker is passed over";
    // Markers 2 and 3 are equally far from the scan point, and the replay gives the lower number.
    EXPECT_EQ(ReplayAIQuery(steps[1]), 2);
}

TEST_F(RouteStateTest, TheNearestMarkerFollowsItsLinks) {
    auto m = Graph({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {"0-1", "1-2"});
    g_pMarkerManager = m.get();
    CMoveInfo move;
    // The distance is worked out from the point passed in, 30 from marker 0, so it is right before
    // the first update.
    move.SetNearestMarker(0, FVEC3{0, 0, 30});
    EXPECT_FLOAT_EQ(move.GetNearestDistance(), 30.0f);
    // An update looks at the current marker's own links and moves to a nearer neighbour. From 0
    // that can only be 1, although 2 is closer to x = 190; a unit that has jumped far needs
    // several updates to catch up.
    move.UpdateNearestMarker(FVEC3{190, 0, 0});
    EXPECT_EQ(move.GetNearestMarker(), 1) << "one link a step";
    move.UpdateNearestMarker(FVEC3{190, 0, 0});
    EXPECT_EQ(move.GetNearestMarker(), 2);
    EXPECT_FLOAT_EQ(move.GetNearestDistance(), 10.0f);
    // Setting does not check the index against the table. The update has to, because it would
    // otherwise read the links of a marker that is not there.
    move.SetNearestMarker(7, FVEC3{});
    move.UpdateNearestMarker(FVEC3{});
    EXPECT_EQ(move.GetNearestMarker(), 7) << "an index beyond the table is left alone";
    move.ClearNearestMarker();
    EXPECT_EQ(move.HasNearestMarker(), 0);
    EXPECT_EQ(move.GetNearestDynamicIndex(), 0xFFFF);
}

}  // namespace navigationtest

// ---- Building from the world ---------------------------------------------------------------

namespace navigationtest {

// A 1000-unit square floor (surface 0, group 1) with a wall block of surface 1 (group 8, the
// group the build keeps units out of) over its north-east quarter. The world box adds 100 all
// round: a half extent of 600.
class BuildTest : public testing::Test {
protected:
    // The surfaces are installed before anything is placed, because the boxes refer to them by
    // index and their group decides where units may go.
    void SetUp() override {
        std::vector<surfacefile::Surface> list(2);
        list[0].name = "Floor";
        list[0].values[0] = 1;
        list[1].name = "Wall";
        list[1].values[0] = 8;
        const std::string text = surfacefile::WriteSurfaceFile(list);
        // The reader moves this cursor through the text, so the string has to live until the
        // reading is done.
        const char* cursor = text.c_str();
        ASSERT_EQ(surfaces_.Read(&cursor), 1);
        surfaces_.ArrayFromList(1);
        savedSurfaces_ = GetSurfaceManager();
        SetSurfaceManager(&surfaces_);
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        saved_ = g_pEnvironment;
        g_pEnvironment = env_.get();
        // The floor's top lies at height 0, which the lifted markers are measured from. The wall
        // begins at 10 and not at 0, so it stays clear of the other three quarters.
        Place(FVEC3{-500, -10, -500}, FVEC3{500, 0, 500}, 0);
        wall_ = Place(FVEC3{10, 0, 10}, FVEC3{500, 100, 500}, 1);
        // Run after both boxes are placed, since the size of the tree's root follows from the
        // world box.
        env_->ComputeWorldBox();
    }
    // The routing data goes first and the surfaces last, so neither the tree nor the instances
    // outlive what they were built from.
    void TearDown() override {
        FreeRoutingData();
        env_.reset();
        g_pEnvironment = saved_;
        SetSurfaceManager(savedSurfaces_);
    }
    // The maker wants half sizes round the origin and the instance wants a centre, so both are
    // worked out from the corners. The floor gets the half sizes (500, 5, 500) and the centre (0,
    // -5, 0).
    CEnvInstance* Place(const FVEC3& lo, const FVEC3& hi, uint16_t surface, uint32_t flags = 0) {
        CEnvObject* object = maker_.Box(Vec3Scale(Vec3Sub(hi, lo), 0.5f), surface);
        return env_->CreateInstance(nullptr, object, nullptr, Vec3Scale(Vec3Add(lo, hi), 0.5f), FVEC3{}, 0, flags);
    }
    CSurfaceManager surfaces_;
    CSurfaceManager* savedSurfaces_ = nullptr;
    queryworld::ObjectMaker maker_;
    std::unique_ptr<CEnvironment> env_;
    CEnvironment* saved_ = nullptr;
    CEnvInstance* wall_ = nullptr;
};

TEST_F(BuildTest, RootSizesAndCellValues) {
    struct Case {
        float unit, extent, half;
    } cases[] = {{75, 100, 150}, {75, 75, 75}, {75, 40, 75}, {75, 151, 300}, {15, 10500, 15360}};
    // The unit size is doubled until it reaches the extent, so that halving the root leads back
    // exactly to cells of the unit size. For 15 and 10500 ten doublings give 15360, as 7680 is too
    // small; an extent equal to the unit needs none.
    for (const Case& c : cases) EXPECT_EQ(QuadTreeRootHalf(c.unit, c.extent), c.half) << c.extent;
    int free = -1;
    float value = 0.0f;
    // The return value says whether the cell can be settled as one piece, and free then says which
    // way. A cell that holds both groups answers 0 and has to be split, even where the wall covers
    // it entirely, because the floor runs on beneath.
    EXPECT_EQ(QuadTreeCellValue(300, 300, 300, *env_, &free, &value), 0) << "floor and wall: mixed";
    EXPECT_EQ(QuadTreeCellValue(-300, -300, 300, *env_, &free, &value), 1);
    EXPECT_EQ(free, 1) << "floor only";
    EXPECT_EQ(value, 150.0f) << "the unit size doubled";
    EXPECT_EQ(QuadTreeCellValue(300, 300, 100, *env_, &free, &value), 0);
    // Far outside the world there is nothing to stand on. The cell is settled, but as not free, so
    // empty space does not become walkable ground.
    EXPECT_EQ(QuadTreeCellValue(-2000, -2000, 100, *env_, &free, &value), 1);
    EXPECT_EQ(free, 0) << "nothing at all: not free";
    env_->SetNavigationValues(75.0f, 1);
    QuadTreeCellValue(-300, -300, 300, *env_, &free, &value);
    // The value is the cell size the build may stop at: 75 x 2 = 150 normally and 75 x 4 = 300 in
    // the coarse setting. An instance with the small-cell flag, placed below, brings it back to 75
    // even in the coarse setting.
    EXPECT_EQ(value, 300.0f) << "coarse: four times";
    Place(FVEC3{-400, 0, -400}, FVEC3{-380, 10, -380}, 0, 0x400);
    QuadTreeCellValue(-300, -300, 300, *env_, &free, &value);
    EXPECT_EQ(value, 75.0f) << "a small-cell instance in the cell: the unit size";
}

TEST_F(BuildTest, TheBuildSplitsCollapsesLinksAndLiftsItsMarkers) {
    // The result is the new router, and the tree and marker table are set up with it.
    // FreeRoutingData in TearDown releases all three.
    ASSERT_EQ(constructRoutingData(*env_), g_pRouter);
    const CQuadTree& tree = *g_pQuadTree;
    // The floor ends at 500 and the world box adds 100. The root is 75 doubled three times,
    // exactly 600, so no band of empty space lies round it.
    ASSERT_EQ(env_->GetWorldMax().x, 600.0f);
    ASSERT_EQ(tree.Root()->half, 600.0f);
    EXPECT_EQ(tree.loadedFromFile, 0);
    // The root splits; its north-east quarter's four children are all blocked and collapse
    // back into one blocked leaf, counted once.
    ASSERT_EQ(tree.Nodes().size(), 5u);
    EXPECT_EQ(tree.blockedLeaves, 1u);
    EXPECT_EQ(tree.markerCount, 3u);
    // Blocked, yet it names a marker: a point inside the wall can thus be led to the nearest
    // walkable place. Markers 1 and 2 are both 600 from the centre of this leaf.
    const QuadNode* ne = tree.GetLeaf(QuadPoint{300, 300});
    ASSERT_NE(ne, nullptr);
    EXPECT_EQ(ne->half, 300.0f);
    EXPECT_FALSE(ne->IsWalkable());
    EXPECT_EQ(ne->marker, 1) << "nearest marker: south-east and north-west tie, the lower index";
    // Markers 0 (south-west), 1 (south-east), 2 (north-west), linked west, east, south, north.
    const CMarkerManager& m = *g_pMarkerManager;
    ASSERT_EQ(m.GetCount(), 3u);
    EXPECT_EQ(m.GetMarker(0)->flags & RMF_QUADTREE, RMF_QUADTREE);
    // Slots are filled in the order west, east, south, north, and sides without a walkable
    // neighbour take none. That order also decides between equal routes in the router, so it is
    // part of the result.
    EXPECT_EQ(m.GetLinkNeighbour(0, 0), 1) << "east first (no west)";
    EXPECT_EQ(m.GetLinkNeighbour(0, 1), 2) << "then north";
    // The neighbours' links back already exist when the reverse links are added. The check for an
    // existing link is what keeps the count at 2.
    EXPECT_EQ(m.GetMarker(0)->CountLinks(), 2) << "the reverse links added nothing twice";
    EXPECT_EQ(m.GetLinkNeighbour(1, 0), 0) << "west";
    EXPECT_EQ(m.GetLinkNeighbour(2, 0), 0) << "south";
    // Lifted onto the floor (top 0) plus 41.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.GetMarkerPosition(i).y, 41.0f) << i;
    EXPECT_EQ(m.GetMarkerPosition(1).x, 300.0f);
    EXPECT_EQ(m.GetMarkerPosition(1).z, -300.0f);
    EXPECT_EQ(g_pRouter->GetNodeCount(), 3u);
    // The line runs from north-west to south-east and meets the blocked leaf just at its corner,
    // the centre (0, 0). The next line, at z = 100, enters that leaf at x = 0 and is not clear.
    EXPECT_EQ(tree.IsClearLine(FVEC3{-500, 0, 500}, FVEC3{500, 0, -500}), 1) << "round the block's corner";
    EXPECT_EQ(tree.IsClearLine(FVEC3{-500, 0, 100}, FVEC3{500, 0, 100}), 0);
}

TEST_F(BuildTest, ReverseLinksFollowTheTouchingRule) {
    // Four markers on the built tree's leaves: 0 -> 1 touch (side by side), 0 -> 3 on the blocked
    // leaf (a quad-tree marker, but its leaf is not where the link expects), 0 -> 2 not flagged.
    constructRoutingData(*env_);
    // A table of its own, apart from the built one. AddReverseLinks looks up the leaves in the
    // global tree, so the build above is still needed.
    CMarkerManager m(4);
    m.SetMarkerPosition(0, FVEC3{-300, 0, -300});
    m.SetMarkerPosition(1, FVEC3{300, 0, -300});
    m.SetMarkerPosition(2, FVEC3{-300, 0, 300});
    // Far outside the tree, whose sides lie at 600, so the lookup of its leaf gives null and the
    // rule for touching leaves cannot hold.
    m.SetMarkerPosition(3, FVEC3{2000, 0, 2000});
    for (uint32_t i : {0u, 1u, 3u}) m.GetMarker(i)->SetQuadTreeMarker(1);
    m.AddLink(0, 1, 1.0f);
    m.AddLink(0, 2, 1.0f);
    m.AddLink(0, 3, 1.0f);
    m.AddReverseLinks();
    EXPECT_EQ(m.IsLinked(1, 0), 1);
    EXPECT_EQ(m.IsLinked(2, 0), 0) << "not a quad-tree marker";
    EXPECT_EQ(m.IsLinked(3, 0), 0) << "outside the tree: no leaf";
}

}  // namespace navigationtest

// ---- Route display -------------------------------------------------------------------------

namespace navigationtest {

// Stands in for a font and keeps what is printed in the world; the other calls do nothing or give
// a fixed value. A label drawn by another print function would thus be missing from prints and
// fail the test.
class RecordingFont : public CTextDisplayFont {
public:
    struct Print {
        std::u16string text;
        FVEC3 at;
    };
    std::vector<Print> prints;
    int32_t GetLineHeight() const override { return 10; }
    uint32_t GetColour() const override { return 0; }
    void SetColour(uint32_t) override {}
    int32_t MeasureLine(const char16_t*) const override { return 0; }
    int32_t GetLineGlyphHeight(const char16_t*) const override { return 0; }
    void PrintW(const char16_t*, int32_t, int32_t) override {}
    void PrintFormatted(const char16_t*, const TextRect&, uint32_t, uint32_t, int32_t) override {}
    void PrintFormattedA(const char*, const TextRect&, uint32_t, uint32_t, int32_t) override {}
    // The text is copied, since the caller may build its label in a local buffer and reuse it for
    // the next waypoint.
    void PrintInWorld(const char16_t* text, const FVEC3& position, int32_t) override { prints.push_back({text, position}); }
    float GetSpriteScale() const override { return 100.0f; }
    void SetSpriteScale(float) override {}
    void SetSpriteScaleMode(int32_t) override {}
};

// The two letters come from different sets. A mode of 3 gives X as the second letter but a dash as
// the first, and values outside the set, such as -1 or 4, give a dash on either side without
// spoiling the other letter.
TEST(RouteDisplay, WaypointsAreLabelledWithTheirTwoModes) {
    struct Case {
        int32_t mode, second;
        const char16_t* label;
    } cases[] = {{0, 0, u"PP"}, {1, 2, u"CS"}, {2, 3, u"SX"}, {-1, 3, u"-X"}, {3, -1, u"--"}, {0, 4, u"P-"}};
    for (const Case& c : cases) {
        // Room for two letters and the closing zero, which the comparison as a string depends on.
        char16_t label[3];
        WaypointModeLabel(c.mode, c.second, label);
        EXPECT_EQ(std::u16string(label), std::u16string(c.label)) << c.mode << " " << c.second;
    }
    CWaypointManager waypoints;
    const char* empty = "ENDWAYPTS";
    const char* cursor = empty;
    // Reads a list that holds nothing but its end word, so the two waypoints added next are the
    // numbers 0 and 1. The end pointer is the length of that word, nine characters.
    waypoints.Read(&cursor, empty + 9, 60, 0);
    waypoints.AddWaypoint(FVEC3{10, 0, 20}, FVEC3{0, 0, 1});
    waypoints.AddWaypoint(FVEC3{30, 5, 40}, FVEC3{0, 0, 1});
    RecordingFont font;
    // Without a font nothing is drawn and the count is 0; with one, the count is the number of
    // labels printed.
    EXPECT_EQ(DrawWaypointLabels(nullptr, &waypoints), 0);
    ASSERT_EQ(DrawWaypointLabels(&font, &waypoints), 2);
    ASSERT_EQ(font.prints.size(), 2u);
    // The waypoint stands at height 5 and its label 60 units higher, so the text does not cover
    // the point it names.
    EXPECT_EQ(font.prints[1].at.y, 65.0f) << "above the waypoint";
    char16_t expected[3];
    // The expected label is made from the modes the manager itself reports, so this part tests the
    // drawing and does not depend on which modes a new waypoint is given.
    WaypointModeLabel(waypoints.GetMode(0), waypoints.GetSecondMode(0), expected);
    EXPECT_EQ(font.prints[0].text, std::u16string(expected));
}

}  // namespace navigationtest
