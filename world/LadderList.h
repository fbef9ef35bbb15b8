// The climbable ladders of a level: game objects whose model carries connector 3 at the foot and
// connector 4 at the head register here when they are made, and characters ask for the nearest
// usable end. Level scripts switch single ladders off and on. The characters' climbing code
// reads a ladder's fields by the index FindNearestEnd gives.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;

constexpr uint32_t LADDER_OFF = 0x1;
constexpr int kLadderFootConnector = 3;
constexpr int kLadderHeadConnector = 4;
// The head end is measured from this far above the head point.
constexpr float kLadderHeadRaise = 161.5f;

struct Ladder {
    FVEC3 foot{};          // world space, at registration
    FVEC3 head{};
    float heading = 0.0f;  // yaw from foot to head, degrees in [0, 360)
    uint32_t spare = 0;
    uint32_t flags = 0;    // LADDER_OFF
    CHLO* owner = nullptr;
};

class CLadderList {
public:
    static constexpr int kCapacity = 20;

    void Clear() { m_count = 0; }
    // Registers the object's ladder when its model has connectors 3 and 4: 1 (also when it has
    // no connector 3, and when the list was full and nothing was added), 0 when it has connector
    // 3 but no 4. An object the links cannot resolve (null, no model instance or model) is
    // skipped with a report (answer 1).
    int Register(CHLO* object);
    // 0 when the list is full, else the record is copied in and 1.
    int Add(const Ladder& ladder);
    // The distance to the nearest end of a ladder that is switched on (the foot, or the head
    // raised by 161.5): its index and end (0 foot, 1 head) written out; index -1 and 0 when none.
    float FindNearestEnd(const FVEC3& position, int* index, int* end) const;
    // Switches the first ladder the object owns on (on non-zero) or off.
    void SetEnabled(const CHLO* object, int on);

    int GetCount() const { return m_count; }
    const Ladder& Get(int index) const { return m_ladders[index]; }

private:
    Ladder m_ladders[kCapacity];
    int m_count = 0;
};

// The program's ladder list (made empty by the game initialiser); null before.
extern CLadderList* g_pLadderList;
