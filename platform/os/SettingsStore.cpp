/*
 * Keeps registry keys in a map sorted by lower-case full path and turns that map into ini text and
 * back. Calls that take a key path pass it through Normalise first, so lookups ignore case and
 * surplus backslashes, while Key::path and Value::name keep the spelling first written. Parse
 * builds the store through CreateKey and SetValue, so a file obeys the same rules as a caller.
 * Serialize walks the map and writes text that Parse accepts. Nothing here locks; Registry.cpp
 * holds its mutex around each use.
 */
#include "platform/os/SettingsStore.h"

#include "platform/os/DirectoryCache.h"

#include <algorithm>
#include <cstdio>

namespace plat {

namespace {

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
// 0x7E). Tab fails too, so Parse allows it separately.
bool IsPrintable(char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The inverse of ReadQuoted: an escape added here must be understood there, or the next load
// treats the file as damaged.
void AppendQuoted(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (IsPrintable(c)) {
                out += c;
            } else {
                // A signed char can be negative, and shifting it would index before the table. As
                // unsigned, 0xE9 gives 14 and 9, written as \xE9.
                const auto byte = static_cast<unsigned char>(c);
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            }
        }
    }
    out += '"';
}

// Reads a quoted text at `pos`; leaves `pos` after the closing quote.
bool ReadQuoted(std::string_view line, size_t& pos, std::string& text, std::string& error) {
    if (pos >= line.size() || line[pos] != '"') {
        error = "expected '\"'";
        return false;
    }
    ++pos;
    text.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') {
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // The line ends right after a backslash, so the closing quote is missing as well; the
        // error after the loop covers it.
        if (pos >= line.size()) {
            break;
        }
        const char escape = line[pos++];
        switch (escape) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            // A digit beyond the end of the line gives -1 just like a non-hex character, so one
            // test below catches both.
            const int high = pos < line.size() ? HexDigit(line[pos]) : -1;
            const int low = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
            if (high < 0 || low < 0) {
                error = "bad \\x escape";
                return false;
            }
            // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, the letter A, and a digit
            // after that is ordinary text.
            text += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            error = std::string("unknown escape \\") + escape;
            return false;
        }
    }
    error = "unterminated quoted text";
    return false;
}

// Eight digits at most, so the sum cannot overflow 32 bits: 1F gives 1 * 16 + 15 = 31, and
// FFFFFFFF just fits. A sign, a blank or a 0x prefix is refused.
bool ReadDword(std::string_view digits, uint32_t& value) {
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    value = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool SettingsStore::IsRootName(std::string_view name) {
    return std::any_of(std::begin(kRootNames), std::end(kRootNames),
                       [name](const char* root) { return EqualNoCase(name, root); });
}

std::string SettingsStore::Normalise(std::string_view path, std::string* written) {
    std::string joined;
    size_t start = 0;
    bool first = true;
    // The bound includes path.size(), so an empty path or a trailing backslash gets one more pass
    // with an empty part, which is skipped.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue;
        }
        if (!std::all_of(part.begin(), part.end(), IsPrintable)) {
            return std::string();
        }
        if (first) {
            if (!IsRootName(part)) {
                return std::string();
            }
            first = false;
        } else {
            joined += '\\';
        }
        joined += part;
    }
    if (written != nullptr) {
        *written = joined;
    }
    return LowerAscii(joined);
}

// An unusable path normalises to an empty string, which CreateKey never stores as a key, so the
// lookup finds nothing.
SettingsStore::Key* SettingsStore::FindKey(std::string_view path) {
    const std::string lower = Normalise(path, nullptr);
    const auto it = keys_.find(lower);
    return it != keys_.end() ? &it->second : nullptr;
}

const SettingsStore::Key* SettingsStore::FindKey(std::string_view path) const {
    const std::string lower = Normalise(path, nullptr);
    const auto it = keys_.find(lower);
    return it != keys_.end() ? &it->second : nullptr;
}

bool SettingsStore::HasKey(std::string_view path) const {
    const std::string lower = Normalise(path, nullptr);
    if (lower.empty()) {
        return false;
    }
    // A root always exists.
    return lower.find('\\') == std::string::npos || keys_.count(lower) != 0;
}

bool SettingsStore::CreateKey(std::string_view path) {
    std::string written;
    const std::string lower = Normalise(path, &written);
    if (lower.empty()) {
        return false;
    }
    // Parents first, each with the case of this path unless it already exists.
    for (size_t slash = lower.find('\\'); ; slash = lower.find('\\', slash + 1)) {
        // Offsets in lower fit written too, as the two differ only in case. For hkey_users\a\b the
        // prefixes are hkey_users, hkey_users\a and the whole path.
        const size_t end = slash == std::string::npos ? lower.size() : slash;
        const std::string prefix = lower.substr(0, end);
        if (keys_.count(prefix) == 0) {
            keys_[prefix].path = written.substr(0, end);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    return true;
}

// The pointer leads into the key's vector: adding or deleting values there, or clearing the store,
// can invalidate it.
const SettingsStore::Value* SettingsStore::FindValue(std::string_view path, std::string_view name) const {
    const Key* key = FindKey(path);
    if (key == nullptr) {
        return nullptr;
    }
    for (const Value& value : key->values) {
        if (EqualNoCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

bool SettingsStore::SetValue(std::string_view path, const Value& value) {
    Key* key = FindKey(path);
    if (key == nullptr && HasKey(path)) {
        // A root exists without an entry of its own until it holds a value.
        CreateKey(path);
        key = FindKey(path);
    }
    if (key == nullptr) {
        return false;
    }
    for (Value& existing : key->values) {
        if (EqualNoCase(existing.name, value.name)) {
            // The assignment below overwrites the whole entry, name included, so the first
            // spelling is saved and put back.
            const std::string name = existing.name;
            existing = value;
            existing.name = name;
            return true;
        }
    }
    key->values.push_back(value);
    return true;
}

// The key itself stays, even when its last value goes.
bool SettingsStore::DeleteValue(std::string_view path, std::string_view name) {
    Key* key = FindKey(path);
    if (key == nullptr) {
        return false;
    }
    const auto it = std::find_if(key->values.begin(), key->values.end(),
                                 [name](const Value& value) { return EqualNoCase(value.name, name); });
    if (it == key->values.end()) {
        return false;
    }
    key->values.erase(it);
    return true;
}

void SettingsStore::Clear() {
    keys_.clear();
}

bool SettingsStore::Parse(std::string_view text, std::string& error) {
    Clear();
    // A byte-order mark left by a text editor is not damage.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::string currentKey;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Empties the store again, because earlier lines have already added keys to it. It returns
        // false so that the caller can return its result directly.
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            Clear();
            return false;
        };
        // Runs before comments are skipped, so a non-ASCII byte in a comment also makes the file
        // damaged.
        if (!std::all_of(line.begin(), line.end(), [](char c) { return IsPrintable(c) || c == '\t'; })) {
            return fail("unexpected control or non-ASCII byte");
        }
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // A lone [ fails the first test, and [] fails the length test.
            if (line.back() != ']' || line.size() < 3) {
                return fail("bad key line");
            }
            const std::string_view path = line.substr(1, line.size() - 2);
            if (!CreateKey(path)) {
                return fail("bad key path");
            }
            // A key line may appear twice: CreateKey keeps the existing key, and the values that
            // follow are added to it.
            currentKey = std::string(path);
            continue;
        }
        if (line.front() != '"') {
            return fail("unrecognised line");
        }
        if (currentKey.empty()) {
            return fail("value before any key");
        }
        Value value;
        size_t pos = 0;
        std::string why;
        if (!ReadQuoted(line, pos, value.name, why)) {
            return fail(why);
        }
        const std::string_view rest = TrimBlanks(line.substr(pos));
        if (rest.empty() || rest.front() != '=') {
            return fail("expected '='");
        }
        const std::string_view data = TrimBlanks(rest.substr(1));
        // The prefix must be in lower case with the digits directly after it; a blank between them
        // makes ReadDword fail.
        if (data.substr(0, 6) == "dword:") {
            value.isDword = true;
            if (!ReadDword(data.substr(6), value.dword)) {
                return fail("bad dword number");
            }
        } else {
            size_t textPos = 0;
            if (!ReadQuoted(data, textPos, value.text, why)) {
                return fail(why);
            }
            // Not even a comment may follow a value on its line.
            if (!TrimBlanks(data.substr(textPos)).empty()) {
                return fail("text after the value");
            }
        }
        // Cannot fail, since CreateKey accepted currentKey. When a name is repeated under one key,
        // the last data wins and the first spelling stays.
        SetValue(currentKey, value);
    }
    return true;
}

// The map's order fixes the order of the sections, and a parent sorts before its sub-keys. Parents
// skipped here come back on reading, when CreateKey makes them for the sub-key.
std::string SettingsStore::Serialize() const {
    std::string out = "; Ostwick settings. Keys in [brackets]; values as \"name\"=dword:hex or \"name\"=\"text\".\n";
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        const Key& key = it->second;
        // A key without values is written only when no sub-key implies it.
        if (key.values.empty()) {
            // The next map entry need not be a sub-key: a sibling such as abc!x sorts between abc
            // and abc\x, because ! is lower than the backslash. Searching for the path plus a
            // backslash passes over such siblings.
            const auto child = keys_.lower_bound(it->first + "\\");
            if (child != keys_.end() && child->first.compare(0, it->first.size() + 1, it->first + "\\") == 0) {
                continue;
            }
        }
        out += "\n[" + key.path + "]\n";
        for (const Value& value : key.values) {
            AppendQuoted(out, value.name);
            if (value.isDword) {
                char digits[16];
                // Always eight digits, so 31 is written as 0000001F, within the eight that
                // ReadDword accepts.
                std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(value.dword));
                out += "=dword:";
                out += digits;
            } else {
                out += '=';
                AppendQuoted(out, value.text);
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace plat
