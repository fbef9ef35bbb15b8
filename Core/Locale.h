// Localised strings: every text shown to the player is looked up by a 32-bit string id (the
// case-insensitive name hash) in the current language. Strings come from ".loc" files, each
// holding all languages side by side, or from one compiled ".blf" table. Bracketed controller
// button names in a text ("[PS2_X]") become private-use characters that the font draws as
// button pictures.
//
// Every count, offset and length in either file is checked against the file's size; a damaged
// file is reported and refused, and look-ups then fall back to "*no string*".
#pragma once

#include <cstddef>
#include <cstdint>

// A checked image of a ".loc" file (Locale.cpp).
struct LocFileImage;

class CLocale {
public:
    static constexpr int kMaxSources = 8;
    static constexpr int kMaxLanguages = 8;
    // Longest text kept; the rest of a longer one is dropped.
    static constexpr size_t kMaxTextLength = 1023;
    static constexpr size_t kMaxNameLength = 255;

    // A string of a ".loc" file, owned by the table.
    struct TextEntry {
        uint32_t id;
        char16_t* text;
        char* name;
    };

    CLocale();
    ~CLocale();
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

    // Clears everything; with a name, takes that file in (replace mode).
    void Reset(const char* fileName = nullptr);
    // Takes in the current language's strings of one ".loc" file: with add = 0 replacing what
    // was loaded, with add = 1 joining it. 0 when the file was not taken in (already listed,
    // missing, damaged, or not matching the files already taken in), else 1. While a compiled
    // table is loaded an add does nothing and returns 1.
    int SetLocaleFile(const char* fileName, int add);
    // Parses one language from the source file of that index (from the given file image, or
    // loading it), replacing or adding according to the add mode. 1 or 0.
    int SetLocaleFromFile(int language, int sourceIndex, const uint8_t* image = nullptr, uint32_t imageSize = 0);
    // Makes the language current and parses it from every source file taken in. 1 when all
    // of them parsed.
    int LoadLanguage(int language);

    // Loads the name with the extension ".BLF" through the file layer. 1, or 0: a file that
    // cannot be opened leaves the tables as they were; a damaged or incomplete one leaves the
    // locale empty. With checkSources, a source newer than the table also refuses it.
    int LoadCompiledBinary(const char* name, int checkSources);
    // Writes every language of the current source files as the name with extension ".blf" and
    // loads it. 0 when a compiled table is already loaded or the file cannot be written.
    int SaveCompiledBinary(const char* name);

    // The text of the id in the current table, or "*no string*" (never null). Valid until the
    // table is next replaced or cleared.
    const char16_t* GetString(uint32_t id) const;
    // False when GetString answers "*no string*" for the id (no entry, or one without text).
    bool HasString(uint32_t id) const;
    static uint32_t HashString(const char* name);

    const char* GetLanguageName(uint32_t n) const { return n < m_languageNameCount ? m_languageNames[n] : nullptr; }
    uint32_t GetLanguageCount() const { return m_languageCount; }
    int GetCurrentLanguage() const { return m_currentLanguage; }
    // Set from the language setting before files are taken in; affects later parses and loads.
    void SetCurrentLanguage(int language);
    // The language mode a level chooses (0 to 4); the sound manager keeps its own copy.
    int32_t GetLanguageMode() const { return m_languageMode; }
    void SetLanguageMode(int32_t mode) { m_languageMode = mode; }

    uint32_t GetStringCount() const { return m_stringCount; }
    uint32_t GetSourceCount() const { return m_sourceCount; }
    const char* GetSourceName(uint32_t index) const {
        return index < static_cast<uint32_t>(kMaxSources) ? m_sources[index] : nullptr;
    }
    bool IsTextMode() const { return m_textMode != 0; }
    bool IsCompiledLoaded() const { return m_compiledLoaded != 0; }

    void Shutdown();
    void Clear() { Shutdown(); }
    void SortStrings();

    // The owned, expanded copy of a text: cut at 1023 characters, button tokens turned into
    // their characters, the right single quotation mark into an apostrophe and U+03CD into
    // U+00FA. The caller frees *out with delete[].
    static void CopyUnicodeString(const char16_t* text, char16_t** out);
    // The low byte of each character, at most 255 characters. The caller frees *out.
    static void CopyUnicodeStringToAscii(const char16_t* text, char** out);

private:
    bool ParseLanguage(const LocFileImage& image, int language, TextEntry*& table, uint32_t& count) const;
    bool AddSource(const char* fileName);
    void DropLastSource();
    void FreeTable();
    void FreeLanguageNames();
    static void FreeEntries(TextEntry* table, uint32_t count);

    TextEntry* m_table = nullptr;
    char* m_sources[kMaxSources] = {};
    char** m_languageNames = nullptr;
    uint32_t m_languageNameCount = 0;
    int m_textMode = 1;
    int m_compiledLoaded = 0;
    int m_currentLanguage = 0;
    int32_t m_languageMode = 0;
    uint32_t m_languageCount = 0;
    uint32_t m_stringCount = 0;
    uint32_t m_previousStringCount = 0;
    uint32_t m_sourceCount = 0;
    uint32_t m_headerValue = 0;
    int m_addMode = 0;
    uint32_t m_fileSize = 0;
    int m_sorted = 0;
    // The compiled table: one block of {id, offset} pairs followed by the texts; offsets stay
    // offsets and are resolved on access.
    uint8_t* m_compiled = nullptr;
    uint32_t m_compiledSize = 0;
};

// The data folder of a language index: "English\", "French\", ... (empty outside 0 to 7).
const char* GetLanguageFolder(int language);
