// The control mapper: which physical inputs drive each of the game's 58 named controls. Each
// control has three binding slots per binding set; a binding word holds a device class in its high
// 16 bits and a code in its low 16 bits, -1 is unbound.
#pragma once

#include <cstdint>

// Device classes of a binding word.
enum BindingClass : int32_t {
    BINDING_KEY = 0,
    BINDING_JOY_AXIS = 1,
    BINDING_JOY_BUTTON = 2,
    BINDING_NONE = 3,
    BINDING_MOUSE_BUTTON = 4,
};

constexpr int32_t kBindingUnbound = -1;
constexpr uint32_t kControlCount = 58;
constexpr uint32_t kBindingsPerControl = 3;
// Stands for no control where an operation takes an optional second control.
constexpr int32_t CONTROL_NONE = 58;

inline int32_t MakeBinding(int32_t bindingClass, int32_t code) {
    return static_cast<int32_t>((static_cast<uint32_t>(bindingClass) << 16) | (static_cast<uint32_t>(code) & 0xFFFFu));
}
inline int32_t BindingClassOf(int32_t binding) { return static_cast<int32_t>(static_cast<uint32_t>(binding) >> 16); }
inline int32_t BindingCodeOf(int32_t binding) { return binding & 0xFFFF; }

// 1 when the word names an input the input layer has: key codes below 512, axis codes 0-11,
// joystick buttons 0-15, mouse buttons 0-7. Key files may hold other codes; they are kept and
// written back but never match an input, never index a table and show as unbound.
int IsBindingUsable(int32_t binding);

class CControlMapper {
public:
    CControlMapper() = default;
    ~CControlMapper() { Destroy(); }
    CControlMapper(const CControlMapper&) = delete;
    CControlMapper& operator=(const CControlMapper&) = delete;

    // Every word -1; false when the table cannot be had.
    bool Create(uint32_t sets, uint32_t bindingsPerControl, uint32_t controls);
    void Destroy();
    // Every word of one row (binding set) -1; a row outside the table is ignored.
    void ClearRow(uint32_t row);

    // -1 for a set, slot or control outside the table; a store outside it is ignored.
    int32_t GetBinding(uint32_t set, uint32_t slot, uint32_t control) const;
    void SetBinding(uint32_t set, uint32_t slot, uint32_t control, int32_t binding);
    // The control's first binding of the class, or kBindingUnbound.
    int32_t FindBindingOfClass(int32_t bindingClass, uint32_t set, uint32_t control) const;

    uint32_t GetSetCount() const { return m_sets; }
    uint32_t GetBindingsPerControl() const { return m_bindingsPerControl; }
    uint32_t GetControlCount() const { return m_controls; }

private:
    bool Contains(uint32_t set, uint32_t slot, uint32_t control) const {
        return m_table && set < m_sets && slot < m_bindingsPerControl && control < m_controls;
    }
    uint32_t Index(uint32_t set, uint32_t slot, uint32_t control) const {
        return (set * m_bindingsPerControl + slot) * m_controls + control;
    }

    uint32_t m_sets = 0;
    uint32_t m_bindingsPerControl = 0;
    uint32_t m_controls = 0;
    int32_t* m_table = nullptr;
};

extern CControlMapper* g_pControlMapper;
