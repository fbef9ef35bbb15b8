/*
 * Converts a SpriteList between three forms: the readable text, the binary sheet and the binary
 * kerning table. ParseSpriteList checks the ranges that the sheet's 16-bit fields need, and
 * WriteImg then narrows the values without checking them again. The sheet does not hold kerning,
 * so ReadImg resets the whole list while ReadKerning replaces the kerning fields alone; call them
 * in that order to get both into one list. FormatSpriteList writes its lines in an order the
 * parser accepts.
 */
#include "SpriteList.h"

#include <map>
#include <sstream>

#include "Core/ByteStream.h"

namespace {

constexpr int kMaxPages = 17;
constexpr int kPageNameSize = 16;
// 12 bytes of fixed fields plus 17 page names of 16 bytes: 12 + 272 = 284.
constexpr int kHeaderSize = 284;

// Returns false so that a caller can report and leave in one statement.
bool Fail(std::string& error, int line, const std::string& text)
{
    error = "line " + std::to_string(line) + ": " + text;
    return false;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// Reads line by line and stops at the first error, leaving in the list what was read before it.
// Words after the expected ones are ignored. Order matters: a page must come before the sprites on
// it, and the kerning line before advances and kerns.
bool ParseSpriteList(const std::string& text, SpriteList& list, std::string& error)
{
    list = SpriteList{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        // Everything from the # is dropped, even inside a name.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        if (keyword == "version") {
            if (!(words >> list.version) || !InRange(list.version, 1, 65535)) return Fail(error, number, "bad version");
        } else if (keyword == "page") {
            std::string name;
            if (!(words >> name) || name.size() > kPageNameSize) return Fail(error, number, "page names have 1 to 16 characters");
            if (static_cast<int>(list.pages.size()) >= kMaxPages) return Fail(error, number, "at most 17 pages");
            list.pages.push_back(name);
        } else if (keyword == "sprite") {
            ListSprite s;
            if (!(words >> s.page >> s.x >> s.y >> s.width >> s.height >> s.xOffset >> s.yOffset)) {
                return Fail(error, number, "sprite needs page x y width height xoffset yoffset [name]");
            }
            // The name is optional; when it is absent the read fails and the name stays empty.
            words >> s.name;
            if (!InRange(s.page, 0, static_cast<int>(list.pages.size()) - 1)) return Fail(error, number, "no such page");
            if (!InRange(s.x, 0, 65535) || !InRange(s.y, 0, 65535) || !InRange(s.width, 0, 65535) ||
                !InRange(s.height, 0, 65535) || !InRange(s.xOffset, -32768, 32767) || !InRange(s.yOffset, -32768, 32767)) {
                return Fail(error, number, "value out of range");
            }
            // The sheet's name field has 256 bytes, which leaves one byte beyond the longest name.
            if (s.name.size() > 255) return Fail(error, number, "names have at most 255 characters");
            // The sheet stores the sprite count in 16 bits.
            if (list.sprites.size() >= 65535) return Fail(error, number, "too many sprites");
            list.sprites.push_back(s);
        } else if (keyword == "kerning") {
            if (!(words >> list.kerningStride) || !InRange(list.kerningStride, 1, 255)) {
                // With stride 255 the last pair has the index 254 x 255 + 254 = 65024.
                return Fail(error, number, "kerning stride 1 to 255 (glyph pairs must index 16 bits)");
            }
            list.advances.assign(static_cast<size_t>(list.kerningStride), 0);
        } else if (keyword == "advance" || keyword == "kern") {
            if (list.kerningStride == 0) return Fail(error, number, "kerning stride first");
            // b stays 0 for an advance line, so the shared range check below passes it.
            int a = 0, b = 0, value = 0;
            if (keyword == "advance") {
                if (!(words >> a >> value)) return Fail(error, number, "advance glyph pixels");
            } else if (!(words >> a >> b >> value)) {
                return Fail(error, number, "kern first second delta");
            }
            if (!InRange(a, 0, list.kerningStride - 1) || !InRange(b, 0, list.kerningStride - 1)) {
                return Fail(error, number, "glyph beyond the stride");
            }
            if (keyword == "advance") {
                list.advances[static_cast<size_t>(a)] = value;
            } else {
                // Repeated kern lines for a pair are all kept and add up in WriteKerning, whereas
                // a repeated advance replaces the earlier one.
                list.kerns.push_back({a, b, value});
            }
        } else {
            return Fail(error, number, "unknown keyword " + keyword);
        }
    }
    return true;
}

std::string FormatSpriteList(const SpriteList& list)
{
    std::ostringstream out;
    out << "version " << list.version << "\n";
    for (const std::string& page : list.pages) out << "page " << page << "\n";
    for (const ListSprite& s : list.sprites) {
        out << "sprite " << s.page << " " << s.x << " " << s.y << " " << s.width << " " << s.height << " " << s.xOffset
            << " " << s.yOffset;
        if (!s.name.empty()) out << " " << s.name;
        out << "\n";
    }
    if (list.kerningStride > 0) {
        // The kerning line has to come first, because the parser refuses advances and kerns until
        // it knows the stride.
        out << "kerning " << list.kerningStride << "\n";
        for (size_t g = 0; g < list.advances.size(); ++g) out << "advance " << g << " " << list.advances[g] << "\n";
        for (const SpriteList::Kern& k : list.kerns) out << "kern " << k.first << " " << k.second << " " << k.delta << "\n";
    }
    return out.str();
}

// Sets out only on success. The casts rely on values within the ranges that ParseSpriteList
// enforces.
bool WriteImg(const SpriteList& list, std::vector<uint8_t>& out, std::string& error)
{
    if (list.pages.size() > static_cast<size_t>(kMaxPages)) return error = "too many pages", false;
    ByteWriter w;
    w.Bytes("OWIM", 4);
    w.U16(static_cast<uint16_t>(list.version));
    w.U16(static_cast<uint16_t>(list.sprites.size()));
    w.U16(0);
    w.U16(static_cast<uint16_t>(list.pages.size()));
    // All 17 name slots are written, the unused ones empty, so the entries start at byte 284
    // whatever the page count.
    for (int p = 0; p < kMaxPages; ++p) {
        w.FixedString(p < static_cast<int>(list.pages.size()) ? list.pages[static_cast<size_t>(p)] : std::string(),
                      kPageNameSize);
    }
    for (const ListSprite& s : list.sprites) {
        w.U16(static_cast<uint16_t>(s.page));
        // Version 1 entries have no name field, so any names in the list are not written.
        if (list.version >= 2) w.FixedString(s.name, 256);
        w.U16(static_cast<uint16_t>(s.x));
        w.U16(static_cast<uint16_t>(s.y));
        w.U16(static_cast<uint16_t>(s.width));
        w.U16(static_cast<uint16_t>(s.height));
        w.I16(static_cast<int16_t>(s.xOffset));
        w.I16(static_cast<int16_t>(s.yOffset));
        w.U16(0);
    }
    out = w.Buffer();
    return true;
}

bool ReadImg(const std::vector<uint8_t>& data, SpriteList& list, std::string& error)
{
    list = SpriteList{};
    ByteReader r(data.data(), data.size());
    if (data.size() < static_cast<size_t>(kHeaderSize)) return error = "shorter than a header", false;
    // The four leading bytes are skipped without comparing them.
    r.Skip(4);
    list.version = r.U16();
    const uint16_t count = r.U16();
    r.Skip(2);
    const uint16_t pages = r.U16();
    if (pages > kMaxPages) return error = "names " + std::to_string(pages) + " pages", false;
    // Reads all 17 slots to arrive at the first entry, but keeps only as many names as the header
    // counts.
    for (int p = 0; p < kMaxPages; ++p) {
        const std::string name = r.FixedString(kPageNameSize);
        if (p < pages) list.pages.push_back(name);
    }
    // Page, four 16-bit numbers, two offsets and the reserved bytes make 16 bytes; the 256-byte
    // name brings this to 272. The size must match the reads in the loop below.
    const size_t entry = list.version >= 2 ? 272 : 16;
    if (!r.CanRead(count, entry)) return error = "entries run past the end of the file", false;
    for (int i = 0; i < count; ++i) {
        ListSprite s;
        s.page = r.U16();
        if (list.version >= 2) s.name = r.FixedString(256);
        s.x = r.U16();
        s.y = r.U16();
        s.width = r.U16();
        s.height = r.U16();
        s.xOffset = r.I16();
        s.yOffset = r.I16();
        r.Skip(2);
        list.sprites.push_back(s);
    }
    return r.Ok() || (error = "damaged", false);
}

// Expands the list into a full table: each row is filled with the first glyph's advance, then the
// pair adjustments are added. An advance of 9 with a kern of -2 stores 7 for that pair and 9 for
// the rest of the row.
bool WriteKerning(const SpriteList& list, std::vector<uint8_t>& out, std::string& error)
{
    const int stride = list.kerningStride;
    if (stride <= 0) return error = "the list has no kerning", false;
    std::vector<int> table(static_cast<size_t>(stride * stride));
    for (int a = 0; a < stride; ++a) {
        for (int b = 0; b < stride; ++b) table[static_cast<size_t>(a * stride + b)] = list.advances[static_cast<size_t>(a)];
    }
    for (const SpriteList::Kern& k : list.kerns) table[static_cast<size_t>(k.first * stride + k.second)] += k.delta;
    ByteWriter w;
    w.U16(static_cast<uint16_t>(stride));
    for (int value : table) {
        // Checks the sum, not its parts: advance 120 with a kern of 10 makes 130 and is refused.
        if (value < -128 || value > 127) return error = "an advance does not fit a signed byte", false;
        w.I8(static_cast<int8_t>(value));
    }
    out = w.Buffer();
    return true;
}

// The table holds only sums, so the split into advance and kerns is worked out by vote: the
// commonest value in a row becomes the advance, and entries that differ become kerns. The row 8 8
// 7 8 gives advance 8 and one kern of -1. Another split than the list first had still produces the
// same table. On failure the list is untouched.
bool ReadKerning(const std::vector<uint8_t>& data, SpriteList& list, std::string& error)
{
    ByteReader r(data.data(), data.size());
    const int stride = r.U16();
    // The cast comes before the multiplication because the square of a 16-bit stride can exceed an
    // int.
    if (!r.Ok() || stride == 0 || !r.CanRead(static_cast<size_t>(stride) * stride, 1)) {
        return error = "kerning table shorter than its stride says", false;
    }
    list.kerningStride = stride;
    list.advances.assign(static_cast<size_t>(stride), 0);
    list.kerns.clear();
    std::vector<int> row(static_cast<size_t>(stride));
    for (int a = 0; a < stride; ++a) {
        std::map<int, int> votes;
        for (int b = 0; b < stride; ++b) {
            row[static_cast<size_t>(b)] = r.I8();
            ++votes[row[static_cast<size_t>(b)]];
        }
        int advance = 0, most = -1;
        for (const auto& [value, n] : votes) {
            // The map goes through values in ascending order and a tie does not replace the
            // leader, so the smallest of equally common values wins: 7 7 8 8 gives 7.
            if (n > most) {
                most = n;
                advance = value;
            }
        }
        list.advances[static_cast<size_t>(a)] = advance;
        for (int b = 0; b < stride; ++b) {
            if (row[static_cast<size_t>(b)] != advance) list.kerns.push_back({a, b, row[static_cast<size_t>(b)] - advance});
        }
    }
    return true;
}
