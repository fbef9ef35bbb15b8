// The octree tools: listings written as ".OCT" files (hostile ones too) and dumped, the level
// writer's trees for two rooms, and rays and sweeps described as owenv prints them.
#include <gtest/gtest.h>

#include "QueryTestSupport.h"

#include "platform/os/Os.h"
#include "tools/owenv/OctText.h"
#include "tools/owenv/OctWriter.h"
#include "tools/owenv/WorldProbe.h"
#include "world/OcTree.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace octtooltest {

// A root of half size 2 around (10, 0, 0) with eight children; leaves in pre-order.
const char kNineNodes[] =
    "zone\n"
    "node 2 10 0 0 child 1\n"
    "node 1 9 -1 -1\nnode 1 11 -1 -1\nnode 1 9 1 -1\nnode 1 11 1 -1\n"
    "node 1 9 -1 1\nnode 1 11 -1 1\nnode 1 9 1 1\nnode 1 11 1 1\n"
    "leaf\nleaf 1\nleaf\nleaf 0 1\nleaf\nleaf\nleaf\nleaf\nleaf 7\n";

// The tests take env_, maker_, rooms_ and Finish from the base fixture and add no state of their
// own.
class OctToolTest : public queryworld::QueryWorldTest {};

// Follows one listing through the writer, the loader and the dump, then feeds damaged listings to
// the loader and the dump, which must both refuse them.
TEST_F(OctToolTest, ListingsBecomeFilesTheLoaderReadsAndTheDumpShows) {
    // Main list: hall (a zone root), crate.
    CEnvInstance* crate = env_->CreateInstance("crate", nullptr, nullptr, FVEC3{}, FVEC3{}, 2, 0);
    // Made after crate, yet expected as index 0 below: leaf numbers follow the order of the main
    // list, not the order of these calls.
    CEnvInstance* hall = env_->CreateInstance("hall", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    hall->CreateZone();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(octtext::Write(kNineNodes, bytes, error)) << error;
    // The first word of the file, the node count, nine nodes of 24 bytes, nine leaf counts and the
    // four listed indices (1, then 0 and 1, then 7) give 276 bytes.
    EXPECT_EQ(bytes.size(), 4u + 4u + 9u * 24u + 9u * 4u + 4u * 4u);
    worldtest::WriteFile("Rooms.OCT", bytes);
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    // Leaves come in pre-order, the root's first, so children[2] has the fourth one, "leaf 0 1",
    // and its second entry is index 1, the crate.
    EXPECT_EQ(hall->zone->octree->children[2].GetLeaf()->instances[1], crate);

    const std::string dump = octtext::Dump(bytes.data(), bytes.size(), env_.get());
    // The box is the root's centre plus and minus its half size: 10 - 2 = 8 to 10 + 2 = 12 in x.
    EXPECT_NE(dump.find("zone 0 at offset 4: 9 nodes, box 8 -2 -2 .. 12 2 2"), std::string::npos) << dump;
    // The child offset counts bytes from the first node, so child 1 is written as 1 * 24.
    EXPECT_NE(dump.find("node 0 centre 10 0 0 half 2 child offset 24 leaves 0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("leaves 2 0=" + std::string(hall->GetName().c_str()) + " 1=" + crate->GetName().c_str()),
              std::string::npos)
        << dump;
    // The world has two instances, so index 7 names none; the file still loads.
    EXPECT_NE(dump.find("leaves 1 7=none"), std::string::npos) << dump;

    struct Case {
        const char* what;
        std::string listing;
        const char* report;
    };
    const std::string nine = kNineNodes;
    // Twelve nodes would need 8 + 12 * 24 = 296 bytes of a 276-byte file. A file ending at byte
    // 250 breaks off inside the fourth leaf, which starts at 240 and needs 12 bytes. The last case
    // claims nine indices and gives one.
    const Case cases[] = {
        {"node count past the end", "zone 12\n" + nine.substr(5), "node count 12"},
        {"misaligned child", "zone\nnode 2 10 0 0 offset 25\n" + nine.substr(nine.find("node 1 9 -1 -1")), "multiple of 24"},
        {"a child pointing back at itself", "zone\nnode 2 10 0 0 child 1\nnode 1 9 -1 -1 child 1\n" + nine.substr(nine.find("node 1 11 -1 -1")),
         "points back"},
        {"leaf count past the end", nine + "cut 250\n", "leaf count"},
        {"a lying leaf count", nine.substr(0, nine.find("leaf 7")) + "leafcount 9 7\n", "leaf count 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The writer must accept these listings, since the damage is meant to reach the file for
        // the readers to find.
        ASSERT_TRUE(octtext::Write(c.listing, bytes, error)) << error;
        const std::string text = octtext::Dump(bytes.data(), bytes.size(), nullptr);
        EXPECT_NE(text.find("refused: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.report), std::string::npos) << text;
        worldtest::WriteFile("Rooms.OCT", bytes);
        // The loader gets the same bytes as the dump, so the two must agree on what is refused.
        EXPECT_EQ(env_->LoadOcTrees(), 0);
    }
    EXPECT_FALSE(octtext::Write("zone\nnode 1 2\n", bytes, error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
}

TEST_F(OctToolTest, TheLevelWriterSortsEachZonesStaticInstancesIntoItsTree) {
    const queryworld::TwoRooms rooms = queryworld::BuildTwoRooms(*env_, maker_);
    worldtest::WriteFile("Rooms.OCT", queryworld::OctFileOf(*env_));
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    // Both rooms are checked alone, so an instance sorted into the other room's tree shows up as a
    // stranger here.
    for (CEnvInstance* root : {rooms.roomA, rooms.roomB}) {
        const CZone& zone = *root->zone;
        std::set<CEnvInstance*> listed;
        // The limits below hold only if the file was written with these same default parameters.
        const octwriter::Params params;
        for (uint32_t n = 0; n < zone.octreeNodeCount; ++n) {
            const COcTree& node = zone.octree[n];
            const COcTreeLeaf* leaf = node.GetLeaf();
            if (leaf == nullptr) continue;
            // A leaf lists more than the set number only when it may not be split further.
            if (leaf->count > params.maxLeafItems) {
                EXPECT_LE(node.halfSize, params.minHalfSize + 1e-3f);
            }
            // A set, because an instance that reaches into several leaves may be listed in each of
            // them.
            for (uint32_t i = 0; i < leaf->count; ++i) listed.insert(leaf->instances[i]);
        }
        // Every static child of the root, and nothing of the other zone or the mover.
        for (CEnvInstance* child = root->firstChild; child != nullptr; child = child->nextSibling) {
            EXPECT_EQ(listed.count(child), child->IsMover() ? 0u : 1u) << child->GetName().c_str();
        }
        for (CEnvInstance* instance : listed) EXPECT_EQ(instance->GetRoot(), root);
    }
    // A tree left as a single node could pass the checks above; this shows that room A was really
    // split.
    EXPECT_GT(rooms.roomA->zone->octreeNodeCount, 1u);
}

// Ray and Sweep return text, so the numbers are checked as they are printed. A search with rfind
// at position 0 asks whether the text starts with the given words.
TEST_F(OctToolTest, RaysAndSweepsAreDescribedAsTheToolPrintsThem) {
    rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
    const queryworld::TwoRooms& rooms = rooms_;
    Finish();
    const FVEC3 start{-300, 150, 50};
    CEnvInstance* zone = worldprobe::ZoneAt(*env_, start);
    EXPECT_EQ(zone, rooms.roomA);
    // Through the doorway, past room B's pillar, onto room B's far wall.
    const std::string far = FormatNameHash(CalcHashNoCase("BBack")).c_str();
    const std::string ray = worldprobe::Ray(*env_, zone, start, FVEC3{1200, 150, 50}, 0, false);
    // The wall stands at x = 1000, so the hit comes after 1300 of the ray's 1500 units, 0.86667 of
    // the way.
    EXPECT_EQ(ray.rfind("hit " + far + " fraction 0.86666", 0), 0u) << ray;
    EXPECT_NE(ray.find("flags 0xA83"), std::string::npos) << ray;
    EXPECT_NE(ray.find("point 1000.000 150.000 50.000"), std::string::npos) << ray;
    EXPECT_EQ(worldprobe::Ray(*env_, zone, start, FVEC3{1200, 150, 50}, 0, true).rfind("hit " + far, 0), 0u);
    EXPECT_EQ(worldprobe::Ray(*env_, zone, start, FVEC3{-350, 150, 50}, 0, false), "clear\n");

    const std::string sweep = worldprobe::Sweep(*env_, zone, FVEC3{-500, 100, 0}, 30.0f, FVEC3{-600, 0, 0});
    // The last vector is a movement, not an end point. The wall is at x = -1000 and the radius is
    // 30, so contact comes at x = -970, 470 from the start at -500.
    EXPECT_EQ(sweep.rfind("contact " + std::string(FormatNameHash(CalcHashNoCase("ABack")).c_str()) + " distance 470.000 kind 5 touching 0 normal 1.000 0.000 0.000\n", 0), 0u)
        << sweep;
    // The slide stops 0.1 short of the contact position, at -969.9 instead of -970.
    EXPECT_NE(sweep.find("slide to -969.900 100.000 0.000 touching 0 zone " + std::string(rooms.roomA->GetName().c_str())),
              std::string::npos)
        << sweep;
}

// Runs the built program as a separate process, so its arguments and exit codes are covered too.
TEST_F(OctToolTest, OwenvWritesAndDumpsListings) {
    const std::string owenv = plat::ProgramDirectory() + "/owenv";
    if (!std::filesystem::exists(owenv)) GTEST_SKIP() << "owenv is not built";
    // The - 1 leaves out the zero that ends the string literal, which is not part of the listing.
    worldtest::WriteFile("nine.txt", std::vector<uint8_t>(kNineNodes, kNineNodes + sizeof kNineNodes - 1));
    const std::string folder = std::filesystem::current_path().string();
    const auto run = filetest::RunCommand;
    int code = -1;
    run(owenv + " oct write " + folder + "/nine.txt -o " + folder + "/nine.OCT", code);
    ASSERT_EQ(code, 0);
    const std::string dump = run(owenv + " oct dump " + folder + "/nine.OCT", code);
    EXPECT_EQ(code, 0);
    // The dump has no world here, so the leaf shows bare indices without names. A child offset of
    // 0 marks a node without children.
    EXPECT_NE(dump.find("node 3 centre 9 1 -1 half 1 child offset 0 leaves 2 0 1"), std::string::npos) << dump;
    run(owenv + " ray " + folder + " Rooms 0 0 0 1 1 1 2>/dev/null", code);
    EXPECT_EQ(code, 1);  // no world to load
}

}  // namespace octtooltest
