// What the event log's rows and the recording table share: a row's answer from a typed value, the
// first argument a failure answer may hand back, and the traced texts of answers and arguments.
#pragma once

#include <cstdint>
#include <type_traits>

#include "player/script/GameFuncRows.h"
#include "player/script/RowValues.h"

// The answer a row of result type R gives for a value.
template <typename R>
R RowValueAs(const RowValue& value) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(value.address);
    } else if constexpr (std::is_floating_point_v<R>) {
        return static_cast<R>(value.kind == RowValue::RV_FLOAT ? value.real : static_cast<double>(value.integer));
    } else {
        return static_cast<R>(value.kind == RowValue::RV_FLOAT ? static_cast<int64_t>(value.real) : value.integer);
    }
}

// The first argument when it is a pointer (the out vector of a kOut row), else null.
inline void* RowFirstPointer() { return nullptr; }
template <typename First, typename... Rest>
void* RowFirstPointer(First first, Rest...) {
    if constexpr (std::is_pointer_v<First> && !std::is_const_v<std::remove_pointer_t<First>> &&
                  !std::is_function_v<std::remove_pointer_t<First>>) {
        return first;
    } else {
        return nullptr;
    }
}

// An answer as it is traced ("-" for none).
template <typename R>
std::string FormatRowAnswer(const RowValue& value) {
    if constexpr (std::is_void_v<R>) {
        return "-";
    } else {
        return FormatRowValue(RowValueOf(RowValueAs<R>(value)));
    }
}

// An argument with the kind of id it carries: "unit 187", "file \"OW_Level01.env\"", "sound 808";
// the bare value for an argument of no kind and for a bank (whose address says nothing).
std::string FormatRowValueOfKind(RowArgKind kind, const RowValue& value);
// The row's arguments so, separated by ", ", in parentheses.
std::string FormatRowArgumentsOfKinds(int32_t row, const std::vector<RowValue>& values);
