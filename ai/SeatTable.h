// The seat table: 32 places where units sit, each with its key, its state and its occupant. The
// save file keeps it whole. Stands in for the AI subsystem's table until that exists.
#pragma once

#include <cstdint>

class CHLO;

struct SeatTable {
    static constexpr int kSeats = 32;
    int32_t keys[kSeats] = {};       // the seat's value, -1 while the seat is free
    int32_t values[kSeats] = {};     // 1 while its occupant sits
    CHLO* occupants[kSeats] = {};
};

// Every seat free: -1, 0 and no occupant.
void ResetSeats(SeatTable* table);
// Finds the occupant's seat and gets it up; 0 when it has none.
int seatStandUp(SeatTable* table, CHLO* occupant, int forced);

extern SeatTable* g_pSeatTable;
