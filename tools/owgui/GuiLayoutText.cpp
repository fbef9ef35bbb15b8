// The readable text form of a layout file. One item a line, '#' starts a comment; fields are
// key=value words; texts are in double quotes with the escapes \" \\ \n \t and \xHH; numbers are
// decimal or 0x hex; object ids are a quoted name (hashed for the file's version) or a number.
#include "tools/owgui/GuiLayout.h"

#include "tools/owhash/HashSolve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace owgui {

namespace {

// The index is the number kept in Control::type. PrintControl and ParseControl both test 0 to 10
// by literal, so a new name must go at the end and those bounds must grow with it.
const char* const kTypeNames[] = {"SCREEN", "BASE", "PICTURE", "TEXT", "BUTTON", "BORDER",
                                  "CUSTOM", "SLIDER", "TOGGLE", "LIST", "GROUP"};
// The index is the number in Event::input. The count 18 is written out in Printer::Print and in
// ParseEvents, so a longer table needs both changed.
const char* const kInputNames[] = {"Left", "Right", "Up", "Down", "Action", "Cancel", "Delete",
                                   "Button1", "Button2", "Button3", "Button4", "Button5", "Button6",
                                   "Button7", "Button8", "Button9", "Select", "Start"};
// The index is the number in Event::action. Print also singles out 0, 1 and 3 as the actions whose
// target is shown as an id, so reordering this table changes how targets are written.
const char* const kActionNames[] = {"SelectScreen", "SelectControl", "Notify", "NotifyControl",
                                    "Increment", "Decrement", "Ignore", "BackScreen"};

// ---- printing ----

std::string Quote(const std::string& text) {
    std::string out = "\"";
    // The bytes are taken as unsigned so that 0x80 and above compare as large values and print as
    // two digits. A signed 0xE9 would be negative and come out of %02X as FFFFFFE9.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            // Eight bytes are enough for the backslash, the x, two digits and the terminator. A
            // carriage return takes this path as \x0D, which keeps it from being mistaken for a
            // line ending when the text is split again.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The shortest decimal form that reads back as the same float.
std::string Float(float value) {
    char text[32];
    if (value == static_cast<float>(static_cast<int64_t>(value)) && value > -1e9f && value < 1e9f) {
        // Whole numbers get their own form because %g would turn to an exponent: 640 fails at one
        // digit (6e+02) and would stop at two with 6.4e+02, where this prints 640.
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        // Minus zero equals zero, so it reaches this point with the text "0" and would lose its
        // sign. It goes on to the loop instead, which prints -0.
        if (!(value == 0.0f && std::signbit(value))) return text;
    }
    // Nine significant digits are enough to tell any two floats apart, so the last round needs no
    // fallback. For 0.1f the loop already stops at precision 1 with "0.1".
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        // The text is read back as a float, not a double: the double nearest to 0.1 differs from
        // 0.1f, and comparing that way would drag the loop on to more digits than needed.
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

// The digits argument is a minimum width padded with zeros, so Hex(0x1F, 4) gives 0x001F while a
// wider value still prints in full. The 0x prefix is what makes Parser::Number read it as hex.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Turns one Layout into text. The constructor first walks the screens and their controls to
// collect names by hash, so that a reference can be printed as a name even when its target comes
// later in the file; Print then writes the lines. It keeps a reference to the layout, which must
// outlive it, and its output only grows, so one Printer serves one Print call.
class Printer {
public:
    explicit Printer(const Layout& layout) : m_layout(layout), m_v(layout.version) {
        for (const Screen& screen : layout.screens) {
            Remember(screen.name);
            for (const Control& control : screen.controls) RememberControl(control);
        }
    }

    std::string Print();

private:
    // The key is the hash under this file's version, the same number that ResolveId gives for a
    // reference, so the two can be matched in IdText.
    void Remember(const std::string& name) { m_names.emplace(NameId(name, m_v), name); }
    void RememberControl(const Control& control) {
        // A button of the first versions is stored as its type alone: its name is not in the file.
        if (control.type == kButton && m_v < 7) return;
        Remember(control.name);
        for (const Control& child : control.children) RememberControl(child);
    }
    // Gives a reference in a form that Parser::IdValue reads back to the same number: a quoted
    // name when one in the layout hashes to it, otherwise eight hex digits. The lack of quotes is
    // what marks the number as a number.
    std::string IdText(const Id& id) const {
        const uint32_t value = ResolveId(id, m_v);
        // Zero is handled before the lookup, so it is written as a plain 0 whatever names were
        // collected.
        if (value == 0) return "0";
        auto found = m_names.find(value);
        return found != m_names.end() ? Quote(found->second) : Hex(value, 8);
    }
    // The indentation is for the reader alone. The parser skips leading blanks and finds the
    // nesting from the 'end' lines.
    void Line(int depth, const std::string& text) { m_out << std::string(depth * 2, ' ') << text << '\n'; }
    void PrintControl(const Control& control, int depth);

    const Layout& m_layout;
    uint16_t m_v;
    // Two names may share a hash, and a lookup may then return either of them. Both resolve to the
    // same number, so the printed reference still means the same id.
    std::multimap<uint32_t, std::string> m_names;
    std::ostringstream m_out;
};

// The 'gui' line must come first because Parser::Parse insists on it. The version tests below
// leave out fields that the given version does not use; a field left out here comes back with its
// default when the text is read.
std::string Printer::Print() {
    Line(0, "gui " + std::to_string(m_v));
    if (m_v >= 8) Line(0, "design " + std::to_string(m_layout.designWidth) + " " + std::to_string(m_layout.designHeight));
    if (m_v >= 29) {
        Line(0, "layout " + std::to_string(m_layout.layoutLeft) + " " + std::to_string(m_layout.layoutTop) + " " +
                    std::to_string(m_layout.layoutWidth) + " " + std::to_string(m_layout.layoutHeight));
    }
    if (m_v >= 15) {
        for (const NameEntry& entry : m_layout.names) {
            // The brackets around the conditional are needed: + binds tighter than ?:, so without
            // them the whole joined string would become part of the condition's operand.
            Line(0, "name " + Quote(entry.name) + (m_v >= 17 ? " " + std::to_string(entry.value) : ""));
        }
        for (const std::string& name : m_layout.textures) Line(0, "texture " + Quote(name));
    }
    for (const std::string& name : m_layout.fonts) Line(0, "font " + Quote(name));
    for (const std::string& name : m_layout.spriteSets) Line(0, "spriteset " + Quote(name));
    for (const std::string& name : m_layout.bitmaps) Line(0, "bitmap " + Quote(name));
    for (const Screen& screen : m_layout.screens) {
        std::string header = "screen " + Quote(screen.name);
        // The test on 12 matches NameForId, which rejects id= in older versions. An empty name
        // gets no id, because the parser takes an empty name with an id as a request to invent
        // one.
        if (m_v >= 12 && !screen.name.empty()) header += " id=" + Hex(NameId(screen.name, m_v), 8);
        if (m_v >= 11) header += " kind=" + Hex(screen.kind, 8);
        if (m_v >= 28) header += " mode=" + std::to_string(screen.mode);
        header += " bitmap=" + Quote(screen.bitmap);
        if (m_v >= 2) header += " default=" + IdText(screen.defaultControl);
        Line(0, header);
        for (const Control& control : screen.controls) PrintControl(control, 1);
        Line(0, "end");
    }
    if (m_v >= 4) {
        // The section is written even when there are no groups, as 'events' followed directly by
        // 'end', which ParseEvents accepts.
        Line(0, "events");
        for (const EventGroup& group : m_layout.events) {
            Line(1, "group");
            for (const auto& list : group.lists) {
                // A list has no 'end' of its own. It runs until the next 'list' or the 'end' of
                // its group, so an empty list is this line alone and is still kept on reading.
                Line(2, "list");
                for (const Event& event : list) {
                    // The bound keeps the index inside the table. Numbers past it are written in
                    // decimal, and ParseEvents takes a number wherever it finds no matching name.
                    const std::string input = event.input < 18 ? kInputNames[event.input] : std::to_string(event.input);
                    const std::string action = event.action < 8 ? kActionNames[event.action] : std::to_string(event.action);
                    // Only these actions have their target looked up among the names. For the
                    // others the target is written as a plain number, so a value that happens to
                    // equal some hash is not shown as a name.
                    const bool named = event.action == 0 || event.action == 1 || event.action == 3;
                    const std::string target = named ? IdText(event.target) : std::to_string(ResolveId(event.target, m_v));
                    Line(3, "event " + input + " " + action + " " + target + " " + IdText(event.owner));
                }
            }
            Line(1, "end");
        }
        Line(0, "end");
    }
    return m_out.str();
}

// Writes one control as a header line, its detail lines and an 'end', calling itself for the
// children of a group. The version and type tests decide which of the stored fields appear, so
// values set on a control of an unsuitable type or version are dropped from the text.
void Printer::PrintControl(const Control& control, int depth) {
    std::string header = "control ";
    // A type outside the table is written as its number, negative ones included. ParseControl
    // reads it back through I32 when no name matches.
    header += control.type >= 0 && control.type <= 10 ? kTypeNames[control.type] : std::to_string(control.type);
    // Tells whether the control has the common part: name, flags, rectangle and states. Without it
    // the header holds just the type and, from version 11, the kind.
    const bool hasBlock = control.type >= kPicture && control.type <= kGroup && !(control.type == kButton && m_v < 7);
    // The name has to follow the type directly, because ParseControl accepts a quoted name only as
    // the third word of the line.
    if (hasBlock) header += " " + Quote(control.name);
    if (hasBlock && m_v >= 12 && !control.name.empty()) header += " id=" + Hex(NameId(control.name, m_v), 8);
    if (m_v >= 11) header += " kind=" + Hex(control.kind, 8);
    if (hasBlock) {
        if (m_v >= 13) header += " flags=" + Hex(control.flags, 4);
        // The four values are joined by commas without blanks, since a blank would end the word
        // and leave the parser with a single value.
        header += " rect=" + Float(control.x) + "," + Float(control.y) + "," + Float(control.width) + "," +
                  Float(control.height);
    }
    Line(depth, header);
    if (hasBlock) {
        for (const State& state : control.states) {
            std::string line = "state";
            if (m_v >= 13) line += " flags=" + Hex(state.flags, 4);
            line += " angle=" + Float(state.angle) + " scale=" + Float(state.scaleX) + "," + Float(state.scaleY);
            line += " colour=" + Hex(state.colour, 8);
            if (m_v <= 12) line += " old=" + std::to_string(state.oldWord) + " over=" + std::to_string(state.over);
            if (m_v >= 3 && m_v <= 12) line += " filter=" + std::to_string(state.filter);
            Line(depth + 1, line);
        }
        if (m_v <= 12) {
            Line(depth + 1, "old skip=" + std::to_string(control.oldSkip) + " present=" + std::to_string(control.oldPresent));
        }
        if (m_v <= 3) {
            for (const auto& record : control.oldEvents) {
                Line(depth + 1, "oldevent " + std::to_string(record[0]) + " " + std::to_string(record[1]) + " " +
                                    std::to_string(record[2]) + " " + std::to_string(record[3]));
            }
        }
        if (m_v >= 5 && m_v <= 12) Line(depth + 1, "visible " + std::to_string(control.oldVisible));
    }
    // The type test sits in the loop condition, so pictures held by any other type of control are
    // not printed.
    for (size_t i = 0; i < control.pictures.size() && (control.type == kPicture || control.type == kBorder); ++i) {
        const PictureState& picture = control.pictures[i];
        std::string line = "picture";
        // Bit 0x20 of the flags for this index chooses the source. With flags 0x0020 a version 15
        // file prints texture=, while a version 14 file prints spriteset= for the same flags,
        // whatever the texture field holds.
        if ((StateFlagsBeforeBlock(control, i, m_v) & 0x20) && m_v >= 15) {
            line += " texture=" + Quote(picture.texture);
        } else {
            line += " spriteset=" + Quote(picture.spriteSet);
            // The presence of these fields carries hasSprite: the parser sets it on seeing either
            // one. Below version 6 spritename= stands alone and is written even when empty, so the
            // flag survives the round trip.
            if (picture.hasSprite) {
                if (m_v >= 6) line += " sprite=" + std::to_string(picture.sprite);
                line += " spritename=" + Quote(picture.spriteName);
            }
        }
        if (m_v >= 14) line += " anchor=" + std::to_string(picture.anchor);
        if (m_v <= 12) line += " rotated=" + std::to_string(picture.rotated);
        Line(depth + 1, line);
    }
    if (control.type == kBorder) {
        for (const auto& margins : control.margins) {
            if (m_v >= 19) {
                Line(depth + 1, "margins " + Float(margins[0]) + " " + Float(margins[1]) + " " + Float(margins[2]) +
                                    " " + Float(margins[3]));
            } else {
                // Before version 19 only the first of the four values is written, and the parser
                // copies it to all four. A margin of 4 on each side prints as "margin 4" and comes
                // back as 4, 4, 4, 4.
                Line(depth + 1, "margin " + Float(margins[0]));
            }
        }
    }
    if (control.type == kText) {
        const bool paged = IsPagedText(control, m_v);
        for (size_t i = 0; i < control.texts.size(); ++i) {
            const TextState& text = control.texts[i];
            // The parser treats both words alike and stores no difference between them. Paging is
            // worked out again by IsPagedText from the control and version.
            std::string line = paged ? "page" : "text";
            line += " font=" + Quote(text.font);
            // From version 13 on, bit 0x10 of the flags decides which fields follow. Up to version
            // 12 the text's own stored word overrides it below and is printed too, because there
            // the reader cannot get it from the flags.
            bool localised = (StateFlagsBeforeBlock(control, i, m_v) & 0x10) != 0;
            if (m_v <= 12) {
                line += " localised=" + std::to_string(text.localised);
                localised = text.localised != 0;
            }
            if (localised) {
                // This id belongs to the string and is stored as a number on reading. It is not
                // checked against the name beside it, unlike the id= in a screen or control
                // header.
                if (m_v >= 18) line += " id=" + Hex(text.stringId, 8);
                line += " string=" + Quote(text.stringName);
            } else {
                if (!paged && m_v >= 26) line += " max=" + std::to_string(text.maxLength);
                line += " literal=" + Quote(text.text);
            }
            line += " align=" + std::to_string(text.alignment);
            if (m_v >= 9) line += " style=" + std::to_string(text.style);
            Line(depth + 1, line);
        }
    }
    // Children come out in stored order, one level deeper, and only for a group type that has the
    // common part.
    if (IsGroupType(control.type) && hasBlock) {
        for (const Control& child : control.children) PrintControl(child, depth + 1);
    }
    if (HasArrows(control, m_v)) {
        std::string line = "arrows";
        // The references share one line, and their order is kept since nothing but position tells
        // them apart.
        for (const Id& arrow : control.arrows) line += " " + IdText(arrow);
        Line(depth + 1, line);
    }
    if (control.type == kToggle && m_v < 20) {
        for (const DataSet& set : control.dataSets) {
            std::string line = "dataset spriteset=" + Quote(set.spriteSet);
            if (set.hasSprite) line += " sprite=" + std::to_string(set.sprite) + " spritename=" + Quote(set.spriteName);
            line += " localised=" + std::to_string(set.localised) + " text=" + Quote(set.text);
            Line(depth + 1, line);
        }
    }
    if (control.type == kSlider) {
        // The fields are written straight into the control on reading, so one line holds them all.
        // The kind here is sliderKind, separate from the kind in the header.
        Line(depth + 1, "slider kind=" + Hex(control.sliderKind, 8) + " initial=" + Float(control.initial) +
                            " min=" + Float(control.minimum) + " max=" + Float(control.maximum) +
                            " step=" + Float(control.step));
    }
    if (control.type == kList && m_v >= 10) {
        std::string line = "list spacing=" + std::to_string(control.spacingX) + "," + std::to_string(control.spacingY) +
                           " offset=" + std::to_string(control.offsetX) + " count=" + std::to_string(control.itemCount);
        if (m_v >= 16) line += " direction=" + std::to_string(control.direction);
        Line(depth + 1, line);
    }
    Line(depth, "end");
}

// ---- parsing ----

struct Token {
    std::string key;    // empty for a plain word or text
    std::string value;  // unescaped
    // Keeps "12" apart from 12 once the quotes are gone: IdValue takes the first as a name to hash
    // and the second as the id itself.
    bool quoted = false;
};

// Reads the text by recursive descent. Next hands out one line at a time as tokens, and
// ParseScreen, ParseControl and ParseEvents each use up lines through their own 'end', so the
// caller goes on with the line after it. The layout is filled in place, so after a failure it can
// hold the part read so far. Helpers return false with the message already set, and callers just
// pass that on.
class Parser {
public:
    Parser(const std::string& text, Layout& layout, std::string& error)
        : m_lines(Split(text)), m_layout(layout), m_error(error) {}

    bool Parse();

private:
    // Lines are cut before quotes are looked at, so a quoted text cannot run over a line end; it
    // has to use \n. A trailing carriage return is dropped, and a last line without a newline
    // still counts.
    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        std::string line;
        while (std::getline(stream, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // It returns false so that a caller can write return Fail(...). The number is that of the line
    // Next read last, which for a missing 'end' is the last line of the text.
    bool Fail(const std::string& message) {
        m_error = "line " + std::to_string(m_line) + ": " + message;
        return false;
    }
    // The next line with content, as tokens; false at the end of the text.
    bool Next(std::vector<Token>& tokens);
    bool Tokenize(const std::string& line, std::vector<Token>& tokens);
    bool Number(const std::string& text, int64_t& value);
    bool U32(const std::string& text, uint32_t& value);
    bool I32(const std::string& text, int32_t& value);
    bool F32(const std::string& text, float& value);
    bool IdValue(const Token& token, Id& id);
    // id=: an empty name becomes a lower-case name hashing to the id, a given one must hash to
    // it; the kind takes the id unless the text gives one.
    bool NameForId(uint32_t id, std::string& name, uint32_t& kind, bool kindGiven);
    bool Floats(const std::string& text, float* values, int count);
    bool Ints(const std::string& text, int32_t* values, int count);
    bool ParseScreen(const std::vector<Token>& header);
    bool ParseControl(const std::vector<Token>& header, Control& control, int depth);
    bool ParseEvents();

    std::vector<std::string> m_lines;
    // Index of the line to read next, so it also counts the lines already taken.
    size_t m_next = 0;
    // Number of the current line for messages, counted from 1.
    size_t m_line = 0;
    Layout& m_layout;
    std::string& m_error;
};

// Splits a line into words, each with an optional key. For example, rect=0,0,64,32 gives the key
// rect with the value 0,0,64,32, and screen "Main" gives two tokens without keys, the second
// marked as quoted.
bool Parser::Tokenize(const std::string& line, std::vector<Token>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // This is tested only where a word starts, so a # within a word or a quoted text is part
        // of its value.
        if (line[i] == '#') break;
        Token token;
        // key= prefix
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '=' && line[j] != '"') ++j;
        // The scan stops at the first '=', quote or blank. So a=b=c gives key a with value b=c,
        // and "a=b" has no key because the quote comes first. When no '=' follows, i has not moved
        // and the word is read whole below.
        if (j < line.size() && line[j] == '=') {
            token.key = line.substr(i, j - i);
            i = j + 1;
        }
        if (i < line.size() && line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.value += c;
                    continue;
                }
                // Checked before the next character is read, since a backslash at the end of the
                // line has nothing after it to escape.
                if (i >= line.size()) return Fail("a text ends in a backslash");
                const char e = line[i++];
                if (e == 'n') token.value += '\n';
                else if (e == 't') token.value += '\t';
                else if (e == '"' || e == '\\') token.value += e;
                else if (e == 'x' && i + 2 <= line.size()) {
                    char* end = nullptr;
                    // Two characters are taken and no more, so \x41B is the byte 0x41 followed by
                    // a B. With fewer than two left on the line the escape is reported as unknown.
                    const std::string hex = line.substr(i, 2);
                    const long byte = std::strtol(hex.c_str(), &end, 16);
                    if (*end) return Fail("bad \\x escape");
                    token.value += static_cast<char>(byte);
                    i += 2;
                } else {
                    return Fail(std::string("unknown escape \\") + e);
                }
            }
            if (!closed) return Fail("a text is not closed");
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            // The value may be empty, as in "flags=" followed by a blank. The number readers
            // reject that, while a text field just takes the empty string.
            token.value = line.substr(i, end - i);
            i = end;
        }
        tokens.push_back(token);
    }
    return true;
}

bool Parser::Next(std::vector<Token>& tokens) {
    while (m_next < m_lines.size()) {
        // m_line is set before the line is split, so an error inside Tokenize names the right
        // line. m_next has already moved on, hence the - 1 below.
        m_line = ++m_next;
        if (!Tokenize(m_lines[m_next - 1], tokens)) return false;
        // Blank and comment lines give no tokens and are passed over, though they still count in
        // the line number. Callers rely on this: after a true result tokens[0] exists.
        if (!tokens.empty()) return true;
    }
    tokens.clear();
    return false;
}

bool Parser::Number(const std::string& text, int64_t& value) {
    // Without this test an empty text would pass as 0, because strtoll would stop at once on the
    // terminator and the check on *end would find nothing wrong.
    if (text.empty()) return Fail("a number is missing");
    char* end = nullptr;
    // Base 0 lets the prefix decide, so 0x1F and 31 both give 31.
    value = std::strtoll(text.c_str(), &end, 0);
    if (*end) return Fail("bad number '" + text + "'");
    return true;
}

bool Parser::U32(const std::string& text, uint32_t& value) {
    int64_t number = 0;
    if (!Number(text, number)) return false;
    // Negative numbers down to the 32-bit minimum are let in and wrap, so -1 becomes 0xFFFFFFFF.
    // Text too long for 64 bits is clamped by strtoll to one of its limits, which falls outside
    // this range and is rejected.
    if (number < -2147483648LL || number > 0xFFFFFFFFLL) return Fail("number out of range: " + text);
    value = static_cast<uint32_t>(number);
    return true;
}

bool Parser::I32(const std::string& text, int32_t& value) {
    int64_t number = 0;
    if (!Number(text, number)) return false;
    if (number < -2147483648LL || number > 0xFFFFFFFFLL) return Fail("number out of range: " + text);
    // The range reaches up to 0xFFFFFFFF so that a negative value can be given as its bit pattern:
    // 0xFFFFFFFE is read as -2.
    value = static_cast<int32_t>(static_cast<uint32_t>(number));
    return true;
}

bool Parser::F32(const std::string& text, float& value) {
    if (text.empty()) return Fail("a number is missing");
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    if (*end) return Fail("bad number '" + text + "'");
    return true;
}

bool Parser::Floats(const std::string& text, float* values, int count) {
    std::string rest = text;
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        // A comma must be missing at the last value and nowhere else. With a count of 4, "1,2"
        // fails at i = 1 because no comma follows; with a count of 2, "1,2,3" fails at i = 1
        // because one does.
        if ((comma == std::string::npos) != (i == count - 1)) return Fail("expected " + std::to_string(count) + " values");
        // On the last round comma is npos, and substr then takes all that remains.
        if (!F32(rest.substr(0, comma), values[i])) return false;
        if (comma != std::string::npos) rest = rest.substr(comma + 1);
    }
    return true;
}

// Splits as Floats does but reads each part with I32, so hex values are accepted here too.
bool Parser::Ints(const std::string& text, int32_t* values, int count) {
    std::string rest = text;
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        if ((comma == std::string::npos) != (i == count - 1)) return Fail("expected " + std::to_string(count) + " values");
        if (!I32(rest.substr(0, comma), values[i])) return false;
        if (comma != std::string::npos) rest = rest.substr(comma + 1);
    }
    return true;
}

bool Parser::IdValue(const Token& token, Id& id) {
    // Clearing first makes sure that no name or number from an earlier use of the Id remains. A
    // quoted name is stored as text and not hashed here.
    id = Id{};
    if (token.quoted) {
        id.named = true;
        id.name = token.value;
        return true;
    }
    return U32(token.value, id.value);
}

bool Parser::Parse() {
    std::vector<Token> tokens;
    // The order of the tests matters: tokens[0] may be looked at only after Next has returned
    // true.
    if (!Next(tokens) || tokens[0].value != "gui" || tokens.size() != 2) return Fail("the text must begin with 'gui <version>'");
    uint32_t version = 0;
    if (!U32(tokens[1].value, version)) return false;
    // The check precedes the cast to 16 bits, so a version such as 65537 cannot turn into 1. A
    // negative version has wrapped to a huge number and fails here as well. The message spells out
    // 29, so it has to change together with kMaxVersion.
    if (version > kMaxVersion) return Fail("version " + std::to_string(version) + " is newer than 29");
    // The old contents are dropped before anything is added. The version is set right after, ahead
    // of the screens, because NameForId depends on it.
    m_layout = Layout{};
    m_layout.version = static_cast<uint16_t>(version);
    while (Next(tokens)) {
        const std::string& word = tokens[0].value;
        // The word alone is compared below, so without this test a line starting with x=screen
        // would be taken for a screen.
        if (!tokens[0].key.empty()) return Fail("expected an item, not " + tokens[0].key + "=");
        // The word count is part of each condition, so a known item with the wrong number of
        // values ends in the 'unknown item' message.
        if (word == "design" && tokens.size() == 3) {
            if (!I32(tokens[1].value, m_layout.designWidth) || !I32(tokens[2].value, m_layout.designHeight)) return false;
        } else if (word == "layout" && tokens.size() == 5) {
            if (!I32(tokens[1].value, m_layout.layoutLeft) || !I32(tokens[2].value, m_layout.layoutTop) ||
                !I32(tokens[3].value, m_layout.layoutWidth) || !I32(tokens[4].value, m_layout.layoutHeight)) {
                return false;
            }
        } else if (word == "name" && (tokens.size() == 2 || tokens.size() == 3)) {
            NameEntry entry;
            entry.name = tokens[1].value;
            // With two words the entry keeps its default value, which is what a file before
            // version 17 prints.
            if (tokens.size() == 3 && !I32(tokens[2].value, entry.value)) return false;
            m_layout.names.push_back(entry);
        } else if ((word == "texture" || word == "font" || word == "spriteset" || word == "bitmap") && tokens.size() == 2) {
            // The result must be a reference: the four lists have the same type, so the
            // conditional yields the chosen list itself and the push goes into the layout.
            auto& list = word == "texture" ? m_layout.textures
                         : word == "font"  ? m_layout.fonts
                         : word == "spriteset" ? m_layout.spriteSets
                                               : m_layout.bitmaps;
            list.push_back(tokens[1].value);
        } else if (word == "screen") {
            if (!ParseScreen(tokens)) return false;
        } else if (word == "events" && tokens.size() == 1) {
            if (!ParseEvents()) return false;
        } else {
            return Fail("unknown item '" + word + "'");
        }
    }
    // Next returns false both at the end of the text and on a line it cannot split. Only the
    // second leaves a message, so an empty one means that the text was read to its end.
    return m_error.empty();
}

bool Parser::NameForId(uint32_t id, std::string& name, uint32_t& kind, bool kindGiven) {
    if (m_layout.version < 12) return Fail("id= needs version 12 or later (older files hash names differently)");
    if (name.empty()) {
        // The solver is asked only when no name was given. A given name is checked instead, so
        // renaming a printed screen or control also means removing or changing its id=.
        if (!SolveNameHash(id, "", name)) return Fail("no name found for id " + Hex(id, 8));
    } else if (NameId(name, m_layout.version) != id) {
        return Fail("the name '" + name + "' does not hash to id " + Hex(id, 8));
    }
    if (!kindGiven) kind = id;
    return true;
}

// Reads the header fields in any order, then controls until the screen's 'end'. The screen joins
// the layout only at that 'end', so an unfinished one is not added.
bool Parser::ParseScreen(const std::vector<Token>& header) {
    if (header.size() < 2 || !header[1].quoted) return Fail("screen needs a quoted name");
    Screen screen;
    screen.name = header[1].value;
    uint32_t wantedId = 0;
    bool hasId = false, kindGiven = false;
    for (size_t i = 2; i < header.size(); ++i) {
        const Token& token = header[i];
        uint32_t value = 0;
        if (token.key == "kind") {
            if (!U32(token.value, screen.kind)) return false;
        } else if (token.key == "mode") {
            if (!U32(token.value, value)) return false;
            // Only the low eight bits are kept, so 300 would be stored as 44.
            screen.mode = static_cast<uint8_t>(value);
        } else if (token.key == "bitmap") {
            screen.bitmap = token.value;
        } else if (token.key == "default") {
            if (!IdValue(token, screen.defaultControl)) return false;
        } else if (token.key == "id") {
            if (!U32(token.value, wantedId)) return false;
            hasId = true;
        } else {
            // Both parts are joined because a plain word has an empty key and would otherwise
            // leave the message blank.
            return Fail("unknown screen field '" + token.key + token.value + "'");
        }
        kindGiven = kindGiven || token.key == "kind";
    }
    // This waits until the whole header is read, because kind= may stand after id= and must still
    // win over it.
    if (hasId && !NameForId(wantedId, screen.name, screen.kind, kindGiven)) return false;
    std::vector<Token> tokens;
    while (Next(tokens)) {
        // ParseControl has used up the 'end' of each control by now, so one seen here closes the
        // screen.
        if (tokens[0].value == "end" && tokens.size() == 1) {
            m_layout.screens.push_back(screen);
            return true;
        }
        if (tokens[0].value != "control") return Fail("expected a control or 'end' in a screen");
        // The control is added first and filled in place. Its children go into its own list, so
        // screen.controls does not grow during the call and the reference stays valid.
        screen.controls.emplace_back();
        if (!ParseControl(tokens, screen.controls.back(), 0)) return false;
    }
    return Fail("screen '" + screen.name + "' has no 'end'");
}

// Reads a control's header and then its lines until the matching 'end', calling itself for nested
// controls. Lines may come in any order, since each kind goes to its own list or field, but the
// order within one kind is kept. The version is not consulted for them; the printer leaves out
// what a version does not use.
bool Parser::ParseControl(const std::vector<Token>& header, Control& control, int depth) {
    // Bounds the recursion so that deep nesting ends in a message and not in an exhausted stack.
    // Controls directly in a screen have depth 0, so 65 levels are accepted.
    if (depth > 64) return Fail("groups nest too deep");
    if (header.size() < 2) return Fail("control needs a type");
    const std::string& type = header[1].value;
    bool known = false;
    for (int t = 0; t <= 10; ++t) {
        if (type == kTypeNames[t]) {
            control.type = t;
            known = true;
        }
    }
    // Any word that is not a type name must be a number, so a misspelt type is reported as a bad
    // number.
    if (!known && !I32(type, control.type)) return false;
    uint32_t wantedId = 0;
    bool hasId = false, kindGiven = false;
    for (size_t i = 2; i < header.size(); ++i) {
        const Token& token = header[i];
        uint32_t value = 0;
        // A quoted word anywhere later in the header has no key and ends in the 'unknown control
        // field' message.
        if (token.key.empty() && token.quoted && i == 2) {
            control.name = token.value;
        } else if (token.key == "kind") {
            if (!U32(token.value, control.kind)) return false;
        } else if (token.key == "flags") {
            if (!U32(token.value, value)) return false;
            control.flags = static_cast<uint16_t>(value);
        } else if (token.key == "rect") {
            float rect[4];
            if (!Floats(token.value, rect, 4)) return false;
            control.x = rect[0];
            control.y = rect[1];
            control.width = rect[2];
            control.height = rect[3];
        } else if (token.key == "id") {
            if (!U32(token.value, wantedId)) return false;
            hasId = true;
        } else {
            return Fail("unknown control field '" + token.key + "'");
        }
        kindGiven = kindGiven || token.key == "kind";
    }
    if (hasId && !NameForId(wantedId, control.name, control.kind, kindGiven)) return false;
    std::vector<Token> tokens;
    while (Next(tokens)) {
        const std::string& word = tokens[0].value;
        if (word == "end" && tokens.size() == 1) return true;
        uint32_t value = 0;
        if (word == "control") {
            control.children.emplace_back();
            if (!ParseControl(tokens, control.children.back(), depth + 1)) return false;
            // Lines with fixed positions are finished by a continue, so that they never reach the
            // key=value loop below, which would reject their words.
            continue;
        }
        if (word == "visible" && tokens.size() == 2) {
            if (!U32(tokens[1].value, control.oldVisible)) return false;
            continue;
        }
        if (word == "oldevent" && tokens.size() == 5) {
            std::array<uint32_t, 4> record{};
            for (int i = 0; i < 4; ++i) {
                if (!U32(tokens[1 + i].value, record[i])) return false;
            }
            control.oldEvents.push_back(record);
            continue;
        }
        if (word == "margin" && tokens.size() == 2) {
            float margin = 0;
            if (!F32(tokens[1].value, margin)) return false;
            // The single value stands for all four sides, the form used before version 19.
            control.margins.push_back({margin, margin, margin, margin});
            continue;
        }
        if (word == "margins" && tokens.size() == 5) {
            std::array<float, 4> margins{};
            for (int i = 0; i < 4; ++i) {
                if (!F32(tokens[1 + i].value, margins[i])) return false;
            }
            control.margins.push_back(margins);
            continue;
        }
        if (word == "arrows") {
            for (size_t i = 1; i < tokens.size(); ++i) {
                Id id;
                if (!IdValue(tokens[i], id)) return false;
                // References are appended, so a second 'arrows' line adds to the first and does
                // not replace it.
                control.arrows.push_back(id);
            }
            continue;
        }
        // Lines of key=value fields.
        State state;
        PictureState picture;
        TextState text;
        DataSet set;
        // The four records above are new for each line, so a field that is not given has its
        // default and nothing carries over from the line before. At most one of them is stored
        // after the loop; slider, list and old write directly to the control.
        for (size_t i = 1; i < tokens.size(); ++i) {
            const Token& token = tokens[i];
            const std::string& key = token.key;
            bool ok = true;
            if (word == "state") {
                if (key == "flags") { ok = U32(token.value, value); state.flags = static_cast<uint16_t>(value); }
                else if (key == "angle") ok = F32(token.value, state.angle);
                else if (key == "scale") { float s[2]; ok = Floats(token.value, s, 2); state.scaleX = s[0]; state.scaleY = s[1]; }
                else if (key == "colour") ok = U32(token.value, state.colour);
                else if (key == "old") ok = U32(token.value, state.oldWord);
                else if (key == "over") ok = U32(token.value, state.over);
                else if (key == "filter") ok = U32(token.value, state.filter);
                else return Fail("unknown state field '" + key + "'");
            } else if (word == "old") {
                if (key == "skip") { ok = U32(token.value, value); control.oldSkip = static_cast<uint8_t>(value); }
                else if (key == "present") { ok = U32(token.value, value); control.oldPresent = static_cast<uint8_t>(value); }
                else return Fail("unknown old field '" + key + "'");
            } else if (word == "picture") {
                // A texture leaves hasSprite alone, whereas sprite= or spritename= sets it, even
                // with an empty name.
                if (key == "texture") picture.texture = token.value;
                else if (key == "spriteset") picture.spriteSet = token.value;
                else if (key == "sprite") { ok = U32(token.value, picture.sprite); picture.hasSprite = true; }
                else if (key == "spritename") { picture.spriteName = token.value; picture.hasSprite = true; }
                else if (key == "anchor") { ok = U32(token.value, value); picture.anchor = static_cast<uint8_t>(value); }
                else if (key == "rotated") ok = U32(token.value, picture.rotated);
                else return Fail("unknown picture field '" + key + "'");
            } else if (word == "text" || word == "page") {
                if (key == "font") text.font = token.value;
                else if (key == "localised") ok = U32(token.value, text.localised);
                else if (key == "id") ok = U32(token.value, text.stringId);
                else if (key == "string") text.stringName = token.value;
                else if (key == "max") ok = U32(token.value, text.maxLength);
                else if (key == "literal") text.text = token.value;
                else if (key == "align") ok = U32(token.value, text.alignment);
                else if (key == "style") { ok = U32(token.value, value); text.style = static_cast<uint8_t>(value); }
                else return Fail("unknown text field '" + key + "'");
            } else if (word == "dataset") {
                if (key == "spriteset") set.spriteSet = token.value;
                else if (key == "sprite") { ok = U32(token.value, set.sprite); set.hasSprite = true; }
                else if (key == "spritename") { set.spriteName = token.value; set.hasSprite = true; }
                else if (key == "localised") ok = U32(token.value, set.localised);
                else if (key == "text") set.text = token.value;
                else return Fail("unknown data set field '" + key + "'");
            } else if (word == "slider") {
                if (key == "kind") ok = U32(token.value, control.sliderKind);
                else if (key == "initial") ok = F32(token.value, control.initial);
                else if (key == "min") ok = F32(token.value, control.minimum);
                else if (key == "max") ok = F32(token.value, control.maximum);
                else if (key == "step") ok = F32(token.value, control.step);
                else return Fail("unknown slider field '" + key + "'");
            } else if (word == "list") {
                if (key == "spacing") { int32_t s[2]; ok = Ints(token.value, s, 2); control.spacingX = s[0]; control.spacingY = s[1]; }
                else if (key == "offset") ok = I32(token.value, control.offsetX);
                else if (key == "count") ok = I32(token.value, control.itemCount);
                else if (key == "direction") ok = I32(token.value, control.direction);
                else return Fail("unknown list field '" + key + "'");
            } else {
                // Reached for an unknown word that has at least one more word after it; an unknown
                // word by itself skips the loop and is caught further down.
                return Fail("unknown control item '" + word + "'");
            }
            // The reader that failed has already set the message with the line number.
            if (!ok) return false;
        }
        // The order of these pushes is meaningful: PrintControl asks for the flags of picture i
        // and text i by index. A bare 'state' line is valid and adds a state with default values.
        if (word == "state") control.states.push_back(state);
        else if (word == "picture") control.pictures.push_back(picture);
        else if (word == "text" || word == "page") control.texts.push_back(text);
        else if (word == "dataset") control.dataSets.push_back(set);
        else if (tokens.size() == 1 && word != "slider" && word != "list" && word != "old") {
            // The three excepted words may stand alone, in which case they change nothing.
            return Fail("unknown control item '" + word + "'");
        }
    }
    return Fail("a control has no 'end'");
}

// Two pointers hold the position: no group open, a group open, or a list open within it. Each word
// is accepted only in the state that fits, and anything else gets the common message at the
// bottom.
bool Parser::ParseEvents() {
    std::vector<Token> tokens;
    EventGroup* group = nullptr;
    std::vector<Event>* list = nullptr;
    while (Next(tokens)) {
        const std::string& word = tokens[0].value;
        if (word == "end" && tokens.size() == 1) {
            // One word closes both levels: with a group open it ends the group, otherwise it ends
            // the section.
            if (!group) return true;
            group = nullptr;
            // The list must be closed along with its group, or an 'event' line after the group's
            // 'end' would still be added to it.
            list = nullptr;
        } else if (word == "group" && tokens.size() == 1 && !group) {
            m_layout.events.emplace_back();
            // The pointer stays valid because another group can be added only after this one is
            // closed and the pointer cleared.
            group = &m_layout.events.back();
        } else if (word == "list" && tokens.size() == 1 && group) {
            group->lists.emplace_back();
            // Adding a list may move the earlier ones in memory, so the pointer is taken afresh
            // each time.
            list = &group->lists.back();
        } else if (word == "event" && tokens.size() == 5 && list) {
            Event event;
            bool named = false;
            for (uint32_t i = 0; i < 18; ++i) {
                // Names are tried before numbers. In 'event Action SelectScreen "Main" "Play"' the
                // input becomes 4 and the action 0, while target and owner are kept as names.
                if (tokens[1].value == kInputNames[i]) { event.input = i; named = true; }
            }
            if (!named && !U32(tokens[1].value, event.input)) return false;
            // Reset so that a named input does not make an unknown action pass as named, which
            // would skip the number reading below.
            named = false;
            for (uint32_t i = 0; i < 8; ++i) {
                if (tokens[2].value == kActionNames[i]) { event.action = i; named = true; }
            }
            if (!named && !U32(tokens[2].value, event.action)) return false;
            if (!IdValue(tokens[3], event.target) || !IdValue(tokens[4], event.owner)) return false;
            list->push_back(event);
        } else {
            return Fail("expected 'group', 'list', 'event <input> <action> <target> <owner>' or 'end'");
        }
    }
    return Fail("the events section has no 'end'");
}

}  // namespace

bool ParseLayoutText(const std::string& text, Layout& layout, std::string& error) {
    // This is needed for the result and not just for tidiness: Parse reports success by finding
    // the error still empty, so an old message would turn a good text into a failure.
    error.clear();
    Parser parser(text, layout, error);
    return parser.Parse();
}

std::string PrintLayoutText(const Layout& layout) {
    // A new printer for each call starts with no names and no output. Comments and blank lines of
    // a parsed text do not return, since the parser skips them and stores nothing of them.
    Printer printer(layout);
    return printer.Print();
}

}  // namespace owgui
