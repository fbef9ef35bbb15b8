/*
 * Keeps one language's game texts in memory and finds them by numeric id. Source files tagged SLOC
 * are checked by ParseImage, filtered to one language by ParseLanguage and merged into a table
 * sorted by id; SaveCompiledBinary turns the same sources into a ".blf" file that
 * LoadCompiledBinary reads back as one block. Either form serves GetString, and m_textMode says
 * which one is live. The list of sources outlives a table, so LoadLanguage can parse the files
 * again for another language. A table must be sorted before a look-up, because GetString halves
 * the range by id.
 */
#include "Core/Locale.h"

#include "Core/StrUtil.h"
#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"

#include "platform/os/Os.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// HasString compares addresses, so a look-up that finds nothing must hand out this very array. A
// text that merely reads the same still counts as found.
const char16_t kNoString[] = u"*no string*";

// Pairs the name written between square brackets in a text with the single character that replaces
// it, brackets included.
struct ButtonToken {
    const char* name;
    char16_t character;
};

// Controller button names and the font characters that draw them.
const ButtonToken kButtonTokens[] = {
    {"PS2_DPAD_UP", 0xFF41}, {"PS2_DPAD_RIGHT", 0xFF42}, {"PS2_DPAD_DOWN", 0xFF43},
    {"PS2_DPAD_LEFT", 0xFF44}, {"PS2_SQUARE", 0xFF45}, {"PS2_CIRCLE", 0xFF46},
    {"PS2_TRIANGLE", 0xFF47}, {"PS2_X", 0xFF48}, {"PS2_SELECT", 0xFF49},
    {"PS2_START", 0xFF4A}, {"PS2_R1", 0xFF4B}, {"PS2_L1", 0xFF4C},
    {"PS2_L2", 0xFF4D}, {"PS2_R2", 0xFF4E},
    {"XB_DPAD_UP", 0xFF61}, {"XB_DPAD_RIGHT", 0xFF62}, {"XB_DPAD_DOWN", 0xFF63},
    {"XB_DPAD_LEFT", 0xFF64}, {"XB_X", 0xFF65}, {"XB_B", 0xFF66},
    {"XB_Y", 0xFF67}, {"XB_A", 0xFF68}, {"XB_WHITE", 0xFF69},
    {"XB_BLACK", 0xFF6A}, {"XB_L", 0xFF6B}, {"XB_R", 0xFF6C},
    {"XB_START", 0xFF6D}, {"XB_BACK", 0xFF6E},
    {"XB_ANALOGUE_LEFT_F", 0xFF6F}, {"XB_ANALOGUE_LEFT_S", 0xFF70}, {"XB_ANALOGUE_LEFT_I", 0xFF71},
    {"XB_ANALOGUE_RIGHT_FSI", 0xFF72}, {"XB_L_F", 0xFF73}, {"XB_L_S", 0xFF74},
    {"XB_L_I", 0xFF75}, {"XB_R_FSI", 0xFF76}, {"XB_ANALOGUE_LEFT", 0xFF77},
    {"XB_ANALOGUE_RIGHT", 0xFF78}, {"XB_LR", 0xFF79},
};
// The length of "XB_ANALOGUE_RIGHT_FSI", the longest name above. It sizes the name buffer in
// CopyUnicodeString, so it must grow when a longer name is added, or that name would not be
// matched.
constexpr size_t kLongestTokenName = 21;

// Indexed by language number. The trailing backslash is part of each entry, so a file name can
// follow directly.
const char* const kLanguageFolders[CLocale::kMaxLanguages] = {
    "English\\", "French\\", "German\\", "Spanish\\", "Italian\\", "Japanese\\", "American\\", "Polish\\",
};

// The first place at or after start where the four bytes of the tag occur, or -1.
int64_t FindTag(const uint8_t* data, uint32_t size, const char* tag, uint32_t start = 0)
{
    // Keeps a null or tiny buffer out of the loop, and makes "not found" the answer for it.
    if (size < 4) return -1;
    for (uint32_t i = start; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, tag, 4) == 0) return i;
    }
    return -1;
}

// Puts the value together byte by byte, so p needs no alignment and the result is the same on a
// host of either byte order.
uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads a 0-terminated UTF-16LE text, keeping at most capacity - 1 units (the rest is passed
// over). False when the text runs past the reader's end.
bool ReadWide(ByteReader& reader, char16_t* out, size_t capacity)
{
    // One unit is held back for the terminator: with a capacity of 4, units are stored at length
    // 0, 1 and 2, and the 0 goes to index 3. After a false return the buffer has no terminator and
    // must not be used as a text.
    size_t length = 0;
    for (;;) {
        const uint16_t unit = reader.U16();
        if (reader.Failed()) return false;
        if (unit == 0) break;
        // A text that is too long is still read to its terminator, so the reader ends up at the
        // start of the next field.
        if (length + 1 < capacity) out[length++] = static_cast<char16_t>(unit);
    }
    out[length] = 0;
    return true;
}

}  // namespace

// A loaded ".loc" file, checked: its header, its language records and where its strings lie.
struct LocFileImage {
    struct Language {
        // The file's own number for the language, which its string entries carry. It need not be
        // the index of the record.
        uint32_t number;
        const char* name;
    };
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t headerValue = 0;
    // The count the header claims. ParseImage accepts a file only when languageRecords, the number
    // of records really read, is equal to it.
    uint32_t languageCount = 0;
    uint32_t stringCount = 0;
    Language languages[CLocale::kMaxLanguages] = {};
    uint32_t languageRecords = 0;
    uint32_t stringsStart = 0;  // first byte behind "STRN"
    uint32_t stringsEnd = 0;    // position of "SEND"
};

namespace {

bool ParseImage(const uint8_t* data, uint32_t size, const char* fileName, LocFileImage& image);

}  // namespace

CLocale::CLocale()
{
    // Reset begins with Shutdown, which looks at the pointers and frees those that are set, so the
    // members must have their null values before this body runs.
    Reset();
}

CLocale::~CLocale()
{
    Shutdown();
}

uint32_t CLocale::HashString(const char* name)
{
    // Null hashes like the empty string, and names that differ only in case give the same hash.
    return CalcHashNoCase(name ? name : "");
}

void CLocale::Reset(const char* fileName)
{
    // The language goes back to 0 before the file is loaded, because SetLocaleFile parses the
    // strings of m_currentLanguage. When the file is refused, the object stays empty.
    Shutdown();
    m_currentLanguage = 0;
    if (fileName) SetLocaleFile(fileName, 0);
    m_sorted = 0;
    SortStrings();
}

void CLocale::SetCurrentLanguage(int language)
{
    // An unknown number falls back to language 0. The strings in memory do not change here;
    // LoadLanguage parses them again.
    m_currentLanguage = (language >= 0 && language < kMaxLanguages) ? language : 0;
}

// Frees an array together with the two texts that each entry owns. Where the entries have been
// copied to another array, the old array must be deleted plainly instead, or the texts would be
// freed under the copies.
void CLocale::FreeEntries(TextEntry* table, uint32_t count)
{
    if (!table) return;
    for (uint32_t i = 0; i < count; ++i) {
        MEM_OWNER("Locale", "CLocale::FreeEntries");
        delete[] table[i].text;
        MEM_OWNER("Locale", "CLocale::FreeEntries");
        delete[] table[i].name;
    }
    MEM_OWNER("Locale", "CLocale::FreeEntries");
    delete[] table;
}

void CLocale::FreeTable()
{
    // This needs m_stringCount before it is cleared below. With a compiled table the count belongs
    // to m_compiled, but m_table is then null and the call does nothing.
    FreeEntries(m_table, m_stringCount);
    m_table = nullptr;
    if (m_compiled) {
        MEM_OWNER("Locale", "CLocale::FreeTable");
        delete[] m_compiled;
    }
    m_compiled = nullptr;
    m_compiledSize = 0;
    m_compiledLoaded = 0;
    // Empty means text mode with no strings, which is the state GetString answers with kNoString.
    // The sources and language names are left alone, since SetLocaleFromFile calls this while it
    // still depends on them.
    m_textMode = 1;
    m_stringCount = 0;
    m_sorted = 0;
}

void CLocale::FreeLanguageNames()
{
    if (m_languageNames) {
        for (uint32_t i = 0; i < m_languageNameCount; ++i) {
            MEM_OWNER("Locale", "CLocale::Shutdown");
            delete[] m_languageNames[i];
        }
        MEM_OWNER("Locale", "CLocale::Shutdown");
        delete[] m_languageNames;
    }
    // With no names held, the next file given to SetLocaleFile supplies them anew, and
    // ParseLanguage uses plain language numbers until then.
    m_languageNames = nullptr;
    m_languageNameCount = 0;
}

// Forgets tables, names and sources but keeps m_currentLanguage: LoadCompiledBinary calls this
// first and then picks its block by that number.
void CLocale::Shutdown()
{
    FreeTable();
    FreeLanguageNames();
    for (char*& source : m_sources) {
        if (source) {
            MEM_OWNER("Locale", "CLocale::Shutdown");
            delete[] source;
        }
        source = nullptr;
    }
    m_sourceCount = 0;
    m_languageCount = 0;
    m_previousStringCount = 0;
    m_headerValue = 0;
    m_addMode = 0;
    m_fileSize = 0;
}

void CLocale::SortStrings()
{
    if (m_sorted) return;
    // A compiled table is not touched, as its ids were sorted when it was written and checked when
    // it was loaded. Entries with equal ids end up in no particular order, so which one a look-up
    // returns is not fixed.
    if (m_textMode && m_table && m_stringCount > 1) {
        std::sort(m_table, m_table + m_stringCount, [](const TextEntry& a, const TextEntry& b) { return a.id < b.id; });
    }
    m_sorted = 1;
}

// Gives the caller a new array to free with delete[], or null for a null text. Text beyond
// kMaxTextLength units is cut off.
void CLocale::CopyUnicodeString(const char16_t* text, char16_t** out)
{
    if (!out) return;
    *out = nullptr;
    if (!text) return;
    size_t length = 0;
    while (length < kMaxTextLength && text[length]) ++length;

    // Each step of the loop writes one unit and uses up at least one, so the result never outgrows
    // the source and this buffer is large enough.
    char16_t expanded[kMaxTextLength + 1];
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'[') {
            size_t close = i + 1;
            while (close < length && text[close] != u']') ++close;
            // The length test comes before the copy into name, so a long bracketed passage cannot
            // overrun it. For "[PS2_X]" at i = 0, close is 6 and the length is 5.
            if (close < length && close - i - 1 <= kLongestTokenName) {
                char name[kLongestTokenName + 1];
                size_t k = 0;
                for (size_t j = i + 1; j < close; ++j) name[k++] = static_cast<char>(text[j] & 0xFF);
                name[k] = 0;
                const ButtonToken* match = nullptr;
                for (const ButtonToken& token : kButtonTokens) {
                    if (std::strcmp(token.name, name) == 0) { match = &token; break; }
                }
                if (match) {
                    expanded[n++] = match->character;
                    // The loop's own ++i then steps over the closing bracket, so the seven units
                    // of "[PS2_X]" become the single unit 0xFF48.
                    i = close;
                    continue;
                }
            }
            // No button has this name, or the bracket is not closed: the bracket stays as plain
            // text and the units behind it are handled one by one.
            expanded[n++] = c;
        } else if (c == 0x2019) {
            // The typographic apostrophe becomes the plain one.
            expanded[n++] = u'\'';
        } else if (c == 0x03CD) {
            // Greek upsilon with tonos is replaced by the Latin u with acute, which looks alike.
            expanded[n++] = 0x00FA;
        } else {
            expanded[n++] = c;
        }
    }
    expanded[n] = 0;
    MEM_OWNER("Locale", "CLocale::CopyUnicodeString");
    char16_t* copy = new char16_t[n + 1];
    std::memcpy(copy, expanded, (n + 1) * sizeof(char16_t));
    *out = copy;
}

void CLocale::CopyUnicodeStringToAscii(const char16_t* text, char** out)
{
    if (!out) return;
    *out = nullptr;
    if (!text) return;
    size_t length = 0;
    while (length < kMaxNameLength && text[length]) ++length;
    MEM_OWNER("Locale", "CLocale::CopyUnicodeStringToAscii");
    char* copy = new char[length + 1];
    // Keeps the low byte of each unit, so this is exact up to 0xFF only; 0x0141, for example,
    // would come out as 0x41, the letter A.
    for (size_t i = 0; i < length; ++i) copy[i] = static_cast<char>(text[i] & 0xFF);
    copy[length] = 0;
    *out = copy;
}

namespace {

// Returns false so that a failed check can report and leave in one statement.
bool Refuse(const char* fileName, const char* why)
{
    DebugMessage("Localisation file %s refused: %s", fileName ? fileName : "(null)", why);
    return false;
}

// Fills image only with positions that later code may use without checking them again: the
// sections lie in order inside data, and the counts fit them. After a false return the image may
// be half filled.
bool ParseImage(const uint8_t* data, uint32_t size, const char* fileName, LocFileImage& image)
{
    image = LocFileImage{};
    image.data = data;
    image.size = size;
    // The header and the four section tags at the least.
    if (!data || size < 32) return Refuse(fileName, "too short");
    if (std::memcmp(data, "SLOC", 4) != 0) return Refuse(fileName, "it does not begin with SLOC");
    // FindTag returns the first match, so these four bytes may not occur earlier either, not even
    // inside a string. In a file of 100 bytes the tag must be found at 96.
    if (FindTag(data, size, "SEND") != static_cast<int64_t>(size) - 4)
        return Refuse(fileName, "its first SEND is not its last four bytes (truncated?)");

    ByteReader header(data, size);
    header.Skip(4);
    image.headerValue = header.U32();
    image.languageCount = header.U32();
    image.stringCount = header.U32();

    const int64_t lang = FindTag(data, size, "LANG");
    const int64_t lend = FindTag(data, size, "LEND");
    // The order of the sections matters as much as their presence, because their distances are
    // used as unsigned sizes below.
    if (lang < 0 || lend < 0 || lend < lang + 4) return Refuse(fileName, "its LANG section is missing or out of order");
    const int64_t strn = FindTag(data, size, "STRN");
    if (strn < 0 || strn < lend + 4) return Refuse(fileName, "its STRN section is missing or out of order");
    image.stringsStart = static_cast<uint32_t>(strn + 4);
    image.stringsEnd = size - 4;

    if (image.languageCount == 0 || image.languageCount > static_cast<uint32_t>(CLocale::kMaxLanguages))
        return Refuse(fileName, "its language count is not between 1 and 8");
    // Every entry takes at least an id, a language and two empty texts: 12 bytes.
    if (image.stringCount > (image.stringsEnd - image.stringsStart) / 12)
        return Refuse(fileName, "its string count is larger than its strings can be");

    // The section is a run of records, each a 4-byte number and a 0-terminated name, with no count
    // of its own; it ends where LEND begins.
    ByteReader records(data + lang + 4, static_cast<size_t>(lend - lang - 4));
    while (records.Remaining() > 0) {
        if (image.languageRecords >= static_cast<uint32_t>(CLocale::kMaxLanguages))
            return Refuse(fileName, "it lists more than 8 languages");
        LocFileImage::Language& language = image.languages[image.languageRecords];
        language.number = records.U32();
        // The name is not copied: its place is noted before it is read past, and the image then
        // points at it in data.
        const size_t nameAt = records.Position();
        records.CString(63);
        if (records.Failed()) return Refuse(fileName, "a language record runs past LEND");
        language.name = reinterpret_cast<const char*>(data + lang + 4 + nameAt);
        ++image.languageRecords;
    }
    if (image.languageRecords != image.languageCount)
        return Refuse(fileName, "its language count does not match its language records");
    return true;
}

}  // namespace

// Builds the strings of one language from a checked image, leaving the object's own table
// untouched. On success the caller owns table and its texts; on failure table is null and count 0,
// so there is nothing to free.
bool CLocale::ParseLanguage(const LocFileImage& image, int language, TextEntry*& table, uint32_t& count) const
{
    // The language is matched by name, so files may number their languages differently.
    uint32_t wanted = static_cast<uint32_t>(language);
    // m_languageNames follows the record order of the first file. If French is index 1 there and
    // another file numbers it 3, wanted becomes 3 for that file. With no names held or no match,
    // the language number itself is used.
    if (language >= 0 && static_cast<uint32_t>(language) < m_languageNameCount) {
        for (uint32_t i = 0; i < image.languageRecords; ++i) {
            if (StrEqualNoCase(image.languages[i].name, m_languageNames[language])) {
                wanted = image.languages[i].number;
                break;
            }
        }
    }

    // The count stays at the header's figure even if fewer entries match. SaveCompiledBinary
    // builds on this: it writes one string count for all languages.
    count = image.stringCount;
    MEM_OWNER("Locale", "CLocale::SetLocaleFromFile");
    // The entries are value-initialised, so FreeEntries can run over slots that were never filled,
    // and a look-up that lands on one finds a null text.
    table = new TextEntry[count == 0 ? 1 : count]();
    ByteReader reader(image.data + image.stringsStart, image.stringsEnd - image.stringsStart);
    uint32_t filled = 0;
    char16_t name[kMaxNameLength + 1];
    char16_t text[kMaxTextLength + 1];
    const char* problem = nullptr;
    while (reader.Remaining() > 0) {
        const uint32_t id = reader.U32();
        const uint32_t entryLanguage = reader.U32();
        // Both texts are read even for entries of other languages, since their length is known
        // only from their terminators.
        if (!ReadWide(reader, name, sizeof(name) / sizeof(name[0])) ||
            !ReadWide(reader, text, sizeof(text) / sizeof(text[0]))) {
            problem = "a string entry runs past SEND";
            break;
        }
        if (entryLanguage != wanted) continue;
        // The header's count was the basis for the array, so this keeps a file with too many
        // entries from writing past its end.
        if (filled >= count) {
            problem = "a language has more strings than the file's string count";
            break;
        }
        TextEntry& entry = table[filled++];
        entry.id = id;
        CopyUnicodeStringToAscii(name, &entry.name);
        CopyUnicodeString(text, &entry.text);
    }
    if (problem) {
        DebugMessage("Localisation file refused: %s", problem);
        FreeEntries(table, count);
        table = nullptr;
        count = 0;
        return false;
    }
    return true;
}

// Parses one known source and makes it the table, or merges it into the table in add mode. The
// caller may pass the file's bytes if it has them and still owns them afterwards; otherwise the
// file is loaded here. Returns 1 on success, and 0 with the present table unchanged.
int CLocale::SetLocaleFromFile(int language, int sourceIndex, const uint8_t* image, uint32_t imageSize)
{
    if (sourceIndex < 0 || sourceIndex >= kMaxSources || !m_sources[sourceIndex]) return 0;
    const char* fileName = m_sources[sourceIndex];

    char* loaded = nullptr;
    if (!image) {
        uint32_t length = 0;
        if (!loadFile(fileName, &loaded, &length)) return 0;
        image = reinterpret_cast<const uint8_t*>(loaded);
        imageSize = length;
    }
    LocFileImage parsed;
    TextEntry* table = nullptr;
    uint32_t count = 0;
    // The table gets its own copies of the texts, so the file's bytes can go right after this,
    // while parsed, which points into them, must not be used any more.
    bool ok = ParseImage(image, imageSize, fileName, parsed) && ParseLanguage(parsed, language, table, count);
    if (loaded) {
        MEM_OWNER("Locale", "CLocale::SetLocaleFromFile");
        delete[] loaded;
    }
    if (!ok) return 0;

    // The new table is built in full before the old one goes, so a bad file loses nothing.
    if (m_addMode && m_textMode && m_table) {
        MEM_OWNER("Locale", "CLocale::SetLocaleFromFile");
        TextEntry* merged = new TextEntry[count + m_stringCount]();
        // The entries are copied with their pointers, so the texts now belong to merged. That is
        // why both old arrays are deleted plainly rather than through FreeEntries. With 3 new and
        // 5 old strings, the new ones take 0 to 2 and the old ones 3 to 7.
        std::copy(table, table + count, merged);
        std::copy(m_table, m_table + m_stringCount, merged + count);
        MEM_OWNER("Locale", "CLocale::SetLocaleFromFile");
        delete[] table;
        MEM_OWNER("Locale", "CLocale::SetLocaleFromFile");
        delete[] m_table;
        const uint32_t total = count + m_stringCount;
        m_table = merged;
        m_stringCount = total;
    } else {
        // This also drops a compiled table, which is how a parsed source takes over from one.
        FreeTable();
        m_table = table;
        m_stringCount = count;
    }
    m_textMode = 1;
    m_previousStringCount = m_stringCount;
    // A merge puts two sorted runs one behind the other, which is not sorted as a whole, so the
    // sort must run again.
    m_sorted = 0;
    SortStrings();
    return 1;
}

// Stores a copy of the name, which Shutdown or DropLastSource frees. fileName must not be null.
bool CLocale::AddSource(const char* fileName)
{
    if (m_sourceCount >= static_cast<uint32_t>(kMaxSources)) {
        DebugMessage("Localisation file %s not taken in: %d files are taken in already", fileName, kMaxSources);
        return false;
    }
    const size_t length = std::strlen(fileName);
    MEM_OWNER("Locale", "CLocale::SetLocaleFile");
    char* copy = new char[length + 1];
    std::memcpy(copy, fileName, length + 1);
    m_sources[m_sourceCount++] = copy;
    return true;
}

void CLocale::DropLastSource()
{
    // A refused file is not kept as a source: later parses of every source (a language change,
    // a compiled table) must not take in what was refused, and a mended file can be added again.
    if (m_sourceCount == 0) return;
    // The count is lowered first, so it is the index of the last name, and the freed slot is
    // cleared because SetLocaleFile judges by m_sources[0] whether there is a first file.
    --m_sourceCount;
    MEM_OWNER("Locale", "CLocale::SetLocaleFile");
    delete[] m_sources[m_sourceCount];
    m_sources[m_sourceCount] = nullptr;
}

// Takes a file in as a new source and loads its strings for the current language. Without add,
// everything held is dropped before the file is read, so a refusal leaves the object empty; with
// add, a refusal leaves the earlier strings as they were. Returns 1 on success.
int CLocale::SetLocaleFile(const char* fileName, int add)
{
    if (!fileName) return 0;
    // While a compiled table is in use, added files are reported as taken in without being read.
    if (m_compiledLoaded && add) return 1;
    if (add) {
        for (uint32_t i = 0; i < m_sourceCount; ++i) {
            // The same name in another case is the same source, and taking it in twice would
            // double its strings.
            if (m_sources[i] && StrEqualNoCase(m_sources[i], fileName)) return 0;
        }
    } else {
        Shutdown();
    }
    // This must come before AddSource, which fills the first slot. The first file has nothing to
    // be merged with or compared to, even when add is set.
    m_addMode = (m_sources[0] == nullptr) ? 0 : add;
    if (!AddSource(fileName)) return 0;

    char* loaded = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &loaded, &length)) {
        DropLastSource();
        return 0;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(loaded);
    m_fileSize = length;

    int result = 0;
    LocFileImage image;
    if (ParseImage(data, length, fileName, image)) {
        // Files are merged only if they agree on the header value and the number of languages.
        if (m_addMode && (image.headerValue != m_headerValue || image.languageCount != m_languageCount)) {
            Refuse(fileName, "its header value or language count differs from the files already taken in");
        } else if (m_languageNames == nullptr || m_languageNameCount == 0) {
            // The first accepted file fixes which name belongs to each language index, and
            // ParseLanguage translates by these names for the files that follow.
            MEM_OWNER("Locale", "CLocale::SetLocaleFile");
            m_languageNames = new char*[image.languageRecords]();
            for (uint32_t i = 0; i < image.languageRecords; ++i) {
                const size_t n = std::strlen(image.languages[i].name);
                MEM_OWNER("Locale", "CLocale::SetLocaleFile");
                m_languageNames[i] = new char[n + 1];
                std::memcpy(m_languageNames[i], image.languages[i].name, n + 1);
            }
            m_languageNameCount = image.languageRecords;
            result = 1;
        } else {
            // Only the names are compared, not their order or numbers, since ParseLanguage finds
            // the number by name.
            result = 1;
            for (uint32_t i = 0; i < image.languageRecords && result; ++i) {
                bool known = false;
                for (uint32_t j = 0; j < m_languageNameCount; ++j) {
                    if (StrEqualNoCase(image.languages[i].name, m_languageNames[j])) known = true;
                }
                if (!known) {
                    Refuse(fileName, "it names a language that the first file does not");
                    result = 0;
                }
            }
        }
        if (result) {
            m_headerValue = image.headerValue;
            m_languageCount = image.languageCount;
            // The bytes already loaded are passed on, which saves a second read; AddSource put
            // this file in the last slot.
            result = SetLocaleFromFile(m_currentLanguage, static_cast<int>(m_sourceCount - 1), data, length);
        }
    }
    MEM_OWNER("Locale", "CLocale::SetLocaleFile");
    delete[] loaded;
    if (!result) DropLastSource();
    return result;
}

// Parses the sources again for another language. The first source replaces the table and the
// following ones are merged into it, so three sources run with add mode 0, 1 and 1. The language
// number is changed even if there is no source and 0 is returned.
int CLocale::LoadLanguage(int language)
{
    SetCurrentLanguage(language);
    if (m_sourceCount == 0) return 0;
    int ok = 1;
    for (uint32_t i = 0; i < m_sourceCount; ++i) {
        m_addMode = i > 0 ? 1 : 0;
        // A failure is remembered in the result, but the remaining sources are still tried.
        if (!SetLocaleFromFile(m_currentLanguage, static_cast<int>(i))) ok = 0;
    }
    return ok;
}

bool CLocale::HasString(uint32_t id) const { return GetString(id) != kNoString; }

// Returns a pointer into the current table, or kNoString for an unknown id or an entry without
// text. The pointer is good only until the table is replaced or freed.
const char16_t* CLocale::GetString(uint32_t id) const
{
    const uint32_t n = m_stringCount;
    if (n == 0) return kNoString;
    // A compiled block starts with pairs of 8 bytes, an id and the offset of its text from the
    // start of the block. The pair with index 3 has its id at byte 24 and its offset at 28.
    auto idAt = [this](uint32_t i) {
        return m_textMode ? m_table[i].id : LoadU32(m_compiled + 8u * i);
    };
    auto textAt = [this](uint32_t i) -> const char16_t* {
        if (m_textMode) return m_table[i].text;
        const uint32_t offset = LoadU32(m_compiled + 8u * i + 4);
        // Offset 0 is the first pair and so can never be a text, which leaves it free to mean "no
        // text".
        return offset ? reinterpret_cast<const char16_t*>(m_compiled + offset) : nullptr;
    };
    auto result = [&](uint32_t i) {
        const char16_t* text = textAt(i);
        return text ? text : kNoString;
    };

    // Both ends are compared in each round, so only what lies strictly between them is left to
    // search. For id 40 in 10, 20, 30, 40, 50, the range 0 to 4 has its middle at 30, low becomes
    // 2, and the one index left between 2 and 4 is the hit.
    uint32_t low = 0;
    uint32_t high = n - 1;
    for (;;) {
        if (idAt(low) == id) return result(low);
        if (idAt(high) == id) return result(high);
        // At most one index lies between the ends here. Wider ranges have a middle that differs
        // from both ends, so each round shrinks them and the loop ends.
        if (high - low <= 2) {
            if (low + 1 <= high && idAt(low + 1) == id) return result(low + 1);
            return kNoString;
        }
        const uint32_t mid = low + (high - low) / 2;
        if (idAt(mid) == id) return result(mid);
        if (id < idAt(mid)) high = mid;
        else low = mid;
    }
}

// ---- The compiled table --------------------------------------------------------------------

namespace {

// Reads the compiled file through the file handle, keeping count of what is left.
class CompiledReader {
public:
    // Counts from the full file size, so the handle must stand at the start of the file. The
    // reader does not close it.
    CompiledReader(CFileCache2* handle) : m_handle(handle), m_left(FileGetSize(handle)) {}
    bool U32(uint32_t& value)
    {
        // The count is tested before the read and lowered only after a full read, so Left never
        // exceeds what the file still holds.
        if (m_left < 4 || FileReadInt32(&value, m_handle) != 1) return false;
        m_left -= 4;
        return true;
    }
    bool Bytes(void* out, uint32_t count)
    {
        if (count > m_left || FileRead(out, 1, count, m_handle) != count) return false;
        m_left -= count;
        return true;
    }
    uint32_t Left() const { return m_left; }

private:
    CFileCache2* m_handle;
    uint32_t m_left;
};

}  // namespace

// Loads the current language's block from the compiled file in place of everything held now. With
// checkSources set, a source file newer than the compiled one makes the call fail, so that the
// caller can turn to the sources.
int CLocale::LoadCompiledBinary(const char* name, int checkSources)
{
    if (!name) return 0;
    char blfName[512];
    std::snprintf(blfName, sizeof(blfName), "%s", name);
    if (!ChangeExtension(blfName, sizeof(blfName), ".BLF")) return 0;

    CFileCache2* handle = FileOpen(blfName, 0);
    if (!handle) return 0;
    // The old strings go only once the file could be opened, so a missing compiled file changes
    // nothing.
    Shutdown();

    CompiledReader reader(handle);
    auto fail = [&](const char* why) {
        if (why) DebugMessage("Compiled strings %s refused: %s", blfName, why);
        FileClose(handle);
        // Clears the sources and the block taken in so far, so a refused file leaves no
        // half-loaded state behind.
        Shutdown();
        return 0;
    };

    uint32_t completion = 0;
    if (!reader.U32(completion)) return fail("too short");
    // SaveCompiledBinary writes 0xFFFFFFFF here first and puts 0 in its place at the end.
    if (completion != 0) return fail("it was not written completely");

    uint32_t sourceCount = 0;
    if (!reader.U32(sourceCount) || sourceCount > static_cast<uint32_t>(kMaxSources))
        return fail("its source count is damaged");
    for (uint32_t i = 0; i < sourceCount; ++i) {
        uint32_t length = 0;
        char source[512];
        // The stored length includes the terminator, so a name of 5 characters has length 6. Its
        // size is checked before the read into source, and the strlen test refuses names with a 0
        // in the middle.
        if (!reader.U32(length) || length == 0 || length > sizeof(source) || !reader.Bytes(source, length) ||
            source[length - 1] != 0 || std::strlen(source) != length - 1)
            return fail("a source name is damaged");
        AddSource(source);
    }
    if (checkSources) {
        char blfPath[1024];
        const char* found = FindFile(blfName, 0);
        // The path is copied, so it does not depend on what the later calls of FindFile do with
        // their result.
        std::snprintf(blfPath, sizeof(blfPath), "%s", found ? found : blfName);
        for (uint32_t i = 0; i < m_sourceCount; ++i) {
            const char* sourcePath = FindFile(m_sources[i], 0);
            // A source that is not found does not count as newer, so the compiled file works
            // without its sources. An outdated file is an ordinary case and fails without a
            // message.
            if (sourcePath && IsFileNewer(sourcePath, blfPath)) return fail(nullptr);
        }
    }

    uint32_t stringCount = 0;
    uint32_t languageCount = 0;
    if (!reader.U32(stringCount) || !reader.U32(languageCount)) return fail("too short");
    if (static_cast<uint32_t>(m_currentLanguage) >= languageCount)
        return fail("it does not hold the current language");
    uint32_t offset = 0;
    // Stops behind the entry of the current language, because an offset counts from the byte that
    // follows its own entry.
    for (int language = 0; language <= m_currentLanguage; ++language) {
        if (!reader.U32(offset)) return fail("its language table is cut short");
        if (offset == 0) return fail("a language block was never written");
    }
    if (offset > reader.Left() || !reader.Bytes(nullptr, offset)) return fail("a language offset points past its end");

    uint32_t blockSize = 0;
    if (!reader.U32(blockSize) || blockSize > reader.Left()) return fail("a block size points past its end");
    // Each pair takes 8 bytes, so a block of 80 bytes holds at most 10 strings. Dividing avoids
    // the overflow that multiplying a damaged count by 8 could cause.
    if (stringCount > blockSize / 8) return fail("its string count does not fit its block");

    MEM_OWNER("Locale", "CLocale::LoadCompiledBinary");
    // The size comes from the file, so a failed allocation is treated as a refusal instead of an
    // exception.
    uint8_t* block = new (std::nothrow) uint8_t[blockSize == 0 ? 1 : blockSize];
    if (!block) return fail("out of memory");
    // The block is handed to the object before it is filled, so Shutdown frees it if a later check
    // fails.
    m_compiled = block;
    m_compiledSize = blockSize;
    if (!reader.Bytes(block, blockSize)) return fail("its block is cut short");
    FileClose(handle);

    // Every entry must name an even offset behind the pairs, with a terminated text inside the
    // block, and the ids must be sorted for the look-up.
    const uint32_t textStart = stringCount * 8;
    uint32_t previousId = 0;
    for (uint32_t i = 0; i < stringCount; ++i) {
        const uint32_t id = LoadU32(block + 8u * i);
        const uint32_t at = LoadU32(block + 8u * i + 4);
        // Equal ids are allowed, as two sources may use the same one.
        if (i > 0 && id < previousId) return fail("its ids are not sorted");
        previousId = id;
        if (at == 0) continue;
        if (at < textStart || at % 2 != 0 || at >= blockSize) return fail("a text offset is out of its block");
        // Scans unit by unit for the terminator. In a block of 20 bytes, a text at 16 has room for
        // two units, so the unit at 18 must be 0 at the latest.
        uint32_t end = at;
        while (end + 1 < blockSize && (block[end] | block[end + 1]) != 0) end += 2;
        if (end + 1 >= blockSize) return fail("a text is not terminated inside its block");
    }
    // The texts are little-endian in the file; make them native in place.
    for (uint32_t at = textStart; at + 1 < blockSize; at += 2) {
        // Only the texts are converted. The pairs in front stay little-endian, because GetString
        // reads them through LoadU32.
        const char16_t unit = static_cast<char16_t>(block[at] | block[at + 1] << 8);
        std::memcpy(block + at, &unit, sizeof(unit));
    }

    // The counts and mode are set only after all checks, and GetString sees an empty table until
    // then.
    m_stringCount = stringCount;
    m_languageCount = languageCount;
    m_compiledLoaded = 1;
    m_sorted = 1;
    m_textMode = 0;
    return 1;
}

// Compiles all languages of all sources into one file: the completion word, the source names, the
// two counts, a table of offsets and one block per language. It parses the source files afresh, as
// memory holds just one language. It refuses while a compiled table is loaded.
int CLocale::SaveCompiledBinary(const char* name)
{
    if (m_compiledLoaded || !name) return 0;
    char blfName[512];
    std::snprintf(blfName, sizeof(blfName), "%s", name);
    if (!ChangeExtension(blfName, sizeof(blfName), ".blf")) return 0;
    if (m_sourceCount == 0) {
        DebugMessage("No localisation files to compile into %s", blfName);
        return 0;
    }

    // Every source image, loaded once for all languages.
    std::vector<char*> images(m_sourceCount, nullptr);
    std::vector<LocFileImage> parsed(m_sourceCount);
    // Once this turns false the remaining loops are skipped, but control still reaches the place
    // where the images are freed before 0 is returned.
    bool ok = true;
    for (uint32_t i = 0; i < m_sourceCount && ok; ++i) {
        uint32_t length = 0;
        ok = loadFile(m_sources[i], &images[i], &length) &&
             ParseImage(reinterpret_cast<const uint8_t*>(images[i]), length, m_sources[i], parsed[i]);
    }

    ByteWriter out;
    out.U32(0xFFFFFFFFu);
    out.U32(m_sourceCount);
    for (uint32_t i = 0; i < m_sourceCount; ++i) {
        out.U32(static_cast<uint32_t>(std::strlen(m_sources[i]) + 1));
        out.CString(m_sources[i]);
    }
    uint32_t stringCount = 0;
    // The same sum holds for each language, because ParseLanguage returns as many entries as the
    // header states, whether filled or not.
    for (uint32_t i = 0; i < m_sourceCount && ok; ++i) stringCount += parsed[i].stringCount;
    out.U32(stringCount);
    out.U32(m_languageCount);
    const size_t offsetTable = out.Position();
    // Reserves the offsets, whose values are known only when their block is reached.
    for (uint32_t language = 0; language < m_languageCount; ++language) out.U32(0);

    for (uint32_t language = 0; language < m_languageCount && ok; ++language) {
        std::vector<TextEntry> entries;
        for (uint32_t i = 0; i < m_sourceCount && ok; ++i) {
            TextEntry* table = nullptr;
            uint32_t count = 0;
            ok = ParseLanguage(parsed[i], static_cast<int>(language), table, count);
            if (ok) entries.insert(entries.end(), table, table + count);
            MEM_OWNER("Locale", "CLocale::SaveCompiledBinary");
            delete[] table;  // the strings now belong to entries
        }
        // LoadCompiledBinary refuses ids out of order, so the merged entries of all sources are
        // sorted together.
        std::sort(entries.begin(), entries.end(), [](const TextEntry& a, const TextEntry& b) { return a.id < b.id; });

        const size_t blockStart = out.Position();
        const size_t entryPosition = offsetTable + 4u * language;
        out.Seek(entryPosition);
        // The distance is measured from behind this entry, where the loader stands after reading
        // it. With three languages and the table at 100, the first block starts at 112 and its
        // offset is 112 - 104 = 8.
        out.U32(static_cast<uint32_t>(blockStart - (entryPosition + 4)));
        out.Seek(blockStart);

        uint32_t textBytes = 0;
        // The size stands in front of the block, so the texts are measured first. Each takes two
        // bytes per unit plus the terminator: "OK" needs 6.
        for (const TextEntry& entry : entries) {
            if (entry.text) textBytes += static_cast<uint32_t>((std::char_traits<char16_t>::length(entry.text) + 1) * 2);
        }
        out.U32(static_cast<uint32_t>(entries.size() * 8) + textBytes);
        // Texts begin right behind the pairs: with 2 entries the first is at 16, and if it is "OK"
        // the second is at 22. The loop that writes the texts must use the same order and skip the
        // same entries, or the offsets would miss them.
        uint32_t textOffset = static_cast<uint32_t>(entries.size() * 8);
        for (const TextEntry& entry : entries) {
            out.U32(entry.id);
            out.U32(entry.text ? textOffset : 0);
            if (entry.text) textOffset += static_cast<uint32_t>((std::char_traits<char16_t>::length(entry.text) + 1) * 2);
        }
        for (const TextEntry& entry : entries) {
            if (!entry.text) continue;
            for (const char16_t* p = entry.text;; ++p) {
                out.U16(static_cast<uint16_t>(*p));
                if (*p == 0) break;
            }
        }
        // This also runs when a later source failed to parse, so the entries gathered before it
        // are freed too.
        for (TextEntry& entry : entries) {
            MEM_OWNER("Locale", "CLocale::SaveCompiledBinary");
            delete[] entry.text;
            MEM_OWNER("Locale", "CLocale::SaveCompiledBinary");
            delete[] entry.name;
        }
    }
    // The images had to last until now, since parsed points into them for every language.
    for (char* image : images) {
        MEM_OWNER("Locale", "CLocale::SaveCompiledBinary");
        delete[] image;
    }
    if (!ok) return 0;

    // Written beside the target and renamed over it, so an old table survives a failed write;
    // the completion word is 0 only once everything else is on disk.
    const std::string temporary = std::string(blfName) + ".tmp";
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) {
        DebugMessage("Cannot write compiled strings %s", blfName);
        return 0;
    }
    const std::vector<uint8_t>& bytes = out.Buffer();
    const uint8_t zero[4] = {0, 0, 0, 0};
    // The flush comes before the completion word is overwritten, so a failure while the body is
    // being written leaves the word at 0xFFFFFFFF.
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                   std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(zero, 1, 4, file) == 4;
    // fclose stands first in the expression so that the file is closed even after a failed write,
    // and its own failure counts as well.
    written = (std::fclose(file) == 0) && written;
    if (!written || !plat::RenameFile(temporary, blfName)) {
        plat::DeleteFile(temporary);
        DebugMessage("Cannot write compiled strings %s", blfName);
        return 0;
    }
    // The sources were read a moment ago, so their dates are not compared.
    LoadCompiledBinary(name, 0);
    return 1;
}

// An unknown language gives an empty text rather than null, so the result can be put in front of a
// file name without a test.
const char* GetLanguageFolder(int language)
{
    return (language >= 0 && language < CLocale::kMaxLanguages) ? kLanguageFolders[language] : "";
}
