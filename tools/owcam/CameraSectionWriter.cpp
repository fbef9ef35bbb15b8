/*
 * Turns a CameraSectionDesc into the blank-separated words of a camera section. WriteCameraSection
 * picks the layout from the version and from each camera's keyword and flags, while the Put
 * helpers append single values to one growing string. Nothing in the output labels a field, so the
 * order of the calls and the version tests must stay in step with ReadSectionWords, or later words
 * land in the wrong fields. Up to version 20 only the player view is written and the camera list
 * is ignored.
 */
#include "tools/owcam/CameraSectionWriter.h"

#include <cstdio>

namespace camera_writer_file {
void Put(std::string& out, const char* text)
{
    out += text;
    out += ' ';
}
void PutInt(std::string& out, long long value) { Put(out, std::to_string(value).c_str()); }
void PutFloat(std::string& out, float value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
    Put(out, buffer);
}
void PutVec(std::string& out, const FVEC3& v)
{
    PutFloat(out, v.x);
    PutFloat(out, v.y);
    PutFloat(out, v.z);
}
// Quotes keep an empty name, or one with blanks, a single word; nothing is escaped, so a name must
// not hold a double quote.
void PutName(std::string& out, const std::string& name) { Put(out, ("\"" + name + "\"").c_str()); }

void PutPath(std::string& out, const CameraPathDesc& path, bool railForm, int32_t version)
{
    PutInt(out, path.mode);
    if (railForm) {
        PutInt(out, static_cast<long long>(path.rail.size()));
        for (int32_t id : path.rail) PutInt(out, id);
        PutFloat(out, path.railRadius2);
        return;
    }
    PutInt(out, path.startWaypoint);
    if (version >= 15) PutFloat(out, path.delay);
    if (version >= 16) PutFloat(out, path.offset);
    // Versions up to 40 have one more float here that CameraPathDesc does not keep; the reader
    // drops it too.
    if (version <= 40) PutFloat(out, 0.0f);
    PutFloat(out, path.speed);
}
}  // namespace camera_writer_file

std::string WriteCameraSection(const CameraSectionDesc& section, int32_t version)
{
    using namespace camera_writer_file;
    std::string out;
    if (version >= 84) {
        PutInt(out, section.count >= 0 ? section.count : static_cast<long long>(section.cameras.size()));
        out += '\n';
    }
    if (version <= 20) {
        // A placeholder for the word ReadSectionWords skips before the zone.
        PutInt(out, 0);
        PutName(out, section.playerZone);
        PutVec(out, section.playerPosition);
        PutVec(out, section.playerAngles);
        out += '\n';
        return out;
    }
    for (const CameraDesc& c : section.cameras) {
        Put(out, c.keyword.c_str());
        PutName(out, c.name);
        // The low 17 bits and the rest go out as two words: 0x2000000 becomes 0 and 256, and 256
        // << 17 gives it back.
        if (version >= 18 && version < 84) {
            PutInt(out, c.flags & 0x1FFFFu);
            PutInt(out, c.flags >> 17);
        } else {
            // Signed, so a set top bit prints as a negative number that still fits a 32-bit read.
            PutInt(out, static_cast<int32_t>(c.flags));
        }
        if (c.zone == "UNDEFINED") Put(out, "UNDEFINED");
        else PutName(out, c.zone);
        PutVec(out, c.position);
        const bool chase = c.keyword == "CAMCHASEOBJ";
        if (c.keyword == "CAMFREE") {
            PutVec(out, c.angles);
        } else if (c.keyword == "CAMTARGPOS") {
            PutVec(out, c.target);
        } else if (c.keyword == "CAMTARGOBJ") {
            if (version >= 97) PutInt(out, c.objectId);
            else PutName(out, c.object);
            PutVec(out, c.lookOffset);
        } else {
            PutName(out, c.object);
            PutVec(out, c.chaseOffset);
            PutVec(out, c.lookOffset);
        }
        if (!chase) {
            PutPath(out, c.path, (c.flags & 0x2000000u) && version > 46, version);
            if (c.keyword == "CAMTARGPOS") PutPath(out, c.targetPath, false, version);
            if (version >= 15) PutFloat(out, c.dollyDelay);
            PutVec(out, c.dollyDirection);
            PutFloat(out, c.dollyStart);
            PutFloat(out, c.dollyEnd);
            PutFloat(out, c.dollyDuration);
        }
        if (version >= 15) PutFloat(out, c.zoomDelay);
        PutFloat(out, c.fov);
        PutFloat(out, c.zoomStart);
        PutFloat(out, c.zoomTarget);
        PutFloat(out, c.zoomDuration);
        if (version >= 15) PutFloat(out, c.shakeDelay);
        PutFloat(out, c.shakeAmplitude);
        PutFloat(out, c.shakeDuration);
        if (version >= 13) {
            PutFloat(out, c.switchDistance);
            if (version >= 31) {
                PutInt(out, static_cast<long long>(c.regions.size()));
                for (int32_t id : c.regions) PutInt(out, id);
            } else {
                // Versions 13 to 30 hold exactly one region, so an empty list writes 0 and further
                // regions are dropped.
                PutInt(out, c.regions.empty() ? 0 : c.regions[0]);
            }
            if (version >= 18) PutFloat(out, c.holdTime);
        }
        if (chase && (c.flags & 0x4000000u)) PutName(out, c.secondObject);
        out += '\n';
    }
    out += "ENDC\n";
    return out;
}
