/*
 * Loads a whole text file into memory and hands it out token by token. Open fills the buffer and
 * sets the cursor, and each read goes through GetToken, which moves the cursor past one token and
 * the separators behind it. The labelled reads take two tokens, first the label and then the
 * value. Scanning stops at a zero byte, so the text must end in one.
 */
#include "Core/FileParser.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

const char kDefaultSeparators[] = "= \n\r\t";

// The runtime's atoi and atof, but always in the C locale whatever a library has set.
int32_t ParseInt(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The cap prevents overflow on long digit strings yet leaves room for the lowest value:
        // "-2147483648" comes out exact, while "3000000000" ends as 2147483647.
        if (value > 0x80000000ll) value = 0x80000000ll;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFll) value = 0x7FFFFFFFll;
    return static_cast<int32_t>(value);
}

float ParseFloat(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    // std::from_chars rejects a leading plus sign. Where it finds no number, or one out of range,
    // value stays 0.
    if (*text == '+') ++text;
    float value = 0.0f;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

}  // namespace

CFileParser::CFileParser()
{
    SetSeparators(nullptr);
}

CFileParser::~CFileParser()
{
    Close();
}

void CFileParser::Close()
{
    // Only a buffer the parser owns is freed; with the cursor null, GetToken then returns 0.
    if (m_ownsBuffer && m_buffer) {
        MEM_OWNER("FileParser", "CFileParser::~CFileParser");
        delete[] m_buffer;
    }
    m_buffer = nullptr;
    m_text = nullptr;
    m_cursor = nullptr;
    m_bufferLength = 0;
    m_ownsBuffer = false;
}

void CFileParser::SetSeparators(const char* separators)
{
    std::snprintf(m_separators, sizeof(m_separators), "%s", separators ? separators : kDefaultSeparators);
}

int CFileParser::Open(const char* fileName, uint16_t flags)
{
    Close();
    if (!fileName) return 0;
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &block, &length)) return 0;
    if (length == 0) {
        MEM_OWNER("FileParser", "CFileParser::Open");
        delete[] block;
        return 0;
    }
    m_buffer = block;
    m_text = block;
    m_cursor = block;
    m_bufferLength = length + 1;
    m_ownsBuffer = true;
    m_flags = flags;
    std::snprintf(m_fileName, sizeof(m_fileName), "%s", fileName);
    // Each successful Open restores the default separators, so a caller's own set must be given
    // after it.
    SetSeparators(nullptr);
    return 1;
}

bool CFileParser::IsSeparator(char c, bool inQuotes) const
{
    // A line end closes a token even inside quotes, so a missing closing quote cannot swallow the
    // following lines.
    if (inQuotes) return c == '\n' || c == '\r';
    // strchr also finds the terminating zero, hence the separate test for it.
    return c != 0 && std::strchr(m_separators, c) != nullptr;
}

size_t CFileParser::GetToken(char* buffer, size_t size)
{
    if (buffer && size) buffer[0] = 0;
    if (!m_cursor || !buffer || size == 0) return 0;
    const char* p = m_cursor;

    // Comments are skipped only in front of a token: "5 // fast" gives 5, but "5//fast" is one
    // token.
    if (m_flags & SKIP_COMMENTS) {
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
            if ((m_flags & SEMICOLON_COMMENTS) && *p == ';') {
                while (*p && *p != '\n') ++p;
            } else if (!(m_flags & SEMICOLON_COMMENTS) && p[0] == '/' && p[1] == '*') {
                const char* end = std::strstr(p + 2, "*/");
                p = end ? end + 2 : p + std::strlen(p);
            } else if (!(m_flags & SEMICOLON_COMMENTS) && p[0] == '/' && p[1] == '/') {
                while (*p && *p != '\n') ++p;
            } else {
                break;
            }
        }
    } else {
        while (*p == ' ') ++p;
    }

    const char* start = p;
    size_t length = 0;
    bool cut = false;
    bool inQuotes = false;
    for (; *p && !IsSeparator(*p, inQuotes); ++p) {
        char c = *p;
        // Quote marks are dropped and the separators between them kept, so "big door" in quotes is
        // one token.
        if ((m_flags & QUOTES_GROUP) && c == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        if ((m_flags & UPPER_CASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((m_flags & LOWER_CASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Characters that do not fit are still consumed, so the next call starts at the next
        // token: with size 4, "speed" gives "spe".
        if (length + 1 < size) buffer[length++] = c;
        else cut = true;
    }
    buffer[length] = 0;
    if (cut) {
        DebugMessage("%s line %d: token \"%s...\" is longer than %zu characters and was cut", m_fileName,
                     CountLinesTo(m_text, static_cast<size_t>(start - m_text)) + 1, buffer, size - 1);
    }
    while (*p && IsSeparator(*p, false)) ++p;
    m_cursor = p;
    return length;
}

int CFileParser::GetFloat(float* out)
{
    char token[64];
    GetToken(token, sizeof(token));
    if (out) *out = ParseFloat(token);
    return 1;
}

bool CFileParser::CheckLabel(const char* label)
{
    // A null label matches without consuming anything; otherwise the token is used up even when it
    // differs.
    if (!label) return true;
    char token[256];
    return GetToken(token, sizeof(token)) > 0 && std::strcmp(token, label) == 0;
}

int CFileParser::ReadInt(const char* label, int32_t* out)
{
    if (!CheckLabel(label)) return 0;
    char token[64];
    GetToken(token, sizeof(token));
    // For "COUNT = 12" the label check has consumed the equals sign as a separator, so the token
    // here is "12". The value is consumed even when out is null.
    if (out) *out = ParseInt(token);
    return 1;
}

int CFileParser::ReadFloat(const char* label, float* out)
{
    if (!CheckLabel(label)) return 0;
    return GetFloat(out);
}
