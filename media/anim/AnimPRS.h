// A skeletal animation loaded from its files: one key track per bone, a bounds record per frame
// and a list of timed events. The text source ".prs" is read in the section syntax of the model
// sources; its binary cache ".prb" (the same content with offsets in place of pointers) is read
// field by field and checked against the file before anything is made; the optional ".aed"
// replaces the events. An animation is loaded once and shared by every instance that plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/PRSKey.h"
#include "world/EnvObject.h"

class CAnimInstance;
struct AnimEvent;

using AnimEventCallback = void (*)(AnimEvent* event, CAnimInstance* instance);

// Track flags.
constexpr uint32_t PRSANIM_RETAINED = 0x1;
constexpr uint32_t PRSANIM_CONNECTOR = 0x2;

// Sizes of the cache file's records.
constexpr size_t kPrbHeaderBytes = 32;
constexpr size_t kPrbBoundsBytes = 160;
constexpr size_t kPrbEventBytes = 40;
constexpr size_t kPrbTrackHeaderBytes = 16;
constexpr size_t kPrbKeyBytes = 40;

// In the cache an event takes 40 bytes: type, time, the callback word, a spare word, the
// position, two spare words and the next word.
struct AnimEvent {
    int32_t type = 0;
    float time = 0.0f;                   // seconds or frames, as the animation says
    AnimEventCallback callback = nullptr;
    FVEC3 position{};                    // type 1 only
    AnimEvent* next = nullptr;
};

// One bone track.
class CPRSAnim {
public:
    uint32_t nameHash = 0;  // of the node name in upper case
    uint32_t flags = 0;
    uint16_t keyCount = 0;
    uint16_t frameRate = 0;
    std::vector<PRSKey> keys;
};

class CAnim {
public:
    CAnim() = default;
    ~CAnim();
    CAnim(const CAnim&) = delete;
    CAnim& operator=(const CAnim&) = delete;

    // Reads the animation of a ".prs" path (the cache first where the filing system asks for
    // it, then the text, writing the cache after). 1, or 0 when nothing usable was read.
    int Read(const char* fileName);
    // Replaces the events by the ".aed" file's: 1 when read or when there is no file, 0 when it
    // cannot be read (the events are then as they were).
    int ReadAnimEvents(const char* fileName);
    void AddAnimEvent(const AnimEvent& record);
    // Writes the cache file through a temporary file renamed into place; 0 when it cannot.
    int WriteCache(const char* fileName) const;
    // 0 when the file is missing or fails a check (reported; nothing is kept).
    int ReadCache(const char* fileName);

    // The readers of the three formats over text or bytes already loaded (the file readers
    // above and the fuzz targets use them). Each leaves the animation empty when it fails.
    int ParseText(const char* text);
    int ParseCache(const uint8_t* data, size_t size);
    int ParseEvents(const char* text);
    // The cache image of the animation as it stands.
    std::vector<uint8_t> CacheImage() const;

    // Frees tracks, bounds and events.
    void FreeContents();
    void FreeEvents();

    uint32_t nameHash = 0;
    int32_t version = 0;
    int32_t trackCount = 0;
    int32_t frameCount = 0;
    float frameRate = 2.0f;
    std::vector<CPRSAnim> tracks;
    int32_t boundsCount = 0;
    std::vector<BoundRecord> bounds;
    int32_t eventCount = 0;
    int32_t eventsInSeconds = 1;
    AnimEvent* events = nullptr;
    CAnim* next = nullptr;
};

// The name hash of an animation file: the case-sensitive hash of its base name.
uint32_t AnimNameHash(const char* fileName);
