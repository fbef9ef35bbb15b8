// One animation layer of an animated instance: the animation it plays, a floating-point frame,
// a loop count, a blend towards a newly started animation (or a fade out when stopped with a
// blend), the animation's timed events, and a remap table that says which track drives each
// node index of the instance's object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader;
class ByteWriter;
class CAnim;
class CAnimInstance;
class CEnvObject;
struct AnimEvent;

// Loop-count sentinels.
constexpr int32_t kAnimLoopForever = -99999;
constexpr int32_t kAnimLoopHold = -99998;  // the owner sets the frame

// Layer flags.
constexpr uint8_t ANIMDATA_BLENDING = 0x1;
constexpr uint8_t ANIMDATA_FADING = 0x2;   // stopped with a blend
constexpr uint8_t ANIMDATA_PLAYING = 0x4;
constexpr uint8_t ANIMDATA_PASSEND = 0x8;  // a pass reached its end

constexpr uint8_t kNoTrack = 255;
constexpr size_t kAnimDataSaveBytes = 40;

class CAnimData {
public:
    CAnimData() = default;
    ~CAnimData() = default;
    CAnimData(const CAnimData&) = delete;
    CAnimData& operator=(const CAnimData&) = delete;

    void Free();
    // count entries, entry i = i.
    void CreateRemapTable(int count);
    // Fills one entry per node index of the object (the table is made when it has another size).
    void BuildRemap(const CEnvObject* object, int boneCount, const CAnim* animation);
    // The track that drives the node index, or 255 (none; also for an index outside the table).
    int GetTrack(int nodeIndex) const;
    int RemapSize() const { return static_cast<int>(remap.size()); }

    int Play(CAnimInstance* instance, CAnim* animation, int32_t loopCount, int blend, float rate);
    int PlayFrom(CAnimInstance* instance, CAnim* animation, int32_t loopCount, float startOffset, int blend,
                 float rate);
    // One step of the game clock's frame time; see AdvanceBy.
    int Advance(int& changed);
    // One step of dt seconds: changed becomes 1 when the frame moved or the layer stopped;
    // 0 when the layer is not playing or has just stopped, else 1.
    int AdvanceBy(float dt, int& changed);
    void ResetEvents();
    void FireEvents(CAnimInstance* instance);

    // The 40-byte save record; each returns the position after it.
    size_t Save(ByteWriter& out) const;
    size_t Load(ByteReader& in);

    bool IsPlaying() const { return (flags & ANIMDATA_PLAYING) != 0; }
    bool IsBlending() const { return (flags & ANIMDATA_BLENDING) != 0; }
    bool IsFading() const { return (flags & ANIMDATA_FADING) != 0; }

    CAnim* anim = nullptr;
    float targetFrame = 0.0f;
    float frame = 0.0f;  // while blending, the blend weight 0..1
    float frameDelta = 0.0f;
    int32_t loops = 0;
    float blendRate = 0.0f;
    AnimEvent* nextEvent = nullptr;
    float prevEventTime = 0.0f;
    float speed = 0.0f;
    std::vector<uint8_t> remap;
    uint8_t flags = 0;
};
