/*
 * Turns a line-by-line description into a key-animation image, and prints such an image back as
 * text. Building keeps one animation in memory: a track line appends a track, and the influence
 * and key lines after it go to the track added last, so the order of lines matters. The output
 * file is opened only when the whole description has been read, so a bad line leaves an earlier
 * output untouched. Dumping goes through CTmKeyAnim's own reader and then walks its linked tracks
 * and keys. Both report failure through a message on stderr and a false result.
 */
#include "tools/owanim/KanCommands.h"

#include "Core/Hash.h"
#include "Core/Matrix.h"
#include "Core/Quaternion.h"
#include "media/anim/TmKeyAnim.h"
#include "tools/kanwriter/KanWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

const char kKanUsage[] =
    "       owanim kan build DESC -o FILE.kan\n"
    "       owanim kan dump FILE.kan\n"
    "\n"
    "The description of kan build: one item per line, '#' starts a comment.\n"
    "  track NAME [flags F] [delay MIN MAX]   a track (hash: the name without letter case; flags\n"
    "                                         0x1 repeat, 0x10 disabled; delay in seconds,\n"
    "                                         MIN below 0 for none)\n"
    "  influence NODE NAME...                 a node the track moves\n"
    "  key [flags F] [start S] [duration D] [envelope IN OUT INA IND OUTA OUTD]\n"
    "      [rot X Y Z] [pos X Y Z] [scale X Y Z]\n"
    "                                         a key of the track (flags 0x1 position, 0x4 scale,\n"
    "                                         0x10 restart, 0x40..0x400 axis order, 0x800 and\n"
    "                                         0x1000 negations, 0x8000 skipped; rot in degrees)\n";

namespace owanimkan {

// The result is false in every case, so a caller can report and leave in one statement.
bool KanFail(const std::string& message) {
    std::fprintf(stderr, "owanim: %s\n", message.c_str());
    return false;
}

// Stops at the first word that is not a number. The values before it are already stored by then,
// so a caller must drop the target when this fails.
bool ReadFloats(std::istringstream& in, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(in >> out[i])) return false;
    }
    return true;
}

// Base 0 lets the prefix choose the notation: "0x10" and "16" both give 16, and "010" is octal and
// gives 8. The whole word has to be used up, so "0x1z" is refused although strtoul could read its
// start.
bool ReadFlags(std::istringstream& in, uint32_t& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    out = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 0));
    return end != nullptr && *end == 0;
}

// The first matching flag wins: with both the x z y and the z y x bits set the answer is "x z y".
// With none of the five set the order is x y z.
const char* AxisOrderName(uint32_t flags) {
    if ((flags & TMKEY_AXIS_XZY) != 0) return "x z y";
    if ((flags & TMKEY_AXIS_YXZ) != 0) return "y x z";
    if ((flags & TMKEY_AXIS_YZX) != 0) return "y z x";
    if ((flags & TMKEY_AXIS_ZXY) != 0) return "z x y";
    if ((flags & TMKEY_AXIS_ZYX) != 0) return "z y x";
    return "x y z";
}

}  // namespace owanimkan

// The description is read once from top to bottom. A file with no items is not an error and gives
// an image without tracks.
bool KanBuild(const std::string& descPath, const std::string& outPath) {
    using namespace owanimkan;
    std::ifstream file(descPath);
    if (!file) return KanFail("cannot read " + descPath);
    kanwriter::Anim anim;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        const std::string where = descPath + ":" + std::to_string(number) + ": ";
        // Without a '#', find gives npos and substr keeps the whole line. A '#' inside a name cuts
        // the line there too.
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string item;
        // Blank and comment-only lines end here. They were counted already, so the numbers in
        // messages match the file.
        if (!(in >> item)) continue;
        if (item == "track") {
            kanwriter::Track track;
            std::string name;
            if (!(in >> name)) return KanFail(where + "a track needs a name");
            // Track names are hashed without letter case, while the node names of influences below
            // go through CalcHash. The two hashes must not be swapped. A track name is a single
            // word: a second word would be taken for an option and refused.
            track.nameHash = CalcHashNoCase(name.c_str());
            std::string word;
            while (in >> word) {
                // When the number after "flags" cannot be read, control falls through the delay
                // test to the error below, which then names "flags".
                if (word == "flags" && ReadFlags(in, track.flags)) continue;
                float delays[2];
                if (word == "delay" && ReadFloats(in, delays, 2)) {
                    track.delayMin = delays[0];
                    track.delayMax = delays[1];
                    continue;
                }
                return KanFail(where + "cannot read the track's " + word);
            }
            anim.tracks.push_back(track);
        } else if (item == "influence" || item == "key") {
            if (anim.tracks.empty()) return KanFail(where + item + " before any track");
            // This reference points into the vector and would dangle once another track is pushed,
            // so it is taken afresh for each line.
            kanwriter::Track& track = anim.tracks.back();
            if (item == "influence") {
                // The words are joined by single blanks, so the spacing in the description does
                // not change the hash: "A   B" is hashed as "A B".
                std::string name, word;
                while (in >> word) name += (name.empty() ? "" : " ") + word;
                if (name.empty()) return KanFail(where + "an influence needs a node name");
                track.influences.push_back(CalcHash(name.c_str()));
                continue;
            }
            // Options left out keep the defaults of kanwriter::Key, and an option given twice
            // keeps its last value.
            kanwriter::Key key;
            std::string word;
            while (in >> word) {
                // Starting from false sends an unknown word down the same error path as a known
                // word with unreadable values.
                bool ok = false;
                if (word == "flags") ok = ReadFlags(in, key.flags);
                else if (word == "start") ok = ReadFloats(in, &key.startTime, 1);
                else if (word == "duration") ok = ReadFloats(in, &key.duration, 1);
                else if (word == "envelope") ok = ReadFloats(in, key.envelope, 6);
                else if (word == "rot") ok = ReadFloats(in, key.angles, 3);
                else if (word == "pos") ok = ReadFloats(in, key.position, 3);
                else if (word == "scale") ok = ReadFloats(in, key.scale, 3);
                if (!ok) return KanFail(where + "cannot read the key's " + word);
            }
            track.keys.push_back(key);
        } else {
            return KanFail(where + "unknown item " + item);
        }
    }
    const std::vector<uint8_t> image = kanwriter::KanImage(anim);
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // A stream that could not be opened stays failed through the write, so this one test covers
    // both cases.
    if (!out) return KanFail("cannot write " + outPath);
    std::printf("%s: %zu tracks, %zu bytes\n", outPath.c_str(), anim.tracks.size(), image.size());
    return true;
}

bool KanDump(const std::string& path) {
    using namespace owanimkan;
    std::ifstream file(path, std::ios::binary);
    if (!file) return KanFail("cannot read " + path);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CTmKeyAnim anim;
    // The reader works on memory, which is why the file is loaded whole first. Nothing is printed
    // for an image it refuses.
    if (!anim.ReadImage(bytes.data(), bytes.size())) return KanFail(path + " is damaged");
    std::printf("%s: %d tracks\n", path.c_str(), anim.trackCount);
    int t = 0;
    // The counter t is only for the printout; the list itself ends at a null next pointer.
    for (const CTmKeyTrack* track = anim.firstTrack; track != nullptr; track = track->next, ++t) {
        std::printf("  track %d: 0x%08X flags 0x%X%s%s delay %g %g, %d keys, %d influences\n", t, track->nameHash,
                    track->flags, (track->flags & TMTRACK_REPEAT) != 0 ? " repeat" : "",
                    (track->flags & TMTRACK_DISABLED) != 0 ? " disabled" : "", static_cast<double>(track->delayMin),
                    static_cast<double>(track->delayMax), track->keyCount, track->influenceCount);
        for (int i = 0; i < track->influenceCount; ++i) std::printf("    influence 0x%08X\n", track->influences[i]);
        int k = 0;
        for (const CTmKey* key = track->firstKey; key != nullptr; key = key->next, ++k) {
            // The key's rotation matrix, to print the rotation back as angles.
            _MATRIX m;
            m.FromQuaternion(key->rotation);
            // The corner is set by hand so that Decompose gets a matrix whose last element is 1.
            m._44 = 1.0f;
            FVEC3 angles;
            // Only the angles are asked for; the null arguments leave out the other parts of the
            // result.
            m.Decompose(nullptr, &angles, nullptr, nullptr, nullptr);
            std::printf("    key %d: flags 0x%X axes %s%s%s%s start %g duration %g\n", k, key->flags,
                        AxisOrderName(key->flags), (key->flags & TMKEY_NEGATE_XZ) != 0 ? " negate x z" : "",
                        (key->flags & TMKEY_NEGATE_Y) != 0 ? " negate y" : "",
                        (key->flags & TMKEY_SKIPPED) != 0 ? " skipped" : "", static_cast<double>(key->startTime),
                        static_cast<double>(key->duration));
            std::printf("      envelope %g %g %g %g %g %g\n", static_cast<double>(key->envelope.GetFadeInEnd()),
                        static_cast<double>(key->envelope.GetFadeOutStart()),
                        static_cast<double>(key->envelope.GetFadeInAcceleration()),
                        static_cast<double>(key->envelope.GetFadeInDeceleration()),
                        static_cast<double>(key->envelope.GetFadeOutAcceleration()),
                        static_cast<double>(key->envelope.GetFadeOutDeceleration()));
            // The angles are worked out from the stored quaternion. Several triples of angles can
            // describe one turn, so they may differ from those given to "rot" in a description;
            // the quaternion is what the file holds.
            std::printf("      rotation angles %.1f %.1f %.1f quaternion %.5f %.5f %.5f %.5f\n",
                        static_cast<double>(angles.x), static_cast<double>(angles.y), static_cast<double>(angles.z),
                        static_cast<double>(key->rotation.x), static_cast<double>(key->rotation.y),
                        static_cast<double>(key->rotation.z), static_cast<double>(key->rotation.w));
            std::printf("      position %g %g %g scale %g %g %g\n", static_cast<double>(key->position.x),
                        static_cast<double>(key->position.y), static_cast<double>(key->position.z),
                        static_cast<double>(key->scale.x), static_cast<double>(key->scale.y),
                        static_cast<double>(key->scale.z));
        }
    }
    return true;
}
