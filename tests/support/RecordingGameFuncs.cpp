#include "tests/support/RecordingGameFuncs.h"

#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "player/script/RowCalls.h"

namespace recordinggamefuncs {

CRecordingGameFuncs* g_current = nullptr;

// The row's failure value as a value: a number, the zeroed out vector it was given (first), or a
// vector of zeros.
RowValue RowFailAnswer(int32_t row, void* first) {
    static const float kZeros[3] = {0.0f, 0.0f, 0.0f};
    const RowFail& fail = GameRow(row).fail;
    switch (fail.kind) {
    case RowFail::RF_OUT: {
        float* out = static_cast<float*>(first);
        if (out) out[0] = out[1] = out[2] = 0.0f;
        return RowValue::Pointer(out);
    }
    case RowFail::RF_ZERO_VECTOR:
        return RowValue::Pointer(kZeros);
    case RowFail::RF_VALUE:
    default: {
        RowValue value = RowValue::Float(static_cast<float>(fail.value));
        value.integer = static_cast<int64_t>(fail.value);
        return value;
    }
    }
}

// The answer of a row: the one a test set, else the failure value.
RowValue Answer(int32_t row, void* first) {
    const RowValue* set = g_current ? g_current->AnswerFor(row) : nullptr;
    return set ? *set : RowFailAnswer(row, first);
}

void Record(int32_t row, std::vector<RowValue> arguments, std::string answer) {
    if (!g_current) return;
    RecordedRowCall call;
    call.row = row;
    call.arguments = std::move(arguments);
    call.answer = std::move(answer);
    g_current->Record(std::move(call));
}

// A set answer may be any address, so only failure answers are traced by value.
template <typename R>
std::string TracedAnswer(int32_t row, const RowValue& answer) {
    const bool set = g_current && g_current->AnswerFor(row);
    if constexpr (std::is_pointer_v<R>) {
        if (set) return FormatRowValue(RowValue::Pointer(reinterpret_cast<const void*>(answer.address)));
    }
    return FormatRowAnswer<R>(answer);
}

template <int Row, typename F>
struct Recorder;

template <int Row, typename R, typename... A>
struct Recorder<Row, R(A...)> {
    static R Call(A... arguments) {
        const RowValue answer = Answer(Row, RowFirstPointer(arguments...));
        Record(Row, {RowValueOf(arguments)...}, TracedAnswer<R>(Row, answer));
        return RowValueAs<R>(answer);
    }
};

// The format rows record the format and the text it gives with the further arguments.
template <int Row>
struct Recorder<Row, void(const char*, ...)> {
    static void Call(const char* format, ...) {
        char text[1024] = {};
        if (format) {
            va_list arguments;
            va_start(arguments, format);
            std::vsnprintf(text, sizeof text, format, arguments);
            va_end(arguments);
        }
        Record(Row, {RowValueOf(format), RowValue::Formatted(text)}, "-");
    }
};
// The formatted message row's format is a localised text the table does not have: its further
// arguments are not read.
template <int Row>
struct Recorder<Row, void(uint32_t, int32_t, ...)> {
    static void Call(uint32_t textId, int32_t always, ...) {
        Record(Row, {RowValueOf(textId), RowValueOf(always)}, "-");
    }
};
template <int Row>
struct Recorder<Row, void(...)> {
    static void Call(...) { Record(Row, {}, "-"); }
};

}  // namespace recordinggamefuncs

CRecordingGameFuncs::CRecordingGameFuncs()
    : m_answers(kGameFuncsRows), m_answered(kGameFuncsRows, false), m_previous(recordinggamefuncs::g_current) {
#define OW_RECORDING_ROW(row, name, ...) \
    m_table.name = &recordinggamefuncs::Recorder<row, std::remove_pointer_t<decltype(m_table.name)>>::Call;
    OW_GAME_FUNC_ROWS(OW_RECORDING_ROW)
#undef OW_RECORDING_ROW
    recordinggamefuncs::g_current = this;
}

CRecordingGameFuncs::~CRecordingGameFuncs() {
    if (recordinggamefuncs::g_current == this) recordinggamefuncs::g_current = m_previous;
}

CRecordingGameFuncs* CRecordingGameFuncs::Current() { return recordinggamefuncs::g_current; }

void CRecordingGameFuncs::SetAnswer(int32_t row, const RowValue& answer) {
    if (row < 0 || row >= kGameFuncsRows) return;
    m_answers[static_cast<size_t>(row)] = answer;
    m_answered[static_cast<size_t>(row)] = true;
}

void CRecordingGameFuncs::ClearAnswers() { m_answered.assign(kGameFuncsRows, false); }

const RowValue* CRecordingGameFuncs::AnswerFor(int32_t row) const {
    if (row < 0 || row >= kGameFuncsRows || !m_answered[static_cast<size_t>(row)]) return nullptr;
    return &m_answers[static_cast<size_t>(row)];
}
