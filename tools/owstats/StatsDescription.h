// owstats' readable description of the statistics tables and the writer of the tables' files.
//
// A description lists tables and their records, one "field value" line per column:
//
//     # a comment
//     table Weaps.txt
//     defaults              (optional: values every record of the table takes unless it gives its own)
//       altModelName -1
//     record
//       name FIST
//       weaponClass FIST
//       ...
//
// The value is the rest of the line, blanks inside kept, exactly as the file holds it: words for
// the word columns, "-1" where a column means none, numbers before the loaders' conversions. The
// column lists below are the files' own column orders; each file is written with commas between
// columns and CR LF line ends.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace statsdesc {

enum ColumnKind { TEXT, INTEGER, NUMBER };

struct Column {
    const char* name;
    ColumnKind kind;
};

struct TableSpec {
    const char* file;
    std::vector<Column> columns;
    // Characters a text column of this file may not hold besides line ends: a comma or an
    // apostrophe ends a column; the face table's second column runs to the line end.
    bool lastTextTakesCommas = false;
};

// The 22 tables in the game's loading order.
const std::vector<TableSpec>& Tables();
const TableSpec* FindTable(const std::string& file);

struct Record {
    int line = 0;  // of the description, for messages
    std::map<std::string, std::string> values;
};

struct Table {
    const TableSpec* spec = nullptr;
    int line = 0;
    std::map<std::string, std::string> defaults;
    std::vector<Record> records;
};

struct Description {
    std::vector<Table> tables;
};

// Reads a description; false with a message naming the line.
bool Read(const std::string& text, Description* out, std::string* error);
bool ReadFile(const std::string& path, Description* out, std::string* error);

// A record's value of a column (its own, else the table's default); false when it has none.
bool Value(const Table& table, const Record& record, const std::string& column, std::string* value);

// The file text of one table; false with a message naming the record and column when a record
// lacks a column or a value does not suit its column.
bool TableText(const Table& table, std::string* text, std::string* error);
// Writes every table of the description into the folder (created when missing).
bool WriteTables(const Description& description, const std::string& folder, std::string* error);

}  // namespace statsdesc
