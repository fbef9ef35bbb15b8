// The blocks of the save chain that the shell writes and reads itself: one record per live object
// (soldiers, guard dogs, vehicles, features, buildings, items, weapons, doors), the
// player-detection monitor, the breakable instances and the seat table. References to objects
// are kept as object ids (-1 none) and instances as instance ids (0 none), looked up again on load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CDetectionMonitor;
class CHLO;
struct SeatTable;

// Object types that have a save record, in the order their records follow each other.
constexpr int kSavedHLOTypeCount = 8;
extern const int32_t kSavedHLOTypes[kSavedHLOTypeCount];
constexpr int32_t kHLOTypeCount = 16;

constexpr size_t kHLOCommonSize = 100;
constexpr size_t kMonitorRecordSize = 116;
constexpr size_t kBreakableRecordSize = 8;
constexpr size_t kSeatRecordSize = 384;

// The bytes of one record of a type (common part and the kind's sections); 0 for the types that
// write nothing.
uint32_t HLORecordSize(int32_t type);

// Instance flags that choose what is saved.
constexpr uint32_t kInstanceNotSaved = 0x20000;
constexpr uint32_t kInstanceBreakable = 0x400000;

// The common part of every object record. When parentInstanceId is 0 the owner restores nothing
// after it; the other rules of the restore (activation first, the kept hidden bits of the state
// flags, the cleared no-collision bit) are the object code's.
struct HLOCommonState {
    int32_t id = -1;
    int32_t type = 0;
    uint8_t player = 0;
    uint32_t hloFlags = 0;          // bit 0: active
    uint32_t parentInstanceId = 0;
    uint32_t zoneSourceId = 0;
    FVEC3 lastPosition;
    uint32_t words[2] = {};         // the object's activation time and its timer
    uint32_t instanceFlags = 0;
    uint32_t stateFlags = 0;
    uint32_t rotationOrder = 0;
    FVEC3 position;
    FVEC3 rotation;                 // degrees
    FVEC3 scale;
    uint32_t animationFrame = 0;
};

// A vector as three floats (x, y, z).
void WriteSaveVec3(ByteWriter& out, const FVEC3& v);
FVEC3 ReadSaveVec3(ByteReader& in);
void WriteHLOCommon(ByteWriter& out, const HLOCommonState& state);
HLOCommonState ReadHLOCommon(ByteReader& in);

// Records written per type by one save walk.
struct HLOSaveCounts {
    uint16_t perType[kHLOTypeCount] = {};
};

// One object's record; nothing for the types without one. False when the writer ran out of room
// or the object's sections did not match its record size.
bool saveHLOState(const CHLO* hlo, ByteWriter& out);
// The object walk: every saved object, type after type; counts what it wrote.
bool saveHLOs(ByteWriter& out, HLOSaveCounts& counts);
// Reads as many records of each type as counted; a record whose object is gone (or is now of
// another type) is skipped by its size.
void restoreHLOs(ByteReader& in, const HLOSaveCounts& counts);
// Whether the object records the counts announce lie at `start` of the image: each names its own
// type and an object, and the monitor's block behind them has its never-saved vehicle cursor (-1)
// where it belongs. Counts that do not match the records shift everything behind them.
bool SavedObjectRecordsFit(const uint8_t* image, size_t size, const HLOSaveCounts& counts, size_t start);
// The same for some start from `first` to `last`, the first found written to `start` when given:
// the blocks before the records (the level's and the spawn system's) have sizes only their owners
// know.
bool FindSavedObjectRecords(const uint8_t* image, size_t size, const HLOSaveCounts& counts, size_t first, size_t last,
                            size_t* start = nullptr);

bool saveMonitor(const CDetectionMonitor* monitor, ByteWriter& out);
// Reads the monitor's block; with no monitor the block is skipped.
void restoreMonitor(CDetectionMonitor* monitor, ByteReader& in);

// The instances whose health is saved: no owner object, breakable, not flagged not-saved.
int32_t countBreakables();
bool saveBreakables(ByteWriter& out, uint32_t& written);
void restoreBreakables(ByteReader& in, uint32_t count);

bool saveSeats(const SeatTable* table, ByteWriter& out);
void restoreSeats(SeatTable* table, ByteReader& in);
