// The demo level's world as the build makes it (bin/data/Demo.env, Demo.OCT and the models):
// loaded as the level start loads it, it holds its pieces with no reports but the stand-ins',
// its zoned casts agree with whole-list casts, and owenv's load, ray and octree dump work on it.
// The layout's figures are the ones docs/DESIGN.md gives ("The demo level's world").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DemoWorldSupport.h"
#include "FileTestSupport.h"

#include "objects/HLOManager.h"
#include "platform/os/Os.h"
#include "platform/gfx/NullGfxDevice.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/SpriteRender.h"
#include "render/TextureManager.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "tools/owenv/EnvDescription.h"
#include "tools/owenv/GroundText.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldShot.h"
#include "world/HeightMap.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/HitInfo.h"
#include "world/ScratchWorldManagers.h"
#include "world/Shrubbery.h"
#include "world/SwitchManager.h"
#include "world/WaypointManager.h"
#include "world/Weather.h"
#include "world/Zone.h"

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace demoworldtest {

std::string DataFolder() { return plat::ProgramDirectory() + "/data"; }

std::string Owenv() { return plat::ProgramDirectory() + "/owenv"; }

std::string RunOwenv(const std::string& arguments, int* code) {
    return filetest::RunCommand(Owenv() + " " + arguments + " 2>&1", *code);
}

class DemoWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        verticalZoneMode_ = CEnvironment::GetVerticalZoneMode();
        if (!std::filesystem::exists(DataFolder() + "/Demo.env") || !std::filesystem::exists(DataFolder() + "/Demo.OCT"))
            GTEST_SKIP() << "the demo level is not built (target demo_level)";
        folder_ = std::filesystem::current_path();
        world_ = std::make_unique<CLevelWorld>();
        ASSERT_EQ(world_->Load(DataFolder().c_str(), "Demo"), 1);
        env_ = &world_->GetEnvironment();
    }
    void TearDown() override {
        world_.reset();
        if (!folder_.empty()) std::filesystem::current_path(folder_);
        // The vertical probes' zone mode is program-wide (a picture's preparation sets it).
        CEnvironment::SetVerticalZoneMode(verticalZoneMode_);
    }
    CEnvInstance* Named(const char* name) const {
        CEnvInstance* instance = env_->FindInstance(name);
        EXPECT_NE(instance, nullptr) << name;
        return instance;
    }

    std::filesystem::path folder_;
    int verticalZoneMode_ = 0;
    std::unique_ptr<CLevelWorld> world_;
    CEnvironment* env_ = nullptr;
};

TEST_F(DemoWorldTest, HoldsItsPiecesWithNoReportButTheStandIns) {
    for (const std::string& report : world_->GetReports()) {
        const bool expected = report.find("Loading environment") != std::string::npos ||
                              report.find("environment sounds skipped: no sound manager") != std::string::npos ||
                              report.find("Environment took") != std::string::npos ||
                              // the soldiers' operations that later issues build
                              report.find(" not built yet (") != std::string::npos ||
                              // the demo soldier (the figure standing in its rest pose) and the shared shadow skeleton
                              report.find("Has 44 transforms") != std::string::npos ||
                              report.find("hierarchical object #0x37662E25 placed without animation") !=
                                  std::string::npos ||
                              // the guards' uniform body, the figure under the name the model callback gives
                              report.find("hierarchical object #0x8394123D placed without animation") !=
                                  std::string::npos ||
                              // the wall clock, whose hands the level script turns
                              report.find("#0x9E43C155 : 43f3d3c8 Has 3 transforms") != std::string::npos ||
                              report.find("hierarchical object #0x9E43C155 placed without animation") !=
                                  std::string::npos ||
                              // the guard dog's figure, posed by the dog's own motions once it is a unit
                              report.find("#0x1852880 : c3673ea1 Has 30 transforms") != std::string::npos ||
                              report.find("hierarchical object #0x1852880 placed without animation") !=
                                  std::string::npos ||
                              // the tank (its seat connectors too) and the two planes, models of named
                              // parts that nothing animates (the taxiing plane's body, wings, cockpit
                              // glass and tyres)
                              report.find("#0x523D93B9 : 1194635e Has 4 transforms") != std::string::npos ||
                              report.find("hierarchical object #0x523D93B9 placed without animation") !=
                                  std::string::npos ||
                              report.find("#0x19E6096B : 84472c86 Has 5 transforms") != std::string::npos ||
                              report.find("hierarchical object #0x19E6096B placed without animation") !=
                                  std::string::npos ||
                              report.find("#0xCB2490EA : 6a017d4d Has 3 transforms") != std::string::npos ||
                              report.find("hierarchical object #0xCB2490EA placed without animation") !=
                                  std::string::npos ||
                              // the vehicles: their drivers are plain objects until the soldier kind,
                              // their weapons until the weapon kind, their box models not animated
                              // (the helicopter and the plane have no crew places to refuse)
                              report.find("names no unit") != std::string::npos ||
                              report.find("objects: kind 6 (weapon) not built yet") != std::string::npos ||
                              report.find("Not anim - vehicle") != std::string::npos;
        EXPECT_TRUE(expected) << report;
    }
    int instances = 0, roots = 0;
    for (CEnvInstance* i = env_->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        ++instances;
        // A building's destroyed model waits outside the world, hung nowhere.
        if (i->parent == nullptr && i->owner == nullptr) {
            ++roots;
            EXPECT_NE(i->zone, nullptr) << "a parentless instance owns a zone";
        }
    }
    EXPECT_GE(instances, 200);
    EXPECT_EQ(roots, 6) << "three rooms, the corridor, the yard and the crawl surface";
    // One portal through every opening each way (the windows of rooms A and C open into the yard's
    // zone, the open air).
    const std::pair<const char*, int32_t> portals[] = {{"RoomA", 3}, {"Corridor", 2}, {"RoomB", 2}, {"Yard", 5}, {"RoomC", 2}};
    for (const auto& [room, count] : portals) {
        ASSERT_NE(Named(room), nullptr);
        ASSERT_NE(Named(room)->zone, nullptr);
        EXPECT_EQ(Named(room)->zone->portalCount, count) << room;
    }
    EXPECT_EQ(Named("CrateY_0_0")->parent, Named("Yard"));

    // Two panes, the second attached to room C; the lever with its box region; the patrol loop and the open chain.
    const CGlazier* glass = env_->GetGlassManager();
    ASSERT_NE(glass, nullptr);
    ASSERT_EQ(glass->GetPaneCount(), 2);
    CScratchWorldManagers& managers = world_->GetManagers();
    EXPECT_EQ(managers.switches.GetCount(), 1);
    EXPECT_EQ(managers.regions.GetCount(), 13);
    EXPECT_EQ(managers.waypoints.GetCount(), 23);
    EXPECT_EQ(managers.guns.GetCount(), 1);
}

// The figures later work relies on: the window of room B is open above its sill, the ledge's
// top, and the rooms' floors and walls where the description puts them.
TEST_F(DemoWorldTest, KeyPointsAreWhereTheLayoutSaysTheyAre) {
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    struct Case {
        const char* what;
        FVEC3 start, end;
        const char* instance;  // null: the segment is clear
        float along;           // the hit's coordinate along the segment's moving axis
    };
    const Case cases[] = {
        {"under room B's window the wall", {0, 50, -1200}, {0, 50, -800}, "RoomB", -1000.0f},
        {"through room B's window", {0, 150, -1200}, {0, 150, -800}, nullptr, 0.0f},
        {"down onto the ledge's top", {-800, 600, -100}, {-800, 0, -100}, "Ledge", 305.0f},
        {"down onto the terrace east of the ledge", {-600, 600, -100}, {-600, -100, -100}, "LedgeTerrace", 5.0f},
        {"down onto room A's floor", {0, 200, -2500}, {0, -100, -2500}, "RoomA", 0.0f},
        {"through room C's door to its back wall", {0, 50, 900}, {0, 50, 1700}, "RoomC", 1600.0f},
        {"through room C's door and window", {0, 150, 900}, {0, 150, 1700}, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _HITINFO hit;
        // The casts answer 1 for a hit; the panes are left out (the window's own case is below).
        const int found = env_->CastRayAllInstances(c.start, c.end, hit, QUERYF_NOGLASS);
        if (c.instance == nullptr) {
            EXPECT_EQ(found, 0);
            continue;
        }
        ASSERT_EQ(found, 1);
        EXPECT_EQ(hit.instance, Named(c.instance));
        const FVEC3& p = hit.GetWorldPoint();
        const float along = c.start.y != c.end.y && c.start.z == c.end.z ? p.y : p.z;
        EXPECT_NEAR(along, c.along, 0.05f);
    }
}

// From the yard through room B's window: the zoned cast reports the intact pane, hit from the
// front, before the wall beyond room B and the corridor, which a cast that leaves the glass out
// reaches.
TEST_F(DemoWorldTest, CastsThroughRoomBsWindowStopAtItsPane) {
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    const FVEC3 start{50, 150, -800}, end{50, 150, -2700};
    _HITINFO glass, solid;
    ASSERT_EQ(env_->CastRayThroughZones(Named("Yard"), start, end, glass, 0x800, nullptr), 1);
    EXPECT_NE(glass.flags & HITF_GLASSPANE, 0u);
    EXPECT_NE(glass.flags & HITF_GLASSFRONT, 0u);
    EXPECT_NEAR(glass.glassPoint.z, -1000.0f, 10.0f);
    EXPECT_EQ(glass.instance, nullptr);
    EXPECT_EQ(glass.flags & HITF_POINT, 0u);
    ASSERT_EQ(env_->CastRayAllInstances(start, end, solid, QUERYF_NOGLASS), 1);
    EXPECT_EQ(solid.flags & HITF_GLASSPANE, 0u);
    EXPECT_NEAR(solid.GetWorldPoint().z, -2320.0f, 1.0f);
    EXPECT_LT(glass.distance, solid.distance);
}

// A mover walking through the demo's doorways and room B's window changes zone and parent; a
// step within a room does not.
TEST_F(DemoWorldTest, MoversChangeZoneThroughTheDoorways) {
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    CEnvObject* crate = env_->FindEnvObject("Crate");
    ASSERT_NE(crate, nullptr);
    CEnvInstance* walker = env_->CreateInstance("Walker", crate, nullptr, FVEC3{0, 0, -2300}, FVEC3{}, 0, 0);
    walker->stateFlags |= INSTS_MOVABLE;
    Named("RoomA")->AddChild(walker);
    struct Case {
        FVEC3 from, to;
        int changed;
        const char* zone;
    };
    const Case cases[] = {
        {{0, 20, -2250}, {0, 20, -2150}, 1, "Corridor"},  {{0, 20, -1800}, {0, 20, -1700}, 0, "Corridor"},
        {{0, 20, -1450}, {0, 20, -1350}, 1, "RoomB"},     {{0, 150, -1050}, {0, 150, -950}, 1, "Yard"},
        {{0, 60, 950}, {0, 60, 1050}, 1, "RoomC"},        {{0, 60, 1050}, {0, 60, 950}, 1, "Yard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(env_->ChangeZoneAfterMove(walker, c.from, c.to), c.changed);
        EXPECT_EQ(walker->parent, Named(c.zone));
    }
}

// On 1,000 seeded segments that start inside the rooms and the yard (start zone given), the
// zoned cast and the whole-list cast name the same instance at the same fraction: a zone walk
// that skips cells or portals fails this. The octree walk moves a point lying on a cell's edge
// 0.1 off it, so the zoned answer may be the answer for a segment moved by up to 0.1: each
// fraction is held to within 1e-4 plus how far the whole-list answer moves when the segment is
// moved 0.15 along each axis, and segments whose answer changes under such a move (a corner
// grazed, a face just missed) are not compared.
TEST_F(DemoWorldTest, ZonedCastsAgreeWithWholeListCasts) {
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    const demoworld::QuerySet queries = demoworld::MakeQueries(*env_, 1000, 19, 1200.0f, 300.0f);
    const FVEC3 moves[] = {{0.15f, 0, 0}, {-0.15f, 0, 0}, {0, 0.15f, 0}, {0, -0.15f, 0}, {0, 0, 0.15f}, {0, 0, -0.15f}};
    int hits = 0, elsewhere = 0, unsettled = 0;
    for (int n = 0; n < 1000; ++n) {
        const FVEC3& start = queries.starts[n];
        const FVEC3& end = queries.ends[n];
        CEnvInstance* zone = queries.zones[n];
        _HITINFO zoned, list;
        // The solids only: a pane's hit has no world point to compare.
        const int a = env_->CastRayThroughZones(zone, start, end, zoned, 0x800 | QUERYF_NOGLASS, nullptr);
        const int b = env_->CastRayAllInstances(start, end, list, QUERYF_NOGLASS);
        float sensitivity = 0.0f;
        bool settled = true;
        for (const FVEC3& move : moves) {
            _HITINFO moved;
            const int m = env_->CastRayAllInstances(Vec3Add(start, move), Vec3Add(end, move), moved, QUERYF_NOGLASS);
            settled = settled && m == b && (b == 0 || moved.instance == list.instance);
            if (settled && b == 1) sensitivity = std::max(sensitivity, std::fabs(moved.distance - list.distance));
        }
        if (!settled) {
            ++unsettled;
            continue;
        }
        SCOPED_TRACE(testing::Message() << n << " from " << zone->GetName().c_str() << " " << start.x << "," << start.y << ","
                                        << start.z << " to " << end.x << "," << end.y << "," << end.z);
        ASSERT_EQ(a, b) << (b == 1 ? list.instance->GetName().c_str() : zoned.instance->GetName().c_str());
        if (b == 1) {
            ++hits;
            ASSERT_NEAR(zoned.distance, list.distance, 1e-4f + sensitivity);
            if (zoned.instance != list.instance) {
                // Only where two solids meet may either be named: the answers are one point, up to
                // the walk's nudge.
                ASSERT_LT(Vec3Length(Vec3Sub(zoned.GetWorldPoint(), list.GetWorldPoint())), 0.2f);
            }
            if (zoned.instance->GetRoot() != zone) ++elsewhere;
        }
    }
    EXPECT_LT(unsettled, 50);
    EXPECT_GT(hits, 500);
    EXPECT_GT(elsewhere, 10) << "some casts end in another zone, through the portals";
}

// owenv on the built data: its load prints the counts and no report but the stand-ins', a ray
// through the doorways names the far room's wall, and the octree dump lists every zone.
TEST_F(DemoWorldTest, OwenvLoadsCastsAndDumpsIt) {
    if (!std::filesystem::exists(Owenv())) GTEST_SKIP() << "owenv is not built";
    const std::string data = DataFolder();
    int code = -1;
    const std::string load = RunOwenv("load " + data + " Demo", &code);
    ASSERT_EQ(code, 0) << load;
    for (const char* line : {"zones 6\n", "portals 14\n", "waypoints 23\n", "regions 13\n", "switches 1\n", "panes 2\n",
                             "emitters 1\n", "tracers 1\n", "reports 21\n",
                             "game objects 50: vehicle x10 soldier x14 feature x8 building x1 inventory item x3 "
                             "weapon x7 door x4 target x1 guard dog x2\n"})
        EXPECT_NE(load.find(line), std::string::npos) << line << load;
    EXPECT_EQ(load.find("no object factory"), std::string::npos) << load;

    const std::string ray = RunOwenv("ray " + data + " Demo 0 50 -2600 0 50 -900", &code);
    ASSERT_EQ(code, 0) << ray;
    const std::string roomB = Named("RoomB")->GetName().c_str();
    EXPECT_EQ(ray.rfind("hit " + roomB + " ", 0), 0u) << ray;
    EXPECT_NE(ray.find("point 0.000 50.000 -1000.000"), std::string::npos) << ray;
    // From the yard through room B's window: the ray stops on the pane (as the whole-list cast
    // does), and passes it with the glass left out.
    for (const char* whole : {"", " --all"}) {
        const std::string pane = RunOwenv("ray " + data + " Demo 50 150 -800 50 150 -2700" + whole, &code);
        ASSERT_EQ(code, 0) << pane;
        EXPECT_EQ(pane, "glass pane 0 fraction 0.105263 flags 0x1C800 point 50.000 150.000 -1000.000 from the front\n");
    }
    const std::string past = RunOwenv("ray " + data + " Demo 50 150 -800 50 150 -2700 --flags 2", &code);
    EXPECT_NE(past.find("point 50.000 150.000 -2320.000"), std::string::npos) << past;

    const std::string dump = RunOwenv("oct dump " + data + "/Demo.OCT " + data + " Demo", &code);
    ASSERT_EQ(code, 0) << dump;
    // Every static zone root has its tree: the rooms, the corridor and the yard.
    for (int zone = 0; zone < 5; ++zone)
        EXPECT_NE(dump.find("zone " + std::to_string(zone) + " at offset"), std::string::npos) << zone;
    EXPECT_EQ(dump.find("zone 5 at offset"), std::string::npos);
}

// The built world dumped as a description and built again gives the same file, byte for byte:
// nothing the demo describes is lost or changed by the game's readers or the dump (the door's
// game-object record, the sounds and route markers the game passes over, every section's
// records among them).
TEST_F(DemoWorldTest, BuildDumpBuildGivesTheSameFile) {
    if (!std::filesystem::exists(Owenv())) GTEST_SKIP() << "owenv is not built";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ostwick-demo-roundtrip-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string description = (folder / "Demo.env.txt").string(), again = (folder / "Demo.env").string();
    int code = -1;
    // The reports go to the error stream; the description alone is built again.
    const std::string dumped = filetest::RunCommand(Owenv() + " dump " + DataFolder() + "/Demo.env 2>/dev/null", code);
    ASSERT_EQ(code, 0) << dumped;
    for (const char* record : {"\nhlo DoorLeaf Corridor DoorB 1 ", "\nsound \"Sounds\\Bird.wav\" ", "\nmarker 0 0 1300 ",
                               "\nlight DLGT 0 Daylight ", "\nswitch \"LeverA\" RoomA DemoLever LeverBox "})
        EXPECT_NE(dumped.find(record), std::string::npos) << record;
    std::ofstream(description, std::ios::binary) << dumped;
    const std::string built = RunOwenv("build " + description + " -o " + again + " --version 99", &code);
    ASSERT_EQ(code, 0) << built;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string original = read(DataFolder() + "/Demo.env"), rebuilt = read(again);
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(original == rebuilt) << "the rebuilt file differs from byte "
                                     << std::mismatch(original.begin(), original.end(), rebuilt.begin(), rebuilt.end()).first -
                                            original.begin();
    std::filesystem::remove_all(folder);
}

// What a loaded world holds, section by section: each instance with its object, parent and place,
// and the count of each section's records.
struct DemoWorldFacts {
    std::vector<std::string> instances;  // the file's (not the switches' models)
    int switchModels = 0;
    int portals = 0, lights = 0, waypoints = 0, regions = 0, switches = 0, panes = 0, emitters = 0, shrubs = 0,
        tracers = 0, gameObjects = 0;
};

DemoWorldFacts FactsOf(const CLevelWorld& world) {
    DemoWorldFacts f;
    const CEnvironment& env = world.GetEnvironment();
    CScratchWorldManagers& m = world.GetManagers();
    std::vector<const CEnvInstance*> switchModels;
    for (int32_t k = 0; k < m.switches.GetCount(); ++k)
        for (const CEnvInstance* model : {m.switches.GetSwitch(k)->offInstance, m.switches.GetSwitch(k)->onInstance})
            if (model != nullptr) switchModels.push_back(model);
    f.switchModels = static_cast<int>(switchModels.size());
    char line[160];
    for (const CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (std::find(switchModels.begin(), switchModels.end(), i) != switchModels.end()) continue;
        std::snprintf(line, sizeof line, "%08x %08x %08x %.2f %.2f %.2f", i->nameHash, i->object ? i->object->nameHash : 0u,
                      i->parent ? i->parent->nameHash : 0u, static_cast<double>(i->position.x),
                      static_cast<double>(i->position.y), static_cast<double>(i->position.z));
        f.instances.emplace_back(line);
        if (i->zone != nullptr) f.portals += i->zone->portalCount;
    }
    f.lights = env.GetLights() != nullptr ? env.GetLights()->GetUsedCount() : 0;
    f.waypoints = m.waypoints.GetCount();
    f.regions = m.regions.GetCount();
    f.switches = m.switches.GetCount();
    f.panes = env.GetGlassManager() != nullptr ? env.GetGlassManager()->GetPaneCount() : 0;
    for (int32_t e = 0; e < m.emitters.GetCount(); ++e)
        f.emitters += (m.emitters.GetEmitter(e)->flags & EMITF_FROMFILE) != 0 ? 1 : 0;
    if (const CShrubbery* garden = env.GetGardens())
        for (int32_t l = 0; l < garden->GetListCount(); ++l) f.shrubs += garden->GetList(l)->count;
    f.tracers = m.guns.GetCount();
    f.gameObjects = g_pHLOManager != nullptr ? g_pHLOManager->CountAll() : 0;
    return f;
}

// The demo description written at every version from 0 to 99 and loaded as the level start loads
// it gives the world of the built file (version 99): the same instances, objects, parents and
// places, portals, lights, waypoints and game object, and each later section (the switches with
// the models they make among them) exactly from the version that has it, none before.
TEST_F(DemoWorldTest, EveryVersionOfTheDemoDescriptionGivesTheSameWorld) {
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "OSTWICK_SOURCE_DIR is not set";
    std::ifstream in(std::string(source) + "/data/levels/Demo.env.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    envdesc::Description demo;
    std::string error;
    ASSERT_TRUE(envdesc::Parse(text, demo, error)) << error;
    const DemoWorldFacts built = FactsOf(*world_);
    world_.reset();
    // A folder like the data folder but for the level's own file, written at each version.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostwick-demo-versions-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
        if (entry.path().filename() != "Demo.env") std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    for (int v = 0; v <= 99; ++v) {
        SCOPED_TRACE(v);
        std::ofstream((folder / "Demo.env").string(), std::ios::binary | std::ios::trunc) << envdesc::Write(demo, v);
        CLevelWorld world;
        ASSERT_EQ(world.Load(folder.string().c_str(), "Demo"), 1);
        const DemoWorldFacts f = FactsOf(world);
        EXPECT_EQ(f.instances, built.instances);
        EXPECT_EQ(f.portals, built.portals);
        EXPECT_EQ(f.lights, built.lights);
        EXPECT_EQ(f.waypoints, built.waypoints);
        EXPECT_EQ(f.gameObjects, built.gameObjects);
        EXPECT_EQ(f.regions, v >= 8 ? built.regions : 0);
        EXPECT_EQ(f.switches, v >= 8 ? built.switches : 0);
        EXPECT_EQ(f.switchModels, v >= 8 ? built.switchModels : 0);
        EXPECT_EQ(f.panes, v >= 34 ? built.panes : 0);
        EXPECT_EQ(f.emitters, v >= 38 ? built.emitters : 0);
        EXPECT_EQ(f.shrubs, v >= 52 ? built.shrubs : 0);
        EXPECT_EQ(f.tracers, v >= 61 ? built.tracers : 0);
    }
    std::filesystem::current_path(folder_);
    std::filesystem::remove_all(folder);
}

// The ledge's top stands 300 above the level terrace it stands on (305 over 5). Walking off its
// east edge, the probe falls in its walking direction and lands on the terrace: the fall height it
// reports is the ledge's top less the terrace's.
constexpr float kLedgeTop = 305.0f;
constexpr float kTerraceTop = 5.0f;

struct DemoLanding {
    float fall = 0.0f;
    FVEC3 at;
    bool landed = false;
};

DemoLanding LandingOf(const std::string& walk) {
    DemoLanding out;
    const size_t landed = walk.find(" landed fall ");
    if (landed == std::string::npos) return out;
    const size_t line = walk.rfind("step ", landed);
    if (std::sscanf(walk.c_str() + line, "step %*d pos %f %f %f", &out.at.x, &out.at.y, &out.at.z) != 3) return out;
    out.fall = std::stof(walk.substr(landed + 13));
    out.landed = true;
    return out;
}

TEST_F(DemoWorldTest, WalkingOffTheLedgeFallsThreeHundredAndLandsOnTheTerrace) {
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    const std::string walk = groundtext::ProbeWalk(Named("Yard"), FVEC3{-800, kLedgeTop, -100}, 300, 0, 80);
    // On the top until the edge at x -750, then falling eastwards.
    EXPECT_NE(walk.find("step 8 pos -752.00 305.00 -100.00 on-ground 1 result 0\n"), std::string::npos) << walk;
    EXPECT_NE(walk.find("step 9 pos -746.00 305.00 -100.00 on-ground 0 result 0 falling\n"), std::string::npos) << walk;
    const DemoLanding landing = LandingOf(walk);
    ASSERT_TRUE(landing.landed) << walk;
    EXPECT_GT(landing.at.x, -600.0f) << "the fall went on in the walking direction";
    _HITINFO ground;
    ASSERT_EQ(env_->CastVerticalRay(landing.at.x, landing.at.z, ground), 1);
    EXPECT_EQ(ground.instance, Named("LedgeTerrace")) << "it lands on the terrace";
    EXPECT_NEAR(ground.hitPoint.y, kTerraceTop, 0.01f);
    EXPECT_NEAR(landing.fall, 300.0f, 1.0f);
}

// Demo.hmp is sampled from the built world: at the minimum corner of every cell over the yard, its
// height is the height a vertical cast finds there.
TEST_F(DemoWorldTest, TheSampledHeightMapAgreesWithVerticalCastsOverTheYard) {
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    const CHeightMap* map = env_->GetHeightMap();
    ASSERT_NE(map, nullptr) << "the level start loads Demo.hmp";
    int cells = 0;
    for (int32_t z = 0; z < map->cellsZ; ++z) {
        for (int32_t x = 0; x < map->cellsX; ++x) {
            const FVEC3 corner{map->boxMinimum.x + x * 100.0f, 0, map->boxMinimum.z + z * 100.0f};
            if (corner.x < -1000 || corner.x >= 1000 || corner.z < -1000 || corner.z >= 1000) continue;
            FVEC3 cell;
            map->GetCellPoint(cell, corner);
            _HITINFO hit;
            if (env_->CastVerticalRay(corner.x, corner.z, hit) == 0) {
                // The tile's very edge: no ground, so the cell is blocked.
                EXPECT_EQ(cell.y, -32768.0f) << corner.x << " " << corner.z;
                continue;
            }
            EXPECT_NEAR(cell.y, hit.hitPoint.y, 1.0f) << corner.x << " " << corner.z;
            ++cells;
        }
    }
    EXPECT_GE(cells, 19 * 19) << "the yard's cells have ground";
}

// The tools on the built level: owenv probe prints the ledge fall and its landing, owenv hmp dump
// the yard's ground height at a point.
TEST_F(DemoWorldTest, OwenvProbesTheLedgeAndDumpsTheYardsHeights) {
    if (!std::filesystem::exists(Owenv())) GTEST_SKIP() << "owenv is not built";
    ASSERT_EQ(env_->LoadOcTrees(), 1);
    const std::string data = DataFolder();
    int code = -1;
    const std::string probe = RunOwenv("probe " + data + " Demo -800 305 -100 --walk 300 0 --steps 80", &code);
    ASSERT_EQ(code, 0) << probe;
    EXPECT_NE(probe.find("falling"), std::string::npos) << probe;
    const DemoLanding landing = LandingOf(probe);
    ASSERT_TRUE(landing.landed) << probe;
    EXPECT_NEAR(landing.fall, 300.0f, 1.0f);

    const std::string dump = RunOwenv("hmp dump " + data + "/Demo.hmp " + data + " Demo --at 150 250", &code);
    ASSERT_EQ(code, 0) << dump;
    const size_t at = dump.find("height at 150.0 250.0: ");
    ASSERT_NE(at, std::string::npos) << dump;
    _HITINFO ground;
    ASSERT_EQ(env_->CastVerticalRay(150, 250, ground), 1);
    EXPECT_NEAR(std::stof(dump.substr(at + 23)), ground.hitPoint.y, 3.0f) << dump;
}

// What owenv blast prints frame by frame, summed.
struct DemoBlastTotals {
    int frames = 0, instances = 0, mostInstancesInAFrame = 0, panes = 0, mostShards = 0, particles = 0, projectiles = 0;
};

DemoBlastTotals BlastTotals(const std::string& text) {
    DemoBlastTotals t;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, instances = 0, panes = 0, shards = 0, particles = 0, projectiles = 0, noise = 0;
        float spread = 0.0f;
        if (std::sscanf(line.c_str(), "frame %d spread %f instances %d panes %d shards %d particles %d projectiles %d noise %d",
                        &frame, &spread, &instances, &panes, &shards, &particles, &projectiles, &noise) != 8)
            continue;
        ++t.frames;
        t.instances += instances;
        t.mostInstancesInAFrame = std::max(t.mostInstancesInAFrame, instances);
        t.panes += panes;
        t.mostShards = std::max(t.mostShards, shards);
        t.particles += particles;
        t.projectiles += projectiles;
    }
    return t;
}

// A grenade's blast in room B, by its window: the pane shatters into shards, the four damageable
// crates are damaged one per frame, the burnable floorboards are scorched (the only particles of a
// blast without flash, smoke or debris), and debris is thrown; a fixed seed prints the same run
// every time.
TEST_F(DemoWorldTest, OwenvBlastInRoomBShattersDamagesScorchesAndThrowsDebris) {
    if (!std::filesystem::exists(Owenv())) GTEST_SKIP() << "owenv is not built";
    const std::string blast = "blast " + DataFolder() + " Demo 0 60 -1150 400 100 --seed 7 --seconds 1";
    int code = -1;
    const std::string first = RunOwenv(blast, &code);
    ASSERT_EQ(code, 0) << first;
    EXPECT_EQ(RunOwenv(blast, &code), first);
    const DemoBlastTotals grenade = BlastTotals(first);
    EXPECT_EQ(grenade.frames, 20) << first;
    EXPECT_EQ(grenade.panes, 1) << first;
    EXPECT_GE(grenade.mostShards, 3) << first;
    EXPECT_EQ(grenade.instances, 4) << first;
    EXPECT_EQ(grenade.mostInstancesInAFrame, 1) << first;
    EXPECT_GT(grenade.projectiles, 0) << first;

    const std::string plain = RunOwenv("blast " + DataFolder() + " Demo 0 60 -1150 400 100 --seed 7 --seconds 1 --flags 0x2", &code);
    ASSERT_EQ(code, 0) << plain;
    const DemoBlastTotals scorch = BlastTotals(plain);
    EXPECT_GT(scorch.particles, 0) << plain;
    EXPECT_EQ(scorch.projectiles, 0) << plain;
}

// From room A through the doorway: the walk reaches the corridor and room B, both panes are
// queued, and the instances' meshes reach the order table. A shot names one output or --null.
TEST_F(DemoWorldTest, OwenvShotOnTheNullDevicePrintsWhatTheWorldPassGaveIt) {
    if (!std::filesystem::exists(Owenv())) GTEST_SKIP() << "owenv is not built";
    const std::string data = DataFolder();
    int code = -1;
    const std::string shot = RunOwenv("shot " + data + " Demo --eye 0 150 -2500 --angles 0 0 0 --frames 2 --null", &code);
    ASSERT_EQ(code, 0) << shot;
    EXPECT_NE(shot.find("frame 1: "), std::string::npos) << shot;
    EXPECT_NE(shot.find(" glass 2 "), std::string::npos) << shot;
    EXPECT_EQ(shot.find(" zones 1 "), std::string::npos) << "the doorway shows more than room A: " << shot;
    EXPECT_NE(shot.find("order table: kind 10: "), std::string::npos) << shot;

    // owenv render in the yard's rain prints the drops falling (the pool fills over the frames).
    const std::string rain =
        RunOwenv("render " + data + " Demo --eye -200 250 -900 --time 12 --weather rain 0.6 --frames 3", &code);
    ASSERT_EQ(code, 0) << rain;
    const size_t drops = rain.find(" drops ", rain.find("frame 2: "));
    ASSERT_NE(drops, std::string::npos) << rain;
    EXPECT_GT(std::stoi(rain.substr(drops + 7)), 0) << rain;

    // The device's calls go to the file --trace names (the tools keep no record of them otherwise).
    const std::string traceFile =
        (std::filesystem::temp_directory_path() / ("ostwick-owenv-trace-" + std::to_string(getpid()) + ".txt")).string();
    const std::string traced =
        RunOwenv("shot " + data + " Demo --eye 0 150 -2500 --angles 0 0 0 --frames 2 --null --trace " + traceFile, &code);
    ASSERT_EQ(code, 0) << traced;
    std::ifstream traceIn(traceFile);
    const std::string trace((std::istreambuf_iterator<char>(traceIn)), std::istreambuf_iterator<char>());
    std::filesystem::remove(traceFile);
    EXPECT_NE(trace.find("\nSetTransform "), std::string::npos);
    EXPECT_NE(trace.find("\nDrawIndexedPrimitive"), std::string::npos);

    for (const char* bad : {" --eye 0 150 -2500", " --null -o x.png", " --null --weather hail 1", " --null --time 24",
                            " --null --frames 0", " --eye 0 150 -2500 --angles 0 0 0 -o x.png --trace t.txt"}) {
        const std::string refused = RunOwenv("shot " + data + " Demo" + bad, &code);
        EXPECT_EQ(code, 2) << bad << refused;
        EXPECT_NE(refused.find("usage: owenv shot"), std::string::npos) << bad << refused;
    }
}

// The yard's gardens through the world pass on the null device: each shrub the pass queues is
// drawn when the order table draws its entry (its mesh drawn there and then), and none of its
// mesh parts is filed into the table being drawn, where it would never be drawn.
TEST_F(DemoWorldTest, ShrubsAreDrawnWhenTheOrderTableDrawsTheirEntries) {
    ASSERT_TRUE(worldshot::PrepareZones(*env_));
    CShrubbery* gardens = env_->GetGardens();
    ASSERT_NE(gardens, nullptr);
    ASSERT_EQ(gardens->GetKindCount(), 2);
    auto* gfx = static_cast<plat::NullGfxDevice*>(world_->GetDevice().GetGfxDevice());
    ASSERT_NE(gfx, nullptr);
    worldshot::View view;
    view.eye = FVEC3{-450.0f, 120.0f, -1000.0f};
    view.angles = FVEC3{12.0f, -30.0f, 0.0f};
    view.hours = 12.0f;
    auto drawsOfAFrame = [&]() {
        gfx->ClearTrace();
        worldshot::Draw(*world_, view);
        worldshot::Finish();
        return gfx->TraceLinesStartingWith("DrawIndexedPrimitive").size();
    };
    const size_t withShrubs = drawsOfAFrame();
    int shrubEntries = 0, shrubParts = 0;
    const COrderTable& table = *env_->GetOrderTable();
    for (uint32_t b = 0; b <= table.GetBucketCount(); ++b) {
        for (const OrderEntry* e = table.GetBucketHead(b); e != nullptr; e = e->next) {
            if (e->kind == ORDER_SHRUB) ++shrubEntries;
            if (e->kind != ORDER_MESH) continue;
            const CVertexBuffer* part = static_cast<const MeshEntry*>(e)->vertexBuffer;
            for (int k = 0; k < 2; ++k) {
                for (const CVertexBuffer* b2 = gardens->GetKind(k)->object->mesh->First(); b2 != nullptr; b2 = b2->next)
                    shrubParts += b2 == part ? 1 : 0;
            }
        }
    }
    EXPECT_GT(shrubEntries, 10);
    EXPECT_EQ(shrubParts, 0) << "shrub parts filed into the table being drawn";
    // Without the gardens' draw distances nothing is queued: the frame has one draw fewer for
    // every shrub (the demo's shrub meshes are one part each).
    float distances[2];
    for (int k = 0; k < 2; ++k) {
        auto* kind = const_cast<ShrubKind*>(gardens->GetKind(k));
        ASSERT_EQ(kind->object->mesh->BufferCount(), 1);
        distances[k] = kind->drawDistance;
        kind->drawDistance = 0.0f;
    }
    const size_t without = drawsOfAFrame();
    for (int k = 0; k < 2; ++k) const_cast<ShrubKind*>(gardens->GetKind(k))->drawDistance = distances[k];
    EXPECT_EQ(withShrubs - without, static_cast<size_t>(shrubEntries));
}

// Snow over the yard on the null device: the flakes are drawn with the level's effect sheet's
// snowflake; with no sheet they are drawn untextured (stage 0 cleared), whatever was bound before.
TEST_F(DemoWorldTest, SnowTakesTheSheetsFlakeOrNoTexture) {
    ASSERT_TRUE(worldshot::PrepareZones(*env_));
    world_->GetTextures()->LoadTextures(nullptr);
    auto* gfx = static_cast<plat::NullGfxDevice*>(world_->GetDevice().GetGfxDevice());
    ASSERT_NE(gfx, nullptr);
    CSpriteRender* sheet = env_->GetEffectSpriteSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->FindSprite("SNOWFLAKE"), kSnowSprite);
    worldshot::View view;
    view.eye = FVEC3{-200.0f, 250.0f, -900.0f};
    view.angles = FVEC3{10.0f, 30.0f, 0.0f};
    view.hours = 9.0f;
    view.weather = worldshot::Weather::Snow;
    view.intensity = 1.0f;
    view.frames = 20;
    // The texture bound at each draw of a triangle list of 24-byte vertices (the flakes) in the
    // frames drawn, and then in one more draw of the weather right after the sheet's glow page
    // was bound.
    auto flakeTextures = [&]() {
        gfx->ClearTrace();
        worldshot::Draw(*world_, view);
        sheet->BindTexture(2);
        g_pWeather->Render();
        worldshot::Finish();
        std::vector<std::string> bound;
        std::string texture = "null";
        for (const std::string& line : gfx->TraceLines()) {
            if (line.rfind("SetTexture 0 ", 0) == 0) texture = line.substr(13);
            if (line.rfind("DrawPrimitiveUP 4 ", 0) == 0 && line.size() > 3 && line.compare(line.size() - 3, 3, " 24") == 0)
                bound.push_back(texture);
        }
        return bound;
    };
    const std::vector<std::string> textured = flakeTextures();
    ASSERT_GT(textured.size(), 1u);
    for (const std::string& t : textured) EXPECT_NE(t, "null");
    env_->SetEffectSpriteSheet(nullptr);
    const std::vector<std::string> plain = flakeTextures();
    env_->SetEffectSpriteSheet(sheet);
    ASSERT_GT(plain.size(), 1u);
    for (const std::string& t : plain) EXPECT_EQ(t, "null");
}

}  // namespace demoworldtest
