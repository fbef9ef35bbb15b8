/*
 * Keeps the binding words in one flat array, ordered by set, then slot, then control. Create must
 * succeed before stores take effect; until then, and again after Destroy, lookups answer
 * kBindingUnbound. IsBindingUsable judges a single word without the table.
 */
#include "player/ControlMapper.h"

#include <new>

#include "Core/InputState.h"

CControlMapper* g_pControlMapper = nullptr;

int IsBindingUsable(int32_t binding) {
    if (binding == kBindingUnbound) return 0;
    // The code is the low 16 bits, so it cannot be negative and an upper bound is enough.
    const int32_t code = BindingCodeOf(binding);
    switch (BindingClassOf(binding)) {
    case BINDING_KEY: return code < kKeyCodeCount;
    case BINDING_JOY_AXIS: return code < kJoystickInputCount - 16;
    case BINDING_JOY_BUTTON: return code < 16;
    case BINDING_MOUSE_BUTTON: return code < kMouseButtonCount;
    default: return 0;
    }
}

bool CControlMapper::Create(uint32_t sets, uint32_t bindingsPerControl, uint32_t controls) {
    Destroy();
    // Multiplied in 64 bits, so 65536 * 65536 * 1 does not wrap to 0; 2 sets, 3 slots and 58
    // controls give 348 words.
    const uint64_t count = uint64_t{sets} * bindingsPerControl * controls;
    if (count == 0 || count > 0x100000u) return false;
    m_table = new (std::nothrow) int32_t[count];
    if (!m_table) return false;
    m_sets = sets;
    m_bindingsPerControl = bindingsPerControl;
    m_controls = controls;
    // Zero cannot mark an empty slot, because word 0 is key code 0.
    for (uint64_t i = 0; i < count; ++i) m_table[i] = kBindingUnbound;
    return true;
}

void CControlMapper::Destroy() {
    delete[] m_table;
    m_table = nullptr;
    m_sets = m_bindingsPerControl = m_controls = 0;
}

void CControlMapper::ClearRow(uint32_t row) {
    if (!m_table || row >= m_sets) return;
    for (uint32_t slot = 0; slot < m_bindingsPerControl; ++slot) {
        // With 3 slots and 58 controls, row 1, slot 2, control 5 is word (1 * 3 + 2) * 58 + 5 =
        // 295.
        for (uint32_t control = 0; control < m_controls; ++control) m_table[Index(row, slot, control)] = kBindingUnbound;
    }
}

int32_t CControlMapper::GetBinding(uint32_t set, uint32_t slot, uint32_t control) const {
    return Contains(set, slot, control) ? m_table[Index(set, slot, control)] : kBindingUnbound;
}

void CControlMapper::SetBinding(uint32_t set, uint32_t slot, uint32_t control, int32_t binding) {
    if (Contains(set, slot, control)) m_table[Index(set, slot, control)] = binding;
}

int32_t CControlMapper::FindBindingOfClass(int32_t bindingClass, uint32_t set, uint32_t control) const {
    for (uint32_t slot = 0; slot < m_bindingsPerControl; ++slot) {
        const int32_t binding = GetBinding(set, slot, control);
        if (binding != kBindingUnbound && BindingClassOf(binding) == bindingClass) return binding;
    }
    return kBindingUnbound;
}
