// Drives the key-animated nodes of one animated instance: a set of track players writing into
// one node-override list. Embedded in the unit that owns the instance.
#pragma once

#include "media/anim/NodeOverrideList.h"

#include <cstdint>

class CAnimInstance;
class CTmTrackPlayer;

class CTmController {
public:
    CTmController() = default;
    ~CTmController();
    CTmController(const CTmController&) = delete;
    CTmController& operator=(const CTmController&) = delete;

    // A new player that plays keys in time.
    CTmTrackPlayer* AddTrack(const char* name);
    // A new player that only re-applies the values set on it (heads and torsos turned by units).
    CTmTrackPlayer* AddControlTrack(const char* name);
    void Start(uint32_t clock);
    void Update(uint32_t clock);
    void Purge();

    CAnimInstance* instance = nullptr;
    CNodeOverrideList overrides;
    CTmTrackPlayer* firstTrack = nullptr;
    CTmTrackPlayer* lastTrack = nullptr;

private:
    CTmTrackPlayer* Append(const char* name, uint32_t stateValue);
};
