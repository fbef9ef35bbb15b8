// owcam dump: the camera section's own words walked with the section's field tables and version
// gates into a description. The game keeps names only as hashes and drops the values of blocks
// whose flags are off (and the flags as written); the dump takes those from here, so what it
// prints builds back into the same section.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/owcam/CameraSectionWriter.h"

namespace camera_words {

class Walker {
public:
    explicit Walker(const std::string& text) : m_text(text) {}

    bool AtEnd() {
        SkipBlanks();
        return m_at >= m_text.size();
    }
    // A word as written without its quotes; a name is double-quoted or runs to a blank.
    std::string Word() {
        SkipBlanks();
        std::string word;
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            ++m_at;
            while (m_at < m_text.size() && m_text[m_at] != '"') word.push_back(m_text[m_at++]);
            if (m_at < m_text.size()) ++m_at;
        } else {
            while (m_at < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_at])))
                word.push_back(m_text[m_at++]);
        }
        return word;
    }
    int32_t Int() { return static_cast<int32_t>(std::strtol(Word().c_str(), nullptr, 10)); }
    float Float() { return std::strtof(Word().c_str(), nullptr); }
    FVEC3 Vec() {
        FVEC3 v;
        v.x = Float();
        v.y = Float();
        v.z = Float();
        return v;
    }
    // A count no larger than the characters left to hold its items.
    int32_t Count() {
        const int32_t count = Int();
        if (count < 0) return 0;
        const size_t left = m_text.size() - m_at;
        return static_cast<size_t>(count) > left ? static_cast<int32_t>(left) : count;
    }

private:
    void SkipBlanks() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    }
    const std::string& m_text;
    size_t m_at = 0;
};

inline void ReadPathWords(Walker& w, CameraPathDesc& path, bool railForm, int32_t version) {
    path.mode = static_cast<uint32_t>(w.Int());
    if (railForm) {
        const int32_t count = w.Count();
        for (int32_t i = 0; i < count && !w.AtEnd(); ++i) path.rail.push_back(w.Int());
        path.railRadius2 = w.Float();
        return;
    }
    path.startWaypoint = w.Int();
    if (version >= 15) path.delay = w.Float();
    if (version >= 16) path.offset = w.Float();
    if (version <= 40) w.Float();
    path.speed = w.Float();
}

inline void ReadCameraWords(Walker& w, CameraDesc& c, int32_t version) {
    c.name = w.Word();
    c.flags = static_cast<uint32_t>(w.Int());
    if (version >= 18 && version < 84) c.flags |= static_cast<uint32_t>(w.Int()) << 17;
    c.zone = w.Word();
    c.position = w.Vec();
    const bool chase = c.keyword == "CAMCHASEOBJ";
    if (c.keyword == "CAMFREE") {
        c.angles = w.Vec();
    } else if (c.keyword == "CAMTARGPOS") {
        c.target = w.Vec();
    } else if (c.keyword == "CAMTARGOBJ") {
        if (version >= 97) c.objectId = w.Int();
        else c.object = w.Word();
        c.lookOffset = w.Vec();
    } else {
        c.object = w.Word();
        c.chaseOffset = w.Vec();
        c.lookOffset = w.Vec();
    }
    if (!chase) {
        ReadPathWords(w, c.path, (c.flags & 0x2000000u) && version > 46, version);
        if (c.keyword == "CAMTARGPOS") ReadPathWords(w, c.targetPath, false, version);
        if (version >= 15) c.dollyDelay = w.Float();
        c.dollyDirection = w.Vec();
        c.dollyStart = w.Float();
        c.dollyEnd = w.Float();
        c.dollyDuration = w.Float();
    }
    if (version >= 15) c.zoomDelay = w.Float();
    c.fov = w.Float();
    c.zoomStart = w.Float();
    c.zoomTarget = w.Float();
    c.zoomDuration = w.Float();
    if (version >= 15) c.shakeDelay = w.Float();
    c.shakeAmplitude = w.Float();
    c.shakeDuration = w.Float();
    if (version >= 13) {
        c.switchDistance = w.Float();
        const int32_t regions = version >= 31 ? w.Count() : 1;
        for (int32_t i = 0; i < regions && !w.AtEnd(); ++i) c.regions.push_back(w.Int());
        if (version >= 18) c.holdTime = w.Float();
    }
    if (chase && (c.flags & 0x4000000u)) c.secondObject = w.Word();
}

// The section as written: the player view up to version 20, else every record up to "ENDC"
// (words between records that name no record kind are passed over, as the game does).
inline CameraSectionDesc ReadSectionWords(const std::string& text, int32_t version) {
    Walker w(text);
    CameraSectionDesc section;
    if (version >= 84) section.count = w.Int();
    if (version <= 20) {
        w.Word();
        section.playerZone = w.Word();
        section.playerPosition = w.Vec();
        section.playerAngles = w.Vec();
        return section;
    }
    while (!w.AtEnd()) {
        const std::string keyword = w.Word();
        if (keyword == "ENDC") break;
        if (keyword != "CAMFREE" && keyword != "CAMTARGPOS" && keyword != "CAMTARGOBJ" && keyword != "CAMCHASEOBJ")
            continue;
        section.cameras.emplace_back();
        section.cameras.back().keyword = keyword;
        ReadCameraWords(w, section.cameras.back(), version);
    }
    return section;
}

}  // namespace camera_words
