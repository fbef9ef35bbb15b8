// The vehicles' turret angles and burning in a save (objects/HLOVehicleSave.cpp). The vehicle's own save record has no words
// for them (its layout is fixed), so they travel in a chunk of their own after the units' script
// orders: a tag, a version, a count and one record per vehicle whose turrets are turned or aimed,
// or which is burning.
//
// Chunk layout (little-endian):
//   0   tag, CalcHash ("VEHICLE_TURRET_BURN_SAVE")
//   4   version (1)
//   8   record count
//   12  records of 252 bytes: vehicle id, burn-out time (game milliseconds, 0 none), the time to
//       the next burning blast (seconds), the ten turret node entries' present angles and then
//       their wanted angles (3 floats each, degrees)
// A save without the chunk (all zeros there) restores nothing; a damaged chunk is reported and
// ignored whole; a record whose vehicle is gone is skipped.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

constexpr uint32_t kVehicleTurretBurnVersion = 1;
constexpr size_t kVehicleTurretBurnHeaderSize = 12;
constexpr size_t kVehicleTurretBurnRecordSize = 252;
uint32_t VehicleTurretBurnTag();

// Writes the chunk when it fits in room bytes; when it does not, the state is reported as not
// saved and nothing is written (the rest of the save stands). False only when the writer failed.
bool SaveVehicleTurretBurnState(ByteWriter& out, size_t room);
// Reads the chunk at the reader's position and gives the vehicles their turrets and burning back.
// A reader on anything else (zeros, another chunk) is left where it was.
void RestoreVehicleTurretBurnState(ByteReader& in);
