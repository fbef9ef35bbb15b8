// The hunt for someone lost: holding while comrades are on the remembered attacker, searching
// around it, following the trail of hostile footprints and blood, or wandering a few route
// markers from where the unit stands, until the search time is over (level event 53).
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"
#include "ai/brain/ScentSearch.h"

class CHLOUnit;

// The unit's search-until time (the soldier's and the unit's word, whichever is later) and the
// opening of its window; the search starts while now is before it.
uint32_t SearchUntilOf(const CHLOUnit& unit);
void OpenSearchWindow(CHLOUnit& unit, uint32_t until);

class CBehaviourSearch : public CBehaviour {
public:
    static constexpr int32_t kNoTrace = scent::kNoMark;
    static constexpr int32_t kBatch = scent::kBatch;
    // FindNearestMarker's answer when a whole pass found no marker at all.
    static constexpr int32_t kNoMarkers = -2;

    explicit CBehaviourSearch(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_SEARCH; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SEARCH); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // -1 while the pass goes on; at its end the nearest visible hostile trace's index, or kNoTrace.
    int32_t ScanTraces();
    // -1 while the pass goes on; at its end the nearest marker, or kNoMarkers.
    int32_t FindNearestMarker();
    void RandomWalk(uint16_t start);
    void SearchNearAttacker(const CHLOUnit& attacker);

    uint32_t GetStartTime() const { return m_startTime; }
    // The trace mark followed, -1 for none.
    int32_t GetTrail() const { return m_trail.mark; }

private:
    int FollowTrail();
    int SearchOver();

    int32_t m_needMarker = 0;
    int32_t m_cursor = 0;
    int32_t m_best = 0;
    uint32_t m_startTime = 0;
    // The followed trail (memory only).
    scent::Trail m_trail;
};
