/*
 * Reads and writes the text files that tie controls to keys, joystick inputs and mouse buttons,
 * and owns the life of the global control mapper. A line has the form CONTROL,slot=BINDING;
 * reading turns it into ids through the name tables and hands it to the mapper, and writing goes
 * the other way through the same tables. CreateControlMapper has to run first: it picks the pair
 * of file names, then reads the default file and the player's file over it. SaveUserKeyFile and
 * DestroyControlMapper later write to the player's file of that same pair. A bad line is skipped
 * and reported, and does not stop the lines after it from being read.
 */
#include "player/KeyFile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Core/DebugMessage.h"
#include "Core/Input.h"
#include "Core/InputState.h"
#include "Core/Locale.h"
#include "Core/StrUtil.h"
#include "platform/os/Os.h"
#include "player/ControlMapper.h"
#include "player/SaveLoadPrompt.h"
#include "shell/GameSystem.h"

namespace key_file {

// One row shape for both controls and keys. The tables are searched from the front, by code or by
// name, so no sorting is needed.
struct NamedCode {
    const char* name;
    int32_t code;
};

// The key files' control names in their fixed order; ids equal positions except the two pairs of
// left and right peeks.
constexpr NamedCode kControlNames[kControlCount] = {
    {"FIRE", 0}, {"ACTION", 1}, {"STANCE", 2}, {"PAUSE", 3}, {"OBJECTIVES", 4}, {"FORWARD", 5},
    {"TURN_RIGHT", 6}, {"TURN_LEFT", 7}, {"BACKWARD", 8}, {"STRAFE_LEFT", 9}, {"STRAFE_RIGHT", 10},
    {"WALK", 11}, {"AIM_YAW_AXIS", 12}, {"AIM_PITCH_AXIS", 13}, {"TARGET_LEFT", 14}, {"TARGET_RIGHT", 15},
    {"TARGET_NEXT", 16}, {"HEAD_TOGGLE", 17}, {"HEAD_YAW_AXIS", 18}, {"HEAD_PITCH_AXIS", 19},
    {"HEAD_ZOOM_IN", 20}, {"HEAD_ZOOM_OUT", 21}, {"HEAD_ZOON_NEXT", 22}, {"INVENTORY", 23},
    {"INVENTORY_UP", 24}, {"INVENTORY_DOWN", 25}, {"INVENTORY_USE", 26}, {"INVENTORY_DROP", 27},
    {"PEEK_UP", 28}, {"PEEK_BACK", 29}, {"PEEK_LEFT", 31}, {"PEEK_RIGHT", 30}, {"MOVIE_CANCEL", 32},
    {"JUMP", 33}, {"RUN", 34}, {"BIKE_WHEELIE", 35}, {"BIKE_DUCK", 36}, {"MENU_UP", 37}, {"MENU_DOWN", 38},
    {"MENU_LEFT", 39}, {"MENU_RIGHT", 40}, {"MENU_FORWARD", 41}, {"MENU_BACK", 42}, {"MENU_SELECT", 43},
    {"CANCEL_BUTTON", 44}, {"DELETE_FILE", 45}, {"STOOGE_BUTTON", 46}, {"STEALTH_BUTTON", 47},
    {"ORDERS_BUTTON", 48}, {"STRANGLE_CANCEL", 49}, {"BIKE_KICK_LEFT", 50}, {"BIKE_KICK_RIGHT", 51},
    {"BIKE_JUMP", 52}, {"KBPEEK_ACTIVATE", 53}, {"KBPEEK_UP", 54}, {"KBPEEK_BACK", 55}, {"KBPEEK_LEFT", 57},
    {"KBPEEK_RIGHT", 56},
};

// The first 83 names have the codes 1 to 83 in order.
constexpr const char* kFirstKeyNames[83] = {
    "ESC", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "MINUS", "EQUALS", "BACKSPACE", "TAB", "Q", "W", "E",
    "R", "T", "Y", "U", "I", "O", "P", "LBRACE", "RBRACE", "RETURN", "LCTRL", "A", "S", "D", "F", "G", "H", "J",
    "K", "L", "SEMICOLON", "QUOTE", "BACKQUOTE", "LSHIFT", "BACKSLASH", "Z", "X", "C", "V", "B", "N", "M", "COMMA",
    "FULLSTOP", "FORWARDSLASH", "RSHIFT", "KP_STAR", "LALT", "SPACE", "CAPSLOCK", "F1", "F2", "F3", "F4", "F5",
    "F6", "F7", "F8", "F9", "F10", "NUMLOCK", "SCROLLLOCK", "KP_7", "KP_8", "KP_9", "KP_MINUS", "KP_4", "KP_5",
    "KP_6", "KP_PLUS", "KP_1", "KP_2", "KP_3", "KP_0", "KP_FULLSTOP",
};
// The keys whose codes do not run on from 83. The codes have gaps, so each name carries its own,
// and a key added here is found in both directions without other changes.
constexpr NamedCode kOtherKeyNames[17] = {
    {"F11", 87}, {"F12", 88}, {"RCTRL", 285}, {"KP_BACKSLASH", 309}, {"RALT", 312}, {"HOME", 327},
    {"UPARROW", 328}, {"PAGEUP", 329}, {"LEFTARROW", 331}, {"RIGHTARROW", 333}, {"END", 335},
    {"DOWNARROW", 336}, {"PAGEDOWN", 337}, {"INSERT", 338}, {"DELETE", 339}, {"KPENTER", 284}, {"IGNORE", 4422},
};

// The characters kept from one line, without the terminator; a buffer for ReadLine therefore needs
// 256 bytes.
constexpr size_t kLineLength = 255;
// Files of earlier builds kept a cleared slot as "NONE" and a key without a name as "KEY_#<code>";
// both are still read, so that such a file keeps its player's choices until it is written again.
constexpr const char* kNoneText = "NONE";

// This id and the three after it are looked up in the locale for bindingDisplayText. The three
// formats are checked before use, since a translated text decides what is printed.
constexpr uint32_t kUnboundText = 0x46400DEDu;
constexpr uint32_t kAxisFormat = 0xD3AD8A9Bu;
constexpr uint32_t kJoyButtonFormat = 0xC460C084u;
constexpr uint32_t kMouseButtonFormat = 0xEBB0B866u;

// The same pair that ChooseKeyFiles(0, 0) gives. CreateControlMapper replaces it, and
// SaveUserKeyFile reads the user name from here, so loading and saving stay on one file.
KeyFileNames g_currentFiles = {"default.key", "current.key"};

// Leading decimal digits, modulo 65536 (a missing number reads as 0).
int32_t ReadCode(const char* text) {
    // The mask is applied after each digit, so the value stays below 65536 and a long number
    // cannot overflow: "65537" reads as 1. Reading stops at the first character that is not a
    // digit.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = (value * 10u + static_cast<uint32_t>(*text - '0')) & 0xFFFFu;
    return static_cast<int32_t>(value);
}

// The slot as the runtime's atoi reads it, kept within a small range so that no digit string can
// overflow.
int32_t ReadSlot(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    // The comparison looks at the sign character before the pointer moves past it, and only a
    // minus sets the flag.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Once the value has reached 1000 further digits are passed over, so it never exceeds
        // 9999: "12345" reads as 1234. That is still far outside the valid slots, so the range
        // check in readKeyText refuses it.
        if (value < 1000) value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

// The first lines skipped in a file are reported one by one, the rest as a count at its end.
constexpr int32_t kReportedLines = 20;

// Counts each skipped line and adds it to the caller's list if there is one. The limit of 20 holds
// for the debug output only; the list gets every entry.
void Skip(std::vector<KeyFileIssue>* issues, const char* source, int32_t line, const char* reason,
          int32_t& skipped) {
    if (++skipped <= kReportedLines) DebugMessage("Key file %s line %d skipped: %s\n", source, line, reason);
    if (issues) issues->push_back({line, reason});
}

void ReportMoreSkipped(const char* source, int32_t skipped) {
    // With 27 skipped lines, 20 were printed one by one and this reports the other 7. With 20 or
    // fewer nothing is left to say.
    if (skipped > kReportedLines) {
        DebugMessage("Key file %s: %d more lines skipped\n", source, skipped - kReportedLines);
    }
}

// Takes one line of the text: a CR is dropped, an LF or the end ends it; characters past 255 are
// not kept and mark the line too long.
void ReadLine(const char* data, size_t size, size_t& pos, char* line, size_t& stored, bool& tooLong) {
    stored = 0;
    tooLong = false;
    while (pos < size) {
        const char c = data[pos++];
        if (c == '\n') break;
        if (c == '\r') continue;
        // Reading goes on after the buffer is full, up to the line's end. Stopping at 255 would
        // make the rest of a long line look like a line of its own and put the line numbers out.
        if (stored < kLineLength) line[stored++] = c;
        else tooLong = true;
    }
    // The last possible index is 255, which is why the caller's buffer has one byte more than
    // kLineLength.
    line[stored] = 0;
}

void Lower(char16_t* text) {
    for (; *text; ++text) {
        const char16_t c = *text;
        // Covers A to Z and the accented Latin-1 capitals, whose small letters lie 32 higher: 0xC9
        // becomes 0xE9. 0xD7 is left out because it is the multiplication sign, not a letter.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) *text = static_cast<char16_t>(c + 32);
    }
}

// 1 when the format holds exactly one integer conversion (flags, width and precision as digits)
// and nothing else that takes an argument, so it can be given one number safely.
int IsOneNumberFormat(const char16_t* format) {
    int conversions = 0;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') continue;
        ++p;
        // A doubled percent sign prints a single one and takes no argument, so it does not count.
        if (*p == u'%') continue;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') ++p;
        while (*p >= u'0' && *p <= u'9') ++p;
        if (*p == u'.') {
            ++p;
            while (*p >= u'0' && *p <= u'9') ++p;
        }
        // Refuses everything else, such as "%s", "%*d" or "%ld", which would read an argument of
        // another type or number. A percent sign at the very end also leaves here, before the loop
        // could step past the terminator.
        if (*p != u'd' && *p != u'i' && *p != u'u' && *p != u'x' && *p != u'X') return 0;
        ++conversions;
    }
    // "Button %d" passes; a text without a conversion would lose the number, and one with two
    // would read an argument that was not given.
    return conversions == 1;
}

void FormatNumber(char16_t* out, size_t capacity, uint32_t formatId, int32_t number) {
    const char16_t* format = g_pLocale ? g_pLocale->GetString(formatId) : nullptr;
    // When there is no locale, no string or an unfit format, the bare number is printed, so the
    // player still sees which input is meant.
    if (format && IsOneNumberFormat(format)) WSnprintf(out, capacity, format, number);
    else WSnprintfA(out, capacity, "%d", number);
}

// An empty result means there is no save folder. Callers must test for it, as CreateControlMapper
// and SaveUserKeyFile do.
std::string UserFilePath(const char* fileName) {
    const char* folder = getSaveFolder();
    if (!folder || !*folder) return std::string();
    return std::string(folder) + "/" + fileName;
}

}  // namespace key_file

// The wingman flag is tested first, so it wins when both are set. Each choice has its own user
// file, so changes made with one device do not overwrite those of another.
KeyFileNames ChooseKeyFiles(int wingman, int rumblepad) {
    if (wingman) return {"wingman.key", "wcurrent.key"};
    if (rumblepad) return {"wingmanrumble.key", "rcurrent.key"};
    return {"default.key", "current.key"};
}


// Searches by id instead of indexing, because position and id differ for the peeks: position 30
// holds PEEK_LEFT, whose id is 31. An id without a row gives null, which writeKeyFile tests for.
const char* controlNameFromId(int32_t id) {
    for (const key_file::NamedCode& row : key_file::kControlNames) {
        if (row.code == id) return row.name;
    }
    return nullptr;
}

// Letter case does not matter here, unlike in keyCodeFromName. The result is -1 for null or an
// unknown name, since 0 is a valid id.
int32_t controlIdFromName(const char* name) {
    if (!name) return -1;
    for (const key_file::NamedCode& row : key_file::kControlNames) {
        if (StrEqualNoCase(row.name, name)) return row.code;
    }
    return -1;
}

// Codes 1 to 83 index the first table directly, so 16 gives entry 15, "Q"; others are searched
// for, so 87 gives "F11". The result is never null, so it can be printed as it is.
const char* keyNameFromCode(int32_t code) {
    if (code >= 1 && code <= 83) return key_file::kFirstKeyNames[code - 1];
    for (const key_file::NamedCode& row : key_file::kOtherKeyNames) {
        if (row.code == code) return row.name;
    }
    return "UnknownKey";
}

// The comparison is exact and the tables are in capitals, so the text has to be in capitals
// already; bindingFromText sees to that. Code 0 has no name, and -1 stands for null or not found.
int32_t keyCodeFromName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < 83; ++i) {
        if (std::strcmp(key_file::kFirstKeyNames[i], name) == 0) return i + 1;
    }
    for (const key_file::NamedCode& row : key_file::kOtherKeyNames) {
        if (std::strcmp(row.name, name) == 0) return row.code & 0xFFFF;
    }
    return -1;
}

// Changes the text to capitals in place, so it must be writable and not a literal. "key_q" becomes
// "KEY_Q" and gives the key class with code 16. kBindingUnbound is the answer for null and for
// text that is not recognised.
int32_t bindingFromText(char* text) {
    if (!text) return kBindingUnbound;
    for (char* p = text; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    }
    struct Prefix {
        const char* text;
        int32_t bindingClass;
    };
    static const Prefix kPrefixes[] = {
        {"JOY_AXIS_", BINDING_JOY_AXIS}, {"JOY_BUTTON_", BINDING_JOY_BUTTON}, {"MOUSE_BUTTON_", BINDING_MOUSE_BUTTON}};
    if (std::strncmp(text, "KEY_", 4) == 0) {
        const char* rest = text + 4;
        // A key without a name, as our writer keeps it.
        if (rest[0] == '#' && rest[1] >= '0' && rest[1] <= '9') return MakeBinding(BINDING_KEY, key_file::ReadCode(rest + 1));
        // Here the whole rest must match a name, so a trailing space makes the key unknown, while
        // the numbered forms ignore what follows their digits.
        const int32_t code = keyCodeFromName(rest);
        return code < 0 ? kBindingUnbound : MakeBinding(BINDING_KEY, code);
    }
    for (const Prefix& prefix : kPrefixes) {
        const size_t length = std::strlen(prefix.text);
        if (std::strncmp(text, prefix.text, length) == 0) {
            // "JOY_BUTTON_12" gives code 12. With no digits after the prefix ReadCode returns 0,
            // so the text counts as input 0 and not as an error.
            return MakeBinding(prefix.bindingClass, key_file::ReadCode(text + length));
        }
    }
    return kBindingUnbound;
}

// Appends to what the buffer already holds, so the buffer must contain a terminated string. When
// the result is false the text in it is unchanged.
bool bindingToText(char* buffer, size_t size, int32_t binding) {
    if (!buffer || size == 0 || binding == kBindingUnbound) return false;
    const int32_t code = BindingCodeOf(binding);
    const size_t used = std::strlen(buffer);
    if (used >= size) return false;
    char* out = buffer + used;
    // The room left after the existing text: with "FIRE,0=" in 128 bytes, 7 are used and 121
    // remain, including the terminator. snprintf cuts a longer text to fit and the result is still
    // true.
    const size_t room = size - used;
    switch (BindingClassOf(binding)) {
    case BINDING_KEY: {
        std::snprintf(out, room, "KEY_%s", keyNameFromCode(code));
        return true;
    }
    case BINDING_JOY_AXIS: std::snprintf(out, room, "JOY_AXIS_%d", code); return true;
    case BINDING_JOY_BUTTON: std::snprintf(out, room, "JOY_BUTTON_%d", code); return true;
    case BINDING_MOUSE_BUTTON: std::snprintf(out, room, "MOUSE_BUTTON_%d", code); return true;
    default: return false;
    }
}

const char16_t* bindingDisplayText(int32_t binding) {
    // One buffer shared by all calls: the next call overwrites the text, so a caller that needs
    // two at once must copy the first.
    static char16_t text[64];
    text[0] = 0;
    const int32_t code = BindingCodeOf(binding);
    if (!IsBindingUsable(binding)) {
        // At most 63 characters are copied and the last element is set to 0, so the text is
        // terminated even if the locale's string is longer.
        WStrNCpy(text, g_pLocale ? g_pLocale->GetString(key_file::kUnboundText) : u"", 63);
        text[63] = 0;
    } else {
        switch (BindingClassOf(binding)) {
        case BINDING_KEY: InputGetKeyName(code, text, 21); break;
        // Integer division puts three codes on one number: codes 0, 1 and 2 show as 1, and code 7
        // gives 7 / 3 + 1 = 3. Buttons below are shown counted from 1, so code 0 reads as 1.
        case BINDING_JOY_AXIS: key_file::FormatNumber(text, 64, key_file::kAxisFormat, code / 3 + 1); break;
        case BINDING_JOY_BUTTON: key_file::FormatNumber(text, 64, key_file::kJoyButtonFormat, code + 1); break;
        default: key_file::FormatNumber(text, 64, key_file::kMouseButtonFormat, code + 1); break;
        }
    }
    key_file::Lower(text);
    return text;
}

// Parses the text line by line and sets each good line in the mapper at once, so lines before a
// bad one stay in force. With a null mapper it only checks the text and fills the issues. Slots
// that no line names are not touched, which is what lets a second file be laid over the first.
void readKeyText(const char* data, size_t size, CControlMapper* mapper, uint32_t set, const char* sourceName,
                 std::vector<KeyFileIssue>* issues) {
    char line[key_file::kLineLength + 1];
    size_t pos = 0;
    int32_t skipped = 0;
    for (int32_t number = 1;; ++number) {
        size_t stored = 0;
        bool tooLong = false;
        // Checked before reading, so a final line end does not produce an extra empty line and a
        // report with it.
        if (pos >= size) break;
        key_file::ReadLine(data, size, pos, line, stored, tooLong);
        // Comes before the other checks because the buffer holds only the start of such a line,
        // which might otherwise pass for a valid one.
        if (tooLong) {
            key_file::Skip(issues, sourceName, number, "longer than 255 characters", skipped);
            continue;
        }
        if (stored == 0) {
            // An empty line ends the file; what follows is not read, which the report says.
            while (pos < size && (data[pos] == '\r' || data[pos] == '\n')) ++pos;
            if (pos < size) key_file::Skip(issues, sourceName, number, "empty line: the rest of the file is not read", skipped);
            break;
        }
        // Both separators are looked up before either is overwritten; a terminator written first
        // would hide the other from strchr. Afterwards the line is three separate strings:
        // "FIRE,1=KEY_Q" becomes "FIRE", "1" and "KEY_Q".
        char* comma = std::strchr(line, ',');
        char* equals = std::strchr(line, '=');
        if (!comma || !equals) {
            key_file::Skip(issues, sourceName, number, "no \",\" or no \"=\"", skipped);
            continue;
        }
        *comma = 0;
        *equals = 0;
        const int32_t control = controlIdFromName(line);
        if (control < 0) {
            key_file::Skip(issues, sourceName, number, "unknown control", skipped);
            continue;
        }
        const int32_t slot = key_file::ReadSlot(comma + 1);
        // Negative numbers must go before the cast to unsigned below, which would turn -1 into a
        // huge index. The message spells out the range, so it has to be changed together with
        // kBindingsPerControl.
        if (slot < 0 || slot >= static_cast<int32_t>(kBindingsPerControl)) {
            key_file::Skip(issues, sourceName, number, "slot outside 0 to 2", skipped);
            continue;
        }
        char* bindingText = equals + 1;
        int32_t binding = kBindingUnbound;
        // NONE is tested apart because bindingFromText answers kBindingUnbound for any text it
        // does not know. This way NONE clears the slot, while a misspelt binding is reported and
        // leaves the slot alone.
        if (!StrEqualNoCase(bindingText, key_file::kNoneText)) {
            binding = bindingFromText(bindingText);
            if (binding == kBindingUnbound) {
                key_file::Skip(issues, sourceName, number, "binding not recognised", skipped);
                continue;
            }
        }
        if (mapper) mapper->SetBinding(set, static_cast<uint32_t>(slot), static_cast<uint32_t>(control), binding);
    }
    key_file::ReportMoreSkipped(sourceName, skipped);
}

// False means only that the file could not be opened. Skipped lines still give true, so a caller
// that cares about them must pass an issues list.
bool readKeyFile(const char* fileName, CControlMapper* mapper, uint32_t set, std::vector<KeyFileIssue>* issues) {
    std::FILE* file = fileName ? plat::OpenFile(fileName, "rb") : nullptr;
    if (!file) return false;
    // Key files are a few kilobytes; anything past a megabyte is not read.
    constexpr size_t kMaxSize = 1u << 20;
    std::string data;
    char chunk[4096];
    size_t got = 0;
    while (data.size() < kMaxSize && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Takes only as much of the chunk as still fits, so the text never grows past the limit
        // even after uneven reads.
        data.append(chunk, got < kMaxSize - data.size() ? got : kMaxSize - data.size());
    }
    // Reading one more byte tells a file of exactly one megabyte from a longer one; only the
    // longer one is reported.
    const bool cut = data.size() >= kMaxSize && std::fgetc(file) != EOF;
    std::fclose(file);
    if (cut) DebugMessage("Key file %s: only its first megabyte is read\n", fileName);
    readKeyText(data.data(), data.size(), mapper, set, fileName, issues);
    return true;
}

// Writes everything to a ".tmp" file beside the target and renames it at the end, so a failure on
// the way leaves the player's old file as it was.
bool writeKeyFile(const char* fileName, const CControlMapper* mapper, uint32_t set) {
    if (!fileName || !mapper) return false;
    const std::string temporary = std::string(fileName) + ".tmp";
    // Binary mode keeps the "\r\n" written below as it stands. ReadLine drops the CR again when
    // the file is read.
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) return false;
    bool ok = true;
    for (int32_t control = 0; control < static_cast<int32_t>(kControlCount); ++control) {
        const char* name = controlNameFromId(control);
        for (uint32_t slot = 0; slot < kBindingsPerControl && name; ++slot) {
            // An unbound slot is not written: the default file's binding for it comes back at the next start.
            const int32_t binding = mapper->GetBinding(set, slot, static_cast<uint32_t>(control));
            if (binding == kBindingUnbound) continue;
            char line[128];
            // Writes the part up to the equals sign; bindingToText then appends the binding to it,
            // for example "FIRE,0=" and "KEY_Q".
            std::snprintf(line, sizeof line, "%s,%u=", name, slot);
            if (!bindingToText(line, sizeof line, binding)) continue;
            // After the first failed write nothing more is written, and the flag stays false to
            // the end.
            ok = ok && std::fprintf(file, "%s\r\n", line) > 0;
        }
    }
    // Output is buffered, so a full disk may show only at the flush or the close. Both calls stand
    // before "&& ok" so that they run even after an earlier failure; otherwise the file would stay
    // open.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !plat::RenameFile(temporary, fileName)) {
        plat::DeleteFile(temporary);
        DebugMessage("Key file %s could not be written; the old one is kept\n", fileName);
        return false;
    }
    return true;
}

// Returns 1 when a mapper exists afterwards and 0 when it could not be made. An existing mapper is
// kept and the files are read into it again, so a repeated call does not allocate a second one.
int CreateControlMapper() {
    if (!g_pControlMapper) {
        auto* mapper = new (std::nothrow) CControlMapper;
        if (!mapper || !mapper->Create(1, kBindingsPerControl, kControlCount)) {
            delete mapper;
            return 0;
        }
        // The global is set only after Create has succeeded, so other code never finds a half-made
        // mapper there.
        g_pControlMapper = mapper;
    }
    key_file::g_currentFiles = ChooseKeyFiles(g_Input.wingman, g_Input.rumblepad);
    // The default file goes first so that the player's lines replace its bindings. The results are
    // ignored because either file may be absent, as the player's is before the first save.
    readKeyFile(key_file::g_currentFiles.defaultFile, g_pControlMapper, 0);
    const std::string user = key_file::UserFilePath(key_file::g_currentFiles.userFile);
    if (!user.empty()) readKeyFile(user.c_str(), g_pControlMapper, 0);
    return 1;
}

// Returns false without a mapper, without a save folder or when writing fails. The folder is asked
// for anew at each save, while the file name is the one chosen by CreateControlMapper.
bool SaveUserKeyFile() {
    if (!g_pControlMapper) return false;
    const std::string user = key_file::UserFilePath(key_file::g_currentFiles.userFile);
    return !user.empty() && writeKeyFile(user.c_str(), g_pControlMapper, 0);
}

// Saves before deleting, since the bindings are read from the mapper. A failed save does not hold
// up the deletion, and the pointer is cleared so that a second call does nothing and
// CreateControlMapper can start afresh.
void DestroyControlMapper() {
    if (!g_pControlMapper) return;
    SaveUserKeyFile();
    delete g_pControlMapper;
    g_pControlMapper = nullptr;
}
