// Reads resource lists (".loa"): small keyword files that load an environment, bind animations to
// named slots and load key animations without a level script, and may include further lists.
// One loader serves the whole run; the level start hands it a stage that is neither a level
// module nor an environment.
//
// A list is a stream of tokens separated by blanks, tabs, CR and LF; a token is a run of other
// characters or a double-quoted string (quotes dropped, blanks kept). Tokens that are no keyword
// are skipped. Keywords (exact, case-sensitive): BEGIN, "//" (skips to the line's end), SOUND
// (two tokens, its numbers skipped), ENVIRONMENT file, ANIM slot file, KEYANIM name, INCLUDE
// list, END. A keyword whose load fails stops the list and every list including it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLoader {
public:
    // Lists include each other at most this deep (the list itself at depth 0), so that a list that
    // includes itself, directly or through others, ends with a report.
    static constexpr int32_t kMaxIncludeDepth = 16;
    // Longer tokens are cut to this many characters, with a report.
    static constexpr size_t kMaxTokenLength = 255;

    // What the keywords do. The game's loads; a tool that only reads lists installs its own.
    class Actions {
    public:
        virtual ~Actions() = default;
        // The list's whole text; false when it cannot be read.
        virtual bool ReadList(const char* fileName, std::string& text);
        virtual int32_t LoadEnvironment(const char* fileName);
        // Script row 0: the loading bar's step, then the binding.
        virtual int32_t AnimLoadToSlot(const char* slotName, const char* fileName);
        virtual int32_t LoadKeyAnim(const char* name);
        // Told of every keyword with the tokens it read, before it acts (depth 0 is the list Load
        // was given), and of the end of each list: "END", "failed", "end of text" or "unreadable".
        virtual void Keyword(int32_t /*depth*/, const char* /*keyword*/, const std::vector<std::string>& /*tokens*/) {}
        virtual void ListEnd(int32_t /*depth*/, const char* /*fileName*/, const char* /*how*/, int32_t /*result*/) {}
    };

    // Without actions the loader loads into the game.
    explicit CLoader(Actions* actions = nullptr);

    // 1 when the list ended at "END" with no failed keyword, else 0.
    int32_t Load(const char* fileName);

    // Set by a keyword whose load failed; cleared as each list starts.
    int32_t errorFlag = 0;

private:
    int32_t LoadAt(const char* fileName, int32_t depth);

    Actions* m_actions;
    // The lists being read, the outermost first.
    std::vector<std::string> m_open;
};

// The game's loader, made by the game-system initialiser; null before it and after shut-down.
extern CLoader* g_pLoader;
