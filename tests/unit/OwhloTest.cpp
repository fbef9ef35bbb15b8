// owhlo on the built demo data: the level's objects listed after a headless level start, the
// crate-blast scenario run twice with one seed printing the same blast, pieces and event, and
// scenario lines it cannot follow reported by line number; units of the base kind on the demo
// level's patrol loop and open chain, woken by a noise and killed, and kept apart in a crowd; a
// save written to a file by the yard-save scenario.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/os/Os.h"

#include "Core/Vector.h"

namespace owhlotest {

std::string Owhlo() { return plat::ProgramDirectory() + "/owhlo"; }
std::string SourceDir() {
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    return source != nullptr ? source : ".";
}
std::string Data() { return plat::ProgramDirectory() + "/data"; }
std::string Levels() { return plat::ProgramDirectory() + "/levels"; }

class OwhloTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(Owhlo()) || !std::filesystem::exists(Data() + "/Demo.env") ||
            !std::filesystem::exists(Levels() + "/Demo.so"))
            GTEST_SKIP() << "owhlo or the demo level is not built";
    }
    static std::string Run(const std::string& arguments, int& status) {
        return filetest::RunCommand(Owhlo() + " " + arguments + " 2>&1", status);
    }
    static std::string RunScenario(const std::string& path, const std::string& extra, int& status) {
        return Run("run " + path + " --data " + Data() + " --levels " + Levels() + extra, status);
    }
};

TEST_F(OwhloTest, ListPrintsTheDemoLevelsObjectsByPlayerAndType) {
    int status = -1;
    const std::string out = Run("list " + Data() + " Demo --levels " + Levels(), status);
    ASSERT_EQ(status, 0) << out;
    // The world's own (the yard's six things to pick up among them, the pooled reinforcements), the
    // 20 birds and 6 chickens the level's set-up puts in the yard and the soldiers' carried items the
    // level start makes (the player's stone among them; the pooled ferret carries none).
    for (const char* line : {"level Demo: 150 objects\n", "player 0 feature active:\n", "player 0 bird active:\n",
                             "player 1 guard dog active:\n", "  44 guard dog CHLOAnimal stat GuardDog ",
                             "player 0 chicken active:\n", " chicken CHLOCritterChicken stat Chicken ",
                             "  13 feature CHLOFeature stat OilDrum hash 0xDDF6D6A1 at 750.00 -13.22 -900.00 flags 0x201\n",
                             "  16 building CHLOBuilding stat Hut ", "  1 door CHLODoor stat DoorShut ",
                             "  60 door CHLODoor stat DoorSlide ", "  61 door CHLODoor stat DoorAuto ",
                             "  62 door CHLODoor stat DoorTwoWay ",
                             "  17 target CHLOTarget stat TargetBoard "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("plain: kind not built"), std::string::npos) << "every object is of a kind that is built\n" << out;
    // Manager order: the crates newest first within their priority.
    EXPECT_LT(out.find("  12 feature"), out.find("  10 feature")) << out;
}

TEST_F(OwhloTest, CrateBlastPrintsTheBlastThePiecesAndTheEventAndRepeatsWithItsSeed) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/crate-blast.scn";
    int status = -1;
    const std::string first = RunScenario(scenario, " --seed 7", status);
    ASSERT_EQ(status, 0) << first;
    for (const char* line : {"frame 10 event 9 FeatureDestroyed 13 -1\n", "frame 10 blast 0 at 750.00 61.78 -900.00 radius 400.0",
                             "frame 10 pieces thrown: ", "frame 130 event 9 FeatureDestroyed 14 -1\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    const std::string second = RunScenario(scenario, " --seed 7", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, second);
}

// The place a state line of the run gives the object at the frame; false when there is none.
bool PlaceAt(const std::string& out, int frame, const std::string& name, FVEC3* at) {
    const std::string key = "frame " + std::to_string(frame) + " " + name + " active at ";
    const size_t p = out.find(key);
    if (p == std::string::npos) return false;
    return std::sscanf(out.c_str() + p + key.size(), "%f %f %f", &at->x, &at->y, &at->z) == 3;
}

// The life a state line of the run gives the object at the frame; -1 when there is none.
float LifeAt(const std::string& out, int frame, const std::string& name) {
    const std::string key = "frame " + std::to_string(frame) + " " + name + " active at ";
    const size_t p = out.find(key);
    const size_t life = p == std::string::npos ? p : out.find(" life ", p);
    float value = -1.0f;
    if (life != std::string::npos) std::sscanf(out.c_str() + life + 6, "%f", &value);
    return value;
}

struct VehicleCase {
    const char* scenario;
    std::vector<const char*> lines;
};
const VehicleCase kVehicleCases[] = {
    // The truck's loop T0..T3 (waypoints 9 to 12) and back to T0.
    {"drive-waypoints", {"event 10 WaypointReached 63 9\n", "event 10 WaypointReached 63 10\n",
                         "event 10 WaypointReached 63 11\n", "event 10 WaypointReached 63 12\n"}},
    {"player-car", {"frame 2 sticks Car: ", " drive player physics"}},
    // The car with no driver follows the truck round the loop, each reaching T0 and T1.
    {"convoy", {"event 10 WaypointReached 66 9\n", "event 10 WaypointReached 66 10\n"}},
    {"heli-patrol", {"event 10 WaypointReached 64 13\n", "event 10 WaypointReached 64 14\n",
                     "event 10 WaypointReached 64 15\n", "event 10 WaypointReached 64 16\n",
                     "event 11 VehicleDriveEnded 64\n"}},
    {"train-run", {"frame 10 sticks Train: "}},
    // North along the apron's lane, A0..A2 (waypoints 17 to 19).
    {"apron-run", {"event 10 WaypointReached 63 17\n", "event 10 WaypointReached 63 18\n",
                   "event 10 WaypointReached 63 19\n", "event 11 VehicleDriveEnded 63\n"}},
    // Boarded into the driver's seat, driven north, moved to seat 1 (a passenger) and out.
    {"board-and-drive", {"frame 2 event 28 VehicleBoarded 60 61\n", " crew 60 -1 -1 -1 drive player physics",
                         "frame 320 event 30 VehicleSeatTaken 60 61 2\n", "frame 340 event 29 VehicleLeft 60 61\n"}},
    // The turret at its aim; engine level 2 halves the throttle limit, the hull's reaches 3.
    {"tank-fight", {"turrets 120.0/5.0 damage 2/3/0"}},
    {"gunner-tracks", {"event 28 VehicleBoarded 62 63\n", "event 28 VehicleBoarded 64 63\n", "crew -1 62 -1 64",
                       "turrets -60.0/5.0"}},
    // The lorry's gun holds its four magazines of 50; the rounds that kill the guard come out
    // of the 200.
    {"lorry-gun", {"frame 1 board Truck: ", " rounds 200 200\n", "event 1 UnitKilled 64 63\n",
                   "frame 100 Truck active at ", " shots 3 rounds 197 200\n"}},
    // Ordered to engage, the lorry's gunner lays its gun from the mount on the soldier abeam to the
    // right (bearing 90), then on the one ahead to the left (bearing -53.1), the lorry having no
    // target of its own.
    {"gunner-aim", {"frame 120 Truck active at ", " turrets 90.0/", "frame 240 Truck active at ", " turrets -53.1/"}},
    // The manned gun turns on to the guard and its rounds kill him; the tank fired them.
    {"tank-guns", {"event 28 VehicleBoarded 62 63\n", "event 1 UnitKilled 64 63\n", " shots "}},
    // Restless it grazes; sent walking to a waypoint it turns to it and walks at 41.25 units a
    // second on its 30-frame walk; hurt, it plays its death to the end and lies dead.
    {"goat", {"state 10 life 20 anim slot 82 ", "frame 600 action Goat 5: taken\n",
              "turn 0.00 209.27 0.00 ", "state 8 life 20 anim slot 83 frame 25.2 of 30 pace 41.25/s\n",
              "event 8 VehicleDestroyed 80\n", "state 11 life 0 destroyed anim slot 84 ",
              "state 5 life 0 destroyed anim slot 491 frame 14.0 of 15 ended"}},
    // Rammed by the car, the parked truck is pushed; put outside the level, its next slice
    // switches it off.
    {"car-ram", {"frame 360 Truck inactive at 900000.00 "}},
    // Driven into a walking guard and then a standing one, the truck strikes each: killed by its
    // driver, down as a rag doll pushed away from it.
    {"run-over", {"event 1 UnitKilled 64 62\n", "Walker state 31 (", "event 1 UnitKilled 65 62\n",
                  "Stander state 31 (", "rag doll pushed by 1206.4 "}},
    {"burn-out", {"frame 50 event 8 VehicleDestroyed 63\n", "life 0 burning", "destroyed wreck DemoTruckWreck smoke fire",
                  "crew -1 -1 -1 -1"}},
};

// Each vehicle scenario its own test, so that the slow ones spread over the shards.
class OwhloVehicleScenarioTest : public OwhloTest, public testing::WithParamInterface<VehicleCase> {};

TEST_P(OwhloVehicleScenarioTest, PrintsItsStatesAndEventsAndRepeatsWithItsSeed) {
    const VehicleCase& c = GetParam();
    const std::string scenario = SourceDir() + "/data/objects/scenarios/" + c.scenario + ".scn";
    int status = -1;
    const std::string first = RunScenario(scenario, " --seed 3", status);
    ASSERT_EQ(status, 0) << c.scenario << "\n" << first;
    for (const char* line : c.lines) EXPECT_NE(first.find(line), std::string::npos) << c.scenario << ": " << line;
    const std::string second = RunScenario(scenario, " --seed 3", status);
    EXPECT_EQ(first, second) << c.scenario;
    FVEC3 at;
    if (std::string(c.scenario) == "player-car") {
        // On the road at 0 (top 2), then up the ramp onto the deck (top 151).
        ASSERT_TRUE(PlaceAt(first, 100, "Car", &at)) << first;
        EXPECT_LT(at.y, 20.0f);
        ASSERT_TRUE(PlaceAt(first, 300, "Car", &at)) << first;
        EXPECT_GT(at.y, 120.0f) << "on the deck";
        EXPECT_GT(at.z, 300.0f);
    } else if (std::string(c.scenario) == "car-ram") {
        // Untouched before the crash; each one's slice takes its ram damage once, and the two
        // resting against each other afterwards take no more.
        EXPECT_EQ(LifeAt(first, 80, "Car"), 500.0f) << first;
        EXPECT_EQ(LifeAt(first, 80, "Truck"), 800.0f) << first;
        const float car = LifeAt(first, 120, "Car"), truck = LifeAt(first, 120, "Truck");
        EXPECT_GT(car, 400.0f);
        EXPECT_LT(car, 500.0f);
        EXPECT_GT(truck, 700.0f);
        EXPECT_LT(truck, 800.0f);
        EXPECT_EQ(LifeAt(first, 340, "Car"), car);
        EXPECT_EQ(LifeAt(first, 340, "Truck"), truck);
    } else if (std::string(c.scenario) == "run-over") {
        // Straight along z 2000 until it strikes the walker, turned aside by the strikes after, and
        // on over the bodies; its own driver is never struck.
        FVEC3 later;
        ASSERT_TRUE(PlaceAt(first, 70, "Truck", &at)) << first;
        EXPECT_EQ(at.z, 2000.0f);
        ASSERT_TRUE(PlaceAt(first, 140, "Truck", &at)) << first;
        EXPECT_GT(std::fabs(at.z - 2000.0f), 1.0f) << "deflected";
        ASSERT_TRUE(PlaceAt(first, 160, "Truck", &later)) << first;
        EXPECT_GT(later.x, at.x + 50.0f) << "drives on";
        EXPECT_EQ(first.find("UnitHurt 62 "), std::string::npos);
    } else if (std::string(c.scenario) == "train-run") {
        // North along the rails, then stopped where the throttle ran out.
        FVEC3 later;
        ASSERT_TRUE(PlaceAt(first, 600, "Train", &at)) << first;
        ASSERT_TRUE(PlaceAt(first, 900, "Train", &later)) << first;
        EXPECT_GT(at.z, 400.0f);
        EXPECT_NEAR(at.x, 285.0f, 5.0f) << "on the track";
        EXPECT_NEAR(later.z, at.z, 1.0f) << "stopped";
    } else if (std::string(c.scenario) == "apron-run") {
        // On its wheels on the apron (top 45; the truck's origin rides 10.9 below the surface
        // it stands on, as on the proving ground), stopped on the lane short of the north edge.
        FVEC3 later;
        ASSERT_TRUE(PlaceAt(first, 300, "Truck", &at)) << first;
        ASSERT_TRUE(PlaceAt(first, 400, "Truck", &later)) << first;
        EXPECT_NEAR(at.y, 45.0f - 10.92f, 1.0f);
        EXPECT_NEAR(at.x, 470.0f, 30.0f);
        EXPECT_GT(at.z, 450.0f);
        EXPECT_LT(at.z, 950.0f - 250.0f);
        EXPECT_LT(Vec3Length(Vec3Sub(later, at)), 0.5f) << "stopped";
    } else if (std::string(c.scenario) == "heli-patrol") {
        // Set down on its pad (5000, 0, -4000), its rotor wound down: it stays there.
        FVEC3 later;
        ASSERT_TRUE(PlaceAt(first, 2900, "Heli", &at)) << first;
        ASSERT_TRUE(PlaceAt(first, 3000, "Heli", &later)) << first;
        EXPECT_LT(Vec3Length(Vec3Sub(at, FVEC3{5000.0f, 0.0f, -4000.0f})), 20.0f);
        EXPECT_EQ(Vec3Length(Vec3Sub(later, at)), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Vehicles, OwhloVehicleScenarioTest, testing::ValuesIn(kVehicleCases),
                         [](const testing::TestParamInfo<VehicleCase>& info) {
                             std::string name = info.param.scenario;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The demo's soldiers as the game makes them: the guards' and the player's state changes and the
// animations their states start, printed frame by frame.
TEST_F(OwhloTest, GuardStatesAndPlayerTurnsPrintTheirStatesAndAnimations) {
    int status = -1;
    const std::string guards = RunScenario(SourceDir() + "/data/objects/scenarios/guard-states.scn", "", status);
    ASSERT_EQ(status, 0) << guards;
    for (const char* line : {"frame 0 PatrolGuard plays STANDING_PATROL_STANCE_WITH_RIFLE\n",
                             "frame 2 PatrolGuard state 9 (STANDING_WALK_WITH_PISTOL)\n",
                             "frame 3 PatrolGuard plays STANDING_WALK_WITH_RIFLE\n",
                             "PatrolGuard state 5 (STANDING_TURN_LEFT_WITH_PISTOL)\n",
                             "frame 120 SleepingGuard state 133 (UPRIGHT_SLEEPING_SLEEP)\n",
                             "frame 121 SleepingGuard plays UPRIGHT_SLEEPING_SLEEP\n",
                             "frame 150 SleepingGuard state 134 (UPRIGHT_SLEEPING_WAKE_STARTLED)\n",
                             "frame 231 PatrolGuard plays SHOTGUN_DEATH_FORWARD\n",
                             "frame 245 PatrolGuard state 31 (no animation)\n"})
        EXPECT_NE(guards.find(line), std::string::npos) << line << "\n" << guards;
    // Walked east along the yard's ground towards Y1 through the movement step, then facing the
    // hut: 331 degrees from where it stopped, turned left from 90.
    EXPECT_NE(guards.find("frame 40 PatrolGuard active at -243.32 0.99 -600.00 turn 0.00 90.00 0.00"), std::string::npos)
        << guards;
    EXPECT_NE(guards.find("frame 120 PatrolGuard active at -188.80 1.21 -599.88 turn 0.00 330.62 0.00"), std::string::npos)
        << guards;
    const std::string player = RunScenario(SourceDir() + "/data/objects/scenarios/player-turns.scn", "", status);
    ASSERT_EQ(status, 0) << player;
    // Half a stick turns a quarter of 360 degrees a second: 1.8 a frame. Forward, the soldier in
    // running mode walks on and the automatic run rule takes it into the run in the same frame; it
    // runs over the yard's ground at full pace (the soldier a local player controls joins no AI
    // group, so no group steering slows it) and stands again when the stick is let go.
    for (const char* line : {"frame 15 PlayerSoldier active at -450.00 2.40 -780.00 turn 0.00 18.00 0.00",
                             "frame 31 PlayerSoldier state 13 (STANDING_RUN_WITH_PISTOL)\n",
                             "frame 75 PlayerSoldier active at -233.53 1.32 -592.26 turn 0.00 297.00 0.00",
                             "frame 91 PlayerSoldier state 3 (STANDING_STANCE_WITH_PISTOL)\n",
                             "frame 110 PlayerSoldier state 5 (STANDING_TURN_LEFT_WITH_PISTOL)\n"})
        EXPECT_NE(player.find(line), std::string::npos) << line << "\n" << player;
}

// The soldiers carried through the world by their movement step: a ladder climbed up and down, the ledge fallen off, and the player's
// soldier walking, running, crouching, rolling, crawling and carrying.
TEST_F(OwhloTest, SoldiersWalkClimbFallAndCarryThroughTheirScenarios) {
    struct Case {
        const char* scenario;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"ladder",
         {"frame 2 mount PatrolGuard ladder 0 end 0: on\n", "frame 4 mount PlayerSoldier ladder 0 end 0: refused\n",
          "PatrolGuard state 58 (CLIMB_LADDER_UP)\n", "PatrolGuard state 62 (DISMOUNT_LADDER_TOP)\n",
          "frame 300 PatrolGuard active at -800.00 305.00 19.60", "frame 350 mount PatrolGuard ladder 0 end 1: on\n",
          "PatrolGuard state 59 (CLIMB_LADDER_DOWN)\n", "PatrolGuard state 61 (DISMOUNT_LADDER_BOTTOM)\n"}},
        {"ledge-fall",
         {"PlayerSoldier state 27 (FALLING_MID_AIR)\n", "PatrolGuard state 27 (FALLING_MID_AIR)\n",
          "PlayerSoldier lands: fall 300.00 life 150.0\n", "PatrolGuard lands: fall 300.00 life 150.0\n",
          "PatrolGuard state 28 (FALLING_LAND)\n"}},
        {"player-moves",
         {"frame 6 PlayerSoldier state 9 (STANDING_WALK_WITH_PISTOL)\n", "frame 61 PlayerSoldier state 13 (STANDING_RUN_WITH_PISTOL)\n",
          "frame 141 PlayerSoldier state 17", "frame 171 PlayerSoldier state 21", "frame 200 PlayerSoldier state 25 (ROLL_FORWARDS)\n",
          "PlayerSoldier state 76 (PRONE_TRANSITION)\n", "PlayerSoldier state 82", "frame 481 event 70 BigObjectTaken 10\n",
          "frame 520 event 71 BigObjectReleased 10\n"}},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string out = RunScenario(SourceDir() + "/data/objects/scenarios/" + c.scenario + ".scn", "", status);
        ASSERT_EQ(status, 0) << c.scenario << "\n" << out;
        for (const char* line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << c.scenario << ": " << line;
    }
}

// The yard-save scenario's save goes to a file in the folder owhlo starts in: a save the game
// accepts, holding the alarmed guard's unit record and the destroyed drum's.
TEST_F(OwhloTest, YardSaveWritesItsSaveWhereTheRunStarted) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("owhlo-save-" + std::to_string(std::random_device{}()))).string();
    std::filesystem::create_directories(folder);
    int status = -1;
    const std::string out = filetest::RunCommand("cd " + folder + " && " + Owhlo() + " run " + SourceDir() +
                                                     "/data/objects/scenarios/yard-save.scn --data " + Data() +
                                                     " --levels " + Levels() + " 2>&1",
                                                 status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("frame 73 save written\n"), std::string::npos) << out;
    const std::string file = folder + "/yard.sav";
    ASSERT_TRUE(std::filesystem::exists(file)) << out;
    EXPECT_EQ(std::filesystem::file_size(file), 264908u);
    const std::string owsave = plat::ProgramDirectory() + "/owsave";
    if (std::filesystem::exists(owsave)) {
        const std::string dump = filetest::RunCommand(owsave + " dump " + file + " --objects 2>&1", status);
        EXPECT_EQ(status, 0) << dump;
        for (const char* text : {"accepted: yes", "soldier 20", "Alertness 4", "feature 13", "CHLOFeature: Life 0"})
            EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(OwhloTest, LinesItCannotFollowAreReportedByNumberAndTheRunStops) {
    struct Case {
        std::string text;
        const char* report;
    };
    const std::string longLine = "# " + std::string(300, 'x');
    const Case cases[] = {
        {"level Demo\nrun 20\nat 5 explode YardCrate1\n", ":3: unknown command \"explode\""},
        {"level Demo\nrun 20\nat 10 hit YardCrate1 5\nat 5 hit YardCrate1 5\n",
         ":4: frame 5 comes before the frame of the line above"},
        {"", ":3: the line is longer than 255 characters"},
        {"level Demo\nrun 20\nwander off\n", ":3: unknown word \"wander\""},
        {"level Demo\nexpect 30..10 event 12\n", ":2: the window 30..10 is negative"},
        {"level Demo\nexpect -5..10 event 12\n", ":2: the window -5..10 is negative"},
        {"level Demo\nanswer 37 w1=x\n", ":2: \"answer\" takes wN=V words"},
        {"level Demo\nat 1 order Someone moveto 1 2 3 " + std::string(70, 'y') + "\n", ":2: a word is longer than 63 characters"},
    };
    const std::string path = testing::TempDir() + "/owhlo-bad-" + std::to_string(getpid()) + ".scn";
    for (const Case& c : cases) {
        std::ofstream(path) << (c.text.empty() ? "level Demo\nrun 20\n" + longLine + "\n" : c.text);
        int status = -1;
        const std::string out = RunScenario(path, "", status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << c.report << "\n" << out;
        EXPECT_EQ(out.find("frame 0 "), std::string::npos) << "refused before the level runs\n" << out;
    }
    std::filesystem::remove(path);
}

// A key or a skill a scenario names wrongly stops the run at its line rather than pressing or
// giving nothing.
TEST_F(OwhloTest, AKeyOrSkillItDoesNotKnowStopsTheRunAtItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"at 1 key HOP down", ":4: no control \"HOP\""},
        {"at 1 key ACTION pressed", ":4: a key goes down or up, not \"pressed\""},
        {"at 1 skill PlayerSoldier FLYING", ":4: no skill \"FLYING\""},
    };
    const std::string path = testing::TempDir() + "/owhlo-key-" + std::to_string(getpid()) + ".scn";
    for (const auto& [line, report] : cases) {
        std::ofstream(path) << "level Demo\nsoldiers\nrun 5\n" << line << "\n";
        int status = -1;
        const std::string out = RunScenario(path, "", status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(report), std::string::npos) << report << "\n" << out;
        EXPECT_EQ(out.find("frame 2 "), std::string::npos) << "the run stops at the line\n" << out;
    }
    std::filesystem::remove(path);
}

// The waypoints of the "WaypointReached" events of one unit (-1: of any), in order.
std::vector<int> WaypointsReached(const std::string& out, int unit) {
    std::vector<int> reached;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0, who = 0, waypoint = 0;
        if (std::sscanf(line.c_str(), "frame %d event 10 WaypointReached %d %d", &frame, &who, &waypoint) == 3 && (unit == -1 || who == unit))
            reached.push_back(waypoint);
    }
    return reached;
}

// The last state line printed for an object at a frame.
std::string StateAt(const std::string& out, int frame, const std::string& name) {
    const std::string head = "frame " + std::to_string(frame) + " " + name + " active";
    const size_t at = out.rfind(head);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// The guard-patrol scenario's guard walks the whole of the scenario's own loop round the yard (its
// east leg clear of the train track's bed) and starts the second lap, never stuck; a loop given
// by a broken point is refused.
TEST_F(OwhloTest, TheGuardPatrolScenarioWalksItsWholeLoop) {
    int status = -1;
    const std::string out = RunScenario(SourceDir() + "/data/objects/scenarios/guard-patrol.scn", "", status);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"frame 1 loop PatrolGuard: waypoints 23 to 26\n", "frame 1 lead SleepingGuard by PatrolGuard: linked\n",
                             "frame 2 PatrolGuard state 9 (STANDING_WALK_WITH_PISTOL)\n",
                             "frame 100 PatrolGuard active at -219.92 1.29 -600.00"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(WaypointsReached(out, 22), (std::vector<int>{23, 24, 25, 26, 23}));
    EXPECT_EQ(out.find("STUCK"), std::string::npos);
    EXPECT_NE(StateAt(out, 1700, "PatrolGuard").find("FOLLOW_WAYPOINTS destination 160.00 -1.42 -600.00"), std::string::npos)
        << "on its second lap";

    const std::string path = testing::TempDir() + "/owhlo-loop-" + std::to_string(getpid()) + ".scn";
    std::ofstream(path) << "soldiers\nlevel Demo\nrun 5\nat 1 loop PatrolGuard 0 0 0 100 0 0 100 0 100 5\n";
    const std::string broken = RunScenario(path, "", status);
    EXPECT_EQ(status, 1) << broken;
    EXPECT_NE(broken.find(":4: \"loop NAME\" takes whole points"), std::string::npos) << broken;
    std::filesystem::remove(path);
}

TEST_F(OwhloTest, PatrolWalksTheLoopBranchingByTheRuntimeSequenceAndTheOpenChainToItsEnd) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/patrol.scn";
    int status = -1;
    // The branch at Y2 (index 2) is drawn from the runtime sequence the seed starts (the yard's
    // birds draw from it too): seed 12 keeps to the loop, seed 3 goes into room C (Y5) on its first
    // round, by a route through the door (room C's wall stands on the straight line).
    const std::string first = RunScenario(scenario, " --seed 12", status);
    ASSERT_EQ(status, 0) << first;
    EXPECT_EQ(WaypointsReached(first, 40), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2})) << first;
    const std::string second = RunScenario(scenario, " --seed 3", status);
    ASSERT_EQ(status, 0) << second;
    EXPECT_EQ(WaypointsReached(second, 40), (std::vector<int>{0, 1, 2, 5, 3, 0, 1, 2, 3, 0, 1})) << second;
    EXPECT_EQ(RunScenario(scenario, " --seed 3", status), second) << "the same seed, the same patrol";
    // The open chain: 10 at Y6, Y7 and Y8, then 11 once, and the unit holds at Y8.
    EXPECT_EQ(WaypointsReached(first, 41), (std::vector<int>{6, 7, 8}));
    const size_t end = first.find("event 10 WaypointReached 41 8\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(first.find("event 11 VehicleDriveEnded 41\n"), first.find("event 11 ", end)) << first;
    EXPECT_EQ(first.find("event 11 VehicleDriveEnded 41\n", end + 1), first.rfind("event 11 VehicleDriveEnded 41\n"));
    const std::string last = StateAt(first, 2000, "Walker");
    EXPECT_NE(last.find("at -100.00 -15.84 300.00"), std::string::npos) << last;
    EXPECT_NE(last.find("action HOLD_POSITION"), std::string::npos) << last;
}

TEST_F(OwhloTest, WakeWakesTheSleeperAlarmedTurnsItToTheNoiseAndItDiesOnce) {
    int status = -1;
    const std::string out = RunScenario(SourceDir() + "/data/objects/scenarios/wake.scn", "", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(StateAt(out, 0, "Sleeper").find("alertness SLEEPING"), std::string::npos) << out;
    const size_t woke = out.find("frame 20 event 74 UnitWoke 42\n");
    ASSERT_NE(woke, std::string::npos) << out;
    EXPECT_EQ(out.find("frame 20 event 6 UnitAlarmed 42\n"), out.find('\n', woke) + 1) << "74 then 6\n" << out;
    // Faced about to the noise 300 to its south, alarmed, holding the noise's handle.
    const std::string turned = StateAt(out, 100, "Sleeper");
    for (const char* part : {"turn 0.00 180.00 0.00", "alertness ALARMED", "enemy 43", "noise 1"})
        EXPECT_NE(turned.find(part), std::string::npos) << part << "\n" << turned;
    const size_t death = out.find("frame 110 event 76 UnitHurt 42 43 1\n");
    ASSERT_NE(death, std::string::npos) << out;
    EXPECT_EQ(out.find("event 76 ", out.find('\n', death)), std::string::npos) << "one death";
    EXPECT_NE(StateAt(out, 150, "Sleeper").find("life 0.0"), std::string::npos);
}

TEST_F(OwhloTest, CrowdKeepsTheGuardsApartNearThePlayer) {
    int status = -1;
    const std::string out = RunScenario(SourceDir() + "/data/objects/scenarios/crowd.scn", "", status);
    ASSERT_EQ(status, 0) << out;
    std::vector<std::pair<float, float>> at;
    for (const char* name : {"Guard", "Guard.1", "Guard.2", "Guard.3", "Guard.4", "Guard.5", "Guard.6", "Guard.7"}) {
        const std::string line = StateAt(out, 300, name);
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(line.substr(line.find(" at ")).c_str(), " at %f %f %f", &x, &y, &z), 3) << line;
        at.emplace_back(x, z);
    }
    // Walking straight at one point they would all stand on it; the separation spreads them.
    float nearest = 1e9f;
    for (size_t a = 0; a < at.size(); ++a)
        for (size_t b = a + 1; b < at.size(); ++b)
            nearest = std::min(nearest, std::hypot(at[a].first - at[b].first, at[a].second - at[b].second));
    EXPECT_GT(nearest, 30.0f) << out;
    // Only the guards are sent anywhere; the crowd's identifiers follow the level's own objects.
    const std::vector<int> reached = WaypointsReached(out, -1);
    EXPECT_GE(std::count(reached.begin(), reached.end(), 8), 1) << "some reach Y8";
}

TEST_F(OwhloTest, UnitCommandsItCannotFollowAreReported) {
    struct Case {
        const char* line;
        const char* report;
    };
    const Case cases[] = {
        {"at 0 unit U Guard 0 0 0 side 9", ":3: side 9 is not 0 to 7"},
        {"at 0 unit U Guard 0 0 0 waypoint Nowhere", ":3: no waypoint \"Nowhere\""},
        {"at 0 damage YardCrate1 10", ":3: no unit \"YardCrate1\""},
        {"at 0 order Nobody 0 0 0", ":3: no unit \"Nobody\""},
    };
    const std::string path = testing::TempDir() + "/owhlo-units-" + std::to_string(getpid()) + ".scn";
    for (const Case& c : cases) {
        std::ofstream(path) << "level Demo\nrun 5\n" << c.line << "\n";
        int status = -1;
        const std::string out = RunScenario(path, "", status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << c.report << "\n" << out;
    }
    std::filesystem::remove(path);
}

}  // namespace owhlotest

namespace owhlotest {

TEST_F(OwhloTest, GuardDogPrintsItsWatchTheShotItsHoldAndItsDeath) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/guard-dog.scn";
    int status = -1;
    const std::string out = RunScenario(scenario, "", status);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"dog state 2 speed 0 guard 90 holds -1", "frame 120 shootpast GuardDog: fired\n",
                             "alertness ALERT", "life 6.0", "holds 24\n", "frame 250 calloff GuardDog:",
                             "frame 300 event 1 UnitKilled 44 24\n", "dog state 14 "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_LT(out.find("alertness PASSIVE"), out.find("alertness ALERT")) << "raised by the shot";
    const size_t calledOff = out.find("frame 250 calloff GuardDog:");
    ASSERT_NE(calledOff, std::string::npos);
    EXPECT_NE(out.find("life 60.0", calledOff), std::string::npos) << "its life given back";
    EXPECT_NE(out.find("holds -1", calledOff), std::string::npos) << "the soldier let go";
}

TEST_F(OwhloTest, CrittersPrintTheirGroupsFleeingVanishingAndComingBack) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/critters.scn";
    int status = -1;
    const std::string out = RunScenario(scenario, "", status);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"frame 0 critters 0: chicken alarmed 0 flee -1 active 6 running 0 states 0 0 0 0 0 0\n",
                             "frame 1 critters ChickenRun: group 1\n", "frame 100 fleeto 0 3: done\n",
                             "frame 200 critters 0: chicken alarmed 1 flee 3 active 6 running 6",
                             "frame 200 critters 1: rabbit alarmed 1 flee -1 active 3 running 3"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Alarmed, chickens vanish at the flee point; calmed, they come back.
    int fewest = 6, last = 0;
    for (int frame = 200; frame <= 2000; frame += 100) {
        const size_t p = out.find("frame " + std::to_string(frame) + " critters 0: chicken");
        ASSERT_NE(p, std::string::npos) << frame;
        int active = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + out.find("active ", p) + 7, "%d", &active), 1);
        fewest = std::min(fewest, active);
        last = active;
    }
    EXPECT_LT(fewest, 6) << "some vanished at the flee point";
    EXPECT_GT(last, fewest) << "and came back";
}

TEST_F(OwhloTest, DoorsPrintTheCorridorDoorsStatesAndEvents) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/doors.scn";
    int status = -1;
    const std::string out = RunScenario(scenario, "", status);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {
             // shut across its doorway, on its hinge, and locked since the level's first frame:
             // room B is the office the lever opens
             "frame 0 DoorB active at -60.00 0.00 -1405.00 turn 0.00 0.00 0.00 door shut flags 0x6 portals closed",
             "frame 0 event 23 DoorChanged 1 4 -1\n",
             "frame 2 event 23 DoorChanged 1 0 -1\n",  // a script row opens a locked door
             "frame 10 doormove DoorB: DoorB active at -60.00 0.00 -1405.00 turn 0.00 350.40 0.00 door opening",
             "frame 80 DoorB active at -60.00 0.00 -1405.00 turn 0.00 270.00 0.00 door open flags 0x24 portals open",
             "frame 90 event 23 DoorChanged 1 1 -1\n", "frame 164 event 23 DoorChanged 1 3 -1\n",
             "frame 240 open DoorB: started\n",
             "frame 241 unlock DoorB with Pick: picked\n", "frame 241 event 23 DoorChanged 1 5 -1\n",
             "frame 243 event 23 DoorChanged 1 3 -1\n",  // the forced close, at double speed from where it was
             "frame 300 pull at 250.00 100.00 -2740.00: operated\n",
             "frame 329 event 23 DoorChanged 1 0 -1\n",  // the lever opens its door
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(OwhloTest, BirdsPrintTheFlocksCentreRestingFlyingAndStartled) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/birds.scn";
    int status = -1;
    const std::string out = RunScenario(scenario, "", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("frame 1 flock YardBox: 10 birds, 2 points\n"), std::string::npos) << out;
    // Resting, the birds stay where they were; flying again they go on from there.
    FVEC3 resting, flying;
    const auto centre = [&out](int frame, FVEC3* at) {
        const std::string key = "frame " + std::to_string(frame) + " flock of region 1 ";
        const size_t p = out.find(key);
        if (p == std::string::npos) return false;
        const size_t c = out.find("centre ", p);
        return std::sscanf(out.c_str() + c + 7, "%f %f %f", &at->x, &at->y, &at->z) == 3;
    };
    ASSERT_TRUE(centre(100, &resting)) << out;
    ASSERT_TRUE(centre(150, &flying)) << out;
    EXPECT_EQ(resting.x, flying.x);
    EXPECT_EQ(resting.z, flying.z);
    EXPECT_NE(out.find("frame 100 flock of region 1 resting"), std::string::npos);
    // Startled from the yard's west edge: the flock is there, then heads back east.
    FVEC3 startled;
    ASSERT_TRUE(centre(200, &startled)) << out;
    EXPECT_LT(startled.x, -800.0f);
}

// The AI scenarios whose behaviours must repeat byte for byte with the same seed.
const std::set<std::string> kRepeatedAIScenarios = {
    "patrol-hear-investigate-spot", "patrol-hear-investigate-save", "grenade-run", "truck-dodge",
    "guard-alarm-attack-search", "save-load-alarm", "assault", "kill-zone", "ferret-hearing", "corpse-found",
    "door-blocked-way-round", "under-the-hut", "gunfire-listeners", "dog", "dog-scent", "investigate",
    "checkpoint", "suspicious-officer", "search-inventory", "arrest-three-guards", "suspicion", "biker",
    "moveto-save-load"};

// Every AI scenario in the folder, by name.
std::vector<std::filesystem::path> AIScenarios() {
    std::vector<std::filesystem::path> found;
    const std::filesystem::path folder = SourceDir() + "/data/ai/scenarios";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".scn") found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(OwhloTest, EveryScenarioTheAIRepeatsIsInTheFolder) {
    std::set<std::string> names;
    for (const auto& path : AIScenarios()) names.insert(path.stem().string());
    for (const std::string& name : kRepeatedAIScenarios) EXPECT_EQ(names.count(name), 1u) << name;
}

// Every scenario of the AI's folder meets its expected lines against the run's log; the
// behaviours' scenarios (a guard hears, investigates and is seen through; a save taken on the
// investigation walk goes on after a load; ...) run a second time and give the same log byte for
// byte. The sweep runs in parts (every sixth scenario by name) that spread over the shards.
constexpr int kAIScenarioParts = 6;
class OwhloAIScenarioTest : public OwhloTest, public testing::WithParamInterface<int> {};

TEST_P(OwhloAIScenarioTest, EachMeetsItsExpectedLinesAndTheBehavioursRepeatByteForByte) {
    const std::vector<std::filesystem::path> scenarios = AIScenarios();
    ASSERT_GE(scenarios.size(), static_cast<size_t>(kAIScenarioParts));
    const std::string dir = testing::TempDir();
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (size_t i = GetParam(); i < scenarios.size(); i += kAIScenarioParts) {
        const std::string name = scenarios[i].stem().string();
        const std::string a = dir + "/owhlo-" + name + "-a-" + std::to_string(getpid()) + ".log";
        const std::string b = dir + "/owhlo-" + name + "-b-" + std::to_string(getpid()) + ".log";
        int status = -1;
        const std::string out = RunScenario(scenarios[i].string(), " --log " + a, status);
        EXPECT_EQ(status, 0) << name << "\n" << out;
        EXPECT_NE(out.find("expectations met: "), std::string::npos) << name;
        if (kRepeatedAIScenarios.count(name) != 0) {
            RunScenario(scenarios[i].string(), " --log " + b, status);
            EXPECT_EQ(status, 0) << name;
            const std::string one = bytes(a);
            EXPECT_FALSE(one.empty()) << name;
            EXPECT_EQ(one, bytes(b)) << name;
            std::filesystem::remove(b);
        }
        std::filesystem::remove(a);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, OwhloAIScenarioTest, testing::Range(0, kAIScenarioParts));

// Guards restored in an alarm still remember when they last saw their target: none of the three
// that called out before the save calls out again in the frames after the load (the scenario's
// expected lines show the fight going on).
TEST_F(OwhloTest, RestoredGuardsDoNotCallTheAlarmAgain) {
    const std::string log = testing::TempDir() + "/owhlo-restored-" + std::to_string(getpid()) + ".log";
    int status = -1;
    const std::string out = RunScenario(SourceDir() + "/data/ai/scenarios/save-load-alarm.scn", " --log " + log, status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream in(log);
    std::string line;
    int calls = 0;
    while (std::getline(in, line)) {
        int frame = 0, unit = 0;
        if (std::sscanf(line.c_str(), "%d event 52 %d", &frame, &unit) != 2) continue;
        if (frame < 45) ++calls;
        else EXPECT_GT(frame, 60) << "called out again after the load: " << line;
    }
    EXPECT_GE(calls, 2) << "the guards called out before the save";
    std::filesystem::remove(log);
}

// The guard dog holds the player through a save and a load. The loaded player's probe finds the
// ground afresh a little above where he stood, and the dog is put up to him: the held soldier's
// ground must not be the dog's own back, or each lifts the other every frame far above the yard.
TEST_F(OwhloTest, ADogHoldingThePlayerThroughALoadStaysOnTheGround) {
    const std::string log = testing::TempDir() + "/owhlo-held-" + std::to_string(getpid()) + ".log";
    int status = -1;
    const std::string out = RunScenario(SourceDir() + "/data/ai/scenarios/save-load-alarm.scn", " --log " + log, status);
    EXPECT_EQ(status, 0) << out;
    std::ifstream in(log);
    std::string line;
    int seen = 0;
    float highest = -1.0e9f;
    while (std::getline(in, line)) {
        const size_t at = line.rfind(" at ");
        if (line.find(" ai GuardDog ") == std::string::npos || at == std::string::npos) continue;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (std::sscanf(line.c_str() + at, " at %f %f %f", &x, &y, &z) != 3) continue;
        if (std::atoi(line.c_str()) >= 45) ++seen;
        highest = std::max(highest, y);
    }
    EXPECT_GT(seen, 0) << "the dog is logged after the load";
    EXPECT_LT(highest, 100.0f) << "the dog stays on the yard's ground";
    std::filesystem::remove(log);
}

// The log: byte-identical for one seed; an expected line that never comes fails the run with its
// line number; the frame count of the command line wins.
TEST_F(OwhloTest, TheRunsLogRepeatsWithItsSeedAndUnmetExpectationsFailTheRun) {
    const std::string scenario = SourceDir() + "/data/ai/scenarios/wall-detour.scn";
    const std::string dir = testing::TempDir();
    const std::string a = dir + "/owhlo-log-a-" + std::to_string(getpid()) + ".log";
    const std::string b = dir + "/owhlo-log-b-" + std::to_string(getpid()) + ".log";
    int status = -1;
    RunScenario(scenario, " --log " + a, status);
    ASSERT_EQ(status, 0);
    RunScenario(scenario, " --log " + b, status);
    ASSERT_EQ(status, 0);
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string first = bytes(a);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, bytes(b));
    EXPECT_NE(first.find("1 ai Walker search ROUTE_FOUND at -500 0 850\n"), std::string::npos) << first.substr(0, 2000);
    // Cut to 100 frames, the walk has not ended: its event 12 is not seen.
    const std::string out = RunScenario(scenario, " --frames 100", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("wall-detour.scn:15: expected in frames 2..900 and not seen (in order): event 12 40 -> none"),
              std::string::npos)
        << out;
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

}  // namespace owhlotest

namespace owhlotest {

TEST_F(OwhloTest, TheItemScenariosPrintTheirShotsImpactsEventsAndDamage) {
    struct Case {
        const char* scenario;
        std::vector<const char*> lines;
    } cases[] = {
        // The yard's rifle and pack picked up (the pack into the rifle), a scoped shot at the board
        // (the player's side: no other-side bit 0x200),
        // a reload, the crates.
        {"range", {"event 5 ItemPickedUp 24 25\n", "took Rifle quantity 5 ", "event 5 ItemPickedUp 24 26\n",
                   "took RifleAmmo", "kind 102 flags 0x990 ",
                   "event 27 TargetHit 17 24\n", "reloaded: Rifle quantity 50 shots 0 loose ",
                   "on objects (last 11, damage 40.0)"}},
        {"grenade", {"thrown: Grenade", "grenade rests: 3 soldiers warned\n", "explosions: 1\n"}},
        {"charge", {"set off charge 200;", "set off charge 201;", "no charge set for it;", "event 26 ExplosiveWentOff "}},
        {"oildrum", {"on objects (last 13, damage 40.0)"}},
        // The world's oil drum bursts on the fourth round: the oil-drum blast (0x531A, noise bit)
        // over the drum's own.
        {"oildrum-blast", {"frame 164 oil drum blows up\n", " radius 300.0 damage 100.0 flags 0x531B by -1\n"}},
        // A round on the dog is the shot reaction (the level hears the hurt unit, event 76), the
        // hit zone of its figure's nearest joint (one rifle round kills) and the guards alarmed.
        {"dog-shot", {"frame 41 event 76 UnitHurt 44 24 1\n", "frame 41 event 1 UnitKilled 44 24\n",
                      "on objects (last 44, damage 40.0)", "event 6 UnitAlarmed "}},
        {"shot-guard", {"event 76 UnitHurt 22 24 1\n", "event 85 UnitLifeZero 22 24\n", "event 1 UnitKilled 22 24\n",
                        "rag doll pushed by 0.0 800.0 1200.0\n", "rag dolls: 1 started, 0 refused\n",
                        "life 0.0 holding FIST"}},
        {"strangle", {"squeeze 3.57, victim life 34.33", " helpless;", "event 44 DropQuery 22 ",
                      "let go lifeless (rule 130"}},
        // The cannon's shots leave its four barrels in turn, every bullet with its tracer.
        {"aa-gun", {"barrel 1 from ", "barrel 2 from ", "barrel 3 from ", "barrel 0 from ",
                    "shots: 4 launched, kind 102 ", ", 4 tracers\n"}},
        {"impact-run", {"impactrun 0 to 1: slot 0", "impact runs: 1 impacts", "1 finished\n",
                        "impactrun 0 to 16: refused\n", "impactrun 0 to 99: refused\n"}},
    };
    for (const Case& c : cases) {
        const std::string scenario = SourceDir() + "/data/objects/scenarios/" + c.scenario + ".scn";
        int status = -1;
        const std::string out = RunScenario(scenario, "", status);
        ASSERT_EQ(status, 0) << c.scenario << "\n" << out;
        for (const char* line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << c.scenario << ": " << line << "\n" << out;
    }
}

TEST_F(OwhloTest, DebugTextPrintsASoldiersDeveloperDisplayAfterTheRun) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/board-and-drive.scn";
    int status = -1;
    const std::string out = RunScenario(scenario, " --frames 5 --debug-text 22", status);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"debug text 22: Unique ID : 22\n", "debug text 22: Alertness : ", "debug text 22: TorsoRot: "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    const std::string none = RunScenario(scenario, " --frames 1 --debug-text 61", status);
    EXPECT_NE(none.find("debug text: 61 is no soldier"), std::string::npos) << "the car";
}

}  // namespace owhlotest
