// The camera manager: the camera section over its versions (fixtures from the section writer,
// which is written from the format's field table and shares nothing with the reader), bad
// sections, activation, paths, zoom, dolly, shake and the move threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "media/camera/CameraManager.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "render/ScreenEffects.h"
#include "shell/GameLinks.h"
#include "world/EnvInstance.h"
#include "world/EnvSceneWorld.h"
#include "world/WorldLinks.h"
#include "world/WaypointManager.h"

namespace {

// Shared bench for the camera tests: a manager driven by a hand-moved clock over a small waypoint
// graph. A test puts cameras in by Read or CreateDefaultCamera, moves time with Step, then looks
// at the records through Cam and Find. Nothing happens between steps, so each expected position
// can be worked out from the milliseconds stepped.
class CameraManagerTest : public ::testing::Test {
protected:
    // Runs before each test. The waypoints have to stand before the global pointer is used, and
    // the clock is moved off zero before the manager gets it, because a start time of 0 is what
    // ResetAll leaves in a path that has yet to start.
    void SetUp() override
    {
        // A fixed seed makes the jitter repeat from run to run. The shake tests set lower bounds
        // on it, such as more than 5 within the first five frames, which another draw might miss.
        SeedRandomTables(1);
        const char* empty = "ENDWAYPTS";
        const char* cursor = empty;
        // Reads a list with no waypoints in it. The end pointer is 9 past the start, the length of
        // the word "ENDWAYPTS", so it has to change if the word does.
        waypoints_.Read(&cursor, empty + 9, 60, 0);
        // Waypoints 0-3 make a closed square; 4-8 an open chain; 9 stands alone.
        const FVEC3 square[4] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
        // Waypoints are numbered in the order they are added, and the links and the tests name
        // them by number. A waypoint put in earlier would shift all those after it.
        for (const FVEC3& p : square) waypoints_.AddWaypoint(p, FVEC3{});
        // The remainder closes the square: 0 to 1, 1 to 2, 2 to 3, and (3 + 1) % 4 = 0 leads 3
        // back to the start.
        for (int i = 0; i < 4; ++i) waypoints_.SetLinks(i, (i + 1) % 4, -1, 0);
        for (int i = 0; i < 5; ++i) waypoints_.AddWaypoint(FVEC3{0, 0, 1000.0f + 10.0f * i}, FVEC3{});
        // Links 4 to 5 and so on up to 7 to 8. Waypoint 8 gets no link, so the chain ends there,
        // at z = 1040.
        for (int i = 4; i < 8; ++i) waypoints_.SetLinks(i, i + 1, -1, 0);
        waypoints_.AddWaypoint(FVEC3{5, 5, 5}, FVEC3{});
        // Paths are started by waypoint number alone, so the manager finds the points through this
        // global.
        g_pWaypointManager = &waypoints_;
        clock_.AdvanceMs(1000);
        manager_.SetClock(&clock_);
    }
    // The waypoints are a member of the fixture and die with it, so the global must not go on
    // pointing at them.
    void TearDown() override { g_pWaypointManager = nullptr; }

    // Frames of at most 100 ms (the clock caps a frame at half a second).
    void Step(uint32_t ms)
    {
        // Step(250) runs frames of 100, 100 and 50 ms, and Step(0) runs none. Timers therefore see
        // the frames in between, and a test that needs finer frames calls Step in a loop.
        while (ms > 0) {
            const uint32_t frame = ms > 100 ? 100 : ms;
            clock_.AdvanceMs(frame);
            manager_.Update();
            ms -= frame;
        }
    }
    // Writes the section and reads it back at the same version, replacing the cameras of the
    // previous read. The text stays in a member, so it lives on after the call.
    void Read(const CameraSectionDesc& desc, int32_t version)
    {
        text_ = WriteCameraSection(desc, version);
        manager_.ReadSection(text_.c_str(), version);
    }
    // Dereferences without a check, so the index must be one that exists. Find gives -1 for an
    // unknown name; assert on it first where the name may be missing. Fetch the record again after
    // another Read rather than keeping the reference.
    const CameraRecord& Cam(int32_t index) { return *manager_.GetCamera(index); }
    // Looks up by a hash that ignores case, so "playerview" and "PLAYERVIEW" are the same camera.
    int32_t Find(const char* name) { return manager_.FindCamera(CalcHashNoCase(name)); }

    CWaypointManager waypoints_;
    // Members are built in the order they are declared: time_ comes before clock_, which is given
    // its address. They are destroyed in reverse, so the manager goes before the clock it was
    // handed.
    CHandTimeSource time_;
    CClock clock_{&time_};
    CCameraManager manager_{nullptr};
    std::string text_;
};

// Compares axis by axis, so the tolerance is half the side of a box and not a distance. A
// coordinate that is not a number fails each comparison and gives false.
bool Near(const FVEC3& a, const FVEC3& b, float tolerance = 0.01f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// A section that carries every block: each version must read it back field by field, and the
// camera after the rich one ("LAST") must come out whole, so no gate shifts the fields.
CameraSectionDesc RichSection()
{
    CameraSectionDesc s;
    CameraDesc targ;
    targ.keyword = "CAMTARGPOS";
    targ.name = "Yard";
    // Raw bits as a level holds them, not the CAMF_ names, so the test also checks how they are
    // mapped. 0x80000, 0x100000 and 0x200000 are bits 19 to 21, the ones that need the second flag
    // word.
    targ.flags = 0x40 | 0x8 | 0x4 | 0x400 | 0x800 | 0x2000 | 0x80000 | 0x100000 | 0x200000;
    targ.position = {1, 2, 3};
    targ.target = {4, 5, 6};
    targ.path = {0x1, 0, 250.0f, 0.0f, 2.0f, {}, 0.0f};
    // This path starts at waypoint 4, so the target read back is (0, 0, 1000) and not the (4, 5,
    // 6) written above.
    targ.targetPath = {0x10, 4, 100.0f, 0.0f, 3000.0f, {}, 0.0f};
    targ.dollyDelay = 50;
    targ.dollyDirection = {0, 1, 0};
    targ.dollyStart = 1;
    targ.dollyEnd = 2;
    targ.dollyDuration = 500;
    targ.zoomDelay = 10;
    targ.fov = 45;
    targ.zoomStart = 40;
    targ.zoomTarget = 20;
    targ.zoomDuration = 800;
    targ.shakeDelay = 5;
    targ.shakeAmplitude = 3;
    targ.shakeDuration = 100;
    targ.switchDistance = 77;
    targ.regions = {7, 8};
    targ.holdTime = 1500;
    CameraDesc chase;
    chase.keyword = "CAMCHASEOBJ";
    chase.name = "Chaser";
    chase.flags = 0x4000000;
    chase.chaseOffset = {1, 160, 310};
    chase.lookOffset = {0, 40, 0};
    CameraDesc obj;
    obj.keyword = "CAMTARGOBJ";
    obj.name = "Watcher";
    obj.flags = 0x4000;
    obj.lookOffset = {0, 60, 0};
    CameraDesc last;
    // Its position, angles and field of view are all different and none is zero, so a reader that
    // is off by one field lands on a wrong value and is caught.
    last.name = "LAST";
    last.position = {9, 8, 7};
    last.angles = {10, 20, 30};
    last.fov = 55;
    s.cameras = {targ, chase, obj, last};
    return s;
}

// Writes one section at many versions and reads each into the same manager, so what a read leaves
// behind must not show in the next. Going from 83 to 84, for example, the count has to fall from
// 128 to 7.
TEST_F(CameraManagerTest, SectionFieldsComeThroughAtEveryVersion)
{
    struct Case {
        int32_t version;
        int32_t records;
    };
    // Neighbouring versions stand on both sides of a change, as 30 and 31 for the region list or
    // 83 and 84 for the record count. From 84 on the array fits the level: four cameras and three
    // more for the viewports make 7. Before that it has 128 records whatever the level holds.
    const Case cases[] = {{21, 128}, {40, 128}, {41, 128}, {83, 128}, {84, 7}, {96, 7}, {97, 7}, {12, 128},
                          {13, 128}, {14, 128}, {15, 128}, {16, 128}, {17, 128}, {18, 128}, {30, 128}, {31, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Read(RichSection(), c.version);
        const int32_t v = c.version;
        // The oldest versions are read without comparing fields. Their different start, with a
        // player view made from the section's head, is checked in CountsAndThePlayerView.
        if (v <= 20) continue;
        ASSERT_EQ(manager_.GetCameraCount(), c.records);
        const int32_t last = Find("LAST");
        // Stops here if the name is missing, since Cam would otherwise be called with -1.
        ASSERT_GE(last, 0);
        EXPECT_TRUE(Near(Cam(last).position.point, FVEC3{9, 8, 7}));
        EXPECT_TRUE(Near(Cam(last).angles, FVEC3{10, 20, 30}));
        EXPECT_FLOAT_EQ(Cam(last).fov, 55.0f);

        const CameraRecord& yard = Cam(Find("Yard"));
        EXPECT_EQ(yard.kind, CAMKIND_TARGPOS);
        EXPECT_TRUE(Near(yard.target.point, FVEC3{0, 0, 1000}));  // the target path's first waypoint
        // The walk from waypoint 0 follows the links until it comes round, so the closed square
        // counts 4 points and not 5.
        EXPECT_EQ(yard.position.count, 4);
        // The section carries only 0x1; the chain bit is added when the path is built from linked
        // waypoints.
        EXPECT_EQ(yard.position.mode, 0x1u | CPATH_CHAIN);
        EXPECT_FLOAT_EQ(yard.position.speed, 2.0f);
        EXPECT_FLOAT_EQ(yard.position.delay, v >= 15 ? 250.0f : 0.0f);
        EXPECT_FLOAT_EQ(yard.target.speed, 3000.0f);
        EXPECT_FLOAT_EQ(yard.dollyDuration, 500.0f);
        EXPECT_FLOAT_EQ(yard.dollyDelay, v >= 15 ? 50.0f : 0.0f);
        EXPECT_FLOAT_EQ(yard.zoomTarget, 20.0f);
        EXPECT_FLOAT_EQ(yard.shakeAmplitude, 3.0f);
        // Flags above bit 16 come through the second flag word from 18 to 83.
        EXPECT_EQ((yard.flags & CAMF_ONCE_ONLY) != 0, v >= 13);
        EXPECT_EQ((yard.flags & CAMF_SCREEN_NOISE) != 0, v >= 13);
        EXPECT_EQ((yard.flags & CAMF_SWITCH_REGIONS) != 0, v >= 13);
        // Two regions are written. Versions 21 and 30 keep one of them, and from 31 on both
        // arrive.
        EXPECT_EQ(yard.regionCount, v >= 31 ? 2 : (v >= 13 ? 1 : 0));
        EXPECT_FLOAT_EQ(yard.holdTime, v >= 18 ? 1500.0f : 0.0f);

        const CameraRecord& chase = Cam(Find("Chaser"));
        EXPECT_EQ(chase.kind, CAMKIND_CHASEOBJ);
        EXPECT_TRUE(Near(chase.chaseOffset, FVEC3{1, 160, 310}));
        EXPECT_EQ((chase.flags & CAMF_CHASE_SECOND) != 0, true);
        const CameraRecord& watcher = Cam(Find("Watcher"));
        EXPECT_EQ(watcher.flags & CAMF_TARGET_PLAYER, CAMF_TARGET_PLAYER);
        EXPECT_TRUE(Near(watcher.lookOffset, FVEC3{0, 60, 0}));
        // The four cameras take records 0 to 3 and the viewports 1 to 3 take 4, 5 and 6, also when
        // the array has 128 records.
        EXPECT_EQ(GetViewportCameraId(3), 6);  // the first free records
    }
}

// Checks how many records a section makes and which of them viewport 0 shows. The player view is
// found by its name in newer sections and made from the section's own player position in old ones.
TEST_F(CameraManagerTest, CountsAndThePlayerView)
{
    CameraSectionDesc ten;
    ten.cameras.resize(10);
    for (int i = 0; i < 10; ++i) ten.cameras[i].name = "C" + std::to_string(i);
    Read(ten, 84);
    // Ten cameras and three viewport records. The first of those three is number 10, right behind
    // C0 to C9.
    EXPECT_EQ(manager_.GetCameraCount(), 13);
    EXPECT_EQ(Find("VIEWPORTVIEW"), 10);
    Read(ten, 83);
    EXPECT_EQ(manager_.GetCameraCount(), 128);

    CameraSectionDesc old;
    old.playerPosition = {1, 2, 3};
    old.playerAngles = {0, 90, 0};
    // Version 20 has no cameras in this section, yet record 0 is the player view, with the
    // position and angles from the head, and the viewport records start at 1.
    Read(old, 20);
    EXPECT_EQ(Find("PLAYERVIEW"), 0);
    EXPECT_EQ(GetViewportCameraId(0), 0);
    EXPECT_TRUE(Near(Cam(0).position.point, FVEC3{1, 2, 3}));
    EXPECT_TRUE(Near(Cam(0).angles, FVEC3{0, 90, 0}));
    EXPECT_EQ(Find("VIEWPORTVIEW"), 1);

    CameraSectionDesc twice;
    twice.cameras.resize(3);
    twice.cameras[0].name = "PLAYERVIEW";
    twice.cameras[1].name = "other";
    twice.cameras[2].name = "playerview";
    Read(twice, 90);
    // Two cameras bear the name in different case. The later one, record 2, is the one viewport 0
    // gets.
    EXPECT_EQ(GetViewportCameraId(0), 2);
}

// A rail was a single waypoint up to version 46 and is a list with its own radius from 47. Both
// forms are written from the same description, and the camera behind it shows that the reader took
// up exactly the fields of each.
TEST_F(CameraManagerTest, RailFormsByVersion)
{
    CameraSectionDesc s;
    CameraDesc rail;
    rail.keyword = "CAMTARGOBJ";
    rail.name = "Rail";
    rail.flags = 0x2000000 | 0x4;
    // Holds both forms at once. Version 46 uses the start waypoint 4 and the fifth value, 400, as
    // the squared radius; version 47 uses the list {4, 0} and the last value, 900.
    rail.path = {0, 4, 0, 0, 400.0f, {4, 0}, 900.0f};
    CameraDesc last;
    last.name = "LAST";
    last.position = {9, 8, 7};
    s.cameras = {rail, last};

    Read(s, 46);
    const CameraRecord& old = Cam(Find("Rail"));
    EXPECT_EQ(old.rail, std::vector<int32_t>{4});
    EXPECT_FLOAT_EQ(old.railRadius2, 400.0f);
    // The description also sets 0x4, which gives an ordinary camera a position path. With a rail
    // neither path flag may remain, or the camera would have two sources for its place.
    EXPECT_EQ(old.flags & (CAMF_RAIL | CAMF_POSPATH_SPLINE | CAMF_POSPATH_LINEAR), CAMF_RAIL);
    EXPECT_TRUE(Near(Cam(Find("LAST")).position.point, FVEC3{9, 8, 7}));

    Read(s, 47);
    // Looked up again because the second Read has rebuilt the records.
    const CameraRecord& listed = Cam(Find("Rail"));
    EXPECT_EQ(listed.rail, (std::vector<int32_t>{4, 0}));
    EXPECT_FLOAT_EQ(listed.railRadius2, 900.0f);
    EXPECT_TRUE(Near(Cam(Find("LAST")).position.point, FVEC3{9, 8, 7}));
}

// Feeds the reader sections that contradict themselves. It has to stay within both the text and
// its array, and where the section can still be followed, the next camera must come out whole.
TEST_F(CameraManagerTest, BadSectionsStayInsideTheArray)
{
    CameraSectionDesc many;
    many.cameras.resize(5);
    for (int i = 0; i < 5; ++i) many.cameras[i].name = "C" + std::to_string(i);
    many.count = 2;  // lies: five records follow
    Read(many, 90);
    // The stated count rules: two cameras and three viewport records make 5. C2 is therefore not
    // found, and viewport 3 gets record 4.
    EXPECT_EQ(manager_.GetCameraCount(), 5);
    EXPECT_EQ(Find("C1"), 1);
    EXPECT_EQ(Find("C2"), -1);
    EXPECT_EQ(GetViewportCameraId(3), 4);

    // Too many records for the fixed array of old versions.
    CameraSectionDesc crowd;
    crowd.cameras.resize(130);
    Read(crowd, 60);
    // Of 130 cameras only 125 are kept, because the last three of the 128 records are held back
    // for the viewports: 128 - 3 = 125.
    EXPECT_EQ(Find("VIEWPORTVIEW"), 125);

    // A count far beyond the text, a rail list longer than the text, no "ENDC".
    manager_.ReadSection("2000000000 CAMFREE a 0 UNDEFINED 1 2 3", 90);
    // The count in the text must not decide how much is allocated. Two billion are announced here,
    // and the array still has to stay at 64 or below.
    EXPECT_LE(manager_.GetCameraCount(), 64);
    // 33554432 is 0x2000000, the rail flag of the other tests. The list announces 99999 waypoints
    // and the text ends after two, so at most two may be kept.
    manager_.ReadSection("CAMTARGOBJ r 33554432 0 UNDEFINED 0 0 0 0 0 0 0 99999 1 2", 60);
    EXPECT_LE(Cam(0).rail.size(), 2u);

    // Unknown words are skipped; more than four regions keep four and the next field stays in place.
    CameraSectionDesc regions;
    CameraDesc c;
    c.name = "R";
    c.flags = 0x2000;
    c.regions = {1, 2, 3, 4, 5, 6};
    c.holdTime = 42;
    CameraDesc last;
    last.name = "LAST";
    last.position = {9, 8, 7};
    regions.cameras = {c, last};
    // The reader has to pass over the words in front of the section and still find its start.
    text_ = "JUNK WORDS " + WriteCameraSection(regions, 60);
    manager_.ReadSection(text_.c_str(), 60);
    EXPECT_EQ(Cam(Find("R")).regionCount, 4);
    EXPECT_TRUE(Near(Cam(Find("LAST")).position.point, FVEC3{9, 8, 7}));

    // Waypoints out of range give paths with no points.
    CameraSectionDesc lost;
    CameraDesc p;
    p.name = "P";
    p.flags = 0x4;
    p.position = {1, 1, 1};
    // The graph ends at waypoint 9. The path gets no points, and the camera must then stay where
    // its own position puts it, even though it has a speed and is updated.
    p.path.startWaypoint = 999;
    p.path.speed = 1.0f;
    lost.cameras = {p};
    Read(lost, 90);
    const int32_t cam = Find("P");
    EXPECT_EQ(Cam(cam).position.count, 0);
    manager_.SetActiveCamera(0, cam);
    Step(100);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(cam), FVEC3{1, 1, 1}));
}

TEST_F(CameraManagerTest, OutOfRangeIndicesAreIgnored)
{
    manager_.CreateDefaultCamera();
    // One camera exists, so 1 is the first index past the end. The setters must change nothing,
    // and the getters answer with zeros instead of reading outside the array.
    for (int32_t bad : {-1, 1, 500}) {
        manager_.SetActiveCamera(0, bad);
        manager_.SetCameraPosition(FVEC3{1, 1, 1}, bad);
        manager_.StartShake(10, 0, 100, bad);
        EXPECT_FLOAT_EQ(manager_.GetCameraFov(bad), 0.0f);
        EXPECT_TRUE(Near(manager_.GetCameraPosition(bad), FVEC3{}));
    }
    manager_.SetActiveCamera(7, 0);
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
}

// Follows a viewport through a chain of activations: the camera that is replaced loses its active
// flag, and the new one remembers it as the camera to go back to.
TEST_F(CameraManagerTest, Activation)
{
    CameraSectionDesc s;
    s.cameras.resize(3);
    s.cameras[0].name = "base";
    s.cameras[1].name = "once";
    s.cameras[1].flags = 0x200000;
    s.cameras[2].name = "plain";
    Read(s, 90);
    manager_.SetActiveCamera(0, 0);
    manager_.SetActiveCamera(0, 1);
    EXPECT_EQ(manager_.GetActiveCamera(0), 1);
    EXPECT_EQ(Cam(1).previousCamera, 0);
    EXPECT_EQ(Cam(0).flags & CAMF_ACTIVE, 0u);
    EXPECT_EQ(manager_.GetCameraViewport(1), 0);

    // If this call stored the current camera as the previous one, camera 1 would point to itself
    // and could not lead back to 0.
    manager_.SetActiveCamera(0, 1);  // again: keeps its previous camera
    EXPECT_EQ(Cam(1).previousCamera, 0);

    manager_.SetActiveCamera(0, 2);
    manager_.SetActiveCamera(0, 1);  // used once-only camera refused
    EXPECT_EQ(manager_.GetActiveCamera(0), 2);

    // Deactivating leaves the viewport with no camera, -1. It does not bring back the previous
    // one.
    manager_.Deactivate(0, 2);
    EXPECT_EQ(manager_.GetActiveCamera(0), -1);
    EXPECT_EQ(Cam(2).flags & CAMF_ACTIVE, 0u);
    EXPECT_EQ(manager_.GetCameraViewport(2), -1);
}

TEST_F(CameraManagerTest, LoopingSplineGoesRoundAndNeverFinishes)
{
    manager_.CreateDefaultCamera();
    manager_.StartPositionPath(0, CPATH_LOOP, 0);
    manager_.SetPositionPathSpeed(1.0f, 0);
    // Collision is off here and in many later tests, so the positions can be compared with the
    // path itself and not with a move swept against a world.
    manager_.SetCollide(0, 0);
    EXPECT_EQ(Cam(0).position.count, 4);
    for (int lap = 0; lap < 2; ++lap) {
        // A speed of 1 covers one segment a second, so the four sides take 4 s. The loop keeps the
        // frames at 20 ms: the one-frame lag is then about 2 units. Step(4000) would use 100 ms
        // frames and lag about 10, outside the tolerance of 5.
        for (int i = 0; i < 200; ++i) Step(20);  // 4 s, one circuit
        SCOPED_TRACE(lap);
        // The point shown lags the progress by one frame.
        EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{0, 0, 0}, 5.0f));
        EXPECT_EQ(Cam(0).position.mode & CPATH_FINISHED, 0u);
    }
    // One more second is one more segment, which ends at waypoint 1.
    for (int i = 0; i < 50; ++i) Step(20);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{100, 0, 0}, 5.0f));
}

// Follows an open path through its delay, its run and its end, then through ResetAll, which has to
// make it ready to run again.
TEST_F(CameraManagerTest, OpenTimedPathWaitsReachesItsEndAndStays)
{
    const FVEC3 points[5] = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}};
    manager_.CreateDefaultCamera();
    manager_.StartPositionPathPoints(points, 5, 0, 0);
    // For the five points there are four segments, run through in 2000 ms after a delay of 500. At
    // 1.5 s, 1000 of the 2000 ms are gone, which is segment 2 or x = 200. One frame is 4 units,
    // within the tolerance of 10.
    manager_.SetPositionPathDuration(2000, 0);
    manager_.SetPositionPathDelay(500, 0);
    manager_.SetCollide(0, 0);
    for (int i = 0; i < 25; ++i) Step(20);  // 0.5 s: still on the first point
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), points[0], 1.0f));
    for (int i = 0; i < 50; ++i) Step(20);  // 1.5 s: half way
    EXPECT_NEAR(manager_.GetCameraPosition(0).x, 200.0f, 10.0f);
    for (int i = 0; i < 60; ++i) Step(20);  // past 2.5 s
    // At 2.7 s the path is past its end at 2.5 s. An open path holds its last point and is marked
    // as finished.
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), points[4]));
    EXPECT_NE(Cam(0).position.mode & CPATH_FINISHED, 0u);

    manager_.ResetAll();
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{}));
    EXPECT_EQ(Cam(0).position.startTime, 0u);
    EXPECT_FLOAT_EQ(Cam(0).position.progress, 0.0f);
    // ResetAll has cleared the start time, so this frame stamps a new one. The 600 ms that follow
    // outlast the delay of 500, which still applies after the reset.
    Step(20);
    Step(600);
    Step(20);
    EXPECT_GT(manager_.GetCameraPosition(0).x, 0.0f);  // the linear path runs again from 0
}

// ResetAll takes the spline flag off and has to leave the camera on the path's first point. The
// camera's own position is set to the origin beforehand, so the two results can be told apart.
TEST_F(CameraManagerTest, SplineAfterResetAllStandsOnItsFirstPoint)
{
    manager_.CreateDefaultCamera();
    manager_.SetCameraPosition(FVEC3{0, 0, 0}, 0);
    manager_.StartPositionPath(4, 0, 0);
    manager_.SetPositionPathSpeed(1.0f, 0);
    manager_.SetCollide(0, 0);
    for (int i = 0; i < 60; ++i) Step(20);
    manager_.ResetAll();
    EXPECT_EQ(Cam(0).flags & CAMF_POSPATH_SPLINE, 0u);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{0, 0, 1000}));
}

// Watches the jitter over a shake of two seconds: strong at first, weaker half way, and gone at
// the end with the camera back on its base.
TEST_F(CameraManagerTest, ShakeFadesAndReturnsToItsBase)
{
    manager_.CreateDefaultCamera();
    manager_.SetCameraPosition(FVEC3{10, 10, 10}, 0);
    manager_.SetTargetPosition(FVEC3{10, 10, 100}, 0);  // sets 0x80: back on the base at the end
    manager_.SetCollide(0, 0);
    manager_.StartShake(10.0f, 0.0f, 2000.0f, 0);
    EXPECT_FLOAT_EQ(manager_.GetShakeAmplitude(0), 10.0f);
    float early = 0.0f, middle = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Step(20);
        const FVEC3 p = manager_.GetCameraPosition(0);
        const float worst = std::fmax(std::fabs(p.x - 10), std::fmax(std::fabs(p.y - 10), std::fabs(p.z - 10)));
        if (i < 5) early = std::fmax(early, worst);
        // Frames 50 to 54 begin half way through the 2000 ms. The limit of 7.08 lies just above 10
        // times the square root of one half, 7.07.
        if (i >= 50 && i < 55) middle = std::fmax(middle, worst);
        EXPECT_LE(worst, 10.0f);
    }
    EXPECT_GT(early, 5.0f);
    EXPECT_LE(middle, 7.08f);
    EXPECT_GT(middle, 1.0f);
    // These two steps go past the end of the shake, so that a frame takes the shaking flag off and
    // puts the camera back on its base.
    Step(100);
    Step(20);
    EXPECT_EQ(Cam(0).flags & CAMF_SHAKING, 0u);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{10, 10, 10}));
}

// Runs a zoom and a dolly side by side on one camera, then tests the smallest move that MoveCamera
// carries out.
TEST_F(CameraManagerTest, ZoomDollyAndTheMoveThreshold)
{
    manager_.CreateDefaultCamera();
    manager_.SetCollide(0, 0);
    manager_.StartFovZoom(60.0f, 30.0f, 100.0f, 1000.0f, 0);
    manager_.StartDolly(0.0f, 100.0f, 0.0f, 1000.0f, FVEC3{1, 0, 0}, 0);
    // Both effects count from the first frame that sees them, not from the call that starts them.
    // Without this step the 600 ms below would not all count. At 600 ms the zoom, delayed by 100,
    // is at 500 / 1000, so 60 falls to 45; the dolly has no delay and is at 60 of 100.
    Step(20);  // stamps the start
    Step(600);
    EXPECT_NEAR(manager_.GetCameraFov(0), 45.0f, 0.01f);
    EXPECT_NEAR(manager_.GetCameraPosition(0).x, 60.0f, 0.01f);
    Step(2000);
    EXPECT_NEAR(manager_.GetCameraFov(0), 30.0f, 0.01f);

    // A move of 0.3 is dropped and one of 0.4 is carried out. The dropped part is not saved up:
    // the result is 100.4 and not 100.7.
    manager_.MoveCamera(FVEC3{0.3f, 0, 0}, 0);
    EXPECT_NEAR(manager_.GetCameraPosition(0).x, 100.0f, 0.001f);
    manager_.MoveCamera(FVEC3{0.4f, 0, 0}, 0);
    EXPECT_NEAR(manager_.GetCameraPosition(0).x, 100.4f, 0.001f);
}

// Saves a running state, builds the level anew, loads and saves again. Equal blocks show that
// nothing in the save is lost or altered on the way.
TEST_F(CameraManagerTest, SaveRestoresEachViewportsCameraAndItsTiming)
{
    CameraSectionDesc s = RichSection();
    s.cameras[0].flags &= ~0x200000u;  // not once-only, so the rebuilt level can show it again
    Read(s, 90);
    const int32_t yard = Find("Yard");
    const int32_t last = Find("LAST");
    manager_.SetActiveCamera(0, yard);
    manager_.SetActiveCamera(1, last);
    manager_.SetPlayerCamera(1, last);
    Step(700);
    std::vector<uint8_t> first(CCameraManager::GetSaveSize());
    // Save and Load return the position behind their block, which lets a caller go on from there.
    // Both must cover exactly GetSaveSize bytes.
    EXPECT_EQ(manager_.Save(first.data()), first.data() + first.size());

    // Reading the section again wipes the running state, so what is found afterwards came from the
    // block. The same section gives the same indices, which is why yard and last are still good.
    Read(s, 90);  // the level is built again
    EXPECT_EQ(manager_.Load(first.data()), first.data() + first.size());
    EXPECT_EQ(manager_.GetActiveCamera(0), yard);
    EXPECT_EQ(manager_.GetActiveCamera(1), last);
    EXPECT_EQ(manager_.GetPlayerCamera(1), last);
    std::vector<uint8_t> second(CCameraManager::GetSaveSize());
    manager_.Save(second.data());
    EXPECT_EQ(first, second);
    EXPECT_GT(Cam(yard).position.progress, 0.0f);
    EXPECT_NE(Cam(yard).zoomStartTime, 0u);

    // A wrong tag restores nothing; indices outside the cameras are read as none.
    std::vector<uint8_t> bad = first;
    bad[0] ^= 0xFF;
    // A different camera goes on viewport 0 first, so a block restored in spite of its tag would
    // show up as Yard.
    manager_.SetActiveCamera(0, last);
    manager_.Load(bad.data());
    EXPECT_EQ(manager_.GetActiveCamera(0), last);
    bad = first;
    const uint32_t outside = 999;
    // Overwrites word 129, the active camera of viewport 0, lowest byte first: 999 becomes E7 03
    // 00 00. Viewport 0 then has no camera, and viewport 1 is restored as before.
    for (int b = 0; b < 4; ++b) bad[129 * 4 + b] = static_cast<uint8_t>(outside >> (8 * b));
    manager_.Load(bad.data());
    EXPECT_EQ(manager_.GetActiveCamera(0), -1);
    EXPECT_EQ(manager_.GetActiveCamera(1), last);
}

bool Finite(const FVEC3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Start offsets and durations far outside what a path is made for, from a script, a level file
// or a save: the camera stays finite and on its path, a loop's progress wraps, an open path's
// holds its end, and every frame walks at most the chain's own links (a walk per segment index
// of 3e9 took seconds a frame). 100 frames of 20 ms each.
TEST_F(CameraManagerTest, PathsStayFiniteWhateverTheirOffsetAndDuration)
{
    // Static, so the lambdas below can use it without a capture. Only a lambda without captures
    // converts to the plain function pointer in PathCase.
    static const FVEC3 points[5] = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}};
    struct PathCase {
        const char* name;
        bool loop;
        bool timed;
        FVEC3 end;  // where an open path holds
        void (*start)(CCameraManager&);
    };
    const PathCase paths[] = {
        {"looping spline round the square, by speed", true, false, {},
         [](CCameraManager& m) { m.StartPositionPath(0, CPATH_LOOP, 0); m.SetPositionPathSpeed(1.0f, 0); }},
        {"open linear chain, by speed", false, false, {0, 0, 1040},
         [](CCameraManager& m) { m.StartPositionPathLinear(4, 0, 0); m.SetPositionPathSpeed(1.0f, 0); }},
        {"open spline chain, by speed", false, false, {0, 0, 1040},
         [](CCameraManager& m) { m.StartPositionPath(4, 0, 0); m.SetPositionPathSpeed(1.0f, 0); }},
        {"open point list, timed", false, true, {400, 0, 0},
         [](CCameraManager& m) { m.StartPositionPathPoints(points, 5, 0, 0); }},
        {"looping spline round the square, timed", true, true, {},
         [](CCameraManager& m) { m.StartPositionPath(0, CPATH_LOOP, 0); }},
    };
    const float offsets[] = {0.0f, 2.5f, 3e9f, 1e20f, std::nanf("")};
    const float durations[] = {2000.0f, 100000.0f, 5.6e18f};
    for (const PathCase& path : paths) {
        for (const float duration : durations) {
            // A path run by speed does not use the duration, so trying it with the first one is
            // enough.
            if (!path.timed && duration != durations[0]) continue;
            for (const float offset : offsets) {
                SCOPED_TRACE(std::string(path.name) + ", offset " + std::to_string(offset) + ", duration " +
                             std::to_string(duration));
                // A new manager for each combination, so no progress or start time is carried over
                // from the one before.
                CCameraManager manager(nullptr);
                manager.SetClock(&clock_);
                manager.CreateDefaultCamera();
                manager.SetCollide(0, 0);
                path.start(manager);
                if (path.timed) manager.SetPositionPathDuration(duration, 0);
                manager.SetPositionPathOffset(offset, 0);
                for (int frame = 0; frame < 100; ++frame) {
                    clock_.AdvanceMs(20);
                    manager.Update();
                    const FVEC3 p = manager.GetCameraPosition(0);
                    ASSERT_TRUE(Finite(p)) << "frame " << frame;
                    // The box holds the square, the point list up to x = 400 and the chain up to z
                    // = 1040, with 50 units of room since a spline may swing out beyond its
                    // points.
                    ASSERT_TRUE(p.x >= -50 && p.x <= 450 && p.y == 0 && p.z >= -50 && p.z <= 1050)
                        << "frame " << frame << ": " << p.x << " " << p.y << " " << p.z;
                }
                const CameraPath& kept = manager.GetCamera(0)->position;
                const float segments = static_cast<float>(CCameraManager::PathSegmentCount(kept));
                EXPECT_GE(kept.progress, 0.0f);
                // With four segments a loop's progress has to stay below 4, as 4 is the same place
                // as 0. An open path may stand at exactly 4, its end.
                if (path.loop) {
                    EXPECT_LT(kept.progress, segments);
                } else {
                    EXPECT_LE(kept.progress, segments);
                }
                // Started beyond its end (an offset past its segments, or past its duration when
                // timed), an open path stands there.
                if (!path.loop && offset >= 3e9f && (!path.timed || offset > duration)) {
                    EXPECT_TRUE(Near(manager.GetCameraPosition(0), path.end, 0.5f));
                }
            }
        }
    }
}

// Shakes with those delays and durations: finite, and a shake longer than the duration field
// holds (5.6e18 ms) lasts as long as the field can and shakes, where it used to end at once.
TEST_F(CameraManagerTest, ShakesStayFiniteAndALongShakeShakes)
{
    const float delays[] = {0.0f, 2.5f, 3e9f, 1e20f, std::nanf("")};
    const float durations[] = {100000.0f, 5.6e18f};
    for (const float duration : durations) {
        for (const float delay : delays) {
            SCOPED_TRACE("delay " + std::to_string(delay) + ", duration " + std::to_string(duration));
            CCameraManager manager(nullptr);
            manager.SetClock(&clock_);
            manager.CreateDefaultCamera();
            manager.SetCollide(0, 0);
            manager.SetCameraPosition(FVEC3{10, 10, 10}, 0);
            manager.SetTargetPosition(FVEC3{10, 10, 100}, 0);  // each jitter from the base
            manager.StartShake(10.0f, delay, duration, 0);
            // The largest value of the 32-bit field is 4294967295, just under the 4.3e9 used here.
            // 5.6e18 must become that maximum instead of wrapping round, while 100000 is kept as
            // it is.
            EXPECT_EQ(manager.GetShakeDuration(0), duration > 4.3e9f ? 0xFFFFFFFFu : 100000u);
            int shaken = 0;
            for (int frame = 0; frame < 100; ++frame) {
                clock_.AdvanceMs(20);
                manager.Update();
                const FVEC3 p = manager.GetCameraPosition(0);
                ASSERT_TRUE(Finite(p)) << "frame " << frame;
                const float off = std::fmax(std::fabs(p.x - 10), std::fmax(std::fabs(p.y - 10), std::fabs(p.z - 10)));
                ASSERT_LE(off, 10.0f);
                if (off > 0.001f) ++shaken;
            }
            // Two seconds are far less than either duration, and a shake still waiting for its
            // delay keeps its flag as well.
            EXPECT_NE(manager.GetCamera(0)->flags & CAMF_SHAKING, 0u);
            // Delays of 0 and 2.5 ms are over almost at once; ten of the hundred frames are left
            // for the start and for jitter too small to count. A delay that is not a number fails
            // this comparison and goes to the other branch with 3e9 and 1e20.
            if (delay < 100.0f) {
                EXPECT_GE(shaken, 90);  // due at once: it shakes
            } else {
                EXPECT_EQ(shaken, 0);  // due later, or a delay that is no number
            }
        }
    }
}

// A saved progress that is no number, or far past the path, is kept in range as it is restored.
TEST_F(CameraManagerTest, ARestoredPathProgressIsKeptInRange)
{
    manager_.CreateDefaultCamera();
    manager_.SetCollide(0, 0);
    manager_.StartPositionPath(0, CPATH_LOOP, 0);
    manager_.SetPositionPathSpeed(1.0f, 0);
    manager_.SetActiveCamera(0, 0);
    std::vector<uint8_t> block(CCameraManager::GetSaveSize());
    manager_.Save(block.data());
    // Byte 564 of the block, word 141. The offset is tied to the order in which Save writes, so a
    // changed layout needs a new number here.
    constexpr size_t kProgress = (137 + 4) * 4;  // viewport 0's position-path progress
    for (const float saved : {3e9f, -1e20f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(saved);
        uint32_t bits;
        std::memcpy(&bits, &saved, 4);
        // Only the progress is replaced, lowest byte first. The tag stays valid, so the block is
        // accepted and the value itself has to be brought into range.
        for (int b = 0; b < 4; ++b) block[kProgress + b] = static_cast<uint8_t>(bits >> (8 * b));
        manager_.Load(block.data());
        EXPECT_GE(Cam(0).position.progress, 0.0f);
        // The square has four segments, so a loop's progress lies from 0 up to but not including
        // 4. The frames that follow show that the path can run on from the corrected value.
        EXPECT_LT(Cam(0).position.progress, 4.0f);
        for (int frame = 0; frame < 10; ++frame) {
            Step(20);
            ASSERT_TRUE(Finite(manager_.GetCameraPosition(0)));
        }
    }
}

// A blast of radius 20 reaches 100 units. The cameras stand 50, 101 and 10 away: one inside, one
// just outside, and one so close that only the blast's flag can keep it still.
TEST_F(CameraManagerTest, BlastsShakeNearbyCamerasAgainWhileTheyLive)
{
    CameraSectionDesc s;
    s.cameras.resize(3);
    s.cameras[0].name = "near";
    s.cameras[0].position = {50, 0, 0};
    s.cameras[1].name = "far";
    s.cameras[1].position = {0, 0, 101};
    s.cameras[2].name = "long";
    s.cameras[2].position = {0, 10, 0};
    Read(s, 90);
    const FVEC3 blast{0, 0, 0};
    manager_.ShakeFromBlast(blast, 20.0f, 0x80);  // a long blast shakes nothing
    EXPECT_EQ(Cam(2).flags & CAMF_SHAKING, 0u);
    manager_.ShakeFromBlast(blast, 20.0f, 0);
    EXPECT_FLOAT_EQ(manager_.GetShakeAmplitude(0), 5.0f);
    EXPECT_EQ(manager_.GetShakeDuration(0), 200u);
    EXPECT_EQ(Cam(1).flags & CAMF_SHAKING, 0u);
    manager_.SetActiveCamera(0, 0);
    manager_.SetCollide(0, 0);
    // The two steps add up to 350 ms, more than the 200 ms of the shake. Its flag has to go at the
    // end, because a camera that is still shaking refuses a new shake.
    Step(100);
    Step(250);  // the shake is over
    EXPECT_EQ(Cam(0).flags & CAMF_SHAKING, 0u);
    manager_.ShakeFromBlast(blast, 20.0f, 0);
    EXPECT_NE(Cam(0).flags & CAMF_SHAKING, 0u);
}

// Gives each source a point that follows from its number, such as (10, 0, 20) for 10, so an
// average can be worked out by hand.
int32_t LookSourcePoint(FVEC3& point, intptr_t user)
{
    point = FVEC3{static_cast<float>(user), 0.0f, static_cast<float>(2 * user)};
    return 0;
}

TEST_F(CameraManagerTest, LookSourcesAverageByWeight)
{
    manager_.CreateDefaultCamera();
    manager_.SetCollide(0, 0);
    auto source = [](FVEC3& point, intptr_t user) { LookSourcePoint(point, user); };
    // With equal weights the mean of 10, 20 and 60 is 30, which puts the camera at (30, 0, 60).
    for (intptr_t user : {10, 20, 60}) EXPECT_EQ(manager_.AddLookSource(source, 1.0f, user, 0), 1);
    Step(20);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{30, 0, 60}));
    // Three sources are there already and five more make eight. The ninth is refused with 0.
    for (int i = 0; i < 5; ++i) manager_.AddLookSource(source, 1.0f, 0, 0);
    EXPECT_EQ(manager_.AddLookSource(source, 1.0f, 0, 0), 0);

    // Weights summing to nothing are ignored: the camera stays where it is.
    manager_.ClearLookSources(0);
    // Weights of 1 and -1 add up to 0, and an average would divide by that. The camera has to keep
    // its place instead.
    manager_.AddLookSource(source, 1.0f, 500, 0);
    manager_.AddLookSource(source, -1.0f, 100, 0);
    Step(20);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{30, 0, 60}));
}

// Sets the matrix and the position together so they agree whichever of them is read. Identity
// comes first to clear any earlier rotation, and the translation goes on top of it.
void PlaceAt(CEnvInstance& instance, const FVEC3& at)
{
    instance.worldMatrix.Identity();
    instance.worldMatrix.SetTranslation(at);
    instance.position = at;
}

TEST_F(CameraManagerTest, ChaseEyeAtOnceThenSmoothedThroughTheRings)
{
    CEnvInstance figure;
    PlaceAt(figure, FVEC3{100, 0, 0});
    manager_.CreateDefaultCamera();
    const int32_t chase = 0;
    manager_.SetChaseObject(&figure, chase);
    manager_.SetCollide(0, chase);
    manager_.SetActiveCamera(0, chase);
    // Right after activation, before any frame, the eye is at the figure plus (0, 150, 300) and
    // the target at the figure plus (0, 50, 0).
    EXPECT_TRUE(Near(manager_.GetCameraPosition(chase), FVEC3{100, 150, 300}));
    EXPECT_TRUE(Near(manager_.GetTargetPosition(chase), FVEC3{100, 50, 0}));

    // Smoothing switched off: the rings are fed, the eye follows at once.
    PlaceAt(figure, FVEC3{160, 0, 0});
    Step(20);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(chase), FVEC3{160, 150, 300}));

    manager_.SetViewportSmoothing(0, 1);
    manager_.ResetViewportBlend(0);
    Step(20);  // the first sample after a reset comes back unchanged
    EXPECT_TRUE(Near(manager_.GetCameraPosition(chase), FVEC3{160, 150, 300}));
    PlaceAt(figure, FVEC3{220, 0, 0});
    // The first sample after the reset filled the whole ring of six with 160. One new sample of
    // 220 gives (5 * 160 + 220) / 6 = 170.
    Step(20);  // then the mean of six
    EXPECT_TRUE(Near(manager_.GetCameraPosition(chase), FVEC3{170, 150, 300}));
}

// Walks a player past two cameras that switch in by distance. One lets go when the player leaves,
// the other when its hold time is over.
TEST_F(CameraManagerTest, AutomaticSwitchingByDistanceAndHoldTime)
{
    CameraSectionDesc s;
    s.cameras.resize(3);
    s.cameras[0].name = "PLAYERVIEW";
    s.cameras[1].name = "near";
    s.cameras[1].flags = 0x1000 | 0x100000;
    s.cameras[1].switchDistance = 100;
    s.cameras[2].name = "held";
    s.cameras[2].flags = 0x1000 | 0x80000 | 0x200000;
    s.cameras[2].position = {1000, 0, 0};
    s.cameras[2].switchDistance = 100;
    s.cameras[2].holdTime = 300;
    Read(s, 90);
    manager_.SetActiveCamera(0, 0);
    CEnvInstance player;
    PlaceAt(player, FVEC3{50, 0, 0});

    Step(20);  // no player instance: nothing switches
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
    manager_.SetPlayerInstance(&player);
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 1);
    // At x = 500 the player is 500 from either camera and outside both distances of 100, so the
    // viewport goes back to the player view.
    PlaceAt(player, FVEC3{500, 0, 0});
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);  // back to the previous camera

    // A held camera returns after its hold time and, once-only, never comes again.
    PlaceAt(player, FVEC3{990, 0, 0});
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 2);
    // The hold time is 300 ms. The player still stands 10 units away, so it is the time and not
    // the distance that ends this view, and the once-only flag that prevents its return.
    Step(400);
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
    Step(100);
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);

    // The player-camera slot wins over both.
    manager_.SetPlayerCamera(0, 1);
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 1);
}

TEST_F(CameraManagerTest, RailCrossingsChosenByThePlayersYawElseTheNearestPoint)
{
    CameraSectionDesc s;
    CameraDesc rail;
    rail.keyword = "CAMTARGOBJ";
    rail.name = "Rail";
    rail.flags = 0x2000000;
    rail.path.rail = {0};  // the closed square of waypoints 0-3
    rail.path.railRadius2 = 2500.0f;
    s.cameras = {rail};
    Read(s, 90);
    CEnvInstance yardCentre;
    PlaceAt(yardCentre, FVEC3{50, 0, 50});
    CEnvInstance player;
    PlaceAt(player, FVEC3{50, 0, 50});
    manager_.SetTargetObject(&yardCentre, 0);
    manager_.SetCollide(0, 0);
    manager_.SetActiveCamera(0, 0);
    // Switching is turned off so that the rail camera stays on the viewport for the whole test.
    manager_.SetAutoSwitching(0);
    manager_.SetPlayerInstance(&player);

    struct Case {
        float playerYaw;
        float radius2;
        FVEC3 expected;
    };
    // For a yaw of 10 the crossing at x = 16.834 sees the target at yaw 33.6, the one at 83.166 at
    // -33.6, so the first is closer. The yaws are 10 degrees off the axes because at exactly 0 the
    // two would tie. In the last case the radius is 10 and the sides are 50 away, so nothing
    // crosses.
    const Case cases[] = {
        // A radius of 60 crosses each side twice, 33.166 either side of its middle; the crossing
        // from which the target lies most nearly along the player's yaw is taken.
        {10.0f, 3600.0f, {16.834f, 0, 0}},
        {100.0f, 3600.0f, {0, 0, 83.166f}},
        {190.0f, 3600.0f, {83.166f, 0, 100}},
        {0.0f, 100.0f, {50, 0, 0}},  // no crossing: the nearest point of the rail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerYaw);
        player.rotation = FVEC3{0, c.playerYaw, 0};
        // The radius is changed in the record itself, which spares a new section for each case.
        const_cast<CameraRecord&>(Cam(0)).railRadius2 = c.radius2;
        // Clears the smoothing samples, or the eye of the previous case could be mixed into this
        // one.
        manager_.ResetViewportBlend(0);
        Step(20);
        EXPECT_TRUE(Near(manager_.GetCameraPosition(0), c.expected, 0.1f));
        EXPECT_TRUE(Near(manager_.GetTargetPosition(0), FVEC3{50, 0, 50}));
    }
}

// Sway takes two forms depending on where the camera looks: short nods when it looks along z, a
// slow rise and fall otherwise.
TEST_F(CameraManagerTest, SwayNodsAlongZAndDriftsOtherwise)
{
    manager_.CreateDefaultCamera();
    manager_.SetCollide(0, 0);
    manager_.SetCameraPosition(FVEC3{0, 0, 0}, 0);
    // A dolly that stands still puts the camera on its base each frame, so each frame shows
    // that frame's sway alone.
    manager_.StartDolly(0.0f, 0.0f, 0.0f, 0.0f, FVEC3{1, 0, 0}, 0);
    manager_.StartSway(10.0f, 0.0f, 0);
    // The amplitude still reads 10 near the end of the test, which shows that this call did not
    // replace the running sway with its 50.
    manager_.StartShake(50.0f, 0.0f, 1000.0f, 0);  // already shaking: refused
    Step(20);                                      // the first frame stamps the timers
    struct Moment {
        uint32_t ms;
        float x;
    };
    // Looking along z: a nod of half the amplitude over 300 ms, rest until 800, then again.
    const Moment nod[] = {{75, 5.0f}, {225, 0.0f}, {200, 0.0f}, {400, 0.0f}, {75, 5.0f}};
    for (const Moment& m : nod) {
        Step(m.ms);
        EXPECT_NEAR(manager_.GetCameraPosition(0).x, m.x, 0.35f) << m.ms;
        EXPECT_NEAR(manager_.GetCameraPosition(0).y, 0.0f, 0.001f);
    }
    // Looking along x: a slow rise and fall of the whole amplitude over 7.2 s.
    manager_.SetCameraAngles(FVEC3{0, 90, 0}, 0);
    // A quarter of 7200 ms is 1800, the top of the wave. Another 3600 ms is half a wave on, at the
    // bottom.
    Step(1800);
    EXPECT_NEAR(manager_.GetCameraPosition(0).y, 10.0f, 0.35f);
    Step(3600);
    EXPECT_NEAR(manager_.GetCameraPosition(0).y, -10.0f, 0.35f);
    EXPECT_FLOAT_EQ(manager_.GetShakeAmplitude(0), 10.0f);
    manager_.StopShake(0);
    Step(100);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{0, 0, 0}, 0.35f));
}

// A blend moves the camera already on the viewport towards the other one's position, target and
// field of view. The other camera is only a goal and is not activated.
TEST_F(CameraManagerTest, BlendCarriesTheFromCameraToTheOthersViewOverItsDuration)
{
    CameraSectionDesc s;
    s.cameras.resize(2);
    s.cameras[0].name = "from";
    s.cameras[1].name = "to";
    Read(s, 90);
    manager_.SetCollide(0, 0);
    manager_.SetCollide(0, 1);
    manager_.SetCameraPosition(FVEC3{0, 0, 0}, 0);
    manager_.SetTargetPosition(FVEC3{0, 0, 100}, 0);
    manager_.SetCameraPosition(FVEC3{100, 0, 0}, 1);
    manager_.SetTargetPosition(FVEC3{100, 0, 100}, 1);
    manager_.SetCameraFov(40.0f, 1);
    manager_.SetActiveCamera(0, 0);

    manager_.BlendToCamera(0, 1, 1000.0f);
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
    EXPECT_EQ(Cam(1).flags & CAMF_ACTIVE, 0u);
    EXPECT_EQ(Cam(0).kind, CAMKIND_TARGPOS);
    EXPECT_EQ(Cam(0).flags & CAMF_SHAKE_RETURN, 0u);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{0, 0, 0}));
    Step(20);
    Step(500);
    // 55 lies half way between 70 and 40, so camera 0 began with a field of view of 70.
    EXPECT_NEAR(manager_.GetCameraFov(0), 55.0f, 0.01f);
    const FVEC3 halfway = manager_.GetCameraPosition(0);
    // The position gets a wide range, as it need not be at the middle when half the time is gone.
    // Only the end has to match exactly.
    EXPECT_GT(halfway.x, 30.0f);
    EXPECT_LT(halfway.x, 60.0f);
    Step(1500);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{100, 0, 0}));
    EXPECT_TRUE(Near(manager_.GetTargetPosition(0), FVEC3{100, 0, 100}));
    EXPECT_NEAR(manager_.GetCameraFov(0), 40.0f, 0.01f);
    EXPECT_NEAR(manager_.GetCameraAngles(0).y, 0.0f, 0.01f);  // looking along z at the end

    // Two cameras and three viewport records give indices 0 to 4, so 7 names no camera.
    manager_.BlendToCamera(0, 7, 500.0f);  // out of range: reported, nothing changes
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{100, 0, 0}));
}

// The noise goes on with a switched-in camera that has 0x100000, goes off on the way back, and
// stays off for a camera without that flag.
TEST_F(CameraManagerTest, ScreenNoiseFollowsTheSwitchedCamerasFlag)
{
    CScreenEffects effects;
    CScreenEffects* saved = g_pScreenEffects;
    // The manager reaches the effects through this global. It points at a local object here, so
    // the old pointer has to be put back before the test ends.
    g_pScreenEffects = &effects;
    CameraSectionDesc s;
    s.cameras.resize(3);
    s.cameras[0].name = "PLAYERVIEW";
    s.cameras[1].name = "noisy";
    s.cameras[1].flags = 0x1000 | 0x100000;
    s.cameras[1].switchDistance = 100;
    s.cameras[2].name = "quiet";
    s.cameras[2].flags = 0x1000;
    s.cameras[2].position = {1000, 0, 0};
    s.cameras[2].switchDistance = 100;
    Read(s, 90);
    manager_.SetActiveCamera(0, 0);
    CEnvInstance player;
    PlaceAt(player, FVEC3{50, 0, 0});
    manager_.SetPlayerInstance(&player);
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 1);
    EXPECT_EQ(effects.IsNoiseOn(), 1);
    PlaceAt(player, FVEC3{500, 0, 0});
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
    EXPECT_EQ(effects.IsNoiseOn(), 0);
    PlaceAt(player, FVEC3{990, 0, 0});
    Step(20);
    EXPECT_EQ(manager_.GetActiveCamera(0), 2);
    EXPECT_EQ(effects.IsNoiseOn(), 0);
    g_pScreenEffects = saved;
}

TEST_F(CameraManagerTest, TheSaveChainCarriesTheCameraChunk)
{
    CameraSectionDesc s;
    s.cameras.resize(2);
    s.cameras[1].name = "other";
    Read(s, 90);
    manager_.SetActiveCamera(0, 1);
    CCameraManager* saved = g_pCameraManager;
    // The save chain takes the manager from this global, so the fixture's own manager has to be
    // put there for the chunk to hold its cameras.
    g_pCameraManager = &manager_;
    CGameLinks links;
    ByteWriter out;
    ASSERT_TRUE(links.SaveBlock(FSB_CAMERAS, out, 0));
    const std::vector<uint8_t> chunk = out.Buffer();
    ASSERT_EQ(chunk.size(), CCameraManager::kSaveSize);

    manager_.SetActiveCamera(0, 0);
    // The chunk is much longer than 300 bytes. A restore that began before checking the length
    // could leave the viewports half changed; camera 0 still being active shows that it did not.
    ByteReader cut(chunk.data(), 300);  // cut short: nothing restored
    links.RestoreBlock(FSB_CAMERAS, cut, 0);
    EXPECT_TRUE(cut.Failed());
    EXPECT_EQ(manager_.GetActiveCamera(0), 0);
    ByteReader in(chunk.data(), chunk.size());
    links.RestoreBlock(FSB_CAMERAS, in, 0);
    // The reader has to stop exactly at the end of the chunk, since a save holds other blocks as
    // well.
    EXPECT_EQ(in.Position(), CCameraManager::kSaveSize);
    EXPECT_EQ(manager_.GetActiveCamera(0), 1);
    g_pCameraManager = saved;
}
TEST_F(CameraManagerTest, TheLookedAtAndTheChasedObjectByKind)
{
    CameraSectionDesc s;
    s.cameras.resize(2);
    Read(s, 90);
    CEnvInstance figure;
    PlaceAt(figure, FVEC3{0, 0, 100});
    manager_.SetTargetObject(&figure, 0);
    manager_.SetChaseObject(&figure, 1);
    const struct {
        int32_t camera;
        CEnvInstance* looked;
        CEnvInstance* chased;
    } cases[] = {{0, &figure, nullptr}, {1, nullptr, &figure}, {2, nullptr, nullptr}, {99, nullptr, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(manager_.GetCameraTargetObject(c.camera), c.looked) << c.camera;
        EXPECT_EQ(manager_.GetChaseObject(c.camera), c.chased) << c.camera;
    }
}

// An override belongs to a viewport and is seen through whichever camera that viewport shows. It
// covers the camera's position without overwriting it.
TEST_F(CameraManagerTest, EachViewportHasItsOwnPositionOverride)
{
    CameraSectionDesc s;
    s.cameras.resize(3);
    s.cameras[0].position = {10, 0, 0};
    s.cameras[1].position = {20, 0, 0};
    Read(s, 90);
    manager_.SetActiveCamera(0, 0);
    manager_.SetActiveCamera(1, 1);
    const FVEC3 held{7, 8, 9};
    manager_.SetPositionOverride(1, 1, held);
    EXPECT_TRUE(Near(manager_.GetCameraPosition(1), held)) << "viewport 1's camera reads the override";
    EXPECT_TRUE(Near(manager_.GetCameraPosition(0), FVEC3{10, 0, 0})) << "viewport 0 keeps its own";
    EXPECT_TRUE(Near(manager_.GetCameraPosition(2), Cam(2).position.point)) << "a camera on no viewport";

    // Clearing viewport 0's override leaves viewport 1's; clearing viewport 1's ends it.
    manager_.ClearViewportOverride(0);
    EXPECT_EQ(manager_.GetViewportOverride(1), 1);
    manager_.ClearViewportOverride(1);
    EXPECT_EQ(manager_.GetViewportOverride(1), -1);
    // The camera is back at its own (20, 0, 0), so the override did not write into the record.
    EXPECT_TRUE(Near(manager_.GetCameraPosition(1), FVEC3{20, 0, 0}));

    // Activating a camera on the viewport ends it too; bad viewports are refused.
    manager_.SetPositionOverride(1, 1, held);
    manager_.SetActiveCamera(1, 2);
    EXPECT_EQ(manager_.GetViewportOverride(1), -1);
    // Viewports run from 0 to 3, so 4 and -1 are the nearest bad numbers on either side.
    manager_.ClearViewportOverride(4);
    manager_.SetPositionOverride(-1, 1, held);
    EXPECT_EQ(manager_.GetViewportOverride(4), -1);
}

// The world and its links keep no cameras and ask the manager behind the global. The test checks
// their answers, including the one for a missing manager.
TEST_F(CameraManagerTest, TheWorldAsksTheManagerAboutItsCameras)
{
    CameraSectionDesc s;
    s.cameras.resize(3);
    s.cameras[0].position = {10, 0, 0};
    s.cameras[1].position = {20, 0, 0};
    s.cameras[2].position = {30, 0, 0};
    Read(s, 90);
    CEnvInstance figure;
    figure.flags = 0x200;
    manager_.SetTargetObject(&figure, 0);
    manager_.SetActiveCamera(0, 0);
    // Viewport 1 is left empty on purpose. Its position must read as zero, and the list of
    // positions must close the gap: camera 2 comes second in it, not third.
    manager_.SetActiveCamera(2, 2);

    CCameraManager* const previous = g_pCameraManager;
    g_pCameraManager = &manager_;
    CEnvSceneWorld world(nullptr);
    EXPECT_EQ(world.GetCameraTargetFlags(), 0x200u) << "the flags of the instance camera 0 looks at";
    EXPECT_TRUE(Near(world.GetViewportCameraPosition(2), FVEC3{30, 0, 0}));
    EXPECT_TRUE(Near(world.GetViewportCameraPosition(1), FVEC3{})) << "no active camera";

    // The emitters see the active cameras only, at most as many as asked.
    FVEC3 positions[4];
    ASSERT_EQ(WorldLinks().GetCameraPositions(positions, 4), 2);
    EXPECT_TRUE(Near(positions[0], FVEC3{10, 0, 0}));
    EXPECT_TRUE(Near(positions[1], FVEC3{30, 0, 0}));
    EXPECT_EQ(WorldLinks().GetCameraPositions(positions, 1), 1);

    // A live blast of radius 20 shakes the cameras within five radii of it.
    WorldLinks().ShakeFromBlast(FVEC3{-80, 0, 0}, 20.0f, 0);
    EXPECT_NE(Cam(0).flags & CAMF_SHAKING, 0u);
    EXPECT_EQ(Cam(2).flags & CAMF_SHAKING, 0u) << "110 away";

    // With no manager the world has to answer with 0 instead of following the pointer.
    g_pCameraManager = nullptr;
    EXPECT_EQ(world.GetCameraTargetFlags(), 0u);
    g_pCameraManager = previous;
}

}  // namespace
