/*
 * Turns a text file of numbers and names into a record of numbered cells for one kind of moving
 * object, and keeps it for later requests. Get searches the kind's list by name hash and, on a
 * miss, loads the .dyn file and hands its text to ParseText. There a Reader moves one cursor
 * forward while the kind's parser stores tokens, so the order of the parser's calls is the file
 * format. Check then tests the filled cells. Only a record that passes both steps is kept, so a
 * refused file is read again at the next request.
 */
#include "dynamics/DynamicDataManager.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"

CDynamicDataManager* g_pDynamicDataManager = nullptr;

namespace dyn_data {

constexpr size_t kMaxStringLength = 255;

// Reads one file's tokens into a record, in the kind's order and by its version's rules.
class Reader {
public:
    static constexpr int kNoCell = -1;

    // The text, the file name and the report list are kept as pointers, not copied, so they must
    // outlive the reader. The record belongs to the reader until Take moves it out.
    Reader(int kind, const char* text, const char* fileName, std::vector<std::string>* reports)
        : m_cursor(text), m_fileName(fileName), m_reports(reports),
          m_record(std::make_unique<CDynDataRecord>(kind, DynRecordCells(kind))) {}

    void Report(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        char line[768];
        std::snprintf(line, sizeof line, "%s: %s", m_fileName, text);
        // The line is passed as an argument, so a percent sign in a file name or a quoted token is
        // not taken for a format.
        DebugMessage("%s", line);
        if (m_reports != nullptr) {
            m_reports->emplace_back(line);
        }
    }

    // The cell (or kNoCell) names where a number was read, for the report of one that does not
    // read.
    float ReadFloat(int cell) {
        // The start is noted before the scan moves the cursor; CheckNumber needs both ends to tell
        // what was consumed.
        const char* start = TokenStart();
        float value = 0.0f;
        sscanf1(&m_cursor, "%f", &value);
        CheckNumber(cell, start, value);
        return value;
    }
    int32_t ReadInt(int cell) {
        const char* start = TokenStart();
        int32_t value = 0;
        sscanf1(&m_cursor, "%d", &value);
        CheckNumber(cell, start, value);
        return value;
    }
    void Float(int cell) { m_record->SetF(cell, ReadFloat(cell)); }
    void Floats(int cell, int count) {
        for (int i = 0; i < count; ++i) {
            Float(cell + i);
        }
    }
    void Int(int cell) { m_record->SetI(cell, ReadInt(cell)); }
    // Numbers of older versions that no cell keeps.
    void Drop(int count) {
        // Dropped numbers still go through CheckNumber, so a malformed one is reported, placed
        // after the last cell that was read.
        for (int i = 0; i < count; ++i) {
            ReadFloat(kNoCell);
        }
    }
    // One blank-delimited token.
    void String(int cell) {
        char buffer[1024] = {};
        sscanf1(&m_cursor, "%s", buffer);
        if (std::strlen(buffer) > kMaxStringLength) {
            buffer[kMaxStringLength] = '\0';
            Report("cell %d: a string is longer than %zu characters and was cut", cell, kMaxStringLength);
        }
        Store(cell, buffer);
    }
    // A double-quoted string (blanks kept), or a plain token when no quote comes first.
    void Quoted(int cell) {
        while (*m_cursor == ' ' || *m_cursor == '\t' || *m_cursor == '\r' || *m_cursor == '\n') {
            ++m_cursor;
        }
        if (*m_cursor != '"') {
            String(cell);
            return;
        }
        ++m_cursor;
        std::string text;
        bool cut = false;
        // The walk goes on past the length limit up to the closing quote, so that the next read
        // starts behind the string. Of 300 characters, 255 are stored and 45 skipped.
        while (*m_cursor != '\0' && *m_cursor != '"' && *m_cursor != '\n' && *m_cursor != '\r') {
            if (text.size() < kMaxStringLength) {
                text.push_back(*m_cursor);
            } else {
                cut = true;
            }
            ++m_cursor;
        }
        if (*m_cursor == '"') {
            ++m_cursor;
        } else {
            // The text up to the line's end is still stored and the record is not refused for
            // this; the cursor stays at the line break, from where the next read goes on.
            Report("cell %d: a quoted string is not closed on its line", cell);
        }
        if (cut) {
            Report("cell %d: a string is longer than %zu characters and was cut", cell, kMaxStringLength);
        }
        Store(cell, text.c_str());
    }
    // Consumes no text: it only puts a null instance in the cell, so its place among a parser's
    // reads does not affect the file format.
    void Slot(int cell) { m_record->SetInstance(cell, nullptr); }
    // A count within 0..most, or the record is refused.
    bool Count(int cell, int most, const char* what) {
        const int32_t count = ReadInt(cell);
        m_record->SetI(cell, count);
        // The parsers' loops compute cell numbers from this count, so the bound keeps them inside
        // their tables. For the tank, 22 wheels of 13 cells from cell 22 end at cell 307, just
        // before the moving-part count in 308.
        if (count < 0 || count > most) {
            Report("cell %d: %d %s count is outside 0..%d: record refused", cell, count, what, most);
            return false;
        }
        return true;
    }

    int Version() const { return m_version; }
    // Must run before any parser, since they branch on the version to decide which numbers the
    // file holds.
    void Header() {
        m_version = ReadInt(kNoCell);
        ReadInt(kNoCell);  // the kind number: the caller's look-up decides how the file is read
    }
    CDynDataRecord& Record() { return *m_record; }
    std::unique_ptr<CDynDataRecord> Take() { return std::move(m_record); }

private:
    // Looks ahead without moving the cursor.
    const char* TokenStart() const {
        const char* p = m_cursor;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        }
        return p;
    }
    static bool Blank(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // A number is read whole when the scanner took a digit and stopped at a blank. One that is
    // not ("1e35" reads as 1 and leaves "e35", which stops every number after it until a word is
    // read) is read as it always was, and named: the checks of the cells after it would otherwise
    // name only the zeros it left. The end of the text reads as 0 without a report.
    void CheckNumber(int cell, const char* start, double value) {
        if (cell != kNoCell) {
            m_lastCell = cell;
        }
        if (*start == '\0') {
            return;
        }
        bool digit = false;
        for (const char* p = start; p < m_cursor; ++p) {
            digit = digit || (*p >= '0' && *p <= '9');
        }
        // Both tests are needed: a word leaves no digit behind the cursor, while "12.5" read as an
        // integer has digits but stops at the point.
        if (digit && Blank(*m_cursor)) {
            return;
        }
        const char* end = start;
        while (!Blank(*end)) {
            ++end;
        }
        // The numbers it stops read the rest of the same token: it is named once.
        if (start >= m_badTokenEnd) {
            m_badTokenEnd = end;
            char where[48];
            if (cell != kNoCell) {
                std::snprintf(where, sizeof where, "cell %d", cell);
            } else if (m_lastCell != kNoCell) {
                std::snprintf(where, sizeof where, "after cell %d", m_lastCell);
            } else {
                std::snprintf(where, sizeof where, "header");
            }
            Report("%s: \"%.*s\" is not a plain number (a \"-\", digits and one \".\"): read as %g, the numbers "
                   "after it as 0 until a word is read",
                   where, static_cast<int>(end - start), start, value);
        }
    }

    void Store(int cell, const char* text) {
        MEM_OWNER("DynamicDataManager", "ReadAndAllocateString");
        const size_t length = std::strlen(text);
        // The text lies in a caller's local buffer or string, so the cell needs a heap copy of its
        // own; after SetS nothing here keeps or frees it.
        char* copy = new char[length + 1];
        std::memcpy(copy, text, length + 1);
        m_record->SetS(cell, copy);
    }

    const char* m_cursor;
    const char* m_fileName;
    std::vector<std::string>* m_reports;
    std::unique_ptr<CDynDataRecord> m_record;
    int m_version = 0;
    const char* m_badTokenEnd = nullptr;
    int m_lastCell = kNoCell;
};

// Wheel entries. The car's and the motorbike's take the record's cell 3 as the wheel's height in
// files before version 5.
// Every wheel entry ends alike: the tuning integer, position, sphere radius and offset, model name.
void WheelTail(Reader& r, int base) {
    // Fills cells base + 3 to base + 12. The caller reads the entry's first cells beforehand,
    // because they come first in the file.
    r.Int(base + 3);
    r.Floats(base + 4, 3);
    r.Float(base + 7);
    r.Floats(base + 8, 3);
    r.String(base + 11);
    r.Slot(base + 12);
}
void TankWheel(Reader& r, int base) {
    r.Int(base + 0);
    r.Floats(base + 1, 2);
    WheelTail(r, base);
}
void CarWheel(Reader& r, int base) {
    TankWheel(r, base);
    if (r.Version() < 5) {
        // Done after the wheel is read, so the file's own value for this cell is consumed and then
        // replaced. Cell 3 must already be filled, which the car and bike parsers do before their
        // wheel loops.
        r.Record().SetF(base + 5, r.Record().F(3));
    }
}
void TrainWheel(Reader& r, int base) {
    r.Int(base + 0);
    r.Float(base + 1);
    if (r.Version() < 5) {
        r.Drop(1);
    }
    WheelTail(r, base);
}
void PlaneWheel(Reader& r, int base) {
    r.Int(base + 0);
    r.Float(base + 2);
    WheelTail(r, base);
}
void Part(Reader& r, int base) {
    r.Floats(base, 3);
    r.Floats(base + 3, 2);
    r.Floats(base + 5, 3);
    r.String(base + 8);
    r.Slot(base + 9);
}

// The speed factors: before version 2 the ridden one is the unridden one times the factor.
void SpeedFactors(Reader& r, float riddenFactor) {
    r.Float(0);
    if (r.Version() < 2) {
        // An unridden speed of 10 gives 20 with the tank's factor 2 and 15 with the car's 1.5.
        r.Record().SetF(1, r.Record().F(0) * riddenFactor);
    } else {
        r.Float(1);
    }
}

// Cells 0..21 of the tank and the half-track; false when the wheel count is refused.
bool TrackedHead(Reader& r) {
    SpeedFactors(r, 2.0f);
    r.Float(2);
    r.Float(3);
    r.Floats(4, 12);
    r.String(16);
    r.Slot(17);
    r.String(18);
    r.Slot(19);
    r.Float(20);
    return r.Count(21, 22, "wheel");
}

bool ParseTank(Reader& r) {
    if (!TrackedHead(r)) {
        return false;
    }
    for (int i = 0; i < r.Record().I(21); ++i) {
        TankWheel(r, 22 + kDynWheelCells * i);
    }
    if (r.Version() >= 7) {
        if (!r.Count(308, 4, "moving-part")) {
            return false;
        }
        for (int i = 0; i < r.Record().I(308); ++i) {
            Part(r, 309 + kDynPartCells * i);
        }
    } else {
        // Older files hold no parts; the explicit 0 lets code that loops over the count do so
        // without asking for the version.
        r.Record().SetI(308, 0);
    }
    return true;
}

bool ParseHalfTrack(Reader& r) {
    if (!TrackedHead(r)) {
        return false;
    }
    for (int i = 0; i < r.Record().I(21); ++i) {
        TankWheel(r, 23 + kDynWheelCells * i);
    }
    if (r.Version() < 5) {
        r.Drop(2);
    }
    // This number follows the wheels in the file but precedes them in the record, which is why the
    // half-track's wheels start at cell 23 and not at 22 as the tank's do.
    r.Float(22);
    return true;
}

bool ParseTrain(Reader& r) {
    SpeedFactors(r, 1.5f);
    if (r.Version() < 5) {
        r.Drop(1);
    }
    r.Float(2);
    r.Float(3);
    r.Floats(4, 12);
    if (r.Version() >= 5) {
        r.Float(22);
        r.Float(23);
    } else {
        // Files before version 5 hold twelve numbers here that no cell keeps. All must be
        // consumed, nine here and three below, or one of them would be taken for the wheel count.
        r.Drop(9);
        r.Record().SetF(22, 0.05f);
        r.Record().SetF(23, 0.001f);
        r.Drop(3);
    }
    if (!r.Count(24, 22, "wheel")) {
        return false;
    }
    for (int i = 0; i < r.Record().I(24); ++i) {
        TrainWheel(r, 25 + kDynWheelCells * i);
    }
    if (r.Version() >= 6) {
        r.Int(16);
    } else {
        // The value 3 sets both bits tested below, so files before version 6 are read as holding
        // both names.
        r.Record().SetI(16, 3);
    }
    // Each bit tells whether a name is present in the file. With 2, nothing is read for cell 17
    // and the next token goes to cell 19; reading a name that is absent would shift everything
    // after it.
    if ((r.Record().I(16) & 1) != 0) {
        r.String(17);
    }
    r.Slot(18);
    if ((r.Record().I(16) & 2) != 0) {
        r.String(19);
    }
    r.Slot(20);
    r.Float(21);
    return true;
}

bool ParseDrivablePlane(Reader& r) {
    // The file's order is not the cells' order: 96 and 97 come first, and 13 to 18 only after the
    // wheels. Sorting these calls by cell number would misread every file.
    r.Float(96);
    r.Float(97);
    r.Float(0);
    r.Floats(1, 12);
    if (!r.Count(19, 4, "wheel")) {
        return false;
    }
    for (int i = 0; i < r.Record().I(19); ++i) {
        PlaneWheel(r, 20 + kDynWheelCells * i);
    }
    r.Floats(13, 6);
    r.Int(93);
    r.Int(94);
    r.Quoted(95);
    if (!r.Count(72, 2, "moving-part")) {
        return false;
    }
    for (int i = 0; i < r.Record().I(72); ++i) {
        Part(r, 73 + kDynPartCells * i);
    }
    return true;
}

bool ParseCar(Reader& r) {
    SpeedFactors(r, 1.5f);
    r.Float(2);
    r.Float(3);
    r.Float(4);
    r.Floats(5, 12);
    r.Floats(17, 9);
    if (r.Version() >= 5) {
        // Cells 28 and 29 come before 26 and 27 in the file. Older files lack these two but carry
        // one extra number after cell 26, dropped below.
        r.Float(28);
        r.Float(29);
    } else {
        r.Record().SetF(28, 50.0f);
        r.Record().SetF(29, -1.0f);
    }
    r.Float(26);
    if (r.Version() < 5) {
        r.Drop(1);
    }
    r.Float(27);
    if (!r.Count(30, 6, "wheel")) {
        return false;
    }
    for (int i = 0; i < r.Record().I(30); ++i) {
        CarWheel(r, 31 + kDynWheelCells * i);
    }
    if (!r.Count(109, 4, "moving-part")) {
        return false;
    }
    for (int i = 0; i < r.Record().I(109); ++i) {
        // A car part differs from the other kinds' parts: six numbers, a name and an instance
        // slot, with no second group of three.
        const int base = 110 + kDynCarPartCells * i;
        r.Floats(base, 6);
        r.String(base + 6);
        r.Slot(base + 7);
    }
    return true;
}

void BikeWheelGroup(Reader& r, int base) {
    // One group takes five cells, 17 to 21 or 22 to 26. Files before version 5 give only the first
    // and last, so the three between get fixed values.
    r.Float(base);
    if (r.Version() >= 5) {
        r.Floats(base + 1, 3);
    } else {
        r.Record().SetF(base + 1, 0.005f);
        r.Record().SetF(base + 2, -1.0f);
        r.Record().SetF(base + 3, -1.0f);
    }
    r.Float(base + 4);
}

bool ParseBike(Reader& r) {
    SpeedFactors(r, 1.5f);
    r.Float(2);
    r.Float(3);
    r.Float(4);
    r.Floats(5, 12);
    if (r.Version() < 5) {
        r.Drop(5);
    }
    BikeWheelGroup(r, 17);
    BikeWheelGroup(r, 22);
    if (r.Version() < 5) {
        r.Drop(3);
    }
    if (!r.Count(27, 4, "wheel")) {
        return false;
    }
    for (int i = 0; i < r.Record().I(27); ++i) {
        CarWheel(r, 28 + kDynWheelCells * i);
    }
    // The cells behind the wheels are fixed whatever the count: four wheels of 13 cells from 28
    // end at 79. With two wheels, cells 54 to 79 are simply not written.
    r.String(80);
    r.Floats(82, 3);
    r.Float(81);
    r.Slot(85);
    return true;
}

bool ParseHeli(Reader& r) {
    r.Floats(0, 4);
    r.Int(4);
    // Version 0 wrote its names as plain tokens, so a name there ends at the first blank.
    if (r.Version() != 0) {
        r.Quoted(5);
    } else {
        r.String(5);
    }
    r.Int(6);
    if (r.Version() != 0) {
        r.Quoted(7);
    } else {
        r.String(7);
    }
    return true;
}

bool ParsePlane(Reader& r) {
    r.Floats(0, 4);
    if (r.Version() >= 4) {
        r.Int(4);
        r.Int(5);
        r.Quoted(6);
    } else {
        r.Record().SetI(4, 0);
    }
    return true;
}

bool ParseSimple(Reader& r) {
    r.Float(0);
    if (r.Version() >= 5) {
        r.Float(1);
    } else {
        r.Record().SetF(1, 2.0f);
    }
    r.Floats(2, 7);
    r.Int(9);
    r.Floats(10, 10);
    if (r.Version() >= 3) {
        r.Int(20);
    } else {
        r.Record().SetI(20, 0);
    }
    return true;
}

// ---- The one validation of a record, where it is read ----
// Every mass and size a physics object hands the physics layer or divides by must be finite and
// above 0, and no larger than the largest below (so that what is made of it, an inertia or a
// suspension's stiffness, stays finite); every count and index within its table. A record that
// fails is refused whole with "cell N: value why".

constexpr float kLargestMass = 1000000.0f;
constexpr float kLargestLength = 1000000.0f;  // world units: 10 km

struct Positive {
    int cell;
    int count;
    const char* what;
    float largest;
};

bool CheckPositive(Reader& r, const Positive& p) {
    for (int cell = p.cell; cell < p.cell + p.count; ++cell) {
        const float value = r.Record().F(cell);
        // Written as a negated comparison so that a NaN, which compares false with everything, is
        // refused like 0 or a negative value. The upper limit itself is still accepted.
        if (!(value > 0.0f)) {
            r.Report("cell %d: %g %s is not above 0: record refused", cell, static_cast<double>(value), p.what);
            return false;
        }
        if (value > p.largest) {
            r.Report("cell %d: %g %s is above the largest, %g: record refused", cell, static_cast<double>(value),
                     p.what, static_cast<double>(p.largest));
            return false;
        }
    }
    return true;
}

bool CheckAll(Reader& r, std::initializer_list<Positive> cells) {
    for (const Positive& p : cells) {
        if (!CheckPositive(r, p)) {
            return false;
        }
    }
    return true;
}

// Each wheel's radius (at its cell 1, or 2 for the drivable plane's) and, for wheels with a
// collision sphere (all of them when sphereFlag is 0), the sphere's radius.
bool CheckWheels(Reader& r, int countCell, int firstWheel, int radiusCell, int sphereFlag) {
    const CDynDataRecord& rec = r.Record();
    for (int i = 0; i < rec.I(countCell); ++i) {
        const int base = firstWheel + kDynWheelCells * i;
        if (radiusCell >= 0 && !CheckPositive(r, Positive{base + radiusCell, 1, "wheel radius", kLargestLength})) {
            return false;
        }
        // With flag 0x80, a wheel whose first cell is 0x81 has its sphere tested, while one with
        // 0x01 may leave the sphere radius at 0.
        const bool sphere = sphereFlag == 0 || (rec.I(base) & sphereFlag) != 0;
        if (sphere && !CheckPositive(r, Positive{base + 7, 1, "wheel sphere radius", kLargestLength})) {
            return false;
        }
    }
    return true;
}

bool CheckAxis(Reader& r, int cell) {
    const int32_t axis = r.Record().I(cell);
    if (axis < 0 || axis > 2) {
        r.Report("cell %d: %d node axis is not 0, 1 or 2: record refused", cell, axis);
        return false;
    }
    return true;
}

// A slave wheel spins with another wheel of the car.
bool CheckSlaveLinks(Reader& r) {
    const CDynDataRecord& rec = r.Record();
    const int count = rec.I(30);
    for (int i = 0; i < count; ++i) {
        const int base = 31 + kDynWheelCells * i;
        const int linked = rec.I(base + 3);
        // In a car of 4 wheels, slave wheel 2 may name 0, 1 or 3; -1, 4 and 2 itself are refused.
        // Without bit 0x10 the cell is not restricted.
        if ((rec.I(base) & 0x10) != 0 && (linked < 0 || linked >= count || linked == i)) {
            r.Report("cell %d: %d slave wheel %d links no other wheel of the %d: record refused", base + 3, linked, i,
                     count);
            return false;
        }
    }
    return true;
}

// The body (mass, inertia box, collision box) at the kind's cells.
bool CheckBody(Reader& r, int mass, int inertia, int box, const char* boxWhat) {
    return CheckAll(r, {{mass, 1, "mass", kLargestMass},
                        {inertia, 3, "inertia box size", kLargestLength},
                        {box, 3, boxWhat, kLargestLength}});
}

bool Check(Reader& r) {
    CDynDataRecord& rec = r.Record();
    // Runs over the whole record before the kind's own tests, so float cells that no later test
    // names are covered too. The type is asked first because other cells hold integers, strings or
    // instances. The negated comparison catches NaN as well as infinity.
    for (int cell = 0; cell < rec.CellCount(); ++cell) {
        if (rec.Type(cell) == CDynDataRecord::CELL_FLOAT && !(std::fabs(rec.F(cell)) < FLT_MAX)) {
            r.Report("cell %d: %g is not a finite number: record refused", cell, static_cast<double>(rec.F(cell)));
            return false;
        }
    }
    switch (rec.Kind()) {
    case DYN_CAR:
        // The chain stops at the first failure, so a refused record gets one refusal report,
        // naming the first cell at fault.
        return CheckBody(r, 4, 5, 11, "collision box size") &&
               CheckAll(r, {{27, 1, "wheel mass", kLargestMass},
                            {17, 1, "suspension travel", kLargestLength},
                            {21, 1, "rest compression share", kLargestLength},
                            {26, 1, "length", kLargestLength}}) &&
               CheckWheels(r, 30, 31, 1, 0) && CheckSlaveLinks(r);
    case DYN_BIKE:
        return CheckBody(r, 4, 5, 11, "collision box size") && CheckWheels(r, 27, 28, 1, 0);
    case DYN_TANK:
        return CheckBody(r, 3, 4, 10, "hull box size") && CheckWheels(r, 21, 22, 1, 0x80);
    case DYN_HALFTRACK:
        return CheckBody(r, 3, 4, 10, "hull box size") && CheckWheels(r, 21, 23, 1, 0x80);
    case DYN_TRAIN:
        return CheckBody(r, 3, 4, 10, "collision box size") && CheckWheels(r, 24, 25, 1, 0x02);
    case DYN_DRIVABLEPLANE:
        return CheckBody(r, 0, 1, 7, "first collision box size") &&
               CheckPositive(r, Positive{13, 3, "second collision box size", kLargestLength}) &&
               CheckWheels(r, 19, 20, -1, 0) && CheckAxis(r, 94);
    case DYN_SIMPLE: {
        if (!CheckAll(r, {{0, 1, "mass", kLargestMass}, {2, 3, "inertia box size", kLargestLength}})) {
            return false;
        }
        // The shape's sizes: 2 a box, 1 a sphere, anything else no collision model.
        const int shape = rec.I(9);
        // Only the chosen shape's sizes are tested, so a sphere's file may leave the box sizes at
        // 0 and the reverse.
        return shape == 2   ? CheckPositive(r, Positive{14, 3, "box size", kLargestLength})
               : shape == 1 ? CheckPositive(r, Positive{10, 1, "sphere radius", kLargestLength})
                            : true;
    }
    case DYN_HELI:
        return CheckAxis(r, 4) && CheckAxis(r, 6);
    case DYN_PLANE:
        return CheckAxis(r, 5);
    default:
        return true;
    }
}

// A file with nothing but blanks holds no record, whatever its kind.
bool Empty(const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') {
            return false;
        }
    }
    return true;
}

}  // namespace dyn_data

std::unique_ptr<CDynDataRecord> CDynamicDataManager::ParseText(int kind, const char* text, const char* fileName,
                                                               std::vector<std::string>* reports) {
    if (kind < 0 || kind >= DYN_KIND_COUNT || text == nullptr) {
        return nullptr;
    }
    MEM_OWNER("DynamicDataManager", "ParseText");
    dyn_data::Reader reader(kind, text, fileName, reports);
    // Tested before anything is read, because the end of the text yields zeros without a report.
    // Without this, a kind whose tests accept 0, such as DYN_HELI with its node axes, could turn
    // an empty file into a valid record.
    if (dyn_data::Empty(text)) {
        reader.Report("cell 0: no value: the file is empty: record refused");
        return nullptr;
    }
    reader.Header();
    bool ok = false;
    switch (kind) {
    case DYN_CAR: ok = dyn_data::ParseCar(reader); break;
    case DYN_BIKE: ok = dyn_data::ParseBike(reader); break;
    case DYN_HALFTRACK: ok = dyn_data::ParseHalfTrack(reader); break;
    case DYN_TRAIN: ok = dyn_data::ParseTrain(reader); break;
    case DYN_TANK: ok = dyn_data::ParseTank(reader); break;
    case DYN_HELI: ok = dyn_data::ParseHeli(reader); break;
    case DYN_PLANE: ok = dyn_data::ParsePlane(reader); break;
    case DYN_DRIVABLEPLANE: ok = dyn_data::ParseDrivablePlane(reader); break;
    case DYN_SIMPLE: ok = dyn_data::ParseSimple(reader); break;
    default: break;
    }
    // Check runs only after a complete parse, because its wheel loops rely on counts the parser
    // has already bounded. On either failure the reader still owns the record and frees it on
    // return.
    if (!ok || !dyn_data::Check(reader)) {
        return nullptr;
    }
    return reader.Take();
}

CDynDataRecord* CDynamicDataManager::Get(int kind, const char* name) {
    if (kind < 0 || kind >= DYN_KIND_COUNT || name == nullptr) {
        return nullptr;
    }
    const uint32_t hash = CalcHash(name);
    // Each kind has its own list, so the same name can stand for a different record in each kind.
    std::vector<Node>& list = m_lists[kind];
    // Newest first, as nodes are linked at the head.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->hash == hash) {
            return it->record.get();
        }
    }
    char fileName[512];
    std::snprintf(fileName, sizeof fileName, "%s", name);
    // A name with an extension has it replaced by .dyn; one without, such as "car", becomes
    // "car.dyn".
    if (FindPathExtension(fileName) != nullptr) {
        if (ChangeExtension(fileName, sizeof fileName, ".dyn") == 0) {
            DebugMessage("dynamic data \"%s\": the file name is too long", name);
            return nullptr;
        }
    } else if (std::strlen(fileName) + 4 < sizeof fileName) {
        std::strcat(fileName, ".dyn");
    } else {
        DebugMessage("dynamic data \"%s\": the file name is too long", name);
        return nullptr;
    }
    if (FileExists(fileName) == 0) {
        DebugMessage("dynamic data \"%s\": no file %s", name, fileName);
        return nullptr;
    }
    char* text = nullptr;
    uint32_t length = 0;
    if (loadFile(fileName, &text, &length) == 0) {
        return nullptr;
    }
    std::unique_ptr<CDynDataRecord> record = ParseText(kind, text, fileName);
    // The text can go whether or not parsing succeeded, since Store copied every string and the
    // record does not point into it.
    delete[] text;
    if (record == nullptr) {
        return nullptr;
    }
    MEM_OWNER("DynamicDataManager", "AddToCache");
    list.push_back(Node{hash, std::move(record)});
    // The list keeps ownership, so the caller must not delete the record. Nodes may move when the
    // vector grows, but the record they point to stays where it is, so pointers handed out earlier
    // remain valid.
    return list.back().record.get();
}
