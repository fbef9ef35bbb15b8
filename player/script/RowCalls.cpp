#include "player/script/RowCalls.h"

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

std::string FormatRowValueOfKind(RowArgKind kind, const RowValue& value) {
    const std::string text = FormatRowValue(value);
    if (kind == RAK_NONE || kind == RAK_BANK || value.kind == RowValue::RV_POINTER) return text;
    return std::string(RowArgKindName(kind)) + " " + text;
}

std::string FormatRowArgumentsOfKinds(int32_t row, const std::vector<RowValue>& values) {
    RowArgKind kinds[kRowArgsMost] = {};
    const int32_t count = GameRowArgumentKinds(row, kinds, kRowArgsMost);
    std::string text = "(";
    for (size_t i = 0; i < values.size(); ++i) {
        const RowArgKind kind = static_cast<int32_t>(i) < count ? kinds[i] : RAK_NONE;
        text += (i ? ", " : "") + FormatRowValueOfKind(kind, values[i]);
    }
    return text + ")";
}
