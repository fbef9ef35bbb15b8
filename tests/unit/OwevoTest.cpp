// owevo and owenv as a maintainer runs them: the demo ladder's connector entries, a room's node
// tree, bounds and tree statistics, the shapes' reports, and pool sizes files built and dumped.
#include "FileTestSupport.h"

#include "platform/os/Os.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "Core/Hash.h"
#include "world/EnvInstance.h"
#include "tools/evowriter/EvoShapes.h"

#include <sys/wait.h>
#include <algorithm>
#include <cmath>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs the world tools through the shell on small models, levels and tables, and checks their exit
// codes, their printed text and the files they write. Other tests call the shape makers and the
// surface reader directly and look at the vertices or fields they give. A tool test first asks for
// the program's path, where an empty string means it is not built and the test skips, then writes
// its input, runs the tool and usually feeds the result to a second command. Files go by relative
// names, which work because the child process shares the test's working directory.
std::string WorldToolPath(const char* name) {
    const std::string path = plat::ProgramDirectory() + "/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}

// Gives what the command prints on standard output; errors are included if the command itself ends
// in 2>&1. When the pipe cannot be opened *code keeps its old value, which is why callers start it
// at -1.
std::string RunWorldTool(const std::string& command, int* code) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    // fgets keeps the newline and takes at most 511 characters, so a longer line arrives in pieces
    // that the appending joins again.
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    // pclose waits for the command to end and returns its wait status, so the output has to be
    // read to its end first.
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class OwevoTest : public filetest::FileLayerTest {};

TEST_F(OwevoTest, DumpShowsTheLadderConnectorsAndTheRoomsTree) {
    const std::string owevo = WorldToolPath("owevo");
    if (owevo.empty()) GTEST_SKIP() << "owevo is not built";
    int code = -1;
    RunWorldTool(owevo + " shape ladder 300 -o Ladder.evo", &code);
    ASSERT_EQ(code, 0);
    const std::string ladder = RunWorldTool(owevo + " dump Ladder.evo", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(ladder.find("connector entry 3: (0.00 0.00 -40.00)"), std::string::npos) << ladder;
    EXPECT_NE(ladder.find("connector entry 4: (0.00 138.50 0.00)"), std::string::npos) << ladder;
    // An entry the ladder does not use is not printed at all.
    EXPECT_EQ(ladder.find("connector entry 0"), std::string::npos);

    RunWorldTool(owevo + " shape room 600 300 600 door window -o Room.evo", &code);
    ASSERT_EQ(code, 0);
    const std::string room = RunWorldTool(owevo + " dump Room.evo", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(room.find("object #0x"), std::string::npos) << room;
    EXPECT_NE(room.find("1 nodes"), std::string::npos);
    // Width and depth 600 are centred on the origin, giving -300 to 300 in x and z, while the
    // height of 300 starts from the floor at y 0.
    EXPECT_NE(room.find("bounds (-300.00 0.00 -300.00) - (300.00 300.00 300.00)"), std::string::npos) << room;
    EXPECT_NE(room.find("tree: "), std::string::npos);
    EXPECT_NE(room.find(" polygons"), std::string::npos);

    // A text model with two nodes, a parent link and transform keys.
    std::ofstream("Rig.txt") << "node Rig\n type 4\n vertex 0 0 0\n vertex 10 0 0\n vertex 0 10 0\n face 0 1 2 1\n"
                                " key 0 5 0 1 1 1 0 0 0 1\n"
                                "node Arm\n type 4\n parent Rig\n index 0\n vertex 0 0 0\n vertex 1 0 0\n"
                                " vertex 0 1 0\n face 0 1 2\n";
    RunWorldTool(owevo + " build Rig.txt -o Rig.evo", &code);
    ASSERT_EQ(code, 0);
    const std::string rig = RunWorldTool(owevo + " dump Rig.evo", &code);
    EXPECT_NE(rig.find("2 nodes"), std::string::npos) << rig;
    // The source links Arm to its parent by name; the dump gives the parent's index, and Rig is
    // node 0.
    EXPECT_NE(rig.find("parent 0"), std::string::npos) << rig;
    EXPECT_NE(rig.find("transform keys: 1"), std::string::npos) << rig;
    // The first three numbers of the key line, 0 5 0, come back as the position.
    EXPECT_NE(rig.find("position (0.00 5.00 0.00)"), std::string::npos) << rig;

    // Names with blanks in double quotes: a node and its parent link by such a name.
    std::ofstream("Quoted.txt") << "node \"BIP01 SPINE\"\n type 4\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n"
                                   " face 0 1 2\n"
                                   "node Hand \"BIP01 R HAND\"\n type 4\n parent \"BIP01 SPINE\"\n index 0\n"
                                   " vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n face 0 1 2\n";
    RunWorldTool(owevo + " build Quoted.txt -o Quoted.evo", &code);
    ASSERT_EQ(code, 0);
    const std::string quoted = RunWorldTool(owevo + " dump Quoted.evo", &code);
    char hand[16];
    // The hash is taken from the quoted second name on the node line, not from Hand. The text
    // needs 5 characters, 8 hex digits and the terminator, 14 of the 16 bytes.
    std::snprintf(hand, sizeof hand, "hash %08x", CalcHash("BIP01 R HAND"));
    EXPECT_NE(quoted.find(hand), std::string::npos) << quoted;
    EXPECT_NE(quoted.find("parent 0"), std::string::npos) << quoted;

    // A skin: a closed tetrahedron on two bones, its shadow face records worked out by the tool.
    std::ofstream("Skinned.txt") << "node Root\n type 4\n geometry 3\n"
                                    "node Body\n type 4\n geometry 2\n parent Root\n index 1\n"
                                    " skinvertex\n influence 0 0 0 0\n"
                                    " skinvertex\n influence 0 10 0 0 0.5\n influence 1 10 0 0 0.5\n"
                                    " skinvertex\n influence 1 0 10 0\n"
                                    " skinvertex\n influence 0 0 0 10 1 0.5 0.5\n"
                                    " skinface 0 2 1\n skinface 0 1 3\n skinface 0 3 2\n skinface 1 2 3\n";
    // The four faces share six edges, and each edge is used by two faces in opposite directions,
    // so the surface is closed with one consistent winding. Vertex 1 hangs on both bones, at a
    // weight of 0.5 each.
    RunWorldTool(owevo + " build Skinned.txt -o Skinned.evo", &code);
    ASSERT_EQ(code, 0);
    const std::string skinned = RunWorldTool(owevo + " dump Skinned.evo", &code);
    EXPECT_NE(skinned.find("skin: 4 vertices, 4 shadow faces"), std::string::npos) << skinned;

    // In order: a face without vertices, an influence before any skinvertex, a skinface naming
    // vertices 1 and 2 where just 0 exists, a skinvertex without influences, a skinvertex in a
    // node not marked geometry 2, and a quote left open in a node name and in a parent name.
    for (const char* bad : {"node A\n face 0 1 2\n", "node A\n geometry 2\n influence 0 0 0 0\n",
                            "node A\n geometry 2\n skinvertex\n influence 0 0 0 0\n skinface 0 1 2\n",
                            "node A\n geometry 2\n skinvertex\n", "node A\n skinvertex\n influence 0 0 0 0\n", "node \"BIP01 SPINE\n type 4\n", "node A\n parent \"B\n"}) {
        // Opening the file again empties it, so each bad text stands alone in Bad.txt.
        std::ofstream("Bad.txt") << bad;
        RunWorldTool(owevo + " build Bad.txt -o Bad.evo 2>/dev/null", &code);
        EXPECT_NE(code, 0) << bad;
    }
}

// Whether a face of the room's door wall (the plane z = -depth / 2) covers the point (x, y) of it.
bool DoorWallCovers(const evo::Model& room, float wallZ, float x, float y) {
    const evo::ModelNode& n = room.nodes[0];
    for (const evo::Face& f : n.faces) {
        const evo::Vertex& a = n.vertices[f.a];
        const evo::Vertex& b = n.vertices[f.b];
        const evo::Vertex& c = n.vertices[f.c];
        // An exact comparison is enough because wall corners lie at exactly the plane's z. Faces
        // that merely touch the plane, with a corner elsewhere, do not count as wall.
        if (a.z != wallZ || b.z != wallZ || c.z != wallZ) continue;
        // A cross product whose sign tells on which side of the edge p to q the point lies. For p
        // (0, 0), q (10, 0) and a point at y 5 it is 10 * 5 = 50, so the point is to the left.
        auto side = [&](const evo::Vertex& p, const evo::Vertex& q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        // Either winding is accepted, as the three signs only have to agree. Zero fits both, so a
        // point on an edge counts as covered.
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
    }
    return false;
}

// A side door is a second doorway in the door wall, its lintel above it; one that would overlap the
// middle door or a side wall is left out, and the wall stays whole there.
TEST_F(OwevoTest, ARoomsSideDoorOpensASecondDoorwayInTheDoorWall) {
    // The points 55 and 65 units from the side door's middle at -200 bracket its edge. With the
    // door asked for at 30, x 30 is open through the middle door anyway; x 75 is the telling
    // point, since a doorway cut at 30 would have opened it.
    const struct {
        float sideDoor;
        float x;
        bool open;
    } cases[] = {{-200, -200, true}, {-200, -145, true}, {-200, -265, false}, {-200, 0, true}, {-200, -100, false},
                 {200, 200, true}, {200, 100, false}, {30, 30, true} /* the middle door */, {30, 75, false},
                 {260, 260, false} /* past the side wall */, {0, -200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side door " << c.sideDoor << " at x " << c.x);
        const evo::Model room = evo::RoomShape("Room", 600, 300, 600, true, true, 6, 0, false, c.sideDoor);
        // Height 100 is within a doorway and 260 is above it, under the 300 ceiling. The wall
        // plane is z -300, half the depth of 600.
        EXPECT_EQ(!DoorWallCovers(room, -300, c.x, 100), c.open);
        EXPECT_TRUE(DoorWallCovers(room, -300, c.x, 260)) << "the wall above the doorways";
    }
}

// A landscape tile with `leveleast`: its east edge lies at 0 (level with flat ground beside it)
// and every other vertex keeps the grid's own height, so nothing else placed on it moves.
TEST_F(OwevoTest, ALevelEastTilesEastEdgeLiesAtZeroAndTheRestKeepsItsHeights) {
    const evo::Model plain = evo::TerrainShape("Tile", 16, 2000, 40, 5);
    const evo::Model level = evo::TerrainShape("Tile", 16, 2000, 40, 5, true);
    const auto& a = plain.nodes[0].vertices;
    const auto& b = level.nodes[0].vertices;
    // The two tiles are compared vertex by vertex at the same index, so equal counts have to be
    // certain before the loop.
    ASSERT_EQ(a.size(), b.size());
    int edge = 0;
    float highestBefore = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "vertex at " << a[i].x << " " << a[i].z);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].z, b[i].z);
        // The tile is 2000 wide and centred on 0, so its east edge is at x 1000.
        if (a[i].x == 1000.0f) {
            ++edge;
            highestBefore = std::fmax(highestBefore, a[i].y);
            EXPECT_EQ(b[i].y, 0.0f);
        } else {
            EXPECT_EQ(b[i].y, a[i].y);
        }
    }
    // 16 cells in a row have 17 vertices along a side.
    EXPECT_EQ(edge, 17);
    // Without this the check for 0 would prove nothing on a tile whose edge was flat to begin
    // with.
    EXPECT_GT(highestBefore, 30.0f) << "the plain tile's east edge stands above flat ground";
}

// A strip of passing landscape: its ground tiles cover it at y 2, and its posts' arms stand at
// head height over the footboards (from x 190 out to the posts at 400) and nowhere nearer the line,
// so a rider inside the carriage is never in their path.
TEST_F(OwevoTest, AStripsPostArmsReachOverTheFootboardsOnly) {
    const evo::Model strip = evo::StripShape("LandLong", 13568.8f, 4000, 6784.4f, 400, 330, 210, 5);
    ASSERT_EQ(strip.nodes.size(), 1u);
    float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f, nearest = 1e9f;
    int tiles = 0, headHigh = 0;
    for (const evo::Vertex& v : strip.nodes[0].vertices) {
        // Height 2 exactly picks out the ground tiles. Anything higher belongs to posts and arms,
        // and vertices below 2 are passed over.
        if (v.y == 2.0f) {
            ++tiles;
            lowX = std::min(lowX, v.x), highX = std::max(highX, v.x), lowZ = std::min(lowZ, v.z), highZ = std::max(highZ, v.z);
        } else if (v.y > 2.0f) {
            nearest = std::min(nearest, std::fabs(v.x));
            // Counts arm ends at x 190 or -190 whose height is between 260 and 330, so the later
            // check cannot pass on a strip that has no arms at head height.
            if (v.y >= 260.0f && v.y <= 330.0f && std::fabs(v.x) == 190.0f) ++headHigh;
        }
    }
    // 13568.8 / 500 is 27.1, so 28 rows are needed; 4000 / 500 gives 8 columns, and each tile has
    // 4 vertices of its own, 896 in total.
    EXPECT_EQ(tiles, 28 * 8 * 4) << "500-unit tiles, the last row cut to the strip's end";
    EXPECT_FLOAT_EQ(lowX, -2000.0f);
    EXPECT_FLOAT_EQ(highX, 2000.0f);
    EXPECT_FLOAT_EQ(lowZ, -6784.4f);
    EXPECT_FLOAT_EQ(highZ, 6784.4f);
    // The posts stand at 400 and the arms are 210 long, so they end at 400 - 210 = 190.
    EXPECT_FLOAT_EQ(nearest, 190.0f) << "nothing over the ground comes nearer the line than the arms' ends";
    EXPECT_GT(headHigh, 0) << "the arms' inner ends at head height";
    // No posts: the ground alone.
    EXPECT_EQ(evo::StripShape("Flat", 1000, 1000, 0, 400, 330, 210, 5).nodes[0].vertices.size(), 4u * 4u);
}

TEST_F(OwevoTest, PoolSizesFilesAreBuiltAndDumpedPoolByPool) {
    const std::string owenv = WorldToolPath("owenv");
    if (owenv.empty()) GTEST_SKIP() << "owenv is not built";
    std::ofstream("Level.txt") << "# demo\n120\nEnvInstances 300\n10\nEnvObjects 40\n";
    int code = -1;
    RunWorldTool(owenv + " fas build Level.txt -o Level.FAS", &code);
    ASSERT_EQ(code, 0);
    std::ifstream in("Level.FAS");
    // Stream buffer iterators keep blanks and newlines, which the exact comparison needs. The
    // extra parentheses stop the line from being read as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The comment line is dropped, the first bare number becomes the loading bar, and a later bare
    // number is written under the name UNKNOWN_RELEASE.
    EXPECT_EQ(text, "\"Loading Bar\" 120\n\"EnvInstances\" 300\n\"UNKNOWN_RELEASE\" 10\n\"EnvObjects\" 40\n");
    const std::string dump = RunWorldTool(owenv + " fas dump Level.FAS", &code);
    EXPECT_NE(dump.find("loading bar: 120"), std::string::npos) << dump;
    EXPECT_NE(dump.find("EnvInstances     300"), std::string::npos) << dump;
    EXPECT_NE(dump.find("AnimInstances    10"), std::string::npos) << dump;
    // A pool the file does not mention is listed with its default size and marked so.
    EXPECT_NE(dump.find("VertexBuffer     2000 (default)"), std::string::npos) << dump;

    // The first pool does not take another pool's line.
    std::ofstream("Shifted.FAS") << "\"Loading Bar\" 1\n\"EnvObjects\" 500\n";
    const std::string shifted = RunWorldTool(owenv + " fas dump Shifted.FAS", &code);
    // The 500 belongs to EnvObjects, so EnvInstances has to show its default instead.
    EXPECT_NE(shifted.find("EnvInstances     2000 (default)"), std::string::npos) << shifted;
}

// The world tools refuse what the game refuses, with the game's own report, exit 1 and write
// nothing; absurd counts are refused before anything is made.
TEST_F(OwevoTest, WorldToolsRefuseWhatTheGameRefuses) {
    const std::string owenv = WorldToolPath("owenv");
    const std::string owevo = WorldToolPath("owevo");
    if (owenv.empty() || owevo.empty()) GTEST_SKIP() << "owenv or owevo is not built";
    std::ofstream("Huge.FAS") << "\"Loading Bar\" 1\n\"UNKNOWN_RELEASE\" 12\n\"AnimInstances\" 2000000000\n";
    std::ofstream("Huge.txt") << "1\n12\nAnimInstances 2000000000\n";
    std::ofstream("Connector.txt") << "node Post\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n face 0 1 2\n"
                                      " connector 0 0 0\n table -1 -1 -1 0 5\n";
    std::ofstream("Below.txt") << "node Post\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n face 0 1 2\n"
                                  " connector 0 0 0\n table -2 -1 -1 0 -1\n";
    // Dumping a finished file and building one from text must give this same report.
    const char* const fasReport = "Pool \"AnimInstances\": size 2000000000 in the .FAS file is too large, using 10";
    struct Case {
        std::string command;
        const char* report;
        const char* output;  // the file that must not be written, or null
    };
    // The connector tables have five entries, numbered from 0. The models have a single point, so
    // 0 names it and -1 is accepted as in Fine.txt below, while 5 and -2 are out of range.
    const Case cases[] = {
        {owenv + " fas dump Huge.FAS", fasReport, nullptr},
        {owenv + " fas build Huge.txt -o Out.FAS", fasReport, "Out.FAS"},
        {owevo + " build Connector.txt -o Post.evo",
         "Post.evo has invalid data: node Post: connector table entry 4 names point 5 of 1", "Post.evo"},
        {owevo + " build Below.txt -o Post.evo", "connector table entry 0 names point -2 of 1", "Post.evo"},
        {owevo + " shape terrain 100000 100 10 -o Tile.evo", "shape terrain of 100000 cells a side refused", "Tile.evo"},
        {owevo + " shape terrain 0 100 10 -o Tile.evo", "shape terrain of 0 cells a side refused", "Tile.evo"},
        {owevo + " shape stairs 100000000 150 300 -o Steps.evo", "shape stairs of 100000000 steps refused", "Steps.evo"},
        {owevo + " shape ladder 1e9 -o Ladder.evo", "shape ladder of 1e9 units of height refused", "Ladder.evo"},
        {owevo + " shape flag 5000 120 80 -o Flag.evo", "shape flag of 5000 frames refused", "Flag.evo"},
    };
    for (const Case& c : cases) {
        int code = -1;
        const std::string out = RunWorldTool(c.command + " 2>&1", &code);
        // Exactly 1 is asked for, not just a failure: a crash gives -1 here and a command the
        // shell cannot find gives 127.
        EXPECT_EQ(code, 1) << c.command << "\n" << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << c.command << "\n" << out;
        if (c.output != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(c.output)) << c.command;
        }
    }
    // The good neighbours of those inputs are taken.
    int code = -1;
    std::ofstream("Fine.txt") << "node Post\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n face 0 1 2\n"
                                 " connector 0 0 0\n table -1 -1 -1 0 -1\n";
    // This has to come after the loop, because it creates the Post.evo whose absence the refused
    // commands are checked for; the same goes for Flag.evo.
    RunWorldTool(owevo + " build Fine.txt -o Post.evo", &code);
    EXPECT_EQ(code, 0);
    RunWorldTool(owevo + " shape flag 4 120 80 -o Flag.evo", &code);
    EXPECT_EQ(code, 0);
    // 1048576 is 2 to the power of 20, a large size that must still be accepted.
    std::ofstream("Fine.FAS") << "\"Loading Bar\" 1\n\"EnvInstances\" 1048576\n";
    RunWorldTool(owenv + " fas dump Fine.FAS", &code);
    EXPECT_EQ(code, 0);
}

TEST_F(OwevoTest, SurfaceAndDecalFilesAreReadBackByTheGamesReaders) {
    const std::string owenv = WorldToolPath("owenv");
    if (owenv.empty()) GTEST_SKIP() << "owenv is not built";
    std::ofstream("S.txt") << "surface Stone\n int 0x2\n values 1 0 0 0 0 0 0 0 0 0\n"
                              "surface Wood\n colour 0xFF8B5A2B\n flags 0x40\n debris 1 6 2 300 100 4 2\n"
                              " variant IMAGE_DIRT0 7\n";
    int code = -1;
    RunWorldTool(owenv + " spl build S.txt -o S.spl", &code);
    ASSERT_EQ(code, 0);
    std::ifstream in("S.spl");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CSurfaceManager surfaces;
    // The reader takes the address of the cursor and works on the characters held by text, so text
    // has to outlive the read.
    const char* cursor = text.c_str();
    ASSERT_EQ(surfaces.Read(&cursor), 1);
    ASSERT_EQ(surfaces.Count(), 2);
    EXPECT_EQ(surfaces.GetSurface(0)->intValue, 2);
    EXPECT_EQ(surfaces.GetSurface(0)->values[0], 1);
    EXPECT_EQ(surfaces.GetSurface(1)->words[0], 0xFF8B5A2Bu);
    // The source gives flags 0x40; the surface read back carries the further bit 0x400 as well.
    EXPECT_EQ(surfaces.GetSurface(1)->flags, 0x440u);
    const std::string dump = RunWorldTool(owenv + " spl dump S.spl", &code);
    EXPECT_NE(dump.find("1: colour ff8b5a2b"), std::string::npos) << dump;

    std::ofstream("D.txt") << "kinds 2\nsurface Stone Hole 8 Scorch 40\nsurface Wood Splinter 6 Scorch 30\n";
    RunWorldTool(owenv + " sdl build D.txt -o D.sdl", &code);
    ASSERT_EQ(code, 0);
    const std::string decals = RunWorldTool(owenv + " sdl dump D.sdl", &code);
    EXPECT_NE(decals.find("surfaces 2, kinds 2"), std::string::npos) << decals;
    // The decal dump labels surfaces by their order in the file, so Wood, the second, is 1.
    EXPECT_NE(decals.find("1: Splinter 6 Scorch 30"), std::string::npos) << decals;
    // The header promises two kinds for each surface but Stone lists one, which the build must
    // refuse.
    std::ofstream("Bad.txt") << "kinds 2\nsurface Stone Hole 8\n";
    RunWorldTool(owenv + " sdl build Bad.txt -o Bad.sdl 2>/dev/null", &code);
    EXPECT_NE(code, 0);
}

// A level folder with the room model (a door in its -z wall) and the crawl surface's panel.
void MakeRoomLevelFolder(const std::string& owevo) {
    // The folder is made first, since both models are written into it.
    std::filesystem::create_directory("Level");
    int code = -1;
    RunWorldTool(owevo + " shape room 600 300 600 door -o Level/Room.evo", &code);
    RunWorldTool(owevo + " shape panel 200 200 0 -o Level/InvisPoly.evo", &code);
}

}  // namespace

TEST_F(OwevoTest, OwenvLoadReadsALevelsWorldAndPrintsItsCountsAndReports) {
    const std::string owenv = WorldToolPath("owenv");
    const std::string owevo = WorldToolPath("owevo");
    if (owenv.empty() || owevo.empty()) GTEST_SKIP() << "owenv or owevo is not built";
    MakeRoomLevelFolder(owevo);
    int code = -1;
    // The level is written out by hand instead of by owenv build, so a failure here points to the
    // loading and not to the builder.
    std::ofstream("Level/Demo.env")
        << "Version 99 \"Demo\" 16 2\n"
           "INST 0 0 0 roomA 0 Room NOTEXTURE 0 0 0 0 0 0 1 1 1 0 0 0 0 -1\n"
           "INST 0 0 0 roomB 0 Room NOTEXTURE 900 0 0 0 0 0 1 1 1 0 0 0 0 -1\n"
           "ENDI\nENDPCLINKS\nHLOUX\nHLOX\nHLOSX\nENDPCLINKS\n"
           "PORTAL door 1 roomA roomB 0 0 1 0 0 -300 4 300 0 0 300 200 0 300 200 100 300 0 100 300 100 50 90 0 1 0\n"
           "ENDP\nENDL\nENDENVS\n800\nENDWAYPTS\nNAV 80 0\n0\nENDREGIONS\n"
           "NEAR 1000 FAR 8000 NEAR2 1 FAR2 2\n";
    const std::string out = RunWorldTool(owenv + " load Level Demo", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("level Demo: read"), std::string::npos) << out;
    EXPECT_NE(out.find("instances 3: kind 0 x3"), std::string::npos) << out;  // with the crawl surface
    EXPECT_NE(out.find("portals 1"), std::string::npos) << out;
    // The tool has no sound manager; it reports the skipped sounds, and the load still ends with
    // code 0.
    EXPECT_NE(out.find("environment sounds skipped: no sound manager"), std::string::npos) << out;
    // No Missing.env was written, so the load must fail even though the folder and its models are
    // there.
    RunWorldTool(owenv + " load Level Missing", &code);
    EXPECT_EQ(code, 1);
}

// Two rooms door to door (the second turned round) joined by a portal in the doorway, written by
// owenv build: the octree builder, the dump and the casts load the world as owenv load does.
TEST_F(OwevoTest, OwenvBuildsALoadedLevelsOctreesAndCastsThroughItsDoorway) {
    const std::string owenv = WorldToolPath("owenv");
    const std::string owevo = WorldToolPath("owevo");
    if (owenv.empty() || owevo.empty()) GTEST_SKIP() << "owenv or owevo is not built";
    MakeRoomLevelFolder(owevo);
    int code = -1;
    std::ofstream("Level/Two.txt")
        << "title \"Two\"\ntotal 16\nflags 2\n"
           "instance roomA Room\n"
           "instance roomB Room at 0 0 -600 turn 0 180 0\n"
           "portal door 1 roomA roomB 0 0 1 300 4 -60 0 -300 60 0 -300 60 220 -300 -60 220 -300 sphere 0 110 -300 80 0\n"
           "sections\nENDL\nENDENVS\n800\nENDWAYPTS\nNAV 80 0\n0\nENDREGIONS\n";
    // Room B's turn puts its door wall on its +z side, at -600 + 300 = -300, exactly where room
    // A's door wall stands. The portal's corners lie in that shared plane.
    RunWorldTool(owenv + " build Level/Two.txt -o Level/Two.env --version 99", &code);
    ASSERT_EQ(code, 0);
    const std::string built = RunWorldTool(owenv + " oct build Level Two", &code);
    ASSERT_EQ(code, 0) << built;
    ASSERT_TRUE(std::filesystem::exists("Level/Two.OCT"));

    // The octree dump and the ray report name instances by hash. The assignment copies the
    // characters before the temporary that holds them is gone.
    const std::string roomA = FormatNameHash(CalcHashNoCase("roomA")).c_str();
    const std::string roomB = FormatNameHash(CalcHashNoCase("roomB")).c_str();
    const std::string dump = RunWorldTool(owenv + " oct dump Level/Two.OCT Level Two", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(dump.find("zone 1 "), std::string::npos) << dump;
    EXPECT_NE(dump.find(roomA), std::string::npos) << dump;
    EXPECT_NE(dump.find(roomB), std::string::npos) << dump;

    // Through the doorway the zoned walk crosses the portal and meets the far room's back wall.
    const std::string through = RunWorldTool(owenv + " ray Level Two 0 100 0 0 100 -1500", &code);
    EXPECT_EQ(code, 0);
    // The ray runs from z 0 to -1500 and room B's back wall is at -600 - 300 = -900, so the hit is
    // at 900 / 1500 = 0.6. Searching backwards from position 0 with rfind tests that the output
    // starts with the text.
    EXPECT_EQ(through.rfind("hit " + roomB + " fraction 0.600000 flags 0xA83 point", 0), 0u) << through;
    // Beside the doorway the first room's own wall stops it.
    const std::string beside = RunWorldTool(owenv + " ray Level Two 200 100 0 200 100 -1500", &code);
    // x 200 is outside the doorway, which spans -60 to 60, so room A's wall at z -300 is hit at
    // 300 / 1500 = 0.2.
    EXPECT_EQ(beside.rfind("hit " + roomA + " fraction 0.200000", 0), 0u) << beside;

    // This comes last, since the casts above need the octree file.
    std::filesystem::remove("Level/Two.OCT");
    RunWorldTool(owenv + " ray Level Two 0 100 0 0 100 -1500 2>/dev/null", &code);
    EXPECT_EQ(code, 1);  // no octrees: the level would not start
}

// owenv dump reads a level's ".env" beside its objects and prints the description that builds the
// same file again.
TEST_F(OwevoTest, OwenvDumpPrintsTheDescriptionThatBuildsTheSameFile) {
    const std::string owenv = WorldToolPath("owenv");
    const std::string owevo = WorldToolPath("owevo");
    if (owenv.empty() || owevo.empty()) GTEST_SKIP() << "owenv or owevo is not built";
    MakeRoomLevelFolder(owevo);
    std::ofstream("Level/Round.txt")
        << "title \"Round\"\ntotal 16\n"
           "instance roomA Room\n"
           "instance roomB Room at 0 0 -600 turn 0 180 0\n"
           "portal roomA:0 1 roomA roomB 0 0 1 300 4 -60 0 -300 60 0 -300 60 220 -300 -60 220 -300 sphere 0 110 -300 80 0\n"
           "waypoint gate at 0 0 -300 next 0\n"
           "region Hall 1 sphere 0 0 0 500\n"
           "glazier 1\n"
           "tracer 5 6 7\n"
           "tail\nCAMERA 1 2 3\n";
    int code = -1;
    RunWorldTool(owenv + " build Level/Round.txt -o Level/Round.env --version 99", &code);
    ASSERT_EQ(code, 0);
    // Errors are thrown away so that the captured text is purely the description, which is built
    // again below.
    const std::string dump = RunWorldTool(owenv + " dump Level/Round.env 2>/dev/null", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(dump.find("instance roomB Room at 0 0 -600 turn 0 180 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("waypoint gate at 0 0 -300 next 0\n"), std::string::npos) << dump;
    std::ofstream("Level/Round.dump.txt") << dump;
    // Both builds use the same version, as the files are compared byte for byte.
    RunWorldTool(owenv + " build Level/Round.dump.txt -o Level/Again.env --version 99", &code);
    ASSERT_EQ(code, 0);
    std::ifstream first("Level/Round.env"), again("Level/Again.env");
    const std::string a((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    const std::string b((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    // The exit codes asserted above matter here, because two files that could not be opened would
    // both read as empty and compare equal.
    EXPECT_EQ(b, a) << dump;
}

TEST_F(OwevoTest, OwenvSwitchesDumpPrintsTheKindsAsTheGameReadsThem) {
    const std::string owenv = WorldToolPath("owenv");
    if (owenv.empty()) GTEST_SKIP() << "owenv is not built";
    // The fields after the three names are the move, the turn and the seconds: 0,10,0 then 0,0,-60
    // then 0.5 for Lever.
    std::ofstream("Switches.txt") << "Lever,LeverOff,LeverOn,0,10,0,0,0,-60,0.5\n"
                                     "Long,AnOffModelNameFarLongerThanThirtyFourLetters,On,0,0,0,0,0,0,1.25\n";
    int code = -1;
    const std::string out = RunWorldTool(owenv + " switches dump Switches.txt", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("# 2 switch kinds"), std::string::npos) << out;
    // In the form owenv switches build takes.
    EXPECT_NE(out.find("switchkind Lever LeverOff LeverOn move 0 10 0 turn 0 0 -60 seconds 0.5\n"), std::string::npos)
        << out;
    // The off model's buffer holds 34 characters.
    EXPECT_NE(out.find("switchkind Long AnOffModelNameFarLongerThanThirtyF On"), std::string::npos) << out;
    // The cut name is reported with its file and line, but the kind is kept: it counts among the 2
    // and the exit code stays 0.
    EXPECT_NE(out.find("report: Switches.txt line 2"), std::string::npos) << out;
}
