// Reads the camera section of the environment text: the level's placed cameras, whose fields
// depend on the file version.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "media/camera/CameraManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace camera_read_file {
// Items are separated by blanks and line ends; a name is double-quoted or runs to a blank.
std::string Word(const char** cursor)
{
    // At the end of the text this returns an empty word and leaves the cursor on the terminating
    // zero, so reading past the last item is harmless and can be repeated.
    const char* p = *cursor;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::string word;
    // Quotes let a name hold blanks. A name whose closing quote is missing runs to the end of the
    // text.
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') word.push_back(*p++);
        if (*p == '"') ++p;
    } else {
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) word.push_back(*p++);
    }
    *cursor = p;
    return word;
}

// A word that isn't a number, or a missing one, reads as 0, so a section that is cut short fills
// its remaining fields with zeros.
int32_t Int(const char** cursor) { return static_cast<int32_t>(std::strtol(Word(cursor).c_str(), nullptr, 10)); }
float Float(const char** cursor) { return std::strtof(Word(cursor).c_str(), nullptr); }
FVEC3 Vec(const char** cursor)
{
    FVEC3 v;
    // Three separate statements fix the reading order as x, y, z; as arguments of one call the
    // reads could happen in any order.
    v.x = Float(cursor);
    v.y = Float(cursor);
    v.z = Float(cursor);
    return v;
}

// Takes the cursor by value: blanks are skipped on a copy and the caller's position stays put.
bool AtEnd(const char* cursor)
{
    while (*cursor && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    return *cursor == 0;
}

// A count read from the text can be no larger than the characters left to hold its items.
int32_t BoundedCount(int32_t count, const char* cursor, const char* what)
{
    // Each item needs at least one character, so the length of the remaining text is a generous
    // upper limit. A count of 5000 with 300 characters left becomes 300, which keeps a damaged
    // number from causing a huge allocation or loop.
    const size_t left = std::strlen(cursor);
    if (count < 0) {
        DebugMessage("Camera section: negative %s %d read as 0\n", what, count);
        return 0;
    }
    if (static_cast<size_t>(count) > left) {
        DebugMessage("Camera section: %s %d is more than the text holds; %zu kept\n", what, count, left);
        return static_cast<int32_t>(left);
    }
    return count;
}

CEnvInstance* FindZone(const std::string& name)
{
    // This comparison is case-sensitive, while the one in FindObject ignores case.
    if (name == "UNDEFINED" || !g_pEnvironment) return nullptr;
    CEnvInstance* instance = g_pEnvironment->FindInstance(name.c_str());
    // A zone is the root of the named instance, not the instance itself; an unknown name gives
    // null.
    return instance ? instance->GetRoot() : nullptr;
}

CEnvInstance* FindObject(const std::string& name)
{
    if (strcasecmp(name.c_str(), "UNDEFINED") == 0 || !g_pEnvironment) return nullptr;
    return g_pEnvironment->FindInstance(name.c_str());
}

bool IsRecordKeyword(const std::string& word)
{
    return word == "CAMFREE" || word == "CAMTARGPOS" || word == "CAMTARGOBJ" || word == "CAMCHASEOBJ";
}
}  // namespace camera_read_file

int CCameraManager::Read(const char** cursor, int32_t version)
{
    using namespace camera_read_file;
    // Both cases include the three viewport cameras. From version 84 a count of 10 gives 13
    // records, of which 10 are for the section; older text has no count, so 125 of the 128 are.
    int32_t records = kSectionCountWithoutHeader;
    if (version >= 84) records = BoundedCount(Int(cursor), *cursor, "camera count") + kViewportCameras;
    Allocate(records);
    ResetViewports();
    const int32_t sectionRoom = records - kViewportCameras;

    // Up to version 20 the section is a single player view without keywords: one word that is
    // dropped, then zone, position and angles.
    if (version <= 20) {
        Word(cursor);
        CEnvInstance* zone = FindZone(Word(cursor));
        const FVEC3 position = Vec(cursor);
        const FVEC3 angles = Vec(cursor);
        const int32_t camera = AddCamera("PLAYERVIEW");
        if (camera >= 0) {
            m_cameras[camera].zone = zone;
            SetCameraPosition(position, camera);
            m_cameras[camera].angles = angles;
            SetViewportCameraId(0, camera);
        }
    } else {
        int32_t added = 0;
        bool full = false;
        while (!AtEnd(*cursor)) {
            const std::string keyword = Word(cursor);
            if (keyword == "ENDC") break;
            // Words that start no record are passed over one at a time, so leftover fields don't
            // stop the reading. Once the room is used up, this also skips the remaining records
            // until ENDC or the end of the text.
            if (!IsRecordKeyword(keyword) || full) continue;
            // Must come before ReadRecord, which uses the index from AddCamera without checking
            // it. It also holds back the slots for the viewport cameras.
            if (added >= sectionRoom) {
                DebugMessage("Camera section: more cameras than its count allows (%d); the rest are not added\n",
                             sectionRoom);
                full = true;
                continue;
            }
            ReadRecord(cursor, version, keyword.c_str());
            ++added;
        }
    }
    // Added after the section's cameras in every version, even when the section was empty or had
    // too many.
    for (int32_t n = 1; n <= kViewportCameras; ++n) {
        const int32_t camera = AddCamera("VIEWPORTVIEW");
        if (camera >= 0) SetViewportCameraId(n, camera);
    }
    return 1;
}

void CCameraManager::ReadRecord(const char** cursor, int32_t version, const char* keyword)
{
    using namespace camera_read_file;
    const std::string name = Word(cursor);
    // The flags as read stay in this local. The blocks below consult it and copy single bits into
    // the record once their fields have been read.
    uint32_t f = static_cast<uint32_t>(Int(cursor));
    // Versions 18 to 83 keep the upper flags in a second number that starts at bit 17, so a 3
    // there becomes 0x60000.
    if (version >= 18 && version < 84) f |= static_cast<uint32_t>(Int(cursor)) << 17;
    CEnvInstance* zone = FindZone(Word(cursor));
    const FVEC3 position = Vec(cursor);

    const int32_t camera = AddCamera(name.c_str());
    CameraRecord& record = m_cameras[camera];
    record.zone = zone;
    SetCameraPosition(position, camera);

    const std::string kind = keyword;
    // The text of a chase camera has neither a position path nor dolly fields. Reading them anyway
    // would shift every later field.
    bool positionPath = true;
    bool dolly = true;
    if (kind == "CAMFREE") {
        record.angles = Vec(cursor);
        if (CalcHashNoCase(name.c_str()) == CalcHashNoCase("PLAYERVIEW")) SetViewportCameraId(0, camera);
    } else if (kind == "CAMTARGPOS") {
        record.kind = CAMKIND_TARGPOS;
        record.target.point = Vec(cursor);
    } else if (kind == "CAMTARGOBJ") {
        record.kind = CAMKIND_TARGOBJ;
        CEnvInstance* object = nullptr;
        // From version 97 the object is given by owner id, with -1 for none; before that by name.
        if (version >= 97) {
            const int32_t id = Int(cursor);
            if (id != -1 && g_pEnvironment) object = g_pEnvironment->FindInstanceByOwnerId(id);
        } else {
            object = FindObject(Word(cursor));
        }
        // The object was read above in either case to keep the cursor in step, but is dropped when
        // the camera targets the player.
        if (f & CAMF_TARGET_PLAYER) {
            record.flags |= CAMF_TARGET_PLAYER;
        } else {
            record.targetObject = object;
            if (object) object->GetPosition(record.target.point);
        }
        record.lookOffset = Vec(cursor);
    } else {
        record.kind = CAMKIND_CHASEOBJ;
        CEnvInstance* object = FindObject(Word(cursor));
        record.targetObject = object;
        // Replaces the zone read from the text: a chase camera takes the zone of the object it
        // chases, or null without one.
        record.zone = object ? object->GetRoot() : nullptr;
        record.chaseOffset = Vec(cursor);
        record.lookOffset = Vec(cursor);
        positionPath = false;
        dolly = false;
    }

    if (positionPath) {
        // Block A: the position path, or a rail of waypoint chains.
        const uint32_t mode = static_cast<uint32_t>(Int(cursor));
        // After version 46 a rail lists its chains by start waypoint, followed by the radius
        // value. The mode read above is not used for it.
        if ((f & CAMF_RAIL) && version > 46) {
            const int32_t count = BoundedCount(Int(cursor), *cursor, "rail count");
            record.rail.clear();
            for (int32_t i = 0; i < count && !AtEnd(*cursor); ++i) record.rail.push_back(Int(cursor));
            record.railRadius2 = Float(cursor);
            record.flags |= CAMF_RAIL;
        } else {
            const int32_t start = Int(cursor);
            const float delay = version >= 15 ? Float(cursor) : 0.0f;
            const float offset = version >= 16 ? Float(cursor) : 0.0f;
            // Text up to version 40 has one more number here, which is read and dropped to reach
            // the speed.
            if (version <= 40) Float(cursor);
            const float speed = Float(cursor);
            // The fields are present whether or not a path is wanted, so only starting it depends
            // on the flags. Spline wins if both bits are set.
            if (f & (CAMF_POSPATH_SPLINE | CAMF_POSPATH_LINEAR)) {
                if (f & CAMF_POSPATH_SPLINE) StartPositionPath(start, mode, camera);
                else StartPositionPathLinear(start, mode, camera);
                SetPositionPathOffset(offset, camera);
                // The same number is a duration in milliseconds for a timed path and a speed
                // otherwise.
                if (mode & CPATH_TIMED) SetPositionPathDuration(speed, camera);
                else SetPositionPathSpeed(speed, camera);
                SetPositionPathDelay(delay, camera);
            }
            // Up to version 46 a rail has the layout of a path: the start waypoint is its only
            // chain and the speed field carries the radius value. The path bits are cleared so
            // that the record is left as a rail alone.
            if ((f & CAMF_RAIL) && version <= 46) {
                record.rail.assign(1, start);
                record.railRadius2 = speed;
                record.flags = (record.flags | CAMF_RAIL) & ~(CAMF_POSPATH_SPLINE | CAMF_POSPATH_LINEAR);
            }
        }
    }
    // Laid out like the position path, without the rail form, and present only for cameras that
    // target a point.
    if (kind == "CAMTARGPOS") {
        // Block B: the target path.
        const uint32_t mode = static_cast<uint32_t>(Int(cursor));
        const int32_t start = Int(cursor);
        const float delay = version > 14 ? Float(cursor) : 0.0f;
        const float offset = version > 15 ? Float(cursor) : 0.0f;
        if (version <= 40) Float(cursor);
        const float speed = Float(cursor);
        if (f & (CAMF_TARGPATH_SPLINE | CAMF_TARGPATH_LINEAR)) {
            if (f & CAMF_TARGPATH_SPLINE) StartTargetPath(start, mode, camera);
            else StartTargetPathLinear(start, mode, camera);
            SetTargetPathOffset(offset, camera);
            if (mode & CPATH_TIMED) SetTargetPathDuration(speed, camera);
            else SetTargetPathSpeed(speed, camera);
            SetTargetPathDelay(delay, camera);
        }
    }
    if (dolly) {
        const float delay = version > 14 ? Float(cursor) : 0.0f;
        const FVEC3 direction = Vec(cursor);
        const float start = Float(cursor);
        const float end = Float(cursor);
        const float duration = Float(cursor);
        if (f & CAMF_DOLLY) StartDolly(start, end, delay, duration, direction, camera);
    }
    {
        const float delay = version > 14 ? Float(cursor) : 0.0f;
        // The field of view is stored for every camera, with or without a zoom.
        record.fov = Float(cursor);
        const float start = Float(cursor);
        const float target = Float(cursor);
        const float duration = Float(cursor);
        if (f & CAMF_ZOOM) StartFovZoom(start, target, delay, duration, camera);
    }
    {
        const float delay = version > 14 ? Float(cursor) : 0.0f;
        const float amplitude = Float(cursor);
        const float duration = Float(cursor);
        if (f & CAMF_SHAKING) StartShake(amplitude, delay, duration, camera);
    }
    if (version >= 13) {
        // Block W: automatic switching.
        const float distance = Float(cursor);
        int32_t regionIds[CameraRecord::kMaxRegions] = {0, 0, 0, 0};
        // Before version 31 there is no count and exactly one region id follows.
        int32_t regionCount = 1;
        if (version >= 31) {
            regionCount = BoundedCount(Int(cursor), *cursor, "region count");
            if (regionCount > CameraRecord::kMaxRegions) {
                DebugMessage("Camera section: %d regions for one camera; the first %d kept\n", regionCount,
                             CameraRecord::kMaxRegions);
            }
        }
        int32_t kept = 0;
        // Ids beyond the fourth are still read, because the hold time comes after them. With six
        // ids, the first four are kept and the last two dropped.
        for (int32_t i = 0; i < regionCount && !AtEnd(*cursor); ++i) {
            const int32_t id = Int(cursor);
            if (i < CameraRecord::kMaxRegions) regionIds[kept++] = id;
        }
        const float hold = version >= 18 ? Float(cursor) : 0.0f;
        // Distance takes precedence: when both bits are set, the regions are ignored.
        if (f & CAMF_SWITCH_DISTANCE) {
            record.flags |= CAMF_SWITCH_DISTANCE;
            record.switchDistance = distance;
        } else if (f & CAMF_SWITCH_REGIONS) {
            record.flags |= CAMF_SWITCH_REGIONS;
            for (int32_t i = 0; i < kept; ++i) {
                bool seen = false;
                // Repeated ids are stored once, so 7, 7, 9 adds 7 and 9.
                for (int32_t j = 0; j < record.regionCount; ++j) seen = seen || record.regions[j] == regionIds[i];
                if (!seen) record.regions[record.regionCount++] = regionIds[i];
            }
        }
        if (f & CAMF_RETURN_AFTER_HOLD) {
            record.flags |= CAMF_RETURN_AFTER_HOLD;
            record.holdTime = hold;
        }
        record.flags |= f & (CAMF_ONCE_ONLY | CAMF_SCREEN_NOISE);
    }
    if (kind == "CAMCHASEOBJ") {
        // From version 13 the text decides smoothing both ways, set or cleared; older records keep
        // the value they were created with.
        if (version >= 13) record.flags = (record.flags & ~CAMF_CHASE_SMOOTH) | (f & CAMF_CHASE_SMOOTH);
        // Unlike the blocks above, the second object's name is in the text only when its flag is
        // set, so it must not be read otherwise.
        if (f & CAMF_CHASE_SECOND) {
            record.flags |= CAMF_CHASE_SECOND;
            record.secondObject = FindObject(Word(cursor));
        }
    }
}
