// Bird flocks: each bird is a game object of type 4 (CBoid) and each flock a CBoidBox that ties its
// birds to a region, holds the moving attraction points they chase and says whether the flock flies
// or rests (its birds hidden where they are). Birds steer by cohesion, alignment and separation
// within their group (the birds of one flock chasing one point) plus the pull of their point; a
// startled bird falls and tumbles for 1.3 s. Random numbers come from the runtime's generator.
#pragma once

#include <cstdint>

#include "objects/HLO.h"

struct HLOKindEntry;
class CBoidBox;

struct BoidAttractor {
    FVEC3 Position;
    uint32_t RetargetTime = 0;
    uint32_t CreateTime = 0;
};

class CBoidBox {
public:
    CBoidBox() = default;
    ~CBoidBox();
    CBoidBox(const CBoidBox&) = delete;
    CBoidBox& operator=(const CBoidBox&) = delete;

    // Whether local player 0's unit stands closer to the centre than the squared distance.
    int IsPlayerNear(float distanceSquared) const;
    // A new random place inside the flock's region and the time of the next one.
    void Retarget(BoidAttractor& point) const;

    int32_t State = 1;  // 0 resting (birds hidden), 1 flying
    BoidAttractor* Attractors = nullptr;
    uint32_t AttractorCount = 0;
    FVEC3 Centre;
    FVEC3 HalfExtents;  // the region's, kept for the attraction points' new places
    uint32_t NextShuffleTime = 0;
    uint32_t BoidCount = 0;
    int32_t RegionId = -1;
    CBoidBox* Next = nullptr;
};

class CBoid : public CHLO {
public:
    CBoid(const _HLODEF& def, const StatHead* stat);
    // A bird of player 0 on an instance the caller owns, with no stat record (benchmarks and
    // tools); its maximum speed is 1000.
    CBoid(int32_t id, CEnvInstance* instance, CBoidBox* box);

    void Process() override;
    // A shot hit the bird: it falls and tumbles for 1299 ms (nothing while already startled).
    void Startle();

    static const HLOKindEntry& KindEntry();

    FVEC3 Velocity;
    int32_t AttractorIndex = 0;
    int32_t Startled = 0;
    uint32_t StartleEndTime = 0;
    float MaxSpeed = 800.0f;
    CBoidBox* Box = nullptr;
};

// Makes a flock of at least 10 birds in the region (index in the region manager); null with a
// report for an unknown region or when the statistics hold no bird record.
CBoidBox* putBoidsIntoRegion(int32_t regionId, uint32_t count);
CBoidBox* findBoidBox(int32_t regionId);
CBoidBox* getBoidBoxList();
// Launches the flock's birds from the point towards the region's centre; the flock flies.
void startleBoidBox(CBoidBox* box, const FVEC3* point);
// The type-4 pre-update: every active bird of the list steers and moves.
void updateBoids(CHLO* first);
// The slow per-flock work (new attraction places, a bird moved to another point).
void updateBoidBox(CBoidBox* box);
// The AI scheduler's share: one flock per call, in list order.
void updateNextBoidBox();
void toggleBoidsVisible();
// Frees every flock (the birds go with the objects' purge).
void boidManagerShutDown();

// "Boids Created" (birds made) and "Boids Processed" (birds steered since the last clear).
struct BoidCounters {
    uint32_t created = 0;
    uint32_t processed = 0;
};
extern BoidCounters g_boidCounters;

