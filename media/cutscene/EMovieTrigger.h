// One trigger of an in-engine movie: a script fires a manual trigger, the level start another,
// or the player character walks into a region or near a waypoint. The manager tests every bound
// trigger once a frame; the trigger context (the current player and the list of player objects)
// is refreshed by the in-game frame before.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class CClock;
class CHLO;
struct _REGION;
struct _WAYPOINT;

constexpr int kMoviePlayerHlos = 16;

// The selector kinds of the object operand.
enum MovieHloSelector : int32_t {
    MHS_NAMED = 0,
    MHS_CURRENT_PLAYER = 1,
    MHS_ANY_PLAYER = 2,
    MHS_ANY_ENEMY = 4,
    MHS_ANY = 8,
};

class CEMovieTrigger {
public:
    static constexpr uint32_t kSaveSize = 16;

    // Reads name, type word, the int and the operands at the cursor; arms the tested types.
    int Read(const char** cursor);
    void Fire() { fired = 1; }
    void Reset() {
        fired = 0;
        armed = 1;
    }
    int Test(const CClock* clock);
    // 16 bytes: the tag, selector, armed, fired. False when the writer ran out of room.
    bool Save(ByteWriter& out) const;
    // False (nothing restored) on a wrong tag or a cut record.
    bool Load(ByteReader& in);

    int32_t type = 0;
    int32_t selector = 0;
    int32_t armed = 0;
    int32_t fired = 0;
    uint32_t nameHash = 0;
    CHLO* namedHlo = nullptr;
    float timedValue = 0.0f;
    const _REGION* region = nullptr;
    const _WAYPOINT* waypoint = nullptr;
    float radius = 0.0f;
    int32_t talkValue = -1;
    // The type word was in the table; the operands named were found (false: never armed).
    bool typeKnown = true;

private:
    // Reads the object selector word into selector and namedHlo.
    void ReadSelector(const char** cursor);
    bool TestCandidate(const CHLO* hlo);
};

// The trigger context, set by the in-game frame each frame in this order.
void EMovieSetCurrentPlayerHlo(CHLO* hlo);
void EMovieClearPlayerHlos();
void EMovieAddPlayerHlo(CHLO* hlo);
namespace emovietrigger {
extern int32_t g_playerCount;
}
inline int32_t EMoviePlayerHloCount() { return emovietrigger::g_playerCount; }
