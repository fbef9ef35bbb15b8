// A tokenising reader for text files (the render-effects files use it): the whole file is
// loaded, then read token by token with named integer, float and string readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Core/TextScan.h"

class CFileParser {
public:
    // Flags of Open.
    static constexpr uint16_t SKIP_COMMENTS = 0x01;
    static constexpr uint16_t QUOTES_GROUP = 0x02;  // inside quotes only line ends separate
    static constexpr uint16_t UPPER_CASE = 0x04;
    static constexpr uint16_t LOWER_CASE = 0x08;
    static constexpr uint16_t SEMICOLON_COMMENTS = 0x10;  // ";" to the line's end, not "//" and "/*"

    static constexpr size_t kNameSize = 260;
    static constexpr size_t kMaxSeparators = 5;

    CFileParser();
    ~CFileParser();
    CFileParser(const CFileParser&) = delete;
    CFileParser& operator=(const CFileParser&) = delete;

    // Loads the file through the file layer. 1, or 0 when it is missing or empty.
    int Open(const char* fileName, uint16_t flags);
    // Reads from a 0-terminated text that the caller keeps alive.
    int OpenText(const char* text, uint16_t flags) {
        Close();
        if (!text || !*text) return 0;
        m_text = text;
        m_cursor = text;
        m_bufferLength = static_cast<uint32_t>(std::strlen(text) + 1);
        m_flags = flags;
        std::snprintf(m_fileName, sizeof(m_fileName), "%s", "(text)");
        SetSeparators(nullptr);
        return 1;
    }
    void Close();
    // Up to five separator characters; the default is '=', blank, line feed, carriage return, tab.
    void SetSeparators(const char* separators);

    // The next token (at most size - 1 characters; the rest of a longer one is passed over and
    // reported). Returns its length; 0 at the end of the text.
    size_t GetToken(char* buffer, size_t size);
    int GetFloat(float* out);
    // With a label, one token must equal it exactly first, else 0. Then the value; 1.
    int ReadInt(const char* label, int32_t* out);
    int ReadFloat(const char* label, float* out);
    int ReadString(const char* label, char* buffer, size_t size) {
        if (!CheckLabel(label)) return 0;
        GetToken(buffer, size);
        return 1;
    }

    bool AtEnd() const { return !m_cursor || *m_cursor == 0; }
    const char* GetFileName() const { return m_fileName; }
    // The line (from 1) the cursor stands on, for reports.
    int GetLine() const {
        if (!m_text || !m_cursor) return 0;
        return CountLinesTo(m_text, static_cast<size_t>(m_cursor - m_text)) + 1;
    }

private:
    bool IsSeparator(char c, bool inQuotes) const;
    bool CheckLabel(const char* label);

    char m_fileName[kNameSize] = {};
    char m_separators[kMaxSeparators + 1] = {};
    uint16_t m_flags = 0;
    char* m_buffer = nullptr;
    const char* m_text = nullptr;
    const char* m_cursor = nullptr;
    uint32_t m_bufferLength = 0;
    bool m_ownsBuffer = false;
};
