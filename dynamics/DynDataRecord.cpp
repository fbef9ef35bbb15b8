/*
 * Stores a record as two parallel arrays, the cell values and a type tag for each. The tag decides
 * how a cell may be read, whether it may be overwritten and whether its memory is freed at the
 * end, so value and tag must change together. Reads with the wrong type or index give zero or null
 * instead of reinterpreting the bytes.
 */
#include "dynamics/DynDataRecord.h"

#include <cstring>

namespace {
const int kDynKindCells[DYN_KIND_COUNT] = {142, 86, 309, 311, 349, 8, 7, 98, 21};
}  // namespace

// Kind 0 gives 142 cells and kind 8 gives 21; kind 9 or a negative one gives 0. The table follows
// the order of DynKind, so both must change together.
int DynRecordCells(int kind) { return kind >= 0 && kind < DYN_KIND_COUNT ? kDynKindCells[kind] : 0; }

CDynDataRecord::CDynDataRecord(int kind, int cellCount)
    : m_kind(kind), m_cells(static_cast<size_t>(cellCount > 0 ? cellCount : 0)),
      m_types(static_cast<size_t>(cellCount > 0 ? cellCount : 0), CELL_UNSET) {
    for (DynCell& cell : m_cells) {
        cell.s = nullptr;  // zero-fills the whole cell
    }
}

// Only cells tagged CELL_STRING are freed; instance pointers are not owned.
CDynDataRecord::~CDynDataRecord() {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_types[i] == CELL_STRING) {
            delete[] m_cells[i].s;
        }
    }
}

// No conversion takes place: a cell set by SetI to 5 reads as 0.0 here, not 5.0.
float CDynDataRecord::F(int cell) const { return Type(cell) == CELL_FLOAT ? m_cells[static_cast<size_t>(cell)].f : 0.0f; }
int32_t CDynDataRecord::I(int cell) const { return Type(cell) == CELL_INT ? m_cells[static_cast<size_t>(cell)].i : 0; }
const char* CDynDataRecord::S(int cell) const {
    return Type(cell) == CELL_STRING ? m_cells[static_cast<size_t>(cell)].s : nullptr;
}
CEnvInstance* CDynDataRecord::Instance(int cell) const {
    return Type(cell) == CELL_SLOT ? m_cells[static_cast<size_t>(cell)].instance : nullptr;
}

CDynDataRecord::CellType CDynDataRecord::Type(int cell) const {
    return cell >= 0 && cell < CellCount() ? m_types[static_cast<size_t>(cell)] : CELL_UNSET;
}

// A string cell is left untouched, since overwriting its pointer would leak the text. SetI and
// SetInstance keep the same rule.
void CDynDataRecord::SetF(int cell, float value) {
    if (cell >= 0 && cell < CellCount() && m_types[static_cast<size_t>(cell)] != CELL_STRING) {
        // Clearing the pointer first zeroes all eight bytes, as the float covers only four of
        // them.
        m_cells[static_cast<size_t>(cell)].s = nullptr;
        m_cells[static_cast<size_t>(cell)].f = value;
        m_types[static_cast<size_t>(cell)] = CELL_FLOAT;
    }
}

void CDynDataRecord::SetI(int cell, int32_t value) {
    if (cell >= 0 && cell < CellCount() && m_types[static_cast<size_t>(cell)] != CELL_STRING) {
        m_cells[static_cast<size_t>(cell)].s = nullptr;
        m_cells[static_cast<size_t>(cell)].i = value;
        m_types[static_cast<size_t>(cell)] = CELL_INT;
    }
}

// Ownership passes in every case: with an index out of range the text is freed at once, and a
// string already in the cell is freed before being replaced.
void CDynDataRecord::SetS(int cell, char* text) {
    if (cell < 0 || cell >= CellCount()) {
        delete[] text;
        return;
    }
    if (m_types[static_cast<size_t>(cell)] == CELL_STRING) {
        delete[] m_cells[static_cast<size_t>(cell)].s;
    }
    m_cells[static_cast<size_t>(cell)].s = text;
    m_types[static_cast<size_t>(cell)] = CELL_STRING;
}

void CDynDataRecord::SetInstance(int cell, CEnvInstance* instance) {
    if (cell >= 0 && cell < CellCount() && m_types[static_cast<size_t>(cell)] != CELL_STRING) {
        m_cells[static_cast<size_t>(cell)].instance = instance;
        m_types[static_cast<size_t>(cell)] = CELL_SLOT;
    }
}
