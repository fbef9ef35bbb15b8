// A group that takes the pointer: menu entries and other clickable groups.
#pragma once

#include "shell/gui/GUIGroupCtrl.h"

class CGUIButtonCtrl : public CGUIGroupCtrl {
public:
    CGUIButtonCtrl();

    void Reset() override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;
};
