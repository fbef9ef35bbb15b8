// The inventory's list of a vehicle's positions while the player's unit sits in it: the driving
// position and one row a mounted weapon. Action moves the unit to the chosen position.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

class CHLO;
class CGUIBaseCtrl;

class CVehicleSeatListCtrl : public CGUIListCtrl {
public:
    static constexpr uint32_t kPictureChildId = 0x32B4A3F2u;
    static constexpr uint32_t kNameChildId = 0x8AEB30BAu;
    static constexpr uint32_t kCountChildId = 0x66A5B5A1u;
    static constexpr uint32_t kDrivingNameString = 0xADFB3C38u;
    // The sprite of a position without its own.
    static constexpr int32_t kNoSprite = 17;
    static constexpr int kMoveSound = 677;

    // Vehicle kinds without a driving position of their own (their first row is a weapon).
    static bool HasNoDrivingRow(int32_t vehicleKind) {
        return vehicleKind == 10 || vehicleKind == 16 || vehicleKind == 17;
    }

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;

    // Lists the vehicle's positions and selects the unit's own when it drives or mans a weapon.
    void SetUp(CHLO* vehicle, CHLO* unit);

    CHLO* GetVehicle() const { return m_vehicle; }

private:
    CGUIBaseCtrl* m_picture = nullptr;
    CGUIBaseCtrl* m_name = nullptr;
    CGUIBaseCtrl* m_count = nullptr;
    CHLO* m_vehicle = nullptr;
    CHLO* m_unit = nullptr;
};
