// The vehicle data files (".dyn"): each kind's tuning record parsed from its text file and kept in
// a per-kind cache keyed by the name's hash, for as long as an environment is being loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/DynDataRecord.h"

class CDynamicDataManager {
public:
    CDynamicDataManager() = default;
    ~CDynamicDataManager() = default;
    CDynamicDataManager(const CDynamicDataManager&) = delete;
    CDynamicDataManager& operator=(const CDynamicDataManager&) = delete;

    // The cached record of the name, parsed on the first request; null when the file is missing
    // or the record was refused.
    CDynDataRecord* GetWheeledVehicleData(const char* name) { return Get(DYN_CAR, name); }
    CDynDataRecord* GetBikeVehicleData(const char* name) { return Get(DYN_BIKE, name); }
    CDynDataRecord* GetTrainVehicleData(const char* name) { return Get(DYN_TRAIN, name); }
    CDynDataRecord* GetHalfTrackedVehicleData(const char* name) { return Get(DYN_HALFTRACK, name); }
    CDynDataRecord* GetTrackedVehicleData(const char* name) { return Get(DYN_TANK, name); }
    CDynDataRecord* GetHeliData(const char* name) { return Get(DYN_HELI, name); }
    CDynDataRecord* GetPlaneData(const char* name) { return Get(DYN_PLANE, name); }
    CDynDataRecord* GetDrivablePlaneVehicleData(const char* name) { return Get(DYN_DRIVABLEPLANE, name); }
    CDynDataRecord* GetSimpleData(const char* name) { return Get(DYN_SIMPLE, name); }
    CDynDataRecord* Get(int kind, const char* name);

    // Parses a file's text as a record of the kind (no cache): the record, or null when refused.
    // Every report goes to the message reporter and, when given, into the list (the dump tool's).
    static std::unique_ptr<CDynDataRecord> ParseText(int kind, const char* text, const char* fileName,
                                                     std::vector<std::string>* reports = nullptr);

private:
    struct Node {
        uint32_t hash;
        std::unique_ptr<CDynDataRecord> record;
    };
    std::vector<Node> m_lists[DYN_KIND_COUNT];
};

extern CDynamicDataManager* g_pDynamicDataManager;
