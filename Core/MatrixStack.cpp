#include "Core/MatrixStack.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"

#include <bit>
#include <cstdint>

namespace temp_matrix {
uint32_t g_usedSlots = 0;
int g_heapInUse = 0;
int g_overflows = 0;
}  // namespace temp_matrix

namespace {

using temp_matrix::g_heapInUse;
using temp_matrix::g_overflows;
using temp_matrix::g_usedSlots;

// Static storage rather than a block allocated before start-up: it needs no tracker and no
// static-initialisation order.
_MATRIX g_scratch[kTempMatrixCount];
// One bit per slot. Slots are taken lowest first, so strictly nested use behaves as a stack,
// and a release out of order frees the right slot instead of one still in use.

}  // namespace

CTempMatrix::CTempMatrix()
{
    uint32_t freeSlots = ~g_usedSlots & ((1u << kTempMatrixCount) - 1u);
    if (freeSlots) {
        m_slot = std::countr_zero(freeSlots);
        g_usedSlots |= 1u << m_slot;
        m_matrix = &g_scratch[m_slot];
        return;
    }
    ++g_overflows;
    ++g_heapInUse;
    DebugMessage("Scratch matrix stack exhausted (%d in use); using a heap matrix", kTempMatrixCount);
    MEM_OWNER("MatrixStack", "CTempMatrix::CTempMatrix");
    m_matrix = new _MATRIX;
}

CTempMatrix::~CTempMatrix()
{
    if (m_slot >= 0) {
        g_usedSlots &= ~(1u << m_slot);
    } else {
        delete m_matrix;
        --g_heapInUse;
    }
}
