// The key-animation file (".kan") written from a plain description: an 8-byte block header
// before the animation block, before each track block, before each 64-byte influence block and
// before each key block, none before the array of influence hashes. Written from the format's
// tables, independently of the game's reader; shared by the animation tool and the tests.
#pragma once

#include "Core/ByteStream.h"

#include <cstdint>
#include <vector>

namespace kanwriter {

struct Key {
    uint32_t flags = 0;
    float envelope[6] = {0.4f, 0.4f, 0.2f, 0.2f, 0.2f, 0.2f};  // fade-in end, fade-out start, eases
    float startTime = 0.0f;
    float duration = 1.0f;
    float angles[3] = {0.0f, 0.0f, 0.0f};  // degrees
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

struct Track {
    uint32_t flags = 0;
    float delayMin = -1.0f;
    float delayMax = 0.0f;
    uint32_t nameHash = 0;
    std::vector<uint32_t> influences;  // node name hashes
    std::vector<Key> keys;
};

struct Anim {
    std::vector<Track> tracks;
};

// The counts written may be overridden to make lying files for the reader's tests.
struct Lies {
    int32_t trackCount = -1;  // -1: the real count
    int32_t keyCount = -1;
    int32_t influenceCount = -1;
};

inline void BlockHeader(ByteWriter& out, uint32_t tag) {
    out.U32(tag);
    out.U32(0);
}

inline std::vector<uint8_t> KanImage(const Anim& anim, const Lies& lies = {}) {
    ByteWriter out;
    BlockHeader(out, 0x4E414B);
    out.Zeros(64);
    out.U32(0);
    out.U32(static_cast<uint32_t>(lies.trackCount >= 0 ? lies.trackCount : static_cast<int32_t>(anim.tracks.size())));
    for (const Track& track : anim.tracks) {
        BlockHeader(out, 1);
        out.Zeros(64);
        out.U32(track.flags);
        out.F32(track.delayMin);
        out.F32(track.delayMax);
        out.U32(track.nameHash);
        out.U32(static_cast<uint32_t>(lies.keyCount >= 0 ? lies.keyCount : static_cast<int32_t>(track.keys.size())));
        out.U32(static_cast<uint32_t>(lies.influenceCount >= 0 ? lies.influenceCount
                                                                : static_cast<int32_t>(track.influences.size())));
        for (uint32_t hash : track.influences) out.U32(hash);
        for (size_t i = 0; i < track.influences.size(); ++i) {
            BlockHeader(out, 2);
            out.Zeros(64);
        }
        for (const Key& key : track.keys) {
            BlockHeader(out, 3);
            out.U32(key.flags);
            out.U32(0);
            for (float value : key.envelope) out.F32(value);
            out.F32(key.startTime);
            out.F32(key.duration);
            for (float value : key.angles) out.F32(value);
            out.Zeros(16);
            for (float value : key.position) out.F32(value);
            for (float value : key.scale) out.F32(value);
        }
    }
    return out.Buffer();
}

}  // namespace kanwriter
