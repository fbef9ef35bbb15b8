// One parsed vehicle (or simple object) data record: a flat array of 8-byte cells addressed by the
// cell numbers of its kind, each a float, an integer, an owned string or an instance pointer. The
// record frees the strings it owns.
#pragma once

#include <cstdint>
#include <vector>

class CEnvInstance;

union DynCell {
    float f;
    int32_t i;
    char* s;
    CEnvInstance* instance;
};
static_assert(sizeof(DynCell) == 8, "cells are pointer-sized");

enum DynKind : int {
    DYN_CAR = 0,
    DYN_BIKE,
    DYN_HALFTRACK,
    DYN_TRAIN,
    DYN_TANK,
    DYN_HELI,
    DYN_PLANE,
    DYN_DRIVABLEPLANE,
    DYN_SIMPLE,
    DYN_KIND_COUNT
};

// Cells per record, wheel and part, by kind.
int DynRecordCells(int kind);
constexpr int kDynWheelCells = 13;
constexpr int kDynPartCells = 10;
constexpr int kDynCarPartCells = 8;

class CDynDataRecord {
public:
    enum CellType : uint8_t { CELL_UNSET = 0, CELL_FLOAT, CELL_INT, CELL_STRING, CELL_SLOT };

    CDynDataRecord(int kind, int cellCount);
    ~CDynDataRecord();
    CDynDataRecord(const CDynDataRecord&) = delete;
    CDynDataRecord& operator=(const CDynDataRecord&) = delete;

    int Kind() const { return m_kind; }
    int CellCount() const { return static_cast<int>(m_cells.size()); }
    // Out-of-range cells read as 0 (or null).
    float F(int cell) const;
    int32_t I(int cell) const;
    const char* S(int cell) const;
    CEnvInstance* Instance(int cell) const;
    CellType Type(int cell) const;

    void SetF(int cell, float value);
    void SetI(int cell, int32_t value);
    // Takes ownership of a text made with new[].
    void SetS(int cell, char* text);
    void SetInstance(int cell, CEnvInstance* instance);
    DynCell* Cells() { return m_cells.data(); }

private:
    int m_kind;
    std::vector<DynCell> m_cells;
    std::vector<CellType> m_types;
};
