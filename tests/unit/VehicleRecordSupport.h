// Vehicle data records as the demo's ".dyn" files give them, built cell by cell for the tests and
// benchmarks that need a whole car or motorbike: a 2.6 m car on four 35 cm wheels (front steered
// and driven, rear driven) with its suspension sized for the layer's 100 kg body, and a two-wheeled
// motorbike on 32 cm wheels with its centre of mass at the axles and stiff wheel contacts.
#pragma once

#include <memory>

#include "dynamics/DynDataRecord.h"

class CEnvInstance;

namespace vehiclerecords {

inline void SetCells3(CDynDataRecord& r, int cell, float a, float b, float c) {
    r.SetF(cell, a);
    r.SetF(cell + 1, b);
    r.SetF(cell + 2, c);
}

// The wheel instances, when given (four), go into the wheels' slots.
inline std::unique_ptr<CDynDataRecord> DemoCarRecord(CEnvInstance* const* wheelInstances = nullptr) {
    auto r = std::make_unique<CDynDataRecord>(DYN_CAR, DynRecordCells(DYN_CAR));
    r->SetF(0, 20.0f);
    r->SetF(1, 30.0f);
    r->SetF(2, 0.5f);
    r->SetF(4, 100.0f);
    SetCells3(*r, 5, 180, 140, 400);
    SetCells3(*r, 8, 0, 40, 0);
    SetCells3(*r, 11, 180, 80, 400);
    SetCells3(*r, 14, 0, 30, 0);
    const float suspension[5] = {30, 0.1f, 0.3f, 0.5f, 0.5f};
    for (int i = 0; i < 5; ++i) r->SetF(17 + i, suspension[i]);
    r->SetF(22, 0.01f);
    r->SetF(23, 0.002f);
    r->SetF(25, 0.002f);
    r->SetF(26, 260.0f);
    r->SetF(27, 10.0f);
    r->SetF(28, 50.0f);
    r->SetF(29, -1.0f);
    r->SetI(30, 4);
    for (int i = 0; i < 4; ++i) {
        const int base = 31 + kDynWheelCells * i;
        r->SetI(base, i < 2 ? 3 : 1);
        r->SetF(base + 1, 35.0f);
        r->SetF(base + 2, i < 2 ? 1.0f : 0.0f);
        SetCells3(*r, base + 4, i % 2 == 0 ? 80.0f : -80.0f, 35.0f, i < 2 ? 130.0f : -130.0f);
        r->SetF(base + 7, 35.0f);
        if (wheelInstances != nullptr) r->SetInstance(base + 12, wheelInstances[i]);
    }
    return r;
}

// The wheel instances, when given (two: front, rear), go into the wheels' slots.
inline std::unique_ptr<CDynDataRecord> DemoBikeRecord(CEnvInstance* const* wheelInstances = nullptr) {
    auto r = std::make_unique<CDynDataRecord>(DYN_BIKE, DynRecordCells(DYN_BIKE));
    r->SetF(0, 6.0f);
    r->SetF(1, 14.0f);
    r->SetF(2, 0.6f);
    r->SetF(4, 100.0f);
    SetCells3(*r, 5, 40, 80, 160);
    SetCells3(*r, 8, 0, 32, 0);
    SetCells3(*r, 11, 40, 50, 120);
    SetCells3(*r, 14, 0, 35, 0);
    for (int set : {17, 22}) {
        const float values[5] = {0.01f, 0.02f, -1.0f, 30.0f, 0.0001f};
        for (int i = 0; i < 5; ++i) r->SetF(set + i, values[i]);
    }
    r->SetI(27, 2);
    for (int i = 0; i < 2; ++i) {
        const int base = 28 + kDynWheelCells * i;
        r->SetI(base, i == 0 ? 0x2 : 0x20);
        r->SetF(base + 1, 32.0f);
        SetCells3(*r, base + 4, 0, 32, i == 0 ? 70.0f : -70.0f);
        r->SetF(base + 7, 32.0f);
        if (wheelInstances != nullptr) r->SetInstance(base + 12, wheelInstances[i]);
    }
    r->SetF(81, 25.0f);
    return r;
}

}  // namespace vehiclerecords
