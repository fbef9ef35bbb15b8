// The registry-shaped settings held in memory, and their text form (registry.ini):
//
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Quenby Games\Ostwick\Device Settings]
//   "AdapterIndex"=dword:00000000
//   "MusicVol"="0.8"
//
// A key line holds the full key path, from a root name, in printable ASCII. A value line holds a
// quoted name, '=', and either "dword:" with one to eight hexadecimal digits or a quoted string.
// In quoted texts the escapes are \\ \" \n \r \t and \xHH; every byte outside printable ASCII is
// written as an escape, so any byte round-trips and the file never holds raw binary. Blank lines
// and lines starting with ';' or '#' are ignored; anything else makes the whole file damaged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class SettingsStore {
public:
    struct Value {
        std::string name;  // as first written
        bool isDword = false;
        uint32_t dword = 0;
        std::string text;
    };

    // Key paths are "ROOT\a\b" with the root's registry name; compared without regard to case,
    // with or without a trailing '\'. Every key's parents exist as well.
    bool HasKey(std::string_view path) const;
    // False when the path is unusable (no known root, or a byte outside printable ASCII).
    bool CreateKey(std::string_view path);
    const Value* FindValue(std::string_view path, std::string_view name) const;
    // The key must exist. The value keeps the case of its name as first written.
    bool SetValue(std::string_view path, const Value& value);
    bool DeleteValue(std::string_view path, std::string_view name);
    void Clear();

    // Replaces the contents with the parsed text. On failure the store is left empty and `error`
    // says where and why.
    bool Parse(std::string_view text, std::string& error);
    std::string Serialize() const;

    static bool IsRootName(std::string_view name);

private:
    struct Key {
        std::string path;  // as first written
        std::vector<Value> values;
    };

    // Lower-case path without the trailing '\' and empty components; empty when unusable.
    static std::string Normalise(std::string_view path, std::string* written);
    Key* FindKey(std::string_view path);
    const Key* FindKey(std::string_view path) const;

    std::map<std::string, Key> keys_;
};

}  // namespace plat
