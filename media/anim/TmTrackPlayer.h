// Plays one key track (or serves as a direct control without keys) into a node-override list:
// every update computes one matrix from its current rotation, position and scale and writes it
// into the override entries of its nodes.
#pragma once

#include "Core/FadeEnvelope.h"
#include "Core/Quaternion.h"
#include "Core/Vector.h"

#include <cstdint>

class CAnimInstance;
class CNodeOverrideList;
struct CTmKey;
struct CTmKeyTrack;

// Player flags (besides the key's axis bits and TMKEY_RESTART).
constexpr uint32_t TMPLAY_POSITION = 0x1;
constexpr uint32_t TMPLAY_ROTATION = 0x2;
constexpr uint32_t TMPLAY_SCALE = 0x4;
constexpr uint32_t TMPLAY_HOLD = 0x10;
constexpr uint32_t TMPLAY_COMPLETED = 0x4000;

// Player states.
constexpr uint32_t TMSTATE_REPEAT = 0x1;
constexpr uint32_t TMSTATE_FINISHED = 0x4;
constexpr uint32_t TMSTATE_ANIMATED = 0x8;

class CTmTrackPlayer {
public:
    static constexpr int kMaxInfluences = 2;

    CTmTrackPlayer();

    // Stores both and installs the list as the instance's node overrides.
    void SetTarget(CAnimInstance* instanceValue, CNodeOverrideList* overridesValue);
    void SetInfluenceCount(int n);
    void SetInfluence(int i, int listIndex, uint32_t nodeHash);
    // Binds a track: its flags, delays and (for an enabled track) an override entry per node.
    void SetKeyTrack(CTmKeyTrack* trackValue);

    void SetRotationTarget(const FQUAT& rotation);
    void SetPositionTarget(const FVEC3& position);
    void SetScaleTarget(const FVEC3& scaleValue);
    // Sets the current rotation directly from angles in degrees (through the axis conversion
    // when convert is nonzero); direct controls are driven this way.
    void SetRotation(const FVEC3& angles, int convert);
    void Stop(int finish);
    // Eases every channel back to rest over duration seconds from the clock's time.
    void Reset(uint32_t clock, float durationValue);
    void StartTransition(uint32_t clock);
    void Restart(uint32_t clock);
    // Back to rest at once.
    void ToRest();
    void Update(uint32_t clock);

    uint32_t nameHash = 0;
    uint32_t flags = 0;
    CAnimInstance* instance = nullptr;
    CFadeEnvelope envelope;
    CNodeOverrideList* overrides = nullptr;
    int32_t influenceCount = 0;
    uint32_t nodeHashes[kMaxInfluences] = {0, 0};
    int32_t listIndices[kMaxInfluences] = {0, 0};
    float duration = 1.0f;
    float transitionStart = 0.0f;
    float lastEased = 0.0f;
    FQUAT toRotation, curRotation, fromRotation;
    FVEC3 toPosition, curPosition, fromPosition;
    FVEC3 toScale{1.0f, 1.0f, 1.0f}, curScale{1.0f, 1.0f, 1.0f}, fromScale{1.0f, 1.0f, 1.0f};
    uint32_t state = 0;
    float delayMin = 0.0f;
    float delayMax = 0.0f;
    CTmKeyTrack* track = nullptr;
    CTmKey* currentKey = nullptr;
    CTmKey* nextKey = nullptr;
    float trackStart = 0.0f;
    CTmTrackPlayer* next = nullptr;

private:
    void RestartAt(float now);
    void ApplyKey(CTmKey* key, float now);
    void WriteMatrix(float now);
};

// The clock's milliseconds as seconds.
inline float TmSeconds(uint32_t clock) { return static_cast<float>(clock) * 0.001f; }
