/*
 * Generates a placeholder function for each row from the row's own prototype, so the whole table
 * can be called. A call works out the row's failure answer, passes it with the arguments to
 * Report, then returns it. Report keeps the list of called rows that the query functions read.
 */
#include "player/script/StandInRows.h"

#include <cstring>
#include <type_traits>

#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/ServiceTrace.h"
#include "player/script/RowCalls.h"
#include "player/script/ScriptEventLog.h"

namespace standinrows {

std::vector<int32_t> g_called;
// Guards g_called as well as the message, so a row enters the list once however often it is
// called.
bool g_reported[kGameFuncsRows] = {};

void Report(int32_t row, const std::vector<RowValue>& arguments, const std::string& answer) {
    const GameRowInfo& info = GameRow(row);
    if (!g_reported[row]) {
        g_reported[row] = true;
        g_called.push_back(row);
        DebugMessage("script operation %s (row %d) is a stand-in", info.name, row);
    }
    const std::string text = FormatRowValues(arguments);
    TraceStandInCall("script rows", "%s %s", info.name, text.c_str());
    EventLogLine("standin", "%s %s -> %s", info.name, text.c_str(), answer.c_str());
}

// Left undefined, so a prototype that matches no specialisation below stops the build.
template <int Row, typename F>
struct StandIn;

template <int Row, typename R, typename... A>
struct StandIn<Row, R(A...)> {
    static R Call(A... arguments) {
        // The first pointer argument goes along because the failure answer may depend on it.
        const RowValue answer = RowFailAnswer(Row, RowFirstPointer(arguments...));
        Report(Row, {RowValueOf(arguments)...}, FormatRowAnswer<R>(answer));
        return RowValueAs<R>(answer);
    }
};

// The variadic rows: their further arguments are not read (a stand-in does not know the format).
template <int Row>
struct StandIn<Row, void(const char*, ...)> {
    static void Call(const char* format, ...) { Report(Row, {RowValueOf(format)}, "-"); }
};
template <int Row>
struct StandIn<Row, void(uint32_t, int32_t, ...)> {
    static void Call(uint32_t textId, int32_t always, ...) {
        Report(Row, {RowValueOf(textId), RowValueOf(always)}, "-");
    }
};
template <int Row>
struct StandIn<Row, void(...)> {
    static void Call(...) { Report(Row, {}, "-"); }
};

// Built on first use and then kept as the reference that IsStandInRow compares with.
const GameFuncs& StandInTable() {
    static const GameFuncs table = [] {
        GameFuncs rows{};
        FillStandInRows(rows);
        return rows;
    }();
    return table;
}

}  // namespace standinrows

void FillStandInRows(GameFuncs& table) {
// The row's type is read from the table field itself, so a changed prototype is picked up here.
#define OW_STAND_IN_ROW(row, name, ...) \
    table.name = &standinrows::StandIn<row, std::remove_pointer_t<decltype(table.name)>>::Call;
    OW_GAME_FUNC_ROWS(OW_STAND_IN_ROW)
#undef OW_STAND_IN_ROW
}

// Treats the rows as consecutive pointers: with 8-byte pointers, row 3 lies at byte 24. Copying
// bytes avoids naming each field's function type.
int32_t IsStandInRow(const GameFuncs& table, int32_t row) {
    if (row < 0 || row >= kGameFuncsRows) return 0;
    void* bound = nullptr;
    void* standIn = nullptr;
    const size_t offset = static_cast<size_t>(row) * sizeof(void*);
    std::memcpy(&bound, reinterpret_cast<const char*>(&RowBodies(table)) + offset, sizeof bound);
    std::memcpy(&standIn, reinterpret_cast<const char*>(&standinrows::StandInTable()) + offset, sizeof standIn);
    return bound == standIn ? 1 : 0;
}

const std::vector<int32_t>& StandInRowsCalled() { return standinrows::g_called; }

std::string StandInRowsInUse() {
    std::string text;
    for (const int32_t row : standinrows::g_called) {
        if (!text.empty()) text += ", ";
        text += std::string(GameRow(row).name) + " (row " + std::to_string(row) + ")";
    }
    return text;
}

// Both must be cleared together; a flag left set would keep its row out of the new list.
void ResetStandInRowReports() {
    standinrows::g_called.clear();
    std::memset(standinrows::g_reported, 0, sizeof standinrows::g_reported);
}
