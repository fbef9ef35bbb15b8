// The seat table: 32 places where units sit, each on a waypoint (its key), with the unit sitting
// there and whether that unit has been asked to stand up. A stand-up that cannot happen at once
// (someone stands too close, or the unit's state machine refuses) stays pending and is retried
// every frame. One table exists for the game; each level start clears it.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class CHLO;

struct SeatTable {
    static constexpr int kSeats = 32;
    static constexpr int kSaveBytes = 384;
    int32_t keys[kSeats] = {};      // the seat's waypoint, -1 while the entry is free
    int32_t pending[kSeats] = {};   // 1 from a stand-up request until the next sit-down
    CHLO* occupants[kSeats] = {};   // the unit on the seat, null when empty
};

// Every entry free: -1, 0 and no occupant.
void seatTableClear(SeatTable* table);
// 1 when added in the first free entry; 0 for a key already in use or a full table.
int seatAdd(SeatTable* table, int32_t key);
int seatRemove(SeatTable* table, int32_t key);
int seatFindByKey(const SeatTable* table, int32_t key);
int seatFindByUnit(const SeatTable* table, const CHLO* unit);
int seatIsOccupiedBy(const SeatTable* table, const CHLO* unit);
// 1 when the unit sat down on entry index; mode 1 places it there at once, others walk it there.
int seatSitDown(SeatTable* table, int index, CHLO* unit, int32_t mode);
// 1 when the unit got up; without force a soldier standing too close or a refused action keeps
// the request pending.
int seatStandUp(SeatTable* table, CHLO* unit, int force);
void seatRetryStandUps(SeatTable* table);
// The nearest free seat within 300 units whose 20-degree cone holds the unit, or -1.
int seatFindNearestFree(const SeatTable* table, const CHLO* unit);

// The 384-byte record: keys, pending words, occupants as ids (-1 none).
void seatSave(const SeatTable* table, ByteWriter& out);
// Unknown ids become null; an entry whose key names no waypoint is freed with a report.
void seatLoad(SeatTable* table, ByteReader& in);

extern SeatTable* g_pSeatTable;

// The frame's retry of pending stand-ups.
void StandUpSeatedOccupants();
