/*
 * Reads the triggers of in-engine movies, tests them and keeps their state in saves. Read resolves
 * the named object, region or waypoint once and arms the types that can be tested. Test then
 * reports the fired flag, which stays set until Reset, and disarms a trigger once it has fired.
 * The player objects it tests come from a context shared by all triggers, which has to be filled
 * before the tests run.
 */
#include "media/cutscene/EMovieTrigger.h"

#include <cstring>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "media/cutscene/EMovieGlobals.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace emovietrigger {

CHLO* g_currentPlayer = nullptr;
CHLO* g_players[kMoviePlayerHlos] = {};
int32_t g_playerCount = 0;

}  // namespace emovietrigger

void EMovieSetCurrentPlayerHlo(CHLO* hlo) { emovietrigger::g_currentPlayer = hlo; }
void EMovieClearPlayerHlos() {
    for (CHLO*& hlo : emovietrigger::g_players) hlo = nullptr;
    emovietrigger::g_playerCount = 0;
}
// Objects beyond the sixteenth are dropped, which also keeps the candidate array in Test, of the
// same size, within bounds.
void EMovieAddPlayerHlo(CHLO* hlo) {
    if (emovietrigger::g_playerCount < kMoviePlayerHlos) emovietrigger::g_players[emovietrigger::g_playerCount++] = hlo;
}

// The word overrides the selector number that Read took just before. Anything but the four
// bracketed words is looked up as an object's script name.
void CEMovieTrigger::ReadSelector(const char** cursor) {
    char word[256];
    ReadLabelledString(cursor, nullptr, word, sizeof word);
    namedHlo = nullptr;
    if (StrEqualNoCase(word, "<Current_Player_Hlo>")) {
        selector = MHS_CURRENT_PLAYER;
    } else if (StrEqualNoCase(word, "<Any_Player_Hlo>")) {
        selector = MHS_ANY_PLAYER;
    } else if (StrEqualNoCase(word, "<Any_Enemy_Hlo>")) {
        selector = MHS_ANY_ENEMY;
    } else if (StrEqualNoCase(word, "<Any_Hlo>")) {
        selector = MHS_ANY;
    } else {
        selector = MHS_NAMED;
        namedHlo = HLOFindByScriptName(CalcHashNoCase(word));
    }
}

// The order of the reads is the file format: name, type word, selector number, then operands that
// depend on the type. A read left out would shift all that follows, which is why even an operand
// with no use here is consumed.
int CEMovieTrigger::Read(const char** cursor) {
    char name[256];
    char typeWord[64];
    ReadLabelledString(cursor, nullptr, name, sizeof name);
    nameHash = CalcHashNoCase(name);
    sscanf1(cursor, "%s", typeWord);
    type = FindValueByName(g_movieTriggerTypeTable, typeWord);
    sscanf1(cursor, "%d", &selector);
    char word[256];
    int32_t unused = 0;
    switch (type) {
    case TTYPE_TIMED:
        sscanf1(cursor, "%f", &timedValue);
        break;
    case TTYPE_HLO_IN_REGION:
        ReadSelector(cursor);
        ReadLabelledString(cursor, nullptr, word, sizeof word);
        region = g_pRegionManager ? g_pRegionManager->FindRegion(CalcHash(word)) : nullptr;
        if (region == nullptr) DebugMessage("Movie trigger \"%s\": no region \"%s\"; it never fires", name, word);
        break;
    case TTYPE_HLO_REACHED_WAYPOINT: {
        ReadSelector(cursor);
        ReadLabelledString(cursor, nullptr, word, sizeof word);
        const int32_t index = g_pWaypointManager ? g_pWaypointManager->FindWaypoint(CalcHashNoCase(word)) : -1;
        waypoint = index >= 0 ? g_pWaypointManager->GetWaypoint(index) : nullptr;
        if (waypoint == nullptr) DebugMessage("Movie trigger \"%s\": no waypoint \"%s\"; it never fires", name, word);
        sscanf1(cursor, "%f", &radius);
        break;
    }
    case TTYPE_HLO_DEAD:
    case TTYPE_STRUCTURE_DESTROYED:
    case TTYPE_VEHICLE_DESTROYED:
    case TTYPE_FEATURE_DESTROYED:
        ReadSelector(cursor);
        break;
    case TTYPE_SOUND_STARTED:
    case TTYPE_SOUND_FINISHED:
        sscanf1(cursor, "%d", &unused);
        break;
    case TTYPE_ACTOR_TALKSTART:
    case TTYPE_ACTOR_TALKSTOP:
        ReadSelector(cursor);
        sscanf1(cursor, "%d", &talkValue);
        break;
    default:
        break;
    }
    if (type < 0) {
        typeKnown = false;
        DebugMessage("Movie trigger \"%s\": unknown type \"%s\"; it never fires", name, typeWord);
    }
    // Types 0, 7, 8 and unknown ones stay unarmed.
    if ((type >= TTYPE_MANUAL && type <= TTYPE_HLO_DEAD) || (type >= TTYPE_ACTOR_TALKSTART && type <= TTYPE_FEATURE_DESTROYED))
        Reset();
    return 1;
}

// The test point is the object's position raised by half its instance's bounding radius.
bool CEMovieTrigger::TestCandidate(const CHLO* hlo) {
    FVEC3 point;
    if (hlo == nullptr || !HLOGetInstancePosition(hlo, &point)) return false;
    point.y += 0.5f * HLOGetBoundingRadius(hlo);
    if (type == TTYPE_HLO_IN_REGION) return region != nullptr && IsPointInRegion(region, point);
    if (waypoint == nullptr) return false;
    // Squared lengths save the root: an offset of 3 and 4 on two axes gives 25, which a radius of
    // 5 accepts, the limit included.
    const FVEC3 d{point.x - waypoint->position.x, point.y - waypoint->position.y, point.z - waypoint->position.z};
    return d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius;
}

int CEMovieTrigger::Test(const CClock*) {
    // A disarmed trigger repeats its last result, so one that has fired keeps returning 1 until it
    // is reset.
    if (type == TTYPE_UNDEFINED || !armed) return fired;
    switch (type) {
    case TTYPE_MANUAL:
        // A manual trigger waits for Fire to be called from outside; the first test after that
        // disarms it.
        if (!fired) return 0;
        armed = 0;
        return 1;
    case TTYPE_LEVEL_START:
        Fire();
        armed = 0;
        return 1;
    case TTYPE_HLO_IN_REGION:
    case TTYPE_HLO_REACHED_WAYPOINT: {
        // Written as a negation so that a radius that is not a number is refused along with zero
        // and negative ones.
        if (type == TTYPE_HLO_REACHED_WAYPOINT && !(radius > 0.0f)) return fired;
        CHLO* candidates[kMoviePlayerHlos];
        int32_t count = 0;
        // An object found by name takes precedence over the selector bits.
        if (namedHlo != nullptr) {
            candidates[count++] = namedHlo;
        } else if (selector & MHS_CURRENT_PLAYER) {
            if (emovietrigger::g_currentPlayer != nullptr) candidates[count++] = emovietrigger::g_currentPlayer;
        } else if (selector & MHS_ANY_PLAYER) {
            for (int32_t i = 0; i < emovietrigger::g_playerCount; ++i) candidates[count++] = emovietrigger::g_players[i];
        }
        for (int32_t i = 0; i < count; ++i) {
            if (TestCandidate(candidates[i])) {
                Fire();
                armed = 0;
                break;
            }
        }
        return fired;
    }
    // The other types have no test of their own here and report 1 only after an outside call of
    // Fire.
    default:
        return fired;
    }
}

// Four words of 4 bytes make up the 16 of kSaveSize. The object, region and waypoint are not
// stored, since Read finds them again from the script.
bool CEMovieTrigger::Save(ByteWriter& out) const {
    out.U32(CalcHash("TRIGGER_SAVE"));
    out.U32(static_cast<uint32_t>(selector));
    out.U32(static_cast<uint32_t>(armed));
    out.U32(static_cast<uint32_t>(fired));
    return out.Ok();
}

// All four words are read before one is kept, so a bad record leaves the trigger as it was. The
// flags are brought back to 0 or 1 whatever the stored number.
bool CEMovieTrigger::Load(ByteReader& in) {
    const uint32_t tag = in.U32();
    const int32_t savedSelector = static_cast<int32_t>(in.U32());
    const int32_t savedArmed = static_cast<int32_t>(in.U32());
    const int32_t savedFired = static_cast<int32_t>(in.U32());
    if (in.Failed() || tag != CalcHash("TRIGGER_SAVE")) return false;
    selector = savedSelector;
    armed = savedArmed != 0 ? 1 : 0;
    fired = savedFired != 0 ? 1 : 0;
    return true;
}
