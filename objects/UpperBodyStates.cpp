/*
 * Defines the constant table that describes each upper-body state, and computes a checksum over
 * it. A row's first number depends on its second: with 1 it is an animation slot, with 2 an
 * animation number of the held weapon. The checksum takes the rows and columns in a fixed order,
 * so it depends on where a value stands as well as on the value.
 */
#include "objects/UpperBodyStates.h"

// Slot numbers of the animation-slot table the rows name.
namespace upperbodystates {
// Marks a row without an animation. Zero could not serve, because row 2 uses weapon animation 0.
constexpr int32_t kNone = 491;
constexpr int32_t kStopSignal = 71;
constexpr int32_t kUseComms = 109;
constexpr int32_t kCrawlingUseComms = 123;
constexpr int32_t kKneelingDiscardLaw = 108;
constexpr int32_t kCrawlingDiscardLaw = 127;
constexpr int32_t kSalute = 159;
constexpr int32_t kLookBack = 173;
constexpr int32_t kLookLeft = 184;
constexpr int32_t kLookRight = 185;
constexpr int32_t kLookOver = 186;
constexpr int32_t kLookOverProne = 189;
constexpr int32_t kLighter = 195;
constexpr int32_t kPushDoor = 239;
constexpr int32_t kHoldBox = 353;
constexpr int32_t kLinkOfficerWalk = 362;
constexpr int32_t kSpanner = 464;
constexpr int32_t kBikeTurnBackUp = 487;
}  // namespace upperbodystates

using namespace upperbodystates;

// A row's position is its state number, so inserting or removing one renumbers all that follow.
// Row 19, for example, plays slot 109 once with BlendIn 1, and row 20 differs only in BlendIn 0. A
// row too many does not compile, but a row too few leaves zeros at the end.
const UpperBodyStateInfo UpperBodyStateTable[kUpperBodyStateCount] = {
    {kNone, 1, 1, 0, 0},               // 0 (none)
    {8, 2, 5, 1, 1},                   // 1 weapon animation 8
    {0, 2, 5, 0, 1},                   // 2 weapon animation 0
    {9, 2, 5, 1, 1},                   // 3 weapon animation 9
    {1, 2, 5, 0, 1},                   // 4 weapon animation 1
    {4, 2, 5, 1, 1},                   // 5 weapon animation 4
    {5, 2, 5, 0, 1},                   // 6 weapon animation 5
    {kNone, 1, 2, 0, 1},               // 7 (none)
    {2, 2, 5, 0, 1},                   // 8 weapon animation 2
    {kNone, 1, 2, 0, 1},               // 9 (none)
    {3, 2, 5, 1, 1},                   // 10 weapon animation 3
    {7, 2, 5, 1, 1},                   // 11 weapon animation 7
    {kStopSignal, 1, 5, 1, 0},         // 12 STANDING_GIVE_STOP_SIGNAL
    {kNone, 1, 2, 0, 0},               // 13 (none)
    {2, 2, 5, 0, 0},                   // 14 weapon animation 2
    {kNone, 1, 2, 0, 1},               // 15 (none)
    {kNone, 1, 2, 0, 1},               // 16 (none)
    {kNone, 1, 2, 0, 1},               // 17 (none)
    {kNone, 1, 2, 0, 1},               // 18 (none)
    {kUseComms, 1, 5, 1, 1},           // 19 USE_COMMS
    {kUseComms, 1, 5, 0, 1},           // 20 USE_COMMS
    {kCrawlingUseComms, 1, 5, 1, 1},   // 21 CRAWLING_USE_COMMS
    {kCrawlingUseComms, 1, 5, 0, 1},   // 22 CRAWLING_USE_COMMS
    {kKneelingDiscardLaw, 1, 5, 1, 0}, // 23 KNEELING_DISCARD_LAW
    {kCrawlingDiscardLaw, 1, 5, 1, 0}, // 24 CRAWLING_DISCARD_LAW
    {6, 2, 5, 0, 1},                   // 25 weapon animation 6
    {kSalute, 1, 5, 1, 0},             // 26 SALUTE
    {kLookBack, 1, 5, 0, 0},           // 27 LOOK_BACK
    {kLookLeft, 1, 5, 0, 0},           // 28 LOOK_LEFT
    {kLookRight, 1, 5, 0, 0},          // 29 LOOK_RIGHT
    {kLookOver, 1, 5, 0, 0},           // 30 LOOK_OVER
    {kLookOverProne, 1, 5, 1, 0},      // 31 LOOK_OVER_PRONE
    {kLighter, 1, 5, 1, 0},            // 32 USE_LIGHTER_UPPER_BODY
    {kPushDoor, 1, 5, 1, 0},           // 33 PUSH_DOOR
    {kHoldBox, 1, 4, 0, 0},            // 34 HOLD_BOX
    {kLinkOfficerWalk, 1, 5, 1, 0},    // 35 LINK_OFFICER_WALK
    {10, 2, 5, 1, 1},                  // 36 weapon animation 10
    {11, 2, 5, 0, 1},                  // 37 weapon animation 11
    {12, 2, 5, 1, 1},                  // 38 weapon animation 12
    {2, 2, 5, 0, 1},                   // 39 weapon animation 2
    {kSpanner, 1, 5, 0, 1},            // 40 RUN_HIT_WITH_SPANNER
    {kBikeTurnBackUp, 1, 3, 0, 0},     // 41 BIKE_TURN_BACK_UP
    {kNone, 1, 0, 1, 0},               // 42 (none)
};

uint32_t UpperBodyStateTableChecksum()
{
    // Unsigned arithmetic matters here: the multiplications overflow constantly and must wrap
    // modulo 2^32.
    uint32_t hash = 2166136261u;
    // Feeds one value as four bytes, lowest first. Shifting instead of reading memory gives the
    // same result on any byte order: 491 is 0x1EB and goes in as EB, 01, 00, 00.
    auto word = [&hash](int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        for (int b = 0; b < 4; ++b) {
            hash ^= (v >> (8 * b)) & 0xFFu;
            hash *= 16777619u;
        }
    };
    // Naming the columns keeps struct padding out of the hash; a new column must be added here
    // too, or it goes unchecked.
    for (const UpperBodyStateInfo& row : UpperBodyStateTable) {
        word(row.AnimIndex);
        word(row.AnimSource);
        word(row.PlayKind);
        word(row.BlendIn);
        word(row.AimPose);
    }
    return hash;
}
