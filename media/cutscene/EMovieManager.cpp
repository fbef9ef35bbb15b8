/*
 * Owns the loaded movies and the look-ups their scripts need, and drives them each frame and
 * through saved games. The event and symbol tables are registered first, since reading a movie
 * resolves names through g_eMovieGlobals; movies are then added from files, lists or text. Each
 * added movie also leaves a source record in the same order, from which it can be added again.
 * Update walks the movies in that order, and so do Save and Load.
 */
#include "media/cutscene/EMovieManager.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "media/anim/RuleSet.h"
#include "media/cutscene/EMovieReadLimits.h"
#include "render/SpriteRender.h"
#include "shell/TimerPool.h"

CEMovieManager* g_pEMovieManager = nullptr;

namespace emoviemanager {

// Resets the registered tables and look-up pointers but carries the version number over.
void ClearGlobals() {
    const int32_t version = g_eMovieGlobals.version;
    g_eMovieGlobals = CEMovieGlobals{};
    g_eMovieGlobals.version = version;
}

}  // namespace emoviemanager

CEMovieManager::CEMovieManager() { emoviemanager::ClearGlobals(); }

CEMovieManager::~CEMovieManager() { Purge(); }

// An event stores only its row number, used for both tables, so their rows must run in the same
// order. The tables are kept by pointer and must outlive the movies.
void CEMovieManager::SetEventTables(const MovieEventDef* eventTable, const MovieEventDesc* descriptorTable) {
    g_eMovieGlobals.eventTable = eventTable;
    g_eMovieGlobals.descriptorTable = descriptorTable;
    int32_t count = 0;
    while (eventTable != nullptr && eventTable[count].name != nullptr) ++count;
    g_eMovieGlobals.eventCount = count;
}

void CEMovieManager::SetSymbolTables(const KeywordEntry* killTypes, const KeywordEntry* joints, const KeywordEntry*,
                                     const KeywordEntry* experienceLevels, const KeywordEntry* alertness,
                                     const CRuleSet* movementRules, const CSpriteRender* effectSprites) {
    g_eMovieGlobals.killTypeTable = killTypes;
    g_eMovieGlobals.jointTable = joints;
    g_eMovieGlobals.experienceLevelTable = experienceLevels;
    g_eMovieGlobals.alertnessTable = alertness;
    CreateRuleSetLookup(movementRules);
    CreateEffectSpriteLookup(effectSprites);
}

// Stores each state's hash with its index as the value, so the index survives sorting. An empty or
// null rule set still gets a look-up with room for one entry, in which no name is found.
void CEMovieManager::CreateRuleSetLookup(const CRuleSet* rules) {
    MEM_OWNER("EMovieManager", "CEMovieManager::CreateRuleSetLookup");
    m_movementStateLookup = std::make_unique<CTokenLookup>();
    const uint32_t count = rules != nullptr ? static_cast<uint32_t>(rules->stateHashes.size()) : 0;
    m_movementStateLookup->Create(count > 0 ? count : 1);
    for (uint32_t i = 0; i < count; ++i)
        m_movementStateLookup->Add(static_cast<int32_t>(i), static_cast<uint32_t>(rules->stateHashes[i]), 0);
    m_movementStateLookup->Sort();
    // The globals only borrow the pointer; the manager owns the look-up.
    g_eMovieGlobals.movementStateLookup = m_movementStateLookup.get();
}

void CEMovieManager::CreateEffectSpriteLookup(const CSpriteRender* sprites) {
    MEM_OWNER("EMovieManager", "CEMovieManager::CreateEffectSpriteLookup");
    m_effectSpriteLookup = std::make_unique<CTokenLookup>();
    const int count = sprites != nullptr ? sprites->GetSpriteCount() : 0;
    m_effectSpriteLookup->Create(count > 0 ? static_cast<uint32_t>(count) : 1);
    for (int i = 0; i < count; ++i) {
        const SpriteRecord* sprite = sprites->GetSprite(i);
        // A missing sprite leaves a gap: without sprite 1, sprites 0 and 2 keep the values 0 and
        // 2.
        if (sprite != nullptr) m_effectSpriteLookup->Add(i, sprite->nameHash, 0);
    }
    m_effectSpriteLookup->Sort();
    g_eMovieGlobals.effectSpriteLookup = m_effectSpriteLookup.get();
}

// The given name is written after reading, so it replaces what the movie held; null leaves that
// alone. Names are cut to 255 characters. The returned pointer stays good when the list grows,
// because only the owning pointers move.
CEMovie* CEMovieManager::Append(std::unique_ptr<CEMovie> movie, const char* movieName) {
    if (movieName != nullptr) std::snprintf(movie->name, sizeof movie->name, "%s", movieName);
    movie->timerKey = g_pTimerManager != nullptr ? static_cast<int32_t>(g_pTimerManager->NewKey()) : 0;
    movies.push_back(std::move(movie));
    return movies.back().get();
}

CEMovie* CEMovieManager::AddMovie(const char* fileName, const char* movieName) {
    MEM_OWNER("EMovieManager", "CEMovieManager::AddMovie");
    auto movie = std::make_unique<CEMovie>();
    // The result is not tested: a movie whose file fails to load still takes its place, which
    // keeps movies and sources in step.
    movie->Read(fileName);
    sources.push_back({false, fileName != nullptr ? fileName : "", movieName != nullptr ? movieName : ""});
    return Append(std::move(movie), movieName);
}

CEMovie* CEMovieManager::AddMovieText(const char* text, const char* end, const char* movieName) {
    MEM_OWNER("EMovieManager", "CEMovieManager::AddMovie");
    auto movie = std::make_unique<CEMovie>();
    movie->ReadText(text, end);
    // Null or reversed bounds count as empty text. The source keeps its own copy, so the caller's
    // buffer may go afterwards.
    const size_t length = text != nullptr && end != nullptr && end > text ? static_cast<size_t>(end - text) : 0;
    sources.push_back({true, std::string(length > 0 ? text : "", length), movieName != nullptr ? movieName : ""});
    return Append(std::move(movie), movieName);
}

// Takes the source by value because adding a movie appends to sources; a reference into that list
// could be left dangling while its text is still being read. An empty name is passed on as null.
CEMovie* CEMovieManager::AddMovieFrom(MovieSource source) {
    const char* name = source.givenName.empty() ? nullptr : source.givenName.c_str();
    if (!source.fromText) return AddMovie(source.fileOrText.c_str(), name);
    // A string's buffer ends with the 0 byte the reader asks for.
    const std::string& text = source.fileOrText;
    return AddMovieText(text.c_str(), text.c_str() + text.size(), name);
}

bool CEMovieManager::AnyPlaying() const {
    for (const std::unique_ptr<CEMovie>& movie : movies)
        if (movie->playing != 0) return true;
    return false;
}

CEMovie* CEMovieManager::FindMovie(const char* movieName) const {
    if (movieName == nullptr) return nullptr;
    for (const std::unique_ptr<CEMovie>& movie : movies)
        if (StrEqualNoCase(movie->name, movieName)) return movie.get();
    return nullptr;
}

int CEMovieManager::ReadMovieList(const char** cursor, const char* end) {
    char word[64];
    int32_t count = 0;
    sscanf1(cursor, "%s", word);
    sscanf1(cursor, "%d", &count);
    // The count comes from the text, so it is bounded by what the remaining text could hold before
    // the loop relies on it.
    count = BoundMovieCount(count, *cursor, end, kShortestMovieListEntry, "movie files", "movie list");
    for (int32_t i = 0; i < count && TextLeft(*cursor, end); ++i) {
        char fileName[256];
        ReadLabelledString(cursor, nullptr, fileName, sizeof fileName);
        AddMovie(fileName, nullptr);
    }
    return 1;
}

void CEMovieManager::RunInitialiseScenes() {
    // Goes by index and reads the size again each time, so a movie added by an initialise scene is
    // run too.
    for (size_t i = 0; i < movies.size(); ++i) movies[i]->RunInitialiseScene();
}

void CEMovieManager::SetStartCallbackAll(CEMovie::SceneCallback callback) {
    for (const std::unique_ptr<CEMovie>& movie : movies) movie->SetStartCallback(callback);
}

void CEMovieManager::Purge() {
    m_effectSpriteLookup.reset();
    m_movementStateLookup.reset();
    // Movies go before the globals are cleared, because each event's destructor finds its free
    // function in the registered table. After a purge the tables must be registered again before
    // movies are added.
    movies.clear();
    sources.clear();
    emoviemanager::ClearGlobals();
}

// Movies added while the list is walked are first updated in the next frame.
void CEMovieManager::Update() {
    const size_t count = movies.size();
    for (size_t i = 0; i < count; ++i) {
        CEMovie* movie = movies[i].get();
        // Taken before the triggers are tested, so a movie that a trigger starts in this frame
        // gets its first Update in the next one.
        const int32_t wasPlaying = movie->playing;
        movie->TestTriggers();
        if (wasPlaying) movie->Update();
    }
}

uint32_t CEMovieManager::GetSaveSize() const {
    uint32_t size = 4;
    for (const std::unique_ptr<CEMovie>& movie : movies) size += movie->SaveSize();
    // Never less than the reserved size, so this can be more than Save writes.
    return size > kReservedSaveSize ? size : kReservedSaveSize;
}

bool CEMovieManager::Save(ByteWriter& out) const {
    out.U32(CalcHash("EM_MANAGER_SAVE"));
    // No count or names are written here, so loading depends on the same movies in the same order.
    for (const std::unique_ptr<CEMovie>& movie : movies)
        if (!movie->Save(out)) return false;
    return out.Ok();
}

// The reader ends after the layout of the loaded movies whatever the chunk held, so that the
// blocks after it are read from their place.
bool CEMovieManager::Load(ByteReader& in) {
    uint32_t layout = 4;
    for (const std::unique_ptr<CEMovie>& movie : movies) layout += movie->SaveSize();
    const size_t start = in.Position();
    bool ok = in.U32() == CalcHash("EM_MANAGER_SAVE") && in.Ok();
    // Stops at the first movie that fails; those before it already hold saved state, which is why
    // all of them are reset below.
    for (size_t i = 0; ok && i < movies.size(); ++i) ok = movies[i]->Load(in);
    if (!ok) {
        DebugMessage("Saved movie state does not fit this level's movies (made with other movie files, or cut short): "
                     "the movies are reset");
        for (const std::unique_ptr<CEMovie>& movie : movies) movie->Reset();
        // Jumps over the expected layout from the start of the block, wherever loading stopped. A
        // reader that has already failed is left as it is.
        if (in.Ok()) in.Seek(start + layout);
    }
    return ok;
}
