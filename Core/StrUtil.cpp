/*
 * Provides bit helpers, UTF-16 copying, printf-style formatting into UTF-16 and a lookup of the
 * current user in a registry list. The public formatters all end in FormatWide, which reads the
 * format through FormatText, collects each directive in a Directive and writes through WideOut,
 * where the destination's capacity is enforced. Numbers take a detour: a rebuilt directive goes to
 * snprintf on a local buffer, and the resulting bytes are widened. UTF-16 and 8-bit text arguments
 * are copied unit by unit instead.
 */
#include "Core/StrUtil.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "Core/MemTrack.h"
#include "platform/os/Os.h"

// The AND clears the lowest set bit: 8 & 7 is 0, but 6 & 5 leaves 4. Zero would pass that test and
// is ruled out first.
int IsPowerOfTwo(uint32_t n) { return (n != 0 && (n & (n - 1)) == 0) ? 1 : 0; }

uint32_t NextPowerOfTwo(uint32_t n) {
    if (n == 0) return 1;
    if (IsPowerOfTwo(n)) return n;
    // n is not zero here, so the search ends at its top set bit. For 5 that is bit 2, and 1u << 3
    // gives 8.
    int highest = 31;
    while ((n >> highest) == 0) --highest;
    // The runtime's shift by 32 would wrap to 1; say plainly that nothing fits instead.
    if (highest == 31) return 0;
    return 1u << (highest + 1);
}

int IsRealPointer(uintptr_t value) { return value > 0xFFFE ? 1 : 0; }

size_t WStrLen(const char16_t* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

char16_t* WStrNCpy(char16_t* dest, const char16_t* src, size_t n) {
    if (!dest) return dest;
    // Clearing first pads the tail and terminates a shorter source without a further write. It
    // also means that src must not overlap dest, and that dest needs room for all n units.
    for (size_t i = 0; i < n; ++i) dest[i] = 0;
    if (src)
        for (size_t i = 0; i < n && src[i]; ++i) dest[i] = src[i];
    return dest;
}

// There is no capacity parameter: dest needs one unit per byte of text plus one for the
// terminator. A null text still writes the terminator.
char16_t* StrToWStr(char16_t* dest, const char* text) {
    if (!dest) return dest;
    size_t i = 0;
    if (text)
        for (; text[i]; ++i) dest[i] = static_cast<uint8_t>(text[i]);
    dest[i] = 0;
    return dest;
}

// ---- Wide formatting ------------------------------------------------------------------------

namespace {

constexpr size_t kWorkSize = 512;
constexpr int kMaxFieldSize = static_cast<int>(kWorkSize) - 1;

// The format as a sequence of UTF-16 units, whichever form it was given in. 8-bit bytes are
// widened with their sign, as the original runtime's signed char did.
class FormatText {
public:
    explicit FormatText(const char16_t* wide) : m_wide(wide) {}
    explicit FormatText(const char* narrow) : m_narrow(narrow) {}

    // With both pointers null the text reads as empty. Look one unit further ahead only after
    // finding the nearer one non-zero, or the read passes the terminator.
    char16_t Peek(size_t ahead = 0) const {
        if (m_wide) return m_wide[m_pos + ahead];
        if (m_narrow) return static_cast<char16_t>(static_cast<signed char>(m_narrow[m_pos + ahead]));
        return 0;
    }
    char16_t Next() { char16_t u = Peek(); if (u) ++m_pos; return u; }
    void Skip(size_t count) { m_pos += count; }

private:
    const char16_t* m_wide = nullptr;
    const char* m_narrow = nullptr;
    size_t m_pos = 0;
};

// Writes units into the destination, always keeping room for the terminator.
class WideOut {
public:
    WideOut(char16_t* dest, size_t capacity) : m_dest(dest), m_capacity(dest ? capacity : 0) {}

    void Put(char16_t unit) {
        // Units that do not fit are dropped silently: a capacity of 4 stores three, leaving index
        // 3 for Finish.
        if (m_length + 1 < m_capacity) m_dest[m_length++] = unit;
    }
    // Copies the runtime formatter's bytes as they are (zero-extended).
    void PutBytes(const char* bytes, int count) {
        for (int i = 0; i < count; ++i) Put(static_cast<uint8_t>(bytes[i]));
    }
    size_t Finish() {
        if (m_capacity) m_dest[m_length] = 0;
        return m_length;
    }

private:
    char16_t* m_dest;
    size_t m_capacity;
    size_t m_length = 0;
};

// The flags, width, precision and size letters between '%' and the conversion letter, kept in
// parsed form so that the 8-bit runtime formatter only ever sees a well-formed directive.
struct Directive {
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    // In both fields -1 means not given, which Build must tell apart from an explicit 0: ".0" is
    // written out, an absent precision is not.
    int width = -1;
    int precision = -1;
    bool inPrecision = false;
    int hCount = 0;
    bool wide64 = false;
    int lCount = 0;

    void AddDigit(int digit) {
        int& field = inPrecision ? precision : width;
        if (field < 0) field = 0;
        // The cap after each digit keeps the multiplication far from int overflow: "6000" goes 6,
        // 60, 600 cut to 511, then 5110 cut to 511 again.
        if (field <= kMaxFieldSize) field = field * 10 + digit;
        if (field > kMaxFieldSize) field = kMaxFieldSize;
    }
    void SetStar(int value) {
        if (inPrecision) {
            precision = value < 0 ? -1 : (value > kMaxFieldSize ? kMaxFieldSize : value);
        } else {
            if (value < 0) {
                minus = true;
                // A negative star width means left alignment with its absolute value, so -8 acts
                // like "-8" in the format. INT32_MIN has no positive counterpart in int and goes
                // straight to the cap.
                value = value == INT32_MIN ? kMaxFieldSize : -value;
            }
            width = value > kMaxFieldSize ? kMaxFieldSize : value;
        }
    }
    // A single "l" does not count, so such an argument is read as 32 bits even where long has 64.
    bool Is64() const { return wide64 || lCount >= 2; }

    // "%" + flags + width + precision + size + conversion, for snprintf.
    void Build(char* out, size_t size, bool integer64, const char* conversion) const {
        // Each flag appears at most once, however often the format repeated it, so eight bytes
        // suffice. For "%-08I64d" the fields are minus, zero, width 8 and wide64, which give
        // "%-08lld".
        char flags[8];
        int n = 0;
        if (minus) flags[n++] = '-';
        if (plus) flags[n++] = '+';
        if (space) flags[n++] = ' ';
        if (hash) flags[n++] = '#';
        if (zero) flags[n++] = '0';
        flags[n] = 0;
        char widthText[16] = "";
        if (width >= 0) std::snprintf(widthText, sizeof widthText, "%d", width);
        char precisionText[16] = "";
        if (precision >= 0) std::snprintf(precisionText, sizeof precisionText, ".%d", precision);
        // The 64-bit size wins over any "h": FormatWide fetches the argument by the same choice,
        // and the two must agree.
        const char* sizeText = integer64 ? "ll" : (hCount >= 2 ? "hh" : (hCount == 1 ? "h" : ""));
        std::snprintf(out, size, "%%%s%s%s%s%s", flags, widthText, precisionText, sizeText, conversion);
    }
};

bool IsConversionLetter(char16_t u) {
    switch (u) {
    case u'%': case u'd': case u'i': case u'u': case u'o': case u'x': case u'X': case u'C':
    case u'e': case u'E': case u'f': case u'g': case u'G':
    case u's': case u'S': case u'c': case u'n': case u'p':
        return true;
    default:
        return false;
    }
}

// Reads one directive's modifiers up to its conversion letter; returns 0 when the format ends
// first. '*' takes its int argument at once, in the order the runtime would.
char16_t ReadDirective(FormatText& format, Directive& d, va_list& args) {
    for (;;) {
        const char16_t u = format.Peek();
        if (u == 0) return 0;
        format.Skip(1);
        if (IsConversionLetter(u)) return u;
        switch (u) {
        case u'-': d.minus = true; break;
        case u'+': d.plus = true; break;
        case u' ': d.space = true; break;
        case u'#': d.hash = true; break;
        case u'.': d.inPrecision = true; d.precision = 0; break;
        case u'*': d.SetStar(va_arg(args, int)); break;
        case u'h': ++d.hCount; break;
        case u'l': ++d.lCount; break;
        case u'I':
            // The order of the tests avoids the second look-ahead when the format ends right after
            // "I".
            if (format.Peek() == u'6' && format.Peek(1) == u'4') { d.wide64 = true; format.Skip(2); }
            else if (format.Peek() == u'3' && format.Peek(1) == u'2') format.Skip(2);
            break;
        default:
            // A zero is a flag only before the width starts: in "%010d" the first 0 sets the flag
            // and the next digits make width 10.
            if (u == u'0' && !d.inPrecision && d.width < 0) d.zero = true;
            else if (u >= u'0' && u <= u'9') d.AddDigit(u - u'0');
            // Other size letters ("L", "w", ...) and stray characters are dropped: the original
            // 32-bit runtime read every integer as 32 bits and every float as a double anyway.
            break;
        }
    }
}

size_t FormatWide(char16_t* dest, size_t capacity, FormatText format, va_list& args) {
    WideOut out(dest, capacity);
    char directiveText[64];
    char work[kWorkSize];
    for (;;) {
        const char16_t u = format.Next();
        if (u == 0) break;
        if (u != u'%') {
            out.Put(u);
            continue;
        }
        Directive d;
        const char16_t conversion = ReadDirective(format, d, args);
        if (conversion == 0) break;  // a format cut off inside a directive
        int written = -1;
        switch (conversion) {
        case u'%':
            out.Put(u'%');
            break;
        case u'd': case u'i': case u'u': case u'o': case u'x': case u'X': {
            const char letter[2] = {static_cast<char>(conversion), 0};
            const bool isSigned = conversion == u'd' || conversion == u'i';
            d.Build(directiveText, sizeof directiveText, d.Is64(), letter);
            if (d.Is64()) {
                if (isSigned) written = std::snprintf(work, sizeof work, directiveText, va_arg(args, long long));
                else written = std::snprintf(work, sizeof work, directiveText, va_arg(args, unsigned long long));
            } else {
                if (isSigned) written = std::snprintf(work, sizeof work, directiveText, va_arg(args, int));
                else written = std::snprintf(work, sizeof work, directiveText, va_arg(args, unsigned int));
            }
            break;
        }
        case u'C': {
            // A wide character through the 8-bit formatter: only 0-255 convert in the C locale;
            // others make the runtime fail, which outputs nothing.
            const unsigned value = static_cast<unsigned>(va_arg(args, int)) & 0xFFFFu;
            if (value <= 0xFF) {
                // Precision and "h" have no defined meaning for "c" in snprintf, so they are
                // cleared; width and minus stay in force.
                d.precision = -1;
                d.hCount = 0;
                d.Build(directiveText, sizeof directiveText, false, "c");
                written = std::snprintf(work, sizeof work, directiveText, static_cast<int>(value));
            }
            break;
        }
        case u'e': case u'E': case u'f': case u'g': case u'G': {
            const char letter[2] = {static_cast<char>(conversion), 0};
            d.hCount = 0;
            d.Build(directiveText, sizeof directiveText, false, letter);
            written = std::snprintf(work, sizeof work, directiveText, va_arg(args, double));
            break;
        }
        case u's': {
            // Taken as an integer so that a resource number can be recognised before anything is
            // dereferenced.
            const uintptr_t value = va_arg(args, uintptr_t);
            if (!IsRealPointer(value)) return out.Finish();
            const char16_t* text = reinterpret_cast<const char16_t*>(value);
            for (size_t i = 0; text[i]; ++i) out.Put(text[i]);
            break;
        }
        case u'S': {
            const uintptr_t value = va_arg(args, uintptr_t);
            if (!IsRealPointer(value)) break;
            const char* text = reinterpret_cast<const char*>(value);
            for (size_t i = 0; text[i]; ++i)
                out.Put(static_cast<char16_t>(static_cast<signed char>(text[i])));
            break;
        }
        case u'c':
            out.Put(static_cast<char16_t>(va_arg(args, int) & 0xFFFF));
            break;
        default:  // "n" and "p"
            break;
        }
        // snprintf returns the length it wanted, which may exceed the buffer: 1e300 with "%.400f"
        // asks for 702 characters, of which 511 are copied. A failure is negative and copies
        // nothing.
        if (written > 0) out.PutBytes(work, written < kMaxFieldSize ? written : kMaxFieldSize);
    }
    return out.Finish();
}

}  // namespace

size_t WVsnprintf(char16_t* dest, size_t capacity, const char16_t* format, va_list args) {
    va_list copy;
    // Where va_list is an array type, the parameter is only a pointer and cannot bind to
    // FormatWide's reference. The copy is a true va_list, and reading it leaves the caller's own
    // list where it was.
    va_copy(copy, args);
    const size_t length = FormatWide(dest, capacity, FormatText(format), copy);
    va_end(copy);
    return length;
}

size_t WVsnprintfA(char16_t* dest, size_t capacity, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const size_t length = FormatWide(dest, capacity, FormatText(format), copy);
    va_end(copy);
    return length;
}

size_t WSnprintf(char16_t* dest, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t length = WVsnprintf(dest, capacity, format, args);
    va_end(args);
    return length;
}

size_t WSnprintfA(char16_t* dest, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t length = WVsnprintfA(dest, capacity, format, args);
    va_end(args);
    return length;
}

bool StrEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

// ---- Developer accounts ---------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

int IsDeveloperAccount() {
    std::string accounts;
    MEM_OWNER("StrUtil", "IsDeveloperAccount");
    if (plat::RegQueryString(plat::RegRoot::LocalMachine, "SOFTWARE\\Quenby Games\\Ostwick",
                             "DeveloperAccounts", accounts) != plat::RegResult::Ok)
        return 0;
    MEM_OWNER("StrUtil", "IsDeveloperAccount");
    const std::string user = plat::GetUserName();
    if (user.empty()) return 0;
    // The views point into accounts, which must stay unchanged during the walk. " Ann ;;bob"
    // yields "Ann", an empty entry that is skipped, and "bob".
    std::string_view rest(accounts);
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view entry = Trim(rest.substr(0, end));
        if (!entry.empty() && StrEqualNoCase(entry, user)) return 1;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
