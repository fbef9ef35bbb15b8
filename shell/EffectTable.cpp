/*
 * Empties the table by overwriting each slot with a default-built EffectLine.
 */
#include "shell/EffectTable.h"

EffectTable* g_pEffectTable = nullptr;

void ResetEffectTable(EffectTable* table) {
    if (!table) return;
    for (EffectLine& line : table->lines) line = EffectLine{};
    table->current = -1;
}
