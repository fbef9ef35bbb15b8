/*
 * Turns a row's arguments into one traced text, pairing each value with the kind the row gives for
 * the same position.
 */
#include "player/script/RowCalls.h"

std::string FormatRowValueOfKind(RowArgKind kind, const RowValue& value) {
    const std::string text = FormatRowValue(value);
    // A null text is RV_TEXT, not RV_POINTER, so it keeps its kind and reads like "file null".
    if (kind == RAK_NONE || kind == RAK_BANK || value.kind == RowValue::RV_POINTER) return text;
    return std::string(RowArgKindName(kind)) + " " + text;
}

std::string FormatRowArgumentsOfKinds(int32_t row, const std::vector<RowValue>& values) {
    RowArgKind kinds[kRowArgsMost] = {};
    const int32_t count = GameRowArgumentKinds(row, kinds, kRowArgsMost);
    std::string text = "(";
    for (size_t i = 0; i < values.size(); ++i) {
        // Values past the row's count of kinds get RAK_NONE and print bare.
        const RowArgKind kind = static_cast<int32_t>(i) < count ? kinds[i] : RAK_NONE;
        text += (i ? ", " : "") + FormatRowValueOfKind(kind, values[i]);
    }
    return text + ")";
}
