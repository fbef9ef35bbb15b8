// owanim: makes and inspects skeletal animation files and state-rule files.
//   owanim build DESC... -o DIR  each animation of the descriptions as ".prs", ".prb" and ".aed"
//   owanim dump FILE           a ".prs", ".prb" or ".aed" as the game reads it
//   owanim rules FILE          a state-rule file's table, rule by state
//   owanim kan build|dump      key-animation files (tools/owanim/KanCommands.h)
//   owanim pose FIGURE ANIM    a pose drawn to a picture (tools/owanim/PoseCommand.h)
#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "Core/MatrixMaths.h"
#include "Core/Quaternion.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/JointTable.h"
#include "media/anim/RuleSet.h"
#include "objects/StanceAnims.h"
#include "player/AnimSets.h"
#include "player/AnimSlots.h"
#include "tools/animwriter/AnimWriter.h"
#include "tools/owanim/KanCommands.h"
#include "tools/owanim/PoseCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: owanim build DESC... -o DIR\n"
    "       owanim dump FILE.prs|FILE.prb|FILE.aed\n"
    "       owanim rules FILE\n"
    "       owanim slots\n"
    "\n"
    "The description of build (several are read as one): one item per line, '#' starts a comment.\n"
    "  bone NAME... parent NAME... offset X Y Z [rot RX RY RZ]\n"
    "                                             a bone of the skeleton (parent NULL for the root);\n"
    "                                             names may hold blanks, they end at the keyword;\n"
    "                                             rot: its rest turn relative to the parent\n"
    "  anim NAME                                  starts an animation (rate 30, length 1, seconds)\n"
    "  rate FPS | length FRAMES | frames          frames: events are timed in frames\n"
    "  key FRAME BONE... [pos X Y Z] [rot RX RY RZ]\n"
    "                                             a key of the bone at the frame (position relative\n"
    "                                             to the parent, the rest offset when left out;\n"
    "                                             rotation in degrees about y, then x, then z);\n"
    "                                             offsets, positions and turns are in the figure's\n"
    "                                             own axes, each turn applied after the rest turn\n"
    "                                             frames between keys are interpolated, a bone's\n"
    "                                             frames after its last key hold it\n"
    "  bounds MINX MINY MINZ MAXX MAXY MAXZ       the bounds of every frame\n"
    "  event TYPE TIME [X Y Z]                    an event (the position for type 1)\n"
    "  alias FILE ANIM                            the animation ANIM written again as FILE (its\n"
    "                                             .prs, .prb and, with events, .aed)\n";

// A bone as described, plus two matrices that hold nothing useful until ResolveRestTurns has run,
// which Build does after reading all sources and before writing any animation.
struct Bone {
    std::string name;
    std::string parent;
    // In the figure's axes. It is copied into each key of the bone as the position to use when the
    // key gives none.
    float offset[3] = {0, 0, 0};
    float restAngles[3] = {0, 0, 0};
    // The rest turn relative to the parent, and the rest turn in the figure's axes.
    _MATRIX rest;
    _MATRIX restInFigure;
};

// A key as written in the description: position and angles are in the figure's axes, and MakeKey
// turns them into the parent's space.
struct KeySpec {
    int frame = 0;
    float position[3] = {0, 0, 0};
    float angles[3] = {0, 0, 0};
};

// One animation as collected from the description. The order list and the keys map stay in step: a
// bone enters both with its first key. WriteAnim relies on this when it looks up each ordered
// name, and FillFrames relies on each list holding at least one key.
struct AnimSpec {
    std::string name;
    int rate = 30;
    int length = 1;
    // Seconds unless a "frames" line sets this to 0. Event times are passed on as given, with no
    // conversion between the two units.
    int eventsInSeconds = 1;
    std::vector<std::string> order;  // bones in the order their tracks are written
    std::map<std::string, std::vector<KeySpec>> keys;
    bool hasBounds = false;
    // Minimum x, y, z, then maximum x, y, z. Without a bounds line all six stay 0.
    float bounds[6] = {0, 0, 0, 0, 0, 0};
    std::vector<animwriter::Event> events;
};

// The result is false in every case, so that a caller can report and return in one statement.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "owanim: %s\n", message.c_str());
    return false;
}

// Words up to one of the keywords (or the end), joined by blanks.
std::string NameUpTo(std::istringstream& in, const std::vector<std::string>& stops, std::string* stop) {
    std::string word, name;
    while (in >> word) {
        if (std::find(stops.begin(), stops.end(), word) != stops.end()) {
            if (stop != nullptr) *stop = word;
            return name;
        }
        name += (name.empty() ? "" : " ") + word;
    }
    // An empty stop tells the caller that the line ended before any keyword. The words read until
    // then are still returned as the name.
    if (stop != nullptr) stop->clear();
    return name;
}

// Gives the first bone of that exact name, letter case included, or null. The pointer goes into
// the vector, so it must not be kept across adding a bone. A root's parent "NULL" is looked up
// here too, and the null result is what MakeKey takes as having no parent.
const Bone* FindBone(const std::vector<Bone>& bones, const std::string& name) {
    for (const Bone& bone : bones) {
        if (bone.name == name) return &bone;
    }
    return nullptr;
}

// A turn in degrees as the key reader's matrix. Quarter turns come out exact (their cosines are
// not quite 0 in floats), so the keys they make carry no rounding dust.
_MATRIX TurnOfAngles(const float angles[3]) {
    FQUAT q;
    QuaternionFromAngles(q, FVEC3{angles[0], angles[1], angles[2]});
    _MATRIX m;
    m.FromQuaternion(q);
    // Only the nine cells of the turn are rounded. A cell of 0.9999999 becomes 1 and one of
    // 0.0000001 becomes 0, while 0.0175, about the sine of one degree, is kept.
    for (float* cell : {&m._11, &m._12, &m._13, &m._21, &m._22, &m._23, &m._31, &m._32, &m._33}) {
        const float nearest = std::round(*cell);
        if (std::fabs(*cell - nearest) < 1e-6f) *cell = nearest;
    }
    return m;
}

// The rest turns of the bones in the figure's axes (parents come before their children).
bool ResolveRestTurns(std::vector<Bone>& bones) {
    for (Bone& bone : bones) {
        bone.rest = TurnOfAngles(bone.restAngles);
        // For a root the turn relative to the parent is already the turn in the figure's axes.
        bone.restInFigure = bone.rest;
        if (bone.parent == "NULL") continue;
        const auto parent = std::find_if(bones.begin(), bones.end(), [&](const Bone& b) { return b.name == bone.parent; });
        // Both bones live in the same vector, so comparing addresses compares their places in it.
        // A parent further down, or a bone that names itself, is refused, because the parent's own
        // restInFigure would not be worked out yet.
        if (parent == bones.end() || &*parent >= &bone) return Fail("bone \"" + bone.name + "\" comes before its parent");
        // With row vectors the bone's own turn comes first and the parent's second. About one
        // shared axis the angles add up: a child turned by 20 degrees under a parent turned by 30
        // has 50 in the figure.
        MatrixMultiply(bone.restInFigure, bone.rest, parent->restInFigure);
    }
    return true;
}

// A key of the bone: its position (given in the figure's axes) turned into the parent's space,
// and its turn (about the figure's axes) applied after the bone's rest turn (row vectors: the
// rest turn, then the parent's rest turn in the figure, the key's turn, and that turned back).
// With no rest turns this is the position and turn as given.
animwriter::Key MakeKey(const KeySpec& spec, const Bone& bone, const Bone* parent) {
    _MATRIX parentTurn;
    if (parent != nullptr) {
        parentTurn = parent->restInFigure;
    } else {
        // A root has no parent turn to undo, so its position passes through unchanged.
        parentTurn.Identity();
    }
    animwriter::Key key;
    const FVEC3 p{spec.position[0], spec.position[1], spec.position[2]};
    // Each line is the dot product of the position with one row of the parent's turn, which is the
    // same as multiplying by its transpose, and so undoes the turn. For a parent turn with _12 =
    // 1, _21 = -1, _33 = 1 and the other cells 0, the position (1, 0, 0) becomes (0, -1, 0).
    key.position[0] = p.x * parentTurn._11 + p.y * parentTurn._12 + p.z * parentTurn._13;
    key.position[1] = p.x * parentTurn._21 + p.y * parentTurn._22 + p.z * parentTurn._23;
    key.position[2] = p.x * parentTurn._31 + p.y * parentTurn._32 + p.z * parentTurn._33;
    // For a pure turn the transpose is the inverse, so no general inversion is needed.
    _MATRIX back = parentTurn;
    back.Transpose();
    _MATRIX a, b, turn;
    // The order of the three products must stay as it is, since turns do not commute. With zero
    // angles the key's turn is the identity, the parent's turn and its inverse cancel, and the
    // bone's rest turn alone is left.
    MatrixMultiply(a, bone.rest, parentTurn);
    MatrixMultiply(b, a, TurnOfAngles(spec.angles));
    MatrixMultiply(turn, b, back);
    // The game's matrix of a quaternion is the transpose of the matrix it was read from.
    turn.Transpose();
    FQUAT q;
    QuaternionFromMatrix(q, turn);
    // Stored as x, y, z, w; FillFrames reads the four back in the same order.
    key.rotation[0] = q.x;
    key.rotation[1] = q.y;
    key.rotation[2] = q.z;
    key.rotation[3] = q.w;
    return key;
}

// One key per frame: linear positions and slerped rotations between the chosen frames.
std::vector<animwriter::Key> FillFrames(std::vector<KeySpec> specs, int length, const Bone& bone, const Bone* parent) {
    // The list is taken by value, so sorting it leaves the description's own order alone. The
    // search below needs ascending frames.
    std::sort(specs.begin(), specs.end(), [](const KeySpec& a, const KeySpec& b) { return a.frame < b.frame; });
    std::vector<animwriter::Key> out;
    // Produces exactly length keys, for frames 0 to length - 1. A key at or past the length gets
    // no frame of its own but still steers the interpolation towards it.
    for (int frame = 0; frame < length; ++frame) {
        // Finds the first key at or after this frame. With keys at 0 and 10, frame 4 gives 1 and
        // blends the two, and frame 11 gives 2, the end of the list, so the last key is held.
        size_t after = 0;
        while (after < specs.size() && specs[after].frame < frame) ++after;
        if (after == 0) {
            // No key lies before this frame, so the first key is used, also for frames ahead of
            // it.
            out.push_back(MakeKey(specs.front(), bone, parent));
        } else if (after == specs.size()) {
            out.push_back(MakeKey(specs.back(), bone, parent));
        } else {
            const KeySpec& a = specs[after - 1];
            const KeySpec& b = specs[after];
            // Here a.frame < frame <= b.frame, so the divisor is above 0 and t lies above 0 and up
            // to 1. With keys at 0 and 10, frame 4 gives 0.4 and frame 10 gives 1, which is the
            // second key itself.
            const float t = static_cast<float>(frame - a.frame) / static_cast<float>(b.frame - a.frame);
            // Both ends are turned into the parent's space first and blended there, so the blend
            // works on the same kind of values the files hold.
            animwriter::Key ka = MakeKey(a, bone, parent), kb = MakeKey(b, bone, parent), key;
            for (int i = 0; i < 3; ++i) key.position[i] = ka.position[i] + (kb.position[i] - ka.position[i]) * t;
            FQUAT qa{ka.rotation[0], ka.rotation[1], ka.rotation[2], ka.rotation[3]};
            FQUAT qb{kb.rotation[0], kb.rotation[1], kb.rotation[2], kb.rotation[3]};
            FQUAT q;
            QuaternionSlerp(qa, qb, t, q);
            key.rotation[0] = q.x;
            key.rotation[1] = q.y;
            key.rotation[2] = q.z;
            key.rotation[3] = q.w;
            out.push_back(key);
        }
    }
    return out;
}

// Binary mode keeps the bytes as given, which the ".prb" data needs on systems that rewrite line
// ends. False covers both a file that cannot be opened and a failed write.
bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes one animation under its name in the folder, which must exist already. The rest turns of
// the bones must be resolved before the call, as the keys are computed from them.
bool WriteAnim(const std::vector<Bone>& bones, const AnimSpec& spec, const std::string& folder) {
    animwriter::Anim anim;
    anim.eventsInSeconds = spec.eventsInSeconds;
    anim.events = spec.events;
    for (const std::string& name : spec.order) {
        // Not null: Build accepts a key only for a bone it already knows, and only such names get
        // into the order list.
        const Bone* bone = FindBone(bones, name);
        animwriter::Track track;
        track.name = name;
        track.parent = bone->parent;
        track.frameRate = spec.rate;
        track.keys = FillFrames(spec.keys.at(name), spec.length, *bone, FindBone(bones, bone->parent));
        anim.tracks.push_back(track);
    }
    // An animation that has only events gets no bounds. Otherwise the same record is repeated for
    // each frame, so the count of bounds matches the length.
    if (!anim.tracks.empty()) {
        animwriter::Bounds b;
        std::copy(spec.bounds, spec.bounds + 3, b.minimum);
        std::copy(spec.bounds + 3, spec.bounds + 6, b.maximum);
        float diagonal = 0.0f;
        for (int i = 0; i < 3; ++i) {
            b.centre[i] = (b.minimum[i] + b.maximum[i]) * 0.5f;
            diagonal += (b.maximum[i] - b.minimum[i]) * (b.maximum[i] - b.minimum[i]);
        }
        // Half the box's diagonal, so the sphere about the centre reaches the corners. For minimum
        // (-1, 0, -1) and maximum (1, 2, 1) the centre is (0, 1, 0), the squares add up to 12 and
        // the radius is about 1.73.
        b.radius = std::sqrt(diagonal) * 0.5f;
        anim.bounds.assign(static_cast<size_t>(spec.length), b);
    }
    const std::string stem = folder + "/" + spec.name;
    const std::vector<uint8_t> prb = animwriter::PrbBytes(anim);
    // The ".prb" is attempted only when the ".prs" was written.
    bool ok = WriteFile(stem + ".prs", animwriter::PrsText(anim)) &&
              WriteFile(stem + ".prb", std::string(prb.begin(), prb.end()));
    // Without events no ".aed" is written, and one already in the folder is left as it is.
    if (!spec.events.empty()) ok = ok && WriteFile(stem + ".aed", animwriter::AedText(anim));
    return ok || Fail("cannot write " + stem);
}

// An alias is looked up only after all sources are read, so it may stand above the animation it
// names. The position text is kept with it for the message when that animation does not exist.
struct Alias {
    std::string file;
    std::string anim;
    std::string where;
};

// Reads all sources into shared lists before writing anything, so a mistake in any line leaves the
// folder untouched. The lists carry over from one source to the next: a skeleton can be in the
// first file and the animations in later ones, and the current animation stays current across the
// change of file.
bool Build(const std::vector<std::string>& sources, const std::string& folder) {
    std::vector<Bone> bones;
    std::vector<AnimSpec> anims;
    std::vector<Alias> aliases;
    for (const std::string& source : sources) {
        std::ifstream file(source);
        if (!file) return Fail("cannot read " + source);
        std::string line;
        int number = 0;
        while (std::getline(file, line)) {
            ++number;
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            std::istringstream in(line);
            std::string word;
            if (!(in >> word)) continue;
            const std::string where = source + ":" + std::to_string(number) + ": ";
            if (word == "bone") {
                Bone bone;
                std::string stop;
                bone.name = NameUpTo(in, {"parent"}, &stop);
                bone.parent = NameUpTo(in, {"offset"}, &stop);
                // The second call overwrites stop, so this one test also catches a missing
                // "parent": the first call then swallows the whole line as the name, and the
                // second finds nothing and clears stop.
                if (bone.name.empty() || stop != "offset" ||
                    !(in >> bone.offset[0] >> bone.offset[1] >> bone.offset[2])) {
                    return Fail(where + "a bone needs a name, a parent and an offset");
                }
                std::string rot;
                // At the end of the line this read fails and the rest angles stay 0. Any word
                // other than rot is an error.
                if (in >> rot &&
                    (rot != "rot" || !(in >> bone.restAngles[0] >> bone.restAngles[1] >> bone.restAngles[2]))) {
                    return Fail(where + "a bone's offset may be followed only by rot and three angles");
                }
                bones.push_back(bone);
            } else if (word == "alias") {
                Alias alias;
                if (!(in >> alias.file >> alias.anim)) return Fail(where + "an alias needs a file and an animation");
                alias.where = where;
                aliases.push_back(alias);
            } else if (word == "anim") {
                AnimSpec spec;
                if (!(in >> spec.name)) return Fail(where + "an animation needs a name");
                // The new animation becomes the current one, which the lines below it change
                // through anims.back().
                anims.push_back(spec);
            } else if (anims.empty()) {
                // This test must come before the items below, since each of them uses
                // anims.back(), which needs a non-empty list. Bones, aliases and new animations
                // are handled above it because they need no current animation. An unknown word
                // ahead of the first animation gets this message too.
                return Fail(where + "\"" + word + "\" outside an animation");
            } else if (word == "rate") {
                if (!(in >> anims.back().rate) || anims.back().rate < 1) return Fail(where + "bad rate");
            } else if (word == "length") {
                // WriteAnim makes one key per bone and one bounds record for each frame, so at
                // least one frame is required.
                if (!(in >> anims.back().length) || anims.back().length < 1 || anims.back().length > 65535) {
                    return Fail(where + "bad length");
                }
            } else if (word == "frames") {
                anims.back().eventsInSeconds = 0;
            } else if (word == "bounds") {
                AnimSpec& spec = anims.back();
                for (float& v : spec.bounds) {
                    if (!(in >> v)) return Fail(where + "bounds need six numbers");
                }
                spec.hasBounds = true;
            } else if (word == "event") {
                animwriter::Event event;
                if (!(in >> event.type >> event.time)) return Fail(where + "an event needs a type and a time");
                // The position is optional, so these reads are not checked.
                if (event.type == 1) in >> event.position[0] >> event.position[1] >> event.position[2];
                anims.back().events.push_back(event);
            } else if (word == "key") {
                KeySpec key;
                if (!(in >> key.frame)) return Fail(where + "a key needs a frame");
                std::string stop;
                const std::string name = NameUpTo(in, {"pos", "rot"}, &stop);
                // The bone has to be declared above the key, in this source or an earlier one.
                const Bone* bone = FindBone(bones, name);
                if (bone == nullptr) return Fail(where + "unknown bone \"" + name + "\"");
                // The rest offset goes in first, so a key without pos leaves the bone where the
                // skeleton puts it.
                std::copy(bone->offset, bone->offset + 3, key.position);
                // Each pass reads three numbers for the keyword in stop, then takes the next word
                // as the new keyword. So pos and rot may come in either order, and either or both
                // may be left out; a repeated one replaces the earlier values.
                while (!stop.empty()) {
                    float* target = stop == "pos" ? key.position : key.angles;
                    if (!(in >> target[0] >> target[1] >> target[2]))
                        return Fail(where + "three numbers after " + stop);
                    if (!(in >> stop)) stop.clear();
                }
                AnimSpec& spec = anims.back();
                // The lookup has to come before keys[name], which creates the entry. A bone's
                // later keys then do not list it a second time, which would write its track twice.
                if (spec.keys.find(name) == spec.keys.end()) spec.order.push_back(name);
                spec.keys[name].push_back(key);
            } else {
                return Fail(where + "unknown item \"" + word + "\"");
            }
        }
    }
    // Has to run before the first WriteAnim, because MakeKey reads the matrices it fills in. It
    // also waits until all bones are known, as sources can add bones up to the end.
    if (!ResolveRestTurns(bones)) return false;
    std::filesystem::create_directories(folder);
    for (const AnimSpec& spec : anims) {
        if (!WriteAnim(bones, spec, folder)) return false;
    }
    for (const Alias& alias : aliases) {
        // Only described animations are searched, so an alias cannot name another alias.
        auto found = std::find_if(anims.begin(), anims.end(), [&](const AnimSpec& a) { return a.name == alias.anim; });
        if (found == anims.end()) return Fail(alias.where + "no animation \"" + alias.anim + "\" to alias");
        // The name serves only to form the file names, so a renamed copy writes the same contents
        // under the alias.
        AnimSpec copy = *found;
        copy.name = alias.file;
        if (!WriteAnim(bones, copy, folder)) return false;
    }
    return true;
}

// A file that cannot be opened gives an empty string, and it is left to the caller's parser to
// accept or refuse that.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names the tool knows, for printing track hashes.
std::string NameOf(uint32_t hash) {
    static const char* const kOthers[] = {"BIP01 R HAND CONNECTOR", "BIP01 L HAND CONNECTOR", "BIP01 RIBCAGE CONNECTOR",
                                          "BIP01 HAT CONNECTOR",    "BIP01 L UPPERARM",       "BIP01 R UPPERARM",
                                          "BIP01 HEADNUB"};
    // A hash cannot be turned back into its name, so each known name is hashed and compared.
    for (const char* name : kJointBoneNames) {
        if (CalcHash(name) == hash) return name;
    }
    for (const char* name : kOthers) {
        if (CalcHash(name) == hash) return name;
    }
    return "?";
}

void PrintKey(const char* label, const PRSKey& k) {
    std::printf("    %s pos %g %g %g scale %g %g %g rot %g %g %g %g\n", label, k.position.x, k.position.y,
                k.position.z, k.scale.x, k.scale.y, k.scale.z, k.rotation.x, k.rotation.y, k.rotation.z,
                k.rotation.w);
}

bool Dump(const std::string& path) {
    const std::string bytes = ReadWhole(path);
    std::string extension = std::filesystem::path(path).extension().string();
    // Makes ".PRS" count as ".prs". The characters pass as unsigned char because tolower is
    // undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    CAnim anim;
    // Set by hand from the file name, since the parsers below are handed only the contents.
    anim.nameHash = CalcHash(std::filesystem::path(path).stem().string().c_str());
    int ok = 0;
    if (extension == ".prs") ok = anim.ParseText(bytes.c_str());
    else if (extension == ".prb") ok = anim.ParseCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    else if (extension == ".aed") ok = anim.ParseEvents(bytes.c_str());
    else return Fail("unknown kind of file " + path);
    if (!ok) return Fail(path + " is not readable");
    if (extension == ".prs") {
        // The game reads the event list beside the text.
        const std::filesystem::path events = std::filesystem::path(path).replace_extension(".aed");
        // A missing event list is fine; only one that exists and cannot be parsed is an error.
        // Nothing has been printed at this point, so a failure shows just its message.
        if (std::filesystem::exists(events) && !anim.ParseEvents(ReadWhole(events.string()).c_str())) {
            return Fail(events.string() + " is not readable");
        }
    }
    // An ".aed" holds only events, so the tracks and bounds are left out for it.
    if (extension != ".aed") {
        std::printf("%s: version %d, %d tracks, %d frames at %g per second, %d bounds\n", path.c_str(), anim.version,
                    anim.trackCount, anim.frameCount, static_cast<double>(anim.frameRate), anim.boundsCount);
        for (int t = 0; t < anim.trackCount; ++t) {
            const CPRSAnim& track = anim.tracks[static_cast<size_t>(t)];
            std::printf("  track %d: 0x%08X %s%s, %u keys at %u per second\n", t, track.nameHash,
                        NameOf(track.nameHash).c_str(), (track.flags & PRSANIM_CONNECTOR) != 0 ? " (connector)" : "",
                        track.keyCount, track.frameRate);
            // front() and back() need at least one key. With a single key both lines show the same
            // one.
            if (track.keyCount > 0) {
                PrintKey("first", track.keys.front());
                PrintKey("last ", track.keys.back());
            }
        }
        if (!anim.bounds.empty()) {
            const BoundRecord& b = anim.bounds.front();
            std::printf("  bounds[0]: min %g %g %g max %g %g %g sphere %g %g %g r %g\n", b.minimum.x, b.minimum.y,
                        b.minimum.z, b.maximum.x, b.maximum.y, b.maximum.z, b.sphere.centre.x, b.sphere.centre.y,
                        b.sphere.centre.z, b.sphere.radius);
        }
    }
    std::printf("  %d events, timed in %s\n", anim.eventCount, anim.eventsInSeconds != 0 ? "seconds" : "frames");
    for (const AnimEvent* e = anim.events; e != nullptr; e = e->next) {
        std::printf("    event type %d at %g", e->type, static_cast<double>(e->time));
        // Only type 1 carries a position, as in the description that build reads.
        if (e->type == 1) std::printf(" position %g %g %g", e->position.x, e->position.y, e->position.z);
        std::printf("\n");
    }
    return true;
}

bool Rules(const std::string& path) {
    const std::string text = ReadWhole(path);
    CRuleSet set;
    // The result is kept rather than acted on at once: whatever was read before the stop is still
    // printed, and the command then ends with a failing exit code.
    const int complete = set.Parse(text.c_str());
    std::printf("%s: %d states, %d rules%s\n", path.c_str(), set.stateCount, set.ruleCount,
                complete ? "" : " (the read stopped before END_RULES)");
    for (int rule = 0; rule < set.ruleCount; ++rule) {
        std::printf("  rule %d:", rule);
        // One row per rule, one column per state: the number in column s is the state that the
        // rule leads to from state s.
        for (int state = 0; state < set.stateCount; ++state) std::printf(" %d", set.NextState(rule, state));
        std::printf("\n");
    }
    return complete != 0;
}

// The animation-slot table by number and name with the set row and file that bind each slot, then
// the stance animation table: per posture class
// and stance, each kind's slot with its name.
void Slots() {
    std::printf("animation slots: %d\n", kAnimSlotCount);
    for (int32_t slot = 0; slot < kAnimSlotCount; ++slot) {
        const char* file = nullptr;
        // Also fills in file. A null set means that no set row binds this slot.
        const AnimSet* set = AnimSetOfSlot(slot, &file);
        if (set != nullptr) {
            std::printf("  slot %d %s: row %d %s, %s\n", slot, AnimSlotName(slot), set->row, set->name, file);
        } else {
            std::printf("  slot %d %s: no set, the level binds it\n", slot, AnimSlotName(slot));
        }
    }
    // Both lists are indexed by class number and must keep its order. If a constant grows, the new
    // entries are null until a name is added; if it shrinks, the surplus names stop the build.
    const char* const postures[kPostureClasses] = {"normal", "exhausted", "sneaking", "disguised", "carrying", "dragging"};
    const char* const stances[kWeaponStances] = {"none", "pistol", "rifle", "sub-machine gun", "anti-tank"};
    std::printf("stance animations: %d posture classes x %d stances x %d kinds\n", kPostureClasses, kWeaponStances,
                kStanceAnimKinds);
    for (int32_t posture = 0; posture < kPostureClasses; ++posture)
        for (int32_t stance = 0; stance < kWeaponStances; ++stance) {
            std::printf("  posture %d (%s) stance %d (%s):\n", posture, postures[posture], stance, stances[stance]);
            for (int32_t kind = 0; kind < kStanceAnimKinds; ++kind) {
                // The stance comes before the posture in this call, the reverse of the loops
                // around it.
                const int32_t slot = StanceAnimSlot(stance, posture, kind);
                std::printf("    kind %d slot %d %s\n", kind, slot, AnimSlotName(slot));
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    // Leaves out the program's own name, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Four arguments are the least that leave room for a description, and the size test also
    // guards the index from the end. For "build a b -o out" the sources are a and b and the folder
    // is out; "-o" must be second to last.
    if (args.size() >= 4 && args[0] == "build" && args[args.size() - 2] == "-o")
        return Build(std::vector<std::string>(args.begin() + 1, args.end() - 2), args.back()) ? 0 : 1;
    // The commands that follow, up to pose, match on an exact number of arguments, so one too many
    // or too few falls through to the usage text.
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1]) ? 0 : 1;
    if (args.size() == 2 && args[0] == "rules") return Rules(args[1]) ? 0 : 1;
    if (args.size() == 1 && args[0] == "slots") {
        Slots();
        return 0;
    }
    // Key animations.
    if (args.size() == 5 && args[0] == "kan" && args[1] == "build" && args[3] == "-o") return KanBuild(args[2], args[4]) ? 0 : 1;
    if (args.size() == 3 && args[0] == "kan" && args[1] == "dump") return KanDump(args[2]) ? 0 : 1;
    // Pose takes a varying number of options, so it checks its own arguments and its result is the
    // exit code as it stands.
    if (!args.empty() && args[0] == "pose") return PoseCommand(std::vector<std::string>(args.begin() + 1, args.end()));
    // Reached when no command matched: the three usage texts follow each other as one, and 2 tells
    // wrong usage apart from a command that failed with 1.
    std::fputs(kUsage, stderr);
    std::fputs(kKanUsage, stderr);
    std::fputs(kPoseUsage, stderr);
    return 2;
}
