/*
 * Reads a keyword list and turns its words into load calls. Load starts with no open lists and
 * LoadAt does the work: it fetches the whole text, cuts it into tokens, looks each one up and
 * hands the keyword's arguments to the Actions object. An INCLUDE calls LoadAt again one level
 * deeper, with the names in m_open guarding against loops. A failure returns 0 through each
 * including list, so the whole chain stops.
 */
#include "player/script/Loader.h"

#include <cctype>
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "media/anim/TmKeyAnimManager.h"
#include "player/script/ScriptRows.h"
#include "shell/LevelEnvironment.h"

CLoader* g_pLoader = nullptr;

namespace loader {

// KW_NONE has to stay last, because FindKeyword takes an id that is not below it as the end of the
// table.
enum KeywordId { KW_BEGIN, KW_COMMENT, KW_SOUND, KW_ENVIRONMENT, KW_ANIM, KW_KEYANIM, KW_INCLUDE, KW_END, KW_NONE };

struct Keyword {
    int32_t id;
    char keyword[16];
};

// Searched in order; the search ends at the first row whose id is KW_NONE or more.
constexpr Keyword kKeywords[] = {
    {KW_BEGIN, "BEGIN"},     {KW_COMMENT, "//"},     {KW_SOUND, "SOUND"},     {KW_ENVIRONMENT, "ENVIRONMENT"},
    {KW_ANIM, "ANIM"},       {KW_KEYANIM, "KEYANIM"}, {KW_INCLUDE, "INCLUDE"}, {KW_END, "END"},
    {KW_NONE, ""},
};

// The whole token must match, so "//" opens a comment only when a separator follows it; "//note"
// is an unknown word.
int32_t FindKeyword(const std::string& token) {
    for (const Keyword& k : kKeywords) {
        if (k.id >= KW_NONE) break;
        if (token == k.keyword) return k.id;
    }
    return KW_NONE;
}

// The tokens of one list's text, read from the front. The text is a byte range: a 0 byte inside
// it is read as a blank, and nothing is read past its end.
class Tokens {
public:
    // Keeps pointers into the text and the file name without copying, so both must outlive this
    // object.
    Tokens(const std::string& text, const char* fileName)
        : m_at(text.data()), m_begin(text.data()), m_end(text.data() + text.size()), m_fileName(fileName) {}

    // The next token; false at the end of the text.
    bool Next(std::string& token) {
        // True does not mean the token has characters: a pair of quotes with nothing between them
        // gives an empty one. A quote opens a quoted token only at its start, so ab"c d" is read
        // as ab"c and then d".
        token.clear();
        SkipSeparators();
        if (m_at >= m_end) return false;
        bool cut = false;
        if (*m_at == '"') {
            ++m_at;
            while (m_at < m_end && *m_at != '"') Take(token, cut);
            if (m_at < m_end) {
                // Steps over the closing quote, which the next call would otherwise take for an
                // opening one.
                ++m_at;
            } else {
                DebugMessage("Resource list \"%s\": a quoted token runs to the end of the text", m_fileName);
            }
        } else {
            while (m_at < m_end && !IsSeparator(*m_at)) Take(token, cut);
        }
        if (cut) {
            DebugMessage("Resource list \"%s\": a token longer than %zu characters was cut: \"%.40s...\"", m_fileName,
                         CLoader::kMaxTokenLength, token.c_str());
        }
        return true;
    }

    // Past the next CR or LF (a comment's rest).
    void SkipLine() {
        while (m_at < m_end && *m_at != '\r' && *m_at != '\n') ++m_at;
        // For a CR LF pair this passes the CR only; the LF is then skipped as a separator.
        if (m_at < m_end) ++m_at;
    }

private:
    static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

    // The first 0 byte of a list is reported; a text file holds none.
    void NoteZero() {
        // Reads the current character, so callers make sure that m_at is before m_end.
        if (*m_at != 0 || m_reportedZero) return;
        m_reportedZero = true;
        DebugMessage("Resource list \"%s\" holds a 0 byte at offset %td, read as a blank", m_fileName, m_at - m_begin);
    }

    void SkipSeparators() {
        while (m_at < m_end && IsSeparator(*m_at)) {
            NoteZero();
            ++m_at;
        }
    }

    // One character of a token (a 0 byte inside quotes becomes a blank); past the longest token
    // the rest is dropped.
    void Take(std::string& token, bool& cut) {
        NoteZero();
        if (token.size() < CLoader::kMaxTokenLength) {
            token += *m_at == 0 ? ' ' : *m_at;
        } else {
            cut = true;
        }
        // Moves on even when the character was dropped; otherwise the loops in Next would never
        // finish an overlong token.
        ++m_at;
    }

    const char* m_at;
    const char* m_begin;
    const char* m_end;
    const char* m_fileName;
    bool m_reportedZero = false;
};

// A list's name as the files are found: letter case and the kind of slash do not matter.
std::string SameFileKey(const char* name) {
    std::string key = name;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    // "Maps/A.LOA" becomes "maps\a.loa".
    for (char& c : key) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Made at the first call, so it is ready even for a loader constructed during static
// initialisation.
CLoader::Actions& GameActions() {
    static CLoader::Actions actions;
    return actions;
}

}  // namespace loader

bool CLoader::Actions::ReadList(const char* fileName, std::string& text) {
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &block, &length)) return false;
    text.assign(block, length);
    // The block is the caller's to free once loadFile has succeeded; the text holds its own copy
    // by then, 0 bytes included.
    delete[] block;
    return true;
}

// The leading :: picks the global function; without it the method would call itself.
int32_t CLoader::Actions::LoadEnvironment(const char* fileName) { return ::LoadEnvironment(fileName); }

int32_t CLoader::Actions::AnimLoadToSlot(const char* slotName, const char* fileName) {
    return script::AnimLoadToSlot(slotName, fileName);
}

int32_t CLoader::Actions::LoadKeyAnim(const char* name) {
    if (g_pTmKeyAnimManager != nullptr && g_pTmKeyAnimManager->LoadAnim(name) != nullptr) return 1;
    DebugMessage("Can't load key animation '%s'", name);
    return 0;
}

// The actions are not owned: an object passed in must live as long as the loader.
CLoader::CLoader(Actions* actions) : m_actions(actions != nullptr ? actions : &loader::GameActions()) {}

int32_t CLoader::Load(const char* fileName) {
    m_open.clear();
    // A null name is replaced because LoadAt builds a std::string from it.
    return LoadAt(fileName != nullptr ? fileName : "", 0);
}

int32_t CLoader::LoadAt(const char* fileName, int32_t depth) {
    using namespace loader;
    std::string text;
    if (!m_actions->ReadList(fileName, text)) {
        DebugMessage("For some reason I can't open file \"%s\"", fileName);
        // Leaves before the name is put on m_open, so there is nothing to take off here.
        m_actions->ListEnd(depth, fileName, "unreadable", 0);
        return 0;
    }
    // Paired with the pop_back at the end; a return added between them would leave the list marked
    // as open.
    m_open.push_back(SameFileKey(fileName));
    errorFlag = 0;
    Tokens tokens(text, fileName);
    std::string token;
    // These values stand if the text runs out: a list without END gives 0, which also fails the
    // list that includes it.
    const char* how = "end of text";
    int32_t result = 0;
    // Reads the keyword's own tokens; false (with a report) when the text ends first.
    auto read = [&](const char* keyword, std::vector<std::string>& words, size_t count) {
        words.assign(count, std::string());
        for (std::string& word : words) {
            if (!tokens.Next(word)) {
                DebugMessage("Resource list \"%s\" ends inside %s", fileName, keyword);
                return false;
            }
        }
        return true;
    };
    std::vector<std::string> words;
    bool stop = false;
    // The stop test comes first so that nothing after END is read.
    while (!stop && tokens.Next(token)) {
        const int32_t id = FindKeyword(token);
        // In the switch, continue goes straight to the next token, while break leads to the check
        // of this value below.
        int32_t done = 1;
        switch (id) {
        case KW_BEGIN:
        case KW_END:
            m_actions->Keyword(depth, token.c_str(), {});
            if (id == KW_END) {
                how = "END";
                result = errorFlag == 0 ? 1 : 0;
                stop = true;
            }
            continue;
        case KW_COMMENT:
            m_actions->Keyword(depth, token.c_str(), {});
            tokens.SkipLine();
            continue;
        case KW_SOUND:
            // Its two names and numbers serve no part of the game; the numbers are skipped as any
            // word that is no keyword.
            if (!read("SOUND", words, 2)) {
                // A keyword cut short by the end of the text fails the list, and the actions are
                // not told of it.
                done = 0;
                break;
            }
            m_actions->Keyword(depth, token.c_str(), words);
            continue;
        case KW_ENVIRONMENT:
            if (!read("ENVIRONMENT", words, 1)) {
                done = 0;
                break;
            }
            m_actions->Keyword(depth, token.c_str(), words);
            done = m_actions->LoadEnvironment(words[0].c_str());
            break;
        case KW_ANIM:
            if (!read("ANIM", words, 2)) {
                done = 0;
                break;
            }
            m_actions->Keyword(depth, token.c_str(), words);
            done = m_actions->AnimLoadToSlot(words[0].c_str(), words[1].c_str());
            break;
        case KW_KEYANIM:
            if (!read("KEYANIM", words, 1)) {
                done = 0;
                break;
            }
            m_actions->Keyword(depth, token.c_str(), words);
            done = m_actions->LoadKeyAnim(words[0].c_str());
            break;
        case KW_INCLUDE: {
            if (!read("INCLUDE", words, 1)) {
                done = 0;
                break;
            }
            m_actions->Keyword(depth, token.c_str(), words);
            const char* included = words[0].c_str();
            bool open = false;
            // Only lists still being read count: A including B twice in a row is allowed, but B
            // including A is refused.
            for (const std::string& name : m_open) open = open || name == SameFileKey(included);
            if (open) {
                DebugMessage("Resource list \"%s\" includes \"%s\", which is already being read", fileName, included);
                done = 0;
            } else if (depth + 1 > kMaxIncludeDepth) {
                DebugMessage("Resource list \"%s\" includes \"%s\" more than %d lists deep", fileName, included,
                             kMaxIncludeDepth);
                done = 0;
            } else {
                // The inner list has its own text and tokens, so this one resumes right after the
                // included name.
                done = LoadAt(included, depth + 1);
            }
            break;
        }
        default:
            continue;
        }
        // Only 0 is a failure; an action that returns a negative number lets the list go on.
        if (!done) {
            // Set again at each level on the way out, since an included list cleared the flag when
            // it started.
            errorFlag = 1;
            how = "failed";
            result = 0;
            stop = true;
        }
    }
    if (!stop) DebugMessage("Resource list \"%s\" ends without END", fileName);
    m_open.pop_back();
    m_actions->ListEnd(depth, fileName, how, result);
    return result;
}
