/*
 * Reads and writes option values under one machine-wide registry key. The float functions go
 * through text, with ParseFloat and FormatFloat as converters, while the dword functions store the
 * number itself; each call opens the key anew and reports failure as false.
 */
#include "shell/screens/GameSettings.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "Core/RegistryKey.h"

const char* const CGameSettings::kKeyPath = "SOFTWARE\\Quenby Games\\Ostwick\\";

bool CGameSettings::ParseFloat(const char* text, float& value) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    if (*text == '+') ++text;
    float parsed = 0.0f;
    // from_chars reads the C locale's form whatever locale the program runs in.
    const auto result = std::from_chars(text, text + std::strlen(text), parsed, std::chars_format::general);
    // The finite test is needed because from_chars accepts "inf" and "nan" without an error; a
    // number too large for a float comes back as an error.
    if (result.ec != std::errc() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

void CGameSettings::FormatFloat(float value, char* out, int size) {
    if (size <= 0) return;
    // One byte is held back for the terminator; a number that does not fit leaves an empty string.
    const auto result = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 2);
    *(result.ec == std::errc() ? result.ptr : out) = 0;
}

bool CGameSettings::ReadFloat(const char* name, float& value) {
    CRegistryKey key;
    char text[31];
    if (!key.Open(plat::RegRoot::LocalMachine, kKeyPath) || !key.QueryString(name, text, sizeof text)) return false;
    return ParseFloat(text, value);
}

bool CGameSettings::WriteFloat(const char* name, float value) {
    // The longest float in this form takes 43 characters: a sign, 39 digits, the point and two
    // decimals.
    char text[48];
    FormatFloat(value, text, sizeof text);
    CRegistryKey key;
    return key.Create(plat::RegRoot::LocalMachine, kKeyPath) && key.SetString(name, text);
}

bool CGameSettings::ReadDword(const char* name, uint32_t& value) {
    CRegistryKey key;
    return key.Open(plat::RegRoot::LocalMachine, kKeyPath) && key.QueryDWORD(name, &value);
}

bool CGameSettings::WriteDword(const char* name, uint32_t value) {
    CRegistryKey key;
    return key.Create(plat::RegRoot::LocalMachine, kKeyPath) && key.SetDWORD(name, value);
}
