/*
 * Loads a skeletal animation from text or from a binary cache, and writes that cache. Read tries
 * the cache first when the filing flags or a command switch ask for it; otherwise it parses the
 * text, adds the events from a companion file and saves a new cache. ParseCache and CacheImage
 * describe the same byte layout and must be changed together. Both track parsers empty the
 * animation first, and counts are checked against the input's size before storage is allocated for
 * them.
 */
#include "media/anim/AnimPRS.h"

#include "Core/AABBox.h"
#include "Core/ByteStream.h"
#include "Core/Catalogue.h"
#include "Core/CommandSwitch.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "platform/os/Os.h"
#include "render/Pi2Sections.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace animprs {

// While catalogues are built, what is read is not registered in them.
constexpr uint32_t kFilingNoRegister = 0x10;
constexpr size_t kPathSize = 512;
constexpr size_t kNameSize = 256;
// The fewest tokens each record of the text takes, to bound counts by the text left.
constexpr size_t kTokensPerBounds = 17;
constexpr size_t kTokensPerTrack = 16;
// Three labelled triples and one labelled group of four: 3 * 4 + 5 = 17.
constexpr size_t kTokensPerKey = 17;
// Type and time. Events of type 1 add three more numbers, so this is a lower bound.
constexpr size_t kTokensPerEvent = 2;

// True when count records of tokensEach tokens could still stand in the text from cursor to end
// (a token and its separator take at least two characters).
bool TextHolds(const char* cursor, const char* end, int64_t count, size_t tokensEach) {
    if (count < 0) return false;
    // The added 1 allows for a last token with no separator after it. With 99 characters left
    // there is room for 50 tokens, so at 17 tokens each 2 records pass and 3 are refused.
    const size_t tokens = (static_cast<size_t>(end - cursor) + 1) / 2;
    return static_cast<uint64_t>(count) <= tokens / tokensEach;
}

const char* EndOf(const char* text) { return text + std::strlen(text); }

void CopyPath(char (&out)[kPathSize], const char* path) {
    // Longer paths are cut to fit and stay terminated, and null becomes an empty path. Taking the
    // array by reference keeps sizeof at the full size, not that of a pointer.
    std::snprintf(out, sizeof out, "%s", path != nullptr ? path : "");
}

// Derives the half extents, centre and planes from the two corners. The sphere is not filled in
// here; the caller must set it.
BoundRecord BoundsFromCorners(const FVEC3& minimum, const FVEC3& maximum) {
    const AABBOX box(minimum, maximum);
    BoundRecord record;
    record.minimum = box.min;
    record.maximum = box.max;
    record.halfExtents = box.halfExtents;
    record.centre = box.centre;
    for (int i = 0; i < 6; ++i) record.planes[i] = box.planes[i];
    return record;
}

// Separate statements fix the order of the reads. As arguments of one call they could be evaluated
// in any order and swap the components.
FVEC3 ReadVec3(ByteReader& in) {
    FVEC3 v;
    v.x = in.F32();
    v.y = in.F32();
    v.z = in.F32();
    return v;
}

void WriteVec3(ByteWriter& out, const FVEC3& v) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
}

// Loads the whole file and hands its bytes (0-terminated) to the parser; 0 when it cannot load.
template <class Parser>
int ParseLoadedFile(const char* fileName, Parser parse) {
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &block, &length)) return 0;
    // The block is deleted as soon as the parser returns, so the parser must copy what it wants to
    // keep. A 0 from here means either a failed load or a failed parse.
    const int ok = parse(block, length);
    MEM_OWNER("AnimPRS", "ParseLoadedFile");
    delete[] block;
    return ok;
}

// The result is always 0, so a parser can report and fail in one return statement.
int SectionFailed(uint32_t identifier) {
    DebugMessage("Error reading end section in PI2 file 0x%X", identifier);
    return 0;
}

}  // namespace animprs

// Read and the animation manager both take their hash from here, so a file is looked up under the
// same value it is stored with.
uint32_t AnimNameHash(const char* fileName) { return CalcHash(SplitPathName(fileName)); }

CAnim::~CAnim() { FreeContents(); }

void CAnim::FreeEvents() {
    while (events != nullptr) {
        AnimEvent* following = events->next;
        MEM_OWNER("AnimPRS", "CAnim::FreeEvents");
        delete events;
        events = following;
    }
    eventCount = 0;
}

// Empties tracks, bounds and events together with their counts. The name hash stays, so messages
// after a failure can still identify the animation; version, frame rate and the event time unit
// stay too.
void CAnim::FreeContents() {
    tracks.clear();
    tracks.shrink_to_fit();
    trackCount = 0;
    frameCount = 0;
    bounds.clear();
    bounds.shrink_to_fit();
    boundsCount = 0;
    FreeEvents();
}

void CAnim::AddAnimEvent(const AnimEvent& record) {
    MEM_OWNER("AnimPRS", "CAnim::AddAnimEvent");
    AnimEvent* copy = new AnimEvent(record);
    // The copied link may point into another list, so it is cleared before the copy is appended.
    // Appending at the tail keeps the events in file order, which is also the order CacheImage
    // writes them in.
    copy->next = nullptr;
    AnimEvent** tail = &events;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = copy;
    ++eventCount;
}

// Reads the version, track count, bounds and tracks strictly in text order through one moving
// cursor. Each value must be consumed even when it is not kept, or the following reads would be
// out of step. Returns 1 on success, and 0 when a count cannot fit or a section is not where it
// should be.
int CAnim::ParseText(const char* text) {
    using namespace animprs;
    FreeContents();
    const char* cursor = text;
    const char* end = EndOf(text);
    char label[kNameSize];
    int32_t count = 0;
    sscanf1(&cursor, "%s %d", label, &version);
    sscanf1(&cursor, "%s %d", label, &count);
    if (!TextHolds(cursor, end, count, kTokensPerTrack)) {
        DebugMessage("Animation 0x%X: %d tracks cannot fit in the text", nameHash, count);
        return 0;
    }
    // An animation without tracks is valid and ends here, with no bounds read.
    if (count == 0) return 1;

    int32_t boundsTotal = 0;
    if (!ReadNamedSectionStart(&cursor, "BoundsData")) return SectionFailed(nameHash);
    sscanf1(&cursor, "%s %d", label, &boundsTotal);
    if (!TextHolds(cursor, end, boundsTotal, kTokensPerBounds)) {
        DebugMessage("Animation 0x%X: %d bounds records cannot fit in the text", nameHash, boundsTotal);
        return 0;
    }
    if (!ReadNamedSectionStart(&cursor, "BoundsInfo")) return SectionFailed(nameHash);
    MEM_OWNER("AnimPRS", "CAnim::ParseText");
    bounds.reserve(static_cast<size_t>(boundsTotal));
    for (int32_t b = 0; b < boundsTotal; ++b) {
        // Takes the two labelled numbers of each record that are not kept.
        float unused = 0.0f;
        FVEC3 minimum, maximum;
        BSPHERE sphere;
        sscanf1(&cursor, "%s %f", label, &unused);
        sscanf1(&cursor, "%s %f %f %f", label, &minimum.x, &minimum.y, &minimum.z);
        sscanf1(&cursor, "%f %f %f", &maximum.x, &maximum.y, &maximum.z);
        sscanf1(&cursor, "%s %f", label, &unused);
        sscanf1(&cursor, "%s %f %f %f", label, &sphere.centre.x, &sphere.centre.y, &sphere.centre.z);
        sscanf1(&cursor, "%s %f", label, &sphere.radius);
        BoundRecord record = BoundsFromCorners(minimum, maximum);
        // The sphere comes from the text itself and is not computed from the box.
        record.sphere = sphere;
        bounds.push_back(record);
    }
    boundsCount = boundsTotal;
    // Two ends, one for BoundsInfo and one for the BoundsData section around it.
    if (!ReadSectionEnd(&cursor, nameHash) || !ReadSectionEnd(&cursor, nameHash)) {
        FreeContents();
        return 0;
    }

    MEM_OWNER("AnimPRS", "CAnim::ParseText");
    tracks.reserve(static_cast<size_t>(count));
    for (int32_t t = 0; t < count; ++t) {
        char name[kNameSize] = {};
        int32_t keys = 0, rate = 0;
        bool ok = ReadSectionStart(&cursor, nullptr, 0) != 0;
        // The chained tests stop reading at the first failure. The parent's name goes into the
        // scratch label and is dropped.
        ok = ok && ReadLabelledString(&cursor, "Name", name, sizeof name) != 0;
        ok = ok && ReadLabelledString(&cursor, "Parent", label, sizeof label) != 0;
        if (!ok) {
            FreeContents();
            return SectionFailed(nameHash);
        }
        sscanf1(&cursor, "%s %d", label, &keys);
        sscanf1(&cursor, "%s %d", label, &rate);
        // The key count is stored in 16 bits, hence the upper limit. TextHolds turns away negative
        // counts.
        if (keys > 0xFFFF || !TextHolds(cursor, end, keys, kTokensPerKey)) {
            DebugMessage("Animation 0x%X: %d keys cannot fit in the text", nameHash, keys);
            FreeContents();
            return 0;
        }
        if (!ReadNamedSectionStart(&cursor, "PRSInfo")) {
            FreeContents();
            return SectionFailed(nameHash);
        }
        // Upper case comes first because both the hash and the search for CONNECTOR depend on it.
        // The cast to unsigned char is needed since toupper is undefined for negative values other
        // than EOF.
        for (char* c = name; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        CPRSAnim track;
        track.nameHash = CalcHash(name);
        track.flags = PRSANIM_RETAINED | (std::strstr(name, "CONNECTOR") != nullptr ? PRSANIM_CONNECTOR : 0u);
        track.keyCount = static_cast<uint16_t>(keys);
        // Clamped to 16 bits instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
        track.frameRate = static_cast<uint16_t>(rate < 0 ? 0 : (rate > 0xFFFF ? 0xFFFF : rate));
        MEM_OWNER("AnimPRS", "CAnim::ParseText");
        track.keys.resize(static_cast<size_t>(keys));
        for (PRSKey& key : track.keys) {
            FVEC3 unused;
            FQUAT& q = key.rotation;
            sscanf1(&cursor, "%s %f %f %f", label, &key.position.x, &key.position.y, &key.position.z);
            // This triple stands between position and scale in the text and is read only to move
            // the cursor past it.
            sscanf1(&cursor, "%s %f %f %f", label, &unused.x, &unused.y, &unused.z);
            sscanf1(&cursor, "%s %f %f %f", label, &key.scale.x, &key.scale.y, &key.scale.z);
            sscanf1(&cursor, "%s %f %f %f %f", label, &q.x, &q.y, &q.z, &q.w);
        }
        if (!ReadSectionEnd(&cursor, nameHash) || !ReadSectionEnd(&cursor, nameHash)) {
            FreeContents();
            return 0;
        }
        // The first track's rate stands for the whole animation; ParseCache follows the same rule.
        if (t == 0) frameRate = static_cast<float>(track.frameRate);
        // The longest track sets the frame count, with a minimum of 1. Tracks of 30 and 45 keys
        // give 45, and tracks without keys give 1.
        frameCount = std::max<int32_t>(frameCount == 0 ? 1 : frameCount, keys);
        tracks.push_back(std::move(track));
        trackCount = t + 1;
    }
    return 1;
}

// Checks the header, the counts and every track's extent before filling anything, so a bad file
// cannot cause a huge allocation. The old contents are already gone by then, so a refused file
// leaves the animation empty.
int CAnim::ParseCache(const uint8_t* data, size_t size) {
    using namespace animprs;
    FreeContents();
    ByteReader in(data, size);
    const int32_t fileVersion = in.I32();
    const int32_t tracksInFile = in.I32();
    const int32_t boundsInFile = in.I32();
    const int32_t eventsInFile = in.I32();
    const int32_t framesInFile = in.I32();
    const int32_t inSeconds = in.I32();
    in.Skip(8);
    if (in.Failed() || tracksInFile < 0 || boundsInFile < 0 || eventsInFile < 0 || framesInFile < 0) {
        DebugMessage("Animation cache 0x%X: bad header", nameHash);
        return 0;
    }
    // Worked out in 64 bits so that large counts cannot wrap round and pass the size test.
    const uint64_t tableStart = kPrbHeaderBytes + kPrbBoundsBytes * static_cast<uint64_t>(boundsInFile) +
                                kPrbEventBytes * static_cast<uint64_t>(eventsInFile);
    const uint64_t tableEnd = tableStart + 4 * static_cast<uint64_t>(tracksInFile);
    if (tableEnd > size) {
        DebugMessage("Animation cache 0x%X: counts run past the end of the file", nameHash);
        return 0;
    }
    // Every track must lie after the offset table with all its keys inside the file; checked
    // before anything is made.
    ByteReader table(data, size);
    table.Seek(static_cast<size_t>(tableStart));
    for (int32_t t = 0; t < tracksInFile; ++t) {
        const uint32_t offset = table.U32();
        ByteReader header(data, size);
        header.Seek(offset);
        // Steps over the name hash and the flags to reach the key count.
        header.Skip(8);
        const uint16_t keys = header.U16();
        // A track may not overlap the header or the offset table, and its last key must end within
        // the file. The reader's failure state covers an offset too close to the end for the count
        // to be read.
        if (offset < tableEnd || header.Failed() || static_cast<uint64_t>(offset) + kPrbTrackHeaderBytes +
                                                            kPrbKeyBytes * static_cast<uint64_t>(keys) > size) {
            DebugMessage("Animation cache 0x%X: track %d lies outside the file", nameHash, t);
            return 0;
        }
    }

    version = fileVersion;
    eventsInSeconds = inSeconds;
    MEM_OWNER("AnimPRS", "CAnim::ParseCache");
    bounds.resize(static_cast<size_t>(boundsInFile));
    for (BoundRecord& b : bounds) {
        b.minimum = ReadVec3(in);
        b.maximum = ReadVec3(in);
        b.halfExtents = ReadVec3(in);
        b.centre = ReadVec3(in);
        for (FPLANE& p : b.planes) {
            p.normal = ReadVec3(in);
            p.d = in.F32();
        }
        b.sphere.centre = ReadVec3(in);
        b.sphere.radius = in.F32();
    }
    boundsCount = boundsInFile;
    for (int32_t e = 0; e < eventsInFile; ++e) {
        AnimEvent event;
        event.type = in.I32();
        event.time = in.F32();
        // The callback is not restored from the file; it has to be set on the loaded events
        // afterwards.
        in.Skip(8);  // callback and spare words
        event.position = ReadVec3(in);
        in.Skip(12);  // two spare words and the next word
        AddAnimEvent(event);
    }
    MEM_OWNER("AnimPRS", "CAnim::ParseCache");
    tracks.resize(static_cast<size_t>(tracksInFile));
    for (CPRSAnim& track : tracks) {
        ByteReader at(data, size);
        // After the events the main reader stands at the offset table, so each pass takes the next
        // offset from it while a second reader follows that offset to the track.
        at.Seek(in.U32());
        track.nameHash = at.U32();
        track.flags = at.U32();
        track.keyCount = at.U16();
        track.frameRate = at.U16();
        at.Skip(4);  // the keys word
        MEM_OWNER("AnimPRS", "CAnim::ParseCache");
        track.keys.resize(track.keyCount);
        for (PRSKey& key : track.keys) {
            // The key order here is position, scale, rotation. It differs from the text, where
            // another triple stands between position and scale.
            key.position = ReadVec3(at);
            key.scale = ReadVec3(at);
            key.rotation.x = at.F32();
            key.rotation.y = at.F32();
            key.rotation.z = at.F32();
            key.rotation.w = at.F32();
        }
    }
    trackCount = tracksInFile;
    frameCount = framesInFile;
    if (!tracks.empty()) frameRate = static_cast<float>(tracks[0].frameRate);
    // Covers the main reader only; the track readers stay inside ranges checked earlier.
    if (in.Failed()) {
        FreeContents();
        return 0;
    }
    return 1;
}

// Builds the image in the order ParseCache reads it: header, bounds, events, offset table, then
// the tracks with their keys. The zero runs fill the words that the reader skips.
std::vector<uint8_t> CAnim::CacheImage() const {
    using namespace animprs;
    ByteWriter out;
    out.I32(version);
    out.I32(trackCount);
    out.I32(boundsCount);
    out.I32(eventCount);
    out.I32(frameCount);
    out.I32(eventsInSeconds);
    out.Zeros(8);
    for (const BoundRecord& b : bounds) {
        WriteVec3(out, b.minimum);
        WriteVec3(out, b.maximum);
        WriteVec3(out, b.halfExtents);
        WriteVec3(out, b.centre);
        for (const FPLANE& p : b.planes) {
            WriteVec3(out, p.normal);
            out.F32(p.d);
        }
        WriteVec3(out, b.sphere.centre);
        out.F32(b.sphere.radius);
    }
    for (const AnimEvent* e = events; e != nullptr; e = e->next) {
        out.I32(e->type);
        out.F32(e->time);
        out.Zeros(8);
        WriteVec3(out, e->position);
        out.Zeros(12);
    }
    // The first track starts right after the table of 4-byte offsets. With 16-byte track headers
    // and 40-byte keys, as written below, two tracks at position 100 start at 108, and a first
    // track of 10 keys puts the second at 108 + 16 + 400 = 524.
    uint64_t offset = out.Position() + 4 * tracks.size();
    for (const CPRSAnim& track : tracks) {
        out.U32(static_cast<uint32_t>(offset));
        offset += kPrbTrackHeaderBytes + kPrbKeyBytes * track.keys.size();
    }
    for (const CPRSAnim& track : tracks) {
        out.U32(track.nameHash);
        out.U32(track.flags);
        out.U16(track.keyCount);
        out.U16(track.frameRate);
        // Fills the keys word, which ParseCache skips; the keys simply follow the header.
        out.U32(0xFFFFFFFFu);
        for (const PRSKey& key : track.keys) {
            WriteVec3(out, key.position);
            WriteVec3(out, key.scale);
            out.F32(key.rotation.x);
            out.F32(key.rotation.y);
            out.F32(key.rotation.z);
            out.F32(key.rotation.w);
        }
    }
    return out.Buffer();
}

// Writes to a temporary name and renames it once complete, so a failed write does not leave a
// partial file under the cache's name.
int CAnim::WriteCache(const char* fileName) const {
    const std::vector<uint8_t> image = CacheImage();
    const std::string target = fileName;
    const std::string temporary = target + ".tmp";
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // Closing is checked as well because buffered data may only reach the disk here. It is a
    // separate statement so that the file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || !plat::RenameFile(temporary, target)) {
        plat::DeleteFile(temporary);
        return 0;
    }
    return 1;
}

int CAnim::ReadCache(const char* fileName) {
    if (!FileExists(fileName)) return 0;
    // Set before parsing so that the parser's messages carry the right hash. A missing cache
    // returns 0 without a message, and Read falls back to the text.
    nameHash = AnimNameHash(fileName);
    return animprs::ParseLoadedFile(fileName, [this](const char* block, uint32_t length) {
        return ParseCache(reinterpret_cast<const uint8_t*>(block), length);
    });
}

int CAnim::ParseEvents(const char* text) {
    using namespace animprs;
    const char* cursor = text;
    int32_t unused = 0, inSeconds = 1, count = 0;
    sscanf1(&cursor, "%d %d %d", &unused, &inSeconds, &count);
    // Checked before the old events are freed, so a refused event file leaves them in place.
    if (!TextHolds(cursor, EndOf(text), count, kTokensPerEvent)) {
        DebugMessage("Animation 0x%X: %d events cannot fit in the event file", nameHash, count);
        return 0;
    }
    FreeEvents();
    eventsInSeconds = inSeconds;
    for (int32_t e = 0; e < count; ++e) {
        AnimEvent event;
        sscanf1(&cursor, "%d %f", &event.type, &event.time);
        // Only type 1 carries a position in the text; other types keep the default one.
        if (event.type == 1) sscanf1(&cursor, "%f %f %f", &event.position.x, &event.position.y, &event.position.z);
        AddAnimEvent(event);
    }
    return 1;
}

int CAnim::ReadAnimEvents(const char* fileName) {
    // The event file is optional, so its absence counts as success.
    if (!FileExists(fileName)) return 1;
    return animprs::ParseLoadedFile(fileName, [this](const char* text, uint32_t) { return ParseEvents(text); });
}

int CAnim::Read(const char* fileName) {
    using namespace animprs;
    char path[kPathSize];
    CopyPath(path, fileName);
    const bool building = IsCatalogBuildMode() != 0;
    // The r switch forces a try at the cache, even during a catalogue build. If the cache is
    // missing or refused, the text is read instead.
    if ((((GetFilingFlags() & FILING_FROM_CATALOG) != 0) && !building) || IsCommandSwitchSet('r')) {
        char cachePath[kPathSize];
        CopyPath(cachePath, fileName);
        if (ChangeExtension(cachePath, sizeof cachePath, ".prb") && ReadCache(cachePath)) return 1;
    }
    // Saved after the early return above, so that path has no flags to put back.
    const uint32_t filing = GetFilingFlags();
    if (building) SetFilingFlags(filing | kFilingNoRegister);

    char* text = nullptr;
    uint32_t length = 0;
    const int loaded = loadFile(path, &text, &length);
    int parsed = 0;
    if (loaded) {
        nameHash = AnimNameHash(path);
        parsed = ParseText(text);
    }
    if (parsed) {
        char eventPath[kPathSize];
        CopyPath(eventPath, fileName);
        // Events must be in place before the cache is written, or later loads from the cache would
        // lack them. The result is ignored: a refused event file does not fail the animation.
        if (ChangeExtension(eventPath, sizeof eventPath, ".aed")) ReadAnimEvents(eventPath);
        // The q switch suppresses writing the cache.
        if (!IsCommandSwitchSet('q')) {
            char cachePath[kPathSize];
            std::snprintf(cachePath, sizeof cachePath, "data\\characters\\anims\\%s.prb", SplitPathName(path));
            // Static, so it is shared by all animations: the first failed write is reported and
            // later ones are silent.
            static bool s_reportedUnwritable = false;
            if (!WriteCache(cachePath) && !s_reportedUnwritable) {
                s_reportedUnwritable = true;
                DebugMessage("Animation cache %s cannot be written (reported once)", cachePath);
            }
        }
    }
    if (building) {
        SetFilingFlags(filing);
        // In a build, the flags are restored and the parsed contents dropped, then the cache is
        // read back. The outcome therefore depends on the cache beside the source file, not on the
        // text parse.
        FreeContents();
        char cachePath[kPathSize];
        CopyPath(cachePath, fileName);
        parsed = ChangeExtension(cachePath, sizeof cachePath, ".prb") && ReadCache(cachePath) ? 1 : 0;
    }
    MEM_OWNER("AnimPRS", "CAnim::Read");
    // Still null when the load failed, which delete[] accepts. The buffer is kept until here
    // because ParseText reads directly from it.
    delete[] text;
    return parsed;
}
