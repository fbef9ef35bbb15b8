// owai: the AI's query tool. "brain" prints the behaviour set a unit AI type's row gives a brain
// (slot, type, name, priority, payload bytes) with the size of its save block; "collective"
// places members at seeded points around a target, plans their group and prints each rank's
// point, optionally drawn as a picture; "sight" starts a level headless and prints each test of
// one unit's line of sight to another, with its values, and the answer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "ai/AIBrain.h"
#include "ai/perception/PerceptionSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HeadlessLevel.h"
#include "ai/CollectiveManager.h"
#include "Core/RandomTables.h"
#include "objects/StatNames.h"
#include "tests/support/TestUnit.h"
#include "tools/owimg/PngFile.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

namespace {

// The ranges and defaults in this text are plain characters, while the code checks against
// kUnitAITypeCount and kCollectiveMembers and starts from kUnitHeadJoint. When one of those
// constants changes, the matching 0..12, 1..16 or 21 here must be changed by hand.
const char kUsage[] =
    "usage: owai brain ROW|NAME\n"
    "       owai collective --members N [--yaw Y] [--seed S] [--png OUT]\n"
    "       owai sight DATA LEVEL VIEWER TARGET [--joint J] [--no-cone] [--weapon-eye] [--frames N]\n"
    "\n"
    "brain prints the behaviours a brain is filled with from a row of the unit AI types (its\n"
    "index 0..12 or its name, without regard to case): slot, type, name, priority and the bytes\n"
    "of its saved state, then the size of the brain's save block.\n"
    "collective puts N (1..16) members at seeded points within 1500 of a target at the origin\n"
    "facing yaw Y (degrees, default 0), plans their group and prints each rank's point; --png\n"
    "draws the target, the members and their points.\n"
    "\n"
    "sight starts LEVEL from the data folder DATA headless (levels from the folder beside the\n"
    "program), runs N frames (default 1), names the two units by script name and prints each\n"
    "line-of-sight test in order with its values (distance and processing distance, eye and point,\n"
    "zones, sight range and visibility, view cone, the ray's hit) and the answer. J is the joint\n"
    "looked at (default 21).\n"
    "\n"
    "Exit status: 0 done, 1 an unknown row, unit or level, 2 bad usage.\n";

// Returns the bad-usage status, so a caller can write "return Usage()". The text goes to stderr,
// which keeps stdout for results.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Brain(const char* which)
{
    char* end = nullptr;
    long row = std::strtol(which, &end, 10);
    // The argument counts as an index only if strtol consumes all of it. "7" is row 7, while "7x"
    // and an empty string are looked up as names. Both routes then pass the same range check,
    // which also catches negative numbers.
    if (end == which || *end != 0) row = getUnitAITypeFromName(which);
    if (row < 0 || row >= kUnitAITypeCount) {
        std::fprintf(stderr, "owai: no unit AI type \"%s\"\n", which);
        return 1;
    }
    CAIBrain brain(nullptr);
    brain.SetType(static_cast<int32_t>(row));
    brain.AddRow(static_cast<int32_t>(row));
    std::printf("row %ld \"%s\": %d behaviours\n", row, brain.GetTypeName(), brain.GetBehaviourCount());
    std::printf("slot type name                             priority payload\n");
    for (int slot = 0; slot < CAIBrain::kSlots; ++slot) {
        const CBehaviour* b = brain.GetSlot(slot);
        // Empty slots are left out, so the printed slot numbers may have gaps; they are the
        // brain's own indices, not a running count.
        if (b == nullptr) continue;
        const int32_t type = b->GetType();
        std::printf("%4d %4d %-32s %8d %7d\n", slot, type, BehaviourName(type), brain.GetBehaviourPriority(type),
                    BehaviourSaveSize(type));
    }
    std::printf("block %d bytes of %d\n", brain.GetSaveBytes(), CAIBrain::kSaveSize);
    return 0;
}

// A unit standing on an instance of its own, so that its position and yaw are its instance's.
struct Placed {
    explicit Placed(int32_t id) : unit(1, id, 100.0f) {}
    // The instance is initialised and set up before the unit is pointed at it. The model is passed
    // by pointer and shared by the target and the members, so the caller keeps it alive as long as
    // they are.
    void Put(CEnvObject* model, const FVEC3& at, float yaw)
    {
        instance.Init(nullptr, 0);
        instance.Setup(0, model, nullptr, at, FVEC3{0.0f, yaw, 0.0f}, nullptr);
        unit.Instance = &instance;
        unit.Flags |= HLOF_ACTIVE;
    }
    CEnvInstance instance;
    CHLOTestUnit unit;
};

// Draws a filled square of side 2 * radius + 1, with the world origin at the picture's centre, +x
// to the right and +z upwards. The picture spans 4000 world units: at 512 pixels the scale is
// 0.128, so x = 1500 lands 192 pixels right of centre, in column 448. The colour is 0xRRGGBB.
void Plot(std::vector<uint8_t>& rgba, uint32_t size, const FVEC3& at, uint32_t colour, int radius)
{
    const float scale = static_cast<float>(size) / 4000.0f;
    const int cx = static_cast<int>(static_cast<float>(size) / 2.0f + at.x * scale);
    const int cy = static_cast<int>(static_cast<float>(size) / 2.0f - at.z * scale);
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            // Clipping is done pixel by pixel, so a mark that straddles the edge is cut there
            // instead of wrapping into the next row or leaving the buffer.
            if (x < 0 || y < 0 || x >= static_cast<int>(size) || y >= static_cast<int>(size)) continue;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * size + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
            p[3] = 255;
        }
}

// Places the target at the origin, scatters the members round it, lets the manager plan once, then
// reads back each member's point. The table goes to stdout before the picture is written, so a
// failed write still leaves the full text behind and only changes the exit status.
int Collective(int argc, char** argv)
{
    int members = 0;
    float yaw = 0.0f;
    unsigned seed = 1;
    std::string png;
    for (int i = 2; i < argc; ++i) {
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage text.
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--members") == 0 && value)
            members = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--yaw") == 0 && value)
            yaw = static_cast<float>(std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--seed") == 0 && value)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--png") == 0 && value)
            png = argv[++i];
        else
            return Usage();
    }
    // atoi gives 0 for text that is no number, and members starts at 0, so a bad or absent
    // --members is turned away here too.
    if (members < 1 || members > kCollectiveMembers) return Usage();
    // Seeding has to come before the first RandFloatRange below, or the same --seed would not
    // repeat the same layout.
    SeedRandomTables(seed);
    CEnvObject model;
    model.Init(nullptr);
    Placed target(1000);
    target.Put(&model, FVEC3{}, yaw);
    std::vector<std::unique_ptr<Placed>> units;
    CCollectiveManager collective;
    // No level is loaded here, so there is no ground to ask about; the probe gives the same
    // answer, 1, for each point.
    collective.SetGroundProbe([](const FVEC3&) { return 1; });
    for (int i = 0; i < members; ++i) {
        units.push_back(std::make_unique<Placed>(i));
        // The angle is drawn in degrees and turned into radians, measured from +z towards +x: 0
        // degrees puts a member at (0, distance) in x and z, 90 degrees at (distance, 0). The
        // angle is drawn before the distance, and swapping the two draws would change the layout a
        // seed gives.
        const float angle = RandFloatRange(0.0f, 360.0f) * 3.14159265f / 180.0f;
        const float distance = RandFloatRange(300.0f, 1500.0f);
        units.back()->Put(&model, FVEC3{distance * std::sin(angle), 0.0f, distance * std::cos(angle)}, 0.0f);
        // The target is set before the unit is handed to the manager, and all members are handed
        // over before the single Update, so the plan is made with the whole set present.
        units.back()->unit.PrimaryTarget = &target.unit;
        collective.UpdateMembership(&units.back()->unit);
    }
    collective.Update();
    std::vector<uint8_t> rgba;
    const uint32_t size = 512;
    if (!png.empty()) {
        rgba.assign(static_cast<size_t>(size) * size * 4, 0);
        // Alpha is the fourth byte of each pixel. Setting bytes 3, 7, 11 and so on to 255 turns
        // the zeroed buffer into opaque black.
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        Plot(rgba, size, FVEC3{}, 0xFFFFFF, 4);
    }
    std::printf("target 0 0 yaw %g, %d members\n", static_cast<double>(yaw), members);
    std::printf("rank member        x        z     point x  point z\n");
    for (int i = 0; i < members; ++i) {
        const CHLOTestUnit& u = units[static_cast<size_t>(i)]->unit;
        // The point starts at zero, so a member for which the manager writes no position is
        // printed at the origin.
        FVEC3 at, point{};
        u.GetPosition(&at);
        collective.GetAssignedPosition(&u, &point);
        CCollectiveGroup* group = nullptr;
        const int slot = collective.FindMember(&u, &group);
        // A member found in no group is printed with rank -1.
        const int rank = group != nullptr ? group->RankOf(slot) : -1;
        std::printf("%4d %6d %8.1f %8.1f %10.1f %8.1f\n", rank, i, static_cast<double>(at.x), static_cast<double>(at.z),
                    static_cast<double>(point.x), static_cast<double>(point.z));
        if (!png.empty()) {
            // The point is drawn after its member and is larger (7 pixels a side against 5), so it
            // hides the member's mark when both fall on the same place.
            Plot(rgba, size, at, 0x3060FF, 2);
            Plot(rgba, size, point, 0xFF4020, 3);
        }
    }
    if (!png.empty() && !WritePngFile(png, rgba, size, size)) {
        std::fprintf(stderr, "owai: cannot write %s\n", png.c_str());
        return 1;
    }
    return 0;
}

// Searches soldiers, then vehicles, then animals, and keeps the first unit whose script name
// matches. The test on found stops a later unit of the same name from replacing it. Returns null
// when none matches.
CHLO* FindUnitNamed(const char* name)
{
    CHLO* found = nullptr;
    for (const int type : {HLOT_SOLDIER, HLOT_VEHICLE, HLOT_ANIMAL}) {
        g_pHLOManager->ForEachOfType(type, [&](CHLO* h) {
            if (found == nullptr && h->IsUnit() && h->ScriptName == name) found = h;
            return 0;
        });
    }
    return found;
}

// The four fixed arguments are argv[2] to argv[5], so options start at index 6. The exit status
// reports whether the question could be asked: an answer of "cannot see" still returns 0.
int Sight(int argc, char** argv)
{
    if (argc < 6) return Usage();
    int32_t joint = kUnitHeadJoint;
    int noCone = 0, weaponEye = 0, frames = 1;
    for (int i = 6; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--joint") == 0 && value)
            joint = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--frames") == 0 && value)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-cone") == 0)
            noCone = 1;
        else if (std::strcmp(argv[i], "--weapon-eye") == 0)
            weaponEye = 1;
        else
            return Usage();
    }
    owhlo::CHeadlessLevel headless;
    const std::string levels = plat::ProgramDirectory() + "/levels";
    // Both folders are made absolute first, so a relative DATA is taken from the folder the tool
    // was run in.
    if (!headless.StartGame(std::filesystem::absolute(argv[2]).string(), std::filesystem::absolute(levels).string()))
        return 1;
    if (!headless.StartLevel(argv[3], 1)) {
        std::fprintf(stderr, "owai: the level %s did not start: %s\n", argv[3], headless.GetFailure().c_str());
        return 1;
    }
    // The frames run before the units are looked up, so the lookup sees the level as those frames
    // leave it. A count of zero or less runs none.
    for (int i = 0; i < frames; ++i) headless.Frame();
    CHLO* viewer = FindUnitNamed(argv[4]);
    CHLO* target = FindUnitNamed(argv[5]);
    if (viewer == nullptr || target == nullptr) {
        // When both names are unknown, only the viewer's is reported.
        std::fprintf(stderr, "owai: no unit \"%s\"\n", viewer == nullptr ? argv[4] : argv[5]);
        return 1;
    }
    perception::SightTrace trace;
    // The trace is a local reached through a global pointer, so the pointer is set just for this
    // one call and cleared straight after; left set, it would outlive the object it points to.
    perception::g_sightTrace = &trace;
    // The cast relies on FindUnitNamed, which returns only objects that answer IsUnit.
    const int answer = static_cast<CHLOUnit*>(viewer)->CanSee(target, joint, 1, 1, noCone, weaponEye, 0);
    perception::g_sightTrace = nullptr;
    // A failedStep of 0 means that no step failed. Otherwise the steps before it print "pass" and
    // that step and those after it print "FAIL": with failedStep 6, steps 1 to 4 pass, and 6 and 7
    // show FAIL.
    const auto pass = [&](int step) { return trace.failedStep == 0 || trace.failedStep > step ? "pass" : "FAIL"; };
    std::printf("viewer %s (%d) target %s (%d) joint %d\n", argv[4], static_cast<int>(viewer->ID), argv[5],
                static_cast<int>(target->ID), static_cast<int>(joint));
    std::printf("1 mission running: %s\n", pass(1));
    std::printf("2 distance %.1f within D %.1f: %s\n", static_cast<double>(trace.distance),
                static_cast<double>(trace.processingDistance), pass(2));
    std::printf("3 not hidden in a vehicle: %s\n", pass(3));
    std::printf("4 eye %.1f %.1f %.1f angles %.1f %.1f %.1f: %s\n", static_cast<double>(trace.eye[0]),
                static_cast<double>(trace.eye[1]), static_cast<double>(trace.eye[2]), static_cast<double>(trace.angles[0]),
                static_cast<double>(trace.angles[1]), static_cast<double>(trace.angles[2]), pass(4));
    std::printf("5 point %.1f %.1f %.1f\n", static_cast<double>(trace.point[0]), static_cast<double>(trace.point[1]),
                static_cast<double>(trace.point[2]));
    std::printf("6 zones %s, reached %d: %s\n", trace.sameZone ? "same" : "different", trace.zoneReached, pass(6));
    std::printf("7 point distance %.1f sight range %.1f visibility %.2f: %s\n", static_cast<double>(trace.pointDistance),
                static_cast<double>(trace.sightRange), static_cast<double>(trace.visibility), pass(7));
    if (noCone)
        std::printf("8 view cone not tested\n");
    else
        std::printf("8 view cone %.1f x %.1f: %s\n", static_cast<double>(trace.fieldOfView),
                    static_cast<double>(trace.verticalFieldOfView), pass(8));
    if (trace.fromCache)
        std::printf("10 ray from the sight cache\n");
    else if (trace.rayCast)
        std::printf("10 ray %s, hit %d: %s\n", trace.rayClear ? "clear" : "blocked", trace.hitOwnerId, pass(10));
    std::printf("answer %d\n", answer);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "brain") == 0) return argc == 3 ? Brain(argv[2]) : Usage();
    if (std::strcmp(argv[1], "collective") == 0) return Collective(argc, argv);
    if (std::strcmp(argv[1], "sight") == 0) {
        // Only "sight" runs frames, so only it asks for fixed step time, and it does so before the
        // game is started.
        plat::SetFixedStepTime(true);
        return Sight(argc, argv);
    }
    return Usage();
}
