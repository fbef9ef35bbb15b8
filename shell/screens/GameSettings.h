// The option values the PC option screens keep in the settings store, under the game's key.
// Numbers kept as text are read and written as "%.2f" in the C locale whatever the user's locale;
// text that is no finite number (or longer than the 31-byte buffer) leaves the setting as it was.
// Writing creates the key when it is missing, so options persist from the first run.
#pragma once

#include <cstdint>

class CGameSettings {
public:
    static const char* const kKeyPath;

    // True with the value when it is present and valid; the value is untouched otherwise.
    static bool ReadFloat(const char* name, float& value);
    static bool WriteFloat(const char* name, float value);
    static bool ReadDword(const char* name, uint32_t& value);
    static bool WriteDword(const char* name, uint32_t value);
    // The text a float is written as ("0.70").
    static void FormatFloat(float value, char* out, int size);
    // Reads a number the way the store's text is read: leading blanks, then a decimal number;
    // false for anything that is no finite number.
    static bool ParseFloat(const char* text, float& value);
};
