#include "ai/SeatTable.h"

SeatTable* g_pSeatTable = nullptr;

void ResetSeats(SeatTable* table) {
    if (!table) return;
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        table->keys[i] = -1;
        table->values[i] = 0;
        table->occupants[i] = nullptr;
    }
}

int seatStandUp(SeatTable* table, CHLO* occupant, int /*forced*/) {
    if (!table || !occupant) return 0;
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        if (table->occupants[i] == occupant) {
            table->keys[i] = -1;
            table->values[i] = 0;
            table->occupants[i] = nullptr;
            return 1;
        }
    }
    return 0;
}
