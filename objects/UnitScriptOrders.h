// The units' script orders in a save: the attack order and its target, the hold-fire word, the
// fire delay, the engage word, the soldier's target joint and fire point, and the distracted word
// with the distracted behaviour's priority (a script holding a unit in its distracted behaviour,
// an escort for one, must still hold it after a load). The unit's own save record has no words
// for them, so they travel in a chunk of their own at the end of the save chain: a tag, a
// version, a count and one record per unit that has any of them set.
//
// Chunk layout (little-endian):
//   0   tag, CalcHash ("UNIT_ORDERS_SAVE")
//   4   version (2; version 1 is still read)
//   8   record count
//   12  records of 48 bytes (version 1: the first 40): unit id, attack-order word, attack-order
//       target id (-1 none), hold-fire word, fire delay time (game milliseconds), engage word,
//       target joint, fire point (3 floats); then the distracted word and the distracted
//       behaviour's priority (-1: the unit's brain has no such behaviour)
// A save without the chunk (all zeros there) restores nothing; a damaged chunk is reported and
// ignored whole; a record whose unit is gone is skipped. A version 1 record leaves the unit's
// distracted word and priority as the level's start gave them.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

constexpr uint32_t kUnitOrdersVersion = 2;
constexpr size_t kUnitOrdersHeaderSize = 12;
constexpr size_t kUnitOrdersRecordSize = 48;
constexpr size_t kUnitOrdersRecordSizeV1 = 40;
// The size of one record in a chunk of the given version (0 for a version this build cannot read).
size_t UnitOrdersRecordSize(uint32_t version);
uint32_t UnitOrdersTag();

// Writes the chunk when it fits in room bytes; when it does not, the orders are reported as not
// saved and nothing is written (the rest of the save stands). False only when the writer failed.
bool SaveUnitScriptOrders(ByteWriter& out, size_t room);
// Reads the chunk at the reader's position and gives the units their orders back.
void RestoreUnitScriptOrders(ByteReader& in);
