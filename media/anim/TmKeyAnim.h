// Key animations (".kan"): a few named nodes moved on top of the skeletal animation. A key
// animation holds tracks; a track lists the nodes it moves (its influences) and timed keys, each
// a transition over its duration, shaped by an ease envelope, towards a rotation, a position and
// a scale. Track players (CTmTrackPlayer) play them into a node-override list.
#pragma once

#include "Core/FadeEnvelope.h"
#include "Core/Quaternion.h"
#include "Core/Vector.h"

#include <cstddef>
#include <cstdint>

// Key flags.
constexpr uint32_t TMKEY_POSITION = 0x1;
constexpr uint32_t TMKEY_ROTATION = 0x2;
constexpr uint32_t TMKEY_SCALE = 0x4;
constexpr uint32_t TMKEY_RESTART = 0x10;
constexpr uint32_t TMKEY_AXIS_XZY = 0x40;
constexpr uint32_t TMKEY_AXIS_YXZ = 0x80;
constexpr uint32_t TMKEY_AXIS_YZX = 0x100;
constexpr uint32_t TMKEY_AXIS_ZXY = 0x200;
constexpr uint32_t TMKEY_AXIS_ZYX = 0x400;
constexpr uint32_t TMKEY_NEGATE_XZ = 0x800;
constexpr uint32_t TMKEY_NEGATE_Y = 0x1000;
constexpr uint32_t TMKEY_SKIPPED = 0x8000;
// The axis bits a player takes from the key it plays.
constexpr uint32_t TMKEY_AXIS_BITS = 0x7c0 | 0x3800;

// Track flags.
constexpr uint32_t TMTRACK_REPEAT = 0x1;
constexpr uint32_t TMTRACK_DISABLED = 0x10;

// The vector with the negations of the flags applied (x and z for 0x800, y for 0x1000), then
// reordered by the first axis-order flag present (0x40, 0x80, 0x100, 0x200, 0x400 in that order).
FVEC3 TmConvertAxes(const FVEC3& in, uint32_t flags);

// A newly made key or player starts with this envelope: fade-in end 0.4, fade-out start 0.4,
// both eases 0.2, 0.2.
void TmDefaultEnvelope(CFadeEnvelope& envelope);

struct CTmKey {
    CTmKey() { TmDefaultEnvelope(envelope); }

    uint32_t flags = 0;
    CFadeEnvelope envelope;
    float startTime = 0.0f;
    float duration = 0.0f;
    FQUAT rotation;
    FVEC3 position;
    FVEC3 scale{1.0f, 1.0f, 1.0f};
    CTmKey* next = nullptr;
};

struct CTmKeyTrack {
    CTmKeyTrack() = default;
    ~CTmKeyTrack();
    CTmKeyTrack(const CTmKeyTrack&) = delete;
    CTmKeyTrack& operator=(const CTmKeyTrack&) = delete;

    // A player holds two influences; a track that lists more binds its first two.
    static constexpr int kMaxBoundInfluences = 2;

    void AppendKey(CTmKey* key);

    uint32_t nameHash = 0;
    uint32_t flags = 0;
    float delayMin = 0.0f;
    float delayMax = 0.0f;
    int32_t keyCount = 0;
    CTmKey* firstKey = nullptr;
    CTmKey* lastKey = nullptr;
    int32_t influenceCount = 0;
    uint32_t* influences = nullptr;  // node name hashes (CalcHash of the node name)
    CTmKeyTrack* next = nullptr;
};

class CTmKeyAnim {
public:
    // Sizes of the file's blocks; every block is preceded by an 8-byte header.
    static constexpr size_t kBlockHeaderBytes = 8;
    static constexpr size_t kAnimBlockBytes = 72;
    static constexpr size_t kTrackBlockBytes = 88;
    static constexpr size_t kInfluenceBlockBytes = 64;
    static constexpr size_t kKeyBlockBytes = 92;

    CTmKeyAnim();
    ~CTmKeyAnim();
    CTmKeyAnim(const CTmKeyAnim&) = delete;
    CTmKeyAnim& operator=(const CTmKeyAnim&) = delete;

    // Reads the file through the file layer; the name hash comes from the file name. 1, or 0
    // (reported) when the file cannot be loaded or is damaged.
    int Read(const char* fileName);
    // Reads a file image. 0 (reported) when a block is cut short or a count cannot fit in the
    // bytes left; keys with values that are not finite are dropped with a report.
    int ReadImage(const uint8_t* data, size_t size);
    void Purge();

    uint32_t nameHash;
    int32_t trackCount = 0;
    CTmKeyTrack* firstTrack = nullptr;
    CTmKeyTrack* lastTrack = nullptr;
    CTmKeyAnim* next = nullptr;
};
