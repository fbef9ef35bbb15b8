// Height maps: the file's checks (written by the ".hmp" writer, cut at every byte), heights and
// cell points in and around the grid, the two segment walks, the environment's load and its
// answer to the scene renderer, and a grid sampled from a world's ground.
#include <gtest/gtest.h>

#include "GroundWorldSupport.h"

#include "tools/owenv/GroundSampler.h"
#include "tools/owenv/GroundText.h"
#include "tools/owenv/HmpWriter.h"
#include "world/EnvSceneWorld.h"
#include "world/HeightMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace heightmaptest {

// Runs the height map reader and its queries on one hand-made grid, so expected numbers can be
// worked out on paper. hmpwriter turns a grid into file bytes, CHeightMap::Read takes them with a
// box, and queries map positions to cells by that box. The fixture gives query tests a freshly
// read map_; the file tests read into maps of their own. The world test goes full circle: it
// samples ground into a grid, writes the file, has the environment load it and compares cells with
// vertical casts.
constexpr int16_t B = hmpwriter::kBlocked;

// 4 x 3 cells over x 0..400, z 0..300 (default height -50); row z = 1 has a blocked cell at x = 2.
hmpwriter::Grid SmallGrid() {
    hmpwriter::Grid grid;
    grid.cellsX = 4;
    grid.cellsZ = 3;
    // Row by row with x running fastest, so cell (x, z) is entry z * 4 + x; the blocked one is
    // entry 1 * 4 + 2 = 6.
    grid.heights = {10, 20, 30, 40, 50, 60, B, 80, 90, 100, 110, 120};
    return grid;
}

class HeightMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> bytes = hmpwriter::Write(SmallGrid(), 1);
        ASSERT_EQ(map_.Read(bytes.data(), bytes.size(), kMin, kMax, "small.hmp"), 1);
    }
    // With this box the cells are 100 units wide both ways. The minimum y of -50 is also the
    // height expected outside the grid.
    static constexpr FVEC3 kMin{0, -50, 0};
    static constexpr FVEC3 kMax{400, 500, 300};
    CHeightMap map_;
};

TEST_F(HeightMapTest, ReadsColumnsIntoRows) {
    EXPECT_EQ(map_.cellsX, 4);
    EXPECT_EQ(map_.cellsZ, 3);
    EXPECT_EQ(map_.CellHeight(1, 0), 20);
    EXPECT_EQ(map_.CellHeight(0, 1), 50);
    EXPECT_EQ(map_.CellHeight(2, 1), B);
    EXPECT_EQ(map_.CellHeight(3, 2), 120);
    EXPECT_EQ(map_.boxSize.y, 550.0f);
}

TEST_F(HeightMapTest, HeightsAndCellPoints) {
    struct Case {
        const char* what;
        FVEC3 point;
        float height;
    };
    // {150, 0, 250} falls in cell (1, 2), entry 9, height 100. The points below the minimum fit an
    // index cut toward zero: -0.5 / 100 gives 0, a real cell, but -100.5 / 100 gives -1, outside.
    // The last point's coordinates are too large for a 32-bit index.
    const Case cases[] = {
        {"inside", {150, 0, 250}, 100},
        {"exactly at the box maximum x: outside", {400, 0, 50}, -50},
        {"slightly below the minimum: cell 0", {-0.5f, 0, 50}, 10},
        {"one more cell below: outside", {-100.5f, 0, 50}, -50},
        {"beyond the last row", {50, 0, 300}, -50},
        {"far away", {-1e30f, 0, 1e30f}, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(map_.GetHeight(c.point), c.height);
    }
    FVEC3 out;
    // The y of 999 plays no part: out is the minimum corner of cell (1, 2), with that cell's
    // height as y.
    map_.GetCellPoint(out, FVEC3{150, 999, 250});
    EXPECT_EQ(out.x, 100.0f);
    EXPECT_EQ(out.z, 200.0f);
    EXPECT_EQ(out.y, 100.0f);
    map_.GetCellPoint(out, FVEC3{450, 0, 10});
    EXPECT_EQ(out.x, 400.0f);
    EXPECT_EQ(out.y, -50.0f);
    CHeightMap empty;
    EXPECT_EQ(empty.GetHeight(FVEC3{1, 2, 3}), 0.0f);
}

TEST_F(HeightMapTest, SegmentWalks) {
    struct Case {
        const char* what;
        bool clip;  // ClipToOpenGround, else IntersectSegment
        FVEC3 start;
        FVEC3 end;
        FVEC3 expected;
    };
    // In the third case y stays 25 over heights 10, 20 and 30, so the third cell is the first with
    // ground above the segment; the answer is the entry of the second cell, x = 100, not the
    // crossing at x = 200. In the open clip y rises 30 over 300 units of x, so at x = 300, 250
    // units along, it is 25.
    const Case cases[] = {
        {"inside one cell: the end on that cell's height", false, {150, 200, 50}, {180, 300, 80}, {180, 20, 80}},
        {"the first boundary leads into the other answer: the start", false, {50, 15, 50}, {250, 15, 50},
         {50, 15, 50}},
        {"a later cell gives the other answer: entry of the cell before", false, {50, 25, 50}, {350, 25, 50},
         {100, 25, 50}},
        {"along z: entry of the cell before", false, {50, 55, 50}, {50, 55, 250}, {50, 55, 100}},
        {"vertical: the end on the ground", false, {150, 500, 150}, {150, -100, 150}, {150, 60, 150}},
        {"no change of answer: the end", false, {50, 500, 50}, {350, 400, 250}, {350, 400, 250}},
        {"leaving the grid: entry of the cell before", false, {350, 100, 50}, {650, 100, 50}, {350, 100, 50}},
        {"clip: x extent inside one open cell: the start", true, {110, 0, 10}, {150, 0, 20}, {110, 0, 10}},
        {"clip: no x extent: the end", true, {150, 0, 10}, {150, 0, 250}, {150, 0, 250}},
        {"clip: from a blocked cell: the start", true, {250, 0, 150}, {350, 0, 150}, {250, 0, 150}},
        {"clip: open all the way: where it enters the end's cell", true, {50, 0, 50}, {350, 30, 50},
         {300, 25, 50}},
        {"clip: stopped by a blocked cell", true, {50, 0, 150}, {350, 0, 150}, {100, 0, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FVEC3 out;
        if (c.clip) {
            map_.ClipToOpenGround(out, c.start, c.end);
        } else {
            map_.IntersectSegment(out, c.start, c.end);
        }
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-3f);
    }
    // Without a grid both calls give the end point. The two ends differ in x, so the second check
    // cannot pass on what the first call left in out.
    CHeightMap empty;
    FVEC3 out;
    empty.IntersectSegment(out, FVEC3{1, 2, 3}, FVEC3{4, 5, 6});
    EXPECT_EQ(out.x, 4.0f);
    empty.ClipToOpenGround(out, FVEC3{1, 2, 3}, FVEC3{7, 5, 6});
    EXPECT_EQ(out.x, 7.0f);
}

TEST(HeightMapFileTest, BadFilesLeaveNoHeightsWithAReport) {
    queryworld::QueryReportLog log;
    // Ten header bytes, then 16 zero bytes: room for eight heights, so a cell count wrongly worked
    // out as tiny would find enough data.
    auto header = [](uint16_t version, int32_t nx, int32_t nz) {
        ByteWriter out;
        out.U16(version);
        out.I32(nx);
        out.I32(nz);
        std::vector<uint8_t> bytes = out.Buffer();
        bytes.resize(bytes.size() + 16, 0);  // a few heights' worth behind the header
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // In 32 bits 0x10000 * 0x10000 wraps to 0 and 0x7fffffff squared wraps to 1; either count
    // would seem to fit the bytes present.
    const Case cases[] = {
        {"version 2", hmpwriter::Write(SmallGrid(), 2)},
        {"no cells along x", header(1, 0, 3)},
        {"negative cells along z", header(1, 2, -3)},
        {"sizes whose product overflows 32 bits", header(0, 0x10000, 0x10000)},
        {"largest sizes", header(1, 0x7fffffff, 0x7fffffff)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHeightMap map;
        // The cases share the log, so a report left from an earlier one would satisfy the check
        // below.
        log.lines.clear();
        EXPECT_EQ(map.Read(c.bytes.data(), c.bytes.size(), FVEC3{}, FVEC3{100, 100, 100}, "bad.hmp"), 0);
        EXPECT_FALSE(map.HasHeights());
        EXPECT_EQ(map.cellsX, 0);
        EXPECT_TRUE(log.Has("bad.hmp"));
    }
    // Cut at every byte.
    const std::vector<uint8_t> good = hmpwriter::Write(SmallGrid(), 0);
    // Lengths 0 to 33 include cuts inside the header, the bare header at 10, and heights split
    // between their two bytes.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        CHeightMap map;
        EXPECT_EQ(map.Read(cut.data(), cut.size(), FVEC3{}, FVEC3{400, 100, 300}, "cut.hmp"), 0);
        EXPECT_FALSE(map.HasHeights());
    }
    CHeightMap map;
    // The uncut bytes load, so the refusals above came from the missing tail. This also covers
    // version 0.
    EXPECT_EQ(map.Read(good.data(), good.size(), FVEC3{}, FVEC3{400, 100, 300}, "good.hmp"), 1);
}

TEST(HeightMapTextTest, TheDumpShowsHeaderGridAndTheHeightAtAPoint) {
    const std::vector<uint8_t> bytes = hmpwriter::Write(SmallGrid(), 1);
    const float at[2] = {150, 250};
    const std::string text = groundtext::HmpDump(bytes.data(), bytes.size(), FVEC3{0, -50, 0}, FVEC3{400, 0, 300}, at);
    // 10 header bytes plus 12 heights of 2 bytes each make 34.
    EXPECT_NE(text.find("version 1 cells 4 x 3, 34 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("10 20 30 40\n50 60 # 80\n90 100 110 120\n"), std::string::npos) << text;
    EXPECT_NE(text.find("height at 150.0 250.0: 100.0 (cell corner 100.0 200.0)"), std::string::npos) << text;
    const std::vector<uint8_t> refused = hmpwriter::Write(SmallGrid(), 2);
    EXPECT_NE(groundtext::HmpDump(refused.data(), refused.size(), FVEC3{}, FVEC3{}, nullptr).find("refused"),
              std::string::npos);
}

TEST(HeightMapTextTest, GridTextReadsBackAndRefusesRaggedRows) {
    hmpwriter::Grid grid;
    std::string error;
    ASSERT_TRUE(hmpwriter::FromText(hmpwriter::ToText(SmallGrid()), grid, error)) << error;
    EXPECT_EQ(grid.heights, SmallGrid().heights);
    EXPECT_EQ(grid.cellsX, 4);
    EXPECT_TRUE(hmpwriter::FromText("; a comment\n1 2\n# 4\n", grid, error));
    EXPECT_EQ(grid.At(0, 1), B);
    // Refused in turn: rows of unequal length, a value above int16_t's 32767, a word that is no
    // number, and text without any row.
    EXPECT_FALSE(hmpwriter::FromText("1 2\n3\n", grid, error));
    EXPECT_FALSE(hmpwriter::FromText("1 40000\n", grid, error));
    EXPECT_FALSE(hmpwriter::FromText("1 x\n", grid, error));
    EXPECT_FALSE(hmpwriter::FromText("\n", grid, error));
}

class HeightMapWorldTest : public groundworld::GroundWorldTest {};

TEST_F(HeightMapWorldTest, TheEnvironmentLoadsItOverTheWorldBoxAndAnswersTheRenderer) {
    FinishYard();
    CEnvSceneWorld scene(env_.get());
    const FVEC3 start{500, 100, 0};
    const FVEC3 end{500, -100, 0};
    EXPECT_EQ(env_->LoadHeightMap(), 0);  // no file
    EXPECT_EQ(env_->GetHeightMap(), nullptr);
    EXPECT_EQ(scene.IntersectHeightMap(start, end).y, -100.0f);

    hmpwriter::Grid grid;
    std::string error;
    ASSERT_TRUE(groundsampler::Sample(*env_, grid, error)) << error;
    worldtest::WriteFile("Yard.hmp", hmpwriter::Write(grid, 1));
    ASSERT_EQ(env_->LoadHeightMap(), 1);
    const CHeightMap* map = env_->GetHeightMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->boxMinimum.x, env_->GetWorldMin().x);
    // The same segment as before the load, now ending on the ground at y = 0 instead of running on
    // to -100.
    EXPECT_NEAR(scene.IntersectHeightMap(start, end).y, 0.0f, 1e-3f);
    // At the minimum corner of every cell the grid agrees with a vertical cast there.
    int grounded = 0;
    for (int32_t z = 0; z < map->cellsZ; ++z) {
        for (int32_t x = 0; x < map->cellsX; ++x) {
            // The 100 here must match the sampled grid's cell size, or the corners would drift
            // away from their cells.
            const FVEC3 corner{map->boxMinimum.x + x * 100.0f, 0, map->boxMinimum.z + z * 100.0f};
            FVEC3 cell;
            map->GetCellPoint(cell, corner);
            _HITINFO hit;
            if (env_->CastVerticalRay(corner.x, corner.z, hit) == 0) {
                EXPECT_EQ(cell.y, B) << x << " " << z;  // no ground: blocked
            } else {
                ++grounded;
                EXPECT_NEAR(cell.y, hit.hitPoint.y, 1.0f) << x << " " << z;
            }
        }
    }
    // Keeps the loop from passing on a world without ground, where all cells would simply be
    // blocked.
    EXPECT_GT(grounded, map->cellsX * map->cellsZ / 2);
    EXPECT_NEAR(map->GetHeight(FVEC3{-500, 0, 0}), groundworld::kLedgeTop, 1.0f);

    // A refused file leaves the level without one.
    worldtest::WriteFile("Yard.hmp", hmpwriter::Write(grid, 2));
    // A good grid is still loaded here, so the null pointer below shows that a failed load drops
    // it.
    EXPECT_EQ(env_->LoadHeightMap(), 0);
    EXPECT_EQ(env_->GetHeightMap(), nullptr);
}

}  // namespace heightmaptest
