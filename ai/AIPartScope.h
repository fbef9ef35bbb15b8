// Marks a call as part of the AI's share of a frame: the detection monitor's, the collectives'
// and the route markers' updates, and the AI steps of a unit's own update (recognition,
// alertness, route following, stuck time, movement-mode choice, aiming). Whoever measures that
// share (the AI benchmark) installs a timing, which sees every scope enter and leave and so can
// time a nest of them once. Without a timing a scope costs one pointer test.
#pragma once

class IAIPartTiming {
public:
    virtual void Enter() = 0;
    virtual void Leave() = 0;

protected:
    ~IAIPartTiming() = default;
};

// Installed by whoever measures (null otherwise).
inline IAIPartTiming* g_pAIPartTiming = nullptr;

class CAIPartScope {
public:
    CAIPartScope() : m_timing(g_pAIPartTiming)
    {
        if (m_timing != nullptr) m_timing->Enter();
    }
    ~CAIPartScope()
    {
        if (m_timing != nullptr) m_timing->Leave();
    }
    CAIPartScope(const CAIPartScope&) = delete;
    CAIPartScope& operator=(const CAIPartScope&) = delete;

private:
    IAIPartTiming* const m_timing;
};
