// owloc: builds a ".loc" localisation file from a readable text source, dumps a ".loc" or
// ".blf" file, and looks one string up the way the game does.
//
// ".loc" layout (little-endian): "SLOC", header value, language count, string count (the most
// strings any one language has); "LANG", per language {32-bit number, 8-bit name, 0}, "LEND";
// "STRN", per string and language {32-bit id, 32-bit language number, UTF-16 name, 0, UTF-16
// text, 0}; "SEND" as the last four bytes. A string's id is the case-insensitive hash of its name.
#include "Core/ByteStream.h"
#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/Locale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Converts localisation text between a readable source and the binary tables. Build parses its
// sources into Language, String and Text records, and starts writing only after all of them have
// passed its checks; source text goes through Unescape and then Utf8ToUtf16. Dump walks the raw
// bytes of either format with ByteReader, while Lookup leaves the reading to CLocale; both print
// text through Printable. Each command returns the exit status itself, with Fail standing for 1
// and Usage for 2.
const char kUsage[] =
    "usage: owloc build SOURCE [SOURCE...] -o OUTPUT.loc\n"
    "       owloc dump FILE.loc|FILE.blf\n"
    "       owloc lookup FILE.loc|FILE.blf LANGUAGE ID\n"
    "\n"
    "build   writes a \".loc\" file from a UTF-8 text source:\n"
    "            # a comment\n"
    "            header 1                    (optional; files merged into one table must agree)\n"
    "            language 0 English          (number and name of each language, in file order)\n"
    "            language 1 French\n"
    "            string MENU_CONTINUE        (the id is the name's case-insensitive hash)\n"
    "            English: Continue\n"
    "            French: Continuer\n"
    "            string NET_MISSING 0x42C64B88   (an explicit id)\n"
    "            English: Press [PS2_X] to go on\\nSecond line\n"
    "        Texts run to the end of the line; \\n, \\t, \\\\ and \\uXXXX are escapes.\n"
    "        Further sources add their strings to the same table; each repeats the first one's\n"
    "        header value and languages.\n"
    "dump    prints the languages and strings of a \".loc\", or the tables of a \".blf\"\n"
    "lookup  prints the text the game shows for ID (a name or 0x hex id) in LANGUAGE (a number,\n"
    "        or for a \".loc\" a language name), with button tokens and substitutions applied\n"
    "\n"
    "Exit status: 0 done, 1 failed or not found (reported on stderr), 2 bad usage.\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Compares byte by byte, so lengths must agree first. The casts to unsigned char matter because
// std::tolower is undefined for negative values other than EOF, which a plain char of 0x80 or
// above can be.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// UTF-8 to UTF-16; false on a malformed sequence.
bool Utf8ToUtf16(const std::string& in, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        uint32_t cp;
        size_t extra;
        // The lead byte's high bits tell how many continuation bytes follow; each of those adds
        // six bits. E2 82 AC starts with cp 2 and extra 2, becomes 0x82 after the second byte and
        // 0x20AC after the third.
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else return false;
        // The last byte of the sequence is at i + extra, so this keeps the loop below inside the
        // string when the text ends in the middle of a character.
        if (i + extra >= in.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each length. A longer form than necessary is refused:
        // C0 AF would decode to 0x2F, below the 0x80 that two bytes require. Surrogates and values
        // above 0x10FFFF are refused too, so the pair arithmetic below stays within 20 bits.
        const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x10000) {
            // Splits the 20 remaining bits into two halves of ten. U+1F600 leaves 0xF600, whose
            // upper half 0x3D gives D83D and whose lower half 0x200 gives DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

// UTF-16 to UTF-8 for printing; control characters and lone surrogates are escaped.
std::string Printable(const char16_t* text)
{
    std::string out;
    char escape[16];
    for (const char16_t* p = text; *p; ++p) {
        uint32_t cp = *p;
        // Reading p[1] stays inside the text, because *p is not the terminator; at the end p[1] is
        // 0, which fails the range test and leaves the surrogate a lone one.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        // These three mirror Unescape. The backslash has to be doubled, or a text that really
        // holds a backslash followed by n would come back as a line break.
        if (cp == '\n') { out += "\\n"; continue; }
        if (cp == '\t') { out += "\\t"; continue; }
        if (cp == '\\') { out += "\\\\"; continue; }
        if (cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            std::snprintf(escape, sizeof(escape), "\\u%04X", cp);
            out += escape;
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Resolves \n, \t, \\ and \uXXXX; false on a bad escape.
bool Unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        // Working on bytes is enough here: in UTF-8 no byte of a longer character equals the
        // backslash.
        if (in[i] != '\\') { out += in[i]; continue; }
        if (++i >= in.size()) return false;
        switch (in[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'u': {
            // i stands on the u, so the four digits end at i + 4, and that index has to exist.
            if (i + 4 >= in.size()) return false;
            const std::string hex = in.substr(i + 1, 4);
            char* end = nullptr;
            const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
            // A half of a surrogate pair is refused, so a character above U+FFFF must be written
            // directly in UTF-8, not as two escapes.
            if (hex.size() != 4 || *end != 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            // Leaves i on the last digit; the loop's own increment then steps past it.
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// Text of more than two characters that starts with 0x is read as a hexadecimal id; anything else
// is a name and is hashed. An empty result therefore means a malformed or too large hexadecimal
// id, as 0x1FFFFFFFF would be. The value is read into 64 bits so that the 32-bit limit can be
// tested even where long is 32 bits wide.
std::optional<uint32_t> ParseId(const std::string& text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str() + 2, &end, 16);
        if (*end != 0 || value > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<uint32_t>(value);
    }
    return CalcHashNoCase(text.c_str());
}

// The number is what the file's records carry. Inside Build a language is referred to by its index
// in the list instead, and the number is looked up when the records are written.
struct Language {
    uint32_t number;
    std::string name;
};
struct Text {
    size_t language;  // index into the languages
    std::u16string text;
};
// One entry of the table. Build keeps the id unique across all sources and allows at most one Text
// per language; a language without a text is simply absent from texts.
struct String {
    uint32_t id;
    std::string name;
    std::vector<Text> texts;
};

// Returns the exit status for failure, so that a caller can report and leave in a single return
// statement.
int Fail(const std::string& where, const std::string& message)
{
    std::cerr << "owloc: " << where << ": " << message << "\n";
    return 1;
}

// Works in two stages: all sources are parsed into memory, then the table is laid out, checked and
// written. A mistake in any source ends the command before an output file is touched.
int Build(const std::vector<std::string>& args)
{
    std::vector<std::string> sources;
    std::string output;
    for (size_t i = 0; i < args.size(); ++i) {
        // An -o with nothing after it falls through to the next branch and is refused as an
        // unknown option. When -o is repeated, the last one counts.
        if (args[i] == "-o" && i + 1 < args.size()) output = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage();
        else sources.push_back(args[i]);
    }
    if (sources.empty() || output.empty()) return Usage();

    // Used when no source has a header line. A further source is compared with this value as well,
    // so it may state header 1 even if the first source was silent.
    uint32_t header = 1;
    std::vector<Language> languages;
    std::vector<String> strings;
    // Further sources add their strings to the first one's table and must repeat its header
    // value and its languages.
    for (size_t file = 0; file < sources.size(); ++file) {
        const std::string& source = sources[file];
        std::ifstream in(source, std::ios::binary);
        if (!in) return Fail(source, "cannot be read");
        // Marks where this source's own strings begin. Against it the parser tells that a language
        // line comes too late, or that a text comes before this source's first string; otherwise
        // such a text would attach to the previous source's last string.
        const size_t stringsBefore = strings.size();
        size_t declared = 0;  // languages a further source has repeated
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const std::string where = source + ":" + std::to_string(number);
            // The stream is binary, so the carriage return of a CRLF line is still there and would
            // otherwise end up in the text.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t start = line.find_first_not_of(" \t");
            // Only a # that is the first thing on the line starts a comment; further along it
            // belongs to the text.
            if (start == std::string::npos || line[start] == '#') continue;
            std::istringstream words(line.substr(start));
            std::string keyword;
            words >> keyword;
            if (keyword == "header") {
                uint32_t value = 0;
                if (!(words >> value)) return Fail(where, "header needs a number");
                if (file > 0 && value != header) return Fail(where, "the header differs from the first source's");
                header = value;
            } else if (keyword == "language") {
                Language language{};
                if (!(words >> language.number >> language.name)) return Fail(where, "language needs a number and a name");
                if (strings.size() != stringsBefore) return Fail(where, "languages must come before the strings");
                if (file > 0) {
                    // The n-th language line of a further source must match the n-th language of
                    // the first. The bound is tested first, so a surplus line is refused before
                    // the list is indexed.
                    if (declared >= languages.size() || languages[declared].number != language.number ||
                        !EqualNoCase(languages[declared].name, language.name))
                        return Fail(where, "a merged source must declare the first source's languages in its order");
                    ++declared;
                    continue;
                }
                if (languages.size() == static_cast<size_t>(CLocale::kMaxLanguages)) return Fail(where, "at most 8 languages");
                // Both have to be unique: text lines find their language by name, while the
                // records in the file carry only its number.
                for (const Language& other : languages) {
                    if (EqualNoCase(other.name, language.name) || other.number == language.number)
                        return Fail(where, "language " + language.name + " is given twice");
                }
                languages.push_back(language);
            } else if (keyword == "string") {
                String entry{};
                std::string idText;
                if (!(words >> entry.name)) return Fail(where, "string needs a name");
                if (entry.name.size() > CLocale::kMaxNameLength) return Fail(where, "the name is longer than 255 characters");
                const std::optional<uint32_t> id = (words >> idText) ? ParseId(idText) : ParseId(entry.name);
                // ParseId would hash any word without the prefix, so "string A 42" would silently
                // get the hash of "42" as its id. rfind with position 0 is a test for how the word
                // starts.
                if (!id || (idText.size() && idText.rfind("0x", 0) != 0 && idText.rfind("0X", 0) != 0))
                    return Fail(where, "the id must be written as 0x followed by hexadecimal digits");
                entry.id = *id;
                // The list holds the strings of all sources so far. This catches a repeated name,
                // names that differ only in case, and two different names whose hashes collide.
                for (const String& other : strings) {
                    if (other.id == entry.id) return Fail(where, "string " + entry.name + " has the id of " + other.name);
                }
                strings.push_back(entry);
            } else {
                // The first colon ends the language name, so the text after it may hold colons of
                // its own.
                const size_t colon = line.find(':', start);
                if (colon == std::string::npos) return Fail(where, "expected header, language, string or \"Language: text\"");
                if (strings.size() == stringsBefore) return Fail(where, "a text before the first string");
                const std::string name = line.substr(start, colon - start);
                // The size of the list stands for "not found", as it is one past the last valid
                // index.
                size_t index = languages.size();
                for (size_t i = 0; i < languages.size(); ++i) {
                    if (EqualNoCase(languages[i].name, name)) index = i;
                }
                if (index == languages.size()) return Fail(where, "unknown language " + name);
                for (const Text& text : strings.back().texts) {
                    if (text.language == index) return Fail(where, "a second " + name + " text for " + strings.back().name);
                }
                std::string value = line.substr(colon + 1);
                // One blank after the colon is a separator; any further blanks belong to the text,
                // so two blanks give a text that starts with one.
                if (!value.empty() && value[0] == ' ') value.erase(0, 1);
                std::string unescaped;
                Text text{index, {}};
                if (!Unescape(value, unescaped)) return Fail(where, "bad escape");
                if (!Utf8ToUtf16(unescaped, text.text)) return Fail(where, "the text is not UTF-8");
                if (text.text.find(u'\0') != std::u16string::npos) return Fail(where, "a text cannot hold the character 0");
                // Counted in UTF-16 units, so a character above U+FFFF takes two. This is a
                // warning only: the whole text is still written.
                if (text.text.size() > CLocale::kMaxTextLength)
                    std::cerr << "owloc: " << where << ": warning: the game keeps only the first 1023 characters\n";
                strings.back().texts.push_back(std::move(text));
            }
        }
        if (file == 0 && languages.empty()) return Fail(source, "no language is given");
        // The order check above accepts a source that stops after the first few languages; this
        // makes sure that all were repeated.
        if (file > 0 && declared != languages.size()) return Fail(source, "a merged source must declare the first source's languages");
    }

    // The header stores the largest number of texts any one language has, not the number of
    // strings. With three English and two French texts it is 3, even if they belong to four
    // different strings.
    std::vector<uint32_t> perLanguage(languages.size(), 0);
    for (const String& entry : strings) {
        for (const Text& text : entry.texts) ++perLanguage[text.language];
    }
    uint32_t stringCount = 0;
    for (uint32_t n : perLanguage) stringCount = std::max(stringCount, n);

    ByteWriter out;
    out.Bytes("SLOC", 4);
    out.U32(header);
    out.U32(static_cast<uint32_t>(languages.size()));
    out.U32(stringCount);
    // The places of the tags are noted while writing, so that the check after the layout can
    // compare them with where a search finds each tag.
    const size_t lang = out.Position();
    out.Bytes("LANG", 4);
    for (const Language& language : languages) {
        out.U32(language.number);
        out.CString(language.name);
    }
    const size_t lend = out.Position();
    out.Bytes("LEND", 4);
    const size_t strn = out.Position();
    out.Bytes("STRN", 4);
    for (const String& entry : strings) {
        for (const Text& text : entry.texts) {
            out.U32(entry.id);
            out.U32(languages[text.language].number);
            // Each byte of the name becomes one 16-bit unit. Without the cast a byte such as 0xE9
            // could be sign-extended to 0xFFE9.
            for (char c : entry.name) out.U16(static_cast<uint8_t>(c));
            out.U16(0);
            for (char16_t c : text.text) out.U16(c);
            out.U16(0);
        }
    }
    out.Bytes("SEND", 4);
    const std::vector<uint8_t>& bytes = out.Buffer();

    // The game finds each section by the first occurrence of its tag, so no tag may turn up
    // earlier by chance (in the header value, a language number or an id).
    auto first = [&](const char* tag) {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
            if (std::memcmp(bytes.data() + i, tag, 4) == 0) return i;
        }
        return bytes.size();
    };
    // A header value of 0x474E414C, for instance, is stored as the bytes of LANG at offset 4,
    // ahead of the real tag at 16. A tag that is found at its noted place has no earlier twin.
    if (first("LANG") != lang || first("LEND") != lend || first("STRN") != strn || first("SEND") != bytes.size() - 4)
        return Fail(output, "a section tag occurs early by chance; change the header value or a string's id");

    // The bytes go to a temporary file beside the output and are renamed over it, so a failed
    // write leaves an existing output as it was. The block around the stream closes it before the
    // rename.
    const std::string temporary = output + ".owloc-tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) return Fail(output, "cannot be written");
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) return Fail(output, "cannot be written");
    std::printf("owloc: %s: %zu languages, %zu strings\n", output.c_str(), languages.size(), strings.size());
    return 0;
}

// An empty optional means the file could not be opened; an empty file gives an empty vector
// instead.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool ReadWide(ByteReader& reader, std::u16string& out)
{
    out.clear();
    for (;;) {
        const uint16_t unit = reader.U16();
        // Tested before the unit is looked at, so that whatever a failed read returns is not taken
        // for the terminator. On false, out may hold the part read so far.
        if (reader.Failed()) return false;
        if (unit == 0) return true;
        out.push_back(static_cast<char16_t>(unit));
    }
}

bool HasExtension(const std::string& name, const char* ext)
{
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && EqualNoCase(name.substr(dot), ext);
}

int DumpLoc(const std::string& name, const std::vector<uint8_t>& bytes)
{
    auto find = [&](const char* tag) -> int64_t {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
            if (std::memcmp(bytes.data() + i, tag, 4) == 0) return static_cast<int64_t>(i);
        }
        return -1;
    };
    // 32 bytes is the smallest possible file: SLOC and three 32-bit values make 16, and LANG,
    // LEND, STRN and SEND add four each. The size is tested first, so the comparison has four
    // bytes to read.
    if (bytes.size() < 32 || std::memcmp(bytes.data(), "SLOC", 4) != 0) return Fail(name, "not a .loc file (no SLOC)");
    const int64_t lang = find("LANG"), lend = find("LEND"), strn = find("STRN"), send = find("SEND");
    if (send != static_cast<int64_t>(bytes.size()) - 4) return Fail(name, "its first SEND is not its last four bytes");
    // A missing tag is -1 and fails one of these tests. Sections may be empty but not overlap, so
    // the lengths computed below cannot be negative. STRN also ends before SEND, since SEND holds
    // the last four bytes and no ending of the one tag begins the other.
    if (lang < 0 || lend < lang + 4 || strn < lend + 4) return Fail(name, "its sections are missing or out of order");
    ByteReader header(bytes.data(), bytes.size());
    header.Skip(4);
    const uint32_t headerValue = header.U32();
    const uint32_t languageCount = header.U32();
    const uint32_t stringCount = header.U32();
    std::printf("header %u\nlanguages %u\nstring count %u\n", headerValue, languageCount, stringCount);
    // The reader covers just the bytes between the tags, so a damaged record fails instead of
    // running into the next section. The number of records comes from these bytes; the counts in
    // the header are only printed.
    ByteReader records(bytes.data() + lang + 4, static_cast<size_t>(lend - lang - 4));
    while (records.Remaining() > 0) {
        const uint32_t number = records.U32();
        const std::string languageName = records.CString(255);
        if (records.Failed()) return Fail(name, "a language record runs past LEND");
        std::printf("language %u %s\n", number, languageName.c_str());
    }
    ByteReader entries(bytes.data() + strn + 4, static_cast<size_t>(send - strn - 4));
    std::u16string stringName, text;
    while (entries.Remaining() > 0) {
        const uint32_t id = entries.U32();
        const uint32_t language = entries.U32();
        if (!ReadWide(entries, stringName) || !ReadWide(entries, text)) return Fail(name, "a string runs past SEND");
        std::printf("0x%08X %u %s: %s\n", id, language, Printable(stringName.c_str()).c_str(), Printable(text.c_str()).c_str());
    }
    return 0;
}

// Reads a completion word, the source names, the string and language counts, one offset per
// language, and then a block per language. A block is its size, a table of id and text offset
// pairs, and the texts.
int DumpBlf(const std::string& name, const std::vector<uint8_t>& bytes)
{
    ByteReader reader(bytes.data(), bytes.size());
    const uint32_t completion = reader.U32();
    const uint32_t sources = reader.U32();
    std::printf("completion word 0x%08X%s\nsources %u\n", completion, completion ? " (incomplete)" : "", sources);
    // Stops as soon as the reader fails, so a damaged count does not keep the loop going past the
    // end of the data.
    for (uint32_t i = 0; i < sources && reader.Ok(); ++i) {
        const uint32_t length = reader.U32();
        if (length == 0 || length > 4096) return Fail(name, "a source name is damaged");
        std::printf("source %s\n", reader.FixedString(length).c_str());
    }
    const uint32_t stringCount = reader.U32();
    const uint32_t languageCount = reader.U32();
    if (reader.Failed() || languageCount > 64) return Fail(name, "damaged header");
    std::printf("string count %u\nlanguages %u\n", stringCount, languageCount);
    std::vector<std::pair<size_t, uint32_t>> offsets;
    for (uint32_t i = 0; i < languageCount; ++i) {
        const size_t at = reader.Position();
        // An offset counts from the byte after its own four, so each one is kept with its own
        // base. A slot at 100 that holds 20 points to 104 + 20 = 124.
        offsets.emplace_back(at + 4, reader.U32());
    }
    if (reader.Failed()) return Fail(name, "its language table is cut short");
    for (uint32_t language = 0; language < languageCount; ++language) {
        const auto [base, offset] = offsets[language];
        if (offset == 0) {
            std::printf("language %u: never written\n", language);
            continue;
        }
        ByteReader block(bytes.data(), bytes.size());
        if (!block.Seek(base + offset)) return Fail(name, "a language offset points past its end");
        const uint32_t size = block.U32();
        // Each pair takes 8 bytes, so a block of 20 bytes has room for two. Dividing the size,
        // rather than multiplying the count, avoids a 32-bit overflow with a damaged count.
        if (block.Failed() || size > block.Remaining() || stringCount > size / 8)
            return Fail(name, "a language block is cut short");
        const uint8_t* start = bytes.data() + block.Position();
        std::printf("language %u: %u bytes\n", language, size);
        ByteReader pairs(start, size);
        for (uint32_t i = 0; i < stringCount; ++i) {
            const uint32_t id = pairs.U32();
            const uint32_t at = pairs.U32();
            // Text offsets count from the start of the pair table, so 0 would point at the table
            // itself and can stand for a string without a text in this language.
            if (at == 0) {
                std::printf("  0x%08X (none)\n", id);
                continue;
            }
            // A second reader over the same block, so that jumping to a text does not lose the
            // place in the pair table.
            ByteReader textReader(start, size);
            std::u16string text;
            if (!textReader.Seek(at) || !ReadWide(textReader, text)) return Fail(name, "a text offset is damaged");
            std::printf("  0x%08X %s\n", id, Printable(text.c_str()).c_str());
        }
    }
    return 0;
}

int Dump(const std::vector<std::string>& args)
{
    if (args.size() != 1) return Usage();
    const auto bytes = ReadFile(args[0]);
    if (!bytes) return Fail(args[0], "cannot be read");
    // Only the extension .blf selects the other format; any other name is treated as a .loc, where
    // the SLOC test decides.
    return HasExtension(args[0], ".blf") ? DumpBlf(args[0], *bytes) : DumpLoc(args[0], *bytes);
}

int Lookup(const std::vector<std::string>& args)
{
    if (args.size() != 3) return Usage();
    const std::string& file = args[0];
    const std::optional<uint32_t> id = ParseId(args[2]);
    if (!id) return Usage();

    // The game's own look-up, reading the file from disk.
    SetFilingFlags(0);
    InitialiseFileCaches();
    SetWorkDirectory();
    CLocale locale;
    char* end = nullptr;
    long language = std::strtol(args[1].c_str(), &end, 10);
    // strtol must have consumed the whole argument. An empty argument would also leave end on the
    // terminator, hence the second test.
    const bool byNumber = *end == 0 && !args[1].empty();
    if (HasExtension(file, ".blf")) {
        if (!byNumber) return Fail(args[1], "a .blf holds no language names; give a number");
        locale.SetCurrentLanguage(static_cast<int>(language));
        if (!locale.LoadCompiledBinary(file.c_str(), 0)) return Fail(file, "not loaded");
    } else {
        // A .loc is loaded twice. The first load makes the language names available for the search
        // below; the second runs with the chosen language already set, as the .blf branch also
        // sets it before loading.
        if (!locale.SetLocaleFile(file.c_str(), 0)) return Fail(file, "not loaded");
        if (!byNumber) {
            language = -1;
            for (uint32_t i = 0; i < locale.GetLanguageCount(); ++i) {
                const char* name = locale.GetLanguageName(i);
                // The result is the position in the locale's list, not the number from the file's
                // record, and it is used from here on like a number given on the command line.
                if (name && EqualNoCase(name, args[1])) language = static_cast<long>(i);
            }
            if (language < 0) return Fail(args[1], "is not a language of " + file);
        }
        if (language < 0 || language >= CLocale::kMaxLanguages) return Fail(args[1], "no such language");
        locale.SetCurrentLanguage(static_cast<int>(language));
        if (!locale.SetLocaleFile(file.c_str(), 0)) return Fail(file, "not loaded");
    }
    const char16_t* text = locale.GetString(*id);
    // Absence is recognised by the placeholder text that GetString returns. It is still printed,
    // and the report and exit status 1 tell the caller that the id was not found.
    const bool missing = std::u16string(text) == u"*no string*";
    std::printf("%s\n", Printable(text).c_str());
    ShutdownFilingSystem();
    if (missing) {
        std::fprintf(stderr, "owloc: 0x%08X is not in %s for language %ld\n", *id, file.c_str(), language);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    const std::string command = args[0];
    // Takes the command word off, so that each command sees only its own arguments and can check
    // their count directly.
    args.erase(args.begin());
    if (command == "build") return Build(args);
    if (command == "dump") return Dump(args);
    if (command == "lookup") return Lookup(args);
    return Usage();
}
