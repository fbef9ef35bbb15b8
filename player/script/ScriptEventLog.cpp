#include "player/script/ScriptEventLog.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/EventLog.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "player/script/RowCalls.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace scripteventlog {

const GameFuncs* g_bodies = nullptr;
const GameFuncs* g_wrapped = nullptr;
std::set<std::tuple<int32_t, int32_t, int32_t>> g_reported;
// The last answer written of each answer row, by its arguments.
std::map<std::pair<int32_t, std::string>, std::string> g_answers;

// The rows that tell the story of a play: the mission, speech, movies and music, a unit put under
// a leader, and the route rows with which a level rewires the graph its units plan on (links
// added, cut and re-joined, the units sent to plan again), a chase's slow motion over a jump (the game's time scale) and its
// pursuers moved in again behind the player, the end a level gives a unit's investigation, a
// unit a level throws sideways (knocked off a train by the passing land), a vehicle's sound
// muted or let run again (the chases' and the air battle's engines silenced), and the rows with
// which a level changes who is in play: an object switched on or off, a unit killed, sent along
// a route or put down at a waypoint (so a log names every object a level brings in or takes out).
constexpr int32_t kStoryRows[] = {54,  60,  61,  63,  64,  65,  66,  70,  71,  97,  135, 136, 138, 139, 140, 141, 142,
                                  143, 144, 145, 146, 147, 209, 213, 214, 222, 223, 224, 225, 240, 241, 242, 243, 283,
                                  284, 286, 293, 298, 306, 437, 512, 519, 559, 619, 621, 656, 697};

// The rows that switch an object on or off: written only when the call changes the object's
// state, since levels repeat them every frame (Level14's scroller keeps its ends switched off).
constexpr int32_t kSwitchRows[] = {283, 284};

bool IsSwitchRow(int32_t row) {
    for (const int32_t one : kSwitchRows) {
        if (one == row) return true;
    }
    return false;
}

// 1 when the object of the id is switched on, 0 when off, -1 when the id names none.
int32_t ActiveState(const RowValue& id) {
    if (g_pHLOManager == nullptr || (id.kind != RowValue::RV_INT && id.kind != RowValue::RV_UINT)) return -1;
    if (id.integer < INT32_MIN || id.integer > INT32_MAX) return -1;
    const CHLO* const object = g_pHLOManager->GetHLO(static_cast<int32_t>(id.integer));
    return object == nullptr ? -1 : ((object->Flags & HLOF_ACTIVE) != 0 ? 1 : 0);
}

// Queries a level asks every frame whose answer changes what the level does: written only when
// the answer for the same arguments differs from the one written last (the first call too).
constexpr int32_t kAnswerRows[] = {411};

bool IsAnswerRow(int32_t row) {
    for (const int32_t answer : kAnswerRows) {
        if (answer == row) return true;
    }
    return false;
}

template <typename F>
F BodyOf(int32_t row) {
    F body = nullptr;
    std::memcpy(&body, reinterpret_cast<const char*>(g_bodies) + static_cast<size_t>(row) * sizeof(void*), sizeof body);
    return body;
}

void ReportMissing(int32_t row, const std::vector<RowValue>& arguments) {
    RowArgKind kinds[kRowArgsMost] = {};
    const int32_t count = GameRowArgumentKinds(row, kinds, kRowArgsMost);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(arguments.size()); ++i) {
        const RowValue& value = arguments[static_cast<size_t>(i)];
        if (kinds[i] == RAK_NONE || (value.kind != RowValue::RV_INT && value.kind != RowValue::RV_UINT)) continue;
        if (value.integer < 0 || value.integer > INT32_MAX) continue;
        const int32_t id = static_cast<int32_t>(value.integer);
        if (ScriptIdKnown(kinds[i], id) != 0) continue;
        if (!g_reported.insert({row, static_cast<int32_t>(kinds[i]), id}).second) continue;
        EventLogLine("missing", "%s %s %d", GameRow(row).name, RowArgKindName(kinds[i]), id);
    }
}

template <int Row, typename F>
struct Logged;

template <int Row, typename R, typename... A>
struct Logged<Row, R(A...)> {
    static R Call(A... arguments) {
        using Body = R (*)(A...);
        const Body body = BodyOf<Body>(Row);
        if (!EventLogOn()) return body(arguments...);
        const std::vector<RowValue> values = {RowValueOf(arguments)...};
        ReportMissing(Row, values);
        if constexpr (std::is_void_v<R>) {
            const bool switchRow = IsSwitchRow(Row) && !values.empty();
            const int32_t before = switchRow ? ActiveState(values[0]) : -1;
            body(arguments...);
            if (switchRow && ActiveState(values[0]) == before) return;
            if (IsStoryRow(Row)) {
                EventLogLine("script", "%s %s -> -", GameRow(Row).name, FormatRowArgumentsOfKinds(Row, values).c_str());
            }
        } else {
            R answer = body(arguments...);
            if (IsStoryRow(Row)) {
                const std::string text = FormatRowValue(RowValueOf(answer));
                EventLogLine("script", "%s %s -> %s", GameRow(Row).name, FormatRowArgumentsOfKinds(Row, values).c_str(),
                             text.c_str());
            } else if (IsAnswerRow(Row)) {
                std::string text = FormatRowValue(RowValueOf(answer));
                const std::string args = FormatRowArgumentsOfKinds(Row, values);
                std::string& last = g_answers[{Row, args}];
                if (last != text) {
                    EventLogLine("script", "%s %s -> %s", GameRow(Row).name, args.c_str(), text.c_str());
                    last = std::move(text);
                }
            }
            return answer;
        }
    }
};

// A variadic row keeps its own body: its further arguments cannot be passed on.
template <int Row, typename... A>
struct Logged<Row, void(A..., ...)> {
    static constexpr bool kVariadic = true;
};

template <typename T, typename = void>
struct IsVariadicWrapper : std::false_type {};
template <typename T>
struct IsVariadicWrapper<T, std::void_t<decltype(T::kVariadic)>> : std::true_type {};

template <int Row, typename F>
void BindLogged(F*& slot) {
    using Wrapper = Logged<Row, F>;
    if constexpr (!IsVariadicWrapper<Wrapper>::value) slot = &Wrapper::Call;
}

}  // namespace scripteventlog

bool IsStoryRow(int32_t row) {
    for (const int32_t story : scripteventlog::kStoryRows) {
        if (story == row) return true;
    }
    return false;
}

void WrapRowsForEventLog(GameFuncs& table, const GameFuncs& bodies) {
    scripteventlog::g_bodies = &bodies;
    scripteventlog::g_wrapped = &table;
#define OW_LOGGED_ROW(row, name, ...) scripteventlog::BindLogged<row>(table.name);
    OW_GAME_FUNC_ROWS(OW_LOGGED_ROW)
#undef OW_LOGGED_ROW
}

const GameFuncs& RowBodies(const GameFuncs& table) {
    return &table == scripteventlog::g_wrapped && scripteventlog::g_bodies ? *scripteventlog::g_bodies : table;
}

int32_t ScriptIdKnown(RowArgKind kind, int32_t id) {
    switch (kind) {
    case RAK_WAYPOINT:
        if (!g_pWaypointManager || g_pWaypointManager->GetCount() == 0) return -1;
        return id < g_pWaypointManager->GetCount() ? 1 : 0;
    case RAK_REGION:
        if (!g_pRegionManager || g_pRegionManager->GetCount() == 0) return -1;
        return g_pRegionManager->GetRegion(id) ? 1 : 0;
    case RAK_UNIT:
    case RAK_ITEM:
    case RAK_VEHICLE:
    case RAK_OBJECT:
    case RAK_DOOR: {
        // The level's objects; with none (no level running) identifiers go unchecked.
        if (g_pHLOManager == nullptr || g_pHLOManager->CountAll() == 0) return -1;
        return g_pHLOManager->GetHLO(id) != nullptr ? 1 : 0;
    }
    default: return -1;
    }
}

void ResetMissingIdReports() {
    scripteventlog::g_reported.clear();
    scripteventlog::g_answers.clear();
}
