// The soldier's upper-body states: one row per state of the arms' layer (animation layer 1 of the
// model) over the whole-body movement state, fixing its animation, how the layer plays it and
// whether it is a weapon-holding pose.
#pragma once

#include <cstdint>

constexpr int32_t kUpperBodyStateCount = 43;

struct UpperBodyStateInfo {
    int32_t AnimIndex;   // read through AnimSource; 491 none
    int32_t AnimSource;  // 1 animation slot, 2 the held weapon's own animation number
    int32_t PlayKind;    // 0 clear, 1 clear with the soldier's blend flag, 2 untouched, 3 hold, 4 loop, 5 once
    int32_t BlendIn;
    int32_t AimPose;
};

extern const UpperBodyStateInfo UpperBodyStateTable[kUpperBodyStateCount];

// FNV-1a over every column of every row as little-endian 32-bit words (the transcription check).
uint32_t UpperBodyStateTableChecksum();
