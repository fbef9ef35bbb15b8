// What the statistics loaders share: walking a table's rows, scanning one row within its own
// line, the tables' allocations and the conversions the columns go through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Core/MemTrack.h"
#include "Core/TextScan.h"
#include "objects/Stats.h"

// Words of the vocabularies are read into buffers of this size; any longer word is no word of
// a vocabulary anyway.
constexpr size_t kStatWordSize = 64;

// The rows of one table's text. The record count is the number of lines ending in a line feed
// that hold more than blanks; each row is the text up to the next line feed, scanned within that
// line only; blank lines are passed over, and a last line without a line feed is not read
// (reported).
class CStatRows {
public:
    static constexpr size_t kMaxColumns = 80;

    CStatRows(const char* file, const char* text, uint32_t length);

    // The most records the table can get.
    int32_t Count() const { return m_count; }
    // Moves to the next row; false after the last one.
    bool Next();
    int Line() const { return m_line; }
    const char* File() const { return m_file; }

    // Scans the row by the format; true when every column was read. A row that stops sooner is
    // reported with the file, the line and the first column not read, and gives false. A string
    // cut to its destination is reported with the file and line unless the loader reports it
    // itself (SetOwnLengthReports).
    template <class... Args>
    bool Scan(const char* format, Args&&... args)
    {
        const ScanArg list[] = {ScanArg(std::forward<Args>(args))...};
        return Scanv(format, list, sizeof...(Args));
    }
    bool Scanv(const char* format, const ScanArg* args, size_t count);
    // The whole length of string destination i (0 based) in the last scan.
    size_t FieldLength(size_t i) const { return i < kMaxColumns ? m_lengths[i] : 0; }
    void SetOwnLengthReports(bool own) { m_ownLengthReports = own; }

private:
    const char* m_file;
    const char* m_text;
    const char* m_end;
    const char* m_next;
    const char* m_row = nullptr;
    const char* m_rowEnd = nullptr;
    int m_line = 0;
    int32_t m_count = 0;
    bool m_ownLengthReports = false;
    size_t m_lengths[kMaxColumns] = {};
};

// A table of count records, value-initialised, charged to the loader; null when the memory
// cannot be had.
template <class Record>
Record* AllocateStatTable(int32_t count, const char* owner)
{
    MemSetOwner("Stats", __LINE__, owner);
    return new (std::nothrow) Record[static_cast<size_t>(count > 0 ? count : 0)]();
}
template <class Record>
void FreeStatRecords(Record*& records, const char* owner)
{
    MemSetOwner("Stats", __LINE__, owner);
    delete[] records;
    records = nullptr;
}

// The record's own copy of its name, charged to the loader; null when the memory cannot be had.
char* allocateStatName(const char* text, const char* owner);
void freeStatName(char*& name);

// "-1" in a name column: none.
bool IsNoneName(const char* text);
// Reports a table that cannot have its memory.
void ReportStatMemory(const char* report);
// The record's model names as the files give them: false when the model is "-1" (the row fails
// the load, unreported); a second model of "-1" is none.
bool TakeModelNames(StatHead& head);
// An interface picture column: "-1" is none (-1), else the picture's number.
int16_t InterfaceImageOf(const char* word);
// An experience level column; false (reported) for a word that is no level.
bool ExperienceLevelOf(const char* word, int32_t* level);
// Copies text and suffix into a field of size bytes; what does not fit is cut and reported with
// the row's file and line and the column's label.
void CopyStatText(char* field, size_t size, const char* text, const char* suffix, const CStatRows& rows,
                  const char* label);
// The uniform and feature tables' own report of a name longer than 34 characters (label, name).
void ReportLongStatName(const char* label, const char* name, size_t length);
// The hash of a model node's name: GetNameHash of the text in upper case ('a' to 'z' folded);
// 0 for "-1".
uint32_t NodeNameHash(const char* text);
// Upper-cases 'a' to 'z' in place.
void UpperCaseInPlace(char* text);

// The integer part of a value as the game's conversions keep it: its low 32 bits (0 when it lies
// beyond 64 bits or is not a number).
uint32_t IntegerPartBits(float value);
// Seconds to milliseconds: the integer part of the value times 1000.
inline int32_t SecondsToMs(float seconds) { return static_cast<int32_t>(IntegerPartBits(seconds * 1000.0f)); }
// The same read unsigned, kept as a float.
inline float SecondsToMsUnsigned(float seconds) { return static_cast<float>(IntegerPartBits(seconds * 1000.0f)); }
// 1 when the value is not 0.
inline uint8_t FlagOf(int32_t value) { return value != 0 ? 1 : 0; }
// A limit tested on the value read unsigned: a negative number counts as above any limit.
inline bool AboveLimit(int32_t value, uint32_t limit) { return static_cast<uint32_t>(value) > limit; }

// ---- The tables' lives ----

// Frees a table and its records' name copies; the table is then empty and not loaded.
template <class Record>
void FreeStatTable(StatTable<Record>& table, const char* owner)
{
    if constexpr (std::is_base_of_v<StatHead, Record>) {
        for (int32_t i = 0; i < table.count; ++i) freeStatName(table.records[i].name);
    }
    FreeStatRecords(table.records, owner);
    table.count = 0;
}

// Replaces a table by an empty one with room for count records; false when the memory cannot
// be had, with the table's own report when it has one.
template <class Record>
bool StartStatTable(StatTable<Record>& table, int32_t count, const char* owner, const char* memoryReport = nullptr)
{
    FreeStatTable(table, owner);
    table.records = AllocateStatTable<Record>(count, owner);
    if (!table.records && memoryReport) ReportStatMemory(memoryReport);
    return table.records != nullptr;
}

// Keeps a record that passed every check: its name copied (when it has one) and stored after the
// table's last. False when the name cannot be copied.
template <class Record>
bool StoreStatRecord(StatTable<Record>& table, Record& record, const char* name, const char* owner)
{
    if constexpr (std::is_base_of_v<StatHead, Record>) {
        record.name = allocateStatName(name, owner);
        if (!record.name) return false;
    }
    table.records[table.count++] = record;
    return true;
}

// The weapon table's own release, which also forgets the remembered weapons.
void FreeWeaponStats();
