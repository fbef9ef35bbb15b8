// The three animation files written from a plain description: the ".prs" text (bounds section,
// then one section of keys per bone track), the ".prb" cache image (header, bounds, events,
// track offsets, track headers with their keys) and the ".aed" event list. Written from the
// formats' tables, independently of the game's readers; shared by the animation tool and the
// tests.
#pragma once

#include "Core/ByteStream.h"
#include "Core/Hash.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace animwriter {

struct Key {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
};

struct Track {
    std::string name;
    std::string parent = "NULL";
    int frameRate = 30;
    std::vector<Key> keys;
};

struct Bounds {
    float minimum[3] = {0.0f, 0.0f, 0.0f};
    float maximum[3] = {0.0f, 0.0f, 0.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

struct Event {
    int type = 0;
    float time = 0.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};  // kept for type 1 only
};

struct Anim {
    int version = 1;
    std::vector<Bounds> bounds;
    std::vector<Track> tracks;
    int eventsInSeconds = 1;
    std::vector<Event> events;
};

inline std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A track's name hash: the case-sensitive hash of the name in upper case.
inline uint32_t TrackHash(const std::string& name) { return CalcHash(Upper(name).c_str()); }

inline uint32_t TrackFlags(const std::string& name) {
    return 0x1u | (Upper(name).find("CONNECTOR") != std::string::npos ? 0x2u : 0u);
}

// The largest key count, at least 1 when there are tracks.
inline int FrameCount(const Anim& anim) {
    if (anim.tracks.empty()) return 0;
    size_t most = 1;
    for (const Track& t : anim.tracks) most = std::max(most, t.keys.size());
    return static_cast<int>(most);
}

// Fixed notation (the game's number scanner reads no exponents), trailing zeros dropped.
inline std::string Number(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", static_cast<double>(v));
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

inline std::string Triple(const float* v) { return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]); }

inline std::string PrsText(const Anim& anim) {
    std::string out = "Version " + std::to_string(anim.version) + "\n";
    out += "Tracks " + std::to_string(anim.tracks.size()) + "\n";
    if (anim.tracks.empty()) return out;
    out += "BoundsData {\n  Count " + std::to_string(anim.bounds.size()) + "\n  BoundsInfo {\n";
    for (const Bounds& b : anim.bounds) {
        out += "    Frame 0\n    Box " + Triple(b.minimum) + "\n      " + Triple(b.maximum) + "\n";
        out += "    Spare 0\n    Centre " + Triple(b.centre) + "\n    Radius " + Number(b.radius) + "\n";
    }
    out += "  }\n}\n";
    for (const Track& t : anim.tracks) {
        out += "Track {\n  Name \"" + t.name + "\"\n  Parent \"" + t.parent + "\"\n";
        out += "  Keys " + std::to_string(t.keys.size()) + "\n  Rate " + std::to_string(t.frameRate) + "\n";
        out += "  PRSInfo {\n";
        for (const Key& k : t.keys) {
            out += "    Pos " + Triple(k.position) + " Rot 0 0 0 Scl " + Triple(k.scale) + " Quat " +
                   Triple(k.rotation) + " " + Number(k.rotation[3]) + "\n";
        }
        out += "  }\n}\n";
    }
    return out;
}

inline std::string AedText(const Anim& anim) {
    std::string out = "1\n" + std::to_string(anim.eventsInSeconds) + "\n" + std::to_string(anim.events.size()) + "\n";
    for (const Event& e : anim.events) {
        out += std::to_string(e.type) + " " + Number(e.time);
        if (e.type == 1) out += " " + Triple(e.position);
        out += "\n";
    }
    return out;
}

// The 160-byte bounds record: the box (corners, half extents of at least 1, centre, six
// inward planes through the corners), then the sphere.
inline void WriteBounds(ByteWriter& out, const Bounds& b) {
    float half[3], centre[3];
    for (int i = 0; i < 3; ++i) {
        half[i] = (b.maximum[i] - b.minimum[i]) * 0.5f;
        centre[i] = b.minimum[i] + half[i];
        if (half[i] < 1.0f) half[i] = 1.0f;
    }
    for (float v : b.minimum) out.F32(v);
    for (float v : b.maximum) out.F32(v);
    for (float v : half) out.F32(v);
    for (float v : centre) out.F32(v);
    const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int p = 0; p < 6; ++p) {
        const float* corner = (p % 2 == 0) ? b.minimum : b.maximum;
        const float* n = normals[p];
        for (int i = 0; i < 3; ++i) out.F32(n[i]);
        out.F32(-(n[0] * corner[0] + n[1] * corner[1] + n[2] * corner[2]));
    }
    for (float v : b.centre) out.F32(v);
    out.F32(b.radius);
}

inline std::vector<uint8_t> PrbBytes(const Anim& anim) {
    ByteWriter out;
    const uint32_t tracks = static_cast<uint32_t>(anim.tracks.size());
    out.I32(anim.version);
    out.U32(tracks);
    out.U32(static_cast<uint32_t>(anim.bounds.size()));
    out.U32(static_cast<uint32_t>(anim.events.size()));
    out.I32(FrameCount(anim));
    out.I32(anim.eventsInSeconds);
    out.Zeros(8);
    for (const Bounds& b : anim.bounds) WriteBounds(out, b);
    for (const Event& e : anim.events) {
        out.I32(e.type);
        out.F32(e.time);
        out.U32(0);  // callback
        out.U32(0);  // spare
        for (int i = 0; i < 3; ++i) out.F32(e.type == 1 ? e.position[i] : 0.0f);
        out.Zeros(8);  // spare words
        out.U32(0);    // next
    }
    uint32_t offset = static_cast<uint32_t>(32 + 160 * anim.bounds.size() + 40 * anim.events.size() + 4 * tracks);
    for (const Track& t : anim.tracks) {
        out.U32(offset);
        offset += static_cast<uint32_t>(16 + 40 * t.keys.size());
    }
    for (const Track& t : anim.tracks) {
        out.U32(TrackHash(t.name));
        out.U32(TrackFlags(t.name));
        out.U16(static_cast<uint16_t>(t.keys.size()));
        out.U16(static_cast<uint16_t>(t.frameRate));
        out.U32(0xFFFFFFFFu);
        for (const Key& k : t.keys) {
            for (float v : k.position) out.F32(v);
            for (float v : k.scale) out.F32(v);
            for (float v : k.rotation) out.F32(v);
        }
    }
    return out.Buffer();
}

}  // namespace animwriter
