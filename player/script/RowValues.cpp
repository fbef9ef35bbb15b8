#include "player/script/RowValues.h"

#include <cstdio>
#include <cstring>

RowValue RowValue::Int(int32_t value) {
    RowValue v;
    v.kind = RV_INT;
    v.integer = value;
    return v;
}

RowValue RowValue::UInt(uint32_t value) {
    RowValue v;
    v.kind = RV_UINT;
    v.integer = value;
    return v;
}

RowValue RowValue::Float(float value) {
    RowValue v;
    v.kind = RV_FLOAT;
    v.real = value;
    return v;
}

RowValue RowValue::Pointer(const void* value) {
    RowValue v;
    v.kind = RV_POINTER;
    v.address = reinterpret_cast<uintptr_t>(value);
    return v;
}

RowValue RowValue::Formatted(const std::string& value) {
    RowValue v;
    v.kind = RV_FORMATTED;
    v.text = value;
    return v;
}

RowValue RowValueOf(int32_t value) { return RowValue::Int(value); }
RowValue RowValueOf(uint32_t value) { return RowValue::UInt(value); }
RowValue RowValueOf(float value) { return RowValue::Float(value); }

RowValue RowValueOf(const char* text) {
    RowValue v = RowValue::Pointer(text);
    v.kind = RowValue::RV_TEXT;
    if (text) v.text.assign(text, strnlen(text, kRowValueTextMost));
    return v;
}

RowValue RowValueOf(const char16_t* text) {
    RowValue v = RowValue::Pointer(text);
    v.kind = RowValue::RV_TEXT16;
    if (!text) return v;
    for (size_t i = 0; i < kRowValueTextMost && text[i]; ++i) {
        const char16_t c = text[i];
        // Beyond ASCII only the code unit's value is kept; the tests and the trace use ASCII.
        v.text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return v;
}

RowValue RowValueOf(const float* vector) {
    RowValue v = RowValue::Pointer(vector);
    v.kind = RowValue::RV_VECTOR;
    if (vector) std::memcpy(v.vector, vector, sizeof v.vector);
    return v;
}

RowValue RowValueOf(float* out) { return RowValue::Pointer(out); }

std::string FormatRowValue(const RowValue& value) {
    char text[96];
    switch (value.kind) {
    case RowValue::RV_INT:
    case RowValue::RV_UINT:
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value.integer));
        return text;
    case RowValue::RV_FLOAT:
        std::snprintf(text, sizeof text, "%g", value.real);
        return text;
    case RowValue::RV_TEXT:
        return value.address ? "\"" + value.text + "\"" : "null";
    case RowValue::RV_TEXT16:
        return value.address ? "u\"" + value.text + "\"" : "null";
    case RowValue::RV_VECTOR:
        if (!value.address) return "null";
        std::snprintf(text, sizeof text, "(%g, %g, %g)", value.vector[0], value.vector[1], value.vector[2]);
        return text;
    case RowValue::RV_FORMATTED:
        return "\"" + value.text + "\"";
    case RowValue::RV_POINTER:
    default: {
        if (!value.address) return "null";
        // An address differs from run to run, and so does the order in which freed ones are
        // reused (a load frees and makes the mission's objectives again): a log says only that a
        // pointer was given, so that two runs of the same play give the same lines.
        return "ptr";
    }
    }
}
