// The region section and the region queries. Sections are written from the section's field table
// (the writer below, gated by version like the format), not by the reader under test.
#include <gtest/gtest.h>

#include "GameStateTestSupport.h"

#include "Core/Hash.h"
#include "world/RegionManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds region sections as text, feeds them to the manager under test and compares the stored
// regions, point queries, lookups and the flat array with values worked out by hand. The two
// region writers produce a box or a sphere, WriteSection puts the count in front and the end word
// behind, and ReadSection runs the reader and returns what it left over. The writers add the extra
// number lines by version on their own, so a mistake in the reader's version handling cannot hide
// in its input.
std::string WriteBoxRegion(int version, const std::string& name, const std::string& angles,
                           const std::string& position, const std::string& minCorner, const std::string& maxCorner)
{
    std::string out = "REGION \"" + name + "\" 0\n " + angles + "\n " + position + "\n " + minCorner + "\n " +
                      maxCorner + "\n";
    if (version >= 32 && version <= 70) out += " 1 2 3 4\n";
    if (version >= 65 && version <= 70) out += " 5\n";
    return out;
}

std::string WriteSphereRegion(int version, const std::string& name, const std::string& sphere)
{
    std::string out = "REGION \"" + name + "\" 1\n " + sphere + "\n";
    if (version >= 32 && version <= 70) out += " 1 2 3 4\n";
    if (version >= 65 && version <= 70) out += " 5\n";
    return out;
}

// The count comes from the vector and so matches the regions that follow; tests that need a false
// count write their text by hand.
std::string WriteSection(const std::vector<std::string>& regions)
{
    std::string out = std::to_string(regions.size()) + "\n";
    for (const std::string& region : regions) out += region;
    return out + "ENDREGIONS\n";
}

// Reads the section and answers the text left after it.
std::string ReadSection(CRegionManager& manager, const std::string& text, int version)
{
    const char* cursor = text.c_str();
    // Read moves the cursor, so the returned string starts at the first character it did not
    // consume. A fatal ASSERT cannot stand here, because gtest allows it only in functions that
    // return void.
    EXPECT_EQ(manager.Read(&cursor, text.c_str() + text.size(), version), 1);
    return cursor;
}

// A box, a sphere and a second box whose name differs from the first only in case. The first box
// spans 100 - 10 to 100 + 30 in x, -2 to 8 in y and 30 to 90 in z; the point tests rely on these
// numbers.
std::vector<std::string> Yard(int version)
{
    return {WriteBoxRegion(version, "Yard", "0 0 0", "100 0 50", "-10 -2 -20", "30 8 40"),
            WriteSphereRegion(version, "Well", "5 6 7 10"),
            WriteBoxRegion(version, "yard", "0 90 0", "0 0 0", "-10 -10 -10", "10 10 10")};
}

}  // namespace

TEST(RegionManagerTest, SectionAtEveryLayout)
{
    // The versions sit on both sides of each change in the layout: four extra numbers come in at
    // 32, a fifth at 65, and both are gone again at 71.
    for (int version : {0, 31, 32, 64, 65, 70, 71, 99}) {
        SCOPED_TRACE(version);
        CRegionManager manager;
        gamestate::ReportCatcher reports;
        // The cursor has to stop right behind the end word, so the line break is still there. A
        // wrong number of values read at some version would show up here or in the reports.
        EXPECT_EQ(ReadSection(manager, WriteSection(Yard(version)) + "NEXT", version), "\nNEXT");
        EXPECT_TRUE(reports.lines.empty());
        ASSERT_EQ(manager.GetCount(), 3);
        const _REGION* yard = manager.GetRegion(0);
        const _REGION* well = manager.GetRegion(1);
        ASSERT_NE(yard, nullptr);
        ASSERT_NE(well, nullptr);
        EXPECT_EQ(yard->kind, REGION_BOX);
        EXPECT_EQ(yard->nameHash, CalcHash("Yard"));
        EXPECT_EQ(well->kind, REGION_SPHERE);
        EXPECT_EQ(well->sphere.radius, 10.0f);
        // Zero is expected at each version, also at 32 to 70 where the text carries 1 2 3 4 behind
        // the sphere.
        EXPECT_EQ(well->scriptWords[1], 0u);
        EXPECT_EQ(manager.GetRegion(3), nullptr);
        EXPECT_EQ(manager.HasListChanged(), 0);
    }
}

TEST(RegionManagerTest, PointTestsAndShapes)
{
    CRegionManager manager;
    ReadSection(manager, WriteSection(Yard(99)), 99);
    const _REGION* yard = manager.GetRegion(0);
    const _REGION* well = manager.GetRegion(1);

    // With no turn the box spans P + minimum to P + maximum.
    EXPECT_FLOAT_EQ(yard->box.centre.x, 110.0f);
    EXPECT_FLOAT_EQ(yard->box.centre.y, 3.0f);
    EXPECT_FLOAT_EQ(yard->box.centre.z, 60.0f);
    EXPECT_FLOAT_EQ(yard->box.halfExtents.z, 30.0f);
    EXPECT_EQ(IsPointInRegion(yard, FVEC3{90, -2, 30}), 1);   // on a corner
    EXPECT_EQ(IsPointInRegion(yard, FVEC3{130, 8, 90}), 1);   // on the far corner
    // The far z face is at 90, so 94 lies 4 beyond it and still counts as inside, while 100 is 10
    // beyond it and does not.
    EXPECT_EQ(IsPointInRegion(yard, FVEC3{110, 3, 94}), 1);   // within the face tolerance
    EXPECT_EQ(IsPointInRegion(yard, FVEC3{110, 3, 100}), 0);
    // A box region's sphere holds its centre and the length of its half extents.
    EXPECT_FLOAT_EQ(yard->sphere.centre.x, 110.0f);
    EXPECT_FLOAT_EQ(yard->sphere.radius, std::sqrt(20.0f * 20.0f + 5.0f * 5.0f + 30.0f * 30.0f));

    // On the sphere's surface is outside.
    EXPECT_EQ(IsPointInRegion(well, FVEC3{15, 6, 7}), 0);
    EXPECT_EQ(IsPointInRegion(well, FVEC3{14.9f, 6, 7}), 1);
    // The points are random, so only their place is checked, over 50 draws. The sphere's limit of
    // 10.001 leaves room for float rounding around the radius of 10.
    for (int i = 0; i < 50; ++i) {
        FVEC3 point;
        EXPECT_EQ(manager.RandomPointIn(well, point), 1);
        EXPECT_LE(Vec3Length(Vec3Sub(point, well->sphere.centre)), 10.001f);
        EXPECT_EQ(manager.RandomPointIn(yard, point), 1);
        EXPECT_EQ(IsPointInRegion(yard, point), 1);
    }

    // An unknown kind is kept but never inside and has no random point.
    gamestate::ReportCatcher reports;
    // The same manager is read again, so a count of 1 also shows that the three earlier regions
    // are gone. The odd region has no shape values, and Read still answers 1.
    ReadSection(manager, "1 REGION Odd 4 ENDREGIONS", 99);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_TRUE(reports.Contains("unknown kind 4"));
    FVEC3 point{1, 2, 3};
    EXPECT_EQ(manager.RandomPointIn(manager.GetRegion(0), point), 0);
    // A refused request must leave the caller's point as it was.
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(IsPointInRegion(manager.GetRegion(0), FVEC3{0, 0, 0}), 0);
    EXPECT_EQ(IsPointInRegion(nullptr, FVEC3{0, 0, 0}), 0);
}

TEST(RegionManagerTest, LookupsAndTheArray)
{
    CRegionManager manager;
    std::vector<std::string> regions = Yard(99);
    // A second region with the name of region 1 but radius 1. Both lookups below must answer the
    // first one in list order.
    regions.push_back(WriteSphereRegion(99, "Well", "0 0 0 1"));
    ReadSection(manager, WriteSection(regions), 99);
    EXPECT_EQ(manager.FindRegion(CalcHash("Well")), manager.GetRegion(1));
    EXPECT_EQ(manager.IndexOf(CalcHash("Well")), 1);
    EXPECT_EQ(manager.FindRegionByName("yard"), manager.GetRegion(2));  // names keep their case
    EXPECT_EQ(manager.FindRegionByName("Gate"), nullptr);
    EXPECT_EQ(manager.IndexOf(CalcHash("Gate")), -1);

    EXPECT_EQ(manager.GetArray(), nullptr);
    // With 0 the list survives the copy into the array; with 1, further down, the list is empty
    // afterwards and only the array holds the regions.
    manager.ArrayFromList(0);
    ASSERT_EQ(manager.GetArrayCount(), 4);
    EXPECT_EQ(manager.GetArray()[3].sphere.radius, 1.0f);
    EXPECT_EQ(manager.GetRegion(3)->sphere.radius, 1.0f);  // the list stays

    _REGION extra;
    extra.kind = REGION_SPHERE;
    // The result is the new region's index, 4 behind 0 to 3. Adding also makes the array count as
    // not built, so it has to be made again.
    EXPECT_EQ(manager.Add(extra), 4);
    EXPECT_EQ(manager.IsArrayBuilt(), 0);
    manager.ArrayFromList(1);
    EXPECT_EQ(manager.GetArrayCount(), 5);
    EXPECT_EQ(manager.GetRegion(0), nullptr);

    // Reading again replaces everything.
    ReadSection(manager, WriteSection({WriteSphereRegion(99, "Pond", "1 1 1 2")}), 99);
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetArray(), nullptr);
    EXPECT_EQ(manager.FindRegionByName("Well"), nullptr);
}

TEST(RegionManagerTest, LyingCountsAndCutTexts)
{
    gamestate::ReportCatcher reports;
    CRegionManager manager;
    // The text claims two billion regions but holds one. The count must be reported and held down
    // instead of being used as a size.
    ReadSection(manager, "2000000000 REGION A 1 0 0 0 5 ENDREGIONS", 99);
    EXPECT_LE(manager.GetCount(), 4);
    EXPECT_TRUE(reports.Contains("cannot fit"));
    ReadSection(manager, "-7 ENDREGIONS", 99);
    EXPECT_EQ(manager.GetCount(), 0);

    const std::string whole = WriteSection(Yard(70)) + "NEXT";
    // Cuts the text at each length from empty to one short of whole. The copy holds just the cut
    // part and a terminator, so the reader has nothing valid behind it, and the cursor may not
    // pass the cut.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<char> text(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        text.push_back('\0');
        const char* cursor = text.data();
        EXPECT_EQ(manager.Read(&cursor, text.data() + cut, 70), 1);
        EXPECT_LE(cursor, text.data() + cut);
        EXPECT_LE(manager.GetCount(), 3);
    }
}
