// The level's in-engine movies: it owns them, tests their triggers and plays them once a frame,
// registers the tables the movie reader needs, reads the ".env" movie list, runs every
// "Initialise" scene once, and writes and restores the movies' state in save files. One,
// created by the engine root and reached through g_pEMovieManager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieGlobals.h"

class ByteReader;
class ByteWriter;
class CRuleSet;
class CSpriteRender;

class CEMovieManager {
public:
    // What the game reserves for the movies in its save buffer; a level whose movies need more
    // is reported at load and the save is given the real size.
    static constexpr uint32_t kReservedSaveSize = 22916;

    CEMovieManager();
    ~CEMovieManager();
    CEMovieManager(const CEMovieManager&) = delete;
    CEMovieManager& operator=(const CEMovieManager&) = delete;

    void SetEventTables(const MovieEventDef* eventTable, const MovieEventDesc* descriptorTable);
    void SetSymbolTables(const KeywordEntry* killTypes, const KeywordEntry* joints, const KeywordEntry* particles,
                         const KeywordEntry* experienceLevels, const KeywordEntry* alertness,
                         const CRuleSet* movementRules, const CSpriteRender* effectSprites);
    void CreateRuleSetLookup(const CRuleSet* rules);
    void CreateEffectSpriteLookup(const CSpriteRender* sprites);

    // Where a movie was read from, so that it can be read again: its file, or a copy of the text
    // it was read from, and the name given to it (empty: the name read).
    struct MovieSource {
        bool fromText = false;
        std::string fileOrText;
        std::string givenName;
    };

    // Reads the file into a new movie appended to the list (kept even when the file is missing);
    // a given name replaces the one read.
    CEMovie* AddMovie(const char* fileName, const char* movieName);
    // The same for a script held in memory (tools and tests).
    CEMovie* AddMovieText(const char* text, const char* end, const char* movieName);
    // Adds a movie again from where an earlier one was read (a copy: the source may be one of
    // this manager's own, which the adding moves).
    CEMovie* AddMovieFrom(MovieSource source);
    // The sources of the movies, in list order (a purge forgets them).
    const std::vector<MovieSource>& Sources() const { return sources; }
    // Whether any movie is playing now.
    bool AnyPlaying() const;
    CEMovie* FindMovie(const char* movieName) const;
    int ReadMovieList(const char** cursor, const char* end);
    void RunInitialiseScenes();
    void SetStartCallbackAll(CEMovie::SceneCallback callback);
    void Purge();
    void Update();

    uint32_t GetSaveSize() const;
    bool Save(ByteWriter& out) const;
    // Restores the chunk written for the same movies; a chunk made with other movies (a tag or
    // an index that does not fit) is reported and every movie is reset to idle.
    bool Load(ByteReader& in);

    int32_t MovieCount() const { return static_cast<int32_t>(movies.size()); }
    CEMovie* GetMovie(int32_t index) const {
        return index >= 0 && index < MovieCount() ? movies[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    CEMovie* Append(std::unique_ptr<CEMovie> movie, const char* movieName);

    std::vector<std::unique_ptr<CEMovie>> movies;
    std::vector<MovieSource> sources;  // one per movie, in the same order
    std::unique_ptr<CTokenLookup> m_effectSpriteLookup;
    std::unique_ptr<CTokenLookup> m_movementStateLookup;
};

extern CEMovieManager* g_pEMovieManager;
