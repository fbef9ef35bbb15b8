// A group with an increment and a decrement arrow among its children, which turns the Increment
// and Decrement actions of event records (and clicks on its arrows) into value changes that the
// derived control performs.
#pragma once

#include <cstdint>

#include "shell/gui/GUIGroupCtrl.h"

class CGUIValueCtrl : public CGUIGroupCtrl {
public:
    enum Direction : int32_t { kIncrement = 0, kDecrement = 1 };

    explicit CGUIValueCtrl(int32_t type);

    void Refresh() override;
    CGUIEvent* ProcessEvent(CGUIEvent* record) override;
    int HitTestActive(float x, float y) override;
    void Reset() override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;

    virtual int CanStep(int32_t direction) const { (void)direction; return 1; }
    virtual int ShowsArrow(int32_t direction) const { (void)direction; return 1; }

    // Makes a child the arrow of a direction (null clears it).
    void SetArrow(CGUIBaseCtrl* arrow, int32_t direction);
    CGUIBaseCtrl* GetArrow(int32_t direction) const {
        return direction == kIncrement || direction == kDecrement ? m_arrows[direction] : nullptr;
    }
    CGUIBaseCtrl* GetArrowUnderPointer() const { return m_pointerArrow; }

protected:
    // The value-control block: the group block, then the arrows from the version that has them.
    bool LoadValue(ByteReader& reader, const CGUILoadContext& context);

private:
    void ResetValueFields();
    // The state an arrow rests in when the pointer is not on it.
    int32_t RestingState(int32_t direction) const;

    CGUIBaseCtrl* m_arrows[2] = {};
    CGUIBaseCtrl* m_pointerArrow = nullptr;
    CGUIEvent m_clickEvent;
};
