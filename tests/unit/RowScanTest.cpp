// ScanRow against the C library's sscanf: every row format of the statistics tables over seeded
// generated rows (valid rows, empty fields, apostrophes, blanks and tabs, signs and exponents,
// short rows) gives the same count and the same values; a field longer than its destination is
// cut there and nothing past it is written; and the values C leaves undefined or not finite end
// the scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/TextScan.h"
#include "objects/Stats.h"
#include "shell/GameDataTables.h"

namespace rowscantest {

// One directive of a format: a conversion, a run of white space or a character to match.
struct Piece {
    enum Kind { CONVERSION, SPACE, LITERAL } kind;
    char letter = 0;        // 'd', 'f' or '['
    bool drop = false;
    std::string set;        // the characters a "%[^...]" set leaves out
    char literal = 0;
};

std::vector<Piece> Parse(const char* format)
{
    std::vector<Piece> pieces;
    for (const char* f = format; *f;) {
        if (*f == ' ' || *f == '\t') {
            while (*f == ' ' || *f == '\t') ++f;
            pieces.push_back(Piece{Piece::SPACE, 0, false, {}, 0});
        } else if (*f != '%') {
            Piece literal{Piece::LITERAL, 0, false, {}, 0};
            literal.literal = *f++;
            pieces.push_back(literal);
        } else {
            Piece conversion{Piece::CONVERSION, 0, false, {}, 0};
            ++f;
            if (*f == '*') {
                conversion.drop = true;
                ++f;
            }
            conversion.letter = *f++;
            if (conversion.letter == '[') {
                ++f;  // '^': every format here leaves characters out
                while (*f != ']') conversion.set += *f++;
                ++f;
            }
            pieces.push_back(conversion);
        }
    }
    return pieces;
}

// Builds rows into one reused text, so that a row costs no allocation.
class RowMaker {
public:
    explicit RowMaker(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}

    const std::string& Row(const std::vector<Piece>& pieces)
    {
        m_row.clear();
        for (const Piece& piece : pieces) {
            if (piece.kind == Piece::SPACE) {
                Blanks(3);
            } else if (piece.kind == Piece::LITERAL) {
                // Now and then another character stands there, or the separator comes twice.
                const int roll = Below(100);
                m_row += roll == 0 ? ';' : piece.literal;
                if (roll == 1) m_row += piece.literal;
            } else if (piece.letter == 'd') {
                Integer();
            } else if (piece.letter == 'f') {
                Number();
            } else {
                Text(piece.set);
            }
        }
        // Short rows, cut anywhere.
        if (Below(8) == 0 && !m_row.empty()) m_row.resize(static_cast<size_t>(Below(static_cast<int>(m_row.size()))));
        return m_row;
    }

private:
    // A small linear congruential generator: the rows only need to be many and varied.
    int Below(int n)
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((m_state >> 33) % static_cast<uint64_t>(n));
    }

    void Blanks(int most)
    {
        for (int n = Below(most); n > 0; --n) m_row += Below(2) ? ' ' : '\t';
    }

    // Gives how many digits it wrote.
    int Digits(int most, bool allowNone = false)
    {
        const int count = Below(most) + (allowNone ? 0 : 1);
        for (int n = count; n > 0; --n) m_row += static_cast<char>('0' + Below(10));
        return count;
    }

    void Sign()
    {
        const int roll = Below(6);
        if (roll < 2) m_row += roll == 0 ? '-' : '+';
    }

    void Garbage()
    {
        static const char* const kGarbage[] = {"", "x", "?", "-", "+", ".", "e5", "+.", "-x", "'"};
        m_row += kGarbage[Below(10)];
    }

    void Integer()
    {
        if (Below(20) == 0) {
            Blanks(2);
            Garbage();
            return;
        }
        // Within 32 bits: what lies beyond ends the scan where C would store an undefined value.
        Blanks(3);
        Sign();
        if (Below(5) == 0) m_row += "00";
        Digits(9);
    }

    void Number()
    {
        const int form = Below(40);
        if (form == 0) {
            Blanks(2);
            Garbage();
            return;
        }
        if (form == 1) {
            // Hexadecimal, as the C library reads it.
            static const char* const kHex[] = {"0x1.8p3", "0X.8", "0x1p", "0x1A", "0x.", "0xfP-2", "0x"};
            Sign();
            m_row += kHex[Below(7)];
            return;
        }
        Blanks(3);
        Sign();
        const int whole = Digits(6, true);
        if (whole == 0 || Below(2)) {
            m_row += '.';
            Digits(6, whole != 0);
        }
        const int exponent = Below(6);
        if (exponent == 0) {
            m_row += Below(2) ? 'e' : 'E';
            Sign();
            m_row += std::to_string(Below(30));
        } else if (exponent == 1) {
            // Now and then very small: rounded to a denormal or to zero.
            m_row += "e-" + std::to_string(36 + Below(12));
        } else if (exponent == 2 && Below(4) == 0) {
            m_row += Below(2) ? "e" : "e+";  // a mark without digits
        }
    }

    void Text(const std::string& excluded)
    {
        if (Below(25) == 0) return;  // an empty field
        static const char kLetters[] = "abcdefgHIJKLMN_-/ .0123456789\t";
        const int length = Below(8) == 0 ? 30 + Below(70) : 1 + Below(20);
        const int apostrophe = Below(30) == 0 ? Below(length) : -1;
        for (int i = 0; i < length; ++i) {
            if (i == apostrophe) m_row += '\'';
            m_row += kLetters[Below(sizeof kLetters - 1)];
        }
        // A field that runs to the line end may hold commas.
        if (excluded.find(',') == std::string::npos && Below(4) == 0) m_row += ",x,y";
    }

    uint64_t m_state;
    std::string m_row;
};

constexpr size_t kWide = 4096;  // an oversized destination for every string

struct Destinations {
    explicit Destinations(size_t count) : ints(count), floats(count), texts(count, std::vector<char>(kWide)) {}
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<std::vector<char>> texts;
};

// The C library's sscanf with the row's destinations in order (at most 80).
int CLibraryScan(const std::string& row, const char* format, const std::vector<void*>& p)
{
    void* a[80] = {};
    for (size_t i = 0; i < p.size() && i < 80; ++i) a[i] = p[i];
    return std::sscanf(row.c_str(), format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                       a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24],
                       a[25], a[26], a[27], a[28], a[29], a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37],
                       a[38], a[39], a[40], a[41], a[42], a[43], a[44], a[45], a[46], a[47], a[48], a[49], a[50],
                       a[51], a[52], a[53], a[54], a[55], a[56], a[57], a[58], a[59], a[60], a[61], a[62], a[63],
                       a[64], a[65], a[66], a[67], a[68], a[69], a[70], a[71], a[72], a[73], a[74], a[75], a[76],
                       a[77], a[78], a[79]);
}

// The formats of every table's loader, each once.
std::vector<const char*> Formats()
{
    std::vector<const char*> formats;
    for (const GameDataTable& table : kGameDataTables) {
        const char* format = StatRowFormat(table.fileName);
        bool known = format == nullptr;
        for (const char* other : formats) known = known || std::strcmp(other, format) == 0;
        if (!known) formats.push_back(format);
    }
    return formats;
}

TEST(RowScanTest, AgreesWithTheCLibraryOnEveryTableFormat)
{
    uint32_t seed = 1;
    for (const char* format : Formats()) {
        const std::vector<Piece> pieces = Parse(format);
        std::vector<char> kinds;
        for (const Piece& piece : pieces) {
            if (piece.kind == Piece::CONVERSION && !piece.drop) kinds.push_back(piece.letter);
        }
        RowMaker maker(seed++);
        // The destinations live across the rows: each scan writes only what it stores.
        Destinations c(kinds.size()), ours(kinds.size());
        std::vector<void*> pointers;
        std::vector<ScanArg> args;
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i] == 'd') {
                pointers.push_back(&c.ints[i]);
                args.emplace_back(&ours.ints[i]);
            } else if (kinds[i] == 'f') {
                pointers.push_back(&c.floats[i]);
                args.emplace_back(&ours.floats[i]);
            } else {
                pointers.push_back(c.texts[i].data());
                args.emplace_back(ScanString{ours.texts[i].data(), kWide});
            }
        }
        for (int n = 0; n < 10000; ++n) {
            const std::string& row = maker.Row(pieces);
            const int expected = CLibraryScan(row, format, pointers);
            const int got = ScanRowv(row.data(), row.data() + row.size(), format, args.data(), args.size(), nullptr,
                                     nullptr);
            ASSERT_EQ(got, expected) << "format " << format << "\nrow \"" << row << "\"";
            for (int i = 0; i < expected; ++i) {
                if (kinds[i] == 'd') {
                    ASSERT_EQ(ours.ints[i], c.ints[i]) << "column " << i + 1 << " of \"" << row << "\"";
                } else if (kinds[i] == 'f') {
                    uint32_t a = 0, b = 0;
                    std::memcpy(&a, &ours.floats[i], 4);
                    std::memcpy(&b, &c.floats[i], 4);
                    ASSERT_EQ(a, b) << "column " << i + 1 << " of \"" << row << "\"";
                } else {
                    ASSERT_STREQ(ours.texts[i].data(), c.texts[i].data()) << "column " << i + 1;
                }
            }
        }
    }
}

TEST(RowScanTest, CutsALongFieldAtItsDestinationAndWritesNothingPastIt)
{
    const std::string field(200, 'n');
    const std::string row = field + "," + field + ",7";
    struct Guarded {
        char text[35];
        char guard[8];
    } first{}, second{};
    std::memset(first.guard, 0x5A, sizeof first.guard);
    std::memset(second.guard, 0x5A, sizeof second.guard);
    int32_t number = 0;
    int columns = 0;
    size_t lengths[3] = {};
    const ScanArg args[] = {ScanArg(first.text), ScanArg(second.text), ScanArg(&number)};
    EXPECT_EQ(ScanRowv(row.data(), row.data() + row.size(), "%[^','],%[^','],%d", args, 3, &columns, lengths), 3);
    EXPECT_EQ(std::string(first.text), field.substr(0, 34));
    EXPECT_EQ(std::string(second.text), field.substr(0, 34));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(lengths[0], 200u);
    EXPECT_EQ(lengths[2], 0u);
    for (const char byte : first.guard) EXPECT_EQ(byte, 0x5A);
    for (const char byte : second.guard) EXPECT_EQ(byte, 0x5A);
}

TEST(RowScanTest, ValuesTheCLibraryLeavesUndefinedOrNotFiniteEndTheScan)
{
    struct Case {
        const char* row;
        int result;
        int columns;
    };
    const Case cases[] = {
        {"a,2147483647,1.5,3", 4, 4},
        {"a,2147483648,1.5,3", 1, 1},
        {"a,-2147483649,1.5,3", 1, 1},
        {"a,99999999999999999999,1,3", 1, 1},
        {"a,1,1e40,3", 2, 2},
        {"a,1,-1e39,3", 2, 2},
        {"a,1,inf,3", 2, 2},
        {"a,1,nan,3", 2, 2},
        {"a,1,1e-50,3", 4, 4},  // too small is zero, as C gives it
        {"a,1,2.5,", 3, 3},
        {"", -1, 0},
        {",1,2,3", 0, 0},
    };
    for (const Case& c : cases) {
        char text[35];
        int32_t first = 0, last = 0;
        float number = -1.0f;
        int columns = -1;
        const ScanArg args[] = {ScanArg(text), ScanArg(&first), ScanArg(&number), ScanArg(&last)};
        const size_t length = std::strlen(c.row);
        EXPECT_EQ(ScanRowv(c.row, c.row + length, "%[^','],%d,%f,%d", args, 4, &columns, nullptr), c.result) << c.row;
        EXPECT_EQ(columns, c.columns) << c.row;
        if (c.result == 4 && std::strstr(c.row, "1e-50")) {
            EXPECT_EQ(number, 0.0f);
        }
    }
    // A zero byte ends the row, as it ends the C library's scan.
    const char zero[] = {'a', ',', '1', '2', 0, '3', ',', '4'};
    char text[35];
    int32_t a = 0, b = 0;
    const ScanArg args[] = {ScanArg(text), ScanArg(&a), ScanArg(&b)};
    EXPECT_EQ(ScanRowv(zero, zero + sizeof zero, "%[^','],%d,%d", args, 3, nullptr, nullptr), 2);
    EXPECT_EQ(a, 12);
}

}  // namespace rowscantest
