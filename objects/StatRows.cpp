/*
 * Splits a statistics table's text into rows, scans each row into the caller's destinations and
 * supplies the conversions and name copies the loaders need. The constructor counts the usable
 * lines so that a table can be sized before a row is read; then each Next selects a row for Scanv,
 * so Next must have given true before the first scan. The text is pointed to, not copied, and must
 * outlive the walker.
 */
#include "objects/StatRows.h"

#include <cmath>
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Hash.h"

namespace statrows {
// Spaces, tabs and carriage returns only.
bool IsBlank(const char* from, const char* to)
{
    // An empty range is blank too, and the carriage return is accepted so that an empty line ended
    // by carriage return and line feed also counts as blank.
    for (const char* c = from; c < to; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r') return false;
    }
    return true;
}
}  // namespace statrows

CStatRows::CStatRows(const char* file, const char* text, uint32_t length)
    : m_file(file), m_text(text), m_end(text ? text + length : nullptr), m_next(text)
{
    // Only lines that hold something count: a file of blank lines asks for no records.
    for (const char* p = m_text; p && p < m_end;) {
        const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(m_end - p)));
        // Text after the last line feed is not counted because Next refuses it as well: lines a,
        // blank and b followed by an unended c give 2.
        if (!lineFeed) break;
        if (!statrows::IsBlank(p, lineFeed)) ++m_count;
        p = lineFeed + 1;
    }
}

bool CStatRows::Next()
{
    while (m_next && m_next < m_end) {
        const char* lineFeed = static_cast<const char*>(std::memchr(m_next, '\n', static_cast<size_t>(m_end - m_next)));
        if (!lineFeed) {
            if (!statrows::IsBlank(m_next, m_end)) DebugMessage("%s: last line has no line end and is not read", m_file);
            // Going to the end makes further calls give false without repeating the report.
            m_next = m_end;
            return false;
        }
        m_row = m_next;
        m_rowEnd = lineFeed;
        m_next = lineFeed + 1;
        // Blank lines advance the number as well, so reports give the line's place in the file,
        // counted from 1.
        ++m_line;
        // A blank line is no row: it is neither counted nor scanned (nor reported as short).
        if (!statrows::IsBlank(m_row, m_rowEnd)) return true;
    }
    return false;
}

bool CStatRows::Scanv(const char* format, const ScanArg* args, size_t count)
{
    if (count > kMaxColumns) return false;
    int columns = 0;
    ScanRowv(m_row, m_rowEnd, format, args, count, &columns, m_lengths);
    const int wanted = CountScanColumns(format);
    if (columns < wanted) {
        DebugMessage("%s line %d: the row stops before column %d and is not read", m_file, m_line, columns + 1);
        return false;
    }
    if (!m_ownLengthReports) {
        for (size_t i = 0; i < count; ++i) {
            const ScanArg& arg = args[i];
            // The capacity includes the terminator: a buffer of 64 holds 63 characters, so a
            // length of 64 is reported and 63 is not. A cut string does not fail the row.
            if (arg.kind != ScanArg::STRING || m_lengths[i] < arg.text.capacity) continue;
            DebugMessage("%s line %d: \"%s...\" is longer than %zu characters and was cut", m_file, m_line,
                         arg.text.buffer, arg.text.capacity - 1);
        }
    }
    return true;
}

char* allocateStatName(const char* text, const char* owner)
{
    const size_t length = std::strlen(text);
    MemSetOwner("Stats", __LINE__, owner);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

void freeStatName(char*& name)
{
    MemSetOwner("Stats", __LINE__, "statsShutDown");
    delete[] name;
    name = nullptr;
}

bool IsNoneName(const char* text) { return std::strcmp(text, "-1") == 0; }

void ReportStatMemory(const char* report) { DebugMessage("%s", report); }

bool TakeModelNames(StatHead& head)
{
    if (IsNoneName(head.modelName)) return false;
    // ResolveStatModels takes an empty name as no model, so the "-1" must not stay in the field.
    if (IsNoneName(head.altModelName)) head.altModelName[0] = 0;
    return true;
}

int16_t InterfaceImageOf(const char* word) { return IsNoneName(word) ? int16_t{-1} : getInterfaceIDFromName(word); }

bool ExperienceLevelOf(const char* word, int32_t* level)
{
    *level = getExperienceLevelFromName(word);
    // A failed word leaves 15 in level, one past the experience table's last row, so the result
    // must be tested before the level is used.
    if (*level != kExperienceLevelCount) return true;
    DebugMessage("loadExperienceModifiers:Invalid Experience Level %s", word);
    return false;
}

void CopyStatText(char* field, size_t size, const char* text, const char* suffix, const CStatRows& rows,
                  const char* label)
{
    const size_t textLength = std::strlen(text);
    const size_t suffixLength = suffix ? std::strlen(suffix) : 0;
    if (textLength + suffixLength >= size) {
        DebugMessage("%s line %d: %s \"%.40s%s\" is longer than %zu characters and was cut", rows.File(), rows.Line(),
                     label, text, suffix ? suffix : "", size - 1);
    }
    const size_t kept = textLength < size ? textLength : size - 1;
    std::memcpy(field, text, kept);
    // The text has first claim on the space: with size 8, "abcdef" and "xyz" leave room for 1,
    // giving "abcdefx" and the terminator.
    size_t room = size - 1 - kept;
    const size_t keptSuffix = suffixLength < room ? suffixLength : room;
    if (keptSuffix) std::memcpy(field + kept, suffix, keptSuffix);
    field[kept + keptSuffix] = 0;
}

void ReportLongStatName(const char* label, const char* name, size_t length)
{
    if (length <= kStatNameSize - 1) return;
    DebugMessage("%s \"%s\" has a name greater than %d characters\n\n THE STACK HAS BEEN CORRUPTED\nGET THIS FIXED IN "
                 "THE DATABASE\nNOW!",
                 label, name, kStatNameSize - 1);
}

void UpperCaseInPlace(char* text)
{
    for (; *text; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

uint32_t NodeNameHash(const char* text)
{
    if (IsNoneName(text)) return 0;
    // Node names come from fields far shorter than this.
    char upper[256];
    const size_t length = std::strlen(text);
    const size_t kept = length < sizeof upper ? length : sizeof upper - 1;
    std::memcpy(upper, text, kept);
    upper[kept] = 0;
    UpperCaseInPlace(upper);
    return GetNameHash(upper);
}

uint32_t IntegerPartBits(float value)
{
    const double whole = std::trunc(static_cast<double>(value));
    // The negated test also catches a value that is not a number, and the limit lies below 2^63 so
    // that the signed cast is defined. For -1.5 the result is 0xFFFFFFFF, which SecondsToMs would
    // read as -1.
    if (!(std::fabs(whole) < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
}
