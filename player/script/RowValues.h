// A row argument or answer as a value with its type, so that the recording table can keep what a
// level passed for a test to compare. Texts are copied (bounded),
// input vectors copied as three floats; every other pointer is kept as its address and never
// read (out-parameters, records and objects of the game).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RowValue {
    enum Kind : int32_t {
        RV_INT,        // int32_t
        RV_UINT,       // uint32_t
        RV_FLOAT,      // float
        RV_TEXT,       // const char*: text (null kept as a null address)
        RV_TEXT16,     // const char16_t*: UTF-16 text, kept as UTF-8
        RV_VECTOR,     // const float*: three floats (null kept as a null address)
        RV_POINTER,    // any other pointer: its address
        RV_FORMATTED,  // the text a variadic row formatted
    };
    Kind kind = RV_INT;
    int64_t integer = 0;
    double real = 0.0;
    uintptr_t address = 0;
    std::string text;
    float vector[3] = {0.0f, 0.0f, 0.0f};

    static RowValue Int(int32_t value);
    static RowValue UInt(uint32_t value);
    static RowValue Float(float value);
    static RowValue Pointer(const void* value);
    static RowValue Formatted(const std::string& value);
};

// The longest text copied from a level.
constexpr size_t kRowValueTextMost = 256;

RowValue RowValueOf(int32_t value);
RowValue RowValueOf(uint32_t value);
RowValue RowValueOf(float value);
RowValue RowValueOf(const char* text);
RowValue RowValueOf(const char16_t* text);
RowValue RowValueOf(const float* vector);
RowValue RowValueOf(float* out);
template <typename T>
RowValue RowValueOf(T* pointer) {
    return RowValue::Pointer(reinterpret_cast<const void*>(pointer));
}

// "12", "3.5", "\"Demo.env\"", "(1, 2, 3)", "0x7f0000001000", "null".
std::string FormatRowValue(const RowValue& value);
