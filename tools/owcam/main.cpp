// owcam: writes the camera section of an environment text from a readable description at any
// file version, and prints a section as the game reads it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/TimeSource.h"
#include "media/camera/CameraManager.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "tools/owcam/CameraSectionWords.h"
#include "tools/toolargs/ToolArgs.h"
#include "tools/owenv/LevelWorld.h"
#include "tools/owenv/WorldProbe.h"
#include "objects/HLOGrunt.h"
#include "player/PlayerCamera.h"
#include "world/Environment.h"
#include "world/EnvInstance.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owcam build DESC --version V -o SECTION.txt\n"
        "       owcam dump SECTION.txt --version V\n"
        "       owcam sim DATA/LEVEL --camera NAME [--frames N] [--dt S] [--player x y z yaw]\n"
        "                 [--section SECTION.txt --version V] [--activate FRAME VIEWPORT NAME]...\n"
        "       owcam sim DATA/LEVEL --player-camera --soldier x y z yaw --posture stand|crouch|prone|dead\n"
        "                 [--peek left|right|up|back] [--frames N] [--dt S]\n"
        "\n"
        "build writes the camera section at version V from the description DESC: one item a line,\n"
        "'#' starts a comment, names are single words:\n"
        "  count N                      (from version 84; default the number of cameras)\n"
        "  player ZONE x y z pitch yaw roll   (the single camera up to version 20)\n"
        "  camera KEYWORD NAME          starts a camera (CAMFREE, CAMTARGPOS, CAMTARGOBJ, CAMCHASEOBJ)\n"
        "  flags F | zone NAME | position x y z | angles p y r | target x y z\n"
        "  object NAME | objectid N | second NAME | look x y z | chase x y z\n"
        "  path MODE START DELAY OFFSET SPEED | targetpath MODE START DELAY OFFSET SPEED\n"
        "  rail RADIUS2 W...            (the rail's squared radius and its start waypoints)\n"
        "  dolly DELAY dx dy dz START END DURATION | zoom DELAY FOV START TARGET DURATION\n"
        "  shake DELAY AMPLITUDE DURATION | switch DISTANCE HOLD REGION...\n"
        "Fields the version does not carry are left out.\n"
        "\n"
        "dump prints the section back in the form build reads: every camera the game makes of it, with\n"
        "the names found again among the section's words, and as comments its hash and the flags the\n"
        "game keeps, by name. Building the dump at the same version gives the same section.\n"
        "\n"
        "sim loads level LEVEL of the data folder DATA headless (with its camera section, or the\n"
        "one given with --section), activates camera NAME on viewport 0, runs N frames (default\n"
        "10) of S seconds (default 0.1) and prints per frame each viewport's active camera: its\n"
        "position, angles, field of view, path progress and modes, zoom and shake. --player\n"
        "places a player for automatic switching, target-is-player cameras and rails.\n"
        "--activate makes camera NAME the active camera of VIEWPORT (0-3) before frame FRAME is\n"
        "stepped (repeatable; the game's activation rules hold: a used once-only camera is refused).\n"
        "--player-camera instead runs the player's follow camera on a soldier placed at x y z facing\n"
        "yaw in the given posture (and peek) and prints per frame the player camera's mode, its\n"
        "anchor, the look-at point the constraint settled on, the camera position and zone, and the\n"
        "constraint's rays, sphere moves and offset clips.\n"
        "\n"
        "Exit status: 0 on success, 1 when a file cannot be read or written or the description is\n"
        "bad, 2 on bad usage.\n",
        to);
}

// Reads the bytes unchanged, since the stream is binary. It answers false only when the file
// cannot be opened; an empty file gives an empty text and true.
bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Reads three numbers and stops at the first that fails, so v may be partly overwritten when the
// answer is false.
bool ReadVec(std::istringstream& in, FVEC3& v) { return static_cast<bool>(in >> v.x >> v.y >> v.z); }

// Wants all five values whatever the version, since the writer decides later which of them to
// emit. The mode is taken as a word and converted with base 0, so the 0x form that PathText prints
// is accepted as well as decimal.
bool ReadPath(std::istringstream& in, CameraPathDesc& path) {
    std::string mode;
    if (!(in >> mode >> path.startWaypoint >> path.delay >> path.offset >> path.speed)) return false;
    path.mode = static_cast<uint32_t>(std::strtoul(mode.c_str(), nullptr, 0));
    return true;
}

// Parses the description; on a bad line reports it and answers false.
bool ParseDescription(const std::string& text, CameraSectionDesc& section) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // The camera that field lines apply to. It points into section.cameras, and growing that
    // vector can move its items, so the pointer must be taken again after each emplace_back.
    CameraDesc* camera = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        // The comment is cut before the line is split, so a line holding only a comment or blanks
        // yields no key and is skipped, though it still counts towards the line number reported
        // for an error.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        bool ok = true;
        if (key == "count") {
            ok = static_cast<bool>(in >> section.count);
        } else if (key == "player") {
            // The zone and both vectors must all be there; the chain stops at the first one
            // missing.
            ok = in >> section.playerZone && ReadVec(in, section.playerPosition) && ReadVec(in, section.playerAngles);
        } else if (key == "camera") {
            section.cameras.emplace_back();
            camera = &section.cameras.back();
            ok = static_cast<bool>(in >> camera->keyword >> camera->name);
        } else if (camera == nullptr) {
            // Field lines need a camera line before them. The count and player keys are tested
            // earlier in the chain, so they may stand anywhere in the description.
            ok = false;
        } else if (key == "flags") {
            // Read as a word and converted with base 0, because a plain integer read would stop at
            // the x of a value such as 0x2000000.
            std::string flags;
            ok = static_cast<bool>(in >> flags);
            camera->flags = static_cast<uint32_t>(std::strtoul(flags.c_str(), nullptr, 0));
        } else if (key == "zone") {
            ok = static_cast<bool>(in >> camera->zone);
        } else if (key == "position") {
            ok = ReadVec(in, camera->position);
        } else if (key == "angles") {
            ok = ReadVec(in, camera->angles);
        } else if (key == "target") {
            ok = ReadVec(in, camera->target);
        } else if (key == "object") {
            ok = static_cast<bool>(in >> camera->object);
        } else if (key == "objectid") {
            ok = static_cast<bool>(in >> camera->objectId);
        } else if (key == "second") {
            ok = static_cast<bool>(in >> camera->secondObject);
        } else if (key == "look") {
            ok = ReadVec(in, camera->lookOffset);
        } else if (key == "chase") {
            ok = ReadVec(in, camera->chaseOffset);
        } else if (key == "path") {
            ok = ReadPath(in, camera->path);
        } else if (key == "targetpath") {
            ok = ReadPath(in, camera->targetPath);
        } else if (key == "rail") {
            // The radius is required but the waypoint list may be empty. The loop ends when a read
            // fails, at the end of the line or at a word that is no number, and that failure does
            // not count as an error. The writer uses these values only with the rail flag set and
            // a version above 46.
            ok = static_cast<bool>(in >> camera->path.railRadius2);
            for (int32_t w = 0; in >> w;) camera->path.rail.push_back(w);
        } else if (key == "dolly") {
            // The parts are joined with && because the direction goes through ReadVec; the order
            // is the one Dump prints.
            ok = in >> camera->dollyDelay && ReadVec(in, camera->dollyDirection) &&
                 in >> camera->dollyStart >> camera->dollyEnd >> camera->dollyDuration;
        } else if (key == "zoom") {
            ok = static_cast<bool>(in >> camera->zoomDelay >> camera->fov >> camera->zoomStart >> camera->zoomTarget >>
                                   camera->zoomDuration);
        } else if (key == "shake") {
            ok = static_cast<bool>(in >> camera->shakeDelay >> camera->shakeAmplitude >> camera->shakeDuration);
        } else if (key == "switch") {
            // The hold time comes before the regions here, though the section itself puts it after
            // them, so that the open-ended region list can run to the end of the line.
            ok = static_cast<bool>(in >> camera->switchDistance >> camera->holdTime);
            for (int32_t r = 0; in >> r;) camera->regions.push_back(r);
        } else {
            ok = false;
        }
        if (!ok) {
            // The line is printed with its comment already cut off. Parsing stops at the first bad
            // line, so one run reports one error.
            std::fprintf(stderr, "owcam: description line %d not understood: %s\n", number, line.c_str());
            return false;
        }
    }
    return true;
}

// Accepts a whole decimal number from 0 to 1000 and leaves version alone on failure. The test for
// an empty text is needed because strtol gives 0 for it with end at the terminator, which would
// pass as version 0; "84x" fails because end stops at the x.
bool ParseVersion(const char* text, int32_t& version) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 1000) return false;
    version = static_cast<int32_t>(value);
    return true;
}

// Runs the description through ParseDescription and WriteCameraSection into the output file, and
// returns the exit status of the program.
int Build(const char* descPath, int32_t version, const char* outPath) {
    std::string text;
    if (!ReadFile(descPath, text)) {
        std::fprintf(stderr, "owcam: cannot read %s\n", descPath);
        return 1;
    }
    CameraSectionDesc section;
    // Parsed before the output is opened, because opening truncates it: a bad description leaves
    // an earlier output file as it was.
    if (!ParseDescription(text, section)) return 1;
    // Binary, so the newlines from the writer reach the file unchanged on every platform.
    std::ofstream out(outPath, std::ios::binary);
    const std::string written = WriteCameraSection(section, version);
    if (!out || !out.write(written.data(), static_cast<std::streamsize>(written.size()))) {
        std::fprintf(stderr, "owcam: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

// The shortest text that reads back as the same float.
std::string FloatText(float value) {
    char buffer[48];
    // Nine significant digits are enough to tell any two floats apart, so the loop needs no
    // further step. 0.1f reads back equal at 6 digits and gives 0.1, while a third as a float
    // fails at 6 and 7 and gives 0.33333334 at 8.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

std::string VecText(const FVEC3& v) { return FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z); }

// Lists the set flags in table order, each with a blank before it, so the result can follow the
// hexadecimal value directly and is empty when no flag is set.
std::string FlagNames(uint32_t flags) {
    struct Named {
        uint32_t bit;
        const char* name;
    };
    static const Named kNames[] = {
        {CAMF_INUSE, "inuse"}, {CAMF_ACTIVE, "active"}, {CAMF_POSPATH_SPLINE, "pos-spline"},
        {CAMF_TARGPATH_SPLINE, "target-spline"}, {CAMF_POSPATH_LINEAR, "pos-linear"},
        {CAMF_TARGPATH_LINEAR, "target-linear"}, {CAMF_SHAKING, "shaking"}, {CAMF_SHAKE_RETURN, "shake-return"},
        {CAMF_DEFAULT, "default"}, {CAMF_ZOOM, "zoom"}, {CAMF_DOLLY, "dolly"}, {CAMF_SWITCH_DISTANCE, "switch-distance"},
        {CAMF_SWITCH_REGIONS, "switch-regions"}, {CAMF_TARGET_PLAYER, "target-player"}, {CAMF_COLLIDE, "collide"},
        {CAMF_STOP_AT_CONTACT, "stop-at-contact"}, {CAMF_RETURN_AFTER_HOLD, "return-after-hold"},
        {CAMF_SCREEN_NOISE, "screen-noise"}, {CAMF_ONCE_ONLY, "once-only"}, {CAMF_USED, "used"},
        {CAMF_CHASE_SMOOTH, "chase-smooth"}, {CAMF_RAIL, "rail"}, {CAMF_CHASE_SECOND, "chase-second"},
        {CAMF_HALF_LOOK, "half-look"},
    };
    std::string out;
    // Starts as all the flags and loses each bit the table knows, so what remains at the end has
    // no name and is shown as one hexadecimal value instead of being dropped.
    uint32_t rest = flags;
    for (const Named& n : kNames) {
        if (flags & n.bit) out += std::string(" ") + n.name;
        rest &= ~n.bit;
    }
    if (rest) {
        char other[32];
        std::snprintf(other, sizeof other, " other:0x%X", static_cast<unsigned>(rest));
        out += other;
    }
    return out;
}

// Gives the five values in the order ReadPath takes them. Fields the version did not carry show
// their defaults, so an untouched path prints as 0x0 -1 0 0 0.
std::string PathText(const CameraPathDesc& path) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "0x%X", static_cast<unsigned>(path.mode));
    return std::string(mode) + " " + std::to_string(path.startWaypoint) + " " + FloatText(path.delay) + " " +
           FloatText(path.offset) + " " + FloatText(path.speed);
}

// A name as the game keeps it: the section's own word when its hash is the record's, else the
// hash (the description reads it as a name, which hashes differently: the dump says so).
std::string RecordName(const std::string& word, uint32_t hash) {
    if (CalcHashNoCase(word.c_str()) == hash) return word;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hash));
    return text;
}

// Prints the section in the form owcam build reads: the values the game keeps from its records
// (names found again among the section's words), the rest from the section's words (a started
// zoom replaces the field of view the section gives, so that comes from the words too), and
// what the game made of each record (hash, kept flags) as comments.
int Dump(const char* path, int32_t version) {
    std::string text;
    if (!ReadFile(path, text)) {
        std::fprintf(stderr, "owcam: cannot read %s\n", path);
        return 1;
    }
    // The same text is read twice: by the game's own reader into the manager, and by
    // ReadSectionWords into a plain description. The code below pairs the two by index and takes
    // each value from one side or the other.
    CCameraManager manager(nullptr);
    manager.ReadSection(text.c_str(), version);
    const CameraSectionDesc words = camera_words::ReadSectionWords(text, version);
    // Lines starting with # are for the person reading; ParseDescription cuts them, so they never
    // affect a build.
    std::printf("# version %d: %d records, viewport table %d %d %d %d\n", version, manager.GetCameraCount(),
                GetViewportCameraId(0), GetViewportCameraId(1), GetViewportCameraId(2), GetViewportCameraId(3));
    // The count as the section wrote it, which may differ from the number of cameras listed;
    // without this line the writer would put the list's size there.
    if (version >= 84) std::printf("count %d\n", words.count);
    // These versions hold one view and no camera list. The zone name comes from the words and the
    // position and angles from record 0, and the single player line is all that build needs.
    if (version <= 20) {
        const CameraRecord& c = *manager.GetCamera(0);
        std::printf("# camera 0 hash 0x%08X CAMFREE\n", static_cast<unsigned>(c.nameHash));
        std::printf("player %s %s %s\n", words.playerZone.c_str(), VecText(c.basePosition).c_str(),
                    VecText(c.angles).c_str());
        return 0;
    }
    // The game adds the section's records in order, as far as its count allows.
    const int32_t made = manager.GetCameraCount() - CCameraManager::kViewportCameras;
    // Walks the cameras found in the words, so a camera that the game did not take still gets a
    // line. An index at or past made has no record of its own and must not be looked up, since the
    // slots after the section's records are not the section's.
    for (int32_t i = 0; i < static_cast<int32_t>(words.cameras.size()); ++i) {
        const CameraDesc& w = words.cameras[static_cast<size_t>(i)];
        const CameraRecord* c = i < made ? manager.GetCamera(i) : nullptr;
        // A record without any flags counts as not added. The note is a comment, so building the
        // dump leaves this camera out.
        if (c == nullptr || c->flags == 0) {
            std::printf("# %s %s: not added by the game\n", w.keyword.c_str(), w.name.c_str());
            continue;
        }
        // Shows the flags of the record, as the game holds them after reading; the flags line that
        // build reads further down uses the written value instead.
        std::printf("# camera %d hash 0x%08X kept flags 0x%08X%s\n", i, static_cast<unsigned>(c->nameHash),
                    static_cast<unsigned>(c->flags), FlagNames(c->flags).c_str());
        std::printf("camera %s %s\n", w.keyword.c_str(), RecordName(w.name, c->nameHash).c_str());
        // The flags must be the written ones, because the writer chooses the path form and the
        // second object by them.
        std::printf("  flags 0x%X\n  zone %s\n  position %s\n", static_cast<unsigned>(w.flags), w.zone.c_str(),
                    VecText(c->basePosition).c_str());
        if (w.keyword == "CAMFREE") {
            std::printf("  angles %s\n", VecText(c->angles).c_str());
        } else if (w.keyword == "CAMTARGPOS") {
            std::printf("  target %s\n", VecText(w.target).c_str());
        } else if (w.keyword == "CAMTARGOBJ") {
            if (version >= 97) std::printf("  objectid %d\n", w.objectId);
            else std::printf("  object %s\n", w.object.c_str());
        } else {
            std::printf("  object %s\n  chase %s\n", w.object.c_str(), VecText(c->chaseOffset).c_str());
            // Tested on the flags as written and not on the record's, because the written flags
            // decided whether the section had this word.
            if (w.flags & CAMF_CHASE_SECOND) std::printf("  second %s\n", w.secondObject.c_str());
        }
        // Both object kinds share this line. Its place among the camera's lines does not matter to
        // build, which goes by the key.
        if (w.keyword != "CAMFREE" && w.keyword != "CAMTARGPOS") std::printf("  look %s\n", VecText(c->lookOffset).c_str());
        if (w.keyword != "CAMCHASEOBJ") {
            std::printf("  path %s\n", PathText(w.path).c_str());
            // The path line above is printed for a rail too, since it carries the mode. Without
            // waypoints and radius this line is left out, and build then starts from the same
            // empty list and zero radius.
            if (!w.path.rail.empty() || w.path.railRadius2 != 0.0f) {
                std::printf("  rail %s", FloatText(w.path.railRadius2).c_str());
                for (int32_t id : w.path.rail) std::printf(" %d", id);
                std::printf("\n");
            }
            if (w.keyword == "CAMTARGPOS") std::printf("  targetpath %s\n", PathText(w.targetPath).c_str());
            std::printf("  dolly %s %s %s %s %s\n", FloatText(w.dollyDelay).c_str(), VecText(w.dollyDirection).c_str(),
                        FloatText(w.dollyStart).c_str(), FloatText(w.dollyEnd).c_str(),
                        FloatText(w.dollyDuration).c_str());
        }
        std::printf("  zoom %s %s %s %s %s\n", FloatText(w.zoomDelay).c_str(), FloatText(w.fov).c_str(),
                    FloatText(w.zoomStart).c_str(), FloatText(w.zoomTarget).c_str(), FloatText(w.zoomDuration).c_str());
        std::printf("  shake %s %s %s\n", FloatText(w.shakeDelay).c_str(), FloatText(w.shakeAmplitude).c_str(),
                    FloatText(w.shakeDuration).c_str());
        // Same order as the switch key in ParseDescription: distance, hold time, then the regions.
        // A section of version 21 to 30 has one region word, so zeros throughout print as switch 0
        // 0 0.
        std::printf("  switch %s %s", FloatText(w.switchDistance).c_str(), FloatText(w.holdTime).c_str());
        for (int32_t r : w.regions) std::printf(" %d", r);
        std::printf("\n");
    }
    return 0;
}

// One --activate request. The camera is kept by name while the arguments are read, because no
// level is loaded yet; Sim fills index in its own copy, and -1 means not looked up.
struct SimActivation {
    int32_t frame = 0;
    int32_t viewport = 0;
    std::string camera;
    int32_t index = -1;
};

// Upper bound for both --frames and the frame of an --activate.
constexpr long long kMostSimFrames = 1000000;
constexpr double kFarthestPlace = 1.0e7;  // world units either way, far beyond any level

// The arguments of both simulations, filled by main. Sim reads the camera, activation, player and
// section fields, SimPlayerCamera the soldier, posture and peek; both use frames and dt.
struct SimOptions {
    std::string camera;
    bool playerCamera = false;
    bool soldier = false;
    // x, y, z and then the yaw, as in playerAt below.
    float soldierAt[4] = {0, 0, 0, 0};
    // -1 means no posture was given and -2 an unknown word; main refuses both before the
    // simulation starts.
    int32_t posture = -1;  // movement state: 3 stand, 18 crouch, 79 prone, 31 dead
    int32_t peek = PEEK_NONE;
    std::vector<SimActivation> activations;
    int32_t frames = 10;
    float dt = 0.1f;
    bool player = false;
    float playerAt[4] = {0, 0, 0, 0};
    // Points into argv, so it stays valid for the whole run; null means the level keeps its own
    // camera section.
    const char* section = nullptr;
    int32_t version = -1;
};

// Loads the level, switches viewport 0 to the named camera and steps the manager frame by frame,
// printing the state after each step. Returns the exit status.
int Sim(const char* level, const SimOptions& options) {
    const std::string where = level;
    // Splits at the last slash: data/level1 gives the folder data and the name level1, and a name
    // without a slash is looked for in the current folder.
    const size_t slash = where.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : where.substr(0, slash);
    const std::string name = slash == std::string::npos ? where : where.substr(slash + 1);
    std::string sectionText;
    // Read before any global is set, so this failure can return with nothing to undo.
    if (options.section && !ReadFile(options.section, sectionText)) {
        std::fprintf(stderr, "owcam: cannot read %s\n", options.section);
        return 1;
    }
    CHandTimeSource time;
    CClock clock(&time);
    clock.AdvanceMs(1000);  // game time 0 means "not started" to the timed motions
    CCameraManager manager(nullptr);
    manager.SetClock(&clock);
    SetViewportCameraId(0, manager.CreateDefaultCamera());
    // The global points at a local object, so each return from here on has to clear it first.
    g_pCameraManager = &manager;
    CLevelWorld world;
    const int loaded = world.Load(folder.c_str(), name.c_str());
    // Comes after the load, so the section given on the command line is the last one the manager
    // reads.
    if (loaded && options.section) manager.ReadSection(sectionText.c_str(), options.version);
    if (!loaded) {
        g_pCameraManager = nullptr;
        return 1;
    }
    const int32_t camera = manager.FindCamera(CalcHashNoCase(options.camera.c_str()));
    if (camera < 0) {
        std::fprintf(stderr, "owcam: no camera named %s\n", options.camera.c_str());
        g_pCameraManager = nullptr;
        return 1;
    }
    // A copy, because the options are const. All names are looked up before the first frame, so a
    // wrong one ends the run before any frame is printed.
    std::vector<SimActivation> activations = options.activations;
    for (SimActivation& a : activations) {
        a.index = manager.FindCamera(CalcHashNoCase(a.camera.c_str()));
        if (a.index < 0) {
            std::fprintf(stderr, "owcam: no camera named %s\n", a.camera.c_str());
            g_pCameraManager = nullptr;
            return 1;
        }
    }
    // Declared outside the if because the manager keeps using its address during the frame loop.
    CEnvInstance player;
    if (options.player) {
        const FVEC3 at{options.playerAt[0], options.playerAt[1], options.playerAt[2]};
        // The yaw goes into both the matrix and the rotation, and the place into both the matrix
        // and the position, so whichever of them is read gives the same pose.
        player.worldMatrix.Identity();
        player.worldMatrix.RotateY(options.playerAt[3]);
        player.worldMatrix.SetTranslation(at);
        player.position = at;
        player.rotation = FVEC3{0, options.playerAt[3], 0};
        manager.SetPlayerInstance(&player);
    }
    // Done before the loop, so an --activate for frame 0 on viewport 0 comes after it and can take
    // the viewport over.
    manager.SetActiveCamera(0, camera);
    // Rounded to whole milliseconds once, and every frame then uses that step: 0.0167 gives 17, so
    // 60 frames cover 1020 ms and not 1002. A step below half a millisecond rounds to 0.
    const uint32_t frameMs = static_cast<uint32_t>(options.dt * 1000.0f + 0.5f);
    for (int32_t frame = 0; frame < options.frames; ++frame) {
        // Requests for this frame are made before the clock moves, so the line printed for the
        // frame already shows their effect. Several for one frame run in the order given; a frame
        // number at or past the frame count is never reached.
        for (const SimActivation& a : activations) {
            if (a.frame == frame) manager.SetActiveCamera(a.viewport, a.index);
        }
        clock.AdvanceMs(frameMs);
        manager.Update();
        for (int32_t v = 0; v < CCameraManager::kViewports; ++v) {
            const CameraRecord* c = manager.GetCamera(manager.GetActiveCamera(v));
            // A viewport without an active camera prints nothing, so a frame can have fewer lines
            // than there are viewports.
            if (!c) continue;
            const FVEC3 p = manager.GetCameraPosition(manager.GetActiveCamera(v));
            std::printf("%5d v%d cam %d pos %.2f %.2f %.2f ang %.2f %.2f %.2f fov %.2f path %.3f/0x%X target %.3f/0x%X "
                        "zoom %s shake %s %.2f\n",
                        frame, v, manager.GetActiveCamera(v), p.x, p.y, p.z, c->angles.x, c->angles.y, c->angles.z,
                        c->fov, c->position.progress, static_cast<unsigned>(c->position.mode), c->target.progress,
                        static_cast<unsigned>(c->target.mode), (c->flags & CAMF_ZOOM) ? "on" : "off",
                        (c->flags & CAMF_SHAKING) ? "on" : "off", c->shakeAmplitude);
        }
    }
    // The player instance is a local that is destroyed before the manager, so the manager must let
    // go of it here.
    manager.SetPlayerInstance(nullptr);
    g_pCameraManager = nullptr;
    return 0;
}

// The player's follow camera on a placed soldier in the level's world, frame by frame.
int SimPlayerCamera(const char* level, const SimOptions& options) {
    // Same split into folder and level name as in Sim.
    const std::string where = level;
    const size_t slash = where.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : where.substr(0, slash);
    const std::string name = slash == std::string::npos ? where : where.substr(slash + 1);
    CHandTimeSource time;
    CClock clock(&time);
    // Starts at 1000 for the reason given in Sim: a game time of 0 reads as not started.
    clock.AdvanceMs(1000);
    // The global game clock is replaced by the local one for this run and put back at the end.
    // Both outcomes of the load reach that code, because failure sets status and does not return
    // early.
    CClock* const savedClock = g_pGameClock;
    g_pGameClock = &clock;
    CCameraManager manager(nullptr);
    manager.SetClock(&clock);
    const int32_t cameraId = manager.CreateDefaultCamera();
    SetViewportCameraId(0, cameraId);
    g_pCameraManager = &manager;
    int status = 0;
    {
        // The block ends the world's lifetime while the global manager and clock still point at
        // live objects; they are reset only after it.
        CLevelWorld world;
        if (!world.Load(folder.c_str(), name.c_str())) {
            status = 1;
        } else {
            CEnvironment& environment = world.GetEnvironment();
            // Only a warning: the run goes on, and the frames then show the camera without
            // collision.
            if (!environment.LoadOcTrees()) std::fprintf(stderr, "owcam: the level's octrees are missing; no collision\n");
            environment.BuildZoneList();
            environment.ComputeWorldBox();
            environment.SetZoneMode(1);
            const FVEC3 at{options.soldierAt[0], options.soldierAt[1], options.soldierAt[2]};
            // Null when no zone is found for the place; the body then stays without a parent and
            // the zone prints as none.
            CEnvInstance* const zone = worldprobe::ZoneAt(environment, at);
            CEnvInstance body;
            body.position = at;
            body.rotation = FVEC3{0, options.soldierAt[3], 0};
            body.worldMatrix.Identity();
            body.worldMatrix.RotateY(options.soldierAt[3]);
            body.worldMatrix.SetTranslation(at);
            // The zone belongs to the world and outlives body, which is a local here, so the body
            // has to be detached again before this block ends.
            if (zone != nullptr) zone->AddChild(&body);
            // The last argument follows the posture: 0 for the dead one, state 31, and 100 for the
            // others.
            std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(0, 1, options.posture == 31 ? 0.0f : 100.0f));
            soldier->MovementState = options.posture;
            soldier->Instance = &body;
            manager.SetActiveCamera(0, cameraId);
            {
                // The block makes the player camera go first, while the soldier it targets and the
                // soldier's body still exist.
                CPlayerCamera camera(0);
                camera.camera = cameraId;
                camera.anchorJoint = kPlayerCameraAnchorJoint;
                camera.SetTarget(soldier.get());
                camera.SetMode(PLAYER_CAMERA_FOLLOW);
                // Set after the target and the mode, and only when a peek was asked for.
                if (options.peek != PEEK_NONE) camera.SetPeek(options.peek);
                std::printf("soldier at %.2f %.2f %.2f yaw %.2f zone %s\n", at.x, at.y, at.z, options.soldierAt[3],
                            zone != nullptr ? zone->GetName().c_str() : "none");
                const uint32_t frameMs = static_cast<uint32_t>(options.dt * 1000.0f + 0.5f);
                for (int32_t frame = 0; frame < options.frames; ++frame) {
                    // Time moves first, then the player camera works on the new time, then the
                    // manager updates. The values printed below are read after all three, so each
                    // line shows a finished frame.
                    clock.AdvanceMs(frameMs);
                    camera.Process();
                    manager.Update();
                    const FVEC3 p = manager.GetCameraPosition(cameraId);
                    const CEnvInstance* cameraZone = manager.GetCameraZone(cameraId);
                    // The anchor columns come from heldLookAt and the look columns from
                    // lastLookAt; the three counts at the end are those in lastQueries after this
                    // frame's Process.
                    std::printf("%5d mode %d anchor %.2f %.2f %.2f look %.2f %.2f %.2f pos %.2f %.2f %.2f zone %s "
                                "rays %d spheres %d clips %d\n",
                                frame, camera.mode, camera.heldLookAt.x, camera.heldLookAt.y, camera.heldLookAt.z,
                                camera.lastLookAt.x, camera.lastLookAt.y, camera.lastLookAt.z, p.x, p.y, p.z,
                                cameraZone != nullptr ? cameraZone->GetName().c_str() : "none", camera.lastQueries.rays,
                                camera.lastQueries.sphereMoves, camera.lastQueries.clips);
                }
            }
            // Undone before the locals are destroyed: the soldier goes first and must not still
            // refer to body, and the zone must not keep a child that is about to vanish.
            soldier->Instance = nullptr;
            if (zone != nullptr) body.Detach();
        }
    }
    g_pCameraManager = nullptr;
    g_pGameClock = savedClock;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // With argc below 3 there may be no argv[1], so the two lines below test argc again before
    // looking at it. Help that was asked for goes to standard output with status 0; too few
    // arguments give the same text on standard error with status 2.
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const std::string command = argv[1];
    const char* input = argv[2];
    const char* output = nullptr;
    // -1 means no version was given. -2 marks a refused version or an argument that no branch
    // accepted, and the checks of each command after the loop look for it.
    int32_t version = -1;
    SimOptions sim;
    bool valuesOk = true;  // a bad value has been named on standard error
    // Declared outside the loop because the two helpers below capture it by reference and step it
    // to the value they read.
    int i = 3;
    // Takes the next argument as a whole number from low to high. On a bad value out keeps its
    // default and parsing goes on, so several bad values can be named in one run. The caller must
    // have checked that an argument is left.
    auto whole = [&](const char* option, long long low, long long high, int32_t& out) {
        long long value = 0;
        if (toolargs::WholeArg("owcam", option, argv[++i], low, high, value)) out = static_cast<int32_t>(value);
        else valuesOk = false;
    };
    // The same for a decimal number; lowOpen is passed on to NumberArg.
    auto number = [&](const char* option, double low, double high, bool lowOpen, float& out) {
        double value = 0.0;
        if (toolargs::NumberArg("owcam", option, argv[++i], low, high, lowOpen, value)) out = static_cast<float>(value);
        else valuesOk = false;
    };
    // Each branch checks that all its values are present: --soldier needs four, so i + 4 must
    // still be an index into argv. An option with too few values matches no branch and ends in the
    // last else as bad usage.
    for (i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--camera") == 0 && i + 1 < argc) {
            sim.camera = argv[++i];
        } else if (std::strcmp(argv[i], "--player-camera") == 0) {
            sim.playerCamera = true;
        } else if (std::strcmp(argv[i], "--soldier") == 0 && i + 4 < argc) {
            sim.soldier = true;
            for (int c = 0; c < 3; ++c) number("--soldier", -kFarthestPlace, kFarthestPlace, false, sim.soldierAt[c]);
            number("--soldier yaw", -360.0, 360.0, false, sim.soldierAt[3]);
        } else if (std::strcmp(argv[i], "--posture") == 0 && i + 1 < argc) {
            const std::string posture = argv[++i];
            // Numbers as listed at SimOptions::posture. An unknown word gives -2, which the check
            // after the loop refuses.
            sim.posture = posture == "stand" ? 3 : posture == "crouch" ? 18 : posture == "prone" ? 79 : posture == "dead" ? 31 : -2;
        } else if (std::strcmp(argv[i], "--peek") == 0 && i + 1 < argc) {
            const std::string peek = argv[++i];
            sim.peek = peek == "left" ? PEEK_LEFT : peek == "right" ? PEEK_RIGHT : peek == "up" ? PEEK_UP : peek == "back" ? PEEK_BACK : -2;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            whole("--frames", 1, kMostSimFrames, sim.frames);
        } else if (std::strcmp(argv[i], "--dt") == 0 && i + 1 < argc) {
            number("--dt", 0.0, 0.5, true, sim.dt);
        } else if (std::strcmp(argv[i], "--player") == 0 && i + 4 < argc) {
            sim.player = true;
            for (int c = 0; c < 3; ++c) number("--player", -kFarthestPlace, kFarthestPlace, false, sim.playerAt[c]);
            number("--player yaw", -360.0, 360.0, false, sim.playerAt[3]);
        } else if (std::strcmp(argv[i], "--activate") == 0 && i + 3 < argc) {
            // Frame, viewport and name are read in that order, each step moving i on by one. The
            // entry is added even if a number was bad, since valuesOk then stops the run before it
            // is used.
            SimActivation a;
            whole("--activate frame", 0, kMostSimFrames, a.frame);
            whole("--activate viewport", 0, CCameraManager::kViewports - 1, a.viewport);
            a.camera = argv[++i];
            sim.activations.push_back(a);
        } else if (std::strcmp(argv[i], "--section") == 0 && i + 1 < argc) {
            sim.section = argv[++i];
        } else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
            if (!ParseVersion(argv[++i], version)) version = -2;
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else {
            version = -2;
        }
    }
    // Must be tested before the plain sim command, which would refuse this form for having no
    // --camera.
    if (command == "sim" && sim.playerCamera) {
        // The bad value has already been reported, so the run ends with status 1 and without the
        // usage text.
        if (!valuesOk) return 1;
        // A placed soldier and a known posture are required, and a peek word must be a known one.
        // Options that belong to the other commands, --camera, --version and -o, are refused.
        if (!sim.soldier || sim.posture < 0 || sim.peek < 0 || !sim.camera.empty() || version != -1 || output) {
            PrintUsage(stderr);
            return 2;
        }
        return SimPlayerCamera(input, sim);
    }
    if (command == "sim") {
        if (!valuesOk) return 1;
        // A section file needs its version, because the text does not state it and the reader
        // picks the fields by it. A version without a section is accepted.
        if (sim.camera.empty() || version == -2 || (sim.section && version < 0) || output) {
            PrintUsage(stderr);
            return 2;
        }
        sim.version = version;
        return Sim(input, sim);
    }
    // Build and dump both depend on the version, so a missing one and a refused one end here
    // alike.
    if (version < 0) {
        PrintUsage(stderr);
        return 2;
    }
    // The output option tells the two apart: build must have it and dump, which prints to standard
    // output, must not. Any other combination or command falls through to the usage text.
    if (command == "build" && output) return Build(input, version, output);
    if (command == "dump" && !output) return Dump(input, version);
    PrintUsage(stderr);
    return 2;
}
