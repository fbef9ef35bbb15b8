/*
 * Fills, draws and acts on a list whose rows stand for positions in one vehicle. SetUp keeps the
 * vehicle and unit, counts the rows and selects the unit's own; DrawItem then works out each row's
 * sprite, name and count from the kept vehicle. The child controls it draws through are found on
 * refresh, and an action asks for a seat change to the selected row.
 */
#include "shell/screens/VehicleSeatListCtrl.h"

#include "objects/HUDUnitReads.h"
#include "objects/HUDVehicleReads.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ScreenCtrls.h"

void CVehicleSeatListCtrl::SetUp(CHLO* vehicle, CHLO* unit) {
    m_vehicle = vehicle;
    m_unit = unit;
    SetItemCount(0);
    Select(-1);
    const int32_t positions = HLOVehicleGetPositionCount(vehicle);
    const int32_t kind = HLOVehicleGetKind(vehicle);
    const int32_t weapons = HLOVehicleGetWeaponCount(vehicle);
    int32_t seat = -1;
    const int32_t role = HLOVehicleGetCrewRole(vehicle, unit, &seat);
    int32_t rows = 0;
    // With a driving row, row 0 is the driver and row i stands for weapon i - 1, so 4 positions
    // and 2 weapons give 3 rows: i = 3 fails the weapon test.
    for (int32_t i = 0; i < positions; ++i) {
        if (i == 0 && !HasNoDrivingRow(kind)) {
            ++rows;
        } else if (weapons >= i) {
            ++rows;
        }
    }
    SetItemCount(rows);
    // A passenger has no row in this list, so the selection stays at -1.
    if (role != kCrewRolePassenger && role != kCrewRoleNotAboard) Select(seat);
}

void CVehicleSeatListCtrl::DrawItem(int32_t row) {
    auto* count = dynamic_cast<CHUDItemCountCtrl*>(m_count);
    // The same child controls serve every row, so the count is cleared first or a weapon's count
    // would carry over to a row without one.
    if (count) {
        count->SetItem(nullptr);
        count->SetTotalOnly(0);
    }
    auto* picture = dynamic_cast<CGUIPictureCtrl*>(m_picture);
    int32_t sprite = kNoSprite;
    uint32_t name = 0;
    switch (HLOVehicleGetSeatKind(m_vehicle, row)) {
    case kSeatKindDriving: {
        const int32_t own = HLOVehicleGetStatsSprite(m_vehicle);
        sprite = own >= 0 ? own : kNoSprite;
        name = kDrivingNameString;
        break;
    }
    case kSeatKindWeapon: {
        // Vehicles without a driving row list their weapons from row 0.
        const int32_t index = HasNoDrivingRow(HLOVehicleGetKind(m_vehicle)) ? row : row - 1;
        CHLOInventory* weapon =
            index >= 0 && index < HLOVehicleGetWeaponCount(m_vehicle) ? HLOVehicleGetWeapon(m_vehicle, index) : nullptr;
        const int32_t own = HUDItemSprite(weapon);
        // Sprite 0 is valid; only a negative result falls back to the default.
        sprite = own >= 0 ? own : kNoSprite;
        HLOItemInfo info;
        if (HLOInventoryGetItemInfo(weapon, &info)) name = info.nameStringId;
        if (count && weapon) {
            count->SetItem(weapon);
            count->SetTotalOnly(1);
        }
        break;
    }
    default: break;
    }
    if (picture) picture->SetSprite(sprite);
    SetScreenCtrlString(m_name, name);
}

int CVehicleSeatListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_REFRESH) {
        m_picture = FindChild(kPictureChildId);
        m_name = FindChild(kNameChildId);
        m_count = FindChild(kCountChildId);
        return 1;
    }
    if (eventId == GUI_EVENT_ACTION) {
        // The vehicle is asked of the unit at this moment instead of taken from m_vehicle.
        if (m_unit) HLOVehicleChangeSeat(HLOUnitGetVehicle(m_unit), GetSelection(), m_unit, 0);
        return 0;
    }
    return 0;
}

int CVehicleSeatListCtrl::OnNotify(int32_t eventId, CGUIObject* sender) {
    // Returning here keeps both steps from reaching the base list's handler.
    if (eventId == GUI_EVENT_INCREMENT || eventId == GUI_EVENT_DECREMENT) {
        PlayScreenSound(kMoveSound, 0);
        return 1;
    }
    return CGUIListCtrl::OnNotify(eventId, sender);
}
